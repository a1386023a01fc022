// logicMgr: file and image transfer on the "other" channel - chat files
// (37, deduplicated by content digest for groups, optionally encrypted),
// chat images as thumbnail and full image (74), the own head image (60),
// received images (75) and files (38), plain downloads (118) - the file
// server of a conversation, the file rows written after a transfer, and
// the gap repair of the message stream (166). The transfers themselves are
// the network layer's (171, 172), which also reports their progress.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "common/CAES.h"
#include "common/heldFd.h"
#include "common/mdFive.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "logic/cmdAnswer.h"
#include "logic/featureFrame.h"
#include "logic/fileDescription.h"
#include "logic/handlerTrace.h"
#include "logic/hostPath.h"
#include "logic/logicMgr.h"
#include "logic/tempFile.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

const char kFileTag[] = "fileInfo";
const char kUploadFailed[] = "net_upload_file 失败！";
// Upload service types.
const char kGroupType[] = "grochatimg";
const char kUserType[] = "prichatimg";
const char kPhotoType[] = "photoimage";
// File rows: direction and kind.
const int32 kOperSent = 2;
const int32 kOperReceived = 1;
const int32 kFileTypeFile = 1;

// Byte buffer the cipher may write its error text into.
struct cipherError {
  char text[256] = {};
};

// A row of the file table for a file of size bytes moved now.
st_dbFileInfoBean transferRow(int64 msgID, int64 fromID, int64 toID, int32 operType,
                              int64 size) {
  st_dbFileInfoBean row;
  row.msgID = msgID;
  row.fromID = fromID;
  row.toID = toID;
  row.operType = operType;
  row.fileType = kFileTypeFile;
  row.size = size;
  row.time = tools::get_mill_sec();
  int64 seconds = row.time / 1000;
  row.y = tools::getYear(seconds);
  row.m = tools::getMonth(seconds);
  row.d = tools::getDay(seconds);
  return row;
}

// The size of the open file fd; -1 when there is none.
int64 sizeOf(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<int64>(st.st_size) : -1;
}

// The size of the regular file name in folder (not followed when it is a
// link); -1 when there is none.
int64 sizeIn(int folder, const std::string& name) {
  struct stat st;
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
             ? static_cast<int64>(st.st_size)
             : -1;
}

// The code a transfer answers: the network layer's, -1 when the call did
// not complete without one (also when it was never sent: the network went
// away after the gates let the command through).
int32 transferCode(bool done, int32 code) { return !done && code == 0 ? -1 : code; }

// Binds a transfer to the host command it runs for and the login session
// that command was made in, so that a cancel of that command and the
// session's end reach it.
template <class Param>
void ownTransfer(Param& param, unsigned short cmd, const void* data, unsigned int len) {
  param.hostCmd = cmd;
  param.session = data != nullptr && len >= sizeof(innerMsg)
                      ? static_cast<const innerMsg*>(data)->session
                      : 0;
}

// Logs a host path refused for a transfer, with why and the path as the
// host gave it (the transfer is then answered err_sdk_param).
void refusedPath(logicMgr* logic, const std::string& why, const std::string& given) {
  featureLog(logic, enlog_warn, kFileTag, "file path refused, %s: %s", why.c_str(),
             given.c_str());
}

// A path the host names for a transfer, in the engine's text and resolved
// (hostPath) into out; false when it is refused (logged).
bool transferPath(logicMgr* logic, const std::string& given, std::string& out) {
  // A NUL would end the text before its coding: kept, to be refused.
  const std::string coded =
      given.find('\0') == std::string::npos ? textCodingIn(given.c_str()) : given;
  hostPath path(logic->getIClient()->getRootpath(), coded);
  if (path.ok()) {
    out = path.path();
    return true;
  }
  refusedPath(logic, path.why(), given);
  return false;
}

// A file the host names to be sent (37, 60, 74), opened once
// (ownerOnly::openSource: walked, non-blocking, not followed at its last
// component, a regular file of the user's): what is digested, encrypted,
// copied and uploaded is this descriptor, never the name. fd is -1 when the
// file could not be opened (a missing file fails at its turn, as a read
// that failed).
struct sourceFile {
  std::string path;  // resolved
  heldFd fd;
};

