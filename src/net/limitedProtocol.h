// Binary protocol of every service connection of the engine (strict write,
// lenient read) with reading limits, and the factory that builds it.
//
// A reply or push that announces more than it can hold fails before anything
// is reserved for it:
// - a string or binary value above kMaxStringBytes, or a container of more
//   than kMaxContainerElements, is refused (TProtocolException SIZE_LIMIT);
// - a string or binary value (also a message name) must fit the bytes left
//   in the message, and so must a container, each element counted at its
//   fixed size and at least one byte (an empty structure is one stop byte),
//   so a short message cannot make the reader reserve a long text or a
//   large list (TTransportException END_OF_FILE "MaxMessageSize reached").
//   The bytes left are what the transport knows: the HTTP client counts down
//   the body's length (it reads the whole body first, chunked or not);
//   other transports start from the configured largest message.
// - a type code (of a message, field or container element) must be one the
//   protocol carries; any other byte is refused (TProtocolException
//   INVALID_DATA or BAD_VERSION) before it becomes an enumerator, and
//   skipping an unknown field goes through these same checked reads.
// - what one message makes the reader reserve is charged against its
//   memory budget before it is reserved: every text at the heap block it
//   takes, every container at its count times the memory of one element
//   (a structure at kStructBytes, a set or map entry with its tree node),
//   because an element of one byte on the wire can cost hundreds in
//   memory. A message beyond the budget is refused (TProtocolException
//   SIZE_LIMIT); the budget starts again with each message.
// All are TExceptions: the call fails like any other failed call instead of
// exhausting memory or reading undefined values.
#ifndef IMSDK_NET_LIMITEDPROTOCOL_H
#define IMSDK_NET_LIMITEDPROTOCOL_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>

namespace imsdk {

// The engine's binary protocol over the concrete transport Transport_, so
// that reads and writes reach the transport without a virtual call.
template <class Transport_>
class limitedProtocolT : public apache::thrift::protocol::TBinaryProtocolT<Transport_> {
  using base = apache::thrift::protocol::TBinaryProtocolT<Transport_>;

 public:
  // Memory one element of a list, set or map of structures is charged:
  // at least the largest structure of the wire code (checked by the
  // network tests against every generated structure).
  static constexpr int64_t kStructBytes = 2048;

  limitedProtocolT(std::shared_ptr<Transport_> transport, int32_t stringLimit,
                   int32_t containerLimit, int64_t memoryLimit)
      : base(std::move(transport), stringLimit, containerLimit,
             /*strict_read=*/false, /*strict_write=*/true),
        m_memoryLimit(memoryLimit),
        m_memoryLeft(memoryLimit) {}

  // Every element takes at least one byte on the wire; the library counts a
  // structure (and the void and stop codes) as none.
  int getMinSerializedSize(apache::thrift::protocol::TType type) override {
    int size = base::getMinSerializedSize(type);
    return size > 0 ? size : 1;
  }

  // The library's readers turn any byte into a type enumerator; these read
  // the same wire format but check each code first.
  uint32_t readMessageBegin_virt(std::string& name,
                                 apache::thrift::protocol::TMessageType& messageType,
                                 int32_t& seqid) override {
    m_memoryLeft = m_memoryLimit;
    int32_t head = 0;
    uint32_t result = this->readI32(head);
    int8_t kind = 0;
    if (head < 0) {
      if ((head & base::VERSION_MASK) != base::VERSION_1)
        throw TProtocolException(TProtocolException::BAD_VERSION, "Bad version identifier");
      kind = static_cast<int8_t>(head & 0xff);
      result += readString_virt(name);
    } else {
      result += readBody(name, head);
      result += this->readByte(kind);
    }
    result += this->readI32(seqid);
    messageType = messageTypeOf(kind);
    return result;
  }

  uint32_t readFieldBegin_virt(std::string&, apache::thrift::protocol::TType& fieldType,
                               int16_t& fieldId) override {
    uint32_t result = readType(fieldType, true);
    fieldId = 0;
    if (fieldType != apache::thrift::protocol::T_STOP) result += this->readI16(fieldId);
    return result;
  }

  uint32_t readMapBegin_virt(apache::thrift::protocol::TType& keyType,
                             apache::thrift::protocol::TType& valType,
                             uint32_t& size) override {
    uint32_t result = readType(keyType, false);
    result += readType(valType, false);
    result += readSize(size);
    apache::thrift::protocol::TMap map(keyType, valType, size);
    this->checkReadBytesAvailable(map);
    charge(size, kNodeBytes + elementBytes(keyType) + elementBytes(valType));
    return result;
  }

  uint32_t readListBegin_virt(apache::thrift::protocol::TType& elemType,
                              uint32_t& size) override {
    uint32_t result = readType(elemType, false);
    result += readSize(size);
    apache::thrift::protocol::TList list(elemType, size);
    this->checkReadBytesAvailable(list);
    charge(size, elementBytes(elemType));
    return result;
  }

  uint32_t readSetBegin_virt(apache::thrift::protocol::TType& elemType,
                             uint32_t& size) override {
    uint32_t result = readType(elemType, false);
    result += readSize(size);
    apache::thrift::protocol::TSet set(elemType, size);
    this->checkReadBytesAvailable(set);
    charge(size, kNodeBytes + elementBytes(elemType));
    return result;
  }

