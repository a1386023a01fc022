// Remote-call cost of the request channel: getServerTime on loopback over a
// kept-alive, verified TLS connection, through the engine's channel (lock,
// open check, call with its failure handling) and, against the same server
// in the same run, through a plain libthrift client (TSSLSocket, buffered
// transport, THttpClient, TBinaryProtocol) trusting the same authority.
// Compare the time per call (or calls/s) of the two.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>

#include "APService.h"
#include "core/CLockHelper.h"
#include "net/reqChannel.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"

namespace {

using com::yox::im::ap::APServiceClient;
using com::yox::im::ap::CommonDataResult;
using imtest::loopbackTlsServer;

loopbackTlsServer& server() {
  static loopbackTlsServer s(loopbackTlsServer::certPath("server.pem"),
                             loopbackTlsServer::certPath("server.key"));
  return s;
}

void countCalls(benchmark::State& state) {
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_engineChannel(benchmark::State& state) {
  imsdk::setServerRootCert(
      loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  imsdk::reqChannel ch(nullptr);
  {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    ch.setServer("127.0.0.1", server().port());
  }
  CommonDataResult r;
  for (auto _ : state) {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    if (ch.call([&r](APServiceClient& c) { c.getServerTime(r); }) !=
        imsdk::reqChannel::call_ok) {
      state.SkipWithError("call failed");
      break;
    }
  }
  countCalls(state);
}

void BM_plainLibthrift(benchmark::State& state) {
  using namespace apache::thrift::transport;
  TSSLSocketFactory factory(SSLTLS);
  factory.loadTrustedCertificates(loopbackTlsServer::certPath("dev-ca.pem").c_str());
  factory.authenticate(true);
  std::shared_ptr<TSSLSocket> socket = factory.createSocket("127.0.0.1", server().port());
  auto buffered = std::make_shared<TBufferedTransport>(socket, 8196, 8196);
  auto http = std::make_shared<THttpClient>(buffered, "127.0.0.1", "/");
  APServiceClient client(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(http));
  http->open();
  CommonDataResult r;
  for (auto _ : state) {
    client.getServerTime(r);
  }
  http->close();
  countCalls(state);
}

BENCHMARK(BM_engineChannel)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plainLibthrift)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_engineChannel)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plainLibthrift)->UseRealTime()->MinTime(2.0);

}  // namespace
