// Files and images end to end: a client of the C interface signs in at the
// local access server, whose pre-login names its file endpoint, and moves
// files through it; a transfer still running when its user's session ends
// and the next user's begins belongs to the ended session. A transfer on
// the slowed endpoint ends promptly when the client stops, when the host
// cancels it and when the session ends: the engine resets its connection,
// the endpoint sees the end, and no upload completes. The stop cases print
// how long uninitClient took and how many bytes the endpoint still read or
// wrote after it returned (for an upload, what its receive buffer already
// held); they assert only a hang bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "APNotify.h"
#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/sdkClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/DataMgr.h"
#include "support/fileEndpointOf.h"
#include "support/fileServer.h"
#include "support/loginWorld.h"
#include "support/otherAccount.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

imtest::fileServer& worldFiles() {
  static imtest::fileServer files;
  return files;
}

// Plugs the file endpoint into the world's server and (re)starts it, so the
// pre-login names it whichever environment ran first.
class FileEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    worldServer().setFileEndpoint(
        std::make_unique<imtest::fileEndpointOf<imtest::fileServer>>(worldFiles()));
    ASSERT_TRUE(worldServer().start());
  }
};

::testing::Environment* const kFiles =
    ::testing::AddGlobalTestEnvironment(new FileEnvironment);

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until f's host has received everything posted to it so far (the
// fence it receives, 92, is the test's own).
bool deliveredTo(loginFlow& f) {
  const size_t fences = f.host.count(logic_cmd_wakeUpfinish);
  f.client->getDispatchMgr()->sendtoReponse(logic_cmd_wakeUpfinish, nullptr, 0, false, 0);
  return f.host.waitFor(logic_cmd_wakeUpfinish, fences + 1);
}

class fileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { worldFiles().clearUploads(); }
  void TearDown() override {
    worldFiles().setRate(0);
    clockOffset::reset();
  }

  // A worker channel of the flow's client stands still, or goes on.
  void pause(const char* channel, bool on) {
    dispatchMgr* d = static_cast<sdkClient*>(flow.client)->dispatcher();
    const int id = d->regMsgchannle(channel, nullptr, nullptr, 0);
    ASSERT_GE(id, 0);
    d->pauseChannel(id, on);
  }
  // Signs in another account than the flow's on the flow's client, the
  // login sent without waiting, so that its answer reaches the host's
  // callback in order with the others: the code of that answer.
  int signInAnother(long long localID, const std::string& suffix) {
    const std::string other = flow.login_ + suffix;
    worldServer().addAccount(other, kPassword);
    imsdk::req_LoginParamBean req = flow.request(localID);
    req.user = other;
    const size_t logins = flow.host.count(logic_cmd_login);
    flow.post(logic_cmd_login, req, sizeof(req));
    if (!flow.host.waitFor(logic_cmd_login, logins + 1)) return -1;
    return flow.host.of(logic_cmd_login).back().code;
  }
  // Waits until the host has received everything posted to it so far.
  bool delivered() { return deliveredTo(flow); }
  // The file rows of msgID in the signed-in user's files.
  std::vector<st_dbFileInfoBean> fileRows(int64 msgID) { return fileRows(flow, msgID); }
  static std::vector<st_dbFileInfoBean> fileRows(loginFlow& f, int64 msgID) {
    std::vector<st_dbFileInfoBean> rows;
    std::vector<int64> ids{msgID};
    f.logic()->getCacheMgr()->withStore(
        eFileInfo, 0, [&](DataStore& s) { return s.request(eGetDatas, &rows, &ids); });
    return rows;
  }

  loginFlow flow;
  dbtest::TempDir dir;
};

TEST_F(fileEndToEnd, fileEndToEndDownloadBeforeSignIn) {
  worldFiles().putFile("/pub/notice.txt", "notice");
  req_downloadFile req;
  req.localID = 3;
  req.remotePath = worldFiles().baseUrl() + "/pub/notice.txt";
  req.localPath = dir.file("notice.txt");
  resp_commonResult resp;
  resp.code = 12345;
  ASSERT_GT(sendRequest(flow.id, logic_cmd_downloadFile, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(readAll(dir.file("notice.txt")), "notice");
}

TEST_F(fileEndToEnd, fileEndToEndSendAndReceiveAfterSignIn) {
  ASSERT_EQ(flow.login(1).code, 0);
  std::string source = dir.file("hello.txt");
  {
    std::ofstream out(source, std::ios::binary);
    out << "hello through the engine";
  }
  clockOffset::advance(1000);
  req_sendFiles send;
  send.localID = 5;
  send.targetID = 100042;
  st_sendFile file;
  file.localPath = source;
  send._vt.push_back(file);
  resp_sendFiles sent;
  sent.code = 12345;
  ASSERT_GT(sendRequest(flow.id, logic_cmd_sendFiles, &send, sizeof(send), &sent), 0);
  EXPECT_EQ(sent.code, 0);
  ASSERT_EQ(sent.jsonVt.size(), 1u);
  auto uploads = worldFiles().uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].params["servicetype"], "prichatimg");
  EXPECT_EQ(uploads[0].bytes, "hello through the engine");

  worldFiles().putFile("/chat/pic.png", "picture");
  clockOffset::advance(1000);
  req_recvImg img;
  img.localID = 6;
  img.targetID = 100042;
  img.msgID = 9001;
  img.rPath = "chat/pic.png";
  resp_recvImg got;
  got.code = 12345;
  ASSERT_GT(sendRequest(flow.id, logic_cmd_recvImg, &img, sizeof(img), &got), 0);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.imgName, "pic.png");
  std::string imageFolder = flow.logic()->getPath(user_imgPath);
  EXPECT_EQ(readAll(imageFolder + "pic.png"), "picture");
}

