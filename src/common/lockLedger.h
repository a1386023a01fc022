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
// taken. The waits of such a use itself - socket and libcurl waits
// (waitingUnderTurn), SQLite's busy handler (busyWait) - let such locks,
// and no other, be held. Every other waiting point still requires an empty
// ledger.
//
// Each library (the engine, the plug-in, the older core) keeps a ledger of
// its own locks; where one library hands a thread to another (the host's
// callback, a plug-in hook, a plug-in's call into the engine) the caller's
// side is a waiting point.
//
// One wait is allowed under a lock: the wait for a leaf, a thread that
// takes no engine lock and waits for nothing but its own queue (the user's
// store sequence), which therefore cannot wait for the waiter. The ledger
// holds the leaf to that: on a leaf thread taking an engine lock or
// reaching a waiting point stops the process, and so does a leaf waiting
// for itself.
//
// The locks the leaf may take are the innermost ones: a lock held only
// around a few instructions (a map look-up, a log line), under which a
// thread takes no lock but another innermost one, reaches no waiting point
// and never waits for a leaf. Whoever holds such a lock lets it go without
// waiting for anything, so the leaf's wait for it ends. The ledger stops
// the process at each of those breaches.
#ifndef IMSDK_COMMON_LOCKLEDGER_H
#define IMSDK_COMMON_LOCKLEDGER_H

namespace imsdk {
namespace lockLedger {

// What a lock is to the ledger: an ordinary engine lock, a connection's turn
// or an innermost lock (above).
enum kind { ordinary, turn, innermost };

#ifdef IM_LOCK_LEDGER
// This thread is about to take lock (of kind k) at file:line: stops the
// process before it waits for the lock when a leaf may not take it, or an
// innermost lock is held.
void taking(const void* lock, const char* file, int line, kind k = ordinary);
// lock (of kind k) is now held by this thread, taken at file:line (after
// taking()).
void held(const void* lock, const char* file, int line, kind k = ordinary);
// The last hold of lock by this thread ends.
void released(const void* lock);
// This thread is about to wait at what: no lock may be held.
void waiting(const char* what);
// This thread is about to wait at what inside a use of a connection (a
// call to the server): no lock but a connection's turn may be held; refused
// on a leaf.
void waitingUnderTurn(const char* what);
// SQLite's busy handler is about to sleep, waiting for another connection
// to let the file go: no lock but a connection's turn may be held (a leaf
// may wait here; the connections it waits for hold no engine lock while
// they use the file).
void busyWait();
// This thread is a leaf, named name (a literal), from now on.
void leaf(const char* name);
// This thread is about to wait for the leaf named name: allowed under
// locks, refused on a leaf (itself or another) and under an innermost lock.
void waitingForLeaf(const char* name);
// Locks this thread holds now (for tests of the ledger itself).
int heldCount();
#else
inline void taking(const void*, const char*, int, kind = ordinary) {}
inline void held(const void*, const char*, int, kind = ordinary) {}
inline void released(const void*) {}
inline void waiting(const char*) {}
inline void waitingUnderTurn(const char*) {}
inline void busyWait() {}
inline void leaf(const char*) {}
inline void waitingForLeaf(const char*) {}
inline int heldCount() { return 0; }
#endif

}  // namespace lockLedger
}  // namespace imsdk

#endif
