// The network manager's file commands against the local file server:
// downloads (171), uploads (172), cancels (174), their outcome codes, the
// upload address and multipart part, progress reports, the peer-to-peer
// answers, and cancels racing running transfers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "core/sessionState.h"
#include "net/fileTestClient.h"
#include "net/netCmd.h"
#include "net/netMgr.h"
#include "net/noPluginHook.h"
#include "support/waitUntil.h"

namespace filetest {
namespace {

using imtest::fileServer;

class NetFileTest : public FileServerTest {
 protected:
  // Runs 171 for url into the folder's file target.
  bool download(const std::string& remote, const std::string& target,
                st_recvFileResult& result, bool progress = false, int64 localID = 7) {
    st_recvFileParam param;
    param.localID = localID;
    param.bProgress = progress ? 1 : 0;
    param.remotePath = remote;
    param.localPath = dir.file(target);
    param.folderFd = folder.get();
    return net.sendRequst(net_download_file, &param, &result);
  }

  st_sendFilesParam sendParam(const std::vector<std::string>& names,
                              const char* type = "prichatimg") {
    st_sendFilesParam param;
    param.pType = type;
    param.localID = 9;
    param.strAddr = server.baseUrl();
    int32 sign = 1;
    for (const std::string& name : names) {
      st_sendFileinfo file;
      file.fileSign = sign++;
      file.localPath = dir.file(name);
      file.fd = source(name);
      param._vt.push_back(file);
    }
    return param;
  }

  bool cancel(bool up, int64 localID, unsigned short hostCmd = 0) {
    st_fileCancle param;
    param.bUp = up;
    param.localID = localID;
    param.hostCmd = hostCmd;
    return net.sendRequst(net_cancle_file, &param, nullptr);
  }

  // The end of every login session but live.
  void endSessionsBut(unsigned int live) {
    st_fileCancle param;
    param.liveSession = live;
    net.sendRequst(net_cancle_file, &param, nullptr);
  }

  // Waits until the server has finished with every transfer (or seen its
  // connection end).
  bool serverIdle() {
    return imtest::waitUntil([&] { return server.transfersUnderWay() == 0; }, 10000);
  }

