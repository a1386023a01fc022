// pcLogSink: the day files and the console, each behind its writer.
#include "core/pcLogSink.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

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

// The day files of a folder: a line goes to the file of its date, and the
// lines queued together are flushed once written; a line of another date
// closes the open file and opens its own. A file that cannot be opened is
// tried again at the next line.
class dayFiles : public logWriter::target {
 public:
  dayFiles(const std::string& folder, const tm& today) : m_folder(folder), m_file(nullptr) {
    open(today);
  }
  ~dayFiles() override {
    if (m_file != nullptr) fclose(m_file);
  }
  void write(const std::string& text, const tm& date) override {
    if (m_file != nullptr && !sameDate(date, m_date)) {
      fclose(m_file);
      m_file = nullptr;
    }
    if (m_file == nullptr && !open(date)) return;
    fwrite(text.data(), 1, text.size(), m_file);
  }
  void flush() override {
    if (m_file != nullptr) fflush(m_file);
  }
  dayFiles(const dayFiles&) = delete;
  dayFiles& operator=(const dayFiles&) = delete;

 private:
  bool open(const tm& date) {
    m_date = date;
    m_file = fopen(dayFileOf(m_folder, date).c_str(), "a+");
    return m_file != nullptr;
  }

  std::string m_folder;
  FILE* m_file;
  tm m_date{};  // of the open file (year, month and day are compared)
};

// The host's standard output, written through its descriptor: no lock of
// the C library's stream is held while a write waits for a reader.
class console : public logWriter::target {
 public:
  void write(const std::string& text, const tm&) override {
    size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
      if (n > 0) {
        at += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // The reader has gone: the SIGPIPE the write raised waits, blocked,
        // on this thread; taken here, it never reaches the host's process.
        if (n < 0 && errno == EPIPE) takePendingPipe();
        return;
      }
    }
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

pcLogSink::pcLogSink(const std::string& rootPath) : m_folder(textCodingIn(rootPath.c_str())) {
  tm today = getSystime();
  clearLogFile(&today, 0);
  m_folder += "public/";
  clearLogFile(&today, kKeptDays);
  m_dayFiles = std::make_unique<logWriter>(std::make_unique<dayFiles>(m_folder, today),
                                           kDayFileQueuedBytes);
  m_console = std::make_unique<logWriter>(std::make_unique<console>());
}

pcLogSink::~pcLogSink() {}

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
    unlink(dayFile(date).c_str());
  }
}

int pcLogSink::onloglog(enlogLvl, const char* line) {
  const tm date = now();
  m_dayFiles->take(line, date);
  m_console->take(line, date);
  return 1;
}

bool pcLogSink::flush(int ms) {
  const bool files = m_dayFiles->flush(ms);
  return m_console->flush(ms) && files;
}

}  // namespace imsdk
