// callRecord: one call that reached the local server, as received. The
// arguments stay in their wire form and are decoded on request with the
// generated argument structure of the call, for example
// record.args<APService_login_im_args>().param.user.
#ifndef IMTEST_SUPPORT_CALLRECORD_H
#define IMTEST_SUPPORT_CALLRECORD_H

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace imtest {

struct callRecord {
  std::string endpoint;  // "service" or "push"
  std::string name;      // the call's name; empty when the body could not be read
  int32_t seqid = 0;
  std::string body;                                 // the whole call message
  std::chrono::steady_clock::time_point arrived{};  // when the log took it

  // The call's arguments read into Args (a generated "_args" structure).
  // Throws the library's exception when the body does not hold them.
  template <class Args>
  Args args() const {
    using apache::thrift::transport::TMemoryBuffer;
    auto buffer = std::make_shared<TMemoryBuffer>(
        reinterpret_cast<uint8_t*>(const_cast<char*>(body.data())),
        static_cast<uint32_t>(body.size()), TMemoryBuffer::OBSERVE);
    apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer> protocol(buffer);
    std::string name;
    apache::thrift::protocol::TMessageType type;
    int32_t id = 0;
    protocol.readMessageBegin(name, type, id);
    Args decoded;
    decoded.read(&protocol);
    return decoded;
  }
};

}  // namespace imtest

#endif
