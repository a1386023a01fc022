// The older core's own record layouts: the fields its records lack, the
// order of the message's source id, their dumps and copies, the file rows
// without a digest, the sub-server entries without name and picture, the
// extended-field query without a flag and the file cipher's failure texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/recConfig.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "common/CAES.h"
#include "core/IClientMgr.h"
#include "core/torvane.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"
#include "featureFixture.h"
#include "legacy/dumpLine.h"
#include "logic/DataMgr.h"
#include "logic/logicConfig.h"
#include "userLogic/userLogic.h"

namespace imsdk {
namespace {

using olderdump::kEq;
using olderdump::line;

// ---- which fields a record declares -------------------------------------------

#define OLDER_HAS(member)                   \
  template <class T, class = void>          \
  struct has_##member : std::false_type {}; \
  template <class T>                        \
  struct has_##member<T, std::void_t<decltype(&T::member)>> : std::true_type {};

// One trait per field name, usable on any record. When T has no such member, &T::member fails to
// substitute and the primary template's false_type is left, so asking about an absent field
// compiles and yields false. has_bisP2P, for example, serves both req_recvFiles and
// st_recvFileParam below.
OLDER_HAS(noStore)
OLDER_HAS(bisP2P)
OLDER_HAS(isP2P)
OLDER_HAS(isSet_dicKey)
OLDER_HAS(dicKey)
OLDER_HAS(sourceID)
OLDER_HAS(lastAtMsgID)
OLDER_HAS(msgProp)
OLDER_HAS(taskID)
OLDER_HAS(targetID)
OLDER_HAS(name)
OLDER_HAS(avatar)
OLDER_HAS(md5)
OLDER_HAS(secretKey)
#undef OLDER_HAS

struct fieldRow {
  // Only a label for the failure text. Nothing ties it to the trait in the same row, so change
  // both together.
  const char* field;
  bool declared;
  bool expected;
};

// The rows expected to be true also keep the traits honest: has_sourceID must say true for
// req_sendMessage and st_msgBean and false for st_reContact, which a trait stuck at one answer
// could not do.
TEST(olderRecordFields, PresentAndAbsent) {
  const fieldRow rows[] = {
      {"req_sendMessage::noStore", has_noStore<req_sendMessage>::value, false},
      {"req_sendMessage::sourceID", has_sourceID<req_sendMessage>::value, true},
      {"req_recvFiles::bisP2P", has_bisP2P<req_recvFiles>::value, false},
      {"req_recvImg::isP2P", has_isP2P<req_recvImg>::value, false},
      {"req_queryExtendedField::isSet_dicKey", has_isSet_dicKey<req_queryExtendedField>::value,
       false},
      {"req_queryExtendedField::dicKey", has_dicKey<req_queryExtendedField>::value, true},
      {"st_reContact::sourceID", has_sourceID<st_reContact>::value, false},
      {"st_reContact::lastAtMsgID", has_lastAtMsgID<st_reContact>::value, false},
      {"st_reContact::msgProp", has_msgProp<st_reContact>::value, true},
      {"st_recvFileParam::taskID", has_taskID<st_recvFileParam>::value, false},
      {"st_recvFileParam::bisP2P", has_bisP2P<st_recvFileParam>::value, false},
      {"st_sendFileinfo::targetID", has_targetID<st_sendFileinfo>::value, false},
      {"st_sendFilesParam::isP2P", has_isP2P<st_sendFilesParam>::value, false},
      {"st_sendFilesParam::targetID", has_targetID<st_sendFilesParam>::value, true},
      {"st_subSrv::name", has_name<st_subSrv>::value, false},
      {"st_subSrv::avatar", has_avatar<st_subSrv>::value, false},
      {"st_msgBean::sourceID", has_sourceID<st_msgBean>::value, true},
      {"st_dbFileInfoBean::md5", has_md5<st_dbFileInfoBean>::value, false},
      {"st_dbFileInfoBean::secretKey", has_secretKey<st_dbFileInfoBean>::value, true},
  };
  for (const fieldRow& r : rows) EXPECT_EQ(r.expected, r.declared) << r.field;
}

// Byte offset of a member inside its record.
template <class R, class M>
size_t offsetIn(const R& record, const M& member) {
  // Both addresses are taken as char pointers, so the difference counts bytes. The member must
  // belong to the very record passed; a member of another object gives a meaningless number.
  return static_cast<size_t>(reinterpret_cast<const char*>(&member) -
                             reinterpret_cast<const char*>(&record));
}

// Order is checked pairwise, relatedMsgID, then sourceID, then localID. The size check then
// demands that the record end on the last byte of localID, so neither a later member nor tail
// padding would pass.
TEST(olderRecordFields, MessageDeclaresTheSourceBeforeTheLocalNumber) {
  st_msgBean m;
  EXPECT_LT(offsetIn(m, m.relatedMsgID), offsetIn(m, m.sourceID));
  EXPECT_LT(offsetIn(m, m.sourceID), offsetIn(m, m.localID));
  // localID is the last member.
  EXPECT_EQ(sizeof(st_msgBean), offsetIn(m, m.localID) + sizeof(m.localID));
}

// Where a member of the newer build is missing, its neighbours meet: the
// record ends at the last member before it, or the next member follows at
// once.
struct adjacencyRow {
  const char* what;
  // Offset just past the last byte of the earlier member, its own offset plus its size.
  size_t end;
  // Offset of the member that must follow, or the size of the whole record when nothing may
  // follow.
  size_t next;
};

// The comparison is exact to the byte: a member of 32 bytes at offset 40 has end 72, so next must
// be 72 too. Padding in the gap would fail a row just as an extra member would.
TEST(olderRecordFields, NeighboursOfTheMissingFieldsMeet) {
  // These records exist only to lend their addresses; no row reads a value from them.
  st_reContact rc;
  st_subSrv srv;
  st_recvFileParam down;
  st_sendFileinfo file;
  st_sendFilesParam up;
  st_dbFileInfoBean row;
  req_recvFiles recvFiles;
  req_recvImg recvImg;
  const adjacencyRow rows[] = {
      {"st_reContact ends with msgProp", offsetIn(rc, rc.msgProp) + sizeof(rc.msgProp),
       sizeof(st_reContact)},
      {"st_subSrv ends with userid", offsetIn(srv, srv.userid) + sizeof(srv.userid),
       sizeof(st_subSrv)},
      {"st_recvFileParam: localPath follows sign",
       offsetIn(down, down.sign) + sizeof(down.sign), offsetIn(down, down.localPath)},
      {"st_recvFileParam: the transfer's command follows remotePath",
       offsetIn(down, down.remotePath) + sizeof(down.remotePath),
       offsetIn(down, down.hostCmd)},
      {"st_sendFileinfo: localPath follows fileSign",
       offsetIn(file, file.fileSign) + sizeof(file.fileSign), offsetIn(file, file.localPath)},
      {"st_sendFilesParam: _vt follows targetID",
       offsetIn(up, up.targetID) + sizeof(up.targetID), offsetIn(up, up._vt)},
      {"st_dbFileInfoBean ends with secretKey",
       offsetIn(row, row.secretKey) + sizeof(row.secretKey), sizeof(st_dbFileInfoBean)},
      {"req_recvFiles ends with fileName",
       offsetIn(recvFiles, recvFiles.fileName) + sizeof(recvFiles.fileName),
       sizeof(req_recvFiles)},
      {"req_recvImg ends with rPath", offsetIn(recvImg, recvImg.rPath) + sizeof(recvImg.rPath),
       sizeof(req_recvImg)},
  };
  for (const adjacencyRow& r : rows) EXPECT_EQ(r.next, r.end) << r.what;
}

// ---- dumps and copies -----------------------------------------------------------

st_msgBean message() {
  // The values differ from each other so that swapped fields show up in a dump. The order of
  // assignment here is not the order of declaration and has no effect on the dump.
  st_msgBean m;
  m.sendUserID = 1;
  m.targetID = 2;
  m.message = "hello";
  m.relatedMsgID = 8;
  m.localID = 9;
  m.sourceID = "src";
  return m;
}

st_reContact contact() {
  st_reContact rc;
  rc.targetID = 5;
  rc.lastMsgid = 6;
  rc.lastMsg = "last";
  rc.whereFrom = "where";
  // Set although the contact's dump leaves it out: the dump test needs a value that could have
  // leaked, and the copy test needs one that could have been lost.
  rc.msgProp = "prop";
  return rc;
}

TEST(olderRecordDumps, MessageDumpsTheSourceBeforeTheLocalNumber) {
  std::string dump = message().output_parameter();
  std::string tail = line("st_msgBean::relatedMsgID", "8") +
                     line("st_msgBean::sourceID", "src") + line("st_msgBean::localID", "9");
  // Must stop the test on failure: with a shorter dump the subtraction below would wrap around and
  // substr would throw. Comparing the end of the dump also proves that no line follows localID.
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(tail, dump.substr(dump.size() - tail.size()));
}

// msgProp is a declared member and filled in by contact(), yet the dump must end with whereFrom
// and never mention it. Layout and dump therefore have to be kept apart when either changes.
TEST(olderRecordDumps, ContactDumpEndsWithItsOrigin) {
  std::string dump = contact().output_parameter();
  std::string tail =
      line("st_reContact::lastMsg", "last") + line("st_reContact::whereFrom", "where");
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(tail, dump.substr(dump.size() - tail.size()));
  // Bare names are searched in the whole dump, so the values set in contact() must not contain any
  // of them.
  for (const char* absent : {"sourceID", "lastAtMsgID", "msgProp"})
    EXPECT_EQ(std::string::npos, dump.find(absent)) << absent;
}

TEST(olderRecordDumps, SendRequestHasNoStoreLine) {
  req_sendMessage r;
  // The character '1', not the number: the expected line shows "1", so the dump writes this field
  // as a character and not as its code 49.
  r.isBurn = '1';
  r.messageType = 5;
  std::string dump = r.output_parameter();
  // Both lines are joined into one search string, which also proves that messageType comes
  // directly after isBurn with nothing between them.
  EXPECT_NE(std::string::npos, dump.find(line("req_sendMessage::isBurn", "1") +
                                         line("req_sendMessage::messageType", "5")));
  EXPECT_EQ(std::string::npos, dump.find("noStore"));
}

// init() is a partial reset. It clears the user, the burn mark and the related users but leaves
// the message text, so code that reuses a request must replace the text itself.
TEST(olderRecordDumps, SendRequestResetStillClearsItsFields) {
  req_sendMessage r;
  r.userID = 3;
  r.isBurn = 1;
  r.relatedUsers = {1, 2};
  r.message = "kept";
  r.init();
  EXPECT_EQ(0, r.userID);
  EXPECT_EQ(0, r.isBurn);
  EXPECT_TRUE(r.relatedUsers.empty());
  EXPECT_EQ("kept", r.message);
}

// Copies through the record table keep every field of the older records.
TEST(olderRecordDumps, CopiesOfMessageAndContactResponses) {
  resp_msgBean msg;
  // The answer's own localID is 4 while the message inside carries 9, so a copy that mixed up the
  // two would be noticed.
  msg.localID = 4;
  msg.msg = message();
  void* copy = g_cmdData_func(logic_cmd_msgStore, false);
  ASSERT_TRUE(g_cmdData_copy(logic_cmd_msgStore, copy, &msg, false));
  // The table hands records out as void*, so the way back goes through _sdkcmd_base to the
  // concrete type. It holds only while logic_cmd_msgStore with false makes a resp_msgBean.
  auto* gotMsg = static_cast<resp_msgBean*>(static_cast<_sdkcmd_base*>(copy));
  EXPECT_EQ("src", gotMsg->msg.sourceID);
  EXPECT_EQ(9, gotMsg->msg.localID);
  EXPECT_EQ(msg.output_parameter(), gotMsg->output_parameter());
  // Freed through the table with the same command and flag that created it; gotMsg points into the
  // same record and must not be used afterwards.
  g_cmdData_free(logic_cmd_msgStore, copy, false);

  resp_reContactList list;
  list.flag = 5;
  list._vt = {contact(), contact()};
  // The first entry keeps targetID 5 and the second gets 7, so a copy that repeated one entry
  // would fail.
  list._vt[1].targetID = 7;
  resp_reContactList target;
  EXPECT_EQ(1, target.copyfrom(&list));
  ASSERT_EQ(2u, target._vt.size());
  EXPECT_EQ(7, target._vt[1].targetID);
  // Checked directly because the dump omits msgProp: the comparison of dumps below could not tell
  // that it was lost.
  EXPECT_EQ("prop", target._vt[0].msgProp);
  EXPECT_EQ(list.output_parameter(), target.output_parameter());
}

// ---- file rows without a digest -------------------------------------------------

class olderFileRows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.open(dir.file("user.db").c_str(), "key")); }

  std::string text(const std::string& sql) {
    dbCommand c(&db, sql.c_str());
    dbDataReader r = c.excuteReader();
    std::string v = "<none>";
    if (r.read()) r.getColumnValue(0, v);
    return v;
  }
  // -1 stands for no row. The "is null" queries answer 0 or 1, so a missing row cannot pass for
  // either.
  int64 number(const std::string& sql) {
    dbCommand c(&db, sql.c_str());
    dbDataReader r = c.excuteReader();
    int64 n = -1;
    if (r.read()) r.getColumnValue(0, n);
    return n;
  }
  static st_dbFileInfoBean file(int64 id, const std::string& name) {
    st_dbFileInfoBean f;
    f.msgID = id;
    f.toID = 50;
    f.name = name;
    f.rpath = "r/" + name;
    f.secretKey = "k";
    return f;
  }

  // Declared before db so that it is destroyed after it: the database object goes first, then the
  // folder holding its file.
  dbtest::TempDir dir;
  dbUtils db;
};

