// fileTaskTable: the running transfers of one direction, by the caller's
// local id, so that a cancel arriving on another worker reaches them. The
// table borrows each transfer's cancel flag; the transfer removes its entry
// before the flag goes away, so a cancel never reaches a finished transfer.
#ifndef IMSDK_NET_FILETASKTABLE_H
#define IMSDK_NET_FILETASKTABLE_H

#include <atomic>
#include <map>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class fileTaskTable {
 public:
  fileTaskTable() = default;

  // Maps localID to cancel, replacing an existing entry.
  void add(int64 localID, std::atomic<bool>* cancel);
  // Removes the entry; its cancel flag, false when there was none.
  bool remove(int64 localID);
  // Sets the entry's cancel flag; nothing when there is none.
  void cancel(int64 localID);
  // Sets the cancel flag of every running transfer (the client stops).
  void cancelAll();
  // The entry's cancel flag or null. Valid only while its transfer runs.
  std::atomic<bool>* get(int64 localID);

  fileTaskTable(const fileTaskTable&) = delete;
  fileTaskTable& operator=(const fileTaskTable&) = delete;

 private:
  CLocker m_lock;
  std::map<int64, std::atomic<bool>*> m_tasks IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
