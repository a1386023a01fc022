// Tests of the local server's service endpoint through a plain libthrift
// client: sign-in and session calls, paging of contacts, groups and
// messages, scripted answers, bad input, certificates and clean stopping.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <thread>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "support/localServer.h"
#include "support/rawServiceClient.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
namespace svc = com::yox::im::service;
using apache::thrift::TApplicationException;
using apache::thrift::TException;

// Runs the local server in-process and talks to it over real TLS connections, checking replies
// against its state, log and script. The fixture gives each of its tests a fresh server with two
// accounts that are contacts, so scripted rules and sessions do not leak between tests. Tests of
// malformed input build on it but post raw bytes, since the generated client cannot send a broken
// call. The certificate and lifecycle tests make their own servers, because they choose the
// options or stop and restart the server themselves.
class LocalServerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test goes on to use the port
  // of a server that did not start.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    alice = server.addAccount("alice", "secret");
    bob = server.addAccount("bob", "hunter2");
    server.addContact(alice, bob);
  }

  localServer server;
  int64_t alice = 0;
  int64_t bob = 0;
};

TEST_F(LocalServerTest, LoginIssuesASessionAndTheLogDecodesTheCall) {
  rawServiceClient client(server.servicePort());
  LoginResult r;
  SessionTicket st = client.login("alice", "secret", &r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.userID, alice);
  EXPECT_GT(r.sessionTimeout, 0);
  EXPECT_NE(r.sessionID, 0);
  EXPECT_EQ(r.ticket.size(), 32u);
  EXPECT_FALSE(r.privateKey.empty());
  EXPECT_GT(r.serverTime, 0);

  GetMyselfResult me;
  client->getMyself(me, st);
  EXPECT_EQ(me.code, 0);
  EXPECT_EQ(me.ub.userID, alice);
  EXPECT_EQ(me.ub.name, "alice");

  const auto calls = server.log().calls("login_im");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].endpoint, "service");
  // The log keeps the call's arguments in a form that can be decoded again into the generated
  // struct, so the test sees what crossed the wire, including the password in its cryptPassword
  // form.
  const auto args = calls[0].args<APService_login_im_args>();
  EXPECT_EQ(args.param.user, "alice");
  EXPECT_EQ(args.param.pwd, imsdk::cryptPassword("secret"));
  // The exact list also shows that the client sends no calls of its own when it connects or signs
  // in.
  EXPECT_EQ(server.log().names(), (std::vector<std::string>{"login_im", "getMyself"}));
}

TEST_F(LocalServerTest, RefusedSignInsOpenNoSession) {
  rawServiceClient client(server.servicePort());
  struct refusal {
    const char* user;
    const char* password;
  };
  for (const refusal& c :
       {refusal{"alice", "wrong"}, refusal{"nobody", "secret"}, refusal{"alice", ""}}) {
    LoginResult r;
    client.login(c.user, c.password, &r);
    EXPECT_EQ(r.code, apServiceHandler::kBadCredentials) << c.user << "/" << c.password;
    // The isset flag tells a ticket that is absent from the reply from one that was sent empty.
    EXPECT_FALSE(r.__isset.ticket);
  }
  // Checks the state itself, since a refused reply alone would not show that no session was left
  // behind.
  EXPECT_TRUE(
      server.state().with([&](serviceData& d) { return d.sessionsOf(alice).empty(); }));
}

TEST_F(LocalServerTest, ReloginWithTheTicketReplacesTheSession) {
  rawServiceClient client(server.servicePort());
  const SessionTicket first = client.login("alice", "secret");

  LoginParam again;
  // Signing in again uses the account's decimal id as the user and the current ticket,
  // unencrypted, as the password, with user type -1.
  again.userType = -1;
  again.user = std::to_string(alice);
  again.pwd = first.ticket;
  LoginResult r;
  client->login_im(r, again);
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.sessionID, first.sessionID);
  EXPECT_NE(r.ticket, first.ticket);

  CommonDataResult key;
  // The first session id and ticket are still well formed; they fail because the second sign-in
  // removed that session.
  client->getClientKey(key, first);
  EXPECT_EQ(key.code, apServiceHandler::kSessionLost);
  SessionTicket second;
  second.__set_sessionID(r.sessionID);
  second.__set_ticket(r.ticket);
  client->getClientKey(key, second);
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(key.value_str.size(), 32u);

  // Sends the same parameters once more. A spent ticket counts here as a wrong password, so the
  // code is kBadCredentials and not the kSessionLost that other calls give.
  client->login_im(r, again);  // the old ticket is spent
  EXPECT_EQ(r.code, apServiceHandler::kBadCredentials);
}

