// Stand-ins for the cache layer as the conversation stores and the message
// search see it: the user's two message files, and display names kept in
// maps and in stores on a connection the test gives.
#ifndef IMSDK_TESTS_DBMGR_MSGHOSTTESTSUPPORT_H
#define IMSDK_TESTS_DBMGR_MSGHOSTTESTSUPPORT_H

#include <map>
#include <memory>
#include <string>

#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMessage/IMsgSearchHost.h"
#include "dbMgr/dbMessage/IMsgStoreHost.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUtils.h"

namespace dbtest {

class MsgFilesHost : public imsdk::IMsgStoreHost {
 public:
  // Opens "imsg.db" and "backimsg.db" in folder (ending with "/"); plain
  // for an empty key.
  bool open(const std::string& folder, const char* key = "") {
    return msg.open((folder + "imsg.db").c_str(), key) &&
           back.open((folder + "backimsg.db").c_str(), key);
  }
  imsdk::dbUtils* getMsgDbUtils() override { return &msg; }
  imsdk::dbUtils* getBackMsgDbUtils() override { return &back; }
  imsdk::IMsgSearchHost* getSearchHost() override { return names; }

  imsdk::dbUtils msg;
  imsdk::dbUtils back;
  imsdk::IMsgSearchHost* names = nullptr;
};

class FakeSearchNames : public imsdk::IMsgSearchHost {
 public:
  // Strangers and group members live on db.
  explicit FakeSearchNames(imsdk::dbUtils* db) : db(db), strangers(db) {}

  bool searchGroup(int64 groupID, imsdk::st_dbGroupBean& group) override {
    auto it = groups.find(groupID);
    if (it == groups.end()) return false;
    group = it->second;
    return true;
  }
  bool searchBuddy(int64 userID, imsdk::st_buddyBean& buddy) override {
    auto it = buddies.find(userID);
    if (it == buddies.end()) return false;
    buddy = it->second;
    return true;
  }
  imsdk::DataStore* searchStore(imsdk::eDataType kind, int64 targetID) override {
    if (kind == imsdk::eStranger) return &strangers;
    if (kind != imsdk::eGroupMember) return nullptr;
    std::unique_ptr<imsdk::dbGroupMember>& m = members[targetID];
    if (!m) m.reset(new imsdk::dbGroupMember(db, targetID));
    return m.get();
  }

  imsdk::dbUtils* db;
  std::map<int64, imsdk::st_dbGroupBean> groups;
  std::map<int64, imsdk::st_buddyBean> buddies;
  imsdk::dbStranger strangers;
  std::map<int64, std::unique_ptr<imsdk::dbGroupMember> > members;
};

}  // namespace dbtest

#endif
