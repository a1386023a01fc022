// dbNote: note rows (_id, lastChgTime, sendUserId, targetID, type, content,
// title, _key, isArchive, isReminder, rmdTime).
#include "plugin/dbNote.h"

#include "dbMgr/DbTranscationHelper.h"

namespace imsdkzuj {

using imsdk::DbTranscationHelper;
namespace dbfields = imsdk::dbfields;

namespace {

// Keeps notes in im_note and pages through them by id. Inserts bind each value and read the new id
// back in the same transaction, while edits build their statement from the kSetters table, so that
// only flagged fields are written. query first counts the notes up to a bound and then skips all
// but the last page of them. Reads take columns by position, so readNote has to follow the order
// of this table.
const char kCreate[] =
    "create table im_note (_id INTEGER PRIMARY KEY AUTOINCREMENT, lastChgTime BIGINT ,sendUserId BIGINT, targetID BIGINT,type TINYINT,content VARCHAR(4096), title VARCHAR(256),_key VARCHAR(256),isArchive TINYINT,isReminder TINYINT,rmdTime BIGINT)";
// The key kit names each index "index_" + column.
const char kIndexes[] = "type:title:_key";
// The largest id a page read starts from when none is given.
const int64 kNoBound = 4294967295LL;

// One field an edit may change: its assignment after the first one (the
// first drops the comma for a blank), whether it is flagged, its binding.
struct noteSetter {
  // Starts with a comma, which updateNote skips by one character for the first flagged field.
  const char* assignment;
  bool (*flagged)(const st_DbNoteinfo& n);
  bool (*bind)(dbCommand& c, int at, const st_DbNoteinfo& n);
};

// field names both the member and its isSet_ flag; column is given apart because the two can
// differ, as key and _key do. The lambdas capture nothing, which lets them convert to plain
// function pointers.
#define ZUJ_NOTE_SETTER(field, column)                                        \
  {                                                                           \
    "," column " =?", [](const st_DbNoteinfo& n) { return n.isSet_##field; }, \
        [](dbCommand& c, int at, const st_DbNoteinfo& n) {                    \
          return dbfields::bindOne(c, at, n.field);                           \
        }                                                                     \
  }

// isArchive is absent on purpose of this table's use: archiveNote is what writes it. The spelling
// targetId still reaches the column targetID, since SQLite ignores case in column names.
const noteSetter kSetters[] = {
    ZUJ_NOTE_SETTER(lastChgTime, "lastChgTime"),
    ZUJ_NOTE_SETTER(sendUserId, "sendUserId"),
    ZUJ_NOTE_SETTER(targetID, "targetId"),
    ZUJ_NOTE_SETTER(type, "type"),
    ZUJ_NOTE_SETTER(content, "content"),
    ZUJ_NOTE_SETTER(title, "title"),
    ZUJ_NOTE_SETTER(key, "_key"),
    ZUJ_NOTE_SETTER(isReminder, "isReminder"),
    ZUJ_NOTE_SETTER(rmdTime, "rmdTime"),
};

#undef ZUJ_NOTE_SETTER

// Columns by position; the flags stay cleared.
void readNote(dbDataReader& r, st_DbNoteinfo& n) {
  dbfields::readSeq(r, 0, n.id, n.lastChgTime, n.sendUserId, n.targetID, n.type, n.content,
                    n.title, n.key, n.isArchive, n.isReminder, n.rmdTime);
}

}  // namespace

// Notes have no key kind of the store kit; the message kind stands for it.
dbNote::dbNote(dbUtils* db)
    : zujStore(db, "im_note", kCreate, imsdk::eKeyMsgId, "_id", kIndexes) {}

bool dbNote::init() { return hasDb() && isExistTable(); }

bool dbNote::isExistTable() { return hasDb() && usableDb()->hasTable("im_note") == 1; }

int64 dbNote::insertNote(const st_DbNoteinfo& n) {
  // Checked before the transaction helper is built on the connection.
  if (!hasDb()) return 0;
  DbTranscationHelper tx(usableDb(), DbTranscationHelper::commitOnExit);
  int ok = runOne(
      sql("insert into %s(lastChgTime,sendUserId,targetId,type,content,title,_key,isArchive,isReminder,rmdTime) values(?,?,?,?,?,?,?,?,?,?)"),
      [&](dbCommand& c) {
        return dbfields::bindAll(c, n.lastChgTime, n.sendUserId, n.targetID, n.type, n.content,
                                 n.title, n.key, n.isArchive, n.isReminder, n.rmdTime);
      });
  // The id is asked for only after a successful insert; otherwise SQLite would answer with the id
  // of an earlier one.
  int64 id = ok == 1 ? getNewID() : 0;
  // When the commit fails the id is withheld, as the row may not have been kept.
  return tx.commit() ? id : 0;
}

int64 dbNote::getNewID() {
  int64 id = 0;
  eachRow("select last_insert_rowid() newid",
          [&](dbDataReader& r) { dbfields::readOne(r, 0, id); });
  return id;
}

// With title and rmdTime flagged the text becomes "update im_note set title =?,rmdTime =? where
// _id = ?", with the values bound at 1 and 2 and the id at 3.
bool dbNote::updateNote(const st_DbNoteinfo& n) {
  std::string text = "update im_note set";
  std::vector<const noteSetter*> flagged;
  for (const noteSetter& s : kSetters) {
    if (!s.flagged(n)) continue;
    text +=
        flagged.empty() ? std::string(" ") + (s.assignment + 1) : std::string(s.assignment);
    flagged.push_back(&s);
  }
  // An empty set list would not be valid SQL.
  if (flagged.empty()) return false;
  text += " where _id = ?";
  return runOne(text, [&](dbCommand& c) {
           int at = 0;
           // Walks the setters in the order they were added to the text, so each value meets its
           // own placeholder. Placeholders count from 1, hence the increment before use.
           for (const noteSetter* s : flagged)
             if (!s->bind(c, ++at, n)) return false;
           return dbfields::bindOne(c, ++at, n.id);
         }) == 1;
}

bool dbNote::archiveNote(const st_DbNoteinfo& n) {
  return runOne(sql("update %s set isArchive =? where _id = ?"),
                [&](dbCommand& c) { return dbfields::bindAll(c, n.isArchive, n.id); }) == 1;
}

bool dbNote::delNote(int64 id) {
  return runOne(sql("delete from %s where _id = ?"),
                [&](dbCommand& c) { return dbfields::bindAll(c, id); }) == 1;
}

bool dbNote::isExsit(int64 id) {
  // Only the number of rows matters, so the reader is ignored; a failed read also answers false.
  return eachRow(
             sql("select * from %s where _id = ?"),
             [&](dbCommand& c) { return dbfields::bindAll(c, id); }, [](dbDataReader&) {}) > 0;
}

int dbNote::getCount(int64 bound) {
  int32 n = 0;
  eachRow(
      sql("select count(_id) from %s where _id <= ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, bound); },
      [&](dbDataReader& r) { dbfields::readOne(r, 0, n); });
  return n;
}

int dbNote::query(uint32_t beginID, bool offsetFlag, int count,
                  std::vector<st_DbNoteinfo>& notes) {
  if (offsetFlag || count <= 0) return 0;
  int64 bound = beginID == 0 ? kNoBound : static_cast<int64>(beginID);
  int n = getCount(bound);
  // Ids can have gaps after deletions, so the page start is counted in rows, not computed from
  // ids. With 25 notes and count 10 the offset is 15, which leaves the ten highest ids; with 4
  // notes it is 0 and all four are read.
  int32 offset = n > count ? n - count : 0;
  int rows = eachRow(
      sql("select * from %s where _id <= ? order by _id ASC limit ?,? "),
      [&](dbCommand& c) { return dbfields::bindAll(c, bound, offset, int32(count)); },
      [&](dbDataReader& r) {
        st_DbNoteinfo note;
        readNote(r, note);
        notes.push_back(note);
      });
  return rows < 0 ? 0 : rows;
}

}  // namespace imsdkzuj
