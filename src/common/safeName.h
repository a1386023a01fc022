// safeName: the one rule by which text from the server becomes the name of
// a local file (head images, pictures, received files): a name that can
// only ever stand for one file inside the folder it is put in.
#ifndef IMSDK_COMMON_SAFENAME_H
#define IMSDK_COMMON_SAFENAME_H

#include <cstddef>
#include <string>

namespace imsdk {

class safeName {
 public:
  // Longest name, in bytes.
  static constexpr size_t kMaxLen = 255;

  // Whether name names a file of a folder and nothing else: not empty, not
  // "." or "..", no "/", "\", NUL or control byte (below 0x20, or 0x7F),
  // at most kMaxLen bytes. Other bytes (UTF-8 text) are allowed.
  static bool isSafe(const std::string& name);
  // name when it is safe; otherwise the MD5 digest of source, the server
  // text it came from, in 32 lower-case hexadecimal characters, so the same
  // source always gives the same name.
  static std::string orDigest(const std::string& name, const std::string& source);
};

}  // namespace imsdk

#endif
