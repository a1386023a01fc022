// File and image transfer against the local server's file endpoint: chat
// files (deduplicated for groups, encrypted on request), chat images, the
// own head image, received images and files, plain downloads, progress,
// the file description and the gap repair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "chatLogic/chatLogic.h"
#include "cmd/recFile.h"
#include "cmd/recProfile.h"
#include "core/errCode.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "fileWorld.h"
#include "logic/fileDescription.h"
#include "logic/testAccounts.h"
#include "logicTestRoot.h"
#include "support/otherAccount.h"
#include "support/sessionAt.h"

namespace logictest {
namespace {

// Runs the transfer commands through the fixture and checks each outcome from several sides: the
// answer kept for the host, what the local file endpoint received, the row in the file store and
// the files on disk. A command has finished when runOther returns, so a test reads its answers
// straight after it. The file server is shared by the whole suite: uploads and rate are reset
// before each test, but a fault scripted on a path has to be taken back by the test that set it.
// Kept answers add up within a test, so loops clear them before each case.
class fileTransferTest : public fileWorld {
 protected:
  // The base fixture has to be set up before its folder is used. The two id checks guard the
  // premise of the tests below: group and user targets get different service types, and stored
  // digests are looked up for groups, so a wrongly classed id would make those tests check the
  // wrong path.
  void SetUp() override {
    fileWorld::SetUp();
    ASSERT_TRUE(tools::isGroup(kGroup));
    ASSERT_TRUE(tools::isUser(kFriend));
    sources = dir.path() + "/src/";
    ASSERT_TRUE(tools::createDir(sources.c_str()));
  }

