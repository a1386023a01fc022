// tempFile: exclusive creation, unique names and clean-up of working files.
#include "logic/tempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/ownerOnly.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const int kCreateTries = 8;
const size_t kRandomLetters = 12;
const size_t kFreeLetters = 8;
const size_t kMaxName = 255;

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

// target with "-" and random letters before the extension of its name,
// the name cut short where it would pass kMaxName; empty when no letters
// could be drawn.
std::string freeNameBeside(const std::string& target) {
  std::string letters = tools::getGUID().substr(0, kFreeLetters);
  if (letters.size() != kFreeLetters) return std::string();
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = target.size();
  std::string stem = target.substr(start, dot - start);
  const std::string extension = target.substr(dot);
  const size_t room = kMaxName - 1 - kFreeLetters;
  if (stem.size() + extension.size() > room)
    stem.resize(room > extension.size() ? room - extension.size() : 0);
  return target.substr(0, start) + stem + "-" + letters + extension;
}

// Renames from to to in folder unless a file has that name: EEXIST then.
// Where the file system has no such rename, a hard link and the removal of
// from do the same.
bool renameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  unlinkat(folder, from.c_str(), 0);
  return true;
}

}  // namespace

tempFile::tempFile(const std::string& folder, const std::string& source)
    : m_keep(false), m_download(false) {
  for (int i = 0; i < kCreateTries; ++i) {
    std::string name = freshName(source);
    if (name.empty()) return;
    std::string path = folder + name;
    int walked = -1;
    m_fd.reset(ownerOnly::open(path, O_RDWR | O_CREAT | O_EXCL, &walked));
    if (m_fd.ok()) {
      m_folder.reset(walked);
      m_path = path;
      m_name = name;
      return;
    }
    if (errno != EEXIST) return;
  }
}

tempFile::tempFile(const std::string& target) : m_keep(false), m_download(true) {
  // Random letters only, so that a long target name cannot make it too long.
  std::string letters = tools::getGUID().substr(0, kRandomLetters);
  const std::string folder = target.substr(0, target.size() - baseName(target).size());
  m_folder.reset(ownerOnly::openFolder(folder));
  if (letters.size() != kRandomLetters || !m_folder.ok()) return;
  m_name = "." + letters + ".tmp";
  m_path = folder + m_name;
}

tempFile::~tempFile() {
  if (!m_keep) remove();
}

bool tempFile::moveTo(const std::string& target) {
  if (m_path.empty() ||
      renameat(m_folder.get(), m_name.c_str(), m_folder.get(), baseName(target).c_str()) != 0)
    return false;
  m_keep = true;
  return true;
}

std::string tempFile::moveToFree(const std::string& target) {
  if (m_path.empty()) return std::string();
  std::string candidate = target;
  for (int i = 0; i <= kCreateTries && !candidate.empty(); ++i) {
    if (renameNoReplace(m_folder.get(), m_name, baseName(candidate))) {
      m_keep = true;
      return candidate;
    }
    if (errno != EEXIST) return std::string();
    candidate = freeNameBeside(target);
  }
  return std::string();
}

void tempFile::remove() {
  if (m_path.empty()) return;
  unlinkat(m_folder.get(), m_name.c_str(), 0);
  if (m_download) unlinkat(m_folder.get(), m_name.substr(0, m_name.size() - 2).c_str(), 0);
}

}  // namespace imsdk
