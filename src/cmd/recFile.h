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
#define IM_FIELDS_st_sendFile(F)                                                     \
  /* the host's number for this file; the progress records of its upload carry it in \
     extra_req */                                                                    \
  F(int32, fileSign, , PLAIN, DUMP, KEEP)                                            \
  /* the local path of the file to send (see "Transfer paths") */                    \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_sendFile (VAL, INIT_NONE, DUMP_OWN)

struct st_sendFile {
  IM_RECORD(st_sendFile)
};

// One file that went through a conversation; fileID is the id of the
// message that carried it.
#define IM_FIELDS_st_Fileinfo(F)                                                       \
  /* encryption flag; the engine sets 1 in every record it fills */                    \
  F(int8, isEncrypt, , PLAIN, DUMP, KEEP)                                              \
  /* the file's id: the id of the message that carried it */                           \
  F(int64, fileID, , PLAIN, DUMP, KEEP)                                                \
  /* the sender */                                                                     \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                                \
  /* the conversation: the receiving user or group */                                  \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                              \
  /* size in bytes */                                                                  \
  F(int64, fileSize, , PLAIN, DUMP, KEEP)                                              \
  /* the time stored with the file's record (when it was sent or received) */          \
  F(int64, uploadTime, , PLAIN, DUMP, KEEP)                                            \
  /* the local path of the file */                                                     \
  F(std::string, filePath, , PLAIN, DUMP, KEEP)                                        \
  /* the file's name */                                                                \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)                                        \
  /* the file's path on the file server */                                             \
  F(std::string, fileUrl, , PLAIN, DUMP, KEEP)                                         \
  /* the key that decrypts the file */                                                 \
  F(std::string, secretKey, , PLAIN, MASK, KEEP)                                       \
  /* the sender's display name: the member name in the group for a group conversation, \
     otherwise the buddy's name */                                                     \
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
#define IM_FIELDS_req_sendFiles(F)                                                  \
  /* the receiving user or group */                                                 \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                           \
  /* key with which each file is encrypted before the upload; empty sends each file \
     unencrypted */                                                                 \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP)                                   \
  /* the local files to send */                                                     \
  F(std::vector<st_sendFile>, _vt, , PLAIN, DUMP, RESET)                            \
  /* peer-to-peer flag; the transfer handlers do not read it */                     \
  F(int8, isP2p, , PLAIN, SKIP, RESET)
#define IM_POLICY_req_sendFiles (REQ, INIT_OWN, DUMP_CUSTOM, SIZE_OWN)

class req_sendFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_sendFiles)
};

// One JSON description per sent file.
#define IM_FIELDS_resp_sendFiles(F)        \
  /* the receiving user or group */        \
  F(int64, targetID, , PLAIN, DUMP, KEEP)  \
  /* one JSON description per sent file */ \
  F(std::vector<std::string>, jsonVt, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_sendFiles (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_sendFiles : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_sendFiles)
};

// An empty encryptKey means a plain file. bisP2P is not read (the older
// core has none).
#define IM_FIELDS_req_recvFiles(F)                                          \
  /* the id of the message that carried the file */                         \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                                      \
  /* the conversation */                                                    \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                   \
  /* key that decrypts the downloaded file; empty when the file is plain */ \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP)                           \
  /* where to save the file (see "Transfer paths") */                       \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)                            \
  /* the file's path below the login's download address, which the engine   \
     puts in front with a "/" (not a whole address: that is answered -1) */ \
  F(std::string, remotePath, , PLAIN, DUMP, KEEP)                           \
  /* the sender */                                                          \
  F(int64, fromID, , PLAIN, DUMP, KEEP)                                     \
  /* the file's name */                                                     \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)                             \
  /* peer-to-peer flag; the transfer handlers do not read it */             \
  IM_NEWER_ROW(F(bool, bisP2P, , PLAIN, SKIP, KEEP))
#define IM_POLICY_req_recvFiles (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_recvFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_recvFiles)
};

#define IM_FIELDS_resp_recvFiles(F)                                     \
  F(int64, targetID, , PLAIN, DUMP, KEEP)        /* the conversation */ \
  F(std::string, localPath, , PLAIN, DUMP, KEEP) /* where the file was saved */
#define IM_POLICY_resp_recvFiles (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_recvFiles : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_recvFiles)
};

// Its reset does nothing at all, localID included: a reused record holds
// the previous request until the host's request is copied over it.
#define IM_FIELDS_req_sendImg(F)                                                      \
  /* the receiving user or group */                                                   \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                             \
  /* key with which the image files are encrypted before the upload; empty sends them \
     unencrypted */                                                                   \
  F(std::string, encryptKey, , PLAIN, MASK, KEEP)                                     \
  /* local path of the thumbnail */                                                   \
  F(std::string, thumb_path, , PLAIN, DUMP, KEEP)                                     \
  /* local path of the full image */                                                  \
  F(std::string, orgi_path, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_sendImg (REQ, INIT_NONE, DUMP_OWN, SIZE_OWN)

class req_sendImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_sendImg)
};

