// regetMgr: resume positions (none are kept).
#include "net/regetMgr.h"

namespace imsdk {

regetMgr::regetMgr() {}

regetMgr::~regetMgr() {}

int64 regetMgr::getFileStartPos(std::string&) { return 0; }

}  // namespace imsdk
