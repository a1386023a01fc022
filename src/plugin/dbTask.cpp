// dbTask: task rows (fromeUserID, sendTime, body, msgID, timeZone,
// timeTask, isFinish, isTask, relatedUsers, top and three unused columns).
#include "plugin/dbTask.h"

#include "common/tools.h"
#include "dbMgr/DbTranscationHelper.h"

namespace imsdkzuj {

using imsdk::DbTranscationHelper;
using imsdk::tools;
namespace dbfields = imsdk::dbfields;

namespace {

// Stores task messages by msgID and sorts them into open sent, open received and finished ones by
// fromeUserID and isFinish. The list methods and getTask share readTask, which depends on the
// column order of this statement. setDbTask chooses between insert and update, and updataMsgID
// moves a local row to its server id or merges the two.
const char kCreate[] =
    "create table im_task(fromeUserID BIGINT, sendTime BIGINT, body VARCHAR(8000), msgID BIGINT PRIMARY KEY, timeZone INTEGER, timeTask BIGINT,                     isFinish INTEGER, isTask INTEGER, relatedUsers VARCHAR(8000), top TINYINT, backupOne BIGINT, backupTwo VARCHAR(256), backupThree VARCHAR(512));";
const char kInsert[] =
    "insert into %s(fromeUserID,sendTime,body,msgID,timeZone,timeTask,isFinish,isTask,relatedUsers,top) values(?,?,?,?,?,?,?,?,?,?)";
// Takes the columns of the insert except msgID, which moves to the end as the key; updateDbTask
// therefore binds it last.
const char kUpdate[] =
    "update %s set fromeUserID = ?,sendTime = ?,body = ?,timeZone = ?,timeTask = ?,isFinish = ?,isTask = ?,relatedUsers = ?,top = ? where msgID = ? ";
const char kSelectByID[] = "select * from %s where msgID = ?";

// Columns 0 to 9 in table order.
void readTask(dbDataReader& r, st_task& t) {
  dbfields::readSeq(r, 0, t.fromeUserID, t.sendTime, t.body, t.msgID, t.properties.timeZone,
                    t.properties.timeTask, t.properties.isFinish, t.properties.isTask,
                    t.relatedUsers, t.top);
  // Cleared first, so that the ids come from this row alone when the caller passes a used record.
  t.vtRelatedUsers.clear();
  tools::string_To_Vec_Int64(t.relatedUsers, ";", t.vtRelatedUsers);
}

}  // namespace

dbTask::dbTask(dbUtils* db)
    : zujStore(db, "im_task", kCreate, imsdk::eKeyMsgId, "msgID", "") {}

int dbTask::setDbTask(const st_task& task) {
  // Without a connection the answer is -1 before isFindDb is asked, so the lookup decides only
  // between update and insert.
  if (!hasDb()) return -1;
  return isFindDb(task.msgID) ? updateDbTask(task) : addDbTask(task);
}

int dbTask::addDbTask(const st_task& t) {
  return result(runOne(sql(kInsert), [&](dbCommand& c) {
    const st_msgProperties& p = t.properties;
    return dbfields::bindAll(c, t.fromeUserID, t.sendTime, t.body, t.msgID, p.timeZone,
                             p.timeTask, p.isFinish, p.isTask, t.relatedUsers, t.top);
  }));
}

int dbTask::updateDbTask(const st_task& t) {
  return result(runOne(sql(kUpdate), [&](dbCommand& c) {
    const st_msgProperties& p = t.properties;
    return dbfields::bindAll(c, t.fromeUserID, t.sendTime, t.body, p.timeZone, p.timeTask,
                             p.isFinish, p.isTask, t.relatedUsers, t.top, t.msgID);
  }));
}

int dbTask::updataIsFinish(int64 msgID, int isFinish) {
  // The value moves the task between lists: 0 keeps it among the open ones, 1 puts it in the
  // history, and another value would appear in neither.
  return result(runOne(sql("update %s set isFinish = ? where msgID = ?"), [&](dbCommand& c) {
    return dbfields::bindAll(c, int32(isFinish), msgID);
  }));
}

int dbTask::updataTop(int64 msgID, int8 top) {
  return result(runOne(sql("update %s set top = ? where msgID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, top, msgID); }));
}

// Two cases: with local id 5 and server id 900, row 5 is renumbered when 900 is absent; when 900
// exists, it takes top and isFinish from row 5, and row 5 is deleted.
int dbTask::updataMsgID(int64 oldMsgID, int64 newMsgID, int64 sendTime) {
  if (!hasDb()) return -1;
  DbTranscationHelper tx(usableDb(), DbTranscationHelper::commitOnExit);
  int rc = 0;
  st_task local;
  // msgID is the primary key, so renumbering onto an existing row would fail; that case is merged
  // instead. Equal ids are excluded, or the merge would end by deleting the task's one row.
  if (newMsgID != oldMsgID && isFindDb(newMsgID)) {
    // With no local row there is nothing to carry over, and rc stays 0.
    if (getTask(oldMsgID, local)) {
      rc = result(runOne(
          sql("update %s set top = ?, isFinish = ? where msgID = ?"), [&](dbCommand& c) {
            return dbfields::bindAll(c, local.top, local.properties.isFinish, newMsgID);
          }));
      // The local row goes after its marks were copied; deleting it after a failed copy would lose
      // them.
      if (rc == 0)
        rc = result(runOne(sql("delete from %s where msgID = ?"),
                           [&](dbCommand& c) { return dbfields::bindAll(c, oldMsgID); }));
    }
  } else {
    // When both ids are equal, this changes sendTime alone.
    rc = result(runOne(
        sql("update %s set msgID = ?, sendTime = ? where msgID = ?"),
        [&](dbCommand& c) { return dbfields::bindAll(c, newMsgID, sendTime, oldMsgID); }));
  }
  // A commit that fails outweighs the result of the statements.
  return tx.commit() ? rc : -1;
}

int dbTask::getBody(int64 msgID, std::string& body) {
  int rows = eachRow(
      sql("select body from %s where msgID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, msgID); },
      [&](dbDataReader& r) { dbfields::readOne(r, 0, body); });
  // No row also gives 0 and leaves body as the caller passed it.
  return rows < 0 ? -1 : 0;
}

bool dbTask::getTask(int64 msgID, st_task& task) {
  int rows = eachRow(
      sql(kSelectByID), [&](dbCommand& c) { return dbfields::bindAll(c, msgID); },
      [&](dbDataReader& r) { readTask(r, task); });
  // A failed read gives a negative count and so looks like a missing task.
  return rows > 0;
}

// text needs a %s where the table name goes, and must select the columns in table order for
// readTask.
int dbTask::readTasks(const char* text, std::vector<st_task>& tasks) {
  int rows = eachRow(sql(text), [&](dbDataReader& r) {
    st_task t;
    readTask(r, t);
    tasks.push_back(t);
  });
  return rows < 0 ? -1 : 0;
}

int dbTask::getSendTaskMsgs(std::vector<st_task>& tasks) {
  // A fromeUserID of 0 marks a task sent from this client; the received list takes the other
  // values.
  return readTasks("select * from %s where fromeUserID = 0 and isFinish = 0", tasks);
}

int dbTask::getReceiveTaskMsgs(std::vector<st_task>& tasks) {
  return readTasks("select * from %s where fromeUserID != 0 and isFinish = 0", tasks);
}

int dbTask::getHistoryTaskMsgs(std::vector<st_task>& tasks) {
  return readTasks("select * from %s where isFinish = 1", tasks);
}

}  // namespace imsdkzuj
