// fileTaskTable: the running transfers of one direction, by the caller's
// local id, with the host command each runs for and the login session it
// was made in, so that a cancel arriving on another worker, the end of a
// session or the client's stop reaches them. The table borrows each
// transfer's cancel flag; the transfer removes its entry before the flag
// goes away, so a cancel never reaches a finished transfer.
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
  // A running transfer as the table knows it.
  struct task {
    std::atomic<bool>* cancel = nullptr;  // borrowed: the transfer's flag
    unsigned short hostCmd = 0;           // the host command it runs for; 0: none named
    unsigned int session = 0;             // the login session it was made in; 0: none
  };

  fileTaskTable() = default;

  // Maps localID to the transfer, replacing an existing entry.
  void add(int64 localID, const task& running);
  // Removes the entry; its cancel flag, false when there was none.
  bool remove(int64 localID);
  // Sets the entry's cancel flag when it runs for hostCmd (any command when
  // hostCmd is 0); nothing when there is none.
  void cancel(int64 localID, unsigned short hostCmd = 0);
  // Sets the cancel flag of every transfer made in a session other than
  // liveSession (the others ended); transfers bound to no session run on.
  void cancelOutside(unsigned int liveSession);
  // Sets the cancel flag of every running transfer (the client stops).
  void cancelAll();
  // The entry's cancel flag or null. Valid only while its transfer runs.
  std::atomic<bool>* get(int64 localID);

  fileTaskTable(const fileTaskTable&) = delete;
  fileTaskTable& operator=(const fileTaskTable&) = delete;

 private:
  CLocker m_lock;
  std::map<int64, task> m_tasks IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
