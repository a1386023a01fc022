// A host of the enterprise plug-in's directory, built like any host against
// the installed package (the installed_plugin_host test builds it with the
// README's compile lines): the plug-in's records come with the package, in
// its headers and libtorvane_records.a. alice signs in at the local access
// server and asks the plug-in for her enterprise's visible organisation
// (11015) synchronously, into the plug-in's own answer record, and stops.
// Exits 0 when the plug-in answered that record.
//
//   installedHost PRELOGIN_ADDRESS ROOT_FOLDER/
#include <cstdio>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "plugin/recEnt.h"
#include "plugin/zujCmd.h"

using namespace imsdk;

namespace {

class quietHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

// The answer's code when the plug-in answered it, not the engine's boundary
// (a record of the wrong type, a missing record, a wait that timed out).
bool answeredByThePlugin(int posted, const _sdkrespcmd_base& answer, long long localID) {
  return posted > 0 && answer.localID == localID && answer.code != err_sdk_erroCmd &&
         answer.code != err_sdk_param && answer.code != err_net;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s PRELOGIN_ADDRESS ROOT/\n", argv[0]), 2;
  quietHost host;
  const int id = initClient(argv[2], &host);
  if (id == 0) return std::printf("no client\n"), 1;
  int errorsOnly = 1 << 4;
  setConfig(id, cfg_setLogFlag, &errorsOnly);

  req_LoginParamBean login;
  login.localID = 1;
  login.user = "alice";
  login.pwd = "secret";
  login.area = argv[1];
  resp_LoginResultBean signedIn;
  bool ok = sendRequest(id, logic_cmd_login, &login, sizeof(login), &signedIn) > 0 &&
            signedIn.code == 0;
  std::printf("login: code %d\n", signedIn.code);

  imsdkzuj::req_getVisibleOrgUsers browse;
  browse.localID = 2;
  browse.orgID = 0;
  imsdkzuj::resp_getOrgUserAndChildNodes org;
  const int posted =
      sendRequest(id, imsdkzuj::zuj_cmd_getVisibleOrgUsers, &browse, sizeof(browse), &org);
  std::printf("11015: posted %d, code 0x%08X, localID %lld, %zu organisations, %zu users\n",
              posted, static_cast<unsigned>(org.code), static_cast<long long>(org.localID),
              org.vtOrgInfo.size(), org.vtEntUser.size());
  ok = ok && answeredByThePlugin(posted, org, browse.localID);

  sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr);
  uninitClient(id);
  std::printf("%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}
