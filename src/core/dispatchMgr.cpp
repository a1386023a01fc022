// dispatchMgr: channel registration, posting, workers, stops and timers.
#include "core/dispatchMgr.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "common/clockOffset.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"

namespace imsdk {

void* worker_proc_helper(void* channel) {
  dispatchMgr::tag_Channel* ch = static_cast<dispatchMgr::tag_Channel*>(channel);
  ch->m_owner->worker_proc(ch);
  return nullptr;
}

void* timer_proc_helper(void* dispatcher) {
  static_cast<dispatchMgr*>(dispatcher)->timer_proc();
  return nullptr;
}

// ---- channel record ------------------------------------------------------

dispatchMgr::tag_Channel::tag_Channel()
    : m_index(0),
      m_callback(nullptr),
      m_leave(nullptr),
      m_drop(nullptr),
      m_inUse(false),
      m_running(false),
      m_paused(false),
      m_idle(0),
      m_spinRounds(0),
      m_user(nullptr),
      m_owner(nullptr),
      m_list(kRingSize),
      m_stopping(false),
      m_alive(0),
      m_abandoned(false) {}

dispatchMgr::tag_Channel::~tag_Channel() {}

// ---- lifecycle -----------------------------------------------------------

dispatchMgr::dispatchMgr(IClient* client)
    : m_pClient(client),
      m_activeCount(0),
      m_timerThread(),
      m_timerStarted(false),
      m_timerWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_status(st_constructed),
      m_timerProc(nullptr),
      m_postCount(1) {
  for (auto& entry : m_channels) entry.store(nullptr);
  for (int i = 0; i < kMaxTimers; ++i) {
    m_timers[i] = tag_timer{i, 0, 0, false, nullptr, false};
    m_active[i] = 0;
  }
}

dispatchMgr::~dispatchMgr() {
  unInitialize();
  // Channels may have been registered without initialize(); their workers
  // must be gone before the records are.
  stopAllChannel();
  for (auto& entry : m_channels) delete entry.exchange(nullptr);
  if (m_timerWake >= 0) ::close(m_timerWake);
}

bool dispatchMgr::initialize() {
  const int status = m_status.load();
  if (status == st_starting || status == st_running) return true;
  m_status.store(st_starting);
  startAllChannel();
  if (!startTimer()) return false;
  m_status.store(st_running);
  return true;
}

bool dispatchMgr::unInitialize() {
  const int status = m_status.load();
  if (status == st_stopped || status == st_constructed) return true;
  m_status.store(st_stopped);
  if (m_timerStarted) {
    wakeTimer();
    lockLedger::waiting("dispatchMgr::unInitialize");
    pthread_join(m_timerThread, nullptr);
    clockOffset::unsubscribe(wakeTimerOf, this);
    m_timerStarted = false;
  }
  stopAllChannel();
  return true;
}

int dispatchMgr::getStatus() { return m_status.load(); }

bool dispatchMgr::startTimer() {
  clockOffset::subscribe(wakeTimerOf, this);
  m_timerStarted = pthread_create(&m_timerThread, nullptr, timer_proc_helper, this) == 0;
  if (!m_timerStarted) clockOffset::unsubscribe(wakeTimerOf, this);
  return m_timerStarted;
}

bool dispatchMgr::startAllChannel() { return true; }

void dispatchMgr::stopAllChannel() { stopChannel(-1, false); }

dispatchMgr::tag_Channel* dispatchMgr::getChannel(int channel) {
  if (channel < 0 || channel >= kMaxChannels) return nullptr;
  return m_channels[channel].load(std::memory_order_acquire);
}

int dispatchMgr::nextQueued(int channel) {
  tag_Channel* ch = getChannel(channel);
  return ch != nullptr ? ch->m_list.peekCmd() : -1;
}

// ---- registration --------------------------------------------------------

int dispatchMgr::regMsgchannle(const char* name, ChannelProc callback, void* user,
                               unsigned short threads) {
  if (name == nullptr) return -1;
  CLockHelper guard(&m_regLock, true);
  for (int i = 0; i < kMaxChannels; ++i) {
    tag_Channel* ch = m_channels[i].load();
    if (ch != nullptr && ch->m_name == name) return i;
  }
  int id = -1;
  tag_Channel* ch = nullptr;
  for (int i = 0; i < kMaxChannels && ch == nullptr; ++i) {
    tag_Channel* entry = m_channels[i].load();
    if (entry == nullptr) {
      ch = new (std::nothrow) tag_Channel;
      if (ch == nullptr) return -1;
      m_channels[i].store(ch, std::memory_order_release);
    } else if (!entry->m_inUse.load() && !entry->m_stopping) {
      ch = entry;
    }
    if (ch != nullptr) id = i;
  }
  if (ch == nullptr) return -1;

  ch->m_index = id;
  ch->m_name = name;
  ch->m_callback = callback;
  ch->m_leave.store(nullptr);
  ch->m_drop.store(nullptr);
  ch->m_user = user;
  ch->m_owner = this;
  ch->m_list.open();
  ch->m_list.setOverflow(false);
  ch->m_paused.store(false);
  ch->m_running.store(true);
  ch->m_inUse.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> end(ch->m_endLock);
    ch->m_abandoned = false;
    ch->m_alive = 0;
  }
  for (unsigned short t = 0; t < threads; ++t) {
    thread_info info;
    {
      // Counted before it runs: it may leave before the count would be.
      std::lock_guard<std::mutex> end(ch->m_endLock);
      ++ch->m_alive;
    }
    if (pthread_create(&info.tid, nullptr, worker_proc_helper, ch) != 0) {
      workerLeft(ch);
      break;
    }
    ch->m_threads.push_back(info);
  }
  return id;
}

