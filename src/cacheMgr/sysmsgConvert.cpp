// sysmsgConvert: stored system message to host record.
#include "cacheMgr/sysmsgConvert.h"

#include "cmd/recSysMsg.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"

namespace imsdk {

// Each field is assigned by hand, so a field added to both records reaches the host only once a
// line for it is added here.
void sysmsg_n2w(const st_dbSysMsgBean& in, resp_SysMsg& out) {
  out.msgID = in.msgID;
  out.userID = in.userID;
  out.groupID = in.groupID;
  out.msgType = in.msgType;
  out.time = in.time;
  out.isResponse = in.isResponse;
  out.isRead = in.isRead;
  out.opType = in.operType;
  out.subType = in.subType;
  out.name = in.name;
  out.groupName = in.groupName;
  out.portraitUrl = in.portraitUrl;
  out.addInfo = in.addInfo;
}

}  // namespace imsdk
