// The engine's binary protocol refuses type codes that the wire format does
// not carry (in message heads, field heads and container heads, also inside
// skipped fields) and still reads and skips every valid kind.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "APNotify.h"
#include "ap_types.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"

namespace {

using apache::thrift::protocol::TProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TMemoryBuffer;
using imtest::wire;

using namespace imtest::typeCodes;

// Wraps the bytes in a memory transport and puts the protocol under test on top. The returned
// pointer is the caller's to keep for as long as it reads.
std::shared_ptr<TProtocol> over(const std::string& bytes) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  // The write copies the bytes into the buffer's own storage, so a temporary string may be passed
  // in.
  buffer->write(reinterpret_cast<const uint8_t*>(bytes.data()),
                static_cast<uint32_t>(bytes.size()));
  return imsdk::limitedProtocolFactory::make(buffer);
}

// One malformed input: what labels it in a failure trace, bytes is the raw wire data up to or past
// the bad code.
struct badCase {
  const char* what;
  std::string bytes;
};

// Replies (CommonDataResult) with one bad type code each; field 99 is
// unknown to the structure and so skipped.
const std::vector<badCase> kBadReplies = {
    {"field type outside the enumeration", wire().u8(0x2c)},
    {"negative field type", wire().u8(0xff)},
    {"void field type", wire().field(1, 99)},
    {"skipped list of unknown elements", wire().field(T_LIST, 99).u8(0x2c).i32(1)},
    {"skipped map with unknown keys", wire().field(T_MAP, 99).u8(0xf0).u8(T_I32).i32(1)},
    {"skipped map with unknown values", wire().field(T_MAP, 99).u8(T_I32).u8(0x20).i32(1)},
    {"skipped set of stop codes", wire().field(T_SET, 99).u8(0).i32(0)},
    {"unknown field type nested in a skipped structure",
     wire().field(T_STRUCT, 99).field(0x11, 1)},
};

// The set case announces 0 elements, so no element read can fail: the refusal has to come from the
// element type in the container head. Likewise 0xff is read as a signed byte, -1.
TEST(limitedProtocol, RefusesTypeCodesTheWireDoesNotCarry) {
  for (const badCase& c : kBadReplies) {
    SCOPED_TRACE(c.what);
    com::yox::im::ap::CommonDataResult r;
    // Only protocol exceptions are caught. Running out of input raises a transport exception
    // instead, which escapes and fails the test, so a truncated read cannot pass as a refusal.
    try {
      r.read(over(c.bytes).get());
      ADD_FAILURE() << "the reply must be refused";
    } catch (const TProtocolException& e) {
      EXPECT_EQ(e.getType(), TProtocolException::INVALID_DATA);
    }
  }
}

TEST(limitedProtocol, RefusesUnknownMessageTypes) {
  // Thrift message types run from 1 to 4. The old head has no version word, just name, type byte
  // and sequence id, so this case also needs a protocol that accepts that form.
  const std::vector<badCase> heads = {
      {"strict head", wire().msg("notifyPresent", 0x2c, 0).stop()},
      {"strict head, type 0", wire().msg("notifyPresent", 0, 0).stop()},
      {"old head", wire().str("notifyPresent").u8(0x7f).i32(0).stop()},
  };
  for (const badCase& c : heads) {
    SCOPED_TRACE(c.what);
    com::yox::im::ap::APNotifyProcessor processor(
        std::make_shared<com::yox::im::ap::APNotifyNull>());
    auto in = over(c.bytes);
    try {
      // The type must be refused while the head is read: Thrift's dispatcher merely returns false
      // for a type that is neither call nor oneway, which would reach the failure below.
      processor.process(in, over(""), nullptr);
      ADD_FAILURE() << "the call must be refused";
    } catch (const TProtocolException& e) {
      EXPECT_EQ(e.getType(), TProtocolException::INVALID_DATA);
    }
  }
}

TEST(limitedProtocol, SkipsUnknownFieldsOfEveryKindAndReadsTheRest) {
  // The first stop closes the structure inside the map, not the reply. Its field 1 (i64 9) shares
  // its id with the reply's code and must not be taken for it.
  const std::string bytes = wire()
                                .field(T_LIST, 90)
                                .u8(T_STRING)
                                .i32(1)
                                .str("a")
                                .field(T_MAP, 91)
                                .u8(T_I32)
                                .u8(T_STRUCT)
                                .i32(1)
                                .i32(5)
                                .field(T_I64, 1)
                                .i64(9)
                                .stop()
                                .field(T_SET, 92)
                                .u8(T_BOOL)
                                .i32(2)
                                .u8(1)
                                .u8(0)
                                .field(T_I32, 1)
                                .i32(7)
                                .stop();
  com::yox::im::ap::CommonDataResult r;
  r.read(over(bytes).get());
  // Getting 7 shows that each skip used up exactly its field's bytes; one byte off and the
  // following head would be misread.
  EXPECT_EQ(r.code, 7);
}

}  // namespace
