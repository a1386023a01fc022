// Account, login and registration records: login and automatic login,
// offline login, the verification image, the two steps of registration and
// password reset, the password change and rule, the three binding steps,
// and the engine's upgrade and network-state notices.
#ifndef IMSDK_CMD_RECACCOUNT_H
#define IMSDK_CMD_RECACCOUNT_H

#include <string>

#include "cmd/recBase.h"

namespace imsdk {

// Login, automatic login, secure-address query; nested in req_regParam1.
// userType -1 signs in by user id (usrid, or the stored one when 0).
#define IM_FIELDS_req_LoginParamBean(F)            \
  F(int8, userType, , PLAIN, DUMP, KEEP)           \
  F(int32, device_type, , PLAIN, DUMP, KEEP)       \
  F(int32, tick, , PLAIN, DUMP, KEEP)              \
  F(int64, usrid, , PLAIN, DUMP, KEEP)             \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)             \
  F(std::string, mark, , PLAIN, DUMP, KEEP)        \
  F(std::string, user, , PLAIN, DUMP, KEEP)        \
  F(std::string, pwd, , PLAIN, MASK, KEEP)         \
  F(std::string, mac, , PLAIN, DUMP, KEEP)         \
  F(std::string, device_info, , PLAIN, DUMP, KEEP) \
  F(std::string, version, , PLAIN, DUMP, KEEP)     \
  F(std::string, net_type, , PLAIN, DUMP, KEEP)    \
  F(std::string, local, , PLAIN, DUMP, KEEP)       \
  F(std::string, area, , PLAIN, DUMP, KEEP)        \
  F(std::string, nationalCode, , PLAIN, DUMP, KEEP) \
  F(std::string, captcha, , PLAIN, MASK, KEEP)

