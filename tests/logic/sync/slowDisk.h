// slowDisk: a disk whose syncs can be slowed or held, for the push tests.
//
// install() registers, once and before the engine opens any file, a VFS
// over the system's default one as the new default; the engine's page
// codec then writes through it. It changes nothing until a test sets a
// delay for every sync (xSync), or holds the syncs of one file until
// release(): a commit that reaches one waits there, as a commit on a
// stalled disk would. Or it fails the syncs of one file, as a full or
// failing disk does.
#ifndef IMSDK_TESTS_LOGIC_SYNC_SLOWDISK_H
#define IMSDK_TESTS_LOGIC_SYNC_SLOWDISK_H

namespace slowdisk {

// Registers the slow VFS as the default (idempotent); false when SQLite
// refuses it.
bool install();
// Every sync from now on takes ms more (0: none).
void setSyncDelay(int ms);
// The next sync of a file whose path contains name (and every one after
// it) waits until release(); the callback, when given, runs on the syncing
// thread as the first one starts waiting.
void holdSyncs(const char* name, void (*onHeld)());
void release();
// Every sync of a file whose path contains name fails with an I/O error
// until stopFailing(); the count of failed syncs so far.
void failSyncs(const char* name);
void stopFailing();
long failedSyncs();
// Syncs done so far.
long syncs();
// Wall time spent inside the real syncs so far, every thread's.
double syncSeconds();
// Bytes handed to the real files' writes so far (pages, journal records,
// headers).
long long writtenBytes();

}  // namespace slowdisk

#endif
