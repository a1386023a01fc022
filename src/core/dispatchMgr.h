// dispatchMgr: a client's worker channels and timers. A channel is a named
// FIFO of copied messages served by its own worker threads; posting returns
// at once, a synchronous send returns after a worker ran the message. One
// timer thread fires up to 100 timers of at least 10 ms through one
// callback; it sleeps until the next timer falls due (at most a second),
// and a new or killed timer, a stop or a move of the test clock wakes it.
#ifndef IMSDK_CORE_DISPATCHMGR_H
#define IMSDK_CORE_DISPATCHMGR_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "core/CLocker.h"
#include "core/CMemgr.h"
#include "core/CSemer.h"
#include "core/msg_list.h"

namespace imsdk {

class IClient;
class dispatchMgr;

// A worker thread of a channel.
struct thread_info {
  pthread_t tid;
};

// Thread entry points: run the channel owner's worker_proc with the channel,
// or the dispatcher's timer_proc.
void* worker_proc_helper(void* channel);
void* timer_proc_helper(void* dispatcher);

class dispatchMgr {
 public:
  // Runs every message of a channel on a worker thread. data points behind
  // the message header (never null, also for len 0) and is valid only during
  // the call; sync is 1 for a synchronous send, else 0. The result is unused.
  typedef bool (*ChannelProc)(unsigned short cmd, void* data, int len, int sync, void* user);
  // Runs every timer that falls due, on the timer thread, with no lock held.
  typedef void (*TimerProc)(unsigned int id, void* data);
  // Runs on a worker thread as it leaves its channel, however it leaves
  // (a quit message, or a stop that woke it): what the worker's messages
  // left open on that thread is closed there.
  typedef void (*LeaveProc)(void* user);

  static constexpr int kMaxChannels = 100;
  static constexpr int kMaxTimers = 100;
  static constexpr int kRingSize = 1024;
  static constexpr int kTickMs = 10;  // the shortest period
  // The longest sleep of the timer thread: its wait runs on a clock that
  // stops while the machine sleeps, the engine's clock does not.
  static constexpr int kMaxTimerSleepMs = 1000;
  static constexpr unsigned short kQuitCmd = 0xFFFF;
  // How long a stop waits for a ring slot for each quit message.
  static constexpr int kQuitWaitMs = 30000;

  // Dispatcher status.
  enum { st_starting = 0, st_running = 1, st_stopped = 2, st_constructed = 3 };

  // One channel record. Allocated the first time its table entry is used,
  // reused by later registrations, deleted with the dispatcher.
  struct tag_Channel {
    tag_Channel();
    ~tag_Channel();

    // Takes the oldest message; when there is none, sleeps until a sender
    // or a stop wakes it and returns null (the caller checks running and
    // paused, then tries again). Senders wake only sleepers announced here,
    // so any other reader of the list (the client's pull of responses) must
    // wait through this too: a bare wait on m_work could last for ever. A
    // paused worker that wakes here passes its wake-up on with wakeOne.
    tag_msg* takeMsg();
    // Wakes one reader sleeping in takeMsg, if any.
    void wakeOne();
    // Sets the next spin from the last one's rounds and how long the sleep
    // after it lasted.
    void adaptSpin(int rounds, std::chrono::steady_clock::duration slept);

    int m_index;
    ChannelProc m_callback;
    std::atomic<LeaveProc> m_leave;   // null: nothing to close
    std::atomic<ChannelProc> m_drop;  // null: a dropped message owns nothing
    std::atomic<bool> m_inUse;        // registered and taking messages
    std::atomic<bool> m_running;      // workers loop while set
    std::atomic<bool> m_paused;       // workers take no messages while set
    std::atomic<int> m_idle;          // readers announced asleep and not yet woken
    // Rounds a reader that found the list empty watches it before it sleeps:
    // grows while sleeps end quickly and shrinks while they last, so a
    // channel fed at intervals longer than a spin (one host event per stored
    // message) does not take the CPU its producer needs.
    std::atomic<int> m_spinRounds;
    void* m_user;
    dispatchMgr* m_owner;
    std::string m_name;
    std::vector<thread_info> m_threads;
    msg_list m_list;  // at most kRingSize messages in its ring, beside its overflow
    CSemer m_work;    // wakes sleeping readers: one post per announced sleeper
    bool m_stopping;  // a stop is under way; guarded by the registry lock
    // Workers that have not left yet, and whether the channel was
    // abandoned (its workers are waited for no more); a plain mutex for the
    // condition a stop waits on, never held across anything else.
    std::mutex m_endLock;
    std::condition_variable m_endChanged;
    int m_alive;
    bool m_abandoned;

