// memberDebt: the groups whose member pages a session owes the user's
// files, and the settings row that names them for the user's next session
// (cfg_owedMembers, through the owner's row reader and writer). A group is
// owed from the moment a refresh of its members is asked for until a
// refresh that began after the last ask ended with its pages committed in
// the member file, and while its member list waits for a retry because a
// file refused its rows (listRepair). A refresh that failed, was refused,
// was dropped or never ran pays nothing: only the outcome pays.
//
// The row names a group before any refresh of it begins (begins() writes
// it unless it does already), and asks are written soon after they are
// made by whoever settle()s (the owner's timer), never by the thread that
// asks: a session that ends at any moment - a logout, a stop, a process
// that exits or is killed - has the groups it began work on named. A paid
// group leaves the row lazily: the row goes once nothing is owed, and
// names exactly what is owed when the session ends (close); in between it
// may name a group paid meanwhile, which costs the next session one look
// at that group's page stamps. From ending() on nothing is paid: work cut
// short by the end stays owed.
//
// A row the login could not read is read again before any write, and
// until it is read nothing is written (a write would drop the last
// session's groups) while the session's own asks are still kept: the row
// is merged, never overwritten. A write that fails leaves the row as it
// was, and the debt owes the file that write: it is tried again at the
// next change, at settle() on the retry schedule of a settings row, and at
// close. What close could not write is left for the user beyond the
// session: settle() goes on writing it (merged with what the row names),
// and the user's next session in this client takes it over at open().
//
// One caller writes at a time, with no lock held across the file, for
// itself and for every caller that came meanwhile; those wait, holding no
// engine lock, until a write that began after their call has ended.
// Thread-safe.
#ifndef IMSDK_CACHEMGR_MEMBERDEBT_H
#define IMSDK_CACHEMGR_MEMBERDEBT_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "cacheMgr/listRepair.h"
#include "common/imTypes.h"
#include "common/retrySchedule.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class memberDebt {
 public:
  // Reads the user's row into named (ascending); false when the file could
  // not be read (never to be taken for no row).
  using rowReader = std::function<bool(int64 user, std::vector<int64>& named)>;
  // Writes the user's row naming groups (ascending), or removes it for
  // none; false when the file does not hold that now.
  using rowWriter = std::function<bool(int64 user, const std::vector<int64>& groups)>;
  // A write is owed to the file: settle() is to run in ms.
  using settleLater = std::function<void(int64 ms)>;

  // refused: the lists waiting for a retry, whose member groups are owed.
  memberDebt(listRepair& refused, rowReader read, rowWriter write, settleLater later);

  // A session of user begins; its row names named (what the last session
  // left owed; rowRead false: the row could not be read). Those groups,
  // and what an ended session of the user left unwritten, are owed until
  // paid.
  void open(int64 user, const std::vector<int64>& named, bool rowRead = true);
  // The groups the last sessions left owed that are still owed, for the
  // synchronisation to store (each then begins() and ran() as any
  // refresh); false, and none, while the row cannot be read (it is read
  // again here).
  bool carried(std::vector<int64>& groups);
  // Refreshes of groups are asked for, about to be posted: owed from now.
  // The row is written by settle(), soon. Nothing while closed.
  void queued(const std::vector<int64>& groups);
  // A refresh of group begins: the row names the group (or could not be
  // written) when this returns. The run's number, for ran(); 0 while
  // closed.
  uint64_t begins(int64 group);
  // That run ended; committed: it left the group's pages committed in the
  // member file. The group is paid when a committed run began after its
  // last ask and its list does not wait for a retry.
  void ran(int64 group, uint64_t run, bool committed);
  // The user no longer has the group: nothing is owed for it.
  void dropped(int64 group);
  // The refused lists changed: the row follows.
  void changed();
  // The session's end begins: nothing is paid from now on.
  void ending();
  // The session ends: the row names exactly what is owed, then the debt
  // is empty and closed until the next open(). False when the file did
  // not take it: the debt is left for the user (settle(), open()).
  bool close();
  // Writes what is owed to the file: the session's row when a write of it
  // failed, and the rows ended sessions left. True when nothing is owed to
  // the file afterwards; else the next settle() is asked for.
  bool settle();
  // The groups owed now, ascending.
  std::vector<int64> owed();

  memberDebt(const memberDebt&) = delete;
  memberDebt& operator=(const memberDebt&) = delete;

 private:
  // Brings the row in line with the debt (exactly, or lazily: a group the
  // row lacks, or no debt at all), reading it first when it is unknown;
  // returns whether the file held what was asked at the last write. A
  // failure asks for a settle() on the schedule.
  bool record(bool exact);
  // The rows ended sessions left, each read, merged and written.
  bool settleLeft();
  // A write failed (ok false) or landed: the retry schedule follows; the
  // delay of the settle() to ask for, -1 for none.
  int64 retryLocked(bool ok) IM_REQUIRES(m_lock);
  // The row, unknown, was read: it names named.
  void learnedLocked(const std::vector<int64>& named) IM_REQUIRES(m_lock);
  void ask(int64 group) IM_REQUIRES(m_lock);
  std::vector<int64> owedLocked() IM_REQUIRES(m_lock);
  bool needsWrite(const std::vector<int64>& owed, bool exact) IM_REQUIRES(m_lock);

  listRepair& m_refused;
  const rowReader m_read;
  const rowWriter m_write;
  const settleLater m_later;

  CLocker m_lock;
  std::condition_variable_any m_written;
  bool m_open IM_GUARDED_BY(m_lock) = false;
  bool m_ending IM_GUARDED_BY(m_lock) = false;
  int64 m_user IM_GUARDED_BY(m_lock) = 0;
  // What the row names is known (the session read it).
  bool m_rowKnown IM_GUARDED_BY(m_lock) = true;
  // The groups the last sessions left, for carried().
  std::vector<int64> m_carried IM_GUARDED_BY(m_lock);
  // Per group owed by an ask, the number of its last ask; runs are
  // numbered on the same count.
  std::map<int64, uint64_t> m_asks IM_GUARDED_BY(m_lock);
  uint64_t m_count IM_GUARDED_BY(m_lock) = 0;
  // What the file was last told it holds.
  std::vector<int64> m_told IM_GUARDED_BY(m_lock);
  // The writes asked for and those done (a write covers every ask before
  // it began); one writer at a time.
  uint64_t m_asked IM_GUARDED_BY(m_lock) = 0;
  uint64_t m_done IM_GUARDED_BY(m_lock) = 0;
  bool m_exactAsked IM_GUARDED_BY(m_lock) = false;
  bool m_writing IM_GUARDED_BY(m_lock) = false;
  bool m_lastOk IM_GUARDED_BY(m_lock) = true;
  // Writes the file did not take, tried again on this schedule.
  retrySchedule m_retry IM_GUARDED_BY(m_lock){retryPolicies::kSettingsRow};
  // Per user, the groups an ended session could not write: they join
  // what the user's row names when written.
  std::map<int64, std::vector<int64>> m_left IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
