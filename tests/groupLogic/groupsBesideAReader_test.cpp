// Groups beside a reader of the user's files: a second connection holds a
// read for 0.5 to 10 s from the start of a group list refresh (on
// "imuser.db") or a member refresh (on "groupMbr.db"), so that the file
// refuses some or all of what is written meanwhile. After every step the
// group list in memory and what the host was told agree with the file,
// the member stamps in memory are the file's, no stamp the server's
// equals lies over rows the file lacks, and a member refresh reports
// failure when the file lacks a row; once the reader let go, the next
// refresh (the bound: no other traffic), or the retries of what the file
// refused with no refresh at all, leave the file holding the server's
// lists under the server's stamps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cmd/groupWord.h"
#include "cmd/recGroup.h"
#include "common/retrySchedule.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "groupFixture.h"
#include "logic/sysConfigRows.h"
#include "support/fileReader.h"

using namespace grouptest;

namespace {

class groupsBesideAReader;

struct groupsStep {
  const char* name;
  void (*run)(groupsBesideAReader& t, int readerMs);
};

using readerCase = imtest::readerCase<groupsStep>;

void PrintTo(const readerCase& c, std::ostream* os) {
  *os << c.step.name << " " << c.readerMs;
}

const int64 kListStamp = 5;
const int kMemberPages = 3;
const int kPerMemberPage = 100;

class groupsBesideAReader : public groupFixture,
                            public ::testing::WithParamInterface<readerCase> {
 public:
  using featureFixture::client;
  using featureFixture::kUser;
  using featureFixture::logic;
  using groupFixture::cache;
  using groupFixture::group;
  using groupFixture::groupRow;
  using groupFixture::storedStamps;

  void SetUp() override {
    groupFixture::SetUp();
    client.keepRecords = true;
    // The server's list stamp, as a retry of the list asks for it.
    answer<ap::Timestamp>(net_cmd_getAllTimeStamp,
                          [](void*, ap::Timestamp& r) { r.groupListID = kListStamp; });
  }
  void TearDown() override {
    reader.waitLetGo();
    groupFixture::TearDown();
  }

  // Once the reader let go, time passes with no other traffic.
  void retried() {
    reader.waitLetGo();
    repairsFor(retryPolicies::kUnstoredMessages.ceilingMs);
  }

  void holdRead(const char* file, int ms) {
    ASSERT_TRUE(
        reader.holdFor(cache()->getPath(user_dbPath) + file, cache()->getDbCryptKey(), ms));
  }

  // ---- the group list ----

  // The server lists listed as the own groups under kListStamp, and no
  // outer group; the stored list holds one group the server no longer
  // lists, as the host was told.
  void serveGroups() {
    listed = {kGroup + 1, kGroup + 2, kGroup + 3};
    answer<ap::GetGroupResult>(net_cmd_getGroups, [this](void*, ap::GetGroupResult& r) {
      for (int64 id : listed) {
        svc::TinyGroupInfo g;
        g.__set_groupID(id);
        g.__set_groupName("g" + std::to_string(id));
        r.groups.push_back(g);
      }
    });
    answer<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps,
                                            [](void*, ap::InterWorkingGroupTimestamps&) {});
    std::vector<st_dbGroupBean> held{groupRow(kGroup)};
    cache()->setInnerGroups(held, 1);
    hostGroups = {kGroup};
  }

