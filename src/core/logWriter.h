// logWriter: writes lines on a thread of its own, so that whoever logs
// never waits for where they go - the host's standard output, which a host
// may leave unread, or a disk. Lines wait in a queue of at most a bound of
// text given at the start; a line that finds no room is dropped and counted,
// and the count goes out in its place, as a line of its own, once the
// queue has room again (or when the writer closes). Closing tells how many
// lines never reached the output, so that another output can say so. The
// thread keeps SIGPIPE to itself: a write to an output whose reader has
// gone fails, it never ends the host's process.
#ifndef IMSDK_CORE_LOGWRITER_H
#define IMSDK_CORE_LOGWRITER_H

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

namespace imsdk {

class logWriter {
 public:
  // Where the lines go; runs on the writer's thread only. text is one line
  // with its line break; date is the local date it was logged on. False
  // when the line did not go out. A target may gather lines and write them
  // at flush, which follows the lines queued together.
  class target {
   public:
    virtual ~target() = default;
    virtual bool write(const std::string& text, const tm& date) = 0;
    virtual void flush() {}
  };

  // The bound for an output the host may leave unread; one the engine owns
  // (the day file) may take more, since only the disk holds it up.
  static constexpr size_t kQueuedBytes = 256 * 1024;
  // Closing waits for what is queued to be written while the writer gets
  // on - at most kCloseStallMs without a line written, kCloseWaitMs in all.
  static constexpr int kCloseStallMs = 200;
  static constexpr int kCloseWaitMs = 1000;

  // Starts the thread; without one the lines are dropped (and counted).
  // queuedBytes bounds the text waiting to be written.
  explicit logWriter(std::unique_ptr<target> to, size_t queuedBytes = kQueuedBytes);
  // close(), unless it was called.
  ~logWriter();

  // Waits for the queued lines to be written (see kCloseWaitMs), then ends
  // and joins the thread - or, when it is stuck in a write, lets it go with
  // the queue and the target, which it frees once the write returns. Then
  // nothing more is taken. Returns the lines that never reached the output
  // (dropped, failed, or still queued when the thread was let go); 0 once
  // everything went out.
  size_t close();

  // Queues line (without its line break), logged on date; false when it
  // was dropped. Never waits for the writer.
  bool take(const char* line, const tm& date);
  // Waits at most ms until every line taken so far has been written;
  // true then.
  bool flush(int ms);
  // Lines dropped so far.
  size_t dropped() const;

  // A line of the log's own about itself (without its line break): the
  // time, warning level and the tag "log" as the engine's lines have them,
  // then text.
  static std::string ownLine(const std::string& text);

  logWriter(const logWriter&) = delete;
  logWriter& operator=(const logWriter&) = delete;

 private:
  struct state;
  std::shared_ptr<state> m_state;
  std::thread m_thread;
  bool m_closed = false;
  size_t m_missed = 0;
};

}  // namespace imsdk

#endif
