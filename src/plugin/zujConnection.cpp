// zujConnection: a plug-in connection and its lock.
#include "plugin/zujConnection.h"

#include "core/CLockHelper.h"

namespace imsdkzuj {

using imsdk::CLockHelper;

zujConnection::zujConnection() {}

zujConnection::~zujConnection() { close(); }

bool zujConnection::open(const std::string& path, const std::string& key) {
  CLockHelper guard(&m_lock, true);
  return m_db.open(path.c_str(), key.c_str());
}

// The shared access layer opens read-write; reading only is enforced by
// refusing to create the file (one checked open, no look by name before
// it) and by SQLite's query-only mode, which fails every statement that
// would write.
bool zujConnection::openForRead(const std::string& path, const std::string& key) {
  CLockHelper guard(&m_lock, true);
  m_db.close();
  if (!m_db.open(path.c_str(), key.c_str(), dbUtils::sharedThreads, dbUtils::mustExist))
    return false;
  if (!m_db.excuteNonQuery("PRAGMA query_only = 1")) {
    m_db.close();
    return false;
  }
  return true;
}

void zujConnection::close() {
  CLockHelper guard(&m_lock, true);
  m_db.close();
}

bool zujConnection::isOpen() {
  CLockHelper guard(&m_lock, true);
  return m_db.isOpen();
}

dbUtils* zujConnection::db() { return &m_db; }

CLocker* zujConnection::lock() { return &m_lock; }

}  // namespace imsdkzuj
