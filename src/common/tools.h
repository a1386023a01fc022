// tools: the engine's toolbox of time, text, number, list, file and path
// helpers. Every member is static and keeps no state.
#ifndef IMSDK_COMMON_TOOLS_H
#define IMSDK_COMMON_TOOLS_H

#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

class tools {
 public:
  tools() {}

  // ---- time --------------------------------------------------------------
  // Wall-clock milliseconds since the epoch.
  static int64 get_mill_sec();
  // Monotonic millisecond tick for intervals and timers; only differences
  // between two calls mean anything.
  static int64 get_Startmsec();
  // Suspends the calling thread for ms milliseconds.
  static void sleep(int32 ms);

  // ---- numbers and lists -------------------------------------------------

  // ---- text --------------------------------------------------------------

  // ---- files and paths ---------------------------------------------------

  // ---- object ids --------------------------------------------------------

  // ---- offline-login verifier and key wrap -------------------------------
  // Offline-login verifier of a password and the user's GUID: 32 lower-case
  // hexadecimal characters.
  static std::string getP1(const std::string& password, const std::string& guid);
  // True when verifier equals getP1(password, guid); the comparison takes
  // the same time wherever the texts differ.
  static bool checkP1(const std::string& password, const std::string& guid,
                      const std::string& verifier);
  // Wraps the database key under a key derived from password and GUID into
  // out, which holds capacity bytes. Returns the bytes written,
  // 16 * (key length / 16 + 1), or 0 when the key is empty, the result
  // exceeds capacity or the cipher fails.
  static int32 getPk1(const std::string& password, const std::string& guid,
                      const std::string& dbKey, unsigned char* out,
                      int32 capacity = kWrappedKeyCapacity);
  // Unwraps count bytes made by getPk1 into dbKey (up to its first zero
  // byte). False, leaving dbKey untouched, when count is not a positive
  // multiple of 16 up to kWrappedKeyMax or the bytes do not unwrap under
  // this password and GUID.
  static bool getPk(const unsigned char* wrapped, int32 count,
                    const std::string& password, const std::string& guid,
                    std::string& dbKey);
  // Output size that getPk1 assumes by default (keys up to 63 bytes).
  static constexpr int32 kWrappedKeyCapacity = 64;
  // Largest wrapped key that getPk accepts (the size limit of "pk.db").
  static constexpr int32 kWrappedKeyMax = 1024;

  // ---- pinyin ------------------------------------------------------------
  // Pinyin key of a UTF-8 text: initials, "$$", full pinyin ("$$" for null
  // or empty text). The table must have been built (xxInitPinyinDB).
  static std::string getPinYin(const char* text);
  // Splits a pinyin key at its first "$$" into simple (before) and full
  // (after). False, with both cleared, when the key holds no "$$".
  static bool getPinyin(const char* key, std::string& simple, std::string& full);
  // True when query, lower-cased, matches (matchStr pattern) the initials or
  // else the full pinyin of key; false when key holds no "$$".
  static bool matchByPinyin(std::string& query, const std::string& key);
};

}  // namespace imsdk

#endif