// backupOne holds the digest, for which the older bean has no field. An insert must leave it null,
// and an update must leave a value already there untouched.
TEST_F(olderFileRows, WritesLeaveTheDigestColumnAlone) {
  dbFileInfo store(&db);
  ASSERT_EQ(1, store.insertFileInfos({file(1, "a")}));
  EXPECT_EQ(1, number("select backupOne is null from im_fileInfo where msgID = 1"));
  // A digest another build wrote survives the older build's update.
  ASSERT_TRUE(db.excuteNonQuery("update im_fileInfo set backupOne = 'abc' where msgID = 1"));
  st_dbFileInfoBean changed = file(1, "b");
  // One call covers both cases: msgID 1 exists and is renamed from "a" to "b", msgID 2 is new.
  // That 'abc' survives below shows the existing row is updated in place; replacing the whole row
  // would have cleared it.
  ASSERT_EQ(1, store.setDbFileInfos({changed, file(2, "c")}));
  EXPECT_EQ("b", text("select name from im_fileInfo where msgID = 1"));
  EXPECT_EQ("abc", text("select backupOne from im_fileInfo where msgID = 1"));
  EXPECT_EQ(1, number("select backupOne is null from im_fileInfo where msgID = 2"));
}

TEST_F(olderFileRows, RowsAreFoundByADigestAndReadWithoutIt) {
  dbFileInfo store(&db);
  ASSERT_EQ(1, store.insertFileInfos({file(3, "d")}));
  ASSERT_TRUE(db.excuteNonQuery("update im_fileInfo set backupOne = 'ff' where msgID = 3"));
  st_dbFileInfoBean found;
  std::string digest = "ff";
  // The last argument is the key, here the address of a string with the digest. The row is found
  // by a column that the bean filled from it cannot show.
  EXPECT_TRUE(store.request(eGetData, &found, &digest));
  EXPECT_EQ(3, found.msgID);
  EXPECT_EQ("r/d", found.rpath);
  EXPECT_EQ("k", found.secretKey);
  std::vector<st_dbFileInfoBean> all;
  // The expected result is 0 even though a row is read, unlike the 1 that insertFileInfos gives.
  EXPECT_EQ(0, store.getAllDbFileInfofor028(all));
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ("d", all[0].name);
}

