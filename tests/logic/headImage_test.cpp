// Head and background images: the checks, the downloads into the shared
// folder against the local server's file endpoint, the events, the refusals
// of names and paths, and the refreshes of all images and of one group's
// members.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ap_types.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "cmd/recUser.h"
#include "core/IdispatchMgr.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "fileWorld.h"
#include "logic/headImageTask.h"
#include "logic/logicMgr.h"
#include "logic/testAccounts.h"
#include "net/netCmd.h"

namespace logictest {
namespace {

// Checks what the logic manager does with image addresses. A test puts files on the local server,
// calls a check or sends a command, then compares three things: the content of the head folder,
// the server's request count and the events the client collected. The local name is the last
// segment of the address, so tests use distinct names unless a clash is the point. Commands and
// cache pushes only post their image work, so client.runPosted() has to come before the folder or
// the events are looked at; the direct check calls need no such step.
class headImageTest : public fileWorld {
 protected:
  // Runs a host command through its channel's entry, as the worker would;
  // the record is released there.
  void runCommand(int (logicMgr::*entry)(unsigned short, void*, unsigned int, bool),
                  unsigned short cmd, _sdkcmd_base* request) {
    // The entry gets the address of a message on this stack frame, so the message must be done
    // with when the call returns. The request is only pointed to and has to come from the heap,
    // since the entry releases it; callers must not touch it afterwards.
    innerMsg msg;
    msg.pData = request;
    // The length comes from the command number, not from the pointer, so request must be the
    // record type that belongs to cmd.
    msg.len = g_cmdData_size(cmd, true);
    (logic()->*entry)(cmd, &msg, static_cast<unsigned int>(msg.size()), false);
    // The command has only queued its downloads so far; without this step the folder would still
    // lack the images.
    client.runPosted();
  }
  // Events gather until client.clearAnswers(), so a test that loops over cases must clear them
  // between passes or it counts the earlier ones again.
  std::vector<resp_UpdateHeadImg*> headEvents() {
    return answersOf<resp_UpdateHeadImg>(logic_cmd_updateHeadImg);
  }
  // Takes a bare name. It is joined to headFolder() without a separator, which relies on the
  // folder ending in a slash.
  bool inHeadFolder(const std::string& name) {
    return tools::isFileExsit(headFolder() + name);
  }
};

// The address has no leading slash while the server's path has one. Of "head/u42/a.png" only
// "a.png" survives locally, both as the file's name and in the event.
TEST_F(headImageTest, headImageMissingIsFetchedWithEventOfBareName) {
  files->putFile("/head/u42/a.png", "small image");
  EXPECT_TRUE(logic()->checkBuddyHI_small(kFriend, "head/u42/a.png"));
  EXPECT_EQ(readFile(headFolder() + "a.png"), "small image");
  auto events = headEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->userid, kFriend);
  EXPECT_EQ(events[0]->fileName, "a.png");
  EXPECT_EQ(events[0]->code, 0);
  // Nothing but the image is left in the folder.
  EXPECT_EQ(listFolder(headFolder()), std::vector<std::string>{"a.png"});
}

// The stored file came from no address at all, yet "other/path/b.png" counts as present: the last
// segment alone decides, and neither the folders before it nor the content is compared.
TEST_F(headImageTest, headImagePresentCausesNoRequest) {
  ASSERT_TRUE(tools::createDir(headFolder().c_str()));
  ASSERT_TRUE(writeFile(headFolder() + "b.png", "kept"));
  // Requests are compared as a difference, so those made during set-up do not disturb the result.
  int before = files->requestCount();
  EXPECT_TRUE(logic()->checkBuddyHI_small(kFriend, "other/path/b.png"));
  EXPECT_EQ(files->requestCount(), before);
  EXPECT_TRUE(headEvents().empty());
  EXPECT_EQ(readFile(headFolder() + "b.png"), "kept");
}

// An unusable name gives true, so the result does not say that an image exists. False is kept for
// paths that do not fit, and that ends a refresh.
TEST_F(headImageTest, headImageAddressesWithoutSafeNameAreRefused) {
  struct refusal {
    const char* what;
    std::string url;
  };
  // The dot cases would name a folder instead of a file. "a.png" would be a usable name but is
  // refused because the address has no slash to take a segment after. The name of 256 characters
  // would also make the path too long, yet true is expected, so the name is judged before the path
  // length.
  const refusal cases[] = {
      {"dot dot", "head/.."},
      {"dot", "head/."},
      {"empty segment", "head/u42/"},
      {"no slash", "a.png"},
      {"empty", ""},
      {"name too long", "head/" + std::string(256, 'n')},
      {"control byte", "head/a\tb.png"},
  };
  int before = files->requestCount();
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Not cached, and the refresh of other images goes on.
    EXPECT_TRUE(logic()->checkBuddyHI_small(kFriend, c.url));
    EXPECT_TRUE(logic()->checkTargetBkimg(kFriend, c.url));
  }
  EXPECT_EQ(files->requestCount(), before);
  EXPECT_TRUE(listFolder(headFolder()).empty());
  // Looks at everything the host received, so it covers background events as well as head events.
  EXPECT_TRUE(client.got().empty());
}

