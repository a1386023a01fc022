// Host request conversion: which commands the host may send, the copy into
// pooled records, password hashing, and the file cipher entries.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "common/cryptPassword.h"
#include "core/apiCom.h"
#include "core/cliMgr.h"
#include "core/sdkClient.h"
#include "coreTestUtil.h"

using namespace imsdk;

namespace {

// Runs host requests through apiCom_switchData and checks the pooled records that come out, then
// tests the command tables and the file cipher calls next to it. The returned pData has three
// outcomes: a record to use and give back, null when there is nothing to carry, and kRefused, the
// pointer value -1, when the command or its length is not accepted. The Conversion fixture
// supplies the client whose pool lends the records. Its convert helper covers the accepted path
// from request to freeCmdata, while the tests of refusals and odd lengths call apiCom_switchData
// themselves.
void* const kRefused = reinterpret_cast<void*>(-1);

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = m_root.path();
    // The root path is set before buildClient, so the client is built with this test's own folder
    // already in place.
    getClientMgr()->setRootPath(root);
    m_client = getClientMgr()->buildClient();
    ASSERT_NE(m_client, nullptr);
  }
  // GoogleTest calls TearDown before it destroys the fixture's members, so the client is given
  // back while m_root still exists.
  void TearDown() override { getClientMgr()->freeClient(m_client->getClientID()); }

  // Converts and hands the pooled record to check, then returns it.
  template <class T, class Check>
  void convert(unsigned short cmd, T& host, Check check) {
    // T must be the request type of cmd, because its size is both the length passed in and the
    // length expected back. A failed ASSERT leaves only this helper: check and freeCmdata are
    // skipped, but the calling test goes on.
    innerMsg msg = apiCom_switchData(m_client, cmd, &host, static_cast<int>(sizeof(T)));
    ASSERT_NE(msg.pData, nullptr);
    ASSERT_NE(msg.pData, kRefused);
    ASSERT_NE(msg.pData, static_cast<void*>(&host));
    EXPECT_EQ(msg.len, static_cast<int>(sizeof(T)));
    // The void pointer is read as a _sdkcmd_base first and then cast down, so T has to derive from
    // that base.
    check(*static_cast<T*>(static_cast<_sdkcmd_base*>(msg.pData)));
    // The record goes back to the client here, so check must not keep a reference to it.
    m_client->freeCmdata(cmd, msg.pData, true);
  }

  RootDir m_root;
  IClient* m_client = nullptr;
};

// Each field gets a different value, so a field that is dropped or swapped in the copy shows up in
// the checks.
req_LoginParamBean hostLogin() {
  req_LoginParamBean r;
  r.localID = 42;
  r.userType = 1;
  r.usrid = 7;
  r.user = "alice";
  r.pwd = "secret";
  r.mac = "00:11";
  r.captcha = "abcd";
  return r;
}

}  // namespace

TEST(HostCommands, OnlyTheFiveCredentialCommandsHashPasswords) {
  const std::set<unsigned short> hashed = {logic_cmd_login, logic_cmd_offlineLogin,
                                           logic_cmd_reg2, logic_cmd_resetPw2,
                                           logic_cmd_changePw};
  // The range runs well past 159, the last accepted number in the table of kinds below, so unknown
  // commands must answer false too.
  for (unsigned cmd = 0; cmd < 400; cmd++)
    EXPECT_EQ(apiCom_hashesPassword(static_cast<unsigned short>(cmd)), hashed.count(cmd) == 1)
        << cmd;
}

TEST(HostCommands, KindsOfTellingNumbers) {
  struct {
    unsigned short cmd;
    enHostCmd kind;
  } cases[] = {
      {0, host_cmd_refused},   {1, host_cmd_refused},   {2, host_cmd_record},
      {3, host_cmd_bare},      {5, host_cmd_record},    {8, host_cmd_refused},
      {18, host_cmd_record},   {30, host_cmd_bare},     {87, host_cmd_record},
      {99, host_cmd_refused},  {109, host_cmd_refused}, {110, host_cmd_record},
      {156, host_cmd_record},  {157, host_cmd_bare},    {159, host_cmd_bare},
      {160, host_cmd_refused}, {200, host_cmd_refused}, {11000, host_cmd_refused},
  };
  for (auto& c : cases) EXPECT_EQ(apiCom_hostCmdKind(c.cmd), c.kind) << c.cmd;
  int withRecord = 0;
  // The total catches a change of kind in a command the table above doesn't list, such as a record
  // command turned bare, which would give 99.
  for (unsigned short cmd = 0; cmd < 160; cmd++)
    if (apiCom_hostCmdKind(cmd) == host_cmd_record) withRecord++;
  EXPECT_EQ(withRecord, 100);
}

