// Rijndael: an AES block-cipher context (128-bit blocks; 128, 192 or
// 256-bit keys) in ECB, CBC or 1-bit CFB mode, with PKCS#7 padding for ECB
// and CBC. Results are byte or bit counts, or the negative codes of Result.
// The transforms run through libcrypto; padding, empty inputs and the
// result codes are this class's own.
#ifndef IMSDK_COMMON_RIJNDAEL_H
#define IMSDK_COMMON_RIJNDAEL_H

#include "common/imTypes.h"

namespace imsdk {

class Rijndael {
 public:
  enum Mode { ECB = 0, CBC = 1, CFB1 = 2 };
  enum Direction { Encrypt = 0, Decrypt = 1 };
  enum KeyLength { Key16Bytes = 0, Key24Bytes = 1, Key32Bytes = 2 };
  enum Result {
    RIJNDAEL_SUCCESS = 0,
    RIJNDAEL_UNSUPPORTED_MODE = -1,
    RIJNDAEL_UNSUPPORTED_DIRECTION = -2,
    RIJNDAEL_UNSUPPORTED_KEY_LENGTH = -3,
    RIJNDAEL_BAD_KEY = -4,
    RIJNDAEL_NOT_INITIALIZED = -5,
    RIJNDAEL_BAD_DIRECTION = -6,
    RIJNDAEL_CORRUPTED_DATA = -7
  };
  static constexpr int kBlockSize = 16;

  Rijndael();
  ~Rijndael();
  Rijndael(const Rijndael&) = delete;
  Rijndael& operator=(const Rijndael&) = delete;

  // Sets mode, direction, key (16, 24 or 32 bytes by keyLen) and the
  // initialisation vector (16 bytes; null for zeros). Every later call
  // starts from this vector. The object is unusable until this succeeds.
  int init(Mode mode, Direction dir, const uint8* key, KeyLength keyLen,
           const uint8* initVector = nullptr);

  // ECB or CBC with PKCS#7: writes 16 * (len / 16 + 1) bytes to out and
  // returns that count; 0 for a null input or len < 1.
  int padEncrypt(const uint8* input, int len, uint8* out);
  // Reverses padEncrypt: len must be a multiple of 16; writes and returns
  // the plaintext length (out needs no room for the padding).
  int padDecrypt(const uint8* input, int len, uint8* out);
  // Whole 16-byte blocks of lenBits bits without padding (a partial last
  // block is ignored); returns the bits processed. CFB-1 decryption works
  // on an object set up in either direction.
  int blockEncrypt(const uint8* input, int lenBits, uint8* out);
  int blockDecrypt(const uint8* input, int lenBits, uint8* out);

  // One block through the bare cipher, whatever the mode (zeros while the
  // object is not initialised).
  void encrypt(const uint8 a[16], uint8 b[16]);
  void decrypt(const uint8 a[16], uint8 b[16]);

 private:
  class Run;

  bool m_valid;
  Mode m_mode;
  Direction m_direction;
  KeyLength m_keyLength;
  uint8 m_initVector[kBlockSize];
  uint8 m_key[32];
};

}  // namespace imsdk

#endif
