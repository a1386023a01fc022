// apiCom: host request conversion and the file cipher entries.
#include "core/apiCom.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/CAES.h"
#include "common/cryptPassword.h"
#include "core/IClient.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

void hash(std::string& password) { password = cryptPassword(password); }

template <class T>
T* as(void* record) {
  return static_cast<T*>(static_cast<_sdkcmd_base*>(record));
}

// Replaces the copied passwords of the commands that carry one by their
// hashes; from here on the engine holds only hashes. A login without a
// password stays without one: it signs in by the stored ticket.
void hashPasswords(unsigned short cmd, void* record) {
  switch (cmd) {
    case logic_cmd_login: {
      std::string& pwd = as<req_LoginParamBean>(record)->pwd;
      if (!pwd.empty()) hash(pwd);
      break;
    }
    case logic_cmd_offlineLogin: hash(as<req_offlineLogin>(record)->pwd); break;
    case logic_cmd_reg2:
    case logic_cmd_resetPw2: hash(as<req_regParam2>(record)->pwd); break;
    case logic_cmd_changePw:
      hash(as<req_Changepw>(record)->oldPw);
      hash(as<req_Changepw>(record)->newpw);
      break;
    default: break;
  }
}

void* const kRefused = reinterpret_cast<void*>(-1);

}  // namespace

enHostCmd apiCom_hostCmdKind(unsigned short cmd) { return cmdCatalog(cmd).form; }

bool apiCom_hashesPassword(unsigned short cmd) {
  switch (cmd) {
    case logic_cmd_login:
    case logic_cmd_offlineLogin:
    case logic_cmd_reg2:
    case logic_cmd_resetPw2:
    case logic_cmd_changePw: return true;
    default: return false;
  }
}

innerMsg apiCom_switchData(IClient* client, unsigned short cmd, void* hostRecord, int len) {
  innerMsg msg;
  switch (apiCom_hostCmdKind(cmd)) {
    case host_cmd_refused: msg.pData = kRefused; return msg;
    case host_cmd_bare: return msg;
    case host_cmd_record: break;
  }
  if (hostRecord == nullptr) return msg;
  int size = g_cmdData_size(cmd, true);
  // The host's object is read as the command's request record: one that
  // says it is smaller would be read past its end.
  // Nor is a record of another type read as this one's.
  if (len < size || !g_cmdData_is(cmd, hostRecord, true)) {
    msg.pData = kRefused;
    return msg;
  }
  void* record = client->getCmdData(cmd, true);
  if (record == nullptr) return msg;
  if (!g_cmdData_copy(cmd, record, hostRecord, true)) {
    client->freeCmdata(cmd, record, true);
    return msg;
  }
  if (apiCom_hashesPassword(cmd)) hashPasswords(cmd, record);
  msg.pData = record;
  msg.len = size;
  return msg;
}

int apiCom_encryptFile(const char* key, const char* inPath, const char* outPath) {
  std::string in = textCodingIn(inPath), out = textCodingIn(outPath);
  char err[256];
  memset(err, 0, sizeof(err));
  CAES aes;
  return aes.File_Aes_Go(true, key, in.c_str(), out.c_str(), err) == 0 ? 1 : 0;
}

int apiCom_decryptFile(const char* key, const char* inPath, const char* outPath) {
  std::string in = textCodingIn(inPath), out = textCodingIn(outPath);
  char err[256];
  memset(err, 0, sizeof(err));
  CAES aes;
  if (aes.File_Aes_Go(false, key, in.c_str(), out.c_str(), err) == 0) return 1;
  // No client and so no log here: the diagnostic stream, never the host's
  // standard output.
  fprintf(stderr, "decryptFile %s, %s, %s\n", err, inPath != nullptr ? inPath : "",
          outPath != nullptr ? outPath : "");
  return 0;
}

int apiCom_decryptFileToMemory(const char* key, const char* inPath, char* dest,
                               long long& len) {
  std::string in = textCodingIn(inPath);
  int64 size = len;
  CAES aes;
  bool done = aes.FileMemory_Aes_Go(false, key, in.c_str(), dest, size);
  len = size;
  return done ? 1 : 0;
}

}  // namespace imsdk