// The file server's replies for the thumbnail and the full image.
#define IM_FIELDS_resp_sendImg(F)                  \
  /* the receiving user or group */                \
  F(int64, targetID, , PLAIN, DUMP, KEEP)          \
  /* the file server's reply for the thumbnail */  \
  F(std::string, thumb_Json, , PLAIN, DUMP, KEEP)  \
  /* the file server's reply for the full image */ \
  F(std::string, orgi_json, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_sendImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_sendImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_sendImg)
};

// The image is saved under the last part of rPath, or under a free name
// beside it (the answer's imgName) when a file of the folder has that one.
// isP2P is not read (the older core has none).
#define IM_FIELDS_req_recvImg(F)                                                        \
  /* the conversation */                                                                \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                               \
  /* the id of the image message */                                                     \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                                                  \
  /* the image's name */                                                                \
  F(std::string, imgName, , PLAIN, DUMP, KEEP)                                          \
  /* the image's path on the file server; the image is saved in the user's image folder \
     under the last part of this path */                                                \
  F(std::string, rPath, , PLAIN, DUMP, KEEP)                                            \
  /* peer-to-peer flag; the transfer handlers do not read it */                         \
  IM_NEWER_ROW(F(bool, isP2P, , PLAIN, SKIP, KEEP))
#define IM_POLICY_req_recvImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_recvImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_recvImg)
};

#define IM_FIELDS_resp_recvImg(F)                                                     \
  F(int64, targetID, , PLAIN, DUMP, KEEP) /* the conversation */                      \
  /* the file name of the saved image in the user's image folder (a free one when the \
     image's own name was taken) */                                                   \
  F(std::string, imgName, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_recvImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_recvImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_recvImg)
};

// targetID 0 lists every conversation's files; offsetFlag 0 lists at or
// before msgBeginID newest first, else at or after it oldest first.
#define IM_FIELDS_req_getFileList(F)                                                      \
  /* the conversation; 0 lists every conversation's files */                              \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                                 \
  /* the file message id from which to list; 0 together with offsetFlag 0 starts from the \
     newest */                                                                            \
  F(int64, msgBeginID, , PLAIN, DUMP, KEEP)                                               \
  /* how many files to return */                                                          \
  F(int32, msgOffset, , PLAIN, DUMP, KEEP)                                                \
  /* 0: files at or before msgBeginID, newest first; non-zero: files at or after it,      \
     oldest first */                                                                      \
  F(int8, offsetFlag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getFileList (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getFileList : public _sdkcmd_base {
 public:
  IM_RECORD(req_getFileList)
};

// The dump writes no line for code.
#define IM_FIELDS_resp_getFileList(F) \
  F(std::vector<st_Fileinfo>, _vt, , PLAIN, DUMP, RESET) /* one record per listed file */
#define IM_POLICY_resp_getFileList (RESP, INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_getFileList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getFileList)
};

#define IM_FIELDS_req_delGroupFiles(F)                     \
  /* the ids of the group files to delete on the server */ \
  F(std::vector<int64>, _vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_delGroupFiles (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_delGroupFiles : public _sdkcmd_base {
 public:
  IM_RECORD(req_delGroupFiles)
};

#define IM_FIELDS_req_getFileInfos(F)            \
  /* the ids of the file messages asked about */ \
  F(std::vector<int64>, fileMsgIds, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_getFileInfos (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_getFileInfos : public _sdkcmd_base {
 public:
  IM_RECORD(req_getFileInfos)
};

#define IM_FIELDS_resp_getFileInfos(F)                \
  /* one entry per file found, keyed by its fileID */ \
  F(rec::fileInfoMap, fileInfos, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getFileInfos (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getFileInfos : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getFileInfos)
};

#define IM_FIELDS_req_downloadFile(F)                                     \
  /* where to save the file (see "Transfer paths") */                     \
  F(std::string, localPath, , PLAIN, DUMP, KEEP)                          \
  /* the file's whole address ("http://host:port/path"), used as it is */ \
  F(std::string, remotePath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_downloadFile (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_downloadFile : public _sdkcmd_base {
 public:
  IM_RECORD(req_downloadFile)
};

// cmdType names the command to cancel: the transfer of an upload (37, 60,
// 74) or a download (38, 75, 118) with that local id aborts; 2 or 5
// abandons a login in progress.
#define IM_FIELDS_req_cancleExec(F)                                                    \
  /* the localID of the command to cancel */                                           \
  F(int64, cmdLocalID, , PLAIN, DUMP, KEEP)                                            \
  /* that command's number: an upload (37, 60, 74) or download (38, 75, 118) stops its \
     transfer; 2 or 5 abandons a login on its way */                                   \
  F(int16, cmdType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_cancleExec (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_cancleExec : public _sdkcmd_base {
 public:
  IM_RECORD(req_cancleExec)
};

// Progress of the transfer command whose localID it carries; both
// directions of command 0 use this type.
#define IM_FIELDS_resp_Progress(F)                                              \
  /* for an upload to the file server, the fileSign of the file; otherwise 0 */ \
  F(int32, extra_req, , PLAIN, DUMP, KEEP)                                      \
  /* percent done, 0 to 100 */                                                  \
  F(int32, progess, , PLAIN, DUMP, KEEP)                                        \
  /* a text that describes the amounts transferred; may be empty */             \
  F(std::string, info, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_Progress (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_Progress : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_Progress)
};

}  // namespace imsdk

#endif
