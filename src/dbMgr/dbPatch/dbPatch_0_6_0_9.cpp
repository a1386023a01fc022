// Upgrade steps 0.6.0, 0.9.1 and 0.9.2.
#include "dbMgr/dbPatch/dbPatch_0_6_0_9.h"

#include <string>
#include <vector>

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbPatch/dbPatchSql.h"

namespace imsdk {

namespace {

enum eRebuild {
  eRebuilt,
  eUnreadable,  // a layout the reader does not know: the table is left as it is
  eFailed       // rolled back to its old content
};

// The rebuild of one table in one transaction: read(rows) in whatever
// layout the table has, drop, recreate through the store, insert every
// row. Any failure after the read rolls the table back to its old content.
template <class Store, class Row, class Read, class Insert>
eRebuild rebuild(dbUtils* db, const char* table, Read read, Insert insert) {
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  if (!tx.isOwner()) return eFailed;
  std::vector<Row> rows;
  {
    Store old(db);
    if (!read(old, rows)) return eUnreadable;
  }
  if (!dbpatchsql::dropTables(db, {table})) return eFailed;
  Store fresh(db);
  return fresh.hasDb() && insert(fresh, rows) && tx.commit() ? eRebuilt : eFailed;
}

bool addSourceIds(dbUtils* db) {
  for (const std::string& table : dbpatchsql::tables(db)) {
    if (dbpatchsql::hasColumn(dbpatchsql::columns(db, "main", table), "sourceID")) continue;
    if (!dbpatchsql::run(db, {"alter table " + table + " add column sourceID varchar(32)"}))
      return false;
  }
  return true;
}

}  // namespace

dbPatch_0_6_0::dbPatch_0_6_0() : dbPatchStep("0.6.0") {}
dbPatch_0_6_0::~dbPatch_0_6_0() {}

bool dbPatch_0_6_0::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eUserHandle);
  eRebuild contacts = rebuild<dbReContact, st_dbReContactBean>(
      db, "im_reContact",
      [](dbReContact& s, std::vector<st_dbReContactBean>& rows) {
        return s.getDbAllReContactFor060(rows) >= 0;
      },
      [](dbReContact& s, const std::vector<st_dbReContactBean>& rows) {
        for (const st_dbReContactBean& rc : rows) {
          if (s.insertRecontact(rc) != 1) return false;
        }
        return true;
      });
  return contacts != eFailed && dbpatchsql::dropTables(db, {"im_enterprise", "im_entuser",
                                                            "im_org", "im_orgtimstamp"});
}

dbPatch_0_9_1::dbPatch_0_9_1() : dbPatchStep("0.9.1") {}
dbPatch_0_9_1::~dbPatch_0_9_1() {}

// A contact table it cannot read ends the step there: the groups are not
// rebuilt either.
bool dbPatch_0_9_1::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eUserHandle);
  eRebuild buddies = rebuild<dbBuddy, dbBuddy::Buddy>(
      db, "im_buddy",
      [](dbBuddy& s, std::vector<dbBuddy::Buddy>& rows) { return s.getBuddys(rows) >= 0; },
      [](dbBuddy& s, const std::vector<dbBuddy::Buddy>& rows) {
        return s.insertDatas(rows) == 1;
      });
  if (buddies != eRebuilt) return buddies == eUnreadable;
  return rebuild<dbGroup, st_dbGroupBean>(
             db, "im_group",
             [](dbGroup& s, std::vector<st_dbGroupBean>& rows) {
               return s.getAllGroupsFrom_0_6_0(rows) == 1;
             },
             [](dbGroup& s, const std::vector<st_dbGroupBean>& rows) {
               return s.insertGroups(rows) == 1;
             }) != eFailed;
}

dbPatch_0_9_2::dbPatch_0_9_2() : dbPatchStep("0.9.2") {}
dbPatch_0_9_2::~dbPatch_0_9_2() {}

bool dbPatch_0_9_2::run(dbPatchFiles& files) {
  dbUtils* user = files.get(eUserHandle);
  // Without a file table (dropped by earlier steps) there is nothing to
  // index; the store creates table and index together when it is next used.
  if (dbpatchsql::hasTable(user, "main", "im_fileInfo") &&
      !dbpatchsql::run(
          user, {"create index if not exists index_backupOne on im_fileInfo(backupOne)"})) {
    return false;
  }
  return addSourceIds(files.get(eMsgHanle)) && addSourceIds(files.get(eBackMsgHandle));
}

}  // namespace imsdk
