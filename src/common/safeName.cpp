// safeName: the local file-name rule and its digest fallback.
#include "common/safeName.h"

#include "common/mdFive.h"

namespace imsdk {

// Names are tested byte by byte here, and orDigest hands back a name that passes and hashes the
// source text for one that fails.
bool safeName::isSafe(const std::string& name) {
  if (name.empty() || name.size() > kMaxLen || name == "." || name == "..") return false;
  for (char c : name) {
    // Without the cast, UTF-8 bytes could be negative chars and fall under the 0x20 test.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

std::string safeName::orDigest(const std::string& name, const std::string& source) {
  if (isSafe(name)) return name;
  mdFive digest;
  digest.GenerateMD5(reinterpret_cast<const unsigned char*>(source.data()),
                     static_cast<unsigned int>(source.size()));
  return digest.ToString();
}

}  // namespace imsdk
