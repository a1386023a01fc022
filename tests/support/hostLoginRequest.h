// hostLoginRequest: the login record of the tests' stand-alone host
// programs, which sign in through the C interface alone.
#ifndef IMTEST_SUPPORT_HOSTLOGINREQUEST_H
#define IMTEST_SUPPORT_HOSTLOGINREQUEST_H

#include "cmd/recAccount.h"

namespace imtest {

// A password login (localID 1) of user at the pre-login area, from a
// device the server sees as deviceInfo.
inline imsdk::req_LoginParamBean hostLoginRequest(const char* user, const char* pwd,
                                                  const char* area, const char* deviceInfo) {
  imsdk::req_LoginParamBean req;
  req.localID = 1;
  req.device_type = 1;
  req.user = user;
  req.pwd = pwd;
  req.area = area;
  req.version = "1.0.0";
  req.mac = "02:00:00:00:00:01";
  req.device_info = deviceInfo;
  req.net_type = "wifi";
  req.local = "zh_CN";
  return req;
}

}  // namespace imtest

#endif
