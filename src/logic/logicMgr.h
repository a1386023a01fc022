// logicMgr: a client's logic manager, the end of the "request", "notify",
// "dataBase", "net" and "other" channels. The "request" thread gates every
// host command (rate, login state, schema upgrade), then runs it there or
// forwards it to the channel its catalogue row names, where the handler
// runs. Every host command is answered exactly once: by its handler, or,
// when it is refused, fails to travel or has no handler yet, by an error
// answer under its own number and localID.
//
// The manager owns the client's data manager and caches (the user's
// databases), and serves the schema upgrade through its patch host.
//
// The process-wide handler tables below are filled once, by the first
// construction, from the catalogue rows and the handler lists of
// logicMgrTables.cpp; later they are only read.
#ifndef IMSDK_LOGIC_LOGICMGR_H
#define IMSDK_LOGIC_LOGICMGR_H

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "cacheMgr/cacheMgr.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/IPlugin.h"
#include "core/IdispatchMgr.h"
#include "core/IlogicMgr.h"
#include "core/sessionState.h"
#include "logic/CallFrequency.h"
#include "logic/DataMgr.h"
#include "logic/ReadedMsgStore.h"
#include "logic/headImageTask.h"
#include "logic/logicPatchHost.h"
#include "logic/notifyBatch.h"
#include "logic/sessionAnswers.h"
#include "logic/stopSignal.h"
#include "logic/syncGate.h"
#include "logic/sysConfigRows.h"
#include "logic/userFilesClaim.h"
#include "net/netCmd.h"

namespace imsdk {

class IClient;
class InetMgr;
class cmdAnswer;

// State of the login attempt (m_loginStatus).
enum enLoginStatus { ls_unkown = 0, ls_active = 1, ls_cancled = 2 };

// The logic manager's own task on the "net" channel, beside the host
// commands and the screen events: this client was signed in elsewhere on
// the same kind of device (posted by the presence notification).
enum enLogicNetTask { inner_cmd_kickOff = 171 };
// The logic manager's own task on the "other" channel: the check timer
// found the notification channel stopped (posted, so that the timer thread
// never waits on the network).
enum enLogicOtherTask { inner_cmd_restartNotify = 172 };
// The logic manager's own mark in the host's ring: a login session ended
// here (innerMsg without a record, the ended session in its session). It
// reaches no host; the events of that session that come after it in the
// ring are dropped. The plug-ins hear of the end under the same number.
enum enLogicReponseMark { inner_cmd_sessionEnd = kPluginSessionEnd };

// How a login session ends (logicMgr::endSession).
enum enSessionEnd {
  se_logout = 0,  // the host's logout (3)
  se_autoLogout,  // the engine's own: a login cancelled while it ran, or
                  // one whose user's files could not be opened
  se_kickOff,     // signed in elsewhere on the same kind of device
  se_login,       // a login (online or offline) over a session still held
  se_stop,        // the client stops
};

class logicMgr : public IlogicMgr {
 public:
  // The length that marks the engine's own re-login on the "request"
  // channel: an innerMsg without a record carrying it (see enginePost).
  static constexpr int kEnginePostMark = -1;
  // Answer code of a command refused because nobody is signed in.
  static constexpr int32 kNotSignedIn = -1;
  // The retries of the settings removals owed (a ticket the settings file
  // did not let a logout or kick-off remove): the first this long after
  // the removal, each next one twice as late, up to the ceiling.
  static constexpr int kOwedFirstRetryMs = 1000;
  static constexpr int kOwedRetryCeilingMs = 60000;

  // Handler forms of the four tables.
  typedef bool (logicMgr::*cmdFunc)(void* data, int len, bool sync);
  typedef bool (logicMgr::*transFunc)(unsigned short cmd, void* data, unsigned int len,
                                      bool sync);
  typedef bool (logicMgr::*otherFunc)(void* data, unsigned int len, bool sync);

  // The first construction in the process fills the handler tables and the
  // command-record factory, seeds the C library's random generator and
  // builds the pinyin table (once, also when clients are built at once).
  explicit logicMgr(IClient* client);
  virtual ~logicMgr();

