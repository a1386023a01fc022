// libzujplugin.so as a file: what it exports, what it needs and how it is
// linked, read from its dynamic section; and the object its create entry
// makes.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "core/IPlugin.h"
#include "plugin/recTask.h"
#include "plugin/zujCmdTable.h"

namespace {

// These tests inspect the built plug-in in two ways: as bytes, by walking the ELF section headers
// for its symbols and link settings, and as a loaded library, by calling the entry points that
// dlsym finds. The path is built from the running test program's own location, so the working
// directory does not matter. The byte checks count only after ok() has been asserted, since an
// unreadable file leaves the lists empty. The loaded checks finish with their objects before
// closing the library.
std::string pluginPath() {
  char path[512] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/sdkplugins/libzujplugin.so";
}

// The dynamic symbols and dynamic entries of a 64-bit ELF file.
class elfDynamic {
 public:
  // Reads the whole file into m_bytes, then visits each section header once. A file that is
  // missing, too short or without the ELF magic returns early with ok() false and the public
  // fields empty or 0.
  explicit elfDynamic(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    m_bytes = all.str();
    if (m_bytes.size() < sizeof(Elf64_Ehdr) || memcmp(m_bytes.data(), ELFMAG, SELFMAG) != 0)
      return;
    const auto* eh = at<Elf64_Ehdr>(0);
    for (int i = 0; i < eh->e_shnum; i++) {
      const auto* sh = at<Elf64_Shdr>(eh->e_shoff + i * eh->e_shentsize);
      // For the two section types read here, sh_link is the index of the string table that holds
      // their names. For other sections the pointer is computed but not used.
      const auto* strings = at<Elf64_Shdr>(eh->e_shoff + sh->sh_link * eh->e_shentsize);
      if (sh->sh_type == SHT_DYNSYM) readSymbols(sh, strings);
      if (sh->sh_type == SHT_DYNAMIC) readDynamic(sh, strings);
    }
    m_ok = true;
  }

  bool ok() const { return m_ok; }
  std::set<std::string> defined;  // global or weak symbols the file defines
  std::vector<std::string> needed;
  Elf64_Xword flags = 0;
  Elf64_Xword flags1 = 0;

