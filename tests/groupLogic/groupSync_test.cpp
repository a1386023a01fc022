// Group list synchronisation: which calls the stored stamps lead to, the
// server group as a local row with its packed words, and the group
// requests and answers as system messages.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/groupWord.h"
#include "cmd/recSysMsg.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "groupFixture.h"
#include "support/sequenceHold.h"

using namespace grouptest;

namespace {

// Builds a group as the server sends it, named "g" plus its id so that a row can be traced back to
// its source. The defaults (level 2, searchable, content mode 0) matter to the tests that compare
// packed words, so changing one shifts the expected bits there. The generated __set_ calls also
// mark optional fields as present, which a plain assignment would not do.
svc::TinyGroupInfo tinyGroup(int64 id, int8 level = 2, int8 search = 1, int8 mode = 0) {
  svc::TinyGroupInfo g;
  g.__set_groupID(id);
  g.__set_groupName("g" + std::to_string(id));
  g.__set_groupLevel(level);
  g.__set_groupSearch(search);
  g.__set_groupMessageContentMode(mode);
  g.__set_groupMemberNum(3);
  return g;
}

// The five flags are all int8 and are told apart by position alone, so two swapped arguments still
// compile. The mode here is the shield entry's own and is separate from the content mode that
// tinyGroup puts on the group; the packed word test gives the two different values for that
// reason.
svc::ShieldGroupMessageSet shield(int8 pc, int8 phone, int8 html, int8 vsign, int8 mode,
                                  const std::string& period = "") {
  svc::ShieldGroupMessageSet s;
  s.__set_pcMsgSet(pc);
  s.__set_phoneMsgSet(phone);
  s.__set_htmlMsgSet(html);
  s.__set_vsign(vsign);
  s.__set_groupMessageContentMode(mode);
  s.__set_receiveTimePeriod(period);
  return s;
}

// 0x1800001 is 25165825 in decimal. The stored stamps are keyed by that decimal text, so the
// "25165825" keys in the matrix must change together with this constant.
const int64 kOuter = 0x1800001;

// One row of the freshness matrix: what is stored and cached, how the
// stamp call 139 answers, and which calls and host list follow.
struct freshCase {
  // Shown by SCOPED_TRACE, so a failed expectation in the loop tells which row it belongs to.
  const char* name;
  bool ownStamp;           // "<<group>>" stored
  int64 ownStampValue;     // its value (list stamp is 100)
  bool cached;             // a group is cached
  bool outerStampsCallOk;  // call 139 completes
  // The stored side is keyed by the group id as text, while the server side below is keyed by the
  // number. The outer list counts as up to date when both hold the same ids with the same stamps.
  std::map<std::string, int64> outerStored;
  std::map<int64, int64> outerServer;
  // Holds the calls for outer groups alone. The own list's call is left out because the test
  // derives it from the three own fields and puts it in front.
  std::vector<unsigned short> calls;
  // False in a single row: the own list is up to date and the stamps call fails, so the refresh
  // has nothing new to tell.
  bool listToHost;
};

// The list stamp passed in is 100 throughout. In "older stamp", 99 is below 100, so the own list
// is fetched, and the outer stamps 5 and 5 agree, so call 139 is the last one. In "outer stamp
// differs", 100 equals 100 with a cached group, so the own list is skipped, but 4 against 5 leads
// to the outer list.
const std::vector<freshCase> kFresh = {
    {"nothing stored",
     false,
     0,
     false,
     true,
     {},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps, net_cmd_getAllOutterGroups},
     true},
    {"equal stamp, cached, outer equal",
     true,
     100,
     true,
     true,
     {{"25165825", 5}},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps},
     true},
    {"newer stamp, cached",
     true,
     120,
     true,
     true,
     {{"25165825", 5}},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps},
     true},
    {"equal stamp, empty cache",
     true,
     100,
     false,
     true,
     {{"25165825", 5}},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps},
     true},
    {"older stamp",
     true,
     99,
     true,
     true,
     {{"25165825", 5}},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps},
     true},
    {"outer stamp differs",
     true,
     100,
     true,
     true,
     {{"25165825", 4}},
     {{kOuter, 5}},
     {net_cmd_getAllOutterGroupsTimestamps, net_cmd_getAllOutterGroups},
     true},
    {"outer id unknown",
     true,
     100,
     true,
     true,
     {{"25165825", 5}},
     {{kOuter, 5}, {kOuter + 1, 6}},
     {net_cmd_getAllOutterGroupsTimestamps, net_cmd_getAllOutterGroups},
     true},
    // The user left every outer group: the list is fetched, and drops them.
    {"empty server map",
     true,
     100,
     true,
     true,
     {{"25165825", 5}},
     {},
     {net_cmd_getAllOutterGroupsTimestamps, net_cmd_getAllOutterGroups},
     true},
    {"stamps call fails, own up to date",
     true,
     100,
     true,
     false,
     {},
     {},
     {net_cmd_getAllOutterGroupsTimestamps},
     false},
    {"stamps call fails, own stale",
     true,
     50,
     true,
     false,
     {},
     {},
     {net_cmd_getAllOutterGroupsTimestamps},
     true},
};

