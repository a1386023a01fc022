// The feature-logic fixture opens the user's stores and answers scripted
// calls.
#include "featureFixture.h"

#include "ap_types.h"
#include "net/netCmd.h"

using namespace logictest;

TEST_F(featureFixture, OpensTheUserStoresAndScriptsCalls) {
  EXPECT_NE(storeOf(eBuddy, 0), nullptr);
  net().answerCode<com::yox::im::ap::CommonDataResult>(net_cmd_getBuddy, 7);
  com::yox::im::ap::CommonDataResult result;
  EXPECT_TRUE(client.getNetMgr()->sendRequst(net_cmd_getBuddy, nullptr, &result));
  EXPECT_EQ(result.code, 7);
  EXPECT_EQ(net().sent, std::vector<unsigned short>{net_cmd_getBuddy});
}
