// The login's service calls replayed alone, on one TLS connection, as the
// wire's part of the login's critical path (anchors.h).
#ifndef IMBENCH_SESSION_WIREREPLAY_H
#define IMBENCH_SESSION_WIREREPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <thrift/protocol/TProtocol.h>

#include "support/callRecord.h"

namespace sessionbench {

// The session a recorded call carries: the id and ticket the login's answer
// gave.
struct sessionKey {
  int64_t id = 0;
  std::string ticket;
};

// The login's service calls replayed on one TLS connection made with the
// thrift library's own transports (TLS socket trusting the development
// authority, buffered transport, HTTP client posting to "/", binary
// protocol): the calls one at a time in their order, each body as the
// engine sent it, each reply read whole and decoded into the call's
// generated result, nothing kept. The connection is made inside the timed
// span, as the login makes its own. The recorded login_im opens a session
// of its own, which every later call carries in place of the recorded one;
// it is closed after the timed span.
class wireReplay {
 public:
  // What one replay took: each call's end, from the start of the replay
  // (the connection included), the calls read through skip, and those
  // answered with a code other than 0 or not at all.
  struct result {
    std::vector<double> ends;
    size_t skipped = 0;
    size_t refused = 0;
    const char* failure = nullptr;
  };

  static result run(const std::vector<imtest::callRecord>& calls, const sessionKey& recorded);

 private:
  // Reads the reply to the call name; false when it is an exception or its
  // result's code is not 0. The login's answer gives the session.
  static bool readReply(apache::thrift::protocol::TProtocol& p, const std::string& name,
                        sessionKey& session, result& out);
  static void closeSession(const std::shared_ptr<apache::thrift::protocol::TProtocol>& proto,
                           const sessionKey& session);
};

}  // namespace sessionbench

#endif