class groupSync : public groupFixture {};

// Runs each row as a separate refresh: prepare the stores, install the answers, call updateGroups,
// then compare the calls in their exact order and check whether the host got the list.
TEST_F(groupSync, FreshnessMatrixDecidesTheCalls) {
  for (const freshCase& c : kFresh) {
    SCOPED_TRACE(c.name);
    // The row is judged on the exact list of calls and on what is stored, so nothing may carry
    // over from the row before.
    resetStores();
    // The own list has one stamp under the fixed name "<<group>>", whereas outer groups have one
    // stamp per id.
    if (c.ownStamp) cache()->updateTimestamp(STAMP_TYPE_GROUP, "<<group>>", c.ownStampValue);
    if (c.cached) cache()->setGroup(groupRow(kGroup));
    for (const auto& s : c.outerStored)
      cache()->updateTimestamp(STAMP_TYPE_OUTGROUP, s.first, s.second);
    // Installed for rows that expect no own fetch as well, so an unwanted fetch shows up as an
    // extra entry in the sent calls.
    answer<ap::GetGroupResult>(net_cmd_getGroups, [](void*, ap::GetGroupResult& r) {
      r.groups = {tinyGroup(kGroup)};
    });
    auto server = c.outerServer;
    if (c.outerStampsCallOk) {
      answer<ap::InterWorkingGroupTimestamps>(
          net_cmd_getAllOutterGroupsTimestamps,
          [server](void*, ap::InterWorkingGroupTimestamps& r) { r.groupTimestamps = server; });
    } else {
      net().fail<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps);
    }
    answer<ap::InterWorkingGetGroupResult>(net_cmd_getAllOutterGroups,
                                           [](void*, ap::InterWorkingGetGroupResult&) {});
    // What the client collected while the row was prepared must not count, since hostGot below has
    // to speak for updateGroups alone.
    client.clearAnswers();

    // The result is 1 in the rows with a failed stamps call too, so it does not tell a caller
    // whether the outer half succeeded.
    EXPECT_EQ(group().updateGroups(100), 1);

    std::vector<unsigned short> expected;
    // The own list is fetched when no stamp is stored, when the stored one is below 100, or when
    // the cache is empty even under an equal stamp. A newer stamp such as 120 does not lead to a
    // fetch.
    bool ownStale = !c.ownStamp || c.ownStampValue < 100 || !c.cached;
    if (ownStale) expected.push_back(net_cmd_getGroups);
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    // Compares order as well as content: the own list's call comes before the outer stamps call.
    EXPECT_EQ(net().sent, expected);
    EXPECT_EQ(hostGot(logic_cmd_getGroups), c.listToHost);
    if (ownStale) {
      // The fetched own groups are cached with the list stamp.
      EXPECT_EQ(cache()->getGroup(kGroup).groupID, kGroup);
    }
  }
}

