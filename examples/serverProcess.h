// serverProcess: the local access server program run as a child of the
// example host. It is started with its standard output on a pipe, read up
// to its "ready" line, and stopped with SIGTERM and waited for on every way
// out of the host: by stop(), by the destructor, or, should the host die,
// by the kernel (the child asks for SIGTERM when its parent goes).
#ifndef IMSDK_EXAMPLES_SERVERPROCESS_H
#define IMSDK_EXAMPLES_SERVERPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

class serverProcess {
 public:
  serverProcess() = default;
  ~serverProcess();
  serverProcess(const serverProcess&) = delete;
  serverProcess& operator=(const serverProcess&) = delete;

  // Runs program with args and reads its lines until "ready"; false when it
  // could not start, ended, or was not ready within timeoutMs.
  bool start(const std::string& program, const std::vector<std::string>& args, int timeoutMs);
  // The rest of the first line that begins with key and a blank
  // ("prelogin" -> "127.0.0.1:PORT"); empty when there is none.
  std::string value(const std::string& key) const;
  // The rest of the line "account LOGIN ID" of login.
  std::string account(const std::string& login) const { return value("account " + login); }
  // Sends SIGTERM and waits up to timeoutMs (then kills it); true when the
  // server ended by itself with status 0. Does nothing when not running.
  bool stop(int timeoutMs);

 private:
  // Reads what the pipe holds into m_lines; false at its end or on error.
  bool readSome(int timeoutMs);

  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_partial;
  std::vector<std::string> m_lines;
};

#endif
