// hostPath: a file path the host names for a transfer (the file sent, or
// where a received one goes), as the engine uses it. The path is resolved
// lexically: "." components and doubled separators go, and each ".." takes
// away the component before it ("root/x/../f" is "root/f", whether or not
// "x" exists). A path the host spells under the root folder must stay
// under it once resolved; one that leaves it ("root/../f") is refused. A
// path elsewhere is the host's own: resolved the same way, never refused
// here (a relative path keeps the ".." it cannot resolve).
#ifndef IMSDK_LOGIC_HOSTPATH_H
#define IMSDK_LOGIC_HOSTPATH_H

#include <string>

namespace imsdk {

class hostPath {
 public:
  // given resolved against root (a folder, ending with "/"; empty: none).
  hostPath(const std::string& root, const std::string& given);

  // False when given is spelt under root and its resolution leaves it.
  bool ok() const { return m_ok; }
  // The resolved path (empty when refused).
  const std::string& path() const { return m_path; }

  // path with "." and ".." resolved lexically; a trailing separator stays.
  static std::string resolve(const std::string& path);

 private:
  std::string m_path;
  bool m_ok;
};

}  // namespace imsdk

#endif
