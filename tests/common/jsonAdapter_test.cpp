// The JSON adapter: member order and escaping of the writer, the indented
// form, typed and dotted look-ups of the reader, and bad input that fails
// without throwing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/jsonAdapter.h"

using namespace imsdk;

// Members are set in the order z, a, m, b, so a writer that sorted its keys would fail the first
// comparison.
TEST(JsonWriter, KeepsMemberOrderWithoutBlanks) {
  jsonWriter w;
  w.setString("z", "1").setInt("a", -5).setBool("m", true).setString("b", "");
  EXPECT_EQ(w.compact(), "{\"z\":\"1\",\"a\":-5,\"m\":true,\"b\":\"\"}");
  // This set also turns the member from a number into a string, and no second "a" appears.
  w.setString("a", "again");  // replaced in its place
  EXPECT_EQ(w.compact(), "{\"z\":\"1\",\"a\":\"again\",\"m\":true,\"b\":\"\"}");
  EXPECT_EQ(jsonWriter().compact(), "{}");
}

TEST(JsonWriter, EscapesAsJsonRequires) {
  // The text is a std::string with its length given where needed: the nul row has 5 bytes, and a
  // plain C string would end before the x.
  struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01", "\"\\u0001\""},
      {"O'Brien / 中文", "\"O'Brien / 中文\""},
  };
  // A row is checked in both directions. The written form pins the exact escapes, and reading it
  // back shows that the reader undoes them, down to the nul and the control byte.
  for (const auto& c : cases) {
    jsonWriter w;
    w.setString("k", c.text);
    EXPECT_EQ(w.compact(), "{\"k\":" + c.written + "}") << c.written;
    jsonReader r;
    ASSERT_TRUE(r.parse(w.compact()));
    std::string back;
    ASSERT_TRUE(r.getString("k", back));
    EXPECT_EQ(back, c.text);
  }
}

TEST(JsonWriter, BadUtf8IsReplacedNotThrown) {
  jsonWriter w;
  // The literal is split because a hex escape takes in all hex digits that follow: "\xffb" would
  // be one escape, not the byte 0xFF and a b. That byte cannot occur in UTF-8, so the writer puts
  // U+FFFD (EF BF BD) in its place and keeps the letters around it.
  w.setString("k",
              "a\xff"
              "b");
  EXPECT_EQ(w.compact(),
            "{\"k\":\"a\xEF\xBF\xBD"
            "b\"}");
}

TEST(JsonWriter, ArraysOfObjectsAndTheIndentedForm) {
  jsonWriter one, two;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. Finding it digit for digit in the
  // output shows that the number does not pass through floating point.
  one.setString("addr", "h1").setInt("userid", 9007199254740993LL);
  two.setString("addr", "h2").setInt("userid", 2);
  jsonWriter w;
  w.setArray("servers", {one, two});
  EXPECT_EQ(
      w.compact(),
      "{\"servers\":[{\"addr\":\"h1\",\"userid\":9007199254740993},{\"addr\":\"h2\",\"userid\":2}]}");
  // The indented form uses four blanks a level, one blank after the colon and no newline at the
  // end.
  EXPECT_EQ(
      w.pretty(),
      "{\n    \"servers\": [\n        {\n            \"addr\": \"h1\",\n            \"userid\": "
      "9007199254740993\n        },\n        {\n            \"addr\": \"h2\",\n            "
      "\"userid\": 2\n        }\n    ]\n}");
  jsonWriter empty;
  // An empty list still writes its member, as [] and not as a missing name.
  empty.setArray("servers", {});
  EXPECT_EQ(empty.compact(), "{\"servers\":[]}");
}

