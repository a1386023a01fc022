// zuj_plugin: the enterprise plug-in object that libzujplugin.so creates
// for each client. It answers the plug-in commands 11000 to 11025 through
// its five stage handlers, watches a few host responses, notifications and
// server calls, owns the plug-in's three database connections, and keeps
// the little state its features share (pending task messages, the
// enterprise id, the organisation timestamps).
#ifndef IMSDK_PLUGIN_ZUJ_PLUGIN_H
#define IMSDK_PLUGIN_ZUJ_PLUGIN_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/innerMsg.h"
#include "plugin/recTask.h"
#include "plugin/zujConnection.h"
#include "plugin/zujFeatures.h"

class IDbPatchDetail;

namespace imsdkzuj {

using imsdk::_sdkcmd_base;
using imsdk::_sdkrespcmd_base;
using imsdk::CLocker;
using imsdk::dbUtils;
using imsdk::enlogLvl;
using imsdk::IPlugin;
using imsdk::IPluginSlot;
using imsdk::st_msgRange;

class pluginDb;
class pluginNet;
class pluginNotify;
class pluginOther;
class pluginRequest;

// The plug-in's name, which is also its library's name part + "plugin".
extern const char* const kZujPluginName;

class zuj_plugin : public IPlugin {
 public:
  // features: the feature entry points the hooks call.
  explicit zuj_plugin(const zujFeatures* features = &g_zujFeatures);
  virtual ~zuj_plugin();

  // ---- IPlugin --------------------------------------------------------------
  void setPlugSlot(IPluginSlot* slot) override;
  std::string getName() override;
  // Plug-in commands, gated while the host upgrades its databases.
  bool onRequest(unsigned short cmd, void* data, unsigned int len) override;
  bool onNotify(unsigned short type, void* data, unsigned int len) override;
  bool onDb(unsigned short cmd, void* data, unsigned int len) override;
  bool onOther(unsigned short type, void* data, unsigned int len) override;
  bool onNetRequest(unsigned short cmd, void* data, unsigned int len) override;
  void onTimer(short id) override;
  // Runs as the host makes a response, on the thread that made it: the
  // directory's additions read the files open for that response's session.
  void onpreResponse(unsigned short cmd, void* data, unsigned int len) override;
  void onpostRespnse(unsigned short cmd, void* data, unsigned int len) override;
  bool onSendServer(unsigned short netCmd, void* request, void* result) override;
  void onpostServer(unsigned short netCmd, void* result, unsigned int len) override;
  // The request record of a plug-in command made from the host's object of
  // len bytes (null for a command without a request record, and without an
  // object for one whose record holds only the localID), or (void*)-1 for a
  // number of the range that is no command, for an object shorter than the
  // command's request record or of another type, and for no object where
  // the command needs one.
  void* transData(unsigned short cmd, void* hostRequest, int len) override;
  // Disposes of a response record after delivery, or of a request record
  // of transData that never travelled (11000's goes back to the host's
  // pool of command 19).
  void freeData(unsigned short cmd, void* record) override;
  bool isNeedUpdataPluginDb() override;
  void updataPluginDb() override;
  // Opens the plug-in's databases (see initDbs).
  void initPluginDb(bool withKey) override;
  void getCmdRange(st_msgRange& range) override;
  void trans_reqAndroid(void* a, unsigned short cmd, void* b) override;
  void trans_respAndroid(void* a, void* b, unsigned short cmd, void* c) override;

  virtual void* getCmdData(short cmd);

  // ---- the plug-in's own operations -----------------------------------------
  IPluginSlot* getPlugInSlot();
  // The connections to "zuj.db" (read-write) and to the host's "imuser.db"
  // and "backimsg.db" (read-only). A store operation holds the
  // connection's lock() for its whole duration.
  zujConnection& zujDb();
  zujConnection& imuserDb();
  zujConnection& imsgDb();
  dbUtils* getDbUtils();
  dbUtils* getImuserDbUtils();
  dbUtils* getImsgDbUtils();
  // A new record of cmd from the plug-in's factory.
  void* getZujCmdData(unsigned short cmd, bool isRequest);

  // Local ids of task messages handed to the server and not yet confirmed.
  void setSendTasklocalID(int64 localID) IM_EXCLUDES(m_taskLock);
  // Removes localID from the pending list; false when it was not there.
  bool takeSendTasklocalID(int64 localID) IM_EXCLUDES(m_taskLock);
  std::vector<int64> getSendTasklocalID() IM_EXCLUDES(m_taskLock);

