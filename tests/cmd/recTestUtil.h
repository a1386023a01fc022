// Helpers for the record tests: dump lines written out by hand.
#ifndef IMSDK_TESTS_CMD_RECTESTUTIL_H
#define IMSDK_TESTS_CMD_RECTESTUTIL_H

#include <string>

namespace imsdk {
namespace test {

// One dump line: label, " ＝ " (full-width equals sign), value, line feed.
inline std::string L(const std::string& label, const std::string& value) {
  return label + " \xEF\xBC\x9D " + value + "\n";
}

// What a dump shows in place of a secret.
const char* const kMasked = "******";

// A one-byte value as a dump writes an 8-bit field.
inline std::string B(int v) { return std::string(1, static_cast<char>(v)); }

}  // namespace test
}  // namespace imsdk

#endif
