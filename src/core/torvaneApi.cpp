// The C interface of libtorvane.so: the only symbols the library exports.
// A thin layer over the client manager: it keeps the host's root path,
// gives each client its sinks and plug-ins, converts host commands into
// pooled records and waits for synchronous results. The process's core
// limit stays as the host set it: a core file would hold the session's
// ticket, keys and message texts in the clear.
//
// A host that exits (or unloads the library) without uninitClient does not
// crash: OpenSSL never runs its exit-time clean-up under the engine, and
// the clients still running are stopped before the library's state goes.
#include <limits.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "common/ownerOnly.h"
#include "common/processWide.h"
#include "common/threadSafety.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlogicMgr.h"
#include "core/SyncHelper.h"
#include "core/apiCom.h"
#include "core/cfgCatalog.h"
#include "core/cliMgr.h"
#include "core/errCode.h"
#include "core/pcLogSink.h"
#include "core/pcReponseSink.h"
#include "core/pluginLoader.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

// The root path of the first initClient of the process, absolute and
// ending in "/".
struct firstRoot {
  CLocker lock;
  std::string path IM_GUARDED_BY(lock);
};

const unsigned short kHighestEngineCmd = 160;  // above: plug-in commands
// How long a refused initClient waits for its log line to be written.
const int kRefusalFlushMs = 1000;

void* const kRefused = reinterpret_cast<void*>(-1);

sdkClient* clientOf(int id) { return static_cast<sdkClient*>(getClientMgr()->getClient(id)); }

// Whether the host may read (or set) the item with this value and id, as
// the configuration catalogue says: the item exists and is used that way,
// a value it reads or fills is given, and an item of one client names a
// running one.
bool configAllowed(int id, int type, const void* value, bool setting) {
  const cfgFacts* row = cfgFactsOf(type);
  if (row == nullptr) return false;
  const enCfgValue takes = setting ? row->set : row->get;
  if (takes == cfgv_refused || (takes == cfgv_value && value == nullptr)) return false;
  return row->scope != cfg_client || clientOf(id) != nullptr;
}

// rootPath made absolute and ending in "/": a relative one is taken from
// the process's working folder now, so that a later change of that folder
// moves none of the engine's files, and one without its last "/" is the
// same folder, so that the engine's paths appended to it stay inside it.
// Empty when the working folder cannot be read.
std::string absoluteRoot(const char* rootPath) {
  std::string root = rootPath;
  if (root.back() != '/') root += '/';
  if (root[0] == '/') return root;
  char here[PATH_MAX];
  if (getcwd(here, sizeof(here)) == nullptr) return std::string();
  std::string folder = here;
  if (folder.back() != '/') folder += '/';
  return folder + root;
}

// The root path of the first initClient, made absolute and ending in "/";
// the client manager keeps it from then on. Clients may start on several
// threads at once. Empty when the first root cannot be made absolute.
std::string firstRootPath(const char* rootPath) {
  std::string path;
  {
    firstRoot& first = processWide<firstRoot>();
    CLockHelper guard(&first.lock, true);
    if (first.path.empty()) first.path = absoluteRoot(rootPath);
    path = first.path;
  }
  // Every caller, after the lock: the first one sets it (its folders made
  // before any caller returns), and the settings file it then checks is
  // shared with other processes, never waited for under a lock.
  if (!path.empty()) getClientMgr()->setRootPath(path);
  return path;
}

// A synchronous caller learns of a refusal in its record's code, as it
// would of an answer.
void refuseWaiter(_sdkrespcmd_base* waiter, int32 code) {
  if (waiter != nullptr) waiter->setResult(code);
}

// Gives back a request record that will not travel: an engine record to
// its pool, a plug-in's record through the plug-in that made it.
void dropRequest(IClient* client, unsigned short cmd, const innerMsg& msg) {
  if (msg.pData == nullptr || msg.pData == kRefused) return;
  if (cmd < kHighestEngineCmd)
    client->freeCmdata(cmd, msg.pData, true);
  else
    client->getPluginSlot()->freeData(cmd, msg.pData);
}

// Whether cmd is one of the engine's commands that the host sends with a
// request record.
bool takesARecord(unsigned short cmd) {
  return cmd < kHighestEngineCmd && apiCom_hostCmdKind(cmd) == host_cmd_record &&
         g_cmdData_size(cmd, true) != 0;
}

