// takenByLegacy.h: the mark of the few classes that libtorvane.so exports
// by name for the older core (libimlegacy.so), which links against it and
// uses them instead of compiling its own copies: the MD5 class, the
// service transports, the process's name lookups and its claims of user
// folders. Such a class
// has default visibility (the linker can export only those) and torvane.map
// names it.
//
// The older core moves everything it compiles into imsdk::legacy_v1 by
// defining the macro `imsdk` (legacy/legacyNamespace.h); a header of a
// taken class therefore declares it between
//   #pragma push_macro("imsdk") / #undef imsdk   and   #pragma pop_macro("imsdk")
// when IM_LEGACY is defined, in the real namespace imsdk, and names it in
// imsdk::legacy_v1 with IM_TAKEN_INTO_LEGACY(name) so that code writing
// imsdk::name finds it there.
#ifndef IMSDK_COMMON_TAKENBYLEGACY_H
#define IMSDK_COMMON_TAKENBYLEGACY_H

#define IM_TAKEN_BY_LEGACY __attribute__((visibility("default")))

#ifdef IM_LEGACY
#define IM_TAKEN_INTO_LEGACY(name) \
  inline namespace legacy_v1 {     \
  using ::imsdk::name;             \
  }
#else
#define IM_TAKEN_INTO_LEGACY(name)
#endif

#endif