// ---- sub-server entries -----------------------------------------------------------

// The settings file of this process lies under one root folder.
const std::string& settingsRoot() {
  // Function statics, so the folder is made and the root path set once, on the first call, and the
  // folder lasts until the process ends. A test must call this before it touches the settings.
  static dbtest::TempDir dir;
  static std::string root = [] {
    std::string path = dir.path() + "/";
    getClientMgr()->setRootPath(path);
    return path;
  }();
  return root;
}

TEST(olderSubServers, EntriesKeepAddressAndUserOnly) {
  ASSERT_FALSE(settingsRoot().empty());
  logictest::FakeClient client;
  // This user id is the first half of the key under which the stored row is looked up below.
  client.setLocalData(ld_userid, 301LL);
  std::vector<st_subSrv> list(2);
  list[0].addr = "https://a.test";
  list[0].userid = 301;
  list[1].addr = "https://b.test";
  list[1].userid = 302;
  ASSERT_EQ(1, logic_setConfig(&client, cfg_subserverInfo, &list));
  std::vector<st_subSrv> got;
  ASSERT_EQ(1, logic_getConfig(&client, cfg_subserverInfo, &got));
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("https://a.test", got[0].addr);
  EXPECT_EQ(301, got[0].userid);
  EXPECT_EQ("https://b.test", got[1].addr);
  EXPECT_EQ(302, got[1].userid);
  // What is stored names neither a name nor a picture.
  DataStore* settings = DataMgr::getSysConfig(settingsRoot());
  ASSERT_NE(nullptr, settings);
  st_dbSysConfigBean row;
  // User id first, then the configuration number.
  std::vector<int64> key{301, cfg_subserverInfo};
  ASSERT_TRUE(settings->request(eGetData, &row, &key));
  // Finding "addr" proves that the row really holds the entries; without it the two absences below
  // would prove nothing. The quotes limit the search to field names.
  EXPECT_NE(std::string::npos, row.value.find("\"addr\""));
  EXPECT_EQ(std::string::npos, row.value.find("\"name\""));
  EXPECT_EQ(std::string::npos, row.value.find("\"avatar\""));
}

