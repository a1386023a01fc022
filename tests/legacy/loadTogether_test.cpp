// libtorvane.so, libimlegacy.so and the enterprise plug-in in one process:
// each library exports only its allow-list, the older core's references
// resolve to the right library, records built by each dump as their own
// layout says, one SQLite serves all, and both cores work side by side.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"
#include "dbMgr/dbTestSupport.h"
#include "loadTogetherLegacy.h"
#include "plugin/zujCmd.h"

namespace {

// The dynamic symbols a library defines (nm -D --defined-only), mangled.
std::vector<std::string> exportsOf(const char* library) {
  std::string command = std::string(IMTEST_NM) + " -D --defined-only " + library;
  std::vector<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    size_t last = text.find_last_of(' ');
    std::string name = text.substr(last + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    // Version node names (type A) are not symbols of the code.
    if (text.find(" A ") != std::string::npos) continue;
    if (!name.empty()) names.push_back(name);
  }
  pclose(pipe);
  return names;
}

// The library exports exactly what the patterns name: every export matches
// one of them, and each of them matches an export. An export may also
// match one of mayExport, which need not match any.
void expectExactly(const char* library, const std::vector<std::string>& patterns,
                   const std::vector<std::string>& mayExport = {}) {
  std::vector<std::string> names = exportsOf(library);
  std::vector<bool> used(patterns.size(), false);
  for (const std::string& name : names) {
    bool ok = false;
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (!std::regex_match(name, std::regex(patterns[i]))) continue;
      ok = true;
      used[i] = true;
    }
    for (const std::string& p : mayExport) ok = ok || std::regex_match(name, std::regex(p));
    EXPECT_TRUE(ok) << library << " exports " << name;
  }
  for (size_t i = 0; i < patterns.size(); ++i)
    EXPECT_TRUE(used[i]) << library << " exports nothing of " << patterns[i];
}

// One pattern per class: the mangled forms of its members, vtable,
// type_info and thunks. nested: the mangled namespace path before the
// class names.
std::vector<std::string> classSymbols(const std::string& nested,
                                      const std::vector<std::string>& classes) {
  std::vector<std::string> patterns;
  for (const std::string& c : classes)
    patterns.push_back("_Z(N|NK|T[VIS]N|Th[n0-9]+_N|Tv[n0-9_]+N)" + nested + c + ".*");
  return patterns;
}

std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The C interface of core/torvane.h and the classes the older core takes
// from the engine by name (the MD5 class, the service transports with their
// log and exceptions, the name lookups, the claims of user folders, the
// checked opens), as docs/layout.md says.
TEST(loadTogether, TorvaneExportsTheCInterfaceAndTheTakenClasses) {
  expectExactly(
      IMTEST_TORVANE,
      std::vector<std::string>{"initClient", "uninitClient", "sendRequest", "getConfig",
                               "setConfig", "encryptFile", "decryptFile",
                               "decryptFileToMemory"} +
          classSymbols("5imsdk", {"11md5_context", "6mdFive", "9sdkSocket", "12sdkSslSocket",
                                  "19sdkSslSocketFactory", "13sdkHttpClient",
                                  "14sslReadTimeout", "15sslCertRejected", "12transportLog",
                                  "10nameLookup", "14userFilesClaim", "9ownerOnly"}));
}

