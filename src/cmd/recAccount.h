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
#define IM_FIELDS_req_LoginParamBean(F)             \
  F(int8, userType, , PLAIN, DUMP, KEEP)            \
  F(int32, device_type, , PLAIN, DUMP, KEEP)        \
  F(int32, tick, , PLAIN, DUMP, KEEP)               \
  F(int64, usrid, , PLAIN, DUMP, KEEP)              \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)              \
  F(std::string, mark, , PLAIN, DUMP, KEEP)         \
  F(std::string, user, , PLAIN, DUMP, KEEP)         \
  F(std::string, pwd, , PLAIN, MASK, KEEP)          \
  F(std::string, mac, , PLAIN, DUMP, KEEP)          \
  F(std::string, device_info, , PLAIN, DUMP, KEEP)  \
  F(std::string, version, , PLAIN, DUMP, KEEP)      \
  F(std::string, net_type, , PLAIN, DUMP, KEEP)     \
  F(std::string, local, , PLAIN, DUMP, KEEP)        \
  F(std::string, area, , PLAIN, DUMP, KEEP)         \
  F(std::string, nationalCode, , PLAIN, DUMP, KEEP) \
  F(std::string, captcha, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_LoginParamBean (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_LoginParamBean : public _sdkcmd_base {
 public:
  IM_RECORD(req_LoginParamBean)
};

#define IM_FIELDS_resp_LoginResultBean(F)         \
  F(int64, userid, , PLAIN, DUMP, KEEP)           \
  F(std::string, what, , PLAIN, DUMP, KEEP)       \
  F(std::string, verImgPath, , PLAIN, DUMP, KEEP) \
  F(std::string, area, , PLAIN, DUMP, KEEP)       \
  F(int32, sessionTimeout, , PLAIN, DUMP, KEEP)   \
  F(int64, serverTime, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_LoginResultBean (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_LoginResultBean : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_LoginResultBean)
};

// Fetch a verification image.
#define IM_FIELDS_req_verifyImg(F)             \
  F(int8, next, , PLAIN, DUMP, KEEP)           \
  F(int8, type, , PLAIN, DUMP, KEEP)           \
  F(std::string, usrName, , PLAIN, DUMP, KEEP) \
  F(std::string, info, , PLAIN, DUMP, KEEP)    \
  F(std::string, macAddr, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_verifyImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_verifyImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_verifyImg)
};

#define IM_FIELDS_resp_verifyImg(F)         \
  F(int8, type, , PLAIN, DUMP, KEEP)        \
  F(std::string, what, , PLAIN, DUMP, KEEP) \
  F(std::string, img, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_verifyImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_verifyImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_verifyImg)
};

// Sign in against the locally kept verifier. Its reset does nothing at all,
// not even localID.
#define IM_FIELDS_req_offlineLogin(F)   \
  F(int64, userID, , PLAIN, DUMP, KEEP) \
  F(std::string, pwd, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_offlineLogin (REQ, INIT_NONE, DUMP_BASE, SIZE_OWN)

class req_offlineLogin : public _sdkcmd_base {
 public:
  IM_RECORD(req_offlineLogin)
};

// First step of registration and of password reset: ask for a code. The
// nested login is never dumped.
#define IM_FIELDS_req_regParam1(F)            \
  F(int8, usertype, , PLAIN, DUMP, KEEP)      \
  F(std::string, number, , PLAIN, DUMP, KEEP) \
  F(std::string, domain, , PLAIN, DUMP, KEEP) \
  F(req_LoginParamBean, login, , PLAIN, SKIP, KEEP)
#define IM_POLICY_req_regParam1 (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_regParam1 : public _sdkcmd_base {
 public:
  IM_RECORD(req_regParam1)
};

#define IM_FIELDS_resp_regResult1(F)               \
  F(std::string, what, , PLAIN, DUMP, KEEP)        \
  F(int64, registryID, , PLAIN, DUMP, KEEP)        \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)  \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP) \
  F(std::string, nation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_regResult1 (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_regResult1 : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_regResult1)
};

