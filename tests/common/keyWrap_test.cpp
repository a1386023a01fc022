// Tests of the offline-login verifier and the database-key wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hexText.h"
#include "common/tools.h"

using imsdk::tools;

namespace {

using imtest::hex;

}  // namespace

// One known digest pins the exact recipe. The rest checks properties: 32 lower-case hex digits,
// the same result for the same input, and another result when either the password or the guid
// changes.
TEST(OfflineVerifier, FormatAndStability) {
  // MD5 of "KiWpass1DORMOUSEabcdefKiW".
  EXPECT_EQ(tools::getP1("pass1", "abcdef"), "cfd456e0e98bb8f7d335ce7926e69718");
  std::string guid(32, 'G');
  std::string p1 = tools::getP1("pw", guid);
  EXPECT_EQ(p1.size(), 32u);
  EXPECT_EQ(p1.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(tools::getP1("pw", guid), p1);
  EXPECT_NE(tools::getP1("pX", guid), p1);
  EXPECT_NE(tools::getP1("pw", std::string(32, 'H')), p1);
  // Long passwords take part in full.
  std::string longPw(500, 'a');
  std::string otherPw = longPw;
  // Only the last of the 500 bytes differs, so a digest that cut the password short would give the
  // same value for both.
  otherPw[499] = 'b';
  EXPECT_NE(tools::getP1(longPw, guid), tools::getP1(otherPw, guid));
}

TEST(OfflineVerifier, Check) {
  std::string guid = "0123456789ABCDEFGHIJabcdefghij01";
  std::string p1 = tools::getP1("secret", guid);
  // The right password passes. A change of case fails, and so does a verifier that is one
  // character short, one too long or empty, so a matching prefix is not enough.
  EXPECT_TRUE(tools::checkP1("secret", guid, p1));
  EXPECT_FALSE(tools::checkP1("Secret", guid, p1));
  EXPECT_FALSE(tools::checkP1("secret", guid, p1.substr(0, 31)));
  EXPECT_FALSE(tools::checkP1("secret", guid, p1 + "0"));
  EXPECT_FALSE(tools::checkP1("secret", guid, ""));
}

TEST(KeyWrap, KnownWrap) {
  // AES-256-ECB with PKCS#7 under the 32 hex characters of
  // MD5("pass1GLOOMabcdef"), as the openssl command computes it.
  unsigned char out[64];
  // The key is 16 bytes, exactly one block. PKCS#7 adds at least one byte, so a whole block of
  // padding follows and the result is 32 bytes.
  ASSERT_EQ(tools::getPk1("pass1", "abcdef", "dbkey-0123456789", out), 32);
  EXPECT_EQ(hex(out, 32), "489d9d30fb8918a8cbefee528b324144b8a3fa9f9564065aa13f4a9f32e2b1b2");
}

TEST(KeyWrap, RoundTripAndSizes) {
  std::string guid = "abcdefghijklmnopqrstuvwxyz012345";
  // The wrapped size is the next multiple of 16 above the key length: 15 gives 16, 16 gives 32, 63
  // gives 64. A 64-byte key would need 80 bytes, more than the capacity assumed when none is
  // passed, so it yields 0; an empty key yields 0 as well.
  struct {
    size_t keyLen;
    int32 wrapped;
  } rows[] = {{16, 32}, {15, 16}, {1, 16}, {0, 0}, {32, 48}, {63, 64}, {64, 0}};
  for (const auto& r : rows) {
    std::string dbKey(r.keyLen, 'k');
    // Changing letters make a swapped or repeated block show up in the comparison, which a run of
    // one letter would hide.
    for (size_t i = 0; i < r.keyLen; i++) dbKey[i] = static_cast<char>('A' + i % 26);
    unsigned char out[64];
    int32 n = tools::getPk1("password", guid, dbKey, out);
    EXPECT_EQ(n, r.wrapped) << r.keyLen;
    // A result of 0 means nothing was wrapped, so there is nothing to read back.
    if (n == 0) continue;
    std::string back = "unchanged";
    EXPECT_TRUE(tools::getPk(out, n, "password", guid, back));
    EXPECT_EQ(back, dbKey);
  }
}

TEST(KeyWrap, LargerCapacity) {
  // 100 bytes pad to 112, seven blocks. Without a capacity argument the call refuses although the
  // buffer is large enough, because it cannot know the size. A capacity of 111 is refused and
  // exactly 112 is accepted.
  std::string dbKey(100, 'x');
  std::vector<unsigned char> out(112);
  ASSERT_EQ(tools::getPk1("pw", "guid", dbKey, out.data()), 0);
  ASSERT_EQ(tools::getPk1("pw", "guid", dbKey, out.data(), 111), 0);
  ASSERT_EQ(tools::getPk1("pw", "guid", dbKey, out.data(), 112), 112);
  std::string back;
  EXPECT_TRUE(tools::getPk(out.data(), 112, "pw", "guid", back));
  EXPECT_EQ(back, dbKey);
}

TEST(KeyWrap, WrongSecretsAndBadInput) {
  std::string guid = "abcdefghijklmnopqrstuvwxyz012345";
  unsigned char out[64];
  int32 n = tools::getPk1("password", guid, "the-database-key", out);
  ASSERT_EQ(n, 32);
  std::string key = "unchanged";
  // A password in another case and a guid with another first letter both fail. The sizes 0, -16,
  // 17 and 31 are refused because a wrapped key is a positive multiple of 16.
  EXPECT_FALSE(tools::getPk(out, n, "Password", guid, key));
  EXPECT_FALSE(tools::getPk(out, n, "password", "bbcdefghijklmnopqrstuvwxyz012345", key));
  EXPECT_FALSE(tools::getPk(out, 0, "password", guid, key));
  EXPECT_FALSE(tools::getPk(out, -16, "password", guid, key));
  EXPECT_FALSE(tools::getPk(out, 17, "password", guid, key));
  EXPECT_FALSE(tools::getPk(out, 31, "password", guid, key));
  EXPECT_FALSE(tools::getPk(nullptr, 32, "password", guid, key));
  // This input is 16 bytes over the largest wrapped size that is accepted.
  std::vector<unsigned char> big(tools::kWrappedKeyMax + 16);
  EXPECT_FALSE(
      tools::getPk(big.data(), static_cast<int32>(big.size()), "password", guid, key));
  // The marker shows that none of the failed calls above wrote to the output string.
  EXPECT_EQ(key, "unchanged");
  EXPECT_EQ(tools::getPk1("password", guid, "k", nullptr), 0);
  // The last wrapped block alone still unwraps (it carries the padding).
  EXPECT_TRUE(tools::getPk(out + 16, 16, "password", guid, key));
  // The 16-byte key filled the first block, so the second holds padding alone. ECB decrypts a
  // block without its neighbours, and what remains is a successful unwrap with an empty key.
  EXPECT_EQ(key, "");
}
