// releaseList: the sockets of a request channel that its release must
// reach - the stack's and every probe's, however many run at once - and
// the release itself, which stands until the channel starts again.
//
// A socket is on the list while the entry that enlist() gave for it
// lives. releaseAll() stops (RdyClose) every socket on the list, and a
// socket enlisted after it is stopped as it is enlisted, so no socket
// escapes a release, whenever it is made. Any thread may call any member.
#ifndef IMSDK_NET_RELEASELIST_H
#define IMSDK_NET_RELEASELIST_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "net/transport/sdkSslSocket.h"

namespace imsdk {

class releaseList {
 public:
  // Keeps one socket on the list for its life; an empty entry keeps none.
  class entry {
   public:
    entry() = default;
    entry(entry&& other) noexcept;
    entry& operator=(entry&& other) noexcept;
    ~entry();
    entry(const entry&) = delete;
    entry& operator=(const entry&) = delete;

   private:
    friend class releaseList;
    entry(releaseList* list, uint64_t key) : m_list(list), m_key(key) {}
    void leave();

    releaseList* m_list = nullptr;
    uint64_t m_key = 0;
  };

  releaseList() = default;
  releaseList(const releaseList&) = delete;
  releaseList& operator=(const releaseList&) = delete;

  // Puts socket on the list (and stops it at once after a release). The
  // entry must not outlive the list.
  entry enlist(const std::shared_ptr<sdkSslSocket>& socket) IM_EXCLUDES(m_lock);
  // Stops every socket on the list, and every one enlisted later, until
  // reset().
  void releaseAll() IM_EXCLUDES(m_lock);
  // Stops every socket on the list now, and none enlisted later.
  void interrupt() IM_EXCLUDES(m_lock);
  bool released() const { return m_released.load(); }
  // The release as a flag that others watch (the pre-login's transfer).
  const std::atomic<bool>* releasedFlag() const { return &m_released; }
  // The channel starts again: sockets enlisted from now on are not stopped.
  void reset() IM_EXCLUDES(m_lock);

 private:
  void remove(uint64_t key) IM_EXCLUDES(m_lock);

  CLocker m_lock;
  std::map<uint64_t, std::shared_ptr<sdkSslSocket>> m_sockets IM_GUARDED_BY(m_lock);
  uint64_t m_nextKey IM_GUARDED_BY(m_lock) = 1;
  // Written under the lock, read without it.
  std::atomic<bool> m_released{false};
};

}  // namespace imsdk

#endif
