// Host request conversion: copies the host's request record into a pooled
// record of the client (hashing passwords where the command carries one),
// and the file cipher entries of the C interface.
#ifndef IMSDK_CORE_APICOM_H
#define IMSDK_CORE_APICOM_H

#include "cmd/cmdCatalog.h"
#include "core/innerMsg.h"

namespace imsdk {

class IClient;

// The host's permission for cmd (the catalogue's host form); every number
// from 160 up is refused.
enHostCmd apiCom_hostCmdKind(unsigned short cmd);
// True for the commands whose passwords are hashed on the way in.
bool apiCom_hashesPassword(unsigned short cmd);

// The pooled request record of cmd filled from hostRecord, with the size of
// the command's request record type; null and 0 for a command that travels
// without a record (or when the pools have none); pData (void*)-1 for a
// command the host may not send, and for a host record whose length len is
// smaller than the command's request record type or that is a record of
// another type.
innerMsg apiCom_switchData(IClient* client, unsigned short cmd, void* hostRecord, int len);

// 1 when done, 0 otherwise. Paths pass the text-coding step; the key not.
int apiCom_encryptFile(const char* key, const char* inPath, const char* outPath);
int apiCom_decryptFile(const char* key, const char* inPath, const char* outPath);
int apiCom_decryptFileToMemory(const char* key, const char* inPath, char* dest,
                               long long& len);

}  // namespace imsdk

#endif
