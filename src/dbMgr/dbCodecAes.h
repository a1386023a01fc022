// dbCodecAes: the codec's small AES-256 module. Whole 16-byte blocks are
// transformed in place through libcrypto's EVP interface; a tail shorter
// than one block is left untouched.
#ifndef IMSDK_DBMGR_DBCODECAES_H
#define IMSDK_DBMGR_DBCODECAES_H

namespace imsdk {

// In all four transforms the AES key is the first min(keyLen, 32) bytes of
// key, zero-padded to 32 bytes. They return 0 when data or key (or iv) is
// null or the cipher fails, else 1.
int encryptECB(unsigned char* data, int len, const unsigned char* key, int keyLen);
int decryptECB(unsigned char* data, int len, const unsigned char* key, int keyLen);
// CBC: each plain block is combined with the previous cipher block, the
// first with the 16-byte iv (which is not changed).
int encryptCBC(unsigned char* data, int len, const unsigned char* key, int keyLen,
               const unsigned char* iv);
int decryptCBC(unsigned char* data, int len, const unsigned char* key, int keyLen,
               const unsigned char* iv);

// Removes trailing carriage returns and line feeds in place; returns a
// pointer to the new terminator (null for a null text).
char* trimKey(char* text);

}  // namespace imsdk

#endif