void dispatchMgr::pauseChannel(int channel, bool pause) {
  tag_Channel* ch = getChannel(channel);
  if (ch != nullptr) ch->m_paused.store(pause);
}

void dispatchMgr::setOverflow(int channel, bool on) {
  tag_Channel* ch = getChannel(channel);
  if (ch != nullptr) ch->m_list.setOverflow(on);
}

size_t dispatchMgr::overflowed(int channel) {
  tag_Channel* ch = getChannel(channel);
  return ch != nullptr ? ch->m_list.overflowed() : 0;
}

size_t dispatchMgr::queued(int channel) {
  tag_Channel* ch = getChannel(channel);
  return ch != nullptr ? ch->m_list.size() : 0;
}

void dispatchMgr::closeChannel(int channel) {
  tag_Channel* ch = getChannel(channel);
  if (ch != nullptr) ch->m_list.close();
}

void dispatchMgr::setStopHooks(int channel, LeaveProc leave, ChannelProc drop) {
  tag_Channel* ch = getChannel(channel);
  if (ch == nullptr) return;
  ch->m_leave.store(leave);
  ch->m_drop.store(drop);
}

// ---- posting -------------------------------------------------------------

int dispatchMgr::toPostResult(uint64_t count) {
  const uint64_t span = static_cast<uint64_t>(INT_MAX) - 1;  // results 2..INT_MAX
  return static_cast<int>(2 + (count - 2) % span);
}

dispatchMgr::tag_Channel* dispatchMgr::usableChannel(int channel, unsigned short cmd) {
  if (cmd == kQuitCmd) return nullptr;
  tag_Channel* ch = getChannel(channel);
  if (ch == nullptr) return nullptr;
  if (!ch->m_inUse.load(std::memory_order_acquire) ||
      !ch->m_running.load(std::memory_order_acquire)) {
    return nullptr;
  }
  return ch;
}

bool dispatchMgr::queue(tag_Channel* ch, unsigned int gen, bool force, unsigned short cmd,
                        const void* data, int len, int flag, CSemer* reply) {
  const int header = static_cast<int>(sizeof(tag_msg));
  if (len < 0 || len > INT_MAX - header) return false;
  char* buffer = m_memgr.getBuffer(header + len);
  if (buffer == nullptr) return false;
  tag_msg* msg = new (buffer) tag_msg{cmd, flag, reply, len};
  if (data != nullptr && len != 0) std::memcpy(msg->payload(), data, len);

  if (ch->m_list.put_Msg(msg, gen, force)) {
    ch->wakeOne();
    return true;
  }
  m_memgr.freeBuffer(buffer, header + len);
  return false;
}

int dispatchMgr::postMessage(int channel, unsigned short cmd, void* data, int len, int value) {
  tag_Channel* ch = usableChannel(channel, cmd);
  if (ch == nullptr) return 0;
  if (!queue(ch, ch->m_list.generation(), false, cmd, data, len, value, nullptr)) return 0;
  return toPostResult(m_postCount.fetch_add(1) + 1);
}

namespace {

// A synchronous sender's own reply: the worker posts it once the message
// ran, a stop that discards the message marks it dropped first. Each sender
// waits on its own, so synchronous senders never queue behind a lock.
struct syncReply : CSemer {
  std::atomic<bool> dropped{false};
};

}  // namespace