TEST_F(LocalServerTest, LogoutEndsTheSession) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("bob", "hunter2");
  CommonDataResult r;
  client->logout(r, st);
  EXPECT_EQ(r.code, 0);
  Timestamp ts;
  // The ticket was valid until the logout, so kSessionLost here comes from the ended session and
  // not from a malformed ticket.
  client->getAllTimeStamp(ts, st);
  EXPECT_EQ(ts.code, apServiceHandler::kSessionLost);
}

TEST_F(LocalServerTest, ManyCallsShareOneKeepAliveConnection) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  for (int i = 0; i < 20; ++i) {
    CommonDataResult r;
    client->getClientKey(r, st);
    ASSERT_EQ(r.code, 0) << "call " << i;
  }
}

TEST_F(LocalServerTest, ContactsComeInPagesWithStamps) {
  server.state().with([&](serviceData& d) {
    // With bob from the fixture these make 250 contacts, which fill pages of 100, 100 and 50 and
    // so give three page stamps.
    for (int i = 0; i < 249; ++i)
      d.addContact(alice, d.addAccount("c" + std::to_string(i), "x", ""));
  });
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  Timestamp ts;
  client->getAllTimeStamp(ts, st);
  ASSERT_EQ(ts.code, 0);
  ASSERT_EQ(ts.buddysID.size(), 3u);

  size_t total = 0;
  // Page 4 lies past the end: it answers code 0 with no contacts and stamp 0, so a caller can read
  // on until a page comes back empty.
  for (int16_t page = 1; page <= 4; ++page) {
    GetBuddyResult r;
    client->getBuddy(r, st, page);
    ASSERT_EQ(r.code, 0);
    // Pages count from 1 and the stamps from index 0, so page 3 is compared with buddysID[2].
    EXPECT_EQ(r.timestamp, page <= 3 ? ts.buddysID[page - 1] : 0);
    EXPECT_EQ(r.tub.size(), page <= 2 ? 100u : page == 3 ? 50u : 0u);
    for (const auto& b : r.tub) EXPECT_EQ(b.page, page);
    total += r.tub.size();
  }
  EXPECT_EQ(total, 250u);

  // The 251st contact fits on page 3, which held 50. Only that page's stamp may grow; the first
  // two must stay equal, or a client would fetch unchanged pages again.
  server.addContact(alice, server.addAccount("zed", "x"));  // lands on the last page
  Timestamp later;
  client->getAllTimeStamp(later, st);
  EXPECT_EQ(later.buddysID[0], ts.buddysID[0]);
  EXPECT_EQ(later.buddysID[1], ts.buddysID[1]);
  EXPECT_GT(later.buddysID[2], ts.buddysID[2]);
}

