// regetMgr: where an interrupted transfer would resume. Transfers are never
// resumed, so every file starts from its first byte.
#ifndef IMSDK_NET_REGETMGR_H
#define IMSDK_NET_REGETMGR_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class regetMgr {
 public:
  regetMgr();
  virtual ~regetMgr();

  // The byte position to resume path from: always 0.
  int64 getFileStartPos(std::string& path);
};

}  // namespace imsdk

#endif
