// roomLogic: rooms and their pictures.
#include "plugin/roomLogic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "common/heldFd.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "plugin/dbRoom.h"
#include "plugin/zujCmd.h"
#include "plugin/zujDbScope.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::tools;

namespace {

const char kHeadFolder[] = "public/head/";
const size_t kMaxExtension = 10;
// Names made by tools::getTmpFileName fit in 63 characters.
const size_t kNameSize = 64;

// The extension of the last path component, when it is 1 to 10 letters or
// digits; none (empty, true) when the component has no dot.
bool pictureExtension(const std::string& path, std::string& ext) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  std::string::size_type dot = base.find_last_of('.');
  ext.clear();
  if (dot == std::string::npos) return true;
  ext = base.substr(dot + 1);
  if (ext.empty() || ext.size() > kMaxExtension) return false;
  for (char c : ext)
    if (!isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Copies source (the host's picture, opened once as a file the host names:
// walked, without waiting, not followed at its last component, a regular
// file of the user's) into target, which must not exist yet (a link there
// is not followed). A target that could not be completed is removed.
bool copyExclusive(const std::string& source, const std::string& target) {
  imsdk::heldFd in(imsdk::ownerOnly::openSource(source));
  if (!in.ok()) return false;
  imsdk::heldFd out(imsdk::ownerOnly::open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
  if (!out.ok()) return false;
  bool ok = tools::copyFile(in.get(), out.get());
  ok = out.close() && ok;
  if (!ok) unlink(target.c_str());
  return ok;
}

}  // namespace

roomLogic::roomLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)) {}

bool roomLogic::storePicture(const std::string& path, std::string& name) {
  std::string ext;
  char fresh[kNameSize];
  IPluginSlot* slot = m_plugin->getPlugInSlot();
  // A picture without an extension is kept under a name without one.
  bool ok =
      slot != nullptr && pictureExtension(path, ext) &&
      tools::getTmpFileName(ext.empty() ? "p" : ("p." + ext).c_str(), fresh, sizeof(fresh));
  if (ok) {
    std::string folder = slot->getRootPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += kHeadFolder;
    ok = tools::createDir(folder.c_str()) && copyExclusive(path, folder + fresh);
  }
  if (!ok) {
    m_plugin->log(imsdk::enlog_err, "room picture not stored: %s", path.c_str());
    return false;
  }
  name = fresh;
  return true;
}

int roomLogic::createRoom(req_createRoom* request, resp_commonResult* response) {
  for (int64 member : request->vtMember)
    m_plugin->log(imsdk::enlog_trace, "createRoom %lld", static_cast<long long>(member));
  response->value_i32 = -1;
  response->code = kZujNotDone;
  // Nobody signed in: no room, and no picture copied for it.
  if (!m_plugin->hasUserDbs()) return 1;
  st_room room;
  if (!request->portraitPath.empty()) storePicture(request->portraitPath, room.portraitUrl);
  room.roomName = request->roomName;
  room.roomMember = tools::int64_To_String(request->vtMember, ";");
  room.top = request->top;
  {
    zujDbScope scope(m_plugin->zujDb());
    response->value_i32 = dbRoom(scope.db()).addDbRoom(room);
  }
  response->code = response->value_i32 < 0 ? kZujNotDone : 0;
  return 1;
}

int roomLogic::opRoom(req_opRoom* request, resp_commonResult* response) {
  st_room room;
  int read = -1;
  {
    zujDbScope scope(m_plugin->zujDb());
    read = dbRoom(scope.db()).getRoom(request->roomID, room);
  }
  // Nobody signed in: no picture is copied for a room that cannot change.
  response->code = zujCodeOf(read);
  if (read != 0) return 1;
  if (request->isSet_roomName) room.roomName = request->roomName;
  // A picture that cannot be stored leaves the room's old one.
  if (request->isSet_portraitPath) {
    std::string name;
    if (request->portraitPath.empty())
      room.portraitUrl.clear();
    else if (storePicture(request->portraitPath, name))
      room.portraitUrl = name;
  }
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbRoom(scope.db()).updateRoom(request->roomID, room));
  return 1;
}

int roomLogic::delRoom(req_roomCom* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbRoom(scope.db()).delDbRoom(request->roomID));
  return 1;
}

int roomLogic::topRoom(req_topRoom* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbRoom(scope.db()).updataTop(request->roomID, request->top));
  return 1;
}

// A room id without a row reads as one empty room; nothing is read while
// nobody is signed in.
int roomLogic::getRoom(req_roomCom* request, resp_getAllRooms* response) {
  st_room room;
  int read = -1;
  {
    zujDbScope scope(m_plugin->zujDb());
    read = dbRoom(scope.db()).getRoom(request->roomID, room);
  }
  response->code = zujCodeOf(read);
  if (read == 0) response->vtRoom.push_back(room);
  return 1;
}

int roomLogic::sendRoomToUI() { return pushRooms(0); }

int roomLogic::pushRooms(unsigned int session) {
  auto* response = static_cast<resp_getAllRooms*>(
      static_cast<_sdkcmd_base*>(m_plugin->getZujCmdData(zuj_cmd_getAllRooms, false)));
  if (response == nullptr) return 1;
  {
    zujDbScope scope(m_plugin->zujDb());
    dbRoom(scope.db()).getAllDbRoom(response->vtRoom);
  }
  response->code = 0;
  m_plugin->postResponse(zuj_cmd_getAllRooms, response, session);
  return 1;
}

}  // namespace imsdkzuj