// Opens the host's file given into file; false when the path or the file
// is refused (a link, a FIFO, a device, a socket, another account's file
// or folder), which is logged and answers the command err_sdk_param.
bool openSource(logicMgr* logic, const std::string& given, sourceFile& file) {
  if (!transferPath(logic, given, file.path)) return false;
  file.fd.reset(ownerOnly::openSource(file.path));
  const std::string refusal = file.fd.ok() ? std::string() : ownerOnly::lastRefusal();
  if (refusal.empty()) return true;
  refusedPath(logic, refusal, given);
  return false;
}

// The thumbnail and the full image of a 74 or 60 request, opened; false
// when one is refused.
template <class ImageRequest>
bool openImages(logicMgr* logic, const ImageRequest& request, sourceFile& thumb,
                sourceFile& full) {
  return openSource(logic, request.thumb_path, thumb) &&
         openSource(logic, request.orgi_path, full);
}

// Where a download of 38 or 118 lands: the host's path given, resolved
// into param.localPath, and its folder walked to and checked once
// (ownerOnly::openFolderOf) into folder, which param.folderFd names: the
// file is made and moved into place by that descriptor. False when the
// path, its folder or what stands at its name is refused or cannot be
// opened (logged; answered err_sdk_param, never as a network failure).
bool downloadTarget(logicMgr* logic, const std::string& given, st_recvFileParam& param,
                    heldFd& folder) {
  if (!transferPath(logic, given, param.localPath)) return false;
  std::string name;
  folder.reset(ownerOnly::openFolderOf(param.localPath, name));
  if (folder.ok()) {
    param.folderFd = folder.get();
    return true;
  }
  const int failure = errno;
  const std::string refusal = ownerOnly::lastRefusal();
  refusedPath(logic, refusal.empty() ? std::string(strerror(failure)) : refusal, given);
  return false;
}

// The download of 38 and 118 with progress: from server (the file
// server's address and "/", or nothing when remotePath is a whole address)
// joined with remotePath (in the host's text coding), to localPath
// (downloadTarget); false when localPath is refused.
bool downloadParam(logicMgr* logic, int64 localID, const std::string& server,
                   const std::string& remotePath, const std::string& localPath,
                   st_recvFileParam& param, heldFd& folder) {
  param.localID = localID;
  param.bProgress = 1;
  param.remotePath = server + textCodingIn(remotePath.c_str());
  return downloadTarget(logic, localPath, param, folder);
}

// One file of an upload: the open file fd, named by path.
st_sendFileinfo uploadOf(const std::string& path, int fd, bool progress, int32 sign) {
  st_sendFileinfo info;
  info.bProgress = progress ? 1 : 0;
  info.fileSign = sign;
  info.localPath = path;
  info.fd = fd;
  return info;
}

// ---- the steps of a file send (37) ----

// A file of a send: the host's entry, the file opened (sourceFile) and its
// content digest (group sends only; empty when the file cannot be read).
struct sendingFile {
  const st_sendFile* entry;
  sourceFile source;
  std::string digest;
};

// The files of a send in answer order. A group's files whose digest has a
// row are on the server already: they come first, answered from their
// rows; the files to upload follow from firstUpload. lastFound: the last
// file looked up had a row (such a send writes its rows even when the
// upload failed).
struct sendList {
  std::vector<sendingFile> files;
  size_t firstUpload = 0;
  std::vector<std::string> answers;
  bool lastFound = false;
};