// ---- the extended-field query ------------------------------------------------------

class olderExtendedField : public logictest::featureFixture {
 protected:
  // The base fixture must be set up first, since the store filled here is obtained through it. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    featureFixture::SetUp();
    std::vector<st_enterpriseDictionary> rows(2);
    rows[0].dickey = "dept";
    rows[0].dicValue = "Sales";
    rows[1].dickey = "role";
    rows[1].dicValue = "Lead";
    ASSERT_TRUE(storeOf(eExtendedField, 0)->request(eSetDatas, &rows, nullptr));
  }
  resp_queryExtendedField query(const std::string& key) {
    req_queryExtendedField req;
    req.dicKey = key;
    resp_queryExtendedField resp;
    userLogic(ilogic()).queryExtendedField(&req, &resp);
    return resp;
  }
};

// With no isSet_dicKey in the request, the key's text alone decides: "role" gives one entry, an
// empty key gives both, and an unknown key gives an empty list.
TEST_F(olderExtendedField, AKeyAsksForItsEntryNoKeyForAll) {
  resp_queryExtendedField one = query("role");
  EXPECT_EQ(0, one.code);
  ASSERT_EQ(1u, one.listEnDic.size());
  EXPECT_EQ("Lead", one.listEnDic[0].dicValue);
  EXPECT_EQ(2u, query("").listEnDic.size());
  EXPECT_TRUE(query("none").listEnDic.empty());
}

