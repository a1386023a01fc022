// sysmsgConvert: turns a stored system message into the record the host
// receives, for the event that reports the newest unread one.
#ifndef IMSDK_CACHEMGR_SYSMSGCONVERT_H
#define IMSDK_CACHEMGR_SYSMSGCONVERT_H

namespace imsdk {

struct st_dbSysMsgBean;
class resp_SysMsg;

// Copies every field of the row into the record of the same name, the row's
// operType into opType. The record's localID and code stay as they are, so
// a caller's correlation number and result survive the copy.
void sysmsg_n2w(const st_dbSysMsgBean& in, resp_SysMsg& out);

}  // namespace imsdk

#endif