int dispatchMgr::sendMessage(int channel, unsigned short cmd, void* data, int len) {
  lockLedger::waiting("dispatchMgr::sendMessage");
  tag_Channel* ch = usableChannel(channel, cmd);
  if (ch == nullptr) return 0;
  syncReply reply;
  if (!queue(ch, ch->m_list.generation(), false, cmd, data, len, 0, &reply)) return 0;
  reply.wait();
  return reply.dropped.load() ? 0 : 1;
}

// ---- workers -------------------------------------------------------------

bool dispatchMgr::onWorker(int, tag_msg*) { return false; }

namespace {

// The most rounds a reader that found its list empty watches it before it
// sleeps: messages that follow each other closely then cost neither side a
// system call. A few microseconds at most, and less where the reader's spin
// takes a core its producer needs: none on one core, a fifth on two.
const int kSpinRounds = 500;
// A sleep shorter than this would likely have ended within a full spin.
const auto kShortWait = std::chrono::microseconds(20);

int spinCeiling() {
  static const int ceiling = [] {
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return cores <= 1 ? 0 : cores == 2 ? kSpinRounds / 5 : kSpinRounds;
  }();
  return ceiling;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
  __asm__ __volatile__("yield" ::: "memory");
#endif
}

}  // namespace

void dispatchMgr::tag_Channel::wakeOne() {
  int idle = m_idle.load();
  while (idle > 0) {
    if (m_idle.compare_exchange_weak(idle, idle - 1)) {
      m_work.post();
      return;
    }
  }
}

tag_msg* dispatchMgr::tag_Channel::takeMsg() {
  tag_msg* msg = m_list.get_Msg();
  if (msg != nullptr) return msg;
  const int rounds = m_spinRounds.load(std::memory_order_relaxed);
  for (int i = 0; i < rounds && m_list.empty(); ++i) cpuRelax();
  msg = m_list.get_Msg();
  if (msg != nullptr) return msg;
  // Announce the sleep, then look again: a sender that appended after that
  // look sees the announcement and posts. Without sleepers senders post
  // nothing, so a busy channel costs no semaphore traffic.
  m_idle.fetch_add(1);
  msg = m_list.get_Msg();
  if (msg == nullptr) {
    const auto slept = std::chrono::steady_clock::now();
    m_work.wait();
    adaptSpin(rounds, std::chrono::steady_clock::now() - slept);
    return nullptr;
  }
  // Withdraw the announcement unless a sender already took it; its post
  // then only causes one spurious wake-up later.
  int idle = m_idle.load();
  while (idle > 0 && !m_idle.compare_exchange_weak(idle, idle - 1)) {
  }
  return msg;
}

void dispatchMgr::tag_Channel::adaptSpin(int rounds,
                                         std::chrono::steady_clock::duration slept) {
  const int next =
      slept < kShortWait ? std::min(spinCeiling(), std::max(2 * rounds, 8)) : rounds / 2;
  m_spinRounds.store(next, std::memory_order_relaxed);
}

void dispatchMgr::runMessage(tag_Channel* ch, tag_msg* msg) {
  CSemer* reply = msg->reply;
  if (!onWorker(ch->m_index, msg)) {
    msg->flag = reply != nullptr ? 1 : 0;
    if (ch->m_callback != nullptr) {
      ch->m_callback(msg->cmd, msg->payload(), msg->len, msg->flag, ch->m_user);
    }
  }
  const int size = msg->bufferSize();
  if (reply != nullptr) reply->post();
  m_memgr.freeBuffer(msg, size);
}

void dispatchMgr::workerLeft(tag_Channel* ch) {
  std::lock_guard<std::mutex> end(ch->m_endLock);
  --ch->m_alive;
  ch->m_endChanged.notify_all();
}

void dispatchMgr::worker_proc(tag_Channel* ch) {
  struct leaving {
    tag_Channel* ch;
    ~leaving() {
      if (LeaveProc leave = ch->m_leave.load()) leave(ch->m_user);
      workerLeft(ch);
    }
  } onLeave{ch};
  // No pause between messages: it would only cap a one-thread channel's
  // rate. Running and paused are checked again after every wake-up.
  while (ch->m_running.load(std::memory_order_acquire)) {
    if (ch->m_paused.load(std::memory_order_acquire)) {
      tools::sleep(kTickMs);
      continue;
    }
    tag_msg* msg = ch->takeMsg();
    if (msg == nullptr) {
      // A worker that slept through a pause may take a sender's wake-up
      // that another reader (the client's pull of responses) waits for; it
      // hands that wake-up on, since a paused worker leaves the message.
      if (ch->m_paused.load(std::memory_order_acquire)) ch->wakeOne();
      continue;
    }
    if (msg->cmd == kQuitCmd) {
      m_memgr.freeBuffer(msg, msg->bufferSize());
      return;
    }
    runMessage(ch, msg);
  }
}

