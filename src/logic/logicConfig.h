// The configuration store: every cfg_* item that the client manager and the
// C interface do not answer themselves. Durable values are rows of the
// process-wide settings table (user id 0 for values of no user); the same
// file keeps the library version record, and converts between wire dates
// and times.
#ifndef IMSDK_LOGIC_LOGICCONFIG_H
#define IMSDK_LOGIC_LOGICCONFIG_H

#include <string>
#include <vector>

#include "cmd/recConfig.h"
#include "common/imTypes.h"

namespace com {
namespace yox {
namespace im {
namespace service {
class YMD;
}  // namespace service
}  // namespace im
}  // namespace yox
}  // namespace com

namespace imsdk {

class IClient;

// Results: 1 done, 0 not. client is the client the item is asked for, or
// null when the caller has none; only the sub-server list (26, needs one)
// and the pushed login data (27) use it. Values by item:
//   1  set: st_LoginInfoBean; get: st_loginfoArray (newest first, at most 5)
//   2  st_netProxy
//   4  set: std::string (only the first call of the process does anything);
//      get: std::string
//   5, 18  get: std::string
//   26 std::vector<st_subSrv> (get appends)
//   28 int32
int logic_setConfig(IClient* client, int type, void* value);
int logic_getConfig(IClient* client, int type, void* value);

// The stored values of the proxy (item 2) and the language (item 28) as
// they are read: the proxy's fields that value holds into out (false when
// value is empty or no JSON: nothing stored); the language, 1 when value is
// empty.
bool proxyOf(const std::string& value, st_netProxy& out);
int32 languageOf(const std::string& value);

// The stored library version; "" when none is stored or the store is
// closed.
std::string get_sdkversion();
// Records this library's version unless a newer one is stored. Runs once
// per process, from the first set of cfg_rootpath.
void sysdbUpdate();

// True when a was saved later than b.
bool compLoginInfo(const st_LoginInfoBean& a, const st_LoginInfoBean& b);
// Sorts the list newest first; true.
bool sortLastLoginInfo(std::vector<st_LoginInfoBean>& list);

// The local date of a time in milliseconds, and local midnight of a date in
// milliseconds (0 when year, month or day is 0).
com::yox::im::service::YMD TimeT_YMD(int64 ms);
int64 YMD_TimeT(com::yox::im::service::YMD& date);

}  // namespace imsdk

#endif
