// commitCount: the commits one SQLite connection makes while the object
// lives (a commit hook; the connection keeps one hook, so one counter at a
// time per connection). For a connection that a store sequence owns, the
// counter is made, read and dropped on that sequence (during()).
#ifndef IMSDK_TESTS_SUPPORT_COMMITCOUNT_H
#define IMSDK_TESTS_SUPPORT_COMMITCOUNT_H

#include <sqlite3.h>

#include <memory>

#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"
#include "support/sequenceSettle.h"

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

  // The commits db, owned by seq, makes while action runs and until what
  // was posted before its end has been decided.
  template <class F>
  static int during(imsdk::storeSequence& seq, imsdk::dbUtils* db, F action) {
    std::unique_ptr<commitCount> counter;
    seq.run([&] {
      counter.reset(new commitCount(db));
      return true;
    });
    action();
    settle(seq);
    int made = -1;
    seq.run([&] {
      made = counter->count();
      counter.reset();
      return true;
    });
    return made;
  }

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
