// The whole-session host of libtorvane.so: a session of two users against
// the local access server from start to end, through the public interface
// only (the C functions of core/torvane.h, the command numbers and the
// request and response records of cmd/).
//
//   whole_session_host SERVER_PROGRAM
//
// It starts the server program (im_local_server, which seeds alice and bob),
// runs the pre-login and the login of alice and shows what the
// synchronisation delivers (contacts, groups, recent conversations), signs
// bob in with a second client, sends a message from alice to bob and one
// from bob to alice (which reaches alice through the push), uploads a file
// and downloads it again with the progress events, signs both out, frees
// the clients and stops the server. Each line of its transcript is what the
// host did ("->") or what reached a callback ("<-"). Every wait is bounded;
// the exit status is 0 only when every step succeeded.
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"
#include "serverProcess.h"
#include "sessionUser.h"

using namespace imsdk;

namespace {

const int kWaitMs = 20000;                 // the bound of every wait
const unsigned kWholeRunSec = 80;          // the bound of the whole run
const char kPassword[] = "secret";         // the server's default for its accounts
const size_t kFileBytes = 1 << 20;         // the file that goes up and down again
const char kFileRate[] = "524288";         // bytes a second: long enough for progress
const char kServerTimeLimitSec[] = "120";  // the server ends by itself after that

// What the host knows of the server and the accounts.
struct world {
  std::string root;      // the clients' root folder, ending in "/"
  std::string preLogin;  // "127.0.0.1:PORT"
  long long alice = 0;
  long long bob = 0;
};

// Prints what failed; false, for returning at once.
bool failed(const std::string& what) {
  sessionUser::note("FAILED: " + what);
  return false;
}

long long accountId(const serverProcess& server, const std::string& login) {
  return std::atoll(server.account(login).c_str());
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void removeTree(const std::string& path) {
  nftw(
      path.c_str(), [](const char* f, const struct stat*, int, FTW*) { return remove(f); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

// ---- the steps -----------------------------------------------------------------------

// The pre-login alone: the host asks which servers the area names.
bool preLogin(sessionUser& host, const world& w) {
  host.say("->", "pre-login at " + w.preLogin);
  st_loginExData data;
  data.area = w.preLogin;
  if (getConfig(host.id(), cfg_loginExData, &data) != 1) return failed("the pre-login");
  nlohmann::json doc = nlohmann::json::parse(data.oriJson, nullptr, false);
  nlohmann::json servers = doc.is_object() ? doc.value("Serverhost", nlohmann::json::object())
                                           : nlohmann::json::object();
  host.say("<-", "pre-login answered: service \"" + data.ImName + "\", login port " +
                     servers.value("LoginPort", std::string("?")) + ", push port " +
                     servers.value("PushPort", std::string("?")));
  return true;
}

bool login(sessionUser& host, const world& w, long long localID) {
  req_LoginParamBean req;
  req.localID = localID;
  req.userType = 0;
  req.device_type = 1;
  req.user = host.name();
  req.pwd = kPassword;
  req.area = w.preLogin;
  req.version = "1.0.0";
  req.mac = "02:00:00:00:00:01";
  req.device_info = "example host";
  req.net_type = "wifi";
  req.local = "zh_CN";
  if (!host.post(logic_cmd_login, &req, sizeof(req), "login as " + host.name())) return false;
  hostEvent answer;
  if (!host.waitAnswer(logic_cmd_login, localID, kWaitMs, &answer))
    return failed("no login answer for " + host.name());
  return answer.code == 0 || failed("the login of " + host.name());
}

// Waits for a delivery that matches; says what did not arrive.
bool expect(sessionUser& host, const std::function<bool(const hostEvent&)>& match,
            const std::string& missing) {
  return host.waitFor(match, kWaitMs) || failed(host.name() + " received no " + missing);
}

// Waits for a delivery of cmd that names id.
bool waitNaming(sessionUser& host, unsigned short cmd, long long id, const std::string& what) {
  return expect(
      host,
      [&](const hostEvent& e) {
        return e.cmd == cmd && std::find(e.ids.begin(), e.ids.end(), id) != e.ids.end();
      },
      what);
}

// The synchronisation after the login: the contact and the shared group
// reach the callback, and the push channel comes up at its end.
bool synced(sessionUser& host, long long contact) {
  return waitNaming(host, logic_cmd_buddylist, contact, "contact list") &&
         expect(
             host,
             [](const hostEvent& e) { return e.cmd == logic_cmd_getGroups && !e.ids.empty(); },
             "groups") &&
         expect(
             host,
             [](const hostEvent& e) { return e.cmd == logic_cmd_netNotifyer && e.state == 0; },
             "report of its push channel coming up");
}

// What arrived while the user was away, and the recent conversations as
// the synchronisation left them (those pushed at the login are the ones
// stored on the device: none on a first login).
bool conversations(sessionUser& host, long long contact) {
  return waitNaming(host, logic_cmd_unReadmsgList, contact, "unread messages") &&
         host.post(logic_cmd_reContactList, nullptr, 0, "ask for the recent conversations") &&
         waitNaming(host, logic_cmd_reContactList, contact, "recent conversations");
}

// from sends text to to; to receives it through the push.
bool message(sessionUser& from, sessionUser& to, long long toId, long long fromId,
             const std::string& text, long long localID) {
  req_sendMessage req;
  req.localID = localID;
  req.targetID = toId;
  req.message = text;
  req.messageType = MSG_TEXT;
  if (!from.post(logic_cmd_sendMessage, &req, sizeof(req),
                 "message to " + to.name() + ": \"" + text + "\""))
    return false;
  hostEvent answer;
  if (!from.waitAnswer(logic_cmd_sendMessage, localID, kWaitMs, &answer) || answer.code != 0)
    return failed("the message of " + from.name() + " was not accepted");
  return expect(
      to,
      [&](const hostEvent& e) {
        return e.cmd == logic_cmd_msgStore && e.from == fromId && e.text == text;
      },
      "pushed message \"" + text + "\"");
}

// Waits for a transfer's answer; at least one progress event must precede it.
bool transferred(sessionUser& host, unsigned short cmd, long long localID, hostEvent& answer,
                 const std::string& what) {
  if (!host.waitAnswer(cmd, localID, kWaitMs, &answer) || answer.code != 0)
    return failed("the " + what + " was not answered, or not with code 0");
  bool progressed = host.waitFor(
      [&](const hostEvent& e) { return e.cmd == logic_cmd_progress && e.localID == localID; },
      0);
  return progressed || failed("no progress event of the " + what);
}

// Uploads a file to the conversation with bob and downloads it again from
// the address the upload answered.
bool fileRoundTrip(sessionUser& host, const world& w) {
  const std::string source = w.root + "demo-file.bin", back = w.root + "demo-file.back";
  std::string bytes(kFileBytes, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(source, std::ios::binary) << bytes;

  req_sendFiles up;
  up.localID = 31;
  up.targetID = w.bob;
  st_sendFile file;
  file.fileSign = 1;
  file.localPath = source;
  up._vt.push_back(file);
  if (!host.post(logic_cmd_sendFiles, &up, sizeof(up),
                 "upload demo-file.bin (" + std::to_string(kFileBytes) +
                     " bytes) for the conversation with bob, localID " +
                     std::to_string(up.localID)))
    return false;
  hostEvent uploaded;
  if (!transferred(host, logic_cmd_sendFiles, up.localID, uploaded, "upload")) return false;
  if (uploaded.text.empty()) return failed("the upload named no address");

  req_downloadFile down;
  down.localID = 32;
  down.remotePath = uploaded.text;
  down.localPath = back;
  if (!host.post(logic_cmd_downloadFile, &down, sizeof(down),
                 "download it again, localID " + std::to_string(down.localID)))
    return false;
  hostEvent downloaded;
  if (!transferred(host, logic_cmd_downloadFile, down.localID, downloaded, "download"))
    return false;
  if (readAll(back) != bytes) return failed("the downloaded file differs");
  sessionUser::note("host: the downloaded file equals the uploaded one");
  return true;
}

bool logout(sessionUser& host) {
  if (!host.post(logic_cmd_logout, nullptr, 0, "logout")) return false;
  hostEvent answer;
  if (!host.waitAnswer(logic_cmd_logout, 0, kWaitMs, &answer))
    return failed("no logout answer");
  return answer.code == 0 || failed("the logout of " + host.name());
}

bool session(const world& w) {
  sessionUser alice("alice"), bob("bob");
  if (!alice.start(w.root) || !bob.start(w.root)) return failed("initClient");
  sessionUser::note("host: clients " + std::to_string(alice.id()) + " (alice) and " +
                    std::to_string(bob.id()) + " (bob) started");
  bool ok = preLogin(alice, w) && login(alice, w, 1) && synced(alice, w.bob) &&
            conversations(alice, w.bob) && login(bob, w, 2) && synced(bob, w.alice) &&
            message(alice, bob, w.bob, w.alice, "hi bob, alice here", 11) &&
            message(bob, alice, w.alice, w.bob, "hello alice, bob here", 12) &&
            fileRoundTrip(alice, w) && logout(alice) && logout(bob);
  alice.free();
  bob.free();
  sessionUser::note("host: clients freed");
  return ok;
}

bool run(const std::string& serverProgram, world& w) {
  serverProcess server;
  sessionUser::note("host: starting " + serverProgram);
  if (!server.start(serverProgram,
                    {"--time-limit", kServerTimeLimitSec, "--file-rate", kFileRate}, kWaitMs))
    return failed("the server did not become ready");
  w.preLogin = server.value("prelogin");
  w.alice = accountId(server, "alice");
  w.bob = accountId(server, "bob");
  sessionUser::note("host: server ready, pre-login at " + w.preLogin + ", alice is " +
                    std::to_string(w.alice) + ", bob is " + std::to_string(w.bob));
  if (w.preLogin.empty() || w.alice == 0 || w.bob == 0)
    return failed("the server named no pre-login address or accounts");
  bool ok = session(w);
  if (!server.stop(kWaitMs)) return failed("the server did not stop cleanly");
  sessionUser::note("host: server stopped");
  return ok;
}

// SIGALRM: the run took too long. Only async-signal-safe calls here.
void timedOut(int) {
  const char text[] = "FAILED: the demo did not finish in time\n";
  ssize_t written = write(STDOUT_FILENO, text, sizeof(text) - 1);
  (void)written;
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SERVER_PROGRAM (the path of im_local_server)\n", argv[0]);
    return 2;
  }
  // A hang anywhere ends the run (and the server, which follows its parent).
  signal(SIGALRM, timedOut);
  alarm(kWholeRunSec);
  char folder[] = "/tmp/torvane_demo_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  world w;
  w.root = std::string(folder) + "/";
  const bool ok = run(argv[1], w);
  if (ok) {
    removeTree(folder);
    sessionUser::note("demo passed");
  } else {
    sessionUser::note(std::string("demo failed; the clients' files and logs are in ") +
                      folder);
  }
  return ok ? 0 : 1;
}
