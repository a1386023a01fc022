// The lists of a login beside a reader of the user's files: a second
// connection holds a read on the main file ("imuser.db", 1 and 3 s) or the
// members' file ("groupMbr.db", 10 s) from the login's answer, while the
// synchronisation stores the contacts, the group list and the members of a
// group with a message, so that the file refuses what is written
// meanwhile. Within the same session - no other login - once the reader
// let go, the file holds the contacts, the groups and the members under
// the server's stamps, and the host was told of them: the contacts in its
// list events (6), the groups in its last group list (32), the members in
// the member list it asks for (65). The retries follow the messages'
// schedule; while the test waits it moves the engine's clock on a second at
// every look, so that the schedule's longer steps pass without waiting.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "common/clockOffset.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroup/dbGroupMemTsp.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "support/fileReader.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"
#include "support/waitUntil.h"

namespace logintest {
namespace listsreader {

using namespace imsdk;
using imtest::serviceData;

const int kContactPages = 3;
const int kPerContactPage = 100;
const int kCrowd = 120;  // members beside the owner: three member pages
const int kWholeMs = 120000;

struct readerRow {
  const char* name;
  const char* file;
  int readerMs;
};

void PrintTo(const readerRow& r, std::ostream* os) { *os << r.name; }

const readerRow kRows[] = {
    {"MainFile1s", "imuser.db", 1000},
    {"MainFile3s", "imuser.db", 3000},
    {"MembersFile10s", "groupMbr.db", 10000},
};

class listsBesideAReader : public ::testing::TestWithParam<readerRow> {
 protected:
  void SetUp() override {
    const std::vector<int64_t> crowd = f.addAccounts(kCrowd);
    worldServer().state().with([&](serviceData& d) {
      d.nameContacts(*d.findAccount(f.user), kContactPages, kPerContactPage);
      crowdGroup = d.addGroup(f.user, "crowd", crowd);
      groups = {crowdGroup, d.addGroup(f.user, "two", {}), d.addGroup(f.user, "three", {})};
      d.addMessage(crowd.front(), crowdGroup, "{\"text\":\"hello\"}");
      key = d.findAccount(f.user)->privateKey;
      return 0;
    });
  }
  void TearDown() override { reader.waitLetGo(); }

  cacheMgr* cache() { return f.logic()->getCacheMgr(); }
  template <class T>
  T server(T serviceData::account::*field) {
    return worldServer().state().with(
        [&](serviceData& d) { return d.findAccount(f.user)->*field; });
  }
  std::vector<int64_t> memberStamps() {
    return worldServer().state().with(
        [&](serviceData& d) { return d.findGroup(crowdGroup)->memberPageStamps; });
  }

  // The contacts: the file and the map hold the whole list, and the host's
  // list events named each.
  bool contactsWhole() {
    const size_t all = static_cast<size_t>(kContactPages * kPerContactPage);
    size_t stored = 0;
    cache()->readStore(eBuddy, 0, [&](DataStore& s) {
      std::map<int64, st_buddyBean> rows;
      const bool read = s.request(eGetAllDatas, &rows, nullptr);
      stored = rows.size();
      return read;
    });
    std::set<long long> told;
    for (const hostEvent& e : f.host.of(logic_cmd_buddylist))
      if (e.flag != buddy_removed) told.insert(e.contacts.begin(), e.contacts.end());
    return stored == all && cache()->getBuddys().size() == all && told.size() == all;
  }
  // The groups: the list in memory, and the host's last group list.
  bool groupsWhole() {
    std::set<int64_t> cached;
    for (const st_dbGroupBean& g : cache()->getGroups()) cached.insert(g.groupID);
    std::vector<hostEvent> lists = f.host.of(logic_cmd_getGroups);
    std::set<int64_t> told;
    if (!lists.empty())
      for (const auto& g : lists.back().groupLevels) told.insert(g.first);
    return cached == groups && told == groups;
  }
  // The crowd's members: the file's rows and its page stamps, the
  // server's.
  bool membersWhole() {
    size_t stored = 0;
    cache()->readStore(eGroupMember, crowdGroup, [&](DataStore& s) {
      std::vector<st_dbGroupMemberBean> rows;
      const bool read = s.request(eGetAllDatas, &rows, nullptr);
      stored = rows.size();
      return read;
    });
    std::vector<st_dbGroupTmstamp> held;
    cache()->getGMTs(crowdGroup, held);
    std::vector<int64_t> stamps;
    for (const st_dbGroupTmstamp& t : held) stamps.push_back(t.timestamp);
    return stored == static_cast<size_t>(kCrowd + 1) && stamps == memberStamps();
  }
  bool whole() { return contactsWhole() && groupsWhole() && membersWhole(); }

  loginFlow f;
  imtest::fileReader reader;
  int64_t crowdGroup = 0;
  std::set<int64_t> groups;
  std::string key;
};

TEST_P(listsBesideAReader, TheListsTheFileRefusedAreStoredAndToldWithinTheSession) {
  const readerRow& row = GetParam();
  // The synchronisation waits at its first call until the reader holds.
  imtest::callRule held;
  held.times = 1;
  worldServer().script().hold("getAllTimeStamp", held);
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(reader.holdFor(worldRoot() + std::to_string(f.user) + "/db/" + row.file, key,
                             row.readerMs));
  worldServer().script().letGo();
  reader.waitLetGo();
  // Nothing but the retries brings them.
  EXPECT_TRUE(imtest::waitUntil(
      [&] {
        if (whole()) return true;
        clockOffset::advance(1000);
        return false;
      },
      kWholeMs))
      << "contacts " << contactsWhole() << ", groups " << groupsWhole() << ", members "
      << membersWhole();
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.calls("login_im"), 1u);
  // The members as the host asks for them.
  req_groupCommonData ask;
  ask.localID = 2;
  ask.groupid = crowdGroup;
  resp_getGroupMemList members;
  ASSERT_GT(sendRequest(f.id, logic_cmd_getGroupMemList, &ask, sizeof(ask), &members), 0);
  EXPECT_EQ(members.code, 0);
  EXPECT_EQ(members._vt.size(), static_cast<size_t>(kCrowd + 1));
}

INSTANTIATE_TEST_SUITE_P(Readers, listsBesideAReader, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<readerRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace listsreader
}  // namespace logintest
