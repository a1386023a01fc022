// Tests of the local server's enterprise directory calls through a plain
// libthrift client: what a member and an outsider see, the organisation
// stamps a change renews, and the paged user query.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/localServer.h"
#include "support/rawServiceClient.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
namespace svc = com::yox::im::service;

// Each test signs in over libthrift to a freshly started server and compares the replies with a
// small fixed directory, which the fixture writes straight into the server's state. One account
// has joined the enterprise and the other has not, so the same calls can be compared from both
// sides. A later change to the directory is also made through the server state, while what the
// tests check is read through the client.
const int64_t kEnt = 31;

class EnterpriseDirectoryTest : public ::testing::Test {
 protected:
  // A failed ASSERT inside the lambda leaves only the lambda, but googletest then skips the test
  // body because SetUp recorded a fatal failure.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    member = server.addAccount("member", "secret");
    server.addAccount("outsider", "secret");
    // Organisation 1 hangs under the root 0, and 2 under 1. Organisation 3 is refused because its
    // parent 9 does not exist.
    server.state().with([&](serviceData& d) {
      d.addEnterprise(kEnt, "Initech");
      ASSERT_TRUE(d.addOrganisation(kEnt, 1, 0, "Top"));
      ASSERT_TRUE(d.addOrganisation(kEnt, 2, 1, "Below"));
      ASSERT_FALSE(d.addOrganisation(kEnt, 3, 9, "No parent"));
      ASSERT_TRUE(d.addEntUser(kEnt, 0, 500, "At the root"));
      ASSERT_TRUE(d.addEntUser(kEnt, 1, 501, "Ann"));
      ASSERT_TRUE(d.addEntUser(kEnt, 2, 502, "Bert"));
      ASSERT_TRUE(d.addEntUser(kEnt, 2, 503, "Bea"));
      d.joinEnterprise(member, kEnt);
    });
  }

  // Keeps the order of the reply, so comparing the result with a list also checks the server's
  // ordering.
  static std::vector<int64_t> ids(const OrgUserAndChildNodes& r, bool users) {
    std::vector<int64_t> out;
    if (users) {
      for (const svc::EnterpriseUserBean& u : r.users) out.push_back(u.userID);
    } else {
      for (const svc::OrganizationBean& o : r.obeans) out.push_back(o.OrgID);
    }
    return out;
  }

  localServer server;
  int64_t member = 0;
};

TEST_F(EnterpriseDirectoryTest, AMemberSeesTheTreeAnOutsiderNothing) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("member", "secret");
  GetEnterpriseResult ents;
  client->getEnterpriseListByUser(ents, st);
  ASSERT_EQ(ents.ents.size(), 1u);
  EXPECT_EQ(ents.ents[0].fullName, "Initech");
  CommonMapResult stamps;
  client->getEntOrgsTimestamp(stamps, st, kEnt);
  EXPECT_EQ(stamps.code, 0);
  // Organisations 1 and 2 have a stamp each; the root 0 and the refused organisation 3 add none.
  EXPECT_EQ(stamps.map_i64_i64.size(), 2u);
  struct row {
    int64_t org;
    std::vector<int64_t> orgs, users;
  };
  // Each reply holds one level only: asking for 0 yields organisation 1 but not 2, and users 502
  // and 503 appear only when 2 itself is asked for.
  for (const row& r : {row{0, {1}, {500}}, row{1, {2}, {501}}, row{2, {}, {502, 503}}}) {
    OrgUserAndChildNodes got;
    client->get_visible_org_users(got, st, kEnt, r.org);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(ids(got, false), r.orgs) << r.org;
    EXPECT_EQ(ids(got, true), r.users) << r.org;
  }

  rawServiceClient other(server.servicePort());
  const SessionTicket ost = other.login("outsider", "secret");
  GetEnterpriseResult none;
  other->getEnterpriseListByUser(none, ost);
  EXPECT_TRUE(none.ents.empty());
  CommonMapResult refused;
  other->getEntOrgsTimestamp(refused, ost, kEnt);
  EXPECT_EQ(refused.code, apServiceHandler::kNoSuchTarget);
  OrgUserAndChildNodes hidden;
  other->get_visible_org_users(hidden, ost, kEnt, 1);
  EXPECT_EQ(hidden.code, apServiceHandler::kNoSuchTarget);
  EXPECT_TRUE(hidden.users.empty());
}

// A new user renews the stamp of its organisation only, and the member's
// enterprise stamp among the session's time stamps.
TEST_F(EnterpriseDirectoryTest, AChangeRenewsItsOrganisationsStamp) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("member", "secret");
  CommonMapResult before;
  client->getEntOrgsTimestamp(before, st, kEnt);
  Timestamp ts;
  client->getAllTimeStamp(ts, st);
  server.state().with([](serviceData& d) { d.addEntUser(kEnt, 2, 504, "Cid"); });
  CommonMapResult after;
  client->getEntOrgsTimestamp(after, st, kEnt);
  // Organisation 1 is the parent of the changed one, so an equal stamp shows that a change is not
  // passed up the tree.
  EXPECT_EQ(after.map_i64_i64[1], before.map_i64_i64[1]);
  EXPECT_GT(after.map_i64_i64[2], before.map_i64_i64[2]);
  Timestamp later;
  client->getAllTimeStamp(later, st);
  EXPECT_GT(later.enterprisesTs[kEnt].orgsTimestamp, ts.enterprisesTs[kEnt].orgsTimestamp);
}

TEST_F(EnterpriseDirectoryTest, TheUserQueryIsPagedByTheServer) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("member", "secret");
  struct row {
    const char* name;
    int64_t org;
    int pageNo, pageSize;
    int64_t total, totalPage;
    std::vector<int64_t> users;
  };
  // Four users at three a page make two pages, the second holding only 503. Organisation 0 takes
  // in the whole enterprise, not just the user at the root. A page size of 0 still returns both
  // users of organisation 2 on one page, and page 0 returns no users but the full totals, as pages
  // count from 1.
  const row rows[] = {
      {"", 0, 1, 3, 4, 2, {500, 501, 502}}, {"", 0, 2, 3, 4, 2, {503}},
      {"B", 0, 1, 10, 2, 1, {502, 503}},    {"", 2, 1, 0, 2, 1, {502, 503}},
      {"zz", 0, 1, 10, 0, 0, {}},           {"", 0, 0, 3, 4, 2, {}},
  };
  for (const row& r : rows) {
    svc::EnterpriseUserQueryParam q;
    q.__set_username(r.name);
    q.__set_entID(kEnt);
    q.__set_entOrgID(r.org);
    q.__set_pageNo(r.pageNo);
    q.__set_pageSize(r.pageSize);
    QueryEnUserListResult got;
    client->query_enterprise_userlist(got, st, q);
    // Names the row in a failure message, since all rows run through the same expectations.
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.pageNo));
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.es.total, r.total);
    EXPECT_EQ(got.es.totalPage, r.totalPage);
    std::vector<int64_t> users;
    for (const svc::EnterpriseUserBean& u : got.es.EnterpriseUserList)
      users.push_back(u.userID);
    EXPECT_EQ(users, r.users);
  }
}

}  // namespace
}  // namespace imtest
