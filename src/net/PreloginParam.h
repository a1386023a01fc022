// PreloginParam: the client's identity and device data of one pre-login.
// Shaped like the wire structures (a setter per field that raises the
// field's presence flag), but never serialised: the pre-login request turns
// the fields whose flags are up into query keys of an HTTP GET.
#ifndef IMSDK_NET_PRELOGINPARAM_H
#define IMSDK_NET_PRELOGINPARAM_H

#include <cstdint>
#include <string>

namespace com {
namespace yox {
namespace im {
namespace ap {

struct _PreloginParam__isset {
  bool version = false;
  bool device = false;
  bool netType = false;
  bool local = false;
  bool macaddr = false;
  bool loginType = false;
  bool uid = false;
  bool cookieT = false;
  bool uaccount = false;
};

class PreloginParam {
 public:
  std::string version;
  std::string device;
  std::string netType;
  std::string local;
  std::string macaddr;
  int8_t loginType = 0;
  int64_t uid = 0;
  std::string cookieT;
  std::string uaccount;
  _PreloginParam__isset __isset;

  void __set_version(const std::string& val) {
    version = val;
    __isset.version = true;
  }
  void __set_device(const std::string& val) {
    device = val;
    __isset.device = true;
  }
  void __set_netType(const std::string& val) {
    netType = val;
    __isset.netType = true;
  }
  void __set_local(const std::string& val) {
    local = val;
    __isset.local = true;
  }
  void __set_macaddr(const std::string& val) {
    macaddr = val;
    __isset.macaddr = true;
  }
  void __set_loginType(int8_t val) {
    loginType = val;
    __isset.loginType = true;
  }
  void __set_uid(int64_t val) {
    uid = val;
    __isset.uid = true;
  }
  void __set_cookieT(const std::string& val) {
    cookieT = val;
    __isset.cookieT = true;
  }
  void __set_uaccount(const std::string& val) {
    uaccount = val;
    __isset.uaccount = true;
  }
};

}  // namespace ap
}  // namespace im
}  // namespace yox
}  // namespace com

#endif