// One step of a host: what reaches its callback from now until the step's
// end, each number (below 160: the engine's) either the answer of the
// step's command or an event the command catalogue names for that command
// or for what the engine does by itself (the server's notifications, the
// push channel's own changes, the images it fetches).
class hostStep {
 public:
  hostStep(loginFlow& f, unsigned short cmd)
      : m_f(f), m_cmd(cmd), m_from(f.host.got().size()) {}
  // The numbers that reached the host since the step began that neither
  // its command nor the engine by itself explains; empty when all are.
  std::vector<unsigned short> unexplained() {
    std::vector<unsigned short> out;
    if (!deliveredTo(m_f)) return {logic_cmd_wakeUpfinish};
    const std::vector<hostEvent> got = m_f.host.got();
    for (size_t i = m_from; i < got.size(); ++i) {
      const unsigned short n = got[i].cmd;
      if (n >= logic_cmd_max || n == logic_cmd_wakeUpfinish) continue;
      if (n == cmdAnsweredAs(m_cmd) || cmdCausesEvent(m_cmd, n)) continue;
      if (cmdCausesEvent(ev_push, n) || cmdCausesEvent(ev_channel, n) ||
          cmdCausesEvent(ev_images, n))
        continue;
      out.push_back(n);
    }
    return out;
  }

 private:
  loginFlow& m_f;
  const unsigned short m_cmd;
  const size_t m_from;
};

// The example of the command reference (docs/commands.md, "A file from one
// user to another"), step by step through the C interface: alice uploads a
// file for bob (37), sends him its description as a file message under the
// upload's localID (19), so that her device's file row follows the message;
// bob receives the message (39) and downloads the file from the address it
// names (118), then as the message's file (38) from its path below the
// login's download address, which records it for the message on his device.
// Whatever else reaches a host during a step is an event the command
// catalogue names for the step's command or for the engine by itself.
TEST_F(fileEndToEnd, fileEndToEndAFileGoesFromOneUserToAnother) {
  loginFlow bob;
  for (loginFlow* user : {&flow, &bob}) {
    hostStep login(*user, logic_cmd_login);
    ASSERT_EQ(user->login(1).code, 0);
    // The synchronisation ends with the push channel up.
    ASSERT_TRUE(user->host.waitFor(logic_cmd_netNotifyer, 1));
    EXPECT_EQ(login.unexplained(), std::vector<unsigned short>());
  }
  const std::string content = "a file from alice to bob";
  const std::string source = dir.file("for-bob.txt");
  std::ofstream(source, std::ios::binary) << content;
  clockOffset::advance(1000);

  // alice: the upload, answered with the file's description.
  hostStep upload(flow, logic_cmd_sendFiles);
  req_sendFiles up;
  up.localID = 31;
  up.targetID = bob.user;
  st_sendFile file;
  file.fileSign = 1;
  file.localPath = source;
  up._vt.push_back(file);
  flow.post(logic_cmd_sendFiles, up, sizeof(up));
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_sendFiles, 1, 30000));
  const hostEvent uploaded = flow.host.of(logic_cmd_sendFiles).front();
  EXPECT_EQ(uploaded.code, 0);
  EXPECT_EQ(uploaded.localID, 31);
  const nlohmann::json described = nlohmann::json::parse(uploaded.text, nullptr, false);
  ASSERT_TRUE(described.is_object()) << uploaded.text;
  const nlohmann::json& entry = described["files"][0];
  EXPECT_EQ(entry.value("filename", ""), "for-bob.txt");
  EXPECT_EQ(entry.value("filesize", 0), static_cast<int>(content.size()));
  const std::string url = entry.value("url", "");
  ASSERT_FALSE(url.empty());
  // Written before the answer went out: the file's message may follow at
  // once.
  EXPECT_EQ(fileRows(31).size(), 1u);
  EXPECT_EQ(upload.unexplained(), std::vector<unsigned short>());

  // alice: the file message, with the upload's localID and description.
  hostStep send(flow, logic_cmd_sendMessage);
  req_sendMessage message;
  message.localID = 31;
  message.targetID = bob.user;
  message.messageType = MSG_FILE;
  message.message = uploaded.text;
  flow.post(logic_cmd_sendMessage, message, sizeof(message));
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_sendMessage, 1));
  const hostEvent sent = flow.host.of(logic_cmd_sendMessage).front();
  EXPECT_EQ(sent.code, 0);
  EXPECT_EQ(sent.localID, 31);
  ASSERT_NE(sent.messageID, 0);
  // (Renumbered once the answer is out.)
  EXPECT_TRUE(imtest::waitUntil([&] { return fileRows(sent.messageID).size() == 1; }))
      << "the file row follows the message";
  EXPECT_TRUE(fileRows(31).empty());
  EXPECT_EQ(send.unexplained(), std::vector<unsigned short>());

  // bob: the message, pushed.
  hostStep push(bob, ev_push);
  ASSERT_TRUE(bob.host.waitFor(logic_cmd_msgStore, 1));
  const hostEvent received = bob.host.of(logic_cmd_msgStore).front();
  EXPECT_EQ(received.messageID, sent.messageID);
  EXPECT_EQ(received.userid, flow.user);
  EXPECT_EQ(received.targetID, flow.user);
  EXPECT_EQ(received.messageType, MSG_FILE);
  EXPECT_EQ(received.text, uploaded.text);
  EXPECT_EQ(push.unexplained(), std::vector<unsigned short>());

  // bob: the file from the address the description names.
  hostStep download(bob, logic_cmd_downloadFile);
  req_downloadFile down;
  down.localID = 41;
  down.remotePath = url;
  down.localPath = dir.file("from-alice.txt");
  bob.post(logic_cmd_downloadFile, down, sizeof(down));
  ASSERT_TRUE(bob.host.waitFor(logic_cmd_downloadFile, 1, 30000));
  EXPECT_EQ(bob.host.of(logic_cmd_downloadFile).front().code, 0);
  EXPECT_EQ(bob.host.of(logic_cmd_downloadFile).front().localID, 41);
  EXPECT_EQ(readAll(down.localPath), content);
  EXPECT_EQ(download.unexplained(), std::vector<unsigned short>());

  // bob: the same file as the message's, its path below the download
  // address (the local server's addresses name that address first).
  hostStep receive(bob, logic_cmd_recvFiles);
  const std::string downloads = worldFiles().baseUrl() + "/";
  ASSERT_EQ(url.compare(0, downloads.size(), downloads), 0) << url;
  req_recvFiles recv;
  recv.localID = 42;
  recv.msgID = received.messageID;
  recv.targetID = received.targetID;
  recv.fromID = received.userid;
  recv.fileName = entry.value("filename", "");
  recv.remotePath = url.substr(downloads.size());
  recv.localPath = dir.file("from-alice-38.txt");
  bob.post(logic_cmd_recvFiles, recv, sizeof(recv));
  ASSERT_TRUE(bob.host.waitFor(logic_cmd_recvFiles, 1, 30000));
  EXPECT_EQ(bob.host.of(logic_cmd_recvFiles).front().code, 0);
  EXPECT_EQ(readAll(recv.localPath), content);
  EXPECT_TRUE(
      imtest::waitUntil([&] { return fileRows(bob, received.messageID).size() == 1; }));
  EXPECT_EQ(receive.unexplained(), std::vector<unsigned short>());

  hostStep logout(bob, logic_cmd_logout);
  EXPECT_EQ(bob.logout(), 0);
  EXPECT_EQ(logout.unexplained(), std::vector<unsigned short>());
}

