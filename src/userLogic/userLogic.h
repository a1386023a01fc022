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
// The host sends commands 18 and 106 without a record of the factory; when
// a record is handed in it has these layouts (the base, then the fields).
struct onlineStateRequest : public _sdkcmd_base {
  int8 flag{0};
};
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
  // req_getUserFromID -> resp_getUserFromID. A user with a stranger row is
  // answered twice: the stored copy at once (a record of its own), then
  // the server's copy through the handler's response.
  int get_userByID(void* request, void* response);
  // req_getBuddyOnline -> resp_getBuddyOnlineResult: every contact (empty
  // member list) or the members given.
  int get_Buddy_Online(void* request, void* response);
  // onlineStateRequest (may be null: err_sdk_param) -> resp_commonResult
  // (may be null).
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

  userLogic(const userLogic&) = delete;
  userLogic& operator=(const userLogic&) = delete;

 private:
  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
