// Helpers for tests of the generated wire structures: hex text <-> bytes,
// writing and reading a structure through the binary protocol, building
// hand-made input field by field, and listing the top-level field headers
// of a written structure.
#ifndef IMSDK_TESTS_IDL_WIRETESTUTIL_H
#define IMSDK_TESTS_IDL_WIRETESTUTIL_H

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolTypes.h>
#include <thrift/transport/TBufferTransports.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {
namespace wiretest {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TMemoryBuffer;

// Bytes as upper-case hex pairs separated by single spaces ("06 00 01").
inline std::string hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

// The bytes that hex text names; white space between pairs is ignored.
inline std::string unhex(const std::string& text) {
  std::string out;
  std::string digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

// A binary protocol over a fresh memory buffer, for writing input by hand
// or for holding bytes to read from.
class Wire {
 public:
  Wire() : buf_(std::make_shared<TMemoryBuffer>()), proto_(buf_) {}
  explicit Wire(const std::string& bytes) : Wire() { buf_->write(data(bytes), size(bytes)); }

  // The abstract interface, as the generated code sees it.
  TProtocol& proto() { return proto_; }
  std::string bytes() const { return buf_->getBufferAsString(); }
  uint32_t available() const { return buf_->available_read(); }

  // Writes one field header; the caller writes the value.
  Wire& field(TType type, int16 id) {
    proto_.writeFieldBegin("", type, id);
    return *this;
  }
  Wire& stop() {
    proto_.writeFieldStop();
    return *this;
  }

 private:
  static const uint8_t* data(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
  }
  static uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

  std::shared_ptr<TMemoryBuffer> buf_;
  TBinaryProtocol proto_;
};

// The bytes that `value.write` produces.
template <class T>
std::string toWire(const T& value) {
  Wire w;
  value.write(&w.proto());
  return w.bytes();
}

// Reads `value` from `bytes`; fails the calling test unless every byte was
// consumed and `read` reported that count.
template <class T>
::testing::AssertionResult fromWire(const std::string& bytes, T& value) {
  Wire w(bytes);
  uint32_t n = value.read(&w.proto());
  if (n != bytes.size() || w.available() != 0)
    return ::testing::AssertionFailure()
           << "read " << n << " of " << bytes.size() << " bytes, " << w.available() << " left";
  return ::testing::AssertionSuccess();
}

// A top-level field header as it appears on the wire.
struct FieldTag {
  int16 id;
  TType type;
  bool operator==(const FieldTag& o) const { return id == o.id && type == o.type; }
};

inline std::ostream& operator<<(std::ostream& os, const FieldTag& t) {
  return os << t.id << ':' << static_cast<int>(t.type);
}

// The field headers of the structure in `bytes`, in wire order; values,
// nested structures and containers are skipped.
inline std::vector<FieldTag> topFields(const std::string& bytes) {
  Wire w(bytes);
  std::vector<FieldTag> out;
  std::string name;
  w.proto().readStructBegin(name);
  for (;;) {
    TType type;
    int16 id;
    w.proto().readFieldBegin(name, type, id);
    if (type == apache::thrift::protocol::T_STOP) break;
    out.push_back({id, type});
    w.proto().skip(type);
    w.proto().readFieldEnd();
  }
  w.proto().readStructEnd();
  return out;
}

}  // namespace wiretest
}  // namespace imsdk

#endif
