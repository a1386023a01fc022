// settableMarks: the conversations' settable marks ("maxCansetReaded" of
// "im_msgHelper") as the store sequence last read or moved them, and the
// told positions (dbMsghelper::getToldID) as read or moved since, so that
// storing a stream of messages reads each conversation's mark once instead
// of once a message, and writes it once per group of the sequence (the
// last value) instead of once a message; and what the sequence learnt of
// the stored rows above each mark (whether rows may wait there beyond a
// hole), so that a mark that moves looks for them only when some may be
// there. The file stays the truth: a mark moved in memory is written into
// the group that moved it before the group commits (the sequence's pending
// writes), and what is kept is dropped whenever what it was read from may
// have changed under it - the files reopened (another user, another
// session), the sequence dropping what is pending (a group or a task's
// savepoint rolled back) or any other rollback of the main file - a told
// position only when the files reopen. A position the host got (delivered)
// waits for the next group whatever rolls back before it: it says what the
// host holds, not what a group stored.
//
// Used on the store sequence only (the test build checks it), so it needs
// no lock.
#ifndef IMSDK_CACHEMGR_SETTABLEMARKS_H
#define IMSDK_CACHEMGR_SETTABLEMARKS_H

#include <set>
#include <unordered_map>

#include "common/imTypes.h"

namespace imsdk {

class dbMsghelper;
class dbUtils;
class storeSequence;

class settableMarks {
 public:
  settableMarks() = default;
  settableMarks(const settableMarks&) = delete;
  settableMarks& operator=(const settableMarks&) = delete;

  // The mark of targetID in db's file (0: the conversation has no row, or
  // no mark yet), read through helper unless kept. opened counts the
  // openings of the user's files; sequence is the one that owns them.
  int64 get(const storeSequence& sequence, dbUtils* db, unsigned long opened,
            dbMsghelper& helper, int64 targetID);
  // The mark was written as mark (after the write succeeded).
  void kept(int64 targetID, int64 mark);
  // The mark moved to mark in memory (the conversation has its row): it is
  // written by writeMoved(), before the group that moved it commits.
  void moved(int64 targetID, int64 mark);
  // Writes each mark, and each told position moved with its group, since
  // the last call into db (the file get() read from); false when a write
  // failed, and then nothing is kept.
  bool writeMoved(dbUtils* db);

  // The newest message of targetID the host is told of: the mark, or the
  // told position above it - as written (read through helper unless kept),
  // or as moved since (tellUpTo).
  int64 told(const storeSequence& sequence, dbUtils* db, unsigned long opened,
             dbMsghelper& helper, int64 targetID);
  // The host is to be told of targetID's messages up to msgID: the told
  // position, read by told() in the same task, moves in memory (never
  // back); withGroup: the file takes it with the group (writeMoved), else
  // once the host's event went out (cacheMgr::toldDelivered).
  void tellUpTo(int64 targetID, int64 msgID, bool withGroup);
  // The host's callback of an event telling targetID's messages up to
  // msgID returned: the file db (as for get()) takes that told position
  // with the next group that commits (writeMoved), never back.
  void delivered(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                 int64 targetID, int64 msgID);
  // What the marks were read from or moved over was rolled back: every
  // mark is read again, and none moved is written (what was delivered
  // still is).
  void drop();
  // The conversation's row changed otherwise (deleted): read it again.
  void forget(int64 targetID);

  // Whether stored rows may wait above the conversation's mark: not yet
  // looked at since what is kept was last dropped, or left above it.
  bool mayFollowOn(int64 targetID);
  // The rows above the mark were looked at; some remain beyond a hole.
  void walked(int64 targetID, bool rowsAbove);
  // A row was stored above the mark, beyond a hole.
  void storedAbove(int64 targetID);

 private:
  // Drops what was kept when the file it was read from is not the same
  // file in the same state.
  void follow(dbUtils* db, unsigned long opened);
  // Drops what was kept when the file rolled back since.
  void sameState();
  // Forgets the told positions written into a transaction that committed
  // since.
  void settleWriting();
  // Puts what was delivered into a transaction that did not commit back.
  void keepDelivered();

  dbUtils* m_db = nullptr;
  unsigned long m_opened = 0;
  unsigned long m_rollbacks = 0;
  // Only conversations that have a row with a mark: a missing row is read
  // again, so a row another path adds is never hidden.
  std::unordered_map<int64, int64> m_marks;
  // The conversations whose marks moved and are not written yet.
  std::set<int64> m_moved;
  // Told positions as read or moved (0: none written), kept over a
  // rollback; those to write with the group.
  std::unordered_map<int64, int64> m_told;
  std::set<int64> m_toldMoved;
  // Told positions delivered to the host and not yet written, and those
  // written into a transaction not yet known to have committed (the
  // transaction count and rollbacks of the file then): a rollback puts
  // them back with the delivered.
  std::unordered_map<int64, int64> m_delivered;
  std::unordered_map<int64, int64> m_writing;
  unsigned long m_writingIn = 0;
  unsigned long m_writingRollbacks = 0;
  // Conversations whose rows above the mark were looked at, and those with
  // rows left above it.
  std::set<int64> m_walked;
  std::set<int64> m_above;
};

}  // namespace imsdk

#endif
