// Rooms against the fake slot and a real "zuj.db": ids that are never
// reused, the picture copied under "public/head/" and the pictures that
// are refused, renaming, pinning, deleting, reading, and the pushes of the
// whole list.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "ap_types.h"
#include "fileProbe.h"
#include "plugin/recTask.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using imsdk::resp_commonResult;

namespace {

using zujtest::exists;
using zujtest::readAll;

// The names in a folder, "." and ".." left out.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* e = readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
      names.push_back(e->d_name);
  closedir(dir);
  return names;
}

class ZujRoom : public zujtest::zujFixture {
 protected:
  std::string picture(const std::string& name, const std::string& bytes = "PNG\x01\x02") {
    std::string folder = m_root.path() + "pictures/";
    mkdir(folder.c_str(), 0700);
    if (name.find('/') != std::string::npos)
      mkdir((folder + name.substr(0, name.find('/'))).c_str(), 0700);
    std::ofstream(folder + name, std::ios::binary) << bytes;
    return folder + name;
  }
  std::string headFolder() { return m_root.path() + "public/head/"; }
  int create(const std::string& name, std::vector<int64> members,
             const std::string& path = "") {
    auto* r = request<req_createRoom>();
    r->roomName = name;
    r->vtMember = members;
    r->top = 1;
    r->portraitPath = path;
    auto* resp = run<resp_commonResult>(zuj_cmd_createRoom, r);
    EXPECT_NE(resp, nullptr);
    if (resp == nullptr) return 0;
    EXPECT_EQ(resp->code, 0);
    return resp->value_i32;
  }
  st_room get(int roomID) {
    auto* r = request<req_roomCom>(5);
    r->roomID = roomID;
    auto* resp = run<resp_getAllRooms>(zuj_cmd_getRoom, r);
    EXPECT_NE(resp, nullptr);
    if (resp == nullptr || resp->vtRoom.size() != 1) return st_room();
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->localID, 5);
    return resp->vtRoom[0];
  }
  int op(int roomID, const char* name, const char* path) {
    auto* r = request<req_opRoom>();
    r->roomID = roomID;
    r->isSet_roomName = name != nullptr;
    r->roomName = name != nullptr ? name : "ignored";
    r->isSet_portraitPath = path != nullptr;
    r->portraitPath = path != nullptr ? path : "ignored";
    auto* resp = run<resp_commonResult>(zuj_cmd_opRoom, r);
    return resp != nullptr ? resp->code : -100;
  }
  // The rooms of the last 11012 push.
  std::vector<st_room> pushed() {
    std::vector<zujtest::posted> out = m_slot.postsOf(zuj_cmd_getAllRooms);
    if (out.empty()) return {};
    auto* resp = static_cast<resp_getAllRooms*>(static_cast<_sdkcmd_base*>(out.back().record));
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->localID, 0);
    EXPECT_EQ(out.back().len, resp->getSize());
    return resp->vtRoom;
  }
};

}  // namespace

TEST_F(ZujRoom, IdsGrowAndAreNeverReused) {
  EXPECT_EQ(create("a", {1, 2}), 1);
  EXPECT_EQ(create("b", {}), 2);
  auto* del = request<req_roomCom>();
  del->roomID = 2;
  EXPECT_EQ(run<resp_commonResult>(zuj_cmd_delRoom, del)->code, 0);
  EXPECT_EQ(create("c", {3}), 3);
  EXPECT_EQ(zujValue("select group_concat(roomID) from im_room"), "1,3");

  st_room a = get(1);
  EXPECT_EQ(a.roomName, "a");
  EXPECT_EQ(a.roomMember, "1;2");
  EXPECT_EQ(a.vtMember, (std::vector<int64>{1, 2}));
  EXPECT_EQ(a.top, 1);
  EXPECT_EQ(a.portraitUrl, "");
  st_room missing = get(2);
  EXPECT_EQ(missing.roomID, 0);
  EXPECT_EQ(missing.roomName, "");
  EXPECT_EQ(m_slot.logged("createRoom 2"), 1u);
}

TEST_F(ZujRoom, APictureIsCopiedUnderAFreshName) {
  std::string source = picture("face.png", std::string("\x89PNG\0data", 9));
  int id = create("pic", {7}, source);
  std::string name = get(id).portraitUrl;
  EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]+\\.png"))) << name;
  EXPECT_EQ(readAll(headFolder() + name), readAll(source));
  EXPECT_TRUE(exists(source));

  // A second room from the same file gets a file of its own.
  std::string other = get(create("pic2", {}, source)).portraitUrl;
  EXPECT_NE(other, name);
  EXPECT_TRUE(exists(headFolder() + other));
}

// A picture without an extension is kept, under a fresh name without one
// (a dot in a folder's name is no extension).
TEST_F(ZujRoom, APictureWithoutExtensionIsKept) {
  for (const char* file : {"noext", "dir.v2/noext"}) {
    SCOPED_TRACE(file);
    std::string source = picture(file, "picture bytes");
    std::string name = get(create("plain", {}, source)).portraitUrl;
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]+"))) << name;
    EXPECT_EQ(readAll(headFolder() + name), "picture bytes");
  }
}

