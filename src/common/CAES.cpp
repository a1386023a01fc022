// CAES: whole-file AES-128-ECB with PKCS#7 through Rijndael.
#include "common/CAES.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/Rijndael.h"
#include "common/fdIo.h"
#include "common/heldFd.h"
#include "common/ownerOnly.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const size_t kKeyBytes = 16;
// Largest input the cipher takes: its lengths are counted in int.
const size_t kMaxInput = INT_MAX - 16;

// Leaves a failure text, formatted with the thread's last system error
// number, in the caller's buffer: only the older core does.
void noteFailure(char* err, const char* format) {
#ifdef IM_LEGACY
  if (err != nullptr) snprintf(err, CAES::kErrTextSize, format, tools::getLastError());
#else
  (void)err;
  (void)format;
#endif
}

// The result of one Aes_Go call; wiped and released when it goes.
class Result {
 public:
  Result(CAES& aes, bool encrypt, const char* key, const std::vector<unsigned char>& input,
         char* err)
      : m_capacity(input.size() + 16), m_len(0) {
    m_data =
        aes.Aes_Go(encrypt, key, input.data(), static_cast<int64>(input.size()), &m_len, err);
  }
  ~Result() {
    if (m_data == nullptr) return;
    OPENSSL_cleanse(m_data, m_capacity);
    delete[] m_data;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  bool ok() const { return m_data != nullptr; }
  const unsigned char* data() const { return m_data; }
  int64 len() const { return m_len; }

 private:
  unsigned char* m_data;
  size_t m_capacity;
  int64 m_len;
};

// Wipes a plaintext or ciphertext held in memory when it goes.
struct Wiped {
  std::vector<unsigned char> bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Reads the whole regular file fd, from its start, of at most maxLen bytes.
// False when it is not a regular file, is too large or is not read in full
// (content keeps what was read).
bool readFile(int fd, size_t maxLen, std::vector<unsigned char>& content) {
  content.clear();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > maxLen)
    return false;
  content.assign(static_cast<size_t>(st.st_size), 0);
  size_t n = 0;
  while (n < content.size()) {
    const ssize_t got =
        pread(fd, content.data() + n, content.size() - n, static_cast<off_t>(n));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    n += static_cast<size_t>(got);
  }
  if (n != content.size()) {
    content.resize(n);
    return false;
  }
  return true;
}

// Writes a whole file at path. On any failure a regular file of the user's
// it wrote to is removed (through its walked folder); anything else at the
// path (a device, say) is left alone.
bool writeFile(const char* path, const unsigned char* data, size_t len, char* err) {
  heldFd out(path != nullptr ? ownerOnly::open(path, O_WRONLY | O_CREAT | O_TRUNC) : -1);
  if (!out.ok()) {
    noteFailure(err, "wirte file error = %d");
    return false;
  }
  struct stat st;
  bool regular = fstat(out.get(), &st) == 0 && S_ISREG(st.st_mode);
  bool ok = fdIo::writeAll(out.get(), data, len);
  if (!out.close()) ok = false;
  if (!ok && regular) ownerOnly::removeOwn(path);
  return ok;
}

// The cipher of the whole regular file inFd, read into input; null on
// failure, with failure set to what File_Aes_Go answers for it: the bytes
// read, or kEmptyInputFailure when none were.
std::unique_ptr<Result> cipherOf(CAES& aes, bool encrypt, const char* key, int inFd,
                                 Wiped& input, char* err, int& failure) {
  const bool readAll = readFile(inFd, kMaxInput, input.bytes);
  // A failure must differ from 0 also when nothing was read.
  const size_t got = input.bytes.size();
  failure =
      got == 0 ? CAES::kEmptyInputFailure : static_cast<int>(got > INT_MAX ? INT_MAX : got);
  if (!readAll) return nullptr;
  std::unique_ptr<Result> out(new Result(aes, encrypt, key, input.bytes, err));
  if (!out->ok()) return nullptr;
  return out;
}

}  // namespace

unsigned char* CAES::Aes_Go(bool encrypt, const char* key, const unsigned char* data,
                            int64 len, int64* outLen, char* err) {
  // padEncrypt counts in int; the result needs 16 more bytes.
  if (len < 0 || static_cast<uint64_t>(len) > kMaxInput || (data == nullptr && len > 0))
    return nullptr;
  // A key shorter than 16 bytes is read only up to its end and padded with
  // zeros; longer keys use their first 16 bytes. No key fails the set-up.
  uint8 keyBytes[kKeyBytes] = {0};
  if (key != nullptr) memcpy(keyBytes, key, strnlen(key, kKeyBytes));
  Rijndael aes;
  int rc = aes.init(Rijndael::ECB, encrypt ? Rijndael::Encrypt : Rijndael::Decrypt,
                    key != nullptr ? keyBytes : nullptr, Rijndael::Key16Bytes);
  OPENSSL_cleanse(keyBytes, sizeof(keyBytes));
  if (rc != Rijndael::RIJNDAEL_SUCCESS) {
    noteFailure(err, encrypt ? "aes.init = %d" : "decrypt init error = %d");
    return nullptr;
  }
  unsigned char* out = new (std::nothrow) unsigned char[len + 16];
  if (out == nullptr) return nullptr;
  int n = encrypt ? aes.padEncrypt(data, static_cast<int>(len), out)
                  : aes.padDecrypt(data, static_cast<int>(len), out);
  if (n < 0) {
    OPENSSL_cleanse(out, static_cast<size_t>(len + 16));
    delete[] out;
    noteFailure(err, encrypt ? "aes.padEncrypt = %d" : "aes.padDecrypt error = %d");
    return nullptr;
  }
  if (outLen != nullptr) *outLen = n;
  return out;
}

int CAES::File_Aes_Go(bool encrypt, const char* key, const char* inPath, const char* outPath,
                      char* err) {
  heldFd in(inPath != nullptr ? ownerOnly::openSource(inPath) : -1);
  if (!in.ok()) {
    noteFailure(err, "open infile error = %d");
    return -1;
  }
  Wiped input;
  int failure = 0;
  std::unique_ptr<Result> out = cipherOf(*this, encrypt, key, in.get(), input, err, failure);
  if (!out) return failure;
  if (!writeFile(outPath, out->data(), static_cast<size_t>(out->len()), err)) return failure;
  return 0;
}

int CAES::Fd_Aes_Go(bool encrypt, const char* key, int inFd, int outFd, char* err) {
  if (inFd < 0) {
    noteFailure(err, "open infile error = %d");
    return -1;
  }
  Wiped input;
  int failure = 0;
  std::unique_ptr<Result> out = cipherOf(*this, encrypt, key, inFd, input, err, failure);
  if (!out) return failure;
  if (outFd < 0 || !fdIo::writeAll(outFd, out->data(), static_cast<size_t>(out->len()))) {
    noteFailure(err, "wirte file error = %d");
    return failure;
  }
  return 0;
}

bool CAES::FileMemory_Aes_Go(bool encrypt, const char* key, const char* inPath, char* dest,
                             int64& len) {
  heldFd in(inPath != nullptr ? ownerOnly::openSource(inPath) : -1);
  if (!in.ok()) return false;
  Wiped input;
  int failure = 0;
  std::unique_ptr<Result> out =
      cipherOf(*this, encrypt, key, in.get(), input, nullptr, failure);
  if (!out) return false;
  if (len < out->len() || (dest == nullptr && out->len() > 0)) {
    len = out->len();
    return false;
  }
  if (out->len() > 0) memcpy(dest, out->data(), static_cast<size_t>(out->len()));
  len = out->len();
  return true;
}

}  // namespace imsdk