TEST(loadTogether, OlderCoreExportsOnlyItsContract) {
  expectExactly(
      IMTEST_LEGACY,
      classSymbols("5imsdk9legacy_v1", {"7dbUtils",
                                        "7dbBasic",
                                        "9dbPushMsg",
                                        "16st_dbPushMsgBean",
                                        "12_sdkcmd_base",
                                        "16_sdkrespcmd_base",
                                        "19st_organizationInfo",
                                        "19st_entpriseUserInfo",
                                        "26st_enterpriseUserQueryInfo",
                                        "15st_enUserStruct",
                                        "15st_entpriseInfo",
                                        "14req_getOrgInfo",
                                        "22req_getVisibleOrgUsers",
                                        "27req_queryEnterpriseUserlist",
                                        "9req_qEnUS",
                                        "28resp_getEnterpriseListByUser",
                                        "15resp_getOrgInfo",
                                        "28resp_getOrgUserAndChildNodes",
                                        "28resp_queryEnterpriseUserlist",
                                        "10resp_qEnUS",
                                        "11IPluginSlot",
                                        "13sdkPluginSlot"}) +
          std::vector<std::string>{"_ZN5imsdk9legacy_v1(27cmd_getEnterpriseListByUser|"
                                   "14cmd_getOrgInfo|22cmd_getVisibleOrgUsers|"
                                   "27cmd_queryEnterpriseUserlist|9cmd_qEnUS)Eb"},
      // The older plug-in contract's interface: all of it inline, so the
      // library has nothing of it to export now.
      classSymbols("5imsdk9legacy_v1", {"7IPlugin"}));
}

TEST(loadTogether, PluginExportsItsFactoriesAndItsAnswers) {
  expectExactly(IMTEST_PLUGIN, {"zujplugin_createPlugin", "zujplugin_releasePlugin",
                                "zujplugin_answeredAs", "zujplugin_answerRecord"});
}

TEST(loadTogether, NoLibraryCarriesItsOwnSqlite) {
  for (const char* library : {IMTEST_TORVANE, IMTEST_LEGACY, IMTEST_PLUGIN})
    for (const std::string& name : exportsOf(library))
      EXPECT_NE(0u, name.rfind("sqlite3", 0)) << library << " defines " << name;
}

std::string libraryOf(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
    return "";
  return info.dli_fname;
}

// True when path names the shared library name (lib<x>.so), under any of
// its names: itself, its soname or its versioned file.
bool isLibrary(const std::string& path, const std::string& name) {
  const std::string base = path.substr(path.rfind('/') + 1);
  return base == name || base.compare(0, name.size() + 1, name + ".") == 0;
}

class loadedTogether : public ::testing::Test {
 protected:
  void SetUp() override {
    torvane = dlopen(IMTEST_TORVANE, RTLD_NOW | RTLD_LOCAL);
    legacy = dlopen(IMTEST_LEGACY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, torvane) << dlerror();
    ASSERT_NE(nullptr, legacy) << dlerror();
  }
  void TearDown() override {
    dlclose(legacy);
    dlclose(torvane);
  }
  void* torvane = nullptr;
  void* legacy = nullptr;
};

TEST_F(loadedTogether, SymbolsResolveToTheLibraryThatOwnsThem) {
  // The MD5 class and the transports come from libtorvane.so, also when
  // asked through the older core.
  const char* taken[] = {"_ZN5imsdk6mdFive11GenerateMD5EPKhj", "_ZTVN5imsdk9sdkSocketE",
                         "_ZTVN5imsdk13sdkHttpClientE"};
  for (const char* name : taken) {
    void* viaLegacy = dlsym(legacy, name);
    EXPECT_NE(nullptr, viaLegacy) << name;
    EXPECT_EQ(dlsym(torvane, name), viaLegacy) << name;
    EXPECT_TRUE(isLibrary(libraryOf(viaLegacy), "libtorvane.so")) << name;
  }
  // The older core's own code is its own; the newer library has none of it.
  const void* factory = legacytest::olderFactory();
  EXPECT_TRUE(isLibrary(libraryOf(factory), "libimlegacy.so"));
  EXPECT_EQ(factory, dlsym(legacy, "_ZN5imsdk9legacy_v19cmd_qEnUSEb"));
  EXPECT_EQ(nullptr, dlsym(torvane, "_ZN5imsdk9legacy_v19cmd_qEnUSEb"));
  // Classes both cores compile are not visible across the boundary.
  EXPECT_EQ(nullptr, dlsym(legacy, "_ZN5imsdk7dbUtilsC1Ev"));
  EXPECT_EQ(nullptr, dlsym(torvane, "_ZN5imsdk7dbUtilsC1Ev"));
  // One SQLite for all.
  EXPECT_EQ(dlsym(torvane, "sqlite3_open_v2"), dlsym(legacy, "sqlite3_open_v2"));
  EXPECT_EQ(reinterpret_cast<void*>(&sqlite3_open_v2), dlsym(legacy, "sqlite3_open_v2"));
}

