// The fuzz entry functions (see fuzzEntries.h). Every library exception is
// an accepted outcome of bad input; crashes, hangs, leaks and sanitizer
// reports are not.
#include "fuzzEntries.h"

#include <unistd.h>

#include <thrift/TApplicationException.h>
#include <thrift/TConfiguration.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TVirtualTransport.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "APNotify.h"
#include "ap_types.h"
#include "cmd/recConfig.h"
#include "common/base64.h"
#include "common/jsonAdapter.h"
#include "core/apiCom.h"
#include "dbMgr/dbUtils.h"
#include "logic/fileDescription.h"
#include "net/apNotifyClientHandler.h"
#include "net/limitedProtocol.h"
#include "net/preLoginwithJson.h"
#include "net/transport/sdkHttpClient.h"

namespace imfuzz {

namespace ap = com::yox::im::ap;
using apache::thrift::TException;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TVirtualTransport;

namespace {

// The body of one reply, read as the HTTP client reads one: the bytes left
// in the message count down from the body's length when the length is known
// (as the HTTP client always knows it), else from the largest message.
class replyBody : public TVirtualTransport<replyBody> {
 public:
  // The buffer only observes the bytes and keeps no copy, so the input must outlive this object.
  // The const_cast merely satisfies TMemoryBuffer's constructor, since write() never reaches the
  // buffer.
  replyBody(const uint8_t* data, size_t size, bool lengthKnown)
      : m_buffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(size)) {
    setConfiguration(std::make_shared<apache::thrift::TConfiguration>(
        imsdk::sdkHttpClient::kMaxMessageBytes));
    // Setting a configuration does not touch the running counters, so this full reset is what
    // makes the new maximum take effect. It has to come before the known size is set, which may
    // shrink the limit but not raise it.
    resetConsumedMessageSize();
    if (lengthKnown) updateKnownMessageSize(static_cast<long>(size));
  }
  bool isOpen() const override { return true; }
  uint32_t read(uint8_t* buf, uint32_t len) {
    const uint32_t got = m_buffer.read(buf, len);
    // Counting after the read charges the bytes really delivered, not those asked for; Thrift
    // throws once the count passes what remains of the message.
    countConsumedMessageBytes(got);
    return got;
  }
  void write(const uint8_t*, uint32_t) {}

 private:
  TMemoryBuffer m_buffer;
};

// The returned protocol shares ownership of the transport, but the transport still points into
// data, so the protocol must not be used after the input is gone.
std::shared_ptr<apache::thrift::protocol::TProtocol> protocolOver(const uint8_t* data,
                                                                  size_t size,
                                                                  bool lengthKnown) {
  return imsdk::limitedProtocolFactory::make(
      std::make_shared<replyBody>(data, size, lengthKnown));
}

// Each instantiation is a plain function with the same signature, which lets unrelated result
// types share one table. The parsed result is dropped, and parse exceptions pass through to the
// caller.
template <class Result>
void readAs(apache::thrift::protocol::TProtocol* protocol) {
  Result result;
  result.read(protocol);
}

// A refused login's result, its text decoded as the captcha image.
void readCaptcha(apache::thrift::protocol::TProtocol* protocol) {
  ap::LoginResult result;
  result.read(protocol);
  std::string image;
  imsdk::base64_decodeAll(result.what, image);
}

using reader = void (*)(apache::thrift::protocol::TProtocol*);

// The replies with the largest and most nested structures.
const reader kReplies[] = {
    readAs<ap::CommonDataResult>,
    readAs<ap::CommonListResult>,
    readAs<ap::CommonMapResult>,
    readAs<ap::GetBuddyResult>,
    readAs<ap::GroupMembersResult>,
    readAs<ap::GetGroupResult>,
    readAs<ap::MessageStorageResult>,
    readAs<ap::GetMyselfResult>,
    readAs<ap::Timestamp>,
    readAs<ap::SearchResult>,
    readAs<ap::HiddenPWDResult>,
    readAs<ap::BuddyVerifyBoxResult>,
    readAs<ap::GetAppInfoResult>,
    readAs<ap::GroupFileQueryResult>,
    readAs<ap::GetOrgUserResult>,
    readAs<ap::SendMessageResult>,
    readCaptcha,
};

// What the peer sent, then nothing more; what is written goes nowhere.
class peerBytes : public TVirtualTransport<peerBytes> {
 public:
  peerBytes(const uint8_t* data, size_t size)
      : m_buffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(size)) {}
  bool isOpen() const override { return true; }
  // The base transport's close() throws, so this empty override lets a client that closes its peer
  // finish normally.
  void close() override {}
  uint32_t read(uint8_t* buf, uint32_t len) { return m_buffer.read(buf, len); }
  void write(const uint8_t*, uint32_t) {}

 private:
  TMemoryBuffer m_buffer;
};

