// pushHub: the notifications waiting for each session of the local server,
// and the long polls held until one arrives.
//
// Every queued notification gets an id from one increasing counter that
// starts far above every session id, so that a client cursor holding a
// session id (as the engine keeps after a lost session) acknowledges
// nothing. A poll carries the client's cursor: notifications up to the
// cursor count as received and are dropped; the first newer one answers the
// poll and stays queued until a later cursor covers it, so an answer lost
// on the way is delivered again.
#ifndef IMTEST_SUPPORT_PUSHHUB_H
#define IMTEST_SUPPORT_PUSHHUB_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "APNotify.h"
#include "support/testMutex.h"

namespace imtest {

class pushHub {
 public:
  // Writes one APNotify call whose first argument (the cursor) is id.
  using writer = std::function<void(com::yox::im::ap::APNotifyClient& client, int64_t id)>;

  struct delivery {
    int64_t id = 0;
    std::string name;
    writer write;
  };

  static constexpr int64_t kFirstNotifyID = int64_t{1} << 40;

  void open(int64_t sessionID);
  // Forgets the session; its held polls end idle.
  void close(int64_t sessionID);

  // Queues a notification for an open session; its id, or 0 when the
  // session is not open.
  int64_t queue(int64_t sessionID, std::string name, writer write);
  // Notifications newer than cursor; -1 when the session is not open.
  int64_t pending(int64_t sessionID, int64_t cursor);
  // The cursor of the session's latest poll; -1 when the session is not open.
  int64_t lastCursor(int64_t sessionID);
  // Polls of the session that are waiting now.
  int held(int64_t sessionID);

  // Takes a poll: drops what cursor acknowledges, then waits up to idleMs for
  // a newer notification. Nothing when the time passed, the session closed
  // or the hub is stopping.
  std::optional<delivery> hold(int64_t sessionID, int64_t cursor, int idleMs);

  // Ends every hold, now and later; arm() allows holds again.
  void shutdown();
  void arm();

 private:
  struct sessionBox {
    std::deque<delivery> queue;  // ascending ids
    int64_t cursor = 0;
    int held = 0;
  };

  sessionBox* find(int64_t sessionID) IM_REQUIRES(m_mutex);
  const delivery* firstAfter(int64_t sessionID, int64_t cursor) IM_REQUIRES(m_mutex);

  testMutex m_mutex;
  std::condition_variable_any m_changed;
  std::map<int64_t, sessionBox> m_boxes IM_GUARDED_BY(m_mutex);
  int64_t m_nextID IM_GUARDED_BY(m_mutex) = kFirstNotifyID;
  bool m_stopping IM_GUARDED_BY(m_mutex) = false;
};

}  // namespace imtest

#endif
