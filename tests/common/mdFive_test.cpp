// Tests of the MD5 digest, the chained file fingerprint, the password hash
// and _httoi.
#include <gtest/gtest.h>

#include <string>

#include "common/cryptPassword.h"
#include "common/mdFive.h"
#include "common/scratchDir.h"

using imsdk::mdFive;

namespace {

// The digest stays in the object after GenerateMD5, and ToString gives it as hex text. The length
// is passed along, so nul bytes in s would count too.
std::string md5Of(const std::string& s) {
  mdFive md5;
  md5.GenerateMD5(reinterpret_cast<const unsigned char*>(s.data()),
                  static_cast<unsigned int>(s.size()));
  return md5.ToString();
}

}  // namespace

TEST(MdFive, Rfc1321Vectors) {
  // The lengths matter as well as the text. MD5 works on 64-byte blocks and needs at least 9 bytes
  // for its end mark and length, so the 62-character row spills into a second block, and the
  // 80-character row has more than one block of data.
  struct {
    const char* text;
    const char* digest;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& r : rows) EXPECT_EQ(md5Of(r.text), r.digest) << r.text;
}

TEST(MdFive, FreshObjectAndReuse) {
  mdFive md5;
  // Before any digest is made, the text is 32 zeros, not an empty string.
  EXPECT_EQ(md5.ToString(), std::string(32, '0'));
  md5.GenerateMD5(reinterpret_cast<const unsigned char*>("abc"), 3);
  // A second call starts afresh: the result is the digest of "a" alone, not of "abca".
  md5.GenerateMD5(reinterpret_cast<const unsigned char*>("a"), 1);
  EXPECT_EQ(md5.ToString(), "0cc175b9c0f1b6a831c399e269772661");
  // A null pointer counts as empty input whatever length comes with it, and replaces the earlier
  // digest.
  md5.GenerateMD5(nullptr, 5);
  EXPECT_EQ(md5.ToString(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MdFive, FileFingerprint) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // One object serves all the files below. The expected values hold only if md5File starts its
  // chain anew on each call.
  mdFive md5;
  // A file that cannot be opened, or a null path, gives an empty string, which differs from the
  // fingerprint of an empty file.
  EXPECT_EQ(md5.md5File(dir.file("missing").c_str()), "");
  EXPECT_EQ(md5.md5File(nullptr), "");

  // Chained values worked out independently: one pass per 10240-byte block
  // over the previous hex text, plus the final empty pass.
  struct {
    const char* name;
    std::string content;
    const char* fingerprint;
  } rows[] = {
      {"empty", "", "70bc8f4b72a86921468bf8e8441dce51"},  // MD5 of 32 zeros
      {"hello", "hello", "fbd4dbd7461b717df5f7c27e5dab39f7"},
      {"block", std::string(10240, 'a'), "6dfd6deffaa5fbdb88ea64d580668078"},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(dir.write(r.name, r.content));
    EXPECT_EQ(md5.md5File(dir.file(r.name).c_str()), r.fingerprint) << r.name;
  }

  std::string big(30000, 'x');
  ASSERT_TRUE(dir.write("big", big));
  std::string before = md5.md5File(dir.file("big").c_str());
  // Byte 25000 lies in the third block (20480 to 29999), so the fingerprint must depend on more
  // than the start of the file.
  big[25000] = 'y';
  ASSERT_TRUE(dir.write("big", big));
  EXPECT_NE(md5.md5File(dir.file("big").c_str()), before);
}

TEST(CryptPassword, SaltedHexDigest) {
  // MD5 of the salt alone, and of "secret" followed by the salt.
  EXPECT_EQ(imsdk::cryptPassword(""), "8396f6cdbbd4285137f35cba0b73204e");
  EXPECT_EQ(imsdk::cryptPassword("secret"), "399c851a568f1bf1d34f0fa248b8dff5");
  // This ties the hash to the plain digest above: the salt comes after the password, and an empty
  // password leaves the salt alone.
  EXPECT_EQ(imsdk::cryptPassword(""), md5Of("@pqt.oxa.qj/Zb8HQs417;weKt"));
}

TEST(CryptPassword, LongPasswordsHashInFull) {
  // Past the 101 bytes a fixed buffer held, every byte still counts.
  std::string a(300, 'p');
  std::string b = a;
  // The two passwords differ only in their last byte, at index 299.
  b[299] = 'q';
  EXPECT_EQ(imsdk::cryptPassword(a), md5Of(a + "@pqt.oxa.qj/Zb8HQs417;weKt"));
  EXPECT_NE(imsdk::cryptPassword(a), imsdk::cryptPassword(b));
}

TEST(Httoi, Rows) {
  // Only the prefix "0X" is skipped and only lower-case digits count; reading stops at the first
  // other character. So "1F" gives 1, "0x1f" stops at the x and gives 0, and "10 20" stops at the
  // blank and gives 0x10, which is 16.
  struct {
    const char* text;
    int value;
  } rows[] = {
      {"0X1f", 31}, {"1F", 1},     {"0x1f", 0},
      {"", 0},      {"ff", 255},   {"0X", 0},
      {"zz", 0},    {"10 20", 16}, {"7fffffff", 0x7fffffff},
  };
  for (const auto& r : rows) EXPECT_EQ(imsdk::_httoi(r.text), r.value) << r.text;
  EXPECT_EQ(imsdk::_httoi(nullptr), 0);
}