TEST_F(loadedTogether, RecordsOfEachCoreDumpAsTheirOwn) {
  // The older enterprise answer: its own class names and layout.
  std::string older = legacytest::olderRecordDump();
  EXPECT_NE(std::string::npos, older.find("resp_qEnUS::vtEntUser.size()"));
  EXPECT_NE(std::string::npos, older.find("st_entpriseUserInfo::userID \xEF\xBC\x9D 42\n"));
  EXPECT_NE(std::string::npos, older.find("st_entpriseUserInfo::enName \xEF\xBC\x9D older\n"));
  // A record of the newer command set, built by the newer code in this
  // program: the older core's records of the same names do not bind to it.
  auto* newer = static_cast<imsdk::resp_commonResult*>(static_cast<imsdk::_sdkcmd_base*>(
      imsdk::g_cmdData_func(imsdk::logic_cmd_logout, false)));
  ASSERT_NE(nullptr, newer);
  newer->value_str = "newer";
  EXPECT_NE(std::string::npos, newer->output_parameter().find(
                                   "resp_commonResult::value_str \xEF\xBC\x9D newer\n"));
  imsdk::g_cmdData_free(imsdk::logic_cmd_logout, newer, false);
  EXPECT_EQ(160, imsdk::logic_cmd_max);
}

// Byte offset of a member inside its record.
template <class R, class M>
size_t offsetIn(const R& record, const M& member) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&member) -
                             reinterpret_cast<const char*>(&record));
}

// Each older record is the newer one cut before the members the older
// build lacks; the message only orders its members otherwise.
TEST(loadTogether, OlderRecordsEndWhereTheNewerOnesGrow) {
  legacytest::olderSizes older = legacytest::olderRecordSizes();
  imsdk::st_reContact rc;
  imsdk::req_recvImg img;
  imsdk::req_recvFiles files;
  EXPECT_EQ(sizeof(imsdk::st_msgBean), older.msgBean);
  EXPECT_EQ(offsetIn(rc, rc.sourceID), older.reContact);
  EXPECT_EQ(offsetIn(img, img.isP2P), older.recvImg);
  EXPECT_EQ(offsetIn(files, files.bisP2P), older.recvFiles);
}

class keepCommands : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void*, int) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_cmds.push_back(cmd);
    return 0;
  }
  bool waitFor(unsigned short cmd) {
    for (int i = 0; i < 500; i++) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        for (unsigned short c : m_cmds)
          if (c == cmd) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  std::mutex m_lock;
  std::vector<unsigned short> m_cmds;
};

TEST_F(loadedTogether, BothCoresAndThePluginWorkSideBySide) {
  dbtest::TempDir root;
  keepCommands callback;
  int id = initClient((root.path() + "/").c_str(), &callback);
  ASSERT_GT(id, 0);
  // The plug-in, loaded by torvane from "sdkplugins/" beside this program,
  // answers its room list through the host callback.
  EXPECT_GT(sendRequest(id, imsdkzuj::zuj_cmd_getAllRooms, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(callback.waitFor(imsdkzuj::zuj_cmd_getAllRooms));
  // Meanwhile the older core keeps its own encrypted file.
  EXPECT_EQ("one,two", legacytest::pushMsgRoundTrip(root.path() + "/older.db"));
  uninitClient(id);
}

}  // namespace
