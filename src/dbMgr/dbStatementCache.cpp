// dbStatementCache: checked-out, least-recently-used prepared statements;
// see dbStatementCache.h.
#include "dbMgr/dbStatementCache.h"

#include <cctype>

#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// Whether anything but blanks and ";" follows the first statement.
bool goesOn(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return true;
  }
  return false;
}

}  // namespace

dbStatementCache::dbStatementCache(size_t capacity) : m_capacity(capacity), m_prepares(0) {}

dbStatementCache::~dbStatementCache() { clear(); }

dbStatementCache::statement dbStatementCache::take(sqlite3* db, const char* sql) {
  statement s;
  if (db == nullptr || sql == nullptr) return s;
  {
    CLockHelper guard(&m_lock, true);
    auto found = m_byText.find(sql);
    if (found != m_byText.end()) {
      s = found->second->s;
      m_idle.erase(found->second);
      m_byText.erase(found);
      return s;
    }
    ++m_prepares;
  }
  // Prepared outside the lock: other threads' statements need not wait.
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, &tail) != SQLITE_OK) {
    sqlite3_finalize(s.stmt);
    return statement();
  }
  s.moreText = s.stmt != nullptr && goesOn(tail);
  return s;
}

void dbStatementCache::give(sqlite3* db, const char* sql, const statement& s) {
  if (s.stmt == nullptr) return;
  sqlite3_reset(s.stmt);
  sqlite3_clear_bindings(s.stmt);
  sqlite3_stmt* drop = s.stmt;
  sqlite3_stmt* evicted = nullptr;
  if (db != nullptr && sql != nullptr && sqlite3_db_handle(s.stmt) == db) {
    CLockHelper guard(&m_lock, true);
    if (m_byText.find(sql) == m_byText.end()) {
      m_idle.push_front(entry{sql, s});
      m_byText.emplace(m_idle.front().text, m_idle.begin());
      drop = nullptr;
      if (m_idle.size() > m_capacity) {
        evicted = m_idle.back().s.stmt;
        m_byText.erase(m_idle.back().text);
        m_idle.pop_back();
      }
    }
  }
  sqlite3_finalize(drop);
  sqlite3_finalize(evicted);
}

void dbStatementCache::clear() {
  lru all;
  {
    CLockHelper guard(&m_lock, true);
    all.swap(m_idle);
    m_byText.clear();
  }
  for (entry& e : all) sqlite3_finalize(e.s.stmt);
}

unsigned long dbStatementCache::prepares() const {
  CLockHelper guard(&m_lock, true);
  return m_prepares;
}

size_t dbStatementCache::idle() {
  CLockHelper guard(&m_lock, true);
  return m_idle.size();
}

}  // namespace imsdk
