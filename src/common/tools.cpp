// tools: time, number, list, text, file and path helpers.
#include "common/tools.h"

#include "common/clockOffset.h"
#include "common/lockLedger.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "common/clockOffset.h"
#include "common/fdIo.h"
#include "common/objectId.h"
#include "common/ownerOnly.h"
#include "common/safeName.h"

namespace imsdk {

namespace {

// Fills buf with len bytes from the kernel's random source.
bool fillRandom(void* buf, size_t len) {
  unsigned char* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    // getrandom may deliver fewer bytes than asked, so p and len advance by what came and the loop
    // asks for the rest. A signal only repeats the call.
    ssize_t n = getrandom(p, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Local broken-down time of t; safe on any thread.
struct tm localTm(time_t t) {
  struct tm tmv;
  // A time that cannot be converted gives all zeros, which the callers show as year 1900, month 1,
  // day 0.
  if (localtime_r(&t, &tmv) == nullptr) std::memset(&tmv, 0, sizeof(tmv));
  return tmv;
}

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True for an empty string; callers that need text test for that themselves.
bool isAllAlnum(const std::string& s) {
  for (char c : s) {
    if (!isAsciiAlnum(c)) return false;
  }
  return true;
}

// A host of at least two non-empty alphanumeric labels joined by ".".
bool isHostName(const std::string& host) {
  size_t labels = 0;
  size_t start = 0;
  // The added dot closes the last label, so the loop needs no step after it: "a.b" becomes "a.b."
  // and counts two labels. "a..b" and "a.b." each produce an empty label and are refused.
  const std::string h = host + ".";
  for (size_t dot = h.find('.'); dot != std::string::npos; dot = h.find('.', start)) {
    const std::string label = h.substr(start, dot - start);
    if (label.empty() || !isAllAlnum(label)) return false;
    ++labels;
    start = dot + 1;
  }
  return labels >= 2;
}

// The text after the last "/"; false when there is no "/" or nothing after.
bool nameAfterSlash(const std::string& path, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return false;
  name = path.substr(slash + 1);
  return true;
}

// Copies s with its NUL into buffer when it fits in size bytes.
bool copyOut(const std::string& s, char* buffer, size_t size) {
  // The NUL needs a byte too: a text of 10 bytes fits only when size is at least 11. A size of 0
  // is refused as well.
  if (buffer == nullptr || s.size() >= size) return false;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

// A stdio file closed on every way out; close() reports whether buffered
// data reached the file.
class StdFile {
 public:
  explicit StdFile(FILE* f) : m_f(f) {}
  ~StdFile() { close(); }
  StdFile(const StdFile&) = delete;
  StdFile& operator=(const StdFile&) = delete;

  FILE* get() const { return m_f; }
  bool ok() const { return m_f != nullptr; }
  bool close() {
    if (m_f == nullptr) return true;
    const bool good = std::fclose(m_f) == 0;
    // Cleared so that the destructor, which also calls close(), does not close the same stream
    // twice after an explicit close.
    m_f = nullptr;
    return good;
  }

 private:
  FILE* m_f;
};

// A file to read, opened as a file the host names (ownerOnly::openSource:
// walked, without waiting, only a regular file of the user's). Null on
// failure.
FILE* openToRead(const char* path) {
  const int fd = ownerOnly::openSource(path);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds; after a failure it is still ours to
  // close.
  if (f == nullptr) ::close(fd);
  return f;
}

// Byte size of an open file from its end position, rewound; -1 on failure.
int64 sizeOf(FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(f);
  // The rewind matters to copyFile, which reads from the same stream right after asking for its
  // size.
  if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) return -1;
  return static_cast<int64>(size);
}

// Whether a and b name the same existing file.
bool sameFile(const char* a, const char* b) {
  struct stat sa;
  struct stat sb;
  // Device and inode together identify a file, so two spellings of a path or a hard link are
  // recognised. A target that does not exist yet fails stat and counts as different.
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

int64 getLocalTime() { return static_cast<int64>(time(nullptr)); }

// ---- time ------------------------------------------------------------------

int64 tools::get_mill_sec() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64 tools::get_Startmsec() {
  // Boot time keeps counting through suspend and never steps back, unlike
  // the wall clock.
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  // The offset moves every time read from this clock. Without an offset, 5 s and 250000000 ns give
  // 5250.
  return static_cast<int64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + clockOffset::current();
}

void tools::getCurTimestring(char* buffer) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const struct tm t = localTm(tv.tv_sec);
  // The caller's buffer must hold kCurTimeBufSize bytes, since that is the bound used here
  // whatever its real size. The text is local time, such as "09:05:07.042".
  std::snprintf(buffer, kCurTimeBufSize, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(tv.tv_usec / 1000));
}

std::string tools::getTimeString() {
  const struct tm t = localTm(time(nullptr));
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04d%02d%02d %02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

int64 tools::GetTime_t(int32 year, int32 month, int32 day) {
  // A zero in any field means no date and gives 0 instead of being normalised by mktime into some
  // earlier day.
  if (year == 0 || month == 0 || day == 0) return 0;
  struct tm t;
  std::memset(&t, 0, sizeof(t));
  // struct tm counts years from 1900 and months from 0, so 2024-03-05 is stored as 124, 2, 5. The
  // hour fields stay 0 from the memset: the result is the start of that day, taken as standard
  // time.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = 0;
  return static_cast<int64>(localMktime(&t));
}

int tools::Time_YMD(time_t sec, int16& year, int8& month, int8& day) {
  const struct tm t = localTm(sec);
  year = static_cast<int16>(t.tm_year + 1900);
  month = static_cast<int8>(t.tm_mon + 1);
  day = static_cast<int8>(t.tm_mday);
  // The result is 1 whatever sec was, so it says nothing about whether the conversion worked.
  return 1;
}

int32 tools::getYear(const int64& sec) {
  return localTm(static_cast<time_t>(sec)).tm_year + 1900;
}

int32 tools::getMonth(const int64& sec) {
  return localTm(static_cast<time_t>(sec)).tm_mon + 1;
}

void tools::prepareLocalTime() {
  // localtime_r, unlike localtime, is not required to load the time zone itself, so this has to
  // run before the first local time is formatted. Later calls do nothing.
  static std::once_flag once;
  std::call_once(once, [] { tzset(); });
}

time_t tools::localMktime(struct tm* t) {
  static std::mutex turns;
  // mktime also sets the process's time zone state, so calls made through here take turns. It
  // normalises *t in place, so the caller's struct may change.
  std::lock_guard<std::mutex> guard(turns);
  return mktime(t);
}

int32 tools::getDay(const int64& sec) { return localTm(static_cast<time_t>(sec)).tm_mday; }

void tools::sleep(int32 ms) {
  // Reported before ms is looked at, so a call with zero or a negative time is reported too.
  lockLedger::waiting("tools::sleep");
  if (ms <= 0) return;
  struct timespec req;
  req.tv_sec = ms / 1000;
  // nanosleep requires the nanoseconds to stay below one second: 1500 ms becomes 1 s and 500000000
  // ns.
  req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // When a signal interrupts the sleep, nanosleep writes the time left into req, so the next round
  // sleeps only the remainder and not the full time again.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

// ---- numbers and lists -----------------------------------------------------

char* tools::int64toa(char* buffer, int64 v) {
  std::snprintf(buffer, kInt64BufSize, "%lld", static_cast<long long>(v));
  return buffer;
}

std::string tools::int64_To_Str(int64 v) { return std::to_string(static_cast<long long>(v)); }

int64 tools::strToInt64(const char* str) {
  if (str == nullptr) return 0;
  // Reads the leading number and ignores what follows: "12ab" gives 12 and "abc" gives 0. A number
  // out of range becomes the nearest 64-bit limit.
  return static_cast<int64>(std::strtoll(str, nullptr, 10));
}

int64 tools::atoint64(const char* str) {
  if (str == nullptr) return 0;
  std::istringstream in(str);
  int64 v = 0;
  // A number out of range fails the extraction and gives 0, where strToInt64 would give the limit.
  if (!(in >> v)) return 0;
  return v;
}

std::string tools::int64_To_String(const std::vector<int64>& values, const char* sep) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    // With a null sep the numbers are joined with nothing between them.
    if (i > 0 && sep != nullptr) out += sep;
    out += int64_To_Str(values[i]);
  }
  return out;
}

void tools::stringToInt64dvt(const std::string& text, char sep, std::vector<int64>& values) {
  values.clear();
  std::string piece;
  for (char c : text) {
    // A comma splits whatever sep is. Each piece ended by a separator is stored even when empty,
    // as 0: "1,,2" gives 1, 0, 2.
    if (c == sep || c == ',') {
      values.push_back(strToInt64(piece.c_str()));
      piece.clear();
    } else {
      piece += c;
    }
  }
  const int64 last = strToInt64(piece.c_str());
  // The text after the last separator is stored only when it is not 0, so "1,2," gives two values;
  // a final "0" is dropped in the same way.
  if (last != 0) values.push_back(last);
}

void tools::string_To_Vec_Int64(const std::string& text, const char* sep,
                                std::vector<int64>& values) {
  // Found values are appended to what the caller passed in, unlike stringToInt64dvt, which clears
  // first. A null sep becomes "", for which split_new returns no pieces, so nothing is added.
  for (const std::string& piece : split_new(text, sep == nullptr ? "" : sep, "")) {
    if (piece.empty()) continue;
    std::istringstream in(piece);
    int64 v = 0;
    // A piece that does not start with a number, or is out of range, is skipped instead of stored
    // as 0.
    if (in >> v) values.push_back(v);
  }
}

std::string tools::vector_String_To_String(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    out += v;
    out += ';';
  }
  return out;
}

std::vector<std::string> tools::String_To_vector_String(std::string text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', start)) {
    out.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
  // Text ending in ";" adds no empty last entry, so a list written by vector_String_To_String
  // comes back with the same count, provided no value contains ";". Empty entries in between are
  // kept.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

std::vector<std::string> tools::split_new(const std::string& text, const std::string& sep,
                                          const std::string& def) {
  std::vector<std::string> out;
  // An empty separator has to be turned away: find would match it at start each time, start would
  // never advance and the loop would not end.
  if (text.empty() || sep.empty()) return out;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
    out.push_back(at == start ? def : text.substr(start, at - start));
    start = at + sep.size();
  }
  // One more piece follows the last separator, even when nothing stands there: "a.b." split at "."
  // gives "a", "b" and def.
  out.push_back(start == text.size() ? def : text.substr(start));
  return out;
}

// Packs the first three parts into one comparable number: "1.2.3" gives 100020003. The order holds
// while the second and third parts stay below 10000. Parts after the third are ignored, and fewer
// than three give 0. A first part of 22 already exceeds 32 bits signed and comes out negative.
int32 tools::getVerNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const std::vector<std::string> parts = split_new(text, ".", "");
  if (parts.size() < 3) return 0;
  uint32_t n[3];
  for (int i = 0; i < 3; ++i) {
    n[i] = static_cast<uint32_t>(std::strtol(parts[i].c_str(), nullptr, 10));
  }
  // Unsigned arithmetic wraps where signed 32-bit overflow would be undefined.
  return static_cast<int32>(n[0] * 100000000u + n[1] * 10000u + n[2]);
}

// ---- text ------------------------------------------------------------------

std::string tools::trim(std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.clear();
  } else {
    // The tail is cut first because cutting the front would shift the text. Only spaces are
    // removed, not tabs or line ends; s itself is changed and a copy returned.
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, first);
  }
  return s;
}

