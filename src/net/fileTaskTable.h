// fileTaskTable: the transfers of one direction by the caller's local id,
// with the host command each runs for and the login session it was made
// in, so that a cancel arriving on another worker, the end of a session or
// the client's stop reaches them. The table borrows each running
// transfer's cancel flag; the transfer removes its entry before the flag
// goes away, so a cancel never reaches a finished transfer.
//
// A cancel matches the command it was sent for, not a local id reused
// later: a host command of a transfer is announced when the engine takes
// it on, before a cancel sent after it can arrive; a cancel that finds the
// transfer not started yet marks its announcement, and the transfer is
// cancelled as it starts. A cancel that finds neither a running transfer
// nor an announced one does nothing (the transfer ended, was refused, or
// was never sent). An announcement goes when its transfer starts, when its
// command is answered without it, when its session ends, and when the same
// command and local id is announced again.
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

  // Announced transfers kept at most (the oldest go first): more than the
  // commands the engine's channels can hold queued.
  static constexpr size_t kAnnouncedMax = 4096;

  fileTaskTable() = default;

  // The host command hostCmd of localID, made in session, was taken on:
  // a cancel from now on is its.
  void announce(int64 localID, unsigned short hostCmd, unsigned int session);
  // The command was answered without its transfer: its announcement goes.
  void forget(int64 localID, unsigned short hostCmd);
  // Maps localID to the running transfer, replacing an existing entry; the
  // announcement of its command goes, and when it was cancelled the
  // transfer's flag is set at once.
  void add(int64 localID, const task& running);
  // Removes the entry; its cancel flag, false when there was none.
  bool remove(int64 localID);
  // Sets the flag of the transfer of localID that runs for hostCmd (any
  // command when hostCmd is 0), or marks its announcement when it has not
  // started; nothing else.
  void cancel(int64 localID, unsigned short hostCmd = 0);
  // Sets the cancel flag of every transfer made in a session other than
  // liveSession (the others ended) and forgets their announcements;
  // transfers bound to no session run on.
  void cancelOutside(unsigned int liveSession);
  // Sets the cancel flag of every running transfer and forgets every
  // announcement (the client stops).
  void cancelAll();
  // The entry's cancel flag or null. Valid only while its transfer runs.
  std::atomic<bool>* get(int64 localID);

  fileTaskTable(const fileTaskTable&) = delete;
  fileTaskTable& operator=(const fileTaskTable&) = delete;

 private:
  // A host command of a transfer taken on and not started yet.
  struct announced {
    int64 localID;
    unsigned short hostCmd;
    unsigned int session;
    bool cancelled;
  };
  // The announcement of (localID, hostCmd), any command when hostCmd is 0.
  std::deque<announced>::iterator findAnnounced(int64 localID, unsigned short hostCmd)
      IM_REQUIRES(m_lock);

  CLocker m_lock;
  std::map<int64, task> m_tasks IM_GUARDED_BY(m_lock);
  std::deque<announced> m_announced IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
