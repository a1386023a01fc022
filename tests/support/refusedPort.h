// refusedPort: a loopback port that refuses connections - bound, noted and
// closed - for a proxy or a server that is not there.
#ifndef IMTEST_SUPPORT_REFUSEDPORT_H
#define IMTEST_SUPPORT_REFUSEDPORT_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace imtest {

inline unsigned short refusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  close(fd);
  EXPECT_TRUE(bound);
  return ntohs(addr.sin_port);
}

}  // namespace imtest

#endif
