// The pre-login: the query byte for byte, the address and port rules, the
// attempts against the local pre-login endpoint and the port they record,
// the reply buffer, the proxy, redirects and redirect loops, the log masks,
// and the mapping of the JSON answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CLockHelper.h"
#include "core/IlocalData.h"
#include "net/iFileTrans.h"
#include "net/netServerTest.h"
#include "net/preLoginwithJson.h"

namespace imtest {
namespace {

using com::yox::im::ap::PreloginParam;
using imsdk::preLoginwithJson;

// The __set_ calls also raise the presence flags, which decide whether a key enters the query. The
// account, version, address and cookie hold characters such as &, #, blank, colon and semicolon
// that would break the query if they were not encoded.
PreloginParam fullParam() {
  PreloginParam p;
  p.__set_uid(12345);
  p.__set_uaccount("ann&co#1");
  p.__set_loginType(2);
  p.__set_version("5.1 beta");
  p.__set_device("pad");
  p.__set_netType("wifi");
  p.__set_macaddr("00:11:22:33:44:55");
  p.__set_local("zh-CN");
  p.__set_cookieT("c=1; d=2");
  return p;
}

// UID comes first and carries no ampersand, while the keys after it bring their own; without a UID
// the query therefore starts with "?&". Mark is written even when empty, between Local and
// CookieT, and a key whose field was not flagged is left out.
TEST(preLoginQuery, KeysInTheirOrderWithEveryValuePercentEncoded) {
  struct queryCase {
    const char* name;
    PreloginParam param;
    const char* mark;
    const char* query;
  };
  PreloginParam onlyAccount;
  onlyAccount.__set_uaccount("ann");
  PreloginParam onlyUid;
  onlyUid.__set_uid(7);
  PreloginParam blank;
  blank.__set_device("my pad");
  const queryCase cases[] = {
      {"every key", fullParam(), "comm",
       "/pre?UID=12345&AcCount=ann%26co%231&LoginType=2&Version=5.1%20beta&Device=pad&NetType=wifi"
       "&MacAddr=00%3A11%3A22%3A33%3A44%3A55&Local=zh-CN&Mark=comm&CookieT=c%3D1%3B%20d%3D2"},
      {"only the account", onlyAccount, "m", "/pre?&AcCount=ann&Mark=m"},
      {"only the user id", onlyUid, "m", "/pre?UID=7&Mark=m"},
      {"nothing flagged", PreloginParam(), "", "/pre?&Mark="},
      {"a blank", blank, "a#b", "/pre?&Device=my%20pad&Mark=a%23b"},
  };
  for (const queryCase& c : cases)
    EXPECT_EQ(preLoginwithJson::query(c.mark, c.param, false), c.query) << c.name;
}

// Masking replaces the whole value with three asterisks and keeps the key, so the masked line
// still shows which keys were sent and in which order.
TEST(preLoginQuery, MaskedQueryHidesAccountMacAndCookie) {
  EXPECT_EQ(preLoginwithJson::query("comm", fullParam(), true),
            "/pre?UID=12345&AcCount=***&LoginType=2&Version=5.1%20beta&Device=pad&NetType=wifi"
            "&MacAddr=***&Local=zh-CN&Mark=comm&CookieT=***");
}

// The port given as an argument counts only when the address has none. A port in the address keeps
// its low 16 bits: 70000 - 65536 = 4464. An empty port gives 0, and the twenty-digit one gives
// 65535, the low 16 bits of the largest signed 64-bit number. What follows the port, such as "/x",
// is dropped.
TEST(preLoginAddress, PortOfTheAddressWinsAndIsCutTo16Bits) {
  struct addressCase {
    const char* address;
    int port;
    const char* expected;
  };
  const addressCase cases[] = {
      {"pre.example.test", 80, "pre.example.test:80"},
      {"pre.example.test", 10080, "pre.example.test:10080"},
      {"127.0.0.1:8080", 80, "127.0.0.1:8080"},
      {"127.0.0.1:8080", 10080, "127.0.0.1:8080"},
      {"127.0.0.1:8080/x", 80, "127.0.0.1:8080"},
      {"127.0.0.1:70000", 80, "127.0.0.1:4464"},
      {"127.0.0.1:", 80, "127.0.0.1:0"},
      {"127.0.0.1:99999999999999999999", 80, "127.0.0.1:65535"},
  };
  for (const addressCase& c : cases) {
    std::string out;
    preLoginwithJson::get_PreLoginAddress(out, c.address, c.port);
    EXPECT_EQ(out, c.expected) << c.address << " " << c.port;
  }
}

// The port that answered last is tried first and the other one second; 0 stands for nothing stored
// and starts with 10080. Any other number here gives an empty list, which means a login without a
// single request.
TEST(preLoginAddress, AttemptsFollowThePortThatAnsweredLast) {
  EXPECT_EQ(preLoginwithJson::attemptPorts(0), (std::vector<int>{10080, 80}));
  EXPECT_EQ(preLoginwithJson::attemptPorts(10080), (std::vector<int>{10080, 80}));
  EXPECT_EQ(preLoginwithJson::attemptPorts(80), (std::vector<int>{80, 10080}));
  EXPECT_TRUE(preLoginwithJson::attemptPorts(8080).empty());
  EXPECT_TRUE(preLoginwithJson::attemptPorts(-1).empty());
}

// The two areas with dots come back unchanged, ignoring the stored address and port 81. The bare
// name "corp" gives way to a stored address, joined with the port, and gets the domain suffix when
// none is stored. With an empty area the second argument supplies the name.
TEST(preLoginAddress, AreaStoredAddressOrNameWithTheDomain) {
  const std::string domain = preLoginwithJson::domainSuffix();
  EXPECT_FALSE(domain.empty());
  EXPECT_EQ(preLoginwithJson::preLoginAddress("10.1.2.3:8080", "10.1.2.3:8080", "stored", 81),
            "10.1.2.3:8080");
  EXPECT_EQ(
      preLoginwithJson::preLoginAddress("im.example.test", "im.example.test", "stored", 81),
      "im.example.test");
  EXPECT_EQ(preLoginwithJson::preLoginAddress("corp", "corp", "stored.example.test", 81),
            "stored.example.test:81");
  EXPECT_EQ(preLoginwithJson::preLoginAddress("corp", "corp", "", 81), "corp" + domain);
  EXPECT_EQ(preLoginwithJson::preLoginAddress("", "fromdomain", "", 81),
            "fromdomain" + domain);
}

// The limit is 2047 bytes of text: 1000 + 1047 is kept, one byte more is refused. A chunk is taken
// whole or not at all, so the text ends at a chunk boundary and not in the middle of one.
TEST(preLoginReplyBuffer, ChunksThatDoNotFitAreDroppedAndSoIsEverythingAfterThem) {
  preLoginwithJson::replyBuffer buffer;
  const std::string a(1000, 'a'), b(1047, 'b'), c(1, 'c'), d(10, 'd');
  buffer.append(a.data(), a.size());
  buffer.append(b.data(), b.size());  // 2047 bytes: still fits
  EXPECT_EQ(buffer.text().size(), 2047u);
  buffer.append(c.data(), c.size());  // 2048: does not
  // An empty chunk after the refused one must leave the text alone as well.
  buffer.append(c.data(), 0);
  EXPECT_EQ(buffer.text(), a + b);

  preLoginwithJson::replyBuffer cut;
  cut.append(a.data(), a.size());
  // 1000 + 1048 = 2048, one byte over the limit, so this chunk is dropped whole.
  cut.append(std::string(1048, 'x').data(), 1048);
  cut.append(d.data(), d.size());  // would fit again, but the text must stay a prefix
  EXPECT_EQ(cut.text(), a);
}

// ---- against the local pre-login endpoint ----

class preLoginTest : public netServerTest {
 protected:
  // Goes through login, which picks the ports to try, and not through login_get, which is given
  // its address directly.
  bool run(preLoginwithJson& pre, const std::string& mark = "comm") {
    return pre.login(mark, fullParam());
  }
  // Counts attempts that the endpoint dropped as well as those it answered; the port cases below
  // depend on that.
  size_t queries() { return server.preLogin().queries().size(); }
};

// The raw target proves order and encoding; the decoded parameters prove that a server gets the
// original values back. The mark contains an ampersand, which unencoded would split into a key of
// its own.
TEST_F(preLoginTest, QueryArrivesByteForByteAndDecodesToTheValuesSent) {
  preLoginwithJson pre(&client, server.preLoginAddress());
  ASSERT_TRUE(run(pre, "m&k"));
  const auto q = server.preLogin().queries();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].target, preLoginwithJson::query("m&k", fullParam(), false));
  const PreloginParam p = fullParam();
  // A multimap sorts by key, so this comparison says nothing about the order of the query; the
  // target above covers that.
  const std::multimap<std::string, std::string> expected = {
      {"UID", "12345"},       {"AcCount", p.uaccount}, {"LoginType", "2"},
      {"Version", p.version}, {"Device", p.device},    {"NetType", p.netType},
      {"MacAddr", p.macaddr}, {"Local", p.local},      {"Mark", "m&k"},
      {"CookieT", p.cookieT}};
  EXPECT_EQ(q[0].params, expected);
  EXPECT_EQ(pre.result().ResType, "Perlogin");
  EXPECT_EQ(pre.result().oriJson, server.preLogin().replyText());
}

