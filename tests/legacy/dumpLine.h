// A line of a record's dump as the older core writes it, for the tests
// that look for fields in one.
#ifndef IMSDK_TESTS_LEGACY_DUMPLINE_H
#define IMSDK_TESTS_LEGACY_DUMPLINE_H

#include <string>

namespace imsdk {
namespace olderdump {

// Between a field's label and its value: " ＝ " (full-width equals sign).
const char* const kEq = " \xEF\xBC\x9D ";

inline std::string line(const std::string& label, const std::string& value) {
  return label + kEq + value + "\n";
}

}  // namespace olderdump
}  // namespace imsdk

#endif
