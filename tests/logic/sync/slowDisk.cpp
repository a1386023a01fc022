// slowDisk: a forwarding VFS with slowed or held syncs; see slowDisk.h.
#include "slowDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace slowdisk {

namespace {

// Set once by install() before g_vfs is registered, so the forwarders below use it without a null
// check.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
std::atomic<int> g_delayMs{0};
std::atomic<long> g_syncs{0};
std::atomic<long long> g_syncNanos{0};
std::atomic<long long> g_written{0};
// Guards g_holding, g_holdName, g_onHeld and g_failName, which tests set while engine threads
// sync. The delay and the counters are atomics instead, so a write never takes this lock.
std::mutex g_holdLock;
std::condition_variable g_released;
bool g_holding = false;
std::string g_holdName;
void (*g_onHeld)() = nullptr;
std::string g_failName;  // under g_holdLock; empty: no sync fails
std::atomic<long> g_failed{0};

// The real file follows our header in the same allocation.
struct slowFile {
  // Has to stay the first member: SQLite hands back a pointer to it, and of() casts that pointer
  // to the whole slowFile.
  sqlite3_file base;
  const char* name;  // valid until xClose; null for temporary files
  // The first byte past this header. With 8-byte pointers the header takes 16 bytes, so the real
  // file starts at offset 16; install() asks SQLite for room for both.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

slowFile* of(sqlite3_file* f) { return reinterpret_cast<slowFile*>(f); }
const sqlite3_io_methods* realMethods(sqlite3_file* f) { return of(f)->real()->pMethods; }

// Matches by substring, so a hold on "a.db" also catches "a.db-wal". A file without a name is
// never held.
void waitIfHeld(const char* name) {
  std::unique_lock<std::mutex> g(g_holdLock);
  if (!g_holding || name == nullptr || std::strstr(name, g_holdName.c_str()) == nullptr)
    return;
  // Taken and cleared under the lock, so one sync at most runs the callback for each holdSyncs().
  // It runs with g_holdLock held and must not call holdSyncs(), release(), failSyncs() or
  // stopFailing(), which take the same mutex.
  void (*onHeld)() = g_onHeld;
  g_onHeld = nullptr;
  if (onHeld != nullptr) onHeld();
  // Waiting gives up the mutex, which lets release() in; the predicate sends a spurious wake-up
  // back to waiting.
  g_released.wait(g, [] { return !g_holding; });
}

// The empty check comes first because strstr finds an empty string in every name, which would fail
// all named files.
bool failsSync(const char* name) {
  std::lock_guard<std::mutex> g(g_holdLock);
  return !g_failName.empty() && name != nullptr &&
         std::strstr(name, g_failName.c_str()) != nullptr;
}

// A failing sync returns before the hold, the delay and the real file, and counts in g_failed
// alone. Otherwise the hold comes first, then the delay, then the real sync. With a delay of 50 ms
// and a real sync of 2 ms the caller waits about 52 ms, while g_syncNanos grows by about
// 2,000,000.
int xSync(sqlite3_file* f, int flags) {
  if (failsSync(of(f)->name)) {
    g_failed.fetch_add(1);
    return SQLITE_IOERR_FSYNC;
  }
  waitIfHeld(of(f)->name);
  const int ms = g_delayMs.load();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  g_syncs.fetch_add(1);
  const auto begin = std::chrono::steady_clock::now();
  const int rc = realMethods(f)->xSync(of(f)->real(), flags);
  g_syncNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - begin)
                            .count());
  return rc;
}

