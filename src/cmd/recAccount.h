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
// userType -1 signs in by user id (usrid, or the stored one when 0). 5,
// and 2 without a password, sign in by the ticket stored for usrid.
#define IM_FIELDS_req_LoginParamBean(F)                                                    \
  /* kind of account name in user; -1 means that the login signs in by user id: it then    \
     sends usrid as the account name in decimal, and when usrid is 0 the user id this      \
     client last signed in (none in a new client). The automatic re-login of the logic     \
     manager sends a copy of the last login request with userType -1 */                    \
  F(int8, userType, , PLAIN, DUMP, KEEP)                                                   \
  /* device (login) type */                                                                \
  F(int32, device_type, , PLAIN, DUMP, KEEP)                                               \
  /* tick value sent with the login */                                                     \
  F(int32, tick, , PLAIN, DUMP, KEEP)                                                      \
  /* user id; once the server has answered, the login writes the user id of its answer     \
     back into this field of the request */                                                \
  F(int64, usrid, , PLAIN, DUMP, KEEP)                                                     \
  /* the SDK's application id */                                                           \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)                                                     \
  /* build mark of the client; the pre-login copies it into its result, and an upgrade     \
     notice takes its download address from the update file's user-source address when the \
     mark is "comm" and from the file's plain address otherwise */                         \
  F(std::string, mark, , PLAIN, DUMP, KEEP)                                                \
  /* account name (phone number, e-mail address or account) */                             \
  F(std::string, user, , PLAIN, DUMP, KEEP)                                                \
  /* password; empty, the login sends the ticket stored for usrid in its place (5 always   \
     does) */                                                                              \
  F(std::string, pwd, , PLAIN, MASK, KEEP)                                                 \
  /* MAC address of the device */                                                          \
  F(std::string, mac, , PLAIN, DUMP, KEEP)                                                 \
  /* device description */                                                                 \
  F(std::string, device_info, , PLAIN, DUMP, KEEP)                                         \
  /* client version */                                                                     \
  F(std::string, version, , PLAIN, DUMP, KEEP)                                             \
  /* network type */                                                                       \
  F(std::string, net_type, , PLAIN, DUMP, KEEP)                                            \
  /* locale */                                                                             \
  F(std::string, local, , PLAIN, DUMP, KEEP)                                               \
  /* region; the login copies it into its response */                                      \
  F(std::string, area, , PLAIN, DUMP, KEEP)                                                \
  /* country calling code */                                                               \
  F(std::string, nationalCode, , PLAIN, DUMP, KEEP)                                        \
  /* verification code typed by the user */                                                \
  F(std::string, captcha, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_LoginParamBean (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_LoginParamBean : public _sdkcmd_base {
 public:
  IM_RECORD(req_LoginParamBean)
};

#define IM_FIELDS_resp_LoginResultBean(F)                                  \
  /* the signed-in user's id */                                            \
  F(int64, userid, , PLAIN, DUMP, KEEP)                                    \
  /* message about the result; empty after a successful login */           \
  F(std::string, what, , PLAIN, DUMP, KEEP)                                \
  /* path of the saved verification image, when the server asks for one */ \
  F(std::string, verImgPath, , PLAIN, DUMP, KEEP)                          \
  /* region, copied from the request */                                    \
  F(std::string, area, , PLAIN, DUMP, KEEP)                                \
  /* session timeout given by the server */                                \
  F(int32, sessionTimeout, , PLAIN, DUMP, KEEP)                            \
  /* the server's time */                                                  \
  F(int64, serverTime, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_LoginResultBean (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_LoginResultBean : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_LoginResultBean)
};

// Fetch a verification image.
#define IM_FIELDS_req_verifyImg(F)                   \
  /* non-zero to ask for the next image */           \
  F(int8, next, , PLAIN, DUMP, KEEP)                 \
  /* kind of verification */                         \
  F(int8, type, , PLAIN, DUMP, KEEP)                 \
  /* account name */                                 \
  F(std::string, usrName, , PLAIN, DUMP, KEEP)       \
  /* additional information sent with the request */ \
  F(std::string, info, , PLAIN, DUMP, KEEP)          \
  /* MAC address of the device */                    \
  F(std::string, macAddr, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_verifyImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_verifyImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_verifyImg)
};

#define IM_FIELDS_resp_verifyImg(F)                                              \
  F(int8, type, , PLAIN, DUMP, KEEP)        /* image type given by the server */ \
  F(std::string, what, , PLAIN, DUMP, KEEP) /* message about the result */       \
  F(std::string, img, , PLAIN, DUMP, KEEP)  /* path of the saved image file */
#define IM_POLICY_resp_verifyImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_verifyImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_verifyImg)
};

