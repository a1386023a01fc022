// Process-wide offset added to the engine's monotonic millisecond clock
// (tools::get_Startmsec). Tests advance it to exercise 30-, 120- and
// 600-second rules without sleeping. Internal to the static libraries: no
// shared library exports it, and the engine itself never moves it.
//
// A thread that sleeps until a time of that clock subscribes a listener: a
// move of the offset calls every listener, so that the sleeper looks at the
// clock again instead of sleeping through the jump.
#ifndef IMSDK_COMMON_CLOCKOFFSET_H
#define IMSDK_COMMON_CLOCKOFFSET_H

#include "common/imTypes.h"

namespace imsdk {
namespace clockOffset {

// Moves the monotonic clock forward by ms (negative values move it back;
// tests restore it with reset()).
void advance(int64 ms);
void reset();
int64 current();

// Called after each move of the offset, on the mover's thread, under the
// listener table's lock: it must only wake its sleeper (it must neither
// block nor subscribe or unsubscribe).
typedef void (*listener)(void* context);
void subscribe(listener fn, void* context);
// After it returns, fn is no longer running and is never called again for
// context.
void unsubscribe(listener fn, void* context);

}  // namespace clockOffset
}  // namespace imsdk

#endif
