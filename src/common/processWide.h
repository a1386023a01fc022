// processWide: the process's one object of a type, made on first use and
// never destroyed. Threads of a client the host left running - a stop
// under way, an uninitClient racing the process's exit, workers that a
// stop has not ended yet - may use such an object while, and after, the
// process's static objects are destroyed; one that is never destroyed is
// whole for them. Every object of the engine's sources that lives as long
// as the process and has a destructor is one of these (clang's
// -Wexit-time-destructors holds the build to it). Each library keeps its
// own (the template is instantiated in each, with hidden visibility).
//
// The type names the object: give every use a type of its own, with the
// lock and the state it guards together.
#ifndef IMSDK_COMMON_PROCESSWIDE_H
#define IMSDK_COMMON_PROCESSWIDE_H

namespace imsdk {

template <class T>
T& processWide() {
  static T* const object = new T;
  return *object;
}

}  // namespace imsdk

#endif
