// The login's service calls replayed on one TLS connection with the thrift
// library's own transports.
#include "wireReplay.h"

#include <map>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>

#include "APService.h"
#include "sessionWorld.h"

namespace sessionbench {

namespace {

// The 8 bytes of v as the binary protocol writes an i64.
std::string wireInt64(int64_t v) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i, v >>= 8)
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xff);
  return out;
}

// Replaces each occurrence of from by to, which has the same length.
void replaceBytes(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty() || from.size() != to.size()) return;
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The code of a call's result, for the results that carry one; 0 otherwise.
template <class Result>
auto resultCode(const Result& r, int) -> decltype(static_cast<int64_t>(r.success.code)) {
  return r.success.code;
}
template <class Result>
int64_t resultCode(const Result&, long) {
  return 0;
}

// Reads one reply's result into the call's generated result structure, as
// the engine's client does, and lets it go; its code.
using replyReader = int64_t (*)(apache::thrift::protocol::TProtocol&);
template <class Result>
int64_t readResult(apache::thrift::protocol::TProtocol& p) {
  Result r;
  r.read(&p);
  return resultCode(r, 0);
}

// The result readers of the calls a login makes, by the call's name. A call
// that is not here is read through the protocol's skip (every field read,
// nothing built) and counted apart.
// clang-format off
#define IM_RESULT(name) {#name, &readResult<com::yox::im::ap::APService_##name##_result>}
// clang-format on
const std::map<std::string, replyReader>& resultReaders() {
  static const std::map<std::string, replyReader> readers = {
      IM_RESULT(getAllTimeStamp),
      IM_RESULT(getMyself),
      IM_RESULT(getClientKey),
      IM_RESULT(getBuddy),
      IM_RESULT(getUser),
      IM_RESULT(getGroups),
      IM_RESULT(getGroupInfo),
      IM_RESULT(getGroupPages),
      IM_RESULT(getGroupMembers),
      IM_RESULT(getAllOutterGroups),
      IM_RESULT(getAllOutterGroupsTimestamps),
      IM_RESULT(getAllMessageCursors2),
      IM_RESULT(getMessages),
      IM_RESULT(getBuddyReqVerifyBox),
      IM_RESULT(getBuddyRespVerifyBox),
      IM_RESULT(getGroupRequestForUserID),
      IM_RESULT(getGroupResponseForUserID),
      IM_RESULT(getServerTime),
      IM_RESULT(getHiddenAccountNew),
      IM_RESULT(getBlacklist),
      IM_RESULT(getEnterpriseListByUser),
      IM_RESULT(getEntOrgsTimestamp),
      IM_RESULT(setMessageForRead),
      IM_RESULT(getNotifyMsgSize),
      IM_RESULT(qEnDS),
  };
  return readers;
}
#undef IM_RESULT

}  // namespace

wireReplay::result wireReplay::run(const std::vector<imtest::callRecord>& calls,
                                   const sessionKey& recorded) {
  using namespace apache::thrift;
  result out;
  auto factory = std::make_shared<transport::TSSLSocketFactory>();
  factory->authenticate(true);
  factory->loadTrustedCertificates((std::string(IMTEST_CERT_DIR) + "/dev-ca.pem").c_str());
  sessionKey session;
  std::shared_ptr<protocol::TBinaryProtocol> proto;
  try {
    const auto begin = clock_type::now();
    auto socket = factory->createSocket("127.0.0.1", world().server.servicePort());
    auto buffered = std::make_shared<transport::TBufferedTransport>(socket, 8192, 8192);
    auto http = std::make_shared<transport::THttpClient>(buffered, "127.0.0.1", "/");
    proto = std::make_shared<protocol::TBinaryProtocol>(http);
    http->open();
    for (const imtest::callRecord& c : calls) {
      std::string body = c.body;
      if (session.id != 0) {
        replaceBytes(body, wireInt64(recorded.id), wireInt64(session.id));
        replaceBytes(body, recorded.ticket, session.ticket);
      }
      http->write(reinterpret_cast<const uint8_t*>(body.data()),
                  static_cast<uint32_t>(body.size()));
      http->flush();
      if (!readReply(*proto, c.name, session, out)) ++out.refused;
      out.ends.push_back(secondsSince(begin, clock_type::now()));
    }
  } catch (const std::exception&) {
    out.failure = "the wire's replay failed";
  }
  if (proto && session.id != 0) closeSession(proto, session);
  return out;
}

bool wireReplay::readReply(apache::thrift::protocol::TProtocol& p, const std::string& name,
                           sessionKey& session, result& out) {
  std::string replied;
  apache::thrift::protocol::TMessageType type;
  int32_t seqid = 0;
  p.readMessageBegin(replied, type, seqid);
  int64_t code = 0;
  if (type == apache::thrift::protocol::T_EXCEPTION) {
    p.skip(apache::thrift::protocol::T_STRUCT);
    code = -1;
  } else if (name == "login_im") {
    com::yox::im::ap::APService_login_im_result r;
    r.read(&p);
    code = r.success.code;
    session.id = r.success.sessionID;
    session.ticket = r.success.ticket;
  } else {
    const auto reader = resultReaders().find(name);
    if (reader != resultReaders().end()) {
      code = reader->second(p);
    } else {
      p.skip(apache::thrift::protocol::T_STRUCT);
      ++out.skipped;
    }
  }
  p.readMessageEnd();
  p.getTransport()->readEnd();
  return code == 0;
}

void wireReplay::closeSession(
    const std::shared_ptr<apache::thrift::protocol::TProtocol>& proto,
    const sessionKey& session) {
  try {
    com::yox::im::ap::APServiceClient client(proto);
    com::yox::im::ap::SessionTicket st;
    st.__set_sessionID(session.id);
    st.__set_ticket(session.ticket);
    com::yox::im::ap::CommonDataResult r;
    client.logout(r, st);
  } catch (const std::exception&) {
  }
}

}  // namespace sessionbench
