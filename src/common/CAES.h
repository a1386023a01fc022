// CAES: AES-128 file encryption of the C interface and of files sent
// encrypted. The format is the whole plaintext plus PKCS#7 padding, in ECB
// mode under the first 16 bytes of the key (a shorter key is padded with
// zero bytes), with no header; an empty plaintext is an empty file.
#ifndef IMSDK_COMMON_CAES_H
#define IMSDK_COMMON_CAES_H

#include <cstddef>

#include "common/imTypes.h"

namespace imsdk {

class CAES {
 public:
  // File_Aes_Go's failure result for an input that read as empty (any
  // other failure past opening the input returns the bytes read).
  static constexpr int kEmptyInputFailure = -2;
  // The older core (IM_LEGACY) writes a failure text with the thread's last
  // system error number into a caller's err buffer, which must hold this
  // many bytes; the newer build leaves err alone.
  static constexpr size_t kErrTextSize = 64;

  CAES() {}
  virtual ~CAES() {}

  // Encrypts or decrypts len bytes of data into a new array of len + 16
  // bytes (release with delete[]) and stores the result length in outLen.
  // Null when the key is null, the length is negative or too large, or the
  // cipher fails (a wrong key or a damaged input when decrypting). err:
  // see kErrTextSize ("aes.init = %d", "decrypt init error = %d",
  // "aes.padEncrypt = %d", "aes.padDecrypt error = %d").
  unsigned char* Aes_Go(bool encrypt, const char* key, const unsigned char* data, int64 len,
                        int64* outLen, char* err);

  // Encrypts or decrypts the file at inPath into outPath. 0 on success
  // (an empty input gives an empty output); -1 when the input cannot be
  // opened (it is opened as a file the host names: a regular file of the
  // user's, never waited for, ownerOnly::openSource); otherwise non-zero: the number of bytes
  // read, or kEmptyInputFailure when that is 0. A failure leaves no output file. err: see
  // kErrTextSize ("open infile error = %d", "wirte file error = %d", and Aes_Go's texts).
  int File_Aes_Go(bool encrypt, const char* key, const char* inPath, const char* outPath,
                  char* err);
  // The same from the open file inFd (read from its start) into outFd
  // (written at its offset): the descriptors of files opened once, never
  // their names. The results are File_Aes_Go's; on failure outFd may hold
  // part of the output, which its owner removes.
  int Fd_Aes_Go(bool encrypt, const char* key, int inFd, int outFd, char* err);

  // Runs the cipher over the file at inPath into dest, which holds len
  // bytes. True when the result was copied; false when the input cannot be
  // read or the cipher fails, or when dest is too small, in which case len
  // is set to the size needed. len holds the result length after success.
  // It writes no failure text.
  bool FileMemory_Aes_Go(bool encrypt, const char* key, const char* inPath, char* dest,
                         int64& len);
};

}  // namespace imsdk

#endif
