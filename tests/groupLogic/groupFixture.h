// The fixture of the group tests: the feature-logic fixture signed in as
// kUser (own record cached), a groupLogic over its logic manager, and
// helpers to script the group calls and read the stores.
#ifndef IMSDK_TESTS_GROUPLOGIC_GROUPFIXTURE_H
#define IMSDK_TESTS_GROUPLOGIC_GROUPFIXTURE_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ap_types.h"
#include "cmd/recUser.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "groupLogic/groupLogic.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"

namespace grouptest {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;
using namespace imsdk;

constexpr int64 kGroup = 0x800001;
// A user of enterprise 5 (the signed-in user is of enterprise 0).
constexpr int64 kOtherEnt = (5LL << 24) | 7;

class groupFixture : public logictest::featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    st_userBean me;
    me.info.userid = kUser;
    cache()->setMyself(me, 1);
  }

  // Empties the group, stamp and member-stamp tables and reloads the
  // caches, for the next row of a table of cases.
  void resetStores() {
    for (eDataType kind : {eTimestamp, eGroup, eGroupMemTsp, eSysMsg})
      storeOf(kind, 0)->delAll();
    logic()->closeUserData();
    ASSERT_TRUE(logic()->openUserData());
    client.clearAnswers();
    net().sent.clear();
  }

  groupLogic group() { return groupLogic(ilogic()); }

  // A call that completes with code and whatever fill(result) sets.
  template <class Result, class Fill>
  void answer(unsigned short cmd, Fill fill) {
    net().on(cmd, [fill](void* param, void* result) {
      auto* r = static_cast<Result*>(result);
      r->code = 0;
      fill(param, *r);
      return true;
    });
  }

  size_t sentCount(unsigned short cmd) {
    return static_cast<size_t>(std::count(net().sent.begin(), net().sent.end(), cmd));
  }
  bool hostGot(unsigned short cmd) {
    for (const auto& a : client.got())
      if (a.cmd == cmd) return true;
    return false;
  }

  st_dbGroupBean groupRow(int64 id, int32 level = 2, int32 msgSet = 0) {
    st_dbGroupBean g;
    g.groupID = id;
    g.groupName = "group" + std::to_string(id);
    g.level = level;
    g.msgSet = msgSet;
    return g;
  }

  st_dbGroupMemberBean memberRow(int64 group, int64 id, int32 page) {
    st_dbGroupMemberBean m;
    m.groupID = group;
    m.memberID = id;
    m.page = page;
    m.memberName = "u" + std::to_string(id);
    return m;
  }

  DataStore* members(int64 group) { return storeOf(eGroupMember, group); }

  // The stored members as id -> page.
  std::map<int64, int32> memberPages(int64 group) {
    std::vector<st_dbGroupMemberBean> rows;
    members(group)->request(eGetAllDatas, &rows, nullptr);
    std::map<int64, int32> out;
    for (const auto& m : rows) out[m.memberID] = m.page;
    return out;
  }

  // The page stamps as stored in the table (a page stored twice shows
  // twice).
  std::vector<std::pair<int, int64>> storedStamps(int64 group) {
    std::map<int64, std::vector<st_dbGroupTmstamp>> all;
    storeOf(eGroupMemTsp, 0)->request(eGetAllDatas, &all, nullptr);
    std::vector<std::pair<int, int64>> out;
    for (const auto& s : all[group]) out.emplace_back(s.page, s.timestamp);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace grouptest

#endif
