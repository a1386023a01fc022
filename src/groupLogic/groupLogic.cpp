// groupLogic: construction; the operations follow in their own sources.
#include "groupLogic/groupLogic.h"

namespace imsdk {

groupLogic::groupLogic(IlogicMgr* logic) : _plogic(logic) {}

}  // namespace imsdk