// The send's files in answer order; false (list unfinished) when a path
// or a file is refused.
bool knownGroupFiles(logicMgr* logic, const req_sendFiles& request, cacheMgr& cache,
                     sendList& list) {
  std::vector<sendingFile> upload;
  bool group = tools::isGroup(request.targetID);
  for (const st_sendFile& file : request._vt) {
    sendingFile sending{&file, sourceFile(), std::string()};
    if (!openSource(logic, file.localPath, sending.source)) return false;
    if (group) {
      sending.digest = mdFive().md5File(sending.source.fd.get());
      st_dbFileInfoBean row;
      // An unreadable file has no digest and matches no row.
      list.lastFound =
          !sending.digest.empty() && cache.withStore(eFileInfo, 0, [&](DataStore& files) {
            return files.request(eGetData, &row, &sending.digest);
          });
      if (list.lastFound) {
        list.answers.push_back(
            send_file_json(row.rpath, row.name, static_cast<int32>(row.size)));
        list.files.push_back(std::move(sending));
        continue;
      }
    }
    upload.push_back(std::move(sending));
  }
  list.firstUpload = list.files.size();
  list.files.insert(list.files.end(), std::make_move_iterator(upload.begin()),
                    std::make_move_iterator(upload.end()));
  return true;
}

// The upload entries of the files to upload, each from an encrypted copy
// (a temporary file in the user's file folder, removed with copies) when
// the send has a key. A file that cannot be encrypted ends the list: false.
bool addUploads(logicMgr* logic, const req_sendFiles& request, const sendList& list,
                st_sendFilesParam& param, std::vector<std::unique_ptr<tempFile>>& copies) {
  for (size_t i = list.firstUpload; i < list.files.size(); ++i) {
    const st_sendFile& file = *list.files[i].entry;
    const sourceFile& source = list.files[i].source;
    st_sendFileinfo info = uploadOf(source.path, source.fd.get(), true, file.fileSign);
    if (!request.encryptKey.empty()) {
      copies.emplace_back(new tempFile(logic->getPath(user_filePath), source.path));
      cipherError error;
      if (!copies.back()->ok() ||
          CAES().Fd_Aes_Go(true, request.encryptKey.c_str(), source.fd.get(),
                           copies.back()->fd(), error.text) != 0) {
        featureLog(logic, enlog_warn, kFileTag, "%s　加密失败！ %s", source.path.c_str(),
                   error.text);
        return false;
      }
      info.localPath = copies.back()->path();
      info.fd = copies.back()->fd();
    }
    param._vt.push_back(info);
  }
  return true;
}

// ---- the steps of an image send (74) ----

// The working copies of an image send: each image copied (or encrypted
// with key, when there is one) from its opened source to its own temporary
// file; false when a copy failed (an encryption failure is logged).
bool fillImageCopies(logicMgr* logic, const std::string& key,
                     const std::pair<const sourceFile*, tempFile*> (&images)[2]) {
  for (const auto& image : images) {
    const sourceFile& source = *image.first;
    const int copy = image.second->fd();
    if (key.empty()) {
      if (!tools::copyFile(source.fd.get(), copy)) return false;
      continue;
    }
    cipherError error;
    if (CAES().Fd_Aes_Go(true, key.c_str(), source.fd.get(), copy, error.text) != 0) {
      featureLog(logic, enlog_warn, kFileTag, "%s　加密失败！ %s", source.path.c_str(),
                 error.text);
      return false;
    }
  }
  return true;
}

// The uploaded copies become the local images under the names the server
// gave them (a copy without a name from the server keeps its own).
void nameUploadedImages(const st_sendFilesResult& result, const std::string& folder,
                        tempFile& thumbCopy, tempFile& fullCopy) {
  for (size_t i = 0; i < 2; ++i) {
    std::string url;
    send_file_ending(result.retVt[i], url);
    std::string name = tools::getNameByUrl(url);
    if (!name.empty()) (i == 0 ? thumbCopy : fullCopy).moveTo(folder + name);
  }
}

