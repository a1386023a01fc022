// File transfer throughput over loopback: a 100 MB download and upload by the
// network manager (commands 171 and 172) side by side with the curl
// command-line tool moving the same file through the same local server in
// the same run. Compare the bytes_per_second columns; the goal is at least
// 0.9 times the tool's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmd/serverParams.h"
#include "common/heldFd.h"
#include "common/ownerOnly.h"
#include "core/IlocalData.h"
#include "net/netCmd.h"
#include "net/netMgr.h"
#include "net/noPluginHook.h"
#include "support/fileServer.h"
#include "support/stubClient.h"

extern char** environ;

namespace {

using namespace imsdk;

const size_t kFileSize = 100u * 1024 * 1024;
const char kRemotePath[] = "/bench/100m.bin";

// A signed-in client as far as file transfers need one.
class benchClient : public stubClient, public IlocalData {
 public:
  benchClient() : stubClient(enetState_Worker) {}
  IlocalData* getLData() override { return this; }
  std::string getLocalData(enLdata) override { return std::string(); }
  void setLocalData(enLdata, std::string&) override {}
  bool getLocalData(enLdata key, long long& value) override {
    if (key != ld_userid) return false;
    value = 1001;
    return true;
  }
  void setLocalData(enLdata, long long) override {}
  // Transfer traces are not part of the measurement.
  void vloglog(enlogLvl, enLogModel, const char*, const char*, va_list) override {}
};

// One server, one folder and one 100 MB source file for every benchmark.
struct bench {
  bench() {
    char tmpl[] = "/tmp/imfilebench_XXXXXX";
    folder = mkdtemp(tmpl);
    std::string bytes(kFileSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 131 + (i >> 12));
    FILE* f = std::fopen(source().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    server.keepUploadBytes(false);
    server.start();
    server.putFile(kRemotePath, std::move(bytes));
    folderFd.reset(ownerOnly::openFolder(folder));
  }
  ~bench() {
    server.stop();
    std::remove(source().c_str());
    std::remove(target().c_str());
    rmdir(folder.c_str());
  }
  std::string source() const { return folder + "/source.bin"; }
  std::string target() const { return folder + "/down.bin.tmp"; }
  std::string downloadUrl() const { return server.baseUrl() + kRemotePath; }
  std::string uploadUrl() const {
    return server.baseUrl() + "/upload.cgi?servicetype=prichatimg&uid=1001&uploadid=1";
  }

  std::string folder;
  heldFd folderFd;  // where downloads land
  imtest::fileServer server;
  benchClient client;
  imtest::noPluginHook plugins;
  netMgr net{&client, &plugins};
};

bench& shared() {
  static bench b;
  return b;
}

// Runs the curl tool with args (no shell); true when it exits with 0.
bool runCurl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string name = "curl";
  argv.push_back(&name[0]);
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_DownloadEngine(benchmark::State& state) {
  bench& b = shared();
  for (auto _ : state) {
    st_recvFileParam param;
    param.localID = 1;
    param.remotePath = b.downloadUrl();
    param.localPath = b.target();
    param.folderFd = b.folderFd.get();
    st_recvFileResult result;
    if (!b.net.sendRequst(net_download_file, &param, &result) || result.code != 0)
      state.SkipWithError("download failed");
    state.PauseTiming();
    std::remove(b.target().c_str());
    state.ResumeTiming();
  }
  finish(state);
}

void BM_DownloadCurlTool(benchmark::State& state) {
  bench& b = shared();
  for (auto _ : state) {
    if (!runCurl({"-s", "-f", "-o", b.target(), b.downloadUrl()}))
      state.SkipWithError("curl tool missing or failed");
    state.PauseTiming();
    std::remove(b.target().c_str());
    state.ResumeTiming();
  }
  finish(state);
}

void BM_UploadEngine(benchmark::State& state) {
  bench& b = shared();
  for (auto _ : state) {
    st_sendFilesParam param;
    param.pType = "prichatimg";
    param.localID = 2;
    param.strAddr = b.server.baseUrl();
    st_sendFileinfo file;
    file.localPath = b.source();
    // As the engine sends a file the host names: opened once, read by
    // descriptor.
    heldFd source(ownerOnly::openSource(b.source()));
    file.fd = source.get();
    param._vt.push_back(file);
    st_sendFilesResult result;
    if (!b.net.sendRequst(net_upload_file, &param, &result) || result.code != 0)
      state.SkipWithError("upload failed");
  }
  b.server.clearUploads();
  finish(state);
}

void BM_UploadCurlTool(benchmark::State& state) {
  bench& b = shared();
  for (auto _ : state) {
    if (!runCurl(
            {"-s", "-f", "-o", "/dev/null", "-F", "sendfile=@" + b.source(), b.uploadUrl()}))
      state.SkipWithError("curl tool missing or failed");
  }
  b.server.clearUploads();
  finish(state);
}

BENCHMARK(BM_DownloadEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_DownloadCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_UploadEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_UploadCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