  imtest::noPluginHook plugins;
  netMgr net{&client, &plugins};
};

// ---- downloads ----------------------------------------------------------

TEST_F(NetFileTest, DownloadWritesTheWorkingFileThenRenamesIt) {
  std::string bytes = pattern(300 * 1024);
  server.putFile("/f/b.bin", bytes);
  st_recvFileResult result;
  EXPECT_TRUE(download(url("/f/b.bin"), "b.tmp", result));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(dir.read("b.tmp"), bytes);
  EXPECT_FALSE(dir.exists("b.t"));
}

TEST_F(NetFileTest, FailedDownloadRemovesTheWorkingFileAndLeavesTheTargetAlone) {
  server.putFile("/f/b.bin", pattern(200 * 1024));
  server.script("/f/b.bin", fileServer::fault::dropped);
  ASSERT_TRUE(dir.write("b.tmp", "earlier"));
  st_recvFileResult result;
  EXPECT_FALSE(download(url("/f/b.bin"), "b.tmp", result));
  EXPECT_EQ(result.code, err_net);
  EXPECT_FALSE(dir.exists("b.t"));
  EXPECT_EQ(dir.read("b.tmp"), "earlier");
}

TEST_F(NetFileTest, HtmlPageInPlaceOfTheFileIsTheExpiredCode) {
  server.putFile("/f/old.jpg", pattern(1000));
  server.script("/f/old.jpg", fileServer::fault::htmlPage);
  st_recvFileResult result;
  EXPECT_FALSE(download(url("/f/old.jpg"), "old.jpg.tmp", result));
  EXPECT_EQ(result.code, static_cast<int32>(0xFF00000A));
  EXPECT_FALSE(dir.exists("old.jpg.tmp"));
  EXPECT_FALSE(dir.exists("old.jpg.t"));
}

// Error statuses and refused schemes fail without leaving a target; none of
// them may be taken for a downloaded file.
TEST_F(NetFileTest, DownloadFailuresAreTransportFailures) {
  server.putFile("/f/err", "x");
  server.script("/f/err", fileServer::fault::status500);
  server.putFile("/f/ok", "fine");
  server.script("/r/file", fileServer::fault::redirect, "file:///etc/hostname");
  server.script("/r/ftp", fileServer::fault::redirect, "ftp://127.0.0.1/x");
  server.script("/r/loop", fileServer::fault::redirect, "/r/loop");
  struct Case {
    const char* name;
    std::string remote;
  };
  const Case cases[] = {
      {"http 500", url("/f/err")},
      {"http 404", url("/f/missing")},
      {"file scheme", "file:///etc/hostname"},
      {"ftp scheme", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/f/ok"},
      {"gopher scheme", "gopher://127.0.0.1:" + std::to_string(server.port()) + "/f/ok"},
      {"redirect to file", url("/r/file")},
      {"redirect to ftp", url("/r/ftp")},
      {"redirect to itself", url("/r/loop")},
      {"no server", "http://127.0.0.1:1/f/ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st_recvFileResult result;
    EXPECT_FALSE(download(c.remote, "out.tmp", result));
    EXPECT_EQ(result.code, err_net);
    EXPECT_FALSE(dir.exists("out.tmp"));
    EXPECT_FALSE(dir.exists("out.t"));
  }
}

TEST_F(NetFileTest, BodyBeyondTheExpectedSizeIsATransportFailure) {
  server.putFile("/f/big", pattern(2000));
  st_recvFileParam param;
  param.localID = 7;
  param.remotePath = url("/f/big");
  param.localPath = dir.file("big.tmp");
  param.folderFd = folder.get();
  param.expectedSize = 1999;
  st_recvFileResult result;
  EXPECT_FALSE(net.sendRequst(net_download_file, &param, &result));
  EXPECT_EQ(result.code, err_net);
  EXPECT_FALSE(dir.exists("big.tmp"));
  param.expectedSize = 2000;
  EXPECT_TRUE(net.sendRequst(net_download_file, &param, &result));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(dir.read("big.tmp"), pattern(2000));
}

TEST_F(NetFileTest, FailedRenameIsAFailure) {
  server.putFile("/f/r", "data");
  // A directory in place of the target cannot be replaced by the file.
  ASSERT_EQ(mkdir(dir.file("r.tmp").c_str(), 0755), 0);
  st_recvFileResult result;
  EXPECT_FALSE(download(url("/f/r"), "r.tmp", result));
  EXPECT_EQ(result.code, err_net);
  EXPECT_FALSE(dir.exists("r.t"));
  rmdir(dir.file("r.tmp").c_str());
}

TEST_F(NetFileTest, RedirectToAnotherHttpPathIsFollowed) {
  server.putFile("/f/real", "the file");
  server.script("/r/moved", fileServer::fault::redirect, url("/f/real"));
  st_recvFileResult result;
  EXPECT_TRUE(download(url("/r/moved"), "m.tmp", result));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(dir.read("m.tmp"), "the file");
}

TEST_F(NetFileTest, ProgressIsReportedAtMostOncePerSecondWithItsText) {
  server.putFile("/f/slow", pattern(120 * 1024));
  server.setRate(48 * 1024);
  st_recvFileResult result;
  int64 start = tools::get_Startmsec();
  ASSERT_TRUE(download(url("/f/slow"), "slow.tmp", result, true, 31));
  int64 end = tools::get_Startmsec();
  EXPECT_EQ(result.code, 0);
  std::vector<progressReport> reports = client.logic.reports();
  ASSERT_GE(reports.size(), 2u);
  // The engine stamps a report just before handing it over, the test just
  // after: the gaps between the test's stamps differ from the engine's by
  // the hand-offs' times, so the bound is checked on the engine's side of
  // them, over the whole transfer: reports at least a second apart within
  // [start, end] are at most one more than its whole seconds.
  EXPECT_LE(static_cast<int64>(reports.size()), (end - start) / 1000 + 1);
  const std::regex text("总量 122880\\.00 Mb,已下载 [0-9]+\\.00 Mb");
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].localID, 31);
    EXPECT_EQ(reports[i].extra, 0);
    EXPECT_TRUE(std::regex_match(reports[i].info, text)) << reports[i].info;
    EXPECT_GE(reports[i].progress, 0);
    EXPECT_LE(reports[i].progress, 100);
    if (i > 0) {
      EXPECT_GE(reports[i].progress, reports[i - 1].progress);
    }
  }
}

TEST_F(NetFileTest, NoProgressUnlessAskedFor) {
  server.putFile("/f/slow", pattern(60 * 1024));
  server.setRate(40 * 1024);
  st_recvFileResult result;
  ASSERT_TRUE(download(url("/f/slow"), "slow.tmp", result, false));
  EXPECT_TRUE(client.logic.reports().empty());
}

// The cancel aborts the transfer: the server sends only part of the file.
TEST_F(NetFileTest, CancelledDownloadStopsReportsTheCancelAndLeavesNoFile) {
  const size_t size = 400 * 1024;
  server.putFile("/f/slow", pattern(size));
  server.setRate(40 * 1024);
  // The first report shows the transfer is registered and under way.
  std::atomic<bool> cancelled{false};
  client.logic.onProgress = [&](const progressReport&) {
    if (!cancelled.exchange(true)) std::thread([this] { cancel(false, 5); }).join();
  };
  st_recvFileResult result;
  EXPECT_TRUE(download(url("/f/slow"), "c.tmp", result, true, 5));
  EXPECT_EQ(result.code, static_cast<int32>(0xFF000003));
  EXPECT_FALSE(dir.exists("c.tmp"));
  EXPECT_FALSE(dir.exists("c.t"));
  // Reports stop once the cancel is seen.
  EXPECT_EQ(client.logic.reports().size(), 1u);
  ASSERT_TRUE(serverIdle());
  EXPECT_LT(server.bodyBytesSent(), size);
}

TEST_F(NetFileTest, CancelOfAnotherIdOrDirectionDoesNotReachTheDownload) {
  server.putFile("/f/slow", pattern(60 * 1024));
  server.setRate(40 * 1024);
  client.logic.onProgress = [&](const progressReport& r) {
    if (r.progress < 100) {
      cancel(false, 6);
      cancel(true, 5);
      cancel(false, 5, 38);  // the download runs for 118
    }
  };
  st_recvFileParam param;
  param.localID = 5;
  param.bProgress = 1;
  param.hostCmd = 118;
  param.remotePath = url("/f/slow");
  param.localPath = dir.file("c.tmp");
  param.folderFd = folder.get();
  st_recvFileResult result;
  EXPECT_TRUE(net.sendRequst(net_download_file, &param, &result));
  EXPECT_EQ(result.code, 0);
}

// A cancel that names the command reaches the transfer of that command.
TEST_F(NetFileTest, CancelNamingTheCommandStopsItsDownload) {
  const size_t size = 400 * 1024;
  server.putFile("/f/slow", pattern(size));
  server.setRate(40 * 1024);
  client.logic.onProgress = [&](const progressReport&) { cancel(false, 5, 118); };
  st_recvFileParam param;
  param.localID = 5;
  param.bProgress = 1;
  param.hostCmd = 118;
  param.remotePath = url("/f/slow");
  param.localPath = dir.file("c.tmp");
  param.folderFd = folder.get();
  st_recvFileResult result;
  EXPECT_TRUE(net.sendRequst(net_download_file, &param, &result));
  EXPECT_EQ(result.code, err_sdk_cancle);
  ASSERT_TRUE(serverIdle());
  EXPECT_LT(server.bodyBytesSent(), size);
}

// The end of a session aborts the transfers made in it, and only those;
// one registered after its session ended is cancelled before it starts.
TEST_F(NetFileTest, EndOfASessionStopsItsTransfers) {
  const size_t size = 200 * 1024;
  server.putFile("/f/slow", pattern(size));
  server.setRate(100 * 1024);
  struct Case {
    const char* name;
    bool bound;  // the transfer is made in the session live at its start
    bool ends;   // that session ends while it runs, another begins
    int32 code;
  };
  const Case cases[] = {
      {"made in the ended session", true, true, err_sdk_cancle},
      {"made in the live one", true, false, 0},
      {"bound to none", false, true, 0},
  };
  sessionState& state = client.session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned int live = state.begin();
    state.filesOpened();
    client.logic.onProgress = [&](const progressReport&) {
      unsigned int after = live;
      if (c.ends) {
        state.end(false);
        after = state.begin();
        state.filesOpened();
      }
      endSessionsBut(after);
    };
    st_recvFileParam param;
    param.localID = 5;
    param.bProgress = 1;
    param.session = c.bound ? live : 0;
    param.remotePath = url("/f/slow");
    param.localPath = dir.file("s.tmp");
    param.folderFd = folder.get();
    st_recvFileResult result;
    EXPECT_TRUE(net.sendRequst(net_download_file, &param, &result));
    EXPECT_EQ(result.code, c.code);
  }
  client.logic.onProgress = nullptr;
  // Its session is over before it is registered.
  const unsigned int ended = state.number();
  state.end(false);
  state.begin();
  state.filesOpened();
  st_recvFileParam late;
  late.localID = 8;
  late.session = ended;
  late.remotePath = url("/f/slow");
  late.localPath = dir.file("late.tmp");
  late.folderFd = folder.get();
  const int before = server.requestCount();
  st_recvFileResult result;
  EXPECT_TRUE(net.sendRequst(net_download_file, &late, &result));
  EXPECT_EQ(result.code, err_sdk_cancle);
  EXPECT_EQ(server.requestCount(), before);
}

