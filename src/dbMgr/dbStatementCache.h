// dbStatementCache: the prepared statements of one connection, kept for
// reuse by their SQL text, so that a statement the engine runs again and
// again (a message's row, its read mark, a count) is prepared once.
//
// The cache belongs to its connection (dbUtils) and holds only that
// connection's statements; like the connection, it is used by one thread
// at a time. A statement is checked out by take() and belongs to its user
// alone until give() returns it, so a text run again while its statement
// is still out (a reader still open, say) gets a statement of its own. A
// returned statement is reset and its bindings cleared; at most one idle
// statement is kept per text, and the texts kept are bounded by least-
// recent use. SQLite re-prepares a kept statement by itself when the
// schema changes. clear() finalises every idle statement: before the
// connection closes, detaches a file or changes its key.
//
// Each text has one entry, found by the text once per take(); a checked-out
// statement carries its entry, which stays while any statement of its text
// is out, so give() finds it without the text and a steady run of the same
// texts allocates nothing. The entries taken last are also known by the
// address their text was given at: a caller that keeps its text (a store's
// insert) finds its entry by comparing the text once, without hashing it.
#ifndef IMSDK_DBMGR_DBSTATEMENTCACHE_H
#define IMSDK_DBMGR_DBSTATEMENTCACHE_H

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace imsdk {

class dbStatementCache {
  struct entry;

 public:
  // A statement, whether its text went on after the first statement, and
  // the entry of its text while it is checked out; unbound: its user left
  // no value bound (give() need not clear the bindings).
  struct statement {
    sqlite3_stmt* stmt = nullptr;
    bool moreText = false;
    entry* slot = nullptr;
    bool unbound = false;
  };

  explicit dbStatementCache(size_t capacity);
  ~dbStatementCache();

  // The idle statement of sql, or one prepared now on db (counted),
  // without bindings; an empty statement when preparing fails or sql holds
  // none.
  statement take(sqlite3* db, const char* sql);
  // Takes s back (taken from this cache); finalises it instead when its
  // text already has an idle statement, or when s is not of db (a
  // connection closed or replaced meanwhile).
  void give(sqlite3* db, const statement& s);
  void clear();

  // Statements prepared through take() so far (readable on any thread).
  unsigned long prepares() const { return m_prepares.load(); }
  size_t idle() const;

  dbStatementCache(const dbStatementCache&) = delete;
  dbStatementCache& operator=(const dbStatementCache&) = delete;

 private:
  struct entry {
    explicit entry(const char* sql) : text(sql) {}
    const std::string text;
    sqlite3_stmt* idle = nullptr;
    bool moreText = false;
    int out = 0;                      // statements of the text checked out
    std::list<entry>::iterator self;  // its place in m_entries
  };
  using lru = std::list<entry>;  // most recently returned first

  // Drops the least recently returned entries that nothing holds while
  // more than the capacity are kept, finalising their idle statements.
  void evict();
  void release(entry* e);
  // The entry of sql among those taken last by that address; null if none.
  entry* recentFor(const char* sql) const;
  void remember(const char* sql, entry* e);
  // Erases e (nothing holds it) from the cache.
  void erase(std::list<entry>::iterator e);

  // An address a text was taken at, and its entry.
  struct recent {
    const char* sql = nullptr;
    entry* e = nullptr;
  };
  static constexpr size_t kRecent = 4;

  const size_t m_capacity;
  lru m_entries;
  std::unordered_map<std::string_view, lru::iterator> m_byText;
  recent m_recent[kRecent];
  size_t m_nextRecent = 0;  // the slot remember() takes next
  std::atomic<unsigned long> m_prepares;
};

}  // namespace imsdk

#endif
