// hostPath: a file path the host names for a transfer (the file sent, or
// where a received one goes), as the engine uses it. A path the host spells
// under the root folder is resolved lexically: "." components and doubled
// separators go, and each ".." takes away the component before it
// ("root/x/../f" is "root/f", whether or not "x" exists); one that leaves
// the root once resolved ("root/../f") is refused. A path elsewhere is the
// host's own, used as given (the walk resolves it as the system does, each
// folder checked). An empty path, and one holding a NUL byte (the system
// would read a shorter one), are refused.
#ifndef IMSDK_LOGIC_HOSTPATH_H
#define IMSDK_LOGIC_HOSTPATH_H

#include <string>

namespace imsdk {

class hostPath {
 public:
  // given as the engine uses it, root a folder ending with "/" (empty:
  // none).
  hostPath(const std::string& root, const std::string& given);

  // False when given is refused (why() says why).
  bool ok() const { return m_why.empty(); }
  // The path to use (empty when refused).
  const std::string& path() const { return m_path; }
  // Why given is refused, for the log; empty when it is not.
  const std::string& why() const { return m_why; }

  // path with "." and ".." resolved lexically; a trailing separator stays.
  static std::string resolve(const std::string& path);

 private:
  std::string m_path;
  std::string m_why;
};

}  // namespace imsdk

#endif
