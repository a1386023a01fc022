// sysConfigRows: single rows of the process-wide settings table (the store
// of DataMgr::settings over the client's root path), by (user, type), for
// the engine's own rows: the last pre-login port, the last ticket, the
// offline-login identifier and verifier and the member lists owed (types
// of enInnerCfg). Every write answers what the file took: 0 once it is in
// the file, err_sdk_settingsFile when it is not (another process held the
// file past dbSysConfig::kWaitMs, the file cannot be opened or written, or
// the client has no root path). Every call may wait that long (none under
// a dbSysConfig::oneBound another call spent): the caller holds no engine lock.
#ifndef IMSDK_LOGIC_SYSCONFIGROWS_H
#define IMSDK_LOGIC_SYSCONFIGROWS_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"

namespace imsdk {

class IClient;

class sysConfigRows {
 public:
  explicit sysConfigRows(IClient* client);

  // What a read found: the row's value, no row, or nothing (the file
  // could not be read: never to be taken for no row).
  enum found { stored, notStored, unread };
  found read(int64 user, int8 type, std::string& value);
  // One row to read with others (readEach).
  struct wanted {
    wanted(int64 u, int type) : user(u), type(static_cast<int8>(type)) {}
    int64 user;
    int8 type;
    found got = unread;
    std::string value;
  };
  // The rows read together, in one read of the file: each row's got is
  // stored or notStored, or every one unread (then the answer too).
  found readEach(std::vector<wanted>& rows);
  // Insert or replace.
  int32 set(int64 user, int8 type, const std::string& value);
  // The row's value, which becomes value when none is stored, into kept.
  int32 keepFirst(int64 user, int8 type, const std::string& value, std::string& kept);
  // Removes the row. A removal the file did not take, for any reason,
  // stays owed to it (dbSysConfig::remove), logged here once: tried again
  // later (settleOwed, on the client's timer), given its last tries when a
  // client stops (settleOwed) and when the process exits.
  int32 remove(int64 user, int8 type);

  // The owed removals tried again, for at most dbSysConfig::kLastTriesMs,
  // what landed logged with when (on the client's timer thread, which a
  // stop joins, or at the stop); true when none is owed afterwards.
  bool settleOwed(const char* when);

 private:
  static int32 codeOf(dbSysConfig::enFile got);
  static st_dbSysConfigBean rowOf(int64 user, int8 type, const std::string& value);
  IClient* m_client;
  dbSysConfig* m_store;
};

}  // namespace imsdk

#endif