// One transfer of the first user, slowed at the file endpoint, and the
// command that starts it.
struct slowTransfer {
  const char* name;
  unsigned short answer;   // the number it is answered as
  const char* handlerEnd;  // the log line of its handler's end
  void (*start)(loginFlow& flow, const std::string& folder, long long localID, int64 msgID);
};

const size_t kSlowBytes = 256 * 1024;
// The upload is far larger than what the loopback buffers hold, so that
// it cannot have reached the endpoint whole when its session ends.
const size_t kSlowUploadBytes = 32 * 1024 * 1024;

const slowTransfer kSlowTransfers[] = {
    {"upload", logic_cmd_sendFiles, "other_sendFiles===>END",
     [](loginFlow& flow, const std::string& folder, long long localID, int64) {
       const std::string source = folder + "/slow-up.bin";
       {
         std::ofstream out(source, std::ios::binary);
         out << std::string(kSlowUploadBytes, 'u');
       }
       req_sendFiles send;
       send.localID = localID;
       send.targetID = 100042;
       st_sendFile file;
       file.localPath = source;
       send._vt.push_back(file);
       flow.post(logic_cmd_sendFiles, send, sizeof(send));
     }},
    {"download", logic_cmd_recvFiles, "other_recvFiles===>END",
     [](loginFlow& flow, const std::string& folder, long long localID, int64 msgID) {
       worldFiles().putFile("/slow/down.bin", std::string(kSlowBytes, 'd'));
       req_recvFiles recv;
       recv.localID = localID;
       recv.msgID = msgID;
       recv.targetID = 100042;
       recv.fromID = 100042;
       recv.fileName = "down.bin";
       recv.remotePath = "slow/down.bin";
       recv.localPath = folder + "/slow-down.bin";
       flow.post(logic_cmd_recvFiles, recv, sizeof(recv));
     }},
};

// The first user's transfer is still running when she logs out and another
// user signs in: it is answered once, as cancelled, before the next user's
// login answer, and what it writes when it ends reaches none of the next
// user's files (whether the logout's abort comes before the handler's write
// or the write is refused depends on the schedule). The logout ends an upload
// at the endpoint too: even with the endpoint at full speed again, the
// endpoint sees its connection end, the upload never completes, and its
// handler, cut short, writes nothing.
TEST_F(fileEndToEnd, fileEndToEndATransferOfAnEndedSessionNeitherAnswersNorWritesInTheNext) {
  for (const slowTransfer& t : kSlowTransfers) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(flow.login(1).code, 0);
    ASSERT_TRUE(flow.waitSynced());
    const long long localID = 50;
    const int64 msgID = 9050;
    const size_t ends = flow.logged(t.handlerEnd);
    worldFiles().clearUploads();
    const size_t readBefore = worldFiles().uploadBytesRead();
    worldFiles().setRate(16 * 1024);
    const int requests = worldFiles().requestCount();
    t.start(flow, dir.path(), localID, msgID);
    ASSERT_TRUE(imtest::waitUntil([&] { return worldFiles().requestCount() > requests; }));

    EXPECT_EQ(flow.logout(), 0);
    ASSERT_EQ(signInAnother(2, t.name), 0);
    worldFiles().setRate(0);
    ASSERT_TRUE(flow.waitLogged(t.handlerEnd, ends + 1, 30000));
    ASSERT_TRUE(delivered());
    if (t.answer == logic_cmd_sendFiles) {
      ASSERT_TRUE(imtest::waitUntil([] { return worldFiles().transfersUnderWay() == 0; }));
      EXPECT_LT(worldFiles().uploadBytesRead() - readBefore, kSlowUploadBytes);
      EXPECT_TRUE(worldFiles().uploads().empty());
    }

    const std::vector<hostEvent> got = flow.host.got();
    size_t nextLogin = got.size();
    std::vector<size_t> answers;
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i].cmd == logic_cmd_login && got[i].localID == 2) nextLogin = i;
      if (got[i].cmd == t.answer && got[i].localID == localID) answers.push_back(i);
    }
    ASSERT_LT(nextLogin, got.size());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_LT(answers[0], nextLogin);
    EXPECT_EQ(got[answers[0]].code, static_cast<int>(err_sdk_cancle));
    EXPECT_TRUE(fileRows(t.answer == logic_cmd_sendFiles ? localID : msgID).empty());

    EXPECT_EQ(flow.logout(), 0);
    flow.restartClient();
  }
}

// A plain download sent while nobody is signed in belongs to no session:
// still queued when a user signs in, it runs then.
TEST_F(fileEndToEnd, fileEndToEndADownloadQueuedSignedOutRunsAfterASignIn) {
  worldFiles().putFile("/pub/queued.txt", "queued notice");
  pause("other", true);
  req_downloadFile req;
  req.localID = 9;
  req.remotePath = worldFiles().baseUrl() + "/pub/queued.txt";
  req.localPath = dir.file("queued.txt");
  flow.post(logic_cmd_downloadFile, req, sizeof(req));
  // (The login queues behind it on the "request" channel: the download
  // was handed to "other" while nobody was signed in.)
  ASSERT_EQ(flow.login(1).code, 0);
  pause("other", false);
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_downloadFile, 1));
  const hostEvent answer = flow.host.of(logic_cmd_downloadFile).front();
  EXPECT_EQ(answer.localID, 9);
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(readAll(dir.file("queued.txt")), "queued notice");
}

