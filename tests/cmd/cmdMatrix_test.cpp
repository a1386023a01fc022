// The whole command table, number by number: what each of the 160 host
// command numbers makes in each direction through the factory, and that
// shared factories give both commands the same types. The pools' round trip
// over the same table is a test of the pools (tests/core).
#include <gtest/gtest.h>

#include <typeinfo>

#include "cmd/cmdMatrix.h"
#include "cmd/cmdTable.h"

namespace imsdk {
namespace {

using namespace cmdoracle;

TEST(CmdMatrix, TableCoversEveryNumberOnce) {
  ASSERT_EQ(sizeof(kTable) / sizeof(kTable[0]), static_cast<size_t>(logic_cmd_max));
  for (unsigned short i = 0; i < logic_cmd_max; i++) EXPECT_EQ(kTable[i].cmd, i);
}

TEST(CmdMatrix, FactoryMakesTheTabledRecords) {
  for (const entry& e : kTable) {
    for (bool bisReq : {true, false}) {
      const expect& want = bisReq ? e.req : e.resp;
      void* r = g_cmdData_func(e.cmd, bisReq);
      EXPECT_TRUE(matches(want, r))
          << "command " << e.cmd << (bisReq ? " request: " : " response: ") << what(r);
      g_cmdData_free(e.cmd, r, bisReq);
    }
  }
  for (unsigned cmd : {160u, 161u, 170u, 171u, 65535u}) {
    EXPECT_EQ(g_cmdData_func(static_cast<unsigned short>(cmd), true), nullptr);
    EXPECT_EQ(g_cmdData_func(static_cast<unsigned short>(cmd), false), nullptr);
  }
}

// Commands that share a factory make the same types.
TEST(CmdMatrix, SharedFactories) {
  logicCmdDataFuncInit();
  const unsigned short pairs[][2] = {{9, 11},    {10, 12},   {56, 57},
                                     {133, 136}, {134, 137}, {135, 138}};
  for (const auto& p : pairs) {
    EXPECT_EQ(g_logicCmdDataFunc[p[0]], g_logicCmdDataFunc[p[1]]) << p[0] << " and " << p[1];
    EXPECT_NE(g_logicCmdDataFunc[p[0]], nullptr);
  }
  for (const entry& e : kTable) {
    if (e.req.type == nullptr && e.resp.type == nullptr) {
      EXPECT_EQ(g_logicCmdDataFunc[e.cmd], nullptr) << e.cmd;
    }
  }
}

}  // namespace
}  // namespace imsdk
