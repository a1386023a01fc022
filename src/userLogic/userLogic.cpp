// userLogic: construction; the operations follow in their own sources.
#include "userLogic/userLogic.h"

#include "logic/logicMgr.h"

namespace imsdk {

userLogic::userLogic(IlogicMgr* logic)
    : _plogic(logic), _cache(logic != nullptr ? getCacheMgr(logic) : nullptr) {}

userLogic::~userLogic() {
  _plogic = nullptr;
  _cache = nullptr;
}

}  // namespace imsdk
