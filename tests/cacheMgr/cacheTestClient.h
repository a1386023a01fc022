// Test doubles of the cache tests: a client that keeps the records posted
// to its "reponse" and "other" channels, a logic manager whose update flag
// the test sets, and a fixture that signs a user in over plain database
// files in a private folder.
#ifndef IMSDK_TESTS_CACHEMGR_CACHETESTCLIENT_H
#define IMSDK_TESTS_CACHEMGR_CACHETESTCLIENT_H

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "common/pinyin.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/innerMsg.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/DataMgr.h"
#include "support/stubClient.h"

namespace cachetest {

using namespace imsdk;

// One record posted to a channel.
struct Posted {
  short cmd;
  // Held as posted, not copied. The real type depends on cmd, and the pointer is null for a post
  // of length 0. clearPosted releases it.
  void* record;
};

// Plays three roles at once: getDispatchMgr and getLData return this same object, so what the code
// under test posts or stores as local data can be read back from the one client. The send methods
// all report 1; only the "reponse" and "other" channels leave a trace.
class FakeClient : public stubClient, public IdispatchMgr, public IlocalData {
 public:
  FakeClient() : stubClient(enetState_Worker) {}
  ~FakeClient() { clearPosted(); }

  // IClient
  IdispatchMgr* getDispatchMgr() override { return this; }
  IlocalData* getLData() override { return this; }
  DataMgr* getDataMgr() override { return &dataMgr; }
  // Records are created and freed through the same command table, so a record must be freed with
  // the cmd it was made for.
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    return g_cmdData_func(cmd, bisReq);
  }
  void freeCmdata(unsigned short cmd, void* record, bool bisReq) override {
    g_cmdData_free(cmd, record, bisReq);
  }
  std::string getRootpath() override { return root; }
  bool hasHL() override { return interworking; }

  // IdispatchMgr
  int sendtoRequest(short, void*, int, bool, int) override { return 1; }
  int sendtoNotifyer(short, void*, int, bool, int) override { return 1; }
  int sendtoReponse(short cmd, void* data, int len, bool, int) override {
    // A length of 0 means there is no payload, and data is then not read at all. Otherwise data is
    // an innerMsg and only its pData is kept.
    void* rec = len == 0 ? nullptr : static_cast<innerMsg*>(data)->pData;
    {
      // The lock ends with this block, before onPost runs. The mutex is not recursive, so a
      // callback that calls posted() or postedCmds() would deadlock if it were still held.
      std::lock_guard<std::mutex> g(m_lock);
      responses.push_back({cmd, rec});
    }
    if (onPost) onPost(cmd);
    return 1;
  }
  int sendtoOther(short cmd, void*, int, bool, int) override {
    std::lock_guard<std::mutex> g(m_lock);
    others.push_back(cmd);
    return 1;
  }
  int sendtoDb(short, void*, int, bool, int) override { return 1; }
  int sendtoNet(short, void*, int, bool, int) override { return 1; }

  // IlocalData
  std::string getLocalData(enLdata key) override {
    std::lock_guard<std::mutex> g(m_lock);
    // A key that was never set reads as an empty text, since operator[] inserts one.
    return texts[key];
  }
  void setLocalData(enLdata key, std::string& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    texts[key] = value;
  }
  bool getLocalData(enLdata key, long long& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = numbers.find(key);
    // Unlike the text getter, this one tells an unset key from a stored 0: it answers false and
    // leaves value untouched.
    if (it == numbers.end()) return false;
    value = it->second;
    return true;
  }
  void setLocalData(enLdata key, long long value) override {
    std::lock_guard<std::mutex> g(m_lock);
    numbers[key] = value;
  }

  // The records posted as cmd, in posting order.
  template <class R>
  std::vector<R*> posted(short cmd) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<R*> out;
    for (const Posted& p : responses) {
      if (p.cmd == cmd) out.push_back(static_cast<R*>(p.record));
    }
    return out;
  }
  std::vector<short> postedCmds() {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<short> out;
    for (const Posted& p : responses) out.push_back(p.cmd);
    return out;
  }
  // Frees the records as responses (bisReq false) and empties the list under the same lock, so a
  // second call, such as the destructor's after TearDown, finds nothing to free twice.
  void clearPosted() {
    std::lock_guard<std::mutex> g(m_lock);
    for (const Posted& p : responses)
      g_cmdData_free(static_cast<unsigned short>(p.cmd), p.record, false);
    responses.clear();
    others.clear();
  }
  bool logged(const std::string& text) {
    for (const std::string& l : logLines()) {
      // Compares the whole line; a line that merely contains text does not count.
      if (l == text) return true;
    }
    return false;
  }

  DataMgr dataMgr;
  // Runs on the posting thread after each post to "reponse", as the
  // host callback of a synchronous post would.
  std::function<void(short)> onPost;
  std::string root;
  bool interworking = false;
  std::vector<Posted> responses;
  std::vector<short> others;
  std::map<int, std::string> texts;
  std::map<int, long long> numbers;

 private:
  // Guards responses, others, texts and numbers. onPost, root and interworking are not covered.
  std::mutex m_lock;
};

