// Two processes on one root sign the same user in. The second is refused
// err_sdk_userFilesInUse and signs nothing in: a login naming the account
// once the server has answered (the session it opened is ended), a login
// by user id before any call reaches the server. The first process's
// session goes on as if nothing had happened: its server session stands,
// every message that comes is stored and told to its host once, and its
// files are whole.
//
// The first process is a host of its own (crashHost ... tell), which
// writes each message event before its callback returns; the second is the
// test's own client.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "core/errCode.h"
#include "support/childProcess.h"
#include "support/fileColumn.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"

namespace logintest {
namespace secondprocess {

using namespace imsdk;
using com::yox::im::ap::APNotifyClient;
using imtest::childProcess;
using imtest::fileColumn;
using imtest::serviceData;

const int kWaitMs = 300000;
const int kOffline = 300;
const int kPushed = 100;

class secondProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    peer = worldServer().addAccount(f.login_ + "peer", kPassword);
    worldServer().state().with([&](serviceData& d) {
      for (int i = 0; i < kOffline; ++i)
        d.addMessage(peer, f.user, "{\"text\":\"offline " + std::to_string(i) + "\"}");
      return 0;
    });
    key = worldServer().state().with(
        [&](serviceData& d) { return d.findAccount(f.user)->privateKey; });
  }

  std::vector<int64_t> sessions() {
    return worldServer().state().with([&](serviceData& d) { return d.sessionsOf(f.user); });
  }
  std::vector<int64_t> serverIds() {
    return worldServer().state().with([&](serviceData& d) {
      std::vector<int64_t> ids;
      for (const auto& m : *d.conversation(f.user, peer)) ids.push_back(m.messageID);
      return ids;
    });
  }
  // The peer's messages, each pushed to the user's sessions as the server
  // stores it; the id of the last.
  int64_t pushMessages(int n) {
    int64_t last = 0;
    for (int i = 0; i < n; ++i) {
      const serviceData::message m = worldServer().state().with([&](serviceData& d) {
        d.addMessage(peer, f.user, "{\"text\":\"pushed " + std::to_string(i) + "\"}");
        return d.conversation(peer, f.user)->back();
      });
      worldServer().push(f.user, "notifySendMessage", &APNotifyClient::send_notifySendMessage,
                         m);
      last = m.messageID;
    }
    return last;
  }
  std::string file(const char* name) const {
    return worldRoot() + std::to_string(f.user) + "/db/" + name;
  }

  loginFlow f;
  int64_t peer = 0;
  std::string key;
};

TEST_F(secondProcess, TheSecondIsRefusedAndTheFirstKeepsEveryMessage) {
  childProcess first({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                      f.login_, kPassword, "tell", "-"});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.waitLine("synced", kWaitMs)) << first.last;
  const std::vector<int64_t> firstSession = sessions();
  ASSERT_EQ(firstSession.size(), 1u);

  // By account name: refused once the server answered.
  resp_LoginResultBean byName = f.login(1);
  EXPECT_EQ(byName.code, err_sdk_userFilesInUse);
  EXPECT_EQ(f.state(), enetState_noLogin);
  // By user id: refused before the server is called.
  const size_t logins = f.calls("login_im");
  const size_t preLogins = f.calls("pre");
  req_LoginParamBean req = f.request(2);
  req.userType = -1;
  req.usrid = f.user;
  resp_LoginResultBean byId = f.login(req);
  EXPECT_EQ(byId.code, err_sdk_userFilesInUse);
  EXPECT_EQ(byId.localID, 2);
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(f.calls("login_im"), logins);
  EXPECT_EQ(f.calls("pre"), preLogins);
  EXPECT_EQ(f.logged("signed in on another client: refused"), 2u);
  EXPECT_EQ(sessions(), firstSession);

  // The first goes on: what comes now is stored and told.
  const int64_t last = pushMessages(kPushed);
  const std::string lastTold = "told " + std::to_string(logic_cmd_msgStore) + " " +
                               std::to_string(peer) + " 1 " + std::to_string(last);
  ASSERT_TRUE(first.waitLine(lastTold, kWaitMs)) << first.last;
  EXPECT_EQ(sessions(), firstSession);
  first.kill9();
  first.drain(kWaitMs);

  const std::vector<int64_t> all = serverIds();
  ASSERT_EQ(all.size(), static_cast<size_t>(kOffline + kPushed));
  // Each message told once: the pull's counts and the pushes' events.
  int counted = 0;
  std::multiset<int64_t> pushed;
  for (const std::string& line : first.lines) {
    std::istringstream in(line);
    std::string word;
    int cmd = 0;
    long long target = 0;
    int count = 0;
    long long newest = 0;
    if (!(in >> word >> cmd >> target >> count >> newest) || word != "told") continue;
    EXPECT_EQ(target, peer) << line;
    if (cmd == logic_cmd_msgStore) {
      pushed.insert(newest);
    } else {
      counted += count;
    }
  }
  EXPECT_EQ(std::set<int64_t>(pushed.begin(), pushed.end()).size(), pushed.size());
  EXPECT_EQ(counted + static_cast<int>(pushed.size()), static_cast<int>(all.size()));
  // Every message in the first's files, and the files whole.
  std::vector<std::string> stored =
      fileColumn(file("backimsg.db"), key,
                 "select msgID from im_msg_" + std::to_string(peer) + " order by msgID");
  std::vector<std::string> expected;
  for (int64_t id : all) expected.push_back(std::to_string(id));
  EXPECT_EQ(stored, expected);
  for (const char* name : {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"})
    EXPECT_EQ(fileColumn(file(name), key, "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"})
        << name;
}

}  // namespace secondprocess
}  // namespace logintest
