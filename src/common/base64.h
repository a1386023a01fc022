// base64: the RFC 4648 alphabet for the verification-code images the
// server sends. The encoder works on one group of up to three bytes; the
// line decoder is lenient (characters outside the alphabet count as 63 and
// padding may be left out) because the server's texts are taken as sent;
// base64_decodeAll is the strict decoder for text that ends up in a file.
#ifndef IMSDK_COMMON_BASE64_H
#define IMSDK_COMMON_BASE64_H

#include <string>

namespace imsdk {

// Writes the characters of one group: 4 for 3 bytes, 3 for 2 bytes, 2 for
// 1 byte (any other count is taken as 1). No "=" and no terminating zero.
void base64_encode(const unsigned char* in, unsigned int count, char* out);

// Decodes one unbroken line of Base64 into a new array (release with
// delete[]) holding the bytes followed by a zero byte. A null text or one
// shorter than two characters gives just the zero byte. Null only when
// memory runs out.
unsigned char* base64_decode(const char* text);

// Decodes all text.size() characters of text into bytes (exactly the
// decoded bytes, no terminating zero). Only Base64 is accepted: characters
// of the alphabet, "=" only at the end and only as much padding as the
// last group lacks (padding may also be left out). Anything else - a
// character outside the alphabet, a zero byte, a blank or line break, a
// last group of one character - answers false with bytes empty.
bool base64_decodeAll(const std::string& text, std::string& bytes);

}  // namespace imsdk

#endif
