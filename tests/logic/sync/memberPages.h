// memberPages: groups of three member pages each that the flow's user is
// in at the local server, the host's asks for their members (command 65),
// how many of their pages the user's member file holds whole under the
// server's stamps, and whether the user's settings row of the groups owed
// names them all.
#ifndef IMTEST_LOGIC_SYNC_MEMBERPAGES_H
#define IMTEST_LOGIC_SYNC_MEMBERPAGES_H

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recGroup.h"
#include "core/torvane.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "support/fileColumn.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"

namespace logintest {

class memberPages {
 public:
  static const int kCrowd = 120;  // members beside the owner: three member pages

  memberPages(loginFlow& f, int count) : m_f(f) {
    const std::vector<int64_t> crowd = f.addAccounts(kCrowd);
    worldServer().state().with([&](imtest::serviceData& d) {
      for (int g = 0; g < count; ++g)
        groups.push_back(d.addGroup(f.user, "g" + std::to_string(g), crowd));
      key = d.findAccount(f.user)->privateKey;
      return 0;
    });
  }

  std::string membersFile() const {
    return worldRoot() + std::to_string(m_f.user) + "/db/groupMbr.db";
  }

  // The groups as a host's command line names them.
  std::string list() const {
    std::string text;
    for (int64_t group : groups) text += (text.empty() ? "" : ",") + std::to_string(group);
    return text;
  }

  // The host of the flow's client asks for the members of every group;
  // false when a command could not be posted.
  bool ask() {
    long long localID = 100;
    for (int64_t group : groups) {
      imsdk::req_groupCommonData req;
      req.localID = localID++;
      req.groupid = group;
      if (::sendRequest(m_f.id, imsdk::logic_cmd_getGroupMemList, &req, sizeof(req),
                        nullptr) <= 0)
        return false;
    }
    return true;
  }

  // The member pages the file holds whole under the server's stamp, of
  // all there are (total).
  size_t stored(size_t& total) {
    size_t whole = 0;
    total = 0;
    for (int64_t group : groups) {
      imtest::serviceData::group g = worldServer().state().with(
          [&](imtest::serviceData& d) { return *d.findGroup(group); });
      const std::string table = "im_gmb_" + std::to_string(group);
      for (size_t p = 0; p < g.memberPageStamps.size(); ++p) {
        ++total;
        std::set<std::string> expected;
        for (size_t i = p * imtest::serviceData::kMemberPageSize;
             i < g.members.size() && i < (p + 1) * imtest::serviceData::kMemberPageSize; ++i)
          expected.insert(std::to_string(g.members[i]));
        const std::vector<std::string> rows = imtest::fileColumn(
            membersFile(), key,
            "select memberID from " + table + " where page = " + std::to_string(p + 1));
        const std::vector<std::string> stamp = imtest::fileColumn(
            membersFile(), key,
            "select timestamp from im_grpmemTs where groupID = " + std::to_string(group) +
                " and pageID = " + std::to_string(p));
        const bool rowsWhole = std::set<std::string>(rows.begin(), rows.end()) == expected &&
                               rows.size() == expected.size();
        if (rowsWhole &&
            stamp == std::vector<std::string>{std::to_string(g.memberPageStamps[p])})
          ++whole;
      }
    }
    return whole;
  }

  // The user's row of the groups whose member pages are owed
  // (cfg_owedMembers) names every group; false while the file cannot be
  // read.
  bool allNamedOwed() {
    std::string value;
    if (!m_f.readRow(m_f.user, imsdk::cfg_owedMembers, value)) return false;
    std::set<std::string> named;
    std::istringstream ids(value);
    for (std::string id; std::getline(ids, id, ',');) named.insert(id);
    for (int64_t group : groups)
      if (named.count(std::to_string(group)) == 0) return false;
    return true;
  }

  // The events 109 with type 0 the host of the flow's client heard.
  size_t syncedNotices() {
    size_t n = 0;
    for (const hostEvent& e : m_f.host.of(imsdk::logic_cmd_netNotifyer))
      n += e.netState == 0 ? 1 : 0;
    return n;
  }

  std::vector<int64_t> groups;
  std::string key;

 private:
  loginFlow& m_f;
};

}  // namespace logintest

#endif
