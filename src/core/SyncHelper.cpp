// SyncHelper: the registry of synchronous waits. The copy into a waiter's
// record happens under its shard's lock, so a waiter that timed out and
// returned its record to the host can no longer be written to; the wake-up
// is posted after the lock is released, so the woken caller does not queue
// for it.
#include "core/SyncHelper.h"

#include <errno.h>
#include <time.h>

#include <cstdint>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "common/lockLedger.h"
#include "common/processWide.h"
#include "common/tools.h"
#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// A wait looks at the engine's clock at least this often, so that a test
// that moves the clock ends it at once.
const int64 kClockLookMs = 250;

// Waits for the semaphore until the monotonic deadline: true when it was
// taken, false when the deadline passed first.
bool takeBy(sem_t* sem, const timespec& deadline) {
  for (;;) {
    if (sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) == 0) return true;
    if (errno != EINTR) return false;
  }
}

timespec deadlineIn(int ms) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace

SyncHelper::waiter::waiter() { sem_init(&wake, 0, 0); }

SyncHelper::waiter::~waiter() { sem_destroy(&wake); }

SyncHelper::SyncHelper() : m_clients(0), m_lastCall(0), m_timeoutMs(kDefaultTimeoutMs) {}

SyncHelper* SyncHelper::instance() {
  // Process-wide: a caller the exit-time stop releases returns through it
  // while the process's static objects are being destroyed.
  return &processWide<SyncHelper>();
}

bool SyncHelper::waitsForAnswer(long long cmd) {
  // File transfers bound a stall themselves and may well run longer than
  // the time-out of other commands: their wait ends only with their answer.
  return cmd >= 0 && cmd < logic_cmd_max &&
         cmdIsFileTransfer(static_cast<unsigned short>(cmd));
}

void SyncHelper::init(int id) {
  int known = m_clients.load();
  while (id > known && !m_clients.compare_exchange_weak(known, id)) {
  }
}

bool SyncHelper::known(int id) const { return id > 0 && id <= m_clients.load(); }

SyncHelper::shard& SyncHelper::shardOf(uint64_t call) {
  // Identities are drawn in steps of one: mix every bit into the index.
  uint64_t h = call * 0x9E3779B97F4A7C15ULL;
  return m_shards[(h >> 32) % kShards];
}

SyncHelper::waiter* SyncHelper::find(shard& s, uint64_t call) {
  for (waiter* w = s.waiting; w != nullptr; w = w->next)
    if (w->call == call) return w;
  return nullptr;
}

SyncHelper::waiter* SyncHelper::handOut(waiter& w, bool answered) {
  w.woken = true;
  if (answered) w.answered = true;
  return &w;
}

void SyncHelper::release(shard& s, waiter* w) {
  for (waiter** at = &s.waiting; *at != nullptr; at = &(*at)->next) {
    if (*at != w) continue;
    *at = w->next;
    break;
  }
  w->result = nullptr;
  w->next = s.spare;
  s.spare = w;
}

void SyncHelper::takeWake(waiter& w) {
  while (sem_wait(&w.wake) != 0) {
  }
}

bool SyncHelper::takeWakeBy(waiter& w, int64 deadlineMs) {
  for (;;) {
    const int64 left = deadlineMs - tools::get_Startmsec();
    if (left <= 0) return false;
    const int64 slice = left < kClockLookMs ? left : kClockLookMs;
    if (takeBy(&w.wake, deadlineIn(static_cast<int>(slice)))) return true;
  }
}

uint64_t SyncHelper::regist(long long cmd, int id, _sdkrespcmd_base* result) {
  if (!known(id) || result == nullptr) return 0;
  // Never 0 (a record of no call) and never reused: 2^64 calls do not come.
  const uint64_t call = m_lastCall.fetch_add(1) + 1;
  shard& s = shardOf(call);
  CLockHelper guard(&s.lock, true);
  waiter* w = s.spare;
  if (w != nullptr) {
    s.spare = w->next;
  } else {
    s.owned.push_back(std::make_unique<waiter>());
    w = s.owned.back().get();
  }
  w->cmd = cmd;
  w->id = id;
  w->call = call;
  w->result = result;
  w->answered = false;
  w->woken = false;
  w->waitedFor = false;
  w->owed = false;
  w->lateDropped = false;
  w->next = s.waiting;
  s.waiting = w;
  return call;
}

void SyncHelper::withdraw(uint64_t call) {
  shard& s = shardOf(call);
  CLockHelper guard(&s.lock, true);
  waiter* w = find(s, call);
  // A waiting thread gives its waiter back itself; an owed call is not a
  // registration of the caller's.
  if (w == nullptr || w->waitedFor || w->owed) return;
  if (w->woken) {
    // A wake is on its way (a cancel, or its answer): it
    // must be taken before the waiter can serve another caller.
    guard.unlock();
    takeWake(*w);
    guard.lock();
  }
  release(s, w);
}