TEST_F(preLoginTest, LogLinesNeverShowTheSecretsNorTheAnswerAboveDebugLevel) {
  preLoginwithJson pre(&client, server.preLoginAddress());
  ASSERT_TRUE(run(pre));
  const PreloginParam p = fullParam();
  for (const std::string& line : client.logLines()) {
    // The address and cookie are searched for in percent-encoded form because that is how an
    // unmasked query would carry them into the log.
    EXPECT_EQ(line.find("ann"), std::string::npos) << line;
    EXPECT_EQ(line.find("00%3A11"), std::string::npos) << line;
    EXPECT_EQ(line.find("c%3D1"), std::string::npos) << line;
  }
  EXPECT_TRUE(client.logged("url = http://" + server.preLoginAddress() +
                            "/pre?UID=12345&AcCount=***"));
  EXPECT_TRUE(
      client.logged("get reponse = {"));  // at debug level; the stub client keeps every level
}

TEST_F(preLoginTest, FirstRunTriesTheFirstPortThenThePlainOneAndStoresTheOneThatAnswered) {
  struct portCase {
    const char* name;
    long long stored;  // -1: nothing stored yet
    int failures;      // attempts the endpoint drops first
    bool ok;
    long long recorded;
    // Queries the endpoint saw in this case, dropped ones included.
    size_t attempts;
  };
  // Example: with 80 stored and one drop, the attempts are 80 and then 10080; the second is
  // answered, so 10080 is stored after two queries. When no attempt succeeds the stored value
  // stays as it was, and the unknown port 8080 fails without sending anything.
  const portCase cases[] = {
      {"first run", -1, 0, true, 10080, 1},
      {"first run, first port silent", -1, 1, true, 80, 2},
      {"after 10080", 10080, 0, true, 10080, 1},
      {"after 80", 80, 0, true, 80, 1},
      {"after 80, port 80 silent", 80, 1, true, 10080, 2},
      {"both silent", 80, 2, false, 80, 2},
      {"an unknown port", 8080, 0, false, 8080, 0},
  };
  for (const portCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client for each case, so that the port stored by one case does not steer the next.
    netTestClient owner;
    if (c.stored >= 0) owner.local.setLocalData(imsdk::ld_lastPreLoginPort, c.stored);
    // The endpoint's list of queries grows across the cases, hence the difference taken below.
    const size_t before = queries();
    if (c.failures > 0) server.script().fault("pre", callFault::drop, c.failures);
    // Through the request channel, so that the recorded port is the one
    // the channel stores; the explicit port of the address serves both.
    imsdk::reqChannel ch(&owner);
    st_preJsonResult answer;
    // The address names its own port, so both attempts reach the same endpoint. The recorded
    // number is thus the port of the attempt, not the one actually connected to.
    answer.area = server.preLoginAddress();
    PreloginParam param;
    // The channel's request lock is held around on_preLogin, as the call is made here directly on
    // the channel.
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    EXPECT_EQ(ch.on_preLogin(&param, &answer), c.ok);
    EXPECT_EQ(queries() - before, c.attempts);
    long long recorded = -1;
    owner.local.getLocalData(imsdk::ld_lastPreLoginPort, recorded);
    EXPECT_EQ(recorded, c.recorded);
    // Removes whatever is left of the fault, so that it cannot hit the next case.
    server.script().clear("pre");
  }
}

