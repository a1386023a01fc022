// tools: the engine's toolbox of time, text, number, list, file and path
// helpers. Every member is static and keeps no state; none throws, failures
// are reported through results (false, 0, -1 or an empty string).
#ifndef IMSDK_COMMON_TOOLS_H
#define IMSDK_COMMON_TOOLS_H

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

// Current time in seconds since the epoch.
int64 getLocalTime();

class tools {
 public:
  tools() {}

  // Smallest caller buffers: a time of day "hh:mm:ss.mmm" with its NUL, and
  // any int64 in decimal with sign and NUL.
  static constexpr size_t kCurTimeBufSize = 13;
  static constexpr size_t kInt64BufSize = 21;
  // Default capacity assumed for name and path buffers filled by
  // getNameFromPath and getTmpFileName when the caller gives none.
  static constexpr size_t kPathBufSize = 260;

  // ---- time --------------------------------------------------------------
  // Wall-clock milliseconds since the epoch.
  static int64 get_mill_sec();
  // Monotonic millisecond tick for intervals and timers; only differences
  // between two calls mean anything.
  static int64 get_Startmsec();
  // Writes the local time of day "hh:mm:ss.mmm" into buffer, which holds at
  // least kCurTimeBufSize bytes.
  static void getCurTimestring(char* buffer);
  // Current local time as "YYYYMMDD hhmmss".
  static std::string getTimeString();
  // Seconds of local midnight of the date, daylight-saving time taken as not
  // in force; 0 when any argument is 0.
  static int64 GetTime_t(int32 year, int32 month, int32 day);
  // Local date of t (month 1..12). Always returns 1.
  static int Time_YMD(time_t t, int16& year, int8& month, int8& day);
  // Local full year, month (1..12) and day of the month of sec seconds.
  static int32 getYear(const int64& sec);
  static int32 getMonth(const int64& sec);
  static int32 getDay(const int64& sec);
  // Suspends the calling thread for ms milliseconds.
  static void sleep(int32 ms);
  // Loads the process's time-zone rules once. The C library loads them on
  // the first local-time conversion and only reads them afterwards, so the
  // engine calls this before it starts any thread that converts times.
  static void prepareLocalTime();
  // mktime for any thread: the C library reloads the time-zone rules on
  // every mktime (freeing and copying their name when TZ is unset), so
  // the engine's calls take turns.
  static time_t localMktime(struct tm* t);

  // ---- numbers and lists -------------------------------------------------
  // Writes v in decimal into buffer (at least kInt64BufSize bytes); returns
  // buffer.
  static char* int64toa(char* buffer, int64 v);
  static std::string int64_To_Str(int64 v);
  // strtoll base 10: leading blanks and a sign accepted, stops at the first
  // non-digit, 0 when there is no number (or str is null).
  static int64 strToInt64(const char* str);
  // Decimal read through a stream; 0 when the text holds no number.
  static int64 atoint64(const char* str);
  // Values in decimal joined by sep, none after the last ("1;2;3").
  static std::string int64_To_String(const std::vector<int64>& values, const char* sep);
  // Clears values and refills it from a list cut at sep and at ",": every
  // cut piece is appended (an empty one as 0); the piece after the last cut
  // is appended only when it is not 0. "1001;1002;" gives [1001, 1002].
  static void stringToInt64dvt(const std::string& text, char sep, std::vector<int64>& values);
  // Appends every non-empty piece of text cut at sep that reads as a decimal
  // number; values is not cleared first.
  static void string_To_Vec_Int64(const std::string& text, const char* sep,
                                  std::vector<int64>& values);
  // Every element followed by ";" ("a;b;").
  static std::string vector_String_To_String(const std::vector<std::string>& values);
  // Inverse of vector_String_To_String: pieces before each ";" (empty ones
  // too), then the rest when it is not empty.
  static std::vector<std::string> String_To_vector_String(std::string text);
  // Pieces of text between occurrences of sep, an empty piece replaced by
  // def; empty text or empty sep give an empty vector.
  static std::vector<std::string> split_new(const std::string& text, const std::string& sep,
                                            const std::string& def);
  // "a.b.c" as a * 100000000 + b * 10000 + c (32-bit, wrapping); 0 for an
  // empty text or fewer than three pieces.
  static int32 getVerNumber(const char* text);

