// Plug-in slot: registration rules, routing by range, stages, the services
// offered to plug-ins, and the loader's file-name contract.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "core/cliMgr.h"
#include "core/innerMsg.h"
#include "core/pluginLoader.h"
#include "core/sdkClient.h"
#include "core/sdkPluginSlot.h"
#include "core/torvane.h"
#include "coreTestUtil.h"

using namespace imsdk;

namespace {

// An in-process plug-in with a given range that handles what it is told.
class FakePlugin : public IPlugin {
 public:
  // The handles flag is the one answer this plug-in gives wherever a hook returns bool, so a test
  // picks a plug-in that claims everything or one that only watches.
  FakePlugin(const char* name, unsigned short min, unsigned short max, bool handles = false)
      : m_name(name), m_min(min), m_max(max), m_handles(handles) {}
  virtual ~FakePlugin() = default;
  void setPlugSlot(IPluginSlot* slot) override { m_slot = slot; }
  std::string getName() override { return m_name; }
  bool onRequest(unsigned short, void*, unsigned int) override { return seen(3); }
  bool onNotify(unsigned short, void*, unsigned int) override { return seen(2); }
  bool onDb(unsigned short, void*, unsigned int) override { return seen(1); }
  bool onOther(unsigned short, void*, unsigned int) override { return seen(4); }
  bool onNetRequest(unsigned short, void*, unsigned int) override { return seen(0); }
  void onTimer(short) override {}
  void onpreResponse(unsigned short, void*, unsigned int) override { seen(5); }
  void onpostRespnse(unsigned short, void*, unsigned int) override { seen(6); }
  bool onSendServer(unsigned short, void*, void*) override { return m_handles; }
  void onpostServer(unsigned short, void*, unsigned int) override { seen(7); }
  // The address of this object's own member serves as a result no other plug-in can give, so a
  // test can tell who was asked. Nothing is allocated, which is why freeData only counts.
  void* transData(unsigned short, void*, int) override { return &m_trans; }
  void freeData(unsigned short, void*) override { m_freed++; }
  bool isNeedUpdataPluginDb() override { return m_handles; }
  void updataPluginDb() override {}
  void initPluginDb(bool) override {}
  void getCmdRange(st_msgRange& range) override {
    range.minCmd = m_min;
    range.maxCmd = m_max;
  }
  void trans_reqAndroid(void*, unsigned short, void*) override {}
  void trans_respAndroid(void*, void*, unsigned short, void*) override {}

  // Counts the stage before answering, so a plug-in that declines still shows it was called. The
  // void hooks (stages 5, 6 and 7) drop the returned value.
  bool seen(int stage) {
    m_stages[stage]++;
    return m_handles;
  }

  std::string m_name;
  unsigned short m_min, m_max;
  bool m_handles;
  IPluginSlot* m_slot = nullptr;
  // Indexed by the stage number handed to process(), 0 to 7; a new stage needs a larger array
  // here.
  std::atomic<int> m_stages[8] = {};
  int m_freed = 0;
  int m_trans = 0;
};

class PluginSlot : public ::testing::Test {
 protected:
  // The root path is set before the client is built, and the log sink is attached before a test
  // registers anything, so lines logged by a refused registration are captured.
  void SetUp() override {
    std::string root = m_root.path();
    getClientMgr()->setRootPath(root);
    m_client = static_cast<sdkClient*>(getClientMgr()->buildClient());
    ASSERT_NE(m_client, nullptr);
    m_client->setLogSink(&m_log);
    m_slot = m_client->pluginSlot();
  }
  // The order matters: the slot was obtained from the client, so plug-ins are unregistered before
  // the client is freed, and they are deleted last because the slot was given raw pointers to
  // them. The loop also passes plug-ins that were refused or already unregistered, so unregPlugin
  // has to accept those.
  void TearDown() override {
    m_client->unInitialize();
    for (FakePlugin* p : m_made) m_slot->unregPlugin(p);
    getClientMgr()->freeClient(m_client->getClientID());
    for (FakePlugin* p : m_made) delete p;
  }
  // The fixture keeps ownership whether or not registration succeeds; a test must not delete what
  // it gets from here.
  FakePlugin* make(const char* name, unsigned short min, unsigned short max,
                   bool handles = false) {
    m_made.push_back(new FakePlugin(name, min, max, handles));
    return m_made.back();
  }

