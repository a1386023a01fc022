// netMgr's file transfers: downloads (171), uploads (172) and their cancel
// (174), the task tables that let a cancel reach a running transfer, the
// upload address, and the peer-to-peer answers (171 and 172 with their
// peer-to-peer flag, 180), which this engine does not support.
#include <string>

#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/errCode.h"
#include "core/sessionState.h"
#include "net/curlDown.h"
#include "net/curlUp.h"
#include "net/netCmd.h"
#include "net/netMgr.h"

namespace imsdk {

namespace {

const char kFileTag[] = "fileInfo";

// "<base>/upload.cgi?servicetype=<type>&uid=<uid>&uploadid=<uploadId>".
std::string uploadUrl(const std::string& base, const char* type, long long uid,
                      long long uploadId) {
  return base + "/upload.cgi?servicetype=" + type + "&uid=" + std::to_string(uid) +
         "&uploadid=" + std::to_string(uploadId);
}

// Whether a transfer is to go between peers, which this engine cannot do.
// The older core's transfer records have no such flag.
// Nor do they name a download's size.
#ifdef IM_LEGACY
bool viaPeers(const st_recvFileParam&) { return false; }
bool viaPeers(const st_sendFilesParam&) { return false; }
int64 expectedSize(const st_recvFileParam&) { return 0; }
#else
bool viaPeers(const st_recvFileParam& p) { return p.bisP2P; }
bool viaPeers(const st_sendFilesParam& p) { return p.isP2P; }
int64 expectedSize(const st_recvFileParam& p) { return p.expectedSize; }
#endif

}  // namespace

bool netMgr::isFileCmd(unsigned short cmd) {
  return cmd == net_download_file || cmd == net_upload_file || cmd == net_cancle_file ||
         cmd == net_cmd_getP2pUsers;
}

bool netMgr::sendFileCmd(unsigned short cmd, void* param, void* result) {
  if (m_hostNoNet.load()) return false;
  switch (cmd) {
    case net_download_file: {
      auto* request = static_cast<st_recvFileParam*>(param);
      auto* answer = static_cast<st_recvFileResult*>(result);
      if (!viaPeers(*request)) return onRecvFile(request, answer);
      answer->code = err_sdk_notHasp2p;
      return true;
    }
    case net_upload_file: {
      auto* request = static_cast<st_sendFilesParam*>(param);
      auto* answer = static_cast<st_sendFilesResult*>(result);
      if (!viaPeers(*request)) return onSendFile(request, answer);
      answer->code = err_sdk_notHasp2p;
      return true;
    }
    case net_cancle_file: return onCancleFile(static_cast<st_fileCancle*>(param), result);
    default:  // net_cmd_getP2pUsers: no list is ever filled
      static_cast<st_p2pUsers*>(result)->code = err_sdk_notHasp2p;
      return true;
  }
}

int netMgr::fileCode(unsigned short cmd, void* result, bool answer) {
  int code = err_ok;  // a cancel
  switch (cmd) {
    case net_download_file: code = static_cast<st_recvFileResult*>(result)->code; break;
    case net_upload_file: code = static_cast<st_sendFilesResult*>(result)->code; break;
    case net_cmd_getP2pUsers: code = static_cast<st_p2pUsers*>(result)->code; break;
    default: break;
  }
  return !answer && code == err_ok ? err_net : code;
}

void netMgr::addFileTask(bool bUp, int64& localID, std::atomic<bool>* cancel,
                         unsigned short hostCmd, unsigned int session) {
  tasks(bUp).add(localID, fileTaskTable::task{cancel, hostCmd, session});
  // Read after the entry is in: a stop or a session's end that came first
  // is seen here, one that comes later finds the entry.
  if (m_stopping.load() || !sessionLives(session)) cancel->store(true);
}

bool netMgr::sessionLives(unsigned int session) {
  return m_pClient->session().isCurrent(session);
}

bool netMgr::delFileTask(bool bUp, int64& localID) { return tasks(bUp).remove(localID); }

void netMgr::cancleFileTask(bool bUp, int64& localID, unsigned short hostCmd) {
  tasks(bUp).cancel(localID, hostCmd);
}

void* netMgr::getFileTask(bool bUp, int64& localID) { return tasks(bUp).get(localID); }

bool netMgr::onRecvFile(st_recvFileParam* param, st_recvFileResult* result) {
  // The transfer's own flag decides its outcome: a table entry of the same
  // local id may belong to a later transfer.
  std::atomic<bool> cancelled(false);
  curlDown job(m_pClient, &cancelled, param->remotePath, param->folderFd, param->localPath);
  job.setExpectedSize(expectedSize(*param));
  addFileTask(false, param->localID, &cancelled, param->hostCmd, param->session);
  job.m_sign = 0;
  job.m_localID = param->localID;
  job.m_bProgress = param->bProgress != 0;
  bool done = job.exec();
  delFileTask(false, param->localID);
  if (!done && !cancelled.load()) {
    result->code = job.m_pageCode == curlDown::kHtmlPage ? err_sdk_rcOverdue : err_net;
    return false;
  }
  result->code = cancelled.load() ? err_sdk_cancle : err_ok;
  return true;
}

bool netMgr::onSendFile(st_sendFilesParam* param, st_sendFilesResult* result) {
  IlocalData* local = m_pClient->getLData();
  std::string base =
      param->strAddr.empty() ? local->getLocalData(ld_login_upurl) : param->strAddr;
  long long uid = 0;
  local->getLocalData(ld_userid, uid);
  const char* type = param->pType != nullptr ? param->pType : "";
  m_pClient->loglog(enlog_trace, enlogm_comm, kFileTag, "url = %s", base.c_str());

  // One flag for the whole send: it outlives each file's job, so a cancel
  // between two files stops the rest.
  std::atomic<bool> cancelled(false);
  for (const st_sendFileinfo& file : param->_vt) {
    m_pClient->loglog(enlog_trace, enlogm_comm, kFileTag, "localpath = %s",
                      file.localPath.c_str());
    curlUp job(m_pClient, &cancelled, uploadUrl(base, type, uid, tools::get_Startmsec()),
               file.fd, file.localPath);
    addFileTask(true, param->localID, &cancelled, param->hostCmd, param->session);
    job.m_localID = param->localID;
    job.m_sign = file.fileSign;
    job.m_bProgress = file.bProgress != 0;
    if (!job.exec()) {
      result->code = cancelled.load() ? err_sdk_cancle : err_net;
      delFileTask(true, param->localID);
      return false;
    }
    // Noticed after the file went: its reply is dropped, the rest stay.
    if (cancelled.load()) break;
    result->retVt.push_back(job.m_reply);
  }
  delFileTask(true, param->localID);
  result->code = cancelled.load() ? err_sdk_cancle : err_ok;
  return true;
}

bool netMgr::onCancleFile(st_fileCancle* param, void*) {
  if (param == nullptr) return false;
  if (param->liveSession != 0) {
    m_downTasks.cancelOutside(param->liveSession);
    m_upTasks.cancelOutside(param->liveSession);
    return true;
  }
  switch (param->step) {
    case file_announce:
      tasks(param->bUp).announce(param->localID, param->hostCmd, param->session);
      break;
    case file_forget: tasks(param->bUp).forget(param->localID, param->hostCmd); break;
    default: cancleFileTask(param->bUp, param->localID, param->hostCmd); break;
  }
  return true;
}

void netMgr::addLocalID(int64 localID, int64 taskID) {
  CLockHelper guard(&m_taskLock, true);
  m_taskLocalIds[taskID] = localID;
}

int64 netMgr::getLocalIDFromTask(int64 taskID) {
  CLockHelper guard(&m_taskLock, true);
  auto it = m_taskLocalIds.find(taskID);
  return it == m_taskLocalIds.end() ? 0 : it->second;
}

int64 netMgr::getTaskFromLocalID(int64 localID) {
  CLockHelper guard(&m_taskLock, true);
  for (const auto& entry : m_taskLocalIds)
    if (entry.second == localID) return entry.first;
  return 0;
}

}  // namespace imsdk
