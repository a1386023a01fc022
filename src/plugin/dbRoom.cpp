// dbRoom: room rows (roomID, roomName, roomMember, top, portraitUrl and
// three unused columns).
#include "plugin/dbRoom.h"

#include "common/tools.h"

namespace imsdkzuj {

using imsdk::tools;
namespace dbfields = imsdk::dbfields;

namespace {

// Stores rooms and turns their rows into st_room records. Both read methods go through readRoom,
// which relies on the column order of this statement, while the writes name their columns. The
// statements spell portraitURL differently from the table, which works because SQLite ignores case
// in column names.
const char kCreate[] =
    "create table im_room(roomID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, roomName VARCHAR(128), roomMember VARCHAR(8000), top TINYINT,                     portraitUrl VARCHAR(256), backupOne BIGINT, backupTwo VARCHAR(256), backupThree VARCHAR(512));";

// Columns 0 to 4 in table order; the members also as ids.
void readRoom(dbDataReader& r, st_room& room) {
  dbfields::readSeq(r, 0, room.roomID, room.roomName, room.roomMember, room.top,
                    room.portraitUrl);
  // Cleared first, so that the ids describe this row alone, whatever the caller's room held
  // before.
  room.vtMember.clear();
  tools::string_To_Vec_Int64(room.roomMember, ";", room.vtMember);
}

}  // namespace

// Rooms have no key kind of the store kit; the group kind stands for it.
dbRoom::dbRoom(dbUtils* db)
    : zujStore(db, "im_room", kCreate, imsdk::eKeyGroupId, "roomID", "") {}

int dbRoom::addDbRoom(const st_room& room) {
  int ok =
      runOne(sql("insert into %s(roomName, roomMember, top, portraitURL) values(?,?,?,?)"),
             [&](dbCommand& c) {
               return dbfields::bindAll(c, room.roomName, room.roomMember, room.top,
                                        room.portraitUrl);
             });
  // Must come before the id is read: after a failed insert, last_insert_rowid() would still give
  // the id of an earlier one.
  if (ok != 1) return -1;
  // Stays -1 when the query below yields no row, which then becomes the method's failure value.
  int64 id = -1;
  // SQLite keeps this value per connection, so no other insert may run on the connection in
  // between.
  eachRow("select last_insert_rowid() roomID",
          [&](dbDataReader& r) { dbfields::readOne(r, 0, id); });
  return static_cast<int>(id);
}

int dbRoom::updateRoom(int roomID, const st_room& room) {
  return result(runOne(
      sql("update %s set roomName = ?, portraitURL = ? where roomID = ?"), [&](dbCommand& c) {
        return dbfields::bindAll(c, room.roomName, room.portraitUrl, int32(roomID));
      }));
}

int dbRoom::updataTop(int roomID, int8 top) {
  return result(runOne(sql("update %s set top = ? where roomID = ?"), [&](dbCommand& c) {
    return dbfields::bindAll(c, top, int32(roomID));
  }));
}

int dbRoom::delDbRoom(int roomID) {
  return result(runOne(sql("delete from %s where roomID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, int32(roomID)); }));
}

int dbRoom::getRoom(int roomID, st_room& room) {
  int rows = eachRow(
      sql("select * from %s where roomID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, int32(roomID)); },
      [&](dbDataReader& r) { readRoom(r, room); });
  // A missing room also gives 0, so the return value does not tell whether room was filled.
  return rows < 0 ? -1 : 0;
}

int dbRoom::getAllDbRoom(std::vector<st_room>& rooms) {
  int rows = eachRow(sql("select * from %s "), [&](dbDataReader& r) {
    // A fresh record per row keeps values of the previous room out of this one.
    st_room room;
    readRoom(r, room);
    rooms.push_back(room);
  });
  return rows < 0 ? -1 : 0;
}

}  // namespace imsdkzuj