bool tools::isNumber(const std::string& s) {
  // An empty string passes, as the loop finds nothing to object to; a sign or a decimal point does
  // not.
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool tools::strType(const std::string& s, int (*pred)(int)) {
  for (char c : s) {
    // The <cctype> predicates are undefined for negative values other than EOF, which a plain char
    // can hold for UTF-8 bytes.
    if (pred(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// No conversion takes place: the bytes come back as they are, and null becomes an empty string.
// UTF8ToGB does the same.
std::string tools::GBToUTF8(const char* str) { return str == nullptr ? std::string() : str; }

std::string tools::UTF8ToGB(const char* str) { return str == nullptr ? std::string() : str; }

bool tools::isDomainAddress(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string port = text.substr(colon + 1);
  // This also refuses the leading spaces and signs that strtol would accept, such as "+80".
  if (port.empty() || !isAllAlnum(port)) return false;
  const long p = std::strtol(port.c_str(), nullptr, 10);
  if (p < 1 || p > 65535) return false;
  return isHostName(text.substr(0, colon));
}

bool tools::isIpOrDomain(const std::string& text) {
  // Without a colon rfind gives npos, and substr then takes the whole text; the port, if there is
  // one, is not looked at.
  return isHostName(text.substr(0, text.rfind(':')));
}

std::string tools::getGUID() {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
  // Bytes at or above the largest multiple of the alphabet size are drawn
  // again, so every character is equally likely.
  const unsigned kLimit = 256 - 256 % kAlphabetSize;
  const size_t kLength = 32;
  std::string guid;
  unsigned char pool[64];
  while (guid.size() < kLength) {
    if (!fillRandom(pool, sizeof(pool))) return std::string();
    for (size_t i = 0; i < sizeof(pool) && guid.size() < kLength; ++i) {
      // With 62 characters kLimit is 248, so bytes 0..247 give each character exactly four values;
      // 248..255 are passed over, and another pool is drawn if the id is still short.
      if (pool[i] < kLimit) guid += kAlphabet[pool[i] % kAlphabetSize];
    }
  }
  return guid;
}

// ---- files and paths -------------------------------------------------------

bool tools::fileExist(const char* path) { return path != nullptr && access(path, F_OK) == 0; }

bool tools::isFileExsit(const std::string& path) { return fileExist(path.c_str()); }

bool tools::createDir(const char* path) { return path != nullptr && ownerOnly::folder(path); }

// Keeps reading until size bytes are in, so a smaller result means the end of the file was
// reached. An error gives -1 even when some bytes have already arrived.
int64 tools::readUpTo(int fd, void* buffer, size_t size) {
  char* at = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64>(got);
}

bool tools::copyFile(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return false;
  StdFile in(openToRead(source));
  if (!in.ok()) return false;
  // Opening the source itself for writing would truncate it before the copy.
  if (sameFile(source, target)) return false;
  StdFile out(ownerOnly::fopen(target, "wb"));
  if (!out.ok()) return false;
  int64 left = sizeOf(in.get());
  bool good = left >= 0;
  char chunk[128];
  while (good && left > 0) {
    const size_t n =
        left < static_cast<int64>(sizeof(chunk)) ? static_cast<size_t>(left) : sizeof(chunk);
    // Each piece is moved as one item of n bytes, so a short read or write counts as failure. 300
    // bytes go as 128, 128 and 44. The size was fixed beforehand: a source that shrinks meanwhile
    // fails the copy, and what is added to it is not copied.
    good = std::fread(chunk, n, 1, in.get()) == 1 && std::fwrite(chunk, n, 1, out.get()) == 1;
    left -= static_cast<int64>(n);
  }
  // Data still buffered is written by the close; a full disk shows there.
  good = out.close() && good;
  in.close();
  // A failed copy leaves no partial target behind. The file that stood there was already truncated
  // by the open, so it is not restored.
  if (!good) std::remove(target);
  return good;
}

bool tools::copyFile(int in, int out) {
  if (in < 0 || out < 0) return false;
  char chunk[64 * 1024];
  off_t at = 0;
  for (;;) {
    // The read position is kept in at, which moves on only after the whole piece was written. On
    // failure the bytes already written stay in out; clearing them is up to the caller.
    const ssize_t n = fdIo::readAt(in, chunk, sizeof(chunk), at);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!fdIo::writeAll(out, chunk, static_cast<size_t>(n))) return false;
    at += n;
  }
}

int64 tools::getFileSize(const char* path) {
  if (path == nullptr) return -1;
  StdFile f(openToRead(path));
  if (!f.ok()) return -1;
  return sizeOf(f.get());
}

bool tools::svaeBuffertoFile(const std::string& path, const uint8* data, int len) {
  if (len < 0 || (data == nullptr && len > 0)) return false;
  StdFile f(ownerOnly::fopen(path, "wb"));
  if (!f.ok()) return false;
  const bool written =
      len == 0 || std::fwrite(data, static_cast<size_t>(len), 1, f.get()) == 1;
  return f.close() && written;
}

bool tools::getTmpFileName(const char* name, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  // Emptied first, so that a caller ignoring a failure finds an empty string and not old contents.
  buffer[0] = '\0';
  // 47 random bits above the clock keep names unguessable and distinct
  // while the value stays a positive 64-bit number.
  uint64_t r = 0;
  if (!fillRandom(&r, sizeof(r))) return false;
  const int64 n = get_mill_sec() + static_cast<int64>(r >> 17);
  std::string out = int64_To_Str(n);
  // Only the last extension is carried over: "a.tar.gz" yields a number followed by ".gz". A null
  // name or one without a dot yields the number alone.
  const char* dot = name == nullptr ? nullptr : std::strrchr(name, '.');
  if (dot != nullptr) {
    out += '.';
    out += dot + 1;
  }
  return copyOut(out, buffer, size);
}

bool tools::getNameFromPath(const char* path, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  std::string name;
  if (path == nullptr || !nameAfterSlash(path, name)) return false;
  return copyOut(name, buffer, size);
}

bool tools::getNameFromPath(const std::string& path, char* buffer, size_t size) {
  // Returns before the buffer is touched, whereas the other overload empties it first.
  if (path.empty()) return false;
  return getNameFromPath(path.c_str(), buffer, size);
}

std::string tools::getNameByUrl(const char* url) {
  // The explicit std::string selects the other overload; passing url itself would call this one
  // again without end.
  return url == nullptr ? std::string() : getNameByUrl(std::string(url));
}

// Works on the whole text: a NUL inside a server's address is part of what
// the name is checked for.
std::string tools::getNameByUrl(const std::string& url) {
  std::string name;
  if (!nameAfterSlash(url, name)) return std::string();
  // The digest covers the whole address, not just its last part, so two addresses that both end in
  // "/.." still get different names.
  return safeName::orDigest(name, url);
}

bool tools::isPortraitUrl(std::string url) { return url.find('/') != std::string::npos; }

// The value belongs to the calling thread and later library calls may overwrite it, so it must be
// read right after the failure.
int32 tools::getLastError() { return errno; }

// ---- concurrency -----------------------------------------------------------

void tools::myatomic_add(volatile uint32_t* counter) {
  // The builtin is what makes the increment atomic; volatile alone would not. The counter wraps to
  // 0 after 4294967295.
  __atomic_add_fetch(counter, 1u, __ATOMIC_SEQ_CST);
}

// ---- object ids ------------------------------------------------------------

bool tools::isApp(int64 id) { return _isApp(id); }

bool tools::isUser(const int64& id) { return _isUser(id); }

bool tools::isGroup(const int64& id) { return _isGroup(id); }

}  // namespace imsdk
