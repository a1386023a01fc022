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

// Value of a character of the alphabet, -1 for any other byte.
int strictSextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The number of characters of text before its padding; npos when the
// padding is not a proper ending (more than two "=", or padded text whose
// length is not a multiple of four).
size_t unpaddedLength(const std::string& text) {
  size_t n = text.size();
  size_t pad = 0;
  while (pad < n && text[n - 1 - pad] == '=') ++pad;
  if (pad == 0) return n;
  if (pad > 2 || n % 4 != 0) return std::string::npos;
  return n - pad;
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

bool base64_decodeAll(const std::string& text, std::string& bytes) {
  bytes.clear();
  const size_t n = unpaddedLength(text);
  // A last group of one character holds no whole byte.
  if (n == std::string::npos || n % 4 == 1) return false;
  bytes.reserve(n / 4 * 3 + 2);
  unsigned int bits = 0;
  int held = 0;
  for (size_t i = 0; i < n; ++i) {
    const int v = strictSextet(text[i]);
    if (v < 0) {
      bytes.clear();
      return false;
    }
    // Only the last 14 bits can still feed a byte.
    bits = ((bits << 6) | static_cast<unsigned int>(v)) & 0x3FFFu;
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return true;
}

}  // namespace imsdk