  // Sends the files at paths to target as command 37.
  void sendFiles(long long localID, long long target, const std::vector<std::string>& paths,
                 const std::string& key = "") {
    // The record belongs to runOther once it is handed over and is released there, so it must not
    // be touched after that call.
    auto* req = record<req_sendFiles>(logic_cmd_sendFiles, localID);
    req->targetID = target;
    req->encryptKey = key;
    for (const std::string& p : paths) {
      st_sendFile f;
      f.fileSign = 7;
      f.localPath = p;
      req->_vt.push_back(f);
    }
    runOther(logic_cmd_sendFiles, req);
  }
  // Uses EXPECT because ASSERT can only stand in a function returning void; a failed write
  // therefore still returns the path. A name used twice in one test overwrites the earlier file.
  std::string source(const std::string& name, const std::string& bytes) {
    std::string path = sources + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  // The ids are taken by value because the store wants a pointer it may write through. An id
  // without a row adds nothing to the result, which is how the tests below show that no row was
  // written.
  std::vector<st_dbFileInfoBean> rows(std::vector<int64> ids) {
    std::vector<st_dbFileInfoBean> out;
    storeOf(eFileInfo, 0)->request(eGetDatas, &out, &ids);
    return out;
  }
  std::vector<std::string> uploadTypes() {
    // The types come in the order of the uploads. at() throws when an upload carries no
    // servicetype, so a missing parameter fails the test instead of passing as an empty type.
    std::vector<std::string> types;
    for (const auto& u : files->uploads()) types.push_back(u.params.at("servicetype"));
    return types;
  }

  // Ends in a slash, so a file name is appended as it is.
  std::string sources;
};

// ---- the file description ----------------------------------------------------------

TEST_F(fileTransferTest, fileTransferDescriptionKeepsTheFormAndEscapesTexts) {
  EXPECT_EQ(send_file_json("/f/a b.txt", "a b.txt", 12),
            "{\"files\":[{\"code\":0,\"msg\":\"\",\"filename\":\"a b.txt\",\"filesize\":12,"
            "\"burstFlag\":0,\"url\":\"/f/a b.txt\"}]}");
  // The file name holds a quote followed by a url member. Unescaped, it would close its own string
  // and give the entry a second url; the parser must still find "/f/x", the path passed in.
  std::string tricky = send_file_json("/f/x", "q\",\"url\":\"evil", 1);
  std::string url;
  ASSERT_TRUE(send_file_ending(tricky, url));
  EXPECT_EQ(url, "/f/x");
  // A failed parse must leave the caller's string alone. The value set here has to outlast three
  // kinds of bad input: text that is not JSON, an empty file list, and an entry without a url.
  url = "before";
  EXPECT_FALSE(send_file_ending("not json", url));
  EXPECT_FALSE(send_file_ending("{\"files\":[]}", url));
  EXPECT_FALSE(send_file_ending("{\"files\":[{\"code\":0}]}", url));
  EXPECT_EQ(url, "before");
}

// ---- 37 ------------------------------------------------------------------------------

TEST_F(fileTransferTest, fileTransferSameFileTwiceToAGroupUploadsOnce) {
  st_userBean me;
  me.info.userid = kUser;
  me.info.name = "Me";
  // The sender's id and name in the stored rows come from the own profile, so it is set before the
  // first send; the row checks at the end look for exactly this id and "Me".
  cache()->setMyself(me, 1);
  std::string path = source("doc one.txt", "group file body");
  sendFiles(1, kGroup, {path});
  sendFiles(2, kGroup, {path});
  // The second send finds the first one's row by the digest of the content and reuses its remote
  // path, so the server sees one upload while the host still gets two complete answers.
  EXPECT_EQ(files->uploads().size(), 1u);
  EXPECT_EQ(uploadTypes(), std::vector<std::string>{"grochatimg"});
  auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_EQ(answers[0]->jsonVt.size(), 1u);
  ASSERT_EQ(answers[1]->jsonVt.size(), 1u);
  EXPECT_EQ(answers[1]->code, 0);
  std::string first, second;
  ASSERT_TRUE(send_file_ending(answers[0]->jsonVt[0], first));
  ASSERT_TRUE(send_file_ending(answers[1]->jsonVt[0], second));
  EXPECT_EQ(first, second);
  // The reused upload is described again for this send, with the local file's own name, the space
  // included.
  EXPECT_NE(answers[1]->jsonVt[0].find("\"filename\":\"doc one.txt\""), std::string::npos);
  // Both sends keep a row.
  auto stored = rows({1, 2});
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& r : stored) {
    EXPECT_EQ(r.rpath, first);
    // Rows of sent files carry 2 here; the rows of received files further down carry 1.
    EXPECT_EQ(r.operType, 2);
    EXPECT_EQ(r.toID, kGroup);
    // "group file body" is 15 bytes long, so the row holds the size of the content itself.
    EXPECT_EQ(r.size, 15);
    EXPECT_EQ(r.fromID, kUser);
    EXPECT_EQ(r.objName, "Me");
  }
}

TEST_F(fileTransferTest, fileTransferToAUserNeverLooksUpDigests) {
  std::string path = source("p.txt", "private");
  sendFiles(3, kFriend, {path});
  sendFiles(4, kFriend, {path});
  // The content is the same both times, yet two uploads are expected: reuse is for group targets,
  // and a private file is sent afresh under the private service type.
  EXPECT_EQ(uploadTypes(), (std::vector<std::string>{"prichatimg", "prichatimg"}));
}

TEST_F(fileTransferTest, fileTransferUnreadableGroupFileMatchesNoStoredRow) {
  // A received file's row has no digest: it must not stand for a file
  // whose digest cannot be made.
  st_dbFileInfoBean row;
  row.msgID = 99;
  row.toID = kFriend;
  row.rpath = "/f/other";
  std::vector<st_dbFileInfoBean> one{row};
  // The row is stored with its digest left empty. If the unreadable file's empty digest were
  // looked up, this row would match and the send would answer 0 with "/f/other".
  ASSERT_TRUE(storeOf(eFileInfo, 0)->request(eSetDatas, &one, nullptr));
  sendFiles(5, kGroup, {sources + "missing.txt"});
  auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0]->code, 0);
  EXPECT_TRUE(answers[0]->jsonVt.empty());
}

TEST_F(fileTransferTest, fileTransferEncryptedUploadRemovesItsTemporaryFile) {
  std::string path = source("secret.txt", "plain text of the file");
  sendFiles(6, kFriend, {path}, "0123456789abcdef");
  auto uploads = files->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  // The plain text is 22 bytes; filled up to the next multiple of 16 that makes 32. The size and
  // the search for the plain words together show that the encrypted copy was sent, not the source.
  EXPECT_EQ(uploads[0].size, 32u);
  EXPECT_EQ(uploads[0].bytes.find("plain text"), std::string::npos);
  // The encrypted copy is made in the user's file folder and must be gone after the send, while
  // the host's own file stays as it was.
  EXPECT_TRUE(listFolder(fileFolder()).empty());
  EXPECT_EQ(readFile(path), "plain text of the file");
  auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->code, 0);
}

TEST_F(fileTransferTest, fileTransferEncryptionFailureUploadsOnlyTheFilesBefore) {
  std::string a = source("a.txt", "aaa");
  std::string c = source("c.txt", "ccc");
  // The unreadable file stands in the middle on purpose: the file before it has already gone up
  // when encryption fails, and the one after it is never reached, which leaves one upload out of
  // three.
  sendFiles(7, kFriend, {a, sources + "missing.txt", c}, "key");
  EXPECT_EQ(files->uploads().size(), 1u);
  EXPECT_TRUE(listFolder(fileFolder()).empty());
}