// The stored stamp 50 is below 100, so the own list is asked for, and the reply carries code 7
// instead of a list. Both the group and the stamp must stay: an emptied list would lose the group,
// and a stamp moved to 100 would stop the next refresh from asking again.
TEST_F(groupSync, RefusedOwnFetchKeepsGroupsAndStamp) {
  cache()->updateTimestamp(STAMP_TYPE_GROUP, "<<group>>", 50);
  cache()->setGroup(groupRow(kGroup));
  net().answerCode<ap::GetGroupResult>(net_cmd_getGroups, 7);
  net().fail<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps);
  group().updateGroups(100);
  EXPECT_EQ(cache()->getGroup(kGroup).groupID, kGroup);
  std::map<std::string, int64> stamps;
  // The type goes in by pointer as the filter of the read, and the map is what the read fills.
  int type = STAMP_TYPE_GROUP;
  storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type);
  // A missing entry would be created here with 0, so this also fails if the stamp was removed.
  EXPECT_EQ(stamps["<<group>>"], 50);
}

TEST_F(groupSync, OuterFetchRecordsOneStampPerGroupAndMarksRowsOuter) {
  answer<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps,
                                          [](void*, ap::InterWorkingGroupTimestamps& r) {
                                            // Stamps one group while the list below brings two.
                                            // The recorded stamps are therefore seen to come from
                                            // this answer and not from the rows fetched.
                                            r.groupTimestamps = {{kOuter, 9}};
                                          });
  answer<ap::InterWorkingGetGroupResult>(net_cmd_getAllOutterGroups,
                                         [](void*, ap::InterWorkingGetGroupResult& r) {
                                           // Without oneGroup the parts of results are joined
                                           // in order.
                                           ap::GetGroupResult a, b;
                                           a.groups = {tinyGroup(kOuter)};
                                           b.groups = {tinyGroup(kOuter + 1)};
                                           // This entry sits in the second part, but the first
                                           // part has none, so after joining it is at index 0.
                                           // There it meets kOuter, the first group of the joined
                                           // list, and not kOuter + 1 from its own part.
                                           b.shieldList = {shield(1, 0, 0, 0, 0)};
                                           r.results = {a, b};
                                         });
  EXPECT_TRUE(group().updateOutGroups());
  st_dbGroupBean first = cache()->getGroup(kOuter);
  st_dbGroupBean second = cache()->getGroup(kOuter + 1);
  EXPECT_TRUE(groupWord::isOutside(first.level));
  // The one shield entry is the first group's, by position.
  EXPECT_EQ(groupWord::pcMsgSet(first.msgSet), 1);
  EXPECT_EQ(groupWord::pcMsgSet(second.msgSet), 0);
  std::map<std::string, int64> stamps;
  int type = STAMP_TYPE_OUTGROUP;
  storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type);
  EXPECT_EQ(stamps, (std::map<std::string, int64>{{std::to_string(kOuter), 9}}));
}