// The limit applies to folder and name together. With a folder of 40 characters, the name that
// fits has 215 and the refused one 216.
TEST_F(headImageTest, headImageLocalPathOf255IsTakenAnd256Refused) {
  size_t folder = headFolder().size();
  // The lengths are unsigned: a folder longer than 255 would wrap the subtraction to a huge
  // string. Below 200, at least 56 characters remain for the name.
  ASSERT_LT(folder, 200u);
  std::string fits(255 - folder, 'f');
  std::string over(256 - folder, 'o');
  files->putFile("/h/" + fits, "fits");
  files->putFile("/h/" + over, "over");
  EXPECT_TRUE(logic()->checkBuddyHI_small(kFriend, "h/" + fits));
  EXPECT_EQ(readFile(headFolder() + fits), "fits");
  int before = files->requestCount();
  // The file does exist on the server, so only the length can stop it, and the unchanged request
  // count shows that it is stopped before the download.
  EXPECT_FALSE(logic()->checkBuddyHI_small(kFriend, "h/" + over));
  EXPECT_EQ(files->requestCount(), before);
}

// Both lengths have to be checked before either path is copied. The first call has a good local
// path and a remote one that is too long; copying as it went would leave "/p/a.png" in the task.
TEST_F(headImageTest, headImageAddressBeyondTheTaskIsRefusedBeforeCopying) {
  st_dlHeadImage task;
  // A marker: any partial copy by the two refused calls would overwrite it.
  std::strcpy(task.szLPath, "keep");
  EXPECT_FALSE(task.setPaths("/p/a.png", std::string(256, 'u')));
  EXPECT_FALSE(task.setPaths(std::string(256, 'p'), "u/a.png"));
  EXPECT_STREQ(task.szLPath, "keep");
  EXPECT_TRUE(task.setPaths("/p/a.png", std::string(255, 'u')));
  EXPECT_EQ(std::string(task.szRPath).size(), 255u);
  // A check whose address does not fit queues nothing.
  int before = files->requestCount();
  // The local name is just "a.png", so the local path fits and the address of 306 characters alone
  // causes the refusal.
  EXPECT_FALSE(logic()->checkBuddyHI_small(kFriend, std::string(300, 'd') + "/a.png"));
  EXPECT_EQ(files->requestCount(), before);
}