// A send whose only or first file to upload cannot be encrypted sent
// nothing it was asked to: it answers -1.
TEST_F(fileTransferTest, fileTransferFirstFileUnencryptableAnswersMinusOne) {
  const struct {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {{"only file", {"missing-only.txt"}},
               {"first of two", {"missing-first.txt", "there.txt"}}};
  long long localID = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second case would also find the first one's answer and the count of one
    // would fail.
    client.clearAnswers();
    std::vector<std::string> paths;
    // "there.txt" is the one name that gets a real file; the others stay bare paths to nothing,
    // which is what makes their encryption fail.
    for (const std::string& n : c.names)
      paths.push_back(n == "there.txt" ? source(n, "there") : sources + n);
    sendFiles(++localID, kFriend, paths, "key");
    // In the second case "there.txt" could be encrypted, but it comes after the failure, so it
    // must not be uploaded either.
    EXPECT_TRUE(files->uploads().empty());
    auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->code, -1);
    EXPECT_TRUE(answers[0]->jsonVt.empty());
    EXPECT_TRUE(rows({localID}).empty());
  }
}

// An upload that was never sent (the network went away after the gates)
// answers -1, never the 0 of an untouched result.
TEST_F(fileTransferTest, fileTransferUploadNeverSentAnswersMinusOne) {
  // Takes the place of the fixture's forwarding to the real network manager. It returns false and
  // leaves the result as it was, so the caller has to make the failure code itself. The fixture's
  // SetUp registers the forwarding anew for the next test.
  net().on(net_upload_file, [](void*, void*) { return false; });
  auto* files37 = record<req_sendFiles>(logic_cmd_sendFiles, 51);
  files37->targetID = kFriend;
  st_sendFile f;
  f.localPath = source("n.txt", "n");
  files37->_vt.push_back(f);
  runOther(logic_cmd_sendFiles, files37);
  auto* image = record<req_sendImg>(logic_cmd_sendImg, 52);
  image->targetID = kFriend;
  image->thumb_path = source("nt.jpg", "t");
  image->orgi_path = source("no.jpg", "o");
  runOther(logic_cmd_sendImg, image);
  auto* head = record<req_setHeadImg>(logic_cmd_setHeadImg, 53);
  head->thumb_path = source("ns.png", "s");
  head->orgi_path = source("nl.png", "l");
  runOther(logic_cmd_setHeadImg, head);
  // The three answers have different types but share the base that holds the code, so one loop can
  // check them all.
  for (unsigned short cmd : {logic_cmd_sendFiles, logic_cmd_sendImg, logic_cmd_setHeadImg}) {
    auto answers = answersOf<_sdkrespcmd_base>(cmd);
    ASSERT_EQ(answers.size(), 1u) << cmd;
    EXPECT_EQ(answers[0]->code, -1) << cmd;
  }
  EXPECT_TRUE(rows({51}).empty());
}

// Each file of a multi-file send keeps its own row: the first under the
// request's localID, each further one under a local id of its own.
TEST_F(fileTransferTest, fileTransferEveryFileOfASendKeepsItsRow) {
  std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(source(n, "body of " + n));
  sendFiles(60, kFriend, paths);
  ASSERT_EQ(files->uploads().size(), 3u);
  std::vector<int64> ids;
  int64 target = kFriend;
  // The test cannot know the local ids given to the second and third file, so it asks for the ids
  // by target and reads the rows through them.
  storeOf(eFileInfo, 0)->request(eGetFileIdByTarget, &ids, &target);
  ASSERT_EQ(ids.size(), 3u);
  auto stored = rows(ids);
  ASSERT_EQ(stored.size(), 3u);
  std::vector<std::string> storedNames;
  for (const auto& r : stored) storedNames.push_back(r.name);
  // Both lists are sorted because nothing here promises an order of the rows. After that names[0]
  // no longer has to be the first file sent, which is why the last check spells out "one.txt".
  std::sort(storedNames.begin(), storedNames.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(storedNames, names);
  auto first = rows({60});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "one.txt");
}

