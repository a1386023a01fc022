// Tests of the local server's pre-login endpoint: the recorded query, the
// reply kinds the engine distinguishes, and the file addresses of a plugged
// file endpoint.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "support/fileEndpointOf.h"
#include "support/localServer.h"

namespace imtest {
namespace {

using json = nlohmann::json;

// Every test gets a fresh server, so recorded queries, reply kinds and scripted faults of one test
// can't reach another.
class PreLoginTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test talks to a server that didn't
  // start.
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // Each call uses a client of its own. The result is false only when no response arrived; an HTTP
  // error such as 500 still gives a true result, so the tests check the status separately.
  httplib::Result get(const std::string& target) {
    httplib::Client http("127.0.0.1", server.preLoginPort());
    return http.Get(target.c_str());
  }

  localServer server;
};

TEST_F(PreLoginTest, PerloginNamesTheTlsPortsAndTheQueryIsRecorded) {
  EXPECT_EQ(server.preLoginAddress(), "127.0.0.1:" + std::to_string(server.preLoginPort()));
  // The "%20" in Version shows the two recorded forms: target keeps it as sent, while the params
  // entry holds the decoded "1.2 3".
  auto res = get("/pre?UID=42&AcCount=alice&LoginType=1&Version=1.2%203&Mark=comm");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const json reply = json::parse(res->body);
  EXPECT_EQ(reply["ResType"], "Perlogin");
  EXPECT_EQ(reply["err"], false);
  EXPECT_EQ(reply["Serverhost"]["OutterIP"], "127.0.0.1");
  EXPECT_EQ(reply["Serverhost"]["ServerName"], "127.0.0.1");
  EXPECT_EQ(reply["Serverhost"]["LoginPort"], std::to_string(server.servicePort()));
  EXPECT_EQ(reply["Serverhost"]["PushPort"], std::to_string(server.pushPort()));
  EXPECT_EQ(reply["UpURL"], "");  // no file endpoint plugged in

  const auto queries = server.preLogin().queries();
  // Must be fatal: the lines below index queries[0], which doesn't exist if nothing was recorded.
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].target,
            "/pre?UID=42&AcCount=alice&LoginType=1&Version=1.2%203&Mark=comm");
  EXPECT_EQ(queries[0].params.find("Version")->second, "1.2 3");
  EXPECT_EQ(queries[0].params.find("AcCount")->second, "alice");
}

TEST_F(PreLoginTest, ReplyKindsCarryTheirSections) {
  struct kindCase {
    preLoginReply kind;
    const char* resType;
    bool login;
    bool upgrade;
  };
  // The last two columns say whether "Serverhost" and "Files" are expected. AdviceUp is the only
  // row with both, since the client may either upgrade or log in.
  const kindCase cases[] = {{preLoginReply::forceUp, "ForceUp", false, true},
                            {preLoginReply::adviceUp, "AdviceUp", true, true},
                            {preLoginReply::maintenance, "Maintenance", false, false}};
  for (const kindCase& c : cases) {
    server.preLogin().setReply(c.kind);
    auto res = get("/pre?Mark=x");
    ASSERT_TRUE(res);
    const json reply = json::parse(res->body);
    EXPECT_EQ(reply["ResType"], c.resType);
    // contains is used because reading an absent key of a const json with operator[] is undefined.
    // The streamed resType tells which row failed.
    EXPECT_EQ(reply.contains("Serverhost"), c.login) << c.resType;
    EXPECT_EQ(reply.contains("Files"), c.upgrade) << c.resType;
  }
}

TEST_F(PreLoginTest, MalformedChosenAndFailedReplies) {
  server.preLogin().setReply(preLoginReply::malformed);
  auto res = get("/pre");
  ASSERT_TRUE(res);
  // accept only checks the syntax and returns false, where parse would throw on the cut text.
  EXPECT_FALSE(json::accept(res->body));

  // The kind is still malformed at this point, so getting "[1,2]" back proves that the chosen body
  // takes precedence.
  server.preLogin().setBody("[1,2]");
  res = get("/pre");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "[1,2]");
  // This brings the malformed reply back, which is why the last request of this test checks only
  // the status and not the body.
  server.preLogin().setBody(std::nullopt);

  // Each fault is used up by one request: this one gives the 500, the next one the drop, and the
  // request after that is served normally.
  server.script().fault("pre", callFault::http500);
  res = get("/pre");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  server.script().fault("pre", callFault::drop);
  EXPECT_FALSE(get("/pre"));  // the connection closes before the body
  res = get("/pre");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A stand-in with the shape of the file server the slot is made for.
class fakeFileServer {
 public:
  void start() { m_http.start(); }
  int port() { return m_http.port(); }
  void stop() { m_http.stop(); }

 private:
  // The port is -1 again after stop(), which the test below relies on.
  httpEndpoint m_http{"", "", 1};
};

// files is declared before server and so is destroyed after it, which keeps it alive for as long
// as the server may use it.
TEST(PreLoginFiles, APluggedFileEndpointIsStartedAndNamed) {
  fakeFileServer files;
  localServer server;
  // Plugged in before start(), because the server starts the file endpoint as part of its own
  // start; the test never calls files.start().
  server.setFileEndpoint(std::make_unique<fileEndpointOf<fakeFileServer>>(files));
  ASSERT_TRUE(server.start());
  ASSERT_GT(server.filePort(), 0);
  // Reads the reply text directly, without an HTTP request, so no query is recorded and no script
  // rule is used.
  const json reply = json::parse(server.preLogin().replyText());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.filePort());
  EXPECT_EQ(reply["UpURL"], base);
  EXPECT_EQ(reply["DownURL"], base);
  EXPECT_EQ(reply["ImageHost"], base);
  server.stop();
  // Asks the fake itself and not the server, to show that server.stop() reached the plugged
  // endpoint.
  EXPECT_EQ(files.port(), -1);
}

}  // namespace
}  // namespace imtest