  RootDir m_root;
  CaptureLog m_log;
  sdkClient* m_client = nullptr;
  sdkPluginSlot* m_slot = nullptr;
  std::vector<FakePlugin*> m_made;
};

}  // namespace

// The lowest number decides: 150 to 200 is refused although it reaches past 160, 160 itself is
// still refused, and 161 is the first accepted. None of these refusals may log the
// duplicate-number line, which is kept for overlaps.
TEST_F(PluginSlot, RangesAtOrBelow160AreRefusedSilently) {
  EXPECT_FALSE(m_slot->regPlugin(nullptr));
  EXPECT_FALSE(m_slot->regPlugin(make("lowplugin", 150, 200)));
  EXPECT_FALSE(m_slot->regPlugin(make("edgeplugin", 160, 170)));
  EXPECT_TRUE(m_slot->regPlugin(make("okplugin", 161, 170)));
  EXPECT_EQ(m_slot->count(), 1u);
  EXPECT_EQ(m_log.count("插件消息号重复"), 0u);
}

// Ranges include both ends, so sharing a single number is an overlap: 10000 to 11000 collides with
// 11000 to 11999 on 11000 alone, while 10000 to 10999 does not.
TEST_F(PluginSlot, OverlapsAreRefusedWithTheirLogLine) {
  struct {
    unsigned short min, max;
    bool accepted;
  } cases[] = {
      {11500, 12000, false},  // inside and beyond
      {10000, 11000, false},  // touches the lowest number
      {11999, 12500, false},  // touches the highest number
      {10000, 10999, true},   // just below
      {12000, 12999, true},   // just above
  };
  ASSERT_TRUE(m_slot->regPlugin(make("zujplugin", 11000, 11999)));
  for (auto& c : cases) {
    // The log keeps growing over the cases, so each one is judged by the increase: one more line
    // when refused, none when accepted.
    size_t before = m_log.count("插件消息号重复");
    SCOPED_TRACE(c.min);
    FakePlugin* p = make("newplugin", c.min, c.max);
    EXPECT_EQ(m_slot->regPlugin(p), c.accepted);
    EXPECT_EQ(
        m_log.count("<sdklog_warn><comm><LogTagpluginSlot> 和（newplugin）插件消息号重复"),
        before + (c.accepted ? 0 : 1));
    // An accepted range is taken out again so that every case is measured against zujplugin alone.
    if (c.accepted) m_slot->unregPlugin(p);
  }
}

TEST_F(PluginSlot, RoutesByRangeAndAnswersMinusOneWithoutOwner) {
  FakePlugin* a = make("aplugin", 11000, 11999);
  FakePlugin* b = make("bplugin", 12000, 12999);
  ASSERT_TRUE(m_slot->regPlugin(a));
  ASSERT_TRUE(m_slot->regPlugin(b));
  // Registration hands the plug-in its slot through setPlugSlot.
  EXPECT_EQ(a->m_slot, m_slot);
  EXPECT_EQ(m_slot->getPlugin(static_cast<unsigned short>(11500)), a);
  EXPECT_EQ(m_slot->getPlugin(static_cast<unsigned short>(12999)), b);
  // 12999 above still belongs to bplugin as its highest number; 13000 is the first number past it
  // and has no owner.
  EXPECT_EQ(m_slot->getPlugin(static_cast<unsigned short>(13000)), nullptr);
  std::string name = "bplugin";
  EXPECT_EQ(m_slot->getPlugin(name), b);
  EXPECT_EQ(m_slot->transData(12001, nullptr, 0), &b->m_trans);
  // A command without an owner gives -1 as a pointer, not null, so a caller has to compare with
  // that value.
  EXPECT_EQ(m_slot->transData(500, nullptr, 0), reinterpret_cast<void*>(-1));
  EXPECT_TRUE(m_slot->freeData(11001, nullptr));
  EXPECT_FALSE(m_slot->freeData(500, nullptr));
  // Only the call for 11001 reached a plug-in; the one for 500 found no owner and was counted
  // nowhere.
  EXPECT_EQ(a->m_freed, 1);
  EXPECT_TRUE(m_slot->unregPlugin(a));
  EXPECT_EQ(m_slot->getPlugin(static_cast<unsigned short>(11500)), nullptr);
}

