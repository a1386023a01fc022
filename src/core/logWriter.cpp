// logWriter: the queue, its thread and the count of dropped lines.
#include "core/logWriter.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/sdkEnums.h"

namespace imsdk {

namespace {

struct queuedLine {
  std::string text;
  tm date;
  size_t stands;  // lines it stands for: 1, or the lines a count counts
};

tm today() {
  const time_t t = time(nullptr);
  tm date{};
  localtime_r(&t, &date);
  return date;
}

// The line that stands for dropped lines.
std::string droppedLine(size_t dropped) {
  return logWriter::ownLine(std::to_string(dropped) +
                            " log lines dropped: their output did not keep up") +
         "\n";
}

}  // namespace

// Shared by the logWriter and its thread, so that a thread let go in a
// write keeps what it uses. Everything but the target is under lock; the
// target is the thread's alone.
struct logWriter::state {
  std::mutex lock;
  std::condition_variable work;     // a line was queued, or the writer closes
  std::condition_variable written;  // lines were written, or the thread ended
  std::deque<queuedLine> queue;
  size_t bound = kQueuedBytes;  // of bytes
  size_t bytes = 0;             // text queued or being written
  size_t droppedSince = 0;      // dropped since the last line that found room
  size_t droppedTotal = 0;
  uint64_t taken = 0;    // lines queued, count lines included
  uint64_t done = 0;     // of them written
  uint64_t logged = 0;   // lines given to take(), dropped ones included
  uint64_t reached = 0;  // of them out, those a count line that went out counts included
  bool running = false;
  bool closing = false;
  bool ended = false;
  std::unique_ptr<target> to;

  // Queues the line that stands for the lines dropped since the last one
  // that found room; lock held.
  void queueDropped(const tm& date) {
    if (droppedSince == 0) return;
    queuedLine count{droppedLine(droppedSince), date, droppedSince};
    droppedSince = 0;
    bytes += count.text.size();
    ++taken;
    queue.push_back(std::move(count));
  }

  void run() {
    // A write to a standard output whose reader has gone raises SIGPIPE in
    // the writing thread: blocked here, it stays pending on this thread
    // (the target takes it) and the write fails with EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      work.wait(guard, [this] { return !queue.empty() || closing; });
      if (queue.empty() && closing) queueDropped(today());
      if (queue.empty()) break;
      std::deque<queuedLine> batch;
      batch.swap(queue);
      guard.unlock();
      size_t wrote = 0;
      uint64_t out = 0;
      for (const queuedLine& line : batch) {
        if (to->write(line.text, line.date)) out += line.stands;
        wrote += line.text.size();
      }
      to->flush();
      guard.lock();
      bytes -= wrote;
      done += batch.size();
      reached += out;
      written.notify_all();
    }
    ended = true;
    written.notify_all();
  }
};

logWriter::logWriter(std::unique_ptr<target> to, size_t queuedBytes)
    : m_state(std::make_shared<state>()) {
  m_state->to = std::move(to);
  m_state->bound = queuedBytes;
  std::shared_ptr<state> s = m_state;
  try {
    m_thread = std::thread([s] { s->run(); });
    m_state->running = true;
  } catch (const std::system_error&) {
    m_state->ended = true;
  }
}

logWriter::~logWriter() { close(); }

size_t logWriter::close() {
  if (m_closed) return m_missed;
  m_closed = true;
  lockLedger::waiting("logWriter::close");
  std::unique_lock<std::mutex> guard(m_state->lock);
  m_state->closing = true;
  m_state->work.notify_all();
  // Whatever it does not finish in time, the thread finishes on its own;
  // the state is its as much as ours.
  const auto last = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
  while (!m_state->ended) {
    const uint64_t wrote = m_state->done;
    const auto stall =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseStallMs);
    if (!m_state->written.wait_until(guard, std::min(stall, last), [this, wrote] {
          return m_state->ended || m_state->done != wrote;
        }))
      break;
  }
  const bool ended = m_state->ended;
  // Of a thread let go in a write, the batch in hand counts as missed.
  m_missed = static_cast<size_t>(m_state->logged - m_state->reached);
  guard.unlock();
  if (m_thread.joinable()) {
    if (ended)
      m_thread.join();
    else
      m_thread.detach();
  }
  return m_missed;
}

bool logWriter::take(const char* line, const tm& date) {
  std::string text(line);
  text += '\n';
  std::lock_guard<std::mutex> guard(m_state->lock);
  state& s = *m_state;
  ++s.logged;
  if (!s.running || s.closing || s.bytes + text.size() > s.bound) {
    ++s.droppedSince;
    ++s.droppedTotal;
    return false;
  }
  s.queueDropped(date);
  s.bytes += text.size();
  ++s.taken;
  s.queue.push_back(queuedLine{std::move(text), date, 1});
  s.work.notify_one();
  return true;
}

bool logWriter::flush(int ms) {
  lockLedger::waiting("logWriter::flush");
  std::unique_lock<std::mutex> guard(m_state->lock);
  const uint64_t upTo = m_state->taken;
  return m_state->written.wait_for(guard, std::chrono::milliseconds(ms), [this, upTo] {
    return m_state->done >= upTo || m_state->ended;
  }) && m_state->done >= upTo;
}

std::string logWriter::ownLine(const std::string& text) {
  char when[64];
  tools::getCurTimestring(when);
  return std::string(when) + "<" + loglvl_name[enlog_warn] + "><" + LogModelName[enlogm_comm] +
         "><log> " + text;
}

size_t logWriter::dropped() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->droppedTotal;
}

}  // namespace imsdk