TEST_F(Conversion, LoginHashesThePasswordAndCopiesTheRest) {
  req_LoginParamBean host = hostLogin();
  convert(logic_cmd_login, host, [&](req_LoginParamBean& r) {
    EXPECT_EQ(r.pwd, cryptPassword("secret"));
    EXPECT_EQ(r.pwd.size(), 32u);
    EXPECT_EQ(r.localID, 42);
    EXPECT_EQ(r.userType, 1);
    EXPECT_EQ(r.usrid, 7);
    EXPECT_EQ(r.user, "alice");
    EXPECT_EQ(r.mac, "00:11");
    EXPECT_EQ(r.captcha, "abcd");
  });
  // Hashing must happen in the pooled copy only; the host's own object keeps its plain password.
  EXPECT_EQ(host.pwd, "secret");
}

TEST_F(Conversion, AutoLoginAndSecureUrlKeepThePassword) {
  // These commands use the same record type as login, so the choice to hash has to follow the
  // command number and not the type.
  for (unsigned short cmd : {logic_cmd_loginAuto, logic_cmd_getSecUrl}) {
    req_LoginParamBean host = hostLogin();
    convert(cmd, host, [](req_LoginParamBean& r) { EXPECT_EQ(r.pwd, "secret"); });
  }
}

TEST_F(Conversion, ChangePasswordHashesBothEvenEmpty) {
  req_Changepw host;
  host.newpw = "new";
  convert(logic_cmd_changePw, host, [](req_Changepw& r) {
    // oldPw is never set on the host side, yet the record must still carry a hash for it.
    EXPECT_EQ(r.oldPw, cryptPassword(""));
    EXPECT_EQ(r.newpw, cryptPassword("new"));
  });
}

TEST_F(Conversion, RegistrationHashesOnlyTheSecondStep) {
  req_regParam1 first;
  first.number = "555";
  first.login.pwd = "nested";
  convert(logic_cmd_reg1, first, [](req_regParam1& r) {
    EXPECT_EQ(r.number, "555");
    EXPECT_EQ(r.login.pwd, "nested");
  });
  for (unsigned short cmd : {logic_cmd_reg2, logic_cmd_resetPw2}) {
    req_regParam2 second;
    second.pwd = "pw";
    second.name = "bob";
    convert(cmd, second, [](req_regParam2& r) {
      EXPECT_EQ(r.pwd, cryptPassword("pw"));
      EXPECT_EQ(r.name, "bob");
    });
  }
}

TEST_F(Conversion, OfflineLoginHashes) {
  req_offlineLogin host;
  host.pwd = "offline";
  convert(logic_cmd_offlineLogin, host,
          [](req_offlineLogin& r) { EXPECT_EQ(r.pwd, cryptPassword("offline")); });
}

TEST_F(Conversion, BaseRecordCarriesOnlyTheLocalId) {
  _sdkcmd_base host;
  host.localID = 99;
  // The stated length is only a lower bound: 12345 is far more than the base record, and the
  // result still reports sizeof(_sdkcmd_base).
  innerMsg msg = apiCom_switchData(m_client, logic_cmd_getPwRule, &host, 12345);
  ASSERT_NE(msg.pData, nullptr);
  EXPECT_EQ(static_cast<_sdkcmd_base*>(msg.pData)->localID, 99);
  EXPECT_EQ(msg.len, static_cast<int>(sizeof(_sdkcmd_base)));
  m_client->freeCmdata(logic_cmd_getPwRule, msg.pData, true);
}

// The length that travels is the command's request type's size, also for
// the records whose own getSize reports only the base.
TEST_F(Conversion, RecordsCarryTheirRequestTypesSize) {
  struct {
    unsigned short cmd;
    int size;
  } cases[] = {
      {logic_cmd_getHiddenAccountNew, static_cast<int>(sizeof(req_getHiddenAccountNew))},
      {logic_cmd_setHiddenAccountNew, static_cast<int>(sizeof(req_setHiddenAccountNew))},
      {logic_cmd_deleteHiddenAccountNew, static_cast<int>(sizeof(req_deleteHiddenAccountNew))},
      {logic_cmd_verifyHiddenInfo, static_cast<int>(sizeof(req_verifyHiddenInfo))},
      {logic_cmd_resetHiddenPWD, static_cast<int>(sizeof(req_resetHiddenPWD))},
      {logic_cmd_login, static_cast<int>(sizeof(req_LoginParamBean))},
      {logic_cmd_onlineState, static_cast<int>(sizeof(req_onlineState))},
  };
  for (auto& c : cases) {
    EXPECT_EQ(g_cmdData_size(c.cmd, true), c.size) << c.cmd;
    void* host = g_cmdData_func(c.cmd, true);
    // The command number doubles as a marker, so the check on localID below proves that this
    // case's host record was copied.
    static_cast<_sdkcmd_base*>(host)->localID = c.cmd;
    innerMsg msg = apiCom_switchData(m_client, c.cmd, host, c.size);
    ASSERT_NE(msg.pData, nullptr) << c.cmd;
    ASSERT_NE(msg.pData, kRefused) << c.cmd;
    EXPECT_EQ(msg.len, c.size) << c.cmd;
    EXPECT_EQ(static_cast<_sdkcmd_base*>(msg.pData)->localID, c.cmd);
    m_client->freeCmdata(c.cmd, msg.pData, true);
    // Two owners are involved: the pooled record returns through the client, while the host record
    // made by g_cmdData_func returns through g_cmdData_free.
    g_cmdData_free(c.cmd, host, true);
  }
  // The flag picks the request side when true and the response side when false. The buddy list has
  // only a response record, so its request size is 0.
  EXPECT_EQ(g_cmdData_size(logic_cmd_buddylist, true), 0);
  EXPECT_EQ(g_cmdData_size(logic_cmd_buddylist, false),
            static_cast<int>(sizeof(resp_buddyList)));
  EXPECT_EQ(g_cmdData_size(160, true), 0);
}

