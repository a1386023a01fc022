// Configuration records: every member starts initialised.
#include <gtest/gtest.h>

#include "cmd/recConfig.h"

namespace {

// The records are locals, so a number without an initialiser would hold an indeterminate value
// here. The checks reach down to the nested login and update parts, because each nested struct
// needs its own initialisers.
TEST(ConfigRecords, ConstructedValues) {
  st_LoginInfoBean l;
  EXPECT_EQ(l.flag, 0);
  EXPECT_EQ(l.userid, 0);
  EXPECT_EQ(l.time, 0);
  EXPECT_EQ(l.userType, 0);
  EXPECT_TRUE(l.pwd.empty());
  st_subSrv s;
  EXPECT_EQ(s.userid, 0);
  st_netProxy p;
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.port, 0);
  st_preJsonResult r;
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.bReg, 0);
  EXPECT_EQ(r.result.login.logtype, 0);
  EXPECT_EQ(r.result.login.host.Loginport, 0);
  EXPECT_EQ(r.result.login.host.Pushport, 0);
  EXPECT_TRUE(r.result.update.file.url.empty());
  st_readed d;
  EXPECT_EQ(d.msgID, 0);
  EXPECT_EQ(d.lastID, 0);
  st_loginfoArray a;
  EXPECT_TRUE(a._vt.empty());
}

// The texts sit at different depths, so the copy must also carry the nested structs.
TEST(ConfigRecords, CopiesMemberByMember) {
  st_preJsonResult r;
  r.ResType = "AdviceUp";
  r.result.update.file.name = "pkg";
  r.result.login.host.name = "srv";
  st_preJsonResult copy = r;
  EXPECT_EQ(copy.ResType, "AdviceUp");
  EXPECT_EQ(copy.result.update.file.name, "pkg");
  EXPECT_EQ(copy.result.login.host.name, "srv");
}

}  // namespace