  std::set<int64> fileGroups() {
    std::vector<st_dbGroupBean> rows;
    EXPECT_TRUE(storeOf(eGroup, 0)->request(eGetAllDatas, &rows, nullptr));
    std::set<int64> out;
    for (const st_dbGroupBean& g : rows) out.insert(g.groupID);
    return out;
  }
  std::set<int64> cachedGroups() {
    std::set<int64> out;
    for (const st_dbGroupBean& g : cache()->getGroups()) out.insert(g.groupID);
    return out;
  }
  // The groups as the host's events tell them, in order, after those it
  // knew before.
  std::set<int64> hostView() {
    std::set<int64> out = hostGroups;
    for (auto& k : client.kept) {
      auto* rec = static_cast<_sdkcmd_base*>(k.second);
      if (k.first == logic_cmd_getGroups) {
        out.clear();
        for (const st_tinyGroupBean& g : static_cast<resp_getGroupList*>(rec)->groups)
          out.insert(g.groupID);
      } else if (k.first == logic_cmd_groupRefresh) {
        auto* n = static_cast<resp_groupNotify*>(rec);
        if (n->operType == 32) out.erase(n->group.info.groupID);
      }
    }
    return out;
  }
  int64 listStamp() {
    std::map<std::string, int64> named;
    int type = STAMP_TYPE_GROUP;
    EXPECT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &named, &type));
    auto it = named.find("<<group>>");
    return it == named.end() ? 0 : it->second;
  }

  void expectGroupsFollowTheFile(const char* after) {
    SCOPED_TRACE(after);
    const std::set<int64> file = fileGroups();
    EXPECT_EQ(cachedGroups(), file);
    EXPECT_EQ(hostView(), file);
    if (listStamp() == kListStamp) {
      EXPECT_EQ(file, listed) << "the list is stamped over missing or removed groups";
    }
  }

  // The list refreshed beside the reader for ms; once the reader let go,
  // meanwhile, then the retries.
  void groupListRetried(int ms, const std::function<void()>& meanwhile) {
    serveGroups();
    holdRead("imuser.db", ms);
    group().updateGroups(kListStamp);
    expectGroupsFollowTheFile("the refresh");
    reader.waitLetGo();
    meanwhile();
    retried();
    expectGroupsFollowTheFile("the retries");
    EXPECT_EQ(fileGroups(), listed);
    EXPECT_EQ(listStamp(), kListStamp);
  }

  // ---- the members ----

  // The server lists kMemberPages pages of members of kGroup, stamped 10,
  // 20, ...
  void serveMembers() {
    for (int p = 0; p < kMemberPages; ++p) memberStamps.push_back((p + 1) * 10);
    answer<ap::CommonListResult>(
        net_cmd_getGroupPages,
        [this](void*, ap::CommonListResult& r) { r.list_i64 = memberStamps; });
    answer<ap::GroupMembersResult>(
        net_cmd_getGroupMembers, [](void* param, ap::GroupMembersResult& r) {
          const int page = static_cast<st_getGroupMembers*>(param)->page;
          for (int i = 0; i < kPerMemberPage; ++i) {
            const int64 id = memberOf(page, i);
            svc::TinyGroupMemberInfo m;
            m.__set_userID(id);
            r.members.push_back(m);
            svc::SmallUserBean u;
            u.__set_userID(id);
            u.__set_name("u" + std::to_string(id));
            r.users.push_back(u);
          }
        });
    std::vector<st_dbGroupBean> held{groupRow(kGroup)};
    cache()->setInnerGroups(held, 1);
  }
  static int64 memberOf(int page, int i) { return int64{page} * 1000 + i; }

  std::vector<std::pair<int, int64>> cachedStamps() {
    std::vector<st_dbGroupTmstamp> held;
    cache()->getGMTs(kGroup, held);
    std::vector<std::pair<int, int64>> out;
    for (const st_dbGroupTmstamp& s : held) out.emplace_back(s.page, s.timestamp);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Whether the file holds every member.
  bool expectMembersFollowTheFile(const char* after) {
    SCOPED_TRACE(after);
    const std::vector<std::pair<int, int64>> stored = storedStamps(kGroup);
    EXPECT_EQ(cachedStamps(), stored);
    const std::map<int64, int32> members = memberPages(kGroup);
    bool whole = true;
    for (int p = 0; p < kMemberPages; ++p) {
      std::map<int64, int32> page;
      for (int i = 0; i < kPerMemberPage; ++i) page[memberOf(p + 1, i)] = p + 1;
      std::map<int64, int32> held;
      for (const auto& m : members)
        if (m.second == p + 1) held.insert(m);
      if (held != page) whole = false;
      const std::pair<int, int64> serverStamp(p, memberStamps[static_cast<size_t>(p)]);
      if (std::find(stored.begin(), stored.end(), serverStamp) == stored.end()) continue;
      EXPECT_EQ(held, page) << "member page " << p + 1 << " is stamped over missing rows";
    }
    return whole;
  }

  imtest::fileReader reader;
  std::set<int64> listed;
  std::set<int64> hostGroups;
  std::vector<int64> memberStamps;
};

