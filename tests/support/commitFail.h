// commitFail: one SQLite connection's commits fail while the object is
// armed - a commit hook that turns each COMMIT into a rollback, as a
// failing disk ends it. The connection keeps one hook, so one such object
// (or commitCount) at a time per connection.
#ifndef IMSDK_TESTS_SUPPORT_COMMITFAIL_H
#define IMSDK_TESTS_SUPPORT_COMMITFAIL_H

#include <sqlite3.h>

#include <atomic>

#include "dbMgr/dbUtils.h"
#include "support/sequenceSettle.h"

namespace imtest {

class commitFail {
 public:
  // Armed from the start: every commit fails until disarm(). The hook is
  // set and taken off where the connection may be used (onOwner).
  explicit commitFail(imsdk::dbUtils* db) : m_file(db) {
    onOwner(m_file,
            [this] { sqlite3_commit_hook(m_file->handle(), &commitFail::onCommit, this); });
  }
  ~commitFail() {
    onOwner(m_file, [this] {
      if (m_file->handle() != nullptr) sqlite3_commit_hook(m_file->handle(), nullptr, nullptr);
    });
  }
  commitFail(const commitFail&) = delete;
  commitFail& operator=(const commitFail&) = delete;

  // Only the next n commits fail (n < 0: every one).
  void failNext(int n) { m_left.store(n); }
  void disarm() { m_left.store(0); }
  // Commits that failed so far.
  int failed() const { return m_failed.load(); }

 private:
  static int onCommit(void* self) {
    auto* me = static_cast<commitFail*>(self);
    int left = me->m_left.load();
    if (left == 0) return 0;
    if (left > 0) me->m_left.store(left - 1);
    ++me->m_failed;
    return 1;
  }
  imsdk::dbUtils* m_file;
  std::atomic<int> m_left{-1};
  std::atomic<int> m_failed{0};
};

}  // namespace imtest

#endif
