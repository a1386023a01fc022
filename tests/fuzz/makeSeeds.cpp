// Writes the fuzz targets' seed corpora (tests/fuzz/seeds/<target>/): valid
// inputs of each kind, from which the fuzzer mutates. Run once, by hand,
// when a target or the wire format changes:
//   build/tests/fuzz/fuzz_make_seeds tests/fuzz/seeds
#include <sys/stat.h>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "APNotify.h"
#include "ap_types.h"
#include "common/CAES.h"
#include "dbMgr/dbUtils.h"

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

namespace {

// Set once by main before the writers run; save builds each seed's path from it.
std::string g_root;

// Makes the target's folder when it is not there yet; mkdir's failure on a folder that already
// exists is ignored, so several seeds can share one target. Opening with trunc makes a second run
// replace the seed of the same name.
void save(const std::string& target, const std::string& name, const std::string& bytes) {
  std::string dir = g_root + "/" + target;
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads through stream buffer iterators, so zero bytes and line ends come through unchanged. A
// file that can't be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of value written with the binary protocol.
template <class T>
std::string wire(const T& value) {
  // The protocol writes into the shared memory buffer. The result is the bare structure, with no
  // message name or type around it.
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  value.write(&protocol);
  return buffer->getBufferAsString();
}

// The __set_ calls also raise the __isset flags, without which Thrift leaves an optional field out
// of the written bytes.
svc::TinyUserBean user(int64_t id, const std::string& name) {
  svc::TinyUserBean u;
  u.__set_userID(id);
  u.__set_name(name);
  u.__set_page(1);
  u.__set_remark("remark");
  u.__set_phoneNums({"100200"});
  return u;
}

void serviceReplies() {
  ap::CommonDataResult common;
  common.__set_code(0);
  common.__set_what("ok");
  common.__set_value_str("text");
  save("serviceReply", "common", std::string(1, '\0') + wire(common));

  ap::GetBuddyResult buddies;
  buddies.__set_code(0);
  // The second user's name is itself a JSON text, so the seed also carries a name that a JSON
  // reader can take apart.
  buddies.__set_tub({user(2001, "alice"), user(2002, "{\"name\":\"app\"}")});
  std::string page = wire(buddies);
  save("serviceReply", "buddies", std::string(1, '\3') + page);
  // The same page announcing 2^31 - 1 entries.
  const std::string two("\x0c\x00\x00\x00\x02", 5);
  // A Thrift binary list starts with its element type (0x0c, a structure) and a four-byte
  // big-endian count, so the pattern is the head of the two-user list. If it is not found, neither
  // derived seed is written.
  size_t at = page.find(two);
  if (at != std::string::npos) {
    // Copied before page is changed, so both variants start from the valid bytes. The replacement
    // is as long as the pattern, which keeps the offset good for the second one.
    std::string chunked = page;
    page.replace(at, two.size(), std::string("\x0c\x7f\xff\xff\xff", 5));
    save("serviceReply", "hugeList", std::string(1, '\3') + page);
    // A body of unknown length announcing 90,000 entries: within the limits
    // until the entries run out.
    chunked.replace(at, two.size(), std::string("\x0c\x00\x01\x5f\x90", 5));
    // 0x00015f90 is 90,000. The leading byte 0x83 is 0x80 | 3: the same result structure as the
    // seeds above, with the high bit for a body of unknown length.
    save("serviceReply", "chunkedList", std::string(1, '\x83') + chunked);
  }

  ap::GroupMembersResult members;
  svc::TinyGroupMemberInfo member;
  member.__set_userID(2001);
  member.__set_userName("alice");
  members.__set_members({member});
  svc::SmallUserBean small;
  small.__set_userID(2001);
  small.__set_name("alice");
  members.__set_users({small});
  save("serviceReply", "members", std::string(1, '\4') + wire(members));

  ap::MessageStorageResult messages;
  svc::MessageStorageBean message;
  message.__set_messageID(77);
  message.__set_sendUserID(2001);
  message.__set_receTargetID(100001);
  message.__set_message("hello");
  svc::Messages list;
  list.__set_messageList({message});
  messages.__set_msgs(list);
  save("serviceReply", "messages", std::string(1, '\6') + wire(messages));
}

// A refused login whose captcha text holds a zero byte.
void captchaReply() {
  ap::LoginResult refused;
  refused.__set_code(1102);
  // The explicit length 5 keeps the zero byte, which a plain literal would drop. The text is 3,005
  // bytes long, but code that takes it as a C string sees only the first 4.
  refused.__set_what(std::string("YWJj\0", 5) + std::string(3000, 'A'));
  save("serviceReply", "captchaWithZeroByte", std::string(1, '\x10') + wire(refused));
}

// Whole HTTP replies around one getServerTime reply message.
void httpReplies() {
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  ap::CommonDataResult common;
  common.__set_code(0);
  common.__set_what("ok");
  // Writes by hand what a Thrift server sends for a returned structure: a reply message holding a
  // result structure whose field 0 is the return value.
  protocol.writeMessageBegin("getServerTime", apache::thrift::protocol::T_REPLY, 1);
  protocol.writeStructBegin("result");
  protocol.writeFieldBegin("success", apache::thrift::protocol::T_STRUCT, 0);
  common.write(&protocol);
  protocol.writeFieldEnd();
  // The binary protocol marks a structure's end only by this stop byte; writeStructEnd adds
  // nothing. The body therefore ends in two stop bytes, the one of common and this one, which the
  // list seed below relies on.
  protocol.writeFieldStop();
  protocol.writeStructEnd();
  protocol.writeMessageEnd();
  const std::string body = buffer->getBufferAsString();
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  // Frames one HTTP chunk: the size in hexadecimal, a line end, the bytes, a line end. A chunk of
  // 26 bytes starts with "1a".
  auto chunk = [](const std::string& bytes) {
    char size[16];
    std::snprintf(size, sizeof(size), "%zx", bytes.size());
    return std::string(size) + "\r\n" + bytes + "\r\n";
  };
  // Cutting the body in the middle makes the reader join two chunks to get one message; for an odd
  // size the second chunk is one byte longer.
  const size_t half = body.size() / 2;
  save("httpReply", "contentLength",
       ok + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  save("httpReply", "continueFirst",
       "HTTP/1.1 100 Continue\r\n\r\n" + ok +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  save("httpReply", "chunks",
       chunked + chunk(body.substr(0, half)) + chunk(body.substr(half)) +
           "0\r\nX-Trailer: 1\r\n\r\n");
  // The chunk announces 0xFFFFFFF0 bytes, but only the short body follows.
  save("httpReply", "hugeChunk", chunked + "FFFFFFF0\r\n" + body);
  save("httpReply", "longHeaderLine", ok + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n");
  // A short body announcing a list of 90,000 structures.
  std::string list = body.substr(0, body.size() - 2);
  // Dropping the last two bytes removes both stop bytes, so the reader is still inside common when
  // it meets the added field: type 0x0f (list), field id 3, element type 0x0c and the count
  // 0x00015f90, which is 90,000. No element follows.
  list += std::string("\x0f\x00\x03\x0c\x00\x01\x5f\x90", 8);
  save("httpReply", "shortChunkAnnouncingAList", chunked + chunk(list) + "0\r\n\r\n");
}

// Only the send_ halves of the generated client are used: each writes its call into the memory
// buffer, and no reply is waited for.
void notifyCalls() {
  auto buffer = std::make_shared<TMemoryBuffer>();
  auto protocol = std::make_shared<TBinaryProtocol>(buffer);
  ap::APNotifyClient client(protocol);
  svc::MessageStorageBean message;
  message.__set_messageID(78);
  message.__set_message("pushed");
  client.send_notifySendMessage(5, message);
  save("notifyCall", "message", buffer->getBufferAsString());
  // Without the reset the next seed would start with the bytes of the call before it.
  buffer->resetBuffer();
  ap::PresentBean present;
  present.__set_userID(2001);
  client.send_notifyPresent(6, present);
  save("notifyCall", "present", buffer->getBufferAsString());
  buffer->resetBuffer();
  client.send_notifyError(7, 1101);
  save("notifyCall", "error", buffer->getBufferAsString());
}

void texts() {
  // Numbers come both as strings (LoginPort) and as plain numbers (PushPort), so the seed covers
  // both forms.
  save("preLoginReply", "perlogin",
       "{\"ResType\":\"Perlogin\",\"err\":false,\"Logintype\":true,\"ImageHost\":"
       "\"http://127.0.0.1:1\",\"Serverhost\":{\"ServerName\":\"127.0.0.1\",\"LoginPort\":"
       "\"2\",\"PushPort\":3},\"Registrable\":\"1\"}");
  save("preLoginReply", "forceUp",
       "{\"ResType\":\"ForceUp\",\"err\":false,\"VersionName\":\"9.9.9\",\"Files\":"
       "[{\"Name\":\"u.pkg\",\"Size\":\"1024\",\"Url\":\"http://127.0.0.1:1/u\"}]}");
  save("preLoginReply", "maintenance", "{\"ResType\":\"Maintenance\",\"err\":true}");
  save("jsonText", "fileDescription",
       "{\"name\":\"report \\\"q\\\".pdf\",\"size\":1024,\"md5\":\"0123456789abcdef\"}");
  save("jsonText", "appInfo", "{\"name\":\"Tasks\",\"name_en\":\"Tasks\"}");
  save("jsonText", "list", "[{\"name\":\"a\"},{\"name\":\"b\",\"x\":[1,2,{}]}]");
}

// An encrypted database and the hot journal of a transaction that had
// written pages when its process stopped.
void encryptedFiles() {
  // mkdtemp writes the folder's final name over the X's, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/imseeds.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return;
  std::string dir = tmpl;
  std::string path = dir + "/seed.db";
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
  imsdk::dbUtils db;
  if (!db.open(path.c_str(), "fuzz-key")) return;
  db.excuteNonQuery("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
  db.excuteNonQuery("INSERT INTO t (v) VALUES ('one'), ('two')");
  std::string file = readFile(path);
  // With a cache of one page SQLite has to write changed pages to the file before the transaction
  // ends, after saving their old content in the journal. With a roomy cache the changes could stay
  // in memory and the two files would show nothing of them.
  db.excuteNonQuery("PRAGMA cache_size = 1");
  db.beginTransaction();
  // Each value is 200 random bytes as 400 hex digits, so the rows hold 20,000 characters, far more
  // than the one-page cache keeps.
  for (int i = 0; i < 50; i++)
    db.excuteNonQuery("INSERT INTO t (v) VALUES (hex(randomblob(200)))");
  // Both files have to be read while the transaction is open: the rollback puts the old pages back
  // and ends the journal's use.
  std::string hotFile = readFile(path);
  std::string journal = readFile(path + "-journal");
  db.rollbackTransaction();
  db.close();
  auto framed = [](const std::string& f, const std::string& j) {
    uint32_t n = static_cast<uint32_t>(f.size());
    std::string head(4, '\0');
    std::memcpy(&head[0], &n, 4);
    return head + f + j;
  };
  // With an empty journal the input is just the four length bytes and the database.
  save("encryptedOpen", "plain", framed(file, ""));
  save("encryptedOpen", "hotJournal", framed(hotFile, journal));

  std::string clear = dir + "/clear.txt";
  std::string sealed = dir + "/sealed.enc";
  // The temporary stream is closed at the end of this statement, so the text is on disk before it
  // is encrypted below.
  std::ofstream(clear, std::ios::binary)
      << "a file sent encrypted, long enough for two blocks";
  char err[256] = {0};
  imsdk::CAES aes;
  if (aes.File_Aes_Go(true, "fuzz-key", clear.c_str(), sealed.c_str(), err) == 0)
    save("decryptFile", "sealed", readFile(sealed));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  // mkdir makes a single level, so the seed folder has to exist before save adds the target
  // folders; its own parent must already be there.
  mkdir(g_root.c_str(), 0755);
  serviceReplies();
  captchaReply();
  httpReplies();
  notifyCalls();
  texts();
  encryptedFiles();
  return 0;
}
