// settableMarks: the conversations' settable marks ("maxCansetReaded" of
// "im_msgHelper") as the store sequence last read or moved them, and the
// told positions (dbMsghelper::getToldID), so that storing a stream of
// messages reads each conversation's mark once instead of once a message,
// and writes it once per group of the sequence (the last value) instead of
// once a message; and what the sequence learnt of the stored rows above
// each mark (whether rows may wait there beyond a hole), so that a mark
// that moves looks for them only when some may be there. The file stays
// the truth: a mark moved in memory is written into the group that moved
// it before the group commits (the sequence's pending writes), and what is
// kept is dropped whenever what it was read from may have changed under it
// - the files reopened (another user, another session), the sequence
// dropping what is pending (a group or a task's savepoint rolled back) or
// any other rollback of the main file.
//
// Told positions: what the host is to be told is decided in memory as
// tasks store messages new to it (told, tell), and what the file says the
// host got follows only what it got: a task that tells opens a ticket, the
// event that carries it reaches the host, and the ticket is delivered. The
// file's position is the newest delivered, held below the first message of
// every ticket still open - in whatever order the events reach the host -
// and written with the next group (also lowered with the rows of a task
// that stores, new to the host, messages below it). A delivered position
// waits for the next group whatever rolls back before it: it says what the
// host holds, not what a group stored. The told positions are forgotten
// only when the files reopen.
//
// Used on the store sequence only (the test build checks it), so it needs
// no lock.
#ifndef IMSDK_CACHEMGR_SETTABLEMARKS_H
#define IMSDK_CACHEMGR_SETTABLEMARKS_H

#include <deque>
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
  // Writes each mark moved, and each told position due, since the last
  // call into db (the file get() read from); false when a write failed,
  // and then nothing is kept.
  bool writeMoved(dbUtils* db);

  // The newest message of targetID the host is told of, or is to be told
  // of by what this session's tasks decided: the mark, or the told
  // position above it - as written (read through helper unless kept), or
  // as moved since (tell, toldUpTo).
  int64 told(const storeSequence& sequence, dbUtils* db, unsigned long opened,
             dbMsghelper& helper, int64 targetID);
  // Messages of targetID up to msgID were told before (after told() in
  // the same task): the told position in memory moves there (never back).
  void toldUpTo(int64 targetID, int64 msgID);
  // The task decides to tell the host of targetID's messages from low up
  // to upTo (after told() in the same task): the told position in memory
  // moves to upTo, and a ticket opens that holds the file's told position
  // below low until the event that tells them has reached the host
  // (delivered) or the task is taken back (taken). The messages the files
  // hold above the told position of an earlier session are held back the
  // same way, from told() on, until a ticket tells them (untold true).
  // Returns the ticket (0: no files).
  int64 tell(int64 targetID, int64 low, int64 upTo, bool untold = false);
  // The host has targetID's messages up to upTo already (it sent them):
  // the file's position moves there with the group the task belongs to, as
  // far as no ticket holds it back (after told() in the same task); untold
  // as for tell().
  void toldWithRows(int64 targetID, int64 upTo, bool untold = false);
  // The host's callback of the event that carried ticket returned: the
  // file db (as for get()) takes the position it told with the next group
  // that commits (writeMoved), as far as no ticket still open holds it
  // back. A ticket of files since closed is ignored.
  void delivered(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                 int64 ticket);
  // The task that opened ticket was taken back: its messages are not
  // stored by it, and hold nothing back.
  void taken(const storeSequence& sequence, int64 ticket);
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
  // Makes the told positions written into a transaction that did not
  // commit due again.
  void keepDelivered();
  // The positions that moved with a group that committed are the host's.
  void heardWithGroup();
  // A ticket ended (delivered or taken back): it holds nothing back.
  void closeTicket(int64 ticket, bool delivered);

  dbUtils* m_db = nullptr;
  unsigned long m_opened = 0;
  unsigned long m_rollbacks = 0;
  // Only conversations that have a row with a mark: a missing row is read
  // again, so a row another path adds is never hidden.
  std::unordered_map<int64, int64> m_marks;
  // The conversations whose marks moved and are not written yet.
  std::set<int64> m_moved;
  // Per conversation what the host is told: the position decided in
  // memory (kept over a rollback), the newest position the host got
  // (delivered; the file's at first), the lowest message of each ticket
  // not yet delivered and the first message an earlier session left
  // untold (0: none), both holding the file's position below them.
  struct toldState {
    int64 decided = 0;
    int64 heard = 0;
    // Ascending: tickets mostly open and close in the order of their
    // messages, at the back and the front.
    std::deque<int64> open;
    int64 untoldFrom = 0;
    // What the group being written adds to heard once it commits
    // (toldWithRows).
    int64 withGroup = 0;
    // What the file holds as last read or written (-1: not known).
    int64 inFile = -1;
  };
  // The position the file is to hold.
  static int64 filePosition(const toldState& s);
  struct ticketOf {
    int64 targetID;
    int64 low;
    int64 upTo;
    bool open;
  };
  // The ticket number's entry while it is open; null otherwise.
  ticketOf* findTicket(int64 ticket);
  // Drops the closed tickets at the front of the window, and moves an open
  // one that holds a long window back (an event dropped on its way) aside.
  void trimTickets();
  // The tickets opened since the window's first one (m_firstTicket), in
  // their order: numbered in sequence, so a ticket is found by its place
  // and opening or closing one allocates nothing per message. Open tickets
  // older than the window are kept aside.
  std::deque<ticketOf> m_tickets;
  int64 m_firstTicket = 1;
  std::unordered_map<int64, ticketOf> m_ticketsAside;
  std::unordered_map<int64, toldState> m_told;
  int64 m_lastTicket = 0;
  // Conversations whose file position may have to change, written with
  // the next group; those written into a transaction not yet known to
  // have committed (the transaction count and rollbacks of the file then):
  // a rollback makes them due again.
  std::set<int64> m_toldDue;
  std::set<int64> m_toldWriting;
  // Conversations whose position moves with the group being written, and
  // those written into a transaction not yet known to have committed.
  std::set<int64> m_withGroup;
  std::set<int64> m_withGroupWriting;
  unsigned long m_writingIn = 0;
  unsigned long m_writingRollbacks = 0;
  // Conversations whose rows above the mark were looked at, and those with
  // rows left above it.
  std::set<int64> m_walked;
  std::set<int64> m_above;
};

}  // namespace imsdk

#endif