// The first plug-in claims whatever it sees and the second nothing, so the counts show whether a
// claim cuts the round short: both must stand at 1 after each stage.
TEST_F(PluginSlot, EveryPluginSeesAStageAndAnyHandlerWins) {
  FakePlugin* first = make("firstplugin", 11000, 11999, true);
  FakePlugin* second = make("secondplugin", 12000, 12999, false);
  ASSERT_TRUE(m_slot->regPlugin(first));
  ASSERT_TRUE(m_slot->regPlugin(second));
  for (int stage = 0; stage < 8; stage++) {
    bool handled = m_slot->process(static_cast<processtype>(stage), 11001, nullptr, 0);
    // Stages 0 to 4 return the plug-ins' verdict. Stages 5 to 7 are void hooks, so process()
    // reports false for them even though the first plug-in has run.
    EXPECT_EQ(handled, stage <= 4) << stage;
    EXPECT_EQ(first->m_stages[stage].load(), 1) << stage;
    EXPECT_EQ(second->m_stages[stage].load(), 1) << stage;
  }
  // A stage number outside 0 to 7 is reported as unhandled, even with a plug-in registered that
  // claims everything.
  EXPECT_FALSE(m_slot->process(static_cast<processtype>(9), 11001, nullptr, 0));
  EXPECT_TRUE(m_slot->isNeedUpdataPluginDb());
  // 300 lies in neither plug-in's range, yet the first one's claim counts: server messages are
  // offered without routing by range.
  EXPECT_TRUE(m_slot->onServer(300, nullptr, nullptr));
}

TEST_F(PluginSlot, WithoutPluginsNoStageIsHandled) {
  EXPECT_FALSE(m_slot->process(pt_request, 11001, nullptr, 0));
  EXPECT_FALSE(m_slot->onServer(300, nullptr, nullptr));
  EXPECT_FALSE(m_slot->isNeedUpdataPluginDb());
}

// Each channel has its own stage: net 0, db 1, notifyer 2, request 3, other 4. A count of 1 in
// each shows that a message is offered once and on no other channel's stage.
TEST_F(PluginSlot, ChannelMessagesReachPluginsBeforeTheLogicManager) {
  FakePlugin* p = make("chplugin", 11000, 11999, true);
  ASSERT_TRUE(m_slot->regPlugin(p));
  EXPECT_GT(m_client->sendtoNet(11001, nullptr, 0, true, 0), 0);
  EXPECT_GT(m_client->sendtoDb(11001, nullptr, 0, true, 0), 0);
  EXPECT_GT(m_client->sendtoNotifyer(11001, nullptr, 0, true, 0), 0);
  EXPECT_GT(m_client->sendtoOther(11001, nullptr, 0, true, 0), 0);
  EXPECT_GT(m_client->sendtoRequest(11001, nullptr, 0, true, 0), 0);
  // The counts are read with no wait in between, so the test relies on each send returning only
  // after its stage has run.
  for (int stage = 0; stage <= 4; stage++) EXPECT_EQ(p->m_stages[stage].load(), 1) << stage;
}

TEST_F(PluginSlot, SessionValuesAndPaths) {
  IM_RUN_ALONE_IN_A_PROCESS();
  long long userId = 123456;
  m_client->setLocalData(ld_userid, userId);
  // The user's folder is appended straight to the root path, so the root has to end with a slash.
  EXPECT_EQ(m_slot->getDbPath(), m_root.path() + "123456/db/");
  EXPECT_EQ(m_slot->getRootPath(), m_root.path());
  std::string address;
  // Starts at a value other than 0 so that the check below proves the failed lookup itself resets
  // the port.
  unsigned short port = 7;
  EXPECT_FALSE(m_slot->getLoginAddress(address, port));
  EXPECT_EQ(port, 0);
  st_loginAddress login{"im.example.test", 8443};
  ASSERT_EQ(setConfig(m_client->getClientID(), cfg_loginAddress, &login), 1);
  EXPECT_TRUE(m_slot->getLoginAddress(address, port));
  EXPECT_EQ(address, "im.example.test");
  EXPECT_EQ(port, 8443);
  EXPECT_EQ(m_slot->getSessionID(), 0);
  EXPECT_EQ(m_slot->getClientID(), m_client->getClientID());
  EXPECT_EQ(m_slot->getMaxCmd(), 10240);
}