 private:
  template <class T>
  const T* at(size_t offset) const {
    // The pointer points into m_bytes, so it holds only while that string is unchanged. The names
    // kept in the public fields are copies.
    return reinterpret_cast<const T*>(m_bytes.data() + offset);
  }
  void readSymbols(const Elf64_Shdr* sh, const Elf64_Shdr* strings) {
    for (size_t off = 0; off + sizeof(Elf64_Sym) <= sh->sh_size; off += sizeof(Elf64_Sym)) {
      const auto* sym = at<Elf64_Sym>(sh->sh_offset + off);
      int bind = ELF64_ST_BIND(sym->st_info);
      // An undefined section index marks a symbol the file imports, and a local one is invisible
      // to dlsym, so neither counts as an export.
      if (sym->st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      defined.insert(at<char>(strings->sh_offset + sym->st_name));
    }
  }
  void readDynamic(const Elf64_Shdr* sh, const Elf64_Shdr* strings) {
    // The walk goes by section size and does not stop at the terminating entry, whose tag matches
    // none of the three tests. For DT_NEEDED the value is an offset into the string table, for the
    // two flag tags it is the bit mask itself.
    for (size_t off = 0; off + sizeof(Elf64_Dyn) <= sh->sh_size; off += sizeof(Elf64_Dyn)) {
      const auto* d = at<Elf64_Dyn>(sh->sh_offset + off);
      if (d->d_tag == DT_NEEDED)
        needed.push_back(at<char>(strings->sh_offset + d->d_un.d_val));
      if (d->d_tag == DT_FLAGS) flags = d->d_un.d_val;
      if (d->d_tag == DT_FLAGS_1) flags1 = d->d_un.d_val;
    }
  }

  std::string m_bytes;
  bool m_ok = false;
};

// Matching by prefix accepts a versioned name: "libsqlite3.so" also finds "libsqlite3.so.0". A
// needed name shorter than the prefix compares unequal.
bool needs(const elfDynamic& elf, const std::string& prefix) {
  for (const std::string& n : elf.needed)
    if (n.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace

TEST(ZujLibrary, ExportsOnlyItsFactoryFunctionsAndItsAnswers) {
  elfDynamic elf(pluginPath());
  ASSERT_TRUE(elf.ok()) << pluginPath();
  // Comparing whole sets fails on an extra export as well as on a missing one, so a new entry
  // point has to be added here too.
  EXPECT_EQ(elf.defined,
            (std::set<std::string>{"zujplugin_createPlugin", "zujplugin_releasePlugin",
                                   "zujplugin_answeredAs", "zujplugin_answerRecord"}));
}

// The number each command is answered as, and the record: the task send is
// answered as the host's send (the host's record), every other command as
// itself with its own response record.
TEST(ZujLibrary, NamesHowItsCommandsAreAnswered) {
  void* lib = dlopen(pluginPath().c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto answeredAs =
      reinterpret_cast<imsdk::pluginAnsweredAsFunc>(dlsym(lib, "zujplugin_answeredAs"));
  auto answerRecord =
      reinterpret_cast<imsdk::pluginAnswerRecordFunc>(dlsym(lib, "zujplugin_answerRecord"));
  ASSERT_NE(answeredAs, nullptr);
  ASSERT_NE(answerRecord, nullptr);
  EXPECT_EQ(answeredAs(11000), 19);
  EXPECT_EQ(answeredAs(11001), 11001);
  EXPECT_EQ(answerRecord(11000), nullptr);
  // 11026 lies in the plug-in's range but has no command, so there is no record to make.
  EXPECT_EQ(answerRecord(11026), nullptr);
  void* rooms = answerRecord(11012);
  ASSERT_NE(rooms, nullptr);
  // The record arrives as a bare void pointer and is taken as its base type first; the cast and
  // the size then show which response it really is.
  EXPECT_NE(dynamic_cast<imsdk::_sdkrespcmd_base*>(static_cast<imsdk::_sdkcmd_base*>(rooms)),
            nullptr);
  EXPECT_EQ(static_cast<imsdk::_sdkcmd_base*>(rooms)->getSize(),
            static_cast<int>(sizeof(imsdkzuj::resp_getAllRooms)));
  // The library exports only its four entry points, so this call runs the test program's own copy
  // of the function. It comes before dlclose, while the record's code is certainly still mapped.
  EXPECT_TRUE(imsdkzuj::zujDeleteRecord(11012, rooms, false));
  dlclose(lib);
}

// One SQLite per process: the system's shared library, nothing of the
// engine's; its own symbols bound inside it; never unloaded.
TEST(ZujLibrary, LinksTheSystemSqliteAndNothingOfTheEngine) {
  elfDynamic elf(pluginPath());
  // Without this stop, an unreadable file would pass the two EXPECT_FALSE checks below, because
  // its needed list is empty.
  ASSERT_TRUE(elf.ok());
  EXPECT_TRUE(needs(elf, "libsqlite3.so"));
  EXPECT_FALSE(needs(elf, "libtorvane"));
  EXPECT_FALSE(needs(elf, "libimlegacy"));
  EXPECT_NE(elf.flags & DF_SYMBOLIC, 0u);
  EXPECT_NE(elf.flags1 & DF_1_NODELETE, 0u);
}

TEST(ZujLibrary, CreatesAndReleasesItsPlugin) {
  void* lib = dlopen(pluginPath().c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create =
      reinterpret_cast<imsdk::pluginCreateFunc>(dlsym(lib, "zujplugin_createPlugin"));
  auto release =
      reinterpret_cast<imsdk::pluginReleaseFunc>(dlsym(lib, "zujplugin_releasePlugin"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(release, nullptr);
  // This is the mangled name of the zuj_plugin constructor that takes a zujFeatures pointer. It
  // must not be found, as hosts get the object through the create entry alone.
  EXPECT_EQ(dlsym(lib, "_ZN8imsdkzuj10zuj_pluginC1EPKNS_11zujFeaturesE"), nullptr);
  // Releasing null must be harmless, and so must freeing null data further down.
  release(nullptr);
  imsdk::IPlugin* plugin = create();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->getName(), "zujplugin");
  imsdk::st_msgRange range{0, 0};
  plugin->getCmdRange(range);
  EXPECT_EQ(range.minCmd, 11000);
  EXPECT_EQ(range.maxCmd, 11999);
  EXPECT_FALSE(plugin->onRequest(11000, nullptr, 0));  // no slot yet
  // An unknown command yields the pointer value -1, not null, so a caller has to test for that
  // value.
  EXPECT_EQ(plugin->transData(11026, nullptr, 0), reinterpret_cast<void*>(-1));
  plugin->freeData(11001, nullptr);
  release(plugin);
  dlclose(lib);
}
