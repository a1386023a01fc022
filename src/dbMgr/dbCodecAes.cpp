// dbCodecAes: AES-256 ECB and CBC over whole blocks through EVP.
#include "dbMgr/dbCodecAes.h"

#include <openssl/evp.h>

#include <cstring>

namespace imsdk {

namespace {

const int kBlock = 16;
const int kKeyBytes = 32;

// One EVP pass over the whole blocks of data; out may equal data.
int aesPass(const EVP_CIPHER* cipher, bool encrypt, unsigned char* data, int len,
            const unsigned char* key, int keyLen, const unsigned char* iv) {
  if (data == nullptr || key == nullptr || len < 0) return 0;
  // A len of 20 gives whole = 16, so the last 4 bytes stay as they are. A len below 16 succeeds
  // with nothing done.
  int whole = len - len % kBlock;
  if (whole == 0) return 1;
  // EVP reads 32 key bytes for AES-256 and is never told keyLen, so a shorter key must be copied
  // into a full-size buffer first.
  unsigned char fullKey[kKeyBytes] = {0};
  // A negative keyLen counts as 0, since memcpy would take it as a huge size. With keyLen 16,
  // bytes 16 to 31 stay zero.
  memcpy(fullKey, key, keyLen < kKeyBytes ? (keyLen < 0 ? 0 : keyLen) : kKeyBytes);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return 0;
  int outLen = 0;
  // With padding on, a decrypting update holds back the last block and outLen falls 16 short.
  // Whole blocks without padding leave nothing buffered, so no final call is needed.
  bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, fullKey, iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, data, &outLen, data, whole) == 1 && outLen == whole;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? 1 : 0;
}

}  // namespace

int encryptECB(unsigned char* data, int len, const unsigned char* key, int keyLen) {
  return aesPass(EVP_aes_256_ecb(), true, data, len, key, keyLen, nullptr);
}

int decryptECB(unsigned char* data, int len, const unsigned char* key, int keyLen) {
  return aesPass(EVP_aes_256_ecb(), false, data, len, key, keyLen, nullptr);
}

int encryptCBC(unsigned char* data, int len, const unsigned char* key, int keyLen,
               const unsigned char* iv) {
  // Checked here because aesPass accepts a null iv for ECB.
  if (iv == nullptr) return 0;
  return aesPass(EVP_aes_256_cbc(), true, data, len, key, keyLen, iv);
}

int decryptCBC(unsigned char* data, int len, const unsigned char* key, int keyLen,
               const unsigned char* iv) {
  if (iv == nullptr) return 0;
  return aesPass(EVP_aes_256_cbc(), false, data, len, key, keyLen, iv);
}

char* trimKey(char* text) {
  if (text == nullptr) return nullptr;
  // "ab\r\n" becomes "ab" and the result is text + 2.
  char* end = text + strlen(text);
  while (end > text && (end[-1] == '\r' || end[-1] == '\n')) *--end = '\0';
  return end;
}

}  // namespace imsdk