// Refused pictures store nothing: "" at creation, the old name at an edit;
// each refusal is logged and leaves no file.
TEST_F(ZujRoom, PicturesThatAreRefused) {
  std::string good = picture("ok.jpg");
  struct caseRow {
    const char* what;
    std::string path;
  } cases[] = {
      {"an extension with a sign", picture("a.p$g")},
      {"an extension of eleven letters", picture("b.abcdefghijk")},
      {"an empty extension", picture("c.")},
      {"a file that is not there", m_root.path() + "pictures/none.png"},
      {"a folder", m_root.path() + "pictures/"},
  };
  int room = create("kept", {}, good);
  std::string kept = get(room).portraitUrl;
  ASSERT_FALSE(kept.empty());
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.what);
    m_slot.drain();
    EXPECT_EQ(get(create("refused", {}, c.path)).portraitUrl, "");
    EXPECT_EQ(op(room, nullptr, c.path.c_str()), 0);
    EXPECT_EQ(get(room).portraitUrl, kept);
    EXPECT_EQ(m_slot.logged("room picture not stored: " + c.path), 2u);
  }
  EXPECT_EQ(filesIn(headFolder()), std::vector<std::string>{kept});
}

TEST_F(ZujRoom, EditingChangesOnlyWhatIsFlagged) {
  int room = create("first", {4, 5}, picture("p.png"));
  std::string pictureName = get(room).portraitUrl;
  EXPECT_EQ(op(room, "second", nullptr), 0);
  st_room r = get(room);
  EXPECT_EQ(r.roomName, "second");
  EXPECT_EQ(r.portraitUrl, pictureName);
  EXPECT_EQ(r.vtMember, (std::vector<int64>{4, 5}));
  EXPECT_EQ(r.top, 1);

  EXPECT_EQ(op(room, nullptr, picture("q.gif").c_str()), 0);
  r = get(room);
  EXPECT_EQ(r.roomName, "second");
  EXPECT_TRUE(std::regex_match(r.portraitUrl, std::regex("[0-9]+\\.gif")));

  auto* top = request<req_topRoom>();
  top->roomID = room;
  top->top = 0;
  EXPECT_EQ(run<resp_commonResult>(zuj_cmd_topRoom, top)->code, 0);
  EXPECT_EQ(get(room).top, 0);

  // A room that is not there: nothing written, still answered 0.
  EXPECT_EQ(op(99, "ghost", nullptr), 0);
  EXPECT_EQ(zujValue("select count(*) from im_room"), "1");
}

TEST_F(ZujRoom, TheWholeListIsPushed) {
  create("a", {1});
  create("b", {});
  EXPECT_EQ(run<resp_getAllRooms>(zuj_cmd_getAllRooms, nullptr)->vtRoom.size(), 2u);
  // The host asked: an answer (no session), which its synchronous caller
  // takes.
  EXPECT_EQ(m_slot.postsOf(zuj_cmd_getAllRooms).back().session, 0u);
  std::vector<st_room> rooms = pushed();
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[1].roomName, "b");
  EXPECT_EQ(rooms[1].roomMember, "");
  EXPECT_TRUE(rooms[1].vtMember.empty());
  EXPECT_EQ(m_slot.logged("FUNCTION: zuj_db_getAllRooms===>BEGIN"), 1u);

  struct caseRow {
    int code;
    size_t pushes;
  } cases[] = {{0, 1}, {1303, 1}, {1304, 0}, {-1, 0}};
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.code);
    m_slot.drain();
    com::yox::im::ap::LoginResult login;
    login.code = c.code;
    m_plugin.onpostServer(zuj_net_login, &login, 0);
    EXPECT_EQ(m_slot.postsOf(zuj_cmd_getAllRooms).size(), c.pushes);
    // The plug-in's own push, bound to its session: no synchronous caller
    // of 11012 takes it.
    for (const zujtest::posted& p : m_slot.postsOf(zuj_cmd_getAllRooms))
      EXPECT_NE(p.session, 0u);
  }
  m_slot.drain();
  ASSERT_TRUE(m_plugin.initDbs(true));  // opening the databases pushes too
  EXPECT_EQ(pushed().size(), 2u);
  EXPECT_NE(m_slot.postsOf(zuj_cmd_getAllRooms).back().session, 0u);
}

// Without the user's file (nobody signed in) a creation fails and leaves
// no picture behind; the list is pushed empty.
TEST_F(ZujRoom, WithoutTheDatabaseNothingIsCreatedAndTheListIsEmpty) {
  create("a", {1});
  m_plugin.zujDb().close();
  auto* r = request<req_createRoom>();
  r->roomName = "b";
  r->portraitPath = picture("b.png");
  auto* resp = run<resp_commonResult>(zuj_cmd_createRoom, r);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, -2);
  EXPECT_EQ(resp->value_i32, -1);
  EXPECT_TRUE(filesIn(headFolder()).empty());
  EXPECT_TRUE(run<resp_getAllRooms>(zuj_cmd_getAllRooms, nullptr)->vtRoom.empty());
}