  // ---- text --------------------------------------------------------------
  // Removes leading and trailing spaces (only ' ') in place; returns a copy.
  static std::string trim(std::string& s);
  // Every character is a decimal digit (true for an empty string).
  static bool isNumber(const std::string& s);
  // pred is non-zero for every character, passed as an unsigned byte value
  // (true for an empty string).
  static bool strType(const std::string& s, int (*pred)(int));
  // 1 when pattern matches somewhere in text, else 0. Pattern: "." any
  // character, "x*" zero or more x, leading "^" and trailing "$" anchor.
  // A null or empty text never matches, nor does a null pattern or one
  // longer than kMaxPatternLen bytes (search text from the host). Time is
  // linear in text length times pattern length.
  static int matchStr(const char* pattern, const char* text);
  // Longest pattern matchStr takes, in bytes.
  static constexpr size_t kMaxPatternLen = 256;
  // The same bytes; the engine works in UTF-8 throughout.
  static std::string GBToUTF8(const char* str);
  static std::string UTF8ToGB(const char* str);
  // "host:port" with a port of 1..65535 and a host of at least two
  // non-empty alphanumeric labels separated by ".".
  static bool isDomainAddress(const std::string& text);
  // The host test of isDomainAddress on the text before the last ":" (the
  // whole text without one); the port is not examined.
  static bool isIpOrDomain(const std::string& text);
  // 32 characters of [A-Za-z0-9] drawn from the kernel's random source;
  // empty when that source fails.
  static std::string getGUID();

  // ---- files and paths ---------------------------------------------------
  static bool fileExist(const char* path);
  static bool isFileExsit(const std::string& path);
  // Creates path and every missing parent as folders of the user alone
  // (ownerOnly::folder: 0700, an existing last folder narrowed). True when
  // the path is a folder on return; false for an empty path or a failed
  // creation.
  static bool createDir(const char* path);
  // Copies source to target (created or truncated, the user's alone:
  // ownerOnly::fopen). The source is opened as a file the host names
  // (ownerOnly::openSource: walked, without waiting, a regular file of the
  // user's, left as it is). On any read, write or close failure the target
  // is removed and the result is false. A target naming the source file
  // itself is refused and left untouched.
  static bool copyFile(const char* source, const char* target);
  // Copies the whole file in, from its start, to out at out's offset; true
  // when every byte was read and written.
  static bool copyFile(int in, int out);
  // Size in bytes; -1 when the file cannot be opened as copyFile opens its
  // source.
  static int64 getFileSize(const char* path);
  // Reads from fd until size bytes are in buffer or the file ends (a read
  // cut short by a signal is made again): the bytes read, or -1 when a
  // read failed.
  static int64 readUpTo(int fd, void* buffer, size_t size);
  // Writes len bytes to path (created or truncated, the user's alone). True
  // only when every byte was written and the file closed cleanly.
  static bool svaeBuffertoFile(const std::string& path, const uint8* data, int len);
  // Writes a fresh unpredictable name "<number>.<extension of name>" (or
  // "<number>" when name has no ".") into buffer of size bytes. When it
  // does not fit, buffer holds "" and the result is false.
  static bool getTmpFileName(const char* name, char* buffer, size_t size = kPathBufSize);
  // Copies the text after the last "/" into buffer (size bytes), which is
  // cleared first. False when the path is null, empty, ends with "/", holds
  // no "/", or the name does not fit. The string form leaves buffer
  // untouched for an empty path.
  static bool getNameFromPath(const char* path, char* buffer, size_t size = kPathBufSize);
  static bool getNameFromPath(const std::string& path, char* buffer,
                              size_t size = kPathBufSize);
  // The local file name of a server address: the text after the last "/"
  // when it is a safe name (common/safeName.h), else the digest of url;
  // "" where getNameFromPath gives false (no "/" or nothing after it).
  static std::string getNameByUrl(const char* url);
  static std::string getNameByUrl(const std::string& url);
  // The text contains a "/".
  static bool isPortraitUrl(std::string url);
  // The calling thread's last system error number.
  static int32 getLastError();

  // ---- concurrency -------------------------------------------------------
  // Adds 1 to *counter atomically (sequentially consistent).
  static void myatomic_add(volatile uint32_t* counter);

  // ---- object ids --------------------------------------------------------
  // Whether the id lies in the application, user or group window of its
  // own enterprise (see common/objectId.h).
  static bool isApp(int64 id);
  static bool isUser(const int64& id);
  static bool isGroup(const int64& id);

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
  static bool getPk(const unsigned char* wrapped, int32 count, const std::string& password,
                    const std::string& guid, std::string& dbKey);
  // Output size that getPk1 assumes by default (keys up to 63 bytes).
  static constexpr int32 kWrappedKeyCapacity = 64;
  // Largest wrapped key that getPk accepts (the size limit of "pk.db").
  static constexpr int32 kWrappedKeyMax = 1024;

  // ---- pinyin ------------------------------------------------------------
  // Pinyin key of a UTF-8 text: initials, "$$", full pinyin ("$$" for null
  // or empty text); a "$" of the text enters neither part. The table must
  // have been built (xxInitPinyinDB).
  static std::string getPinYin(const char* text);
  // Splits a pinyin key at its first "$$" into simple (before) and full
  // (after). False, with both cleared, when the key holds no "$$".
  static bool getPinyin(const char* key, std::string& simple, std::string& full);
  // True when query, lower-cased, matches (matchStr pattern) the initials or
  // else the full pinyin of key; false when key holds no "$$" or query is
  // longer than kMaxPatternLen.
  static bool matchByPinyin(std::string& query, const std::string& key);
};

}  // namespace imsdk

#endif
