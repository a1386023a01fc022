// pluginStage: base of the plug-in's stage handlers (a small object over
// the plug-in), and the one shape of every plug-in command handler, driven
// by a row of a handler table:
//   the "THIS:%d FILE: %s,  FUNCTION: %s===>BEGIN" line; the command's
//   response record with the request's localID; the command's operation;
//   the response posted to the host; the "===>END" line.
// A handler table has one row per plug-in command (index cmd - 11000); a
// row names the handler, its shape and its operation. A row without an
// operation answers err_sdk_noAchieve, so that every command is answered
// while its feature is missing; a command sent while nobody was signed in
// is answered kZujNotDone once its request passed its checks, and does
// nothing.
#ifndef IMSDK_PLUGIN_PLUGINSTAGE_H
#define IMSDK_PLUGIN_PLUGINSTAGE_H

#include "cmd/recBase.h"
#include "core/IPlugin.h"

namespace imsdkzuj {

using imsdk::_sdkcmd_base;
using imsdk::_sdkrespcmd_base;
using imsdk::IPlugin;

class zuj_plugin;

enum zujShape {
  zujShape_none = 0,  // no handler on this channel: skipped
  zujShape_answer,    // answered with the command's own response record
  zujShape_push,      // needs no request; the operation posts a full list itself
  zujShape_hostSend,  // the engine's send record, answered as the engine's send (19)
};

// What a command's operation works on.
struct zujCall {
  zuj_plugin* plugin;
  unsigned short cmd;
  // The request record; never null when the command needs one (a missing
  // record is answered err_sdk_param before the operation runs).
  _sdkcmd_base* request;
  int len;  // the request record's length as its payload gives it
  // The response, localID set, code 0; null for the push and host-send
  // shapes. The operation sets code and the values; the shape posts it.
  _sdkrespcmd_base* response;
  // Host-send shape: the operation took the request record over (it
  // forwarded it to the host). Otherwise the shape gives it back.
  bool requestTaken;
  // The engine session the command was sent in, whose files it runs in.
  unsigned int session;
  // The synchronous call that waits for the command's answer (0: none): a
  // command handed on to the engine carries it to the engine's answer.
  unsigned long long waiting;
};

typedef void (*zujOperation)(zujCall& call);

// The operation of a row that runs a logic object's member: the object
// built on the stack over the plug-in, then (object.*Fn)(request,
// response) with the records as the member's types.
template <class F>
struct zujMemberTraits;
template <class L, class R, class Req, class Resp>
struct zujMemberTraits<R (L::*)(Req*, Resp*)> {
  typedef L logic;
  typedef Req request;
  typedef Resp response;
};
template <class L, class R>
struct zujMemberTraits<R (L::*)()> {
  typedef L logic;
};

template <auto Fn>
void zujLogicOp(zujCall& call) {
  typedef zujMemberTraits<decltype(Fn)> traits;
  typename traits::logic logic(call.plugin);
  (logic.*Fn)(static_cast<typename traits::request*>(call.request),
              static_cast<typename traits::response*>(call.response));
}

// The operation of a push row: (object.*Fn)() posts the full list.
template <auto Fn>
void zujPushOp(zujCall& call) {
  typename zujMemberTraits<decltype(Fn)>::logic logic(call.plugin);
  (logic.*Fn)();
}

struct zujHandler {
  const char* name;  // the handler's name in its log lines
  zujShape shape;
  zujOperation op;  // null while the command's feature is missing
};

class pluginStage {
 public:
  explicit pluginStage(IPlugin* plugin);
  virtual ~pluginStage();

  pluginStage(const pluginStage&) = delete;
  pluginStage& operator=(const pluginStage&) = delete;

 protected:
  // Runs one command: the handler row's shape for cmd with the channel
  // payload (an innerMsg, or nothing when len is 0), then releases the
  // request record to its owner unless the operation took it. file is the
  // table's source file, for the log lines. session: the session the
  // command was sent in and runs in; 0 when it was sent signed out.
  void runHandler(const zujHandler& row, const char* file, unsigned short cmd, void* data,
                  unsigned int len, unsigned int session);
  // The BEGIN and END lines of the handler named name.
  void logBegin(const char* file, const char* name);
  void logEnd(const char* file, const char* name);
  zuj_plugin* plugin();

  IPlugin* m_plugin;

 private:
  void runAnswer(const zujHandler& row, zujCall& call);
  void runPush(const zujHandler& row, zujCall& call);
  void runHostSend(const zujHandler& row, zujCall& call);
};

// The record carried by a channel payload (an innerMsg), or null.
_sdkcmd_base* payloadRecord(void* data, unsigned int len);
// The file part of a source path, for log lines.
const char* sourceName(const char* path);

}  // namespace imsdkzuj

#endif
