// legacyNamespace.h: put in front of every translation unit of the older
// core (compiler option -include). The older core compiles the engine's
// own sources a second time; this header moves everything they declare in
// `imsdk` into the inline namespace imsdk::legacy_v1 and the wire
// structures into imwire_legacy::com, so that no class of the older core
// shares a mangled name (and so a vtable, type_info or template instance)
// with the class of the same name in libtorvane.so. Source code keeps
// writing `imsdk::x` and `com::yox::...`; the few classes the older core
// takes from libtorvane.so are declared in the real `imsdk` (see
// IM_TAKEN_FROM_TORVANE_BEGIN in common/imTypes.h).
#ifndef IMSDK_LEGACY_LEGACYNAMESPACE_H
#define IMSDK_LEGACY_LEGACYNAMESPACE_H

namespace imsdk {
inline namespace legacy_v1 {}
}  // namespace imsdk
namespace imwire_legacy {
namespace com {}
}  // namespace imwire_legacy

// The engine's namespace of this build (C++17 nested namespace definitions
// make `namespace imsdk {` open imsdk::legacy_v1).
#define imsdk imsdk::legacy_v1
#define com imwire_legacy::com

#endif