    tag_Channel(const tag_Channel&) = delete;
    tag_Channel& operator=(const tag_Channel&) = delete;
  };

  // The dispatcher makes no call on client.
  explicit dispatchMgr(IClient* client);
  // Stops the timer thread and every channel, joining all threads.
  virtual ~dispatchMgr();

  // Starts the timer thread; false when it cannot be created.
  virtual bool initialize();
  // Ends the timer thread and stops every channel.
  virtual bool unInitialize();
  virtual int getStatus();
  // Queues a copy of the message and waits until a worker ran it: 1, or 0
  // when nothing was queued or a stop discarded it unrun. Must not be called
  // from a worker of the same channel unless another worker of it is free.
  virtual int sendMessage(int channel, unsigned short cmd, void* data, int len);
  // Queues a copy of the message: a positive sequence number (the first
  // accepted post returns 2), or 0 when nothing was queued.
  virtual int postMessage(int channel, unsigned short cmd, void* data, int len, int value);
  // Registers a channel with threads workers: its id, the id of a channel
  // already bearing that name, or -1 (null name, all 100 records in use).
  virtual int regMsgchannle(const char* name, ChannelProc callback, void* user,
                            unsigned short threads);
  virtual void pauseChannel(int channel, bool pause);
  // The stop hooks of channel, which registration clears: leave runs on
  // each worker as it leaves; drop runs, on the stopping thread, for each
  // message a stop gives back unrun (a stop that woke the workers), so that
  // what the message owns goes back to its owner.
  void setStopHooks(int channel, LeaveProc leave, ChannelProc drop);
  // Takes the messages still queued on channel for which pick(cmd, payload,
  // len) is true off it and hands each to give(cmd, payload, len), in
  // queue order, on the calling thread; a synchronous sender of one is
  // released as for a message a stop discards. pick runs under the list
  // lock and must only read; give runs with no lock held. How many.
  int withdraw(int channel, const std::function<bool(unsigned short, void*, int)>& pick,
               const std::function<void(unsigned short, void*, int)>& give);
  // Gives channel an overflow (which registration takes away): a full ring
  // no longer refuses a message, which waits behind it, in order, in memory.
  void setOverflow(int channel, bool on);
  // Messages of channel waiting in its overflow now; 0 for a channel id
  // outside 0..99 or never registered.
  size_t overflowed(int channel);
  // Messages queued on channel now, ring and overflow.
  size_t queued(int channel);
  // Refuses every further message to channel, whose stop follows; what is
  // queued stays.
  void closeChannel(int channel);
  // Stops a channel (every channel when -1): refuses new messages, ends and
  // joins its workers, and gives what is left unrun back to the pool.
  // Without immediate, queued messages run first.
  virtual void stopChannel(int channel, bool immediate);
  // Stops a channel without waiting for its workers, which may be inside
  // code that never returns (the host's, at process exit): it refuses new
  // messages, tells the workers to leave after their current message and
  // lets their threads go. What is queued stays unrun; the record and its
  // workers are never freed (the dispatcher must outlive them: the caller
  // leaks it). A stop of the channel already under way on another thread
  // stops waiting for the workers and returns.
  void abandonChannel(int channel);
  virtual void setTimerProc(TimerProc proc);
  // Starts a timer of ms (at least 10) milliseconds: its id 0..99, or -1.
  virtual short setTimer(int ms, void* data, bool repeat);
  // Stops timer id; the data of its slot, or null for ids outside 0..99.
  virtual void* killTimer(short id);

