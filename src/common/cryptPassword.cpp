// cryptPassword: salted password hash and hexadecimal reader.
#include "common/cryptPassword.h"

#include <openssl/crypto.h>

#include <cstring>

#include "common/mdFive.h"

namespace imsdk {

namespace {

const char kPasswordSalt[] = "@pqt.oxa.qj/Zb8HQs417;weKt";

}  // namespace

std::string cryptPassword(const std::string& password) {
  // Built in a string rather than a fixed buffer, so that passwords of any
  // length hash in full; the copy is wiped since it holds the password.
  std::string salted = password + kPasswordSalt;
  mdFive md5;
  md5.GenerateMD5(reinterpret_cast<const unsigned char*>(salted.data()),
                  static_cast<unsigned int>(salted.size()));
  OPENSSL_cleanse(&salted[0], salted.size());
  return md5.ToString();
}

int _httoi(const char* text) {
  if (text == nullptr) return 0;
  static const char kDigits[] = "0123456789abcdef";
  const char* p = text;
  if (p[0] == '0' && p[1] == 'X') p += 2;
  // Unsigned so that an over-long text wraps instead of overflowing.
  unsigned int value = 0;
  for (; *p != '\0'; p++) {
    const char* d = strchr(kDigits, *p);
    if (d == nullptr) break;
    value = value * 16 + static_cast<unsigned int>(d - kDigits);
  }
  return static_cast<int>(value);
}

}  // namespace imsdk
