// Rijndael: AES modes over libcrypto's EVP cipher contexts.
#include "common/Rijndael.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace imsdk {

namespace {

// Rows follow Mode and columns KeyLength, so both values index the table unchecked. init rejects
// values outside the enums before storing them, and the constructor's defaults are valid indexes
// too.
const EVP_CIPHER* cipherFor(int mode, int keyLength) {
  typedef const EVP_CIPHER* (*CipherFn)();
  static const CipherFn kTable[3][3] = {
      {EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb},
      {EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc},
      {EVP_aes_128_cfb1, EVP_aes_192_cfb1, EVP_aes_256_cfb1}};
  return kTable[mode][keyLength]();
}

// Key24Bytes is 1, giving 16 + 8 = 24; Key32Bytes is 2, giving 32, the full size of m_key.
int keyBytes(int keyLength) { return 16 + 8 * keyLength; }

}  // namespace

// One pass of the cipher without padding, from the object's vector. Each
// call to update continues the chain of the previous one.
class Rijndael::Run {
 public:
  // The mode is a parameter, not read from r, so that encrypt and decrypt can force ECB on an
  // object set up for another mode. Padding is switched off because libcrypto would otherwise hold
  // back the final block when decrypting, and update would then see n differ from len.
  Run(const Rijndael& r, int mode, bool enc) : m_ctx(EVP_CIPHER_CTX_new()), m_ok(false) {
    if (m_ctx == nullptr) return;
    m_ok = EVP_CipherInit_ex(m_ctx, cipherFor(mode, r.m_keyLength), nullptr, r.m_key,
                             mode == ECB ? nullptr : r.m_initVector, enc ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
  }
  ~Run() { EVP_CIPHER_CTX_free(m_ctx); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // A failure sticks: m_ok stays false and later calls do nothing. In ECB and CBC len must be a
  // multiple of 16, or the held-back remainder makes n smaller than len.
  bool update(const uint8* in, int len, uint8* out) {
    if (!m_ok) return false;
    int n = 0;
    m_ok = EVP_CipherUpdate(m_ctx, out, &n, in, len) == 1 && n == len;
    return m_ok;
  }

 private:
  EVP_CIPHER_CTX* m_ctx;
  bool m_ok;
};

Rijndael::Rijndael()
    : m_valid(false), m_mode(ECB), m_direction(Encrypt), m_keyLength(Key16Bytes) {
  memset(m_initVector, 0, sizeof(m_initVector));
  memset(m_key, 0, sizeof(m_key));
}

Rijndael::~Rijndael() { OPENSSL_cleanse(m_key, sizeof(m_key)); }

int Rijndael::init(Mode mode, Direction dir, const uint8* key, KeyLength keyLen,
                   const uint8* initVector) {
  // Cleared first, so a failed second init leaves the object refusing work instead of running with
  // a mix of old and new settings.
  m_valid = false;
  if (static_cast<unsigned>(mode) > CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
  if (static_cast<unsigned>(dir) > Decrypt) return RIJNDAEL_UNSUPPORTED_DIRECTION;
  m_mode = mode;
  m_direction = dir;
  if (initVector != nullptr)
    memcpy(m_initVector, initVector, sizeof(m_initVector));
  else
    memset(m_initVector, 0, sizeof(m_initVector));
  if (static_cast<unsigned>(keyLen) > Key32Bytes) return RIJNDAEL_UNSUPPORTED_KEY_LENGTH;
  if (key == nullptr) return RIJNDAEL_BAD_KEY;
  m_keyLength = keyLen;
  // Clears all 32 bytes, so a shorter new key leaves no tail of a longer earlier one.
  OPENSSL_cleanse(m_key, sizeof(m_key));
  memcpy(m_key, key, keyBytes(keyLen));
  m_valid = true;
  return RIJNDAEL_SUCCESS;
}

int Rijndael::padEncrypt(const uint8* input, int len, uint8* out) {
  if (!m_valid || m_direction == Decrypt) return RIJNDAEL_NOT_INITIALIZED;
  if (m_mode == CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
  if (input == nullptr || len < 1) return 0;
  // For len 20, whole is 16 and rest 4, so last gets 4 data bytes and twelve bytes of value 12,
  // and 32 is returned. For len 16, rest is 0 and a full block of 16s is added.
  int whole = len - len % kBlockSize;
  int rest = len - whole;
  uint8 last[kBlockSize];
  memcpy(last, input + whole, rest);
  memset(last + rest, kBlockSize - rest, kBlockSize - rest);
  Run run(*this, m_mode, true);
  bool ok = run.update(input, whole, out) && run.update(last, kBlockSize, out + whole);
  OPENSSL_cleanse(last, sizeof(last));
  return ok ? whole + kBlockSize : RIJNDAEL_CORRUPTED_DATA;
}

int Rijndael::padDecrypt(const uint8* input, int len, uint8* out) {
  if (!m_valid) return RIJNDAEL_NOT_INITIALIZED;
  if (m_direction == Encrypt) return RIJNDAEL_BAD_DIRECTION;
  if (input == nullptr || len < 1) return 0;
  if (len % kBlockSize != 0) return RIJNDAEL_CORRUPTED_DATA;
  if (m_mode == CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
  // The last block is decrypted aside, so that out needs room for the
  // plaintext only and keeps no padding.
  int body = len - kBlockSize;
  uint8 last[kBlockSize];
  Run run(*this, m_mode, false);
  // Both calls share one Run, so in CBC the last block is chained to the final ciphertext block of
  // the body.
  bool ok = run.update(input, body, out) && run.update(input + body, kBlockSize, last);
  int pad = last[kBlockSize - 1];
  // The range check must come before the loop and the copy, which both use kBlockSize - pad as an
  // index or size.
  if (ok && (pad == 0 || pad > kBlockSize)) ok = false;
  for (int i = kBlockSize - pad; ok && i < kBlockSize; i++) {
    if (last[i] != pad) ok = false;
  }
  // With len 32 and pad 12, this copies 4 bytes after the 16 of the body and 20 is returned. When
  // the padding is bad, out already holds the decrypted body despite the negative result.
  if (ok) memcpy(out + body, last, kBlockSize - pad);
  OPENSSL_cleanse(last, sizeof(last));
  return ok ? len - pad : RIJNDAEL_CORRUPTED_DATA;
}

int Rijndael::blockEncrypt(const uint8* input, int lenBits, uint8* out) {
  if (!m_valid) return RIJNDAEL_NOT_INITIALIZED;
  if (m_direction == Decrypt) return RIJNDAEL_BAD_DIRECTION;
  if (input == nullptr || lenBits < 1) return 0;
  // Rounds down to whole blocks: 300 bits give 2 blocks, so 32 bytes are processed and 256 is
  // returned.
  int bytes = lenBits / (8 * kBlockSize) * kBlockSize;
  Run run(*this, m_mode, true);
  if (!run.update(input, bytes, out)) return RIJNDAEL_CORRUPTED_DATA;
  return bytes * 8;
}

int Rijndael::blockDecrypt(const uint8* input, int lenBits, uint8* out) {
  if (!m_valid) return RIJNDAEL_NOT_INITIALIZED;
  if (m_direction == Encrypt && m_mode != CFB1) return RIJNDAEL_BAD_DIRECTION;
  if (input == nullptr || lenBits < 1) return 0;
  int bytes = lenBits / (8 * kBlockSize) * kBlockSize;
  Run run(*this, m_mode, false);
  if (!run.update(input, bytes, out)) return RIJNDAEL_CORRUPTED_DATA;
  return bytes * 8;
}

void Rijndael::encrypt(const uint8 a[16], uint8 b[16]) {
  // Run is built before m_valid is tested; the constructor's zeroed key and default length keep
  // that defined on an object never initialised.
  Run run(*this, ECB, true);
  if (!m_valid || !run.update(a, kBlockSize, b)) memset(b, 0, kBlockSize);
}

void Rijndael::decrypt(const uint8 a[16], uint8 b[16]) {
  Run run(*this, ECB, false);
  if (!m_valid || !run.update(a, kBlockSize, b)) memset(b, 0, kBlockSize);
}

}  // namespace imsdk
