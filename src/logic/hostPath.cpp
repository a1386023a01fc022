// hostPath: a host's transfer path resolved lexically; see hostPath.h.
#include "logic/hostPath.h"

#include <vector>

#include "common/tools.h"

namespace imsdk {

namespace {

// Whether path lies under folder (which ends with "/"), or is it.
bool under(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 ||
         (path.size() + 1 == folder.size() && folder.compare(0, path.size(), path) == 0);
}

}  // namespace

hostPath::hostPath(const std::string& root, const std::string& given) {
  if (given.empty()) {
    m_why = "it is empty";
  } else if (given.find('\0') != std::string::npos) {
    m_why = "it holds a NUL byte";
  } else if (root.empty() || !under(given, root)) {
    m_path = given;
  } else {
    m_path = resolve(given);
    if (!under(m_path, resolve(root))) m_why = "it leaves the root folder " + root;
  }
  if (!m_why.empty()) m_path.clear();
}

std::string hostPath::resolve(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  for (const std::string& part : tools::split_new(path, "/", "")) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!absolute) {
      // Above a relative path's start: left for the system to resolve.
      parts.push_back(part);
    }
    // Above "/": "/.." is "/".
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "/") + parts[i];
  const bool folder = !path.empty() && path.back() == '/' && !parts.empty();
  if (folder) out += "/";
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

}  // namespace imsdk
