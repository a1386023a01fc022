// mdFive: the engine's MD5 digest (RFC 1321) of a byte block, its
// lower-case hexadecimal text, and the chained file fingerprint used to
// recognise files already uploaded. The digest runs through libcrypto.
#ifndef IMSDK_COMMON_MDFIVE_H
#define IMSDK_COMMON_MDFIVE_H

#include <string>

#include "common/imTypes.h"
#include "common/takenByLegacy.h"

typedef struct evp_md_ctx_st EVP_MD_CTX;

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

// Working state of one digest; owns its libcrypto context.
struct IM_TAKEN_BY_LEGACY md5_context {
  md5_context();
  ~md5_context();
  md5_context(const md5_context&) = delete;
  md5_context& operator=(const md5_context&) = delete;

  EVP_MD_CTX* ctx;
  uint64_t total;  // bytes hashed so far
};

class IM_TAKEN_BY_LEGACY mdFive {
 public:
  mdFive();
  virtual ~mdFive();

  // Replaces the stored digest by the digest of len bytes at input (a null
  // input hashes as empty).
  void GenerateMD5(const unsigned char* input, unsigned int len);
  // The stored digest as 32 lower-case hexadecimal characters; a fresh
  // object gives 32 zeros.
  std::string ToString() const;
  // Chained fingerprint of a file (not its MD5): each pass digests the
  // previous pass's hexadecimal text (32 zero bytes at first) followed by up
  // to 10240 bytes of the file, until a read reaches the end of the file;
  // so an empty file still takes one pass. Empty string when the file cannot
  // be opened or read. The file at path is opened as a file the host names
  // (ownerOnly::openSource): a regular file of the user's, never waited for.
  std::string md5File(const char* path);
  // The same of the open file fd, read from its start (its offset is left
  // as it is).
  std::string md5File(int fd);

 private:
  static bool md5_starts(md5_context& ctx);
  static bool md5_update(md5_context& ctx, const unsigned char* input, size_t len);
  static bool md5_finish(md5_context& ctx, unsigned char output[16]);
  // One digest of two consecutive byte ranges.
  bool digest(const unsigned char* a, size_t alen, const unsigned char* b, size_t blen);

  uint32_t m_data[4];  // last digest, in digest byte order
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(md5_context)
IM_TAKEN_INTO_LEGACY(mdFive)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif
