// DataMgr.
#include "logic/DataMgr.h"

namespace imsdk {

DataMgr::DataMgr() {}

DataMgr::~DataMgr() {}

}  // namespace imsdk
