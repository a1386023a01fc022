// Plug-in loader: per-client registry of library handles and plug-in
// objects. The registry is locked, since clients may start and stop on
// several host threads at once.
#include "core/pluginLoader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "common/processWide.h"
#include "common/threadSafety.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IPlugin.h"
#include "core/sdkPluginSlot.h"

namespace imsdk {

namespace {

const char kPrefix[] = "lib";
const char kSuffix[] = "plugin.so";

// One library loaded for one client, with the plug-in it registered.
struct loadedLib {
  void* handle;
  std::string fileName;
  IPlugin* plugin;
  pluginReleaseFunc release;
};

// Libraries by client id, in loading order, under their lock: process-wide
// (a stop may run while the process exits).
struct libraryTable {
  CLocker lock;
  std::map<int, std::vector<loadedLib>> byClient IM_GUARDED_BY(lock);
};

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

template <class F>
F entryOf(void* handle, const std::string& name) {
  return reinterpret_cast<F>(dlsym(handle, name.c_str()));
}

}  // namespace

std::string readWholeLink(const char* link) {
  // A target that fills the buffer may have been cut: read it again into a
  // buffer twice as large, up to a bound no real path reaches.
  const size_t kLargest = size_t(1) << 20;
  for (size_t size = 256; size <= kLargest; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t n = readlink(link, buffer.data(), size);
    if (n <= 0) return std::string();
    if (static_cast<size_t>(n) < size)
      return std::string(buffer.data(), static_cast<size_t>(n));
  }
  return std::string();
}

std::string GetExecutablePath() { return readWholeLink("/proc/self/exe"); }

std::string pluginNameOf(const std::string& fileName) {
  const std::string prefix(kPrefix), suffix(kSuffix);
  if (fileName.size() <= prefix.size() + suffix.size()) return std::string();
  if (fileName.compare(0, prefix.size(), prefix) != 0 || !endsWith(fileName, suffix))
    return std::string();
  return fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
}

void loadAllPlugins(IClient* client, std::string& executablePath) {
  size_t slash = executablePath.rfind('/');
  // Without the program's own path there is no folder to look in (never
  // "/sdkplugins/" at the file-system root).
  if (executablePath.empty() || slash == std::string::npos) {
    executablePath.clear();
    return;
  }
  executablePath = executablePath.substr(0, slash) + "/sdkplugins/";
  DIR* dir = opendir(executablePath.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    if (pluginNameOf(name).empty()) continue;
    client->loglog(enlog_trace, enlogm_comm, "app", "plugin: %s existed", name.c_str());
    loadPlugin(client, name, executablePath);
  }
}

void loadPlugin(IClient* client, std::string name, std::string& folder) {
  std::string plugin = pluginNameOf(name);
  if (plugin.empty()) return;
  std::string path = folder + name;
  void* handle = dlopen(path.c_str(), RTLD_NOW);
  if (handle == nullptr) {
    client->loglog(enlog_trace, enlogm_comm, "app", "plugin: LoadLibrary %s erro",
                   name.c_str());
    return;
  }
  client->loglog(enlog_trace, enlogm_comm, "app", "plugin: LoadLibrary %s sucess",
                 name.c_str());
  std::string full = plugin + "plugin";
  auto create = entryOf<pluginCreateFunc>(handle, full + "_createPlugin");
  auto release = entryOf<pluginReleaseFunc>(handle, full + "_releasePlugin");
  auto* slot = static_cast<sdkPluginSlot*>(client->getPluginSlot());
  IPlugin* object = create != nullptr ? create() : nullptr;
  if (object == nullptr || release == nullptr || !slot->regPlugin(object)) {
    // Refused or incomplete: nothing of the library stays with the client.
    if (object != nullptr && release != nullptr) release(object);
    dlclose(handle);
    return;
  }
  // Optional: without them the plug-in's commands are answered as
  // themselves, and only the plug-in answers them.
  slot->setEntries(object, {entryOf<pluginAnsweredAsFunc>(handle, full + "_answeredAs"),
                            entryOf<pluginAnswerRecordFunc>(handle, full + "_answerRecord")});
  libraryTable& table = processWide<libraryTable>();
  CLockHelper guard(&table.lock, true);
  table.byClient[client->getClientID()].push_back(loadedLib{handle, name, object, release});
}

void releaseAllPlugins(IClient* client) {
  std::vector<loadedLib> libs;
  {
    libraryTable& table = processWide<libraryTable>();
    CLockHelper guard(&table.lock, true);
    auto found = table.byClient.find(client->getClientID());
    if (found == table.byClient.end()) return;
    libs.swap(found->second);
    table.byClient.erase(found);
  }
  IPluginSlot* slot = client->getPluginSlot();
  for (loadedLib& lib : libs) {
    slot->unregPlugin(lib.plugin);
    lib.release(lib.plugin);
    dlclose(lib.handle);
  }
}

}  // namespace imsdk