TEST(JsonReader, DottedPathsAndTypedLookups) {
  jsonReader r;
  // "big" and "neg" are the two ends of int64. "over" is 2^64 - 1, which fits only an unsigned
  // type, and "huge" is far beyond both.
  ASSERT_TRUE(r.parse(
      "{\"Serverhost\":{\"LoginPort\":8443,\"ServerName\":\"s\",\"Deep\":{\"ok\":true}},"
      "\"err\":false,\"big\":9223372036854775807,\"neg\":-9223372036854775808,"
      "\"frac\":-7.9,\"huge\":1e300,\"over\":18446744073709551615,\"text\":\"12\"}"));
  EXPECT_TRUE(r.isObject());
  int64 n = 0;
  EXPECT_TRUE(r.getInt64("Serverhost.LoginPort", n));
  EXPECT_EQ(n, 8443);
  std::string s;
  EXPECT_TRUE(r.getString("Serverhost.ServerName", s));
  EXPECT_EQ(s, "s");
  bool b = false;
  EXPECT_TRUE(r.getBool("Serverhost.Deep.ok", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(r.getBool("err", b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(r.getInt64("big", n));
  EXPECT_EQ(n, INT64_MAX);
  EXPECT_TRUE(r.getInt64("neg", n));
  EXPECT_EQ(n, INT64_MIN);
  // A fraction is cut toward zero: -7.9 gives -7, where rounding down would give -8.
  EXPECT_TRUE(r.getInt64("frac", n));
  EXPECT_EQ(n, -7);
  // 55 is a marker: both numbers lie outside int64, so the look-ups must fail and leave it in
  // place rather than store a clipped or wrapped value.
  n = 55;
  EXPECT_FALSE(r.getInt64("huge", n));
  EXPECT_FALSE(r.getInt64("over", n));
  EXPECT_EQ(n, 55);
  // Wrong types and missing members leave the output alone.
  s = "keep";
  EXPECT_FALSE(r.getString("Serverhost.LoginPort", s));
  EXPECT_FALSE(r.getString("Serverhost.Missing", s));
  // "err" is a bool, so a path that goes on through it finds nothing.
  EXPECT_FALSE(r.getString("err.inner", s));
  EXPECT_EQ(s, "keep");
  // Text is not converted to a number, even when it holds only digits.
  EXPECT_FALSE(r.getInt64("text", n));
  EXPECT_TRUE(r.has("Serverhost.Deep"));
  EXPECT_FALSE(r.has("Serverhost.Deep.no"));
  jsonReader sub;
  // The sub-reader takes the member as its own root, so its paths start below "Serverhost".
  ASSERT_TRUE(r.getValue("Serverhost", sub));
  EXPECT_TRUE(sub.getInt64("LoginPort", n));
  EXPECT_EQ(n, 8443);
}

TEST(JsonReader, ArraysInOrder) {
  jsonReader r;
  // The last element is a bare number. It still gets a reader of its own, which keeps the count at
  // 3, but look-ups by name in it fail.
  ASSERT_TRUE(r.parse("{\"Files\":[{\"Name\":\"a\"},{\"Name\":\"b\"},3]}"));
  std::vector<jsonReader> files = r.getArray("Files");
  ASSERT_EQ(files.size(), 3u);
  std::string name;
  EXPECT_TRUE(files[0].getString("Name", name));
  EXPECT_EQ(name, "a");
  EXPECT_TRUE(files[1].getString("Name", name));
  EXPECT_EQ(name, "b");
  EXPECT_FALSE(files[2].getString("Name", name));
  EXPECT_TRUE(r.getArray("Nothing").empty());
  EXPECT_TRUE(r.getArray("Files.0").empty());
  jsonReader top;
  ASSERT_TRUE(top.parse("[1,2]"));
  EXPECT_TRUE(top.isArray());
  // The empty path stands for the parsed value itself, which is how a top-level array is reached.
  EXPECT_EQ(top.getArray("").size(), 2u);
}

TEST(JsonReader, BadTextIsAFailedReadNeverAThrow) {
  for (const char* text :
       {"", "{", "{\"a\":}", "nope", "{\"a\":1,}", "\"unterminated", "[1,2"}) {
    jsonReader r;
    EXPECT_FALSE(r.parse(text)) << text;
    // After a failed parse the reader can still be asked: it holds no object and its look-ups fail
    // in the usual way.
    EXPECT_FALSE(r.isObject());
    std::string s;
    EXPECT_FALSE(r.getString("a", s));
  }
  jsonReader r;
  ASSERT_TRUE(r.parse("{\"a\":\"1\"}"));
  EXPECT_FALSE(r.parse("garbage"));
  EXPECT_FALSE(r.has("a"));  // a failed parse leaves nothing of the old value
  // 100000 open brackets test the depth of nesting as well as the missing ends: parse has to
  // return false without running out of stack.
  std::string deep(100000, '[');
  EXPECT_FALSE(r.parse(deep));
}
