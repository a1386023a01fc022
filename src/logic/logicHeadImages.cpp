// logicMgr: head images of users, groups and group members, and chat
// background images, kept in the folder "public/head/" shared by all users
// of the root path. A file there is named after the last segment of the
// image's address, so a changed address is fetched again and an unchanged
// one costs one existence test. Missing images are downloaded by tasks of
// the "other" channel, and the host is told each new file name.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "common/objectId.h"
#include "common/safeName.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "logic/featureFrame.h"
#include "logic/handlerTrace.h"
#include "logic/logicMgr.h"
#include "logic/tempFile.h"

namespace imsdk {

namespace {

// A head image that does not arrive is simply missing; nothing is logged.
const remoteOp kHeadDownload{net_download_file, LogTagOther, "", ""};

// The root path is put directly before this text and a file name directly after it, so the closing
// slash must stay.
const char kHeadFolder[] = "public/head/";

// The text after the last "/" of url; false when url holds no "/" or ends
// with one.
bool lastSegment(const std::string& url, std::string& name) {
  // "a/b/c.png" gives "c.png", while "c.png" and "a/b/" give false. On false the caller's name is
  // left as it was.
  size_t slash = url.rfind('/');
  if (slash == std::string::npos || slash + 1 == url.size()) return false;
  name = url.substr(slash + 1);
  return true;
}

}  // namespace

// Fills both path fields or neither, since both texts are tested before the first copy. A text
// with an embedded zero byte is refused because dlHeadImage reads the fields back as C strings and
// would see a shortened path.
bool st_dlHeadImage::setPaths(const std::string& localPath, const std::string& url) {
  auto fits = [](const std::string& text) {
    return text.size() <= kMaxText && text.find('\0') == std::string::npos;
  };
  if (!fits(localPath) || !fits(url)) return false;
  // Clearing the whole arrays supplies the terminator after the copied text and gives the unused
  // tail defined bytes, as the struct is posted as raw memory.
  std::memset(szLPath, 0, sizeof(szLPath));
  std::memset(szRPath, 0, sizeof(szRPath));
  std::memcpy(szLPath, localPath.data(), localPath.size());
  std::memcpy(szRPath, url.data(), url.size());
  return true;
}

// ---- checks ----------------------------------------------------------------------

std::string logicMgr::headImageFolder() { return m_pCli->getRootpath() + kHeadFolder; }

// True means there is nothing to fetch or the download task was posted. False means the texts do
// not fit the task or posting failed, and callers stop on it.
bool logicMgr::checkOneImage(unsigned short task, const std::string& headPath, int8 flag,
                             int64 userid, const std::string& url) {
  std::string name;
  // An empty address has no slash and ends here, so callers may pass a missing image without
  // testing for it.
  if (!lastSegment(url, name)) return true;
  // The name comes from the image's address and becomes part of a local path. A rejected one still
  // returns true, so a loop over many images goes on to the next.
  if (!safeName::isSafe(name)) {
    log(enlog_warn, "other", "image not cached, unsafe name: %lld",
        static_cast<long long>(userid));
    return true;
  }
  std::string path = headPath + name;
  // An existing file counts as a complete image because dlHeadImage gives a download this name
  // only after it has succeeded.
  if (tools::isFileExsit(path)) return true;
  st_dlHeadImage image;
  image.flag = flag;
  image.userid = userid;
  // A path or an address beyond the task's fields is refused before
  // anything is copied.
  if (!image.setPaths(path, url)) return false;
  return postImageTask(task, image);
}

// The task carries the struct's raw bytes and runImageTask copies them back with memcpy, so
// st_dlHeadImage must hold no pointers or strings that own memory.
bool logicMgr::postImageTask(unsigned short task, const st_dlHeadImage& image) {
  return postTask(task, &image, sizeof(image));
}

// The small image is posted with flag 0, the large one with flag 1. When the small one fails, the
// large one is not tried.
bool logicMgr::checkBuddyHI(const std::string& headPath, const st_buddyBean& ub,
                            int8 bcheckBigHI) {
  int64 userid = ub.info.userid;
  if (!checkOneImage(inner_cmd_dlHeadImage, headPath, 0, userid, ub.info.avatar)) return false;
  if (bcheckBigHI != 1) return true;
  return checkOneImage(inner_cmd_dlHeadImage, headPath, 1, userid, ub.info.srcAvatar);
}

bool logicMgr::checkBuddyHI_small(int64 userid, const std::string& headImg) {
  st_buddyBean ub;
  ub.info.userid = userid;
  ub.info.avatar = headImg;
  return checkBuddyHI(headImageFolder(), ub, 0);
}

// The group's id travels in the userid field, so the host is told of a new group image by the same
// event as for a user, with the group id in it.
bool logicMgr::checkGroupHI_small(int64 groupID, const std::string& headImg) {
  return checkBuddyHI_small(groupID, headImg);
}

bool logicMgr::checkGroupMemberHI_smail(int64, int64 memberID, const std::string& headImg) {
  return checkBuddyHI_small(memberID, headImg);
}

bool logicMgr::checkBuddyHI_Box(int64 userid, const std::string& headImg,
                                const std::string& srcHeadImg) {
  st_buddyBean ub;
  ub.info.userid = userid;
  ub.info.avatar = headImg;
  ub.info.srcAvatar = srcHeadImg;
  return checkBuddyHI(headImageFolder(), ub, 1);
}

// Backgrounds share the folder with head images, so a file already stored there under the same
// name is not fetched again. Their own task number leads to a different event for the host.
bool logicMgr::checkTargetBkimg(int64 targetID, const std::string& imgPath) {
  return checkOneImage(inner_cmd_dlBkimg, headImageFolder(), 0, targetID, imgPath);
}

// The checker registers itself while it is being constructed, so the logic's cache manager must
// already be usable by then.
logicMgr::headImgChecker::headImgChecker(logicMgr* logic) : m_logic(logic) {
  logic->getCacheMgr()->setHeadImgCheck(this);
}

void logicMgr::headImgChecker::checkBuddyHI_small(int64 userid, const std::string& url) {
  m_logic->checkBuddyHI_small(userid, url);
}

void logicMgr::headImgChecker::checkGroupHI_small(int64 groupID, const std::string& url) {
  m_logic->checkGroupHI_small(groupID, url);
}

void logicMgr::headImgChecker::checkBuddyHI_Box(int64 userid, const std::string& url,
                                                const std::string& srcUrl) {
  m_logic->checkBuddyHI_Box(userid, url, srcUrl);
}

// ---- addresses -------------------------------------------------------------------

bool logicMgr::foreignServer(int64 objectID, std::string& address) {
  int64 entID = GetObjectEntID(objectID);
  st_dbServerInfo info;
  // The cache is asked first, and only a miss runs the chat query, whose result is then stored for
  // the next call.
  if (!m_cacheMgr.getSrvInfo(entID, info)) {
    chatLogic chat(this);
    if (!chat.getSrvInfo(entID, info)) return false;
    m_cacheMgr.addSrvInfo(entID, info);
  }
  // On every false return address is unchanged, which getHeadUrl relies on.
  if (info.serverInfo.empty()) return false;
  address = info.serverInfo;
  return true;
}

std::string logicMgr::getHeadUrl(int64 targetID) {
  std::string address = m_pCli->getLData()->getLocalData(ld_login_downUrl);
  // The result can be ignored: if the other server is not found, the download address from the
  // login stays in place.
  if (m_pCli->hasHL() && !m_cacheMgr.isSameEnt(targetID)) foreignServer(targetID, address);
  return address;
}

// ---- downloads -------------------------------------------------------------------

bool logicMgr::dlHeadImage(const st_dlHeadImage& image) {
  std::string target = image.szLPath;
  // The checks only build the path, so the folder is created here, before the working file for the
  // target is opened.
  tools::createDir(headImageFolder().c_str());
  tempFile working(target);
  if (!working.ok()) return false;
  st_recvFileParam param;
  param.bProgress = 0;
  param.localPath = working.path();
  param.folderFd = working.folderFd();
  param.remotePath = getHeadUrl(image.userid) + "/" + image.szRPath;
  st_recvFileResult result;
  if (!runRemote(this, kHeadDownload, param, result, nullptr)) return false;
  // Only a complete image takes the final name; a failed rename leaves
  // nothing behind and counts as a failure.
  return working.moveTo(target);
}

// Shared by both download tasks. An empty result means failure; otherwise image holds the task's
// data, from which the caller takes the id and flag.
std::string logicMgr::runImageTask(void* data, unsigned int len, st_dlHeadImage& image) {
  if (data == nullptr || len < sizeof(st_dlHeadImage)) return std::string();
  std::memcpy(&image, data, sizeof(image));
  // Both fields are read as C strings from here on, so the last byte is forced to zero whatever
  // the payload held.
  image.szLPath[st_dlHeadImage::kMaxText] = '\0';
  image.szRPath[st_dlHeadImage::kMaxText] = '\0';
  if (!dlHeadImage(image)) return std::string();
  std::string name;
  lastSegment(image.szLPath, name);
  return name;
}

bool logicMgr::other_dlHeadImage(void* data, unsigned int len, bool) {
  handlerTrace trace(this, "other_dlHeadImage");
  st_dlHeadImage image;
  std::string name = runImageTask(data, len, image);
  if (name.empty()) return false;
  // Large images are not announced.
  if (image.flag != 0) return true;
  return sendUHIUpdatetoUI(image.userid, name);
}

bool logicMgr::other_dlBkimg(void* data, unsigned int len, bool) {
  handlerTrace trace(this, "other_dlBkimg");
  st_dlHeadImage image;
  std::string name = runImageTask(data, len, image);
  if (name.empty()) return false;
  return sendBkimgUpdatetoUI(image.userid, name);
}

bool logicMgr::sendUHIUpdatetoUI(int64 userid, const std::string& fileName) {
  // The fields are filled before sendResponse passes the record on. The host receives the bare
  // file name, without the folder.
  auto* event = takeEvent<resp_UpdateHeadImg>(this, logic_cmd_updateHeadImg);
  if (event == nullptr) return false;
  event->userid = userid;
  event->fileName = fileName;
  return sendResponse(logic_cmd_updateHeadImg, event, false);
}

bool logicMgr::sendBkimgUpdatetoUI(int64 targetID, const std::string& fileName) {
  auto* event = takeEvent<resp_bkImgUpdate>(this, logic_cmd_bkImgUpdate);
  if (event == nullptr) return false;
  event->targetID = targetID;
  event->img = fileName;
  return sendResponse(logic_cmd_bkImgUpdate, event, false);
}

// ---- refreshes -------------------------------------------------------------------

bool logicMgr::other_UpdateHeadImage(void*, unsigned int, bool) {
  handlerTrace trace(this, "other_UpdateHeadImage");
  // Only the ids and addresses are taken under the buddies' lock; the
  // checks post tasks after it is released.
  std::vector<std::pair<int64, std::string> > images;
  m_cacheMgr.eachBuddy([&](int64 id, const st_buddyBean& b) {
    if (!b.info.avatar.empty()) images.emplace_back(id, b.info.avatar);
  });
  // The first failure ends the pass over the buddies, but the groups below are still checked.
  for (const auto& image : images) {
    if (!checkBuddyHI_small(image.first, image.second)) {
      log(enlog_warn, "buddy", "user checkBuddyHI 失败！");
      break;
    }
  }
  for (const st_dbGroupBean& group : m_cacheMgr.getGroups()) {
    if (!checkBuddyHI_small(group.groupID, group.groupIcon)) {
      log(enlog_warn, "group", "group　checkBuddyHI 失败！");
      break;
    }
  }
  return true;
}

bool logicMgr::other_CheckGMemberHeadImage(void* data, unsigned int len, bool) {
  int64 groupID = 0;
  // The payload is a bare 64-bit group id, and a shorter one is refused before it is read.
  if (data == nullptr || len < sizeof(groupID)) return false;
  std::memcpy(&groupID, data, sizeof(groupID));
  std::vector<st_dbGroupMemberBean> members;
  // The members are gathered inside withStore and checked after it has returned, so no task is
  // posted from within the store callback.
  if (m_cacheMgr.withStore(eGroupMember, groupID, [&](DataStore& store) {
        return store.request(eGetAllDatas, &members, nullptr);
      })) {
    // Results are not looked at here, so one member's failure does not keep the others from being
    // checked.
    for (const st_dbGroupMemberBean& member : members)
      checkGroupMemberHI_smail(groupID, member.memberID, member.memberIcon);
  }
  return true;
}

}  // namespace imsdk
