// childProcess: a program the crash tests start, read and kill (SIGKILL):
// a child process and the lines it writes on descriptor 3.
#ifndef IMSDK_TESTS_LOGIC_SYNC_CHILDPROCESS_H
#define IMSDK_TESTS_LOGIC_SYNC_CHILDPROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace logintest {

class childProcess {
 public:
  static constexpr int kLineFd = 3;

  explicit childProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its lines come on descriptor 3; what its engine logs goes nowhere.
    posix_spawn_file_actions_adddup2(&actions, fds[1], kLineFd);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_out = fds[0];
  }
  ~childProcess() {
    kill9();
    if (m_out >= 0) close(m_out);
  }
  bool started() const { return m_pid > 0; }
  // Reads the child's lines until one is word; false when the child
  // closed its end or wrote nothing for timeoutMs.
  bool waitLine(const std::string& word, int timeoutMs = 300000) {
    std::string line;
    pollfd ready{m_out, POLLIN, 0};
    char c;
    while (::poll(&ready, 1, timeoutMs) == 1 && read(m_out, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
      } else if (line == word) {
        return true;
      } else {
        last = line;
        line.clear();
      }
    }
    return false;
  }
  // The last other line the child wrote.
  std::string last;
  void kill9() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
};

}  // namespace logintest

#endif
