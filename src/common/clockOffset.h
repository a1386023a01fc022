// Process-wide offset added to the engine's monotonic millisecond clock
// (tools::get_Startmsec). Tests advance it to exercise 30-, 120- and
// 600-second rules without sleeping. Internal to the static libraries: no
// shared library exports it, and the engine itself never moves it.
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

}  // namespace clockOffset
}  // namespace imsdk

#endif
