// zujConnection: one database connection of the plug-in with the lock that
// serialises its use. A store operation - one statement, a transaction, an
// insert together with the read of its row id - holds lock() from start to
// end, so that a transaction, which takes in every statement run on its
// connection, holds only its own thread's; nobody holds it across a server
// call. Lock order: the host's
// request lock (held while the plug-in's post-server hooks run) before
// this one; never two of the plug-in's connection locks at once.
#ifndef IMSDK_PLUGIN_ZUJCONNECTION_H
#define IMSDK_PLUGIN_ZUJCONNECTION_H

#include <string>

#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "dbMgr/dbUtils.h"

namespace imsdkzuj {

using imsdk::CLocker;
using imsdk::dbUtils;

class zujConnection {
 public:
  zujConnection();
  ~zujConnection();

  // Opens path for reading and writing, created when missing, under key
  // (empty: a plain file). An open connection is closed first.
  bool open(const std::string& path, const std::string& key) IM_EXCLUDES(m_lock);
  // Opens the existing file at path for reading only under key (empty: a
  // plain file): a missing file is not created, and every statement that
  // would change the file fails. An open connection is closed first.
  bool openForRead(const std::string& path, const std::string& key) IM_EXCLUDES(m_lock);
  void close() IM_EXCLUDES(m_lock);
  bool isOpen() IM_EXCLUDES(m_lock);

  // The connection for the stores; use it while holding lock().
  dbUtils* db();
  CLocker* lock() IM_RETURN_CAPABILITY(m_lock);

  zujConnection(const zujConnection&) = delete;
  zujConnection& operator=(const zujConnection&) = delete;

 private:
  CLocker m_lock{true};  // the connection's turn
  dbUtils m_db IM_GUARDED_BY(m_lock);
};

}  // namespace imsdkzuj

#endif
