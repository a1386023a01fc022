// fileReader: a second connection on one of a user's files, as the
// plug-in's read-only connections or a second process are. From a thread
// of its own it holds a read on the file for a given time, or until the
// test lets go, so that no other connection commits to the file
// meanwhile.
#ifndef IMSDK_TESTS_SUPPORT_FILEREADER_H
#define IMSDK_TESTS_SUPPORT_FILEREADER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbMgr/dbUtils.h"

namespace imtest {

class fileReader {
 public:
  fileReader() = default;
  ~fileReader() { letGo(); }

  // Opens path under key and holds a read on it for ms from when it has
  // it (or until letGo()); false (nothing held) when the read could not be
  // had.
  bool holdFor(const std::string& path, const std::string& key, int ms) {
    waitLetGo();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_state = state::opening;
    m_letGo = false;
    m_thread = std::thread([this, path, key, ms] { hold(path, key, ms); });
    m_changed.wait(lock, [this] { return m_state != state::opening; });
    return m_state == state::holding;
  }

  // Lets go of the read now, and waits until it has.
  void letGo() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_letGo = true;
      m_changed.notify_all();
    }
    waitLetGo();
  }

  // Waits until the read has let go (at once when none is held).
  void waitLetGo() {
    if (m_thread.joinable()) m_thread.join();
  }

  fileReader(const fileReader&) = delete;
  fileReader& operator=(const fileReader&) = delete;

 private:
  enum class state { idle, opening, holding, failed };

  void hold(const std::string& path, const std::string& key, int ms) {
    imsdk::dbUtils db;
    bool holding = db.open(path.c_str(), key.c_str()) && db.beginTransaction();
    if (holding) {
      imsdk::dbDataReader r = db.excuteQuery("select count(*) from sqlite_master");
      holding = r.read();
    }
    set(holding ? state::holding : state::failed);
    if (holding) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_letGo; });
      lock.unlock();
      db.commitTransaction();
    }
    db.close();
    set(state::idle);
  }

  void set(state s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = s;
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  state m_state = state::idle;
  bool m_letGo = false;
  std::thread m_thread;
};

// A table of cases beside a reader: each step (a struct with its name)
// with each time a reader holds the file, 0.5 to 10 s (or those given).
template <class Step>
struct readerCase {
  Step step;
  int readerMs;
};
template <class Step, size_t N>
std::vector<readerCase<Step>> readerCases(const Step (&steps)[N],
                                          std::vector<int> times = {500, 1000, 3000, 10000}) {
  std::vector<readerCase<Step>> out;
  for (const Step& step : steps)
    for (int ms : times) out.push_back(readerCase<Step>{step, ms});
  return out;
}
// The case's name for a parameterised suite: the step's, then the time.
template <class Info>
std::string readerCaseName(const Info& info) {
  return std::string(info.param.step.name) + "_" + std::to_string(info.param.readerMs) + "ms";
}

}  // namespace imtest

#endif  // IMSDK_TESTS_SUPPORT_FILEREADER_H
