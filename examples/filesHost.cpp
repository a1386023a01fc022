// A host's file transfers over libtorvane.so: alice (an account of the local
// access server, password "secret") signs in, uploads a file (command 37),
// takes its address from the answer's JSON, downloads it from there again
// (command 118), compares the two and logs out. Each transfer's progress
// events and its answer are printed as they arrive.
//
//   files_host PRELOGIN_ADDRESS ROOT_FOLDER/
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recFile.h"
#include "core/torvane.h"

using namespace imsdk;

// What the host keeps of an event: the record is lent for the call only.
struct Event {
  unsigned short cmd;
  long long localID;
  int code;
  int progress;      // event 0: the transfer's share, 0 to 100
  std::string json;  // event 37: the first file's description
};

class Host : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    auto* answer = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
    if (answer == nullptr) return 0;
    Event event{cmd, answer->localID, answer->code, 0, ""};
    if (cmd == logic_cmd_progress) {
      event.progress = static_cast<resp_Progress*>(answer)->progess;
      std::printf("<- progress of %lld: %d%%\n", event.localID, event.progress);
    }
    if (cmd == logic_cmd_sendFiles && !static_cast<resp_sendFiles*>(answer)->jsonVt.empty())
      event.json = static_cast<resp_sendFiles*>(answer)->jsonVt.front();
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
    arrived.notify_all();
    return 0;
  }

  // Waits (60 s at most) for the event cmd under localID and copies it out.
  bool waitFor(unsigned short cmd, long long localID, Event* found) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(60), [&] {
      for (const Event& event : events) {
        if (event.cmd != cmd || event.localID != localID) continue;
        *found = event;
        return true;
      }
      return false;
    });
  }

  // How many progress events of localID arrived before its answer cmd.
  int progressBefore(unsigned short cmd, long long localID) {
    std::lock_guard<std::mutex> guard(lock);
    int count = 0;
    for (const Event& event : events) {
      if (event.localID != localID) continue;
      if (event.cmd == cmd) break;
      count += event.cmd == logic_cmd_progress;
    }
    return count;
  }

  int id = 0;

 private:
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Event> events;
};

std::string readAll(const std::string& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

// Uploads the file at path; the address it can be downloaded from, or "".
std::string upload(Host& host, long long target, const std::string& path) {
  req_sendFiles up;
  up.localID = 31;       // names the progress events and the answer
  up.targetID = target;  // the conversation: a user's or group's id
  st_sendFile file;
  file.fileSign = 1;  // the host's mark for this file
  file.localPath = path;
  up._vt.push_back(file);  // one JSON text per file in the answer
  Event answer;
  if (sendRequest(host.id, logic_cmd_sendFiles, &up, sizeof(up), nullptr) <= 0 ||
      !host.waitFor(logic_cmd_sendFiles, up.localID, &answer) || answer.code != 0)
    return "";
  std::printf("<- upload answered: %s\n", answer.json.c_str());
  nlohmann::json described = nlohmann::json::parse(answer.json, nullptr, false);
  if (!described.contains("files") || described["files"].empty()) return "";
  return described["files"][0].value("url", "");
}

// Downloads the file at url to path.
bool download(Host& host, const std::string& url, const std::string& path) {
  req_downloadFile down;
  down.localID = 32;
  down.remotePath = url;  // as the upload's answer named it
  down.localPath = path;
  Event answer;
  return sendRequest(host.id, logic_cmd_downloadFile, &down, sizeof(down), nullptr) > 0 &&
         host.waitFor(logic_cmd_downloadFile, down.localID, &answer) && answer.code == 0;
}

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s PRELOGIN_ADDRESS ROOT/\n", argv[0]), 2;
  const std::string root = argv[2];
  Host host;
  host.id = initClient(root.c_str(), &host);
  int errorsOnly = 1 << 4;
  setConfig(host.id, cfg_setLogFlag, &errorsOnly);

  req_LoginParamBean login;
  login.localID = 1;
  login.user = "alice";
  login.pwd = "secret";
  login.area = argv[1];
  resp_LoginResultBean signedIn;
  Event channelUp;  // event 109 comes when the synchronisation is done
  bool ok = host.id != 0 &&
            sendRequest(host.id, logic_cmd_login, &login, sizeof(login), &signedIn) > 0 &&
            signedIn.code == 0 && host.waitFor(logic_cmd_netNotifyer, 0, &channelUp);

  std::string bytes(1 << 20, '\0');  // 1 MiB: long enough for progress events
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(root + "file.bin", std::ios::binary) << bytes;
  std::string url = ok ? upload(host, signedIn.userid, root + "file.bin") : "";
  ok = !url.empty() && download(host, url, root + "file.back") &&
       readAll(root + "file.back") == bytes &&
       host.progressBefore(logic_cmd_sendFiles, 31) > 0 &&
       host.progressBefore(logic_cmd_downloadFile, 32) > 0;

  Event loggedOut;
  ok = ok && sendRequest(host.id, logic_cmd_logout, nullptr, 0, nullptr) > 0 &&
       host.waitFor(logic_cmd_logout, 0, &loggedOut);
  uninitClient(host.id);
  std::printf("%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}
