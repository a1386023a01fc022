// The text-coding step between the host and the engine. The engine works
// in UTF-8 throughout; the process-wide setting (cfg_textCoding) is kept
// and every setting passes text through unchanged.
#ifndef IMSDK_LOGIC_TEXTCODING_H
#define IMSDK_LOGIC_TEXTCODING_H

#include <string>

namespace imsdk {

// The host's text in the engine's coding; null gives "".
std::string textCodingIn(const char* text);
// The engine's text for the host; null gives "".
std::string textCodingOut(const char* text);
void setTextCoding(int coding);
int getTextCoding();

}  // namespace imsdk

#endif
