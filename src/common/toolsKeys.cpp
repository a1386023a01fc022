// tools: the offline-login verifier and the wrap of the database key under
// a key derived from the password and the user's GUID. The formats below
// fix the contents of the stored verifier and of "pk.db"; changing them
// strands every offline login already set up.
#include <openssl/crypto.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Rijndael.h"
#include "common/mdFive.h"
#include "common/tools.h"

namespace imsdk {

namespace {

// A std::string that is wiped when it goes, for texts holding a password.
struct Secret {
  std::string text;
  ~Secret() {
    if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  }
};

// The texts are taken up to their first zero byte, as C strings.
const char* cstr(const std::string& s) { return s.c_str(); }

// MD5 hexadecimal text of a formatted secret.
std::string md5Hex(const std::string& text) {
  mdFive md5;
  md5.GenerateMD5(reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<unsigned int>(text.size()));
  return md5.ToString();
}

// "KiW%sDORMOUSE%sKiW" of password and GUID.
std::string verifierText(const std::string& password, const std::string& guid) {
  return std::string("KiW") + cstr(password) + "DORMOUSE" + cstr(guid) + "KiW";
}

// The AES-256 key: the 32 hexadecimal characters of MD5("%sGLOOM%s").
void wrappingKey(const std::string& password, const std::string& guid, Secret& key) {
  Secret text;
  text.text = std::string(cstr(password)) + "GLOOM" + cstr(guid);
  key.text = md5Hex(text.text);
}

}  // namespace

std::string tools::getP1(const std::string& password, const std::string& guid) {
  Secret text;
  text.text = verifierText(password, guid);
  return md5Hex(text.text);
}

bool tools::checkP1(const std::string& password, const std::string& guid,
                    const std::string& verifier) {
  std::string expected = getP1(password, guid);
  return verifier.size() == expected.size() &&
         CRYPTO_memcmp(verifier.data(), expected.data(), expected.size()) == 0;
}

int32 tools::getPk1(const std::string& password, const std::string& guid,
                    const std::string& dbKey, unsigned char* out, int32 capacity) {
  const char* plain = cstr(dbKey);
  size_t n = strlen(plain);
  if (out == nullptr || n == 0) return 0;
  size_t wrapped = (n / Rijndael::kBlockSize + 1) * Rijndael::kBlockSize;
  if (capacity < 0 || wrapped > static_cast<size_t>(capacity)) return 0;
  Secret key;
  wrappingKey(password, guid, key);
  Rijndael aes;
  if (aes.init(Rijndael::ECB, Rijndael::Encrypt,
               reinterpret_cast<const uint8*>(key.text.data()),
               Rijndael::Key32Bytes) != Rijndael::RIJNDAEL_SUCCESS)
    return 0;
  int rc = aes.padEncrypt(reinterpret_cast<const uint8*>(plain), static_cast<int>(n), out);
  return rc > 0 ? rc : 0;
}

bool tools::getPk(const unsigned char* wrapped, int32 count, const std::string& password,
                  const std::string& guid, std::string& dbKey) {
  if (wrapped == nullptr || count <= 0 || count > kWrappedKeyMax ||
      count % Rijndael::kBlockSize != 0)
    return false;
  Secret key;
  wrappingKey(password, guid, key);
  Rijndael aes;
  if (aes.init(Rijndael::ECB, Rijndael::Decrypt,
               reinterpret_cast<const uint8*>(key.text.data()),
               Rijndael::Key32Bytes) != Rijndael::RIJNDAEL_SUCCESS)
    return false;
  Secret plain;
  plain.text.assign(static_cast<size_t>(count), '\0');
  int rc = aes.padDecrypt(wrapped, count, reinterpret_cast<uint8*>(&plain.text[0]));
  if (rc < 0) return false;
  dbKey = std::string(plain.text.c_str());
  return true;
}

}  // namespace imsdk
