// The engine's statements on the user's files, recorded from SQLite's
// trace with their values.
#include "statementRecorder.h"

#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace sessionbench {

// Records the statements SQLite runs on connections to the user's files, each with its bound
// values. A hook that SQLite calls for every newly opened connection matches the main file's path
// against these names and, while a recorder is active, attaches a trace whose context is the index
// of the matching name. The trace callback finds the recorder through the shared m_active, reads
// the values back out of the expanded text and appends under the recorder's lock until take()
// hands the list over. The index doubles as recordedStatement::file, so the order here must stay
// in step with callers of attach().
const char* const kUserFiles[4] = {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"};

namespace {

// Reads the SQL literal at text[at] (as sqlite3_expanded_sql writes it) into
// v; the position after it.
size_t readLiteral(const std::string& text, size_t at, boundValue& v) {
  if (text.compare(at, 4, "NULL") == 0) {
    v.type = SQLITE_NULL;
    return at + 4;
  }
  if (text[at] == '\'') {
    v.type = SQLITE_TEXT;
    size_t i = at + 1;
    while (i < text.size()) {
      // A doubled quote is one escaped quote, tested before the closing one: 'it''s' gives it's.
      if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        v.bytes += '\'';
        i += 2;
      } else if (text[i] == '\'') {
        return i + 1;
      } else {
        v.bytes += text[i++];
      }
    }
    return i;
  }
  if ((text[at] == 'x' || text[at] == 'X') && at + 1 < text.size() && text[at + 1] == '\'') {
    v.type = SQLITE_BLOB;
    size_t i = at + 2;
    // Two hex digits make one byte, so x'0aff' gives 0a and ff; the loop stops on the closing
    // quote and the return steps past it.
    for (; i + 1 < text.size() && text[i] != '\''; i += 2)
      v.bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return i + 1;
  }
  size_t i = at;
  bool real = false;
  while (i < text.size() &&
         (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '+' ||
          text[i] == '.' || text[i] == 'e' || text[i] == 'E')) {
    // Only a point or an exponent tells a float from an integer: 2.0 is read as SQLITE_FLOAT, 2 as
    // SQLITE_INTEGER.
    real = real || text[i] == '.' || text[i] == 'e' || text[i] == 'E';
    ++i;
  }
  const std::string number = text.substr(at, i - at);
  if (real) {
    v.type = SQLITE_FLOAT;
    v.real = strtod(number.c_str(), nullptr);
  } else {
    v.type = SQLITE_INTEGER;
    v.integer = strtoll(number.c_str(), nullptr, 10);
  }
  return i;
}

// The values of a statement whose text (with its placeholders) expanded to
// expanded: each placeholder outside a quoted part of the text stands for
// one literal there; what surrounds them is the same in both.
std::vector<boundValue> valuesOf(const std::string& text, const std::string& expanded) {
  std::vector<boundValue> values;
  // t walks the text and e the expansion, in step except at a placeholder. For "a=? AND b='?'" and
  // "a=12 AND b='?'" both reach 2, the literal moves e to 4, and the quoted mark is passed over as
  // plain text.
  size_t e = 0;
  char quote = 0;
  for (size_t t = 0; t < text.size() && e < expanded.size(); ++t) {
    const char c = text[t];
    if (quote != 0) {
      // A doubled quote closes the part and reopens it on the next character, so it needs no case
      // of its own.
      if (c == quote) quote = 0;
      ++e;
    } else if (c == '\'' || c == '"') {
      quote = c;
      ++e;
    } else if (c == '?') {
      values.emplace_back();
      e = readLiteral(expanded, e, values.back());
    } else {
      ++e;
    }
  }
  return values;
}

}  // namespace

// Static because the open hook gets no context argument; it holds one recorder at a time.
std::atomic<statementRecorder*> statementRecorder::m_active{nullptr};

statementRecorder::statementRecorder(kept what) : m_what(what) {
  // Registered once per process and left in place: with no active recorder the hook returns at
  // once.
  static const bool registered =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&statementRecorder::opened)) ==
      SQLITE_OK;
  (void)registered;
  m_active.store(this);
}