TEST_F(LocalServerTest, GroupsOuterGroupsAndMemberPages) {
  int64_t group = 0;
  int64_t outer = 0;
  server.state().with([&](serviceData& d) {
    std::vector<int64_t> members{bob};
    // Sixty new members, bob and the owner alice make the 62 expected below.
    for (int i = 0; i < 60; ++i)
      members.push_back(d.addAccount("m" + std::to_string(i), "x", ""));
    group = d.addGroup(alice, "team", members);
    outer = d.addGroup(bob, "partners", {alice}, true);
  });
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");

  GetGroupResult groups;
  client->getGroups(groups, st);
  // Alice belongs to both groups, but the one made with the outer flag is missing here and is
  // reported by the outer-group calls further down.
  ASSERT_EQ(groups.groups.size(), 1u);
  EXPECT_EQ(groups.groups[0].groupID, group);
  EXPECT_EQ(groups.groups[0].groupMemberNum, 62);
  EXPECT_EQ(groups.shieldList.size(), 1u);

  CommonListResult pages;
  client->getGroupPages(pages, st, group);
  // The 62 members take two pages. The second holds 12, so the first holds 50, and list_i64 has
  // one stamp per page, with page 2 at index 1.
  ASSERT_EQ(pages.list_i64.size(), 2u);
  GroupMembersResult second;
  client->getGroupMembers(second, st, group, 2);
  EXPECT_EQ(second.members.size(), 12u);
  EXPECT_EQ(second.users.size(), 12u);
  EXPECT_EQ(second.pageTimestamp, pages.list_i64[1]);

  InterWorkingGroupTimestamps stamps;
  client->getAllOutterGroupsTimestamps(stamps, st);
  ASSERT_EQ(stamps.groupTimestamps.count(outer), 1u);
  InterWorkingGetGroupResult outers;
  client->getAllOutterGroups(outers, st);
  ASSERT_TRUE(outers.__isset.oneGroup);
  ASSERT_EQ(outers.oneGroup.groups.size(), 1u);
  EXPECT_EQ(outers.oneGroup.groups[0].groupID, outer);

  GroupMembersResult foreign;
  // An id that names no group is refused through the result code, not through a thrift exception.
  client->getGroupMembers(foreign, st, outer + 1000, 1);
  EXPECT_EQ(foreign.code, apServiceHandler::kNoSuchTarget);
}

TEST_F(LocalServerTest, MessagesHaveCursorsPagesAndReadMarks) {
  rawServiceClient aliceClient(server.servicePort());
  rawServiceClient bobClient(server.servicePort());
  const SessionTicket a = aliceClient.login("alice", "secret");
  const SessionTicket b = bobClient.login("bob", "hunter2");

  std::vector<int64_t> ids;
  for (int i = 0; i < 5; ++i) {
    svc::MessageBean mb;
    mb.userID = alice;
    mb.targetID = bob;
    mb.message = "m" + std::to_string(i);
    mb.localID = 100 + i;
    SendMessageResult sent;
    aliceClient->sendMessage(sent, a, mb);
    ASSERT_EQ(sent.code, 0);
    EXPECT_EQ(sent.localID, 100 + i);
    // Each answer names the message before it in the conversation, so the first one reports 0 and
    // the others the id collected in the previous round. A client can detect a gap this way.
    EXPECT_EQ(sent.lastMessageID, ids.empty() ? 0 : ids.back());
    ids.push_back(sent.messageID);
  }

  AllMessageCursorResult cursors;
  bobClient->getAllMessageCursors2(cursors, b, {});
  ASSERT_EQ(cursors.cursors.size(), 1u);
  // A cursor names the other side of the conversation: bob's cursor has alice as its target
  // although bob is the receiver.
  EXPECT_EQ(cursors.cursors[0].targetID, alice);
  EXPECT_EQ(cursors.cursors[0].maxReadID, 0);
  EXPECT_EQ(cursors.cursors[0].maxUnreadID, ids.back());

  MessageStorageResult page;
  // A negative count reads forward from the oldest message: cursor 0 with -3 gives m0, m1 and m2.
  // messageIDOfLate is then the id of m2, the point to continue from.
  bobClient->getMessages(page, b, alice, 0, -3);
  ASSERT_EQ(page.msgs.messageList.size(), 3u);
  EXPECT_EQ(page.msgs.messageList[0].message, "m0");
  EXPECT_EQ(page.msgs.messageIDOfLate, ids[2]);
  // The cursor itself is excluded, so the next page starts at m3. Two messages are left for a
  // limit of three, and messageIDOfLate is 0 because nothing follows.
  bobClient->getMessages(page, b, alice, page.msgs.messageIDOfLate, -3);
  ASSERT_EQ(page.msgs.messageList.size(), 2u);
  EXPECT_EQ(page.msgs.messageList[1].message, "m4");
  EXPECT_EQ(page.msgs.messageIDOfLate, 0);
  bobClient->getMessages(page, b, alice, 0, 2);  // the newest two
  ASSERT_EQ(page.msgs.messageList.size(), 2u);
  EXPECT_EQ(page.msgs.messageList[0].messageID, ids[3]);
  // With a positive count the page is still in ascending order, m3 then m4, but messageIDOfLate
  // names its oldest message, from which earlier ones would be read.
  EXPECT_EQ(page.msgs.messageIDOfLate, ids[3]);

  CommonDataResult read;
  // Marks up to m3 as read and leaves m4 unread, so the cursor must show the id given here and not
  // simply the newest one.
  bobClient->setMessageForRead(read, b, alice, ids[3]);
  EXPECT_EQ(read.code, 0);
  bobClient->getAllMessageCursors2(cursors, b, {});
  EXPECT_EQ(cursors.cursors[0].maxReadID, ids[3]);

  svc::MessageBean stranger;
  stranger.targetID = 99999999;
  SendMessageResult refused;
  aliceClient->sendMessage(refused, a, stranger);
  EXPECT_EQ(refused.code, apServiceHandler::kNoSuchTarget);
}

