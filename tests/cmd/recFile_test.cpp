// System-message and file records: resets, the kinds, and the dumps that
// differ from the common form (file keys masked).
#include <gtest/gtest.h>

#include "cmd/cmdTable.h"
#include "cmd/recAllFields.h"
#include "cmd/recFile.h"
#include "cmd/recSysMsg.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::checkReset;
using test::L;

using test::kMasked;

// Each row names the record, then the fields its reset clears, then those it keeps, separated by
// spaces. The rows before the base reset have their own init, which leaves localID alone; a record
// that gains or loses its own init has to move between the two groups.
TEST(FileRecords, ResetTable) {
  checkReset<req_sendFiles>("req_sendFiles", "_vt isP2p", "localID targetID encryptKey");
  // The empty first list means that init changes nothing in this record, not even localID.
  checkReset<req_sendImg>("req_sendImg", "",
                          "localID targetID encryptKey thumb_path orgi_path");
  checkReset<req_setSysMsgReaded>("req_setSysMsgReaded", "msgIDs", "localID type");
  checkReset<resp_getSysMsgList>("resp_getSysMsgList", "sysMsgVt", "localID code type");
  checkReset<resp_getFileList>("resp_getFileList", "_vt", "localID code");
  checkReset<req_delGroupFiles>("req_delGroupFiles", "_vt", "localID");
  checkReset<req_getFileInfos>("req_getFileInfos", "fileMsgIds", "localID");
  checkReset<resp_getFileInfos>("resp_getFileInfos", "fileInfos", "localID code");
  // The base reset.
  checkReset<req_getSysMsgList>("req_getSysMsgList", "localID",
                                "type msgBeginID msgOffset offsetFlag");
  checkReset<req_recvFiles>("req_recvFiles", "localID",
                            "msgID targetID encryptKey localPath remotePath "
                            "fromID fileName bisP2P");
  checkReset<req_recvImg>("req_recvImg", "localID", "targetID msgID imgName rPath isP2P");
  checkReset<req_getFileList>("req_getFileList", "localID",
                              "targetID msgBeginID msgOffset offsetFlag");
  checkReset<req_downloadFile>("req_downloadFile", "localID", "localPath remotePath");
  checkReset<req_cancleExec>("req_cancleExec", "localID", "cmdLocalID cmdType");
  // In responses the base reset also clears code. Their lists, paths and texts stay, so a reused
  // record still shows the previous transfer.
  checkReset<resp_SysMsg>("resp_SysMsg", "localID code",
                          "msgID userID groupID msgType time isResponse "
                          "isRead opType subType name groupName portraitUrl "
                          "addInfo");
  checkReset<resp_sendFiles>("resp_sendFiles", "localID code", "targetID jsonVt");
  checkReset<resp_recvFiles>("resp_recvFiles", "localID code", "targetID localPath");
  checkReset<resp_sendImg>("resp_sendImg", "localID code", "targetID thumb_Json orgi_json");
  checkReset<resp_recvImg>("resp_recvImg", "localID code", "targetID imgName");
  checkReset<resp_Progress>("resp_Progress", "localID code", "extra_req progess info");
}

// The numbers are pinned because the fields carry them as plain integers: a group request with an
// invitation is msgType 3 and subType 1. The two sets overlap, since 1 is also sys_buddyReq, so a
// value means something only together with its field.
TEST(FileRecords, SystemMessageKinds) {
  EXPECT_EQ(sys_buddyReq, 1);
  EXPECT_EQ(sys_buddyresp, 2);
  EXPECT_EQ(sys_groupreq, 3);
  EXPECT_EQ(sys_groupresp, 4);
  EXPECT_EQ(groupReq_subtype_invite, 1);
  EXPECT_EQ(groupReq_subtype_verify, 2);
}

// Builds the expected text of one file entry by hand, without calling the record's own dump, so a
// change in that dump can't alter both sides at once.
std::string sendFileDump(int sign, const std::string& path) {
  return L("st_sendFile::fileSign", std::to_string(sign)) + L("st_sendFile::localPath", path);
}

