// mdFive: MD5 digests through libcrypto's EVP interface.
#include "common/mdFive.h"

#include <errno.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/fdIo.h"
#include "common/heldFd.h"
#include "common/ownerOnly.h"

namespace imsdk {

namespace {

// Each digest runs start, two updates and finish on a fresh context and leaves its 16 bytes in
// m_data, which ToString renders as hexadecimal. Files go through the same path block by block,
// each block hashed behind the hexadecimal digest of the one before. The file result is therefore
// not the plain MD5 of the content, and changing kFileBlock changes it for the same file.
const size_t kFileBlock = 10240;
const size_t kHexLen = 32;

}  // namespace

md5_context::md5_context() : ctx(EVP_MD_CTX_new()), total(0) {}

md5_context::~md5_context() { EVP_MD_CTX_free(ctx); }

mdFive::mdFive() { memset(m_data, 0, sizeof(m_data)); }

mdFive::~mdFive() {}

bool mdFive::md5_starts(md5_context& ctx) {
  ctx.total = 0;
  // A context that could not be allocated is caught here; digest then skips the later steps, which
  // use it unchecked.
  return ctx.ctx != nullptr && EVP_DigestInit_ex(ctx.ctx, EVP_md5(), nullptr) == 1;
}

bool mdFive::md5_update(md5_context& ctx, const unsigned char* input, size_t len) {
  // Lets callers pass a null input with a zero length.
  if (len == 0) return true;
  ctx.total += len;
  return EVP_DigestUpdate(ctx.ctx, input, len) == 1;
}

bool mdFive::md5_finish(md5_context& ctx, unsigned char output[16]) {
  unsigned int n = 0;
  return EVP_DigestFinal_ex(ctx.ctx, output, &n) == 1 && n == 16;
}

bool mdFive::digest(const unsigned char* a, size_t alen, const unsigned char* b, size_t blen) {
  md5_context ctx;
  unsigned char out[16];
  if (!md5_starts(ctx) || !md5_update(ctx, a, alen) || !md5_update(ctx, b, blen) ||
      !md5_finish(ctx, out))
    return false;
  static_assert(sizeof(out) == sizeof(m_data), "digest size");
  // Copied only after success, so a failed digest leaves m_data unchanged.
  memcpy(m_data, out, sizeof(m_data));
  return true;
}

void mdFive::GenerateMD5(const unsigned char* input, unsigned int len) {
  if (input == nullptr) len = 0;
  // A failure shows only as 32 "0" characters from ToString.
  if (!digest(input, len, nullptr, 0)) memset(m_data, 0, sizeof(m_data));
}

std::string mdFive::ToString() const {
  static const char kHex[] = "0123456789abcdef";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_data);
  std::string out;
  out.reserve(kHexLen);
  for (size_t i = 0; i < sizeof(m_data); i++) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

std::string mdFive::md5File(const char* path) {
  if (path == nullptr) return std::string();
  heldFd fd(ownerOnly::openSource(path));
  return fd.ok() ? md5File(fd.get()) : std::string();
}

// The descriptor stays open and keeps its own offset.
std::string mdFive::md5File(int fd) {
  if (fd < 0) return std::string();
  std::vector<unsigned char> block(kFileBlock);
  // The first block is hashed behind 32 zero bytes, not "0" characters.
  unsigned char chain[kHexLen] = {0};
  // Every pass but the last reads a whole block; a pass that reads less
  // has reached the end. So a file whose size is a multiple of the block
  // takes one more, empty pass.
  off_t at = 0;
  for (;;) {
    const ssize_t got = fdIo::readAt(fd, block.data(), block.size(), at);
    if (got < 0) return std::string();
    const size_t n = static_cast<size_t>(got);
    if (!digest(chain, sizeof(chain), block.data(), n)) return std::string();
    std::string hex = ToString();
    memcpy(chain, hex.data(), sizeof(chain));
    // A file of 25000 bytes takes passes of 10240, 10240 and 4520 bytes and stops here.
    if (n < block.size()) break;
    at += static_cast<off_t>(n);
  }
  return std::string(reinterpret_cast<const char*>(chain), sizeof(chain));
}

}  // namespace imsdk