// An outer group the user left while offline: the server no longer lists
// it, and the login's refresh removes it with its members and its stamp,
// as the inner list does; the next login finds the stamps up to date.
TEST_F(groupSync, AnOuterGroupLeftOfflineIsGoneAfterTheLogin) {
  const int64 left = kOuter;
  const int64 kept = kOuter + 1;
  // The handlers capture this map and the id list below by reference, so changing them later in
  // the test changes what the server answers at the next login.
  std::map<int64, int64> serverStamps = {{left, 5}, {kept, 6}};
  answer<ap::InterWorkingGroupTimestamps>(
      net_cmd_getAllOutterGroupsTimestamps,
      [&serverStamps](void*, ap::InterWorkingGroupTimestamps& r) {
        r.groupTimestamps = serverStamps;
      });
  std::vector<int64> listed = {left, kept};
  answer<ap::InterWorkingGetGroupResult>(net_cmd_getAllOutterGroups,
                                         [&listed](void*, ap::InterWorkingGetGroupResult& r) {
                                           ap::GetGroupResult one;
                                           for (int64 id : listed)
                                             one.groups.push_back(tinyGroup(id));
                                           r.__set_oneGroup(one);
                                         });
  answer<ap::GetGroupResult>(net_cmd_getGroups, [](void*, ap::GetGroupResult&) {});
  group().updateGroups(100);
  ASSERT_EQ(cache()->getGroup(left).groupID, left);
  // The member row is written straight to the store, since the group list brings no member rows in
  // this test. It lets the test see that removing a group also removes its members.
  std::vector<st_dbGroupMemberBean> members(1);
  members[0].groupID = left;
  members[0].memberID = kUser;
  ASSERT_TRUE(storeOf(eGroupMember, left)->request(eInsertDatas, &members, nullptr));

  // Offline, the user left it.
  serverStamps.erase(left);
  listed = {kept};
  // Cleared so that the counts below cover the second login alone.
  net().sent.clear();
  group().updateGroups(100);
  EXPECT_EQ(sentCount(net_cmd_getAllOutterGroups), 1u);
  // For an id the cache does not hold, getGroup gives a row whose groupID is 0.
  EXPECT_EQ(cache()->getGroup(left).groupID, 0);
  EXPECT_EQ(cache()->getGroup(kept).groupID, kept);
  std::vector<st_dbGroupMemberBean> rows;
  storeOf(eGroupMember, left)->request(eGetAllDatas, &rows, nullptr);
  EXPECT_TRUE(rows.empty());
  std::map<std::string, int64> stamps;
  int type = STAMP_TYPE_OUTGROUP;
  storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type);
  // The whole map is compared, because a leftover stamp for the group that was left would differ
  // from the server's map and make the next login fetch the list again.
  EXPECT_EQ(stamps, (std::map<std::string, int64>{{std::to_string(kept), 6}}));

  net().sent.clear();
  group().updateGroups(100);
  EXPECT_EQ(sentCount(net_cmd_getAllOutterGroups), 0u) << "up to date";
}

// The worked example: level 2, searchable, group content mode 1, fetched as
// an outer group with the shield entry {pc 1, phone 2, html 0, vsign 1,
// mode 2}.
TEST_F(groupSync, PackedWordsOfAnOuterGroup) {
  answer<ap::InterWorkingGetGroupResult>(net_cmd_getAllOutterGroups,
                                         [](void*, ap::InterWorkingGetGroupResult& r) {
                                           ap::GetGroupResult one;
                                           one.groups = {tinyGroup(kOuter, 2, 1, 1)};
                                           one.shieldList = {shield(1, 2, 0, 1, 2)};
                                           r.__set_oneGroup(one);
                                           r.results = {one, one};  // ignored beside oneGroup
                                         });
  std::vector<st_dbGroupBean> rows;
  ASSERT_TRUE(group().getGroupfromNet(rows, STAMP_TYPE_OUTGROUP));
  // One row and not three: the two copies in results would have added two more if they were joined
  // to oneGroup.
  ASSERT_EQ(rows.size(), 1u);
  // Bit 1 is the level 2 itself. The sum is 2 + 16 + 64 + 2048 + 4096 = 6226.
  EXPECT_EQ(rows[0].level, (1 << 1) | (1 << 4) | (1 << 6) | (1 << 11) | (1 << 12));
  // The remind settings take one byte per client: pc 1 gives bit 0, phone 2 in the second byte
  // gives bit 9, and html 0 adds nothing. Bit 28 is the searchable flag. The entry's vsign and
  // mode leave no mark in this word.
  EXPECT_EQ(rows[0].msgSet, (1 << 0) | (1 << 9) | (1 << 28));
}