TEST_F(PluginSlot, PluginLogTextIsDataNotFormat) {
  // The text with percent signs is the argument of "%s" and must come out unchanged. Formatted a
  // second time, its %s and %d would read arguments that do not exist and %n would write through
  // one.
  m_slot->loglog(enlog_notice, enlogm_zuj, "zujTag", "%s", "100%s %n %d");
  m_slot->loglog(enlog_notice, enlogm_zuj, "zujTag", "count=%d", 5);
  EXPECT_EQ(m_log.count("<sdklog_notice><zuj><zujTag> 100%s %n %d"), 1u);
  EXPECT_EQ(m_log.count("<zujTag> count=5"), 1u);
}

// A plug-in file is "lib", a name that is not empty, then "plugin.so" at the very end; anything
// else gives "". The xyzzujplugin.so case catches a check that drops three leading characters
// without comparing them, as that would yield "zuj".
TEST(PluginLoader, OnlyContractNamesArePlugins) {
  struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"libzujplugin.so", "zuj"},
      {"libtestplugin.so", "test"},
      {"libplugin.so", ""},
      {"a.so", ""},
      {"b.txt", ""},
      {"libzujplugin.so.1", ""},
      {"zujplugin.so", ""},
      {"xyzzujplugin.so", ""},
      {"libzuj.so", ""},
  };
  for (auto& c : cases) EXPECT_EQ(pluginNameOf(c.file), c.name) << c.file;
}

TEST(PluginLoader, WithoutExecutablePathNothingIsLoaded) {
  RootDir root;
  std::string path = root.path();
  getClientMgr()->setRootPath(path);
  IClient* client = getClientMgr()->buildClient();
  ASSERT_NE(client, nullptr);
  std::string empty;
  loadAllPlugins(client, empty);
  EXPECT_EQ(static_cast<sdkPluginSlot*>(client->getPluginSlot())->count(), 0u);
  // A path without a slash names no folder to look in, so it must end like the empty path, with
  // nothing loaded.
  std::string noSlash = "core_tests";
  loadAllPlugins(client, noSlash);
  EXPECT_EQ(static_cast<sdkPluginSlot*>(client->getPluginSlot())->count(), 0u);
  getClientMgr()->freeClient(client->getClientID());
}

// Links are read whole however long they are (the plug-in folder lies
// beside the program, so a cut path would point elsewhere); an unreadable
// link gives "".
TEST(PluginLoader, LinksAreReadWhole) {
  RootDir dir;
  // The lengths sit on and around 256 and 512, where a fixed buffer would cut the path or lose its
  // last character; 3000 needs several times that.
  for (size_t len : {1u, 255u, 256u, 257u, 260u, 511u, 512u, 513u, 3000u}) {
    // A slash goes in at every index divisible by 50, so no path component is longer than 49
    // characters and the file system's limit on a single name is not met. Length 1 skips the loop
    // and leaves "/".
    std::string target = "/";
    while (target.size() < len) target += target.size() % 50 == 0 ? '/' : 'd';
    const std::string link = dir.path() + "l" + std::to_string(len);
    // The targets do not exist; a symbolic link may dangle, and only its text is read back.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << len;
    EXPECT_EQ(readWholeLink(link.c_str()), target) << len;
  }
  EXPECT_EQ(readWholeLink((dir.path() + "missing").c_str()), "");
  EXPECT_EQ(readWholeLink(dir.path().c_str()), "");  // not a link
  const std::string self = GetExecutablePath();
  // Stops the test here on an empty path, since the next lines index its first character and
  // search it for a slash.
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  // Ties the test to the name of its program: renaming the core_tests binary breaks this line.
  EXPECT_EQ(self.substr(self.rfind('/')), "/core_tests");
}