// The file rows of a send, one per answered file: the first under the
// request's localID (which the message that carries it renumbers to its
// server id), each further one under a local id of its own, as unsent
// messages have, marked as a file of that message when stored.
std::vector<st_dbFileInfoBean> sentRows(const req_sendFiles& request, const sendList& list,
                                        const st_userBean& me) {
  std::vector<st_dbFileInfoBean> rows;
  for (size_t i = 0; i < list.files.size() && i < list.answers.size(); ++i) {
    const sourceFile& source = list.files[i].source;
    int64 key = i == 0 ? request.localID : msgConverter::newLocalId();
    st_dbFileInfoBean row =
        transferRow(key, me.info.userid, request.targetID, kOperSent, sizeOf(source.fd.get()));
    // Where the file is: the path the engine read it at.
    row.name = tools::getNameByUrl(source.path);
    row.path = textCodingOut(source.path.c_str());
    row.objName = me.info.name;
    row.srcType = 0;
    send_file_ending(list.answers[i], row.rpath);
    row.secretKey = request.encryptKey;
#ifndef IM_LEGACY  // the older core's row has no digest
    row.md5 = list.files[i].digest;
#endif
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// ---- the server of a conversation ------------------------------------------------

std::string logicMgr::getFileUrl(int64 targetID, bool bUp) {
  IlocalData* local = m_pCli->getLData();
  std::string address = local->getLocalData(bUp ? ld_login_upurl : ld_login_downUrl);
  // Uploads to a user always go to the own server.
  if (bUp && tools::isUser(targetID)) return address;
  if (m_pCli->hasHL() && !m_cacheMgr.isSameEnt(targetID)) {
    log(enlog_trace, kFileTag, "not same ent：　%lld, %lld",
        static_cast<long long>(m_cacheMgr.getMyselfID()), static_cast<long long>(targetID));
    foreignServer(targetID, address);
  }
  log(enlog_trace, kFileTag, "getFileUrl    %lld,  %s", static_cast<long long>(targetID),
      address.c_str());
  return address;
}

// ---- sending -------------------------------------------------------------------

bool logicMgr::other_sendFiles(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_sendFiles");
  cmdAnswer answer(this, logic_cmd_sendFiles, data, len, sync);
  auto* request = requestOf<req_sendFiles>(data, len);
  if (!answer.check(request, false)) return false;
  sendList list;
  if (!knownGroupFiles(this, *request, m_cacheMgr, list)) {
    // Nothing of the send went.
    if (auto* resp = answer.as<resp_sendFiles>()) resp->targetID = request->targetID;
    answer.setCode(err_sdk_param);
    return false;
  }

  st_sendFilesParam param;
  param.pType = tools::isGroup(request->targetID) ? kGroupType : kUserType;
  param.localID = request->localID;
  param.targetID = request->targetID;
  ownTransfer(param, logic_cmd_sendFiles, data, len);
  std::vector<std::unique_ptr<tempFile>> copies;
  bool unencrypted = !addUploads(this, *request, list, param, copies);
  param.strAddr = getFileUrl(request->targetID, true);
  st_sendFilesResult result;
  bool sent = param._vt.empty() || net()->sendRequst(net_upload_file, &param, &result);
  if (!sent) log(enlog_warn, kFileTag, "%s\n", kUploadFailed);
  list.answers.insert(list.answers.end(), result.retVt.begin(), result.retVt.end());
  int32 code = transferCode(sent, result.code);
  // The first file to upload could not be encrypted: nothing went.
  if (unencrypted && param._vt.empty()) code = -1;

  auto* resp = answer.as<resp_sendFiles>();
  if (resp != nullptr) {
    resp->targetID = request->targetID;
    resp->jsonVt = list.answers;
  }
  answer.setCode(code);
  // The message's file list, written before the answer goes out: a host
  // sends the file's message as soon as it has the answer, and that
  // message's store passes these rows to it. A send made again replaces the
  // files of the first.
  const bool described = list.lastFound || code == 0;
  std::vector<st_dbFileInfoBean> rows;
  if (described) rows = sentRows(*request, list, m_cacheMgr.getMyself());
  if (!rows.empty()) {
    m_cacheMgr.withStore(eFileInfo, 0, [&](DataStore& files) {
      auto* fileRows = dynamic_cast<dbFileInfo*>(static_cast<Database*>(&files));
      return fileRows != nullptr && fileRows->setMessageFiles(rows);
    });
  }
  answer.send();
  copies.clear();
  return described;
}

bool logicMgr::other_sendImg(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_sendImg");
  cmdAnswer answer(this, logic_cmd_sendImg, data, len, sync);
  auto* request = requestOf<req_sendImg>(data, len);
  if (!answer.check(request, false)) return false;
  std::string folder = getPath(user_imgPath);
  sourceFile thumb;
  sourceFile full;
  if (!openImages(this, *request, thumb, full)) {
    answer.setCode(err_sdk_param);
    return true;
  }
  tempFile thumbCopy(folder, thumb.path);
  tempFile fullCopy(folder, full.path);
  auto* resp = answer.as<resp_sendImg>();
  if (resp != nullptr) resp->targetID = request->targetID;

  // Both images are uploaded from copies of their own (encrypted when a
  // key is given), which become the local copies under the server's names.
  const std::pair<const sourceFile*, tempFile*> images[] = {{&thumb, &thumbCopy},
                                                            {&full, &fullCopy}};
  bool ready =
      thumbCopy.ok() && fullCopy.ok() && fillImageCopies(this, request->encryptKey, images);
  if (!ready) {
    // Nothing is uploaded; both copies go.
    answer.setCode(-1);
    return true;
  }

  st_sendFilesParam param;
  param.pType = tools::isGroup(request->targetID) ? kGroupType : kUserType;
  param.localID = request->localID;
  param.strAddr = getFileUrl(request->targetID, true);
  ownTransfer(param, logic_cmd_sendImg, data, len);
  param._vt = {uploadOf(thumbCopy.path(), thumbCopy.fd(), false, 0),
               uploadOf(fullCopy.path(), fullCopy.fd(), true, 0)};
  st_sendFilesResult result;
  bool sent = net()->sendRequst(net_upload_file, &param, &result);
  if (!sent) log(enlog_warn, kFileTag, "%s", kUploadFailed);
  answer.setCode(transferCode(sent, result.code));
  // A failed upload leaves its copies in the image folder.
  thumbCopy.keep();
  fullCopy.keep();
  if (result.retVt.size() >= 2) {
    nameUploadedImages(result, folder, thumbCopy, fullCopy);
    if (resp != nullptr) {
      resp->thumb_Json = result.retVt[0];
      resp->orgi_json = result.retVt[1];
    }
  }
  return true;
}

bool logicMgr::other_setHeadImg(void* data, unsigned int len, bool sync) {
  cmdAnswer answer(this, logic_cmd_setHeadImg, data, len, sync);
  auto* request = requestOf<req_setHeadImg>(data, len);
  if (!answer.check(request, false)) return false;
  sourceFile thumb;
  sourceFile full;
  if (!openImages(this, *request, thumb, full)) {
    answer.setCode(err_sdk_param);
    return true;
  }
  log(enlog_trace, kFileTag, "%s %s", thumb.path.c_str(), full.path.c_str());
  // Uploaded from where they are, to the login's upload address.
  st_sendFilesParam param;
  param.pType = kPhotoType;
  param.localID = request->localID;
  ownTransfer(param, logic_cmd_setHeadImg, data, len);
  param._vt = {uploadOf(thumb.path, thumb.fd.get(), false, 0),
               uploadOf(full.path, full.fd.get(), false, 0)};
  st_sendFilesResult result;
  bool sent = net()->sendRequst(net_upload_file, &param, &result);
  if (!sent) log(enlog_warn, kFileTag, "%s", kUploadFailed);
  answer.setCode(transferCode(sent, result.code));
  auto* resp = answer.as<resp_setHeadImg>();
  if (resp != nullptr && result.retVt.size() >= 2) {
    resp->thumb_json = result.retVt[0];
    resp->orgi_json = result.retVt[1];
  }
  return true;
}

// ---- receiving -----------------------------------------------------------------

bool logicMgr::other_recvImg(void* data, unsigned int len, bool) {
  handlerTrace trace(this, "other_recvImg");
  // Posted without waiting for the host.
  cmdAnswer answer(this, logic_cmd_recvImg, data, len, false);
  auto* request = requestOf<req_recvImg>(data, len);
  if (!answer.check(request, false)) return false;
  std::string rPath = textCodingIn(request->rPath.c_str());
  // The image is kept under the safe name of its address, or under its
  // message's id when the address names no file; a name another file of
  // the folder has already is made free (the answer names the file kept).
  std::string name = tools::getNameByUrl(rPath);
  if (name.empty()) name = std::to_string(request->msgID);
  std::string imagePath = getPath(user_imgPath) + name;
  tempFile working(imagePath);

  st_recvFileParam param;
  param.localID = request->localID;
  param.bProgress = 1;
  param.sign = static_cast<int32>(request->localID & 0xFFFFFFFF);
  param.remotePath = getFileUrl(request->targetID, false) + "/" + rPath;
  param.localPath = working.path();
  param.folderFd = working.folderFd();
  ownTransfer(param, logic_cmd_recvImg, data, len);
  st_recvFileResult result;
  bool done = working.ok() && net()->sendRequst(net_download_file, &param, &result) &&
              result.code == 0;
  int32 code = transferCode(done, result.code);
  if (!done) {
    log(enlog_warn, kFileTag, "net_download_file 失败！ %s", param.remotePath.c_str());
    m_cacheMgr.updateMsgType(request->targetID, request->msgID,
                             MSG_IMG | MSG_TYPEX_DOWNLOAD_FAILED);
  } else {
    log(enlog_warn, kFileTag, "下载成功！ %s", param.localPath.c_str());
    m_cacheMgr.updateMsgType(request->targetID, request->msgID, MSG_IMG);
    const std::string kept = working.moveToFree(imagePath);
    if (kept.empty()) {
      code = -1;
      log(enlog_warn, kFileTag, "oriName（%d）！ %s", tools::getLastError(),
          imagePath.c_str());
    } else {
      name = kept.substr(kept.rfind('/') + 1);
    }
  }
  answer.setCode(code);
  if (auto* resp = answer.as<resp_recvImg>()) {
    resp->targetID = request->targetID;
    resp->imgName = textCodingOut(name.c_str());
  }
  return true;
}

bool logicMgr::other_recvFiles(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_recvFiles");
  cmdAnswer answer(this, logic_cmd_recvFiles, data, len, sync);
  auto* request = requestOf<req_recvFiles>(data, len);
  if (!answer.check(request, false)) return false;
  st_recvFileParam param;
  heldFd folder;
  if (!downloadParam(this, request->localID, getFileUrl(request->targetID, false) + "/",
                     request->remotePath, request->localPath, param, folder)) {
    if (auto* resp = answer.as<resp_recvFiles>()) {
      resp->targetID = request->targetID;
      resp->localPath = request->localPath;
    }
    answer.setCode(err_sdk_param);
    return true;
  }
  ownTransfer(param, logic_cmd_recvFiles, data, len);
  st_recvFileResult result;
  // A cancelled download (completed with a code) is no download either.
  bool done = net()->sendRequst(net_download_file, &param, &result) && result.code == 0;
  int32 code = transferCode(done, result.code);
  if (!done) {
    log(enlog_warn, kFileTag,
        "net_download_file 失败！remotePath = %s, localPath = %s, error code = %d",
        param.remotePath.c_str(), param.localPath.c_str(), code);
  } else {
    log(enlog_trace, kFileTag, "下载成功！ %s, localID = %lld \n", param.localPath.c_str(),
        static_cast<long long>(request->localID));
  }
  m_cacheMgr.updateMsgType(request->targetID, request->msgID,
                           done ? MSG_FILE : MSG_FILE | MSG_TYPEX_DOWNLOAD_FAILED);
  // Where the file is: the path it was written to.
  const std::string saved = textCodingOut(param.localPath.c_str());
  answer.setCode(code);
  if (auto* resp = answer.as<resp_recvFiles>()) {
    resp->targetID = request->targetID;
    resp->localPath = saved;
  }
  answer.send();

  // The row is written also after a failure.
  st_userBean me = m_cacheMgr.getMyself();
  int64 target = request->targetID;
  const std::string name = param.localPath.substr(param.localPath.rfind('/') + 1);
  st_dbFileInfoBean row = transferRow(request->msgID, request->fromID, target, kOperReceived,
                                      sizeIn(folder.get(), name));
  row.name = request->fileName;
  row.path = saved;
  row.objName = me.info.name;
  row.srcType = tools::isUser(target)      ? 1
                : tools::isGroup(target)   ? 2
                : target == me.info.userid ? 3
                                           : 0;
  row.rpath = request->remotePath;
  row.secretKey = request->encryptKey;
  std::vector<st_dbFileInfoBean> rows{row};
  m_cacheMgr.withStore(eFileInfo, 0, [&](DataStore& files) {
    return files.request(eSetDatas, &rows, nullptr);
  });
  return true;
}

bool logicMgr::other_downloadFile(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_downloadFile");
  cmdAnswer answer(this, logic_cmd_downloadFile, data, len, sync);
  auto* request = requestOf<req_downloadFile>(data, len);
  if (!answer.check(request, false)) return false;
  st_recvFileParam param;
  heldFd folder;
  if (!downloadParam(this, request->localID, std::string(), request->remotePath,
                     request->localPath, param, folder)) {
    answer.setCode(err_sdk_param);
    return true;
  }
  ownTransfer(param, logic_cmd_downloadFile, data, len);
  st_recvFileResult result;
  bool done = net()->sendRequst(net_download_file, &param, &result);
  if (!done)
    log(enlog_warn, kFileTag, "other_downloadFile : net_download_file conmunication fail!");
  answer.setCode(transferCode(done, result.code));
  return true;
}

// ---- gap repair ----------------------------------------------------------------

// With a conversation (st_double64 {targetID, -, newest id}): the messages a
// pushed one showed missing are pulled and stored, up to the newest push
// that showed the gap by the time the pull ends. With failedBatchPull: the
// repair of messages the files did not take is due (pullRepair), and the
// offline pull fetches them again from the read marks it left. With
// refusedListsPull: the retry of the contacts or the group list a file
// refused is due (listRepair). Without: the pushes the server holds
// are pulled. The payloads are told apart by length, the owning session
// behind them set aside (taskPayloadLength).
bool logicMgr::other_Updatemsg(void* data, unsigned int len, bool) {
  const unsigned int plain = data != nullptr ? taskPayloadLength(inner_cmd_updateMsg, len) : 0;
  if (m_pCli->getNetStat() == enetState_loging || isUpdateData()) {
    // The synchronisation's own pull covers the conversation's gap; the
    // next gap posts a pull anew.
    if (plain == sizeof(st_double64))
      m_cacheMgr.gapPullDone(static_cast<st_double64*>(data)->targetID, 0, false);
    // A login or synchronisation under way pulls for itself. A failed
    // batch's repair is kept for its end (endUpdate): the batch may have
    // been the synchronisation's own pull, which is over by now.
    if (plain == sizeof(failedBatchPull)) m_cacheMgr.repairLater();
    // The synchronisation stores the lists for itself; what it refuses
    // waits for the next retry.
    if (plain == sizeof(refusedListsPull))
      m_cacheMgr.listsNotRun(static_cast<refusedListsPull*>(data)->lists);
    // Ended meanwhile: endUpdate may have looked before the mark.
    if (plain == sizeof(failedBatchPull) || plain == sizeof(refusedListsPull)) {
      if (!isUpdateData() && m_pCli->getNetStat() != enetState_loging)
        m_cacheMgr.pullFailedBatch();
    }
    return true;
  }
  if (plain == sizeof(refusedListsPull)) {
    syncRefusedLists(static_cast<refusedListsPull*>(data)->lists);
    return true;
  }
  if (plain == sizeof(failedBatchPull)) {
    const unsigned run = m_cacheMgr.repairStarted();
    const bool ok = chatLogic(this).updateOfflineMsgs(true);
    m_cacheMgr.repairEnded(run, ok);
    return true;
  }
  if (plain == sizeof(st_double64)) {
    const st_double64 range = *static_cast<st_double64*>(data);
    const int64 target = range.targetID;
    // One pull per conversation: pushes that showed the gap meanwhile
    // widened it, and it goes on to the newest of them.
    int64 upTo = m_cacheMgr.gapPullEnd(target);
    if (upTo == 0) upTo = range.append;
    while (upTo != 0) {
      const bool moved = chatLogic(this).pullConversation(target, upTo);
      upTo = m_cacheMgr.gapPullDone(target, upTo, moved);
    }
    return true;
  }
  net()->pullNotifyMsg();
  return true;
}

}  // namespace imsdk
