// The plug-in in the engine, end to end: initClient loads libzujplugin.so
// from "sdkplugins/" beside the test program, plug-in commands reach its
// handlers and their answers reach the host (synchronously and through the
// callback), requests shorter than their records are refused unread, an
// overlapping plug-in is refused, the databases open through
// the client's slot with the plug-in's own codec, and uninitClient lets
// the plug-in go.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "core/cliMgr.h"
#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "core/holdPlugin.h"
#include "core/pcLogSink.h"
#include "core/plugin/testPluginStats.h"
#include "core/pluginLoader.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "dbMgr/dbUtils.h"
#include "plugin/recEnt.h"
#include "plugin/recTask.h"
#include "plugin/zujCmd.h"
#include "support/sanitized.h"
#include "support/todaysLog.h"

using namespace imsdk;

namespace {

std::string programFolder() {
  char path[512] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/') + 1);
}

// The engine keeps the first root folder of the process: one for all.
const std::string& processRoot() {
  static RootDir root;
  return root.path();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string todaysLog() { return readFile(imtest::todaysLog(processRoot())); }

bool waitFor(KeepCallback& cb, size_t n) {
  for (int i = 0; i < 500 && cb.got().size() < n; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return cb.got().size() >= n;
}

// Names of the VFSes registered with the process's SQLite.
std::set<std::string> codecVfsNames() {
  std::set<std::string> names;
  for (sqlite3_vfs* v = sqlite3_vfs_find(nullptr); v != nullptr; v = v->pNext)
    if (std::string(v->zName).rfind("imcodec", 0) == 0) names.insert(v->zName);
  return names;
}

// Resident memory of the process in KB.
long residentKb() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class ZujHost : public ::testing::Test {
 protected:
  void SetUp() override {
    m_id = initClient(processRoot().c_str(), &m_callback);
    ASSERT_GT(m_id, 0);
    m_client = static_cast<sdkClient*>(getClientMgr()->getClient(m_id));
  }
  void TearDown() override {
    m_holder.release();
    uninitClient(m_id);
  }

  KeepCallback m_callback;
  int m_id = 0;
  sdkClient* m_client = nullptr;
  holdPlugin m_holder;  // outlives the client that may hold it
};

}  // namespace

TEST_F(ZujHost, TheEngineLoadsThePluginFromBesideTheProgram) {
  EXPECT_EQ(m_client->pluginSlot()->count(), 1u);
  std::string name = "zujplugin";
  EXPECT_NE(m_client->getPluginSlot()->getPlugin(name), nullptr);
  ASSERT_TRUE(static_cast<pcLogSink*>(m_client->getLogSink())->flush(10000));
  EXPECT_NE(todaysLog().find("plugin: LoadLibrary libzujplugin.so sucess"), std::string::npos);
}

TEST_F(ZujHost, ASynchronousPluginCommandGetsItsAnswer) {
  imsdkzuj::req_roomCom request;
  request.localID = 9;
  request.roomID = 3;
  imsdkzuj::resp_getAllRooms result;
  EXPECT_GT(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, &request, sizeof(request), &result),
            0);
  EXPECT_EQ(result.code, imsdkzuj::kZujNotDone);  // nobody is signed in
  EXPECT_EQ(result.localID, 9);
  EXPECT_TRUE(result.vtRoom.empty());

  // A command without a request record.
  imsdkzuj::resp_getAllRooms rooms;
  EXPECT_GT(sendRequest(m_id, imsdkzuj::zuj_cmd_getAllRooms, nullptr, 0, &rooms), 0);
  EXPECT_EQ(rooms.code, imsdkzuj::kZujNotDone);
  EXPECT_TRUE(rooms.vtRoom.empty());
  EXPECT_TRUE(m_callback.got().empty());
}

TEST_F(ZujHost, AnswersReachTheCallbackWithTheRecordsOwnSize) {
  imsdkzuj::req_getVisibleOrgUsers request;
  request.localID = 21;
  EXPECT_GT(sendRequest(m_id, imsdkzuj::zuj_cmd_getVisibleOrgUsers, &request, sizeof(request),
                        nullptr),
            0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  delivery got = m_callback.got()[0];
  EXPECT_EQ(got.cmd, imsdkzuj::zuj_cmd_getVisibleOrgUsers);
  EXPECT_TRUE(got.hasRecord);
  EXPECT_EQ(got.code, imsdkzuj::kZujNotDone);  // nobody is signed in
  EXPECT_EQ(got.localID, 21);
  EXPECT_EQ(static_cast<size_t>(got.len), sizeof(imsdkzuj::resp_getOrgUserAndChildNodes));
}

// A task message is answered by the engine's send command; anything else
// sent as a task is refused the same way.
TEST_F(ZujHost, SendTaskMsgIsAnsweredAsTheEnginesSend) {
  req_sendMessage message;
  message.localID = 4;
  message.messageType = 5;
  EXPECT_GT(
      sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, &message, sizeof(message), nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  delivery got = m_callback.got()[0];
  EXPECT_EQ(got.cmd, logic_cmd_sendMessage);
  EXPECT_EQ(got.code, err_sdk_param);
  EXPECT_EQ(got.localID, 4);
  // A synchronous caller waits for that answer.
  message.localID = 5;
  resp_sendMessage answer;
  EXPECT_GT(
      sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, &message, sizeof(message), &answer), 0);
  EXPECT_EQ(answer.code, err_sdk_param);
  EXPECT_EQ(answer.localID, 5);
  EXPECT_EQ(m_callback.got().size(), 1u);
}

// A task send of any other message type is refused with an answer, also
// to a synchronous caller, who does not wait for a send that never comes.
TEST_F(ZujHost, ATaskSendOfAnotherTypeIsAnsweredSynchronously) {
  for (int16 type : {5, 79, 117}) {
    SCOPED_TRACE(type);
    req_sendMessage message;
    message.localID = 40 + type;
    message.messageType = type;
    resp_sendMessage result;
    result.code = 77;
    EXPECT_GT(
        sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, &message, sizeof(message), &result),
        0);
    EXPECT_EQ(result.code, err_sdk_param);
    EXPECT_EQ(result.localID, 40 + type);
  }
  EXPECT_TRUE(m_callback.got().empty());
}

// Posts that the full "request" channel refuses are answered busy and give
// the plug-in's records back: the task send's record to the engine's pool of
// its send command, the plug-in's own records through the plug-in.
TEST_F(ZujHost, RecordsOfRefusedPostsGoBack) {
  ASSERT_TRUE(m_holder.holdFull(m_client->getPluginSlot(), m_id));
  req_sendMessage task;
  task.messageType = 17;
  task.message = std::string(4096, 't');
  imsdkzuj::req_createRoom room;
  room.roomName = std::string(4096, 'r');
  const long lent = m_client->recordPools()->lentCount();
  const long residentBefore = residentKb();
  for (int i = 0; i < 30000; i++) {
    task.localID = room.localID = i + 1;
    ASSERT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, &task, sizeof(task), nullptr),
              err_sdk_busy);
    ASSERT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_createRoom, &room, sizeof(room), nullptr),
              err_sdk_busy);
  }
  EXPECT_EQ(m_client->recordPools()->lentCount(), lent);
  // 30,000 records of 4 KB each kept would be over 120 MB.
  if (!imtest::kAddressSanitized) {
    EXPECT_LT(residentKb() - residentBefore, 16 * 1024);
  }
  m_holder.release();
}