// The files of a multi-file send are the file list of the message that
// carries them (command 22 asked with its key): all of them, also once the
// message has its server id, and a send made again replaces them.
TEST_F(fileTransferTest, fileTransferAMultiFileSendIsItsMessagesFileList) {
  std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(source(n, "body of " + n));
  std::sort(names.begin(), names.end());
  // Asks chatLogic directly instead of going through the command channel, so both records stay
  // with this lambda, which frees them itself. The flag given to the free call must match the one
  // used to create the record: true for the request, false for the answer.
  auto fileNames = [&](int64 message) {
    auto* req = record<req_getFileInfos>(logic_cmd_getFileInfos, 1);
    auto* resp = static_cast<resp_getFileInfos*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileInfos, false)));
    req->fileMsgIds = {message};
    EXPECT_EQ(chatLogic(ilogic()).getFileInfos(req, resp), 0);
    std::vector<std::string> found;
    for (const auto& entry : resp->fileInfos) found.push_back(entry.second.fileName);
    std::sort(found.begin(), found.end());
    g_cmdData_free(logic_cmd_getFileInfos, req, true);
    g_cmdData_free(logic_cmd_getFileInfos, resp, false);
    return found;
  };
  // Counts the rows of the target whatever their key, so rows left over from an earlier send would
  // show up even if the message's file list hid them.
  auto storedCount = [&] {
    std::vector<int64> ids;
    int64 target = kFriend;
    storeOf(eFileInfo, 0)->request(eGetFileIdByTarget, &ids, &target);
    return ids.size();
  };
  sendFiles(61, kFriend, paths);
  EXPECT_EQ(fileNames(61), names);
  // The same local id sent again stands for the same message: three rows must remain, not the
  // earlier ones plus three new ones.
  sendFiles(61, kFriend, paths);
  EXPECT_EQ(fileNames(61), names);
  EXPECT_EQ(storedCount(), 3u);
  ASSERT_EQ(rows({61}).size(), 1u);  // the first file keeps the message's key
  // The message went and has its server id.
  storeOf(eFileInfo, 0)->updateOneData(eKeyMsgId, 61, 9061);
  EXPECT_EQ(fileNames(9061), names);
  EXPECT_TRUE(fileNames(61).empty());
}

TEST_F(fileTransferTest, fileTransferFailedUploadAnswersTheCodeAndWritesNoRow) {
  files->script("/upload.cgi", imtest::fileServer::fault::status500);
  sendFiles(8, kFriend, {source("f.txt", "f")});
  // Taken back before the first ASSERT, because a failing ASSERT leaves the test at once and the
  // fault would stay on the shared server for the tests that follow.
  files->script("/upload.cgi", imtest::fileServer::fault::none);
  auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->code, err_net);
  EXPECT_TRUE(rows({8}).empty());
}

// ---- 74 and 60 --------------------------------------------------------------------------

TEST_F(fileTransferTest, fileTransferImageUploadsThumbnailAndFullImage) {
  auto* req = record<req_sendImg>(logic_cmd_sendImg, 10);
  req->targetID = kGroup;
  req->thumb_path = source("t.jpg", "thumb");
  req->orgi_path = source("o.jpg", "original");
  runOther(logic_cmd_sendImg, req);
  auto uploads = files->uploads();
  ASSERT_EQ(uploads.size(), 2u);
  // The order matters to this check: the thumbnail goes up first, the full image second.
  EXPECT_EQ(uploads[0].bytes, "thumb");
  EXPECT_EQ(uploads[1].bytes, "original");
  EXPECT_EQ(uploadTypes(), (std::vector<std::string>{"grochatimg", "grochatimg"}));
  auto answers = answersOf<resp_sendImg>(logic_cmd_sendImg);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->code, 0);
  EXPECT_EQ(answers[0]->targetID, kGroup);
  std::string thumbUrl, fullUrl;
  ASSERT_TRUE(send_file_ending(answers[0]->thumb_Json, thumbUrl));
  ASSERT_TRUE(send_file_ending(answers[0]->orgi_json, fullUrl));
  // The local copies carry the server's names.
  EXPECT_EQ(readFile(imageFolder() + tools::getNameByUrl(thumbUrl)), "thumb");
  EXPECT_EQ(readFile(imageFolder() + tools::getNameByUrl(fullUrl)), "original");
}

TEST_F(fileTransferTest, fileTransferImageEncryptionFailureAnswersMinusOne) {
  auto* req = record<req_sendImg>(logic_cmd_sendImg, 11);
  req->targetID = kFriend;
  req->encryptKey = "key";
  req->thumb_path = source("t2.jpg", "thumb");
  // The thumbnail can be encrypted and the full image cannot. That nothing is uploaded shows that
  // both are encrypted before the first upload starts; the empty image folder shows that the
  // thumbnail's encrypted copy is removed as well.
  req->orgi_path = sources + "missing.jpg";
  runOther(logic_cmd_sendImg, req);
  EXPECT_TRUE(files->uploads().empty());
  auto answers = answersOf<resp_sendImg>(logic_cmd_sendImg);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->code, -1);
  EXPECT_TRUE(answers[0]->thumb_Json.empty());
  EXPECT_TRUE(listFolder(imageFolder()).empty());
}