TEST_F(preLoginTest, AnswersThatAreNoJsonObjectFail) {
  struct badCase {
    const char* name;
    std::string body;
  };
  // The text around the padding is 31 bytes long, so this body has 2030 + 31 = 2061 bytes. It is
  // valid JSON and fails only because the reply buffer cannot hold it whole.
  const std::string padded =
      "{\"ResType\":\"Perlogin\",\"pad\":\"" + std::string(2030, 'x') + "\"}";
  const badCase cases[] = {
      {"not JSON", "<html>busy</html>"},
      {"cut short", "{\"ResType\":\"Perlogin\",\"Serverhost\":{\"LoginPort\":"},
      {"an array", "[1,2]"},
      {"empty", ""},
      {"2048 bytes or more", padded},
  };
  for (const badCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.preLogin().setBody(c.body);
    preLoginwithJson pre(&client, server.preLoginAddress());
    EXPECT_FALSE(run(pre));
    // The body that is cut short does contain a ResType, yet the result stays empty: a failed
    // parse must not leave half an answer behind.
    EXPECT_TRUE(pre.result().ResType.empty());
  }
  // 2047 bytes still arrive whole.
  const std::string fits =
      "{\"ResType\":\"Perlogin\",\"pad\":\"" + std::string(2047 - 31, 'x') + "\"}";
  // Guards the arithmetic above: if the surrounding text changes length, the case would no longer
  // sit exactly on the limit.
  ASSERT_EQ(fits.size(), 2047u);
  server.preLogin().setBody(fits);
  preLoginwithJson pre(&client, server.preLoginAddress());
  EXPECT_TRUE(run(pre));
  EXPECT_EQ(pre.result().oriJson, fits);
}

