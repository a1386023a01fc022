// sdkClient: construction and tear-down of a client, its channel workers,
// session values and logging.
#include "core/sdkClient.h"

#include <cstdarg>
#include <cstdio>

#include "cmd/cmdCatalog.h"
#include "cmd/recBase.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClientMgr.h"
#include "core/IlogSink.h"
#include "core/SyncHelper.h"
#include "core/hostCall.h"
#include "core/innerMsg.h"
#include "core/pcReponseSink.h"
#include "core/reponseOutbox.h"

namespace imsdk {

namespace {

struct channelRow {
  const char* name;
  unsigned short threads;
  dispatchMgr::ChannelProc worker;
};

// The six channels in registration order; the order is also the index of
// each channel's id in m_channels.
const channelRow kChannels[] = {
    {"request", 1, &sdkClient::request_worker},  {"notify", 1, &sdkClient::notifyer_worker},
    {"dataBase", 2, &sdkClient::db_worker},      {"net", 1, &sdkClient::net_worker},
    {"reponse", 1, &sdkClient::response_worker}, {"other", 5, &sdkClient::other_worker},
};

sdkClient* clientOf(void* user) { return static_cast<sdkClient*>(user); }

// The client whose host callback this thread is running, if any.
thread_local const sdkClient* t_delivering = nullptr;

// Marks the calling thread as running client's callback for its lifetime;
// a callback may pull another client's events, so the mark nests.
class deliveringMark {
 public:
  explicit deliveringMark(const sdkClient* client) : m_outer(t_delivering) {
    t_delivering = client;
  }
  ~deliveringMark() { t_delivering = m_outer; }
  deliveringMark(const deliveringMark&) = delete;
  deliveringMark& operator=(const deliveringMark&) = delete;

