// nameLookup: the numeric conversion on the spot, the name's lookup on a
// detached thread that shares the answer; see nameLookup.h.
#include "net/transport/nameLookup.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

namespace imsdk {

// The answer, shared by the lookup and its thread: whichever lets go of it
// last frees it. Written once by finish(), read only after done.
struct nameLookup::answer {
  answer() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~answer() {
    if (found != nullptr) ::freeaddrinfo(found);
    if (fd >= 0) ::close(fd);
  }
  answer(const answer&) = delete;
  answer& operator=(const answer&) = delete;

  void finish(int rc, addrinfo* addresses) {
    result = rc;
    found = addresses;
    done.store(true, std::memory_order_release);
    if (fd < 0) return;
    const uint64_t one = 1;
    const ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;
  }

  const int fd;
  std::atomic<bool> done{false};
  int result = EAI_AGAIN;
  addrinfo* found = nullptr;
};

namespace {

addrinfo streamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | flags;
  return hints;
}

}  // namespace

nameLookup::nameLookup(const std::string& host, int port)
    : m_answer(std::make_shared<answer>()) {
  const std::string service = std::to_string(port);
  // An address needs no resolver: no thread for it.
  const addrinfo numeric = streamHints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
  if (rc != EAI_NONAME) {
    m_answer->finish(rc, found);
    return;
  }
  try {
    std::thread([shared = m_answer, host, service] {
      const addrinfo hints = streamHints(0);
      addrinfo* addresses = nullptr;
      const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
      shared->finish(result, addresses);
    }).detach();
  } catch (const std::system_error&) {
    m_answer->finish(EAI_AGAIN, nullptr);
  }
}

nameLookup::~nameLookup() = default;

bool nameLookup::done() const { return m_answer->done.load(std::memory_order_acquire); }

int nameLookup::readyFd() const { return m_answer->fd; }

int nameLookup::result() const { return done() ? m_answer->result : EAI_AGAIN; }

const addrinfo* nameLookup::addresses() const { return done() ? m_answer->found : nullptr; }

}  // namespace imsdk