// Converts the host's structure into the record that travels, or kRefused.
innerMsg convert(sdkClient* client, unsigned short cmd, void* data, int len) {
  if (cmd > kHighestEngineCmd) {
    innerMsg msg;
    // A negative length describes no object: refused before a plug-in reads it.
    msg.pData = len >= 0 ? client->getPluginSlot()->transData(cmd, data, len) : kRefused;
    if (msg.pData == kRefused) {
      client->loglog(enlog_warn, enlogm_comm, "app", "plugin cmd erro");
      return msg;
    }
    msg.len = len;
    return msg;
  }
  innerMsg msg = apiCom_switchData(client, cmd, data, len);
  if (msg.pData == kRefused) client->loglog(enlog_warn, enlogm_comm, "app", "sdk cmd erro");
  return msg;
}

// The host's result record as a response record: null for none, and for a
// record that is none (a request record), which cannot even take a code.
_sdkrespcmd_base* responseRecordOf(void* result) {
  if (result == nullptr) return nullptr;
  return dynamic_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(result));
}

// Hands a fresh answer record of answerCmd (the engine's, or the one the
// owning plug-in names) to inspect and gives it back: false without one.
template <class F>
bool withAnswerRecord(sdkClient* client, unsigned short answerCmd, F inspect) {
  void* record = client->getCmdData(answerCmd, false);
  if (record == nullptr) return false;
  inspect(*static_cast<_sdkcmd_base*>(record));
  client->freeCmdata(answerCmd, record, false);
  return true;
}

// Whether the host's result record is of the type the answers of cmd go
// out with: the catalogue's for the engine's numbers, the record the
// owning plug-in names for a plug-in's (one that names none lets every
// response record through). Types are compared as the records' virtual
// operations make them known, by name, so the host's own copy of the
// records' code names the same types as the engine's.
bool fitsTheAnswer(sdkClient* client, unsigned short cmd, _sdkrespcmd_base* result) {
  const unsigned short answerCmd = client->answeredAs(cmd);
  const _sdkcmd_base& given = *result;
  if (answerCmd <= kHighestEngineCmd) return g_cmdData_is(answerCmd, &given, false);
  bool same = true;
  withAnswerRecord(client, answerCmd,
                   [&](const _sdkcmd_base& due) { same = typeid(given) == typeid(due); });
  return same;
}

// Whether the engine can answer cmd with a record (its own, or the one the
// owning plug-in names).
bool answerable(sdkClient* client, unsigned short cmd) {
  return withAnswerRecord(client, client->answeredAs(cmd), [](const _sdkcmd_base&) {});
}

// Answers a command refused here: a synchronous caller in its record, any
// other through the callback (never through a synchronous wait), as the
// command's answer with localID 0 (there is no record to take one from).
// Returns code.
int answerRefusal(sdkClient* client, unsigned short cmd, _sdkrespcmd_base* waiter,
                  int32 code) {
  if (waiter != nullptr) {
    waiter->setResult(code);
    return code;
  }
  const unsigned short answerCmd = client->answeredAs(cmd);
  void* record = client->getCmdData(answerCmd, false);
  auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
  // The caller does not wait: its refusal carries no call, so no other
  // caller's synchronous wait can take it.
  innerMsg msg;
  if (resp != nullptr) {
    resp->setResult(code);
    msg.pData = record;
    msg.len = resp->getSize();
  }
  const short channelCmd = static_cast<short>(answerCmd);
  int posted = resp != nullptr ? client->sendtoReponse(channelCmd, &msg, msg.size(), false, 0)
                               : client->sendtoReponse(channelCmd, nullptr, 0, false, 0);
  if (posted == 0 && resp != nullptr) client->freeCmdata(answerCmd, record, false);
  return code;
}

// OpenSSL stays usable until the process has ended: its clean-up at exit
// would run while the threads of clients the host left running still
// encrypt database pages and talk TLS. The first initialisation of the
// process decides, so this one comes before any other use.
void keepCryptoToTheEnd() {
  static std::once_flag once;
  std::call_once(once, [] {
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS |
                         OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                     nullptr);
  });
}

cliMgr* clients() { return static_cast<cliMgr*>(getClientMgr()); }

pcReponseSink* reponseOf(sdkClient* client) {
  return static_cast<pcReponseSink*>(client->getReponseSink());
}

