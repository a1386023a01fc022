// tools: time, number, list, text, file and path helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/clockOffset.h"
#include "common/mdFive.h"
#include "common/safeName.h"
#include "common/tools.h"

namespace imsdk {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;
using Ids = std::vector<int64>;

// The digest name that stands for an address without a safe name.
std::string md5Hex(const std::string& text) {
  // Hashes size() bytes rather than stopping at a NUL, which the address with an embedded NUL in
  // NamesOfAddressesAreSafeFileNames relies on.
  mdFive digest;
  digest.GenerateMD5(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<unsigned int>(text.size()));
  return digest.ToString();
}

// Runs a test body under a fixed POSIX time zone and restores the old one.
class ScopedTz {
 public:
  // TZ belongs to the whole process, so an object of this class has to be made before a test
  // starts threads and has to outlive them. The old value is copied into m_old before setenv,
  // because the pointer from getenv may not survive a change of the environment. tzset makes the C
  // library read the new zone.
  explicit ScopedTz(const char* tz) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    // An unset TZ and an empty one mean different things to the C library, so m_had decides
    // between putting a value back and removing the variable.
    if (m_had) {
      setenv("TZ", m_old.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool m_had;
  std::string m_old;
};

// ---- time --------------------------------------------------------------------

TEST(ToolsTimeTest, WallClockAndTick) {
  // time() drops the fraction of the second, so this bound is up to 999 ms early: at 5.9 s it is
  // 5000 while the clock below reads 5900. The upper bound of 2000 covers that plus a second of
  // delay.
  const int64 before = static_cast<int64>(time(nullptr)) * 1000;
  const int64 now = tools::get_mill_sec();
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 2000);
  EXPECT_LE(getLocalTime() - now / 1000, 1);

  const int64 t0 = tools::get_Startmsec();
  // The argument is in milliseconds, the unit of the tick. The lower bound is exact, while the
  // upper one is wide so that a busy machine doesn't fail the test.
  tools::sleep(30);
  const int64 t1 = tools::get_Startmsec();
  EXPECT_GE(t1 - t0, 30);
  EXPECT_LT(t1 - t0, 5000);
}

TEST(ToolsTimeTest, ClockOffsetMovesOnlyTheMonotonicClock) {
  const int64 wall0 = tools::get_mill_sec();
  const int64 t0 = tools::get_Startmsec();
  clockOffset::advance(600000);
  const int64 t1 = tools::get_Startmsec();
  const int64 wall1 = tools::get_mill_sec();
  // The reset comes before the checks because the last one needs it: the tick must be back within
  // 5 seconds of t0, so it runs backwards here. It also keeps the ten minutes from reaching later
  // tests in the process.
  clockOffset::reset();
  EXPECT_GE(t1 - t0, 600000);
  EXPECT_LT(t1 - t0, 605000);
  EXPECT_LT(wall1 - wall0, 5000);
  EXPECT_LT(tools::get_Startmsec() - t0, 5000);
}

TEST(ToolsTimeTest, TimeTextsHaveTheirFormats) {
  // Four bytes more than the function may use, filled with 'Z' so that a write past the agreed
  // size shows up.
  char buf[tools::kCurTimeBufSize + 4];
  std::memset(buf, 'Z', sizeof(buf));
  tools::getCurTimestring(buf);
  const std::string tod(buf);
  ASSERT_EQ(tod.size(), 12u) << tod;
  EXPECT_EQ(buf[tools::kCurTimeBufSize], 'Z');  // nothing written past the text
  // The expected shape is like 09:05:07.042: colons at 2 and 5, a point at 8 and digits elsewhere,
  // twelve characters before the NUL.
  for (size_t i = 0; i < tod.size(); ++i) {
    if (i == 2 || i == 5) {
      EXPECT_EQ(tod[i], ':') << tod;
    } else if (i == 8) {
      EXPECT_EQ(tod[i], '.') << tod;
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tod[i]))) << tod;
    }
  }

  const std::string stamp = tools::getTimeString();
  // Fifteen characters with a blank at index 8 leave eight before it, starting with the four-digit
  // year, and six after it.
  ASSERT_EQ(stamp.size(), 15u) << stamp;
  EXPECT_EQ(stamp[8], ' ');
  EXPECT_EQ(stamp.substr(0, 4), std::to_string(tools::getYear(getLocalTime())));
}