bool SyncHelper::wait(uint64_t call) {
  lockLedger::waiting("SyncHelper::wait");
  shard& s = shardOf(call);
  waiter* w = nullptr;
  long long cmd = 0;
  {
    CLockHelper guard(&s.lock, true);
    w = find(s, call);
    if (w == nullptr || w->waitedFor || w->owed) return false;
    w->waitedFor = true;
    cmd = w->cmd;
  }
  // The waiter stays registered, and so ours, until this thread releases it.
  bool woke = true;
  if (waitsForAnswer(cmd))
    takeWake(*w);
  else
    woke = takeWakeBy(*w, tools::get_Startmsec() + m_timeoutMs.load());
  CLockHelper guard(&s.lock, true);
  if (!woke) {
    if (w->woken) {
      // Answered or cancelled as the time ran out: the wake follows at once.
      guard.unlock();
      takeWake(*w);
      guard.lock();
    } else {
      // Nothing may wake it any more: an answer that comes now is dropped.
      w->woken = true;
    }
  }
  const bool answered = w->answered;
  if (answered || w->lateDropped) {
    release(s, w);
  } else {
    // Released unanswered: the call stays, so that its answer, when it
    // comes, is dropped rather than shown to the host as an event.
    w->owed = true;
    w->waitedFor = false;
    w->result = nullptr;
  }
  return answered;
}

SyncHelper::waiter* SyncHelper::answer(shard& s, waiter* w, _sdkrespcmd_base* resp,
                                       taken& outcome) {
  if (!w->woken) {
    if (resp != nullptr) w->result->copyfrom(resp);
    outcome = kCopied;
    return handOut(*w, true);
  }
  // A second answer of a call answered already goes to the host.
  if (w->answered) {
    outcome = kNotTaken;
    return nullptr;
  }
  // Its caller was released unanswered: the answer is the caller's and
  // goes nowhere. A caller still on its way out lets the waiter go itself.
  outcome = kDropped;
  if (w->owed)
    release(s, w);
  else
    w->lateDropped = true;
  return nullptr;
}

SyncHelper::taken SyncHelper::offer(uint64_t call, long long cmd, int id,
                                    _sdkrespcmd_base* resp) {
  if (call == 0) return kNotTaken;
  shard& s = shardOf(call);
  waiter* woken = nullptr;
  taken outcome = kNotTaken;
  {
    CLockHelper guard(&s.lock, true);
    waiter* w = find(s, call);
    // A record of another client or number never fills the caller's record
    // (id 0 and cmd -1: a wake of the call itself).
    if (w == nullptr) return kNotTaken;
    if (id != 0 && (w->id != id || w->cmd != cmd)) return kNotTaken;
    woken = answer(s, w, resp, outcome);
  }
  if (woken != nullptr) sem_post(&woken->wake);
  return outcome;
}

SyncHelper::taken SyncHelper::deliver(long long cmd, int id, const innerMsg& msg) {
  if (msg.call == 0 || msg.pData == nullptr || id == 0) return kNotTaken;
  auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(msg.pData));
  return offer(msg.call, cmd, id, resp);
}

SyncHelper::taken SyncHelper::continues(uint64_t call) { return offer(call, -1, 0, nullptr); }

void SyncHelper::cancel(int id) {
  if (!known(id)) return;
  std::vector<waiter*> wakes;
  for (shard& s : m_shards) {
    wakes.clear();
    {
      CLockHelper guard(&s.lock, true);
      for (waiter* w = s.waiting; w != nullptr; w = w->next)
        if (w->id == id && !w->woken) wakes.push_back(handOut(*w, false));
    }
    for (waiter* w : wakes) sem_post(&w->wake);
  }
}

void SyncHelper::forget(int id) {
  for (shard& s : m_shards) {
    CLockHelper guard(&s.lock, true);
    for (waiter* w = s.waiting; w != nullptr;) {
      waiter* next = w->next;
      if (w->id == id && w->owed) release(s, w);
      w = next;
    }
  }
}

void* SyncHelper::getData(uint64_t call) {
  shard& s = shardOf(call);
  CLockHelper guard(&s.lock, true);
  waiter* w = find(s, call);
  return w == nullptr || w->owed ? nullptr : w->result;
}

bool SyncHelper::awaited(uint64_t call) {
  shard& s = shardOf(call);
  CLockHelper guard(&s.lock, true);
  const waiter* w = find(s, call);
  return w != nullptr && !w->answered && !w->lateDropped;
}

size_t SyncHelper::waiting(int id) {
  size_t n = 0;
  for (shard& s : m_shards) {
    CLockHelper guard(&s.lock, true);
    for (waiter* w = s.waiting; w != nullptr; w = w->next)
      if (w->id == id && !w->owed) ++n;
  }
  return n;
}

size_t SyncHelper::owed(int id) {
  size_t n = 0;
  for (shard& s : m_shards) {
    CLockHelper guard(&s.lock, true);
    for (waiter* w = s.waiting; w != nullptr; w = w->next)
      if (w->id == id && w->owed) ++n;
  }
  return n;
}

void SyncHelper::setTimeoutMs(int ms) { m_timeoutMs.store(ms); }

int SyncHelper::getTimeoutMs() { return m_timeoutMs.load(); }

}  // namespace imsdk
