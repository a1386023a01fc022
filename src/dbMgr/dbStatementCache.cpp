// dbStatementCache: checked-out, least-recently-used prepared statements;
// see dbStatementCache.h.
#include "dbMgr/dbStatementCache.h"

#include <cctype>
#include <cstring>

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
  if (db == nullptr || sql == nullptr) return statement();
  entry* e = recentFor(sql);
  if (e == nullptr) {
    auto found = m_byText.find(std::string_view(sql));
    if (found != m_byText.end()) {
      e = &*found->second;
    } else {
      m_entries.emplace_front(sql);
      e = &m_entries.front();
      e->self = m_entries.begin();
      m_byText.emplace(std::string_view(e->text), e->self);
    }
    remember(sql, e);
  }
  ++e->out;
  if (e->idle != nullptr) {
    statement s{e->idle, e->moreText, e, true};
    e->idle = nullptr;
    return s;
  }
  ++m_prepares;
  evict();
  statement s;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, &tail) != SQLITE_OK || s.stmt == nullptr) {
    sqlite3_finalize(s.stmt);
    release(e);
    return statement();
  }
  s.moreText = goesOn(tail);
  s.slot = e;
  s.unbound = true;
  return s;
}

void dbStatementCache::give(sqlite3* db, const statement& s) {
  if (s.stmt == nullptr) return;
  sqlite3_reset(s.stmt);
  if (!s.unbound) sqlite3_clear_bindings(s.stmt);
  sqlite3_stmt* drop = s.stmt;
  if (entry* e = s.slot) {
    // A statement of a connection closed or replaced meanwhile is not kept.
    if (e->idle == nullptr && db != nullptr && sqlite3_db_handle(s.stmt) == db) {
      e->idle = s.stmt;
      e->moreText = s.moreText;
      drop = nullptr;
    }
    release(e);
  }
  sqlite3_finalize(drop);
}

// One holder of e is done. An entry that keeps an idle statement moves to
// the front; one that keeps nothing and that nothing holds goes.
void dbStatementCache::release(entry* e) {
  --e->out;
  if (e->idle != nullptr) {
    m_entries.splice(m_entries.begin(), m_entries, e->self);
    evict();
  } else if (e->out == 0) {
    erase(e->self);
  }
}

dbStatementCache::entry* dbStatementCache::recentFor(const char* sql) const {
  // The same address may hold another text by now: the text decides.
  for (const recent& r : m_recent)
    if (r.sql == sql && std::strcmp(sql, r.e->text.c_str()) == 0) return r.e;
  return nullptr;
}

void dbStatementCache::remember(const char* sql, entry* e) {
  for (recent& r : m_recent) {
    if (r.sql == sql) {
      r.e = e;
      return;
    }
  }
  m_recent[m_nextRecent] = recent{sql, e};
  m_nextRecent = (m_nextRecent + 1) % kRecent;
}

void dbStatementCache::erase(std::list<entry>::iterator e) {
  for (recent& r : m_recent)
    if (r.e == &*e) r = recent();
  m_byText.erase(std::string_view(e->text));
  m_entries.erase(e);
}

void dbStatementCache::evict() {
  auto it = m_entries.end();
  while (m_entries.size() > m_capacity && it != m_entries.begin()) {
    --it;
    if (it->out != 0) continue;
    sqlite3_finalize(it->idle);
    auto gone = it++;
    erase(gone);
  }
}

void dbStatementCache::clear() {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    sqlite3_finalize(it->idle);
    it->idle = nullptr;
    if (it->out != 0) {
      ++it;
      continue;
    }
    erase(it++);
  }
}

size_t dbStatementCache::idle() const {
  size_t n = 0;
  for (const entry& e : m_entries) n += e.idle != nullptr ? 1 : 0;
  return n;
}

}  // namespace imsdk