// A command refused at the C interface (sent without its record) and a
// synchronous call of the same command, both with localID 0, on two
// threads: each caller gets its own answer. Two synchronous callers each
// learn of their own refusal; an asynchronous caller's refusal goes to the
// host's callback, not to the synchronous call that waits meanwhile for its
// slowed download.
TEST_F(fileEndToEnd, fileEndToEndARefusalReleasesOnlyItsOwnCaller) {
  worldFiles().putFile("/pub/slow.bin", std::string(64 * 1024, 's'));
  struct other {
    const char* name;
    bool sync;  // the refused caller waits for its answer
  };
  const other others[] = {{"synchronous", true}, {"asynchronous", false}};
  for (const other& o : others) {
    SCOPED_TRACE(o.name);
    const size_t refusals = flow.host.count(logic_cmd_downloadFile);
    worldFiles().setRate(32 * 1024);
    const int requests = worldFiles().requestCount();
    req_downloadFile req;
    req.localID = 0;
    req.remotePath = worldFiles().baseUrl() + "/pub/slow.bin";
    req.localPath = dir.file(std::string("slow-") + o.name + ".bin");
    resp_commonResult mine;
    mine.code = 12345;
    clockOffset::advance(1000);  // past the command's minimum interval
    std::thread waiting([&] {
      EXPECT_GT(sendRequest(flow.id, logic_cmd_downloadFile, &req, sizeof(req), &mine), 0);
    });
    ASSERT_TRUE(imtest::waitUntil([&] { return worldFiles().requestCount() > requests; }));
    resp_commonResult refused;
    refused.code = 12345;
    std::thread refusedCaller([&] {
      sendRequest(flow.id, logic_cmd_downloadFile, nullptr, 0, o.sync ? &refused : nullptr);
    });
    refusedCaller.join();
    if (o.sync) {
      EXPECT_EQ(refused.code, static_cast<int>(err_sdk_param));
    } else {
      ASSERT_TRUE(flow.host.waitFor(logic_cmd_downloadFile, refusals + 1));
      EXPECT_EQ(flow.host.of(logic_cmd_downloadFile).back().code,
                static_cast<int>(err_sdk_param));
    }
    worldFiles().setRate(0);
    waiting.join();
    EXPECT_EQ(mine.code, 0);
    EXPECT_EQ(readAll(req.localPath), std::string(64 * 1024, 's'));
    ASSERT_TRUE(delivered());
    EXPECT_EQ(flow.host.count(logic_cmd_downloadFile), refusals + (o.sync ? 0 : 1));
  }
}

// ---- a callback that waits for the host's lock ---------------------------------------

// Sends cmd with req synchronously from a thread of its own; true when the
// answer came within a hang check far above the answer's own time (the
// answer's code stays 12345 when none came).
template <typename Request, typename Answer>
bool answeredInTime(int id, unsigned short cmd, Request& req, Answer& answer) {
  answer.code = 12345;
  std::future<void> call = std::async(
      std::launch::async, [&] { sendRequest(id, cmd, &req, sizeof(req), &answer); });
  return call.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// The host's pattern: a host thread holds a lock of its own across
// synchronous calls while its callback waits for that lock, and the server
// pushes more than the host's ring holds meanwhile. The answers of a user
// lookup and of a file send reach the caller while the callback still
// waits (no worker waits for the host's ring: what it cannot take waits in
// its overflow); once the callback goes on, every pushed message reaches it
// once, in order.
TEST_F(fileEndToEnd, fileEndToEndSynchronousCallsAreAnsweredWhileTheCallbackWaits) {
  const int kPushed = 1300;
  const int64 peer = worldServer().addAccount(flow.login_ + "-peer", kPassword);
  ASSERT_EQ(flow.login(1).code, 0);
  ASSERT_TRUE(flow.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !flow.logic()->isUpdateData(); }));
  const int64 session = flow.sessionID();
  imtest::pushHub& hub = worldServer().hub();
  const std::string source = dir.file("outbox.txt");
  {
    std::ofstream out(source, std::ios::binary);
    out << "sent while the callback waits";
  }
  heldHost held(flow.host);
  const size_t deliveredBefore = flow.host.got().size();
  std::vector<int64> pushed;
  for (int i = 0; i < kPushed; ++i) {
    pushed.push_back(20000 + i);
    worldServer().push(flow.user, "notifySendMessage",
                       &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                       textMessage(peer, flow.user, pushed.back()));
  }
  // The server has handed over every message, and the host's ring is full.
  ASSERT_TRUE(imtest::waitUntil(
      [&] { return hub.pending(session, hub.lastCursor(session)) == 0; }, 120000));
  ASSERT_TRUE(imtest::waitUntil(
      [&] {
        return storedMessage(flow, peer, pushed.back()) || flow.logged("waits for a slot");
      },
      120000));

  // A message sent without waiting, whose answer meets the full ring.
  clockOffset::advance(1000);
  req_sendMessage text;
  text.localID = 40;
  text.targetID = peer;
  text.message = "{\"text\":\"hello\"}";
  text.messageType = MSG_TEXT;
  flow.post(logic_cmd_sendMessage, text, sizeof(text));
  req_getUserFromID lookup;
  lookup.localID = 41;
  lookup.userid = peer;
  resp_getUserFromID userAnswer;
  ASSERT_TRUE(answeredInTime(flow.id, logic_cmd_getUser, lookup, userAnswer));
  EXPECT_EQ(userAnswer.code, 0);
  EXPECT_EQ(userAnswer.localID, 41);
  EXPECT_EQ(userAnswer.user.userID, peer);
  clockOffset::advance(1000);
  req_sendFiles send;
  send.localID = 42;
  send.targetID = peer;
  st_sendFile one;
  one.localPath = source;
  send._vt.push_back(one);
  resp_sendFiles fileAnswer;
  ASSERT_TRUE(answeredInTime(flow.id, logic_cmd_sendFiles, send, fileAnswer));
  EXPECT_EQ(fileAnswer.code, 0);
  EXPECT_EQ(fileAnswer.localID, 42);
  // Both came while the callback still waited on its first delivery.
  EXPECT_LE(flow.host.got().size(), deliveredBefore + 1);

  flow.host.letGo();
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_msgStore, kPushed, 120000));
  ASSERT_TRUE(delivered());
  std::vector<int64> toHost;
  for (const hostEvent& e : flow.host.of(logic_cmd_msgStore))
    if (e.messageID >= pushed.front()) toHost.push_back(e.messageID);
  EXPECT_EQ(toHost, pushed);  // each once, in order
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_sendMessage, 1));
  EXPECT_EQ(flow.host.of(logic_cmd_sendMessage).size(), 1u);
  EXPECT_EQ(flow.host.of(logic_cmd_getUser).size(), 0u);
  EXPECT_EQ(flow.host.of(logic_cmd_sendFiles).size(), 0u);
}

