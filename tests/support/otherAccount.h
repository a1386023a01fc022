// otherAccount: a second local account on the machine (uid and gid kUid,
// which no one else uses), played by a process of its own that drops to
// that account and then does only what any account may do: make entries in
// folders it may write, rename and replace them. Only root can drop to
// another account, so a test that needs one skips without it (kSkip). The
// child makes system calls only: the strings it uses are made before the
// fork.
#ifndef IMTEST_SUPPORT_OTHERACCOUNT_H
#define IMTEST_SUPPORT_OTHERACCOUNT_H

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace imtest {

class otherAccount {
 public:
  static constexpr uid_t kUid = 10002;
  static constexpr const char* kSkip =
      "needs root to play a second account (uid 10002) on this machine";

  // Whether the tests may play it: they run as root.
  static bool available() { return geteuid() == 0; }

  // A folder at path owned by the account with mode (it makes entries in
  // it); true when it is there.
  static bool ownFolder(const std::string& path, mode_t mode) {
    return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0 &&
           chown(path.c_str(), kUid, kUid) == 0;
  }

  // Runs step as the account in a process of its own and waits for it:
  // true when the step returned true.
  static bool run(const std::function<bool()>& step) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(dropped() && step() ? 0 : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Starts step as the account in a process of its own, which runs it over
  // and over, as fast as it can, until it returns true or the object goes
  // (its process is then killed).
  explicit otherAccount(const std::function<bool()>& step) {
    m_pid = fork();
    if (m_pid != 0) return;
    if (!dropped()) _exit(1);
    while (!step()) {
    }
    _exit(0);
  }
  ~otherAccount() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  otherAccount(const otherAccount&) = delete;
  otherAccount& operator=(const otherAccount&) = delete;

  bool running() const { return m_pid > 0; }

 private:
  static bool dropped() { return setgid(kUid) == 0 && setuid(kUid) == 0; }

  pid_t m_pid = -1;
};

}  // namespace imtest

#endif