TEST_F(LocalServerTest, VerificationBoxesAndGroupRequests) {
  int64_t group = 0;
  server.state().with([&](serviceData& d) {
    const int64_t carol = d.addAccount("carol", "x", "Carol");
    // The request and the refusal both come from carol to alice, yet they must land in different
    // boxes, which the two calls below read separately.
    d.addBuddyRequest(carol, alice, "let me in");
    d.addBuddyResponse(carol, alice, false, "no");
    group = d.addGroup(bob, "club", {});
    // The leading 1 is the request's type: the query for type 1 below finds this entry and the one
    // for type 2 finds none.
    d.addGroupRequest(1, alice, group, "come");
    // The 1 here is the answer. Besides being stored, it puts alice into bob's group, which
    // started without her.
    d.addGroupResponse(alice, group, 1, "");
  });
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  BuddyVerifyBoxResult box;
  client->getBuddyReqVerifyBox(box, st);
  ASSERT_EQ(box.reqBean.size(), 1u);
  EXPECT_EQ(box.reqBean[0].reqUserBean.name, "Carol");
  EXPECT_EQ(box.reqBean[0].verifyInfo, std::vector<std::string>{"let me in"});
  client->getBuddyRespVerifyBox(box, st);
  ASSERT_EQ(box.resBean.size(), 1u);
  EXPECT_EQ(box.resBean[0].isAgree, 0);

  GroupRequestResult invites;
  client->getGroupRequestForUserID(invites, st, 1);
  ASSERT_EQ(invites.groupRequests.size(), 1u);
  EXPECT_EQ(invites.groupRequests[0].groupID, group);
  client->getGroupRequestForUserID(invites, st, 2);
  EXPECT_TRUE(invites.groupRequests.empty());
  GroupResponseResult answers;
  client->getGroupResponseForUserID(answers, st);
  ASSERT_EQ(answers.groupResponses.size(), 1u);
  GetGroupResult groups;
  client->getGroups(groups, st);  // the accepted answer made alice a member
  ASSERT_EQ(groups.groups.size(), 1u);
  EXPECT_EQ(groups.groups[0].groupID, group);
}

TEST_F(LocalServerTest, UnknownTicketAnswersSessionLostAndOtherCallsCodeZero) {
  rawServiceClient client(server.servicePort());
  SessionTicket bogus;
  bogus.__set_sessionID(42);
  bogus.__set_ticket("nope");
  GetBuddyResult buddies;
  client->getBuddy(buddies, bogus, 1);
  EXPECT_EQ(buddies.code, apServiceHandler::kSessionLost);
  // This call returns a bare number and has no result struct to carry a code, so -1 stands for the
  // lost session.
  EXPECT_EQ(client->getNotifyMsgSize(42, "nope", 0), -1);

  CreateGroupConditionResult uncovered;  // a call the state does not cover
  // The same unknown ticket is accepted here: a call without an implementation in the state does
  // not look at the session and returns a default result with its condition unset.
  client->canCreateGroupNum(uncovered, bogus);
  EXPECT_EQ(uncovered.code, 0);
  EXPECT_FALSE(uncovered.__isset.cond);
}

// ---- Scripted answers ----

