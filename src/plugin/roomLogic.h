// roomLogic: rooms - named local lists of users with a picture and a pin
// flag, kept only on this client in im_room. Answers the room commands and
// pushes the whole room list to the host (command 11012). A room's picture
// is a copy of a local image file under the client's "public/head/". The
// commands answer code 0, or kZujNotDone when the store did not do its
// work (as while nobody is signed in: nothing is stored or copied then).
// Built on the stack per request; every operation returns 1.
#ifndef IMSDK_PLUGIN_ROOMLOGIC_H
#define IMSDK_PLUGIN_ROOMLOGIC_H

#include <string>

#include "cmd/recBase.h"
#include "core/IPlugin.h"
#include "plugin/recTask.h"

namespace imsdkzuj {

using imsdk::IPlugin;
using imsdk::resp_commonResult;

class zuj_plugin;

class roomLogic {
 public:
  explicit roomLogic(IPlugin* plugin);

  // value_i32: the new room's id, -1 when it could not be stored.
  int createRoom(req_createRoom* request, resp_commonResult* response);
  // Changes the name and the picture whose flags are raised.
  int opRoom(req_opRoom* request, resp_commonResult* response);
  // The picture file stays.
  int delRoom(req_roomCom* request, resp_commonResult* response);
  int topRoom(req_topRoom* request, resp_commonResult* response);
  // One room in vtRoom: the stored one, or an empty one (id 0); none when
  // the store cannot be read.
  int getRoom(req_roomCom* request, resp_getAllRooms* response);
  // Posts every room as response 11012 (localID 0), the answer of 11012.
  int sendRoomToUI();
  // The same as a push of session's rooms (the files opened, a login),
  // which never reaches the host once that session has ended.
  int pushRooms(unsigned int session);

  // Copies the image at path to a fresh file under the client's
  // "public/head/" and gives that file's name. The name's extension is the
  // one of path's last component and must be 1 to 10 letters or digits;
  // the file is created, never overwritten. False (logged) otherwise.
  bool storePicture(const std::string& path, std::string& name);

 private:
  zuj_plugin* m_plugin;
};

}  // namespace imsdkzuj

#endif
