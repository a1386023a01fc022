// Account, login and registration records: resets, sizes and the dumps
// that differ from the common form, secrets masked.
#include <gtest/gtest.h>

#include "cmd/recAccount.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

using test::kMasked;

// Fills account, login, registration and binding records and compares each dump as one whole
// string, so a line that is added, missing or out of order fails as surely as a wrong value. Other
// tests reset a record with init, or copy it with copyfrom, and look at the fields afterwards.
// Each test builds its own records, so the tests share no state and can run in any order. Fields
// left unset count too, because the expected text spells out their defaults.
TEST(AccountRecords, LoginParamDumpMasksPasswordAndCaptcha) {
  req_LoginParamBean r;
  r.localID = 1;
  // A negative value shows how the field is written: -1 held in eight bits is 0xFF, the byte the
  // expected line is built from.
  r.userType = -1;
  r.device_type = 2;
  r.tick = 3;
  r.usrid = 4;
  r.sdkid = 5;
  r.mark = "comm";
  r.user = "alice";
  // Real text in pwd, and in captcha below, makes the test bite: a dump that wrote either one out
  // would differ from the line expected with kMasked.
  r.pwd = "0123456789abcdef0123456789abcdef";
  r.mac = "m";
  r.device_info = "d";
  r.version = "v";
  r.net_type = "wifi";
  r.local = "zh";
  r.area = "a";
  r.nationalCode = "86";
  r.captcha = "9Xk2";
  const std::string c = "req_LoginParamBean::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "1") + L(c + "userType", B(0xFF)) + L(c + "device_type", "2") +
                L(c + "tick", "3") + L(c + "usrid", "4") + L(c + "sdkid", "5") +
                L(c + "mark", "comm") + L(c + "user", "alice") + L(c + "pwd", kMasked) +
                L(c + "mac", "m") + L(c + "device_info", "d") + L(c + "version", "v") +
                L(c + "net_type", "wifi") + L(c + "local", "zh") + L(c + "area", "a") +
                L(c + "nationalCode", "86") + L(c + "captcha", kMasked));
}

// The reset takes localID from 8 to 0 and leaves the login data in place, password included. Code
// that reuses a record after init must therefore set these fields itself if it wants other values.
TEST(AccountRecords, LoginParamResetKeepsAllButLocalID) {
  req_LoginParamBean r;
  r.localID = 8;
  r.user = "u";
  r.pwd = "p";
  r.usrid = 12;
  r.userType = 2;
  r.init();
  EXPECT_EQ(r.localID, 0);
  EXPECT_EQ(r.user, "u");
  EXPECT_EQ(r.pwd, "p");
  EXPECT_EQ(r.usrid, 12);
  EXPECT_EQ(r.userType, 2);
}

// Here init does not even clear localID: 5 stays 5, unlike the login record above.
TEST(AccountRecords, OfflineLoginResetKeepsEverything) {
  req_offlineLogin r;
  r.localID = 5;
  r.userID = 6;
  r.pwd = "secret";
  r.init();
  EXPECT_EQ(r.localID, 5);
  EXPECT_EQ(r.userID, 6);
  EXPECT_EQ(r.pwd, "secret");
  // userID and pwd are set but have no line, not even a masked one, and the label is the base's.
  EXPECT_EQ(r.output_parameter(), L("_sdkcmd_base::localID", "5"));
}

TEST(AccountRecords, RegParam1NeverDumpsItsLogin) {
  req_regParam1 r;
  r.localID = 2;
  r.usertype = 1;
  r.number = "13800000000";
  r.domain = "dom";
  // The nested login is filled so that its absence means something: the expected text ends after
  // domain, with neither the user nor a masked password.
  r.login.pwd = "hunter2";
  r.login.user = "bob";
  const std::string c = "req_regParam1::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "2") + L(c + "usertype", B(1)) +
                                      L(c + "number", "13800000000") + L(c + "domain", "dom"));
}

TEST(AccountRecords, RegParam2AndChangePwMaskSecrets) {
  req_regParam2 r;
  r.localID = 1;
  r.registryID = 2;
  r.sdkid = 3;
  // On this request code is text and is masked like pwd, whereas the code of a response is a
  // number and is printed.
  r.code = "123456";
  r.name = "n";
  r.pwd = "pw";
  const std::string c = "req_regParam2::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "1") + L(c + "registryID", "2") +
                                      L(c + "sdkid", "3") + L(c + "code", kMasked) +
                                      L(c + "name", "n") + L(c + "pwd", kMasked));

  req_Changepw p;
  p.oldPw = "a";
  p.newpw = "b";
  EXPECT_EQ(p.output_parameter(), L("req_Changepw::localID", "0") +
                                      L("req_Changepw::oldPw", kMasked) +
                                      L("req_Changepw::newpw", kMasked));
}

TEST(AccountRecords, PwRuleDumpsBothCodes) {
  resp_pwRuleResult r;
  r.localID = 4;
  // The record has a code of its own that hides the base's, so this assignment reaches only the
  // record's own field. The base field stays 0, and the dump shows 0 first and then 5.
  r.code = 5;
  r.what = "w";
  r.stipulate = -2;
  const std::string c = "resp_pwRuleResult::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "4") + L(c + "code", "0") +
                                      L(c + "code", "5") + L(c + "what", "w") +
                                      L(c + "stipulate", "-2"));
}