TEST_F(LocalServerTest, ScriptedCodeAnswersTheChosenCallsOnly) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  // The rule is used up after two calls: the first two answers carry 1101 and the third comes from
  // the state again.
  server.script().code("getBuddy", 1101, 2);
  for (int expected : {1101, 1101, 0}) {
    GetBuddyResult r;
    client->getBuddy(r, st, 1);
    EXPECT_EQ(r.code, expected);
  }
  CommonDataResult other;
  client->getClientKey(other, st);
  EXPECT_EQ(other.code, 0);
}

TEST_F(LocalServerTest, ScriptedCodeWithKeptResultStillSignsIn) {
  callRule rule;
  rule.code = 1303;
  // Keeps what the handler produced and replaces only the code. The sign-in therefore really
  // happens, and the ticket in a reply with code 1303 opens a working session, as getClientKey
  // shows below.
  rule.keepResult = true;
  rule.times = 1;
  server.script().set("login_im", rule);
  rawServiceClient client(server.servicePort());
  LoginResult r;
  client.login("alice", "secret", &r);
  EXPECT_EQ(r.code, 1303);
  ASSERT_FALSE(r.ticket.empty());
  SessionTicket st;
  st.__set_sessionID(r.sessionID);
  st.__set_ticket(r.ticket);
  CommonDataResult key;
  client->getClientKey(key, st);
  EXPECT_EQ(key.code, 0);
}

TEST_F(LocalServerTest, ScriptedCodesOfTheTwoOddResults) {
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  server.script().code("getAllTimeStamp", 1304);
  Timestamp ts;
  client->getAllTimeStamp(ts, st);
  EXPECT_EQ(ts.code, 1304);
  // The method returns a plain integer, so the scripted code becomes the return value itself.
  server.script().code("getNotifyMsgSize", -1);
  EXPECT_EQ(client->getNotifyMsgSize(st.sessionID, st.ticket, 0), -1);
  // Without a count a scripted code applies once, so the second call gets the real answer, 0.
  EXPECT_EQ(client->getNotifyMsgSize(st.sessionID, st.ticket, 0), 0);
}

TEST_F(LocalServerTest, ScriptedFaultsFailTheCallAndTheServerGoesOn) {
  struct faultCase {
    callFault fault;
    const char* label;
  };
  for (const faultCase& c :
       {faultCase{callFault::drop, "drop"}, faultCase{callFault::http500, "http500"},
        faultCase{callFault::garbage, "garbage"}}) {
    // The rule names getBuddy, so it can be set before the sign-in without disturbing it.
    server.script().fault("getBuddy", c.fault);
    rawServiceClient client(server.servicePort());
    const SessionTicket st = client.login("alice", "secret");
    GetBuddyResult r;
    // The three faults fail at different layers, as a lost connection, an HTTP error or unreadable
    // bytes. TException is the common base of the client's transport and protocol errors, so one
    // check covers them.
    EXPECT_THROW(client->getBuddy(r, st, 1), TException) << c.label;
    // A new client is needed because the faulted connection may be closed or out of step; its
    // sign-in shows that the fault stayed with one call.
    rawServiceClient fresh(server.servicePort());
    fresh.login("alice", "secret");  // the next connection is served
  }
  // Unlike the faults above, this one is a well-formed thrift reply that carries an exception, so
  // its type can be checked and not just the failure.
  server.script().fault("getBuddy", callFault::exception);
  rawServiceClient client(server.servicePort());
  const SessionTicket st = client.login("alice", "secret");
  GetBuddyResult r;
  try {
    client->getBuddy(r, st, 1);
    ADD_FAILURE() << "no exception";
  } catch (const TApplicationException& e) {
    EXPECT_EQ(e.getType(), TApplicationException::INTERNAL_ERROR);
  }
}

TEST_F(LocalServerTest, AnyCallRuleAppliesWhenTheNameHasNone) {
  // No rule exists for login_im, so the wildcard applies to it. Its count of 1 is used up by the
  // first sign-in, and the second succeeds on the same connection.
  server.script().code("*", 1101, 1);
  rawServiceClient client(server.servicePort());
  LoginResult r;
  client.login("alice", "secret", &r);
  EXPECT_EQ(r.code, 1101);
  client.login("alice", "secret", &r);
  EXPECT_EQ(r.code, 0);
}

// ---- Bad input ----

