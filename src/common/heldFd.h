// heldFd: an open file descriptor closed when its holder goes. It may be
// moved, never copied, so exactly one holder closes it.
#ifndef IMSDK_COMMON_HELDFD_H
#define IMSDK_COMMON_HELDFD_H

#include <unistd.h>

#include <utility>

namespace imsdk {

class heldFd {
 public:
  explicit heldFd(int fd = -1) : m_fd(fd) {}
  ~heldFd() { reset(-1); }
  heldFd(heldFd&& other) noexcept : m_fd(other.release()) {}
  heldFd& operator=(heldFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  heldFd(const heldFd&) = delete;
  heldFd& operator=(const heldFd&) = delete;

  int get() const { return m_fd; }
  bool ok() const { return m_fd >= 0; }
  // Closes what it holds and holds fd instead.
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(m_fd, -1); }
  // Closes now; false when the close reports an error (data not written).
  bool close() {
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

}  // namespace imsdk

#endif
