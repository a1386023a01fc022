// safeName: which texts may stand as a local file name, and the digest that
// stands for the others.
#include <gtest/gtest.h>

#include <string>

#include "common/mdFive.h"
#include "common/safeName.h"

namespace imsdk {
namespace {

// The limit counts bytes, not characters. 255 letters pass and 256 fail, and the UTF-8 case shows
// that bytes above 0x7F are allowed while control bytes and both slashes are not.
TEST(SafeName, OnlyPlainNamesOfAtMost255BytesAreSafe) {
  // The name is a std::string because the "a\0b" case needs its length of 3; as a C string it
  // would end at the NUL and read as the plain name "a".
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"a.png", true},
      {"..png", true},
      {"a..b", true},
      {"\xE5\xA4\xB4\xE5\x83\x8F.jpg", true},  // UTF-8 text
      {"with blank", true},
      {std::string(255, 'n'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"a\tb", false},
      {"a\nb", false},
      {"\x1f", false},
      {"a\x7f", false},
      {std::string(256, 'n'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safeName::isSafe(c.name), c.safe);
  }
}

TEST(SafeName, AnUnsafeNameBecomesTheDigestOfItsSource) {
  EXPECT_EQ(safeName::orDigest("a.png", "http://h/a.png"), "a.png");
  mdFive digest;
  const std::string source = "http://h/x/..";
  digest.GenerateMD5(reinterpret_cast<const unsigned char*>(source.data()),
                     static_cast<unsigned int>(source.size()));
  const std::string name = safeName::orDigest("..", source);
  EXPECT_EQ(name, digest.ToString());
  EXPECT_EQ(name.size(), 32u);
  EXPECT_TRUE(safeName::isSafe(name));
  // The rejected name plays no part in the digest: "" and ".." give one name for one source.
  EXPECT_EQ(safeName::orDigest("", source), name);  // same source, same name
  EXPECT_NE(safeName::orDigest("", "http://h/y/.."), name);
}

}  // namespace
}  // namespace imsdk
