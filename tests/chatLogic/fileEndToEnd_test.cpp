// Files and images end to end: a client of the C interface signs in at the
// local access server, whose pre-login names its file endpoint, and moves
// files through it; a transfer on the slowed endpoint ends promptly when the
// client stops, when the host cancels it and when the session ends: the
// engine resets its connection, the endpoint sees the end, and no upload
// completes. The stop cases print how long uninitClient took and how many
// bytes the endpoint still read or wrote after it returned (for an upload,
// what its receive buffer already held); they assert only a hang bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/dbTestSupport.h"
#include "support/fileEndpointOf.h"
#include "support/fileServer.h"
#include "support/loginWorld.h"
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

class fileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { worldFiles().clearUploads(); }
  void TearDown() override { clockOffset::reset(); }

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
  void TearDown() override {
    worldFiles().setRate(0);
    fileEndToEnd::TearDown();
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

}  // namespace
}  // namespace logintest