// Every other method forwards to the real file.
int xClose(sqlite3_file* f) {
  int rc = realMethods(f)->xClose(of(f)->real());
  f->pMethods = nullptr;
  return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return realMethods(f)->xRead(of(f)->real(), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  // Counts the bytes asked for, before the result is known, so a write that fails is included.
  g_written.fetch_add(n);
  return realMethods(f)->xWrite(of(f)->real(), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return realMethods(f)->xTruncate(of(f)->real(), size);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return realMethods(f)->xFileSize(of(f)->real(), size);
}
int xLock(sqlite3_file* f, int l) { return realMethods(f)->xLock(of(f)->real(), l); }
int xUnlock(sqlite3_file* f, int l) { return realMethods(f)->xUnlock(of(f)->real(), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return realMethods(f)->xCheckReservedLock(of(f)->real(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return realMethods(f)->xFileControl(of(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file* f) { return realMethods(f)->xSectorSize(of(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return realMethods(f)->xDeviceCharacteristics(of(f)->real());
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return realMethods(f)->xShmMap(of(f)->real(), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return realMethods(f)->xShmLock(of(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realMethods(f)->xShmBarrier(of(f)->real()); }
int xShmUnmap(sqlite3_file* f, int del) {
  return realMethods(f)->xShmUnmap(of(f)->real(), del);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
  return realMethods(f)->xFetch(of(f)->real(), o, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return realMethods(f)->xUnfetch(of(f)->real(), o, p);
}

// Slots above the given version stay null from the initialiser: version 1 has neither the xShm
// methods nor xFetch, version 2 has the former only. A forwarder is thus offered only where the
// real file's version has that method too.
sqlite3_io_methods methodsOfVersion(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = xClose;
  m.xRead = xRead;
  m.xWrite = xWrite;
  m.xTruncate = xTruncate;
  m.xSync = xSync;
  m.xFileSize = xFileSize;
  m.xLock = xLock;
  m.xUnlock = xUnlock;
  m.xCheckReservedLock = xCheckReservedLock;
  m.xFileControl = xFileControl;
  m.xSectorSize = xSectorSize;
  m.xDeviceCharacteristics = xDeviceCharacteristics;
  if (version >= 2) {
    m.xShmMap = xShmMap;
    m.xShmLock = xShmLock;
    m.xShmBarrier = xShmBarrier;
    m.xShmUnmap = xShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = xFetch;
    m.xUnfetch = xUnfetch;
  }
  return m;
}

// The methods of each io-methods version of the real files, made once:
// files open on several threads while others read through the tables.
const sqlite3_io_methods* methodsFor(int version) {
  // Indexed directly by version. A function-local static is initialised once even when several
  // threads open their first file together.
  static const sqlite3_io_methods tables[4] = {methodsOfVersion(0), methodsOfVersion(1),
                                               methodsOfVersion(2), methodsOfVersion(3)};
  return &tables[version];
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  slowFile* s = of(f);
  // SQLite calls xClose on any file whose pMethods is set, even after a failed open, so it stays
  // null until the real open has succeeded.
  s->base.pMethods = nullptr;
  s->name = name;
  int rc = g_real->xOpen(g_real, name, s->real(), flags, outFlags);
  if (rc == SQLITE_OK && s->real()->pMethods != nullptr) {
    const int version = s->real()->pMethods->iVersion;
    // Clamped to the tables that exist: a real version of 4 gets table 3, and 0 gets table 1.
    s->base.pMethods = methodsFor(version < 1 ? 1 : (version > 3 ? 3 : version));
  }
  return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int dirSync) {
  return g_real->xDelete(g_real, name, dirSync);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
  return g_real->xDlSym(g_real, h, sym);
}
void xDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) {
  return g_real->xGetLastError(g_real, n, out);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_real->xCurrentTimeInt64(g_real, out);
}

}  // namespace

// The static keeps the first outcome, so after a failure later calls return false without trying
// again.
bool install() {
  static const bool installed = [] {
    if (sqlite3_initialize() != SQLITE_OK) return false;
    // Must run before the registration below; afterwards the default would be g_vfs itself and
    // each forwarder would call itself without end.
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr) return false;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(slowFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "slowdisk";
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xDlOpen = xDlOpen;
    g_vfs.xDlError = xDlError;
    g_vfs.xDlSym = xDlSym;
    g_vfs.xDlClose = xDlClose;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The 1 makes it the default. Connections already open keep the VFS they were opened with.
    return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
  }();
  return installed;
}

void setSyncDelay(int ms) { g_delayMs.store(ms); }

// Copies the name, so the caller's string may go away. A second call replaces both the name and
// the callback.
void holdSyncs(const char* name, void (*onHeld)()) {
  std::lock_guard<std::mutex> g(g_holdLock);
  g_holding = true;
  g_holdName = name;
  g_onHeld = onHeld;
}

void release() {
  {
    std::lock_guard<std::mutex> g(g_holdLock);
    // Changed under the lock, so a thread between its check and its wait cannot miss the
    // notification.
    g_holding = false;
  }
  g_released.notify_all();
}

long syncs() { return g_syncs.load(); }
// Summed over threads, so it can exceed elapsed time: two overlapping syncs of 1 s give 2.0.
double syncSeconds() { return static_cast<double>(g_syncNanos.load()) / 1e9; }
long long writtenBytes() { return g_written.load(); }

// Replaces any earlier name; an empty one fails nothing.
void failSyncs(const char* name) {
  std::lock_guard<std::mutex> g(g_holdLock);
  g_failName = name;
}

void stopFailing() {
  std::lock_guard<std::mutex> g(g_holdLock);
  g_failName.clear();
}

long failedSyncs() { return g_failed.load(); }

}  // namespace slowdisk
