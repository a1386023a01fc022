// groupShared: what the sources of groupLogic share and nobody else uses -
// the head-image checks of groups and members and the group's background
// image check.
#ifndef IMSDK_GROUPLOGIC_GROUPSHARED_H
#define IMSDK_GROUPLOGIC_GROUPSHARED_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IlogicMgr;

namespace groupShared {

// Asks the logic manager to fetch the member's head image when it is not in
// the head folder yet.
void checkMemberImage(IlogicMgr* logic, int64 groupID, int64 memberID, const std::string& url);
// The same for the group's background image.
void checkBackgroundImage(IlogicMgr* logic, int64 groupID, const std::string& url);

}  // namespace groupShared
}  // namespace imsdk

#endif
