// base64: group encoder and lenient line decoder.
#include "common/base64.h"

#include <cstring>
#include <new>

namespace imsdk {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a character: 0..63 in the alphabet, 63 for anything else (the
// table's 255 taken to six bits).
unsigned int sextet(char c) {
  const char* p = c != '\0' ? strchr(kAlphabet, c) : nullptr;
  return p != nullptr ? static_cast<unsigned int>(p - kAlphabet) : 63u;
}

}  // namespace

void base64_encode(const unsigned char* in, unsigned int count, char* out) {
  if (count < 1 || count > 3) count = 1;
  unsigned int b0 = in[0];
  unsigned int b1 = count > 1 ? in[1] : 0;
  unsigned int b2 = count > 2 ? in[2] : 0;
  out[0] = kAlphabet[b0 >> 2];
  out[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  if (count > 1) out[2] = kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
  if (count > 2) out[3] = kAlphabet[b2 & 0x3F];
}

unsigned char* base64_decode(const char* text) {
  size_t n = text != nullptr ? strlen(text) : 0;
  size_t outLen = 0;
  if (n >= 2) {
    size_t pad = text[n - 2] == '=' ? 2 : (text[n - 1] == '=' ? 1 : 0);
    size_t bits = (n * 6) / 8;
    outLen = bits > pad ? bits - pad : 0;
  }
  unsigned char* out = new (std::nothrow) unsigned char[outLen + 1];
  if (out == nullptr) return nullptr;
  size_t o = 0;
  for (size_t i = 0; o < outLen; i += 4) {
    // A group cut short by left-out padding reads its missing characters
    // as 0; they only feed bytes past outLen.
    unsigned int v[4];
    for (size_t k = 0; k < 4; k++) v[k] = i + k < n ? sextet(text[i + k]) : 0;
    unsigned char bytes[3] = {static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
                              static_cast<unsigned char>(((v[1] & 0x0F) << 4) | (v[2] >> 2)),
                              static_cast<unsigned char>(((v[2] & 0x03) << 6) | v[3])};
    for (size_t k = 0; k < 3 && o < outLen; k++) out[o++] = bytes[k];
  }
  out[outLen] = 0;
  return out;
}

}  // namespace imsdk
