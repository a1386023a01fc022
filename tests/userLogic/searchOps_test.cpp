// The simple search: the type byte chooses the local or the server search
// and the lists that are filled.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/recBuddy.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The same number serves as a cached contact here and, turned into text, as the digit keyword in
// LocalEntriesAndADigitKeyword.
const int64 kBuddy = 100300;
// The cached group and the server's group share this id, so only other fields, such as the icon
// (g.png or gi.png), tell which place an entry came from.
const int64 kGroup = 0x800123;

struct searchCase {
  int type;
  bool server;
  size_t users, groups, orgGroups, ents, orgUsers, apps;
  // False with apps at 1 means that the list holds one blank entry: an empty appName and no
  // configItems. Type 0x01 expects this, while 0x03 expects the server's "app".
  bool appFilled;
};

// The server always answers one entry of each of its five lists.
const searchCase kCases[] = {
    {0x00, true, 1, 1, 1, 1, 1, 1, true},   {0x01, true, 1, 0, 0, 0, 0, 1, false},
    {0x02, true, 0, 1, 1, 0, 0, 1, false},  {0x03, true, 0, 0, 0, 1, 1, 1, true},
    {0x04, true, 0, 0, 0, 0, 0, 1, false},  {0x20, true, 1, 1, 1, 1, 1, 1, true},
    {0x10, false, 1, 1, 0, 0, 0, 0, false}, {0x11, false, 1, 0, 0, 0, 0, 0, false},
    {0x12, false, 0, 1, 0, 0, 0, 0, false}, {0x13, false, 0, 0, 0, 0, 0, 0, false},
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The type is
// printed in decimal, so row 0x10 reads "type 16".
void PrintTo(const searchCase& c, std::ostream* os) { *os << "type " << c.type; }

class search : public featureFixture, public ::testing::WithParamInterface<searchCase> {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    st_buddyBean b;
    b.page = 1;
    b.info.userid = kBuddy;
    b.info.name = "alpha";
    // A full address goes into the cache, while the local search is expected to give only the last
    // part, "alpha.png".
    b.info.avatar = "http://h/x/alpha.png";
    cache()->setBuddy(b);
    st_dbGroupBean g;
    g.groupID = kGroup;
    g.groupName = "alpha team";
    g.groupIcon = "http://h/g.png";
    cache()->setGroup(g);
    // One entry goes into each of the five server lists, whatever the request asks. A size of 0 in
    // a server row of kCases therefore means that simple_search left the list out for that type,
    // not that the server had nothing.
    net().on(net_cmd_simpleSearchBuddy, [this](void* param, void* result) {
      keyword = static_cast<st_simpleSearchBuddy*>(param)->sep.keyword;
      auto& r = *static_cast<ap::SearchResult*>(result);
      svc::SmallUserBean u;
      u.userID = 100400;
      u.portraitURL = "http://h/u/p.png";
      u.oriPortraitURL = "http://h/u/o.png";
      r.sub.push_back(u);
      svc::GroupInfo g;
      // The Thrift __set_ methods assign the field and also mark it as present in __isset, which a
      // plain assignment does not do.
      g.__set_groupID(kGroup);
      g.__set_groupBulletin("notice");
      g.__set_groupIcon("http://h/gi.png");
      r.gi.push_back(g);
      r.groups.push_back(ap::orgGroupInfo());
      r.eb.push_back(svc::EnterpriseBean());
      r.users.push_back(ap::orgUserInfo());
      svc::SmallEntAppInfo app;
      app.appName = "app";
      app.__set_configItems({{"k", "v"}});
      r.seai.push_back(app);
      return true;
    });
  }
  // Filled by the network handler, so it stays empty when the search never reaches the server.
  std::string keyword;
};