 private:
  const sdkClient* m_outer;
};

}  // namespace

std::atomic<int> sdkClient::m_nidindex{1};

sdkClient::sdkClient(IClientMgr* mgr)
    : m_cmdMem(this),
      m_pluginSlot(this),
      m_dbMgr(this),
      m_logicMgr(this),
      m_dispatch(this),
      m_netMgr(this, &m_pluginSlot),
      m_cliMgr(mgr),
      m_id(m_nidindex++),
      m_reponseSink(nullptr),
      m_logSink(nullptr),
      m_hasHL(true),
      m_logMask(-1),
      m_lastError(0),
      m_owner(nullptr),
      m_started(false),
      m_stopping(false),
      m_deliveryAbandoned(false) {
  for (int i = 0; i < ch_count; i++) {
    m_channels[i].store(-1);
    m_chIds[i] = -1;
  }
}

sdkClient::~sdkClient() { unInitialize(); }

bool sdkClient::initialize() {
  if (!m_dispatch.initialize() || !m_dbMgr.initialize() || !m_netMgr.initialize()) {
    m_dispatch.unInitialize();
    return false;
  }
  for (int i = 0; i < ch_count; i++) {
    const channelRow& row = kChannels[i];
    m_chIds[i] = m_dispatch.regMsgchannle(row.name, row.worker, this, row.threads);
    m_channels[i].store(m_chIds[i]);
  }
  // The host's ring never holds a worker back: what it cannot take waits
  // in its overflow.
  m_dispatch.setOverflow(m_chIds[ch_reponse], true);
  m_dispatch.setStopHooks(m_chIds[ch_notify], &sdkClient::notify_leave,
                          &sdkClient::notify_drop);
  for (int worked : {ch_request, ch_dataBase, ch_net, ch_other})
    m_dispatch.setStopHooks(m_chIds[worked], nullptr, &sdkClient::job_drop);
  m_dispatch.setTimerProc(&sdkClient::timer_worker);
  m_started = true;
  return true;
}

void sdkClient::abandonDelivery() {
  m_deliveryAbandoned.store(true);
  if (m_chIds[ch_reponse] >= 0) m_dispatch.abandonChannel(m_chIds[ch_reponse]);
}

void sdkClient::unInitialize() {
  if (!m_started.exchange(false)) return;
  m_stopping.store(true);
  // The logic manager hears of the stop before the channels close, so a
  // command that meets a closed one is answered as cancelled, not as full.
  m_logicMgr.beginStop();
  m_channels[ch_request].store(-1);
  m_channels[ch_dataBase].store(-1);
  m_channels[ch_net].store(-1);
  // The stop is said before any channel drains, so that no job waits on
  // the server or on the synchronisation: the jobs still running end at
  // their next step or call, and no notification channel starts any more.
  m_netMgr.beginStop();
  // Each channel drops what it holds, host commands answered as cancelled;
  // the "notify" worker finishes the notification in hand (and with it the
  // batch of stored messages it ends) and leaves the rest, which the
  // server hands over again at the next pull. The network manager waits
  // for the notification thread after the worker channels; "reponse" goes
  // last, delivering the answers of the others' last jobs and the newest
  // of what waits for the host.
  for (int i = 0; i < ch_count; i++)
    if (i != ch_reponse && m_chIds[i] >= 0) m_dispatch.stopChannel(m_chIds[i], i == ch_notify);
  m_netMgr.unInitialize();
  // Waits for the host's callback, for a bounded tail of what waits for it,
  // unless (or until) the delivery is abandoned.
  if (m_chIds[ch_reponse] >= 0) {
    keepTailForHost();
    m_dispatch.stopChannel(m_chIds[ch_reponse], false);
  }
  // The session ends as every session does: the plug-ins hear of it and
  // close the user's files, then the engine closes them and gives up their
  // folder. Nothing runs any more that could reach them.
  m_logicMgr.endSession(se_stop);
  m_dispatch.unInitialize();
  for (auto& ch : m_channels) ch.store(-1);
  m_dbMgr.unInitialize();
}

// ---- channels ---------------------------------------------------------------

int sdkClient::post(int which, short cmd, void* data, int len, bool bsync, int value) {
  int channel = m_channels[which].load();
  if (channel < 0) return 0;
  unsigned short ucmd = static_cast<unsigned short>(cmd);
  if (bsync) return m_dispatch.sendMessage(channel, ucmd, data, len);
  return m_dispatch.postMessage(channel, ucmd, data, len, value);
}

int sdkClient::sendtoRequest(short cmd, void* data, int len, bool bsync, int value) {
  return post(ch_request, cmd, data, len, bsync, value);
}
int sdkClient::sendtoNotifyer(short cmd, void* data, int len, bool bsync, int value) {
  return post(ch_notify, cmd, data, len, bsync, value);
}
void sdkClient::reponseStage(short cmd, void* data, int len) {
  // The plug-ins see the response now, in the session it was made in: when
  // the host's thread reaches it another user's files may be open.
  m_pluginSlot.process(pt_preResponse, static_cast<unsigned short>(cmd),
                       len != 0 ? data : nullptr, len);
}

bool sdkClient::answerWaiter(short cmd, void* data, int len) {
  if (data == nullptr || len == 0) return false;
  const auto ucmd = static_cast<unsigned short>(cmd);
  const auto* payload = static_cast<innerMsg*>(data);
  auto* record = static_cast<_sdkcmd_base*>(payload->pData);
  auto* resp = static_cast<_sdkrespcmd_base*>(record);
  // A synchronous caller's answer is copied into its record here, where it
  // is made: it never queues behind the host's callback.
  const SyncHelper::taken taken = SyncHelper::instance()->deliver(ucmd, m_id, *payload);
  if (taken == SyncHelper::kNotTaken) return false;
  if (taken == SyncHelper::kDropped) pcReponseSink::logDropped(this, ucmd, resp->localID);
  m_pluginSlot.process(pt_postResponse, ucmd, data, len);
  pcReponseSink::releaseRecord(this, ucmd, data);
  return true;
}

int sdkClient::offerReponse(short cmd, void* data, int len) {
  int posted = post(ch_reponse, cmd, data, len, false, 0);
  if (posted == 0) reponseDropped(cmd);
  return posted;
}

void sdkClient::postKept(void* owner, short cmd, void* data, int len, int value) {
  auto* client = static_cast<sdkClient*>(owner);
  if (client->sendtoReponse(cmd, data, len, false, value) == 0)
    pcReponseSink::releaseRecord(client, static_cast<unsigned short>(cmd),
                                 len != 0 ? data : nullptr);
}

int sdkClient::sendtoReponse(short cmd, void* data, int len, bool, int value) {
  // Made under a lock that the scope it runs in holds: posted once the
  // scope let it go (the record is the outbox's until then).
  if (reponseOutbox* outbox = reponseOutbox::active()) {
    outbox->keep(&sdkClient::postKept, this, cmd, data, len, value);
    return 1;
  }
  // The plug-ins' stage and a synchronous caller's release run here: the
  // sender holds no engine lock.
  lockLedger::waiting("sdkClient::sendtoReponse");
  reponseStage(cmd, data, len);
  if (answerWaiter(cmd, data, len)) return 1;
  // Never a synchronous send, and never a wait for a slot: what the ring
  // cannot take waits in the channel's overflow, in order, so no worker waits
  // for the host. Only a stopped channel refuses.
  int posted = post(ch_reponse, cmd, data, len, false, value);
  if (posted == 0) reponseDropped(cmd);
  return posted;
}

void sdkClient::keepTailForHost() {
  const int channel = m_chIds[ch_reponse];
  m_dispatch.closeChannel(channel);
  const size_t waiting = m_dispatch.queued(channel);
  if (waiting <= kStopTail) return;
  // The oldest go: those the callback takes meanwhile shorten the tail.
  const size_t over = waiting - kStopTail;
  size_t picked = 0;
  const int dropped = m_dispatch.withdraw(
      channel, [&picked, over](unsigned short, void*, int) { return picked++ < over; },
      [this](unsigned short cmd, void* data, int len) {
        pcReponseSink::releaseRecord(this, cmd, len != 0 ? data : nullptr);
      });
  // The host loses answers here: at error level, beside the other losses.
  loglog(enlog_err, enlogm_comm, "other",
         "stop: %d answers and events for the host dropped, the newest %zu delivered", dropped,
         kStopTail);
}

void sdkClient::reponseDropped(short cmd) {
  loglog(enlog_err, enlogm_comm, "other", "reponse msg = %d dropped: the client is stopping",
         static_cast<unsigned short>(cmd));
}

int sdkClient::withdrawQueued(const std::function<bool(unsigned short, void*, int)>& pick,
                              const std::function<void(unsigned short, void*, int)>& give) {
  int taken = 0;
  for (int carrying : {ch_dataBase, ch_net, ch_other})
    taken += m_dispatch.withdraw(m_channels[carrying].load(), pick, give);
  return taken;
}

bool sdkClient::hostBehind() {
  return m_dispatch.overflowed(m_chIds[ch_reponse]) > kOverflowBound;
}

void sdkClient::holdWhileHostBehind(const char* who, const std::function<bool()>& still) {
  if (!hostBehind()) return;
  lockLedger::waiting("sdkClient::holdWhileHostBehind");
  loglog(enlog_trace, enlogm_comm, "other", "%s waits: %zu wait for the host beyond its ring",
         who, m_dispatch.overflowed(m_chIds[ch_reponse]));
  while (hostBehind() && !m_stopping.load() && still()) tools::sleep(kHoldStepMs);
  loglog(enlog_trace, enlogm_comm, "other", "%s goes on", who);
}

int sdkClient::sendtoOther(short cmd, void* data, int len, bool bsync, int value) {
  return post(ch_other, cmd, data, len, bsync, value);
}
int sdkClient::sendtoDb(short cmd, void* data, int len, bool bsync, int value) {
  return post(ch_dataBase, cmd, data, len, bsync, value);
}
int sdkClient::sendtoNet(short cmd, void* data, int len, bool bsync, int value) {
  return post(ch_net, cmd, data, len, bsync, value);
}

int sdkClient::runChannel(processtype stage, unsigned short cmd, void* data, int len,
                          int sync) {
  unsigned int ulen = static_cast<unsigned int>(len);
  // The run belongs to the session its message was made in: what it writes
  // and answers is that session's (workSession). A message of an ended
  // session goes to the logic manager alone, which drops or refuses it: no
  // plug-in acts on it.
  const unsigned int session =
      stage == pt_request ? 0 : m_logicMgr.sessionOf(stage == pt_notify, cmd, data, ulen);
  workSession::scope owner(session);
  // A host command's run makes its answer: the synchronous call it carries,
  // if any, takes that answer and nothing else (hostCall).
  const bool command = stage != pt_notify && data != nullptr && ulen >= sizeof(innerMsg) &&
                       cmd != inner_cmd_sessionEnd &&
                       (cmd < logic_cmd_max || logicMgr::isPluginCmd(cmd));
  hostCall::scope answering(command ? answeredAs(cmd) : hostCall::kNoCommand,
                            command ? static_cast<innerMsg*>(data)->call : 0);
  if (m_logicMgr.isCurrent(session)) {
    // The plug-ins' hooks run holding no lock: with a plug-in loaded, a
    // batch of stored messages left open by the notification before ends
    // first (each stored message then commits by itself).
    if (stage == pt_notify && m_pluginSlot.count() != 0) m_logicMgr.leaveNotify();
    if (m_pluginSlot.process(stage, cmd, data, len)) return 1;
  }
  // Stored messages in a row share their commits: the logic manager opens
  // and ends the batch, the dispatcher tells it what comes next.
  if (stage == pt_notify) m_logicMgr.beginNotify(cmd);
  bool bsync = sync != 0;
  switch (stage) {
    case pt_request: return m_logicMgr.onRequest(cmd, data, ulen, bsync);
    case pt_notify: return m_logicMgr.onNotify(cmd, data, ulen, bsync);
    case pt_db: return m_logicMgr.onDb(cmd, data, ulen, bsync);
    case pt_net: return m_logicMgr.onNetRequest(cmd, data, ulen, bsync);
    case pt_other: return m_logicMgr.onOther(cmd, data, ulen, bsync);
    default: return 0;
  }
}

bool sdkClient::runOrDrop(processtype stage, unsigned short cmd, void* data, int len,
                          int sync) {
  // What is still queued when the client stops is dropped, not run.
  if (m_stopping.load()) return job_drop(cmd, data, len, sync, this);
  return runChannel(stage, cmd, data, len, sync) != 0;
}

bool sdkClient::request_worker(unsigned short cmd, void* data, int len, int sync, void* c) {
  return clientOf(c)->runOrDrop(pt_request, cmd, data, len, sync);
}
bool sdkClient::notifyer_worker(unsigned short cmd, void* data, int len, int sync, void* c) {
  sdkClient* self = clientOf(c);
  const bool done = self->runChannel(pt_notify, cmd, data, len, sync) != 0;
  self->m_logicMgr.endNotify(self->m_dispatch.nextQueued(self->m_chIds[ch_notify]) == cmd);
  return done;
}
bool sdkClient::db_worker(unsigned short cmd, void* data, int len, int sync, void* c) {
  return clientOf(c)->runOrDrop(pt_db, cmd, data, len, sync);
}
bool sdkClient::net_worker(unsigned short cmd, void* data, int len, int sync, void* c) {
  return clientOf(c)->runOrDrop(pt_net, cmd, data, len, sync);
}
bool sdkClient::other_worker(unsigned short cmd, void* data, int len, int sync, void* c) {
  return clientOf(c)->runOrDrop(pt_other, cmd, data, len, sync);
}

bool sdkClient::job_drop(unsigned short cmd, void* data, int len, int, void* c) {
  return clientOf(c)->m_logicMgr.dropAtStop(cmd, data, static_cast<unsigned int>(len)) != 0;
}

void sdkClient::notify_leave(void* c) { clientOf(c)->m_logicMgr.leaveNotify(); }

bool sdkClient::notify_drop(unsigned short cmd, void* data, int len, int, void* c) {
  return clientOf(c)->m_logicMgr.dropNotify(cmd, data, static_cast<unsigned int>(len)) != 0;
}

bool sdkClient::response_worker(unsigned short cmd, void* data, int len, int, void* c) {
  return clientOf(c)->deliver(cmd, data, len, nullptr, nullptr) != 0;
}

int sdkClient::deliver(unsigned short cmd, void* data, int len, void* a, void* b) {
  deliveringMark mark(this);
  void* payload = len != 0 ? data : nullptr;
  IReponseSink* sink = m_reponseSink;
  // An event behind the end of its session (it waited in an outbox) would
  // show the host another account's data: dropped, as the end's mark is.
  if (sink == nullptr ||
      !m_logicMgr.deliverable(cmd, payload, static_cast<unsigned int>(len))) {
    // Nobody to tell; the record still goes back to its owner.
    pcReponseSink::releaseRecord(this, cmd, payload);
    return 0;
  }
  int result = sink->onReponse(this, cmd, payload, a, b);
  // The process's exit gave up waiting for this callback: it may return
  // into a process whose statics are gone, so nothing more is touched.
  if (m_deliveryAbandoned.load()) return result;
  m_logicMgr.delivered(cmd, payload, static_cast<unsigned int>(len), result != 0);
  m_pluginSlot.process(pt_postResponse, cmd, payload, len);
  pcReponseSink::releaseRecord(this, cmd, payload);
  return result;
}

bool sdkClient::deliversOnThisThread() const { return t_delivering == this; }

int sdkClient::deliveringHere() { return t_delivering != nullptr ? t_delivering->m_id : 0; }

int sdkClient::getReponse(void* a, void* b) {
  if (m_reponseSink == nullptr) return 0;
  dispatchMgr::tag_Channel* ch = m_dispatch.getChannel(m_channels[ch_reponse].load());
  if (ch == nullptr || !ch->m_inUse.load()) return 0;
  tag_msg* msg = nullptr;
  while ((msg = ch->takeMsg()) == nullptr) {
    if (!ch->m_running.load()) {
      // A stop that clears running wakes each worker once; this reader may
      // have taken one of those wake-ups, so it hands it on.
      ch->m_work.post();
      return 0;
    }
  }
  if (msg->cmd == dispatchMgr::kQuitCmd) {
    // A stop's quit message is a worker's way out: it goes back to the list
    // (a forced append, which a stopping list still takes) so that the
    // worker it was meant for still ends.
    if (ch->m_list.put_Msg(msg, 0, true))
      ch->wakeOne();
    else
      m_dispatch.getMemgr()->freeBuffer(msg, msg->bufferSize());
    return 0;
  }
  deliver(msg->cmd, msg->payload(), msg->len, a, b);
  CSemer* reply = msg->reply;
  const int size = msg->bufferSize();
  if (reply != nullptr) reply->post();
  m_dispatch.getMemgr()->freeBuffer(msg, size);
  return 1;
}

void sdkClient::timer_worker(unsigned int id, void* client) {
  clientOf(client)->m_logicMgr.onTimer(static_cast<short>(id));
}

int sdkClient::setTimer(int ms, bool repeat) { return m_dispatch.setTimer(ms, this, repeat); }

void sdkClient::killTimer(short id) { m_dispatch.killTimer(id); }

// ---- records, paths ---------------------------------------------------------

#ifndef IM_LEGACY
void* sdkClient::getCmdData(unsigned short cmd, bool bisReq) {
  if (cmd > logic_cmd_max) return bisReq ? nullptr : m_pluginSlot.answerRecord(cmd);
  return m_cmdMem.getMem(cmd, bisReq);
}

unsigned short sdkClient::answeredAs(unsigned short cmd) {
  return cmd > logic_cmd_max ? m_pluginSlot.answeredAs(cmd) : cmdAnsweredAs(cmd);
}
#else
// The older plug-in contract names no answer records.
void* sdkClient::getCmdData(unsigned short cmd, bool bisReq) {
  return m_cmdMem.getMem(cmd, bisReq);
}

unsigned short sdkClient::answeredAs(unsigned short cmd) { return cmdAnsweredAs(cmd); }
#endif

void sdkClient::freeCmdata(unsigned short cmd, void* record, bool bisReq) {
  if (cmd > logic_cmd_max) {
    if (record != nullptr) m_pluginSlot.freeData(cmd, record);
    return;
  }
  m_cmdMem.freeMem(cmd, record, bisReq);
}

void sdkClient::clearCmdData() { m_cmdMem.checkMem(); }

std::string sdkClient::getRootpath() { return m_cliMgr->getRootpath(); }

// ---- session values ---------------------------------------------------------

std::string sdkClient::getLocalData(enLdata key) {
  CLockHelper guard(&m_textLock, true);
  auto it = m_textValues.find(key);
  return it == m_textValues.end() ? std::string() : it->second;
}

void sdkClient::setLocalData(enLdata key, std::string& value) {
  CLockHelper guard(&m_textLock, true);
  m_textValues[key] = value;
}

bool sdkClient::getLocalData(enLdata key, long long& value) {
  CLockHelper guard(&m_numLock, true);
  auto it = m_numValues.find(key);
  if (it == m_numValues.end()) return false;
  value = it->second;
  return true;
}

void sdkClient::setLocalData(enLdata key, long long value) {
  CLockHelper guard(&m_numLock, true);
  m_numValues[key] = value;
}

// ---- logging ----------------------------------------------------------------

void sdkClient::setLogSink(IlogSink* sink) {
  CLockHelper guard(&m_logLock, true);
  m_logSink = sink;
}

IlogSink* sdkClient::getLogSink() {
  CLockHelper guard(&m_logLock, true);
  return m_logSink;
}

void sdkClient::vloglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
                        va_list args) {
  // A level that is off costs the check alone: no lock, no time, no text.
  if (lvl < 0 || lvl >= enlog_count || (m_logMask.load() & loglvl_sign[lvl]) == 0) return;
  CLockHelper guard(&m_logLock, true);
  if (m_logSink == nullptr) return;
  char when[kLogTimeSize];
  tools::getCurTimestring(when);
  const char* modelName =
      model == enlogm_zuj ? LogModelName[enlogm_zuj] : LogModelName[enlogm_comm];
  char line[kLogLineSize];
  int prefix = snprintf(line, sizeof(line), "%s<%s><%s><%s> ", when, loglvl_name[lvl],
                        modelName, tag != nullptr ? tag : "");
  if (prefix < 0) return;
  size_t used = static_cast<size_t>(prefix) < sizeof(line) ? static_cast<size_t>(prefix)
                                                           : sizeof(line) - 1;
  vsnprintf(line + used, sizeof(line) - used, format, args);
  m_logSink->onloglog(lvl, line);
}

}  // namespace imsdk
