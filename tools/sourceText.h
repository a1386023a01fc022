// sourceText: the text helpers of the readers of source declarations.
#ifndef IMSDK_TOOLS_SOURCETEXT_H
#define IMSDK_TOOLS_SOURCETEXT_H

#include <string>

namespace imsdk {

inline bool startsWith(const std::string& text, const std::string& prefix, size_t at = 0) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// text without the blanks and tabs around it.
inline std::string trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t") + 1 - from);
}

// The words of text joined by single blanks.
inline std::string oneLine(const std::string& text) {
  std::string out, word;
  for (char c : text + " ") {
    if (c != ' ' && c != '\t') {
      word += c;
    } else if (!word.empty()) {
      out += (out.empty() ? "" : " ") + word;
      word.clear();
    }
  }
  return out;
}

}  // namespace imsdk

#endif