// ---- stops and cancels of transfers ------------------------------------------------

// A file that takes about 32 s on the slowed endpoint. What already sits
// in the endpoint's receive buffer when a transfer is cut (a few MB on the
// loopback) is still read at this rate, so it must drain well within the
// wait for the endpoint's end.
const size_t kBigFile = 32 * 1024 * 1024;
const size_t kSlowRate = 1024 * 1024;
// A hang check only, far above the 2 s bound of a stop.
const long long kHangMs = 10000;

class transferStops : public fileEndToEnd {
 protected:
  void SetUp() override {
    fileEndToEnd::SetUp();
    worldFiles().setRate(kSlowRate);
    m_readBefore = worldFiles().uploadBytesRead();
    m_sentBefore = worldFiles().bodyBytesSent();
  }

  std::string bigFile() {
    std::string path = dir.file("big.bin");
    std::ofstream out(path, std::ios::binary);
    out << std::string(kBigFile, 'b');
    return path;
  }
  // Posts 37 with the big file, and waits until its bytes arrive.
  void startUpload(long long localID) {
    req_sendFiles send;
    send.localID = localID;
    send.targetID = 100042;
    st_sendFile file;
    file.localPath = bigFile();
    send._vt.push_back(file);
    const size_t before = uploaded();
    flow.post(logic_cmd_sendFiles, send, sizeof(send));
    ASSERT_TRUE(imtest::waitUntil([&] { return uploaded() > before; }));
  }
  // Posts 118 for the big file, and waits until its bytes leave.
  void startDownload(long long localID) {
    worldFiles().putFile("/pub/big.bin", std::string(kBigFile, 'd'));
    req_downloadFile req;
    req.localID = localID;
    req.remotePath = worldFiles().baseUrl() + "/pub/big.bin";
    req.localPath = dir.file("big.tmp");
    const size_t before = downloaded();
    flow.post(logic_cmd_downloadFile, req, sizeof(req));
    ASSERT_TRUE(imtest::waitUntil([&] { return downloaded() > before; }));
  }
  // Waits until the endpoint is done with every transfer (it saw the
  // connection end).
  static bool endpointIdle() {
    return imtest::waitUntil([] { return worldFiles().transfersUnderWay() == 0; });
  }
  // Frees the client; how long uninitClient took.
  long long stopMs() {
    auto began = std::chrono::steady_clock::now();
    flow.stopClient();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - began)
        .count();
  }
  // Bytes of uploads that arrived, and of downloads that left, in this test.
  size_t uploaded() const { return worldFiles().uploadBytesRead() - m_readBefore; }
  size_t downloaded() const { return worldFiles().bodyBytesSent() - m_sentBefore; }
  // The host's answer of cmd carries code.
  bool answered(unsigned short cmd, int code) {
    if (!flow.host.waitFor(cmd, 1)) return false;
    std::vector<hostEvent> got = flow.host.of(cmd);
    return got.size() == 1 && got[0].code == code;
  }

 private:
  size_t m_readBefore = 0;
  size_t m_sentBefore = 0;
};

// What moved is counted at the endpoint: the bytes that arrived (upload) or
// left (download) once uninitClient returned, and once the endpoint saw the
// connection end.
TEST_F(transferStops, StopDuringAnUploadEndsIt) {
  ASSERT_EQ(flow.login(1).code, 0);
  startUpload(11);
  const long long took = stopMs();
  const size_t atStop = uploaded();
  ASSERT_TRUE(endpointIdle());
  const size_t atEnd = uploaded();
  std::printf(
      "[ stop ] upload: uninitClient returned after %lld ms; %zu bytes arrived after\n", took,
      atEnd - atStop);
  EXPECT_LT(took, kHangMs);
  EXPECT_LT(atEnd, kBigFile);
  EXPECT_TRUE(worldFiles().uploads().empty());
}

TEST_F(transferStops, StopDuringADownloadEndsIt) {
  startDownload(12);
  const long long took = stopMs();
  const size_t atStop = downloaded();
  ASSERT_TRUE(endpointIdle());
  const size_t atEnd = downloaded();
  std::printf("[ stop ] download: uninitClient returned after %lld ms; %zu bytes left after\n",
              took, atEnd - atStop);
  EXPECT_LT(took, kHangMs);
  EXPECT_LT(atEnd, kBigFile);
  EXPECT_FALSE(std::ifstream(dir.file("big.tmp")).good());
}

