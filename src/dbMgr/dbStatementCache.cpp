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

void finalizeAll(const std::vector<sqlite3_stmt*>& dropped) {
  for (sqlite3_stmt* st : dropped) sqlite3_finalize(st);
}

}  // namespace

dbStatementCache::dbStatementCache(size_t capacity) : m_capacity(capacity), m_prepares(0) {}

dbStatementCache::~dbStatementCache() { clear(); }

dbStatementCache::statement dbStatementCache::take(sqlite3* db, const char* sql) {
  statement s;
  if (db == nullptr || sql == nullptr) return s;
  std::vector<sqlite3_stmt*> dropped;
  entry* e = nullptr;
  {
    CLockHelper guard(&m_lock, true);
    auto found = m_byText.find(std::string_view(sql));
    if (found != m_byText.end()) {
      e = &*found->second;
    } else {
      m_entries.emplace_front(sql);
      e = &m_entries.front();
      e->self = m_entries.begin();
      m_byText.emplace(std::string_view(e->text), e->self);
    }
    ++e->out;
    if (e->idle != nullptr) {
      s = statement{e->idle, e->moreText, e};
      e->idle = nullptr;
      return s;
    }
    ++m_prepares;
    evict(dropped);
  }
  finalizeAll(dropped);
  // Prepared outside the lock: other threads' statements need not wait.
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, &tail) != SQLITE_OK || s.stmt == nullptr) {
    sqlite3_finalize(s.stmt);
    dropped.clear();
    {
      CLockHelper guard(&m_lock, true);
      release(e, dropped);
    }
    finalizeAll(dropped);
    return statement();
  }
  s.moreText = goesOn(tail);
  s.slot = e;
  return s;
}

void dbStatementCache::give(sqlite3* db, const statement& s) {
  if (s.stmt == nullptr) return;
  sqlite3_reset(s.stmt);
  sqlite3_clear_bindings(s.stmt);
  std::vector<sqlite3_stmt*> dropped;
  sqlite3_stmt* drop = s.stmt;
  if (s.slot != nullptr) {
    CLockHelper guard(&m_lock, true);
    entry* e = s.slot;
    if (e->idle == nullptr && db != nullptr && sqlite3_db_handle(s.stmt) == db) {
      e->idle = s.stmt;
      e->moreText = s.moreText;
      drop = nullptr;
    }
    release(e, dropped);
  }
  sqlite3_finalize(drop);
  finalizeAll(dropped);
}

// One holder of e is done. An entry that keeps an idle statement moves to
// the front; one that keeps nothing and that nothing holds goes.
void dbStatementCache::release(entry* e, std::vector<sqlite3_stmt*>& dropped) {
  --e->out;
  if (e->idle != nullptr) {
    m_entries.splice(m_entries.begin(), m_entries, e->self);
    evict(dropped);
  } else if (e->out == 0) {
    m_byText.erase(std::string_view(e->text));
    m_entries.erase(e->self);
  }
}

void dbStatementCache::evict(std::vector<sqlite3_stmt*>& dropped) {
  auto it = m_entries.end();
  while (m_entries.size() > m_capacity && it != m_entries.begin()) {
    --it;
    if (it->out != 0) continue;
    if (it->idle != nullptr) dropped.push_back(it->idle);
    m_byText.erase(std::string_view(it->text));
    it = m_entries.erase(it);
  }
}

void dbStatementCache::clear() {
  std::vector<sqlite3_stmt*> dropped;
  {
    CLockHelper guard(&m_lock, true);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->idle != nullptr) dropped.push_back(it->idle);
      it->idle = nullptr;
      if (it->out != 0) {
        ++it;
        continue;
      }
      m_byText.erase(std::string_view(it->text));
      it = m_entries.erase(it);
    }
  }
  finalizeAll(dropped);
}

unsigned long dbStatementCache::prepares() const {
  CLockHelper guard(&m_lock, true);
  return m_prepares;
}

size_t dbStatementCache::idle() {
  CLockHelper guard(&m_lock, true);
  size_t n = 0;
  for (const entry& e : m_entries) n += e.idle != nullptr ? 1 : 0;
  return n;
}

}  // namespace imsdk
