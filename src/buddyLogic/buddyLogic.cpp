// buddyLogic: construction; the operations follow in their own sources.
#include "buddyLogic/buddyLogic.h"

#include "logic/logicMgr.h"

namespace imsdk {

buddyLogic::buddyLogic() : _logic(nullptr), _cache(nullptr) {}

buddyLogic::buddyLogic(IlogicMgr* logic)
    : _logic(logic), _cache(logic != nullptr ? getCacheMgr(logic) : nullptr) {}

buddyLogic::~buddyLogic() {}

}  // namespace imsdk