// ---- the file cipher's failure texts ------------------------------------------------

class olderCipherTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    dbtest::writeFile(dir.file("p"), "plain text");
    // 17 bytes is one more than an AES block of 16, so this file cannot be whole ciphertext.
    dbtest::writeFile(dir.file("c17"), std::string(17, 'x'));
  }
  // Runs File_Aes_Go with a buffer; its text.
  std::string run(bool encrypt, const char* key, const std::string& in, const std::string& out,
                  int* result = nullptr) {
    // Zeroed first, so a call that writes no text comes back as an empty string.
    char err[CAES::kErrTextSize] = {};
    int rc =
        CAES().File_Aes_Go(encrypt, key, dir.file(in).c_str(), dir.file(out).c_str(), err);
    if (result != nullptr) *result = rc;
    return err;
  }

  dbtest::TempDir dir;
};

// The text is prefix followed by a decimal error number.
bool isText(const std::string& text, const std::string& prefix) {
  // At least one character must follow the prefix, and strtol must consume all of it: "aes.init =
  // -1" passes, while "aes.init = " and "aes.init = 5x" do not.
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size())
    return false;
  char* end = nullptr;
  std::strtol(text.c_str() + prefix.size(), &end, 10);
  return *end == '\0';
}

struct cipherRow {
  const char* what;
  bool encrypt;
  // Null for the rows that test a missing key.
  const char* key;
  const char* in;
  const char* out;
  const char* prefix;
};

