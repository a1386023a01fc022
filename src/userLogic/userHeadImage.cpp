// userHeadImage: the safe-name gate in front of the head-image check.
#include "userLogic/userHeadImage.h"

#include "cacheMgr/cacheMgr.h"
#include "common/safeName.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"

namespace imsdk {

namespace {

// Whether url names a head image that may be fetched: not empty, and its
// last component a safe file name (else logged).
bool fetchable(IlogicMgr* logic, int64 userID, const std::string& url) {
  if (url.empty()) return false;
  size_t slash = url.find_last_of('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  if (safeName::isSafe(name)) return true;
  featureLog(logic, enlog_warn, LogTagUser,
             "head image skipped, unsafe file name, userID = %lld",
             static_cast<long long>(userID));
  return false;
}

}  // namespace

bool askHeadImage(IlogicMgr* logic, int64 userID, const std::string& url) {
  if (!fetchable(logic, userID, url)) return false;
  IheadImgCheck* check = getCacheMgr(logic)->getHeadImgCheck();
  if (check == nullptr) return false;
  check->checkBuddyHI_small(userID, url);
  return true;
}

void askHeadImages(IlogicMgr* logic, int64 userID, const std::string& url,
                   const std::string& srcUrl) {
  const std::string small = fetchable(logic, userID, url) ? url : std::string();
  const std::string large = fetchable(logic, userID, srcUrl) ? srcUrl : std::string();
  IheadImgCheck* check = getCacheMgr(logic)->getHeadImgCheck();
  if (check == nullptr || (small.empty() && large.empty())) return;
  check->checkBuddyHI_Box(userID, small, large);
}

}  // namespace imsdk