// 105 names the transfer by its command and local id: it answers 0, and the
// transfer answers err_sdk_cancle.
TEST_F(transferStops, CancelStopsAnUploadAndADownload) {
  ASSERT_EQ(flow.login(1).code, 0);
  struct Case {
    const char* name;
    unsigned short cmd;
  };
  const Case cases[] = {{"upload", logic_cmd_sendFiles}, {"download", logic_cmd_downloadFile}};
  long long localID = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++localID;
    if (c.cmd == logic_cmd_sendFiles) {
      startUpload(localID);
    } else {
      startDownload(localID);
    }
    req_cancleExec cancel;
    cancel.localID = 99;
    cancel.cmdLocalID = localID;
    cancel.cmdType = static_cast<int16>(c.cmd);
    resp_commonResult resp;
    resp.code = 12345;
    clockOffset::advance(1000);
    ASSERT_GT(sendRequest(flow.id, logic_cmd_cancleExec, &cancel, sizeof(cancel), &resp), 0);
    EXPECT_EQ(resp.code, 0);
    EXPECT_TRUE(answered(c.cmd, err_sdk_cancle));
    ASSERT_TRUE(endpointIdle());
  }
  EXPECT_LT(uploaded(), kBigFile);
  EXPECT_LT(downloaded(), kBigFile);
  EXPECT_TRUE(worldFiles().uploads().empty());
}

// One transfer command of each kind, with the files it needs: posted with
// localID.
struct transferCommand {
  const char* name;
  unsigned short cmd;
  void (*post)(loginFlow& flow, dbtest::TempDir& dir, long long localID);
};

std::string smallFile(dbtest::TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  std::ofstream out(path, std::ios::binary);
  out << "bytes of " << name;
  return path;
}

const transferCommand kTransferCommands[] = {
    {"sendFiles", logic_cmd_sendFiles,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID) {
       req_sendFiles send;
       send.localID = localID;
       send.targetID = 100042;
       st_sendFile file;
       file.localPath = smallFile(dir, "send.txt");
       send._vt.push_back(file);
       flow.post(logic_cmd_sendFiles, send, sizeof(send));
     }},
    {"recvFiles", logic_cmd_recvFiles,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID) {
       worldFiles().putFile("/cancel/recv.bin", "received");
       req_recvFiles recv;
       recv.localID = localID;
       recv.msgID = 9100 + localID;
       recv.targetID = 100042;
       recv.fromID = 100042;
       recv.fileName = "recv.bin";
       recv.remotePath = "cancel/recv.bin";
       recv.localPath = dir.file("recv.bin");
       flow.post(logic_cmd_recvFiles, recv, sizeof(recv));
     }},
    {"setHeadImg", logic_cmd_setHeadImg,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID) {
       req_setHeadImg head;
       head.localID = localID;
       head.thumb_path = smallFile(dir, "head-small.png");
       head.orgi_path = smallFile(dir, "head-large.png");
       flow.post(logic_cmd_setHeadImg, head, sizeof(head));
     }},
    {"sendImg", logic_cmd_sendImg,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID) {
       req_sendImg img;
       img.localID = localID;
       img.targetID = 100042;
       img.thumb_path = smallFile(dir, "img-small.png");
       img.orgi_path = smallFile(dir, "img-large.png");
       flow.post(logic_cmd_sendImg, img, sizeof(img));
     }},
    {"recvImg", logic_cmd_recvImg,
     [](loginFlow& flow, dbtest::TempDir&, long long localID) {
       worldFiles().putFile("/cancel/pic.png", "picture");
       req_recvImg img;
       img.localID = localID;
       img.targetID = 100042;
       img.msgID = 9200 + localID;
       img.rPath = "cancel/pic.png";
       flow.post(logic_cmd_recvImg, img, sizeof(img));
     }},
    {"downloadFile", logic_cmd_downloadFile,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID) {
       worldFiles().putFile("/cancel/down.txt", "downloaded");
       req_downloadFile req;
       req.localID = localID;
       req.remotePath = worldFiles().baseUrl() + "/cancel/down.txt";
       req.localPath = dir.file("down.txt");
       flow.post(logic_cmd_downloadFile, req, sizeof(req));
     }},
};

// A cancel right behind its transfer command runs before the transfer has
// started (the "other" workers stand still meanwhile): it is remembered,
// and the transfer is cancelled as it starts. Each cancel answers 0, each
// transfer answers err_sdk_cancle, each once.
TEST_F(fileEndToEnd, fileEndToEndACancelBeforeItsTransferStartsCancelsIt) {
  ASSERT_EQ(flow.login(1).code, 0);
  ASSERT_TRUE(flow.waitSynced());
  pause("other", true);
  long long localID = 60;
  for (const transferCommand& t : kTransferCommands) {
    SCOPED_TRACE(t.name);
    ++localID;
    clockOffset::advance(1000);  // past both commands' minimum intervals
    t.post(flow, dir, localID);
    req_cancleExec cancel;
    cancel.localID = 1000 + localID;
    cancel.cmdLocalID = localID;
    cancel.cmdType = static_cast<int16>(t.cmd);
    resp_commonResult resp;
    resp.code = 12345;
    ASSERT_GT(sendRequest(flow.id, logic_cmd_cancleExec, &cancel, sizeof(cancel), &resp), 0);
    EXPECT_EQ(resp.code, 0);
  }
  pause("other", false);
  localID = 60;
  for (const transferCommand& t : kTransferCommands) {
    SCOPED_TRACE(t.name);
    ++localID;
    ASSERT_TRUE(flow.host.waitFor(t.cmd, 1, 30000));
  }
  ASSERT_TRUE(delivered());
  localID = 60;
  for (const transferCommand& t : kTransferCommands) {
    SCOPED_TRACE(t.name);
    ++localID;
    const std::vector<hostEvent> answers = flow.host.of(t.cmd);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].localID, localID);
    EXPECT_EQ(answers[0].code, static_cast<int>(err_sdk_cancle));
  }
  EXPECT_TRUE(worldFiles().uploads().empty());
  EXPECT_EQ(flow.host.count(logic_cmd_cancleExec), 0u);
}

// Sends the host's cancel (105) of command cmd's localID synchronously: its
// code.
int cancelOf(loginFlow& flow, unsigned short cmd, long long localID) {
  req_cancleExec cancel;
  cancel.localID = 2000 + localID;
  cancel.cmdLocalID = localID;
  cancel.cmdType = static_cast<int16>(cmd);
  resp_commonResult resp;
  resp.code = 12345;
  if (sendRequest(flow.id, logic_cmd_cancleExec, &cancel, sizeof(cancel), &resp) <= 0)
    return -2;
  return resp.code;
}

