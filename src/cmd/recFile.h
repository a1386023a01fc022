// File and image records: the files of a send request, a transferred
// file's description, sending and receiving files and images, listing a
// conversation's files, the files behind chosen messages, deleting group
// files, downloading to a path, cancelling a transfer, and the progress of
// a transfer. Keys that encrypt or decrypt files are never dumped in the
// clear.
#ifndef IMSDK_CMD_RECFILE_H
#define IMSDK_CMD_RECFILE_H

#include <map>
#include <string>
#include <vector>

#include "cmd/recBase.h"

namespace imsdk {

// ---- value records --------------------------------------------------------

// One local file to send; the progress of its upload carries fileSign in
// extra_req.
#define IM_FIELDS_st_sendFile(F)          \
  F(int32, fileSign, , PLAIN, DUMP, KEEP) \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_sendFile (VAL, INIT_NONE, DUMP_OWN)

struct st_sendFile {
  IM_RECORD(st_sendFile)
};

// One file that went through a conversation; fileID is the id of the
// message that carried it.
#define IM_FIELDS_st_Fileinfo(F)                 \
  F(int8, isEncrypt, , PLAIN, DUMP, KEEP)        \
  F(int64, fileID, , PLAIN, DUMP, KEEP)          \
  F(int64, userID, , PLAIN, DUMP, KEEP)          \
  F(int64, targetID, , PLAIN, DUMP, KEEP)        \
  F(int64, fileSize, , PLAIN, DUMP, KEEP)        \
  F(int64, uploadTime, , PLAIN, DUMP, KEEP)      \
  F(std::string, filePath, , PLAIN, DUMP, KEEP)  \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)  \
  F(std::string, fileUrl, , PLAIN, DUMP, KEEP)   \
  F(std::string, secretKey, , PLAIN, MASK, KEEP) \
  F(std::string, fromName, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_Fileinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_Fileinfo {
  IM_RECORD(st_Fileinfo)
};

namespace rec {
// Files by their fileID.
typedef std::map<int64, st_Fileinfo> fileInfoMap;
}  // namespace rec

// ---- requests and responses -----------------------------------------------

// An empty encryptKey sends the files unencrypted. The dump writes the
// files without a count line and omits isP2p.
#define IM_FIELDS_req_sendFiles(F)                       \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP)        \
  F(std::vector<st_sendFile>, _vt, , PLAIN, DUMP, RESET) \
  F(int8, isP2p, , PLAIN, SKIP, RESET)
#define IM_POLICY_req_sendFiles (REQ, INIT_OWN, DUMP_CUSTOM, SIZE_OWN)

class req_sendFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_sendFiles)
};

// One JSON description per sent file.
#define IM_FIELDS_resp_sendFiles(F)       \
  F(int64, targetID, , PLAIN, DUMP, KEEP) \
  F(std::vector<std::string>, jsonVt, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_sendFiles (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_sendFiles : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_sendFiles)
};

// An empty encryptKey means a plain file. bisP2P is not read (the older
// core has none).
#define IM_FIELDS_req_recvFiles(F)                \
  F(int64, msgID, , PLAIN, DUMP, KEEP)            \
  F(int64, targetID, , PLAIN, DUMP, KEEP)         \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP) \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)  \
  F(std::string, remotePath, , PLAIN, DUMP, KEEP) \
  F(int64, fromID, , PLAIN, DUMP, KEEP)           \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)   \
  IM_NEWER_ROW(F(bool, bisP2P, , PLAIN, SKIP, KEEP))
#define IM_POLICY_req_recvFiles (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_recvFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_recvFiles)
};

#define IM_FIELDS_resp_recvFiles(F)       \
  F(int64, targetID, , PLAIN, DUMP, KEEP) \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_recvFiles (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_recvFiles : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_recvFiles)
};