// A plug-in command is answered exactly once, with its own response record
// and localID, like the engine's: those that meet the full "dataBase"
// channel their plug-in forwards them to are answered busy, and those
// still queued when the client stops are answered as cancelled. The
// channel's two workers are held; the host sends at least 3,000 of them.
class ZujHostFull : public ZujHost {
 protected:
  static constexpr int kCommands = 3000;
  static constexpr int kMostCommands = 30000;

  // Holds "dataBase", then sends the commands (localIDs from 1): at least
  // kCommands, and on until one has met the full "dataBase" channel. Those
  // the full "request" channel refused at once (err_sdk_busy) are answered
  // by that code and not kept; after each, the host waits a moment, so
  // that the "request" worker forwards what it holds (on one core the host
  // could otherwise fill the "request" channel again and again while the
  // forwarded ones still fit in "dataBase").
  void sendBehindHeldDb() {
    ASSERT_TRUE(m_holder.regAndHoldDb(m_client->getPluginSlot(), m_id, 2));
    _sdkcmd_base request;
    for (int i = 1; i <= kMostCommands && (i <= kCommands || answeredWith(err_sdk_busy) == 0);
         i++) {
      request.localID = i;
      const int posted = sendRequest(m_id, imsdkzuj::zuj_cmd_getSendTaskMsgs, &request,
                                     sizeof(request), nullptr);
      ASSERT_TRUE(posted > 0 || posted == err_sdk_busy) << i << ": " << posted;
      if (posted > 0) {
        m_posted.insert(i);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  // Each command posted was answered once, with a record and its localID;
  // nothing else was answered under its number.
  void expectEachAnsweredOnce(int32 code) {
    std::map<long long, int> answers;
    size_t withCode = 0;
    for (const delivery& d : m_callback.got()) {
      if (d.cmd != imsdkzuj::zuj_cmd_getSendTaskMsgs) continue;
      EXPECT_TRUE(d.hasRecord);
      answers[d.localID]++;
      if (d.code == code) withCode++;
    }
    EXPECT_EQ(answers.size(), m_posted.size());
    for (long long id : m_posted) EXPECT_EQ(answers[id], 1) << id;
    // Some met the full channel, or the stop.
    EXPECT_GT(withCode, 0u);
  }
  size_t answered() {
    size_t n = 0;
    for (const delivery& d : m_callback.got())
      if (d.cmd == imsdkzuj::zuj_cmd_getSendTaskMsgs) n++;
    return n;
  }
  size_t answeredWith(int32 code) {
    size_t n = 0;
    for (const delivery& d : m_callback.got())
      if (d.cmd == imsdkzuj::zuj_cmd_getSendTaskMsgs && d.code == code) n++;
    return n;
  }

  std::set<long long> m_posted;
};

TEST_F(ZujHostFull, BehindASlowDataBaseChannel) {
  sendBehindHeldDb();
  m_holder.release();
  for (int i = 0; i < 3000 && answered() < m_posted.size(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  expectEachAnsweredOnce(err_sdk_busy);
}

TEST_F(ZujHostFull, QueuedAtAStop) {
  sendBehindHeldDb();
  std::thread stop([this] { uninitClient(m_id); });
  while (!m_client->isStopping()) std::this_thread::yield();
  m_holder.release();
  stop.join();
  expectEachAnsweredOnce(err_sdk_cancle);
}

// A record of another type than a plug-in command's is refused at the
// boundary as the engine's are: as a request (the plug-in reads nothing of
// it) and as a synchronous caller's result record, whose type the plug-in
// names through its entry point (a task send's is the engine's send).
TEST_F(ZujHost, ARecordOfAnotherTypeIsRefused) {
  imsdkzuj::req_roomCom room;
  room.localID = 12;
  req_sendMessage task;
  task.localID = 13;
  task.messageType = 17;
  resp_commonResult generic;
  imsdkzuj::resp_getAllRooms rooms;
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_opRoom, &room, sizeof(imsdkzuj::req_opRoom),
                        nullptr),
            err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, &generic, sizeof(generic), nullptr),
            err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, &room, sizeof(room), &generic),
            err_sdk_erroCmd);
  EXPECT_EQ(generic.code, err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, &task, sizeof(task), &rooms),
            err_sdk_erroCmd);
  EXPECT_EQ(rooms.code, err_sdk_erroCmd);
  // The right ones pass.
  EXPECT_GT(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, &room, sizeof(room), &rooms), 0);
  EXPECT_EQ(rooms.localID, 12);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_callback.got().empty());
}

