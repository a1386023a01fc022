// The world of the transfer tests: the feature-logic fixture whose file
// transfers (171, 172, 174) go through a real network manager to the file
// endpoint of a local access server on 127.0.0.1, with the login's upload
// and download addresses pointing at it. Other server calls stay scripted.
#ifndef IMSDK_TESTS_LOGIC_FILEWORLD_H
#define IMSDK_TESTS_LOGIC_FILEWORLD_H

#include <dirent.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "common/tools.h"
#include "core/innerMsg.h"
#include "featureFixture.h"
#include "net/InetPluginHook.h"
#include "net/netMgr.h"
#include "support/fileEndpointOf.h"
#include "support/fileServer.h"
#include "support/localServer.h"

namespace logictest {

class fileWorld : public featureFixture {
 protected:
  static void SetUpTestSuite() {
    files = new imtest::fileServer();
    server = new imtest::localServer();
    server->setFileEndpoint(
        std::make_unique<imtest::fileEndpointOf<imtest::fileServer>>(*files));
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    featureFixture::SetUp();
    transfers.reset(new netMgr(&client, &hook));
    for (unsigned short cmd : {net_download_file, net_upload_file, net_cancle_file}) {
      net().on(cmd, [this, cmd](void* param, void* result) {
        return transfers->sendRequst(cmd, param, result);
      });
    }
    std::string base = baseUrl();
    client.setLocalData(ld_login_downUrl, base);
    client.setLocalData(ld_login_upurl, base);
    files->clearUploads();
    files->setRate(0);
    client.keepRecords = true;
  }
  void TearDown() override {
    featureFixture::TearDown();
    transfers.reset();
  }

  static std::string baseUrl() {
    return "http://127.0.0.1:" + std::to_string(server->filePort());
  }
  std::string headFolder() { return client.root + "public/head/"; }
  std::string imageFolder() { return logic()->getPath(user_imgPath); }
  std::string fileFolder() { return logic()->getPath(user_filePath); }

  // A new request record of cmd.
  template <class Req>
  Req* record(unsigned short cmd, long long localID) {
    auto* r = static_cast<Req*>(static_cast<_sdkcmd_base*>(g_cmdData_func(cmd, true)));
    r->localID = localID;
    return r;
  }
  // Runs a host command of the "other" channel as its worker would; the
  // record is released there.
  void runOther(unsigned short cmd, _sdkcmd_base* request) {
    innerMsg msg;
    msg.pData = request;
    msg.len = g_cmdData_size(cmd, true);
    logic()->onOther(cmd, &msg, static_cast<unsigned int>(msg.size()), false);
  }
  // The answers of cmd that reached the host, oldest first.
  template <class Resp>
  std::vector<Resp*> answersOf(unsigned short cmd) {
    std::vector<Resp*> out;
    for (auto& k : client.kept)
      if (k.first == cmd)
        out.push_back(static_cast<Resp*>(static_cast<_sdkcmd_base*>(k.second)));
    return out;
  }

  static bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in a folder, "." and ".." left out.
  static std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
  }

  class noPlugins : public InetPluginHook {
   public:
    bool onServer(short, void*, void*) override { return false; }
    void postServer(unsigned short, void*) override {}
  };

  static imtest::fileServer* files;
  static imtest::localServer* server;
  noPlugins hook;
  std::unique_ptr<netMgr> transfers;
};

inline imtest::fileServer* fileWorld::files = nullptr;
inline imtest::localServer* fileWorld::server = nullptr;

}  // namespace logictest

#endif
