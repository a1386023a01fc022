// IlogicMgr: the logic manager as the client's channel workers, the record
// pools, the network layer and the C interface see it. Every channel entry
// takes one message (the payload is an innerMsg when len is not 0) and the
// sender's synchronous flag; its result is passed on to the dispatcher,
// which ignores it. The slot order of the operations is fixed.
#ifndef IMSDK_CORE_ILOGICMGR_H
#define IMSDK_CORE_ILOGICMGR_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/sdkEnums.h"

namespace imsdk {

class IlogicMgr {
 public:
  virtual int onRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onNotify(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onOther(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onDb(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onNetRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  // Expiry of one of the client's timers; ids it did not start are ignored.
  virtual void onTimer(short id) = 0;
  // Posts a progress report (event 0) of the transfer localID: extra
  // value, percentage and text; false when no record could be taken.
  virtual bool sendProgress(long long localID, int extra, int progress, const char* info) = 0;
  virtual IClient* getIClient() = 0;
  // A new record of the command (request when bisReq), owned by the
  // caller, or null.
  virtual void* getCmdData(unsigned short cmd, bool bisReq) = 0;
  // Posts an automatic re-login, at most once per 30 seconds and never
  // while signed in or signing in.
  virtual void reConnect() = 0;
  // The signed-in session is lost (the server no longer knows it): it is
  // to be signed in again (state 3), its notification channel stops, the
  // host hears 109 with type -1 once, and the re-login is posted.
  virtual void loseSession() = 0;
  // A folder of the signed-in user, in the engine's text coding; "" before
  // a user signed in.
  virtual std::string getPath(short kind) = 0;
  virtual enLoginMode getLoginMode() = 0;
  // True while the post-login data update runs.
  virtual bool isUpdate() = 0;
  // The login session now current: a number that changes at every sign-in
  // and every sign-out, never 0. What is queued for a worker carries the
  // session it was made in (innerMsg::session) and runs only while that
  // session is still current. 0 from a manager that keeps no sessions.
  virtual unsigned int loginSession() { return 0; }
  // Posts an internal task with its plain payload to the "other" channel,
  // owned by the session it is made in; false when nothing was posted. A
  // manager that keeps no sessions posts the payload alone.
  virtual bool postTask(unsigned short task, const void* payload, unsigned int len) {
    IClient* client = getIClient();
    IdispatchMgr* dispatch = client != nullptr ? client->getDispatchMgr() : nullptr;
    return dispatch != nullptr &&
           dispatch->sendtoOther(static_cast<short>(task), const_cast<void*>(payload),
                                 static_cast<int>(len), false, 0) != 0;
  }
  // The groups whose member pages a session of user owes the user's files
  // (all of them, possibly none; cacheMgr's memberDebt): kept beside the
  // files, so that the user's next session stores them however this one
  // ends. True once the file holds them. Called where no engine lock is
  // held. A manager that keeps nothing beside the files keeps nothing:
  // false.
  virtual bool membersOwed(int64, const std::vector<int64>&) { return false; }
  // What the user's row of them names into groups; false when the file
  // could not be read (then never to be taken for no row).
  virtual bool readMembersOwed(int64, std::vector<int64>& groups) {
    groups.clear();
    return false;
  }

 protected:
  IlogicMgr() = default;
  ~IlogicMgr() = default;
};

}  // namespace imsdk

#endif
