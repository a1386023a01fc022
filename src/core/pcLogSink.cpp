// pcLogSink: the day files and the console, each behind its writer.
#include "core/pcLogSink.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "common/ownerOnly.h"
#include "common/processWide.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

const time_t kDaySeconds = 86400;
const int kClearedDays = 5;
const int kKeptDays = 7;  // day files of the last week stay
// The day file is written by the engine to its own disk: a burst of lines
// (a large login, a trace) may wait for it longer than for standard output.
const size_t kDayFileQueuedBytes = 4 * 1024 * 1024;

std::string dayFileOf(const std::string& folder, const tm& date) {
  char name[32];
  snprintf(name, sizeof(name), "%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1,
           date.tm_mday);
  return folder + name;
}

bool sameDate(const tm& a, const tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// Writes all of text to fd; false (errno set) when a write failed.
bool writeWhole(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

// The line that counts, in the day file, the lines standard output never
// got.
std::string missedLine(size_t missed) {
  return logWriter::ownLine("standard output missed " + std::to_string(missed) +
                            " log lines: it did not take them");
}

// The sinks that file-safety lines go to. While there is none, ownerOnly
// keeps the lines (kKeptLines, then a count) for the next sink made: the
// reporter is set only while a sink exists. Its lock is a leaf but for
// ownerOnly's own: a line is only queued under it, never written.
struct fileNotes {
  std::mutex lock;
  std::set<pcLogSink*> sinks;
};

fileNotes& notes() { return processWide<fileNotes>(); }

// One line of ownerOnly's in the log's own form: at error level when a
// file or folder was refused, at notice level for what was taken.
std::string noteLine(bool refused, const std::string& path, const std::string& what) {
  char when[64];
  tools::getCurTimestring(when);
  return std::string(when) + "<" + loglvl_name[refused ? enlog_err : enlog_notice] + "><" +
         LogModelName[enlogm_comm] + "><file> " + (refused ? "refused " : "") + path + ": " +
         what;
}

void onFileNote(bool refused, const std::string& path, const std::string& what) {
  fileNotes& n = notes();
  std::lock_guard<std::mutex> guard(n.lock);
  if (n.sinks.empty()) {
    // The last sink went after the line was reported: the next one takes
    // it.
    ownerOnly::keep(refused, path, what);
    return;
  }
  const std::string line = noteLine(refused, path, what);
  for (pcLogSink* sink : n.sinks)
    sink->onloglog(refused ? enlog_err : enlog_notice, line.c_str());
}

// The day files of a folder: a line goes to the file of its date, opened
// for appending. The lines queued together are gathered and written whole
// in one write (kGatherBytes at most), so that the lines of other clients'
// sinks on the same file land between them, never inside one. A line of
// another date writes what was gathered, closes the open file and opens
// its own. A file that cannot be opened is tried again at the next write.
class dayFiles : public logWriter::target {
 public:
  dayFiles(const std::string& folder, const tm& today) : m_folder(folder), m_fd(-1) {
    open(today);
  }
  ~dayFiles() override {
    flush();
    closeFile();
  }
  bool write(const std::string& text, const tm& date) override {
    if (!sameDate(date, m_date)) {
      flush();
      closeFile();
      m_date = date;
    }
    if (m_pending.size() + text.size() > kGatherBytes) flush();
    m_pending += text;
    return true;
  }
  void flush() override {
    if (m_pending.empty()) return;
    if (m_fd >= 0 || open(m_date)) writeWhole(m_fd, m_pending);
    m_pending.clear();
  }
  dayFiles(const dayFiles&) = delete;
  dayFiles& operator=(const dayFiles&) = delete;

 private:
  static constexpr size_t kGatherBytes = 64 * 1024;

  bool open(const tm& date) {
    m_date = date;
    m_fd = ownerOnly::open(dayFileOf(m_folder, date), O_WRONLY | O_APPEND | O_CREAT);
    return m_fd >= 0;
  }
  void closeFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  std::string m_folder;
  int m_fd;
  tm m_date{};            // of the open file and of the lines gathered
  std::string m_pending;  // whole lines of m_date, not yet written
};

// The host's standard output, written through its descriptor: no lock of
// the C library's stream is held while a write waits for a reader.
class console : public logWriter::target {
 public:
  bool write(const std::string& text, const tm&) override {
    if (writeWhole(STDOUT_FILENO, text)) return true;
    // The reader has gone: the SIGPIPE the write raised waits, blocked, on
    // this thread; taken here, it never reaches the host's process.
    if (errno == EPIPE) takePendingPipe();
    return false;
  }

 private:
  static void takePendingPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

pcLogSink::pcLogSink(const std::string& rootPath, enOutputs outputs)
    : m_folder(textCodingIn(rootPath.c_str())) {
  tm today = getSystime();
  // A refused root, or public/ in it, is not the user's: nothing in it is
  // removed or written.
  if (outputs == consoleAndDayFiles) {
    clearLogFile(&today, 0);
    m_folder += "public/";
    clearLogFile(&today, kKeptDays);
    m_dayFiles = std::make_unique<logWriter>(std::make_unique<dayFiles>(m_folder, today),
                                             kDayFileQueuedBytes);
  } else {
    m_folder += "public/";
  }
  m_console = std::make_unique<logWriter>(std::make_unique<console>());
  fileNotes& n = notes();
  std::lock_guard<std::mutex> guard(n.lock);
  n.sinks.insert(this);
  ownerOnly::setReporter(&onFileNote);
  // What no sink took yet: reported before the first sink existed, or
  // while none did. Each line reaches each output once.
  const size_t dropped = ownerOnly::takeKept(
      [this](bool refused, const std::string& path, const std::string& what) {
        onloglog(refused ? enlog_err : enlog_notice, noteLine(refused, path, what).c_str());
      });
  if (dropped != 0) {
    const std::string count =
        std::to_string(dropped) + " more lines reported before the log existed were dropped";
    onloglog(enlog_err, noteLine(true, "file checks", count).c_str());
  }
}

pcLogSink::~pcLogSink() {
  {
    fileNotes& n = notes();
    std::lock_guard<std::mutex> guard(n.lock);
    n.sinks.erase(this);
    if (n.sinks.empty()) ownerOnly::setReporter(nullptr);
  }
  // Standard output first: what it never got (a stop while nobody reads it)
  // is counted in the day file, which closes last.
  const size_t missed = m_console->close();
  if (missed != 0 && m_dayFiles) m_dayFiles->take(missedLine(missed).c_str(), getSystime());
}

tm pcLogSink::getSystime() {
  CLockHelper guard(&m_lock, true);
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return local;
}

tm pcLogSink::now() { return getSystime(); }

std::string pcLogSink::dayFile(const tm& date) const { return dayFileOf(m_folder, date); }

void pcLogSink::clearLogFile(tm* from, int days) {
  CLockHelper guard(&m_lock, true);
  tm start = *from;
  time_t t = tools::localMktime(&start);
  if (t == static_cast<time_t>(-1)) return;
  t -= static_cast<time_t>(days) * kDaySeconds;
  for (int i = 0; i < kClearedDays; i++, t -= kDaySeconds) {
    tm date{};
    if (localtime_r(&t, &date) == nullptr) return;
    // Only the engine's own: a regular file of the user's, through the
    // walked folder (the root's descriptor), never another account's file
    // of the same name.
    ownerOnly::removeOwn(dayFile(date));
  }
}

int pcLogSink::onloglog(enlogLvl, const char* line) {
  const tm date = now();
  if (m_dayFiles) m_dayFiles->take(line, date);
  m_console->take(line, date);
  return 1;
}

bool pcLogSink::flush(int ms) {
  const bool files = !m_dayFiles || m_dayFiles->flush(ms);
  return m_console->flush(ms) && files;
}

}  // namespace imsdk