// The check still returns true when the download fails, so failure shows only in the missing file
// and event. The empty folder also rules out a partial or temporary file left behind.
TEST_F(headImageTest, headImageFailedDownloadLeavesNoFileAndNoEvent) {
  const struct {
    const char* path;
    imtest::fileServer::fault fault;
  } cases[] = {
      {"/f/missing.png", imtest::fileServer::fault::none},
      {"/f/error.png", imtest::fileServer::fault::status500},
      {"/f/page.png", imtest::fileServer::fault::htmlPage},
      {"/f/cut.png", imtest::fileServer::fault::dropped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The first case puts no file at all, so the server simply has nothing at that path.
    if (c.fault != imtest::fileServer::fault::none) {
      files->putFile(c.path, std::string(8192, 'x'));
      files->script(c.path, c.fault);
    }
    // Drops the leading slash of the server's path: "/f/cut.png" is asked for as "f/cut.png".
    EXPECT_TRUE(logic()->checkBuddyHI_small(kFriend, std::string(c.path).substr(1)));
    files->script(c.path, imtest::fileServer::fault::none);
  }
  EXPECT_TRUE(listFolder(headFolder()).empty());
  EXPECT_TRUE(headEvents().empty());
}

TEST_F(headImageTest, headImageLargeOnlyIsFetchedWithoutEvent) {
  ASSERT_TRUE(tools::createDir(headFolder().c_str()));
  ASSERT_TRUE(writeFile(headFolder() + "s.png", "small"));
  files->putFile("/big/l.png", "large");
  int before = files->requestCount();
  EXPECT_TRUE(logic()->checkBuddyHI_Box(kFriend, "small/s.png", "big/l.png"));
  // Exactly one request more: the small image is already in the folder, so only the large one is
  // fetched.
  EXPECT_EQ(files->requestCount(), before + 1);
  EXPECT_EQ(readFile(headFolder() + "l.png"), "large");
  EXPECT_TRUE(headEvents().empty());
}

// Images of groups, members and buddies share one folder. The group's check stores "same.png", so
// the member's check finds that name taken, downloads nothing and sends no event; the first
// content stays.
TEST_F(headImageTest, headImageSameLastSegmentIsOneFile) {
  files->putFile("/one/same.png", "first");
  files->putFile("/two/same.png", "second");
  EXPECT_TRUE(logic()->checkGroupHI_small(kGroup, "one/same.png"));
  EXPECT_TRUE(logic()->checkGroupMemberHI_smail(kGroup, kFriend, "two/same.png"));
  EXPECT_EQ(readFile(headFolder() + "same.png"), "first");
  auto events = headEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->userid, kGroup);
}

TEST_F(headImageTest, headImageBackgroundSendsItsOwnEvent) {
  files->putFile("/bk/sky.jpg", "sky");
  EXPECT_TRUE(logic()->checkTargetBkimg(kGroup, "bk/sky.jpg"));
  EXPECT_EQ(readFile(headFolder() + "sky.jpg"), "sky");
  auto events = answersOf<resp_bkImgUpdate>(logic_cmd_bkImgUpdate);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->targetID, kGroup);
  EXPECT_EQ(events[0]->img, "sky.jpg");
  EXPECT_TRUE(headEvents().empty());
}

// Calls the download directly, because a check could find the finished file and skip the second
// transfer. The folder and the task therefore have to be prepared here.
TEST_F(headImageTest, headImageTasksForOneFileNeverShareATemporaryFile) {
  files->putFile("/t/twice.png", std::string(100000, 't'));
  // Slows the transfer of 100000 bytes so that the two downloads overlap; run one after the other,
  // they would prove nothing about shared temporary files.
  files->setRate(400000);
  st_dlHeadImage task;
  task.userid = kFriend;
  ASSERT_TRUE(tools::createDir(headFolder().c_str()));
  ASSERT_TRUE(task.setPaths(headFolder() + "twice.png", "t/twice.png"));
  // One result per thread, read only after join(), so the flags need no lock.
  bool first = false;
  bool second = false;
  std::thread other([&] { second = logic()->dlHeadImage(task); });
  first = logic()->dlHeadImage(task);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(readFile(headFolder() + "twice.png"), std::string(100000, 't'));
  EXPECT_EQ(listFolder(headFolder()), std::vector<std::string>{"twice.png"});
}

// No check is called here: pushing the buddy to the host is what posts the image task.
TEST_F(headImageTest, headImagePushesOfTheCachesCheckTheirImages) {
  files->putFile("/p/buddy.png", "buddy");
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kFriend;
  buddy.info.avatar = "p/buddy.png";
  cache()->setBuddy(buddy);
  cache()->sendBuddyToUI(cacheMgr::to_callback);
  client.runPosted();  // the image task, posted under the buddy lock
  EXPECT_EQ(readFile(headFolder() + "buddy.png"), "buddy");
}

