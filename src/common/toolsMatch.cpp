// tools: the search-pattern matcher behind every local search (contacts,
// groups, pinyin keys). The pattern comes from the host's search box, so
// the matcher runs in time linear in text times pattern, without recursion,
// on a pattern of bounded length.
#include <cstring>

#include "common/tools.h"

namespace imsdk {

namespace {

// One step of a pattern: a character (or "." for any), once or, starred,
// any number of times.
struct step {
  char c;
  bool any;
  bool star;
};

// A pattern cut into steps, with its anchors.
struct compiledPattern {
  step steps[tools::kMaxPatternLen];
  int count = 0;
  bool atStart = false;  // leading "^"
  bool atEnd = false;    // trailing "$"
};

// Cuts text (at most kMaxPatternLen bytes) into steps: "x*" is one starred
// step, a "$" that ends the pattern anchors it, "^" and "$" elsewhere are
// ordinary characters.
void compile(const char* text, compiledPattern& out) {
  const char* p = text;
  if (*p == '^') {
    out.atStart = true;
    p++;
  }
  while (*p != '\0') {
    if (p[1] == '*') {
      out.steps[out.count++] = step{p[0], p[0] == '.', true};
      p += 2;
    } else if (p[0] == '$' && p[1] == '\0') {
      out.atEnd = true;
      p++;
    } else {
      out.steps[out.count++] = step{p[0], p[0] == '.', false};
      p++;
    }
  }
}

// The set of steps reached so far: state k means the first k steps are
// matched. A state is added with every state behind it that starred steps
// can skip; a state already present has its skips present too.
class stateSet {
 public:
  explicit stateSet(const compiledPattern& p) : m_p(p) { clear(); }
  void clear() { std::memset(m_on, 0, static_cast<size_t>(m_p.count) + 1); }
  void add(int k) {
    while (!m_on[k]) {
      m_on[k] = true;
      if (k == m_p.count || !m_p.steps[k].star) return;
      k++;
    }
  }
  bool has(int k) const { return m_on[k]; }

 private:
  const compiledPattern& m_p;
  bool m_on[tools::kMaxPatternLen + 1];
};

// Whether p matches text, starting anywhere (or at its start with "^") and
// ending anywhere (or at its end with "$"). One pass over the text, each
// character moving every live state at most one step.
bool run(const compiledPattern& p, const char* text) {
  stateSet now(p), next(p);
  stateSet* cur = &now;
  stateSet* nxt = &next;
  for (const char* s = text;; s++) {
    if (!p.atStart || s == text) cur->add(0);
    if (cur->has(p.count) && (!p.atEnd || *s == '\0')) return true;
    if (*s == '\0') return false;
    nxt->clear();
    bool live = false;
    for (int k = 0; k < p.count; k++) {
      const step& st = p.steps[k];
      if (!cur->has(k) || !(st.any || st.c == *s)) continue;
      nxt->add(st.star ? k : k + 1);
      live = true;
    }
    if (p.atStart && !live) return false;
    stateSet* t = cur;
    cur = nxt;
    nxt = t;
  }
}

}  // namespace

int tools::matchStr(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr || *text == '\0') return 0;
  if (strnlen(pattern, kMaxPatternLen + 1) > kMaxPatternLen) return 0;
  compiledPattern p;
  compile(pattern, p);
  return run(p, text) ? 1 : 0;
}

}  // namespace imsdk
