// groupShared: what the sources of groupLogic share and nobody else uses -
// the head-image checks of groups and members.
#ifndef IMSDK_GROUPLOGIC_GROUPSHARED_H
#define IMSDK_GROUPLOGIC_GROUPSHARED_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IlogicMgr;

namespace groupShared {

// Asks the logic manager to fetch the group's or the member's head image
// when it is not in the head folder yet.
void checkGroupImage(IlogicMgr* logic, int64 groupID, const std::string& url);
void checkMemberImage(IlogicMgr* logic, int64 groupID, int64 memberID, const std::string& url);

}  // namespace groupShared
}  // namespace imsdk

#endif