// Sign in against the locally kept verifier. Its reset does nothing at all,
// not even localID.
#define IM_FIELDS_req_offlineLogin(F)                    \
  F(int64, userID, , PLAIN, DUMP, KEEP)    /* user id */ \
  F(std::string, pwd, , PLAIN, MASK, KEEP) /* password */
#define IM_POLICY_req_offlineLogin (REQ, INIT_NONE, DUMP_BASE, SIZE_OWN)

class req_offlineLogin : public _sdkcmd_base {
 public:
  IM_RECORD(req_offlineLogin)
};

// First step of registration and of password reset: ask for a code. The
// nested login is never dumped.
#define IM_FIELDS_req_regParam1(F)                                                   \
  /* kind of account in number */                                                    \
  F(int8, usertype, , PLAIN, DUMP, KEEP)                                             \
  /* phone number or e-mail address to register, or whose password is to be reset */ \
  F(std::string, number, , PLAIN, DUMP, KEEP)                                        \
  /* domain */                                                                       \
  F(std::string, domain, , PLAIN, DUMP, KEEP)                                        \
  /* login parameters; the step first runs the pre-login with them */                \
  F(req_LoginParamBean, login, , PLAIN, SKIP, KEEP)
#define IM_POLICY_req_regParam1 (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_regParam1 : public _sdkcmd_base {
 public:
  IM_RECORD(req_regParam1)
};

#define IM_FIELDS_resp_regResult1(F)                                                  \
  /* message about the result */                                                      \
  F(std::string, what, , PLAIN, DUMP, KEEP)                                           \
  /* id of the registration (or reset) in progress, to be given to the second step */ \
  F(int64, registryID, , PLAIN, DUMP, KEEP)                                           \
  /* number or address the code was sent to */                                        \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)                                     \
  /* time before a new code may be requested */                                       \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP)                                    \
  /* country of the number */                                                         \
  F(std::string, nation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_regResult1 (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_regResult1 : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_regResult1)
};

// Second step: prove the code (sent only when not empty), set name and
// password.
#define IM_FIELDS_req_regParam2(F)                                                 \
  /* the registration id returned by the first step */                             \
  F(int64, registryID, , PLAIN, DUMP, KEEP)                                        \
  /* the SDK's application id */                                                   \
  F(int64, sdkid, , PLAIN, DUMP, KEEP)                                             \
  /* verification code received; when empty the code is not sent and the step goes \
     straight to setting name and password */                                      \
  F(std::string, code, , PLAIN, MASK, KEEP)                                        \
  /* user name to set */                                                           \
  F(std::string, name, , PLAIN, DUMP, KEEP)                                        \
  /* password to set */                                                            \
  F(std::string, pwd, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_regParam2 (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_regParam2 : public _sdkcmd_base {
 public:
  IM_RECORD(req_regParam2)
};

#define IM_FIELDS_resp_regResult2(F)                                            \
  F(int64, registryID, , PLAIN, DUMP, KEEP) /* the registration id */           \
  F(int64, userID, , PLAIN, DUMP, KEEP)     /* id of the new (or reset) user */ \
  F(std::string, what, , PLAIN, DUMP, KEEP) /* message about the result */      \
  F(std::string, usr, , PLAIN, DUMP, KEEP)  /* account name given by the server */
#define IM_POLICY_resp_regResult2 (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_regResult2 : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_regResult2)
};

#define IM_FIELDS_req_Changepw(F)                                   \
  F(std::string, oldPw, , PLAIN, MASK, KEEP) /* current password */ \
  F(std::string, newpw, , PLAIN, MASK, KEEP) /* new password */
#define IM_POLICY_req_Changepw (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_Changepw : public _sdkcmd_base {
 public:
  IM_RECORD(req_Changepw)
};

