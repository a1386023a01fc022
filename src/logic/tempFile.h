// tempFile: a working file of the transfers. It is created exclusively
// (never an existing file) in a given folder under a fresh unpredictable
// name that keeps the extension of the file it stands in for, and it is
// removed when the object goes unless it was moved into place or kept.
// The folder is walked to and checked once (ownerOnly) and held as a
// descriptor: the file is made, moved and removed relative to it, never by
// a path from the process's root.
#ifndef IMSDK_LOGIC_TEMPFILE_H
#define IMSDK_LOGIC_TEMPFILE_H

#include <string>

#include "common/heldFd.h"

namespace imsdk {

class tempFile {
 public:
  // An empty new file in folder (ends with "/") for a copy of source, open
  // for reading and writing (fd()); ok() is false when none could be
  // created.
  tempFile(const std::string& folder, const std::string& source);
  // A temporary name beside target (".", random letters, ".tmp") for a
  // download that ends at target, in target's folder (folderFd()). Not
  // created here: the download makes it when it completes. Its removal
  // also removes the partial file that the network layer leaves after a
  // failed download (the name less its last two characters), which the
  // random name makes this transfer's own.
  explicit tempFile(const std::string& target);
  ~tempFile();

  bool ok() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }
  // The open copy (-1 for a download's name).
  int fd() const { return m_fd.get(); }
  // The folder the file lies in.
  int folderFd() const { return m_folder.get(); }
  // Renames the file to target, a path in the same folder; true when done
  // (the file is then kept).
  bool moveTo(const std::string& target);
  // Renames the file to target (in the same folder) when no file has that
  // name, else to a free name beside it (target's name with "-" and random
  // letters before its extension), never replacing a file. The path it
  // took (the file is then kept), or empty when it could not be moved.
  std::string moveToFree(const std::string& target);
  // The file stays where it is.
  void keep() { m_keep = true; }
  // Removes the file now.
  void remove();

  tempFile(const tempFile&) = delete;
  tempFile& operator=(const tempFile&) = delete;

 private:
  heldFd m_folder;
  heldFd m_fd;
  std::string m_path;
  std::string m_name;  // in m_folder
  bool m_keep;
  bool m_download;
};

}  // namespace imsdk

#endif