class req_LoginParamBean : public _sdkcmd_base {
 public:
  IM_FIELDS_req_LoginParamBean(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_LoginResultBean(F)           \
  F(int64, userid, , PLAIN, DUMP, KEEP)             \
  F(std::string, what, , PLAIN, DUMP, KEEP)         \
  F(std::string, verImgPath, , PLAIN, DUMP, KEEP)   \
  F(std::string, area, , PLAIN, DUMP, KEEP)         \
  F(int32, sessionTimeout, , PLAIN, DUMP, KEEP)     \
  F(int64, serverTime, , PLAIN, DUMP, KEEP)

class resp_LoginResultBean : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_LoginResultBean(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Fetch a verification image.
#define IM_FIELDS_req_verifyImg(F)               \
  F(int8, next, , PLAIN, DUMP, KEEP)             \
  F(int8, type, , PLAIN, DUMP, KEEP)             \
  F(std::string, usrName, , PLAIN, DUMP, KEEP)   \
  F(std::string, info, , PLAIN, DUMP, KEEP)      \
  F(std::string, macAddr, , PLAIN, DUMP, KEEP)

class req_verifyImg : public _sdkcmd_base {
 public:
  IM_FIELDS_req_verifyImg(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_verifyImg(F)          \
  F(int8, type, , PLAIN, DUMP, KEEP)         \
  F(std::string, what, , PLAIN, DUMP, KEEP)  \
  F(std::string, img, , PLAIN, DUMP, KEEP)

class resp_verifyImg : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_verifyImg(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Sign in against the locally kept verifier. Its reset does nothing at all,
// not even localID.
#define IM_FIELDS_req_offlineLogin(F)       \
  F(int64, userID, , PLAIN, DUMP, KEEP)     \
  F(std::string, pwd, , PLAIN, MASK, KEEP)

class req_offlineLogin : public _sdkcmd_base {
 public:
  IM_FIELDS_req_offlineLogin(IM_FIELD)
  IM_REQ_OPS(INIT_NONE, DUMP_BASE, SIZE_OWN)
};

// First step of registration and of password reset: ask for a code. The
// nested login is never dumped.
#define IM_FIELDS_req_regParam1(F)                   \
  F(int8, usertype, , PLAIN, DUMP, KEEP)             \
  F(std::string, number, , PLAIN, DUMP, KEEP)        \
  F(std::string, domain, , PLAIN, DUMP, KEEP)        \
  F(req_LoginParamBean, login, , PLAIN, SKIP, KEEP)

class req_regParam1 : public _sdkcmd_base {
 public:
  IM_FIELDS_req_regParam1(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_regResult1(F)                 \
  F(std::string, what, , PLAIN, DUMP, KEEP)          \
  F(int64, registryID, , PLAIN, DUMP, KEEP)          \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)    \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP)   \
  F(std::string, nation, , PLAIN, DUMP, KEEP)

class resp_regResult1 : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_regResult1(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Second step: prove the code (sent only when not empty), set name and
// password.
#define IM_FIELDS_req_regParam2(F)             \
  F(int64, registryID, , PLAIN, DUMP, KEEP)    \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)         \
  F(std::string, code, , PLAIN, MASK, KEEP)    \
  F(std::string, name, , PLAIN, DUMP, KEEP)    \
  F(std::string, pwd, , PLAIN, MASK, KEEP)

class req_regParam2 : public _sdkcmd_base {
 public:
  IM_FIELDS_req_regParam2(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_regResult2(F)           \
  F(int64, registryID, , PLAIN, DUMP, KEEP)    \
  F(int64, userID, , PLAIN, DUMP, KEEP)        \
  F(std::string, what, , PLAIN, DUMP, KEEP)    \
  F(std::string, usr, , PLAIN, DUMP, KEEP)

class resp_regResult2 : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_regResult2(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_Changepw(F)              \
  F(std::string, oldPw, , PLAIN, MASK, KEEP)   \
  F(std::string, newpw, , PLAIN, MASK, KEEP)

class req_Changepw : public _sdkcmd_base {
 public:
  IM_FIELDS_req_Changepw(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

// Password rule. Its own `code` hides the base's; setResult writes both so
// that generic readers of the base code never see success after a failure.
#define IM_FIELDS_resp_pwRuleResult(F)         \
  F(int32, code, , PLAIN, DUMP, KEEP)          \
  F(std::string, what, , PLAIN, DUMP, KEEP)    \
  F(int16, stipulate, , PLAIN, DUMP, KEEP)

class resp_pwRuleResult : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_pwRuleResult(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)
  void setResult(int32 result) {
    _sdkrespcmd_base::code = result;
    code = result;
  }
};

// Binding, first step: ask for a code.
#define IM_FIELDS_req_authenticationParam(F)     \
  F(int8, operation, , PLAIN, DUMP, KEEP)        \
  F(std::string, phone, , PLAIN, DUMP, KEEP)     \
  F(std::string, language, , PLAIN, DUMP, KEEP)

class req_authenticationParam : public _sdkcmd_base {
 public:
  IM_FIELDS_req_authenticationParam(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_authenticationResult(F)       \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP)   \
  F(int64, registryID, , PLAIN, DUMP, KEEP)          \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)    \
  F(std::string, nation, , PLAIN, DUMP, KEEP)

class resp_authenticationResult : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_authenticationResult(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// Binding, second step: prove the code.
#define IM_FIELDS_req_authenticationServerCode(F)  \
  F(int8, operation, , PLAIN, DUMP, KEEP)          \
  F(int64, registryID, , PLAIN, DUMP, KEEP)        \
  F(std::string, code, , PLAIN, MASK, KEEP)

class req_authenticationServerCode : public _sdkcmd_base {
 public:
  IM_FIELDS_req_authenticationServerCode(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// Binding, third step (type 1), or its first step (any other type).
#define IM_FIELDS_req_MultiOpSTParam(F)          \
  F(int8, type, , PLAIN, DUMP, KEEP)             \
  F(int8, operation, , PLAIN, DUMP, KEEP)        \
  F(int64, registryID, , PLAIN, DUMP, KEEP)      \
  F(std::string, code, , PLAIN, MASK, KEEP)

class req_MultiOpSTParam : public _sdkcmd_base {
 public:
  IM_FIELDS_req_MultiOpSTParam(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// Engine notice: a client version is available (gradeType 0 advised,
// 1 forced). Both directions of its command use this type.
#define IM_FIELDS_resp_upgrade(F)                  \
  F(std::string, hasCode, , PLAIN, SKIP, KEEP)     \
  F(int8, gradeType, , PLAIN, DUMP, KEEP)          \
  F(std::string, version, , PLAIN, DUMP, KEEP)     \
  F(std::string, updateAddr, , PLAIN, DUMP, KEEP)  \
  F(std::string, desc, , PLAIN, DUMP, KEEP)

class resp_upgrade : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_upgrade(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Engine notice: the connection state changed (0 works again, -1 lost,
// other: the kind of transport failure). Both directions use this type.
#define IM_FIELDS_resp_netNotifyer(F) F(int8, type, , PLAIN, DUMP, KEEP)

class resp_netNotifyer : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_netNotifyer(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdk

#endif
