// The local file server fixture itself: what it serves, what it records and
// that stopping it frees its port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/fileServer.h"

namespace {

using imtest::fileServer;

// True when something accepts connections on 127.0.0.1:port.
bool listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A connect to a loopback port nobody listens on is refused at once, so the probe needs no
  // timeout of its own.
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return connected;
}

TEST(FileServerFixture, ServesStoredFilesAndFreesItsPort) {
  fileServer server;
  ASSERT_TRUE(server.start());
  ASSERT_GT(server.port(), 0);
  // The explicit length 3 keeps the leading NUL; built from the bare literal, the string would end
  // there and be empty.
  server.putFile("/a/b.bin", std::string("\0\1\2", 3));
  {
    // The block ends the client's life, and with it its connection, before the server is stopped.
    httplib::Client http("127.0.0.1", server.port());
    auto got = http.Get("/a/b.bin");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, std::string("\0\1\2", 3));
    auto missing = http.Get("/a/none");
    // A 404 is still an answer, so the result tests true; it would be false only if no response
    // had come.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
  }
  // Both GETs count, the one answered 404 included.
  EXPECT_EQ(server.requestCount(), 2);
  int port = server.port();
  // Seeing the port open first gives the later refusal its meaning: the same probe changes its
  // answer across stop().
  EXPECT_TRUE(listening(port));
  server.stop();
  EXPECT_FALSE(listening(port));
}

TEST(FileServerFixture, RecordsUploadsAndAnswersTheirDescription) {
  fileServer server;
  ASSERT_TRUE(server.start());
  httplib::Client http("127.0.0.1", server.port());
  httplib::MultipartFormDataItems items = {{"sendfile", "hello", "h.txt", "text/plain"}};
  auto got = http.Post("/upload.cgi?servicetype=prichatimg&uid=5&uploadid=77", items);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  auto reply = nlohmann::json::parse(got->body);
  const auto& file = reply["files"][0];
  EXPECT_EQ(file["code"], 0);
  EXPECT_EQ(file["filename"], "h.txt");
  EXPECT_EQ(file["filesize"], 5);
  EXPECT_EQ(file["url"], server.baseUrl() + "/files/77/h.txt");
  // None of the values sent holds a space, so one found here would come from the layout of the
  // JSON: the reply must be compact.
  EXPECT_EQ(got->body.find(' '), std::string::npos);

  ASSERT_EQ(server.uploads().size(), 1u);
  fileServer::upload u = server.uploads()[0];
  EXPECT_EQ(u.query, "servicetype=prichatimg&uid=5&uploadid=77");
  EXPECT_EQ(u.params["uid"], "5");
  EXPECT_EQ(u.partName, "sendfile");
  EXPECT_EQ(u.fileName, "h.txt");
  EXPECT_EQ(u.bytes, "hello");
  EXPECT_EQ(u.size, 5u);

  // Without the "sendfile" part the upload is refused (but recorded).
  httplib::MultipartFormDataItems other = {{"file", "x", "x.txt", "text/plain"}};
  auto refused = http.Post("/upload.cgi?servicetype=a&uid=1&uploadid=2", other);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  // One accepted and one refused upload make two records.
  EXPECT_EQ(server.uploads().size(), 2u);
}

// An upload is served back at the address its description names, unless
// its bytes are not kept.
TEST(FileServerFixture, ServesAnUploadAtItsDescribedAddress) {
  fileServer server;
  ASSERT_TRUE(server.start());
  httplib::Client http("127.0.0.1", server.port());
  httplib::MultipartFormDataItems items = {{"sendfile", "round trip", "r.txt", "text/plain"}};
  ASSERT_TRUE(http.Post("/upload.cgi?servicetype=prichatimg&uid=5&uploadid=78", items));
  auto back = http.Get("/files/78/r.txt");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200);
  EXPECT_EQ(back->body, "round trip");

  // The same items go up again under a new uploadid, so the address ending in 79/r.txt cannot be
  // answered from the bytes kept for 78.
  server.keepUploadBytes(false);
  ASSERT_TRUE(http.Post("/upload.cgi?servicetype=prichatimg&uid=5&uploadid=79", items));
  auto none = http.Get("/files/79/r.txt");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
}

TEST(FileServerFixture, StopEndsAStalledAnswer) {
  fileServer server;
  ASSERT_TRUE(server.start());
  server.putFile("/s", "stalled");
  server.script("/s", fileServer::fault::stalled);
  // Get blocks while the answer stalls, so it runs on its own thread and leaves this one free to
  // call stop().
  std::thread client([&] {
    httplib::Client http("127.0.0.1", server.port());
    http.Get("/s");
  });
  while (server.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop above has seen the request counted, so stop() meets a request that has already
  // reached the server.
  server.stop();
  // The join returns only once Get has come back, so getting past it is the result this test is
  // after.
  client.join();
  SUCCEED();
}

}  // namespace
