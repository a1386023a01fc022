// fileTaskTable: the running transfers of one direction, by the caller's
// local id, with the host command each runs for and the login session it
// was made in, so that a cancel arriving on another worker, the end of a
// session or the client's stop reaches them. The table borrows each
// transfer's cancel flag; the transfer removes its entry before the flag
// goes away, so a cancel never reaches a finished transfer.
//
// A cancel that comes before its transfer has started (the command still
// queued behind others) is remembered, for the session it came in, and the
// transfer is cancelled as it starts; a cancel of a transfer that has
// ended is not remembered. The table keeps at most kRemembered of each.
#ifndef IMSDK_NET_FILETASKTABLE_H
#define IMSDK_NET_FILETASKTABLE_H

#include <atomic>
#include <deque>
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

  // Remembered early cancels, and ended transfers, at most.
  static constexpr size_t kRemembered = 64;

  fileTaskTable() = default;

  // Maps localID to the transfer, replacing an existing entry; a cancel
  // remembered for it sets its flag at once.
  void add(int64 localID, const task& running);
  // Removes the entry; its cancel flag, false when there was none.
  bool remove(int64 localID);
  // Sets the entry's cancel flag when it runs for hostCmd (any command when
  // hostCmd is 0). With no such entry the cancel is remembered for session
  // unless a transfer of localID and hostCmd has ended.
  void cancel(int64 localID, unsigned short hostCmd = 0, unsigned int session = 0);
  // Sets the cancel flag of every transfer made in a session other than
  // liveSession (the others ended); transfers bound to no session run on.
  // Cancels remembered in other sessions are forgotten.
  void cancelOutside(unsigned int liveSession);
  // Sets the cancel flag of every running transfer (the client stops).
  void cancelAll();
  // The entry's cancel flag or null. Valid only while its transfer runs.
  std::atomic<bool>* get(int64 localID);

  fileTaskTable(const fileTaskTable&) = delete;
  fileTaskTable& operator=(const fileTaskTable&) = delete;

 private:
  // A transfer not running, named by its local id and command, and (for a
  // remembered cancel) the session the cancel came in.
  struct named {
    int64 localID;
    unsigned short hostCmd;
    unsigned int session;
  };
  static bool names(const named& n, int64 localID, unsigned short hostCmd) {
    return n.localID == localID && (n.hostCmd == 0 || hostCmd == 0 || n.hostCmd == hostCmd);
  }
  // Keeps n in list, the oldest going beyond kRemembered.
  static void keep(std::deque<named>& list, const named& n);

  CLocker m_lock;
  std::map<int64, task> m_tasks IM_GUARDED_BY(m_lock);
  std::deque<named> m_early IM_GUARDED_BY(m_lock);  // cancels before their transfer
  std::deque<named> m_ended IM_GUARDED_BY(m_lock);  // transfers that have ended
};

}  // namespace imsdk

#endif