// Each row breaks one thing and leaves the rest usable, so the text can be traced to its cause.
// The prefixes are matched letter for letter, "wirte" included.
TEST_F(olderCipherTexts, EachFailureLeavesItsText) {
  const char* key = "0123456789abcdef";
  const cipherRow rows[] = {
      {"missing input", true, key, "missing", "o1", "open infile error = "},
      {"no key to encrypt", true, nullptr, "p", "o2", "aes.init = "},
      {"no key to decrypt", false, nullptr, "p", "o3", "decrypt init error = "},
      {"damaged ciphertext", false, key, "c17", "o4", "aes.padDecrypt error = "},
      {"output not creatable", true, key, "p", "no/such/o5", "wirte file error = "},
  };
  for (const cipherRow& r : rows) {
    int rc = 0;
    std::string text = run(r.encrypt, r.key, r.in, r.out, &rc);
    EXPECT_TRUE(isText(text, r.prefix)) << r.what << ": " << text;
    EXPECT_NE(0, rc) << r.what;
  }
}

// ENOENT fits both cases: the input does not exist, and the output's parent folder does not
// either.
TEST_F(olderCipherTexts, FileErrorsCarryTheSystemErrorNumber) {
  int rc = 0;
  EXPECT_EQ("open infile error = " + std::to_string(ENOENT),
            run(true, "k", "missing", "o", &rc));
  EXPECT_EQ(-1, rc);
  EXPECT_EQ("wirte file error = " + std::to_string(ENOENT),
            run(true, "0123456789abcdef", "p", "no/such/o"));
}

TEST_F(olderCipherTexts, SuccessAndBufferlessCallsWriteNothing) {
  // Starts at a value the call is not expected to return, so the 0 below must have come from it.
  int rc = -5;
  EXPECT_EQ("", run(true, "0123456789abcdef", "p", "c", &rc));
  EXPECT_EQ(0, rc);
  // Decrypts the file "c" that the call above wrote, so the order matters. A null text buffer is
  // accepted both here and in the failing call below.
  EXPECT_EQ(0, CAES().File_Aes_Go(false, "0123456789abcdef", dir.file("c").c_str(),
                                  dir.file("d").c_str(), nullptr));
  EXPECT_EQ(-1, CAES().File_Aes_Go(true, "k", dir.file("missing").c_str(),
                                   dir.file("o").c_str(), nullptr));
  char mem[64];
  int64 len = sizeof(mem);
  EXPECT_FALSE(
      CAES().FileMemory_Aes_Go(false, "0123456789abcdef", dir.file("c17").c_str(), mem, len));
}

// The null key comes with a valid length of 16 and the bad length of 17 with a valid key, so each
// call has one cause to fail. Both must return null.
TEST(olderCipherBlocks, MemoryCipherTexts) {
  const unsigned char data[17] = {0};
  char err[CAES::kErrTextSize] = {};
  int64 len = 0;
  EXPECT_EQ(nullptr, CAES().Aes_Go(true, nullptr, data, 16, &len, err));
  EXPECT_TRUE(isText(err, "aes.init = ")) << err;
  // A second buffer, so that the text left by the first failure cannot satisfy the second check.
  char err2[CAES::kErrTextSize] = {};
  EXPECT_EQ(nullptr, CAES().Aes_Go(false, "0123456789abcdef", data, 17, &len, err2));
  EXPECT_TRUE(isText(err2, "aes.padDecrypt error = ")) << err2;
}

}  // namespace
}  // namespace imsdk