// A transfer under way when the client stops aborts; one that comes after
// the stop began never starts.
TEST_F(NetFileTest, StopAbortsTheTransfersUnderWayAndRefusesNewOnes) {
  const size_t size = 400 * 1024;
  server.putFile("/f/slow", pattern(size));
  server.setRate(40 * 1024);
  client.logic.onProgress = [&](const progressReport&) { net.beginStop(); };
  st_recvFileResult result;
  EXPECT_TRUE(download(url("/f/slow"), "c.tmp", result, true, 5));
  EXPECT_EQ(result.code, err_sdk_cancle);
  ASSERT_TRUE(serverIdle());
  EXPECT_LT(server.bodyBytesSent(), size);
  const int before = server.requestCount();
  st_recvFileParam param;
  param.localID = 6;
  param.remotePath = url("/f/slow");
  param.localPath = dir.file("d.tmp");
  param.folderFd = folder.get();
  st_recvFileResult late;
  // The stopping manager refuses the command outright.
  EXPECT_FALSE(net.sendRequst(net_download_file, &param, &late));
  std::atomic<bool> flag{false};
  int64 id = 6;
  net.addFileTask(false, id, &flag);
  EXPECT_TRUE(flag.load());
  net.delFileTask(false, id);
  EXPECT_EQ(server.requestCount(), before);
}

