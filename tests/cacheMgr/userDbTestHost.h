// A client stand-in for the user-store tests: root path, user id and key
// as the test sets them, a data manager, and the log lines and plug-in
// calls it received.
#ifndef IMSDK_TESTS_CACHEMGR_USERDBTESTHOST_H
#define IMSDK_TESTS_CACHEMGR_USERDBTESTHOST_H

#include <string>
#include <utility>
#include <vector>

#include "cacheMgr/IuserDbHost.h"
#include "logic/DataMgr.h"

namespace dbtest {

class UserDbTestHost : public imsdk::IuserDbHost {
 public:
  std::string getRootpath() override { return root; }
  int64 getUserId() override { return uid; }
  std::string getDbCryptKey() override { return key; }
  unsigned int loginSession() override { return session; }
  imsdk::DataMgr* getDataMgr() override { return &dataMgr; }
  void initPluginDb(bool bEncrypt) override { pluginCalls.push_back(bEncrypt); }
  void logLine(int level, const char* tag, const std::string& text) override {
    lines.emplace_back(level, std::string(tag) + "|" + text);
  }

  bool logged(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.second.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string root;  // ends with "/"
  int64 uid = 0;
  std::string key;
  unsigned int session = 0;
  imsdk::DataMgr dataMgr;
  std::vector<bool> pluginCalls;
  std::vector<std::pair<int, std::string>> lines;
};

}  // namespace dbtest

#endif
