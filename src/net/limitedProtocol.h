// Protocol factory for every service protocol of the engine: the binary
// protocol (strict write, lenient read) with explicit size limits on what it
// reads. A reply or push that announces a huge string or container then fails
// with a TProtocolException (a TException, caught like any other failed
// call) instead of an allocation failure that would end the process.
#ifndef IMSDK_NET_LIMITEDPROTOCOL_H
#define IMSDK_NET_LIMITEDPROTOCOL_H

#include <cstdint>
#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>

namespace imsdk {

class limitedProtocolFactory : public apache::thrift::protocol::TBinaryProtocolFactory {
 public:
  // Largest string or binary value accepted on reading, in bytes.
  static constexpr int32_t kMaxStringBytes = 64 * 1024 * 1024;
  // Largest number of elements (or entries) of one list, set or map.
  static constexpr int32_t kMaxContainerElements = 1000000;

  limitedProtocolFactory();

  // One protocol over `transport`, used as both input and output protocol.
  static std::shared_ptr<apache::thrift::protocol::TProtocol> make(
      std::shared_ptr<apache::thrift::transport::TTransport> transport);
};

}  // namespace imsdk

#endif
