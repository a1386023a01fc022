// lockLedger: the rule "a thread waits holding no engine lock", checked in
// the test build. Every engine lock records itself in a per-thread ledger
// while it is held (with the place it was taken), and every waiting point
// (a slot in a ring, a synchronous send, a worker's end or join, a server
// call, a sleep between retries, the host's callback, a plug-in hook)
// calls lockLedger::waiting(), which stops the process naming the first
// lock it finds. Without IM_LOCK_LEDGER the calls compile to nothing.
//
// One kind of lock may be held across waits: a connection's turn - the
// request lock, held across the one call it serialises, and the locks that
// serialise the use of a store's connections - recorded as such when it is
// taken. The waits of such a use itself - socket and libcurl waits,
// SQLite's busy handler - check with waitingUnderTurn, which lets such
// locks, and no other, be held. Every other waiting point still requires
// an empty ledger.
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
// lock is now held by this thread, taken at file:line; turn: it is a
// connection's turn.
void held(const void* lock, const char* file, int line, bool turn = false);
// The last hold of lock by this thread ends.
void released(const void* lock);
// This thread is about to wait at what: no lock may be held.
void waiting(const char* what);
// This thread is about to wait at what inside a use of a connection (a
// call to the server, a statement): no lock but a connection's turn may be
// held.
void waitingUnderTurn(const char* what);
// Locks this thread holds now (for tests of the ledger itself).
int heldCount();
#else
inline void held(const void*, const char*, int, bool = false) {}
inline void released(const void*) {}
inline void waiting(const char*) {}
inline void waitingUnderTurn(const char*) {}
inline int heldCount() { return 0; }
#endif

}  // namespace lockLedger
}  // namespace imsdk

#endif
