// Configuration store. The stored items (remembered logins, proxy,
// sub-servers, language) arrive with the local store; until then only the
// items that need no storage are answered.
#include "logic/logicConfig.h"

#include <string>

#include "core/IClientMgr.h"
#include "core/torvane.h"

namespace imsdk {

int logic_setConfig(IClient*, int type, void*) {
  switch (type) {
    case cfg_net:
    case cfg_rootpath:  // the client manager keeps the root path itself
      return 1;
    default:
      return 0;
  }
}

int logic_getConfig(IClient*, int type, void* value) {
  switch (type) {
    case cfg_net:
      return 1;
    case cfg_rootpath:
      if (value == nullptr) return 0;
      *static_cast<std::string*>(value) = getClientMgr()->getRootpath();
      return 1;
    case cfg_headImgpath:
      if (value == nullptr) return 0;
      *static_cast<std::string*>(value) = getClientMgr()->getRootpath() + "public/head/";
      return 1;
    default:
      return 0;
  }
}

}  // namespace imsdk
