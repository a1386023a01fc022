// sessionUser: one user of the whole-session host. It owns a client of
// libtorvane.so and is that client's callback: each delivery becomes one
// transcript line and an event the session can wait for. Commands are
// posted (their answers reach the callback too), and every wait is bounded.
// Only the C interface and the public records are used.
#ifndef IMSDK_EXAMPLES_SESSIONUSER_H
#define IMSDK_EXAMPLES_SESSIONUSER_H

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/torvane.h"

// What the session reads of one delivery.
struct hostEvent {
  unsigned short cmd = 0;
  long long localID = 0;
  int code = 0;
  long long from = 0;          // a message's sender
  int state = 0;               // the push channel's state (0 up)
  std::string text;            // a message's text; an upload's address
  std::vector<long long> ids;  // the contacts, groups or conversations it names
};

class sessionUser : public imMsgCallBack {
 public:
  explicit sessionUser(std::string name) : m_name(std::move(name)) {}
  // Frees the client when the session did not.
  ~sessionUser();
  sessionUser(const sessionUser&) = delete;
  sessionUser& operator=(const sessionUser&) = delete;

  // Creates the client; false when none could be made.
  bool start(const std::string& root);
  // Frees the client (once).
  void free();
  int id() const { return m_id; }
  const std::string& name() const { return m_name; }

  int onMsg(unsigned short cmd, void* record, int len) override;

  // Says what the host does, then posts cmd with its request record (null
  // for none); false when the engine did not take it.
  bool post(unsigned short cmd, void* request, int len, const std::string& what);
  // Waits (at most timeoutMs) for a delivery that matches; got receives it.
  bool waitFor(const std::function<bool(const hostEvent&)>& match, int timeoutMs,
               hostEvent* got = nullptr);
  // Waits for the answer to the command cmd of localID.
  bool waitAnswer(unsigned short cmd, long long localID, int timeoutMs, hostEvent* got);
  // Deliveries of cmd so far.
  size_t count(unsigned short cmd);

  // One transcript line of this user, "->" for what the host does and "<-"
  // for what reached the callback.
  void say(const char* arrow, const std::string& text) const;
  // One transcript line of the host program itself.
  static void note(const std::string& text);

 private:
  // The line and the event of one delivery.
  std::string describe(unsigned short cmd, const void* record, hostEvent& e);
  std::string nameOf(long long id);

  const std::string m_name;
  int m_id = 0;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<hostEvent> m_events;
  std::map<long long, std::string> m_names;  // users and groups by id, as learnt
};

#endif