// The codes the host's answers of cmd under localID carry, in order.
std::vector<int> answersOf(loginFlow& flow, unsigned short cmd, long long localID) {
  std::vector<int> codes;
  for (const hostEvent& e : flow.host.of(cmd))
    if (e.localID == localID) codes.push_back(e.code);
  return codes;
}

// A cancel matches the command it was sent for. One sent for a transfer
// command that was refused (within its interval) cancels nothing later:
// the same record sent again runs. One sent for a reused localID, whose
// earlier transfer ended, cancels the transfer sent with it now.
TEST_F(fileEndToEnd, fileEndToEndACancelMatchesTheCommandItWasSentFor) {
  ASSERT_EQ(flow.login(1).code, 0);
  ASSERT_TRUE(flow.waitSynced());
  const transferCommand& head = kTransferCommands[2];
  ASSERT_EQ(head.cmd, logic_cmd_setHeadImg);
  clockOffset::advance(1000);
  // The two come to the gate back to back: the second within 60's
  // interval, refused.
  pause("request", true);
  head.post(flow, dir, 70);
  head.post(flow, dir, 71);
  pause("request", false);
  EXPECT_EQ(cancelOf(flow, head.cmd, 71), 0);
  ASSERT_TRUE(flow.host.waitFor(head.cmd, 2, 30000));
  EXPECT_EQ(answersOf(flow, head.cmd, 70), std::vector<int>{0});
  EXPECT_EQ(answersOf(flow, head.cmd, 71), std::vector<int>{err_sdk_tooOften});
  clockOffset::advance(1000);
  head.post(flow, dir, 71);
  ASSERT_TRUE(flow.host.waitFor(head.cmd, 3, 30000));
  EXPECT_EQ(answersOf(flow, head.cmd, 71), (std::vector<int>{err_sdk_tooOften, 0}));

  const transferCommand& down = kTransferCommands[5];
  ASSERT_EQ(down.cmd, logic_cmd_downloadFile);
  clockOffset::advance(1000);
  down.post(flow, dir, 72);
  ASSERT_TRUE(flow.host.waitFor(down.cmd, 1, 30000));
  pause("other", true);
  clockOffset::advance(1000);
  down.post(flow, dir, 72);
  EXPECT_EQ(cancelOf(flow, down.cmd, 72), 0);
  pause("other", false);
  ASSERT_TRUE(flow.host.waitFor(down.cmd, 2, 30000));
  EXPECT_EQ(answersOf(flow, down.cmd, 72), (std::vector<int>{0, err_sdk_cancle}));
}

// ---- sources that are not the user's files --------------------------------------------

// The folders a source is made in: one of the user's outside the root, one
// every account can reach outside it (0755, of the system), and one of the
// user's under the root.
struct sourceFolders {
  std::string mine;
  std::string shared;
  std::string underRoot;
};

// What stands at the path the host names as an upload's source, left by a
// slip of the user's or made by another account (played by a process of
// its own). make answers the source's path, or "" when it could not be
// made.
struct strangeSource {
  const char* name;
  bool byOtherAccount;
  std::string (*make)(const sourceFolders& at);
};

bool writeMine(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return chmod(path.c_str(), 0600) == 0;
}

// A FIFO of the user's named "fifo" in folder: its path, or "".
std::string fifoIn(const std::string& folder) {
  const std::string fifo = folder + "/fifo";
  return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : "";
}

const strangeSource kStrangeSources[] = {
    {"the user's own FIFO", false, [](const sourceFolders& at) { return fifoIn(at.mine); }},
    {"a link to a device", false,
     [](const sourceFolders& at) {
       const std::string link = at.mine + "/zero";
       return symlink("/dev/zero", link.c_str()) == 0 ? link : "";
     }},
    {"the user's FIFO under the root", false,
     [](const sourceFolders& at) { return fifoIn(at.underRoot); }},
    {"the user's link under the root to a file of the user's", false,
     [](const sourceFolders& at) {
       const std::string file = at.underRoot + "/own.txt";
       const std::string link = at.underRoot + "/link.txt";
       return writeMine(file, "the user's own") && symlink(file.c_str(), link.c_str()) == 0
                  ? link
                  : "";
     }},
    {"a file of the user's through the user's link to its folder, under the root", false,
     [](const sourceFolders& at) {
       const std::string file = at.mine + "/through.txt";
       const std::string link = at.underRoot + "/linked";
       return writeMine(file, "the user's own") && symlink(at.mine.c_str(), link.c_str()) == 0
                  ? link + "/through.txt"
                  : "";
     }},
    {"a FIFO another account made in its folder", true,
     [](const sourceFolders& at) {
       const std::string theirs = at.shared + "/theirs";
       const std::string fifo = theirs + "/fifo";
       return imtest::otherAccount::ownFolder(theirs, 0755) && imtest::otherAccount::run([&] {
                return mkfifo(fifo.c_str(), 0644) == 0;
              })
                  ? fifo
                  : "";
     }},
    {"another account's link to a 0600 file of the user's, in a sticky folder", true,
     [](const sourceFolders& at) {
       const std::string secret = at.mine + "/secret.txt";
       const std::string share = at.shared + "/share";
       const std::string link = share + "/link.txt";
       return writeMine(secret, "the user's secret") && mkdir(share.c_str(), 01777) == 0 &&
                      chmod(share.c_str(), 01777) == 0 && imtest::otherAccount::run([&] {
                        return symlink(secret.c_str(), link.c_str()) == 0;
                      })
                  ? link
                  : "";
     }},
};

// A command that uploads a file the host names (source); the others it
// names are ordinary files of the user's.
struct sendingCommand {
  const char* name;
  unsigned short cmd;
  void (*post)(loginFlow& flow, dbtest::TempDir& dir, long long localID,
               const std::string& source);
};