class RawBodyTest : public LocalServerTest {
 protected:
  // Returns an empty result when no HTTP answer arrived at all, so callers must test it before
  // they read the status or the body.
  httplib::Result post(const std::string& body) {
    httplib::SSLClient http("127.0.0.1", server.servicePort());
    http.set_ca_cert_path((std::string(IMTEST_CERT_DIR) + "/dev-ca.pem").c_str());
    http.enable_server_certificate_verification(true);
    return http.Post("/", body, "application/x-thrift");
  }

  // Builds a message from a proper binary-protocol header and raw argument bytes, which may be cut
  // short or empty. The sequence id is fixed at 7, and the reply tests below expect it back.
  static std::string call(const std::string& name, const std::string& args) {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol p(buffer);
    p.writeMessageBegin(name, apache::thrift::protocol::T_CALL, 7);
    return buffer->getBufferAsString() + args;
  }
};

TEST_F(RawBodyTest, GarbageAndTruncatedCallsAnswer400) {
  LoginParam p;
  p.user = "alice";
  p.pwd = imsdk::cryptPassword("secret");
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol proto(buffer);
  // The pargs form holds only a pointer to the parameter, so p must stay alive until write() has
  // run.
  APService_login_im_pargs args;
  args.param = &p;
  args.write(&proto);
  const std::string whole = buffer->getBufferAsString();

  // The first three bodies fail in the message header; three bytes are too few even for its
  // leading 32-bit word. The last two have a whole header and fail in the arguments: of the 9
  // bytes kept, 3 are the field header of the parameter and the other 6 end inside it.
  const std::string cases[] = {"", "hello, server", std::string(3, '\x80'),
                               call("login_im", whole.substr(0, 9)), call("login_im", "")};
  for (const std::string& body : cases) {
    auto res = post(body);
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, 400);
  }
  // The same header with all the argument bytes is accepted, which ties the earlier 400 answers to
  // the damage and not to the way the body is built.
  auto ok = post(call("login_im", whole));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(RawBodyTest, UnknownMethodGetsTheProcessorsExceptionReply) {
  // One zero byte is the stop marker of the binary protocol, so the arguments are a valid empty
  // struct and only the method name is wrong.
  auto res = post(call("noSuchCall", std::string(1, '\0')));
  ASSERT_TRUE(res);
  // The HTTP exchange succeeds; the failure travels inside the thrift reply.
  ASSERT_EQ(res->status, 200);
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  // By default the buffer only observes the bytes it is given, so res has to outlive the reading.
  // The cast is needed for the parameter type, and nothing is written through it.
  buffer->resetBuffer(reinterpret_cast<uint8_t*>(const_cast<char*>(res->body.data())),
                      static_cast<uint32_t>(res->body.size()));
  apache::thrift::protocol::TBinaryProtocol p(buffer);
  std::string name;
  apache::thrift::protocol::TMessageType type;
  int32_t seqid = 0;
  p.readMessageBegin(name, type, seqid);
  EXPECT_EQ(name, "noSuchCall");
  EXPECT_EQ(type, apache::thrift::protocol::T_EXCEPTION);
  EXPECT_EQ(seqid, 7);
  TApplicationException e;
  e.read(&p);
  EXPECT_EQ(e.getType(), TApplicationException::UNKNOWN_METHOD);
  EXPECT_EQ(std::string(e.what()), "Invalid method name: 'noSuchCall'");
}