// The stop of a client taken for it (cliMgr::takeForStop). Synchronous
// callers are released first, so that none waits for what the drain holds
// back; again at the end for any that came during the stop. Their answers,
// which the drain still makes, are dropped; once the client is gone,
// nothing of it is owed any more.
void stopTaken(int id, sdkClient* client) {
  auto* log = static_cast<pcLogSink*>(client->getLogSink());
  pcReponseSink* reponse = reponseOf(client);
  SyncHelper::instance()->cancel(id);
  // Channels first, so no stage runs while the plug-ins go; then the
  // plug-ins; then the client and its sinks.
  client->unInitialize();
  SyncHelper::instance()->cancel(id);
  if (client->deliveryAbandoned()) {
    // The process's exit does not wait for its callback: the client, its
    // response sink and its plug-ins stay to the process's end, so that
    // the callback's return finds them; the stop ends now, while the
    // process's statics and libraries are whole.
    client->setLogSink(nullptr);
    delete log;
    clients()->stopAbandoned(id, client);
    return;
  }
  releaseAllPlugins(client);
  clients()->stopFreeing(id);
  delete client;
  delete log;
  delete reponse;
  SyncHelper::instance()->forget(id);
  clients()->stopDone(id);
}

// A stop asked for from a callback: it runs on a thread of its own, so
// that the callback returns at once; whoever calls uninitClient(id) later
// returns once it is over.
void stopElsewhere(int id, sdkClient* client) {
  try {
    std::thread([id, client] { stopTaken(id, client); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the stop runs here, which waits for the
    // client's callback.
    client->loglog(enlog_err, enlogm_comm, "app", "uninitClient(%d): no thread, stops here",
                   id);
    stopTaken(id, client);
  }
}

// At exit nothing calls into the host any more: every client's callback is
// detached as soon as the process begins to exit. Registered by every
// initClient, so it runs before the destruction of whatever the host made
// before that call.
void detachAtExit() {
  clients()->eachClient([](sdkClient* client) { reponseOf(client)->detach(); });
}

// Stops the clients still running when the process exits or the library
// is unloaded. Made by the first initClient once its client is up, so it is
// destroyed before every static object made until then (the host's, the
// libraries'): every stop ends while they are whole, and the engine's own
// (processWide.h) are never destroyed. A client that a host thread is
// stopping is left to it. A client whose callback is still
// running (a host thread that waits for the exiting one, or simply does
// not return) is not waited for: its delivery is abandoned, and the client
// stays allocated, so that the callback's return finds everything it
// touches and touches nothing more.
struct leftRunning {
  // A stop a host thread began as the process exits ends within about two
  // seconds, unless it waits for a callback that does not return.
  static constexpr int kOthersStopMs = 3000;

  ~leftRunning() {
    clients()->waitStopsFor(kOthersStopMs);
    endOthersStops();
    for (int id : clients()->clientIds()) {
      sdkClient* client = clients()->takeForStop(id);
      if (client == nullptr) continue;
      if (reponseOf(client)->detach() != 0) client->abandonDelivery();
      stopTaken(id, client);
    }
    // A host thread may have taken a client between the waits above and
    // this stop's turn: its stop too ends before the exit goes on.
    endOthersStops();
  }

  // The stops still under way wait for their host: each ends as an
  // abandoned one, and is waited for until it has.
  static void endOthersStops() {
    clients()->eachStopping([](sdkClient* client) { client->abandonDelivery(); });
    clients()->waitStopsFor(kOthersStopMs);
  }
};

// The engine's one object destroyed at exit: its destruction is the
// exit's stop.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
void stopLeftRunning() { static leftRunning clients; }
#ifdef __clang__
#pragma clang diagnostic pop
#endif

}  // namespace

}  // namespace imsdk

using namespace imsdk;

