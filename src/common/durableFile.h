// durableFile: how the engine replaces a file so that a crash at any
// instant leaves either the old or the new complete content under its
// name. The new content goes to a temporary file beside the target; that
// file is synced, renamed over the target, and the folder is synced so
// that the rename itself survives a power loss.
#ifndef IMSDK_COMMON_DURABLEFILE_H
#define IMSDK_COMMON_DURABLEFILE_H

#include <cstddef>
#include <string>

namespace imsdk {

class durableFile {
 public:
  // Writes len bytes as the new content of target through the temporary
  // file target + ".tmp", created afresh and readable by the user alone
  // (ownerOnly). False when a step before the rename fails: the temporary
  // file is then removed and target keeps its old content.
  static bool write(const std::string& target, const void* data, size_t len);
  // Makes the complete file tmp (written by the caller) durable, renames
  // it over target and syncs the folder. False when tmp cannot be synced
  // or renamed; tmp is then left for the caller to remove. A folder that
  // cannot be synced after the rename is not reported: the new content is
  // in place by then and the caller cannot undo it.
  static bool replace(const std::string& tmp, const std::string& target);
  // fsync of a file or folder (opened non-blocking, never through a link);
  // false when it cannot be opened or synced.
  static bool sync(const std::string& path);
  // The folder holding path: "." for a bare name, "/" for a file at the
  // root.
  static std::string folderOf(const std::string& path);

 private:
  // Renames the synced tmp over target, then syncs the folder.
  static bool moveInto(const std::string& tmp, const std::string& target);
};

}  // namespace imsdk

#endif
