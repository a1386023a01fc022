// Host request conversion: copies the host's request record into a pooled
// record of the client (hashing passwords where the command carries one),
// and the file cipher entries of the C interface.
#ifndef IMSDK_CORE_APICOM_H
#define IMSDK_CORE_APICOM_H

#include "core/innerMsg.h"

namespace imsdk {

class IClient;

// What the host may do with a command number below 160.
enum enHostCmd {
  host_cmd_refused = 0,   // the host may not send it
  host_cmd_bare = 1,      // sent without a request record
  host_cmd_record = 2,    // sent with a request record
};

// The host's permission for cmd; every number from 160 up is refused.
enHostCmd apiCom_hostCmdKind(unsigned short cmd);
// True for the commands whose passwords are hashed on the way in.
bool apiCom_hashesPassword(unsigned short cmd);

// The pooled request record of cmd filled from hostRecord, with its size;
// null and 0 for a command that travels without a record (or when the pools
// have none); pData (void*)-1 for a command the host may not send. len is
// not used: the record's type is the command's.
innerMsg apiCom_switchData(IClient* client, unsigned short cmd, void* hostRecord, int len);

// 1 when done, 0 otherwise. Paths pass the text-coding step; the key not.
int apiCom_encryptFile(const char* key, const char* inPath, const char* outPath);
int apiCom_decryptFile(const char* key, const char* inPath, const char* outPath);
int apiCom_decryptFileToMemory(const char* key, const char* inPath, char* dest,
                               long long& len);

}  // namespace imsdk

#endif