// Its reset does nothing at all, localID included: a reused record holds
// the previous request until the host's request is copied over it.
#define IM_FIELDS_req_sendImg(F)                  \
  F(int64, targetID, , PLAIN, DUMP, KEEP)         \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP) \
  F(std::string, thumb_path, , PLAIN, DUMP, KEEP) \
  F(std::string, orgi_path, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_sendImg (REQ, INIT_NONE, DUMP_OWN, SIZE_OWN)

class req_sendImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_sendImg)
};

// The file server's replies for the thumbnail and the full image.
#define IM_FIELDS_resp_sendImg(F)                 \
  F(int64, targetID, , PLAIN, DUMP, KEEP)         \
  F(std::string, thumb_Json, , PLAIN, DUMP, KEEP) \
  F(std::string, orgi_json, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_sendImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_sendImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_sendImg)
};

// The image is saved under the last part of rPath. isP2P is not read (the
// older core has none).
#define IM_FIELDS_req_recvImg(F)               \
  F(int64, targetID, , PLAIN, DUMP, KEEP)      \
  F(int64, msgID, , PLAIN, DUMP, KEEP)         \
  F(std::string, imgName, , PLAIN, DUMP, KEEP) \
  F(std::string, rPath, , PLAIN, DUMP, KEEP)   \
  IM_NEWER_ROW(F(bool, isP2P, , PLAIN, SKIP, KEEP))
#define IM_POLICY_req_recvImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_recvImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_recvImg)
};

#define IM_FIELDS_resp_recvImg(F)         \
  F(int64, targetID, , PLAIN, DUMP, KEEP) \
  F(std::string, imgName, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_recvImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_recvImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_recvImg)
};

// targetID 0 lists every conversation's files; offsetFlag 0 lists at or
// before msgBeginID newest first, else at or after it oldest first.
#define IM_FIELDS_req_getFileList(F)        \
  F(int64, targetID, , PLAIN, DUMP, KEEP)   \
  F(int64, msgBeginID, , PLAIN, DUMP, KEEP) \
  F(int32, msgOffset, , PLAIN, DUMP, KEEP)  \
  F(int8, offsetFlag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getFileList (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getFileList : public _sdkcmd_base {
 public:
  IM_RECORD(req_getFileList)
};

// The dump writes no line for code.
#define IM_FIELDS_resp_getFileList(F) F(std::vector<st_Fileinfo>, _vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getFileList (RESP, INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_getFileList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getFileList)
};

#define IM_FIELDS_req_delGroupFiles(F) F(std::vector<int64>, _vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_delGroupFiles (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_delGroupFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_delGroupFiles)
};

#define IM_FIELDS_req_getFileInfos(F) F(std::vector<int64>, fileMsgIds, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_getFileInfos (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_getFileInfos : public _sdkcmd_base {
 public:
  IM_RECORD(req_getFileInfos)
};

#define IM_FIELDS_resp_getFileInfos(F) F(rec::fileInfoMap, fileInfos, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getFileInfos (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getFileInfos : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getFileInfos)
};

#define IM_FIELDS_req_downloadFile(F)            \
  F(std::string, localPath, , PLAIN, DUMP, KEEP) \
  F(std::string, remotePath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_downloadFile (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_downloadFile : public _sdkcmd_base {
 public:
  IM_RECORD(req_downloadFile)
};

// cmdType names the command to cancel: the transfer of an upload (37, 60,
// 74) or a download (38, 75, 118) with that local id aborts; 2 or 5
// abandons a login in progress.
#define IM_FIELDS_req_cancleExec(F)         \
  F(int64, cmdLocalID, , PLAIN, DUMP, KEEP) \
  F(int16, cmdType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_cancleExec (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_cancleExec : public _sdkcmd_base {
 public:
  IM_RECORD(req_cancleExec)
};

// Progress of the transfer command whose localID it carries; both
// directions of command 0 use this type.
#define IM_FIELDS_resp_Progress(F)         \
  F(int32, extra_req, , PLAIN, DUMP, KEEP) \
  F(int32, progess, , PLAIN, DUMP, KEEP)   \
  F(std::string, info, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_Progress (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_Progress : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_Progress)
};

}  // namespace imsdk

#endif
