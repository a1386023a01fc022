// chatLogic: construction; the operations follow in their own sources.
#include "chatLogic/chatLogic.h"

#include "logic/logicMgr.h"

namespace imsdk {

chatLogic::chatLogic(IlogicMgr* logic)
    : _plogic(logic), _cache(logic != nullptr ? getCacheMgr(logic) : nullptr) {}

}  // namespace imsdk
