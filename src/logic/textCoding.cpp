// Text-coding step.
#include "logic/textCoding.h"

#include <atomic>

#include "common/tools.h"

namespace imsdk {

namespace {
// Recodes text between host and engine by one process-wide setting: 0 sends it through the
// converters of tools, any other value copies it. Being atomic, the setting may change while other
// threads convert.
std::atomic<int> g_textCoding{0};
}  // namespace

std::string textCodingIn(const char* text) {
  if (text == nullptr) return std::string();
  return g_textCoding.load() == 0 ? tools::UTF8ToGB(text) : std::string(text);
}

std::string textCodingOut(const char* text) {
  if (text == nullptr) return std::string();
  return g_textCoding.load() == 0 ? tools::GBToUTF8(text) : std::string(text);
}

void setTextCoding(int coding) { g_textCoding.store(coding); }

int getTextCoding() { return g_textCoding.load(); }

}  // namespace imsdk
