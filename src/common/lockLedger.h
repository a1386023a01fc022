// lockLedger: the rule "a thread waits holding no engine lock", checked in
// the test build. Every engine lock records itself in a per-thread ledger
// while it is held (with the place it was taken), and every waiting point
// (a slot in a ring, a synchronous send, a worker's end or join, a server
// call, a sleep between retries, the host's callback, a plug-in hook)
// calls lockLedger::waiting(), which stops the process naming the first
// lock it finds. Without IM_LOCK_LEDGER the calls compile to nothing.
//
// Each library (the engine, the plug-in, the older core) keeps a ledger of
// its own locks; where one library hands a thread to another (the host's
// callback, a plug-in hook, a plug-in's call into the engine) the caller's
// side is a waiting point.
#ifndef IMSDK_COMMON_LOCKLEDGER_H
#define IMSDK_COMMON_LOCKLEDGER_H

namespace imsdk {
namespace lockLedger {

#ifdef IM_LOCK_LEDGER
// lock is now held by this thread, taken at file:line.
void held(const void* lock, const char* file, int line);
// The last hold of lock by this thread ends.
void released(const void* lock);
// This thread is about to wait at what: no lock may be held.
void waiting(const char* what);
// Locks this thread holds now (for tests of the ledger itself).
int heldCount();
#else
inline void held(const void*, const char*, int) {}
inline void released(const void*) {}
inline void waiting(const char*) {}
inline int heldCount() { return 0; }
#endif

}  // namespace lockLedger
}  // namespace imsdk

#endif
