// childProcess: a program of the tests run as a process of its own, which
// writes its lines on descriptor 3 and reads the test's lines on its
// standard input; what its engine prints goes nowhere, or into a pipe that
// the test holds and does not read (unreadOutput). A program that writes
// its lines on standard output (im_local_server) has them read as the
// lines (linesOnStdout). The destructor kills a child that is still
// running.
#ifndef IMTEST_SUPPORT_CHILDPROCESS_H
#define IMTEST_SUPPORT_CHILDPROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace imtest {

class childProcess {
 public:
  static constexpr int kLineFd = 3;

  enum output { discardedOutput, unreadOutput, linesOnStdout };

  explicit childProcess(const std::vector<std::string>& args,
                        output stdoutTo = discardedOutput) {
    int out[2];
    int in[2];
    int console[2] = {-1, -1};
    if (stdoutTo == unreadOutput && pipe2(console, O_CLOEXEC) != 0) return;
    // The test's ends close at the child's exec; the child's ends are its
    // descriptor 3 and standard input, whatever numbers the pipes got (a
    // test's end may itself be number 3).
    if (pipe2(out, O_CLOEXEC) != 0) {
      closeBoth(console);
      return;
    }
    if (pipe2(in, O_CLOEXEC) != 0) {
      closeBoth(out);
      closeBoth(console);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], kLineFd);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (stdoutTo == unreadOutput)
      posix_spawn_file_actions_adddup2(&actions, console[1], STDOUT_FILENO);
    else if (stdoutTo == linesOnStdout)
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    if (console[1] >= 0) close(console[1]);
    m_out = out[0];
    m_in = in[1];
    m_console = console[0];
  }
  ~childProcess() {
    kill9();
    if (m_out >= 0) close(m_out);
    if (m_in >= 0) close(m_in);
    closeOutput();
  }
  childProcess(const childProcess&) = delete;
  childProcess& operator=(const childProcess&) = delete;

  bool started() const { return m_pid > 0; }
  // Sends the running child signal sig; false when it has ended.
  bool signal(int sig) const { return m_pid > 0 && kill(m_pid, sig) == 0; }
  // The child's state letter as /proc shows it ('T' stopped), or 0.
  char state() const {
    char state = 0;
    const std::string path = "/proc/" + std::to_string(m_pid) + "/stat";
    if (FILE* f = m_pid > 0 ? fopen(path.c_str(), "r") : nullptr) {
      // "pid (name) S ...": the name may hold blanks, never the last ')'.
      char line[512] = {};
      const size_t n = fread(line, 1, sizeof line - 1, f);
      fclose(f);
      const std::string text(line, n);
      const size_t close = text.rfind(')');
      if (close != std::string::npos && close + 2 < text.size()) state = text[close + 2];
    }
    return state;
  }
  // Reads the child's lines until one is word; false when the child
  // closed its end or wrote nothing for timeoutMs.
  bool waitLine(const std::string& word, int timeoutMs = 300000) {
    while (nextLine(timeoutMs)) {
      if (lines.back() == word) return true;
      last = lines.back();
    }
    return false;
  }
  // Reads the child's next line (into lines); false when the child closed
  // its end or wrote nothing for timeoutMs.
  bool nextLine(int timeoutMs = 300000) {
    std::string line;
    pollfd ready{m_out, POLLIN, 0};
    char c;
    while (::poll(&ready, 1, timeoutMs) == 1 && read(m_out, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      lines.push_back(line);
      return true;
    }
    return false;
  }
  // Reads the child's lines until it closed its end (it ended); false when
  // it wrote nothing for timeoutMs first.
  bool drain(int timeoutMs = 300000) {
    std::string line;
    pollfd ready{m_out, POLLIN, 0};
    char c;
    for (;;) {
      if (::poll(&ready, 1, timeoutMs) != 1) return false;
      if (read(m_out, &c, 1) != 1) return true;
      if (c != '\n') {
        line += c;
        continue;
      }
      lines.push_back(line);
      last = line;
      line.clear();
    }
  }
  // Writes line (and a line break) to the child's standard input.
  bool tell(const std::string& line) {
    const std::string text = line + "\n";
    return m_in >= 0 &&
           write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Waits at most timeoutMs for the child to end; true with its status.
  bool waitExit(int timeoutMs, int* status) {
    for (int waited = 0; m_pid > 0; waited += 10) {
      if (waitpid(m_pid, status, WNOHANG) == m_pid) {
        m_pid = -1;
        return true;
      }
      if (waited >= timeoutMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Closes the test's end of an unread standard output: the child's next
  // write to it fails (and raises SIGPIPE).
  void closeOutput() {
    if (m_console >= 0) close(m_console);
    m_console = -1;
  }
  // The last other line the child wrote, and every line read so far.
  std::string last;
  std::vector<std::string> lines;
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
  int m_in = -1;
  int m_console = -1;  // the read end of an unread standard output

  static void closeBoth(int (&ends)[2]) {
    for (int end : ends)
      if (end >= 0) close(end);
  }
};

}  // namespace imtest

#endif
