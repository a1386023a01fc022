// authLogic: signing in and out - pre-login, login, captcha, offline login,
// logout and the server timestamps. One object is built on a handler's
// stack per command and keeps nothing between commands; the session values
// go to the client's local data, the ticket to the cache, the last working
// pre-login port to the settings table.
#ifndef IMSDK_AUTHLOGIC_AUTHLOGIC_H
#define IMSDK_AUTHLOGIC_AUTHLOGIC_H

#include <string>
#include <vector>

#include "ap_types.h"
#include "common/imTypes.h"
#include "core/sdkEnums.h"
#include "logic/sysConfigRows.h"

struct st_preJsonResult;

namespace imsdk {

class IlogicMgr;
class req_LoginParamBean;
class resp_LoginResultBean;

class authLogic {
 public:
  authLogic();
  explicit authLogic(IlogicMgr* logic);
  ~authLogic();

  // req_LoginParamBean -> st_preJsonResult. True when the client may go on
  // to log in; false on transport failure (err 255), maintenance (err 2), a
  // forced upgrade or an unknown reply type (after the upgrade event of a
  // forced upgrade). It reads what it takes of the settings file first
  // (preLoginRowsTo).
  bool prelogin(void* request, void* result);
  // req_LoginParamBean -> resp_LoginResultBean: the pre-login, then the
  // login call; returns the response code. settings: the rows of
  // preLoginRowsTo as the caller read them with its own (null: the
  // pre-login reads them). The session values are stored in local data
  // whatever the server answers; the cache's ticket only for 0 and 1303. A
  // captcha demanded (117, 1102) is saved to "public/temp/verify.png" under
  // the root path.
  int login(void* request, void* response,
            const std::vector<sysConfigRows::wanted>* settings = nullptr);
  // req_verifyImg -> resp_verifyImg: a captcha for the login; false only
  // when the call did not complete.
  bool getVerifyKey(void* request, void* response);
  // What a pre-login takes of the settings file: the rows (user 0) of the
  // last pre-login port that answered and of the proxy, appended to rows
  // for a read with others; then, as that read found them, the port into
  // local data (ld_lastPreLoginPort, when it holds none) and the proxy into
  // pre (none when the rows could not be read, or none is stored).
  static void preLoginRowsTo(std::vector<sysConfigRows::wanted>& rows);
  void takePreLoginRows(const std::vector<sysConfigRows::wanted>& rows, st_preJsonResult& pre);
  // The port that answered the pre-login (ld_lastPreLoginPort) into its
  // settings row.
  void recordPort();
  // Writes len bytes to a new file at path; true when all were written.
  bool saveBufferToFile(const std::string& path, const unsigned char* buffer, int len);

  // req_offlineLogin -> response of 7 (code only): checks the password
  // against the verifier of the last online login on this device (rows
  // 124, 125) and restores the database key from "pk.db" into local data.
  bool offlineLogin(void* request, void* response);
  // Ends the session on the server; the client ended it on the device
  // before (logicMgr::endSession). bAuto: no answer to the host (0);
  // otherwise the answer of 3
  // goes out with bsync and its code is returned. mode is the session's
  // login mode as it was before the logout began: the host's logout of a
  // client signed in neither online nor offline makes no server call and
  // answers err_sdk_offLineLoginStatus; a call that does not complete
  // answers -1 for an online session, err_sdk_offLineLoginStatus for any
  // other. ticketLeft, when not 0, is the answer's code whatever the
  // server said: the session's ticket is still in the settings file.
  int logout(bool bAuto, bool bsync, enLoginMode mode, int32 ticketLeft = 0);
  // The server's data timestamps into ts; 0 when the call completed, -1
  // when not (ts then as it was). The server's code is left to the caller.
  int getAllTimestamps(com::yox::im::ap::Timestamp& ts);

  authLogic(const authLogic&) = delete;
  authLogic& operator=(const authLogic&) = delete;

 private:
  // The upgrade event of a pre-login reply; the mark "comm" selects the
  // source address.
  // The pre-login of prelogin, with its settings as read.
  bool preloginWith(void* request, void* result,
                    const std::vector<sysConfigRows::wanted>& settings);
  void postUpgrade(const st_preJsonResult& result, const std::string& mark, int8 gradeType);
  void storeServers(const st_preJsonResult& result);
  // Root path + "public/temp/verify.png".
  std::string captchaPath();
  // The login's steps (see login): the wire request (a ticket login, user
  // type -1, goes by the user id, the stored one when the request has
  // none); the session values into local data; the answer read into resp,
  // the ticket into the cache for 0 and 1303; a Base64 captcha saved.
  void buildLoginParam(req_LoginParamBean& req, com::yox::im::ap::LoginParam& param);
  void storeSession(const com::yox::im::ap::LoginResult& result);
  void readLoginAnswer(const com::yox::im::ap::LoginResult& result,
                       resp_LoginResultBean& resp);
  void saveLoginCaptcha(const std::string& encoded, resp_LoginResultBean& resp);

  IlogicMgr* _logic;
  std::string _strError;
};

}  // namespace imsdk

#endif