// Second step: prove the code (sent only when not empty), set name and
// password.
#define IM_FIELDS_req_regParam2(F)          \
  F(int64, registryID, , PLAIN, DUMP, KEEP) \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)      \
  F(std::string, code, , PLAIN, MASK, KEEP) \
  F(std::string, name, , PLAIN, DUMP, KEEP) \
  F(std::string, pwd, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_regParam2 (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_regParam2 : public _sdkcmd_base {
 public:
  IM_RECORD(req_regParam2)
};

#define IM_FIELDS_resp_regResult2(F)        \
  F(int64, registryID, , PLAIN, DUMP, KEEP) \
  F(int64, userID, , PLAIN, DUMP, KEEP)     \
  F(std::string, what, , PLAIN, DUMP, KEEP) \
  F(std::string, usr, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_regResult2 (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_regResult2 : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_regResult2)
};

#define IM_FIELDS_req_Changepw(F)            \
  F(std::string, oldPw, , PLAIN, MASK, KEEP) \
  F(std::string, newpw, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_Changepw (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_Changepw : public _sdkcmd_base {
 public:
  IM_RECORD(req_Changepw)
};

// Password rule. Its own `code` hides the base's; setResult writes both so
// that a failure reads as one through the record's own field (the host's
// view) and through the base's (every generic reader).
#define IM_FIELDS_resp_pwRuleResult(F)      \
  F(int32, code, , PLAIN, DUMP, KEEP)       \
  F(std::string, what, , PLAIN, DUMP, KEEP) \
  F(int16, stipulate, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_pwRuleResult (RESP, INIT_BASE, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_pwRuleResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_pwRuleResult)
  void setResult(int32 result) override {
    _sdkrespcmd_base::code = result;
    code = result;
  }
};

// Binding, first step: ask for a code.
#define IM_FIELDS_req_authenticationParam(F) \
  F(int8, operation, , PLAIN, DUMP, KEEP)    \
  F(std::string, phone, , PLAIN, DUMP, KEEP) \
  F(std::string, language, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_authenticationParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_authenticationParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_authenticationParam)
};

#define IM_FIELDS_resp_authenticationResult(F)     \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP) \
  F(int64, registryID, , PLAIN, DUMP, KEEP)        \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)  \
  F(std::string, nation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_authenticationResult (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_authenticationResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_authenticationResult)
};

// Binding, second step: prove the code.
#define IM_FIELDS_req_authenticationServerCode(F) \
  F(int8, operation, , PLAIN, DUMP, KEEP)         \
  F(int64, registryID, , PLAIN, DUMP, KEEP)       \
  F(std::string, code, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_authenticationServerCode (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_authenticationServerCode : public _sdkcmd_base {
 public:
  IM_RECORD(req_authenticationServerCode)
};

// Binding, third step (type 1), or its first step (any other type).
#define IM_FIELDS_req_MultiOpSTParam(F)     \
  F(int8, type, , PLAIN, DUMP, KEEP)        \
  F(int8, operation, , PLAIN, DUMP, KEEP)   \
  F(int64, registryID, , PLAIN, DUMP, KEEP) \
  F(std::string, code, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_MultiOpSTParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_MultiOpSTParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_MultiOpSTParam)
};

// Engine notice: a client version is available (gradeType 0 advised,
// 1 forced). Both directions of its command use this type.
#define IM_FIELDS_resp_upgrade(F)                 \
  F(std::string, hasCode, , PLAIN, SKIP, KEEP)    \
  F(int8, gradeType, , PLAIN, DUMP, KEEP)         \
  F(std::string, version, , PLAIN, DUMP, KEEP)    \
  F(std::string, updateAddr, , PLAIN, DUMP, KEEP) \
  F(std::string, desc, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_upgrade (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_upgrade : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_upgrade)
};

// Engine notice: the connection state changed (0 works again, -1 lost,
// other: the kind of transport failure). Both directions use this type.
#define IM_FIELDS_resp_netNotifyer(F) F(int8, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_netNotifyer (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_netNotifyer : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_netNotifyer)
};

}  // namespace imsdk

#endif
