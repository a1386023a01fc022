// tools: pinyin keys of names ("initials$$full pinyin") and the split of a
// key back into its two parts.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/pinyin.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const char kKeySeparator[] = "$$";

void dropSeparatorChars(std::string& part) {
  part.erase(std::remove(part.begin(), part.end(), kKeySeparator[0]), part.end());
}

}  // namespace

std::string tools::getPinYin(const char* text) {
  std::string full;
  std::string initials;
  xxGetPinyin(text, full, initials);
  // The separator's own character never enters a part, so the first "$$"
  // of a key is always the one between them.
  dropSeparatorChars(initials);
  dropSeparatorChars(full);
  return initials + kKeySeparator + full;
}

bool tools::getPinyin(const char* key, std::string& simple, std::string& full) {
  simple.clear();
  full.clear();
  if (key == nullptr) return false;
  const char* sep = strstr(key, kKeySeparator);
  if (sep == nullptr) return false;
  simple.assign(key, static_cast<size_t>(sep - key));
  full.assign(sep + strlen(kKeySeparator));
  return true;
}

bool tools::matchByPinyin(std::string& query, const std::string& key) {
  if (query.size() > kMaxPatternLen) return false;  // matches nothing anyway
  std::string pattern = query;
  for (char& c : pattern) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string simple;
  std::string full;
  if (!getPinyin(key.c_str(), simple, full)) return false;
  return matchStr(pattern.c_str(), simple.c_str()) == 1 ||
         matchStr(pattern.c_str(), full.c_str()) == 1;
}

}  // namespace imsdk
