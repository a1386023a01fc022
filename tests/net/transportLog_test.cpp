// transportLog: the transport library's own messages reach the log of the
// thread's client instead of standard error.
#include "net/transport/transportLog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <thrift/transport/TTransportException.h>

#include "net/transport/sdkSocket.h"

using namespace imsdk;

namespace {

// A port on 127.0.0.1 that nothing listens on: bound, read, closed.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Stands for a client: keeps what reaches its log.
struct loggingClient {
  void loglog(enlogLvl level, enLogModel model, const char* tag, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    lines.push_back(std::to_string(level) + "/" + std::to_string(model) + "/" + tag + " " +
                    text);
  }
  std::vector<std::string> lines;
};

// Opens a socket to a closed port; the library reports the refusal.
void openRefused() {
  sdkSocket socket("127.0.0.1", closedPort());
  EXPECT_THROW(socket.open(), apache::thrift::transport::TTransportException);
}

}  // namespace

TEST(TransportLog, TheLibrarysMessagesGoToTheThreadsClientNotStandardError) {
  loggingClient client;
  testing::internal::CaptureStderr();
  {
    transportLog::scope toLog(&client);
    openRefused();
  }
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_EQ(standardError.find("TSocket"), std::string::npos) << standardError;
  ASSERT_FALSE(client.lines.empty());
  const std::string expectedHead =
      std::to_string(enlog_warn) + "/" + std::to_string(enlogm_comm) + "/net TSocket::open()";
  EXPECT_EQ(client.lines.front().rfind(expectedHead, 0), 0u) << client.lines.front();
}

TEST(TransportLog, AThreadWithoutClientDropsThemAndScopesNest) {
  loggingClient outer, inner;
  testing::internal::CaptureStderr();
  {
    transportLog::scope toOuter(&outer);
    {
      transportLog::scope toInner(&inner);
      openRefused();
    }
    openRefused();
  }
  openRefused();  // the scopes ended: no client on this thread
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("TSocket"), std::string::npos);
  EXPECT_FALSE(inner.lines.empty());
  EXPECT_FALSE(outer.lines.empty());
  const size_t innerLines = inner.lines.size();
  const size_t outerLines = outer.lines.size();
  openRefused();
  EXPECT_EQ(inner.lines.size(), innerLines);
  EXPECT_EQ(outer.lines.size(), outerLines);
}