  uint32_t readString_virt(std::string& str) override {
    int32_t size = 0;
    uint32_t result = this->readI32(size);
    return result + readBody(str, size);
  }

  uint32_t readBinary_virt(std::string& str) override { return readString_virt(str); }

  // Skipping reads through the virtual, checked readers above (the
  // library's skip would call its own unchecked ones).
  uint32_t skip_virt(apache::thrift::protocol::TType type) override {
    return apache::thrift::protocol::skip(
        static_cast<apache::thrift::protocol::TProtocol&>(*this), type);
  }

 private:
  using TProtocolException = apache::thrift::protocol::TProtocolException;

  // A field's or element's type code; the stop code only ends a structure.
  uint32_t readType(apache::thrift::protocol::TType& type, bool stopAllowed) {
    using namespace apache::thrift::protocol;
    int8_t code = 0;
    uint32_t result = this->readByte(code);
    switch (code) {
      case T_STOP:
        if (!stopAllowed) break;
        type = T_STOP;
        return result;
      case T_BOOL:
      case T_BYTE:
      case T_DOUBLE:
      case T_I16:
      case T_I32:
      case T_I64:
      case T_STRING:
      case T_STRUCT:
      case T_MAP:
      case T_SET:
      case T_LIST: type = static_cast<TType>(code); return result;
      default: break;
    }
    throw TProtocolException(TProtocolException::INVALID_DATA, "invalid type code");
  }

  static apache::thrift::protocol::TMessageType messageTypeOf(int8_t code) {
    using namespace apache::thrift::protocol;
    switch (code) {
      case T_CALL:
      case T_REPLY:
      case T_EXCEPTION:
      case T_ONEWAY: return static_cast<TMessageType>(code);
      default: break;
    }
    throw TProtocolException(TProtocolException::INVALID_DATA, "invalid message type");
  }

  // A text of size bytes that the message still holds: the library reserves
  // a buffer of the announced size before it reads, checking only the sign
  // and the string limit (which it still does, first).
  uint32_t readBody(std::string& str, int32_t size) {
    const bool withinLimit = this->string_limit_ <= 0 || size <= this->string_limit_;
    if (size > 0 && withinLimit) {
      this->trans_->checkReadBytesAvailable(size);
      charge(1, textBytes(size));
    }
    return this->readStringBody(str, size);
  }

  // A tree node of a set or map entry: its links and colour, and the
  // allocator's own header.
  static constexpr int64_t kNodeBytes = 48;
  // Texts up to this length live inside their string object.
  static constexpr int32_t kInlineText = 15;
  // The allocator's header and alignment of one heap block.
  static constexpr int64_t kBlockHeader = 16;

  // Heap memory a text of size bytes takes beyond its string object.
  static int64_t textBytes(int32_t size) {
    if (size <= kInlineText) return 0;
    const int64_t block = (static_cast<int64_t>(size) + 1 + kBlockHeader - 1) / kBlockHeader;
    return block * kBlockHeader + kBlockHeader;
  }

  // Memory one element of type takes in the container that holds it.
  static int64_t elementBytes(apache::thrift::protocol::TType type) {
    using namespace apache::thrift::protocol;
    switch (type) {
      case T_BOOL:
      case T_BYTE: return 1;
      case T_I16: return 2;
      case T_I32: return 4;
      case T_I64:
      case T_DOUBLE: return 8;
      case T_STRING: return sizeof(std::string);
      case T_LIST: return sizeof(std::vector<int64_t>);
      case T_SET:
      case T_MAP: return sizeof(std::map<int64_t, int64_t>);
      default: return kStructBytes;
    }
  }

  // Charges count elements of bytesEach against the message's memory.
  void charge(uint32_t count, int64_t bytesEach) {
    const int64_t bytes = static_cast<int64_t>(count) * bytesEach;
    if (bytes > m_memoryLeft)
      throw TProtocolException(TProtocolException::SIZE_LIMIT,
                               "message expands beyond its memory budget");
    m_memoryLeft -= bytes;
  }

  const int64_t m_memoryLimit;
  int64_t m_memoryLeft;

  // A container's element count, within the container limit.
  uint32_t readSize(uint32_t& size) {
    int32_t count = 0;
    uint32_t result = this->readI32(count);
    if (count < 0) throw TProtocolException(TProtocolException::NEGATIVE_SIZE);
    if (this->container_limit_ && count > this->container_limit_)
      throw TProtocolException(TProtocolException::SIZE_LIMIT);
    size = static_cast<uint32_t>(count);
    return result;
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
  // Memory one message may make the reader reserve (texts, and containers
  // at the memory of their elements). The largest legitimate page of the
  // local server's large account (its group list, 1,000 groups) is charged
  // 4.1 MB; fifteen times that leaves room for accounts in about 15,000
  // groups.
  static constexpr int64_t kMaxMessageMemory = 64 * 1024 * 1024;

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
        std::move(transport), kMaxStringBytes, kMaxContainerElements, kMaxMessageMemory);
  }
};

}  // namespace imsdk

#endif