// ---- stopping ------------------------------------------------------------

dispatchMgr::tag_Channel* dispatchMgr::beginStop(int channel) {
  CLockHelper guard(&m_regLock, true);
  tag_Channel* ch = getChannel(channel);
  if (ch == nullptr || !ch->m_inUse.load() || !ch->m_running.load()) return nullptr;
  ch->m_inUse.store(false);
  ch->m_stopping = true;
  return ch;
}

bool dispatchMgr::endWorkers(tag_Channel* ch, bool immediate) {
  const int workers = static_cast<int>(ch->m_threads.size());
  // Quit messages queue behind everything already queued, so those run
  // first; on a full ring each waits for the slot the running workers free
  // (or, on a channel with an overflow, waits there).
  // Any stop that cannot rely on them clears running and wakes every worker
  // instead, so each one leaves its loop.
  bool wake = immediate || ch->m_paused.load();
  for (int i = 0; i < workers && !wake; ++i) {
    int waited = 0;
    while (!queue(ch, 0, true, kQuitCmd, nullptr, 0, 0, nullptr)) {
      if (waited >= kQuitWaitMs) {
        wake = true;
        break;
      }
      tools::sleep(1);
      ++waited;
    }
  }
  if (wake) {
    ch->m_running.store(false, std::memory_order_release);
    for (int i = 0; i < workers; ++i) ch->m_work.post();
  }
  lockLedger::waiting("dispatchMgr::endWorkers");
  bool left = false;
  {
    std::unique_lock<std::mutex> end(ch->m_endLock);
    ch->m_endChanged.wait(end, [ch] { return ch->m_alive == 0 || ch->m_abandoned; });
    left = ch->m_alive == 0;
  }
  // Every worker has left its loop (the join waits for its last steps
  // alone), or the channel was abandoned to workers still inside a call.
  for (const thread_info& info : ch->m_threads) {
    if (left)
      pthread_join(info.tid, nullptr);
    else
      pthread_detach(info.tid);
  }
  ch->m_threads.clear();
  return left;
}

void dispatchMgr::drain(tag_Channel* ch) {
  const ChannelProc drop = ch->m_drop.load();
  while (tag_msg* msg = ch->m_list.get_Msg()) {
    CSemer* reply = msg->reply;
    if (drop != nullptr && msg->cmd != kQuitCmd)
      drop(msg->cmd, msg->payload(), msg->len, reply != nullptr ? 1 : 0, ch->m_user);
    m_memgr.freeBuffer(msg, msg->bufferSize());
    if (reply != nullptr) {
      // Every reply is a synchronous sender's own (sendMessage).
      static_cast<syncReply*>(reply)->dropped.store(true);
      reply->post();
    }
  }
}

int dispatchMgr::withdraw(int channel,
                          const std::function<bool(unsigned short, void*, int)>& pick,
                          const std::function<void(unsigned short, void*, int)>& give) {
  tag_Channel* ch = getChannel(channel);
  if (ch == nullptr) return 0;
  std::vector<tag_msg*> taken;
  ch->m_list.takeWhere(
      [&pick](tag_msg* msg) {
        return msg->cmd != kQuitCmd && pick(msg->cmd, msg->payload(), msg->len);
      },
      taken);
  for (tag_msg* msg : taken) {
    CSemer* reply = msg->reply;
    give(msg->cmd, msg->payload(), msg->len);
    m_memgr.freeBuffer(msg, msg->bufferSize());
    if (reply != nullptr) {
      static_cast<syncReply*>(reply)->dropped.store(true);
      reply->post();
    }
  }
  return static_cast<int>(taken.size());
}

void dispatchMgr::stopChannel(int channel, bool immediate) {
  if (channel == -1) {
    for (int i = 0; i < kMaxChannels; ++i) stopChannel(i, false);
    return;
  }
  tag_Channel* ch = beginStop(channel);
  if (ch == nullptr) return;
  // From here no sender can append, not even one that passed its checks
  // before the stop began; the list holds all that will ever be queued.
  ch->m_list.close();
  // Abandoned meanwhile: what is left stays, and so does the stop's mark.
  if (!endWorkers(ch, immediate)) return;
  drain(ch);
  CLockHelper guard(&m_regLock, true);
  ch->m_paused.store(false);
  ch->m_running.store(false);
  ch->m_stopping = false;
}