  int64 getEntID();
  void setEntID(int64 entID);
  // Old timestamps: set adds or overwrites the given organisations.
  void setOldOrgTmp(const std::map<int64, int64>& stamps) IM_EXCLUDES(m_oldTsLock);
  void getOldOrgTimstamp(std::map<int64, int64>& stamps) IM_EXCLUDES(m_oldTsLock);
  // New timestamps: set replaces them all.
  void setNewOrgTmp(const std::map<int64, int64>& stamps) IM_EXCLUDES(m_newTsLock);
  void getNewOrgTimstamp(std::map<int64, int64>& stamps) IM_EXCLUDES(m_newTsLock);
  // Empties both timestamp maps (the directory they describe is gone).
  void forgetOrgTimstamps() IM_EXCLUDES(m_oldTsLock, m_newTsLock);

  // The plain "zuj.db" in folder is to be encrypted before its next open;
  // the mark belongs to that folder alone.
  void setNeedRekey(const std::string& folder) IM_EXCLUDES(m_userLock);
  bool isNeedRekey(const std::string& folder) IM_EXCLUDES(m_userLock);
  void getUpDbVt(std::vector<IDbPatchDetail*>& patches);
  void setUpDbVt(const std::vector<IDbPatchDetail*>& patches);
  // True while the host reports its database upgrade.
  bool isUpgrading();

  // Opens "zuj.db" (created when missing, encrypted first when it was
  // found plain) under the user's key, or without one when withKey is
  // false, and the host's "imuser.db" and "backimsg.db" for reading;
  // then pushes the room list. Connections that are open are closed first;
  // a different user than before also resets the enterprise id, the
  // timestamps and the pending tasks. False when a file could not be
  // opened (logged for "zuj.db").
  bool initDbs(bool withKey) IM_EXCLUDES(m_userLock);
  // The engine's session ended (kPluginSessionEnd, whatever ended it): the
  // three connections close once the command running in them has finished,
  // and nothing of that user stays in memory, so that neither a command
  // nor the next login reaches the user's files; commands are refused as
  // signed out from then on.
  void closeUserDbs() IM_EXCLUDES(m_userLock);
  // Whether a user's "zuj.db" is open.
  bool hasUserDbs();
  // The engine's login session the user's files were opened in (the one
  // current then); 0 while none are open. A command carries the session
  // it was sent in (innerMsg::session, forwardInSession) and runs only in
  // the files of that session; a push carries it too.
  unsigned int filesSession() { return m_filesSession.load(); }
  // Posts a command the "request" stage forwards, whose msg.session is the
  // session the host sent it in (0: signed out, or not known): stamped
  // with the files' session while it is the engine's current one, else 0.
  // The stamp and post() are one step against the end of the files'
  // session (closeUserDbs and initDbs end it under the same lock), so that
  // the end's withdrawal of the session's queued commands finds what was
  // posted. ended, with nothing posted, when the session the host sent it
  // in is not the files' current one any more; refused when post() failed.
  enum class forwarded { posted, refused, ended };
  forwarded forwardInSession(innerMsg& msg, const std::function<bool()>& post)
      IM_EXCLUDES(m_sendLock);
  // Answers a command of an ended session err_sdk_cancle, as the engine
  // answers its own, and gives its record back.
  void refuseEnded(unsigned short cmd, void* data, unsigned int len);
  // Held while work runs in the user's files: they neither close nor
  // reopen meanwhile (initDbs and closeUserDbs take it first).
  CLocker& filesLock() IM_RETURN_CAPABILITY(m_filesLock) { return m_filesLock; }