// Read by hand: a plain client would try to allocate the whole list.
TEST_F(RawBodyTest, HugeListReplyAnnouncesTheListAndEnds) {
  callRule rule;
  rule.fault = callFault::hugeList;
  // Field 4 of the getBuddy result is the contact list; the id read back below must match it.
  rule.listField = 4;
  server.script().set("getBuddy", rule);
  // The arguments carry no ticket, yet the scripted reply reports code 0, so the fault takes the
  // place of the session check.
  auto res = post(call("getBuddy", std::string(1, '\0')));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  buffer->resetBuffer(reinterpret_cast<uint8_t*>(const_cast<char*>(res->body.data())),
                      static_cast<uint32_t>(res->body.size()));
  apache::thrift::protocol::TBinaryProtocol p(buffer);
  std::string name;
  apache::thrift::protocol::TMessageType type;
  apache::thrift::protocol::TType fieldType;
  int32_t seqid = 0;
  int16_t id = -1;
  p.readMessageBegin(name, type, seqid);
  EXPECT_EQ(type, apache::thrift::protocol::T_REPLY);
  EXPECT_EQ(seqid, 7);
  // Struct begins and field ends take no bytes in the binary protocol, so the calls that end a
  // field can be left out of this reading.
  p.readStructBegin(name);
  p.readFieldBegin(name, fieldType, id);
  // Thrift puts a method's return value in field 0 of the reply struct, so the result itself
  // starts one level down.
  EXPECT_EQ(id, 0);
  p.readStructBegin(name);
  p.readFieldBegin(name, fieldType, id);
  int32_t code = -1;
  p.readI32(code);
  EXPECT_EQ(code, 0);
  p.readFieldBegin(name, fieldType, id);
  EXPECT_EQ(fieldType, apache::thrift::protocol::T_LIST);
  EXPECT_EQ(id, 4);
  int8_t elementType = 0;  // the list head by hand: the library would check the size
  int32_t announced = 0;
  p.readByte(elementType);
  p.readI32(announced);
  EXPECT_EQ(elementType, apache::thrift::protocol::T_STRUCT);
  // The largest signed 32-bit count, 2147483647 elements, announced by a list head of five bytes:
  // one for the element type and four for the size.
  EXPECT_EQ(announced, 0x7FFFFFFF);
  // The reply ends right after the list head, with no element and no stop marker, so a reader that
  // trusts the count runs out of data.
  EXPECT_EQ(buffer->available_read(), 0u);
}

TEST_F(LocalServerTest, BareConnectAndCloseProbesAreAccepted) {
  for (int i = 0; i < 3; ++i) {
    // A plain TCP socket: it connects and closes without sending a TLS handshake, so the server
    // sees the stream end where it expects a greeting.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(server.servicePort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ::close(fd);
  }
  {
    rawServiceClient handshakeOnly(
        server.servicePort());  // TCP open, closed before any request
  }
  // An ordinary sign-in after the probes shows that the endpoint still accepts connections.
  rawServiceClient client(server.servicePort());
  LoginResult r;
  client.login("alice", "secret", &r);
  EXPECT_EQ(r.code, 0);
}

// ---- Certificates and stopping ----

// The threads of the process. A runtime may start threads of its own with
// the first thread a process makes (a sanitizer's background thread), so a
// case that compares counts first makes one thread with startRuntimeThreads.
int threadCount() {
  int n = 0;
  // Linux lists each thread of the process as a directory named by its number, so skipping names
  // that begin with a dot leaves out the two standard entries. If the directory cannot be opened,
  // the result is 0.
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n;
}

void startRuntimeThreads() {
  std::thread([] {}).join();
}

