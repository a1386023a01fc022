// Configuration and internal records that are tied to no command number:
// remembered logins, the network proxy and the sub-server list that the
// host reads and writes as configuration values, the parsed pre-login
// answer, the network manager's peer-to-peer configuration and a pair of
// message ids read by the message store. Plain values of the global
// namespace; every member is initialised.
#ifndef IMSDK_CMD_RECCONFIG_H
#define IMSDK_CMD_RECCONFIG_H

#include <string>
#include <vector>

#include "common/imTypes.h"

// One remembered login of the host (configuration item cfg_lastLogininfo).
// The engine interprets only userid (the key; 0 is never returned) and time
// (the order); the password is kept as the host gives it and never logged.
struct st_LoginInfoBean {
  int32 flag{0};
  int32 status{0};
  int32 keepPwd{0};
  int32 autoLogin{0};
  int64 userid{0};
  int64 time{0};
  std::string account;
  std::string name;
  std::string pwd;
  std::string avatar;
  std::string entArea;
  int32 userType{0};
  std::string nationalCode;
};

// The remembered logins, most recent first, at most five.
struct st_loginfoArray {
  std::vector<st_LoginInfoBean> _vt;
};

// One entry of the signed-in user's sub-server list (cfg_subserverInfo).
// The older core's entry has no name and no picture.
struct st_subSrv {
  std::string addr;
  int64 userid{0};
#ifndef IM_LEGACY
  std::string name;
  std::string avatar;
#endif
};

// The proxy through which the engine reaches the network (cfg_netproxy).
struct st_netProxy {
  int8 type{0};
  unsigned short port{0};
  std::string addr;
  std::string user;
  std::string pw;
};

// ---- parsed pre-login answer ----------------------------------------------

// The login server, from the answer's object "Serverhost".
struct st_SrvHost {
  int32 Loginport{0};    // "LoginPort"
  int32 Pushport{0};     // "PushPort"
  std::string name;      // "ServerName"
  std::string outterip;  // "OutterIP"
};

// The login part of the answer.
struct st_loginParam {
  int8 logtype{0};        // "Logintype" (1 true, 0 false, -1 missing)
  std::string ImageHost;  // "ImageHost"
  std::string UpUrl;      // "UpURL"
  std::string DownUrl;    // "DownURL"
  st_SrvHost host;
};

// The upgrade package: the first element of the answer's "Files".
struct st_updateFile {
  std::string hasCode;  // "HashCode"
  std::string name;     // "Name"
  std::string size;     // "Size"
  std::string type;     // "Type"
  std::string url;      // "Url"
  std::string usr_src;  // "Url_Src"
};

// The upgrade part of the answer.
struct st_updateParam {
  std::string VersionName;  // "VersionName"
  std::string Desc;         // "Description"
  st_updateFile file;
};

// The parsed answer of the pre-login request. "ResType" selects the parts
// read: "Perlogin" the login part, "ForceUp" the upgrade part, "AdviceUp"
// both. The 8-bit switches are decimal texts in the answer; err is a JSON
// boolean (1, 0, or -1 when missing). Fields whose key is missing keep
// their constructed value.
struct st_preJsonResult {
  struct test_result {
    st_loginParam login;
    st_updateParam update;
  };

  std::string mark;     // the login request's mark, set before the request
  std::string area;     // the login request's area, set before the request
  st_netProxy proxy;    // the proxy setting it goes through, set before the request
  std::string ResType;  // "ResType"
  int8 err{0};          // "err"
  std::string srvVer;   // "ServerVersion"
  std::string eLogo;    // "Elogo"
  std::string ImName;   // "Imname"
  std::string bgImage;  // "Bgimage"
  std::string eName;    // "Ename"
  std::string logoImg;  // "LogoImage"
  int8 service{0};      // "Service"
  int8 createGroup{0};  // "Creategroup"
  int8 tools{0};        // "Tools"
  int8 priv{0};         // "private"
  int8 paln{0};         // "Plan"
  int8 Activity{0};     // "Activity"
  int8 Attention{0};    // "Attention"
  int8 RedBag{0};       // "RedBag"
  int8 offLine{0};      // "offline"
  int8 smcMode{0};      // "serverMessageContentMode"
  int8 bReg{0};         // "Registrable": registration is open
  std::string oriJson;  // the whole answer as received
  test_result result;
};

// The network manager's peer-to-peer configuration; it carries no values.
struct st_p2pConfig {};

// A message id and the id stored with it as the message before it.
struct st_readed {
  int64 msgID{0};
  int64 lastID{0};
};

#endif