namespace {

// A plug-in whose answer hook names the recent contacts after the session
// whose files are open when it runs, as a directory names them from the
// user's file.
class namingPlugin final : public FakePlugin {
 public:
  namingPlugin() : FakePlugin("nameplugin", 13000, 13999) {}
  // Writes the name into the posted record itself, so whichever session is current when the hook
  // runs stays in the answer. A message of length 0 carries no list and is left alone.
  void onpreResponse(unsigned short cmd, void* data, unsigned int len) override {
    if (cmd != logic_cmd_reContactList || len == 0) return;
    // pData is a void pointer stored from a _sdkcmd_base pointer, so it must be cast back to that
    // type first and only then down to the list.
    auto* list = static_cast<resp_reContactList*>(
        static_cast<_sdkcmd_base*>(static_cast<innerMsg*>(data)->pData));
    for (st_reContact& c : list->_vt) c.nickName = "session " + std::to_string(session.load());
  }
  // Atomic because the test changes it while a hook may be reading it on another thread.
  std::atomic<int> session{1};
};

// A host whose callback holds the response thread on its first delivery
// until released, and keeps the names of the recent contacts it is shown.
class heldHost : public imMsgCallBack {
 public:
  // Names are stored before the wait, so even a held delivery has already been recorded. The wait
  // gives up m_lock, which lets the test call the other methods meanwhile. m_released is never
  // cleared, so deliveries after release() pass straight through.
  int onMsg(unsigned short cmd, void* record, int) override {
    std::unique_lock<std::mutex> guard(m_lock);
    if (cmd == logic_cmd_reContactList && record != nullptr)
      for (const st_reContact& c :
           static_cast<resp_reContactList*>(static_cast<_sdkcmd_base*>(record))->_vt)
        m_names.push_back(c.nickName);
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(guard, [this] { return m_released; });
    return 0;
  }
  bool waitEntered() {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_entered; });
  }
  void release() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_released = true;
    m_changed.notify_all();
  }
  // After ten seconds it returns whatever has arrived, so a lost answer shows as a failed
  // comparison and not as a hang.
  std::vector<std::string> namesAfter(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_names.size() >= n; });
    return m_names;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_released = false;
  std::vector<std::string> m_names;
};

// Posts a one-contact recent-contact list as the engine answers.
void postRecentContacts(IClient* client) {
  auto* list = static_cast<resp_reContactList*>(
      static_cast<_sdkcmd_base*>(client->getCmdData(logic_cmd_reContactList, false)));
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_NE(list, nullptr);
  list->_vt.resize(1);
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(list);
  msg.len = list->getSize();
  // The size passed is that of the innerMsg, not of the list: only the small message is handed
  // over, with the pointer to the list inside it. After an accepted post the list is not deleted
  // here.
  ASSERT_GT(client->getDispatchMgr()->sendtoReponse(logic_cmd_reContactList, &msg, msg.size(),
                                                    false, 0),
            0);
}

}  // namespace

// The plug-ins see an answer when it is made, in the session it was made
// in: one still queued for the host when the next user's files open keeps
// what the hooks took from the files of its own session.
TEST(PluginAnswerHooks, RunWhenTheAnswerIsMadeNotWhenTheHostGetsIt) {
  RootDir root;
  heldHost host;
  namingPlugin plugin;
  int id = initClient(root.path().c_str(), &host);
  ASSERT_GT(id, 0);
  auto* client = static_cast<sdkClient*>(getClientMgr()->getClient(id));
  ASSERT_TRUE(client->pluginSlot()->regPlugin(&plugin));

  postRecentContacts(client);  // the host is busy with this one
  // Waiting until the host is inside its callback guarantees that the second answer cannot be
  // delivered before release().
  ASSERT_TRUE(host.waitEntered());
  postRecentContacts(client);  // queued behind it
  plugin.session = 2;          // the next user's files open meanwhile
  host.release();
  // Were the hooks run on delivery, the second answer would read "session 2", because the session
  // changed before the host was released.
  EXPECT_EQ(host.namesAfter(2), (std::vector<std::string>{"session 1", "session 1"}));

  // The plug-in and the host live on this test's stack, so both must be detached from the engine
  // before the function returns.
  client->pluginSlot()->unregPlugin(&plugin);
  uninitClient(id);
}
