// fakeDirectory: the access server's enterprise calls as the plug-in makes
// them through the fake slot - the enterprise list (63), one
// organisation's children and users (64), the user query (65) and the
// organisation timestamps (66) - answered from a small tree the test can
// change. Every call is logged with its arguments; a call can be made to
// fail (no answer, result untouched) or to answer a code.
#ifndef IMSDK_TESTS_PLUGIN_FAKEDIRECTORY_H
#define IMSDK_TESTS_PLUGIN_FAKEDIRECTORY_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ap_types.h"
#include "aphead_types.h"
#include "plugin/zujCmd.h"
#include "plugin/zujServerParams.h"

namespace zujtest {

namespace ap = com::yox::im::ap;
namespace service = com::yox::im::service;

struct directoryCall {
  unsigned short cmd;
  int64 enterpriseID;
  int64 orgID;
  std::string ticket;
  long long sessionID;
};

class fakeDirectory {
 public:
  // The tree: enterprise 50; the root holds 1 and 2, 1 holds 11.
  fakeDirectory() {
    service::EnterpriseBean e;
    e.enterpriseID = 50;
    e.fullName = "Acme";
    e.shortName = "A";
    e.updatedDate = 9;
    ents.push_back(e);
    addOrg(1, 0, "研发部");
    addOrg(2, 0, "Sales");
    addOrg(11, 1, "Team A");
    addUser(900, 0, "Root User");
    addUser(101, 1, "张三");
    addUser(102, 1, "O'Neil");
    addUser(201, 2, "Li Lei");
    addUser(111, 11, "王五");
    stamps = {{1, 10}, {2, 20}, {11, 30}};
  }

  void addOrg(int64 id, int64 parent, const std::string& name) {
    service::OrganizationBean o;
    o.OrgID = id;
    o.enterpriseID = 50;
    o.orgName = name;
    o.parentOrgID = parent;
    o.orderNum = id * 100 + 1;
    o.subUserNum = 2;
    o.isHidden = 1;
    o.extend = "not taken";
    orgs[parent].push_back(o);
  }
  void addUser(int64 id, int64 orgID, const std::string& name) {
    service::EnterpriseUserBean u;
    u.userID = id;
    u.enterpriseID = 50;
    u.orgID = orgID;
    u.Enname = name;
    u.Enmail = "m" + std::to_string(id);
    u.orgName = "wire org";
    u.accountName = "acc" + std::to_string(id);
    users[orgID].push_back(u);
  }

  bool serve(unsigned short cmd, void* param, void* result) {
    directoryCall call{cmd, 0, 0, "", 0};
    const ap::SessionTicket* st = nullptr;
    switch (cmd) {
      case imsdkzuj::zuj_net_getEnterpriseListByUser:
        st = static_cast<ap::SessionTicket*>(param);
        break;
      case imsdkzuj::zuj_net_getVisibleOrgUsers: {
        auto* p = static_cast<imsdkzuj::st_zujOrgUsersParam*>(param);
        st = &p->st;
        call.enterpriseID = p->enterpriseID;
        call.orgID = p->orgID;
        break;
      }
      case imsdkzuj::zuj_net_queryEnterpriseUserlist: {
        auto* p = static_cast<imsdkzuj::st_zujUserQueryParam*>(param);
        st = &p->st;
        lastQuery = p->queryParam;
        break;
      }
      case imsdkzuj::zuj_net_getEntOrgsTimestamp: {
        auto* p = static_cast<imsdkzuj::st_zujEntParam*>(param);
        st = &p->st;
        call.enterpriseID = p->enterpriseID;
        break;
      }
      default: return false;
    }
    if (st != nullptr && st->__isset.ticket && st->__isset.sessionID) {
      call.ticket = st->ticket;
      call.sessionID = st->sessionID;
    }
    calls.push_back(call);
    if (beforeAnswer) beforeAnswer(call);
    if (failing.count(cmd) != 0) return false;
    int code = codes.count(cmd) != 0 ? codes[cmd] : 0;
    switch (cmd) {
      case imsdkzuj::zuj_net_getEnterpriseListByUser: {
        auto* r = static_cast<ap::GetEnterpriseResult*>(result);
        r->code = code;
        r->ents = ents;
        break;
      }
      case imsdkzuj::zuj_net_getVisibleOrgUsers: {
        auto* r = static_cast<ap::OrgUserAndChildNodes*>(result);
        r->code = code;
        r->obeans = orgs[call.orgID];
        r->users = users[call.orgID];
        break;
      }
      case imsdkzuj::zuj_net_queryEnterpriseUserlist: {
        auto* r = static_cast<ap::QueryEnUserListResult*>(result);
        r->code = code;
        r->es.total = 41;
        r->es.totalPage = 5;
        r->es.EnterpriseUserList = users[1];
        break;
      }
      case imsdkzuj::zuj_net_getEntOrgsTimestamp: {
        auto* r = static_cast<ap::CommonMapResult*>(result);
        r->code = code;
        r->map_i64_i64 = stamps;
        r->map_i16_i64 = {{1, 99}};
        break;
      }
    }
    return true;
  }

  // The organisation ids of the 64 calls, in order.
  std::vector<int64> fetchedOrgs() const {
    std::vector<int64> ids;
    for (const directoryCall& c : calls)
      if (c.cmd == imsdkzuj::zuj_net_getVisibleOrgUsers) ids.push_back(c.orgID);
    return ids;
  }
  std::vector<unsigned short> cmds() const {
    std::vector<unsigned short> out;
    for (const directoryCall& c : calls) out.push_back(c.cmd);
    return out;
  }

  std::vector<service::EnterpriseBean> ents;
  std::map<int64, std::vector<service::OrganizationBean>> orgs;     // by parent
  std::map<int64, std::vector<service::EnterpriseUserBean>> users;  // by organisation
  std::map<int64_t, int64_t> stamps;
  std::set<unsigned short> failing;
  std::map<unsigned short, int> codes;
  std::vector<directoryCall> calls;
  service::EnterpriseUserQueryParam lastQuery;
  // Runs before each answer (for checks of what was posted by then).
  std::function<void(const directoryCall&)> beforeAnswer;
};

}  // namespace zujtest

#endif
