// Soak: five clients, each signed in and driven by several threads that
// send commands synchronously and asynchronously while the server pushes
// notifications to every session. Nothing crashes, every command is
// answered, and the process's threads and memory stay within a bound of
// what they were once the load was running. IM_SOAK_SECONDS sets the
// length (default 30 s).
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "authLogic/loginWorld.h"
#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "core/IClient.h"
#include "core/IlogSink.h"
#include "core/torvane.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kClients = 5;
const int kThreadsPerClient = 4;

int soakSeconds() {
  const char* text = std::getenv("IM_SOAK_SECONDS");
  int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 30;
}

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

// Resident memory in kB.
long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The clients' log lines go nowhere: a long run keeps nothing of them.
class quietLog : public imsdk::IlogSink {
 public:
  int onloglog(imsdk::enlogLvl, const char*) override { return 1; }
};

// One thread's load on one client: commands alternately synchronous and
// posted; the posted ones are counted to match the answers.
void drive(loginFlow& f, int thread, std::atomic<bool>& stop, long& posted,
           std::atomic<long>& syncAnswers) {
  long long next = (static_cast<long long>(thread) + 1) * 10000000;
  while (!stop.load()) {
    req_setOLtype req;
    req.localID = ++next;
    req.type = 1;
    if (next % 2 == 0) {
      resp_commonResult resp;
      if (sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), &resp) > 0 &&
          resp.localID == req.localID)
        syncAnswers++;
    } else if (sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), nullptr) > 0) {
      posted++;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(Soak, ClientsUnderLoadWithPushesStayBoundedAndAnswerEverything) {
  std::vector<std::unique_ptr<loginFlow>> flows;
  for (int i = 0; i < kClients; i++) {
    flows.push_back(std::make_unique<loginFlow>());
    ASSERT_EQ(flows.back()->login(1).code, 0);
  }
  quietLog quiet;
  for (auto& f : flows) {
    f->host.countOnly();
    f->client->setLogSink(&quiet);
  }

  std::atomic<bool> stop{false};
  std::atomic<long> syncAnswers{0};
  std::vector<long> posted(kClients * kThreadsPerClient, 0);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; c++) {
    for (int t = 0; t < kThreadsPerClient; t++) {
      int slot = c * kThreadsPerClient + t;
      threads.emplace_back(
          [&, c, slot] { drive(*flows[c], slot, stop, posted[slot], syncAnswers); });
    }
  }
  // The server pushes a contact's presence to every session.
  std::thread pusher([&] {
    while (!stop.load()) {
      for (auto& f : flows) {
        com::yox::im::ap::PresentBean bean;
        bean.__set_userID(f->user + 1000000);
        bean.__set_deviceType(2);
        bean.__set_flag(1);
        worldServer().push(f->user, "notifyPresent",
                           &com::yox::im::ap::APNotifyClient::send_notifyPresent, bean);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  const int seconds = soakSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds > 10 ? 5 : 1));
  const size_t threadsWarm = threadCount();
  const long memoryWarm = residentKb();
  size_t threadsMax = threadsWarm;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    threadsMax = std::max(threadsMax, threadCount());
  }
  const long memoryEnd = residentKb();
  stop.store(true);
  for (std::thread& t : threads) t.join();
  pusher.join();

  // Every posted command is answered once: as many answers as posts (the
  // login's answer was synchronous and reached no callback).
  for (int c = 0; c < kClients; c++) {
    loginFlow& f = *flows[c];
    long expected = 0;
    for (int t = 0; t < kThreadsPerClient; t++) expected += posted[c * kThreadsPerClient + t];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<long>(f.host.count(logic_cmd_setOLtype)) < expected &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(static_cast<long>(f.host.count(logic_cmd_setOLtype)), expected)
        << "client " << c;
  }
  EXPECT_GT(syncAnswers.load(), 0);
  // No thread per command or per push, no memory growing with the load.
  EXPECT_LE(threadsMax, threadsWarm + 4);
  EXPECT_LE(memoryEnd - memoryWarm, 64 * 1024) << "kB grown under load";
}

}  // namespace
}  // namespace logintest
