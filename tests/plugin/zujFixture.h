// zujFixture: the plug-in with its real features over a fake slot, its
// databases open in a temporary user folder (the host's "imuser.db" and
// "backimsg.db" made by the test first, all under one key). Runs plug-in
// commands on their stage as the host's channel would and hands back the
// posted response; reads "zuj.db" through a connection of its own.
#ifndef IMSDK_TESTS_PLUGIN_ZUJFIXTURE_H
#define IMSDK_TESTS_PLUGIN_ZUJFIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/coreTestUtil.h"
#include "core/innerMsg.h"
#include "dbMgr/dbUtils.h"
#include "fakePluginSlot.h"
#include "plugin/zujCmd.h"
#include "plugin/zujCmdTable.h"
#include "plugin/zuj_plugin.h"

namespace zujtest {

using imsdkzuj::zuj_plugin;

const char kUserKey[] = "fixture-key-42";

class zujFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = m_root.path() + "1001/db/";
    mkdir((m_root.path() + "1001").c_str(), 0700);
    mkdir(m_folder.c_str(), 0700);
    m_slot.m_root = m_root.path();
    m_slot.m_dbPath = m_folder;
    m_slot.m_key = kUserKey;
    hostFiles();
    m_plugin.setPlugSlot(&m_slot);
    m_slot.setPlugin(&m_plugin);
    ASSERT_TRUE(m_plugin.initDbs(true));
    m_slot.drain();
  }
  void TearDown() override { m_slot.drain(); }

  // The host's files the plug-in reads; tests add to them first.
  virtual void hostFiles() {
    hostExec("imuser.db",
             "create table im_user(_id INTEGER PRIMARY KEY AUTOINCREMENT, userID BIGINT)");
    hostExec("backimsg.db", "create table t(a)");
  }
  bool hostExec(const char* file, const std::string& sql) {
    imsdk::dbUtils db;
    return db.open((m_folder + file).c_str(), kUserKey) && db.excuteNonQuery(sql.c_str());
  }
  // Reopens the host's files after the test changed them.
  void reopen() {
    ASSERT_TRUE(m_plugin.initDbs(true));
    m_slot.drain();
  }

  // A request record of cmd from the plug-in's factory.
  template <class T>
  T* request(int64 localID = 7) {
    T* r = new T();
    r->localID = localID;
    return r;
  }
  // Runs cmd on its stage with the record (or no payload), sent in the
  // session of the open files, and returns the response posted for it,
  // which the test owns until the next drain.
  template <class Resp>
  Resp* run(unsigned short cmd, _sdkcmd_base* record, int len = 64) {
    innerMsg msg;
    msg.pData = record;
    msg.len = len;
    msg.session = m_plugin.filesSession();
    void* data = record != nullptr ? &msg : nullptr;
    unsigned int size = record != nullptr ? msg.size() : 0;
    bool onNet = cmd == imsdkzuj::zuj_cmd_getVisibleOrgUsers ||
                 cmd == imsdkzuj::zuj_cmd_queryEnterpriseUserlist;
    EXPECT_TRUE(onNet ? m_plugin.onNetRequest(cmd, data, size)
                      : m_plugin.onDb(cmd, data, size));
    std::vector<posted> out = m_slot.postsOf(cmd);
    if (out.empty()) return nullptr;
    return static_cast<Resp*>(static_cast<_sdkcmd_base*>(out.back().record));
  }

  // The first column of the first row of sql on "zuj.db", "-" without one.
  std::string zujValue(const std::string& sql) {
    imsdk::dbUtils db;
    if (!db.open((m_folder + "zuj.db").c_str(), kUserKey)) return "no file";
    imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
    std::string v = "-";
    if (r.read()) r.getColumnValue(0, v);
    return v;
  }
  bool zujExec(const std::string& sql) {
    imsdk::dbUtils db;
    return db.open((m_folder + "zuj.db").c_str(), kUserKey) && db.excuteNonQuery(sql.c_str());
  }

  RootDir m_root;
  std::string m_folder;
  fakePluginSlot m_slot;
  zuj_plugin m_plugin;
};

}  // namespace zujtest

#endif