TEST_F(NetFileTest, CancelWithoutARunningTransferAnswersTrue) {
  int64 id = 12345;
  EXPECT_TRUE(cancel(false, id));
  EXPECT_TRUE(cancel(true, id));
  EXPECT_EQ(net.getFileTask(false, id), nullptr);
  EXPECT_EQ(net.getFileTask(true, id), nullptr);
}

// ---- uploads --------------------------------------------------------------

TEST_F(NetFileTest, UploadSendsEachFileAsTheSendfilePartToItsUrl) {
  ASSERT_TRUE(dir.write("one.jpg", "first file"));
  ASSERT_TRUE(dir.write("two.bin", pattern(70 * 1024)));
  client.setLocalData(ld_userid, 4242LL);
  st_sendFilesParam param = sendParam({"one.jpg", "two.bin"}, "grochatimg");
  st_sendFilesResult result;
  int64 before = tools::get_Startmsec();
  EXPECT_TRUE(net.sendRequst(net_upload_file, &param, &result));
  int64 after = tools::get_Startmsec();
  EXPECT_EQ(result.code, 0);

  std::vector<fileServer::upload> got = server.uploads();
  ASSERT_EQ(got.size(), 2u);
  const char* names[] = {"one.jpg", "two.bin"};
  // The part is named and typed as libcurl names and types a part read from
  // a named file.
  const char* types[] = {"image/jpeg", "application/octet-stream"};
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_THAT(got[i].query,
                ::testing::MatchesRegex("servicetype=grochatimg&uid=4242&uploadid=[0-9]+"));
    int64 uploadId = std::stoll(got[i].params["uploadid"]);
    EXPECT_GE(uploadId, before);
    EXPECT_LE(uploadId, after);
    EXPECT_EQ(got[i].partName, "sendfile");
    EXPECT_EQ(got[i].fileName, names[i]);
    EXPECT_EQ(got[i].contentType, types[i]);
    EXPECT_EQ(got[i].bytes, dir.read(names[i]));
  }
  ASSERT_EQ(result.retVt.size(), 2u);
  EXPECT_THAT(result.retVt[0], ::testing::HasSubstr("\"filename\":\"one.jpg\""));
  EXPECT_THAT(result.retVt[1], ::testing::HasSubstr("\"filename\":\"two.bin\""));
  EXPECT_TRUE(client.logged("url = " + server.baseUrl()));
  EXPECT_TRUE(client.logged("localpath = " + dir.file("one.jpg")));
}

