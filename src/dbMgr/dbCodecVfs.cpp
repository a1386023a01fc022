// dbCodecVfs: the encrypting VFS shim over the default SQLite VFS.
#include "dbMgr/dbCodecVfs.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/durableFile.h"
#include "common/ownerOnly.h"

namespace imsdk {

namespace {

// What a file is to the codec.
enum eCodecKind {
  eKindPlain = 0,    // passed through unchanged
  eKindDb = 1,       // main database: every block encrypted
  eKindJournal = 2,  // rollback journal: page images encrypted
  eKindTemp = 3      // temporary file: AES-CTR under a random key
};

struct CodecFile {
  sqlite3_file base;   // pMethods is g_codecIo while open
  sqlite3_file* real;  // the default VFS's file, placed right after this
  int kind;
  const char* zName;  // SQLite keeps the name alive until close
  int flags;
  bool broken;   // the underlying file could not be reopened after a rekey
  int folderFd;  // main database: its walked folder, where its journal opens
  CryptKey key;
  CryptBlock* crypt;       // null: no transform
  unsigned char nonce[8];  // CTR nonce of temporary files
};

const int kFileHead = static_cast<int>((sizeof(CodecFile) + 7) & ~static_cast<size_t>(7));
// Name of a rekey's copy: the database's name with this suffix, beside it
// like SQLite's own "-journal", so that opening the database finds it.
const char kRekeySuffix[] = "-rekey";
const int kMinPage = 512;
const int kMaxPage = 65536;

sqlite3_vfs g_codecVfs;
sqlite3_vfs* g_realVfs = nullptr;
char g_codecVfsName[64];
extern const sqlite3_io_methods g_codecIo;

thread_local const CryptKey* t_openKey = nullptr;

// The open the default VFS is about to make for this VFS on this thread:
// its system call "open" (checkedOpen) makes it through ownerOnly, so the
// descriptor SQLite uses is the one that was walked and checked - never a
// second open by name that another account could redirect.
struct pendingOpen {
  const char* name;  // the name the default VFS opens
  int folderFd;      // >= 0: the walked folder that holds it (a journal's)
  int walkedFolder;  // receives the folder walked to it (-1: none)
  bool made;         // checkedOpen made the open
};
thread_local pendingOpen* t_pending = nullptr;
// The system call "open" the default VFS had before checkedOpen.
sqlite3_syscall_ptr g_nextOpen = nullptr;

CodecFile* asCodec(sqlite3_file* f) { return reinterpret_cast<CodecFile*>(f); }
sqlite3_file* realOf(sqlite3_file* f) { return asCodec(f)->real; }

sqlite3_int64 blockFloor(sqlite3_int64 v) {
  return v & ~static_cast<sqlite3_int64>(kCodecBlock - 1);
}
sqlite3_int64 blockCeil(sqlite3_int64 v) { return blockFloor(v + kCodecBlock - 1); }

// A journal transfer that carries a page image: page-sized (a power of two
// in SQLite's page-size range) at an offset that follows a 4-byte page
// number, records being 8-byte aligned after the sector-sized header.
bool isPageImage(int amt, sqlite3_int64 off) {
  return (off & 7) == 4 && amt >= kMinPage && amt <= kMaxPage && (amt & (amt - 1)) == 0;
}

// Bytes of the file at or after `at` that exist, clipped to n (0 on error).
int existingBytes(CodecFile* f, sqlite3_int64 at, int n) {
  sqlite3_int64 size = 0;
  if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK || size <= at) return 0;
  return size - at < n ? static_cast<int>(size - at) : n;
}

// ---- main database files: whole blocks at absolute offsets ----------------

// Decrypts a block-aligned transfer just read; after a short read only the
// whole blocks that exist are decrypted and the rest is zeroed, as SQLite
// expects of a short read. *valid receives the bytes that exist.
int finishDbRead(CodecFile* f, unsigned char* p, int n, sqlite3_int64 at, int rc, int* valid) {
  *valid = n;
  if (rc == SQLITE_IOERR_SHORT_READ)
    *valid = existingBytes(f, at, n);
  else if (rc != SQLITE_OK)
    return rc;
  int whole = static_cast<int>(blockFloor(*valid));
  if (!cryptDecrypt(f->crypt, p, p, whole)) return SQLITE_IOERR_READ;
  if (whole < n) memset(p + whole, 0, n - whole);
  *valid = whole;
  return rc;
}

int dbRead(CodecFile* f, void* buf, int amt, sqlite3_int64 off) {
  sqlite3_int64 start = blockFloor(off), end = blockCeil(off + amt);
  int valid = 0;
  if (start == off && end == off + amt) {
    int rc = f->real->pMethods->xRead(f->real, buf, amt, off);
    return finishDbRead(f, static_cast<unsigned char*>(buf), amt, off, rc, &valid);
  }
  int n = static_cast<int>(end - start);
  unsigned char* tmp = cryptScratch(f->crypt, n);
  if (tmp == nullptr) return SQLITE_NOMEM;
  int rc = f->real->pMethods->xRead(f->real, tmp, n, start);
  rc = finishDbRead(f, tmp, n, start, rc, &valid);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  memcpy(buf, tmp + (off - start), amt);
  return valid >= (off - start) + amt ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

int dbWrite(CodecFile* f, const void* buf, int amt, sqlite3_int64 off) {
  sqlite3_int64 start = blockFloor(off), end = blockCeil(off + amt);
  if (start == off && end == off + amt) {
    void* copy = sqlite3Codec(f->crypt, const_cast<void*>(buf), amt, eCodecWriteDb);
    if (copy == nullptr) return SQLITE_NOMEM;
    return f->real->pMethods->xWrite(f->real, copy, amt, off);
  }
  // A partial block: read, patch and rewrite the blocks it touches.
  int n = static_cast<int>(end - start), valid = 0;
  unsigned char* tmp = cryptScratch(f->crypt, n);
  if (tmp == nullptr) return SQLITE_NOMEM;
  int rc = f->real->pMethods->xRead(f->real, tmp, n, start);
  rc = finishDbRead(f, tmp, n, start, rc, &valid);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  memcpy(tmp + (off - start), buf, amt);
  if (!cryptEncrypt(f->crypt, tmp, tmp, n)) return SQLITE_IOERR_WRITE;
  return f->real->pMethods->xWrite(f->real, tmp, n, start);
}

// ---- temporary files: AES-CTR keyed per file --------------------------------

// out = in XOR keystream for bytes [off, off + n); the keystream block i is
// AES(key, nonce || i).
int ctrApply(CodecFile* f, const unsigned char* in, unsigned char* out, int n,
             sqlite3_int64 off) {
  if (n <= 0) return SQLITE_OK;
  sqlite3_int64 first = off / kCodecBlock, last = (off + n - 1) / kCodecBlock;
  int ksLen = static_cast<int>(last - first + 1) * kCodecBlock;
  unsigned char* ks = cryptScratch(f->crypt, ksLen);
  if (ks == nullptr) return SQLITE_NOMEM;
  for (sqlite3_int64 b = first; b <= last; ++b) {
    unsigned char* c = ks + (b - first) * kCodecBlock;
    memcpy(c, f->nonce, sizeof(f->nonce));
    for (int i = 0; i < 8; ++i) c[8 + i] = static_cast<unsigned char>(b >> (56 - 8 * i));
  }
  if (!cryptEncrypt(f->crypt, ks, ks, ksLen)) return SQLITE_IOERR;
  const unsigned char* k = ks + (off - first * kCodecBlock);
  for (int i = 0; i < n; ++i) out[i] = in[i] ^ k[i];
  return SQLITE_OK;
}

int tempRead(CodecFile* f, void* buf, int amt, sqlite3_int64 off) {
  int rc = f->real->pMethods->xRead(f->real, buf, amt, off);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  int valid = rc == SQLITE_OK ? amt : existingBytes(f, off, amt);
  unsigned char* p = static_cast<unsigned char*>(buf);
  int crc = ctrApply(f, p, p, valid, off);
  return crc != SQLITE_OK ? crc : rc;
}

int tempWrite(CodecFile* f, const void* buf, int amt, sqlite3_int64 off) {
  // The keystream occupies the scratch buffer, so the cipher text goes to a
  // separate allocation.
  unsigned char* out = static_cast<unsigned char*>(sqlite3_malloc(amt > 0 ? amt : 1));
  if (out == nullptr) return SQLITE_NOMEM;
  int rc = ctrApply(f, static_cast<const unsigned char*>(buf), out, amt, off);
  if (rc == SQLITE_OK) rc = f->real->pMethods->xWrite(f->real, out, amt, off);
  sqlite3_free(out);
  return rc;
}

// ---- io methods (version 1: no shared memory, no memory mapping) ------------

int codecClose(sqlite3_file* pFile) {
  CodecFile* f = asCodec(pFile);
  int rc = SQLITE_OK;
  if (f->real->pMethods != nullptr) rc = f->real->pMethods->xClose(f->real);
  DestroyCryptBlock(f->crypt);
  f->crypt = nullptr;
  if (f->folderFd >= 0) close(f->folderFd);
  f->folderFd = -1;
  return rc;
}

int codecRead(sqlite3_file* pFile, void* buf, int amt, sqlite3_int64 off) {
  CodecFile* f = asCodec(pFile);
  if (f->broken) return SQLITE_IOERR_READ;
  if (f->crypt == nullptr) return f->real->pMethods->xRead(f->real, buf, amt, off);
  switch (f->kind) {
    case eKindDb: return dbRead(f, buf, amt, off);
    case eKindTemp: return tempRead(f, buf, amt, off);
    default: {
      int rc = f->real->pMethods->xRead(f->real, buf, amt, off);
      if (rc == SQLITE_OK && isPageImage(amt, off) &&
          sqlite3Codec(f->crypt, buf, amt, eCodecReadJournal) == nullptr) {
        return SQLITE_IOERR_READ;
      }
      return rc;
    }
  }
}

int codecWrite(sqlite3_file* pFile, const void* buf, int amt, sqlite3_int64 off) {
  CodecFile* f = asCodec(pFile);
  if (f->broken) return SQLITE_IOERR_WRITE;
  if (f->crypt == nullptr) return f->real->pMethods->xWrite(f->real, buf, amt, off);
  switch (f->kind) {
    case eKindDb: return dbWrite(f, buf, amt, off);
    case eKindTemp: return tempWrite(f, buf, amt, off);
    default: {
      if (!isPageImage(amt, off)) return f->real->pMethods->xWrite(f->real, buf, amt, off);
      void* copy = sqlite3Codec(f->crypt, const_cast<void*>(buf), amt, eCodecWriteJournal);
      if (copy == nullptr) return SQLITE_NOMEM;
      return f->real->pMethods->xWrite(f->real, copy, amt, off);
    }
  }
}

int codecTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int codecSync(sqlite3_file* f, int flags) {
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int codecFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int codecLock(sqlite3_file* f, int lock) {
  return realOf(f)->pMethods->xLock(realOf(f), lock);
}
int codecUnlock(sqlite3_file* f, int lock) {
  return realOf(f)->pMethods->xUnlock(realOf(f), lock);
}
int codecCheckReserved(sqlite3_file* f, int* out) {
  return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int codecFileControl(sqlite3_file* f, int op, void* arg) {
  return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int codecSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int codecDeviceCharacteristics(sqlite3_file* f) {
  return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

const sqlite3_io_methods g_codecIo = {
    /* iVersion */ 1,
    /* xClose */ codecClose,
    /* xRead */ codecRead,
    /* xWrite */ codecWrite,
    /* xTruncate */ codecTruncate,
    /* xSync */ codecSync,
    /* xFileSize */ codecFileSize,
    /* xLock */ codecLock,
    /* xUnlock */ codecUnlock,
    /* xCheckReservedLock */ codecCheckReserved,
    /* xFileControl */ codecFileControl,
    /* xSectorSize */ codecSectorSize,
    /* xDeviceCharacteristics */ codecDeviceCharacteristics,
    /* xShmMap */ nullptr,
    /* xShmLock */ nullptr,
    /* xShmBarrier */ nullptr,
    /* xShmUnmap */ nullptr,
    /* xFetch */ nullptr,
    /* xUnfetch */ nullptr};

// ---- the VFS ----------------------------------------------------------------

// Whether the main file reads as a database under its key: its first block
// is SQLite's magic text (or the file is still empty). A journal is never
// played back under a key that does not fit, which would overwrite good
// pages with garbage.
bool keyFitsMainFile(CodecFile* db) {
  static const char kMagic[kCodecBlock] = "SQLite format 3";  // with its terminator
  unsigned char head[kCodecBlock];
  int rc = db->real->pMethods->xRead(db->real, head, kCodecBlock, 0);
  if (rc == SQLITE_IOERR_SHORT_READ) return existingBytes(db, 0, kCodecBlock) == 0;
  if (rc != SQLITE_OK) return false;
  if (db->crypt != nullptr && !cryptDecrypt(db->crypt, head, head, kCodecBlock)) return false;
  return memcmp(head, kMagic, kCodecBlock) == 0;
}

// The key a new file of this kind starts with; SQLITE_NOTADB for the
// journal of a main file whose key does not fit.
int chooseKey(CodecFile* f, const char* zName, int flags) {
  if (flags & SQLITE_OPEN_MAIN_DB) {
    f->kind = eKindDb;
    if (t_openKey != nullptr && t_openKey->set) f->key = *t_openKey;
  } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && zName != nullptr) {
    f->kind = eKindJournal;
    sqlite3_file* db = sqlite3_database_file_object(zName);
    if (db != nullptr && db->pMethods == &g_codecIo) {
      if (!keyFitsMainFile(asCodec(db))) return SQLITE_NOTADB;
      f->key = asCodec(db)->key;
    }
  } else if (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                      SQLITE_OPEN_TRANSIENT_DB)) {
    f->kind = eKindTemp;
    f->key.set = RAND_bytes(f->key.bytes, kCodecKeyBytes) == 1 &&
                 RAND_bytes(f->nonce, sizeof(f->nonce)) == 1;
  } else {
    f->kind = eKindPlain;
  }
  return SQLITE_OK;
}

// The default VFS's system call "open": the open of a file this VFS asked
// for on this thread (t_pending) is ownerOnly's - walked from the root (or
// made in the walked folder of its database, for a journal), non-blocking,
// no link followed, only a regular file of the user's, created 0600. Every
// other open (a folder for a sync, the random source, another user of the
// process's SQLite) goes on as it was. The mode SQLite asks for is not
// used: the user's files are 0600.
int checkedOpen(const char* path, int flags, int mode) {
  pendingOpen* p = t_pending;
  if (p == nullptr || path == nullptr || strcmp(path, p->name) != 0)
    return reinterpret_cast<int (*)(const char*, int, int)>(g_nextOpen)(path, flags, mode);
  p->made = true;
  if (p->folderFd >= 0) {
    const char* slash = strrchr(path, '/');
    return ownerOnly::openIn(p->folderFd, slash != nullptr ? slash + 1 : path, path, flags);
  }
  int folder = -1;
  const int fd = ownerOnly::open(path, flags, &folder);
  if (fd >= 0) {
    if (p->walkedFolder >= 0) close(p->walkedFolder);
    p->walkedFolder = folder;
  }
  return fd;
}

// The copy a rekey writes beside a database file.
std::string rekeyCopyOf(const char* dbPath) { return std::string(dbPath) + kRekeySuffix; }

// Opens the default VFS's file of f at zName through checkedOpen. A
// journal opens in the folder its database was walked to; a main database
// keeps the folder it was walked to. SQLite may instead take a descriptor
// it kept of that very file (one its earlier, checked, open made, kept
// while another connection held a lock); a file not opened through
// checkedOpen must pass the walk's check as it stands at the name, or it
// is closed again (SQLITE_CANTOPEN).
int openReal(CodecFile* f, const char* zName, int flags, int* pOutFlags) {
  pendingOpen pending{zName, -1, -1, false};
  if (zName != nullptr && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) {
    sqlite3_file* db = sqlite3_database_file_object(zName);
    if (db != nullptr && db->pMethods == &g_codecIo) pending.folderFd = asCodec(db)->folderFd;
  }
  t_pending = zName != nullptr ? &pending : nullptr;
  int rc = g_realVfs->xOpen(g_realVfs, zName, f->real, flags, pOutFlags);
  t_pending = nullptr;
  if (rc == SQLITE_OK && zName != nullptr && !pending.made && !ownerOnly::narrow(zName)) {
    if (f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
    f->real->pMethods = nullptr;
    rc = SQLITE_CANTOPEN;
  }
  if (rc == SQLITE_OK && f->kind == eKindDb && pending.walkedFolder >= 0) {
    if (f->folderFd >= 0) close(f->folderFd);
    f->folderFd = pending.walkedFolder;
  } else if (pending.walkedFolder >= 0) {
    close(pending.walkedFolder);
  }
  return rc;
}

int codecOpen(sqlite3_vfs*, sqlite3_filename zName, sqlite3_file* pFile, int flags,
              int* pOutFlags) {
  CodecFile* f = asCodec(pFile);
  memset(f, 0, sizeof(*f));
  f->folderFd = -1;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pFile) + kFileHead);
  if (flags & SQLITE_OPEN_WAL) return SQLITE_CANTOPEN;  // WAL needs shared memory
  int rc = chooseKey(f, zName, flags);
  if (rc != SQLITE_OK) return rc;
  if (f->kind == eKindTemp && !f->key.set) return SQLITE_IOERR;  // never a plain temp file
  if (f->key.set && (f->crypt = CreateCryptBlock(f->key)) == nullptr) return SQLITE_NOMEM;
  rc = openReal(f, zName, flags, pOutFlags);
  if (rc != SQLITE_OK) {
    if (f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
    DestroyCryptBlock(f->crypt);
    f->crypt = nullptr;
    return rc;
  }
  f->zName = zName;
  f->flags = flags;
  pFile->pMethods = &g_codecIo;
  // A copy left by a rekey that was interrupted (after a decrypt, the whole
  // database in plain text) goes as soon as its file is opened again.
  if (f->kind == eKindDb && zName != nullptr) ownerOnly::removeOwn(rekeyCopyOf(zName));
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* z, int sync) {
  return g_realVfs->xDelete(g_realVfs, z, sync);
}
int vfsAccess(sqlite3_vfs*, const char* z, int flags, int* out) {
  return g_realVfs->xAccess(g_realVfs, z, flags, out);
}
// The name as given, made absolute: never resolved through a link (the
// default VFS's would follow one, and the walk refuse what it leads to).
int vfsFullPathname(sqlite3_vfs*, const char* z, int n, char* out) {
  std::string full = z != nullptr ? z : "";
  if (full.empty() || full[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) return SQLITE_CANTOPEN;
    full = std::string(cwd) + "/" + full;
  }
  if (full.size() + 1 > static_cast<size_t>(n)) return SQLITE_CANTOPEN;
  memcpy(out, full.c_str(), full.size() + 1);
  return SQLITE_OK;
}
void* vfsDlOpen(sqlite3_vfs*, const char* z) { return g_realVfs->xDlOpen(g_realVfs, z); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_realVfs->xDlError(g_realVfs, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* z))(void) {
  return g_realVfs->xDlSym(g_realVfs, h, z);
}
void vfsDlClose(sqlite3_vfs*, void* h) { g_realVfs->xDlClose(g_realVfs, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) {
  return g_realVfs->xRandomness(g_realVfs, n, out);
}
int vfsSleep(sqlite3_vfs*, int us) { return g_realVfs->xSleep(g_realVfs, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) {
  return g_realVfs->xCurrentTime(g_realVfs, out);
}
int vfsGetLastError(sqlite3_vfs*, int n, char* out) {
  return g_realVfs->xGetLastError ? g_realVfs->xGetLastError(g_realVfs, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  if (g_realVfs->iVersion >= 2 && g_realVfs->xCurrentTimeInt64 != nullptr) {
    return g_realVfs->xCurrentTimeInt64(g_realVfs, out);
  }
  double now = 0;
  int rc = g_realVfs->xCurrentTime(g_realVfs, &now);
  *out = static_cast<sqlite3_int64>(now * 86400000.0);
  return rc;
}

void registerVfs() {
  if (sqlite3_initialize() != SQLITE_OK) return;
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  // The system call is replaced in SQLite's own file layer, which the
  // default VFS is or ends in (another shim may stand between). Without a
  // replaceable "open" no file could be opened checked: none is opened.
  sqlite3_vfs* unix = sqlite3_vfs_find("unix");
  if (real == nullptr || unix == nullptr || unix->iVersion < 3 ||
      unix->xGetSystemCall == nullptr || unix->xSetSystemCall == nullptr)
    return;
  g_nextOpen = unix->xGetSystemCall(unix, "open");
  if (g_nextOpen == nullptr ||
      unix->xSetSystemCall(unix, "open",
                           reinterpret_cast<sqlite3_syscall_ptr>(&checkedOpen)) != SQLITE_OK)
    return;
  g_realVfs = real;
  // The address makes the name unique per library that carries this code.
  snprintf(g_codecVfsName, sizeof(g_codecVfsName), "imcodec-%p",
           static_cast<void*>(&g_codecVfs));
  sqlite3_vfs& v = g_codecVfs;
  memset(&v, 0, sizeof(v));
  v.iVersion = 2;
  v.szOsFile = kFileHead + real->szOsFile;
  v.mxPathname = real->mxPathname;
  v.zName = g_codecVfsName;
  v.xOpen = codecOpen;
  v.xDelete = vfsDelete;
  v.xAccess = vfsAccess;
  v.xFullPathname = vfsFullPathname;
  v.xDlOpen = vfsDlOpen;
  v.xDlError = vfsDlError;
  v.xDlSym = vfsDlSym;
  v.xDlClose = vfsDlClose;
  v.xRandomness = vfsRandomness;
  v.xSleep = vfsSleep;
  v.xCurrentTime = vfsCurrentTime;
  v.xGetLastError = vfsGetLastError;
  v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) g_realVfs = nullptr;
}

CodecFile* codecFile(sqlite3* db, const char* dbName) {
  sqlite3_file* p = nullptr;
  if (db == nullptr || dbName == nullptr) return nullptr;
  if (sqlite3_file_control(db, dbName, SQLITE_FCNTL_FILE_POINTER, &p) != SQLITE_OK)
    return nullptr;
  if (p == nullptr || p->pMethods != &g_codecIo) return nullptr;
  return asCodec(p);
}

// Replaces the key and cipher state of an open file.
void installKey(CodecFile* f, const CryptKey& key, CryptBlock* crypt) {
  DestroyCryptBlock(f->crypt);
  f->crypt = crypt;
  f->key = key;
  if (!key.set) memset(&f->key, 0, sizeof(f->key));
}

// ---- rekey --------------------------------------------------------------------

bool hasRunningStatement(sqlite3* db) {
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr;
       s = sqlite3_next_stmt(db, s)) {
    if (sqlite3_stmt_busy(s)) return true;
  }
  return false;
}

// Creates path as a new empty file readable by the owner only: while the
// copy is written it may hold the whole database in plain text.
int createPrivate(const char* path) {
  if (unlink(path) != 0 && errno != ENOENT) return SQLITE_CANTOPEN;
  int fd = ownerOnly::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return SQLITE_CANTOPEN;
  close(fd);
  return SQLITE_OK;
}

// Copies the main database of db into a new file at path under key.
int copyUnderKey(sqlite3* db, const char* path, const CryptKey& key) {
  int rc = createPrivate(path);
  if (rc != SQLITE_OK) return rc;
  sqlite3* dst = nullptr;
  {
    CodecOpenScope scope(&key);
    rc = sqlite3_open_v2(path, &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         codecVfsName());
  }
  // The copy needs no journal: an interrupted copy is thrown away.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(dst, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db, "main");
    if (b == nullptr) {
      rc = sqlite3_errcode(dst);
    } else {
      rc = sqlite3_backup_step(b, -1);
      int finish = sqlite3_backup_finish(b);
      rc = rc == SQLITE_DONE ? finish : rc;
    }
  }
  int closed = sqlite3_close(dst);
  return rc == SQLITE_OK ? closed : rc;
}

// Points an open main file at the (renamed) file now at its name.
int reopenUnderKey(CodecFile* f, const CryptKey& key, CryptBlock* crypt) {
  if (f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
  int outFlags = 0;
  int rc = openReal(f, f->zName, f->flags, &outFlags);
  if (rc != SQLITE_OK) {
    f->broken = true;
    DestroyCryptBlock(crypt);
    return rc;
  }
  installKey(f, key, crypt);
  return SQLITE_OK;
}

}  // namespace

const char* codecVfsName() {
  static std::once_flag once;
  std::call_once(once, registerVfs);
  return g_realVfs != nullptr ? g_codecVfsName : nullptr;
}

CodecOpenScope::CodecOpenScope(const CryptKey* key) : m_prev(t_openKey) { t_openKey = key; }

CodecOpenScope::~CodecOpenScope() { t_openKey = m_prev; }

const CryptKey* codecFileKey(sqlite3* db, const char* dbName) {
  CodecFile* f = codecFile(db, dbName);
  return f != nullptr ? &f->key : nullptr;
}

int codecSetFileKey(sqlite3* db, const char* dbName, const CryptKey& key) {
  CodecFile* f = codecFile(db, dbName);
  if (f == nullptr || f->kind != eKindDb) return SQLITE_ERROR;
  CryptBlock* crypt = nullptr;
  if (key.set && (crypt = CreateCryptBlock(key)) == nullptr) return SQLITE_NOMEM;
  installKey(f, key, crypt);
  return SQLITE_OK;
}

int codecRekey(sqlite3* db, const CryptKey& newKey) {
  CodecFile* f = codecFile(db, "main");
  if (f == nullptr || f->kind != eKindDb || f->broken) return SQLITE_ERROR;
  if (!f->key.set && !newKey.set) return SQLITE_OK;  // plain stays plain
  if (!sqlite3_get_autocommit(db) || hasRunningStatement(db)) return SQLITE_BUSY;
  const char* dbPath = sqlite3_db_filename(db, "main");
  if (dbPath == nullptr || dbPath[0] == '\0') return SQLITE_ERROR;
  std::string path(dbPath), tmp = rekeyCopyOf(dbPath);
  CryptBlock* crypt = nullptr;
  if (newKey.set && (crypt = CreateCryptBlock(newKey)) == nullptr) return SQLITE_NOMEM;
  int rc = copyUnderKey(db, tmp.c_str(), newKey);
  if (rc == SQLITE_OK && !durableFile::replace(tmp, path)) rc = SQLITE_IOERR_FSYNC;
  if (rc != SQLITE_OK) {
    unlink(tmp.c_str());
    DestroyCryptBlock(crypt);
    return rc;
  }
  return reopenUnderKey(f, newKey, crypt);
}

}  // namespace imsdk
