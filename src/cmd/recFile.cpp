// File and image records.
#include "cmd/recFile.h"

namespace imsdk {

IM_DEFINE_VAL(st_sendFile, IM_FIELDS_st_sendFile, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_Fileinfo, IM_FIELDS_st_Fileinfo, INIT_NONE, DUMP_OWN)

IM_DEFINE_REQ(req_sendFiles, IM_FIELDS_req_sendFiles, INIT_OWN, DUMP_CUSTOM,
              SIZE_OWN)
IM_DEFINE_RESP(resp_sendFiles, IM_FIELDS_resp_sendFiles, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_recvFiles, IM_FIELDS_req_recvFiles, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_recvFiles, IM_FIELDS_resp_recvFiles, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_sendImg, IM_FIELDS_req_sendImg, INIT_NONE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_sendImg, IM_FIELDS_resp_sendImg, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_recvImg, IM_FIELDS_req_recvImg, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_recvImg, IM_FIELDS_resp_recvImg, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getFileList, IM_FIELDS_req_getFileList, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getFileList, IM_FIELDS_resp_getFileList, INIT_OWN,
               DUMP_CUSTOM, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_delGroupFiles, IM_FIELDS_req_delGroupFiles, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getFileInfos, IM_FIELDS_req_getFileInfos, INIT_OWN,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getFileInfos, IM_FIELDS_resp_getFileInfos, INIT_OWN,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_downloadFile, IM_FIELDS_req_downloadFile, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_cancleExec, IM_FIELDS_req_cancleExec, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_Progress, IM_FIELDS_resp_Progress, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)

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