TEST_F(NetFileTest, UploadWithoutAddressUsesTheLoginUploadAddress) {
  ASSERT_TRUE(dir.write("a.txt", "a"));
  std::string base = server.baseUrl();
  client.setLocalData(ld_login_upurl, base);
  st_sendFilesParam param = sendParam({"a.txt"});
  param.strAddr.clear();
  st_sendFilesResult result;
  EXPECT_TRUE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, 0);
  ASSERT_EQ(server.uploads().size(), 1u);
  // No user id in the session: 0.
  EXPECT_EQ(server.uploads()[0].params["uid"], "0");
  EXPECT_EQ(server.uploads()[0].params["servicetype"], "prichatimg");
}

TEST_F(NetFileTest, EmptyUploadSucceedsWithoutTraffic) {
  st_sendFilesParam param = sendParam({});
  st_sendFilesResult result;
  result.code = 77;
  EXPECT_TRUE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(NetFileTest, MissingFileFailsWithoutTrafficAndStopsTheSend) {
  ASSERT_TRUE(dir.write("one", "1"));
  ASSERT_TRUE(dir.write("three", "3"));
  st_sendFilesParam param = sendParam({"one", "missing", "three"});
  st_sendFilesResult result;
  EXPECT_FALSE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, err_net);
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(result.retVt.size(), 1u);
  // Only the transfer that ran logged its libcurl code.
  EXPECT_EQ(client.countLogged("curlret = 0"), 1);
}

