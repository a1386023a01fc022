// Helpers of the service-stub tests: a byte builder for golden wire images
// (big-endian, as the binary protocol writes them), a memory transport that
// counts write-ends and flushes, and serialisation of one structure.
#ifndef IMSDK_TESTS_IDL_APWIREBYTES_H
#define IMSDK_TESTS_IDL_APWIREBYTES_H

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace imtest {

// Builds a byte string field by field: wire().i32(0x80010001).str("logout").
class wire {
 public:
  wire& u8(uint8_t v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  wire& i16(int16_t v) { return be(static_cast<uint16_t>(v), sizeof v); }
  wire& i32(int32_t v) { return be(static_cast<uint32_t>(v), sizeof v); }
  wire& i64(int64_t v) { return be(static_cast<uint64_t>(v), sizeof v); }
  wire& str(const std::string& v) {
    i32(static_cast<int32_t>(v.size()));
    s_ += v;
    return *this;
  }
  wire& raw(const std::string& v) {
    s_ += v;
    return *this;
  }
  // Field header: type code and id.
  wire& field(uint8_t type, int16_t id) { return u8(type).i16(id); }
  wire& stop() { return u8(0); }
  // Strict message header of protocol version 1.
  wire& msg(const std::string& name, uint8_t type, int32_t seq) {
    return i32(static_cast<int32_t>(0x80010000u | type)).str(name).i32(seq);
  }
  const std::string& bytes() const { return s_; }
  operator std::string() const { return s_; }

 private:
  wire& be(uint64_t v, size_t n) {
    for (size_t i = n; i-- > 0;) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  std::string s_;
};

// The binary protocol's field type codes, for wire().field(T_I32, 1): the
// transport library's own, named once for every test that writes golden
// bytes (using namespace imtest::typeCodes).
namespace typeCodes {
using apache::thrift::protocol::T_BOOL;
using apache::thrift::protocol::T_BYTE;
using apache::thrift::protocol::T_DOUBLE;
using apache::thrift::protocol::T_I16;
using apache::thrift::protocol::T_I32;
using apache::thrift::protocol::T_I64;
using apache::thrift::protocol::T_LIST;
using apache::thrift::protocol::T_MAP;
using apache::thrift::protocol::T_SET;
using apache::thrift::protocol::T_STRING;
using apache::thrift::protocol::T_STRUCT;
}  // namespace typeCodes

// Memory transport that counts the write-ends and flushes it sees.
class countingBuffer : public apache::thrift::transport::TMemoryBuffer {
 public:
  countingBuffer() = default;
  explicit countingBuffer(const std::string& in) { write(in); }
  uint32_t writeEnd() override {
    ++writeEnds;
    return TMemoryBuffer::writeEnd();
  }
  void flush() override {
    ++flushes;
    TMemoryBuffer::flush();
  }
  using TMemoryBuffer::write;
  void write(const std::string& b) {
    TMemoryBuffer::write(reinterpret_cast<const uint8_t*>(b.data()),
                         static_cast<uint32_t>(b.size()));
  }
  int writeEnds = 0;
  int flushes = 0;
};

inline std::shared_ptr<apache::thrift::protocol::TProtocol> binaryOver(
    std::shared_ptr<apache::thrift::transport::TTransport> t) {
  return std::make_shared<apache::thrift::protocol::TBinaryProtocol>(t);
}

// The bytes that `v.write` produces.
template <class T>
std::string serialize(const T& v) {
  auto buf = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol prot(buf);
  v.write(&prot);
  return buf->getBufferAsString();
}

// Hex dump for readable failure messages.
inline std::string hex(const std::string& b) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
    out += ' ';
  }
  return out;
}

}  // namespace imtest

#endif
