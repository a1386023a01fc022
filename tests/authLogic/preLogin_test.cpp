// Pre-login reply types and the captcha codes of the login, through the C
// interface against the local access server, as one table each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "cmd/cmdTable.h"
#include "common/base64.h"
#include "common/clockOffset.h"
#include "core/errCode.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

struct replyCase {
  const char* name;
  imtest::preLoginReply reply;
  std::optional<std::string> body;  // replaces the reply's text
  const char* mark;
  int code;             // of the login
  int gradeType;        // of the upgrade event; -1: none
  const char* address;  // the event's address ends with it
  size_t logins;        // login calls that reached the server
};

const replyCase kReplies[] = {
    {"ForceUpWithoutErrorFlagIsNoSuccess", imtest::preLoginReply::forceUp, std::nullopt, "",
     err_sdk_srvUpdate, 1, "/upgrade.pkg", 0},
    {"ForceUpForTheCommMark", imtest::preLoginReply::forceUp, std::nullopt, "comm",
     err_sdk_srvUpdate, 1, "/upgrade-src.pkg", 0},
    {"AdviceUpThenLogin", imtest::preLoginReply::adviceUp, std::nullopt, "", 0, 0,
     "/upgrade.pkg", 1},
    {"Maintenance", imtest::preLoginReply::maintenance, std::nullopt, "", 2, -1, "", 0},
    {"UnknownTypeWithoutErrorFlag", imtest::preLoginReply::perlogin,
     std::string(R"({"ResType":"Elsewhere","err":false})"), "", -1, -1, "", 0},
    {"UnknownTypeWithErrorFlag", imtest::preLoginReply::perlogin,
     std::string(R"({"ResType":"Elsewhere","err":true})"), "", 1, -1, "", 0},
    {"Perlogin", imtest::preLoginReply::perlogin, std::nullopt, "", 0, -1, "", 1},
};

void PrintTo(const replyCase& c, std::ostream* os) { *os << c.name; }

class PreLoginReplies : public ::testing::TestWithParam<replyCase> {};

TEST_P(PreLoginReplies, DecideTheLogin) {
  const replyCase& c = GetParam();
  loginFlow f;
  worldServer().preLogin().setReply(c.reply);
  worldServer().preLogin().setBody(c.body);
  req_LoginParamBean req = f.request(50);
  req.mark = c.mark;
  resp_LoginResultBean resp = f.login(req);
  EXPECT_EQ(resp.code, c.code);
  EXPECT_EQ(resp.localID, 50);
  EXPECT_EQ(f.calls("login_im"), c.logins);
  // The synchronous answer does not queue behind the host's events: the
  // event made before it may still be on its way.
  if (c.gradeType >= 0) {
    EXPECT_TRUE(f.host.waitFor(logic_cmd_upgrade, 1));
  }
  std::vector<hostEvent> upgrades = f.host.of(logic_cmd_upgrade);
  if (c.gradeType < 0) {
    EXPECT_TRUE(upgrades.empty());
  } else {
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].gradeType, c.gradeType);
    const std::string& address = upgrades[0].text;
    std::string tail = c.address;
    ASSERT_GE(address.size(), tail.size());
    EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
  }
  EXPECT_EQ(f.state(), c.code == 0 ? enetState_Worker : enetState_noLogin);
}

INSTANTIATE_TEST_SUITE_P(Replies, PreLoginReplies, ::testing::ValuesIn(kReplies),
                         [](const ::testing::TestParamInfo<replyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PreLogin, AnUnreachableServerAnswersMinusOne) {
  loginFlow f;
  req_LoginParamBean req = f.request(51);
  // A port where nothing listens.
  req.area = "127.0.0.1:1";
  resp_LoginResultBean resp = f.login(req);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(f.calls("login_im"), 0u);
  EXPECT_EQ(f.state(), enetState_noLogin);
}

std::string base64Of(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    char group[4];
    unsigned int n = static_cast<unsigned int>(std::min<size_t>(3, bytes.size() - i));
    base64_encode(reinterpret_cast<const unsigned char*>(bytes.data() + i), n, group);
    out.append(group, n + 1);
  }
  while (out.size() % 4 != 0) out += '=';
  return out;
}

struct captchaCase {
  const char* name;
  int code;
  std::string what;                  // the login result's text
  std::optional<std::string> saved;  // the file's bytes; none: no file is written
};

const std::string kPng("\x89PNG\r\n\x1a\n-captcha-", 18);

const captchaCase kCaptchas[] = {
    {"LockedWithImage", 117, base64Of(kPng), kPng},
    {"NeededWithImage", 1102, base64Of("abcd"), std::string("abcd")},
    {"NeededWithUnpaddedImage", 1102, "YWI", std::string("ab")},
    {"NeededWithoutImage", 1102, "", std::nullopt},
    // Text that is not Base64 is refused whole: nothing of it (nor of the
    // memory behind it) reaches the file.
    {"ZeroByteInsideTheText", 1102, std::string("YWJj\0", 5) + std::string(3000, 'A'),
     std::nullopt},
    {"CharactersOutsideTheAlphabet", 1102, "YWJj!!!!", std::nullopt},
    {"LastGroupOfOneCharacter", 117, "YWJjZ", std::nullopt},
    {"PaddingInTheMiddle", 117, "YQ==YWJj", std::nullopt},
};

void PrintTo(const captchaCase& c, std::ostream* os) { *os << c.name; }

class CaptchaCodes : public ::testing::TestWithParam<captchaCase> {};

TEST_P(CaptchaCodes, SaveTheImageTheServerSent) {
  const captchaCase& c = GetParam();
  loginFlow f;
  const std::string path = worldRoot() + "public/temp/verify.png";
  unlink(path.c_str());
  imtest::callRule rule;
  rule.times = 1;
  rule.code = c.code;
  rule.what = c.what;
  worldServer().script().set("login_im", rule);
  resp_LoginResultBean resp = f.login(52);
  EXPECT_EQ(resp.code, c.code);
  EXPECT_EQ(f.state(), enetState_noLogin);
  if (!c.saved) {
    EXPECT_TRUE(resp.verImgPath.empty());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // A text that was there but could not be saved is answered as such.
    EXPECT_EQ(resp.what, c.what.empty() ? std::string() : std::string("保存验证码失败"));
    return;
  }
  EXPECT_EQ(resp.verImgPath, path);
  std::ifstream in(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, *c.saved);
}

INSTANTIATE_TEST_SUITE_P(Codes, CaptchaCodes, ::testing::ValuesIn(kCaptchas),
                         [](const ::testing::TestParamInfo<captchaCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Captcha, TheCaptchaCommandIsAnsweredWithTheServersCode) {
  loginFlow f;
  req_verifyImg req;
  req.usrName = f.login_;
  req.macAddr = "02:00:00:00:00:01";
  resp_verifyImg resp;
  // Before any pre-login named the server the call cannot go out.
  req.localID = 53;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_verifyImg, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.localID, 53);
  EXPECT_EQ(f.calls("verifyImageForLogin_im"), 0u);
  // A refused login names it.
  req_LoginParamBean login = f.request(54);
  login.pwd = "wrong";
  EXPECT_NE(f.login(login).code, 0);
  worldServer().script().code("verifyImageForLogin_im", 1102);
  req.localID = 55;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_verifyImg, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, 1102);
  EXPECT_EQ(resp.localID, 55);
  EXPECT_TRUE(resp.img.empty());
  EXPECT_EQ(f.calls("verifyImageForLogin_im"), 1u);
}

}  // namespace
}  // namespace logintest
