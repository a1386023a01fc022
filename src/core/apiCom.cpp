// apiCom: host request conversion and the file cipher entries.
#include "core/apiCom.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/CAES.h"
#include "common/cryptPassword.h"
#include "core/IClient.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

// Commands the host sends with a request record.
const unsigned short kWithRecord[] = {
    2,   4,   5,   7,   9,   10,  11,  12,  13,  15,  16,  17,  18,  19,  21,  22,  23,
    24,  25,  27,  28,  29,  31,  33,  34,  35,  37,  38,  58,  60,  61,  62,  63,  64,
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  78,  79,  81,  82,  84,
    85,  86,  87,  88,  94,  95,  96,  97,  104, 105, 107, 108, 110, 113, 114, 115, 116,
    117, 118, 119, 120, 121, 122, 124, 125, 126, 127, 128, 129, 130, 131, 132, 139, 140,
    141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 153, 154, 155, 156};

// Commands the host sends without one.
const unsigned short kBare[] = {3, 6, 14, 30, 32, 89, 152, 157, 158, 159};

// Which host commands are which, built once from the two lists.
struct hostCmdTable {
  enHostCmd kind[logic_cmd_max];
  hostCmdTable() {
    for (auto& k : kind) k = host_cmd_refused;
    for (unsigned short cmd : kWithRecord) kind[cmd] = host_cmd_record;
    for (unsigned short cmd : kBare) kind[cmd] = host_cmd_bare;
  }
};

const hostCmdTable& hostCmds() {
  static const hostCmdTable table;
  return table;
}

void hash(std::string& password) { password = cryptPassword(password); }

template <class T>
T* as(void* record) {
  return static_cast<T*>(static_cast<_sdkcmd_base*>(record));
}

// Replaces the copied passwords of the commands that carry one by their
// hashes; from here on the engine holds only hashes.
void hashPasswords(unsigned short cmd, void* record) {
  switch (cmd) {
    case logic_cmd_login: hash(as<req_LoginParamBean>(record)->pwd); break;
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

enHostCmd apiCom_hostCmdKind(unsigned short cmd) {
  return cmd < logic_cmd_max ? hostCmds().kind[cmd] : host_cmd_refused;
}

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

innerMsg apiCom_switchData(IClient* client, unsigned short cmd, void* hostRecord, int) {
  innerMsg msg;
  switch (apiCom_hostCmdKind(cmd)) {
    case host_cmd_refused: msg.pData = kRefused; return msg;
    case host_cmd_bare: return msg;
    case host_cmd_record: break;
  }
  if (hostRecord == nullptr) return msg;
  void* record = client->getCmdData(cmd, true);
  if (record == nullptr) return msg;
  if (!g_cmdData_copy(cmd, record, hostRecord, true)) {
    client->freeCmdata(cmd, record, true);
    return msg;
  }
  if (apiCom_hashesPassword(cmd)) hashPasswords(cmd, record);
  msg.pData = record;
  msg.len = static_cast<_sdkcmd_base*>(record)->getSize();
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
