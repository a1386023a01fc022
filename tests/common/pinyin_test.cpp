// Tests of the pinyin table, the text walk and the pinyin keys.
#include <gtest/gtest.h>

#include <string>

#include "common/pinyin.h"
#include "common/tools.h"

using imsdk::tools;

namespace {

class Pinyin : public ::testing::Test {
 protected:
  void SetUp() override { xxInitPinyinDB(); }
};

}  // namespace

TEST_F(Pinyin, EntriesPerLeadByte) {
  struct {
    uint8 lead;
    int32 entries;
  } rows[] = {{0xE4, 266},  {0xE5, 1475}, {0xE6, 1407}, {0xE7, 1225},
              {0xE8, 1332}, {0xE9, 1024}, {0xE3, 0},    {0xEF, 0}};
  int32 total = 0;
  for (const auto& r : rows) {
    EXPECT_EQ(xxPinyinTableSize(r.lead), r.entries) << std::hex << int(r.lead);
    total += r.entries;
  }
  EXPECT_EQ(total, 6729);
  EXPECT_EQ(kPinyinRowCount, 6729);
  // Building again starts from empty tables.
  xxInitPinyinDB();
  EXPECT_EQ(xxPinyinTableSize(0xE5), 1475);
}

TEST_F(Pinyin, TableRowsAreWellFormed) {
  for (int32 i = 0; i < kPinyinRowCount; i++) {
    const xxPinyinRow& r = kPinyinRows[i];
    char ch[4] = {static_cast<char>(r.b0), static_cast<char>(r.b1), static_cast<char>(r.b2),
                  0};
    const xxPinyinEntry* e = xxGetCharPinyin(ch);
    ASSERT_NE(e, nullptr) << i;
    // No character is listed twice: the lookup finds this very row.
    EXPECT_EQ(std::string(e->py[0]), r.py0) << i;
    EXPECT_GE(e->count, 1);
    EXPECT_LE(e->count, 4);
    for (int k = 0; k < XX_PINYIN_READINGS; k++) {
      std::string py = e->py[k];
      EXPECT_EQ(py.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << i;
      EXPECT_LE(py.size(), 6u) << i;
      EXPECT_EQ(e->initial[k], py.empty() ? 0 : py[0]) << i;
    }
  }
}

TEST_F(Pinyin, TellingRows) {
  struct {
    const char* ch;
    int32 count;
    const char* py[3];
  } rows[] = {
      {"啊", 1, {"a", "", ""}},           {"阿", 2, {"a", "e", ""}},
      {"行", 2, {"xing", "hang", ""}},    {"重", 2, {"zhong", "chong", ""}},
      {"了", 2, {"liao", "le", ""}},      {"和", 3, {"he", "huo", "hu"}},
      {"着", 3, {"zhuo", "zhe", "zhao"}}, {"咯", 4, {"ka", "ge", "lo"}},
      {"麽", 4, {"me", "ma", "yao"}},     {"女", 1, {"nv", "", ""}},
      {"齄", 1, {"zha", "", ""}},         {"焗", 1, {"ju", "", ""}},
      {"琯", 1, {"guan", "", ""}},
  };
  for (const auto& r : rows) {
    const xxPinyinEntry* e = xxGetCharPinyin(r.ch);
    ASSERT_NE(e, nullptr) << r.ch;
    EXPECT_EQ(e->count, r.count) << r.ch;
    for (int k = 0; k < 3; k++) {
      EXPECT_STREQ(e->py[k], r.py[k]) << r.ch << k;
      EXPECT_EQ(e->initial[k], r.py[k][0]) << r.ch << k;
    }
  }
  // First and last rows of the table.
  EXPECT_EQ(std::string(kPinyinRows[0].py0), "a");
  EXPECT_EQ(kPinyinRows[0].b1, 0x95);
  const xxPinyinRow& last = kPinyinRows[kPinyinRowCount - 1];
  EXPECT_EQ(std::string(1, static_cast<char>(last.b0)) + static_cast<char>(last.b1) +
                static_cast<char>(last.b2),
            "齄");
}

TEST_F(Pinyin, LeftOutCharacters) {
  // Radical forms and the like are not in the table; nor is a character of
  // a lead byte outside 0xE4..0xE9.
  for (const char* ch : {"丌", "亻", "氵", "浯", "髟", "，", "Ａ", "€", "〇"})
    EXPECT_EQ(xxGetCharPinyin(ch), nullptr) << ch;
  EXPECT_EQ(xxGetCharPinyin(nullptr), nullptr);
}

TEST_F(Pinyin, Keys) {
  struct {
    const char* text;
    const char* key;
  } rows[] = {
      {"银行", "yx$$yinxing"},
      {"张三", "zs$$zhangsan"},
      {"重庆", "zq$$zhongqing"},
      {"长城", "cc$$changcheng"},
      {"王小明2", "wxm2$$wangxiaoming2"},
      {"王小明", "wxm$$wangxiaoming"},
      {"Tom Lee", "tom lee$$tom lee"},
      {"", "$$"},
      {"，你好", "nh$$nihao"},
      {"女", "n$$nv"},
      {"咯", "k$$ka"},
      {"丌你", "n$$ni"},  // a character outside the table adds nothing
      {"a\tb\x7f"
       "c",
       "abc$$abc"},     // control bytes are skipped
      {"é😀x", "x$$x"},  // two- and four-byte characters too
  };
  for (const auto& r : rows) EXPECT_EQ(tools::getPinYin(r.text), r.key) << r.text;
  EXPECT_EQ(tools::getPinYin(nullptr), "$$");
}

// A "$" of a name enters neither part, so every key splits at the "$$"
// between its parts and its parts match as the name's own pinyin.
TEST_F(Pinyin, DollarSignsStayOutOfKeys) {
  struct {
    const char* text;
    const char* key;
  } rows[] = {
      {"$", "$$"},
      {"$$$", "$$"},
      {"a$b", "ab$$ab"},
      {"$王", "w$$wang"},
      {"银$行$", "yx$$yinxing"},
  };
  for (const auto& r : rows) {
    const std::string key = tools::getPinYin(r.text);
    EXPECT_EQ(key, r.key) << r.text;
    std::string simple, full;
    ASSERT_TRUE(tools::getPinyin(key.c_str(), simple, full)) << r.text;
    EXPECT_EQ(simple + "$$" + full, key) << r.text;
    EXPECT_EQ(simple.find('$'), std::string::npos) << r.text;
    EXPECT_EQ(full.find('$'), std::string::npos) << r.text;
  }
  std::string query = "^w";
  EXPECT_TRUE(tools::matchByPinyin(query, tools::getPinYin("$王")));
}

TEST_F(Pinyin, MalformedSequences) {
  // A lead byte is looked up only with two continuation bytes after it;
  // otherwise it is skipped and the walk goes on with the next byte.
  struct {
    const char* text;
    const char* key;
  } rows[] = {
      {"\xE9\x93", "$$"},  // cut short by the terminator
      {"\xE9", "$$"},
      {"\xE9"
       "A\xB6",
       "a$$a"},  //银 with its second byte replaced
      {"\xE9\x93"
       "B",
       "b$$b"},
      {"\x93\xB6\xE9\x93\xB6", "y$$yin"},  // stray continuation bytes first
  };
  for (const auto& r : rows) EXPECT_EQ(tools::getPinYin(r.text), r.key) << r.key;
}

TEST_F(Pinyin, LongTextsAreNotCut) {
  std::string text, initials, full;
  for (int i = 0; i < 200; i++) {
    text += "王";
    initials += "w";
    full += "wang";
  }
  EXPECT_EQ(tools::getPinYin(text.c_str()), initials + "$$" + full);
}

TEST(PinyinInsert, RejectsBadRows) {
  xxInitPinyinDB();
  int32 counters[XX_PINYIN_TABLES] = {0};
  xxInsertPinyin(0xE3, 0x80, 0x87, 1, "ling", nullptr, nullptr, counters);      // no table
  xxInsertPinyin(0xE4, 0x80, 0x80, 0, "x", nullptr, nullptr, counters);         // count 0
  xxInsertPinyin(0xE4, 0x80, 0x80, 5, "x", nullptr, nullptr, counters);         // count 5
  xxInsertPinyin(0xE4, 0x80, 0x80, 1, "toolongx", nullptr, nullptr, counters);  // 8 letters
  xxInsertPinyin(0xE4, 0x80, 0x80, 1, nullptr, nullptr, nullptr, counters);
  for (int i = 0; i < XX_PINYIN_TABLES; i++) EXPECT_EQ(counters[i], 0);
  EXPECT_EQ(xxPinyinTableSize(0xE4), 266);

  xxInsertPinyin(0xE4, 0x80, 0x80, 2, "abc", "def", nullptr, counters);
  EXPECT_EQ(counters[0], 1);
  const xxPinyinEntry* e = xxGetCharPinyin("\xE4\x80\x80");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->py[1], "def");
  EXPECT_EQ(e->initial[1], 'd');
  EXPECT_EQ(e->initial[2], 0);
}

