// userLogic: the signed-in user's account, profile, settings, searches,
// contact requests, hidden accounts, market applications and emoticons.
// One object is built on a handler's stack per command; its operations
// return 0 for success and -1 for failure (the host reads the response).
#ifndef IMSDK_USERLOGIC_USERLOGIC_H
#define IMSDK_USERLOGIC_USERLOGIC_H

#include <string>

#include "cmd/recBase.h"
#include "common/imTypes.h"

namespace imsdk {

class IlogicMgr;
class cacheMgr;

// ---- own profile, lookups, search, contact requests: request layouts ----
// The host may not send command 106, which has no record of the factory;
// when a record is handed in it has this layout (the base, then the fields).
struct errLogRequest : public _sdkcmd_base {
  int8 clientType{0};
  std::string errorLog;
  std::string errorDesc;
};

class userLogic {
 public:
  // The cache is that of logic (none without a logic manager).
  explicit userLogic(IlogicMgr* logic);
  ~userLogic();

  // ---- own profile, lookups, search, contact requests ----------------------
  // Login-time refresh of the own record: asks the server only when the
  // stored "myslef" stamp differs from timestamp; 0, or -1 without the
  // timestamp store or when the call fails or is refused.
  int updateMyself(int64 timestamp);
  // The client key into local data (ld_clientKey); -1 only when the call
  // did not complete.
  int get_ClientKey();
  // req_setMySelf -> resp_commonResult: the raised fields of the profile.
  int set_My_Self(void* request, void* response);
  // req_getUserFromID -> resp_getUserFromID, answered once, through the
  // handler's response: with the server's copy (which the stranger row then
  // takes), or with the stranger row when the server cannot be reached.
  int get_userByID(void* request, void* response);
  // req_getBuddyOnline -> resp_getBuddyOnlineResult: every contact (empty
  // member list) or the members given.
  int get_Buddy_Online(void* request, void* response);
  // req_onlineState (may be null: err_sdk_param) -> resp_commonResult (may
  // be null).
  int online_State(void* request, void* response);
  // req_opUser -> resp_commonResult: update (2) or delete (3) a contact.
  int op_User(void* request, void* response);
  // The cached own record into resp_getMyself; 0.
  int get_userself_info(void* response);
  // The server's name of a user; "" when the call fails or is refused.
  std::string get_userNameByID(int64& userID);
  // req_simpleSearch -> resp_SearchResult: local (type 0x1?) or server.
  int simple_search(void* request, void* response);
  int localSearch(void* request, void* response);
  // Contact request and answer (req_addBuddyRequest / req_addBuddyResponse
  // -> resp_commonResult); an accepted answer marks its system message.
  int add_Buddy_Request(void* request, void* response);
  int add_Buddy_Response(void* request, void* response);
  // req_postContact -> resp_postContactResult: the recommendations.
  int postContact(void* request, void* response);
  // req_faceToFaceJoin -> resp_faceToFaceJoin; type 4 creates a group.
  int faceToFaceJoin(void* request, void* response);
  // errLogRequest (may be null: err_sdk_param) -> a base response (may be
  // null).
  int send_Errlog(void* request, void* response);
  // ---- account, settings, hidden accounts, market and emoticons ----------
  // Each takes the command's request and response records (types in the
  // comments) and returns 0 for success, -1 when a call did not complete,
  // or the server's code where noted. Passwords and verification codes
  // never reach a log line.

  // Registration and password reset, step 1 (req_regParam1 ->
  // resp_regResult1): the pre-login, then the call; the result is copied
  // whatever its code. Registration returns the code, reset 0.
  int reg_param1(void* request, void* response);
  int resetpwd_param1(void* request, void* response);
  // Step 2 (req_regParam2 -> resp_regResult2): the code check when a code
  // is given, then step 3 when it passed and a name is given.
  int reg_param2(void* request, void* response);
  int resetpwd_param2(void* request, void* response);
  // Step 3: name and password.
  int reg_param3(void* request, void* response);
  int resetpwd_param3(void* request, void* response);
  // req_Changepw -> resp_commonResult; returns the server's code.
  int chgpwd(void* request, void* response);
  // resp_pwRuleResult (the record's own code and its base code alike).
  int get_PwRule(void* response);
  // req_LoginParamBean -> resp_commonResult: the security-centre address
  // (value_str), after a pre-login when not signed in; 0 in every case.
  int get_Securl(void* request, void* response);
  // The three binding steps; they return the server's code.
  int bindPhoneNumberOrEmail1(void* request, void* response);
  int bindPhoneNumberOrEmail2(void* request, void* response);
  int bindPhoneNumberOrEmail3(void* request, void* response);

  // req_localSetting -> resp_localSetting: types 0 insert, 1 read,
  // 2 update, 3 delete over the local-setting store; 0 in every case.
  int localSetting(void* request, void* response);
  // req_PersonalData -> resp_commonResult (value_i16: items accepted) /
  // resp_PersonalData; one call per item; 1 in every case.
  int set_personalData(void* request, void* response);
  int get_personalData(void* request, void* response);
  int setUserSetting(void* request, void* response);
  int getUserSetting(void* request, void* response);
  int setNoDisturbMode(void* request, void* response);
  int getNoDisturbMode(void* request, void* response);
  int setUserToTargetSwitch(void* request, void* response);
  // Type 0 asks for both switches (two calls).
  int getUserToTargetSitch(void* request, void* response);
  int updateShareOption(void* request, void* response);
  int getShareOptions(void* request, void* response);
  int setPersonDefinition(void* request, void* response);
  int getPersonDefinition(void* request, void* response);

  // Hidden accounts: the ids hidden under the request's password (looked
  // up in the server's map, which is never kept, logged or dumped), hide,
  // un-hide, verify, change the password; black and white lists. They
  // return the server's code.
  int get_hidden_account_new(void* request, void* response);
  int set_hidden_account_new(void* request, void* response);
  int delete_hidden_account_new(void* request, void* response);
  int verify_hidden_info(void* request, void* response);
  int reset_hidden_pwd(void* request, void* response);
  int addToBWlist(void* request, void* response);
  // An empty list clears the whole black list.
  int removeFromBWlist(void* request, void* response);
  int getBWlist(void* request, void* response);

  // Login-time refresh of the extended-field dictionary when its stamp
  // differs from the stored one; 0 when the stored dictionary is current
  // afterwards, -1 otherwise (callers may ignore it).
  int updateExtendedField(int64 timestamp);
  // req_queryExtendedField -> resp_queryExtendedField from the store;
  // returns the code.
  int queryExtendedField(void* request, void* response);
  // Market applications and emoticons: one call each.
  int queryMarketApplication(void* request, void* response);
  int addOrDeleteApplication(void* request, void* response);
  int getInstalledApplication(void* request, void* response);
  int queryEmoticon(void* request, void* response);
  int singleQueryEmoticonPackage(void* request, void* response);
  int pageQueryEmoticon(void* request, void* response);
  int addOrDeleteCustomEmoticon(void* request, void* response);

  userLogic(const userLogic&) = delete;
  userLogic& operator=(const userLogic&) = delete;

 private:
  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