  // Hooks asked before every channel and timer callback; true skips it.
  bool onWorker(int channel, tag_msg* message);
  bool onTimer(int id, void* data);

  void worker_proc(tag_Channel* channel);
  void timer_proc();

  bool startTimer();
  bool startAllChannel();
  void stopAllChannel();

  // The command of the message a worker of channel takes next, -1 when
  // none is queued: a worker's look ahead, for work that messages of one
  // kind in a row may share.
  int nextQueued(int channel);

  // The record of channel id (null outside 0..99 or never registered) and
  // the buffer pool, for a reader that takes messages off a channel itself.
  tag_Channel* getChannel(int channel);
  CMemgr* getMemgr() { return &m_memgr; }

  // The sequence number a post reports for a post-counter value of at least
  // 2: the value itself up to INT_MAX, then 2, 3, ... again; never 0 or
  // negative, since callers read 0 as refused.
  static int toPostResult(uint64_t count);

  dispatchMgr(const dispatchMgr&) = delete;
  dispatchMgr& operator=(const dispatchMgr&) = delete;

 private:
  friend struct dispatchMgrPeer;  // white-box access for the unit tests

  struct tag_timer {
    int id;
    int period;  // ms, at least kTickMs
    int64 last;  // tick of the last firing, or of setTimer
    bool repeat;
    void* data;
    bool active;
  };

  // The channel's record when cmd may be queued to it now, else null.
  tag_Channel* usableChannel(int channel, unsigned short cmd);
  // Copies a message into a pooled buffer and appends it to the channel's
  // list under generation gen (force: even when the list is closed); posts
  // the work semaphore. False when refused, with the buffer back in the pool.
  bool queue(tag_Channel* ch, unsigned int gen, bool force, unsigned short cmd,
             const void* data, int len, int flag, CSemer* reply);
  // Runs one message on a worker and gives its buffer back.
  void runMessage(tag_Channel* ch, tag_msg* msg);
  // Marks channel as stopping; the record, or null when it cannot stop now.
  tag_Channel* beginStop(int channel);
  // Ends the workers of a stopping channel and joins them: true. False
  // when the channel was abandoned before they all left: their threads
  // are let go, nothing of the channel may be freed.
  bool endWorkers(tag_Channel* ch, bool immediate);
  // A worker of ch leaves its channel for good.
  static void workerLeft(tag_Channel* ch);
  // Gives every message left on the list back to the pool, releasing a
  // synchronous sender whose message will never run.
  void drain(tag_Channel* ch);
  // Rebuilds the active timer list.
  void rebuildActive() IM_REQUIRES(m_timerLock);
  // Fires every timer due at now; the time the next one falls due, or -1
  // when no timer is active.
  int64 fireDue(int64 now);
  // Wakes the timer thread (also as the test clock's listener).
  void wakeTimer();
  static void wakeTimerOf(void* dispatcher);
  // Sleeps until due (-1: no timer) or a wake; takes the pending wakes.
  void sleepUntil(int64 due);

  IClient* m_pClient;
  std::atomic<tag_Channel*> m_channels[kMaxChannels];
  tag_timer m_timers[kMaxTimers] IM_GUARDED_BY(m_timerLock);
  int m_active[kMaxTimers] IM_GUARDED_BY(m_timerLock);
  int m_activeCount IM_GUARDED_BY(m_timerLock);
  pthread_t m_timerThread;
  bool m_timerStarted;
  // Readable while a wake of the timer thread is pending; -1 when it could
  // not be made (the thread then looks every kTickMs).
  int m_timerWake;
  std::atomic<int> m_status;
  std::atomic<TimerProc> m_timerProc;
  CMemgr m_memgr;
  std::atomic<uint64_t> m_postCount;
  CLocker m_timerLock;  // timer slots and active list
  CLocker m_regLock;    // channel table and registration/stop transitions
};

}  // namespace imsdk

#endif
