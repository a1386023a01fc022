// IClient: one client as every subsystem sees it - its members, session
// values, logging, command records, network state and timers. The client
// object implements it together with IdispatchMgr and IlocalData; the slot
// order of the operations is fixed.
#ifndef IMSDK_CORE_ICLIENT_H
#define IMSDK_CORE_ICLIENT_H

#include <cstdarg>
#include <string>

#include "core/sdkEnums.h"

namespace imsdk {

class InetMgr;
class IdbMgr;
class IlogicMgr;
class IdispatchMgr;
class IlocalData;
class IPluginSlot;
class IClientMgr;
class DataMgr;
class IReponseSink;
class IlogSink;
class sessionState;

class IClient {
 public:
  virtual InetMgr* getNetMgr() = 0;
  virtual IdbMgr* getDbMgr() = 0;
  virtual IlogicMgr* getLogicMgr() = 0;
  virtual IdispatchMgr* getDispatchMgr() = 0;
  virtual IlocalData* getLData() = 0;
  virtual IPluginSlot* getPluginSlot() = 0;
  virtual IClientMgr* getCliMgr() = 0;
  virtual DataMgr* getDataMgr() = 0;
  virtual void setLastError(unsigned short err) = 0;
  virtual unsigned short getLastError() = 0;
  // The sinks are not owned by the client.
  virtual void setReponseSink(IReponseSink* sink) = 0;
  virtual void setLogSink(IlogSink* sink) = 0;
  virtual IlogSink* getLogSink() = 0;
  virtual IReponseSink* getReponseSink() = 0;
  // Takes one response directly from the "reponse" channel.
  virtual int getReponse(void* a, void* b) = 0;
  virtual int getClientID() = 0;
  virtual void setOnwer(IClient* owner) = 0;
  virtual IClient* getOwner() = 0;
  // Formats one log line (printf-style) and hands it to the log sink when
  // the level's bit is set in the client's log mask. Log functions that
  // take a format of their own hand their arguments on to vloglog.
  void loglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format, ...)
      __attribute__((format(printf, 5, 6))) {
    va_list args;
    va_start(args, format);
    vloglog(lvl, model, tag, format, args);
    va_end(args);
  }
  virtual void vloglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
                       va_list args) __attribute__((format(printf, 5, 0))) = 0;
  // A reset record of the command from the client's pools: the request
  // record when bisReq is true, else the response record; null for
  // directions without a record. A plug-in's command (above 160) has only
  // the response record its plug-in answers it with, when it names one.
  virtual void* getCmdData(unsigned short cmd, bool bisReq) = 0;
  // Gives a record back to the pool it was taken from (a plug-in's to its
  // plug-in).
  virtual void freeCmdata(unsigned short cmd, void* record, bool bisReq) = 0;
  // Empties every pool; records lent out are not touched.
  virtual void clearCmdData() = 0;
  virtual std::string getRootpath() = 0;
  // The network state of the login session (a view of session()).
  virtual enNetStat getNetStat() = 0;
  // The login session: its one state, which every part reads and the
  // logic manager changes (sessionState.h).
  virtual sessionState& session() = 0;
  virtual int setTimer(int ms, bool repeat) = 0;
  virtual void killTimer(short id) = 0;
  // The interconnection flag.
  virtual bool hasHL() = 0;
  // The number the answers of cmd go out as: the catalogue's for the
  // engine's commands, the owning plug-in's for a plug-in's.
  virtual unsigned short answeredAs(unsigned short cmd) = 0;

 protected:
  IClient() = default;
  ~IClient() = default;
};

}  // namespace imsdk

#endif