// Three groups arrive with two shield entries. Entry 0 goes to group 1 and entry 1 to group 2,
// while group 3 has no partner and must get neither a neighbour's settings nor a read past the end
// of the list.
TEST_F(groupSync, ShieldEntriesPairByPosition) {
  answer<ap::GetGroupResult>(net_cmd_getGroups, [](void*, ap::GetGroupResult& r) {
    r.groups = {tinyGroup(1), tinyGroup(2), tinyGroup(3, 2, 1)};
    r.shieldList = {shield(1, 1, 1, 0, 0, "8-9"), shield(2, 2, 2, 0, 0, "10-11")};
  });
  std::vector<st_dbGroupBean> rows;
  ASSERT_TRUE(group().getGroupfromNet(rows, STAMP_TYPE_GROUP));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].receiveTimePeriod, "10-11");
  EXPECT_EQ(rows[2].msgSet, 1 << 28);  // the searchable flag only
  EXPECT_EQ(rows[2].receiveTimePeriod, "");
  // The groups come from the same builder as the outer ones, so the outer mark follows from the
  // kind of list asked for and not from the group's own fields.
  EXPECT_FALSE(groupWord::isOutside(rows[0].level));
}

// Gives the fields distinct values so that two members swapped in the conversion would be noticed.
TEST_F(groupSync, RowFieldsFromTheServerGroup) {
  answer<ap::GetGroupResult>(net_cmd_getGroups, [](void*, ap::GetGroupResult& r) {
    svc::TinyGroupInfo g = tinyGroup(kGroup);
    g.__set_groupBrief("brief");
    g.__set_groupIcon("http://h/i/icon.png");
    g.__set_groupBulletin("news");
    g.__set_createUser(42);
    g.__set_createTime(77);
    g.__set_groupMemberNum(0x12345);  // truncated to 16 bits
    g.__set_relatedGroupID(8);
    g.__set_relatedEnterpriseID(9);
    g.__set_groupBackgroundURL("http://h/bg.png");
    g.__set_extendProperties("{}");
    r.groups = {g};
  });
  std::vector<st_dbGroupBean> rows;
  ASSERT_TRUE(group().getGroupfromNet(rows, STAMP_TYPE_GROUP));
  const st_dbGroupBean& g = rows.at(0);
  EXPECT_EQ(g.brief, "brief");
  EXPECT_EQ(g.groupIcon, "http://h/i/icon.png");
  EXPECT_EQ(g.groupBulletin, "news");
  EXPECT_EQ(g.createrID, 42);
  EXPECT_EQ(g.createTime, 77);
  // 0x12345 is 74565; the low 16 bits leave 0x2345, which is 9029.
  EXPECT_EQ(g.memberNum, 0x2345);
  EXPECT_EQ(g.relatedGroupID, 8);
  EXPECT_EQ(g.relatedEnterpriseID, 9);
  EXPECT_EQ(g.chatImage, "http://h/bg.png");
  EXPECT_EQ(g.extends, "{}");
  EXPECT_TRUE(g.pingyin.empty());
}

