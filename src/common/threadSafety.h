// Clang thread-safety annotations. Under Clang with -Wthread-safety the
// analysis checks that guarded members are touched only under their lock and
// that locks are taken in the declared order; under other compilers the
// macros expand to nothing.
#ifndef IMSDK_COMMON_THREADSAFETY_H
#define IMSDK_COMMON_THREADSAFETY_H

#if defined(__clang__)
#define IM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define IM_THREAD_ANNOTATION(x)
#endif

#define IM_CAPABILITY(x) IM_THREAD_ANNOTATION(capability(x))
#define IM_SCOPED_CAPABILITY IM_THREAD_ANNOTATION(scoped_lockable)
#define IM_GUARDED_BY(x) IM_THREAD_ANNOTATION(guarded_by(x))
#define IM_PT_GUARDED_BY(x) IM_THREAD_ANNOTATION(pt_guarded_by(x))
#define IM_ACQUIRED_BEFORE(...) IM_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define IM_ACQUIRED_AFTER(...) IM_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define IM_REQUIRES(...) IM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define IM_EXCLUDES(...) IM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define IM_ACQUIRE(...) IM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define IM_RELEASE(...) IM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define IM_ACQUIRE_SHARED(...) IM_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define IM_RELEASE_SHARED(...) IM_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define IM_TRY_ACQUIRE(...) IM_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define IM_RETURN_CAPABILITY(x) IM_THREAD_ANNOTATION(lock_returned(x))
#define IM_NO_THREAD_SAFETY_ANALYSIS IM_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif
