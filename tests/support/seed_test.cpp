// Tests of the seed generator: the large preset's sizes, id kinds the
// engine classifies, and a seeded account served through the endpoint.
#include <gtest/gtest.h>

#include "common/objectId.h"
#include "support/localServer.h"
#include "support/rawServiceClient.h"
#include "support/seedGenerator.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;

TEST(SeedGenerator, LargePresetBuildsTheStatedSizes) {
  serviceData d;
  const seedResult r = seedGenerator(d).seed(seedGenerator::large("big", "pw"));
  ASSERT_NE(r.userID, 0);
  EXPECT_EQ(r.contacts.size(), 10000u);
  ASSERT_EQ(r.groups.size(), 1000u);
  const serviceData::account& a = *d.findAccount(r.userID);
  EXPECT_EQ(a.contacts.size(), 10000u);
  // One stamp per page: 100 stamps for 10,000 contacts means pages of 100.
  EXPECT_EQ(a.buddyPageStamps.size(), 100u);
  // ASSERT rather than EXPECT, so that a wrong preset stops at the first group instead of
  // reporting up to a thousand failures.
  for (int64_t g : r.groups) ASSERT_EQ(d.findGroup(g)->members.size(), 50u);
  const auto targets = d.conversationTargets(r.userID);
  ASSERT_EQ(targets.size(), 200u);
  for (int64_t t : targets) {
    const auto& msgs = *d.conversation(r.userID, t);
    ASSERT_EQ(msgs.size(), 100u);
    for (const auto& m : msgs)
      ASSERT_EQ(m.sendUserID, t) << "an offline message of the contact";
  }
  // storeMessage moves the read mark of the sender alone, and this account has sent nothing.
  EXPECT_TRUE(a.readMarks.empty()) << "nothing read yet";
  // The second run is refused at addAccount and returns before it adds fillers, groups or
  // messages.
  EXPECT_EQ(seedGenerator(d).seed(seedGenerator::large("big", "pw")).userID,
            0);  // login taken
}

TEST(SeedGenerator, IdsAreUsersAndGroupsOfTheirKind) {
  serviceData d;
  seedSpec spec;
  spec.login = "kinds";
  spec.password = "pw";
  spec.contacts = 3;
  spec.groups = 2;
  // Ten members with only 3 contacts force seedGroups to top its pool up with 6 filler accounts.
  spec.membersPerGroup = 10;
  spec.outerGroups = 2;
  spec.buddyRequests = 2;
  spec.groupInvitations = 1;
  const seedResult r = seedGenerator(d).seed(spec);
  EXPECT_TRUE(imsdk::_isUser(r.userID));
  for (int64_t c : r.contacts) EXPECT_TRUE(imsdk::_isUser(c));
  for (int64_t g : r.groups) {
    EXPECT_TRUE(imsdk::_isGroup(g));
    EXPECT_EQ(imsdk::GetObjectEntID(g), 0);
    EXPECT_EQ(d.findGroup(g)->members.size(), 10u);  // topped up beyond the 3 contacts
  }
  for (int64_t g : r.outerGroups) {
    EXPECT_TRUE(imsdk::_isGroup(g));
    // Outer groups take their ids from a counter of their own, and those ids carry an enterprise;
    // the account's own groups above have enterprise 0.
    EXPECT_NE(imsdk::GetObjectEntID(g), 0);
  }
  const serviceData::account& a = *d.findAccount(r.userID);
  EXPECT_EQ(a.outerGroups.size(), 2u);
  // The askers are separate filler accounts, so waiting requests add nothing to the 3 contacts.
  EXPECT_EQ(a.reqBox.size(), 2u);
  EXPECT_EQ(a.groupRequests.size(), 1u);
}

TEST(SeedGenerator, ASeededAccountSyncsThroughTheServer) {
  localServer server;
  ASSERT_TRUE(server.start());
  seedSpec spec;
  spec.login = "sync";
  spec.password = "pw";
  spec.contacts = 150;
  spec.groups = 3;
  spec.membersPerGroup = 5;
  spec.conversations = 4;
  spec.messagesPerConversation = 7;
  // Seeds the state the running server answers from, before the client signs in.
  server.state().with([&](serviceData& d) { return seedGenerator(d).seed(spec); });

  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("sync", "pw");
  Timestamp ts;
  client->getAllTimeStamp(ts, st);
  // 150 contacts fill one page of 100 and part of a second, hence two page stamps.
  ASSERT_EQ(ts.buddysID.size(), 2u);
  GetBuddyResult page;
  // Pages count from 1, so page 2 holds the last 50 of the 150 contacts.
  client->getBuddy(page, st, 2);
  EXPECT_EQ(page.tub.size(), 50u);
  GetGroupResult groups;
  client->getGroups(groups, st);
  EXPECT_EQ(groups.groups.size(), 3u);
  AllMessageCursorResult cursors;
  client->getAllMessageCursors2(cursors, st, {});
  // The three groups hold no messages and bring no cursor; only the four one-to-one conversations
  // do.
  ASSERT_EQ(cursors.cursors.size(), 4u);
  MessageStorageResult msgs;
  client->getMessages(msgs, st, cursors.cursors[0].targetID, 0, -30);
  // The conversation's 7 messages are fewer than the 30 in the request, so all of them are
  // expected back.
  EXPECT_EQ(msgs.msgs.messageList.size(), 7u);
}

}  // namespace
}  // namespace imtest
