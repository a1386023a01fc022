// nameLookup: the numeric conversion on the spot, the name's lookup on a
// detached thread that shares the answer, the process's count of those
// threads and the lookups that wait for one; see nameLookup.h.
#include "net/transport/nameLookup.h"
#include "common/processWide.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace imsdk {

namespace {

// Makes an eventfd readable; drain takes what was signalled.
void wake(int fd) {
  if (fd < 0) return;
  const uint64_t one = 1;
  const ssize_t written = ::write(fd, &one, sizeof one);
  (void)written;
}

void drain(int fd) {
  if (fd < 0) return;
  uint64_t count = 0;
  const ssize_t taken = ::read(fd, &count, sizeof count);
  (void)taken;
}

}  // namespace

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
    wake(fd);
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

// The lookup threads of the process: how many run, and the descriptors of
// the lookups that wait for one (-1 for one without a descriptor). Never
// destroyed: a thread left behind may end after main has returned.
struct lookupThreads {
  std::mutex lock;
  int running = 0;
  std::multiset<int> waiting;
};

lookupThreads& threads() { return processWide<lookupThreads>(); }

// A thread has ended (or never started): every waiting lookup looks again.
void threadEnded() {
  lookupThreads& t = threads();
  std::lock_guard<std::mutex> guard(t.lock);
  --t.running;
  for (int fd : t.waiting) wake(fd);
}

}  // namespace

nameLookup::nameLookup(const std::string& host, int port)
    : m_host(host),
      m_service(std::to_string(port)),
      m_answer(std::make_shared<answer>()),
      m_queued(false) {
  // An address needs no resolver: no thread for it.
  const addrinfo numeric = streamHints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(m_host.c_str(), m_service.c_str(), &numeric, &found);
  if (rc != EAI_NONAME) {
    m_answer->finish(rc, found);
    return;
  }
  tryStart();
}

nameLookup::~nameLookup() {
  if (!m_queued) return;
  lookupThreads& t = threads();
  std::lock_guard<std::mutex> guard(t.lock);
  t.waiting.erase(t.waiting.find(m_answer->fd));
}

bool nameLookup::tryStart() {
  lookupThreads& t = threads();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.running >= kThreads) {
      if (!m_queued) t.waiting.insert(m_answer->fd);
      m_queued = true;
      return false;
    }
    ++t.running;
    if (m_queued) t.waiting.erase(t.waiting.find(m_answer->fd));
    m_queued = false;
  }
  try {
    std::thread([shared = m_answer, host = m_host, service = m_service] {
      const addrinfo hints = streamHints(0);
      addrinfo* addresses = nullptr;
      const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
      shared->finish(result, addresses);
      threadEnded();
    }).detach();
  } catch (const std::system_error&) {
    threadEnded();
    m_answer->finish(EAI_AGAIN, nullptr);
  }
  return true;
}

bool nameLookup::settle() {
  if (m_queued) {
    // Only a free thread signalled it: no answer is there to lose.
    drain(m_answer->fd);
    tryStart();
  }
  return done();
}

bool nameLookup::queued() const { return m_queued; }

bool nameLookup::done() const { return m_answer->done.load(std::memory_order_acquire); }

int nameLookup::readyFd() const { return m_answer->fd; }

int nameLookup::result() const { return done() ? m_answer->result : EAI_AGAIN; }

const addrinfo* nameLookup::addresses() const { return done() ? m_answer->found : nullptr; }

int nameLookup::running() {
  lookupThreads& t = threads();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.running;
}

int nameLookup::waiting() {
  lookupThreads& t = threads();
  std::lock_guard<std::mutex> guard(t.lock);
  return static_cast<int>(t.waiting.size());
}

}  // namespace imsdk
