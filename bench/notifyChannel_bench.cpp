// Push delivery through the notification channel: n notifications are
// queued at once at the local access server for one session, and the
// channel (one new verified TLS connection per poll) brings them to the
// "notify" channel. Reports messages per second (first queueing to last
// post) and the median and 99th-percentile time from queueing to the post,
// for 1,000 and 10,000 notifications; and the cost of one poll round with
// and without TLS session resumption.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "APNotify.h"
#include "common/tools.h"
#include "net/apNotifyClientHandler.h"
#include "net/notifyChannel.h"
#include "net/notifyConnection.h"
#include "net/notifyTestClient.h"
#include "net/serverCert.h"
#include "support/localServer.h"
#include "support/rawServiceClient.h"

namespace {

using clk = std::chrono::steady_clock;
using namespace notifytest;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double msBetween(clk::time_point a, clk::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_pushToNotifyChannel(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  setServerRootCert(readFile(std::string(IMTEST_CERT_DIR) + "/dev-ca.pem"));
  for (auto _ : state) {
    imtest::localServer server;
    if (!server.start()) {
      state.SkipWithError("the local server did not start");
      return;
    }
    server.addAccount("bob", "hunter2");
    const auto session =
        imtest::rawServiceClient(server.servicePort()).login("bob", "hunter2");
    notifyTestClient client;
    client.setText(ld_login_address, "127.0.0.1");
    client.setLocalData(ld_login_port, server.servicePort());
    client.setLocalData(ld_login_pushport, server.pushPort());
    client.setText(ld_ticket, session.ticket);
    client.setLocalData(ld_sessionid, session.sessionID);
    client.setLocalData(ld_sessiontimeout, 600);
    notifyChannel* channelPtr = nullptr;
    countingHost host(&client, &channelPtr);
    notifyChannel channel(&host);
    channelPtr = &channel;
    channel.setLastHBTime(tools::get_Startmsec());

    std::vector<clk::time_point> queued(count);
    std::vector<clk::time_point> posted(count);
    std::atomic<size_t> delivered{0};
    int64 firstID = 0;
    client.cursorNow = [&] { return channel.getNoftifyID(); };
    client.onPost = [&](const notifyPost& p) {
      const size_t i = static_cast<size_t>(p.cursor - firstID);
      if (i < count) posted[i] = clk::now();
      delivered.fetch_add(1);
    };
    if (!channel.startNotify() ||
        !waitUntil([&] { return server.hub().held(session.sessionID) == 1; })) {
      state.SkipWithError("the channel did not start");
      return;
    }
    com::yox::im::service::MessageStorageBean mb;
    mb.__set_message("benchmark");
    auto write = [mb](com::yox::im::ap::APNotifyClient& c, int64_t id) {
      c.send_notifySendMessage(id, mb);
    };
    for (size_t i = 0; i < count; ++i) {
      queued[i] = clk::now();
      const int64 id = server.hub().queue(session.sessionID, "notifySendMessage", write);
      if (i == 0) firstID = id;
    }
    waitUntil([&] { return delivered.load() >= count; }, 600000);
    channel.stopAndWait();
    if (delivered.load() < count) {
      state.SkipWithError("not every notification arrived");
      return;
    }
    std::vector<double> latency(count);
    for (size_t i = 0; i < count; ++i) latency[i] = msBetween(queued[i], posted[i]);
    const double seconds =
        msBetween(queued.front(), *std::max_element(posted.begin(), posted.end())) / 1000;
    std::sort(latency.begin(), latency.end());
    state.SetIterationTime(seconds);
    state.counters["msgs/s"] = static_cast<double>(count) / seconds;
    state.counters["median_ms"] = latency[count / 2];
    state.counters["p99_ms"] = latency[std::min(count - 1, count * 99 / 100)];
  }
  setServerRootCert("");
}

// The cost of one poll of the listening thread: a fresh TLS connection to
// the push port (a full handshake with the certificate check, or a resumed
// one), the poll and its answer, measured with and without resumption in
// the same run (argument 1: the previous connection's session resumed).
// The server answers every poll at once with the same queued notification,
// which the handler (no channel) leaves unacknowledged.
void BM_pollRound(benchmark::State& state) {
  const bool resume = state.range(0) != 0;
  setServerRootCert(readFile(std::string(IMTEST_CERT_DIR) + "/dev-ca.pem"));
  imtest::localServer server;
  if (!server.start()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  server.addAccount("bob", "hunter2");
  const auto session = imtest::rawServiceClient(server.servicePort()).login("bob", "hunter2");
  com::yox::im::service::MessageStorageBean mb;
  mb.__set_message("benchmark");
  server.hub().queue(session.sessionID, "notifySendMessage",
                     [mb](com::yox::im::ap::APNotifyClient& c, int64_t id) {
                       c.send_notifySendMessage(id, mb);
                     });
  notifyConnection conn("127.0.0.1", server.pushPort());
  conn.setTimeouts(notifyChannel::kConnectTimeoutMs, notifyChannel::kSendTimeoutMs,
                   notifyChannel::kRecvTimeoutMs);
  conn.resumeSessions(resume);
  auto handler = std::make_shared<com::yox::im::ap::apNotifyClientHandler>();
  com::yox::im::ap::APNotifyProcessor processor(handler);
  com::yox::im::ap::SendEmptyRequestReq req;
  req.__set_sessionID(session.sessionID);
  req.__set_ticket(session.ticket);
  req.__set_notifyID(0);
  int resumed = 0;
  for (auto _ : state) {
    conn.reopen();
    resumed += conn.resumed() ? 1 : 0;
    conn.poll(req);
    conn.readAnswer(processor);
  }
  conn.close();
  state.counters["polls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["resumed"] = benchmark::Counter(static_cast<double>(resumed) /
                                                 static_cast<double>(state.iterations()));
  setServerRootCert("");
}

BENCHMARK(BM_pollRound)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Repetitions(3);

BENCHMARK(BM_pushToNotifyChannel)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