TEST_F(fileTransferTest, fileTransferOwnHeadImageIsAPhotoImage) {
  auto* req = record<req_setHeadImg>(logic_cmd_setHeadImg, 12);
  req->thumb_path = source("me-s.png", "s");
  req->orgi_path = source("me-l.png", "l");
  runOther(logic_cmd_setHeadImg, req);
  // The head image has no target, so neither the group nor the private type applies; both sizes go
  // up under a type of their own.
  EXPECT_EQ(uploadTypes(), (std::vector<std::string>{"photoimage", "photoimage"}));
  auto answers = answersOf<resp_setHeadImg>(logic_cmd_setHeadImg);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->code, 0);
  EXPECT_EQ(answers[0]->localID, 12);
  EXPECT_FALSE(answers[0]->thumb_json.empty());
  EXPECT_FALSE(answers[0]->orgi_json.empty());
}

// ---- 75, 38, 118 ----------------------------------------------------------------------

struct recvCase {
  const char* what;
  imtest::fileServer::fault fault;
  // Whether the image is expected in the image folder afterwards.
  bool stored;
  int32 code;
};

TEST_F(fileTransferTest, fileTransferReceivedImageCodes) {
  // An error status and a broken connection both count as network failures. A web page served in
  // place of the image gets a code of its own, and its bytes must not be stored as if they were
  // the picture.
  const recvCase cases[] = {
      {"served", imtest::fileServer::fault::none, true, 0},
      {"error status", imtest::fileServer::fault::status500, false, err_net},
      {"web page", imtest::fileServer::fault::htmlPage, false, err_sdk_rcOverdue},
      {"cut short", imtest::fileServer::fault::dropped, false, err_net},
  };
  long long localID = 20;
  for (const recvCase& c : cases) {
    SCOPED_TRACE(c.what);
    client.clearAnswers();
    // The local id in the name, img20.jpg to img23.jpg, keeps the cases apart: an image stored by
    // one cannot be taken for the result of another.
    std::string name = std::string("img") + std::to_string(localID) + ".jpg";
    files->putFile("/chat/" + name, std::string(4096, 'i'));
    files->script("/chat/" + name, c.fault);
    auto* req = record<req_recvImg>(logic_cmd_recvImg, localID);
    req->targetID = kFriend;
    req->msgID = 500 + localID;
    // The remote path is given without its leading slash, while the server registers the same file
    // with one.
    req->rPath = "chat/" + name;
    runOther(logic_cmd_recvImg, req);
    auto answers = answersOf<resp_recvImg>(logic_cmd_recvImg);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->code, c.code);
    EXPECT_EQ(answers[0]->localID, localID);
    EXPECT_EQ(answers[0]->imgName, name);
    EXPECT_EQ(tools::isFileExsit(imageFolder() + name), c.stored);
    localID++;
  }
  // No temporary file is left behind.
  for (const std::string& n : listFolder(imageFolder()))
    EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// Two images of one name (from two messages) are both kept: the second
