// hostFileRequest: the file-transfer records that the tests' hosts send
// through the C interface: a download of a URL (118) and a send of one
// file to a user (37).
#ifndef IMTEST_SUPPORT_HOSTFILEREQUEST_H
#define IMTEST_SUPPORT_HOSTFILEREQUEST_H

#include <string>

#include "cmd/recFile.h"

namespace imtest {

// The user a file is sent to.
constexpr long long kFileTarget = 100042;

inline imsdk::req_downloadFile hostDownloadRequest(long long localID, const std::string& url,
                                                   const std::string& path) {
  imsdk::req_downloadFile req;
  req.localID = localID;
  req.remotePath = url;
  req.localPath = path;
  return req;
}

// The file at path must exist when the request is sent.
inline imsdk::req_sendFiles hostUploadRequest(long long localID, const std::string& path) {
  imsdk::req_sendFiles req;
  req.localID = localID;
  req.targetID = kFileTarget;
  imsdk::st_sendFile file;
  file.localPath = path;
  req._vt.push_back(file);
  return req;
}

}  // namespace imtest

#endif