// Nothing listens on the proxy's port, so the connection to the proxy itself fails, for each of
// the four proxy types. The login has to report that and must not fall back to a direct
// connection.
TEST_F(preLoginTest, UnreachableProxyFailsAsNoNetworkAndNothingReachesTheServer) {
  const unsigned short port = imtest::refusedPort();
  for (int8_t type : {1, 2, 3, 4}) {
    SCOPED_TRACE(static_cast<int>(type));
    st_netProxy proxy;
    proxy.type = type;
    proxy.addr = "127.0.0.1";
    proxy.port = port;
    proxy.user = "u";
    proxy.pw = "p";
    client.cliMgr.proxy = proxy;
    preLoginwithJson pre(&client, server.preLoginAddress(),
                         preLoginwithJson::proxySetting(&client));
    EXPECT_FALSE(run(pre));
    EXPECT_EQ(pre.error(), "net not open");
  }
  // The endpoint is up and would have answered, so an empty list shows that no attempt went around
  // the proxy.
  EXPECT_TRUE(server.preLogin().queries().empty());
}

TEST_F(preLoginTest, RedirectsAreFollowedOverHttpOnly) {
  // A listener that counts the connections a redirect to another protocol
  // would make.
  const int trap = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the system choose a free one; getsockname reads it back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(trap, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(listen(trap, 4), 0);
  socklen_t len = sizeof(addr);
  getsockname(trap, reinterpret_cast<sockaddr*>(&addr), &len);
  // Without this the accept at the end would block for ever in the good case, where no connection
  // is waiting.
  fcntl(trap, F_SETFL, O_NONBLOCK);
  const int trapPort = ntohs(addr.sin_port);

  httplib::Server redirector;
  // The test thread sets the target while the redirector's threads read it.
  std::mutex targetLock;
  std::string target;
  auto redirectTo = [&](std::string to) {
    std::lock_guard<std::mutex> g(targetLock);
    target = std::move(to);
  };
  redirector.Get("/pre", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> g(targetLock);
    res.set_redirect(target);
  });
  const int port = redirector.bind_to_any_port("127.0.0.1");  // listening from here on
  std::thread serving([&] { redirector.listen_after_bind(); });

  // The target carries another mark and no other keys; the redirect's own query is what reaches
  // the endpoint, where one query is then counted.
  redirectTo("http://" + server.preLoginAddress() + "/pre?Mark=again");
  preLoginwithJson followed(&client, "127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(run(followed));
  EXPECT_EQ(server.preLogin().queries().size(), 1u);

  // The trap would complete a TCP connection for any of these protocols, so a client that followed
  // the redirect would be noticed even if the transfer failed afterwards.
  for (const char* scheme : {"ftp", "gopher", "telnet", "dict"}) {
    redirectTo(std::string(scheme) + "://127.0.0.1:" + std::to_string(trapPort) + "/x");
    preLoginwithJson refused(&client, "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(run(refused)) << scheme;
  }
  // The system completes connections to a listening socket before anyone accepts them, so even a
  // connection closed by now would still be queued and found here.
  EXPECT_LT(accept(trap, nullptr, nullptr), 0);  // nothing came
  // Stop comes before join: the serving thread returns from listen_after_bind only once the server
  // is stopped.
  redirector.stop();
  serving.join();
  close(trap);
}

TEST_F(preLoginTest, RedirectLoopEndsAfterAFewRequests) {
  httplib::Server loop;
  // Atomic because the handler counts on the server's threads while the test reads here.
  std::atomic<int> requests{0};
  loop.Get("/pre", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_redirect("/pre?Mark=again");
  });
  const int port = loop.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { loop.listen_after_bind(); });
  preLoginwithJson pre(&client, "127.0.0.1:" + std::to_string(port));
  // login_get makes one attempt at one address. Going through login could repeat the loop for the
  // second port and blur the count.
  EXPECT_FALSE(pre.login_get("127.0.0.1:" + std::to_string(port), "comm", fullParam()));
  // The first request plus one for each redirect followed; the redirect after the last allowed one
  // is not followed and the call fails.
  EXPECT_EQ(requests.load(), imsdk::iFileTrans::kMaxRedirects + 1);
  loop.stop();
  serving.join();
}