TEST_F(headImageTest, headImageRefreshChecksBuddiesAndGroups) {
  files->putFile("/r/b1.png", "b1");
  files->putFile("/r/g1.png", "g1");
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kFriend;
  buddy.info.avatar = "r/b1.png";
  cache()->setBuddy(buddy);
  st_dbGroupBean group;
  group.groupID = kGroup;
  group.groupIcon = "r/g1.png";
  cache()->setGroup(group);
  // The task carries no data and covers both caches. No runPosted() follows, so the images must be
  // in place when this call returns. The two events are one for the buddy and one for the group.
  client.sendtoOther(inner_cmd_UpdateHeadImage, nullptr, 0, false, 0);
  EXPECT_TRUE(inHeadFolder("b1.png"));
  EXPECT_TRUE(inHeadFolder("g1.png"));
  EXPECT_EQ(headEvents().size(), 2u);
}

// A name of 255 characters passes the name check, unlike the 256 of the refusal table, which would
// give true and let the refresh go on. Here the address has 257 characters and the check returns
// false, which the refresh logs once.
TEST_F(headImageTest, headImageRefreshStopsAtAPathTooLong) {
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kFriend;
  buddy.info.avatar = "r/" + std::string(255, 'x');
  cache()->setBuddy(buddy);
  client.sendtoOther(inner_cmd_UpdateHeadImage, nullptr, 0, false, 0);
  EXPECT_EQ(client.logged("user checkBuddyHI 失败！"), 1u);
}

TEST_F(headImageTest, headImageGroupMembersAreCheckedByTask169) {
  files->putFile("/m/m1.png", "m1");
  DataStore* members = storeOf(eGroupMember, kGroup);
  ASSERT_NE(members, nullptr);
  st_dbGroupMemberBean member;
  member.memberID = kFriend;
  member.memberIcon = "m/m1.png";
  std::vector<st_dbGroupMemberBean> rows{member};
  // The members are put straight into the group's own store, where the task finds their icons.
  ASSERT_TRUE(members->request(eInsertDatas, &rows, nullptr));
  // The payload is the group's number, passed by address and size, so a variable is needed that
  // lives through the call.
  long long group = kGroup;
  client.sendtoOther(inner_cmd_updateGMHead, &group, sizeof(group), false, 0);
  EXPECT_TRUE(inHeadFolder("m1.png"));
  auto events = headEvents();
  ASSERT_EQ(events.size(), 1u);
  // The event names the member, not the group whose refresh fetched the image.
  EXPECT_EQ(events[0]->userid, kFriend);
}

// A user looked up (28) or found (29): the small head image by its
// address, announced once; the large one by its own address, not
// announced.
TEST_F(headImageTest, headImageLookupAndSearchFetchSmallAndLargeByTheirAddresses) {
  const struct {
    const char* what;
    unsigned short cmd;
  } cases[] = {{"lookup", logic_cmd_getUser}, {"search", logic_cmd_simpleSearch}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the events of the previous pass; otherwise the search would see two.
    client.clearAnswers();
    // The case's name is part of the file names, as in "u/lookup-s.png". With equal names the
    // second pass would find the first one's files and download nothing.
    const std::string small = std::string("u/") + c.what + "-s.png";
    const std::string large = std::string("u/") + c.what + "-l.png";
    files->putFile("/" + small, "small image");
    files->putFile("/" + large, "large image");
    ::com::yox::im::service::SmallUserBean user;
    user.userID = kFriend;
    user.name = "friend";
    user.portraitURL = small;
    user.oriPortraitURL = large;
    // Both replies refer to this pass's user, which ends with the pass; the next pass registers
    // them anew before it sends its command.
    net().on(net_cmd_getUser, [&](void*, void* result) {
      static_cast<::com::yox::im::ap::GetUserResult*>(result)->ub = user;
      return true;
    });
    net().on(net_cmd_simpleSearchBuddy, [&](void*, void* result) {
      static_cast<::com::yox::im::ap::SearchResult*>(result)->sub = {user};
      return true;
    });
    if (c.cmd == logic_cmd_getUser) {
      auto* req = record<req_getUserFromID>(c.cmd, 1);
      req->userid = kFriend;
      runCommand(&logicMgr::onNetRequest, c.cmd, req);
    } else {
      auto* req = record<req_simpleSearch>(c.cmd, 1);
      req->keyword = "friend";
      runCommand(&logicMgr::onNetRequest, c.cmd, req);
    }
    EXPECT_EQ(readFile(headFolder() + tools::getNameByUrl(small)), "small image");
    EXPECT_EQ(readFile(headFolder() + tools::getNameByUrl(large)), "large image");
    auto events = headEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->userid, kFriend);
    EXPECT_EQ(events[0]->fileName, tools::getNameByUrl(small));
  }
}

