// httpWarmUp: settles the HTTP library's one-time state before the first
// test server of a process serves.
#ifndef IMTEST_SUPPORT_HTTPWARMUP_H
#define IMTEST_SUPPORT_HTTPWARMUP_H

namespace imtest {

// Serves one request on a throwaway server on 127.0.0.1, then stops it and
// joins its threads; once per process, the rest return at once. Every test
// server calls it before it starts.
//
// The library builds function-local statics (its table of request methods,
// its pattern for ranges) on the first request that needs them, on one of
// its worker threads, and later threads reach them through the compiler's
// inline guard check. That check is an acquire the thread sanitizer cannot
// see inside the library, which is not instrumented, so it reported a later
// worker's reads against the first worker's construction. Built here and
// joined, the statics come before every later server thread in an order the
// sanitizer sees.
void warmUpHttpLibrary();

}  // namespace imtest

#endif