// Generic readers (sink, waiters, plug-ins) read the base code.
TEST(AccountRecords, PwRuleResultReachesTheBaseCode) {
  resp_pwRuleResult r;
  // Unlike a plain assignment to code, setResult must write both fields.
  r.setResult(-1);
  // Reading through a base reference picks the hidden base field; r.code would name the record's
  // own.
  const _sdkrespcmd_base& base = r;
  EXPECT_EQ(base.code, -1);
  EXPECT_EQ(r.code, -1);
  resp_pwRuleResult copy;
  // The copy has to carry both codes, so each is read back separately.
  EXPECT_EQ(copy.copyfrom(&r), 1);
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(copy).code, -1);
  EXPECT_EQ(copy.code, -1);
}

TEST(AccountRecords, UpgradeDumpOmitsHashCode) {
  resp_upgrade r;
  // Set only to show that it gets no line; the address and the other fields are printed as they
  // are.
  r.hasCode = "abcdef";
  r.gradeType = 1;
  r.version = "2.0";
  r.updateAddr = "http://u";
  r.desc = "d";
  const std::string c = "resp_upgrade::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "code", "0") +
                                      L(c + "gradeType", B(1)) + L(c + "version", "2.0") +
                                      L(c + "updateAddr", "http://u") + L(c + "desc", "d"));
}

TEST(AccountRecords, NetNotifyerWritesTypeAsRawByte) {
  resp_netNotifyer r;
  r.type = -1;
  EXPECT_EQ(r.output_parameter(), L("resp_netNotifyer::localID", "0") +
                                      L("resp_netNotifyer::code", "0") +
                                      L("resp_netNotifyer::type", B(0xFF)));
  // The size must be that of the derived record, not of its base.
  EXPECT_EQ(r.getSize(), static_cast<int32>(sizeof(resp_netNotifyer)));
}

TEST(AccountRecords, VerifyImgDumpsBytes) {
  req_verifyImg r;
  r.next = 1;
  r.type = 2;
  // info and macAddr stay unset, and the expected text still has a line for each, with an empty
  // value.
  r.usrName = "u";
  const std::string c = "req_verifyImg::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "next", B(1)) +
                                      L(c + "type", B(2)) + L(c + "usrName", "u") +
                                      L(c + "info", "") + L(c + "macAddr", ""));
  resp_verifyImg v;
  v.type = 3;
  v.img = "/tmp/i.png";
  EXPECT_EQ(v.output_parameter(),
            L("resp_verifyImg::localID", "0") + L("resp_verifyImg::code", "0") +
                L("resp_verifyImg::type", B(3)) + L("resp_verifyImg::what", "") +
                L("resp_verifyImg::img", "/tmp/i.png"));
}

// These records show only base lines, so phone, the server code and sendNumber must not appear
// under any label.
TEST(AccountRecords, BindingRecordsUseTheBaseDump) {
  req_authenticationParam a;
  a.localID = 3;
  a.phone = "p";
  EXPECT_EQ(a.output_parameter(), L("_sdkcmd_base::localID", "3"));
  req_authenticationServerCode s;
  s.code = "4321";
  EXPECT_EQ(s.output_parameter(), L("_sdkcmd_base::localID", "0"));
  req_MultiOpSTParam m;
  EXPECT_EQ(m.output_parameter(), L("_sdkcmd_base::localID", "0"));
  resp_authenticationResult r;
  // No second code line is expected here: the 9 shows up under the base's label.
  r.code = 9;
  r.sendNumber = "x";
  EXPECT_EQ(r.output_parameter(),
            L("_sdkrespcmd_base::localID", "0") + L("_sdkrespcmd_base::code", "9"));
}

TEST(AccountRecords, ResponsesCopyWholeAndReportOwnSize) {
  resp_regResult1 from;
  from.localID = 1;
  from.code = 2;
  from.what = "w";
  from.registryID = 3;
  from.sendNumber = "s";
  from.reregistryTimeout = 60;
  from.nation = "n";
  resp_regResult1 to;
  // One call must bring over the base fields (localID, code) and the record's own; the 1 it
  // returns is the value expected on success.
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.localID, 1);
  EXPECT_EQ(to.code, 2);
  EXPECT_EQ(to.registryID, 3);
  EXPECT_EQ(to.reregistryTimeout, 60);
  EXPECT_EQ(to.nation, "n");
  EXPECT_EQ(to.getSize(), static_cast<int32>(sizeof(resp_regResult1)));

  // The base reset leaves own fields alone.
  to.init();
  // code goes from 2 to 0 while what keeps the copied text, so init alone does not make a used
  // response blank.
  EXPECT_EQ(to.code, 0);
  EXPECT_EQ(to.what, "w");
}

TEST(AccountRecords, RegResult2AndLoginResultDumpEveryField) {
  resp_regResult2 r;
  r.registryID = 1;
  r.userID = 2;
  r.what = "w";
  r.usr = "u";
  const std::string c = "resp_regResult2::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "code", "0") +
                                      L(c + "registryID", "1") + L(c + "userID", "2") +
                                      L(c + "what", "w") + L(c + "usr", "u"));
  resp_LoginResultBean b;
  b.userid = 10;
  b.sessionTimeout = 30;
  // Too large for 32 bits, whose unsigned limit is 4294967295, so a field or a conversion that
  // narrowed it would print another number.
  b.serverTime = 1700000000000LL;
  const std::string l = "resp_LoginResultBean::";
  EXPECT_EQ(b.output_parameter(),
            L(l + "localID", "0") + L(l + "code", "0") + L(l + "userid", "10") +
                L(l + "what", "") + L(l + "verImgPath", "") + L(l + "area", "") +
                L(l + "sessionTimeout", "30") + L(l + "serverTime", "1700000000000"));
}

}  // namespace
}  // namespace imsdk