// A plug-in command that needs its record, sent without one, is refused
// with err_sdk_param at once, as the engine's are: in a synchronous
// caller's record, else through the callback with localID 0.
TEST_F(ZujHost, ACommandWithoutItsRecordIsAnsweredAtOnce) {
  imsdkzuj::resp_getAllRooms rooms;
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, nullptr, 0, &rooms), err_sdk_param);
  EXPECT_EQ(rooms.code, err_sdk_param);
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_getRoom, nullptr, 0, nullptr), err_sdk_param);
  EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_sendTaskMsg, nullptr, 0, nullptr),
            err_sdk_param);
  ASSERT_TRUE(waitFor(m_callback, 2));
  std::vector<delivery> got = m_callback.got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].cmd, imsdkzuj::zuj_cmd_getRoom);
  EXPECT_EQ(got[1].cmd, logic_cmd_sendMessage);
  for (const delivery& d : got) {
    EXPECT_TRUE(d.hasRecord);
    EXPECT_EQ(d.code, err_sdk_param);
    EXPECT_EQ(d.localID, 0);
  }
}

TEST_F(ZujHost, NumbersOfTheRangeWithoutACommandAreRefused) {
  imsdkzuj::req_roomCom request;
  imsdkzuj::resp_getAllRooms result;
  EXPECT_EQ(sendRequest(m_id, 11026, &request, sizeof(request), nullptr), err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, 11999, &request, sizeof(request), &result), err_sdk_erroCmd);
}

// An object shorter than the command's request record, ending where the
// process may not read, is refused with the code the engine's own short
// requests get, before anything reads past its end - synchronously too,
// also when it cannot even hold a localID.
TEST_F(ZujHost, AnObjectShorterThanItsRecordIsRefusedUnread) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* area =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(area) + page, page, PROT_NONE), 0);
  for (int size : {16, 4}) {
    char* object = static_cast<char*>(area) + page - size;
    memset(object, 0, static_cast<size_t>(size));
    // A host passes a record: the one long enough to hold a localID is a
    // record's base, not bare bytes.
    if (static_cast<size_t>(size) >= sizeof(imsdk::_sdkcmd_base))
      new (object) imsdk::_sdkcmd_base();
    for (bool sync : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (sync ? " sync" : " async"));
      imsdk::resp_commonResult result;
      result.code = 0;
      EXPECT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_createRoom, object, size,
                            sync ? &result : nullptr),
                err_sdk_erroCmd);
      if (sync) {
        EXPECT_EQ(result.code, err_sdk_erroCmd);
      }
    }
  }
  munmap(area, 2 * page);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_callback.got().empty());
}

