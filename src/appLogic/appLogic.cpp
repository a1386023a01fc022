// appLogic: construction; the operations follow in their own sources.
#include "appLogic/appLogic.h"

#include "logic/logicMgr.h"

namespace imsdk {

appLogic::appLogic(IlogicMgr* logic) : m_pLogic(logic), m_pCache(getCacheMgr(logic)) {}

appLogic::~appLogic() {}

}  // namespace imsdk