// takes a free name, which its answer names, and neither replaces the
// other; each is the user's alone.
TEST_F(fileTransferTest, fileTransferReceivedImagesOfOneNameAreBothKept) {
  const struct {
    long long localID;
    const char* remote;
    const char* bytes;
  } images[] = {{40, "/chat/a/pic.jpg", "first picture"}, {41, "/chat/b/pic.jpg", "second"}};
  std::vector<std::string> kept;
  for (const auto& image : images) {
    SCOPED_TRACE(image.remote);
    client.clearAnswers();
    files->putFile(image.remote, image.bytes);
    auto* req = record<req_recvImg>(logic_cmd_recvImg, image.localID);
    req->targetID = kFriend;
    req->msgID = 600 + image.localID;
    // Skips the leading slash: "/chat/a/pic.jpg" is requested as "chat/a/pic.jpg". Both paths end
    // in the same name, which causes the clash.
    req->rPath = image.remote + 1;
    runOther(logic_cmd_recvImg, req);
    auto answers = answersOf<resp_recvImg>(logic_cmd_recvImg);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->code, 0);
    kept.push_back(answers[0]->imgName);
    EXPECT_EQ(readFile(imageFolder() + kept.back()), image.bytes);
    struct stat st;
    ASSERT_EQ(stat((imageFolder() + kept.back()).c_str(), &st), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(kept[0], "pic.jpg");
  EXPECT_NE(kept[1], kept[0]);
  // rfind with position 0 looks at the start alone, so this is a prefix test. With the next check
  // it says that the free name puts its addition between stem and extension and keeps ".jpg".
  EXPECT_EQ(kept[1].rfind("pic-", 0), 0u) << kept[1];
  EXPECT_EQ(kept[1].substr(kept[1].size() - 4), ".jpg");
  EXPECT_EQ(readFile(imageFolder() + "pic.jpg"), "first picture");
}

TEST_F(fileTransferTest, fileTransferReceivedImageWithoutNameKeepsTheMessageId) {
  files->putFile("/bare", "bare image");
  auto* req = record<req_recvImg>(logic_cmd_recvImg, 30);
  req->targetID = kFriend;
  req->msgID = 777;
  // The remote path is one word with neither slash nor extension; the image is then stored under
  // the message id, 777.
  req->rPath = "bare";
  runOther(logic_cmd_recvImg, req);
  EXPECT_EQ(readFile(imageFolder() + "777"), "bare image");
}

TEST_F(fileTransferTest, fileTransferReceivedFileWritesItsRowEvenAfterAFailure) {
  files->putFile("/files/r.bin", "received bytes");
  std::string ok = dir.path() + "/r.bin";
  // Named so that the folder scan below can find leftovers by the prefix "m.": a working file
  // named after the target, such as m.b, would match as well as the target itself.
  std::string missing = dir.path() + "/m.bin";
  const struct {
    long long msgID;
    const char* remote;
    std::string local;
    int32 code;
  } cases[] = {{601, "files/r.bin", ok, 0}, {602, "files/none.bin", missing, err_net}};
  for (const auto& c : cases) {
    // The message id doubles as the local id, so the rows can be read back by the same numbers.
    auto* req = record<req_recvFiles>(logic_cmd_recvFiles, c.msgID);
    req->msgID = c.msgID;
    req->targetID = kFriend;
    req->fromID = kFriend;
    req->fileName = "r.bin";
    req->remotePath = c.remote;
    req->localPath = c.local;
    runOther(logic_cmd_recvFiles, req);
  }
  auto answers = answersOf<resp_recvFiles>(logic_cmd_recvFiles);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]->code, 0);
  EXPECT_EQ(answers[0]->localPath, ok);
  EXPECT_EQ(answers[1]->code, err_net);
  EXPECT_EQ(readFile(ok), "received bytes");
  EXPECT_FALSE(tools::isFileExsit(missing));
  // The failed download leaves no working file either.
  for (const std::string& n : listFolder(dir.path() + "/"))
    EXPECT_NE(n.rfind("m.", 0), 0u) << n;
  // The failed download has its row too, complete with name and types, although its file does not
  // exist.
  auto stored = rows({601, 602});
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& r : stored) {
    EXPECT_EQ(r.operType, 1);
    EXPECT_EQ(r.srcType, 1);
    EXPECT_EQ(r.name, "r.bin");
  }
}

TEST_F(fileTransferTest, fileTransferPlainDownloadCodes) {
  files->putFile("/d/plain.bin", "plain");
  const struct {
    // Command 118 takes a whole url, unlike the received files and images above, whose paths are
    // relative to the download address.
    std::string remote;
    int32 code;
  } cases[] = {{baseUrl() + "/d/plain.bin", 0}, {baseUrl() + "/d/none.bin", err_net}};
  long long localID = 40;
  for (const auto& c : cases) {
    auto* req = record<req_downloadFile>(logic_cmd_downloadFile, localID++);
    req->remotePath = c.remote;
    // The local id was already raised when the record was made, so the first case has local id 40
    // but writes to plain41, the name read back at the end.
    req->localPath = dir.path() + "/plain" + std::to_string(localID);
    runOther(logic_cmd_downloadFile, req);
  }
  auto answers = answersOf<resp_commonResult>(logic_cmd_downloadFile);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]->code, 0);
  EXPECT_EQ(answers[1]->code, err_net);
  EXPECT_EQ(readFile(dir.path() + "/plain41"), "plain");
}

