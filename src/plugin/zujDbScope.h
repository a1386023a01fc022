// zujDbScope: the use of one plug-in connection by one store operation. It
// holds the connection's lock from construction to destruction, so that a
// statement, a transaction or an insert with the read of its row id runs
// alone on the connection. Never held across a server call, and never two
// at once on one thread (the lock is not recursive).
#ifndef IMSDK_PLUGIN_ZUJDBSCOPE_H
#define IMSDK_PLUGIN_ZUJDBSCOPE_H

#include "core/CLockHelper.h"
#include "plugin/zujConnection.h"

namespace imsdkzuj {

class zujDbScope {
 public:
  explicit zujDbScope(zujConnection& conn) : m_guard(conn.lock(), true), m_db(conn.db()) {}

  // The connection, for stores built inside the scope.
  dbUtils* db() { return m_db; }

  zujDbScope(const zujDbScope&) = delete;
  zujDbScope& operator=(const zujDbScope&) = delete;

 private:
  imsdk::CLockHelper m_guard;
  dbUtils* m_db;
};

}  // namespace imsdkzuj

#endif