const groupsStep kSteps[] = {
    {"GroupListRefreshedTwice",
     [](groupsBesideAReader& t, int ms) {
       t.serveGroups();
       t.holdRead("imuser.db", ms);
       t.group().updateGroups(kListStamp);
       t.expectGroupsFollowTheFile("the first refresh");
       t.reader.waitLetGo();
       t.group().updateGroups(kListStamp);
       t.expectGroupsFollowTheFile("the second refresh");
       EXPECT_EQ(t.fileGroups(), t.listed);
       EXPECT_EQ(t.listStamp(), kListStamp);
     }},
    {"MembersRefreshedTwice",
     [](groupsBesideAReader& t, int ms) {
       t.serveMembers();
       t.holdRead("groupMbr.db", ms);
       const bool first = t.group().getGroupMemListFromNet(kGroup);
       const bool whole = t.expectMembersFollowTheFile("the first refresh");
       if (first) {
         EXPECT_TRUE(whole) << "a refresh the file did not take reported success";
       }
       t.reader.waitLetGo();
       EXPECT_TRUE(t.group().getGroupMemListFromNet(kGroup));
       EXPECT_TRUE(t.expectMembersFollowTheFile("the second refresh"));
       std::vector<std::pair<int, int64>> all;
       for (int p = 0; p < kMemberPages; ++p)
         all.emplace_back(p, t.memberStamps[static_cast<size_t>(p)]);
       EXPECT_EQ(t.storedStamps(kGroup), all);
     }},
};

TEST_P(groupsBesideAReader, TheNextRefreshStoresWhatTheFileRefused) {
  GetParam().step.run(*this, GetParam().readerMs);
}

INSTANTIATE_TEST_SUITE_P(Readers, groupsBesideAReader,
                         ::testing::ValuesIn(imtest::readerCases(kSteps)),
                         imtest::readerCaseName<::testing::TestParamInfo<readerCase>>);

// Beside a reader of 1 s and more (which the file's writes outlast), then
// nothing but time: the list's retries store what the file refused.
class groupsRetriedBesideAReader : public groupsBesideAReader {};

const groupsStep kRetriedSteps[] = {
    {"GroupList", [](groupsBesideAReader& t, int ms) { t.groupListRetried(ms, [] {}); }},
    // A push stores a group once the reader let go, with the list's stamp
    // as the server has it now: the stamp waits for the list's retry.
    {"PushedGroupWhileTheListWaits",
     [](groupsBesideAReader& t, int ms) {
       t.groupListRetried(ms, [&t] {
         st_dbGroupBean added = t.groupRow(kGroup + 1);
         EXPECT_TRUE(t.cache()->freshGroup(groupOp::kAdded, kListStamp, added));
       });
     }},
    {"Members",
     [](groupsBesideAReader& t, int ms) {
       t.serveMembers();
       t.holdRead("groupMbr.db", ms);
       t.group().getGroupMemListFromNet(kGroup);
       t.expectMembersFollowTheFile("the refresh");
       t.retried();
       EXPECT_TRUE(t.expectMembersFollowTheFile("the retries"));
     }},
};

// The reader holds the file past the session's end: what the retries
// left is owed to the user's next session, whose synchronisation stores
// it.
const groupsStep kOwedSteps[] = {
    {"MembersPastTheSession",
     [](groupsBesideAReader& t, int ms) {
       t.serveMembers();
       // The session's debt opens as at a login.
       t.logic()->fetchOwedMembers();
       t.holdRead("groupMbr.db", ms);
       EXPECT_FALSE(t.group().getGroupMemListFromNet(kGroup));
       EXPECT_FALSE(t.expectMembersFollowTheFile("the refresh"));
       t.logic()->closeUserData();
       t.reader.waitLetGo();
       ASSERT_TRUE(t.logic()->openUserData());
       t.logic()->fetchOwedMembers();
       t.logic()->storeOwedMembers();
       EXPECT_TRUE(t.expectMembersFollowTheFile("the next session"));
       // Nothing is owed any more: a later session fetches nothing.
       std::string owed;
       EXPECT_EQ(
           sysConfigRows(&t.client).read(groupsBesideAReader::kUser, cfg_owedMembers, owed),
           sysConfigRows::notStored)
           << owed;
     }},
};

class membersOwedBesideAReader : public groupsBesideAReader {};

TEST_P(membersOwedBesideAReader, TheNextSessionStoresWhatTheFileRefused) {
  GetParam().step.run(*this, GetParam().readerMs);
}

INSTANTIATE_TEST_SUITE_P(Readers, membersOwedBesideAReader,
                         ::testing::ValuesIn(imtest::readerCases(kOwedSteps, {10000})),
                         imtest::readerCaseName<::testing::TestParamInfo<readerCase>>);

TEST_P(groupsRetriedBesideAReader, TheRetriesStoreWhatTheFileRefusedWithinTheSession) {
  GetParam().step.run(*this, GetParam().readerMs);
}

INSTANTIATE_TEST_SUITE_P(Readers, groupsRetriedBesideAReader,
                         ::testing::ValuesIn(imtest::readerCases(kRetriedSteps,
                                                                 {1000, 3000, 10000})),
                         imtest::readerCaseName<::testing::TestParamInfo<readerCase>>);

}  // namespace
