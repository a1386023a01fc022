// The host of the exit cases of the stop tests, run as a process of its
// own:
//   stopHost ROOT AREA LOGIN PASSWORD SIGNIN
// With SIGNIN "yes" it signs LOGIN in at AREA through the C interface and
// waits for its push channel; then it writes "ready" on descriptor 3 and
// runs the test's lines from its standard input, one at a time, each
// answered with a line:
//   call ID        posts a lookup of user ID                 ("posted")
//   login AREA     posts a login of LOGIN at AREA             ("posted")
//   download URL PATH  posts a download of URL into PATH      ("posted")
//   upload PATH    writes a file at PATH, posts its upload    ("posted")
//   pause          the "notify" worker stands still           ("paused")
//   resume         it goes on                                 ("resumed")
//   hold           the callback holds every delivery          ("held")
//   letgo          it lets them go                            ("let go")
//   stall NAME N   lookups of NAME stall once N more passed   ("stalling")
//                  (stalledLookup)
//   stalled?       waits until a lookup stalls     ("stalled", "not stalled")
//   advance MS     moves the engine's clock on                ("advanced")
//   exit           main returns, without uninitClient: the process's exit
//                  stops the client
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IClientMgr.h"
#include "core/dispatchMgr.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "support/childHost.h"
#include "support/hostFileRequest.h"
#include "support/hostLoginRequest.h"
#include "support/stalledLookup.h"

namespace {

using namespace imsdk;

using imtest::say;

class host : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (imtest::pushChannelUp(cmd, record)) polling = true;
    std::unique_lock<std::mutex> guard(m_lock);
    m_letGo.wait(guard, [this] { return !m_held; });
    return 0;
  }
  void hold(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_held = on;
    m_letGo.notify_all();
  }
  std::atomic<bool> polling{false};

 private:
  std::mutex m_lock;
  std::condition_variable m_letGo;
  bool m_held = false;
};

host g_host;

void pauseNotify(int id, bool on) {
  auto* client = static_cast<sdkClient*>(getClientMgr()->getClient(id));
  if (client == nullptr) return;
  dispatchMgr* d = client->dispatcher();
  d->pauseChannel(d->regMsgchannle("notify", nullptr, nullptr, 0), on);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    say("usage: stopHost ROOT AREA LOGIN PASSWORD SIGNIN");
    return 2;
  }
  const int id = initClient(argv[1], &g_host);
  if (id <= 0) {
    say("no client");
    return 3;
  }
  req_LoginParamBean login = imtest::hostLoginRequest(argv[3], argv[4], argv[2], "stop host");
  if (std::string(argv[5]) == "yes") {
    resp_LoginResultBean resp;
    if (sendRequest(id, logic_cmd_login, &login, sizeof(login), &resp) <= 0 ||
        resp.code != 0) {
      say("login failed: " + std::to_string(resp.code));
      return 4;
    }
    for (int waited = 0; !g_host.polling.load(); waited += 10) {
      if (waited > 60000) {
        say("no push channel");
        return 5;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  say("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("call ", 0) == 0) {
      req_getUserFromID req;
      req.localID = 7;
      req.userid = std::atoll(line.c_str() + 5);
      sendRequest(id, logic_cmd_getUser, &req, sizeof(req), nullptr);
      say("posted");
    } else if (line.rfind("login ", 0) == 0) {
      login.localID = 8;
      login.area = line.substr(6);
      sendRequest(id, logic_cmd_login, &login, sizeof(login), nullptr);
      say("posted");
    } else if (line.rfind("download ", 0) == 0) {
      std::istringstream words(line.substr(9));
      std::string url;
      std::string path;
      words >> url >> path;
      req_downloadFile req = imtest::hostDownloadRequest(9, url, path);
      sendRequest(id, logic_cmd_downloadFile, &req, sizeof(req), nullptr);
      say("posted");
    } else if (line.rfind("upload ", 0) == 0) {
      const std::string path = line.substr(7);
      std::ofstream(path) << "upload";
      req_sendFiles req = imtest::hostUploadRequest(10, path);
      sendRequest(id, logic_cmd_sendFiles, &req, sizeof(req), nullptr);
      say("posted");
    } else if (line.rfind("stall ", 0) == 0) {
      std::istringstream words(line.substr(6));
      std::string name;
      int passing = 0;
      words >> name >> passing;
      imtest::stalledLookup::stall(name, passing);
      say("stalling");
    } else if (line == "stalled?") {
      int waited = 0;
      for (; imtest::stalledLookup::stalled() == 0 && waited < 60000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      say(imtest::stalledLookup::stalled() > 0 ? "stalled" : "not stalled");
    } else if (line.rfind("advance ", 0) == 0) {
      clockOffset::advance(std::atoll(line.c_str() + 8));
      say("advanced");
    } else if (line == "pause" || line == "resume") {
      pauseNotify(id, line == "pause");
      say(line == "pause" ? "paused" : "resumed");
    } else if (line == "hold" || line == "letgo") {
      g_host.hold(line == "hold");
      say(line == "hold" ? "held" : "let go");
    } else if (line == "exit") {
      return 0;
    }
  }
  return 6;
}
