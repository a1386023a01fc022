// Binary protocol of every service connection of the engine (strict write,
// lenient read) with reading limits, and the factory that builds it.
//
// A reply or push that announces more than it can hold fails before anything
// is reserved for it:
// - a string or binary value above kMaxStringBytes, or a container of more
//   than kMaxContainerElements, is refused (TProtocolException SIZE_LIMIT);
// - a container must also fit the bytes left in the message, each element
//   counted at its fixed size and at least one byte (an empty structure is
//   one stop byte), so a short message cannot make the reader reserve a
//   large list (TTransportException END_OF_FILE "MaxMessageSize reached").
//   The bytes left are what the transport knows: the HTTP client counts down
//   the body's Content-Length; other transports start from the configured
//   largest message.
// Both are TExceptions: the call fails like any other failed call instead of
// exhausting memory.
#ifndef IMSDK_NET_LIMITEDPROTOCOL_H
#define IMSDK_NET_LIMITEDPROTOCOL_H

#include <cstdint>
#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>

namespace imsdk {

// The engine's binary protocol over the concrete transport Transport_, so
// that reads and writes reach the transport without a virtual call.
template <class Transport_>
class limitedProtocolT : public apache::thrift::protocol::TBinaryProtocolT<Transport_> {
  using base = apache::thrift::protocol::TBinaryProtocolT<Transport_>;

 public:
  limitedProtocolT(std::shared_ptr<Transport_> transport, int32_t stringLimit,
                   int32_t containerLimit)
      : base(std::move(transport), stringLimit, containerLimit,
             /*strict_read=*/false, /*strict_write=*/true) {}

  // Every element takes at least one byte on the wire; the library counts a
  // structure (and the void and stop codes) as none.
  int getMinSerializedSize(apache::thrift::protocol::TType type) override {
    int size = base::getMinSerializedSize(type);
    return size > 0 ? size : 1;
  }
};

class limitedProtocolFactory : public apache::thrift::protocol::TProtocolFactory {
 public:
  // Largest string or binary value accepted on reading, in bytes.
  static constexpr int32_t kMaxStringBytes = 64 * 1024 * 1024;
  // Largest number of elements (or entries) of one list, set or map. The
  // longest legitimate lists are the synchronisation pages (contacts,
  // groups, members, organisation users), around 10^4 entries; ten times
  // that leaves room for large enterprises while bounding what one list can
  // make the reader allocate.
  static constexpr int32_t kMaxContainerElements = 100000;

  std::shared_ptr<apache::thrift::protocol::TProtocol> getProtocol(
      std::shared_ptr<apache::thrift::transport::TTransport> transport) override;

  // One protocol over any transport, used as both input and output protocol.
  static std::shared_ptr<apache::thrift::protocol::TProtocol> make(
      std::shared_ptr<apache::thrift::transport::TTransport> transport);

  // One protocol over the concrete transport type Transport_.
  template <class Transport_>
  static std::shared_ptr<limitedProtocolT<Transport_>> over(
      std::shared_ptr<Transport_> transport) {
    return std::make_shared<limitedProtocolT<Transport_>>(
        std::move(transport), kMaxStringBytes, kMaxContainerElements);
  }
};

}  // namespace imsdk

#endif