  // Answers cmd with code and localID without running it: the command's
  // own response record, or for sendTaskMsg the host's response of its
  // send command. False when no response could be posted.
  bool sendError(unsigned short cmd, int64 localID, int code);
  // Posts resp as the response of cmd (record and its size); a record that
  // cannot be posted is deleted. False then. session: the session of a
  // push, which never reaches the host once that session has ended and
  // which no synchronous caller takes; 0 for the answer of the host's
  // request being handled, which its synchronous caller takes.
  bool postResponse(unsigned short cmd, _sdkrespcmd_base* resp, unsigned int session = 0);
  // Answers the host's send command (19), as which sendTaskMsg is answered.
  bool answerHostSend(int64 localID, int code);
  // Gives a request record of cmd back to its owner: the host's pool for
  // sendTaskMsg, otherwise deleted through its type. Null is ignored.
  void releaseRequest(unsigned short cmd, void* record);
  // One line of the plug-in's log (model zuj, tag "other").
  void log(enlogLvl level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The same under another tag ("ent" for the enterprise directory).
  void logAs(const char* tag, enlogLvl level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // After an open that failed: when the checked open refused the file or a
  // folder on its way (a link, a FIFO, another account's entry), that
  // refusal at error level in the engine's words, "refused <path>: <why>"
  // (tag "file"); nothing otherwise.
  void logRefusal();

  // Reads a task's properties from a JSON object text: the numbers under
  // "timeZone", "timeTask", "isFinish" and "isTask", truncated to integers
  // (a missing or non-numeric member reads 0). False, leaving out
  // unchanged, when text is not a JSON object.
  bool parse_json(const char* text, st_msgProperties& out);

  const zujFeatures& features();

  zuj_plugin(const zuj_plugin&) = delete;
  zuj_plugin& operator=(const zuj_plugin&) = delete;

 private:
  bool openUserDbs(const std::string& folder, const std::string& key);
  // The session a command was sent in (a payload without one: the files
  // open now), into session; false when that session has ended and the
  // command runs no more. A command sent signed out (0) is refused once
  // its parameters are checked (pluginStage).
  bool admit(unsigned short cmd, void* data, unsigned int len, unsigned int& session);
  // No session's files are open from now on: a forward stamped with the
  // one that ends has posted when this returns.
  void endFilesSession() IM_EXCLUDES(m_sendLock);
  // Closes the three connections.
  void closeConnections();
  // Posts resp ({record, its size}, stamped with session) to the host's
  // "reponse" channel as the response of cmd; false when the channel took
  // nothing.
  bool post(unsigned short cmd, _sdkrespcmd_base* resp, unsigned int session = 0);
  // Posts an answer an outbox held back (imsdk::reponseOutbox::postFn).
  static void postKept(void* owner, short cmd, void* data, int len, int value);
  void forgetUser();

  IPluginSlot* m_slot;
  std::unique_ptr<pluginDb> m_db;
  std::unique_ptr<pluginNet> m_net;
  std::unique_ptr<pluginNotify> m_notify;
  std::unique_ptr<pluginOther> m_other;
  std::unique_ptr<pluginRequest> m_request;
  zujConnection m_zujDb;
  zujConnection m_imuserDb;
  zujConnection m_imsgDb;

  CLocker m_taskLock;
  std::vector<int64> m_sendTasks IM_GUARDED_BY(m_taskLock);
  std::atomic<int64> m_entID;
  CLocker m_oldTsLock;
  std::map<int64, int64> m_oldOrgTs IM_GUARDED_BY(m_oldTsLock);
  CLocker m_newTsLock;
  std::map<int64, int64> m_newOrgTs IM_GUARDED_BY(m_newTsLock);
  std::atomic<bool> m_upgrading;
  std::vector<IDbPatchDetail*> m_patches;  // none in this version

  const zujFeatures* m_features;
  // A command's run, or the opening or closing of the user's files. Lock
  // order: before m_userLock.
  CLocker m_filesLock{true};  // a turn of the plug-in's connections
  // Held by a forward from its stamp to its post and by the end of the
  // files' session (m_filesSession to 0): a forward stamped with a session
  // has posted before that session's end goes on. Taken alone.
  CLocker m_sendLock;
  std::atomic<unsigned int> m_filesSession{0};
  // Opening and closing the user's files, one at a time. Lock order:
  // before the connections' locks and the state locks above.
  CLocker m_userLock IM_ACQUIRED_AFTER(m_filesLock);
  // The user folder whose files are open; empty while nobody's are.
  std::string m_dbFolder IM_GUARDED_BY(m_userLock);
  // Folders whose plain "zuj.db" waits for its encryption.
  std::set<std::string> m_rekeyFolders IM_GUARDED_BY(m_userLock);
};

// The plug-in object behind an IPlugin of this library, and its slot.
zuj_plugin* getzuj_Plugin(IPlugin* plugin);
IPluginSlot* getPluginSlot(IPlugin* plugin);

}  // namespace imsdkzuj

#endif
