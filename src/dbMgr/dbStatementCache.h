// dbStatementCache: the prepared statements of one connection, kept for
// reuse by their SQL text, so that a statement the engine runs again and
// again (a message's row, its read mark, a count) is prepared once.
//
// A statement is checked out by take() and belongs to its user alone until
// give() returns it, so two threads that run the same text on one
// connection never share a statement: the second one prepares its own. A
// returned statement is reset and its bindings cleared; the idle ones are
// bounded by least-recent use, and at most one idle statement is kept per
// text. SQLite re-prepares a kept statement by itself when the schema
// changes. clear() finalises every idle statement: before the connection
// closes, detaches a file or changes its key.
#ifndef IMSDK_DBMGR_DBSTATEMENTCACHE_H
#define IMSDK_DBMGR_DBSTATEMENTCACHE_H

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "core/CLocker.h"

namespace imsdk {

class dbStatementCache {
 public:
  // A statement and whether its text went on after the first statement.
  struct statement {
    sqlite3_stmt* stmt = nullptr;
    bool moreText = false;
  };

  explicit dbStatementCache(size_t capacity);
  ~dbStatementCache();

  // The idle statement of sql, or one prepared now on db (counted); an
  // empty statement when preparing fails or sql holds none.
  statement take(sqlite3* db, const char* sql);
  // Takes s (of the text sql) back; finalises it instead when the text
  // already has an idle statement, or when s is not of db (a connection
  // closed or replaced meanwhile).
  void give(sqlite3* db, const char* sql, const statement& s);
  void clear();

  // Statements prepared through take() so far.
  unsigned long prepares() const;
  size_t idle();

  dbStatementCache(const dbStatementCache&) = delete;
  dbStatementCache& operator=(const dbStatementCache&) = delete;

 private:
  struct entry {
    std::string text;
    statement s;
  };
  using lru = std::list<entry>;  // most recently returned first

  const size_t m_capacity;
  mutable CLocker m_lock;
  lru m_idle IM_GUARDED_BY(m_lock);
  std::unordered_map<std::string, lru::iterator> m_byText IM_GUARDED_BY(m_lock);
  unsigned long m_prepares IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
