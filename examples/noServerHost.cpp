// The no-server host of libtorvane.so: creates a client in a
// temporary root folder, reads and sets configuration items, sends one
// command synchronously and one asynchronously, sends one command of the
// enterprise plug-in (loaded from "sdkplugins/" beside this program)
// synchronously, encrypts and decrypts a file, and frees the client.
// Everything it uses is public: the C functions of core/torvane.h, the
// command numbers and the request and response records of the engine and
// of the plug-in.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "core/torvane.h"
#include "plugin/recTask.h"
#include "plugin/zujCmd.h"

namespace {

// Prints what reaches the callback and lets main wait for it.
class PrintingCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int len) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (record != nullptr) {
      auto* resp =
          static_cast<imsdk::_sdkrespcmd_base*>(static_cast<imsdk::_sdkcmd_base*>(record));
      printf("callback: command %u, %d bytes, code 0x%08X, localID %lld\n", cmd, len,
             static_cast<unsigned>(resp->code), static_cast<long long>(resp->localID));
    } else {
      printf("callback: command %u without record\n", cmd);
    }
    m_seen++;
    m_changed.notify_all();
    return 0;
  }

  bool waitFor(int count, int ms) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms),
                              [&] { return m_seen >= count; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_seen = 0;
};

bool writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

void removeTree(const std::string& path) {
  nftw(
      path.c_str(), [](const char* f, const struct stat*, int, FTW*) { return remove(f); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

int run(const std::string& root) {
  PrintingCallback callback;
  int id = initClient(root.c_str(), &callback);
  if (id == 0) {
    fprintf(stderr, "initClient failed\n");
    return 1;
  }
  printf("client %d started in %s\n", id, root.c_str());

  std::string rootPath;
  int got = getConfig(id, cfg_rootpath, &rootPath);
  printf("getConfig(cfg_rootpath) = %d: %s\n", got, rootPath.c_str());
  int errorsOnly = 1 << 4;  // keep the engine's console output short
  printf("setConfig(cfg_setLogFlag, errors only) = %d\n",
         setConfig(id, cfg_setLogFlag, &errorsOnly));

  // Synchronously: the result record is filled before the call returns.
  imsdk::_sdkcmd_base ruleRequest;
  ruleRequest.localID = 1;
  imsdk::resp_pwRuleResult rule;
  int posted =
      sendRequest(id, imsdk::logic_cmd_getPwRule, &ruleRequest, sizeof(ruleRequest), &rule);
  printf("sync getPwRule: posted %d, code 0x%08X, localID %lld\n", posted,
         static_cast<unsigned>(static_cast<imsdk::_sdkrespcmd_base&>(rule).code),
         static_cast<long long>(rule.localID));

  // Asynchronously: the response reaches the callback.
  imsdk::req_LoginParamBean login;
  login.localID = 2;
  login.user = "demo";
  login.pwd = "demo-password";
  posted = sendRequest(id, imsdk::logic_cmd_login, &login, sizeof(login), nullptr);
  printf("async login: posted %d\n", posted);
  if (!callback.waitFor(1, 5000)) printf("no response within 5 s\n");

  // A plug-in command, answered by the plug-in through the same channels.
  imsdkzuj::req_roomCom roomRequest;
  roomRequest.localID = 3;
  roomRequest.roomID = 1;
  imsdkzuj::resp_getAllRooms room;
  posted =
      sendRequest(id, imsdkzuj::zuj_cmd_getRoom, &roomRequest, sizeof(roomRequest), &room);
  printf("sync plug-in getRoom: posted %d, code 0x%08X, localID %lld, %zu rooms\n", posted,
         static_cast<unsigned>(room.code), static_cast<long long>(room.localID),
         room.vtRoom.size());

  std::string plain = root + "plain.txt", sealed = root + "sealed.bin",
              back = root + "back.txt";
  writeFile(plain, "a file for the demo\n");
  int sealedOk = encryptFile("demo-key", plain.c_str(), sealed.c_str());
  int backOk = decryptFile("demo-key", sealed.c_str(), back.c_str());
  printf("encryptFile = %d, decryptFile = %d\n", sealedOk, backOk);
  char text[64] = {0};
  long long len = sizeof(text) - 1;
  if (decryptFileToMemory("demo-key", sealed.c_str(), text, &len) == 1)
    printf("decryptFileToMemory: %lld bytes: %s", len, text);

  uninitClient(id);
  printf("client %d freed\n", id);
  return 0;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/no_server_host_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  std::string root = std::string(tmpl) + "/";
  int rc = run(root);
  removeTree(tmpl);
  return rc;
}