// A group list arrives in one reply, which the reply budgets bound: a list
// above 5,000, own or outer (one answer or its parts), is taken whole and
// stored with its stamp.
TEST_F(groupSync, AGroupListAboveFiveThousandIsStored) {
  // One more than 5,000, the smallest list that lies above that size.
  const size_t listed = 5001;
  // Ids run on from kGroup + first, so parts built with consecutive ranges neither overlap nor
  // leave a gap.
  auto groups = [](size_t first, size_t count) {
    std::vector<svc::TinyGroupInfo> list;
    for (size_t i = 0; i < count; ++i) list.push_back(tinyGroup(kGroup + int64(first + i)));
    return list;
  };
  answer<ap::GetGroupResult>(
      net_cmd_getGroups, [&](void*, ap::GetGroupResult& r) { r.groups = groups(0, listed); });
  struct {
    const char* name;
    // Empty for the own list, whose answer is installed once before the loop and is used again by
    // the full refresh at the end.
    std::function<void(ap::InterWorkingGetGroupResult&)> fill;
    STAMP_TYPE kind;
  } const cases[] = {
      {"own", nullptr, STAMP_TYPE_GROUP},
      {"outer, one answer",
       [&](ap::InterWorkingGetGroupResult& r) {
         ap::GetGroupResult one;
         one.groups = groups(0, listed);
         r.__set_oneGroup(one);
       },
       STAMP_TYPE_OUTGROUP},
      {"outer, in parts",
       [&](ap::InterWorkingGetGroupResult& r) {
         ap::GetGroupResult part;
         part.groups = groups(0, 2500);
         r.results = {part};
         // The results hold copies, so the same part can be refilled without changing those
         // already added. The parts add up to 2500 + 2500 + 1 = 5001.
         part.groups = groups(2500, 2500);
         r.results.push_back(part);
         part.groups = groups(5000, 1);
         r.results.push_back(part);
       },
       STAMP_TYPE_OUTGROUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fill) {
      answer<ap::InterWorkingGetGroupResult>(
          net_cmd_getAllOutterGroups,
          [&](void*, ap::InterWorkingGetGroupResult& r) { c.fill(r); });
    }
    std::vector<st_dbGroupBean> rows;
    EXPECT_TRUE(group().getGroupfromNet(rows, c.kind));
    ASSERT_EQ(rows.size(), listed);
    // The last id also proves that the parts were joined in order, since the one-group part has to
    // end the list.
    EXPECT_EQ(rows.back().groupID, kGroup + int64(listed - 1));
  }

  // The whole sync: every group stored and the list's stamp written.
  net().fail<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps);
  group().updateGroups(90);
  EXPECT_EQ(cache()->getGroups().size(), listed);
  std::vector<st_dbGroupBean> stored;
  storeOf(eGroup, 0)->request(eGetAllDatas, &stored, nullptr);
  EXPECT_EQ(stored.size(), listed);
  std::map<std::string, int64> stamps;
  int type = STAMP_TYPE_GROUP;
  storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type);
  EXPECT_EQ(stamps, (std::map<std::string, int64>{{"<<group>>", 90}}));
}

// Neither a failed call nor a kind that is not a group list may report success or add rows. The
// two calls together log the error once.
TEST_F(groupSync, FailedOrUnknownFetchGivesNoRows) {
  std::vector<st_dbGroupBean> rows;
  net().fail<ap::GetGroupResult>(net_cmd_getGroups);
  EXPECT_FALSE(group().getGroupfromNet(rows, STAMP_TYPE_GROUP));
  EXPECT_FALSE(group().getGroupfromNet(rows, STAMP_TYPE_BUDDY));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(client.logged("get groups error!"), 1u);
}

// Each argument fills one byte, the first one lowest: 1 + (2 << 8) + (3 << 16) = 0x030201. A
// negative value must stay within its byte; with its sign extended, the -1 in the first place
// would also set the two bytes above it.
TEST(groupMsgSet, BuildsTheThreeRemindBytes) {
  EXPECT_EQ(groupLogic::buildGroupMsgSet(1, 2, 3), 0x030201);
  EXPECT_EQ(groupLogic::buildGroupMsgSet(-1, 0, 0), 0xFF);  // an unsigned byte
  EXPECT_EQ(groupLogic::buildGroupMsgSet(0, -1, -1), 0xFFFF00);
}

// ---- system messages of group requests and answers ----------------------------

svc::GroupRequest request(int64 id, int64 time) {
  svc::GroupRequest q;
  q.__set_reqID(id);
  q.reqUserID = 500 + id;
  q.groupID = kGroup;
  q.__set_reqTime(time);
  q.__set_verifyInfo("let me in " + std::to_string(id));
  svc::SmallUserBean u;
  u.name = "asker";
  q.__set_userBean(u);
  svc::GroupInfo g;
  g.__set_groupName("club");
  g.__set_groupIcon("icon");
  q.__set_groupInfo(g);
  return q;
}

// Sorts by type and then by id, because the tests index the rows and should not depend on the
// order in which the store returns them.
std::vector<st_dbSysMsgBean> sysMsgs(DataStore* s) {
  std::vector<st_dbSysMsgBean> rows;
  s->request(eGetAllDatas, &rows, nullptr);
  std::sort(rows.begin(), rows.end(), [](const st_dbSysMsgBean& a, const st_dbSysMsgBean& b) {
    return a.msgType != b.msgType ? a.msgType < b.msgType : a.msgID < b.msgID;
  });
  return rows;
}