void postSendFiles(loginFlow& flow, long long localID, int64 target, const std::string& key,
                   const std::string& source) {
  req_sendFiles send;
  send.localID = localID;
  send.targetID = target;
  send.encryptKey = key;
  st_sendFile file;
  file.localPath = source;
  send._vt.push_back(file);
  flow.post(logic_cmd_sendFiles, send, sizeof(send));
}

const int64 kSomeGroup = 0x800001;

const sendingCommand kSendingCommands[] = {
    {"37 to a user", logic_cmd_sendFiles,
     [](loginFlow& flow, dbtest::TempDir&, long long localID, const std::string& source) {
       postSendFiles(flow, localID, 100042, "", source);
     }},
    {"37 to a group", logic_cmd_sendFiles,
     [](loginFlow& flow, dbtest::TempDir&, long long localID, const std::string& source) {
       postSendFiles(flow, localID, kSomeGroup, "", source);
     }},
    {"37 with a key", logic_cmd_sendFiles,
     [](loginFlow& flow, dbtest::TempDir&, long long localID, const std::string& source) {
       postSendFiles(flow, localID, 100042, "0123456789abcdef", source);
     }},
    {"60", logic_cmd_setHeadImg,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID, const std::string& source) {
       req_setHeadImg head;
       head.localID = localID;
       head.thumb_path = smallFile(dir, "head-small.png");
       head.orgi_path = source;
       flow.post(logic_cmd_setHeadImg, head, sizeof(head));
     }},
    {"74 with a key", logic_cmd_sendImg,
     [](loginFlow& flow, dbtest::TempDir& dir, long long localID, const std::string& source) {
       req_sendImg img;
       img.localID = localID;
       img.targetID = 100042;
       img.encryptKey = "0123456789abcdef";
       img.thumb_path = smallFile(dir, "img-small.png");
       img.orgi_path = source;
       flow.post(logic_cmd_sendImg, img, sizeof(img));
     }},
};

// Whether the client logged a refusal of the host's path given.
bool refusalLogged(loginFlow& flow, const std::string& given) {
  const std::string end = ": " + given;
  for (const std::string& line : flow.log.lines()) {
    if (line.find("file path refused, ") != std::string::npos && line.size() >= end.size() &&
        line.compare(line.size() - end.size(), end.size(), end) == 0)
      return true;
  }
  return false;
}

// A source that is not a regular file of the user's - a FIFO, a link to a
// device, a link under the root, another account's FIFO or link - is
// refused at once, whatever command names it: answered err_sdk_param with
// the refusal logged, nothing read, nothing uploaded (the file endpoint sees
// no request), and uninitClient returns within its bound.
TEST_F(fileEndToEnd, fileEndToEndAnUploadSourceNotTheUsersIsRefusedAtOnce) {
  ASSERT_EQ(flow.login(1).code, 0);
  ASSERT_TRUE(flow.waitSynced());
  dbtest::TempDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 0755), 0);
  long long localID = 300;
  for (const strangeSource& s : kStrangeSources) {
    SCOPED_TRACE(s.name);
    if (s.byOtherAccount && !imtest::otherAccount::available()) {
      std::printf("skipped (%s): %s\n", imtest::otherAccount::kSkip, s.name);
      continue;
    }
    const std::string underRoot = worldRoot() + "up-" + std::to_string(localID);
    ASSERT_EQ(mkdir(underRoot.c_str(), 0700), 0);
    const std::string source = s.make(sourceFolders{dir.path(), shared.path(), underRoot});
    ASSERT_FALSE(source.empty());
    for (const sendingCommand& c : kSendingCommands) {
      SCOPED_TRACE(c.name);
      ++localID;
      const size_t answers = flow.host.count(c.cmd);
      const int requests = worldFiles().requestCount();
      clockOffset::advance(1000);  // past the command's minimum interval
      c.post(flow, dir, localID, source);
      ASSERT_TRUE(flow.host.waitFor(c.cmd, answers + 1, 10000)) << "never answered";
      EXPECT_EQ(answersOf(flow, c.cmd, localID), std::vector<int>{err_sdk_param});
      EXPECT_EQ(worldFiles().requestCount(), requests);
      EXPECT_TRUE(refusalLogged(flow, source));
    }
  }
  EXPECT_TRUE(worldFiles().uploads().empty());
  const auto began = std::chrono::steady_clock::now();
  flow.stopClient();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(kHangMs));
}

// A logout ends the session's transfers: the upload stops and is answered
// as cancelled.
TEST_F(transferStops, LogoutDuringAnUploadEndsIt) {
  ASSERT_EQ(flow.login(1).code, 0);
  startUpload(31);
  EXPECT_EQ(flow.logout(), 0);
  EXPECT_TRUE(answered(logic_cmd_sendFiles, err_sdk_cancle));
  ASSERT_TRUE(endpointIdle());
  EXPECT_LT(uploaded(), kBigFile);
  EXPECT_TRUE(worldFiles().uploads().empty());
}

// A login of another account that opens a new session without a logout
// (the old session was lost) ends the old session's transfers as a logout
// does: the upload stops at once and is answered as cancelled before the
// new login's answer.
TEST_F(transferStops, ALoginWithoutALogoutEndsTheOldSessionsTransfers) {
  ASSERT_EQ(flow.login(1).code, 0);
  startUpload(41);
  imtest::sessionAt(flow.client->session(), enetState_ReLogin);
  ASSERT_EQ(signInAnother(2, "-next"), 0);
  ASSERT_TRUE(delivered());
  const std::vector<hostEvent> got = flow.host.got();
  size_t upload = got.size(), login = got.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].cmd == logic_cmd_sendFiles && got[i].localID == 41) upload = i;
    if (got[i].cmd == logic_cmd_login && got[i].localID == 2) login = i;
  }
  ASSERT_LT(login, got.size());
  ASSERT_LT(upload, login);
  EXPECT_EQ(got[upload].code, static_cast<int>(err_sdk_cancle));
  ASSERT_TRUE(endpointIdle());
  EXPECT_LT(uploaded(), kBigFile);
  EXPECT_TRUE(worldFiles().uploads().empty());
}

}  // namespace
}  // namespace logintest