// Answers with fixed values, apart from the client it was given and the update flag.
class FakeLogic : public IlogicMgr {
 public:
  // client: the client whose "other" channel the engine's tasks go to
  // (postTask), or none.
  explicit FakeLogic(IClient* client = nullptr) : m_client(client) {}

  int onRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNotify(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onOther(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onDb(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNetRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  void onTimer(short) override {}
  bool sendProgress(long long, int, int, const char*) override { return false; }
  IClient* getIClient() override { return m_client; }
  void reConnect() override {}
  void loseSession() override {}
  std::string getPath(short) override { return std::string(); }
  enLoginMode getLoginMode() override { return enLogin_onLine; }
  bool isUpdate() override { return updating.load(); }
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    return g_cmdData_func(cmd, bisReq);
  }

  // Atomic, so a test can flip it while another thread asks isUpdate().
  std::atomic<bool> updating{false};

 private:
  // Not owned: the client has to outlive this object.
  IClient* m_client;
};

// Ids of enterprise 0: users from 100000, groups from 0x800000.
const int64 kMe = 100001;
const int64 kPeer = 100002;
const int64 kGroup = 0x800001;

class CacheTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the command table and the pinyin data are set up
  // before any client or cache exists.
  static void SetUpTestSuite() {
    logicCmdDataFuncInit();
    xxInitPinyinDB();
  }

  void SetUp() override {
    client.root = dir.path() + "/";
    signIn(kMe);
  }

  void TearDown() override { client.clearPosted(); }

  // Opens the user's files and loads the caches of user uid.
  void signIn(int64 uid) {
    // Comes before initdb, which is not passed the user id.
    client.setLocalData(ld_userid, static_cast<long long>(uid));
    ASSERT_TRUE(cache.initdb(false));
    st_userBean me;
    me.info.userid = uid;
    me.info.name = "me";
    // The user's own row is stored before initMyself is called. A failed ASSERT leaves only
    // signIn, so a test that calls it directly carries on unless it checks HasFatalFailure().
    ASSERT_TRUE(onFiles([&] {
      DataStore* users = client.dataMgr.create(eUser, 0);
      return users != nullptr && users->request(eSetData, &me, nullptr);
    }));
    ASSERT_TRUE(cache.initMyself());
    ASSERT_TRUE(cache.initBuddy());
    ASSERT_TRUE(cache.initGroup());
    ASSERT_TRUE(cache.initRecontact(true));
  }

  st_dbMessageBean message(int64 target, int64 id, int64 from, int64 late = 0,
                           const std::string& body = "{\"body\":\"hi\"}") {
    st_dbMessageBean m;
    m.targetID = target;
    m.toUserID = target;
    m.msgID = id;
    m.fromeUserID = from;
    m.lateMsgID = late;
    // Derived from the id, so a higher id is also later: id 3 gets time 3000.
    m.time = id * 1000;
    m.msgType = 2;
    m.body = body;
    return m;
  }

  // Runs f on the user's store sequence, after what was posted before:
  // the user's files are reached there alone.
  template <class F>
  bool onFiles(F f) {
    // The result of f is the return value, so the call waits for f to run; that is what lets
    // callers capture locals by reference.
    return cache.onStores([&] { return f(); });
  }
  // The rows of the store of kind (and target) that op reads.
  template <class Rows>
  Rows storedRows(eDataType kind, int64 target = 0, eFunctType op = eGetAllDatas,
                  void* extra = nullptr) {
    Rows rows;
    onFiles([&] {
      DataStore* s = client.dataMgr.create(kind, target);
      return s != nullptr && s->request(op, &rows, extra);
    });
    return rows;
  }

  st_dbMsgHelper marks(int64 target) {
    // The preset values; the result of get is not checked, so they are what the caller sees
    // wherever get fills nothing in.
    st_dbMsgHelper h{0, -1, -1, -1};
    onFiles([&] { return dbMsghelper(cache.getDbUtils()).get(target, h); });
    return h;
  }

  // Tells failure from emptiness: -1 if the store is missing or the request fails, 0 if it holds
  // no rows.
  int rowsOf(int64 target) {
    std::vector<st_dbMessageBean> rows;
    if (!onFiles([&] {
          DataStore* s = client.dataMgr.create(eMessage, target);
          return s != nullptr && s->request(eGetAllDatas, &rows, nullptr);
        }))
      return -1;
    return static_cast<int>(rows.size());
  }

  st_buddyBean buddy(int64 id, int32 page, const std::string& name = "b") {
    st_buddyBean b;
    b.page = page;
    b.info.userid = id;
    b.info.name = name;
    return b;
  }

  // Declaration order matters: members are destroyed in reverse, so the cache goes first, while
  // the logic, the client and the folder it was built on still exist.
  dbtest::TempDir dir;
  FakeClient client;
  FakeLogic logic{&client};
  cacheMgr cache{&logic, &client};
};

}  // namespace cachetest

#endif