// Password rule. Its own `code` hides the base's; setResult writes both so
// that a failure reads as one through the record's own field (the host's
// view) and through the base's (every generic reader).
#define IM_FIELDS_resp_pwRuleResult(F)                                                  \
  /* the query's result code. This field of the record's own hides the base's code: the \
     rule query writes its result here and leaves the base result code alone */         \
  F(int32, code, , PLAIN, DUMP, KEEP)                                                   \
  /* message about the result */                                                        \
  F(std::string, what, , PLAIN, DUMP, KEEP)                                             \
  /* the password rule as the server states it */                                       \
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
#define IM_FIELDS_req_authenticationParam(F)                                                 \
  F(int8, operation, , PLAIN, DUMP, KEEP)       /* operation code of the binding */          \
  F(std::string, phone, , PLAIN, DUMP, KEEP)    /* phone number or e-mail address to bind */ \
  F(std::string, language, , PLAIN, DUMP, KEEP) /* language */
#define IM_POLICY_req_authenticationParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_authenticationParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_authenticationParam)
};

#define IM_FIELDS_resp_authenticationResult(F)     \
  /* time before a new code may be requested */    \
  F(int32, reregistryTimeout, , PLAIN, DUMP, KEEP) \
  /* id of the binding in progress */              \
  F(int64, registryID, , PLAIN, DUMP, KEEP)        \
  /* number or address the code was sent to */     \
  F(std::string, sendNumber, , PLAIN, DUMP, KEEP)  \
  /* country of the number */                      \
  F(std::string, nation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_authenticationResult (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_authenticationResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_authenticationResult)
};

// Binding, second step: prove the code.
#define IM_FIELDS_req_authenticationServerCode(F)                                           \
  F(int8, operation, , PLAIN, DUMP, KEEP)   /* operation code of the binding */             \
  F(int64, registryID, , PLAIN, DUMP, KEEP) /* the binding id returned by the first step */ \
  F(std::string, code, , PLAIN, MASK, KEEP) /* verification code received */
#define IM_POLICY_req_authenticationServerCode (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_authenticationServerCode : public _sdkcmd_base {
 public:
  IM_RECORD(req_authenticationServerCode)
};

// Binding, third step (type 1), or its first step (any other type).
#define IM_FIELDS_req_MultiOpSTParam(F)                                                  \
  /* account type of the binding; 1 makes the server call the third step of the binding, \
     any other value its first step */                                                   \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                     \
  /* operation code */                                                                   \
  F(int8, operation, , PLAIN, DUMP, KEEP)                                                \
  /* the binding id returned by the first step */                                        \
  F(int64, registryID, , PLAIN, DUMP, KEEP)                                              \
  /* verification code */                                                                \
  F(std::string, code, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_MultiOpSTParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_MultiOpSTParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_MultiOpSTParam)
};

// Engine notice: a client version is available (gradeType 0 advised,
// 1 forced). Both directions of its command use this type.
#define IM_FIELDS_resp_upgrade(F)                                                        \
  /* hash code of the update file */                                                     \
  F(std::string, hasCode, , PLAIN, SKIP, KEEP)                                           \
  /* 0: upgrade advised, 1: upgrade forced */                                            \
  F(int8, gradeType, , PLAIN, DUMP, KEEP)                                                \
  /* version name of the update */                                                       \
  F(std::string, version, , PLAIN, DUMP, KEEP)                                           \
  /* download address of the update (from the update file's user-source address when the \
     login's mark is "comm") */                                                          \
  F(std::string, updateAddr, , PLAIN, DUMP, KEEP)                                        \
  /* description of the update */                                                        \
  F(std::string, desc, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_upgrade (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_upgrade : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_upgrade)
};

// Engine notice: the session's state changed (0 works again, -1 lost,
// other: the push connection failed). Both directions use this type.
#define IM_FIELDS_resp_netNotifyer(F)                                                  \
  /* 0: the session works again, synchronised; -1: the session was lost or ended (once \
     per loss); another value: the kind of transport failure of the push connection,   \
     the session standing */                                                           \
  F(int8, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_netNotifyer (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_netNotifyer : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_netNotifyer)
};

}  // namespace imsdk

#endif
