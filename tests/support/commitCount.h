// commitCount: the commits one SQLite connection makes while the object
// lives (a commit hook; the connection keeps one hook, so one counter at a
// time per connection).
#ifndef IMSDK_TESTS_SUPPORT_COMMITCOUNT_H
#define IMSDK_TESTS_SUPPORT_COMMITCOUNT_H

#include <sqlite3.h>

#include "dbMgr/dbUtils.h"

namespace imtest {

class commitCount {
 public:
  explicit commitCount(imsdk::dbUtils* db) : m_db(db->handle()) {
    sqlite3_commit_hook(m_db, &commitCount::onCommit, this);
  }
  ~commitCount() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
  commitCount(const commitCount&) = delete;
  commitCount& operator=(const commitCount&) = delete;

  int count() const { return m_count; }

 private:
  static int onCommit(void* self) {
    ++static_cast<commitCount*>(self)->m_count;
    return 0;
  }
  sqlite3* m_db;
  int m_count = 0;
};

}  // namespace imtest

#endif
