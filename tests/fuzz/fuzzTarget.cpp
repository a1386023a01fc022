// The libFuzzer target of one entry function of fuzzEntries.h, chosen at
// build time by IM_FUZZ_ENTRY (one executable per entry).
#include "fuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IM_FUZZ_ENTRY(data, size);
  return 0;
}