// ---- the mapping of the answer ----

TEST(preLoginReply, SectionsFollowTheAnswersType) {
  // Both sections are present in each answer below, so a field left empty was skipped because of
  // the ResType and not because its key was missing.
  const std::string login =
      "\"Logintype\":true,\"ImageHost\":\"img\",\"UpURL\":\"up\",\"DownURL\":\"down\",\"ServerVersion\":\"2.0\","
      "\"Imname\":\"IM\",\"Ename\":\"Ent\",\"Registrable\":\"1\",\"Service\":\"1\",\"RedBag\":\"0\","
      "\"Serverhost\":{\"ServerName\":\"srv\",\"OutterIP\":\"10.0.0.1\",\"LoginPort\":\"443\","
      "\"PushPort\":\"8443\"}";
  // Two files are listed, and the result has room for one: the first entry is taken, so the name
  // expected is "n" and not "second".
  const std::string upgrade =
      "\"VersionName\":\"9.9\",\"Description\":\"new\",\"Files\":[{\"HashCode\":\"h\",\"Name\":\"n\","
      "\"Size\":\"1\",\"Type\":\"t\",\"Url\":\"u\",\"Url_Src\":\"s\"},{\"Name\":\"second\"}]";
  struct typeCase {
    const char* type;
    bool loginRead;
    bool upgradeRead;
  };
  // AdviceUp reads both sections, since the user may still sign in; ForceUp reads the upgrade
  // alone. Maintenance and an answer without a type read neither, though they still parse.
  const typeCase cases[] = {
      {"Perlogin", true, false},     {"ForceUp", false, true}, {"AdviceUp", true, true},
      {"Maintenance", false, false}, {"", false, false},
  };
  for (const typeCase& c : cases) {
    SCOPED_TRACE(c.type);
    st_preJsonResult r;
    // The empty type leaves the ResType key out altogether instead of sending an empty string.
    const std::string head =
        *c.type == '\0' ? "{" : std::string("{\"ResType\":\"") + c.type + "\",";
    ASSERT_TRUE(imsdk::parse_json(head + login + "," + upgrade + "}", r));
    EXPECT_EQ(r.ResType, c.type);
    const st_SrvHost& host = r.result.login.host;
    EXPECT_EQ(host.outterip, c.loginRead ? "10.0.0.1" : "");
    EXPECT_EQ(host.name, c.loginRead ? "srv" : "");
    EXPECT_EQ(host.Loginport, c.loginRead ? 443 : 0);
    EXPECT_EQ(host.Pushport, c.loginRead ? 8443 : 0);
    EXPECT_EQ(r.result.login.logtype, c.loginRead ? 1 : 0);
    EXPECT_EQ(r.result.login.ImageHost, c.loginRead ? "img" : "");
    EXPECT_EQ(r.srvVer, c.loginRead ? "2.0" : "");
    EXPECT_EQ(r.bReg, c.loginRead ? 1 : 0);
    EXPECT_EQ(r.result.update.VersionName, c.upgradeRead ? "9.9" : "");
    EXPECT_EQ(r.result.update.file.name, c.upgradeRead ? "n" : "");
    EXPECT_EQ(r.result.update.file.usr_src, c.upgradeRead ? "s" : "");
    // No answer here has an "err" key, and an absent boolean reads as -1 whatever the type.
    EXPECT_EQ(r.err, -1);
  }
}

