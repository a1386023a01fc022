// Reset tables for record tests: a record is filled with a value that
// differs from its constructed default in every field and flag, reset with
// init(), and each field is then compared either with the filled value
// (kept) or with the constructed default (reset), as a test table names it.
//
// Fields are reached through the record's field list, so a table names
// every field once and a field that the table forgets fails the test. Keys
// are field names; a nested record's fields are "outer.inner"; presence
// flags are "isSet_<name>". A table entry covers its key and every key
// below it; the longest entry wins. "#flags" (or "outer.#flags") covers
// every flag at or below that level.
//
// Records whose fields are walked must be registered in the test file with
// IM_TEST_RECORD(type) (value records nested in others included).
#ifndef IMSDK_TESTS_CMD_RECRESETCHECK_H
#define IMSDK_TESTS_CMD_RECRESETCHECK_H

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "cmd/recBase.h"

namespace imsdk {
namespace test {

typedef std::map<std::string, std::string> snapMap;

// Every overload is declared first, so that lists of records and records
// holding lists find each other.
template <class T>
typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>::type
fillField(T& f, const T& def, int& seq);
inline void fillField(bool& f, const bool& def, int&);
inline void fillField(std::string& f, const std::string& def, int& seq);
template <class T>
void fillField(std::vector<T>& f, const std::vector<T>&, int& seq);
template <class K, class V>
void fillField(std::map<K, V>& f, const std::map<K, V>&, int& seq);
template <class T>
typename std::enable_if<std::is_class<T>::value>::type fillField(T& f, const T& def, int& seq);

template <class T>
typename std::enable_if<std::is_arithmetic<T>::value, std::string>::type text(const T& v);
inline std::string text(const std::string& v);
template <class T>
typename std::enable_if<std::is_class<T>::value, std::string>::type text(const T& v);
template <class T>
std::string text(const std::vector<T>& v);
template <class K, class V>
std::string text(const std::map<K, V>& v);

// ---- filling: every value differs from its default -----------------------

template <class T>
typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>::type
fillField(T& f, const T& def, int& seq) {
  f = static_cast<T>(def + 1 + (seq++ % 50));
}
inline void fillField(bool& f, const bool& def, int&) { f = !def; }
inline void fillField(std::string& f, const std::string& def, int& seq) {
  f = def + "v" + std::to_string(seq++);
}
template <class T>
void fillField(std::vector<T>& f, const std::vector<T>&, int& seq) {
  T def{};
  T e{};
  fillField(e, def, seq);
  f.assign(1, e);
}
template <class K, class V>
void fillField(std::map<K, V>& f, const std::map<K, V>&, int& seq) {
  K kdef{};
  V vdef{};
  K k{};
  V v{};
  fillField(k, kdef, seq);
  fillField(v, vdef, seq);
  f.clear();
  f[k] = v;
}
// Records: their registered fill (found by argument-dependent lookup).
template <class T>
typename std::enable_if<std::is_class<T>::value>::type fillField(T& f, const T& def,
                                                                 int& seq) {
  fillRec(f, def, seq);
}

inline void fillBase(void*, int&) {}
inline void fillBase(_sdkcmd_base* r, int& seq) { r->localID = 1000 + seq++; }
inline void fillBase(_sdkrespcmd_base* r, int& seq) {
  r->localID = 1000 + seq++;
  r->code = 2000 + seq++;
}

// ---- snapshots: field name -> value text ----------------------------------

template <class T>
typename std::enable_if<std::is_arithmetic<T>::value, std::string>::type text(const T& v) {
  return std::to_string(static_cast<long long>(v));
}
inline std::string text(const std::string& v) { return "\"" + v + "\""; }
template <class T>
typename std::enable_if<std::is_class<T>::value, std::string>::type text(const T& v) {
  snapMap m;
  snapRec(v, "", m);
  std::string s = "{";
  for (const auto& kv : m) s += kv.first + "=" + kv.second + ";";
  return s + "}";
}
template <class T>
std::string text(const std::vector<T>& v) {
  std::string s = "[";
  for (const T& e : v) s += text(e) + ",";
  return s + "]";
}
template <class K, class V>
std::string text(const std::map<K, V>& v) {
  std::string s = "<";
  for (const auto& kv : v) s += text(kv.first) + ":" + text(kv.second) + ",";
  return s + ">";
}

// Scalars, lists and maps are one key; nested records are walked.
template <class T>
typename std::enable_if<!std::is_class<T>::value>::type snapField(const T& v,
                                                                  const std::string& key,
                                                                  snapMap& out) {
  out[key] = text(v);
}
inline void snapField(const std::string& v, const std::string& key, snapMap& out) {
  out[key] = text(v);
}
template <class T>
void snapField(const std::vector<T>& v, const std::string& key, snapMap& out) {
  out[key] = text(v);
}
template <class K, class V>
void snapField(const std::map<K, V>& v, const std::string& key, snapMap& out) {
  out[key] = text(v);
}
template <class T>
typename std::enable_if<std::is_class<T>::value>::type snapField(const T& v,
                                                                 const std::string& key,
                                                                 snapMap& out) {
  snapRec(v, key + ".", out);
}

inline void snapBase(const void*, const std::string&, snapMap&) {}
inline void snapBase(const _sdkcmd_base* r, const std::string& p, snapMap& out) {
  out[p + "localID"] = text(r->localID);
}
inline void snapBase(const _sdkrespcmd_base* r, const std::string& p, snapMap& out) {
  out[p + "localID"] = text(r->localID);
  out[p + "code"] = text(r->code);
}

// ---- the check ------------------------------------------------------------

inline std::vector<std::string> words(const char* list) {
  std::istringstream in(list);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// How well entry e covers key k, 0 when it does not: an exact key beats a
// flags entry, which beats a prefix; deeper entries beat shallower ones.
inline size_t covers(const std::string& e, const std::string& k) {
  const std::string flags = "#flags";
  if (k == e) return 1000000 + e.size();
  if (e.size() >= flags.size() &&
      e.compare(e.size() - flags.size(), flags.size(), flags) == 0) {
    std::string prefix = e.substr(0, e.size() - flags.size());
    size_t last = k.rfind('.');
    std::string leaf = last == std::string::npos ? k : k.substr(last + 1);
    if (k.compare(0, prefix.size(), prefix) == 0 && leaf.compare(0, 6, "isSet_") == 0)
      return 1000 + prefix.size();
    return 0;
  }
  if (k.size() > e.size() && k.compare(0, e.size(), e) == 0 && k[e.size()] == '.')
    return e.size();
  return 0;
}

// Fills a record of type T, resets it and checks every key against the two
// lists (blank-separated entries).
template <class T>
void checkReset(const char* name, const char* resetList, const char* keepList) {
  SCOPED_TRACE(name);
  const T fresh{};
  T r{};
  int seq = 0;
  fillRec(r, fresh, seq);
  snapMap def, filled, after;
  snapRec(fresh, "", def);
  snapRec(r, "", filled);
  r.init();
  snapRec(r, "", after);

  std::vector<std::string> reset = words(resetList);
  std::vector<std::string> keep = words(keepList);
  std::map<std::string, bool> used;
  for (const auto& kv : after) {
    const std::string& key = kv.first;
    ASSERT_NE(filled[key], def[key]) << key << ": fill left the default";
    size_t best = 0;
    bool isReset = false;
    std::string entry;
    // The best entry of either list; on a tie the reset list wins.
    for (int list = 0; list < 2; list++) {
      for (const std::string& e : list == 0 ? reset : keep) {
        size_t c = covers(e, key);
        if (c > best) {
          best = c;
          isReset = list == 0;
          entry = e;
        }
      }
    }
    if (best == 0) {
      ADD_FAILURE() << key << " is in neither list";
      continue;
    }
    used[entry] = true;
    if (isReset)
      EXPECT_EQ(kv.second, def[key]) << key << " should be reset";
    else
      EXPECT_EQ(kv.second, filled[key]) << key << " should be kept";
  }
  for (const std::string& e : reset) EXPECT_TRUE(used[e]) << "no key " << e;
  for (const std::string& e : keep) EXPECT_TRUE(used[e]) << "no key " << e;
}

}  // namespace test
}  // namespace imsdk

// ---- registration -----------------------------------------------------------

#define IM_T_FILL(type, name, def, flag, dump, reset) \
  ::imsdk::test::fillField(r.name, d.name, seq);      \
  IM_T_FILLFLAG_##flag(name)
#define IM_T_FILLFLAG_PLAIN(name)
#define IM_T_FILLFLAG_FLAG(name) r.isSet_##name = true;
#define IM_T_FILLFLAG_SETTER(name) r.isSet_##name = true;

#define IM_T_SNAP(type, name, def, flag, dump, reset) \
  ::imsdk::test::snapField(r.name, p + #name, out);   \
  IM_T_SNAPFLAG_##flag(name)
#define IM_T_SNAPFLAG_PLAIN(name)
#define IM_T_SNAPFLAG_FLAG(name) out[p + "isSet_" #name] = ::imsdk::test::text(r.isSet_##name);
#define IM_T_SNAPFLAG_SETTER(name) IM_T_SNAPFLAG_FLAG(name)

// Walks record T through its field list IM_FIELDS_T, base fields first.
#define IM_TEST_RECORD(T) IM_TEST_RECORD_IN(imsdk, T)
// The same for a record of namespace ns (the walk is found by the record's
// namespace).
#define IM_TEST_RECORD_IN(ns, T)                                                       \
  namespace ns {                                                                       \
  inline void fillRec(T& r, const T& d, int& seq) {                                    \
    ::imsdk::test::fillBase(&r, seq);                                                  \
    IM_FIELDS_##T(IM_T_FILL)                                                           \
  }                                                                                    \
  inline void snapRec(const T& r, const std::string& p, ::imsdk::test::snapMap& out) { \
    ::imsdk::test::snapBase(&r, p, out);                                               \
    IM_FIELDS_##T(IM_T_SNAP)                                                           \
  }                                                                                    \
  }

#endif