TEST(ToolsTimeTest, DatesInAFixedZone) {
  // POSIX zone texts count hours west of UTC as positive, so -1 lies east. Local midnight
  // therefore comes 3600 seconds before that of UTC: 2015-01-01 is 1420070400 - 3600 = 1420066800.
  ScopedTz tz("XXX-1");  // one hour east of UTC, no daylight-saving time
  const struct {
    int32 y, m, d;
    int64 midnight;
  } cases[] = {
      {2015, 1, 1, 1420066800}, {2000, 2, 29, 951778800}, {1970, 1, 2, 82800}, {0, 5, 1, 0},
      {2015, 0, 1, 0},          {2015, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(tools::GetTime_t(c.y, c.m, c.d), c.midnight);
    // A zero marks a date that is refused, such as month 0, so there is nothing to read back. It
    // can't be confused with a real midnight in this zone, where 1970-01-01 starts at -3600.
    if (c.midnight == 0) continue;
    const int64 noon = c.midnight + 12 * 3600;
    EXPECT_EQ(tools::getYear(noon), c.y);
    EXPECT_EQ(tools::getMonth(noon), c.m);
    EXPECT_EQ(tools::getDay(noon), c.d);
    int16 y = 0;
    int8 m = 0;
    int8 d = 0;
    // Midnight is the strictest moment for the zone: 1420066800 read as UTC would be 23:00 on 31
    // December 2014, wrong in year, month and day.
    EXPECT_EQ(tools::Time_YMD(static_cast<time_t>(c.midnight), y, m, d), 1);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(ToolsTimeTest, LocalDatesAreRightOnManyThreads) {
  ScopedTz tz("UTC0");
  // Each thread keeps asking about its own date, and the four years differ. If the conversions
  // shared one static result, a thread would sooner or later see the year of another. The last
  // value also needs more than 32 signed bits.
  const int64 days[] = {0, 951782400, 1420070400, 4102444800};  // 1970, 2000, 2015, 2100
  const int32 years[] = {1970, 2000, 2015, 2100};
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        int16 y = 0;
        int8 m = 0;
        int8 d = 0;
        tools::Time_YMD(static_cast<time_t>(days[t]), y, m, d);
        // Each thread writes only to its own element of a vector that is sized beforehand, so the
        // counts need no lock. They are read after the joins.
        if (y != years[t] || tools::getYear(days[t]) != years[t]) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// ---- numbers and lists -------------------------------------------------------

TEST(ToolsNumberTest, DecimalTexts) {
  char buf[tools::kInt64BufSize];
  // The longest possible text: 19 digits and a sign make 20 characters, so the buffer has to hold
  // 21 bytes with the NUL.
  EXPECT_STREQ(tools::int64toa(buf, INT64_MIN), "-9223372036854775808");
  EXPECT_STREQ(tools::int64toa(buf, 1001), "1001");
  EXPECT_EQ(tools::int64_To_Str(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(tools::int64_To_Str(-7), "-7");

  // Both parsers skip leading blanks, take a sign and stop at the first character that is no
  // digit, so "  -42x" gives -42. Null, empty and non-numeric texts give 0, which a caller can't
  // tell from a real zero.
  const struct {
    const char* text;
    int64 strto, stream;
  } cases[] = {
      {"1001", 1001, 1001}, {"  -42x", -42, -42},
      {"+5", 5, 5},         {"12a", 12, 12},
      {"abc", 0, 0},        {"", 0, 0},
      {nullptr, 0, 0},      {"9223372036854775807", INT64_MAX, INT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    EXPECT_EQ(tools::strToInt64(c.text), c.strto);
    EXPECT_EQ(tools::atoint64(c.text), c.stream);
  }
}

TEST(ToolsListTest, IdListsJoin) {
  EXPECT_EQ(tools::int64_To_String({}, ";"), "");
  EXPECT_EQ(tools::int64_To_String({7}, ";"), "7");
  EXPECT_EQ(tools::int64_To_String({1, 2}, ","), "1,2");
  EXPECT_EQ(tools::int64_To_String({1001, -2, 1003}, ";"), "1001;-2;1003");
}

TEST(ToolsListTest, StringToInt64dvt) {
  // 84 characters whose value is only 1234; a parser that cut the piece at 64 bytes, say, would
  // read zeros and return 0.
  const std::string longOne = std::string(80, '0') + "1234";
  const std::string longBig = "9000000000000000001" + std::string(50, ' ');
  // The last piece is dropped when its value is 0, while earlier pieces stay even when empty. So
  // "0" gives nothing, "0;0" gives one zero, and ";;" gives two zeros from its first two empty
  // pieces. A comma splits as well, although ';' is the separator passed in.
  const struct {
    std::string text;
    Ids want;
  } cases[] = {
      {"1001;1002;1003", {1001, 1002, 1003}},
      {"1001;1002;", {1001, 1002}},
      {"5", {5}},
      {"0", {}},
      {"", {}},
      {"1,2;3", {1, 2, 3}},
      {";;", {0, 0}},
      {"12a;7", {12, 7}},
      {"0;0", {0}},
      // Pieces longer than any fixed buffer are read whole, never cut.
      {longOne + ";" + longOne, {1234, 1234}},
      {"7;" + longBig, {7, 9000000000000000001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Ids got = {99, 98};  // stale content is cleared
    tools::stringToInt64dvt(c.text, ';', got);
    EXPECT_EQ(got, c.want);
  }
}

TEST(ToolsListTest, StringToVecInt64AppendsNumbers) {
  Ids got = {1};
  // Unlike stringToInt64dvt, this call keeps what the list already holds and leaves out pieces
  // without a number: the empty piece and "x" add nothing, not even a zero. The separator is a
  // whole string, so "||" below counts as one.
  tools::string_To_Vec_Int64("2;;3;x;-4;", ";", got);
  EXPECT_EQ(got, (Ids{1, 2, 3, -4}));
  tools::string_To_Vec_Int64("", ";", got);
  EXPECT_EQ(got, (Ids{1, 2, 3, -4}));
  tools::string_To_Vec_Int64("10||20", "||", got);
  EXPECT_EQ(got, (Ids{1, 2, 3, -4, 10, 20}));
}

TEST(ToolsListTest, StringListsRoundTrip) {
  // The semicolon ends an item rather than standing between two. ";" is therefore one empty string
  // while "" is no item, and a last piece without its semicolon, as in "a;;b", still counts.
  const struct {
    std::string text;
    Strings list;
  } cases[] = {
      {"a;b;", {"a", "b"}},
      {"a;;b", {"a", "", "b"}},
      {";", {""}},
      {"", {}},
      {"a b;c;", {"a b", "c"}},
      {"x", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tools::String_To_vector_String(c.text), c.list);
  }
  EXPECT_EQ(tools::vector_String_To_String({"a b", "c"}), "a b;c;");
  EXPECT_EQ(tools::vector_String_To_String({}), "");
  const Strings phones = {"138 0000", "", "+86-10"};
  EXPECT_EQ(tools::String_To_vector_String(tools::vector_String_To_String(phones)), phones);
  // A trailing empty string survives because each item gets its own semicolon: the list becomes
  // "a;;" and splits back into "a" and "".
  const Strings trailingEmpty = {"a", ""};
  EXPECT_EQ(tools::String_To_vector_String(tools::vector_String_To_String(trailingEmpty)),
            trailingEmpty);
}

TEST(ToolsListTest, SplitNew) {
  // The third argument of split_new stands in for each empty piece, at the ends too, so "," gives
  // it twice. An empty text or an empty separator gives an empty list.
  const struct {
    std::string text, sep;
    Strings want;
  } cases[] = {
      {"a,,b", ",", {"a", "x", "b"}},
      {"a,", ",", {"a", "x"}},
      {",a", ",", {"x", "a"}},
      {",", ",", {"x", "x"}},
      {"abc", ",", {"abc"}},
      {"a::b::c", "::", {"a", "b", "c"}},
      {"", ",", {}},
      {"a,b", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.sep);
    EXPECT_EQ(tools::split_new(c.text, c.sep, "x"), c.want);
  }
}

TEST(ToolsListTest, VersionNumbers) {
  // The number is first * 100000000 + second * 10000 + third, so 1.2.3 becomes 100000000 + 20000 +
  // 3. A fourth part is ignored, fewer than three parts give 0, and an empty part counts as 0. A
  // first part of 21 still fits in int32, whose maximum is 2147483647.
  const struct {
    const char* text;
    int32 want;
  } cases[] = {
      {"0.9.2", 90002}, {"1.2.3", 100020003},   {"1.2.3.4", 100020003},
      {"", 0},          {nullptr, 0},           {"1.2", 0},
      {"a.b.c", 0},     {"21.0.0", 2100000000}, {"1..3", 100000003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    EXPECT_EQ(tools::getVerNumber(c.text), c.want);
  }
}

// ---- text --------------------------------------------------------------------

TEST(ToolsTextTest, TrimAndCharacterClasses) {
  const struct {
    std::string in, out;
  } trims[] = {
      {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {"   ", ""}, {"", ""}, {"x", "x"},
  };
  for (const auto& c : trims) {
    // trim changes its argument and also returns the result, so the test works on a copy and
    // checks both. Only blanks are removed; tabs stay.
    std::string s = c.in;
    EXPECT_EQ(tools::trim(s), c.out);
    EXPECT_EQ(s, c.out);
  }

  // Empty text passes both checks, so a caller that needs at least one digit or letter has to test
  // for emptiness itself.
  EXPECT_TRUE(tools::isNumber(""));
  EXPECT_TRUE(tools::isNumber("0123456789"));
  EXPECT_FALSE(tools::isNumber("-1"));
  EXPECT_FALSE(tools::isNumber("12 "));

  EXPECT_TRUE(tools::strType("", ::isalpha));
  EXPECT_TRUE(tools::strType("abcXYZ", ::isalpha));
  EXPECT_FALSE(tools::strType("abc1", ::isalpha));
  // Bytes above 0x7F reach the predicate as unsigned values.
  static int seenNegative;
  // The counter is static so that the lambda can use it without a capture; only a lambda without
  // captures converts to a plain function pointer. It is set here, not at its definition, so that
  // a repeated run starts from zero.
  seenNegative = 0;
  EXPECT_TRUE(tools::strType("\xE4\xB8\xAD", [](int c) {
    if (c < 0) ++seenNegative;
    return 1;
  }));
  EXPECT_EQ(seenNegative, 0);

  EXPECT_EQ(tools::GBToUTF8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
  EXPECT_EQ(tools::UTF8ToGB("abc"), "abc");
}

TEST(ToolsTextTest, MatchStr) {
  // '^' is special only at the start of a pattern and '$' only at its end; elsewhere they are
  // ordinary characters, as in "a^b" and "a$b". Empty text matches nothing, not even "" or "^$".
  const struct {
    const char* pattern;
    const char* text;
    int want;
  } cases[] = {
      {"abc", "xxabcxx", 1}, {"^abc", "xxabc", 0}, {"abc$", "xxabc", 1},  {"a.c", "abc", 1},
      {"ab*c", "ac", 1},     {"ab*c", "abbbc", 1}, {"^a.*z$", "abcz", 1}, {"", "x", 1},
      {"", "", 0},           {"^$", "", 0},        {"x", nullptr, 0},     {"$", "abc", 1},
      {"^", "a", 1},         {"abc$", "abcx", 0},  {"^abc", "abcd", 1},   {"a^b", "a^b", 1},
      {"a$b", "a$b", 1},     {"b.*d", "abcd", 1},  {"xyz", "xy", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.pattern << "' in '"
                                    << (c.text == nullptr ? "(null)" : c.text) << "'");
    EXPECT_EQ(tools::matchStr(c.pattern, c.text), c.want);
  }
}

// The earlier recursive backtracking matcher, kept as the oracle of the
// pattern language on short strings.
namespace oracle {
// Tells whether re matches at exactly this position of text. Declared ahead because here and star
// call each other.
int here(const char* re, const char* text);
int star(char c, const char* re, const char* text) {
  // The rest of the pattern is tried before a character is consumed, which is what lets c* stand
  // for zero repeats: for "ab*c" on "ac", star gets "c" as both rest and text and succeeds at
  // once. Each further round takes one more character, as long as it equals c or c is a dot.
  do {
    if (here(re, text)) return 1;
  } while (*text != '\0' && (*text++ == c || c == '.'));
  return 0;
}
int here(const char* re, const char* text) {
  if (re[0] == '\0') return 1;
  // This test comes before those for '$' and for plain characters, so "$*" means repeated dollar
  // signs. A '*' with nothing before it falls through to the comparison below and stands for
  // itself.
  if (re[1] == '*') return star(re[0], re + 2, text);
  if (re[0] == '$' && re[1] == '\0') return *text == '\0';
  if (*text != '\0' && (re[0] == '.' || re[0] == *text)) return here(re + 1, text + 1);
  return 0;
}
int matchStr(const char* pattern, const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  if (pattern[0] == '^') return here(pattern + 1, text);
  // The loop also tries the position of the terminating NUL. That is how "$" matches "abc": it
  // fails at the three letters and succeeds at the end.
  do {
    if (here(pattern, text)) return 1;
  } while (*text++ != '\0');
  return 0;
}
}  // namespace oracle

// Random short patterns and texts over the characters that mean something
// to the pattern language: the matcher agrees with the oracle on each.
TEST(ToolsTextTest, MatchStrAgreesWithTheBacktrackingMatcher) {
  const char patternChars[] = "ab.*^$";
  const char textChars[] = "ab.*^$";
  // The fixed seed makes each run produce the same pairs, so a failure can be repeated.
  unsigned seed = 20240917;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    return (seed >> 16) % n;
  };
  int matches = 0;
  for (int i = 0; i < 200000; i++) {
    std::string pattern, text;
    // Patterns have 0 to 7 characters and texts 0 to 8, short enough for the oracle, whose time
    // can grow exponentially with the number of stars.
    for (unsigned n = next(8); n > 0; n--) pattern += patternChars[next(6)];
    for (unsigned n = next(9); n > 0; n--) text += textChars[next(6)];
    const int want = oracle::matchStr(pattern.c_str(), text.c_str());
    matches += want;
    ASSERT_EQ(tools::matchStr(pattern.c_str(), text.c_str()), want)
        << "'" << pattern << "' in '" << text << "'";
  }
  // Guards against agreement that proves nothing, such as both matchers answering 0 throughout.
  EXPECT_GT(matches, 0);
}

// Patterns whose backtracking takes exponential time, and patterns too long
// for any stack to recurse over, are answered at once.
TEST(ToolsTextTest, MatchStrIsLinearAndCapsThePattern) {
  // Twenty stars can share out sixty letters in a vast number of ways, and a backtracking matcher
  // tries them one by one before it gives up on the missing "b".
  std::string hard;
  for (int i = 0; i < 20; i++) hard += "a*";
  const std::string name(60, 'a');
  EXPECT_EQ(tools::matchStr((hard + "b").c_str(), name.c_str()), 0);
  EXPECT_EQ(tools::matchStr((hard + "a").c_str(), name.c_str()), 1);
  EXPECT_EQ(tools::matchStr((hard + "b").c_str(), (name + "b").c_str()), 1);

  // A pattern of exactly kMaxPatternLen is still searched for inside the text; the "y" on either
  // side makes sure the match isn't tied to the start or the end.
  const std::string longest(tools::kMaxPatternLen, 'x');
  const std::string text = "y" + longest + "y";
  EXPECT_EQ(tools::matchStr(longest.c_str(), text.c_str()), 1);
  // One byte more and even the text itself is not matched.
  EXPECT_EQ(tools::matchStr((longest + "x").c_str(), (longest + "x").c_str()), 0);
  const std::string huge(1 << 20, '.');
  EXPECT_EQ(tools::matchStr(huge.c_str(), text.c_str()), 0);
  EXPECT_EQ(tools::matchStr(nullptr, "x"), 0);
}

TEST(ToolsTextTest, HostAddresses) {
  // isDomainAddress also needs a port from 1 to 65535, while isIpOrDomain judges the host alone,
  // so "a.b:0" passes only the second. In these cases a good host has a dot, no empty label and no
  // hyphen.
  const struct {
    const char* text;
    bool domainAddress, ipOrDomain;
  } cases[] = {
      {"a.b:80", true, true},
      {"10.0.0.1:443", true, true},
      {"im.example2.net:10080", true, true},
      {"localhost:80", false, false},
      {"a..b:80", false, false},
      {"a-b.com:80", false, false},
      {"a.b:0", false, true},
      {"a.b:65535", true, true},
      {"a.b:65536", false, true},
      {"a.b:", false, true},
      {"a.b:8-0", false, true},
      {"a.b", false, true},
      {"10.0.0.1", false, true},
      {"localhost", false, false},
      {"", false, false},
      {"a.b.:80", false, false},
      {".a.b:80", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tools::isDomainAddress(c.text), c.domainAddress);
    EXPECT_EQ(tools::isIpOrDomain(c.text), c.ipOrDomain);
  }
}

TEST(ToolsTextTest, GuidsAreRandomOverTheWholeAlphabet) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::string> guids;
  std::set<char> seen;
  for (int i = 0; i < 300; ++i) {
    const std::string g = tools::getGUID();
    ASSERT_EQ(g.size(), 32u);
    for (char c : g) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << g;
      seen.insert(c);
    }
    guids.insert(g);
  }
  EXPECT_EQ(guids.size(), 300u);
  // 300 texts of 32 characters are 9600 draws from 62 characters, about 155 for each, so a uniform
  // choice has practically no chance of leaving one out.
  EXPECT_EQ(seen.size(), alphabet.size());
}

// ---- names and paths ---------------------------------------------------------

TEST(ToolsPathTest, NameFromPath) {
  const struct {
    const char* path;
    bool ok;
    const char* name;
  } cases[] = {
      {"a/b.jpg", true, "b.jpg"}, {"/x/y/z.png", true, "z.png"},
      {"/top", true, "top"},      {"b.jpg", false, ""},
      {"a/", false, ""},          {"", false, ""},
      {nullptr, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path == nullptr ? "(null)" : c.path);
    // The old text shows that a failed call empties the buffer instead of leaving it alone.
    char buf[64] = "old";
    EXPECT_EQ(tools::getNameFromPath(c.path, buf, sizeof(buf)), c.ok);
    EXPECT_STREQ(buf, c.name);
    EXPECT_EQ(tools::getNameByUrl(c.path), c.name);
    // A std::string can't be built from null, and the empty string is left out because this
    // overload then doesn't touch the buffer, as checked after the loop.
    if (c.path != nullptr && *c.path != '\0') {
      char sbuf[64] = "old";
      EXPECT_EQ(tools::getNameFromPath(std::string(c.path), sbuf, sizeof(sbuf)), c.ok);
      EXPECT_STREQ(sbuf, c.name);
      EXPECT_EQ(tools::getNameByUrl(std::string(c.path)), c.name);
    }
  }
  char untouched[8] = "old";
  EXPECT_FALSE(tools::getNameFromPath(std::string(), untouched, sizeof(untouched)));
  EXPECT_STREQ(untouched, "old");
  EXPECT_EQ(tools::getNameByUrl("images/x/y.png"), "y.png");

  EXPECT_TRUE(tools::isPortraitUrl("http://h/a.png"));
  EXPECT_FALSE(tools::isPortraitUrl("a.png"));
}

// Server addresses whose last part is no safe file name ("..", ".", a
// backslash, control bytes) give the digest of the whole address, never a
// name that leaves the folder; "" stays the answer where there is no name.
TEST(ToolsPathTest, NamesOfAddressesAreSafeFileNames) {
  const struct {
    std::string url;
    bool digest;
    std::string name;
  } cases[] = {
      {"x/..", true, ""},
      {"http://h/a/.", true, ""},
      {"http://h/a\\..\\b.png", true, ""},
      {"http://h/a\tb.png", true, ""},
      {std::string("http://h/a\0b.png", 16), true, ""},
      {"http://h/del\x7f.png", true, ""},
      {"http://h/..png", false, "..png"},
      {"http://h/\xE5\xA4\xB4.png", false, "\xE5\xA4\xB4.png"},
      {"http://h/", false, ""},
      {"noslash", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string want = c.digest ? md5Hex(c.url) : c.name;
    EXPECT_EQ(tools::getNameByUrl(c.url), want);
    if (c.digest) {
      // Without this check, an empty digest on both sides would pass as equal.
      EXPECT_EQ(want.size(), 32u);
    }
  }
}

TEST(ToolsPathTest, LongNamesAreNeverCutOrOverflowed) {
  // A name too long for a file of its own becomes the digest of its address.
  const std::string longName(300, 'n');
  const std::string url = "http://h/files/" + longName;
  EXPECT_EQ(tools::getNameByUrl(url), md5Hex(url));
  const std::string longest(safeName::kMaxLen, 'n');
  EXPECT_EQ(tools::getNameByUrl("http://h/files/" + longest), longest);

  // The function is told 16 bytes; the other eight hold 'Z' to reveal a write past the limit.
  char buf[16 + 8];
  std::memset(buf, 'Z', sizeof(buf));
  EXPECT_FALSE(tools::getNameFromPath(("a/" + longName).c_str(), buf, 16));
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(buf[16], 'Z');
  // Exactly filling the buffer, NUL included, is fine.
  EXPECT_TRUE(tools::getNameFromPath("a/0123456789abcde", buf, 16));
  EXPECT_STREQ(buf, "0123456789abcde");
  EXPECT_EQ(buf[16], 'Z');
}

TEST(ToolsPathTest, TmpFileNamesAreFreshAndUnpredictable) {
  const int64 before = tools::get_mill_sec();
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    char buf[tools::kPathBufSize];
    ASSERT_TRUE(tools::getTmpFileName("dir/photo.jpg", buf));
    const std::string name(buf);
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    const std::string number = name.substr(0, name.size() - 4);
    EXPECT_TRUE(tools::isNumber(number)) << name;
    // The digits are at least the time in milliseconds taken before the loop.
    EXPECT_GE(tools::strToInt64(number.c_str()), before);
    names.insert(name);
  }
  // Many of these calls fall into the same millisecond, so the clock alone could not keep 200
  // names apart.
  EXPECT_EQ(names.size(), 200u);

  char plain[tools::kPathBufSize];
  ASSERT_TRUE(tools::getTmpFileName("noext", plain, sizeof(plain)));
  EXPECT_TRUE(tools::isNumber(plain)) << plain;

  // An extension that does not fit is refused, not cut or overflowed.
  char small[24];
  std::memset(small, 'Z', sizeof(small));
  // The extension takes 41 characters with its dot, against a limit of 20. Byte 20 is the first
  // one beyond the limit and must keep its 'Z'.
  EXPECT_FALSE(tools::getTmpFileName(("a." + std::string(40, 'e')).c_str(), small, 20));
  EXPECT_STREQ(small, "");
  EXPECT_EQ(small[20], 'Z');
}

// ---- files -------------------------------------------------------------------

// Each test gets its own folder, removed afterwards.
class ToolsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array, and m_dir is taken
    // from it only after the call.
    char tmpl[] = "/tmp/tools_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed cleanup can't fail the test.
    fs::remove_all(m_dir, ec);
  }

  std::string path(const std::string& rel) const { return m_dir + "/" + rel; }

  // The stream is flushed and closed when it goes out of scope, so the bytes are in the file by
  // the time the caller goes on.
  static void writeFile(const std::string& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
  }
  static std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A disk that fills after limit bytes of any file, for the life of the
  // object: writes past it fail (EFBIG; the signal they raise is ignored).
  class fullDisk {
   public:
    // The signal is ignored before the limit drops, because its default action ends the process.
    explicit fullDisk(rlim_t limit) : m_oldSignal(signal(SIGXFSZ, SIG_IGN)) {
      getrlimit(RLIMIT_FSIZE, &m_old);
      struct rlimit small = m_old;
      // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise the
      // soft one again without special rights.
      small.rlim_cur = limit;
      m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~fullDisk() {
      setrlimit(RLIMIT_FSIZE, &m_old);
      signal(SIGXFSZ, m_oldSignal);
    }
    fullDisk(const fullDisk&) = delete;
    fullDisk& operator=(const fullDisk&) = delete;
    bool ok() const { return m_ok; }

   private:
    struct rlimit m_old;
    void (*m_oldSignal)(int);
    bool m_ok = false;
  };

  std::string m_dir;
};

// Every folder made is the user's alone, whatever the umask; an existing
// last folder keeps what it holds and loses group and other bits, the
// folders above it keep theirs.
TEST_F(ToolsFileTest, CreateDirMakesEveryMissingParent) {
  const std::string deep = path("data/im/1001/db");
  // With an empty umask the bits seen below come from createDir alone; a umask of 077 would hide
  // folders that were asked for with wider rights.
  const mode_t mask = umask(0);
  EXPECT_TRUE(tools::createDir(deep.c_str()));
  umask(mask);
  EXPECT_TRUE(fs::is_directory(deep));
  const auto bitsOf = [](const std::string& p) {
    struct stat st;
    // The mask drops the file type and keeps the permission bits. A failed stat gives 0, which
    // can't pass for 0700.
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  for (const char* made : {"data", "data/im", "data/im/1001", "data/im/1001/db"})
    EXPECT_EQ(bitsOf(path(made)), 0700u) << made;

  writeFile(deep + "/keep", "x");
  ASSERT_EQ(chmod(deep.c_str(), 0755), 0);
  // Widening a parent as well as the last folder shows where the second call tightens: deep goes
  // back to 0700 and data stays at 0755.
  ASSERT_EQ(chmod(path("data").c_str(), 0755), 0);
  EXPECT_TRUE(tools::createDir(deep.c_str()));
  EXPECT_EQ(readFile(deep + "/keep"), "x");
  EXPECT_EQ(bitsOf(deep), 0700u);
  EXPECT_EQ(bitsOf(path("data")), 0755u);

  EXPECT_TRUE(tools::createDir(path("trailing/slash/").c_str()));
  EXPECT_TRUE(fs::is_directory(path("trailing/slash")));
  EXPECT_FALSE(tools::createDir(""));
  EXPECT_FALSE(tools::createDir(nullptr));

  // A file in the way is a failure.
  writeFile(path("file"), "x");
  EXPECT_FALSE(tools::createDir(path("file/sub").c_str()));
}

TEST_F(ToolsFileTest, CreateDirTakesPathsLongerThanOldBuffers) {
  std::string deep = m_dir;
  while (deep.size() < 400) deep += "/" + std::string(40, 'd');
  EXPECT_TRUE(tools::createDir(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(ToolsFileTest, CopyFileCopiesEmptyAndLargeFiles) {
  std::string large;
  unsigned x = 12345;
  // The extra 77 bytes make the length no multiple of a usual block size, so the last read of a
  // copy is a partial one.
  for (int i = 0; i < (1 << 20) + 77; ++i) {
    x = x * 1103515245u + 12345u;
    large += static_cast<char>(x >> 24);
  }
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""}, {"one", "a"}, {"chunk", std::string(128, 'c')}, {"large", large}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = path(c.name);
    const std::string dst = path(std::string(c.name) + ".copy");
    writeFile(src, c.data);
    // The target already holds more than the "empty" and "one" sources, so a copy that didn't
    // truncate it would leave a tail behind.
    writeFile(dst, "stale content longer than some sources");
    EXPECT_TRUE(tools::copyFile(src.c_str(), dst.c_str()));
    // Compared inside EXPECT_TRUE so that a failure doesn't print a megabyte of binary data.
    EXPECT_TRUE(readFile(dst) == c.data);
    EXPECT_EQ(tools::getFileSize(dst.c_str()), static_cast<int64>(c.data.size()));
  }
}

TEST_F(ToolsFileTest, CopyFileFailures) {
  const std::string src = path("src");
  writeFile(src, "payload");

  EXPECT_FALSE(tools::copyFile(path("missing").c_str(), path("t1").c_str()));
  EXPECT_FALSE(tools::fileExist(path("t1").c_str()));

  EXPECT_FALSE(tools::copyFile(src.c_str(), path("no/such/dir/t").c_str()));

  // Copying a file onto itself must not destroy it.
  EXPECT_FALSE(tools::copyFile(src.c_str(), src.c_str()));
  // Opening the target for writing would truncate the source before it is read, so the content is
  // checked as well as the result.
  EXPECT_EQ(readFile(src), "payload");
}

TEST_F(ToolsFileTest, CopyFileReportsAFullDisk) {
  // Small enough to stay buffered until the close, and large enough to fail
  // in the middle of the copy.
  const struct {
    const char* name;
    size_t size;
  } cases[] = {{"small", 100}, {"large", 300000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = path(c.name);
    const std::string target = path("full");
    writeFile(src, std::string(c.size, 'q'));
    // The limit holds for the whole process, so the source has to be written first. The object
    // ends with each round, which lifts the limit before the next source is written.
    fullDisk disk(50);
    ASSERT_TRUE(disk.ok());
    EXPECT_FALSE(tools::copyFile(src.c_str(), target.c_str()));
    EXPECT_FALSE(tools::fileExist(target.c_str())) << "a failed target is removed";
  }
}

TEST_F(ToolsFileTest, SaveBufferToFile) {
  const std::string p = path("buf");
  const uint8 data[] = {1, 2, 0, 255};
  EXPECT_TRUE(tools::svaeBuffertoFile(p, data, 4));
  // The length is given because the third byte is a NUL, which would otherwise end the expected
  // string.
  EXPECT_EQ(readFile(p), std::string("\x01\x02\x00\xFF", 4));
  EXPECT_TRUE(tools::svaeBuffertoFile(p, data, 1));  // truncates
  EXPECT_EQ(readFile(p), "\x01");
  // Null is accepted together with length 0 and leaves an empty file; with a positive length it is
  // refused, as is a negative length.
  EXPECT_TRUE(tools::svaeBuffertoFile(p, nullptr, 0));
  EXPECT_EQ(tools::getFileSize(p.c_str()), 0);
  EXPECT_FALSE(tools::svaeBuffertoFile(path("no/dir/f"), data, 4));
  EXPECT_FALSE(tools::svaeBuffertoFile(p, data, -1));
  EXPECT_FALSE(tools::svaeBuffertoFile(p, nullptr, 4));
}

TEST_F(ToolsFileTest, SaveBufferToFileReportsAFullDisk) {
  const std::vector<uint8> small(10, 7);
  const std::vector<uint8> large(300000, 7);
  fullDisk disk(5);
  ASSERT_TRUE(disk.ok());
  EXPECT_FALSE(
      tools::svaeBuffertoFile(path("full"), small.data(), static_cast<int>(small.size())));
  EXPECT_FALSE(
      tools::svaeBuffertoFile(path("full"), large.data(), static_cast<int>(large.size())));
}

TEST_F(ToolsFileTest, ExistenceSizeAndErrors) {
  const std::string p = path("f");
  EXPECT_FALSE(tools::fileExist(p.c_str()));
  EXPECT_FALSE(tools::isFileExsit(p));
  EXPECT_EQ(tools::getFileSize(p.c_str()), -1);
  // Asked directly after the failing call, since a later system call could replace the error. The
  // size of -1 keeps a missing file apart from an empty one, which has size 0.
  EXPECT_EQ(tools::getLastError(), ENOENT);
  writeFile(p, "12345");
  EXPECT_TRUE(tools::fileExist(p.c_str()));
  EXPECT_TRUE(tools::isFileExsit(p));
  EXPECT_TRUE(tools::fileExist(m_dir.c_str()));
  EXPECT_EQ(tools::getFileSize(p.c_str()), 5);
  EXPECT_FALSE(tools::fileExist(nullptr));
}

// ---- concurrency -------------------------------------------------------------

TEST(ToolsAtomicTest, ConcurrentAddsAreAllCounted) {
  // volatile does not make an increment atomic. If the add were a separate read and write, the
  // three threads would overwrite one another's results and the sum would fall short of 3 * 50000.
  volatile uint32_t n = 0;
  auto work = [&] {
    for (int i = 0; i < 50000; ++i) tools::myatomic_add(&n);
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(n, 150000u);
}

}  // namespace
}  // namespace imsdk
