// umaskScope: the process's umask for the life of a scope, for the tests of
// the modes the engine gives its files and folders.
#ifndef IMTEST_COMMON_UMASKSCOPE_H
#define IMTEST_COMMON_UMASKSCOPE_H

#include <sys/stat.h>

namespace imtest {

class umaskScope {
 public:
  explicit umaskScope(mode_t mask) : m_old(umask(mask)) {}
  ~umaskScope() { umask(m_old); }
  umaskScope(const umaskScope&) = delete;
  umaskScope& operator=(const umaskScope&) = delete;

 private:
  mode_t m_old;
};

}  // namespace imtest

#endif
