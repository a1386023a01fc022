// ScratchDir: a private temporary directory for one test, removed with its
// files when the test ends.
#ifndef IMSDK_TESTS_COMMON_SCRATCHDIR_H
#define IMSDK_TESTS_COMMON_SCRATCHDIR_H

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/imcommon_XXXXXX";
    const char* p = mkdtemp(tmpl);
    m_path = p != nullptr ? p : "";
  }
  ~ScratchDir() {
    if (m_path.empty()) return;
    if (DIR* d = opendir(m_path.c_str())) {
      while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") unlink(file(name).c_str());
      }
      closedir(d);
    }
    rmdir(m_path.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !m_path.empty(); }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

  // Creates or replaces a file with the given bytes.
  bool write(const std::string& name, const std::string& bytes) const {
    FILE* f = fopen(file(name).c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
  }

  // The bytes of a file; found is false when it does not exist.
  std::string read(const std::string& name, bool* found = nullptr) const {
    std::string out;
    FILE* f = fopen(file(name).c_str(), "rb");
    if (found != nullptr) *found = f != nullptr;
    if (f == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }

  bool exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }

 private:
  std::string m_path;
};

#endif
