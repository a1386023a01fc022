// memberDebt: the groups whose member pages a session owes the user's
// files, and the settings row that names them for the user's next session
// (the owner's row writer, cfg_owedMembers). A group is owed from the
// moment a refresh of its members is to be queued until every refresh
// queued for it has run, and while its member list waits for a retry
// because a file refused its rows (listRepair).
//
// The row is written ahead: it names a group before the group's refresh is
// posted, so that a session that ends at any moment - a logout, a stop, a
// process that exits or is killed - has its groups named. A paid group
// leaves the row lazily: the row goes once nothing is owed, and names
// exactly what is owed when the session ends (close); in between it may
// name a group paid meanwhile, which costs the next session one look at
// that group's page stamps. From ending() on nothing is paid: work cut
// short by the end stays owed.
//
// A write that fails leaves the row as it was: the debt remembers what the
// file was last told and writes again at its next change and at close.
// One caller writes at a time, with no lock held across the write, for
// itself and for every caller that came meanwhile; those wait, holding no
// engine lock, until a write that began after their call has ended, so
// that what any caller asked for is in the file (or failed) when it
// returns. Thread-safe.
#ifndef IMSDK_CACHEMGR_MEMBERDEBT_H
#define IMSDK_CACHEMGR_MEMBERDEBT_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "cacheMgr/listRepair.h"
#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class memberDebt {
 public:
  // Writes the row naming groups (ascending), or removes it for none;
  // false when the file does not hold that now.
  using rowWriter = std::function<bool(const std::vector<int64>&)>;

  // refused: the lists waiting for a retry, whose member groups are owed.
  memberDebt(listRepair& refused, rowWriter write);

  // A session of the user begins; its row names named (what the last
  // session left owed): they are owed until paid. rowRead false: the row
  // could not be read, and nothing writes it until learned() tells what
  // it names (a write meanwhile would drop the last session's groups).
  void open(const std::vector<int64>& named, bool rowRead = true);
  // The row, read at last, names named: owed until paid, as open's.
  void learned(const std::vector<int64>& named);
  // Refreshes of groups are about to be posted: owed from now, the row
  // naming them before this returns. False when the row could not be
  // written (the refreshes still go). Nothing while closed.
  bool queued(const std::vector<int64>& groups);
  // A refresh of group queued through queued() ran to its end (or was
  // never posted): the group is paid once no other refresh of it is
  // queued and its list does not wait for a retry.
  void paid(int64 group);
  // The refused lists changed: the row follows.
  void changed();
  // The session's end begins: nothing is paid from now on.
  void ending();
  // The session ends: the row names exactly what is owed, then the debt
  // is empty and closed until the next open().
  void close();
  // The groups owed now, ascending.
  std::vector<int64> owed();

  memberDebt(const memberDebt&) = delete;
  memberDebt& operator=(const memberDebt&) = delete;

 private:
  // Brings the row in line with the debt (exactly, or lazily: a group the
  // row lacks, or no debt at all); returns whether the file held what was
  // asked at the last write.
  bool record(bool exact);
  std::vector<int64> owedLocked() IM_REQUIRES(m_lock);
  bool needsWrite(const std::vector<int64>& owed, bool exact) IM_REQUIRES(m_lock);

  listRepair& m_refused;
  const rowWriter m_write;

  CLocker m_lock;
  std::condition_variable_any m_written;
  bool m_open IM_GUARDED_BY(m_lock) = false;
  bool m_ending IM_GUARDED_BY(m_lock) = false;
  // What the row names is known (the session read it).
  bool m_rowKnown IM_GUARDED_BY(m_lock) = true;
  // Refreshes queued and not yet run, per group.
  std::map<int64, unsigned> m_work IM_GUARDED_BY(m_lock);
  // What the file was last told it holds.
  std::vector<int64> m_told IM_GUARDED_BY(m_lock);
  // The writes asked for and those done (a write covers every ask before
  // it began); one writer at a time.
  uint64_t m_asked IM_GUARDED_BY(m_lock) = 0;
  uint64_t m_done IM_GUARDED_BY(m_lock) = 0;
  bool m_exactAsked IM_GUARDED_BY(m_lock) = false;
  bool m_writing IM_GUARDED_BY(m_lock) = false;
  bool m_lastOk IM_GUARDED_BY(m_lock) = true;
};

}  // namespace imsdk

#endif
