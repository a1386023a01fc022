// A host unloads libtorvane.so after using it, then loads the older core,
// whose first database open registers a VFS of its own with the process's
// one SQLite. SQLite keeps its VFS list for the process, and that list
// holds the engine's codec VFS from the engine's first open on: the
// engine's code and the VFS record must stay valid after dlclose.
// This program links SQLite itself, as a host that keeps it loaded, and
// nothing of the engine.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "core/torvane.h"

namespace {

class quietHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

// The codec VFS records SQLite lists; reads each one's name, as a
// registration that walks the list does.
int codecVfsCount() {
  int n = 0;
  for (sqlite3_vfs* v = sqlite3_vfs_find(nullptr); v != nullptr; v = v->pNext)
    n += std::string(v->zName).rfind("imcodec-", 0) == 0 ? 1 : 0;
  return n;
}

template <class F>
F entry(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

// Uses the engine (a client whose start opens the settings database) and
// unloads it, then opens a database through the older core. Exits 0 when
// every step succeeded; a VFS record left in unmapped memory crashes it.
void useUnloadThenOpenWithOlderCore(const std::string& folder) {
  rlimit noCore{0, 0};  // a crash here is the test's result, not a core file
  setrlimit(RLIMIT_CORE, &noCore);
  void* engine = dlopen(IMTEST_TORVANE, RTLD_NOW | RTLD_LOCAL);
  if (engine == nullptr) exit(10);
  auto init = entry<int (*)(const char*, imMsgCallBack*)>(engine, "initClient");
  auto uninit = entry<void (*)(int)>(engine, "uninitClient");
  quietHost host;
  int id = init != nullptr ? init((folder + "/").c_str(), &host) : 0;
  if (id == 0 || codecVfsCount() != 1) exit(11);
  uninit(id);
  if (dlclose(engine) != 0) exit(12);

  void* opener = dlopen(IMTEST_OPENER, RTLD_NOW | RTLD_LOCAL);
  if (opener == nullptr) exit(13);
  auto open = entry<int (*)(const char*)>(opener, "olderCoreOpensDatabase");
  if (open == nullptr || open((folder + "/older.db").c_str()) != 1) exit(14);
  exit(codecVfsCount() == 2 ? 0 : 15);
}

TEST(unloadEngine, OlderCoreOpensADatabaseAfterTheEngineWasUnloaded) {
  char folder[] = "/tmp/imunload.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  ASSERT_EQ(0, codecVfsCount());  // nothing of the engine is loaded yet
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(useUnloadThenOpenWithOlderCore(folder), ::testing::ExitedWithCode(0), "");
  std::string remove = std::string("rm -rf ") + folder;
  EXPECT_EQ(0, system(remove.c_str()));
}

}  // namespace
