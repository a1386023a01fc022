// The older core's store, synchronisation and slot operations: the
// hidden-buddy step, the caller's SQL of the file store, the always-agreeing
// update check, the inert patch object and the plug-ins' database shutdown.
#include <gtest/gtest.h>

#include "ap_types.h"
#include "buddyLogic/buddyLogic.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "featureFixture.h"
#include "legacy/hiddenMarks.h"
#include "legacy/olderDbOps.h"
#include "net/netCmd.h"

namespace imsdk {
namespace {

using com::yox::im::ap::HiddenPWDResult;
using logictest::featureFixture;

// The isstar field holds the star value and the hidden mark together, so a hidden buddy with star
// 3 is written kBuddyHiddenMark | 3.
st_buddyBean buddy(int64 id, int32 isstar) {
  st_buddyBean b;
  b.info.userid = id;
  b.page = 1;
  b.isstar = isstar;
  return b;
}

class olderHiddenBuddys : public featureFixture {
 protected:
  // Buddies 1 (hidden), 2 (hidden, star 3), 3 (plain), 4 (star 5).
  void SetUp() override {
    // The base SetUp opens the user's data, and the cache filled below belongs to it, so it has to
    // run first.
    featureFixture::SetUp();
    std::vector<st_buddyBean> none,
        ins = {buddy(1, kBuddyHiddenMark), buddy(2, kBuddyHiddenMark | 3), buddy(3, 0),
               buddy(4, 5)};
    std::vector<st_buddyBean> upd;
    cache()->setBuddys(none, ins, upd);
  }
  void answer(int32 code, std::map<std::string, std::vector<int64>> lists) {
    // The handler runs only when the logic makes its call, after answer() has returned, so code
    // and lists are captured by value.
    net().on(net_cmd_getHiddenAccountNew, [code, lists](void*, void* result) {
      auto* r = static_cast<HiddenPWDResult*>(result);
      r->code = code;
      r->__set_haccounts(lists);
      // True says that the call completed; a refusal by the server travels in code instead.
      return true;
    });
  }
  int32 marks(int64 id) { return cache()->getBuddy(id).isstar; }
};

TEST_F(olderHiddenBuddys, ListedBuddiesGetTheMarkOthersLoseIt) {
  // 2 stays hidden, 3 becomes hidden, 1 is unhidden; 99 is no buddy and a
  // group id simply matches nothing.
  answer(0, {{"a", {3, 99}}, {"b", {2, 3}}});
  buddyLogic(ilogic()).updateHiddenBuddys();
  // Buddy 1 is in neither list, so its mark is cleared; it had no star, which leaves 0.
  EXPECT_EQ(0, marks(1));
  EXPECT_EQ(kBuddyHiddenMark | 3, marks(2));
  EXPECT_EQ(kBuddyHiddenMark, marks(3));
  EXPECT_EQ(5, marks(4));
  // A listed id that is no buddy must not add one to the cache.
  EXPECT_FALSE(cache()->isBuddy(99));
}

// Code 0 with no lists is a valid answer that nobody is hidden, so it must not be treated like a
// failure.
TEST_F(olderHiddenBuddys, EmptyListsUnhideEveryHiddenBuddy) {
  answer(0, {});
  buddyLogic(ilogic()).updateHiddenBuddys();
  for (int64 id : {1, 2, 3}) EXPECT_EQ(0, marks(id) & kBuddyHiddenMark) << id;
  // Only the mark is taken away: kBuddyHiddenMark | 3 becomes 3, and the star survives.
  EXPECT_EQ(3, marks(2));
}

TEST_F(olderHiddenBuddys, AnErrorCodeChangesNothing) {
  // The lists are as empty as in the test before; only the code differs, so a step that ignored it
  // would unhide buddies 1 and 2 here.
  answer(1303, {});
  buddyLogic(ilogic()).updateHiddenBuddys();
  EXPECT_EQ(kBuddyHiddenMark, marks(1));
  EXPECT_EQ(kBuddyHiddenMark | 3, marks(2));
}

TEST_F(olderHiddenBuddys, AFailedCallChangesNothing) {
  net().fail<HiddenPWDResult>(net_cmd_getHiddenAccountNew);
  buddyLogic(ilogic()).updateHiddenBuddys();
  EXPECT_EQ(kBuddyHiddenMark, marks(1));
}

TEST(olderHiddenMarks, WhichBuddiesChange) {
  std::map<int64, st_buddyBean> buddies = {
      {-5, buddy(-5, 0)}, {1, buddy(1, kBuddyHiddenMark)}, {2, buddy(2, 0)}};
  // Already hidden and listed: written back unchanged.
  std::vector<st_buddyBean> changed = hiddenMarkChanges(buddies, {-5, 1});
  // The result follows the map's ascending keys, so -5 comes before 1. Buddy 2 is neither marked
  // nor listed and is left out.
  ASSERT_EQ(2u, changed.size());
  EXPECT_EQ(-5, changed[0].info.userid);
  EXPECT_EQ(kBuddyHiddenMark, changed[0].isstar);
  EXPECT_EQ(1, changed[1].info.userid);
  EXPECT_EQ(kBuddyHiddenMark, changed[1].isstar);
  EXPECT_TRUE(hiddenMarkChanges({}, {1, 2}).empty());
}

class olderFileInfos : public featureFixture {
 protected:
  // On the store sequence (onFiles).
  dbFileInfo* files() { return static_cast<dbFileInfo*>(data()->create(eFileInfo, 0)); }
};

TEST_F(olderFileInfos, ReadsWithTheCallersSelect) {
  st_dbFileInfoBean f;
  f.msgID = 77;
  f.name = "a.txt";
  int inserted = 0;
  bool read = false;
  bool readNone = false;
  // The vector starts with one element to show that a read appends: one stored row makes the size
  // 2, and the row lands at index 1.
  std::vector<st_dbFileInfoBean> out(1);
  size_t afterRead = 0;
  ASSERT_TRUE(onFiles([&] {
    inserted = files()->insertFileInfos({f});
    std::string all = "select * from im_fileInfo";
    read = files()->getDbFileInfos(all, out);
    afterRead = out.size();
    // Through the generic request as well; a select without rows adds none.
    std::string none = "select * from im_fileInfo where msgID = -1";
    readNone = files()->request(eGetDataBySql, &out, &none);
    return true;
  }));
  ASSERT_EQ(1, inserted);
  EXPECT_TRUE(read);
  ASSERT_EQ(2u, afterRead);
  EXPECT_EQ("a.txt", out[1].name);
  EXPECT_TRUE(readNone);
  EXPECT_EQ(2u, out.size());
}

TEST_F(olderFileInfos, RefusesWritingOrChainedStatements) {
  st_dbFileInfoBean f;
  f.msgID = 78;
  std::vector<st_dbFileInfoBean> out;
  ASSERT_TRUE(onFiles([&] {
    // EXPECT is used inside the lambda because ASSERT leaves by a return without a value, which a
    // lambda returning bool cannot have.
    EXPECT_EQ(1, files()->insertFileInfos({f}));
    for (std::string text :
         {"delete from im_fileInfo", "select * from im_fileInfo; delete from im_fileInfo",
          "update im_fileInfo set name = 'x'", "drop table im_fileInfo"}) {
      EXPECT_FALSE(files()->getDbFileInfos(text, out)) << text;
    }
    std::string all = "select * from im_fileInfo";
    EXPECT_TRUE(files()->getDbFileInfos(all, out));
    return true;
  }));
  // One row in total means that the refused texts neither added to out nor deleted the stored row;
  // the empty name below shows that the update did not run either.
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(78, out[0].msgID);
  EXPECT_TRUE(out[0].name.empty());
}

TEST(olderDbOps, UpdateCheckAlwaysAgrees) {
  std::string a, b;
  for (endbType t : {db_Sys, db_User, db_groupMbr, db_msg})
    EXPECT_TRUE(checkDbUpdate(t, a, b));
  // Building and destroying the object with a null pointer is the whole check.
  dbPatchUpdate inert(nullptr);
}

TEST_F(featureFixture, ClosingTheUserDataClosesThePluginDatabasesFirst) {
  int before = client.slot.unInitialised;
  // TearDown closes the user data once more after this, so closing has to bear being repeated.
  logic()->closeUserData();
  EXPECT_GT(client.slot.unInitialised, before);
}

}  // namespace
}  // namespace imsdk
