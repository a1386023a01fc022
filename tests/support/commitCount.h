// commitCount: the commits one SQLite connection makes while the object
// lives (a commit hook; the connection keeps one hook, so one counter at a
// time per connection). For a connection that a store sequence owns, the
// counter is made, read and dropped on that sequence (during()).
#ifndef IMSDK_TESTS_SUPPORT_COMMITCOUNT_H
#define IMSDK_TESTS_SUPPORT_COMMITCOUNT_H

#include <sqlite3.h>

#include <atomic>
#include <memory>

#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"
#include "support/sequenceSettle.h"

namespace imtest {

class commitCount {
 public:
  // The hook is set and taken off where the connection may be used
  // (onOwner).
  explicit commitCount(imsdk::dbUtils* db) : m_file(db) {
    onOwner(m_file,
            [this] { sqlite3_commit_hook(m_file->handle(), &commitCount::onCommit, this); });
  }
  ~commitCount() {
    onOwner(m_file, [this] {
      if (m_file->handle() != nullptr) sqlite3_commit_hook(m_file->handle(), nullptr, nullptr);
    });
  }
  commitCount(const commitCount&) = delete;
  commitCount& operator=(const commitCount&) = delete;

  int count() const { return m_count.load(); }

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
  imsdk::dbUtils* m_file;
  std::atomic<int> m_count{0};
};

}  // namespace imtest

#endif
