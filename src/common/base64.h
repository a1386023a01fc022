// base64: the RFC 4648 alphabet for the verification-code images the
// server sends. The encoder works on one group of up to three bytes; the
// decoder is lenient (characters outside the alphabet count as 63 and
// padding may be left out) because the server's texts are taken as sent.
#ifndef IMSDK_COMMON_BASE64_H
#define IMSDK_COMMON_BASE64_H

namespace imsdk {

// Writes the characters of one group: 4 for 3 bytes, 3 for 2 bytes, 2 for
// 1 byte (any other count is taken as 1). No "=" and no terminating zero.
void base64_encode(const unsigned char* in, unsigned int count, char* out);

// Decodes one unbroken line of Base64 into a new array (release with
// delete[]) holding the bytes followed by a zero byte. A null text or one
// shorter than two characters gives just the zero byte. Null only when
// memory runs out.
unsigned char* base64_decode(const char* text);

}  // namespace imsdk

#endif