// A value counts only if it is a JSON boolean. The string "true", the number 1 and null are
// treated like an absent key and give -1, which keeps "not stated" apart from false.
TEST(preLoginReply, BooleansBecomeOneZeroOrMinusOne) {
  struct flagCase {
    const char* value;  // null: the key is absent
    int expected;
  };
  const flagCase cases[] = {{"true", 1},      {"false", 0}, {nullptr, -1},
                            {"\"true\"", -1}, {"1", -1},    {"null", -1}};
  for (const flagCase& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "absent" : c.value);
    // The same value is put under a key read for the answer as a whole and under one of the login
    // section, to show that both follow one rule.
    const std::string field =
        c.value == nullptr ? ""
                           : std::string(",\"err\":") + c.value + ",\"Logintype\":" + c.value;
    st_preJsonResult r;
    ASSERT_TRUE(imsdk::parse_json("{\"ResType\":\"Perlogin\"" + field + "}", r));
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(r.result.login.logtype, c.expected);
  }
}

// Text is read up to the first character that is no digit, and fractions are cut off. The switch
// keeps just the low 8 bits: 443 - 256 = 187, which is -69 as a signed byte. The port is checked
// against its range instead: 99999999999 gives 0 there, while the switch gets the low byte 0xFF,
// -1. A number beyond 64 bits gives 0 in both.
TEST(preLoginReply, DecimalsAreReadFromStringsAndFromNumbers) {
  struct decimalCase {
    const char* value;
    int switchValue;
    int port;
  };
  const decimalCase cases[] = {
      {"\"1\"", 1, 1},
      {"\"443\"", static_cast<int8_t>(443), 443},
      {"443", static_cast<int8_t>(443), 443},
      {"8.9", 8, 8},
      {"\"12x\"", 12, 12},
      {"\"x\"", 0, 0},
      {"\"\"", 0, 0},
      {"\"-5\"", -5, -5},
      {"\"99999999999\"", static_cast<int8_t>(99999999999LL), 0},
      {"\"99999999999999999999999\"", 0, 0},
  };
  for (const decimalCase& c : cases) {
    SCOPED_TRACE(c.value);
    st_preJsonResult r;
    ASSERT_TRUE(imsdk::parse_json(std::string("{\"ResType\":\"Perlogin\",\"Service\":") +
                                      c.value + ",\"Serverhost\":{\"LoginPort\":" + c.value +
                                      "}}",
                                  r));
    EXPECT_EQ(r.service, c.switchValue);
    EXPECT_EQ(r.result.login.host.Loginport, c.port);
  }
}

// Texts, decimals and nested sections keep their earlier value when the key is absent or has the
// wrong type, unlike booleans, which turn to -1. A caller reusing a result therefore sees old
// values there.
TEST(preLoginReply, MissingKeysAndOtherTypesLeaveFieldsAsTheyWere) {
  st_preJsonResult r;
  r.eName = "kept";
  r.tools = 5;
  r.result.login.host.Loginport = 81;
  r.result.update.file.name = "kept";
  // AdviceUp is used because it reads both sections, so the server host and the file list are both
  // looked at and passed over.
  ASSERT_TRUE(imsdk::parse_json(
      "{\"ResType\":\"AdviceUp\",\"Ename\":7,\"Tools\":true,\"Serverhost\":\"none\",\"Files\":[]}",
      r));
  EXPECT_EQ(r.eName, "kept");
  EXPECT_EQ(r.tools, 5);
  EXPECT_EQ(r.result.login.host.Loginport, 81);
  EXPECT_EQ(r.result.update.file.name, "kept");
  // Parsed into the same result: a list whose first entry is no object is skipped just like the
  // empty list before it.
  ASSERT_TRUE(imsdk::parse_json("{\"ResType\":\"ForceUp\",\"Files\":[\"not an object\"]}", r));
  EXPECT_EQ(r.result.update.file.name, "kept");
}

// Besides broken text, this covers valid JSON whose outermost value is an array, string, number or
// null; an answer has to be an object.
TEST(preLoginReply, TextsThatAreNoObjectDoNotParse) {
  for (const char* text : {"", "[]", "\"Perlogin\"", "42", "{", "{\"ResType\":}", "null"}) {
    st_preJsonResult r;
    EXPECT_FALSE(imsdk::parse_json(text, r)) << text;
  }
}

}  // namespace
}  // namespace imtest