// A folder of this process for the files of one input.
std::string scratch(const char* name) {
  // Made on the first call and shared by all later ones. File names inside it are fixed, so two
  // inputs must not run at the same time in one process; each entry removes its own files when
  // done.
  static const std::string dir = [] {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/imfuzz.XXXXXX";
    const char* made = mkdtemp(tmpl);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return dir + "/" + name;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

// The first byte steers the run and the rest is the reply body. Its low seven bits, modulo the
// table's length, pick the reader, and its top bit leaves the length unknown. With the 17 readers
// listed, 0x92 gives 18 % 17 = 1, a CommonListResult of unknown length. Adding or reordering
// readers changes what saved inputs exercise.
void serviceReply(const uint8_t* data, size_t size) {
  if (size == 0) return;
  reader read = kReplies[(data[0] & 0x7f) % (sizeof(kReplies) / sizeof(kReplies[0]))];
  const bool chunked = (data[0] & 0x80) != 0;
  auto protocol = protocolOver(data + 1, size - 1, !chunked);
  try {
    read(protocol.get());
  } catch (const TException&) {
  }
}

void httpReply(const uint8_t* data, size_t size) {
  auto http = std::make_shared<imsdk::sdkHttpClient>(std::make_shared<peerBytes>(data, size),
                                                     "h", "/");
  auto protocol = imsdk::limitedProtocolFactory::make(http);
  try {
    std::string name;
    apache::thrift::protocol::TMessageType type;
    int32_t seqid = 0;
    protocol->readMessageBegin(name, type, seqid);
    // Skipping a struct walks whatever fields the bytes declare, nested ones included, without
    // needing a result type to match the name just read.
    protocol->skip(apache::thrift::protocol::T_STRUCT);
    protocol->readMessageEnd();
    http->close();
  } catch (const TException&) {
  }
}

// The input is a whole call: the processor reads the method name from it and dispatches to the
// engine's handler. Anything it writes back lands in a memory buffer that is thrown away.
void notifyCall(const uint8_t* data, size_t size) {
  auto handler = std::make_shared<ap::apNotifyClientHandler>();
  ap::APNotifyProcessor processor(handler);
  auto in = protocolOver(data, size, true);
  auto out = imsdk::limitedProtocolFactory::make(std::make_shared<TMemoryBuffer>());
  try {
    processor.process(in, out, nullptr);
  } catch (const TException&) {
  }
}

// There is no try block here, so an exception leaving the parser counts as a finding. The explicit
// size keeps zero bytes inside the text.
void preLoginReply(const uint8_t* data, size_t size) {
  st_preJsonResult result;
  imsdk::parse_json(std::string(reinterpret_cast<const char*>(data), size), result);
}

void jsonText(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  std::string text;
  // The engine's own reader of file descriptions.
  imsdk::send_file_ending(json, text);
  imsdk::jsonReader reader;
  if (!reader.parse(json)) return;
  int64 number = 0;
  reader.getString("name", text);
  reader.getInt64("size", number);
  for (const imsdk::jsonReader& item : reader.getArray("")) item.getString("name", text);
}

// Input layout: four bytes in host order give the database's length, then come the database and
// its rollback journal. Of 104 bytes, a prefix of 60 gives a 60-byte database and a 40-byte
// journal; a prefix of 500 is cut to 100 and leaves no journal.
void encryptedOpen(const uint8_t* data, size_t size) {
  if (size < 4) return;
  uint32_t fileBytes = 0;
  std::memcpy(&fileBytes, data, 4);
  data += 4;
  size -= 4;
  if (fileBytes > size) fileBytes = static_cast<uint32_t>(size);
  const std::string path = scratch("fuzz.db");
  const std::string journal = path + "-journal";
  writeFile(path, data, fileBytes);
  // SQLite looks for a journal under this name beside the database and may roll it back on
  // opening, so one left by an earlier input would make the result depend on more than this input.
  std::remove(journal.c_str());
  if (size > fileBytes) writeFile(journal, data + fileBytes, size - fileBytes);
  {
    // The inner scope destroys the readers, then the connection, before the files are removed
    // below.
    imsdk::dbUtils db;
    if (db.open(path.c_str(), "fuzz-key")) {
      imsdk::dbDataReader check = db.excuteQuery("PRAGMA quick_check");
      // Stepping through the rows is what makes SQLite walk the damaged pages; the values
      // themselves do not matter.
      while (check.read()) {
      }
      imsdk::dbDataReader tables = db.excuteQuery("SELECT name, sql FROM sqlite_master");
      while (tables.read()) {
      }
    }
  }
  std::remove(journal.c_str());
  std::remove(path.c_str());
}

// Feeds the same encrypted bytes to both decryptors, file to file and file to memory. Results are
// ignored, since refusing the input is as acceptable as decrypting it.
void decryptFile(const uint8_t* data, size_t size) {
  const std::string in = scratch("fuzz.enc");
  const std::string out = scratch("fuzz.dec");
  writeFile(in, data, size);
  imsdk::apiCom_decryptFile("fuzz-key", in.c_str(), out.c_str());
  // Room for about half the input, so that both a plain text that fits and
  // one that does not are reached.
  std::vector<char> dest(size / 2);
  // Tells the decryptor the room in dest; inputs of zero or one byte give a capacity of 0.
  long long len = static_cast<long long>(dest.size());
  imsdk::apiCom_decryptFileToMemory("fuzz-key", in.c_str(), dest.data(), len);
  std::remove(in.c_str());
  std::remove(out.c_str());
}

// Built on first use and alive until the process exits, so callers may keep the reference. A new
// entry function can be found by name here only once it has a row.
const std::vector<target>& targets() {
  static const std::vector<target> all = {
      {"serviceReply", serviceReply}, {"httpReply", httpReply},
      {"notifyCall", notifyCall},     {"preLoginReply", preLoginReply},
      {"jsonText", jsonText},         {"encryptedOpen", encryptedOpen},
      {"decryptFile", decryptFile},
  };
  return all;
}

}  // namespace imfuzz
