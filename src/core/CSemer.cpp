// CSemer over a POSIX unnamed semaphore.
#include "core/CSemer.h"

#include <cerrno>
#include <cstdio>

#include "common/lockLedger.h"

namespace imsdk {

CSemer::CSemer() {
  if (sem_init(&m_sem, 0, 0) != 0) {
    // A lock primitive has no log; the diagnostic stream, never the host's
    // standard output.
    std::fputs("CSemer init failed\n", stderr);
  }
}

CSemer::~CSemer() { sem_destroy(&m_sem); }

void CSemer::post() { sem_post(&m_sem); }

void CSemer::wait() {
  lockLedger::waiting("CSemer::wait");
  // A signal handler interrupting the wait is not a post.
  while (sem_wait(&m_sem) != 0 && errno == EINTR) {
  }
}

}  // namespace imsdk
