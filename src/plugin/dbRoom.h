// dbRoom: the store of rooms, table im_room of "zuj.db"; room ids come from
// the table's AUTOINCREMENT key and are never reused. Used inside a
// zujDbScope of the plug-in connection.
#ifndef IMSDK_PLUGIN_DBROOM_H
#define IMSDK_PLUGIN_DBROOM_H

#include <vector>

#include "plugin/recTask.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

class dbRoom : public zujStore {
 public:
  explicit dbRoom(dbUtils* db);

  // Inserts name, members, pin flag and picture; the new room's id, or -1.
  int addDbRoom(const st_room& room);
  // Changes name and picture of the room roomID; other columns stay.
  int updateRoom(int roomID, const st_room& room);
  int updataTop(int roomID, int8 top);
  int delDbRoom(int roomID);
  // Fills room from its row (left as it is when there is none); -1 without
  // a connection.
  int getRoom(int roomID, st_room& room);
  // Appends every room in the table's order; -1 without a connection.
  int getAllDbRoom(std::vector<st_room>& rooms);
};

}  // namespace imsdkzuj

#endif