// A transfer's host path is resolved as text before use: under the root,
// "x/../f" is "f" whether or not x exists, for uploads and downloads
// alike, and the answer of 38 and the file's row name where the file is
// (the answer's path opens it); a path spelt under the root that leaves it
// is refused with err_sdk_param (not -1, a network failure), nothing sent
// or written, and the log names the path as the host gave it.
TEST_F(fileTransferTest, fileTransferHostPathsAreResolvedInsideTheRoot) {
  files->putFile("/d/p.bin", "plain");
  const std::string root = client.root;
  ASSERT_TRUE(writeFile(root + "up.txt", "up"));
  const std::string outside = dir.path() + "/../";
  // The process id keeps this run's names apart from those of another run going on at the same
  // time, so the scan outside the root does not trip over foreign files.
  const std::string escape = "escape-" + std::to_string(::getpid());
  enum kind { upload37, download38, download118 };
  // The steps are resolved one by one: "y/./z/../../got38.bin" goes into y and z and back out
  // twice, ending as got38.bin in the root. "a/../../" goes in once and out twice, so it ends
  // above the root and is refused.
  const struct {
    const char* name;
    kind cmd;
    std::string path;  // as the host gives it
    int32 code;
    std::string at;  // where the file is then; empty: nowhere
  } cases[] = {
      {"download into a folder that is not there", download118, root + "x/../got118.bin", 0,
       root + "got118.bin"},
      {"received file through '.' and '..'", download38, root + "y/./z/../../got38.bin", 0,
       root + "got38.bin"},
      {"upload through a folder that is not there", upload37, root + "x/../up.txt", 0,
       root + "up.txt"},
      {"download leaving the root", download118, root + "../" + escape + ".bin", err_sdk_param,
       ""},
      {"received file leaving the root", download38, root + "a/../../" + escape + "38.bin",
       err_sdk_param, ""},
      {"upload leaving the root", upload37, root + "../" + escape + ".txt", err_sdk_param, ""},
  };
  long long localID = 700;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.clearAnswers();
    // The server keeps its uploads across cases, and each case checks a count of its own.
    files->clearUploads();
    int32 code = 1;
    if (c.cmd == upload37) {
      sendFiles(localID, kFriend, {c.path});
      auto answers = answersOf<resp_sendFiles>(logic_cmd_sendFiles);
      ASSERT_EQ(answers.size(), 1u);
      code = answers[0]->code;
      EXPECT_EQ(files->uploads().size(), c.code == 0 ? 1u : 0u);
    } else if (c.cmd == download38) {
      auto* req = record<req_recvFiles>(logic_cmd_recvFiles, localID);
      req->msgID = localID;
      req->targetID = kFriend;
      req->fromID = kFriend;
      req->remotePath = "d/p.bin";
      req->localPath = c.path;
      runOther(logic_cmd_recvFiles, req);
      auto answers = answersOf<resp_recvFiles>(logic_cmd_recvFiles);
      ASSERT_EQ(answers.size(), 1u);
      code = answers[0]->code;
      // A refused path is handed back as the host gave it; an accepted one comes back resolved.
      EXPECT_EQ(answers[0]->localPath, c.at.empty() ? c.path : c.at);
      if (!c.at.empty()) {
        EXPECT_EQ(readFile(answers[0]->localPath), "plain");
      }
    } else {
      auto* req = record<req_downloadFile>(logic_cmd_downloadFile, localID);
      req->remotePath = baseUrl() + "/d/p.bin";
      req->localPath = c.path;
      runOther(logic_cmd_downloadFile, req);
      auto answers = answersOf<resp_commonResult>(logic_cmd_downloadFile);
      ASSERT_EQ(answers.size(), 1u);
      code = answers[0]->code;
    }
    EXPECT_EQ(code, c.code);
    if (c.cmd == download118 && !c.at.empty()) {
      EXPECT_EQ(readFile(c.at), "plain");
    }
    // The answer of 118 names no path and its row is not checked here. For 37 and 38 one lookup
    // serves both, because the message id was set to the local id.
    if (c.cmd != download118 && !c.at.empty()) {
      // The file's row (what 84 gives back) names it too.
      auto stored = rows({localID});
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0].path, c.at);
    }
    ++localID;
    if (c.code == err_sdk_param) {
      // The paths of the cases differ, so a count of one means this case logged its refusal
      // exactly once.
      EXPECT_EQ(client.logged("file path refused, it leaves the root folder " + root + ": " +
                              c.path),
                1u);
    }
  }
  // Nothing was written outside the root.
  for (const std::string& n : listFolder(outside))
    EXPECT_EQ(n.rfind(escape, 0), std::string::npos) << n;
}