TEST_F(NetFileTest, UploadFailuresAreTransportFailures) {
  ASSERT_TRUE(dir.write("f", "data"));
  struct Case {
    const char* name;
    fileServer::fault fault;
    std::string base;
  };
  const Case cases[] = {
      {"http 500", fileServer::fault::status500, server.baseUrl()},
      {"dropped reply", fileServer::fault::dropped, server.baseUrl()},
      {"over-long reply", fileServer::fault::longReply, server.baseUrl()},
      {"file scheme", fileServer::fault::none, "file:///tmp"},
      {"ftp scheme", fileServer::fault::none,
       "ftp://127.0.0.1:" + std::to_string(server.port())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("/upload.cgi", c.fault);
    st_sendFilesParam param = sendParam({"f"});
    param.strAddr = c.base;
    st_sendFilesResult result;
    EXPECT_FALSE(net.sendRequst(net_upload_file, &param, &result));
    EXPECT_EQ(result.code, err_net);
    EXPECT_TRUE(result.retVt.empty());
  }
}

TEST_F(NetFileTest, UploadProgressCarriesTheFileSign) {
  ASSERT_TRUE(dir.write("big", pattern(6 * 1024 * 1024)));
  server.setRate(2 * 1024 * 1024);
  st_sendFilesParam param = sendParam({"big"});
  param._vt[0].bProgress = 1;
  param._vt[0].fileSign = 77;
  st_sendFilesResult result;
  ASSERT_TRUE(net.sendRequst(net_upload_file, &param, &result));
  std::vector<progressReport> reports = client.logic.reports();
  ASSERT_FALSE(reports.empty());
  const std::regex text("Total [0-9]+ bytes, sent [0-9]+ bytes");
  for (const progressReport& r : reports) {
    EXPECT_EQ(r.localID, 9);
    EXPECT_EQ(r.extra, 77);
    EXPECT_TRUE(std::regex_match(r.info, text)) << r.info;
  }
}

// A cancel during a file aborts it (the server gets only part of it and
// keeps no upload) and stops the send: the files after it are not sent.
TEST_F(NetFileTest, CancelDuringAFileAbortsItAndStopsTheSend) {
  const size_t size = 3 * 1024 * 1024;
  ASSERT_TRUE(dir.write("one", "1"));
  ASSERT_TRUE(dir.write("two", pattern(size)));
  ASSERT_TRUE(dir.write("three", "3"));
  server.setRate(200 * 1024);
  st_sendFilesParam param = sendParam({"one", "two", "three"});
  param._vt[1].bProgress = 1;
  client.logic.onProgress = [&](const progressReport&) {
    std::thread([this] { cancel(true, 9); }).join();
  };
  st_sendFilesResult result;
  EXPECT_FALSE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, static_cast<int32>(0xFF000003));
  EXPECT_EQ(result.retVt.size(), 1u);
  ASSERT_TRUE(serverIdle());
  ASSERT_EQ(server.uploads().size(), 1u);
  EXPECT_EQ(server.uploads()[0].fileName, "one");
  EXPECT_LT(server.uploadBytesRead(), size);
  EXPECT_EQ(net.getFileTask(true, param.localID), nullptr);
}

// Upload progress counts the bytes handed to the connection; a count that
// has not moved (the whole file sent, the reply awaited) is not reported
// again.
TEST_F(NetFileTest, UploadProgressReportsEachCountOnce) {
  ASSERT_TRUE(dir.write("f", pattern(256 * 1024)));
  server.setRate(40 * 1024);
  st_sendFilesParam param = sendParam({"f"});
  param._vt[0].bProgress = 1;
  st_sendFilesResult result;
  ASSERT_TRUE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, 0);
  std::vector<progressReport> reports = client.logic.reports();
  ASSERT_FALSE(reports.empty());
  const std::regex text("Total [0-9]+ bytes, sent [0-9]+ bytes");
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::regex_match(reports[i].info, text)) << reports[i].info;
    if (i > 0) {
      EXPECT_NE(reports[i].info, reports[i - 1].info);
    }
  }
}

// A cancel that comes between two files is seen before the next one goes:
// the send fails with the cancel code and keeps the replies gathered so far.
TEST_F(NetFileTest, CancelBetweenFilesStopsBeforeTheNextFile) {
  ASSERT_TRUE(dir.write("one", "1"));
  ASSERT_TRUE(dir.write("two", "2"));
  st_sendFilesParam param = sendParam({"one", "two"});
  // The second file's trace is written after the first file is done and
  // before the second one's job starts.
  client.onLog = [&](const std::string& line) {
    if (line == "localpath = " + dir.file("two")) cancel(true, 9);
  };
  st_sendFilesResult result;
  EXPECT_FALSE(net.sendRequst(net_upload_file, &param, &result));
  EXPECT_EQ(result.code, static_cast<int32>(0xFF000003));
  EXPECT_EQ(result.retVt.size(), 1u);
  ASSERT_EQ(server.uploads().size(), 1u);
  EXPECT_EQ(server.uploads()[0].fileName, "one");
  EXPECT_EQ(net.getFileTask(true, param.localID), nullptr);
}

// ---- peer-to-peer and network state ----------------------------------------