void dispatchMgr::abandonChannel(int channel) {
  tag_Channel* ch = getChannel(channel);
  if (ch == nullptr) return;
  // Null when a stop of another thread is under way (or none can be): that
  // stop lets the threads go.
  tag_Channel* mine = beginStop(channel);
  if (mine != nullptr) ch->m_list.close();
  ch->m_running.store(false, std::memory_order_release);
  int alive = 0;
  {
    std::lock_guard<std::mutex> end(ch->m_endLock);
    ch->m_abandoned = true;
    alive = ch->m_alive;
    ch->m_endChanged.notify_all();
  }
  for (int i = 0; i < alive; ++i) ch->m_work.post();
  if (mine == nullptr) return;
  for (const thread_info& info : ch->m_threads) pthread_detach(info.tid);
  ch->m_threads.clear();
}

// ---- timers --------------------------------------------------------------

void dispatchMgr::setTimerProc(TimerProc proc) { m_timerProc.store(proc); }

bool dispatchMgr::onTimer(int, void*) { return false; }

void dispatchMgr::rebuildActive() {
  m_activeCount = 0;
  for (int i = 0; i < kMaxTimers; ++i) {
    if (m_timers[i].active) m_active[m_activeCount++] = i;
  }
}

short dispatchMgr::setTimer(int ms, void* data, bool repeat) {
  if (m_status.load() != st_running) return -1;
  CLockHelper guard(&m_timerLock, true);
  for (int i = 0; i < kMaxTimers; ++i) {
    tag_timer& t = m_timers[i];
    if (t.active) continue;
    t = tag_timer{i, ms < kTickMs ? kTickMs : ms, tools::get_Startmsec(), repeat, data, true};
    rebuildActive();
    wakeTimer();
    return static_cast<short>(i);
  }
  return -1;
}

void* dispatchMgr::killTimer(short id) {
  const unsigned short slot = static_cast<unsigned short>(id);
  if (slot >= kMaxTimers) return nullptr;
  CLockHelper guard(&m_timerLock, true);
  m_timers[slot].active = false;
  rebuildActive();
  return m_timers[slot].data;
}

void dispatchMgr::timer_proc() {
  for (;;) {
    const int status = m_status.load();
    if (status != st_starting && status != st_running) break;
    sleepUntil(fireDue(tools::get_Startmsec()));
  }
}

int64 dispatchMgr::fireDue(int64 now) {
  int due[kMaxTimers];
  int count = 0;
  {
    CLockHelper guard(&m_timerLock, true);
    count = m_activeCount;
    std::memcpy(due, m_active, sizeof(int) * count);
  }
  // Each timer is checked and marked fired under the lock, and its
  // callback runs without it: callbacks set and kill timers, and a timer
  // killed by an earlier callback of this round does not fire.
  for (int k = 0; k < count; ++k) {
    void* data = nullptr;
    {
      CLockHelper guard(&m_timerLock, true);
      tag_timer& t = m_timers[due[k]];
      if (!t.active || now - t.last < static_cast<int64>(t.period)) continue;
      data = t.data;
      if (!t.repeat) t.active = false;
      t.last = now;
    }
    TimerProc proc = m_timerProc.load();
    if (!onTimer(due[k], data) && proc != nullptr)
      proc(static_cast<unsigned int>(due[k]), data);
  }
  CLockHelper guard(&m_timerLock, true);
  int64 next = -1;
  for (int k = 0; k < m_activeCount; ++k) {
    const tag_timer& t = m_timers[m_active[k]];
    const int64 at = t.last + t.period;
    if (next < 0 || at < next) next = at;
  }
  return next;
}

void dispatchMgr::sleepUntil(int64 due) {
  int ms = kMaxTimerSleepMs;
  if (due >= 0) {
    const int64 left = due - tools::get_Startmsec();
    ms = static_cast<int>(std::max<int64>(0, std::min<int64>(left, kMaxTimerSleepMs)));
  }
  if (m_timerWake < 0) {
    tools::sleep(std::min(ms, kTickMs));
    return;
  }
  if (ms > 0) {
    pollfd fd{m_timerWake, POLLIN, 0};
    while (::poll(&fd, 1, ms) < 0 && errno == EINTR) {
    }
  }
  // Taken after the sleep: a wake that came while the due time was being
  // worked out was not missed, the poll returned at once.
  uint64_t wakes = 0;
  const ssize_t got = ::read(m_timerWake, &wakes, sizeof wakes);
  (void)got;
}

void dispatchMgr::wakeTimer() {
  if (m_timerWake < 0) return;
  const uint64_t one = 1;
  const ssize_t written = ::write(m_timerWake, &one, sizeof one);
  (void)written;
}

void dispatchMgr::wakeTimerOf(void* dispatcher) {
  static_cast<dispatchMgr*>(dispatcher)->wakeTimer();
}

}  // namespace imsdk
