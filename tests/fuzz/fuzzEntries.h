// The entry functions of the fuzz targets: each takes one input of any
// bytes and runs it through the engine's own reading code. The libFuzzer
// targets (built with IM_FUZZ) and the seed replay test call the same
// functions, so a committed seed that once crashed keeps being replayed in
// every ordinary build.
#ifndef IMSDK_TESTS_FUZZ_FUZZENTRIES_H
#define IMSDK_TESTS_FUZZ_FUZZENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imfuzz {

// One service reply: the first byte's low 7 bits pick the result
// structure (the last of them a login result whose text is decoded as the
// captcha of a refused login), its high bit a body whose length is not
// known (only the largest message bounds it) instead of one whose length
// is; the rest is read through the engine's limited binary protocol as the
// HTTP client reads a body.
void serviceReply(const uint8_t* data, size_t size);
// One whole HTTP reply (head, body by Content-Length or in chunks,
// trailers) read by the engine's HTTP client, its body as one service
// reply message.
void httpReply(const uint8_t* data, size_t size);
// One pushed APNotify call (a body of known length), read and dispatched by
// the notification processor with the engine's handler.
void notifyCall(const uint8_t* data, size_t size);
// A pre-login reply text.
void preLoginReply(const uint8_t* data, size_t size);
// A JSON text through the engine's JSON reader and the JSON readers built
// on it.
void jsonText(const uint8_t* data, size_t size);
// A database file and its journal ([4-byte little-endian length of the
// file][file][journal]) opened under the engine's page encryption and read.
void encryptedOpen(const uint8_t* data, size_t size);
// An encrypted file decrypted to a file and to memory.
void decryptFile(const uint8_t* data, size_t size);

struct target {
  const char* name;  // also the seed folder's name
  void (*run)(const uint8_t* data, size_t size);
};
const std::vector<target>& targets();

}  // namespace imfuzz

#endif
