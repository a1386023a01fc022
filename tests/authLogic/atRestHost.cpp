// The host of the at-rest tests, run as a process of its own against
// libtorvane.so and the enterprise plug-in beside it:
//   atRestHost ROOT AREA LOGIN PASSWORD PEER UMASK
// Under the umask UMASK (octal) it makes a client of ROOT, stores a
// remembered login and a proxy (setConfig), signs LOGIN in at AREA, sends
// the user PEER a text, signs out and frees the client. It writes "done" on
// descriptor 3 when every step went through, else the step that did not
// and its code, and ends with a status above 0.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"
#include "support/childHost.h"
#include "support/hostLoginRequest.h"

namespace {

using namespace imsdk;

using imtest::say;

int failed(const std::string& step, long long code) {
  say(step + " " + std::to_string(code));
  return 4;
}

// Knows when the push channel is up: the session's synchronisation, which
// writes the user's files, is done then.
class host : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (imtest::pushChannelUp(cmd, record)) polling = true;
    return 0;
  }
  std::atomic<bool> polling{false};
};

host g_host;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    say("usage: atRestHost ROOT AREA LOGIN PASSWORD PEER UMASK");
    return 2;
  }
  umask(static_cast<mode_t>(std::strtol(argv[6], nullptr, 8)));
  const int id = initClient(argv[1], &g_host);
  if (id <= 0) return failed("initClient", id);

  st_LoginInfoBean remembered;
  remembered.userid = 1;
  remembered.account = argv[3];
  remembered.pwd = argv[4];
  remembered.time = 1;
  st_netProxy proxy;
  proxy.addr = "127.0.0.1";
  proxy.port = 3128;
  proxy.user = "proxy user";
  proxy.pw = "proxy password";
  if (setConfig(id, cfg_lastLogininfo, &remembered) != 1) return failed("remembered login", 0);
  if (setConfig(id, cfg_netproxy, &proxy) != 1) return failed("proxy", 0);

  req_LoginParamBean login =
      imtest::hostLoginRequest(argv[3], argv[4], argv[2], "at-rest host");
  resp_LoginResultBean signedIn;
  if (sendRequest(id, logic_cmd_login, &login, sizeof(login), &signedIn) <= 0 ||
      signedIn.code != 0)
    return failed("login", signedIn.code);
  for (int waited = 0; !g_host.polling.load(); waited += 10) {
    if (waited > 60000) return failed("push channel", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  req_sendMessage text;
  text.localID = 2;
  text.targetID = std::atoll(argv[5]);
  text.message = "at rest";
  text.messageType = MSG_TEXT;
  resp_sendMessage sent;
  if (sendRequest(id, logic_cmd_sendMessage, &text, sizeof(text), &sent) <= 0 ||
      sent.code != 0)
    return failed("text", sent.code);

  resp_commonResult out;
  if (sendRequest(id, logic_cmd_logout, nullptr, 0, &out) <= 0 || out.code != 0)
    return failed("logout", out.code);
  uninitClient(id);
  say("done");
  return 0;
}
