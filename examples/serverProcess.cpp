// serverProcess: fork and exec of the server with a pipe, bounded reads of
// its lines, SIGTERM and a bounded wait.
#include "serverProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Turns an absolute deadline into the wait still allowed. A deadline already past gives 0, because
// poll would take a negative timeout as no limit at all.
int msLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child: stdout on the pipe, SIGTERM when the parent goes, then the
// program. Never returns.
[[noreturn]] void runChild(int pipeEnd, pid_t parent, const std::string& program,
                           const std::vector<std::string>& args) {
  // The copy on stdout does not inherit O_CLOEXEC and survives execv, while the pipe's original
  // ends close there. Failures leave through _exit, so stdio buffers copied by fork are not
  // flushed a second time.
  if (dup2(pipeEnd, STDOUT_FILENO) < 0) _exit(126);
  close(pipeEnd);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(126);  // the parent went before prctl
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

serverProcess::~serverProcess() { stop(5000); }

bool serverProcess::start(const std::string& program, const std::vector<std::string>& args,
                          int timeoutMs) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (m_pid == 0) runChild(fds[1], parent, program, args);
  // The parent drops its write end; otherwise read could not report the end of the pipe when the
  // child exits.
  close(fds[1]);
  m_out = fds[0];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_lines.empty() || m_lines.back() != "ready") {
    // On failure m_pid stays set, so that stop() or the destructor still ends and reaps the child.
    if (!readSome(msLeft(deadline))) return false;
  }
  return true;
}

bool serverProcess::readSome(int timeoutMs) {
  pollfd p{m_out, POLLIN, 0};
  if (timeoutMs <= 0 || poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[512];
  ssize_t got = read(m_out, buffer, sizeof(buffer));
  if (got <= 0) return false;
  m_partial.append(buffer, static_cast<size_t>(got));
  // A read may end in mid-line: "a 1\nrea" stores "a 1" and keeps "rea" until a later read brings
  // "dy\n".
  for (size_t end; (end = m_partial.find('\n')) != std::string::npos;) {
    m_lines.push_back(m_partial.substr(0, end));
    m_partial.erase(0, end + 1);
  }
  return true;
}

std::string serverProcess::value(const std::string& key) const {
  for (const std::string& line : m_lines) {
    // The blank must follow the key directly: "account bob" matches "account bob 7" and yields
    // "7", but not "account bobby 8".
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ' ')
      return line.substr(key.size() + 1);
  }
  return std::string();
}

bool serverProcess::stop(int timeoutMs) {
  // Without this check kill would get -1, which signals every process the caller may signal.
  if (m_pid <= 0) return false;
  kill(m_pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && msLeft(deadline) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
  }
  // After SIGKILL done is still 0, so a forced end does not count as clean.
  const bool clean = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  m_pid = -1;
  // Closed only now: the server's last line must not meet a closed pipe.
  if (m_out >= 0) close(m_out);
  m_out = -1;
  return clean;
}