// A buddy's details (58) queue the downloads of its small and large head
// images and of its chat background; the host hears of the small image
// and of the background.
TEST_F(headImageTest, headImageBuddyDetailsFetchHeadImagesAndBackground) {
  files->putFile("/b/small.png", "small");
  files->putFile("/b/large.png", "large");
  files->putFile("/b/sky.jpg", "sky");
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kFriend;
  buddy.info.avatar = "b/small.png";
  buddy.info.srcAvatar = "b/large.png";
  buddy.chatImage = "b/sky.jpg";
  cache()->setBuddy(buddy);
  auto* req = record<req_getBuddyInfo>(logic_cmd_getBuddyInfo, 3);
  req->userID = kFriend;
  runCommand(&logicMgr::onDb, logic_cmd_getBuddyInfo, req);
  auto answers = answersOf<resp_getBuddyInfo>(logic_cmd_getBuddyInfo);
  ASSERT_EQ(answers.size(), 1u);
  // The cache holds "b/small.png" but the host gets the bare name, the same as in the events.
  EXPECT_EQ(answers[0]->info.info.avatar, "small.png");
  EXPECT_EQ(answers[0]->info.chatImage, "sky.jpg");
  EXPECT_EQ(readFile(headFolder() + "small.png"), "small");
  EXPECT_EQ(readFile(headFolder() + "large.png"), "large");
  EXPECT_EQ(readFile(headFolder() + "sky.jpg"), "sky");
  auto heads = headEvents();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0]->fileName, "small.png");
  auto backgrounds = answersOf<resp_bkImgUpdate>(logic_cmd_bkImgUpdate);
  ASSERT_EQ(backgrounds.size(), 1u);
  EXPECT_EQ(backgrounds[0]->img, "sky.jpg");
}

TEST_F(headImageTest, headImageOfAnotherEnterpriseComesFromItsServer) {
  // Puts 5 above the low 24 bits, which gives 83986081; the next line makes sure that the number
  // still counts as a user.
  const long long stranger = (5LL << 24) + 100001;
  ASSERT_TRUE(tools::isUser(stranger));
  client.interworking = true;
  int asked = 0;
  net().on(net_cmd_getEnterpriseImages, [&asked](void*, void* result) {
    asked++;
    auto* r = static_cast<::com::yox::im::ap::EnterpriseImagelResult*>(result);
    r->code = 0;
    ::com::yox::im::ap::OutSideEntInfo info;
    // The local server plays the other enterprise's server under a prefix: "h/s1.png" is then
    // fetched from "/ent5/h/s1.png". Nothing is stored at "/h/s1.png", so the content proves which
    // base was used.
    info.serverInfo = baseUrl() + "/ent5";
    info.entName = "Five";
    r->entInfos.push_back(info);
    return true;
  });
  files->putFile("/ent5/h/s1.png", "from five");
  files->putFile("/ent5/h/s2.png", "again five");
  EXPECT_TRUE(logic()->checkBuddyHI_small(stranger, "h/s1.png"));
  EXPECT_TRUE(logic()->checkBuddyHI_small(stranger, "h/s2.png"));
  EXPECT_EQ(readFile(headFolder() + "s1.png"), "from five");
  EXPECT_EQ(readFile(headFolder() + "s2.png"), "again five");
  // The enterprise's server is asked once, then taken from the cache.
  EXPECT_EQ(asked, 1);
  // Uploads to a user stay on the own server.
  EXPECT_EQ(logic()->getFileUrl(stranger, true), baseUrl());
  // The flag tells an upload from a download, and only the download goes to the other enterprise's
  // server.
  EXPECT_EQ(logic()->getFileUrl(stranger, false), baseUrl() + "/ent5");
}

}  // namespace
}  // namespace logictest
