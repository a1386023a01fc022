// The recent conversations (command 30) of a user with more of them than a
// page holds, through the C interface against the local access server: a
// synchronous 30 returns every one of them in its result record and sends
// the callback nothing; a posted 30 reaches the callback in pages, the
// pages of one list one after another, whatever else lists them at once.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "support/loginWorld.h"
#include "support/seedGenerator.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

// More than six pages of 30.
const int kConversations = 201;
const int kEventWaitMs = 60000;

// The flags of a list of kConversations sent in pages: first, following,
// last (the rest).
std::vector<int> pagedFlags() {
  std::vector<int> flags{1};
  for (int page = 1; page < kConversations / MAX_RECONTACT_PAGE_CNT; ++page)
    flags.push_back(2);
  flags.push_back(4);
  return flags;
}

// The events 30 from the first `from` on, but those of one changed
// conversation (flag 8), which belong to no list.
std::vector<hostEvent> listsSince(HostLog& host, size_t from) {
  std::vector<hostEvent> out;
  const std::vector<hostEvent> all = host.of(logic_cmd_reContactList);
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].flag != 8) out.push_back(all[i]);
  return out;
}

TEST(RecentConversations, ASynchronousCallGetsThemAllAndTheCallbackNothing) {
  loginFlow f;
  imtest::seedSpec spec;
  spec.login = f.login_ + "-talker";
  spec.password = kPassword;
  spec.contacts = kConversations;
  spec.conversations = kConversations;
  spec.messagesPerConversation = 1;
  const imtest::seedResult seeded = worldServer().state().with(
      [&](imtest::serviceData& d) { return imtest::seedGenerator(d).seed(spec); });
  ASSERT_NE(seeded.userID, 0);
  f.login_ = spec.login;
  f.user = seeded.userID;
  ASSERT_EQ(f.login(1).code, 0);
  // The synchronisation has stored every conversation's message once the
  // push channel is up (109 with type 0).
  ASSERT_TRUE(imtest::waitUntil(
      [&] {
        for (const hostEvent& e : f.host.of(logic_cmd_netNotifyer))
          if (e.netState == 0) return true;
        return false;
      },
      kEventWaitMs));
  const size_t before = f.host.count(logic_cmd_reContactList);

  resp_reContactList all;
  all.code = 12345;
  ASSERT_GT(sendRequest(f.id, logic_cmd_reContactList, nullptr, 0, &all), 0);
  EXPECT_EQ(all.code, 0);
  EXPECT_EQ(all.flag, 5);
  EXPECT_EQ(all.localID, 0);
  std::set<long long> targets;
  for (const st_reContact& c : all._vt) targets.insert(c.targetID);
  EXPECT_EQ(all._vt.size(), static_cast<size_t>(kConversations));
  EXPECT_EQ(targets.size(), static_cast<size_t>(kConversations));

  // Two posted 30s at once, run by the two store workers side by side:
  // what reaches the callback from here on is their two lists, each in its
  // pages in order, and nothing of the synchronous call.
  ASSERT_GT(sendRequest(f.id, logic_cmd_reContactList, nullptr, 0, nullptr), 0);
  ASSERT_GT(sendRequest(f.id, logic_cmd_reContactList, nullptr, 0, nullptr), 0);
  const std::vector<int> paged = pagedFlags();
  ASSERT_TRUE(imtest::waitUntil(
      [&] { return listsSince(f.host, before).size() >= 2 * paged.size(); }, kEventWaitMs));
  const std::vector<hostEvent> lists = listsSince(f.host, before);
  std::vector<int> flags;
  int entries = 0;
  for (const hostEvent& e : lists) {
    flags.push_back(e.flag);
    entries += e.count;
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.localID, 0);
  }
  std::vector<int> twice = paged;
  twice.insert(twice.end(), paged.begin(), paged.end());
  EXPECT_EQ(flags, twice);
  EXPECT_EQ(entries, 2 * kConversations);
}

}  // namespace
}  // namespace logintest