TORVANE_API int initClient(const char* rootPath, imMsgCallBack* callback) {
  // Without a root (an empty one is none) the files would land in the
  // process's current folder.
  if (rootPath == nullptr || rootPath[0] == '\0') return 0;
  keepCryptoToTheEnd();
  std::string root = firstRootPath(rootPath);
  if (root.empty()) return 0;
  // The root must be the user's (it and every folder above it closed to
  // other accounts, or sticky: ownerOnly::setRoot), and so must the shared
  // folder: where another account could rename or made them, or a link or a
  // file stands, no client starts. The refusal, reported before any log
  // sink existed, reaches standard output through one made here, which
  // writes nothing in the refused folders.
  if (ownerOnly::root().empty() || !ownerOnly::folder(root + "public")) {
    pcLogSink refused(root, pcLogSink::consoleOnly);
    refused.flush(kRefusalFlushMs);
    return 0;
  }
  std::string executable = GetExecutablePath();
  IClient* client = getClientMgr()->buildClient();
  if (client == nullptr) return 0;
  auto* reponse = new pcReponseSink();
  reponse->setCallBack(callback);
  client->setReponseSink(reponse);
  client->setLogSink(new pcLogSink(root));
  client->loglog(enlog_trace, enlogm_comm, "app", "plugin: path = %s", executable.c_str());
  loadAllPlugins(client, executable);
  SyncHelper::instance()->init(client->getClientID());
  stopLeftRunning();
  std::atexit(detachAtExit);
  return client->getClientID();
}

TORVANE_API void uninitClient(int id) {
  // A callback's own client would wait for this very thread to leave the
  // callback; another client's stop may wait for a callback of this
  // thread's client (each stopping the other's), so a callback waits for
  // no stop.
  const int delivering = sdkClient::deliveringHere();
  if (delivering == id) {
    if (sdkClient* client = clientOf(id))
      client->loglog(enlog_err, enlogm_comm, "app",
                     "uninitClient(%d) from its own callback refused: call it from "
                     "another thread",
                     id);
    return;
  }
  sdkClient* client = clients()->takeForStop(id);
  if (client == nullptr) {
    // Another thread stops it (or it is gone): return once that stop is
    // over, no callback of it running any more.
    if (delivering == 0) clients()->waitStopped(id);
    return;
  }
  if (delivering != 0) {
    stopElsewhere(id, client);
    return;
  }
  stopTaken(id, client);
}

TORVANE_API int sendRequest(int id, unsigned short cmd, void* data, int len, void* result) {
  _sdkrespcmd_base* waiter = responseRecordOf(result);
  sdkClient* client = clientOf(id);
  // A result record that is no response record takes nothing, not even
  // the refusal.
  if (result != nullptr && waiter == nullptr) {
    if (client != nullptr)
      client->loglog(enlog_warn, enlogm_comm, "app",
                     "sendRequest msg = %d: the result record is no response record", cmd);
    return err_sdk_erroCmd;
  }
  if (client == nullptr) {
    refuseWaiter(waiter, err_net);
    return 0;
  }
  // A result record of another type than the answer would be written as
  // the answer's: refused before anything is made.
  if (waiter != nullptr && !fitsTheAnswer(client, cmd, waiter)) {
    client->loglog(enlog_warn, enlogm_comm, "app",
                   "sendRequest msg = %d: the result record is not of its answer's type", cmd);
    waiter->setResult(err_sdk_erroCmd);
    return err_sdk_erroCmd;
  }
  // Only this thread could deliver the answer it would wait for.
  if (waiter != nullptr && client->deliversOnThisThread()) {
    client->loglog(enlog_warn, enlogm_comm, "app",
                   "sendRequest msg = %d: synchronous call from the callback refused", cmd);
    waiter->setResult(err_sdk_syncInCallback);
    return err_sdk_syncInCallback;
  }
  // While the host is behind, an answer that would wait for its callback
  // is refused at once, so that what waits for the host keeps its bound: a
  // synchronous caller's answer does not wait there.
  if (waiter == nullptr && client->hostBehind()) return err_sdk_busy;
  // A record command without its record is refused before anything is
  // made; answered at once, like every command.
  if (data == nullptr && takesARecord(cmd)) {
    client->loglog(enlog_warn, enlogm_comm, "app", "sendRequest msg = %d without its record",
                   cmd);
    return answerRefusal(client, cmd, waiter, err_sdk_param);
  }
  SyncHelper* sync = SyncHelper::instance();
  // The wait is registered under the number the answer goes out as, and
  // the call's own identity travels with the command to the code that
  // answers it (innerMsg::call): the host's localID plays no part in it.
  const unsigned short waitCmd = client->answeredAs(cmd);
  // A plug-in's request record cannot be given back unposted, so a
  // synchronous plug-in command registers before it is converted; an
  // engine command registers after.
  const bool early = waiter != nullptr && cmd > kHighestEngineCmd;
  uint64_t call = early ? sync->regist(waitCmd, id, waiter) : 0;
  if (early && call == 0) {
    waiter->setResult(err_sdk_param);
    return err_sdk_param;
  }
  innerMsg msg = convert(client, cmd, data, len);
  if (msg.pData == kRefused) {
    if (early) sync->withdraw(call);
    // A plug-in's command that needs its record, sent without one, is
    // refused as the engine's are.
    if (data == nullptr && cmd > kHighestEngineCmd && answerable(client, cmd)) {
      client->loglog(enlog_warn, enlogm_comm, "app", "sendRequest msg = %d without its record",
                     cmd);
      return answerRefusal(client, cmd, waiter, err_sdk_param);
    }
    refuseWaiter(waiter, err_sdk_erroCmd);
    return err_sdk_erroCmd;
  }
  if (waiter != nullptr && !early) {
    call = sync->regist(waitCmd, id, waiter);
    if (call == 0) {
      dropRequest(client, cmd, msg);
      waiter->setResult(err_sdk_param);
      return err_sdk_param;
    }
  }
  msg.call = call;
  short channelCmd = static_cast<short>(cmd);
  const bool record = msg.pData != nullptr || cmd > kHighestEngineCmd;
  // The command carries the session it is sent in (0 while no user's files
  // are open, and for a login, which begins one) from here on: the
  // plug-ins' "request" stage answers one whose session has ended as
  // cancelled instead of passing it on.
  msg.session = client->logicManager()->sessionOfCommand(cmd, record);
  // A record that was made travels, whatever length the host gave; a
  // plug-in's command travels with its session also without one, a
  // synchronous call with its identity.
  bool payload = msg.len != 0 || record || call != 0;
  int posted = payload ? client->sendtoRequest(channelCmd, &msg, msg.size(), false, 0)
                       : client->sendtoRequest(channelCmd, nullptr, 0, false, 0);
  if (posted == 0) {
    if (waiter != nullptr) sync->withdraw(call);
    dropRequest(client, cmd, msg);
    // A running client's full "request" channel: the returned code (and a
    // waiter's record) is the answer; the command may be sent again later.
    if (!client->isStopping()) {
      refuseWaiter(waiter, err_sdk_busy);
      return err_sdk_busy;
    }
    refuseWaiter(waiter, err_net);
    return 0;
  }
  if (waiter != nullptr && !sync->wait(call)) waiter->setResult(err_net);
  return posted;
}