TEST_P(search, TheTypeByteChoosesThePlaceAndTheLists) {
  const searchCase& c = GetParam();
  req_simpleSearch req;
  // The largest type in kCases is 0x20, so the narrowing to int8 loses nothing.
  req.type = static_cast<int8>(c.type);
  req.keyword = "alpha";
  resp_SearchResult resp;
  EXPECT_EQ(userLogic(ilogic()).simple_search(&req, &resp), 0);
  // (The head images of the users found may be fetched besides.)
  EXPECT_EQ(std::count(net().sent.begin(), net().sent.end(), net_cmd_simpleSearchBuddy),
            c.server ? 1 : 0);
  EXPECT_EQ(resp.vtub.size(), c.users);
  EXPECT_EQ(resp.vtgroup.size(), c.groups);
  EXPECT_EQ(resp.vtOrgroup.size(), c.orgGroups);
  EXPECT_EQ(resp.vtent.size(), c.ents);
  EXPECT_EQ(resp.vtorgUser.size(), c.orgUsers);
  // An ASSERT, because entry 0 is read next and a wrong size must end the test before that.
  ASSERT_EQ(resp.vtEntApp.size(), c.apps);
  if (c.apps != 0) {
    EXPECT_EQ(resp.vtEntApp[0].appName, c.appFilled ? "app" : "");
    EXPECT_EQ(resp.vtEntApp[0].configItems.size(), c.appFilled ? 1u : 0u);
  }
  if (c.server) {
    EXPECT_EQ(keyword, "alpha");
  }
}

INSTANTIATE_TEST_SUITE_P(Types, search, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<searchCase>& info) {
                           const char* digits = "0123456789abcdef";
                           const int t = info.param.type;
                           // Test names may hold only letters, digits and underscores, and must
                           // differ within the suite. Two hex digits give that: 0x13 takes
                           // digits[1] and digits[3] and becomes "Type0x13".
                           return std::string("Type0x") + digits[(t >> 4) & 15] +
                                  digits[t & 15];
                         });

// A suite of its own, since these tests use the set-up of search but take no row of kCases.
// GetParam must not be called in them, as there is no parameter.
class searchFields : public search {};

TEST_F(searchFields, ServerEntriesCarryFileNamesAndTheBulletin) {
  req_simpleSearch req;
  req.type = 0;
  resp_SearchResult resp;
  ASSERT_EQ(userLogic(ilogic()).simple_search(&req, &resp), 0);
  EXPECT_EQ(resp.vtub[0].portraitURL, "p.png");
  EXPECT_EQ(resp.vtub[0].oriPortraitURL, "o.png");
  // The one bulletin text is expected in two places, info.pinyin and bulletin, so a change to
  // either copy shows here.
  EXPECT_EQ(resp.vtgroup[0].info.pinyin, "notice");
  EXPECT_EQ(resp.vtgroup[0].bulletin, "notice");
  EXPECT_EQ(resp.vtgroup[0].info.icon, "gi.png");
}

TEST_F(searchFields, LocalEntriesAndADigitKeyword) {
  req_simpleSearch req;
  req.type = 0x10;
  req.keyword = "alpha";
  resp_SearchResult resp;
  ASSERT_EQ(userLogic(ilogic()).simple_search(&req, &resp), 0);
  ASSERT_EQ(resp.vtub.size(), 1u);
  EXPECT_EQ(resp.vtub[0].userID, kBuddy);
  EXPECT_EQ(resp.vtub[0].portraitURL, "alpha.png");
  EXPECT_EQ(resp.vtgroup[0].info.icon, "g.png");
  resp_SearchResult byId;
  // The cached name and avatar contain no digits, so "100300" can match only through the user id.
  req.keyword = std::to_string(kBuddy);
  ASSERT_EQ(userLogic(ilogic()).simple_search(&req, &byId), 0);
  ASSERT_EQ(byId.vtub.size(), 1u);
  EXPECT_EQ(byId.vtub[0].userID, kBuddy);
}

TEST_F(searchFields, ATransportFailureGivesMinusOneAndEmptyLists) {
  // Takes the place of the handler that SetUp registered, so no list entries are supplied.
  net().fail<ap::SearchResult>(net_cmd_simpleSearchBuddy);
  req_simpleSearch req;
  resp_SearchResult resp;
  EXPECT_EQ(userLogic(ilogic()).simple_search(&req, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  EXPECT_TRUE(resp.vtub.empty());
  // The text must match the logged line letter for letter, its spelling included.
  EXPECT_EQ(client.logged("net_cmd_simpleSearchBuddy conmunication fail!"), 1u);
}

}  // namespace
