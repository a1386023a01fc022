// chatLogic: messages, read marks, history and files of conversations. One
// object is built on a handler's stack per command; its operations return
// true for success (several return true in every case).
#ifndef IMSDK_CHATLOGIC_CHATLOGIC_H
#define IMSDK_CHATLOGIC_CHATLOGIC_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IlogicMgr;
class cacheMgr;
struct st_dbServerInfo;

class chatLogic {
 public:
  // The cache is that of logic (none without a logic manager).
  explicit chatLogic(IlogicMgr* logic);

  // ---- file lists and file servers (chatFiles.cpp) --------------------------
  // req_getFileList / resp_getFileList: one page of the file table; false
  // without a file table or when the query fails.
  int getFileList(void* request, void* response);
  // The same for a group, after the group's changed file pages were
  // fetched from the server; 0 when the page stamps cannot be had.
  int getGroupFileList(void* request, void* response);
  // req_getFileInfos / resp_getFileInfos: the files of given messages; 0.
  int getFileInfos(void* request, void* response);
  // Another enterprise's file server; true when the server named one.
  bool getSrvInfo(int64 entID, st_dbServerInfo& info);
  // Its address, or its name when bName is set; "" on any failure.
  std::string getEntFServer(int64 entID, bool bName);

  chatLogic(const chatLogic&) = delete;
  chatLogic& operator=(const chatLogic&) = delete;

 private:
  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