TEST(LocalServerCertificates, ClientsTrustingTheDevelopmentAuthorityAcceptOnlyItsChains) {
  struct certCase {
    const char* cert;
    const char* key;
    bool accepted;
  };
  const certCase cases[] = {{"server.pem", "server.key", true},
                            {"inter-chain.pem", "inter-leaf.key", true},
                            {"other-leaf.pem", "other-leaf.key", false},
                            {"expired.pem", "expired.key", false}};
  for (const certCase& c : cases) {
    localServerOptions options;
    options.certFile = std::string(IMTEST_CERT_DIR) + "/" + c.cert;
    options.keyFile = std::string(IMTEST_CERT_DIR) + "/" + c.key;
    localServer server(options);
    // The server must start with all four certificates, including those a client refuses:
    // acceptance is decided by the client during the handshake.
    ASSERT_TRUE(server.start()) << c.cert;
    server.addAccount("alice", "secret");
    bool accepted = true;
    // The try block covers both making the client and signing in, so it does not matter which of
    // the two reports the failed handshake.
    try {
      rawServiceClient client(server.servicePort());
      client.login("alice", "secret");
    } catch (const TException&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.cert;
  }
}

TEST(LocalServerCertificates, SwitchingTheCertificateKeepsThePortsAndTheState) {
  localServer server;
  ASSERT_TRUE(server.start());
  server.addAccount("alice", "secret");
  const int port = server.servicePort();
  const int pushPort = server.pushPort();
  // This connection stays open across the switch, so that the test can see it being cut.
  rawServiceClient before(port);
  const SessionTicket st = before.login("alice", "secret");

  const std::string dir = IMTEST_CERT_DIR;
  ASSERT_TRUE(server.switchCertificate(dir + "/other-leaf.pem", dir + "/other-leaf.key"));
  EXPECT_EQ(server.servicePort(), port);
  EXPECT_EQ(server.pushPort(), pushPort);
  CommonDataResult key;
  EXPECT_THROW(before->getClientKey(key, st), TException);  // the old connection was cut
  rawServiceClient foreign(port);
  EXPECT_THROW(foreign->getClientKey(key, st),
               TException);  // the new certificate is not trusted
  rawServiceClient trusting(port, dir + "/other-ca.pem");
  // The ticket was issued before the switch and still works, because sessions live in the server's
  // state and not in the endpoints that were restarted.
  trusting->getClientKey(key, st);
  EXPECT_EQ(key.code, 0);  // same session

  ASSERT_TRUE(server.switchCertificate(dir + "/server.pem", dir + "/server.key"));
  rawServiceClient after(port);
  after->getClientKey(key, st);
  EXPECT_EQ(key.code, 0);
  // With files that do not load, the service endpoint fails to start again and both TLS endpoints
  // are left down, so the port reads -1.
  EXPECT_FALSE(server.switchCertificate(dir + "/missing.pem", dir + "/missing.key"));
  EXPECT_EQ(server.servicePort(), -1);
}

TEST(LocalServerLifecycle, StartFailsCleanlyWithAMissingCertificate) {
  localServerOptions options;
  options.certFile = "/nonexistent.pem";
  localServer server(options);
  EXPECT_FALSE(server.start());
  EXPECT_EQ(server.servicePort(), -1);
  // The service endpoint fails first, so the pre-login endpoint is never started, and the cleanup
  // in start() leaves no port bound.
  EXPECT_EQ(server.preLoginPort(), -1);
}

TEST(LocalServerLifecycle, StopCutsIdleAndDelayedConnectionsAndLeavesNoThread) {
  startRuntimeThreads();
  // The baseline is taken before the server exists, so the threads it starts must be gone again
  // for the counts to match.
  const int before = threadCount();
  auto server = std::make_unique<localServer>();
  ASSERT_TRUE(server->start());
  server->addAccount("alice", "secret");
  const int port = server->servicePort();
  rawServiceClient idle(port);
  idle.login("alice", "secret");  // stays open in keep-alive

  // The delay of 60 seconds is far longer than the 20 allowed below, so a stop that waited for it
  // to run out would fail the time check.
  server->script().delay("getServerTime", 60000);
  std::thread delayed([port] {
    rawServiceClient client(port);
    CommonDataResult r;
    EXPECT_THROW(client->getServerTime(r), TException);
  });
  // Waits until the call has reached the server; otherwise stop() could run first, and the delayed
  // answer would not be tested.
  ASSERT_TRUE(server->log().waitFor("getServerTime", 1, 10000));

  const auto started = std::chrono::steady_clock::now();
  server->stop();
  // Joined before the threads are counted, since the client's own thread would otherwise add one
  // to the total.
  delayed.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(20));  // guards against a hang
  EXPECT_EQ(server->servicePort(), -1);
  EXPECT_EQ(threadCount(), before);

  // The port is free: a server can bind it again.
  httpEndpoint again("", "", 1);
  // Asks for the old port by number rather than 0, so the start succeeds only if the stopped
  // server has given it up.
  EXPECT_TRUE(again.start(port));
  again.stop();
}

TEST(LocalServerLifecycle, RestartServesAgain) {
  localServer server;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(server.start());
    // Accounts outlive stop(), so each round adds a login of its own, alice0 and then alice1.
    server.addAccount("alice" + std::to_string(round), "secret");
    // The port is read anew in each round, because start() lets the system pick one, unlike
    // restart(), which asks for the earlier ports.
    rawServiceClient client(server.servicePort());
    LoginResult r;
    client.login("alice" + std::to_string(round), "secret", &r);
    EXPECT_EQ(r.code, 0);
    server.stop();
  }
}

}  // namespace
}  // namespace imtest
