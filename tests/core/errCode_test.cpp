// Result codes and shared enumerations.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/IlocalData.h"
#include "core/errCode.h"
#include "core/sdkEnums.h"

namespace imsdk {
namespace {

// Pins the numeric values of result codes and shared enumerations, so that inserting or reordering
// an enumerator fails here instead of silently shifting the values after it.
TEST(ResultCodes, SignsAndValues) {
  EXPECT_EQ(err_ok, 0);
  EXPECT_EQ(err_net, -1);
  // Callers take a sendRequest result above 0 as success, so SDK codes must stay negative:
  // 0xFF00001C as int32 is -16777188.
  EXPECT_LT(static_cast<int32>(err_sdk_erroCmd), 0);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_start), 0xFF000000u);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_param), 0xFF000004u);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_rcOverdue), 0xFF00000Au);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_tooOften), 0xFF00000Bu);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_muchOtherEntMem), 0xFF00000Du);
  EXPECT_EQ(static_cast<uint32_t>(err_setMsgreaded_invalidMsgid), 0xFF000010u);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_notHasp2p), 0xFF000017u);
  EXPECT_EQ(static_cast<uint32_t>(err_sdk_erroCmd), 0xFF00001Cu);
  EXPECT_EQ(err_sessionLost, 1101);
  EXPECT_EQ(err_forbid, 1304);
  EXPECT_EQ(sizeof(enErrCode), sizeof(int32));
  // With an unsigned underlying type of the same size, the hexadecimal checks would still pass.
  EXPECT_TRUE(std::is_signed<std::underlying_type<enErrCode>::type>::value);
}

TEST(SharedEnums, LogTablesAndKeys) {
  EXPECT_EQ(enlog_count, 5);
  // Each level has a bit of its own, so signs can be combined in a mask: level 3 gives 8.
  for (int lvl = 0; lvl < enlog_count; lvl++) EXPECT_EQ(loglvl_sign[lvl], 1 << lvl);
  EXPECT_STREQ(loglvl_name[enlog_notice], "sdklog_notice");
  EXPECT_STREQ(LogModelName[enlogm_zuj], "zuj");
  EXPECT_EQ(enetState_Worker, 4);
  EXPECT_EQ(enLogin_offLine, 2);
  EXPECT_EQ(ld_dbCryptKey, 16);
  EXPECT_EQ(ld_lastPreLoginPort, 18);
}

}  // namespace
}  // namespace imsdk
