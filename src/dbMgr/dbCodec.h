// dbCodec: the page cipher of encrypted database files. A pass phrase is
// turned into a page key (MD5 of its bytes followed by 16 zero bytes, used
// as an AES-256 key); every 16-byte block of a file is AES-256-ECB of the
// plain block, independently of its place. A CryptBlock holds one open
// file's key schedule and the scratch buffer in which encrypted copies are
// built, so that SQLite's own buffers are never encrypted in place.
#ifndef IMSDK_DBMGR_DBCODEC_H
#define IMSDK_DBMGR_DBCODEC_H

#include <openssl/types.h>

namespace imsdk {

const int kCodecBlock = 16;
const int kCodecKeyBytes = 32;

// A derived page key; `set` false means "no key" (a plain file).
struct CryptKey {
  unsigned char bytes[kCodecKeyBytes];
  bool set;
};

// Derives the page key of a pass phrase of len bytes into *out. A null or
// empty pass phrase gives an unset key (plain). Returns SQLITE_OK, or
// SQLITE_NOMEM when the digest cannot be computed (out then unset).
int DeriveKey(const void* pass, int len, CryptKey* out);

// Per-file codec state. Used by one connection at a time (SQLite's
// connection mutex serialises every call on a file), so it takes no lock.
struct CryptBlock {
  EVP_CIPHER_CTX* enc;
  EVP_CIPHER_CTX* dec;
  unsigned char* pageBuffer;  // scratch for encrypted copies
  int bufferSize;
};

// A new state for key (which must be set), or null when out of memory.
CryptBlock* CreateCryptBlock(const CryptKey& key);
void DestroyCryptBlock(CryptBlock* block);
// The scratch buffer grown to at least n bytes, or null when out of memory.
unsigned char* cryptScratch(CryptBlock* block, int n);

// Operation numbers of sqlite3Codec.
enum eCodecOp {
  eCodecReadDb = 0,        // a transfer read from the database file
  eCodecReadJournal = 2,   // a page image read back from the journal
  eCodecReadRollback = 3,  // a page image read during a rollback
  eCodecWriteDb = 6,       // a transfer about to be written to the database
  eCodecWriteJournal = 7   // a page image about to be written to the journal
};

// Transforms len bytes (a multiple of 16) of data for operation op. Reads
// are decrypted in place and return data; writes are encrypted into the
// scratch buffer, which is returned (null when out of memory). Any other
// operation, or a null state, returns data unchanged.
void* sqlite3Codec(CryptBlock* block, void* data, int len, int op);

// Transform len bytes (a multiple of 16) from in to out, which may be equal.
bool cryptEncrypt(CryptBlock* block, const unsigned char* in, unsigned char* out, int len);
bool cryptDecrypt(CryptBlock* block, const unsigned char* in, unsigned char* out, int len);

}  // namespace imsdk

#endif
