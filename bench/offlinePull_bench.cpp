// The offline pull of a login: a signed-in client fetches what arrived
// while it was away from the local access server - conversations of n
// messages each - and stores it with its marks. Each round signs a fresh
// account in (not timed), queues the messages at the server, and times
// chatLogic::updateOfflineMsgs. Reports messages per second and the time
// per conversation.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/torvane.h"
#include "dbMgr/DataStore.h"
#include "logic/logicMgr.h"
#include "support/hostLoginRequest.h"
#include "support/localServer.h"

using namespace imsdk;

namespace {

const char* const kPassword = "secret";

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/impullbench.XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p != nullptr ? std::string(p) + "/" : "";
  }
  ~TempDir() {
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  std::string path;

 private:
  static int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return ::remove(p);
  }
};

// The host of the benchmark's client: it takes every answer and keeps none.
class quietHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

TempDir& root() {
  static TempDir dir;
  return dir;
}

// Signs the account in; false when the login fails. The login's
// synchronisation, where the build has one, is waited for; otherwise its
// end is marked here and the own record set, as it would.
bool signIn(IClient* client, int id, const std::string& login, int64_t user,
            const std::string& area) {
  req_LoginParamBean req =
      imtest::hostLoginRequest(login.c_str(), kPassword, area.c_str(), "pull benchmark");
  resp_LoginResultBean resp;
  if (sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp) <= 0 || resp.code != 0)
    return false;
  logicMgr* logic = getLogicMgr(client->getLogicMgr());
  for (int waited = 0; !logic->isUpdateData() && waited < 2000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (g_logicMgrotherFunc[logic_cmd_login] != nullptr) {
    for (int waited = 0; logic->isUpdateData() && waited < 60000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } else {
    logic->endUpdate(logic->state().now().signIn);
  }
  if (logic->getCacheMgr()->getMyselfID() == 0) {
    st_userBean me;
    me.info.userid = user;
    logic->getCacheMgr()->setMyself(me, 1);
  }
  return true;
}

void BM_offlinePull(benchmark::State& state) {
  const int conversations = static_cast<int>(state.range(0));
  const int perConversation = static_cast<int>(state.range(1));
  imtest::localServer server;
  if (!server.start()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  std::vector<int64_t> peers;
  for (int i = 0; i < conversations; ++i)
    peers.push_back(server.addAccount("peer" + std::to_string(i), kPassword));

  quietHost host;
  double seconds = 0;
  int64_t stored = 0;
  int round = 0;
  for (auto _ : state) {
    const std::string login = "reader" + std::to_string(++round);
    const int64_t user = server.addAccount(login, kPassword);
    const int id = initClient(root().path.c_str(), &host);
    IClient* client = id > 0 ? getClientMgr()->getClient(id) : nullptr;
    if (client == nullptr || !signIn(client, id, login, user, server.preLoginAddress())) {
      state.SkipWithError("the client did not sign in");
      if (id > 0) uninitClient(id);
      return;
    }
    server.state().with([&](imtest::serviceData& d) {
      for (int64_t peer : peers) {
        for (int m = 0; m < perConversation; ++m)
          d.addMessage(peer, user, "{\"text\":\"message " + std::to_string(m) + "\"}");
      }
    });

    chatLogic chat(client->getLogicMgr());
    const auto begin = std::chrono::steady_clock::now();
    chat.updateOfflineMsgs();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(took);
    seconds += took;

    DataMgr* data = getLogicMgr(client->getLogicMgr())->getDataMgr();
    for (int64_t peer : peers) {
      if (DataStore* s = data->create(eMessage, peer)) stored += s->count(eKeyAll, "", 0);
    }
    uninitClient(id);
  }
  const double expected = static_cast<double>(conversations) * perConversation * round;
  if (stored != static_cast<int64_t>(expected))
    state.SkipWithError("not every message was stored");
  state.counters["msgs_per_s"] = benchmark::Counter(expected / seconds);
  state.counters["ms_per_conversation"] =
      benchmark::Counter(seconds * 1000.0 / (static_cast<double>(conversations) * round));
}

// One page call of the pull (30 messages) on the same connection, to tell
// the network's share of the pull from the store's.
void BM_pageCall(benchmark::State& state) {
  imtest::localServer server;
  if (!server.start()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  const int64_t peer = server.addAccount("peer", kPassword);
  const int64_t user = server.addAccount("reader", kPassword);
  server.state().with([&](imtest::serviceData& d) {
    for (int m = 0; m < 30; ++m) d.addMessage(peer, user, "{\"text\":\"m\"}");
  });
  quietHost host;
  const int id = initClient(root().path.c_str(), &host);
  IClient* client = id > 0 ? getClientMgr()->getClient(id) : nullptr;
  if (client == nullptr || !signIn(client, id, "reader", user, server.preLoginAddress())) {
    state.SkipWithError("the client did not sign in");
    if (id > 0) uninitClient(id);
    return;
  }
  chatLogic chat(client->getLogicMgr());
  for (auto _ : state) {
    com::yox::im::ap::MessageStorageResult page;
    benchmark::DoNotOptimize(chat.getMsgsFromNet(peer, 0, -30, page));
  }
  uninitClient(id);
}

BENCHMARK(BM_pageCall)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_offlinePull)
    ->Args({200, 100})
    ->Args({20, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
