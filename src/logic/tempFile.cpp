// tempFile: exclusive creation, unique names and clean-up of working files.
#include "logic/tempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/tools.h"

namespace imsdk {

namespace {

const int kCreateTries = 8;
const size_t kRandomLetters = 12;

// The part of path after its last "/".
std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name "<number>.<extension of source>"; without the extension
// when that would not fit a file name.
std::string freshName(const std::string& source) {
  char buffer[tools::kPathBufSize];
  if (tools::getTmpFileName(baseName(source).c_str(), buffer, sizeof(buffer)) &&
      std::string(buffer).size() <= 255)
    return buffer;
  if (tools::getTmpFileName(nullptr, buffer, sizeof(buffer))) return buffer;
  return std::string();
}

}  // namespace

tempFile::tempFile(const std::string& folder, const std::string& source)
    : m_keep(false), m_download(false) {
  for (int i = 0; i < kCreateTries; ++i) {
    std::string name = freshName(source);
    if (name.empty()) return;
    std::string path = folder + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      m_path = path;
      return;
    }
    if (errno != EEXIST) return;
  }
}

tempFile::tempFile(const std::string& target) : m_keep(false), m_download(true) {
  // Random letters only, so that a long target name cannot make it too long.
  std::string letters = tools::getGUID().substr(0, kRandomLetters);
  size_t slash = target.rfind('/');
  std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  if (letters.size() == kRandomLetters) m_path = folder + "." + letters + ".tmp";
}

tempFile::~tempFile() {
  if (!m_keep) remove();
}

bool tempFile::moveTo(const std::string& target) {
  if (m_path.empty() || std::rename(m_path.c_str(), target.c_str()) != 0) return false;
  m_keep = true;
  return true;
}

void tempFile::remove() {
  if (m_path.empty()) return;
  std::remove(m_path.c_str());
  if (m_download) std::remove(m_path.substr(0, m_path.size() - 2).c_str());
}

}  // namespace imsdk
