// userHeadImage: the head-image downloads the user operations ask for. A
// server's image URL names its file by its last path component; a URL
// whose component is not a safe file name (common/safeName.h) is never
// fetched, so no server text can place a file outside the head folder.
#ifndef IMSDK_USERLOGIC_USERHEADIMAGE_H
#define IMSDK_USERLOGIC_USERHEADIMAGE_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IlogicMgr;

// The small head image of user: asks the logic manager's head-image check
// (the cache's IheadImgCheck) to fetch it when missing. Nothing for an
// empty URL; a URL whose last component is unsafe is logged and skipped.
// False when no check was asked.
bool askHeadImage(IlogicMgr* logic, int64 userID, const std::string& url);
// The small image by url, then the large (source) one by srcUrl, which is
// not announced to the host when it arrives; either may be skipped as
// above.
void askHeadImages(IlogicMgr* logic, int64 userID, const std::string& url,
                   const std::string& srcUrl);

}  // namespace imsdk

#endif
