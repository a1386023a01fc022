// dbJoinedWrites: other threads' writes inside a transaction, applied again
// after its rollback; see dbJoinedWrites.h.
#include "dbMgr/dbJoinedWrites.h"

#include <utility>

#include "core/CLockHelper.h"

namespace imsdk {

// Collects writes under m_lock and later replays them on a connection in one transaction. add and
// take share the m_writes list, and take empties it, so a write is handed out once. apply works on
// the list it is given, passing the writes in order to runOne, which prepares, binds and steps
// each.
void dbJoinedWrites::add(write w) {
  CLockHelper guard(&m_lock, true);
  m_writes.push_back(std::move(w));
}

std::vector<dbJoinedWrites::write> dbJoinedWrites::take() {
  std::vector<write> writes;
  CLockHelper guard(&m_lock, true);
  // Swapping moves the whole list out without copying, so the lock is held briefly.
  writes.swap(m_writes);
  return writes;
}

bool dbJoinedWrites::runOne(sqlite3* db, const write& w) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, w.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
  // SQLite yields no statement for text that is empty or only a comment; there is nothing to run.
  if (stmt == nullptr) return true;
  bool bound = true;
  for (size_t i = 0; i < w.values.size() && bound; ++i) {
    const value& v = w.values[i];
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (v.type) {
      case SQLITE_INTEGER: rc = sqlite3_bind_int64(stmt, index, v.integer); break;
      case SQLITE_FLOAT: rc = sqlite3_bind_double(stmt, index, v.real); break;
      case SQLITE_TEXT:
        // SQLITE_STATIC makes SQLite use the bytes in place, so w must live until the finalize
        // below.
        rc = sqlite3_bind_text64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
      case SQLITE_BLOB:
        rc = sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC);
        break;
      default: break;
    }
    bound = rc == SQLITE_OK;
  }
  if (bound) sqlite3_step(stmt);
  // sqlite3_finalize returns the error of a failed step, which is why the step's own result is not
  // kept.
  return sqlite3_finalize(stmt) == SQLITE_OK && bound;
}

bool dbJoinedWrites::apply(sqlite3* db, const std::vector<write>& writes, int commitTries) {
  if (writes.empty()) return true;
  if (sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  bool ran = true;
  // runOne stands left of &&, so a failed write does not keep later ones from running.
  for (const write& w : writes) ran = runOne(db, w) && ran;
  int rc = SQLITE_BUSY;
  for (int i = 0; i < commitTries && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++i)
    rc = sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return ran;
  // Some errors make SQLite end the transaction itself; autocommit is 0 only while one is still
  // open.
  if (sqlite3_get_autocommit(db) == 0)
    sqlite3_exec(db, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
  return false;
}

}  // namespace imsdk
