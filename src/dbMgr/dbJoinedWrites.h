// dbJoinedWrites: the writes of other threads that ran inside a
// connection's open transaction, kept until that transaction ends.
//
// A thread that holds an engine lock, or owns a transaction on another
// file, cannot wait for another thread's transaction to end (dbWriteTurn):
// its write joins that transaction, and its caller is told it is done. When
// the owner rolls its transaction back (a message batch whose commit
// failed), the write would be taken back with it; so each such write is
// kept here (its statement and its bound values), and the owner applies
// them again in a transaction of their own right after its rollback, before
// any other thread's write. A commit of the owner's transaction forgets
// them. The owner's own writes are never kept: a batch still commits in
// every file or in none.
#ifndef IMSDK_DBMGR_DBJOINEDWRITES_H
#define IMSDK_DBMGR_DBJOINEDWRITES_H

#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class dbJoinedWrites {
 public:
  // One bound value, copied: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
  // SQLITE_BLOB, or SQLITE_NULL for a parameter left unbound.
  struct value {
    int type = SQLITE_NULL;
    int64 integer = 0;
    double real = 0;
    std::string bytes;
  };
  // A statement and its values by parameter index (the first at 0).
  struct write {
    std::string sql;
    std::vector<value> values;
  };

  dbJoinedWrites() = default;
  dbJoinedWrites(const dbJoinedWrites&) = delete;
  dbJoinedWrites& operator=(const dbJoinedWrites&) = delete;

  // Keeps a write that joined the open transaction; called with the
  // connection's mutex held, right after the write ran.
  void add(write w);
  // The writes kept so far; none are kept afterwards.
  std::vector<write> take();

  // Runs writes on db, in order, in one transaction, the connection's
  // mutex held by the caller and no transaction open; a COMMIT that fails
  // busy is tried commitTries times in all. False, with the transaction
  // rolled back, when one of them could not run or the commit failed.
  static bool apply(sqlite3* db, const std::vector<write>& writes, int commitTries);

 private:
  static bool runOne(sqlite3* db, const write& w);

  // A leaf: taken under the connection's mutex, nothing taken under it.
  CLocker m_lock;
  std::vector<write> m_writes IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
