// IPlugin: the object a plug-in library creates for a client. The engine
// offers it every message of the client's channels (one operation per
// stage), routes the host's commands in its range to it and gives its
// response records back to it. The slot order of the operations is fixed:
// plug-ins are built separately against this declaration.
//
// A plug-in library named "lib" + name + "plugin.so" exports, with C
// linkage, name + "plugin_createPlugin" and name + "plugin_releasePlugin";
// EXPORT_PLUGIN CREATE_PLUGIN(nameplugin) and EXPORT_PLUGIN
// RELEASE_PLUGIN(nameplugin) write those declarations. It may also export
// name + "plugin_answeredAs" (EXPORT_PLUGIN ANSWERED_AS_PLUGIN(nameplugin)):
// the number under which the answers of its command cmd go out, which a
// synchronous caller of cmd waits for. Without it every command is
// answered as itself. And it may export name + "plugin_answerRecord"
// (EXPORT_PLUGIN ANSWER_RECORD_PLUGIN(nameplugin)): a new response record
// of its command cmd, the kind its answers of cmd go out with, or null for
// a command answered under an engine number or without a record. With it
// the engine answers a command of the plug-in that cannot run (refused
// busy or without its record, cancelled at a stop) as it answers its own,
// with that record and the request's localID, and refuses a synchronous
// caller whose result record is of another type; the record goes back
// through freeData.
#ifndef IMSDK_CORE_IPLUGIN_H
#define IMSDK_CORE_IPLUGIN_H

#include <string>

namespace imsdk {

class IPluginSlot;

// The end of the engine's login session, as every plug-in hears of it: its
// onNetRequest with this number and an innerMsg without a record whose
// session is the session that ends. Every end comes this way - a logout,
// a kick-off, a login over a session the client still holds (lost), a
// login that failed after such a one, the client's stop - on the thread
// that ends it, before the engine answers the session's queued commands
// and closes the user's files, and before the next session's files open
// (initPluginDb). A plug-in closes the user's files it holds then, once
// what of its own runs in them has finished, and refuses its commands as
// signed out until its files open again; the notice is nobody's command
// (the result is not read).
const unsigned short kPluginSessionEnd = 173;

// The command numbers a plug-in owns, both ends included; minCmd is above
// 160 and no two plug-ins of a client overlap.
struct st_msgRange {
  unsigned short minCmd;
  unsigned short maxCmd;
};

class IPlugin {
 public:
  // Called once, when the client's slot accepts the plug-in.
  virtual void setPlugSlot(IPluginSlot* slot) = 0;
  // The name part of the file name followed by "plugin".
  virtual std::string getName() = 0;
  // The channel stages: true when the plug-in handled the message, which
  // then never reaches the logic manager. onDb and onOther may run on
  // several threads at once.
  virtual bool onRequest(unsigned short cmd, void* data, unsigned int len) = 0;
  virtual bool onNotify(unsigned short cmd, void* data, unsigned int len) = 0;
  virtual bool onDb(unsigned short cmd, void* data, unsigned int len) = 0;
  virtual bool onOther(unsigned short cmd, void* data, unsigned int len) = 0;
  virtual bool onNetRequest(unsigned short cmd, void* data, unsigned int len) = 0;
  // Not called by the engine.
  virtual void onTimer(short id) = 0;
  // Every response to the host: onpreResponse as it is made, on the thread
  // that made it and before it is queued, so that what a plug-in adds comes
  // from the session the response belongs to; onpostRespnse after the host
  // saw it.
  virtual void onpreResponse(unsigned short cmd, void* data, unsigned int len) = 0;
  virtual void onpostRespnse(unsigned short cmd, void* data, unsigned int len) = 0;
  // Before every server call: true when the plug-in served it itself.
  virtual bool onSendServer(unsigned short cmd, void* param, void* result) = 0;
  // After every server call.
  virtual void onpostServer(unsigned short cmd, void* result, unsigned int len) = 0;
  // Turns the host's structure for cmd into the plug-in's request record
  // (derived from _sdkcmd_base), or returns (void*)-1 to refuse: a number
  // that is no command, a structure of another type or too short, and no
  // structure (null) for a command that needs one. Runs on the host's
  // thread.
  virtual void* transData(unsigned short cmd, void* data, int len) = 0;
  // Disposes of one of the plug-in's records: a response after delivery,
  // or a request record made by transData that never travelled.
  virtual void freeData(unsigned short cmd, void* record) = 0;
  virtual bool isNeedUpdataPluginDb() = 0;
  virtual void updataPluginDb() = 0;
  virtual void initPluginDb(bool flag) = 0;
#ifdef IM_LEGACY
  // The older contract: closes the plug-in's database; the slot uses no
  // result.
  virtual void unInitPluginDb() = 0;
#endif
  virtual void getCmdRange(st_msgRange& range) = 0;
  virtual void trans_reqAndroid(void* a, unsigned short cmd, void* b) = 0;
  virtual void trans_respAndroid(void* a, void* b, unsigned short cmd, void* c) = 0;

 protected:
  IPlugin() = default;
  ~IPlugin() = default;
};

// Entry points of a plug-in library, declared from the plug-in's full name
// (its name part followed by "plugin").
typedef IPlugin* (*pluginCreateFunc)();
typedef void (*pluginReleaseFunc)(IPlugin* plugin);
// Optional: the number cmd is answered as (cmd itself unless the plug-in
// hands the command on to the engine under another number).
typedef unsigned short (*pluginAnsweredAsFunc)(unsigned short cmd);
// Optional: a new response record of cmd as the plug-in answers it, or
// null (cmd is answered under an engine number, or has none).
typedef void* (*pluginAnswerRecordFunc)(unsigned short cmd);

}  // namespace imsdk

// The full name may itself be a macro; it is expanded before pasting.
#define IM_PLUGIN_PASTE2(a, b) a##b
#define IM_PLUGIN_PASTE(a, b) IM_PLUGIN_PASTE2(a, b)
#define EXPORT_PLUGIN extern "C" __attribute__((visibility("default")))
#define CREATE_PLUGIN(full) ::imsdk::IPlugin* IM_PLUGIN_PASTE(full, _createPlugin)()
#define RELEASE_PLUGIN(full) \
  void IM_PLUGIN_PASTE(full, _releasePlugin)(::imsdk::IPlugin * plugin)
#define ANSWERED_AS_PLUGIN(full) \
  unsigned short IM_PLUGIN_PASTE(full, _answeredAs)(unsigned short cmd)
#define ANSWER_RECORD_PLUGIN(full) \
  void* IM_PLUGIN_PASTE(full, _answerRecord)(unsigned short cmd)

#endif