// A request with a length of 0 is refused like any short one: no record is
// made that would never travel.
TEST_F(ZujHost, RequestsOfLengthZeroAreRefusedWithoutARecord) {
  imsdkzuj::req_createRoom room;
  room.roomName = std::string(4096, 'r');
  for (int i = 0; i < 10000; i++)
    ASSERT_EQ(sendRequest(m_id, imsdkzuj::zuj_cmd_createRoom, &room, 0, nullptr),
              err_sdk_erroCmd)
        << i;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_callback.got().empty());
}

TEST_F(ZujHost, AnOverlappingPluginIsRefused) {
  std::string folder = programFolder() + "overlap/";
  void* lap = dlopen((folder + "liblapplugin.so").c_str(), RTLD_NOW);
  ASSERT_NE(lap, nullptr) << dlerror();
  auto stat = reinterpret_cast<int (*)(int)>(dlsym(lap, "lapplugin_stat"));
  ASSERT_NE(stat, nullptr);
  CaptureLog log;
  IlogSink* engineLog = m_client->getLogSink();
  m_client->setLogSink(&log);
  loadPlugin(m_client, "liblapplugin.so", folder);
  m_client->setLogSink(engineLog);
  EXPECT_EQ(log.count("和（lapplugin）插件消息号重复"), 1u);
  EXPECT_EQ(stat(tps_created), 1);
  EXPECT_EQ(stat(tps_slotSet), 0);
  EXPECT_EQ(stat(tps_released), 1);
  EXPECT_EQ(m_client->pluginSlot()->count(), 1u);
  imsdkzuj::resp_getAllRooms rooms;
  EXPECT_GT(sendRequest(m_id, imsdkzuj::zuj_cmd_getAllRooms, nullptr, 0, &rooms), 0);
  EXPECT_EQ(rooms.code, imsdkzuj::kZujNotDone);  // answered by the registered one
  dlclose(lap);
}

// The slot's database hooks reach the plug-in, which opens its files in
// the user's folder through a codec VFS of its own, in the format of the
// engine's.
TEST_F(ZujHost, ThePluginOpensItsDatabasesThroughTheSlot) {
  const char key[] = "e2e-key";
  m_client->setLocalData(ld_userid, 4242LL);
  std::string dbKey = key;
  m_client->setLocalData(ld_dbCryptKey, dbKey);
  std::string user = processRoot() + "4242/";
  std::string folder = user + "db/";
  mkdir(user.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  for (const char* file : {"imuser.db", "backimsg.db"}) {
    dbUtils db;
    ASSERT_TRUE(db.open((folder + file).c_str(), key));
    ASSERT_TRUE(db.excuteNonQuery("create table t(a)"));
  }
  size_t vfsBefore = codecVfsNames().size();
  IPluginSlot* slot = m_client->getPluginSlot();
  EXPECT_FALSE(slot->isNeedUpdataPluginDb());
  slot->initPluginDb(true);
  EXPECT_EQ(codecVfsNames().size(), vfsBefore + 1);
  EXPECT_GE(codecVfsNames().size(), 2u);

  dbUtils patch;
  ASSERT_TRUE(patch.open((folder + "dbpatch").c_str(), key));
  dbDataReader row = patch.excuteQuery("select version, _time from im_zujplugin");
  ASSERT_TRUE(row.read());
  std::string version;
  int64 number = 0;
  row.getColumnValue(0, version);
  row.getColumnValue(1, number);
  EXPECT_EQ(version, "0.0.1");
  EXPECT_EQ(number, 1);
  struct stat st {};
  EXPECT_EQ(stat((folder + "zuj.db").c_str(), &st), 0);
}

TEST(ZujHostLifecycle, UninitClientLetsThePluginGoAndANewClientLoadsItAgain) {
  for (int round = 0; round < 3; round++) {
    KeepCallback callback;
    int id = initClient(processRoot().c_str(), &callback);
    ASSERT_GT(id, 0);
    imsdkzuj::req_getMsgCount request;
    request.localID = round + 1;
    imsdk::resp_commonResult result;
    EXPECT_GT(
        sendRequest(id, imsdkzuj::zuj_cmd_getMsgCount, &request, sizeof(request), &result), 0);
    // Nobody is signed in: refused as sent signed out.
    EXPECT_EQ(result.code, imsdkzuj::kZujNotDone);
    EXPECT_EQ(result.value_i32, 0);
    EXPECT_EQ(result.localID, round + 1);
    // An answer still on its way when the client goes.
    sendRequest(id, imsdkzuj::zuj_cmd_getNotes, nullptr, 0, nullptr);
    uninitClient(id);
  }
}