statementRecorder::~statementRecorder() { m_active.store(nullptr); }

void statementRecorder::attach(sqlite3* db, int f) {
  // The index itself travels as the context pointer, so nothing is allocated or has to outlive the
  // connection.
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &statementRecorder::traced,
                   reinterpret_cast<void*>(static_cast<intptr_t>(f)));
}

void statementRecorder::detach(sqlite3* db) { sqlite3_trace_v2(db, 0, nullptr, nullptr); }

std::vector<recordedStatement> statementRecorder::take() {
  std::lock_guard<std::mutex> g(m_lock);
  return std::move(m_statements);
}

int statementRecorder::opened(sqlite3* db, char**, const void*) {
  if (m_active.load() == nullptr) return SQLITE_OK;
  const char* path = sqlite3_db_filename(db, "main");
  if (path == nullptr) return SQLITE_OK;
  const std::string name(path);
  for (int f = 0; f < 4; ++f) {
    // The leading "/db/" keeps imsg.db from also matching backimsg.db.
    const std::string suffix = std::string("/db/") + kUserFiles[f];
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      attach(db, f);
  }
  // Any other result would make the opening of the connection fail.
  return SQLITE_OK;
}

bool statementRecorder::skipped(const char* text) const {
  static const char* const kSkipped[] = {"--", "SAVEPOINT", "RELEASE",
                                         "ROLLBACK TRANSACTION TO", "PRAGMA"};
  // The order of kSkipped matters: "everything" applies just its first entry. Matching is by
  // prefix, so a plain ROLLBACK is kept either way.
  const size_t kinds = m_what == everything ? 1 : sizeof kSkipped / sizeof kSkipped[0];
  for (size_t i = 0; i < kinds; ++i)
    if (strncasecmp(text, kSkipped[i], strlen(kSkipped[i])) == 0) return true;
  return false;
}

int statementRecorder::traced(unsigned, void* file, void* p, void*) {
  statementRecorder* self = m_active.load();
  if (self == nullptr) return 0;
  sqlite3_stmt* stmt = static_cast<sqlite3_stmt*>(p);
  const char* text = sqlite3_sql(stmt);
  if (text == nullptr || self->skipped(text)) return 0;
  recordedStatement r;
  r.file = static_cast<int>(reinterpret_cast<intptr_t>(file));
  r.text = text;
  if (sqlite3_bind_parameter_count(stmt) > 0) {
    char* expanded = sqlite3_expanded_sql(stmt);
    // If the expansion fails, the statement is still recorded, without values.
    if (expanded != nullptr) r.values = valuesOf(r.text, expanded);
    sqlite3_free(expanded);
  }
  // Locked only for the append; the parsing above runs outside the lock.
  std::lock_guard<std::mutex> g(self->m_lock);
  self->m_statements.push_back(std::move(r));
  return 0;
}

void writeStatementCounts(const std::vector<recordedStatement>& statements, size_t messages,
                          const char* title) {
  const char* path = getenv("IM_BENCH_STATEMENTS");
  if (path == nullptr || messages == 0) return;
  FILE* out = fopen(path, "a");
  if (out == nullptr) return;
  std::map<std::pair<int, std::string>, size_t> counts;
  // Keyed by file and text, so the same statement on two files is counted apart.
  for (const recordedStatement& r : statements) ++counts[{r.file, r.text}];
  std::vector<std::pair<size_t, std::pair<int, std::string>>> byCount;
  for (const auto& c : counts) byCount.emplace_back(c.second, c.first);
  // Sorting through reverse iterators puts the highest count first. Each line shows runs per
  // message: 150 runs over 100 messages print as 1.500.
  std::sort(byCount.rbegin(), byCount.rend());
  fprintf(out, "%s: %zu statements for %zu messages\n", title, statements.size(), messages);
  for (const auto& c : byCount)
    fprintf(out, "%8.3f  %-11s %.120s\n", static_cast<double>(c.first) / messages,
            kUserFiles[c.second.first], c.second.second.c_str());
  fclose(out);
}

}  // namespace sessionbench