// A host object said to be smaller than the command's request record is
// never read as one.
TEST_F(Conversion, AShorterHostRecordIsRefused) {
  req_LoginParamBean host = hostLogin();
  const int full = static_cast<int>(sizeof(host));
  // full - 1 sits just under the limit; the call after the loop shows that a longer length, full +
  // 8, is accepted.
  for (int len : {-1, 0, 1, full - 1}) {
    innerMsg msg = apiCom_switchData(m_client, logic_cmd_login, &host, len);
    EXPECT_EQ(msg.pData, kRefused) << len;
    EXPECT_EQ(msg.len, 0) << len;
  }
  innerMsg ok = apiCom_switchData(m_client, logic_cmd_login, &host, full + 8);
  ASSERT_NE(ok.pData, kRefused);
  ASSERT_NE(ok.pData, nullptr);
  m_client->freeCmdata(logic_cmd_login, ok.pData, true);
  _sdkcmd_base base;
  EXPECT_EQ(apiCom_switchData(m_client, logic_cmd_getPwRule, &base, 4).pData, kRefused);
  // Nothing to read: commands without a request record, and no host record.
  EXPECT_EQ(apiCom_switchData(m_client, logic_cmd_logout, &base, 0).pData, nullptr);
  EXPECT_EQ(apiCom_switchData(m_client, logic_cmd_onlineState, &base, 0).pData, kRefused);
  // A null host pointer gives null and not kRefused, although length 0 would be too short for a
  // login record.
  EXPECT_EQ(apiCom_switchData(m_client, logic_cmd_login, nullptr, 0).pData, nullptr);
}

TEST_F(Conversion, BareAndRefusedCommands) {
  struct {
    unsigned short cmd;
    void* data;
  } cases[] = {
      {logic_cmd_logout, nullptr},
      {logic_cmd_buddylist, nullptr},
  };
  _sdkcmd_base any;
  for (auto& c : cases) {
    // A bare command must ignore the host pointer, so each one runs with null and with a real
    // object.
    for (void* data : {c.data, static_cast<void*>(&any)}) {
      innerMsg msg = apiCom_switchData(m_client, c.cmd, data, 8);
      EXPECT_EQ(msg.pData, nullptr) << c.cmd;
      EXPECT_EQ(msg.len, 0) << c.cmd;
    }
  }
  // 109 and 160 lie at the edges of accepted ranges: 110 carries a record and 159 is bare.
  for (unsigned short cmd : {0, 1, 8, 109, 160, 200}) {
    innerMsg msg = apiCom_switchData(m_client, cmd, &any, 8);
    EXPECT_EQ(msg.pData, kRefused) << cmd;
    EXPECT_EQ(msg.len, 0) << cmd;
  }
}

TEST(FileCipher, RoundTripsThroughFilesAndMemory) {
  RootDir dir;
  std::string plain = dir.path() + "plain.txt", sealed = dir.path() + "sealed.bin",
              back = dir.path() + "back.txt";
  FILE* f = fopen(plain.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("attack at dawn", f);
  // Closing flushes the buffered text to disk; without it the cipher could read an empty file.
  fclose(f);
  EXPECT_EQ(apiCom_encryptFile("key-123", plain.c_str(), sealed.c_str()), 1);
  EXPECT_EQ(apiCom_decryptFile("key-123", sealed.c_str(), back.c_str()), 1);
  char buf[64] = {0};
  // len goes in as the buffer's capacity, 64, and comes back as the length of the decrypted text,
  // 14 here.
  long long len = sizeof(buf);
  EXPECT_EQ(apiCom_decryptFileToMemory("key-123", sealed.c_str(), buf, len), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "attack at dawn");
  char tiny[4];
  // Four bytes can't hold the 14 of the text, so the call must report 0.
  long long small = sizeof(tiny);
  EXPECT_EQ(apiCom_decryptFileToMemory("key-123", sealed.c_str(), tiny, small), 0);
}

TEST(FileCipher, MissingInputFailsWithOneLine) {
  RootDir dir;
  std::string in = dir.path() + "none", out = dir.path() + "out";
  // The line goes to standard error; the host's standard output stays clean.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(apiCom_decryptFile("k", in.c_str(), out.c_str()), 0);
  // The match is exact, so a second line or swapped paths would fail it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "decryptFile , " + in + ", " + out + "\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(apiCom_encryptFile("k", in.c_str(), out.c_str()), 0);
}