// Files by position without a count line, key masked, no isP2p line.
TEST(FileRecords, SendFilesDumpHasNoCountLine) {
  req_sendFiles r;
  r.localID = 1;
  r.targetID = 2;
  r.encryptKey = "0123456789abcdef";
  r._vt.resize(2);
  r._vt[0].fileSign = 7;
  r._vt[0].localPath = "/a";
  r._vt[1].fileSign = 8;
  r._vt[1].localPath = "/b";
  // Set to a value other than 0 so that the missing line is shown to be an omission of the dump,
  // not the effect of an unset field.
  r.isP2p = 1;
  const std::string c = "req_sendFiles::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "1") + L(c + "targetID", "2") +
                                      L(c + "encryptKey", kMasked) +
                                      L(c + "_vt[ 0 ]", sendFileDump(7, "/a")) +
                                      L(c + "_vt[ 1 ]", sendFileDump(8, "/b")));
}

// Expected text of one file entry. The encryption mark comes first as a raw byte, the identifiers,
// size and time are decimal, and secretKey is always the mask, whatever the entry holds.
std::string fileinfoDump(const st_Fileinfo& f) {
  const std::string c = "st_Fileinfo::";
  return L(c + "isEncrypt", B(f.isEncrypt)) + L(c + "fileID", std::to_string(f.fileID)) +
         L(c + "userID", std::to_string(f.userID)) +
         L(c + "targetID", std::to_string(f.targetID)) +
         L(c + "fileSize", std::to_string(f.fileSize)) +
         L(c + "uploadTime", std::to_string(f.uploadTime)) + L(c + "filePath", f.filePath) +
         L(c + "fileName", f.fileName) + L(c + "fileUrl", f.fileUrl) +
         L(c + "secretKey", kMasked) + L(c + "fromName", f.fromName);
}

TEST(FileRecords, FileListDumpHasNoCodeLine) {
  resp_getFileList r;
  r.localID = 3;
  // A failing code is set on purpose: the dump doesn't show it, so a log of this record alone
  // can't tell whether the request succeeded.
  r.code = -1;
  r._vt.resize(1);
  // The reference points into the vector and stays valid only while the vector isn't resized.
  st_Fileinfo& f = r._vt[0];
  f.isEncrypt = 1;
  f.fileID = 4;
  f.userID = 5;
  f.targetID = 6;
  f.fileSize = 1024;
  f.uploadTime = 7;
  f.filePath = "/p";
  f.fileName = "n.txt";
  f.fileUrl = "/u";
  f.secretKey = "do-not-log";
  f.fromName = "bob";
  const std::string dump = r.output_parameter();
  const std::string c = "resp_getFileList::";
  EXPECT_EQ(dump, L(c + "localID", "3") + L(c + "_vt.size()", "1") +
                      L(c + "_vt[ 0 ]", fileinfoDump(f)));
  // The exact comparison above already covers this, but this check doesn't depend on the expected
  // text: it would still fail if the helper were changed to expect the real key.
  EXPECT_EQ(dump.find("do-not-log"), std::string::npos);
}

