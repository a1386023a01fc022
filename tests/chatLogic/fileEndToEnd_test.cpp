// Files and images end to end: a client of the C interface signs in at the
// local access server, whose pre-login names its file endpoint, and moves
// files through it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "dbMgr/dbTestSupport.h"
#include "support/fileEndpointOf.h"
#include "support/fileServer.h"
#include "support/loginWorld.h"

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

}  // namespace
}  // namespace logintest
