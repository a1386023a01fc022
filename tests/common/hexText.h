// Lower-case hex text of a byte range, for comparing binary results with
// published vectors.
#ifndef IMSDK_TESTS_COMMON_HEXTEXT_H
#define IMSDK_TESTS_COMMON_HEXTEXT_H

#include <cstddef>
#include <string>

namespace imtest {

inline std::string hex(const unsigned char* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

}  // namespace imtest

#endif
