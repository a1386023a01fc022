// replySkim: the walk of an over-budget reply; see replySkim.h.
#include "net/transport/replySkim.h"

#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TTransportException.h>

#include <utility>

namespace imsdk {

using apache::thrift::transport::TTransportException;

namespace {

// The upper 16 bits of a strict head carry the version and the low ones the message type, so
// 0x80010002 masks to kVersion1.
const int32_t kVersionMask = static_cast<int32_t>(0xffff0000);
const int32_t kVersion1 = static_cast<int32_t>(0x80010000);

}  // namespace

replySkim::replySkim(source from, uint32_t keptBudget)
    : m_from(std::move(from)), m_budget(keptBudget) {}

void replySkim::fail() {
  throw TTransportException(TTransportException::CORRUPTED_DATA, "reply body too large");
}

void replySkim::walk(std::string& out) {
  m_out = &out;
  m_leftOut = 0;
  // The sign bit tells the two forms apart: a strict head has it set, while an old head is a name
  // length and so not negative.
  const auto head = static_cast<int32_t>(number(4));
  if (head < 0) {
    if ((head & kVersionMask) != kVersion1) fail();
    text(true);
  } else {
    // The old form: the name's length came first, the type follows it.
    if (static_cast<uint32_t>(head) > kLongText) fail();
    keep(static_cast<uint32_t>(head));
    keep(1);
  }
  number(4);  // the sequence id
  structure(0);
}

void replySkim::keep(uint32_t length) {
  // Checked before the buffer grows. With an out that starts empty, its size never passes the
  // budget, so the subtraction cannot wrap.
  if (length > m_budget - m_out->size()) fail();
  const size_t at = m_out->size();
  m_out->resize(at + length);
  if (length > 0) m_from(reinterpret_cast<uint8_t*>(&(*m_out)[at]), length);
}

int64_t replySkim::number(int bytes) {
  const size_t at = m_out->size();
  keep(static_cast<uint32_t>(bytes));
  uint64_t n = 0;
  // Decoded from the bytes just kept, so the source is read once and out holds them unchanged.
  for (int i = 0; i < bytes; ++i) n = (n << 8) | static_cast<uint8_t>((*m_out)[at + i]);
  // Sign-extended from its width.
  const int shift = 64 - 8 * bytes;
  // For two bytes FF FE, n is 65534 and shift 48; moving up and back down yields -2.
  return static_cast<int64_t>(n << shift) >> shift;
}

void replySkim::text(bool name) {
  const size_t at = m_out->size();
  const int64_t size = number(4);
  if (size < 0) fail();
  if (size <= kLongText) {
    keep(static_cast<uint32_t>(size));
    return;
  }
  if (name) fail();
  // Passed over, and kept as an empty value.
  m_from(nullptr, static_cast<uint32_t>(size));
  // The four length bytes already kept become zero, so a text of 70,000 bytes costs 4 bytes of
  // budget and still parses. One of exactly kLongText bytes is kept whole.
  m_out->replace(at, 4, 4, '\0');
  ++m_leftOut;
}

void replySkim::value(int8_t type, int depth) {
  if (depth > kMaxDepth) fail();
  switch (type) {
    case apache::thrift::protocol::T_BOOL:
    case apache::thrift::protocol::T_BYTE: keep(1); return;
    case apache::thrift::protocol::T_I16: keep(2); return;
    case apache::thrift::protocol::T_I32: keep(4); return;
    case apache::thrift::protocol::T_I64:
    case apache::thrift::protocol::T_DOUBLE: keep(8); return;
    case apache::thrift::protocol::T_STRING: text(false); return;
    case apache::thrift::protocol::T_STRUCT: structure(depth + 1); return;
    case apache::thrift::protocol::T_MAP: {
      const auto key = static_cast<int8_t>(number(1));
      const auto val = static_cast<int8_t>(number(1));
      const int64_t count = number(4);
      if (count < 0) fail();
      // A huge count cannot run on unchecked: each value keeps at least one byte, so keep() fails
      // once the budget is used up.
      for (int64_t i = 0; i < count; ++i) {
        value(key, depth + 1);
        value(val, depth + 1);
      }
      return;
    }
    case apache::thrift::protocol::T_SET:
    case apache::thrift::protocol::T_LIST: {
      const auto element = static_cast<int8_t>(number(1));
      const int64_t count = number(4);
      if (count < 0) fail();
      for (int64_t i = 0; i < count; ++i) value(element, depth + 1);
      return;
    }
    default: fail();
  }
}

void replySkim::structure(int depth) {
  if (depth > kMaxDepth) fail();
  for (;;) {
    const auto type = static_cast<int8_t>(number(1));
    // The stop byte is already kept, so the copied structure stays terminated.
    if (type == apache::thrift::protocol::T_STOP) return;
    number(2);  // the field's id
    // Fields share their structure's depth; a nested structure or container element adds one,
    // which bounds the recursion.
    value(type, depth);
  }
}

}  // namespace imsdk