TEST_F(Pinyin, SplitKey) {
  std::string simple = "old", full = "old";
  EXPECT_TRUE(tools::getPinyin("yx$$yinxing", simple, full));
  EXPECT_EQ(simple, "yx");
  EXPECT_EQ(full, "yinxing");
  EXPECT_TRUE(tools::getPinyin("$$", simple, full));
  EXPECT_EQ(simple, "");
  EXPECT_EQ(full, "");
  EXPECT_TRUE(tools::getPinyin("a$$b$$c", simple, full));
  EXPECT_EQ(simple, "a");
  EXPECT_EQ(full, "b$$c");
  EXPECT_FALSE(tools::getPinyin("yx$yinxing", simple, full));
  EXPECT_EQ(simple, "");
  EXPECT_EQ(full, "");
  EXPECT_FALSE(tools::getPinyin(nullptr, simple, full));
}

TEST(PinyinMatch, Rows) {
  struct {
    const char* query;
    const char* key;
    bool match;
  } rows[] = {
      {"YX", "yx$$yinxing", true},
      {"xing", "yx$$yinxing", true},
      {"xy", "yx$$yinxing", false},
      {"y.*x", "yx$$yinxing", true},
      {"^x", "yx$$yinxing", false},
      {"^wx", "wxm$$wangxiaoming", true},
      {"ming$", "wxm$$wangxiaoming", true},
      {"yx", "yxyinxing", false},
      {"", "yx$$yinxing", true},
      {"", "$$", false},
      {"", "$$x", true},
      {"Tom L", "tom lee$$tom lee", true},
  };
  for (const auto& r : rows) {
    std::string q = r.query;
    EXPECT_EQ(tools::matchByPinyin(q, r.key), r.match) << r.query << " / " << r.key;
    EXPECT_EQ(q, r.query) << "the caller's query is left as it was";
  }
}