// Another account that may write the folder a download lands in could put
// a file of its own in place of the download's working file, and so at the
// target: a folder under the root that other accounts may write (and that
// is not sticky) is refused at once (err_sdk_param, nothing fetched), while
// in a folder closed to them the download lands as the user's own file with
// the bytes sent. The other account is a process of its own, which swaps
// its file in as soon as a working file shows up.
TEST_F(fileTransferTest, fileTransferADownloadLandsOnlyInAFolderClosedToOtherAccounts) {
  if (!imtest::otherAccount::available()) GTEST_SKIP() << imtest::otherAccount::kSkip;
  const std::string body(256 * 1024, 'd');
  files->putFile("/d/slow.bin", body);
  // The other account may pass through the root (the user let it search
  // it), so it reaches a folder the user opened to it.
  const std::string root = logicTestRoot();
  // Closes the root again when the test ends, also when an ASSERT leaves it early; the folder
  // would otherwise stay searchable by other accounts.
  struct closedAgain {
    std::string root;
    ~closedAgain() { chmod(root.c_str(), 0700); }
  } closed{root};
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);
  const struct {
    const char* name;
    mode_t mode;
    int32 code;
  } cases[] = {
      {"a folder every account may write", 0777, err_sdk_param},
      {"a folder of the user's alone", 0700, 0},
  };
  long long localID = 800;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.clearAnswers();
    const std::string folder = root + "dl-" + std::to_string(localID);
    ASSERT_EQ(mkdir(folder.c_str(), c.mode), 0);
    // The mode passed to mkdir is cut down by the umask, for example 0777 to 0755 under 022. The
    // chmod sets the exact mode the case is about.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    const std::string target = folder + "/got.bin";
    const std::string work = folder + "/got.b";  // the target less two characters
    const std::string theirs = folder + "/theirs";
    const int requests = files->requestCount();
    {
      // Runs in the other account's process. It returns false while no working file can be seen,
      // and true once its own file has been renamed over it. The rename needs write permission on
      // the folder, not on the file it replaces. In the 0700 folder access already fails, so the
      // swap never happens.
      imtest::otherAccount swapper([&] {
        if (access(work.c_str(), F_OK) != 0) return false;
        const int fd = open(theirs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const bool wrote = fd >= 0 && write(fd, "theirs", 6) == 6;
        if (fd >= 0) close(fd);
        return wrote && rename(theirs.c_str(), work.c_str()) == 0;
      });
      // Without a running second process the closed folder's case would pass without having shown
      // anything.
      ASSERT_TRUE(swapper.running());
      // 256 KiB at 128 KiB per second take about two seconds, time enough for the other process to
      // notice the working file.
      files->setRate(128 * 1024);
      auto* req = record<req_downloadFile>(logic_cmd_downloadFile, localID);
      req->remotePath = baseUrl() + "/d/slow.bin";
      req->localPath = target;
      runOther(logic_cmd_downloadFile, req);
      files->setRate(0);
    }
    auto answers = answersOf<resp_commonResult>(logic_cmd_downloadFile);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->code, c.code);
    if (c.code != 0) {
      // The refusal has to come before the download starts, so the server's request count must not
      // have moved.
      EXPECT_EQ(files->requestCount(), requests);
    }
    struct stat st;
    // lstat does not follow links, so a link placed at the target would be judged by itself and
    // not by the file it points to.
    const bool there = lstat(target.c_str(), &st) == 0;
    EXPECT_EQ(there, c.code == 0);
    if (there) {
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_EQ(readFile(target), body);
    }
    ++localID;
  }
}

TEST_F(fileTransferTest, fileTransferProgressAtMostOncePerSecond) {
  const size_t size = 240 * 1024;
  files->putFile("/slow/big.bin", std::string(size, 'b'));
  // 240 KiB at 100 KiB per second take about 2.4 seconds, long enough for at least one progress
  // report.
  files->setRate(100 * 1024);
  auto* req = record<req_recvFiles>(logic_cmd_recvFiles, 50);
  req->msgID = 50;
  req->targetID = kFriend;
  req->remotePath = "slow/big.bin";
  req->localPath = dir.path() + "/big.bin";
  int64 start = tools::get_Startmsec();
  runOther(logic_cmd_recvFiles, req);
  int64 took = tools::get_Startmsec() - start;
  files->setRate(0);
  auto reports = answersOf<resp_Progress>(logic_cmd_progress);
  ASSERT_GE(reports.size(), 1u);
  // The limit follows the time measured, so a slow machine does not fail the test: 2400 ms allow
  // 2400 / 1000 + 1 = 3 reports, the extra one for a report in the second that has just begun.
  EXPECT_LE(static_cast<int64>(reports.size()), took / 1000 + 1);
  for (auto* r : reports) {
    EXPECT_EQ(r->localID, 50);
    EXPECT_GE(r->progess, 0);
    EXPECT_LE(r->progess, 100);
  }
}

// ---- 166 ------------------------------------------------------------------------------

TEST_F(fileTransferTest, fileTransferGapRepairOnlyWhenSignedInAndNotSynchronising) {
  const struct {
    const char* what;
    enNetStat state;
    bool updating;
    int pulls;
  } cases[] = {
      {"working", enetState_Worker, false, 1},
      {"logging in", enetState_loging, false, 0},
      {"synchronising", enetState_Worker, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter runs on through the cases, so each one compares the difference.
    int before = net().pulled.load();
    client.setNetStat(c.state);
    if (c.updating) imtest::syncBegins(logic()->state());
    client.sendtoOther(inner_cmd_updateMsg, nullptr, 0, false, 0);
    // Ends the synchronising under the current sign-in, so the state is not left updating after
    // the case.
    if (c.updating) logic()->endUpdate(logic()->state().now().signIn);
    EXPECT_EQ(net().pulled.load() - before, c.pulls);
  }
  client.setNetStat(enetState_Worker);
}

}  // namespace
}  // namespace logictest