// The newest stored request has id 9. Of the fetched 5, 9 and 12, the first lies below it and is
// dropped, 9 itself is written again and 12 is added. The answer with id 3 is kept although 3 is
// below 9, because it is of another type and the stored request sets no limit for it.
TEST_F(groupSync, RequestsFromTheNewestStoredIdOn) {
  DataStore* s = storeOf(eSysMsg, 0);
  st_dbSysMsgBean stored;
  stored.msgID = 9;
  stored.msgType = 3;
  stored.time = 900;
  stored.addInfo = "old text";
  std::vector<st_dbSysMsgBean> seed{stored};
  ASSERT_TRUE(s->request(eSetDatas, &seed, nullptr));

  std::vector<int> kinds;
  answer<ap::GroupRequestResult>(
      net_cmd_getGroupRequestForUserID, [&kinds](void* param, ap::GroupRequestResult& r) {
        // The handler runs once per kind and gives the same three requests both times, so the
        // second run overwrites the kind that the first one wrote.
        kinds.push_back(static_cast<st_getGroupRequestForUserID*>(param)->reqType);
        r.groupRequests = {request(5, 500), request(9, 900), request(12, 1200)};
      });
  answer<ap::GroupResponseResult>(net_cmd_getGroupResponseForUserID,
                                  [](void*, ap::GroupResponseResult& r) {
                                    svc::GroupResponse a;
                                    a.__set_respID(3);
                                    a.reqUserID = 7;
                                    a.__set_groupID(kGroup);
                                    a.respResult = 2;
                                    a.respType = 1;
                                    a.__set_respTime(300);
                                    a.__set_refuseReason("no");
                                    r.groupResponses = {a};
                                  });
  group().updateGroupReqAndResp();
  EXPECT_EQ(kinds, (std::vector<int>{1, 2}));

  std::vector<st_dbSysMsgBean> rows = sysMsgs(s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].msgID, 9);
  EXPECT_EQ(rows[0].addInfo, "let me in 9");  // updated in place
  // The second kind still reached id 9 although the first had already brought 12, so the lower
  // limit must not rise to 12 between the two.
  EXPECT_EQ(rows[0].subType, 2);              // the last kind written
  EXPECT_EQ(rows[1].msgID, 12);
  EXPECT_EQ(rows[1].userID, 512);
  EXPECT_EQ(rows[1].isResponse, 1);
  EXPECT_EQ(rows[1].name, "asker");
  EXPECT_EQ(rows[1].groupName, "club");
  EXPECT_EQ(rows[1].portraitUrl, "icon");
  EXPECT_EQ(rows[2].msgType, 4);
  // Taken from respResult, which is 2 here; respType is 1, so a mix-up of the two would show.
  EXPECT_EQ(rows[2].operType, 2);
  EXPECT_EQ(rows[2].addInfo, "no");
  EXPECT_EQ(rows[2].time, 300);
}

// A failed step must not stop those after it. The request call goes out twice, once per kind, the
// answer call once, and each of the three failures logs its own message.
TEST_F(groupSync, EveryStepRunsWhateverTheOthersReturn) {
  net().fail<ap::GroupRequestResult>(net_cmd_getGroupRequestForUserID);
  net().fail<ap::GroupResponseResult>(net_cmd_getGroupResponseForUserID);
  group().updateGroupReqAndResp();
  EXPECT_EQ(sentCount(net_cmd_getGroupRequestForUserID), 2u);
  EXPECT_EQ(sentCount(net_cmd_getGroupResponseForUserID), 1u);
  EXPECT_EQ(client.logged("updateGroupViteFromNet error!"), 1u);
  EXPECT_EQ(client.logged("updateGroupReqFromNet error!"), 1u);
  EXPECT_EQ(client.logged("updateGroupRespFromNet error!"), 1u);
}