// The order of fields differs between the two receive requests: files write msgID before targetID,
// images write targetID before msgID. Both peer flags are true here, so their absence from the
// dump is deliberate.
TEST(FileRecords, ReceiveDumpsOmitThePeerFlagAndMaskTheKey) {
  req_recvFiles f;
  f.localID = 1;
  f.msgID = 2;
  f.targetID = 3;
  f.encryptKey = "key";
  f.localPath = "/l";
  f.remotePath = "/r";
  f.fromID = 4;
  f.fileName = "n";
  f.bisP2P = true;
  const std::string c = "req_recvFiles::";
  EXPECT_EQ(f.output_parameter(), L(c + "localID", "1") + L(c + "msgID", "2") +
                                      L(c + "targetID", "3") + L(c + "encryptKey", kMasked) +
                                      L(c + "localPath", "/l") + L(c + "remotePath", "/r") +
                                      L(c + "fromID", "4") + L(c + "fileName", "n"));

  req_recvImg i;
  i.localID = 1;
  i.targetID = 2;
  i.msgID = 3;
  i.imgName = "i";
  i.rPath = "/x/i.jpg";
  i.isP2P = true;
  const std::string d = "req_recvImg::";
  EXPECT_EQ(i.output_parameter(), L(d + "localID", "1") + L(d + "targetID", "2") +
                                      L(d + "msgID", "3") + L(d + "imgName", "i") +
                                      L(d + "rPath", "/x/i.jpg"));

  // Only the key's line is looked for, not the whole dump, so this check doesn't fix the order of
  // the other image fields.
  req_sendImg s;
  s.encryptKey = "key";
  EXPECT_NE(s.output_parameter().find(L("req_sendImg::encryptKey", kMasked)),
            std::string::npos);
}

// Each element writes its own dump, localID and code included; no line for
// the list's type.
TEST(FileRecords, SysMsgListNestsEachMessage) {
  resp_getSysMsgList r;
  r.localID = 1;
  r.code = 2;
  // The list's type is filled, yet the expected dump goes from code straight to the size line.
  r.type = 3;
  r.sysMsgVt.resize(1);
  resp_SysMsg& m = r.sysMsgVt[0];
  m.msgID = 10;
  m.userID = 11;
  m.msgType = sys_groupreq;
  m.subType = groupReq_subtype_invite;
  m.name = "n";
  const std::string s = "resp_SysMsg::";
  // The message's localID and code are its own zeros; the list's 1 and 2 aren't passed down. Kind
  // and subtype appear as the decimal numbers 3 and 1.
  const std::string msg =
      L(s + "localID", "0") + L(s + "code", "0") + L(s + "msgID", "10") +
      L(s + "userID", "11") + L(s + "groupID", "0") + L(s + "msgType", "3") +
      L(s + "time", "0") + L(s + "isResponse", "0") + L(s + "isRead", "0") +
      L(s + "opType", "0") + L(s + "subType", "1") + L(s + "name", "n") +
      L(s + "groupName", "") + L(s + "portraitUrl", "") + L(s + "addInfo", "");
  // The message is checked alone first, so a failure here points to its own format and a failure
  // only below points to the nesting.
  EXPECT_EQ(m.output_parameter(), msg);
  const std::string c = "resp_getSysMsgList::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "1") + L(c + "code", "2") +
                                      L(c + "sysMsgVt.size()", "1") +
                                      L(c + "sysMsgVt[ 0 ]", msg));
}

// Neither record lists its entries in the dump; both fall back to the base lines. The copy, in
// contrast, must take every entry.
TEST(FileRecords, FileInfosDumpTheirBaseAndCopyEveryEntry) {
  req_getFileInfos q;
  q.localID = 5;
  q.fileMsgIds = {1, 2};
  EXPECT_EQ(q.output_parameter(), L("_sdkcmd_base::localID", "5"));

  resp_getFileInfos r;
  r.localID = 5;
  r.code = 6;
  // The indexes are keys, not positions: 2 is inserted before 1 into an empty container.
  r.fileInfos[2].fileName = "b";
  r.fileInfos[1].fileName = "a";
  EXPECT_EQ(r.output_parameter(),
            L("_sdkrespcmd_base::localID", "5") + L("_sdkrespcmd_base::code", "6"));
  resp_getFileInfos copy;
  EXPECT_EQ(copy.copyfrom(&r), 1);
  EXPECT_EQ(copy.code, 6);
  // ASSERT stops the test here, because operator[] below would insert an empty entry for a missing
  // key instead of reporting it.
  ASSERT_EQ(copy.fileInfos.size(), 2u);
  EXPECT_EQ(copy.fileInfos[1].fileName, "a");
  EXPECT_EQ(copy.fileInfos[2].fileName, "b");
}

}  // namespace
}  // namespace imsdk
