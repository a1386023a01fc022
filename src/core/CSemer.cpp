// CSemer over a POSIX unnamed semaphore.
#include "core/CSemer.h"

#include <cerrno>
#include <cstdio>

namespace imsdk {

CSemer::CSemer() {
  if (sem_init(&m_sem, 0, 0) != 0) {
    std::fputs("CSemer init failed\n", stdout);
    std::fflush(stdout);
  }
}

CSemer::~CSemer() { sem_destroy(&m_sem); }

void CSemer::post() { sem_post(&m_sem); }

void CSemer::wait() {
  // A signal handler interrupting the wait is not a post.
  while (sem_wait(&m_sem) != 0 && errno == EINTR) {
  }
}

}  // namespace imsdk
