// The older command set: the 155-entry record table, its own enterprise
// records (reset, copy, dump) and the numbers it does not have.
#include <gtest/gtest.h>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "legacy/dumpLine.h"
#include "legacy/recOlderEnt.h"

namespace imsdk {
namespace {

using olderdump::kEq;
using olderdump::line;

// The numbers run from 0 to 154, so logic_cmd_max is both the count and the first number outside
// the table.
TEST(olderCommandTable, HasOneHundredFiftyFiveEntries) {
  EXPECT_EQ(155, logic_cmd_max);
  EXPECT_EQ(153, logic_cmd_getP2pUsers);
  EXPECT_EQ(154, logic_cmd_P2pUserStatusChg);
  // Numbers past the end must give no record and size 0 rather than read beyond the table.
  for (unsigned short n = 155; n <= 160; n++) {
    EXPECT_EQ(nullptr, g_cmdData_func(n, false)) << n;
    EXPECT_EQ(0, g_cmdData_size(n, false)) << n;
  }
  // Rows are found by using the command number as the index, so each row has to sit at its own
  // number; a row left out would shift all that follow.
  for (unsigned short n = 0; n < logic_cmd_max; n++) EXPECT_EQ(n, kCmdCatalog[n].cmd);
}

TEST(olderCommandTable, NumbersWithoutCommands) {
  // No application-market commands.
  for (unsigned short n : {99, 100, 101}) {
    EXPECT_EQ(nullptr, g_cmdData_func(n, true)) << n;
    EXPECT_EQ(nullptr, g_cmdData_func(n, false)) << n;
    // These numbers still have their rows in the catalog, marked as refused, which keeps the later
    // rows at their own index.
    EXPECT_EQ(host_cmd_refused, kCmdCatalog[n].form) << n;
  }
}

TEST(olderCommandTable, PeerToPeerListsMakeResponsesOnly) {
  for (unsigned short n : {logic_cmd_getP2pUsers, logic_cmd_P2pUserStatusChg}) {
    // The flag selects the side: true asks for the request record, false for the response record.
    EXPECT_EQ(nullptr, g_cmdData_func(n, true)) << n;
    void* resp = g_cmdData_func(n, false);
    EXPECT_NE(nullptr, resp) << n;
    // The record is passed back with the same number and side it was made with, since a void
    // pointer does not tell its type.
    g_cmdData_free(n, resp, false);
  }
}

// The older set's own enterprise commands: their records, no route and no
// handler.
struct enterpriseRow {
  unsigned short cmd;
  // 0 stands for a command without a request record, as for logic_cmd_getEnterpriseListByUser.
  int reqSize;
  int respSize;
};

TEST(olderCommandTable, EnterpriseCommandsHaveTheirRecords) {
  // The response type does not always carry the command's name: logic_cmd_getVisibleOrgUsers
  // answers with resp_getOrgUserAndChildNodes.
  const enterpriseRow rows[] = {
      {logic_cmd_getEnterpriseListByUser, 0, sizeof(resp_getEnterpriseListByUser)},
      {logic_cmd_getOrgInfo, sizeof(req_getOrgInfo), sizeof(resp_getOrgInfo)},
      {logic_cmd_getVisibleOrgUsers, sizeof(req_getVisibleOrgUsers),
       sizeof(resp_getOrgUserAndChildNodes)},
      {logic_cmd_queryEnterpriseUserlist, sizeof(req_queryEnterpriseUserlist),
       sizeof(resp_queryEnterpriseUserlist)},
      {logic_cmd_qEnUS, sizeof(req_qEnUS), sizeof(resp_qEnUS)},
  };
  for (const enterpriseRow& r : rows) {
    EXPECT_EQ(r.reqSize, g_cmdData_size(r.cmd, true)) << r.cmd;
    EXPECT_EQ(r.respSize, g_cmdData_size(r.cmd, false)) << r.cmd;
    EXPECT_EQ(route_none, kCmdCatalog[r.cmd].route) << r.cmd;
    EXPECT_EQ(cmdHandler::none, kCmdCatalog[r.cmd].handler) << r.cmd;
    auto* resp = static_cast<_sdkrespcmd_base*>(g_cmdData_func(r.cmd, false));
    // ASSERT stops the test here because the next checks read through the pointer.
    ASSERT_NE(nullptr, resp);
    EXPECT_EQ(0, resp->code);
    // Asked through the base pointer, getSize() must still give the size of the full response
    // record, the same number the table reports.
    EXPECT_EQ(r.respSize, resp->getSize());
    g_cmdData_free(r.cmd, resp, false);
  }
  // The command's own maker agrees with the table: there is no request, so it returns null for
  // that side.
  EXPECT_EQ(nullptr, cmd_getEnterpriseListByUser(true));
  auto* list = static_cast<resp_getEnterpriseListByUser*>(
      static_cast<_sdkcmd_base*>(cmd_getEnterpriseListByUser(false)));
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(list->vtEntpriseInfo.empty());
  g_cmdData_free(logic_cmd_getEnterpriseListByUser, list, false);
}

TEST(olderCommandTable, SharedCommandsKeepTheirRecords) {
  EXPECT_EQ(static_cast<int>(sizeof(req_sendMessage)),
            g_cmdData_size(logic_cmd_sendMessage, true));
  // The route is compared with the newer catalog's row instead of a fixed value, so the two sets
  // cannot drift apart on this command.
  EXPECT_EQ(kNewerCatalogRows[logic_cmd_sendMessage].route,
            kCmdCatalog[logic_cmd_sendMessage].route);
}

// Fills the fields the dump tests look at. The pinyin is set on purpose, so that its absence from
// a dump means it was skipped and not merely empty.
st_entpriseUserInfo user(int64 id, const std::string& name) {
  st_entpriseUserInfo u;
  u.userID = id;
  u.enName = name;
  u.status = '1';
  u.enNamePy = "pinyin";
  return u;
}

// Only the user list is emptied by init(); the totals 40 and 4, the localID and even the code 7
// stay. A caller that reuses the record has to reset those itself.
TEST(olderEnterpriseRecords, InitOfThePagedAnswerKeepsTheTotals) {
  resp_queryEnterpriseUserlist r;
  r.localID = 5;
  r.code = 7;
  r.enUserStruct.total = 40;
  r.enUserStruct.totalPage = 4;
  r.enUserStruct.vtEnter.push_back(user(1, "a"));
  r.init();
  EXPECT_TRUE(r.enUserStruct.vtEnter.empty());
  EXPECT_EQ(40, r.enUserStruct.total);
  EXPECT_EQ(4, r.enUserStruct.totalPage);
  EXPECT_EQ(5, r.localID);
  EXPECT_EQ(7, r.code);
}

TEST(olderEnterpriseRecords, InitOfOrgInfoKeepsTheUnit) {
  resp_getOrgInfo r;
  r.code = 3;
  r.orgInfo.orgID = 77;
  r.orgInfo.orgName = "unit";
  // Here init() works the other way round from the paged answer: the code goes from 3 to 0, while
  // the unit's data stays.
  r.init();
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(77, r.orgInfo.orgID);
  EXPECT_EQ("unit", r.orgInfo.orgName);
  // The whole dump is compared, so this also fixes that the unit is not part of it, although orgID
  // and orgName are set.
  EXPECT_EQ(line("resp_getOrgInfo::localID", "0") + line("resp_getOrgInfo::code", "0"),
            r.output_parameter());
}

TEST(olderEnterpriseRecords, ListInitsEmptyOnlyThePayload) {
  resp_getOrgUserAndChildNodes r;
  r.code = 9;
  r.vtOrgInfo.resize(2);
  r.vtEntUser.push_back(user(1, "a"));
  r.init();
  EXPECT_TRUE(r.vtOrgInfo.empty());
  EXPECT_TRUE(r.vtEntUser.empty());
  // The code is no payload, so 9 survives while both lists are emptied.
  EXPECT_EQ(9, r.code);
}

TEST(olderEnterpriseRecords, CopyGivesEqualDumps) {
  resp_getOrgUserAndChildNodes a;
  a.localID = 1;
  a.code = 2;
  a.vtOrgInfo.resize(1);
  a.vtOrgInfo[0].orgName = "unit";
  a.vtEntUser = {user(1, "a"), user(2, "b")};
  resp_getOrgUserAndChildNodes b;
  // copyfrom returns 1 on success. Equal dumps then show that the unit and both users arrived in
  // the same order.
  EXPECT_EQ(1, b.copyfrom(&a));
  EXPECT_EQ(a.output_parameter(), b.output_parameter());

  resp_queryEnterpriseUserlist p;
  p.enUserStruct.total = 3;
  p.enUserStruct.vtEnter = {user(4, "d")};
  // The target of g_cmdData_copy must be a record of the same command and side, which is why the
  // table makes it.
  void* copy = g_cmdData_func(logic_cmd_queryEnterpriseUserlist, false);
  ASSERT_TRUE(g_cmdData_copy(logic_cmd_queryEnterpriseUserlist, copy, &p, false));
  EXPECT_EQ(p.output_parameter(),
            static_cast<resp_queryEnterpriseUserlist*>(static_cast<_sdkcmd_base*>(copy))
                ->output_parameter());
  g_cmdData_free(logic_cmd_queryEnterpriseUserlist, copy, false);
}

TEST(olderEnterpriseRecords, DumpOfUnitsAndUsers) {
  resp_getOrgUserAndChildNodes r;
  r.vtEntUser = {user(1, "a"), user(2, "b")};
  std::string dump = r.output_parameter();
  // Finding the text at position 0 means the dump begins with it. The first user follows the two
  // sizes directly because the list of units is empty and prints no entries.
  EXPECT_EQ(0u, dump.find(line("resp_getOrgUserAndChildNodes::localID", "0") +
                          line("resp_getOrgUserAndChildNodes::code", "0") +
                          line("resp_getOrgUserAndChildNodes::vtOrgInfo.size()", "0") +
                          line("resp_getOrgUserAndChildNodes::vtEntUser.size()", "2") +
                          "resp_getOrgUserAndChildNodes::vtEntUser[ 0 ]" + kEq +
                          line("st_entpriseUserInfo::userID", "1")));
  EXPECT_NE(std::string::npos,
            dump.find(std::string("resp_getOrgUserAndChildNodes::vtEntUser[ 1 ]") + kEq));
  // The pinyin is not dumped; an 8-bit field is its character.
  EXPECT_EQ(std::string::npos, dump.find("enNamePy"));
  // The status is the character '1', so the dump shows 1 and not its character code 49.
  EXPECT_NE(std::string::npos, dump.find(line("st_entpriseUserInfo::status", "1")));
}

TEST(olderEnterpriseRecords, ZeroByteDumpsAsZeroCharacter) {
  req_qEnUS q;
  q.type = 0;
  std::string dump = q.output_parameter();
  // The zero byte is built with std::string(1, '\0') because a literal would end at it, and the
  // search would then miss the byte and the line end after it.
  EXPECT_NE(std::string::npos,
            dump.find(std::string("req_qEnUS::type") + kEq + std::string(1, '\0') + "\n"));
}

TEST(olderEnterpriseRecords, UnitDumpLeavesOutThePinyin) {
  st_organizationInfo o;
  o.orgNamePinyin = "py";
  o.areaName = "area";
  std::string dump = o.output_parameter();
  EXPECT_EQ(std::string::npos, dump.find("orgNamePinyin"));
  EXPECT_NE(std::string::npos, dump.find(line("st_organizationInfo::areaName", "area")));
}

TEST(olderEnterpriseRecords, NestedDumpsOfTheQueryAndThePage) {
  req_queryEnterpriseUserlist q;
  q.enterpriseUserQueryInfo.username = "bob";
  // The nested query is printed under the label info, not under its member name
  // enterpriseUserQueryInfo.
  EXPECT_NE(std::string::npos,
            q.output_parameter().find(std::string("req_queryEnterpriseUserlist::info") + kEq +
                                      line("st_enterpriseUserQueryInfo::username", "bob")));
  resp_queryEnterpriseUserlist r;
  r.enUserStruct.total = 1;
  r.enUserStruct.vtEnter = {user(8, "h")};
  std::string dump = r.output_parameter();
  EXPECT_NE(std::string::npos,
            dump.find(std::string("resp_queryEnterpriseUserlist::enUserStruct") + kEq +
                      line("st_enUserStruct::total", "1")));
  // Inside the page an entry's label starts with the element type, st_entpriseUserInfo::vtEnter[ 0
  // ], whereas the size line above it starts with st_enUserStruct.
  EXPECT_NE(std::string::npos, dump.find(line("st_enUserStruct::vtEnter.size()", "1") +
                                         "st_entpriseUserInfo::vtEnter[ 0 ]" + kEq +
                                         line("st_entpriseUserInfo::userID", "8")));
}

}  // namespace
}  // namespace imsdk
