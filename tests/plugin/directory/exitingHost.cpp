// The host of the exit test, run as a process of its own:
//   exitingHost ROOT AREA LOGIN PASSWORD DELAYMS
// signs LOGIN in through the C interface of libtorvane.so (the enterprise
// plug-in loaded from "sdkplugins/" beside it), lets the synchronisation
// after the login run for DELAYMS - the plug-in stores its directory
// meanwhile - and returns from main without uninitClient, as hosts do.
// Exit code 0 after a login that answered 0, 2 otherwise.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/torvane.h"
#include "support/hostLoginRequest.h"
#include "support/quietHost.h"

namespace {

imtest::quietHost g_host;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 3;
  const int id = initClient(argv[1], &g_host);
  if (id == 0) return 2;
  imsdk::req_LoginParamBean req =
      imtest::hostLoginRequest(argv[3], argv[4], argv[2], "exiting host");
  imsdk::resp_LoginResultBean resp;
  resp.code = 12345;
  if (sendRequest(id, imsdk::logic_cmd_login, &req, sizeof(req), &resp) <= 0 || resp.code != 0)
    return 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
  return 0;
}
