// The transfer jobs on their own: progress pacing and texts, cancel before
// the start, stall limits, the working file's name, a full disk, the page
// check, the size a file may have, redirect loops, libcurl's certificate
// check and its diagnostic lines.
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "common/clockOffset.h"
#include "net/curlDown.h"
#include "net/curlUp.h"
#include "net/fileTestClient.h"

namespace filetest {
namespace {

using imtest::fileServer;

// Adds to the server and folder a cancel flag, which the jobs take by address, and puts the
// shifted clock back after each test.
class JobTest : public FileServerTest {
 protected:
  // The clock offset belongs to no fixture object, so a shift made by one test would otherwise
  // carry over into the next.
  void TearDown() override {
    clockOffset::reset();
    FileServerTest::TearDown();
  }

  std::atomic<bool> cancelled{false};
};

// ---- progress pacing ---------------------------------------------------------

TEST_F(JobTest, DownloadProgressRules) {
  // The job is never run: the test calls the static callback itself, with the job as its context
  // and the counts in libcurl's order, which is download total, download now, upload total, upload
  // now.
  curlDown job(&client, &cancelled, url("/x"), folder.get(), dir.file("x.tmp"));
  job.m_bProgress = true;
  job.m_localID = 41;
  // No total yet: nothing.
  curlDown::progress(&job, 0, 0, 0, 0);
  EXPECT_TRUE(client.logic.reports().empty());
  // The first report goes out at once; 999 of 1000 bytes is 99 per cent.
  curlDown::progress(&job, 1000, 999, 0, 0);
  ASSERT_EQ(client.logic.reports().size(), 1u);
  progressReport first = client.logic.reports()[0];
  EXPECT_EQ(first.localID, 41);
  EXPECT_EQ(first.extra, 0);
  // 999 * 100 / 1000 is 99.9, which must be cut and not rounded: 100 is kept for the complete
  // file.
  EXPECT_EQ(first.progress, 99);
  EXPECT_EQ(first.info, "总量 1000.00 Mb,已下载 999.00 Mb");
  // Later ones at least 1000 ms apart (the real clock moves on as well, so
  // the step below 1000 ms leaves it some room).
  curlDown::progress(&job, 1000, 1000, 0, 0);
  clockOffset::advance(900);
  curlDown::progress(&job, 1000, 1000, 0, 0);
  EXPECT_EQ(client.logic.reports().size(), 1u);
  // 900 + 100 reaches the 1000 ms even if no real time has passed in between.
  clockOffset::advance(100);
  curlDown::progress(&job, 1000, 1000, 0, 0);
  ASSERT_EQ(client.logic.reports().size(), 2u);
  // The count 1000 was held back twice but never reported, so it still counts as new here.
  EXPECT_EQ(client.logic.reports()[1].progress, 100);
  // The same count again, however late: nothing new to say.
  clockOffset::advance(5000);
  EXPECT_EQ(curlDown::progress(&job, 1000, 1000, 0, 0), 0);
  EXPECT_EQ(client.logic.reports().size(), 2u);
  // After a cancel, none, and the step asks libcurl to abort.
  clockOffset::advance(5000);
  cancelled = true;
  // 1500 is a new count and the last report is long past, so only the cancel can hold this one
  // back. A nonzero return is what makes libcurl abort the transfer.
  EXPECT_NE(curlDown::progress(&job, 2000, 1500, 0, 0), 0);
  EXPECT_EQ(client.logic.reports().size(), 2u);
}

TEST_F(JobTest, UploadProgressUsesTheUploadCountsAndSign) {
  // No file "f" was written, so the descriptor is -1; that does not matter here, as only the
  // callback is called and never exec().
  curlUp job(&client, &cancelled, url("/upload.cgi"), source("f"), dir.file("f"));
  job.m_bProgress = true;
  job.m_localID = 42;
  job.m_sign = 8;
  // The download counts are decoys: 5000 of 5000 would give 100 per cent, while the upload's 500
  // of 2000 gives 25.
  curlUp::progress(&job, 5000, 5000, 2000, 500);
  ASSERT_EQ(client.logic.reports().size(), 1u);
  EXPECT_EQ(client.logic.reports()[0].extra, 8);
  EXPECT_EQ(client.logic.reports()[0].progress, 25);
  EXPECT_EQ(client.logic.reports()[0].info, "Total 2000 bytes, sent 500 bytes");
  cancelled = true;
  EXPECT_NE(curlUp::progress(&job, 5000, 5000, 2000, 600), 0);
}

TEST_F(JobTest, WithoutProgressFlagTheStepIsKeptButNotReported) {
  curlDown job(&client, &cancelled, url("/x"), folder.get(), dir.file("x.tmp"));
  curlDown::progress(&job, 100, 50, 0, 0);
  EXPECT_TRUE(client.logic.reports().empty());
  // The time of the step is stamped even though no report went out.
  EXPECT_NE(job.m_lastProgressTime, 0);
}

// ---- cancel before the start, stalls, short targets ------------------------

TEST_F(JobTest, CancelBeforeTheStartSendsNothing) {
  server.putFile("/f/a", "a");
  ASSERT_TRUE(dir.write("up", "u"));
  // The flag is set before either exec(), and both the remote file and the local one exist, so the
  // cancel is what makes the jobs fail.
  cancelled = true;
  curlDown down(&client, &cancelled, url("/f/a"), folder.get(), dir.file("a.tmp"));
  EXPECT_FALSE(down.exec());
  curlUp up(&client, &cancelled, url("/upload.cgi"), source("up"), dir.file("up"));
  EXPECT_FALSE(up.exec());
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_FALSE(dir.exists("a.tmp"));
  // "a.t" is the working name: the target "a.tmp" without its last two characters.
  EXPECT_FALSE(dir.exists("a.t"));
}

TEST_F(JobTest, StalledServerIsGivenUpAfterTheLowSpeedTime) {
  server.putFile("/f/s", pattern(1000));
  server.script("/f/s", fileServer::fault::stalled);
  server.script("/upload.cgi", fileServer::fault::stalled);
  ASSERT_TRUE(dir.write("up", "u"));
  iFileTrans::stallLimits quick;
  // One second keeps the test short; the limits have to be set before exec() to apply to that
  // transfer.
  quick.lowSpeedSec = 1;

  curlDown down(&client, &cancelled, url("/f/s"), folder.get(), dir.file("s.tmp"));
  down.setStallLimits(quick);
  EXPECT_FALSE(down.exec());
  EXPECT_EQ(down.m_curlCode, CURLE_OPERATION_TIMEDOUT);

  curlUp up(&client, &cancelled, url("/upload.cgi"), source("up"), dir.file("up"));
  up.setStallLimits(quick);
  EXPECT_FALSE(up.exec());
  EXPECT_TRUE(client.logged("curlret = " + std::to_string(CURLE_OPERATION_TIMEDOUT)));
}

TEST_F(JobTest, TargetWithoutAWorkingNameFailsCleanly) {
  server.putFile("/f/a", "a");
  // Taking two characters off targets of length 0, 1 and 2 leaves no name to work under, so the
  // job has to fail before it sends a request.
  for (const char* target : {"", "x", "ab"}) {
    SCOPED_TRACE(target);
    curlDown job(&client, &cancelled, url("/f/a"), folder.get(), target);
    EXPECT_FALSE(job.exec());
  }
  EXPECT_EQ(server.requestCount(), 0);
}

// ---- the working file ------------------------------------------------------------

TEST_F(JobTest, TakenWorkingNameIsNeverOverwritten) {
  server.putFile("/f/b", "new data");
  ASSERT_TRUE(dir.write("b.t", "unrelated"));
  curlDown job(&client, &cancelled, url("/f/b"), folder.get(), dir.file("b.tmp"));
  EXPECT_TRUE(job.exec());
  EXPECT_EQ(dir.read("b.tmp"), "new data");
  EXPECT_EQ(dir.read("b.t"), "unrelated");
  // With "b.t" taken, the job works under a longer name that starts with "b.t." and goes on with a
  // suffix of its own.
  EXPECT_EQ(job.m_workName.compare(0, 4, "b.t."), 0);
}

TEST_F(JobTest, FailureWithATakenWorkingNameLeavesBothFilesAlone) {
  server.putFile("/f/b", pattern(4096));
  server.script("/f/b", fileServer::fault::dropped);
  ASSERT_TRUE(dir.write("b.t", "unrelated"));
  ASSERT_TRUE(dir.write("b.tmp", "earlier"));
  curlDown job(&client, &cancelled, url("/f/b"), folder.get(), dir.file("b.tmp"));
  EXPECT_FALSE(job.exec());
  EXPECT_EQ(dir.read("b.t"), "unrelated");
  EXPECT_EQ(dir.read("b.tmp"), "earlier");
  // The unique working file was this download's own: it went with it.
  EXPECT_NE(job.m_workName, "b.t");
  // access() returning nonzero means the name is gone.
  EXPECT_NE(access(dir.file(job.m_workName).c_str(), F_OK), 0);
}

TEST_F(JobTest, EmptyFileIsDownloadedAsAnEmptyFile) {
  server.putFile("/f/empty", "");
  curlDown job(&client, &cancelled, url("/f/empty"), folder.get(), dir.file("e.tmp"));
  EXPECT_TRUE(job.exec());
  bool found = false;
  // An empty string alone would not tell an empty file from a missing one; the found flag does.
  EXPECT_EQ(dir.read("e.tmp", &found), "");
  EXPECT_TRUE(found);
}

TEST_F(JobTest, HeadWithoutHtmlIsFileData) {
  // The body has a head tag but no html tag, so it must be stored as it is, with the page code
  // left at 0.
  const std::string body = "<head>not a page</head>";
  server.putFile("/f/h", body);
  curlDown job(&client, &cancelled, url("/f/h"), folder.get(), dir.file("h.tmp"));
  EXPECT_TRUE(job.exec());
  EXPECT_EQ(job.m_pageCode, 0);
  EXPECT_EQ(dir.read("h.tmp"), body);
}

TEST_F(JobTest, FullDiskIsAFailure) {
  server.putFile("/f/big", pattern(1024 * 1024));
  // A file size limit stands in for a full disk: writes past it fail.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // A write past the limit raises SIGXFSZ, whose default action ends the process; with the signal
  // ignored, the write fails with an error the job can handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it back afterwards without
  // privileges. The 1 MiB file is sixteen times this limit.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  curlDown job(&client, &cancelled, url("/f/big"), folder.get(), dir.file("big.tmp"));
  // The result is kept and checked later, because the limit holds for the whole process and has to
  // be lifted before anything else writes a file.
  bool done = job.exec();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(done);
  EXPECT_FALSE(dir.exists("big.tmp"));
}

// ---- the size a file may have, redirects ------------------------------------------

struct sizeCase {
  const char* name;
  std::size_t fileBytes;  // 0: an endless body of no announced length
  int64 expected;         // the size the description names
  bool done;
};

// The first two rows pin the boundary: 65536 bytes against a named size of 65536 pass, and one
// byte more fails.
const sizeCase kSizes[] = {
    {"AnnouncedLengthAsNamed", 64 * 1024, 64 * 1024, true},
    {"AnnouncedLengthBeyondTheNamedSize", 64 * 1024 + 1, 64 * 1024, false},
    {"EndlessBodyBeyondTheNamedSize", 0, 1024 * 1024, false},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const sizeCase& c, std::ostream* os) { *os << c.name; }

class DownloadSize : public JobTest, public ::testing::WithParamInterface<sizeCase> {};

TEST_P(DownloadSize, ABodyBeyondTheNamedSizeFailsBeforeItReachesTheDisk) {
  const sizeCase& c = GetParam();
  server.putFile("/f/s", pattern(c.fileBytes));
  // For the endless row the file put above is empty, and the scripted fault supplies the body
  // instead.
  if (c.fileBytes == 0) server.script("/f/s", fileServer::fault::endless);
  curlDown job(&client, &cancelled, url("/f/s"), folder.get(), dir.file("s.tmp"));
  job.setExpectedSize(c.expected);
  EXPECT_EQ(job.exec(), c.done);
  if (c.done) {
    EXPECT_EQ(dir.read("s.tmp").size(), c.fileBytes);
    return;
  }
  EXPECT_FALSE(dir.exists("s.tmp"));
  // At most the named size reached the disk, and the server stopped
  // sending long before its body would have ended.
  struct stat st {};
  // The working file may already have been removed; its size is checked only if it is still there.
  if (stat(dir.file(job.m_workName).c_str(), &st) == 0) {
    EXPECT_LE(st.st_size, c.expected);
  }
  // This bears on the endless row. Half the full length leaves ample room for bytes the server had
  // handed to the socket before the connection closed.
  EXPECT_LT(server.endlessBytesSent(), fileServer::kEndlessBytes / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DownloadSize, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<sizeCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique within the suite.
                           return std::string(info.param.name);
                         });

TEST_F(JobTest, RedirectLoopFailsAfterAFewRequests) {
  server.putFile("/f/loop", "never");
  server.script("/f/loop", fileServer::fault::redirect, "/f/loop");
  curlDown job(&client, &cancelled, url("/f/loop"), folder.get(), dir.file("loop.tmp"));
  EXPECT_FALSE(job.exec());
  EXPECT_EQ(job.m_curlCode, CURLE_TOO_MANY_REDIRECTS);
  // The first request plus kMaxRedirects followed ones; the redirect after those is refused
  // without another request.
  EXPECT_EQ(server.requestCount(), iFileTrans::kMaxRedirects + 1);
  EXPECT_FALSE(dir.exists("loop.tmp"));
}

// ---- what a failed download leaves -----------------------------------------------

// The names in the test's folder.
std::vector<std::string> filesIn(const ScratchDir& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.file("").c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // readdir lists these two in every directory, so keeping them would mean the list is never
      // empty.
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

struct failureCase {
  const char* name;
  fileServer::fault fault;
  bool cancel;  // cancelled at the first progress report; the body still arrives
};

const failureCase kFailures[] = {
    {"EndlessBodyAtTheCeiling", fileServer::fault::endless, false},
    {"DroppedConnection", fileServer::fault::dropped, false},
    {"ServerError", fileServer::fault::status500, false},
    {"HtmlPage", fileServer::fault::htmlPage, false},
    {"CancelledWhileTheBodyArrives", fileServer::fault::none, true},
};

void PrintTo(const failureCase& c, std::ostream* os) { *os << c.name; }

class FailedDownload : public JobTest, public ::testing::WithParamInterface<failureCase> {};

TEST_P(FailedDownload, LeavesNoFileBehind) {
  const failureCase& c = GetParam();
  server.putFile("/f/d", pattern(256 * 1024));
  if (c.fault != fileServer::fault::none) server.script("/f/d", c.fault);
  // The first report goes out at once and its hook raises the flag, so the job sees the cancel at
  // a later step of the same transfer.
  if (c.cancel) client.logic.onProgress = [this](const progressReport&) { cancelled = true; };
  curlDown job(&client, &cancelled, url("/f/d"), folder.get(), dir.file("d.tmp"));
  // Without the progress flag no report is made, the hook never runs and the cancel case would not
  // be cancelled.
  job.m_bProgress = c.cancel;
  // The endless body needs a ceiling to run into, here 1 MiB.
  job.setExpectedSize(c.fault == fileServer::fault::endless ? 1024 * 1024 : 0);
  EXPECT_FALSE(job.exec());
  // Listing the whole folder catches a leftover under any name, including a working name the test
  // could not predict.
  EXPECT_EQ(filesIn(dir), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedDownload, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<failureCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- TLS and diagnostics -------------------------------------------------------------

TEST_F(JobTest, HttpsServerOutsideTheSystemAuthoritiesIsRefused) {
  const std::string certs = IM_TEST_CERT_DIR;
  httplib::SSLServer tls((certs + "/server.pem").c_str(), (certs + "/server.key").c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/f", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  // Binding comes first so that the port is known here; listen_after_bind then blocks its thread
  // until stop() is called.
  int port = tls.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  curlDown job(&client, &cancelled, "https://127.0.0.1:" + std::to_string(port) + "/f",
               folder.get(), dir.file("t.tmp"));
  // From the start of the thread to its join the checks are EXPECT: a failed ASSERT would return
  // at once and destroy a joinable std::thread, which terminates the process.
  EXPECT_FALSE(job.exec());
  // Verification fails during the TLS handshake, so the request is never sent and the handler's
  // text never leaves the server.
  EXPECT_EQ(job.m_curlCode, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_FALSE(dir.exists("t.tmp"));
  // stop() makes listen_after_bind return; without it the join would wait for ever.
  tls.stop();
  serving.join();
}

TEST_F(JobTest, LibcurlRemarksGoToTheLogAtDebugLevel) {
  server.putFile("/f/a", "a");
  curlDown job(&client, &cancelled, url("/f/a"), folder.get(), dir.file("a.tmp"));
  ASSERT_TRUE(job.exec());
  bool remark = false;
  for (const FakeClient::logLine& line : client.lines()) {
    // The job succeeded, and every line it logged on the way must be at debug level, not just
    // libcurl's.
    EXPECT_EQ(line.lvl, enlog_debug) << line.text;
    EXPECT_EQ(line.tag, "other");
    // The wording of the remarks is libcurl's own and may change between versions, so one line
    // naming the server's address is enough.
    remark = remark || line.text.find("127.0.0.1") != std::string::npos;
  }
  EXPECT_TRUE(remark);
}

}  // namespace
}  // namespace filetest
