// Stored system message to host record: every field lands in the field the
// record names for it, and the record's own localID and code survive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cacheMgr/sysmsgConvert.h"
#include "cmd/recSysMsg.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"

namespace imsdk {
namespace {

// A row whose every field holds a value no other field holds, so a field
// copied into the wrong place shows.
st_dbSysMsgBean distinctRow() {
  st_dbSysMsgBean in;
  in.msgID = 0x7000000000000011LL;
  in.userID = 0x7000000000000022LL;
  in.groupID = 0x7000000000000033LL;
  in.msgType = 3;
  in.operType = 4;
  in.time = 1700000000123LL;
  in.isResponse = 2;
  in.isRead = 1;
  in.subType = 7;
  in.name = "asker";
  in.groupName = "the group";
  in.portraitUrl = "face.png";
  in.addInfo = "let me in";
  return in;
}

struct NumberField {
  const char* field;
  std::function<int64(const resp_SysMsg&)> get;
  int64 want;
};

struct TextField {
  const char* field;
  std::function<std::string(const resp_SysMsg&)> get;
  const char* want;
};

TEST(SysmsgN2w, EveryFieldMapsToItsNamesake) {
  const NumberField numbers[] = {
      {"msgID", [](const resp_SysMsg& r) { return r.msgID; }, 0x7000000000000011LL},
      {"userID", [](const resp_SysMsg& r) { return r.userID; }, 0x7000000000000022LL},
      {"groupID", [](const resp_SysMsg& r) { return r.groupID; }, 0x7000000000000033LL},
      {"msgType", [](const resp_SysMsg& r) { return int64{r.msgType}; }, 3},
      {"time", [](const resp_SysMsg& r) { return r.time; }, 1700000000123LL},
      {"isResponse", [](const resp_SysMsg& r) { return int64{r.isResponse}; }, 2},
      {"isRead", [](const resp_SysMsg& r) { return int64{r.isRead}; }, 1},
      {"opType (from operType)", [](const resp_SysMsg& r) { return int64{r.opType}; }, 4},
      {"subType", [](const resp_SysMsg& r) { return int64{r.subType}; }, 7},
  };
  const TextField texts[] = {
      {"name", [](const resp_SysMsg& r) { return r.name; }, "asker"},
      {"groupName", [](const resp_SysMsg& r) { return r.groupName; }, "the group"},
      {"portraitUrl", [](const resp_SysMsg& r) { return r.portraitUrl; }, "face.png"},
      {"addInfo", [](const resp_SysMsg& r) { return r.addInfo; }, "let me in"},
  };
  resp_SysMsg out;
  sysmsg_n2w(distinctRow(), out);
  for (const NumberField& f : numbers) EXPECT_EQ(f.get(out), f.want) << f.field;
  for (const TextField& f : texts) EXPECT_EQ(f.get(out), f.want) << f.field;
}

TEST(SysmsgN2w, KeepsLocalIdAndCode) {
  resp_SysMsg out;
  out.localID = 42;
  out.code = -1;
  st_dbSysMsgBean in = distinctRow();
  in.operType = 4;
  sysmsg_n2w(in, out);
  EXPECT_EQ(out.opType, 4);
  EXPECT_EQ(out.localID, 42);
  EXPECT_EQ(out.code, -1);
}

// A pooled record still holding an earlier message takes every value of the
// new row, empty texts and zeros included.
TEST(SysmsgN2w, OverwritesAnEarlierMessage) {
  resp_SysMsg out;
  sysmsg_n2w(distinctRow(), out);
  st_dbSysMsgBean blank;
  blank.msgID = 5;
  sysmsg_n2w(blank, out);
  EXPECT_EQ(out.msgID, 5);
  EXPECT_EQ(out.userID, 0);
  EXPECT_EQ(out.groupID, 0);
  EXPECT_EQ(out.opType, 0);
  EXPECT_EQ(out.subType, 0);
  EXPECT_TRUE(out.name.empty());
  EXPECT_TRUE(out.groupName.empty());
  EXPECT_TRUE(out.portraitUrl.empty());
  EXPECT_TRUE(out.addInfo.empty());
}

}  // namespace
}  // namespace imsdk