// The own list's rows are stored while the outer stamps are on the wire:
// the store sequence is held from the own list's call until the stamps
// are asked for, so the stamps are asked for only if the refresh did not
// wait for the rows. Meanwhile neither the cached list nor the host has
// the groups; both have them once the file does.
TEST_F(groupSync, TheOuterStampsAreFetchedWhileTheOwnListIsStored) {
  imtest::sequenceHold hold;
  answer<ap::GetGroupResult>(net_cmd_getGroups, [&](void*, ap::GetGroupResult& r) {
    // The hold is taken inside the handler, before the reply gets back to the refresh, so the rows
    // cannot be stored before the test is ready to watch.
    hold.hold(cache()->storeSeq());
    r.groups = {tinyGroup(kGroup), tinyGroup(kGroup + 1)};
  });
  bool overlapped = false;
  bool toldEarly = true;
  answer<ap::InterWorkingGroupTimestamps>(
      net_cmd_getAllOutterGroupsTimestamps, [&](void*, ap::InterWorkingGroupTimestamps&) {
        // Both values have to be read before letGo, because after it the store may run at once and
        // the groups may reach the cache and the host.
        overlapped = hold.holding();
        toldEarly = !cache()->getGroups().empty() || hostGot(logic_cmd_getGroups);
        hold.letGo();
      });
  answer<ap::InterWorkingGetGroupResult>(net_cmd_getAllOutterGroups,
                                         [](void*, ap::InterWorkingGetGroupResult&) {});

  EXPECT_EQ(group().updateGroups(100), 1);

  EXPECT_TRUE(overlapped) << "the outer stamps were asked for after the own list was stored";
  // If the refresh waited for its rows before asking for the stamps, nothing would release the
  // hold until it timed out.
  EXPECT_FALSE(hold.timedOut());
  EXPECT_FALSE(toldEarly) << "the list reached the cache or the host before the file";
  // Checked right after the return without waiting, so updateGroups must not return before its
  // rows are stored and passed on.
  EXPECT_EQ(cache()->getGroups().size(), 2u);
  EXPECT_TRUE(hostGot(logic_cmd_getGroups));
  std::vector<st_dbGroupBean> rows;
  storeOf(eGroup, 0)->request(eGetAllDatas, &rows, nullptr);
  EXPECT_EQ(rows.size(), 2u);
}

// Each step's rows are stored while the next step's call is on the wire:
// the invitations' rows are held on the store sequence until the join
// requests are asked for; all of them are stored in the end.
TEST_F(groupSync, TheNextRequestsAreFetchedWhileTheRowsBeforeAreStored) {
  imtest::sequenceHold hold;
  bool overlapped = false;
  answer<ap::GroupRequestResult>(
      net_cmd_getGroupRequestForUserID, [&](void* param, ap::GroupRequestResult& r) {
        const int kind = static_cast<st_getGroupRequestForUserID*>(param)->reqType;
        // The invitations are asked for first, so the hold starts with their reply and ends when
        // the second kind is asked for. Reversing the order of the kinds would break this test.
        if (kind == groupReq_subtype_invite) hold.hold(cache()->storeSeq());
        if (kind == groupReq_subtype_verify) {
          overlapped = hold.holding();
          hold.letGo();
        }
        // The kind sets the id, so the kinds 1 and 2 give the messages 10 and 20, and a lost step
        // shows as a missing id.
        r.groupRequests = {request(kind * 10, kind * 100)};
      });
  answer<ap::GroupResponseResult>(net_cmd_getGroupResponseForUserID,
                                  [](void*, ap::GroupResponseResult&) {});

  group().updateGroupReqAndResp();

  EXPECT_TRUE(overlapped)
      << "the join requests were asked for after the invitations were stored";
  EXPECT_FALSE(hold.timedOut());
  // Read straight after the return, so updateGroupReqAndResp has to wait for the rows still being
  // stored before it ends.
  std::vector<st_dbSysMsgBean> rows = sysMsgs(storeOf(eSysMsg, 0));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].msgID, 10);
  EXPECT_EQ(rows[1].msgID, 20);
}

}  // namespace
