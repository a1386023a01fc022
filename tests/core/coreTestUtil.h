// Helpers of the core tests: a private root folder removed with everything
// under it, a log sink that keeps its lines, a host callback that keeps
// what reaches it, and the thread count of the process.
#ifndef IMSDK_TESTS_CORE_CORETESTUTIL_H
#define IMSDK_TESTS_CORE_CORETESTUTIL_H

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/IlogSink.h"
#include "core/torvane.h"

// A temporary folder; path() ends in "/" like a root path.
class RootDir {
 public:
  // A fresh folder under parent, or under /tmp when none can be made there.
  explicit RootDir(const std::string& parent = "/tmp") {
    for (const std::string& in : {parent, std::string("/tmp")}) {
      std::string tmpl = in + "/imcore_XXXXXX";
      if (const char* p = mkdtemp(&tmpl[0])) {
        m_path = std::string(p) + "/";
        return;
      }
    }
  }
  ~RootDir() {
    if (!m_path.empty())
      nftw(
          m_path.c_str(),
          [](const char* f, const struct stat*, int, FTW*) { return remove(f); }, 16,
          FTW_DEPTH | FTW_PHYS);
  }
  RootDir(const RootDir&) = delete;
  RootDir& operator=(const RootDir&) = delete;

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

class CaptureLog : public imsdk::IlogSink {
 public:
  int onloglog(imsdk::enlogLvl, const char* line) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
    return 1;
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  // Number of lines that contain text.
  size_t count(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines())
      if (l.find(text) != std::string::npos) n++;
    return n;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// One delivery to the host callback, with the response's code and localID
// when it carried a record.
struct delivery {
  unsigned short cmd;
  bool hasRecord;
  int code;
  long long localID;
  int len;
};

class KeepCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int len) override;
  std::vector<delivery> got() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_got;
  }

 private:
  std::mutex m_lock;
  std::vector<delivery> m_got;
};

// For a case about what the first clients of a process fix (the root
// path and the folders under it, client ids from 1, the room made for
// synchronous waits): true when the case runs alone in this process, as
// CTest runs each case, and may go on here. In a run of more cases it runs
// the case again in a process of its own (this program, filtered to the
// case), fails when that run fails (its output comes first) and returns
// false: the calling case then ends.
bool runsAloneInThisProcess();
#define IM_RUN_ALONE_IN_A_PROCESS()        \
  do {                                     \
    if (!runsAloneInThisProcess()) return; \
  } while (0)

// Number of threads of this process.
inline int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

// The thread count once it has come down to at most n, or the last count
// after 10 s: a log writer a stop let go of while a loaded machine held it
// back ends on its own shortly after.
inline int threadCountSettledAt(int n) {
  int count = threadCount();
  for (int i = 0; i < 1000 && count > n; i++) {
    usleep(10 * 1000);
    count = threadCount();
  }
  return count;
}

#endif
