// The logic manager's tables against lists typed in from the command
// reference: the routes of the 160 host command numbers, the two
// not-signed-in whitelists, the minimum intervals and the rate limiter, and
// the file transfers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "logic/CallFrequency.h"
#include "logic/logicMgr.h"

using namespace imsdk;

namespace {

typedef std::set<unsigned short> cmdSet;

std::vector<unsigned short> range(unsigned short from, unsigned short to) {
  std::vector<unsigned short> out;
  for (unsigned short c = from; c <= to; c++) out.push_back(c);
  return out;
}

// The offline login (7) runs among the logins and logouts, in the order
// they were posted.
const cmdSet kNet = {2,   3,   4,   5,   7,   8,   9,   10,  11,  12,  13,  15,  16,
                     17,  18,  19,  21,  24,  25,  28,  29,  33,  34,  35,  61,  62,
                     63,  64,  66,  68,  70,  71,  72,  73,  76,  79,  81,  82,  86,
                     87,  91,  94,  95,  96,  97,  99,  100, 101, 106, 107, 110, 113,
                     114, 115, 116, 124, 125, 126, 139, 140, 141, 142, 143, 144, 145,
                     146, 147, 148, 149, 150, 151, 153, 154, 155, 156};
const cmdSet kDb = {6,  14, 22, 27, 30,  31,  32,  58,  65,  67,  69,  78,
                    84, 85, 88, 89, 104, 108, 117, 119, 120, 127, 128, 157};
const cmdSet kOther = {37, 38, 60, 74, 75, 118, 121, 122, 132};
const cmdSet kHere = {23, 105, 129, 130, 131};

cmdSet noRoute() {
  cmdSet out = {0,  1,  20,  26,  36,  59,  77,  80,  83,  90,  92,
                93, 98, 102, 103, 109, 111, 112, 123, 152, 158, 159};
  for (unsigned short c : range(39, 57)) out.insert(c);
  for (unsigned short c : range(133, 138)) out.insert(c);
  return out;
}

// Minimum intervals in milliseconds; every other command is unlimited.
std::map<int, int> intervals() {
  std::map<int, int> out = {{2, 500},  {3, 100},   {4, 100},  {5, 500},  {6, 100},  {7, 100},
                            {15, 100}, {16, 200},  {17, 10},  {18, 10},  {19, 100}, {20, 100},
                            {22, 200}, {29, 100},  {33, 200}, {34, 200}, {37, 100}, {66, 200},
                            {67, 100}, {73, 200},  {76, 200}, {80, 200}, {81, 200}, {83, 200},
                            {84, 100}, {110, 200}, {118, 10}};
  for (auto r : {range(9, 14), range(24, 26), range(60, 64), range(68, 71), range(85, 90),
                 range(104, 108), range(113, 116)})
    for (unsigned short c : r) out[c] = 200;
  return out;
}

template <class M>
cmdSet keysOf(const M& m) {
  cmdSet out;
  for (auto& e : m) out.insert(e.first);
  return out;
}

}  // namespace

TEST(LogicTables, RoutesPartitionTheCommandNumbers) {
  logicMgrTablesInit();
  const cmdSet none = noRoute();
  EXPECT_EQ(kNet.size(), 75u);
  EXPECT_EQ(kDb.size(), 24u);
  EXPECT_EQ(kNet.size() + kDb.size() + kOther.size() + kHere.size() + none.size(), 160u);
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = cmdCatalog(cmd);
    logicMgr::transFunc route = g_logicMgrTransFunc[cmd];
    if (kNet.count(cmd)) {
      EXPECT_EQ(row.route, route_net) << cmd;
      EXPECT_TRUE(route == &logicMgr::transCmdToNet) << cmd;
    } else if (kDb.count(cmd)) {
      EXPECT_EQ(row.route, route_db) << cmd;
      EXPECT_TRUE(route == &logicMgr::transCmdToDb) << cmd;
    } else if (kOther.count(cmd)) {
      EXPECT_EQ(row.route, route_other) << cmd;
      EXPECT_TRUE(route == &logicMgr::transCmdToOther) << cmd;
    } else if (kHere.count(cmd)) {
      EXPECT_EQ(row.route, route_here) << cmd;
      if (cmd == logic_cmd_cancleExec)
        EXPECT_TRUE(route == &logicMgr::transCmdCancle);
      else
        EXPECT_TRUE(route == nullptr) << cmd;
    } else {
      ASSERT_EQ(none.count(cmd), 1u) << cmd;
      EXPECT_EQ(row.route, route_none) << cmd;
      EXPECT_TRUE(route == nullptr) << cmd;
    }
    // A routed command names the handler that finally runs it; others none.
    EXPECT_EQ(row.handler == cmdHandler::none, row.route == route_none) << cmd;
  }
}

TEST(LogicTables, WhitelistsBeforeLogin) {
  logicMgrTablesInit();
  EXPECT_EQ(keysOf(g_specMsgMap), (cmdSet{2, 3, 4, 5, 9, 10, 11, 12, 87, 91, 110, 118}));
  EXPECT_EQ(keysOf(g_specMsgMapEx),
            (cmdSet{6, 7, 14, 19, 31, 32, 65, 67, 69, 78, 84, 91, 118}));
  for (auto& e : g_specMsgMap) EXPECT_EQ(e.second, 0);
}

TEST(LogicTables, FileTransfersAreTheSixTransferCommands) {
  cmdSet transfers;
  for (unsigned short cmd = 0; cmd < 400; cmd++)
    if (cmdIsFileTransfer(cmd)) transfers.insert(cmd);
  EXPECT_EQ(transfers, (cmdSet{37, 38, 60, 74, 75, 118}));
}