  // IlogicMgr, in slot order.
  int onRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onNotify(unsigned short type, void* data, unsigned int len, bool bsync) override;
  int onOther(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onDb(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onNetRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  void onTimer(short id) override;
  bool sendProgress(long long localID, int extra, int progress, const char* info) override;
  IClient* getIClient() override { return m_pCli; }
  void* getCmdData(unsigned short cmd, bool bisReq) override;
  void reConnect() override;
  // reConnect, spaced by the engine's own attempts or (spaced false: the
  // host's network came back) at once.
  void reConnectSpaced(bool spaced);
  void loseSession() override;
  // The host says there is no network (cfg_netStatus 0): nothing goes out
  // to the server until it says the network is back (InetMgr::
  // setHostNetwork), and a session signed in online is lost; the push
  // channel stops and the host hears of the loss (event 109, type -1) at
  // once on an "other" worker (restartNotify), since this runs under the
  // client manager's lock and must not wait. Again while off: nothing
  // more.
  void networkGone();
  // The host says the network came back (cfg_netStatus non-zero after 0):
  // a session that was signed in online is signed in again at once, as
  // after any lost session (reConnect: its spacing counts the engine's own
  // attempts only), and the host hears event 109 type 0 once that login's
  // synchronisation is done; a client that nobody signed in, or that was
  // signed out, only waits for a login. Without a 0 before: nothing.
  void networkBack();
  // Keeps the member pages a session of user owes in the settings row
  // cfg_owedMembers (none: the row goes); true once the file holds it.
  bool membersOwed(int64 user, const std::vector<int64>& groups) override;
  // What the user's row cfg_owedMembers names; false when the settings
  // file could not be read.
  bool readMembersOwed(int64 user, std::vector<int64>& groups) override;
  std::string getPath(short kind) override;
  enLoginMode getLoginMode() override;
  bool isUpdate() override;
  unsigned int loginSession() override;
  // The client's login session: the one state every part reads, which the
  // handlers here change.
  sessionState& state() { return m_pCli->session(); }
  // The session a host command posted now belongs to: the current one
  // while a user's files are open, none otherwise (a command that passes
  // the login gate signed out runs whenever it comes).
  unsigned int boundSession();
  // The session a host command sent now carries: boundSession() for one
  // with a record (a plug-in's always has one), none for a login (2, 5, 7),
  // which begins a session rather than working in one, and for a command
  // without a record (the engine's own posts of a host number).
  unsigned int sessionOfCommand(unsigned short cmd, bool record);
  // Posts an internal task (161..170) with its plain payload to "other",
  // owned by the session of the work that makes it, or by the one signed
  // in now when no work does; the owner rides behind the payload, whose
  // readers take it from its start. False when nothing was posted.
  bool postTask(unsigned short task, const void* payload, unsigned int len) override;

  // The session a channel message belongs to: a notification's or a host
  // command's as stamped in its innerMsg, an internal task's from behind
  // its payload; 0 (bound to none) for anything else - a plug-in's own
  // commands carry the plug-in's own stamp.
  unsigned int sessionOf(bool notification, unsigned short cmd, void* data, unsigned int len);
  // The length of an internal task's plain payload in a message of len
  // bytes, its owner riding behind it; len when no payload of the task and
  // an owner make len (the task was posted bare). inner_cmd_updateMsg has
  // three payloads, told apart by length: none, a failedBatchPull, and a
  // conversation (st_double64).
  static unsigned int taskPayloadLength(unsigned short task, unsigned int len);
  // Whether work of session may still act: bound to none, or current.
  bool isCurrent(unsigned int session);
  // The answers in the making, each owned by its command's session.
  sessionAnswers& answers() { return m_answers; }

  // Forwarding functions of the routing table: each posts the command's
  // innerMsg (the same record) to its channel. A command that cannot be
  // posted is answered with err_sdk_cancle when the client is stopping,
  // with err_sdk_busy when the channel is full.
  bool transCmdToDb(unsigned short cmd, void* data, unsigned int len, bool sync);
  bool transCmdToNet(unsigned short cmd, void* data, unsigned int len, bool sync);
  bool transCmdToOther(unsigned short cmd, void* data, unsigned int len, bool sync);
  // A command that could not be posted on to its channel - the engine's,
  // or a plug-in's that its stage forwards - is answered err_sdk_busy while
  // the client runs, err_sdk_cancle once it stops, and its request record
  // goes back to its owner.
  void refuseUnposted(unsigned short cmd, void* data, unsigned int len);
  // Command 105: cancels a running transfer or login; answers 105.
  bool transCmdCancle(unsigned short cmd, void* data, unsigned int len, bool sync);

  // Posts a response record to the "reponse" channel as an innerMsg of the
  // record and its getSize; a null record posts the command alone. A record
  // that cannot be posted goes back to its pool; false then.
  // The record is the answer of the host command this thread runs when it
  // is the first of that command's answer number (hostCall): it goes out
  // as postAnswer does. Anything else - an event (a number the host never
  // sends), or a record of a host command's number that the engine sends
  // on its own (a re-login's answer, a follow-up such as the second 65, a
  // bound event) - answers no call and belongs to the session of the work
  // that made it: made by work of an ended session it is not posted (the
  // record goes back, false); else it carries that session
  // (innerMsg::session).
  bool sendResponse(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync);
  // Posts the answer of the host command this thread runs: the
  // synchronous call that waits for it, if any, takes it (hostCall).
  bool postAnswer(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync);
  // Whether a host-bound message (its payload and length) may reach the
  // host, on the thread that delivers it: not the mark of a session's end
  // (taken note of here), nor an event of a session whose end came before
  // it in the ring - the end's answers (a logout's) go ahead of it - nor an
  // event that tells of stored messages (39, 56, 57) whose user's files
  // closed since it was posted (cacheMgr::toldHanding: the next login
  // tells them); both logged. Everything else may.
  bool deliverable(unsigned short cmd, const void* data, unsigned int len);
  // The host's callback returned from cmd (data: its innerMsg), on the
  // thread that delivered it, or reached: false when there was none (a
  // callback detached at the process's exit). After an event that tells
  // of messages the file takes what it told (cacheMgr::toldDelivered), or
  // leaves it to the next login when the host did not get it
  // (cacheMgr::toldDropped).
  void delivered(unsigned short cmd, const void* data, unsigned int len, bool reached);
  // The events that tell the host of stored messages (39, 56, 57).
  static bool tellsStored(unsigned short cmd);
  // Whether cmd is an event: a number the host never sends.
  static bool isEvent(unsigned short cmd);
  // Whether cmd is a plug-in's: numbered above every task of the engine.
  static bool isPluginCmd(unsigned short cmd) { return cmd > inner_cmd_sessionEnd; }
  // Answers cmd with its response record carrying localID and code, always
  // posted asynchronously, under the number cmd is answered as; a plug-in's
  // command with the record its plug-in names (IClient::getCmdData), one
  // without a response record by its number alone.
  bool sendError(unsigned short cmd, long long localID, bool bsync, int code);

  // The "notify" worker around each notification: before it runs, and
  // after it with whether another stored message is queued next; stored
  // messages that follow each other share their commits (notifyBatch).
  void beginNotify(unsigned short type) { m_notifyBatch.before(type); }
  void endNotify(bool sameQueuedNext) { m_notifyBatch.after(sameQueuedNext); }
  // The "notify" worker leaves its channel: the open batch ends.
  void leaveNotify() { m_notifyBatch.leave(); }
  // Messages of the open batch; 0 when none is open ("notify" thread).
  size_t notifyBatchSize() const { return m_notifyBatch.size(); }

  cacheMgr* getCacheMgr() { return &m_cacheMgr; }
  DataMgr* getDataMgr() { return &m_dataMgr; }
  ReadedMsgStore* getReadedMsgStore() { return m_readedMsgStore.get(); }
  // What the schema upgrade works through (dbPatchMgr).
  IDbPatchHost* getPatchHost() { return &m_patchHost; }
  bool isUpdateData() { return isUpdate(); }
  void setDbPatch(bool on) { m_bdbPatch.store(on); }
  int32 getDeviceType() { return m_deviceType.load(); }
  int32 getLanguage() { return m_language.load(); }

  // ---- hooks of the login and the post-login synchronisation -------------
  // The user's caches and databases: opened after a user login (the
  // "dataBase" channel serves commands from then on), closed at the
  // session's end (endSession) once a running synchronisation has stopped
  // and left them; the client's claim of the user's folder goes with them.
  bool openUserData();
  void closeUserData();
  // Every end of a login session passes here, on the thread that ends it,
  // which holds no engine lock; in this order:
  // 0. the session ends in the client's state, in one step (sessionState::
  //    end): signed out, logged out, no files to serve, its number no
  //    longer current - from here on no gate lets its commands through, no
  //    command is stamped with it and no call of its work goes out; the
  //    call of its work in flight is cut short (InetMgr::cutCalls), so
  //    that nothing of the end waits for it;
  // 1. the member pages the session owes are paid no more: work the end
  //    cuts short stays owed;
  // 2. the plug-ins hear of it (kPluginSessionEnd): each closes the user's
  //    files once what of its own runs in them has finished, and refuses
  //    its commands as signed out until the next session's files open;
  // 3. what the session left (nextSession): the end's mark in the host's
  //    ring, the session's transfers abort, its answers in the making and
  //    its commands still queued (the plug-ins' and what they handed on
  //    among them) are answered err_sdk_cancle;
  // 4. the login code 115, the check and re-login timers killed;
  // 5. the notification channel stops, and the host hears event 109 with
  //    type -1 when a user was signed in (online or offline, also while
  //    the session was lost) or was told anything of the session, unless
  //    its loss was told already; at a stop the host hears nothing more;
  // 6. once its synchronisation has stopped, the settings row names the
  //    member pages the session owes (cacheMgr::closeMemberDebt); the
  //    user's files close and the client gives up their folder
  //    (closeUserData).
  // Every step is harmless when no session is held. A logout's server call
  // and answer, and a login's, come after it. 0, or err_sdk_settingsFile
  // when the session's ticket is still in the settings file (its removal
  // owed); a stop also gives the owed removals their last tries.
  int32 endSession(enSessionEnd how);
  // Whether the client holds a user's session: signed in (also while the
  // session is lost), or the user's files open or their folder claimed.
  bool sessionHeld();
  // The client stops: a command that finds its channel closed from now on
  // is cancelled, and the synchronisation gate shuts for good without
  // waiting, so a running synchronisation stops at its next step.
  void beginStop() {
    // What runs now is named before the network and the channels stop:
    // work the stop cuts short stays owed.
    m_cacheMgr.membersEnding();
    m_stopping.raise();
    m_syncGate.shutForStop();
  }
  // A job still queued on "request", "dataBase", "net" or "other" when the
  // client stops is dropped, not run: a host command is answered with
  // err_sdk_cancle and its record given back, the engine's own tasks (a
  // plug-in's directory load among them) end without running; the drop is
  // logged with its command.
  int dropAtStop(unsigned short cmd, void* data, unsigned int len);
  // Whether a channel message is a command of the host (which is owed an
  // answer), not one of the engine's own posts.
  static bool isHostCommand(unsigned short cmd, void* data, unsigned int len);
  // A notification that a stop gives back unrun: its record is released
  // and the drop logged with its type.
  int dropNotify(unsigned short type, void* data, unsigned int len);
  // True once the user's files are about to close, or once the session the
  // running synchronisation began in has ended (a logout begun, its call
  // still waiting for the connection): the synchronisation stops at its
  // next step (long loops ask between rounds).
  bool syncStopping();
  // The synchronisation of sign-in signIn ends or fails: the messages that
  // arrived meanwhile, only buffered, are stored (a later sign-in's
  // synchronisation is left running).
  void endUpdate(uint64_t signIn);

  // ---- login, session and reconnection (logicLogin.cpp) --------------------
  // Command handlers. cmd_login: a user login with the host's record, or an
  // automatic re-login (no record, or the session was lost) that replays
  // the last user login with the ticket; always answers a host record.
  bool cmd_login(void* data, int len, bool sync);
  // Login of the given user with that user's stored ticket (5): a user
  // login, answered as 2.
  bool cmd_login_auto(void* data, int len, bool sync);
  // The host's logout (3); answered by the logout itself.
  bool cmd_login_out(void* data, int len, bool sync);
  // Offline login (7), run on the "net" thread in the order of the logins
  // and logouts posted before it (the login gate is asked again when it
  // runs): on success the user's
  // data is opened as after an online login.
  bool cmd_offLineLogin(void* data, int len, bool sync);
  // Captcha for the login (4).
  bool cmd_Verfiyimg(void* data, int len, bool sync);
  // The host's wake-up (91); finishes with event 92.
  bool cmd_wakeUp(void* data, int len, bool sync);
  // Device token and online state (81), online type (82).
  bool cmd_setTokenAndOlState(void* data, int len, bool sync);
  bool cmd_setOLtype(void* data, int len, bool sync);
  // The kick-off on the "net" channel (inner_cmd_kickOff): logged out, no
  // re-login.
  bool cmd_kickOff(void* data, int len, bool sync);
  // Posts the kick-off to the "net" channel (a reponseOutbox::postFn, so
  // that it may follow what an outbox holds).
  static void postKickOff(void* owner, short cmd, void* data, int len, int value);
  // Presence notification (146): the host event at once; a presence of the
  // own id with the last login's device type posts the kick-off.
  bool notify_Present(void* data, unsigned int len, bool sync);

  // Settings rows of the login: the last ticket (122) of the signed-in
  // user, the stored ticket of a user ("" when none), and the offline-login
  // identifier, verifier and key file after a password login.
  void recordTicket();
  // After a user login, before its synchronisation: the member pages the
  // user's last session left owed (row cfg_owedMembers) are owed by this
  // one, and its synchronisation stores them (storeOwedMembers). A row the
  // settings file did not give is read again before anything writes it
  // (memberDebt); until then this session leaves the row as it is.
  void fetchOwedMembers();
  // A step of the synchronisation, once the group list is decided and
  // before the host hears that the session is synced: each group the last
  // sessions left owed that the user still has gets its members refreshed;
  // one whose pages did not commit stays owed. Stops at the session's end.
  void storeOwedMembers();
  // What a login needs of the settings file, read once before it sends
  // anything, into settings: the language (into m_language), what the
  // pre-login takes (authLogic::preLoginRowsTo) and, for a login without
  // a password, the ticket stored for the user it names (into the
  // request's pwd). False when the file could not be read for a login by
  // the ticket; a password login goes on without the file.
  bool readLoginSettings(req_LoginParamBean& request,
                         std::vector<sysConfigRows::wanted>& settings);
  // The user whose ticket the settings hold for this session: the cached
  // own id, or the signed-in user's before the own record arrived.
  int64 ticketUser();
  // A session that ended for good (a logout, a kick-off) leaves no ticket
  // on the device: user's row 122 goes, so that a login with the stored
  // ticket (5) is refused as one without a ticket. A lost session keeps it
  // for its re-login. 0 once the row is gone from the settings file, else
  // err_sdk_settingsFile (the removal owed).
  int32 forgetTicket(int64 user);
  void recordOffLoginInfo(const std::string& password);
  // Pushes what the caches hold (self, buddies, groups, recent contacts)
  // to the host after a login; always true.
  bool getLocalData();

  // ---- post-login synchronisation (logicSync.cpp) ---------------------------
  // The timestamps, then every refresh they call for, the newest unread
  // system message, the plug-ins' organisation load (170) and at most every
  // ten minutes the head-image refresh (162). 0 when the sequence ran, -1
  // when the timestamps did not arrive (nothing else ran then),
  // kSyncStopped when the user's files began to close meanwhile.
  static const int kSyncStopped = 1;
  virtual int update_data();
  // The "other" handler of the login's post (2): update_data, then, when it
  // ran, the notification channel, the extended fields and the check
  // timer; in every case the end of the synchronisation (buffered messages
  // stored), the queued read marks and the missing server information.
  bool other_Login(void* data, unsigned int len, bool sync);
  // Event 77 with the newest system message while it is unread.
  void sendUnreadSysMsgtoUI();

  // ---- notification handlers (logicNotifyHandlers.cpp) ------------------------
  // Each reads the notification record of its type, updates caches and
  // stores and sends its host event; a missing record sends nothing.
  // notify_lastSysMsg takes the system-message kind in len.
  bool notify_msgStore(void* data, unsigned int len, bool sync);
  bool notify_lastSysMsg(void* data, unsigned int kind, bool sync);
  bool notify_pushMessage(void* data, unsigned int len, bool sync);
  bool notify_operateBuddy(void* data, unsigned int len, bool sync);
  bool notify_operateUser(void* data, unsigned int len, bool sync);
  bool notify_AdminrespGroupDone(void* data, unsigned int len, bool sync);
  bool notify_groupFresh(void* data, unsigned int len, bool sync);
  bool notify_transferGroup(void* data, unsigned int len, bool sync);
  bool notify_groupMemberInfoRefresh(void* data, unsigned int len, bool sync);
  bool notify_groupMembersRefresh(void* data, unsigned int len, bool sync);
  // The server ended the session: the channel stops and, unless the user
  // logged out, a re-login starts.
  bool notify_error(void* data, unsigned int len, bool sync);
  bool notify_faceJoinGroup(void* data, unsigned int len, bool sync);
  bool notify_exitFaceJoinGroup(void* data, unsigned int len, bool sync);
  bool notify_createFaceGroupSuccess(void* data, unsigned int len, bool sync);
  bool notify_faceAddBuddy(void* data, unsigned int len, bool sync);
  bool notify_exitFaceAddBuddy(void* data, unsigned int len, bool sync);
  bool notify_faceAddBuddyConfirmp(void* data, unsigned int len, bool sync);
  bool notify_p2pUserStatusChg(void* data, unsigned int len, bool sync);
  // A transfer failed: answered as an error of 38 (download) or 37.
  bool notify_p2pError(void* data, unsigned int len, bool sync);

  logicMgr(const logicMgr&) = delete;
  logicMgr& operator=(const logicMgr&) = delete;

 private:
  friend class logicPatchHost;

  void log(enlogLvl lvl, const char* tag, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  InetMgr* net();
  // Posts resp (or cmd alone) to the host's ring with the session of the
  // work that made it (0 for an answer) and the call it answers (0: none).
  bool postRecord(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync, unsigned int session,
                  uint64_t call);
  // Gate 3: whether cmd may run while the client is not signed in.
  bool passesLoginGate(unsigned short cmd, const sessionState::view& now);
  // Whether a message is the engine's own re-login rather than a host
  // command: it travels marked, as a payload without a record whose length
  // is kEnginePostMark. The C interface posts a record or no payload at
  // all, so no host command can pass for it. The rate and login gates drop
  // it unanswered (nobody waits for it); every host command is answered.
  static bool enginePost(const void* data, unsigned int len);
  // Posts the engine's own re-login, marked, to the "request" channel.
  void postReLogin();
  // Steps 8 and 9 of onRequest: the handler on this thread, or the answer
  // err_sdk_noAchieve.
  int runHere(unsigned short cmd, void* data, unsigned int len, bool sync);
  // A plug-in's command (or a number above the engine's) that no plug-in
  // took on channel what: one of an ended session, which the plug-ins
  // never see, is answered err_sdk_cancle; 0.
  int pluginLeft(const char* what, unsigned short cmd, void* data, unsigned int len);
  // Runs a command handler, then gives the request record back.
  int runCmd(cmdFunc handler, unsigned short cmd, void* data, unsigned int len, bool sync);
  // Answers a host command with code and gives its request record back
  // (a plug-in's to its plug-in); 0.
  int refuse(unsigned short cmd, void* data, unsigned int len, int32 code);
  // A session begins (the user's files open) or ends (endSession): what
  // was queued before no longer runs, its transfers abort, and the answers
  // of the ended session still in the making go out now, as cancelled
  // (sessionAnswers). The calling thread goes on bound to none.
  void nextSession(unsigned int ended);
  // Ends the transfers of every session but the current one: they abort
  // and answer err_sdk_cancle.
  void endSessionTransfers();
  // What befalls the transfer of host command cmd (localID): a cancel, its
  // announcement when the command is taken on, or its forgetting when the
  // command is answered without it (enFileStep, fileTaskTable).
  void transferStep(uint8_t step, unsigned short cmd, int64 localID);
  // Whether a channel message (its payload and length) may run: it is
  // bound to no session, or to the one now current. A message of an ended
  // session is logged with what of the channel.
  // A notification's stamp is its innerMsg's whatever its number.
  bool ofCurrentSession(const char* what, unsigned short cmd, void* data, unsigned int len,
                        bool notification = false);
  void releaseRequest(unsigned short cmd, void* data, unsigned int len);
  // Posts the command's innerMsg to one channel; answers it when the post
  // fails.
  bool forward(int (IdispatchMgr::*post)(short, void*, int, bool, int), unsigned short cmd,
               void* data, unsigned int len, bool sync);
  // After a server command: a lost or forbidden session starts a re-login.
  void checkSession(unsigned short cmd);
  // Screen dark (0) or light (1).
  void cmd_screen(int status);
  // The logout of cmd_login_out; bAuto: no answer to the host. True when
  // the logout returned 0.
  bool logoutSession(bool bAuto, bool sync);
  // The login of cmd_login and cmd_login_auto (hostCmd, the command the
  // host sent: 2 also for the engine's own re-login), answered as hostCmd's
  // catalogue row says (2 for both). Only a host login of command 2 may
  // carry the user's password.
  bool runLogin(req_LoginParamBean* hostRequest, unsigned short hostCmd, void* data, int len,
                bool sync);
  // One login as its steps pass it on.
  struct loginRun {
    // The code the login answers with.
    int32 code = 0;
    // Signed in (0 or 1303, neither cancelled nor failed to open the data).
    bool success = false;
    // An automatic re-login (the user's data is open already).
    bool relogin = false;
    // Only a password the host typed may become the offline-login verifier.
    bool passwordLogin = false;
    // The user's folder was claimed for this login before the server call.
    bool claimedEarly = false;
    int64 sdkid = 0;
  };
  // The request a login sends: the host's record for a user login (then
  // userLogin), or else - the session lost, and the host's record, if any,
  // of the remembered account - the remembered login replayed with the
  // ticket, built in replay. Null when no login is to run (the user logged
  // out).
  req_LoginParamBean* chooseLoginRequest(req_LoginParamBean* hostRequest,
                                         const sessionState::view& now,
                                         req_LoginParamBean& replay, bool& userLogin);
  // The pre-login and login calls; a login that is no re-login is
  // remembered. passwordAllowed: the request may carry the user's password.
  loginRun callLogin(req_LoginParamBean& request, resp_LoginResultBean& response,
                     bool passwordAllowed);
  // The state after the server's answer: logged out or not, the re-login
  // timer, a cancel while the login ran, and the user's data opened after a
  // user login (a failure to open goes into what and the answer's code).
  void settleLogin(loginRun& run, cmdAnswer& answer, std::string& what);
  // The login code and the client's state, set before the answer goes out.
  void publishLoginState(const loginRun& run);
  // After the answer: the cached lists to the host, the synchronisation,
  // the ticket and the offline-login key, the other channel's login work;
  // or the end of a waiting wake-up when the login failed.
  void afterLogin(const loginRun& run);
  // A user login remembered for automatic re-logins.
  bool hasLastLogin();
  // A login of an account other than the remembered one (false while none
  // is remembered).
  bool isOtherAccount(const req_LoginParamBean& request);
  // The claim of the user's folder, the schema upgrade, then the user's
  // caches and databases; the code a login answers with (0 when all went
  // well).
  int32 openUserDataAfterLogin(std::string& what);
  // The user's folder under the root path: root + id + "/".
  std::string userFolder(int64 user);
  // The user id a login request names before the server answers: that of
  // a login by user id; 0 when only the server can tell.
  int64 knownUserOf(const req_LoginParamBean& request);
  // Before a user login's server call: claims the folder of the user the
  // request names, while this client holds no folder (claimed tells).
  // err_sdk_userFilesInUse when another client or process holds it; else 0
  // (also when nothing was claimed).
  int32 claimKnownUser(const req_LoginParamBean& request, bool& claimed, std::string& what);
  // The refusals of a login for the user's files, with their reason and
  // log line: held by another client (err_sdk_userFilesInUse), or not to
  // be opened at all (err_sdk_openDbFailed).
  int32 filesInUse(int64 user, std::string& what);
  int32 filesUnopenable(std::string& what);
  // Kills a timer whose id is kept in slot, leaving -1.
  void killTimerIn(std::atomic<short>& slot);
  // Arms the retry of the owed settings removals in ms, unless one is
  // armed.
  void retryOwedIn(int ms);
  // On the timer thread, holding no lock: when id is the retry's, tries
  // the owed removals (waiting for the file up to 0.5 s) and arms the next
  // retry while any is still owed; true when it was.
  bool owedRetryTick(short id);
  // Sends event 92 when a wake-up waits for it.
  void finishWakeUp();
  // A wake-up with the screen dark (at now, in state): the record pools
  // trimmed now and then, then new messages pulled while the session
  // lives, or a re-login.
  void wakeUpInTheDark(int64 now, const sessionState::view& view);
  // Signed in, synchronised, and the notification channel stopped.
  bool notifyWanted();
  // inner_cmd_restartNotify: brings the notification channel to what the
  // client asks: stopped, the host told, when the host's network went
  // (networkGone) and is still gone; else started when it is still
  // stopped and the client still signed in and synchronised.
  void restartNotify();
  std::string lastLoginArea();

  // Owned stores first: they outlive the caches that use them.
  DataMgr m_dataMgr;
  IClient* m_pCli;
  // The folder of the user whose files this client opens; given up after
  // them (declared before the caches, destroyed after).
  userFilesClaim m_filesClaim;
  cacheMgr m_cacheMgr;
  std::atomic<short> m_reConnTimeiD;
  std::atomic<short> m_checkTimeID;
  std::atomic<int32> m_lastLoginCode;
  std::atomic<int32> m_screenStatus;
  std::atomic<int64> m_lastConnTime;
  std::atomic<short> m_curNetMsg;
  CLocker m_loginParamLock;
  req_LoginParamBean m_lastLoginParam IM_GUARDED_BY(m_loginParamLock);
  // The synchronisation and the closing of the user's files exclude each
  // other.
  syncGate m_syncGate;
  // Stored-message notifications run back to back share their commits.
  notifyBatch m_notifyBatch;
  std::atomic<bool> m_bdbPatch;
  std::atomic<int32> m_loginStatus;
  std::unique_ptr<ReadedMsgStore> m_readedMsgStore;
  std::unique_ptr<CallFrequency> m_callFrequency;
  std::atomic<int32> m_deviceType;
  std::atomic<int32> m_language;
  logicPatchHost m_patchHost;
  // Login state machine: automatic re-logins since the last user login;
  // a wake-up waiting for event 92; times of the last accepted wake-up and
  // of the last trim of the record pools; the one-shot timer that retries
  // a re-login refused by the spacing (-1 none), kept under its lock from
  // before it is armed until it fired, so that its firing always finds it;
  // a restart of the notification channel waiting on the "other" channel.
  std::atomic<int32> m_reCount;
  std::atomic<bool> m_bwakeUp;
  std::atomic<int64> m_lastwakeUpTime;
  std::atomic<int64> m_lastFreeDataTime;
  CLocker m_reConnDelayLock;
  short m_reConnDelayID IM_GUARDED_BY(m_reConnDelayLock);
  std::atomic<bool> m_restartQueued{false};
  // The one-shot timer of the next retry of the owed settings removals (-1
  // none) and the interval of the one after it.
  std::atomic<short> m_owedTimerID{-1};
  std::atomic<int> m_owedRetryMs{kOwedFirstRetryMs};
  // The host's network went (networkGone): the notification channel is yet
  // to stop.
  std::atomic<bool> m_networkGonePending{false};
  // The sign-in the running synchronisation serves; 0 outside one.
  std::atomic<uint64_t> m_syncSignIn{0};
  sessionAnswers m_answers;
  // beginStop ran: the client stops.
  stopSignal m_stopping;
  // The latest session whose end mark the host's thread has passed.
  std::atomic<unsigned int> m_endDelivered{0};

  // ---- head and background images, file and image transfer ----------------
  //      (logicHeadImages.cpp, logicFiles.cpp)
 public:
  // Head-image checks: each missing image (small, and large when
  // bcheckBigHI is 1) is queued as task 163 on the "other" channel. False
  // when a local path or an image address is too long for the task. An
  // address whose last segment is no safe file name is not cached.
  bool checkBuddyHI(const std::string& headPath, const st_buddyBean& ub, int8 bcheckBigHI);
  bool checkBuddyHI_small(int64 userid, const std::string& headImg);
  bool checkGroupHI_small(int64 groupID, const std::string& headImg);
  bool checkGroupMemberHI_smail(int64 groupID, int64 memberID, const std::string& headImg);
  bool checkBuddyHI_Box(int64 userid, const std::string& headImg,
                        const std::string& srcHeadImg);
  // Background image of a chat target, queued as task 164.
  bool checkTargetBkimg(int64 targetID, const std::string& imgPath);
  // Downloads one image on the calling thread; true only when the image
  // is in place.
  bool dlHeadImage(const st_dlHeadImage& image);
  // Base address of the image server for an object, and of the file
  // server for a conversation (bUp: uploads).
  std::string getHeadUrl(int64 targetID);
  std::string getFileUrl(int64 targetID, bool bUp);
  // Events 59 and 152 with the bare file name.
  bool sendUHIUpdatetoUI(int64 userid, const std::string& fileName);
  bool sendBkimgUpdatetoUI(int64 targetID, const std::string& fileName);
  // The folder of the head and background images, shared by all users.
  std::string headImageFolder();

  // Tasks of the "other" channel: 163, 164, 162 (refresh all), 169 (one
  // group's members; the payload is the group id), 166 (gap repair).
  bool other_dlHeadImage(void* data, unsigned int len, bool sync);
  bool other_dlBkimg(void* data, unsigned int len, bool sync);
  bool other_UpdateHeadImage(void* data, unsigned int len, bool sync);
  bool other_CheckGMemberHeadImage(void* data, unsigned int len, bool sync);
  bool other_Updatemsg(void* data, unsigned int len, bool sync);
  // Host commands of the "other" channel: 37, 74, 60, 75, 38, 118.
  bool other_sendFiles(void* data, unsigned int len, bool sync);
  bool other_sendImg(void* data, unsigned int len, bool sync);
  bool other_setHeadImg(void* data, unsigned int len, bool sync);
  bool other_recvImg(void* data, unsigned int len, bool sync);
  bool other_recvFiles(void* data, unsigned int len, bool sync);
  bool other_downloadFile(void* data, unsigned int len, bool sync);

 private:
  // Passes the caches' head-image checks (pushes to the host) on.
  class headImgChecker : public IheadImgCheck {
   public:
    explicit headImgChecker(logicMgr* logic);
    void checkBuddyHI_small(int64 userid, const std::string& url) override;
    void checkGroupHI_small(int64 groupID, const std::string& url) override;
    void checkBuddyHI_Box(int64 userid, const std::string& url,
                          const std::string& srcUrl) override;

   private:
    logicMgr* m_logic;
  };

  // Posts a download task (163 or 164) to the "other" channel.
  bool postImageTask(unsigned short task, const st_dlHeadImage& image);
  // Queues one image of headPath + its name when missing; see checkBuddyHI.
  bool checkOneImage(unsigned short task, const std::string& headPath, int8 flag, int64 userid,
                     const std::string& url);
  // Runs task 163 or 164 (the task into image); the file name when the
  // image is in place, else "".
  std::string runImageTask(void* data, unsigned int len, st_dlHeadImage& image);
  // The server of another enterprise's object into address: the cached
  // entry, else the server's answer, then cached. False, leaving address,
  // when none can be had. Callers ask only in interworking mode for
  // objects of other enterprises.
  bool foreignServer(int64 objectID, std::string& address);

  // After m_cacheMgr: registers itself with it.
  headImgChecker m_headImgChecker{this};
  // ---- post-login synchronisation ---------------------------------------------
  // The retry of lists a file refused (refusedListsPull, listRepair bits):
  // the server's stamps, then the contacts and the group list as a login's
  // synchronisation brings them; each list's retries end once the file
  // holds it under the server's stamps with nothing refused meanwhile.
  void syncRefusedLists(int32 lists);
  // Sends the queued read marks; each delivered one leaves the queue.
  void deliverReadMarks();
  // Fetches the server information of other enterprises still unknown.
  void fetchMissingServers();
  // Data-dictionary stamp of the last synchronisation; start time of the
  // last head-image refresh (0: none yet).
  std::atomic<int64> m_dictTime{0};
  std::atomic<int64> m_lastUpdateHiTime{0};
  // ---- command handlers (logicHandler*.cpp; templates in
  //      logicHandlerTemplates.h, rows in logicHandlerRows.h) ----------------
  // Handlers that run a feature operation are templates over the feature
  // class (or the row naming it); the tables hold their instantiations with
  // the real classes, tests instantiate them with scripted ones.
 public:
  // The pass-through handler of one row: takes the response record with
  // the request's localID, runs the row's operation and answers once, as
  // the row's variant says.
  template <class Row>
  bool passThrough(void* data, int len, bool sync);
  // 19: the operation answers; a sent message restarts the push channel.
  template <class Chat>
  bool sendMessageWith(void* data, int len, bool sync);
  // 29: an empty keyword is refused without a search; the keyword is
  // trimmed.
  template <class User>
  bool simpleSearchWith(void* data, int len, bool sync);
  // 58: the buddy from the cache (no server call).
  template <class Chat>
  bool buddyInfoWith(void* data, int len, bool sync);
  // 65: answered from the store at once; the first request of a group in
  // a session posts 165, which answers again after the refresh.
  template <class Groups>
  bool groupMemListWith(void* data, int len, bool sync);
  // 165 on "other" (payload st_double64): other_getGMfromNet with the
  // engine's groupLogic.
  template <class Groups>
  bool groupMembersFromNetWith(void* data, unsigned int len, bool sync);
  bool other_getGMfromNet(void* data, unsigned int len, bool sync);
  // 84 on "dataBase": a group's list goes on to "other", a user's is
  // answered here (0 or -1).
  template <class Chat>
  bool fileListWith(void* data, int len, bool sync);
  // 84 on "other": a group's file list.
  template <class Chat>
  bool groupFileListWith(void* data, unsigned int len, bool sync);
  // 121 and 122 on "other": an empty key is refused, the key trimmed;
  // 0 when the search succeeded, -1 otherwise.
  template <class Chat>
  bool msgGlobalSearchWith(void* data, unsigned int len, bool sync);
  template <class Chat>
  bool msgDetailSearchWith(void* data, unsigned int len, bool sync);
  // 132 on "other": -1 when some conversation could not be written.
  template <class Chat>
  bool msgImportWith(void* data, unsigned int len, bool sync);
  // The display name of another enterprise's server for a user or group
  // id, from the cache or asked through Chat::getSrvInfo (then cached);
  // srvName is left alone without interworking, for the own enterprise or
  // when the lookup fails.
  template <class Chat>
  void fillServerName(int64 objectID, std::string& srvName);

  // Handlers that compose their answer without a feature operation.
  bool cmd_buddy_list(void* data, int len, bool sync);          // 6
  bool cmd_getServerTime(void* data, int len, bool sync);       // 8
  bool cmd_getMySelf(void* data, int len, bool sync);           // 14
  bool cmd_getReContactList(void* data, int len, bool sync);    // 30
  bool cmd_getGroups(void* data, int len, bool sync);           // 32
  bool cmd_getBuddyVerifyType(void* data, int len, bool sync);  // 61
  bool cmd_getUrlInfo(void* data, int len, bool sync);          // 72
  bool cmd_getClientKey(void* data, int len, bool sync);        // 89
  bool cmd_delReContact(void* data, int len, bool sync);        // 104
  bool cmd_transferOuterMsgDb(void* data, int len, bool sync);  // 117: err_sdk_noAchieve
  bool cmd_getP2pUsers(void* data, int len, bool sync);         // 157

  // Posts the member head-image check (169) of a group, at most once per
  // 30 s for the same group; the last group asked is remembered.
  void checkGMHead(int64 groupID);

 private:
  // 121 and 122: an empty key is refused, the key trimmed, search runs
  // the operation; the answer is 0 when it succeeded, else -1 after
  // failLine.
  template <class Req, class Resp, class Search>
  bool localSearch(unsigned short cmd, const char* name, const char* failLine, void* data,
                   unsigned int len, bool sync, Search search);

  CLocker m_gmHeadLock;
  int64 m_lastCheckGMHiTime IM_GUARDED_BY(m_gmHeadLock) = 0;
  int64 m_lastCKGroupID IM_GUARDED_BY(m_gmHeadLock) = 0;
};

// The process-wide tables: command handlers and routes by command number,
// "other" handlers by command or internal task number, notification
// handlers by notification type. Null slots have no handler.
extern logicMgr::cmdFunc g_logicMgrcmdFunc[logic_cmd_max];
extern logicMgr::transFunc g_logicMgrTransFunc[logic_cmd_max];
extern logicMgr::otherFunc g_logicMgrotherFunc[inner_cmd_max];
extern logicMgr::otherFunc g_logicMgrnotifyFunc[net_cmd_max];
// Commands let through while not signed in (g_specMsgMap) and, unless the
// user logged out, g_specMsgMapEx; only membership counts. Never destroyed.
extern std::map<unsigned short, unsigned short>& g_specMsgMap;
extern std::map<unsigned short, unsigned short>& g_specMsgMapEx;

// Prepares the process for logic managers: fills the tables above and the
// command-record factory, seeds the C library's random generator and builds
// the pinyin table. The first call of the process does it; calls made
// meanwhile wait for it.
void logicMgrTablesInit();

// The caches and the manager behind an IlogicMgr (always a logicMgr).
cacheMgr* getCacheMgr(IlogicMgr* logic);
logicMgr* getLogicMgr(IlogicMgr* logic);

}  // namespace imsdk

#endif
