// The pass-through handlers: every row, with its operation scripted to
// leave a chosen code and report success or failure, answers its command
// exactly once through the host's path (gates, channel, handler), with the
// request's localID and the code its variant gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "core/errCode.h"
#include "handlerSupport.h"

namespace logictest {

opScript g_op;
std::map<int64, std::string> scriptLookup::names;
int scriptLookup::asked = 0;

namespace {

struct rowCase {
  const char* name;
  unsigned short cmd;
  passVariant variant;
  bool hasRequest;
  bool hasResponse;
  cmdHandler catalogued;  // the catalogue's handler of cmd
  cmdHandler named;       // the row's handler name
  int requestSize;        // sizeof the row's records (0: none)
  int responseSize;
  logicMgr::cmdFunc scripted;  // the row with its operation scripted
  logicMgr::cmdFunc real;      // the row as the tables would hold it
};

template <class T>
constexpr int sizeOfRecord() {
  if constexpr (std::is_same<T, noRecord>::value)
    return 0;
  else
    return static_cast<int>(sizeof(T));
}

template <class Row>
rowCase caseOf(cmdHandler named, logicMgr::cmdFunc real) {
  return rowCase{Row::name,
                 Row::cmd,
                 Row::variant,
                 !std::is_same<typename Row::request, noRecord>::value,
                 !std::is_same<typename Row::response, noRecord>::value,
                 cmdCatalog(Row::cmd).handler,
                 named,
                 sizeOfRecord<typename Row::request>(),
                 sizeOfRecord<typename Row::response>(),
                 &logicMgr::passThrough<scriptedRow<Row>>,
                 real};
}

std::vector<rowCase> allRows() {
  std::vector<rowCase> rows;
#define IM_ROW_CASE(handler, ...)                               \
  rows.push_back(caseOf<passRow_##handler>(cmdHandler::handler, \
                                           &logicMgr::passThrough<passRow_##handler>));
  IM_LOGIC_PASS_ROWS(IM_ROW_CASE)
#undef IM_ROW_CASE
  return rows;
}

// What the operation leaves and reports.
struct outcome {
  int code;
  bool ok;
};
const outcome kOutcomes[] = {{0, true}, {7, true}, {1101, false}, {-1, false}};

int expectedCode(passVariant variant, const outcome& o) {
  switch (variant) {
    case pass_B: return o.ok ? o.code : -1;
    case pass_okZero: return o.ok ? 0 : -1;
    default: return o.code;
  }
}

std::string rowName(const ::testing::TestParamInfo<rowCase>& info) {
  return std::string(info.param.name) + "_" + std::to_string(info.param.cmd);
}

class handlerRow : public handlerFixture, public ::testing::WithParamInterface<rowCase> {
 protected:
  // The operation leaves each outcome's code and reports it.
  void answersEachOutcome(const rowCase& row) {
    long long localID = 4000;
    for (const outcome& o : kOutcomes) {
      SCOPED_TRACE(o.code);
      client.clearAnswers();
      g_op.code = o.code;
      g_op.ok = o.ok;
      g_op.calls = 0;
      request(row.cmd, ++localID);
      EXPECT_EQ(g_op.calls, 1);
      EXPECT_EQ(g_op.sawResponse, row.hasResponse);
      std::vector<answer> got = client.got();
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].cmd, row.cmd);
      EXPECT_EQ(got[0].hasRecord, row.hasResponse);
      if (!row.hasResponse) continue;
      EXPECT_EQ(got[0].localID, row.hasRequest ? localID : 0);
      EXPECT_EQ(got[0].code, expectedCode(row.variant, o));
    }
  }
  // A payload without its request record: err_sdk_param, no operation.
  void refusesAMissingRequest(const rowCase& row) {
    if (!row.hasRequest) return;
    client.clearAnswers();
    g_op.calls = 0;
    (logic()->*row.scripted)(nullptr, 0, false);
    EXPECT_EQ(g_op.calls, 0);
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, static_cast<int>(err_sdk_param));
  }
  // The pool has no response record: the number alone, no operation.
  void answersWithoutAResponseRecord(const rowCase& row) {
    if (!row.hasResponse) return;
    client.clearAnswers();
    g_op.calls = 0;
    client.noRecords = true;
    request(row.cmd, 5);
    client.noRecords = false;
    EXPECT_EQ(g_op.calls, 0);
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].hasRecord);
  }
};

TEST_P(handlerRow, AnswersOnceWithTheVariantsCode) {
  const rowCase& row = GetParam();
  {
    slotSwap<logicMgr::cmdFunc> slot(g_logicMgrcmdFunc[row.cmd], row.scripted);
    answersEachOutcome(row);
    refusesAMissingRequest(row);
    answersWithoutAResponseRecord(row);
  }
}

INSTANTIATE_TEST_SUITE_P(everyRow, handlerRow, ::testing::ValuesIn(allRows()), rowName);

// Each row names the catalogue's handler of its command and the factory's
// records, and is in the table.
TEST(handlerRows, MatchCatalogueFactoryAndTables) {
  logicMgrTablesInit();
  for (const rowCase& row : allRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.catalogued, row.named);
    EXPECT_EQ(row.requestSize, g_cmdData_size(row.cmd, true));
    EXPECT_EQ(row.responseSize, g_cmdData_size(row.cmd, false));
    EXPECT_TRUE(g_logicMgrcmdFunc[row.cmd] == row.real);
  }
}

// The warning of a failed A or B operation, once, under the row's tag.
TEST_F(handlerFixture, FailedVariantOperationsLogTheirLine) {
  using row = scriptedRow<passRow_cmd_get_History_Msg>;
  slotSwap<logicMgr::cmdFunc> slot(g_logicMgrcmdFunc[row::cmd], &logicMgr::passThrough<row>);
  g_op.ok = false;
  request(row::cmd, 1);
  EXPECT_EQ(client.logged("get_History_Msg falied!"), 1u);
  g_op.ok = true;
  request(row::cmd, 2);
  EXPECT_EQ(client.logged("get_History_Msg falied!"), 1u);
}

}  // namespace

}  // namespace logictest

namespace logictest {
namespace {

// The command whose catalogue row names handler; 0 when none does.
unsigned short commandOf(cmdHandler handler) {
  for (const cmdFacts& row : kCmdCatalog)
    if (row.handler == handler) return row.cmd;
  return 0;
}

// Handlers of their own are in the tables exactly when their operations
// exist; until then their commands are not achieved.
TEST(handlerRows, FeatureHandlersAreInTheTablesWhenWired) {
  logicMgrTablesInit();
#define IM_WIRED_CMD(handler, member)                                                 \
  EXPECT_TRUE(g_logicMgrcmdFunc[commandOf(cmdHandler::handler)] == &logicMgr::member) \
      << #handler;
  IM_LOGIC_FEATURE_CMD_HANDLERS(IM_WIRED_CMD)
#undef IM_WIRED_CMD
#define IM_WIRED_OTHER(handler, member)                                                 \
  EXPECT_TRUE(g_logicMgrotherFunc[commandOf(cmdHandler::handler)] == &logicMgr::member) \
      << #handler;
  IM_LOGIC_FEATURE_OTHER_HANDLERS(IM_WIRED_OTHER)
#undef IM_WIRED_OTHER
#define IM_WIRED_INNER(number, member) \
  EXPECT_TRUE(g_logicMgrotherFunc[number] == &logicMgr::member) << #number;
  IM_LOGIC_FEATURE_INNER_HANDLERS(IM_WIRED_INNER)
#undef IM_WIRED_INNER
}

}  // namespace
}  // namespace logictest
