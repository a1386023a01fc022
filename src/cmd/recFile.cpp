// File and image records.
#include "cmd/recFile.h"

namespace imsdk {

IM_DEFINE(st_sendFile)
IM_DEFINE(st_Fileinfo)

IM_DEFINE(req_sendFiles)
IM_DEFINE(resp_sendFiles)
IM_DEFINE(req_recvFiles)
IM_DEFINE(resp_recvFiles)
IM_DEFINE(req_sendImg)
IM_DEFINE(resp_sendImg)
IM_DEFINE(req_recvImg)
IM_DEFINE(resp_recvImg)
IM_DEFINE(req_getFileList)
IM_DEFINE(resp_getFileList)
IM_DEFINE(req_delGroupFiles)
IM_DEFINE(req_getFileInfos)
IM_DEFINE(resp_getFileInfos)
IM_DEFINE(req_downloadFile)
IM_DEFINE(req_cancleExec)
IM_DEFINE(resp_Progress)

// The files follow the key directly, each under its position, with no
// count line.
std::string req_sendFiles::output_parameter() const {
  rec::dumper d("req_sendFiles");
  d.base(*this);
  d.field("targetID", targetID);
  d.secret("encryptKey", encryptKey);
  for (size_t i = 0; i < _vt.size(); i++)
    d.item("_vt", i) << _vt[i].output_parameter() << '\n';
  return d.str();
}

// localID and the files; the result code is not written.
std::string resp_getFileList::output_parameter() const {
  rec::dumper d("resp_getFileList");
  d.field("localID", localID);
  d.field("_vt", _vt);
  return d.str();
}

}  // namespace imsdk
