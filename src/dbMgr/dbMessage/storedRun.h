// storedRun: the rule by which a conversation's settable read mark moves.
// The mark says "every message of the conversation up to here is stored on
// this device": it moves only over messages stored without a hole from
// where it stands, never to the newest id a table holds. A run is what a
// store just added (a pull's pages fetched one after another, or one
// message and the predecessor it names); the stored rows above the mark
// extend it when each names the one before as its predecessor. Pure
// computation: the callers read the mark and the rows and write the result.
#ifndef IMSDK_DBMGR_DBMESSAGE_STOREDRUN_H
#define IMSDK_DBMGR_DBMESSAGE_STOREDRUN_H

#include "common/imTypes.h"

namespace imsdk {

class storedRun {
 public:
  // What a stored row above the mark does to it, in ascending id order.
  enum step {
    follows,  // the row names the mark as its predecessor: the mark moves to it
    skip,     // a row kept under a local id (unsent or local only): no link
    stop,     // a hole lies between the mark and the row
  };

  // How far the stored rows above a mark reach: the mark once they are
  // passed, and whether rows remain above it (beyond a hole).
  struct reach {
    int64 end = 0;
    bool rowsAbove = false;
  };

  // No run: the mark moves only over rows already stored.
  storedRun() = default;
  // Every message of the conversation after `after` up to `last` is stored.
  storedRun(int64 after, int64 last) : m_after(after), m_last(last) {}

  // The mark once the run is stored: the run's end when the run begins at
  // or below the mark and ends above it, else the mark (a run that begins
  // above the mark leaves a hole before it).
  int64 extend(int64 mark) const { return m_after <= mark && m_last > mark ? m_last : mark; }
  int64 after() const { return m_after; }
  int64 last() const { return m_last; }

  // One row (msgID, the predecessor it names) of the stored rows above the
  // mark, taken in ascending id order.
  static step next(int64 mark, int64 msgID, int64 predecessor) {
    // A row kept under a local id names itself as its predecessor.
    if (msgID == predecessor) return skip;
    return predecessor == mark ? follows : stop;
  }

 private:
  int64 m_after = 0;
  int64 m_last = 0;
};

}  // namespace imsdk

#endif