TORVANE_API int getConfig(int id, int type, void* value) {
  if (!configAllowed(id, type, value, false)) return 0;
  short kind = -1;
  switch (type) {
    case cfg_userImgPath: kind = user_imgPath; break;
    case cfg_userAudioPath: kind = user_audioPath; break;
    case cfg_usercachePath: kind = user_cachePath; break;
    case cfg_userFilePath: kind = user_filePath; break;
    default: return getClientMgr()->getConfig(id, type, value);
  }
  sdkClient* client = clientOf(id);
  if (client == nullptr || value == nullptr) return 0;
  IlogicMgr* logic = client->getLogicMgr();
  // Nobody signed in (before the first login, from a session's end on):
  // there is no such folder, whatever the last session left in the caches.
  if (logic->getLoginMode() == enLogin_unkown) return 0;
  std::string folder = logic->getPath(kind);
  if (folder.empty()) return 0;
  *static_cast<std::string*>(value) = textCodingOut(folder.c_str());
  return 1;
}

TORVANE_API int setConfig(int id, int type, void* value) {
  if (!configAllowed(id, type, value, true)) return 0;
  if (type == cfg_loginAddress) {
    if (sdkClient* client = clientOf(id)) {
      auto* address = static_cast<st_loginAddress*>(value);
      client->setLocalData(ld_login_address, address->address);
      client->setLocalData(ld_login_port, static_cast<long long>(address->port));
    }
  }
  return getClientMgr()->setConfig(id, type, value);
}

TORVANE_API int encryptFile(const char* key, const char* inPath, const char* outPath) {
  keepCryptoToTheEnd();
  return apiCom_encryptFile(key, inPath, outPath);
}

TORVANE_API int decryptFile(const char* key, const char* inPath, const char* outPath) {
  keepCryptoToTheEnd();
  return apiCom_decryptFile(key, inPath, outPath);
}

TORVANE_API int decryptFileToMemory(const char* key, const char* inPath, char* dest,
                                    long long* len) {
  if (len == nullptr) return 0;
  keepCryptoToTheEnd();
  return apiCom_decryptFileToMemory(key, inPath, dest, *len);
}
