// dbCodec: key derivation and the per-file block cipher state.
#include "dbMgr/dbCodec.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstring>

namespace imsdk {

int DeriveKey(const void* pass, int len, CryptKey* out) {
  memset(out, 0, sizeof(*out));
  // No passphrase is not an error: set stays false, CreateCryptBlock() then returns null and
  // sqlite3Codec() passes data through unchanged.
  if (pass == nullptr || len <= 0) return SQLITE_OK;
  unsigned int mdLen = 0;
  if (EVP_Digest(pass, static_cast<size_t>(len), out->bytes, &mdLen, EVP_md5(), nullptr) !=
      1) {
    memset(out, 0, sizeof(*out));
    return SQLITE_NOMEM;
  }
  out->set = true;  // bytes 16..31 stay zero
  return SQLITE_OK;
}

namespace {

EVP_CIPHER_CTX* newEcb(const CryptKey& key, int encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return nullptr;
  // Without padding the output is as long as the input, so pages keep their size. ECB carries
  // nothing from one block to the next, so one context per direction can serve pages in any order.
  if (EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.bytes, nullptr, encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

bool cryptPass(EVP_CIPHER_CTX* ctx, const unsigned char* in, unsigned char* out, int len) {
  if (len <= 0) return true;
  int outLen = 0;
  // len must be a multiple of the 16-byte AES block: 4096 gives outLen 4096, while 20 would give
  // 16 and fail.
  return EVP_CipherUpdate(ctx, out, &outLen, in, len) == 1 && outLen == len;
}

}  // namespace

CryptBlock* CreateCryptBlock(const CryptKey& key) {
  if (!key.set) return nullptr;
  CryptBlock* block = static_cast<CryptBlock*>(sqlite3_malloc(sizeof(CryptBlock)));
  if (block == nullptr) return nullptr;
  // Zeroed pointers let DestroyCryptBlock() take a half-built block, as freeing null does nothing.
  memset(block, 0, sizeof(*block));
  block->enc = newEcb(key, 1);
  block->dec = newEcb(key, 0);
  if (block->enc == nullptr || block->dec == nullptr) {
    DestroyCryptBlock(block);
    return nullptr;
  }
  return block;
}

void DestroyCryptBlock(CryptBlock* block) {
  if (block == nullptr) return;
  EVP_CIPHER_CTX_free(block->enc);
  EVP_CIPHER_CTX_free(block->dec);
  sqlite3_free(block->pageBuffer);
  sqlite3_free(block);
}

unsigned char* cryptScratch(CryptBlock* block, int n) {
  if (n > block->bufferSize) {
    // A failed realloc leaves the old buffer valid and still owned by the block, so pageBuffer and
    // bufferSize change only on success.
    void* grown = sqlite3_realloc(block->pageBuffer, n);
    if (grown == nullptr) return nullptr;
    block->pageBuffer = static_cast<unsigned char*>(grown);
    block->bufferSize = n;
  }
  return block->pageBuffer;
}

bool cryptEncrypt(CryptBlock* block, const unsigned char* in, unsigned char* out, int len) {
  return cryptPass(block->enc, in, out, len);
}

bool cryptDecrypt(CryptBlock* block, const unsigned char* in, unsigned char* out, int len) {
  return cryptPass(block->dec, in, out, len);
}

void* sqlite3Codec(CryptBlock* block, void* data, int len, int op) {
  if (block == nullptr) return data;
  unsigned char* bytes = static_cast<unsigned char*>(data);
  switch (op) {
    case eCodecReadDb:
    case eCodecReadJournal:
    case eCodecReadRollback: return cryptDecrypt(block, bytes, bytes, len) ? data : nullptr;
    case eCodecWriteDb:
    case eCodecWriteJournal: {
      // Writes encrypt into the scratch buffer so that the caller's data stays plain in memory;
      // reads decrypt in place. The returned pointer belongs to the block, and the next write
      // overwrites it.
      unsigned char* copy = cryptScratch(block, len);
      if (copy == nullptr || !cryptEncrypt(block, bytes, copy, len)) return nullptr;
      return copy;
    }
    default: return data;
  }
}

}  // namespace imsdk
