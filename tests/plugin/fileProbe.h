// A file's whole content and whether a path exists, for the plug-in tests
// that look at its database files from outside.
#ifndef IMSDK_TESTS_PLUGIN_FILEPROBE_H
#define IMSDK_TESTS_PLUGIN_FILEPROBE_H

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zujtest {

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace zujtest

#endif