// Every command is answered under its own number but the ticket login (5),
// which is a user login and answered as one; numbers outside the
// catalogue are their own.
TEST(LogicTables, CommandsAreAnsweredAsTheirRowsSay) {
  std::map<unsigned short, unsigned short> other;
  for (unsigned short cmd = 0; cmd < 400; cmd++)
    if (cmdAnsweredAs(cmd) != cmd) other[cmd] = cmdAnsweredAs(cmd);
  EXPECT_EQ(other, (std::map<unsigned short, unsigned short>{{5, 2}}));
}

// The command reference (docs/commands.md) says that each routed command
// runs the handler its catalogue row names: every one of them is in the
// tables, so none is answered err_sdk_noAchieve for want of its handler.
TEST(LogicTables, EveryRoutedCommandHasItsHandler) {
  logicMgrTablesInit();
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = cmdCatalog(cmd);
    if (row.route == route_other) {
      EXPECT_TRUE(g_logicMgrotherFunc[cmd] != nullptr) << cmd;
    } else if (row.route != route_none && row.handler != cmdHandler::transCmdCancle) {
      EXPECT_TRUE(g_logicMgrcmdFunc[cmd] != nullptr) << cmd;
    }
  }
}

// The engine's own posts to "other" carry the handler names of the
// command reference.
TEST(LogicTables, InnerTasksRunTheirNamedHandlers) {
  logicMgrTablesInit();
  EXPECT_TRUE(g_logicMgrotherFunc[inner_cmd_getGroupmember] == &logicMgr::other_getGMfromNet);
  EXPECT_TRUE(g_logicMgrotherFunc[inner_cmd_dlHeadImage] == &logicMgr::other_dlHeadImage);
  EXPECT_TRUE(g_logicMgrotherFunc[inner_cmd_updateGMHead] ==
              &logicMgr::other_CheckGMemberHeadImage);
}

class RateLimit : public ::testing::Test {
 protected:
  void TearDown() override { clockOffset::reset(); }
};

TEST_F(RateLimit, IntervalsOfEveryCommand) {
  CallFrequency rates;
  std::map<int, int> want = intervals();
  for (int cmd = 0; cmd < logic_cmd_max; cmd++) {
    auto it = want.find(cmd);
    EXPECT_EQ(rates.interval(cmd), it == want.end() ? 0 : it->second) << cmd;
  }
  for (int cmd : {21, 28, 30, 31, 32, 38, 58, 65, 74, 75, 77, 78, 79})
    EXPECT_EQ(rates.interval(cmd), 0) << cmd;
}

// Calls cmd and checks the result wherever the clock makes it certain (a
// slow machine may pass the interval in real time): the stamp of the last
// accepted call lies between stampLo and stampHi. The call's result.
bool expectRefusedIfWithin(CallFrequency& rates, int cmd, int gap, int64 stampLo,
                           int64 stampHi) {
  int64 before = tools::get_Startmsec();
  bool ok = rates.canCallInClient(cmd);
  int64 after = tools::get_Startmsec();
  if (after - stampLo < gap) {
    EXPECT_FALSE(ok) << cmd;
  }
  if (before - stampHi >= gap) {
    EXPECT_TRUE(ok) << cmd;
  }
  return ok;
}

// A call within the interval is refused and does not move the stamp: the
// interval still counts from the last accepted call.
TEST_F(RateLimit, LimitedCommandsRefuseWithinTheirInterval) {
  for (const auto& e : intervals()) {
    CallFrequency rates;
    int cmd = e.first, gap = e.second;
    int64 t0 = tools::get_Startmsec();
    ASSERT_TRUE(rates.canCallInClient(cmd)) << cmd;
    int64 t1 = tools::get_Startmsec();
    bool moved = expectRefusedIfWithin(rates, cmd, gap, t0, t1);
    clockOffset::advance(gap / 2);
    moved = expectRefusedIfWithin(rates, cmd, gap, t0, t1) || moved;
    clockOffset::advance(gap - gap / 2);
    // Now at least gap after the first call, but not after the refused ones.
    int64 t2 = tools::get_Startmsec();
    bool ok = rates.canCallInClient(cmd);
    if (!moved) {
      EXPECT_TRUE(ok) << cmd;
    }
    if (ok) expectRefusedIfWithin(rates, cmd, gap, t2, tools::get_Startmsec());
  }
}

TEST_F(RateLimit, CommandsAreLimitedEachOnItsOwn) {
  CallFrequency rates;
  EXPECT_TRUE(rates.canCallInClient(logic_cmd_login));
  EXPECT_TRUE(rates.canCallInClient(logic_cmd_loginAuto));
  EXPECT_FALSE(rates.canCallInClient(logic_cmd_login));
  CallFrequency other;  // another client
  EXPECT_TRUE(other.canCallInClient(logic_cmd_login));
}

TEST_F(RateLimit, UnlimitedAndOutOfRangeNumbersAlwaysPass) {
  CallFrequency rates;
  for (int cmd : {0, 21, 31, 65, 131, 159, 160, 11000, 65535, -1}) {
    EXPECT_TRUE(rates.canCallInClient(cmd)) << cmd;
    EXPECT_TRUE(rates.canCallInClient(cmd)) << cmd;
  }
  EXPECT_EQ(rates.interval(160), 0);
  EXPECT_EQ(rates.interval(-1), 0);
}