TEST_F(NetFileTest, PeerToPeerRequestsAreNotSupported) {
  st_recvFileParam down;
  down.bisP2P = true;
  down.remotePath = url("/f/x");
  down.localPath = dir.file("x.tmp");
  down.folderFd = folder.get();
  st_recvFileResult downResult;
  EXPECT_TRUE(net.sendRequst(net_download_file, &down, &downResult));
  EXPECT_EQ(downResult.code, static_cast<int32>(0xFF000017));

  st_sendFilesParam up = sendParam({"x"});
  up.isP2P = true;
  st_sendFilesResult upResult;
  EXPECT_TRUE(net.sendRequst(net_upload_file, &up, &upResult));
  EXPECT_EQ(upResult.code, static_cast<int32>(0xFF000017));

  st_p2pUsers users;
  EXPECT_TRUE(net.sendRequst(net_cmd_getP2pUsers, nullptr, &users));
  EXPECT_EQ(users.code, static_cast<int32>(0xFF000017));
  EXPECT_TRUE(users._vt.empty());
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(NetFileTest, WithoutNetworkNothingIsTransferred) {
  net.setHostNetwork(false);
  server.putFile("/f/x", "x");
  st_recvFileResult result;
  result.code = 55;
  EXPECT_FALSE(download(url("/f/x"), "x.tmp", result));
  EXPECT_EQ(result.code, 55);
  EXPECT_EQ(server.requestCount(), 0);
}

// ---- task tables -------------------------------------------------------------

TEST(NetFileTables, EntriesAreReplacedRemovedAndCancelledByLocalId) {
  FakeClient client;
  imtest::noPluginHook plugins;
  netMgr net(&client, &plugins);
  std::atomic<bool> first{false}, second{false};
  int64 id = 3;
  net.addFileTask(false, id, &first);
  net.addFileTask(false, id, &second);  // the second transfer of the same id
  EXPECT_EQ(net.getFileTask(false, id), &second);
  EXPECT_EQ(net.getFileTask(true, id), nullptr);
  net.cancleFileTask(false, id);
  EXPECT_FALSE(first.load());
  EXPECT_TRUE(second.load());
  EXPECT_TRUE(net.delFileTask(false, id));
  EXPECT_FALSE(net.delFileTask(false, id));
  net.cancleFileTask(false, id);  // no entry: nothing
}

// A cancel matches the command it was sent for: one that comes after its
// command was announced and before its transfer started cancels the
// transfer as it starts (that command's only); one for a command never
// announced, answered without its transfer, ended, or announced again
// since, reaches nothing later; the end of the session the command was
// made in forgets its announcement.
namespace {

void announce(netMgr& net, unsigned short step, bool up, int64 id, unsigned short cmd,
              unsigned int session = 0) {
  st_fileCancle param;
  param.bUp = up;
  param.localID = id;
  param.hostCmd = cmd;
  param.step = static_cast<uint8_t>(step);
  param.session = session;
  EXPECT_TRUE(net.sendRequst(net_cancle_file, &param, nullptr));
}

// Whether a transfer of (id, cmd) starting now is cancelled at once.
bool startsCancelled(netMgr& net, bool up, int64 id, unsigned short cmd) {
  std::atomic<bool> flag{false};
  net.addFileTask(up, id, &flag, cmd);
  net.delFileTask(up, id);
  return flag.load();
}

}  // namespace

TEST(NetFileTables, ACancelMatchesTheCommandItWasSentFor) {
  FakeClient client;
  imtest::noPluginHook plugins;
  netMgr net(&client, &plugins);
  int64 id = 7;
  // Announced, cancelled before it starts: cancelled as it starts, and only
  // the transfer of that command.
  announce(net, file_announce, true, id, logic_cmd_sendImg);
  net.cancleFileTask(true, id, logic_cmd_sendImg);
  EXPECT_FALSE(startsCancelled(net, true, id, logic_cmd_sendFiles));
  EXPECT_TRUE(startsCancelled(net, true, id, logic_cmd_sendImg));
  // Its transfer ended: a later cancel reaches neither it nor the next
  // command of that id, which starts as sent.
  net.cancleFileTask(true, id, logic_cmd_sendImg);
  announce(net, file_announce, true, id, logic_cmd_sendImg);
  EXPECT_FALSE(startsCancelled(net, true, id, logic_cmd_sendImg));
  // A command answered without its transfer (a refusal) takes its
  // announcement along: the cancel sent after it is kept for nothing.
  announce(net, file_announce, false, id, logic_cmd_recvFiles);
  announce(net, file_forget, false, id, logic_cmd_recvFiles);
  net.cancleFileTask(false, id, logic_cmd_recvFiles);
  EXPECT_FALSE(startsCancelled(net, false, id, logic_cmd_recvFiles));
  // Never announced: nothing is kept.
  net.cancleFileTask(false, id, logic_cmd_recvImg);
  announce(net, file_announce, false, id, logic_cmd_recvImg);
  EXPECT_FALSE(startsCancelled(net, false, id, logic_cmd_recvImg));
  // A cancel of a command announced again reaches the new one.
  announce(net, file_announce, false, id, logic_cmd_downloadFile);
  net.cancleFileTask(false, id, logic_cmd_downloadFile);
  announce(net, file_announce, false, id, logic_cmd_downloadFile);
  EXPECT_FALSE(startsCancelled(net, false, id, logic_cmd_downloadFile));

  // The end of the session the command was made in forgets it; a command
  // bound to no session outlives it.
  int64 next = 8;
  announce(net, file_announce, false, next, logic_cmd_recvFiles, 5);
  announce(net, file_announce, false, next, logic_cmd_downloadFile, 0);
  net.cancleFileTask(false, next, logic_cmd_recvFiles);
  net.cancleFileTask(false, next, logic_cmd_downloadFile);
  st_fileCancle ended;
  ended.liveSession = 6;
  EXPECT_TRUE(net.sendRequst(net_cancle_file, &ended, nullptr));
  EXPECT_FALSE(startsCancelled(net, false, next, logic_cmd_recvFiles));
  EXPECT_TRUE(startsCancelled(net, false, next, logic_cmd_downloadFile));
}

TEST(NetFileTables, PeerToPeerTaskIds) {
  FakeClient client;
  imtest::noPluginHook plugins;
  netMgr net(&client, &plugins);
  EXPECT_EQ(net.getLocalIDFromTask(5), 0);
  EXPECT_EQ(net.getTaskFromLocalID(50), 0);
  net.addLocalID(50, 5);
  EXPECT_EQ(net.getLocalIDFromTask(5), 50);
  EXPECT_EQ(net.getTaskFromLocalID(50), 5);
}

// Cancels race many transfers sharing and not sharing local ids; run under
// AddressSanitizer this catches a cancel reaching a finished transfer.
TEST_F(NetFileTest, ConcurrentCancelsNeverReachFinishedTransfers) {
  server.putFile("/f/small", pattern(2048));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(dir.write("u" + std::to_string(i), pattern(1024)));
  std::atomic<bool> running{true};
  std::vector<std::thread> cancellers;
  for (int t = 0; t < 3; ++t)
    cancellers.emplace_back([&, t] {
      while (running.load())
        for (int64 id = 0; id < 4; ++id) cancel((id + t) % 2 == 0, id);
    });
  std::vector<std::thread> workers;
  std::atomic<int> unexpected{0};
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      for (int round = 0; round < 10; ++round) {
        int64 id = (w + round) % 4;
        if (w % 2 == 0) {
          st_recvFileParam param;
          param.localID = id;
          param.remotePath = url("/f/small");
          param.localPath = dir.file("d" + std::to_string(w) + ".tmp");
          param.folderFd = folder.get();
          st_recvFileResult result;
          bool ok = net.sendRequst(net_download_file, &param, &result);
          if (!ok || (result.code != 0 && result.code != err_sdk_cancle)) ++unexpected;
        } else {
          st_sendFilesParam param = sendParam({"u0", "u1", "u2", "u3"});
          param.localID = id;
          st_sendFilesResult result;
          net.sendRequst(net_upload_file, &param, &result);
          if (result.code != 0 && result.code != err_sdk_cancle) ++unexpected;
        }
      }
    });
  for (std::thread& w : workers) w.join();
  running = false;
  for (std::thread& c : cancellers) c.join();
  EXPECT_EQ(unexpected.load(), 0);
  for (int64 id = 0; id < 4; ++id) {
    EXPECT_EQ(net.getFileTask(false, id), nullptr);
    EXPECT_EQ(net.getFileTask(true, id), nullptr);
  }
}

}  // namespace
}  // namespace filetest
