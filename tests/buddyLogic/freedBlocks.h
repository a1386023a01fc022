// freedBlocks: the test program's operator new and delete, which can watch
// for a text in every block given back, so that a test sees whether a
// secret was overwritten before its memory was released.
#ifndef IMSDK_TESTS_BUDDYLOGIC_FREEDBLOCKS_H
#define IMSDK_TESTS_BUDDYLOGIC_FREEDBLOCKS_H

#include <cstddef>
#include <string>

namespace freedBlocks {

// From now on, counts the blocks released through operator delete that
// still hold text; text must outlive the watch.
void watch(const char* text);
// Ends the watch; the number of such blocks released during it.
size_t stop();

}  // namespace freedBlocks

#endif
