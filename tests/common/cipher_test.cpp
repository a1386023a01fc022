// Tests of Base64, the Rijndael modes and result codes, and the CAES file
// cipher (including agreement with the openssl command).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/CAES.h"
#include "common/Rijndael.h"
#include "common/base64.h"
#include "common/hexText.h"
#include "common/scratchDir.h"

// Checks Base64, Rijndael and CAES mainly with tables of inputs and exact expected results, so
// most cases are added as rows. Known vectors fix the cipher output, round trips check the reverse
// direction, and the openssl command gives an independent answer for encrypted files. Lengths need
// care: Rijndael's block calls count bits, while its padding calls and CAES count bytes. Arrays
// returned by base64_decode and Aes_Go belong to the caller and are held in unique_ptr to an
// array. The CAES file tests work inside a ScratchDir that each test creates for itself.
extern char** environ;

using imsdk::CAES;
using imsdk::Rijndael;

namespace {

std::vector<uint8> unhex(const std::string& hex) {
  std::vector<uint8> out;
  // The bound i + 1 keeps substr on whole pairs; a final odd digit is dropped, so "abc" gives the
  // single byte 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

using imtest::hex;

// SP 800-38A, F.1 to F.3: AES-128 key, IV and four plaintext blocks.
const char kSpKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kSpIv[] = "000102030405060708090a0b0c0d0e0f";
// 128 digits make 64 bytes, or 512 bits. The text form is kept because decrypted output is turned
// back into hex and compared with it.
const char kSpPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

std::string base64Decoded(const char* text) {
  std::unique_ptr<unsigned char[]> out(imsdk::base64_decode(text));
  // The result is read as a C string, so it ends at the first zero byte and callers must avoid
  // texts that decode to one. "<null>" keeps a null return apart from an empty result.
  return out ? std::string(reinterpret_cast<char*>(out.get())) : "<null>";
}

}  // namespace

// ---- Base64 -----------------------------------------------------------------

TEST(Base64, DecodeRows) {
  // Padding is optional for this decoder: "YQ" and "YQ==" both give "a". A lone "Y" carries only 6
  // bits, too few for a byte, and gives nothing.
  struct {
    const char* text;
    const char* bytes;
  } rows[] = {
      {"YQ==", "a"},        {"YWJj", "abc"}, {"YQ", "a"}, {"YWI=", "ab"}, {"YWI", "ab"},
      {"YWJjZA==", "abcd"}, {"", ""},        {"Y", ""},   {"==", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(base64Decoded(r.text), r.bytes) << r.text;
  // An empty result rather than "<null>" means that even a null text yields a buffer, which must
  // be freed.
  EXPECT_EQ(base64Decoded(nullptr), "");
}

TEST(Base64, OutsideAlphabetCountsAs63) {
  std::unique_ptr<unsigned char[]> a(imsdk::base64_decode("!!!!"));
  std::unique_ptr<unsigned char[]> b(imsdk::base64_decode("////"));
  ASSERT_TRUE(a && b);
  // Four sextets of 63 are 24 one bits, three bytes of 0xFF; the fourth compared byte is the one
  // that follows the decoded data.
  EXPECT_EQ(0, memcmp(a.get(), b.get(), 4));
  EXPECT_EQ(a[0], 0xFF);
}

TEST(Base64, StrictDecoderTakesOnlyWholeBase64Texts) {
  struct {
    std::string text;
    bool ok;
    // A std::string with an explicit length is needed here: "AP8A" decodes to 00 ff 00, which a C
    // string would cut at once.
    std::string bytes;
  } rows[] = {
      {"", true, ""},
      {"YQ==", true, "a"},
      {"YWI=", true, "ab"},
      {"YWJj", true, "abc"},
      {"YQ", true, "a"},
      {"YWI", true, "ab"},
      {"AP8A", true, std::string("\0\xff\0", 3)},
      {"YWJjZA==", true, "abcd"},
      // A zero byte counts as a character, not as the end of the text.
      {std::string("YWJj\0AAA", 8), false, ""},
      {"YWJj!!!!", false, ""},
      {"YWJj\nZA==", false, ""},
      {"YWJj ZA==", false, ""},
      {"Y", false, ""},
      {"YWJjZ", false, ""},
      {"YQ=", false, ""},
      {"Y===", false, ""},
      {"YQ==YQ==", false, ""},
      {"=", false, ""},
  };
  for (const auto& r : rows) {
    // The output starts non-empty so that refused texts prove it is cleared; for "YWJj!!!!" not
    // even the valid first group may remain.
    std::string bytes = "left over";
    EXPECT_EQ(imsdk::base64_decodeAll(r.text, bytes), r.ok) << r.text;
    EXPECT_EQ(bytes, r.bytes) << r.text;
  }
}

TEST(Base64, EncodeGroups) {
  struct {
    const char* in;
    // The number of input bytes in one group. Counts 1 to 3 give count + 1 characters without "="
    // padding; 0 and 4 lie outside that range and are treated as 1.
    unsigned int count;
    const char* out;
  } rows[] = {
      {"a", 1, "YQ"},   {"ab", 2, "YWI"},  {"abc", 3, "YWJj"},
      {"abc", 0, "YQ"}, {"abcd", 4, "YQ"},
  };
  for (const auto& r : rows) {
    char out[8];
    // "#" is not in the Base64 alphabet, so finding it at out[n] shows that neither padding nor a
    // terminating zero was written.
    memset(out, '#', sizeof(out));
    imsdk::base64_encode(reinterpret_cast<const unsigned char*>(r.in), r.count, out);
    size_t n = strlen(r.out);
    EXPECT_EQ(std::string(out, n), r.out) << r.in << " " << r.count;
    EXPECT_EQ(out[n], '#') << "wrote past the group";
  }
}

TEST(Base64, RoundTripOfAllByteValues) {
  std::string bytes;
  // Starts at 1 because base64Decoded stops at a zero byte. That leaves 255 bytes, or 85 groups of
  // three.
  for (int i = 1; i < 256; i++) bytes += static_cast<char>(i);
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    char out[4];
    unsigned int n = static_cast<unsigned int>(std::min<size_t>(3, bytes.size() - i));
    imsdk::base64_encode(reinterpret_cast<const unsigned char*>(&bytes[i]), n, out);
    // The encoder writes no terminator, so the length is given explicitly: n input bytes give n +
    // 1 characters, here 3 and 4.
    text.append(out, n + 1);
  }
  EXPECT_EQ(base64Decoded(text.c_str()), bytes);
}

// ---- Rijndael ---------------------------------------------------------------

TEST(Rijndael, Fips197Vectors) {
  struct {
    Rijndael::KeyLength len;
    const char* key;
    const char* cipher;
  } rows[] = {
      {Rijndael::Key16Bytes, "000102030405060708090a0b0c0d0e0f",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {Rijndael::Key24Bytes, "000102030405060708090a0b0c0d0e0f1011121314151617",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {Rijndael::Key32Bytes,
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  std::vector<uint8> plain = unhex("00112233445566778899aabbccddeeff");
  for (const auto& r : rows) {
    std::vector<uint8> key = unhex(r.key);
    Rijndael enc, dec;
    // One object serves one direction in ECB, so encrypting and decrypting need two; the wrong
    // direction is refused with -6, as OperationResultCodes shows.
    ASSERT_EQ(enc.init(Rijndael::ECB, Rijndael::Encrypt, key.data(), r.len), 0);
    ASSERT_EQ(dec.init(Rijndael::ECB, Rijndael::Decrypt, key.data(), r.len), 0);
    uint8 c[16], p[16];
    // Both the length and the result are in bits: 128 is one 16-byte block.
    EXPECT_EQ(enc.blockEncrypt(plain.data(), 128, c), 128);
    EXPECT_EQ(hex(c, 16), r.cipher);
    EXPECT_EQ(dec.blockDecrypt(c, 128, p), 128);
    EXPECT_EQ(hex(p, 16), "00112233445566778899aabbccddeeff");
    // The single-block calls take no length and return no code; they must agree with the block
    // calls above.
    enc.encrypt(plain.data(), c);
    EXPECT_EQ(hex(c, 16), r.cipher);
    dec.decrypt(c, p);
    EXPECT_EQ(hex(p, 16), "00112233445566778899aabbccddeeff");
  }
}

TEST(Rijndael, Sp80038aEcbAndCbc) {
  struct {
    Rijndael::Mode mode;
    const char* cipher;
  } rows[] = {
      {Rijndael::ECB,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {Rijndael::CBC,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
  };
  std::vector<uint8> key = unhex(kSpKey), iv = unhex(kSpIv), plain = unhex(kSpPlain);
  for (const auto& r : rows) {
    Rijndael enc, dec;
    ASSERT_EQ(enc.init(r.mode, Rijndael::Encrypt, key.data(), Rijndael::Key16Bytes, iv.data()),
              0);
    ASSERT_EQ(dec.init(r.mode, Rijndael::Decrypt, key.data(), Rijndael::Key16Bytes, iv.data()),
              0);
    uint8 c[64], p[64];
    // A trailing partial block is ignored; each call starts from the IV.
    for (int pass = 0; pass < 2; pass++) {
      // 612 bits hold four whole blocks with 100 bits over. The vector ends after 512 bits, so
      // reading the partial block would run past it.
      EXPECT_EQ(enc.blockEncrypt(plain.data(), 512 + 100, c), 512);
      EXPECT_EQ(hex(c, 64), r.cipher);
    }
    EXPECT_EQ(dec.blockDecrypt(c, 512, p), 512);
    EXPECT_EQ(hex(p, 64), kSpPlain);

    // With padding: the four blocks gain a fifth and come back intact.
    uint8 padded[80], back[80];
    // Here lengths are bytes. An input that already fills its blocks gains a whole block of
    // padding, so 64 becomes 80 and the first 64 output bytes equal the unpadded result.
    EXPECT_EQ(enc.padEncrypt(plain.data(), 64, padded), 80);
    EXPECT_EQ(hex(padded, 64), r.cipher);
    EXPECT_EQ(dec.padDecrypt(padded, 80, back), 64);
    EXPECT_EQ(hex(back, 64), kSpPlain);
  }
}

TEST(Rijndael, Sp80038aCfb1) {
  // F.3.1: the first 16 plaintext bits 0110101111000001 (6bc1) encrypt to
  // 0110100010110011 (68b3); later bits do not affect earlier ones.
  std::vector<uint8> key = unhex(kSpKey), iv = unhex(kSpIv), plain = unhex(kSpPlain);
  Rijndael enc;
  ASSERT_EQ(
      enc.init(Rijndael::CFB1, Rijndael::Encrypt, key.data(), Rijndael::Key16Bytes, iv.data()),
      0);
  uint8 c[64], p[64];
  EXPECT_EQ(enc.blockEncrypt(plain.data(), 512, c), 512);
  EXPECT_EQ(hex(c, 2), "68b3");
  // CFB decryption runs the cipher forwards: either direction may decrypt.
  EXPECT_EQ(enc.blockDecrypt(c, 512, p), 512);
  EXPECT_EQ(hex(p, 64), kSpPlain);
  Rijndael dec;
  ASSERT_EQ(
      dec.init(Rijndael::CFB1, Rijndael::Decrypt, key.data(), Rijndael::Key16Bytes, iv.data()),
      0);
  // Clears the plaintext left by the previous decryption, so the next comparison cannot pass on
  // old contents.
  memset(p, 0, sizeof(p));
  EXPECT_EQ(dec.blockDecrypt(c, 512, p), 512);
  EXPECT_EQ(hex(p, 64), kSpPlain);
}

TEST(Rijndael, InitResultCodes) {
  // 32 bytes, enough for the longest key length that a row can select.
  uint8 key[32] = {0};
  struct {
    // Plain ints let a row carry 2 or 3 where the enum has no such value; they are cast only at
    // the call.
    int mode, dir, len;
    bool nullKey;
    // When several arguments are bad, the first check decides: mode (-1), direction (-2), key
    // length (-3), then null key (-4). The row 3, 2, 3, true breaks all four and gives -1.
    int rc;
  } rows[] = {
      {0, 0, 0, false, 0},  {1, 1, 1, false, 0},  {2, 0, 2, false, 0}, {3, 0, 0, false, -1},
      {0, 2, 0, false, -2}, {0, 0, 3, false, -3}, {0, 0, 0, true, -4}, {3, 2, 3, true, -1},
      {0, 2, 3, true, -2},  {0, 0, 3, true, -3},
  };
  for (const auto& r : rows) {
    Rijndael aes;
    EXPECT_EQ(
        aes.init(static_cast<Rijndael::Mode>(r.mode), static_cast<Rijndael::Direction>(r.dir),
                 r.nullKey ? nullptr : key, static_cast<Rijndael::KeyLength>(r.len)),
        r.rc)
        << r.mode << r.dir << r.len << r.nullKey;
  }
}

TEST(Rijndael, OperationResultCodes) {
  // 48 bytes of output leave room for the largest result in the table, 32 bytes from padding 16.
  uint8 key[16] = {1}, in[32] = {0}, out[48];
  enum Op { PadEnc, PadDec, BlockEnc, BlockDec };
  // state: 0 not initialised, 1 encrypt, 2 decrypt, 3 init failed
  struct {
    int state;
    Rijndael::Mode mode;
    Op op;
    const uint8* input;
    // Bytes for the Pad operations but bits for the Block operations, so 16 and 128 both mean one
    // block.
    int len;
    // The codes are not symmetric: with the wrong direction padEncrypt gives -5, the same as for
    // an uninitialised object, while the other three give -6. For padDecrypt in CFB1 the length is
    // checked before the mode, so 15 bytes give -7 and 16 give -1. Partial blocks are dropped by
    // the block calls: 255 bits give 128 and 127 give 0.
    int rc;
  } rows[] = {
      {0, Rijndael::ECB, PadEnc, in, 16, -5},
      {0, Rijndael::ECB, PadDec, in, 16, -5},
      {0, Rijndael::ECB, BlockEnc, in, 128, -5},
      {0, Rijndael::ECB, BlockDec, in, 128, -5},
      {3, Rijndael::ECB, PadEnc, in, 16, -5},
      {3, Rijndael::ECB, BlockDec, in, 128, -5},
      {2, Rijndael::ECB, PadEnc, in, 16, -5},
      {1, Rijndael::CFB1, PadEnc, in, 16, -1},
      {1, Rijndael::ECB, PadDec, in, 16, -6},
      {2, Rijndael::ECB, BlockEnc, in, 128, -6},
      {2, Rijndael::CFB1, BlockEnc, in, 128, -6},
      {1, Rijndael::CBC, BlockDec, in, 128, -6},
      {2, Rijndael::ECB, PadDec, in, 17, -7},
      {2, Rijndael::CFB1, PadDec, in, 16, -1},
      {2, Rijndael::CFB1, PadDec, in, 15, -7},
      {1, Rijndael::ECB, PadEnc, nullptr, 16, 0},
      {1, Rijndael::ECB, PadEnc, in, 0, 0},
      {2, Rijndael::ECB, PadDec, in, 0, 0},
      {2, Rijndael::ECB, PadDec, nullptr, 16, 0},
      {1, Rijndael::ECB, BlockEnc, in, 0, 0},
      {1, Rijndael::ECB, BlockEnc, in, 127, 0},
      {1, Rijndael::ECB, BlockEnc, in, 255, 128},
      {2, Rijndael::ECB, BlockDec, nullptr, 128, 0},
      {1, Rijndael::ECB, PadEnc, in, 16, 32},
      {1, Rijndael::CBC, PadEnc, in, 31, 32},
  };
  for (const auto& r : rows) {
    Rijndael aes;
    if (r.state == 1 || r.state == 2) {
      ASSERT_EQ(aes.init(r.mode, r.state == 1 ? Rijndael::Encrypt : Rijndael::Decrypt, key,
                         Rijndael::Key16Bytes),
                0);
    }
    if (r.state == 3) {
      // A good init comes first, so the later -5 proves that a failed init also discards the
      // earlier key and does not leave the object usable.
      ASSERT_EQ(aes.init(Rijndael::ECB, Rijndael::Encrypt, key, Rijndael::Key16Bytes), 0);
      ASSERT_EQ(aes.init(Rijndael::ECB, Rijndael::Encrypt, nullptr, Rijndael::Key16Bytes), -4);
    }
    int rc = 0;
    switch (r.op) {
      case PadEnc: rc = aes.padEncrypt(r.input, r.len, out); break;
      case PadDec: rc = aes.padDecrypt(r.input, r.len, out); break;
      case BlockEnc: rc = aes.blockEncrypt(r.input, r.len, out); break;
      case BlockDec: rc = aes.blockDecrypt(r.input, r.len, out); break;
    }
    EXPECT_EQ(rc, r.rc) << "state " << r.state << " mode " << r.mode << " op " << r.op
                        << " len " << r.len;
  }
}

TEST(Rijndael, PadDecryptRejectsBadPadding) {
  uint8 key[16] = {7};
  // raw encrypts without adding padding, which lets each row choose the exact bytes that dec will
  // find at the end.
  Rijndael raw, dec;
  ASSERT_EQ(raw.init(Rijndael::ECB, Rijndael::Encrypt, key, Rijndael::Key16Bytes), 0);
  ASSERT_EQ(dec.init(Rijndael::ECB, Rijndael::Decrypt, key, Rijndael::Key16Bytes), 0);
  struct {
    const char* lastBlock;
    int rc;
  } rows[] = {
      {"41414141414141414141414141414100", -7},  // ends in 0
      {"41414141414141414141414141414111", -7},  // 17
      {"414141414141414141414141414141ff", -7},  // 255
      {"41414141414141414141414141030203", -7},  // unequal bytes
      {"41414141414141414141414141030303", 13}, {"41414141414141414141414141414101", 15},
      {"10101010101010101010101010101010", 0},
  };
  for (const auto& r : rows) {
    // 32 digits of "5" form a first block of 0x55 bytes; the row supplies the second block with
    // the padding under test.
    std::vector<uint8> plain = unhex(std::string(32, '5') + r.lastBlock);
    uint8 c[32], p[32];
    ASSERT_EQ(raw.blockEncrypt(plain.data(), 256, c), 256);
    // A non-negative rc is the number of bytes kept from the last block. Three bytes of 03 leave
    // 13, so the call returns 16 + 13 = 29; sixteen bytes of 10 hex remove the whole block and
    // leave 16.
    EXPECT_EQ(dec.padDecrypt(c, 32, p), r.rc < 0 ? r.rc : 16 + r.rc) << r.lastBlock;
  }
}

// ---- CAES -------------------------------------------------------------------

namespace {

// Runs "openssl enc -aes-128-ecb" with the hexadecimal key; no shell.
int opensslEnc(const std::string& hexKey, const std::string& in, const std::string& out) {
  // Owns the argument texts. argv below only points into them, so this vector must stay alive and
  // unchanged until the child has been started.
  std::vector<std::string> args = {"openssl", "enc", "-aes-128-ecb", "-K", hexKey,
                                   "-in",     in,    "-out",         out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(&a[0]);
  // posix_spawnp finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid;
  // Looks up openssl through PATH and returns an error number directly, so any non-zero value
  // means that no child was started.
  if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting ensures that the child has finished with the output file before the caller reads it,
  // and it reaps the process.
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and is reported as -1, which cannot be mistaken
  // for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CAES, FileSizesAndRoundTrip) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CAES aes;
  const char* key = "0123456789abcdef";
  struct {
    // Padding always adds 1 to 16 bytes, so 15 gives 16 but 16 gives 32, and 100000 gives 100016.
    // Empty input is the exception and produces an empty file.
    size_t plain, cipher;
  } rows[] = {
      {5, 16}, {16, 32}, {0, 0}, {1, 16}, {15, 16}, {17, 32}, {100000, 100000 / 16 * 16 + 16}};
  for (const auto& r : rows) {
    std::string content;
    for (size_t i = 0; i < r.plain; i++) content += static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(dir.write("p", content));
    EXPECT_EQ(
        aes.File_Aes_Go(true, key, dir.file("p").c_str(), dir.file("c").c_str(), nullptr), 0);
    EXPECT_EQ(dir.read("c").size(), r.cipher) << r.plain;
    EXPECT_EQ(
        aes.File_Aes_Go(false, key, dir.file("c").c_str(), dir.file("d").c_str(), nullptr), 0);
    // In the 0-byte row an empty text alone would not prove that a file was written, so its
    // presence is asserted too.
    bool found = false;
    EXPECT_EQ(dir.read("d", &found), content) << r.plain;
    EXPECT_TRUE(found);

    char mem[100032];
    // len goes in as the buffer's capacity and comes back as the number of bytes produced. The
    // buffer exceeds even the largest cipher file, 100016 bytes.
    int64 len = sizeof(mem);
    EXPECT_TRUE(aes.FileMemory_Aes_Go(false, key, dir.file("c").c_str(), mem, len));
    EXPECT_EQ(len, static_cast<int64>(r.plain));
    EXPECT_EQ(std::string(mem, static_cast<size_t>(len)), content);
  }
}

TEST(CAES, MatchesOpensslCommand) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CAES aes;
  struct {
    const char* key;
    // Only the first 16 bytes of a key count, and a shorter key is filled up with zero bytes:
    // "short" becomes 73 68 6f 72 74 followed by eleven zeros.
    const char* hexKey;  // the 16 key bytes the file is encrypted under
    size_t size;
  } rows[] = {
      {"0123456789abcdef", "30313233343536373839616263646566", 5},
      {"0123456789abcdefEXTRA", "30313233343536373839616263646566", 33},
      {"short", "73686f72740000000000000000000000", 16},
      {"k", "6b000000000000000000000000000000", 1000},
  };
  for (const auto& r : rows) {
    std::string content(r.size, 'z');
    for (size_t i = 0; i < r.size; i++) content[i] = static_cast<char>(i * 31);
    ASSERT_TRUE(dir.write("p", content));
    ASSERT_EQ(
        aes.File_Aes_Go(true, r.key, dir.file("p").c_str(), dir.file("ours").c_str(), nullptr),
        0);
    // The test needs the openssl command; if it cannot be started, the result is -1 and the test
    // fails instead of being skipped.
    ASSERT_EQ(opensslEnc(r.hexKey, dir.file("p"), dir.file("theirs")), 0);
    // Identical bytes mean that the key handling, ECB mode and padding all agree with openssl.
    EXPECT_EQ(dir.read("ours"), dir.read("theirs")) << r.key;
  }
}

TEST(CAES, FailuresLeaveNoOutput) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CAES aes;
  const char* key = "0123456789abcdef";
  ASSERT_TRUE(dir.write("p", "hello world"));
  ASSERT_EQ(aes.File_Aes_Go(true, key, dir.file("p").c_str(), dir.file("c").c_str(), nullptr),
            0);
  // The 11-byte text encrypts to 16 bytes; one more makes 17, which is not a whole number of
  // blocks.
  ASSERT_TRUE(dir.write("c17", dir.read("c") + "x"));
  ASSERT_TRUE(dir.write("empty", ""));

  // A missing input gives -1, apart from the later failures that return the count of input bytes
  // read: 16, 17 and 11. Callers must therefore test for 0, not for a negative result.
  EXPECT_EQ(
      aes.File_Aes_Go(true, key, dir.file("missing").c_str(), dir.file("o1").c_str(), nullptr),
      -1);
  EXPECT_FALSE(dir.exists("o1"));
  // Wrong key: the padding check fails; the result is the bytes read.
  EXPECT_EQ(aes.File_Aes_Go(false, "fedcba9876543210", dir.file("c").c_str(),
                            dir.file("o2").c_str(), nullptr),
            16);
  EXPECT_FALSE(dir.exists("o2"));
  EXPECT_EQ(
      aes.File_Aes_Go(false, key, dir.file("c17").c_str(), dir.file("o3").c_str(), nullptr),
      17);
  EXPECT_FALSE(dir.exists("o3"));
  EXPECT_NE(
      aes.File_Aes_Go(true, nullptr, dir.file("p").c_str(), dir.file("o4").c_str(), nullptr),
      0);
  EXPECT_FALSE(dir.exists("o4"));
  // An output that cannot be created fails, also for an empty input.
  EXPECT_EQ(
      aes.File_Aes_Go(true, key, dir.file("p").c_str(), dir.file("no/such").c_str(), nullptr),
      11);
  // With nothing read, a byte count would be 0 and look like success, so an empty input needs this
  // separate failure value.
  EXPECT_EQ(aes.File_Aes_Go(true, key, dir.file("empty").c_str(), dir.file("no/such").c_str(),
                            nullptr),
            CAES::kEmptyInputFailure);
  // A directory is not a readable input.
  EXPECT_NE(aes.File_Aes_Go(true, key, dir.file("").c_str(), dir.file("o5").c_str(), nullptr),
            0);
  EXPECT_FALSE(dir.exists("o5"));
}

TEST(CAES, FailedWriteIsDetected) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Linux provides this device, where writes fail for lack of space; without it the failure cannot
  // be produced and the test is skipped.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  CAES aes;
  ASSERT_TRUE(dir.write("p", std::string(5000, 'q')));
  // The result counts the input bytes read, 5000, not the padded cipher size of 5008.
  EXPECT_EQ(
      aes.File_Aes_Go(true, "0123456789abcdef", dir.file("p").c_str(), "/dev/full", nullptr),
      5000);
  EXPECT_EQ(access("/dev/full", F_OK), 0) << "a device must never be removed";
}

TEST(CAES, MemoryCapacity) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CAES aes;
  const char* key = "0123456789abcdef";
  ASSERT_TRUE(dir.write("p", "0123456789"));
  char buf[64];
  int64 len = sizeof(buf);
  ASSERT_TRUE(aes.FileMemory_Aes_Go(true, key, dir.file("p").c_str(), buf, len));
  EXPECT_EQ(len, 16);
  std::string cipher(buf, 16);

  // Ten bytes of text need 16 of output, so 15 is one short. The refused call stores the needed
  // size in len, and the call after it succeeds with that value unchanged.
  len = 15;
  EXPECT_FALSE(aes.FileMemory_Aes_Go(true, key, dir.file("p").c_str(), buf, len));
  EXPECT_EQ(len, 16);
  // Wipes the earlier ciphertext so that the comparison below depends on the new call.
  memset(buf, 0, sizeof(buf));
  EXPECT_TRUE(aes.FileMemory_Aes_Go(true, key, dir.file("p").c_str(), buf, len));
  EXPECT_EQ(len, 16);
  EXPECT_EQ(std::string(buf, 16), cipher);

  len = sizeof(buf);
  EXPECT_FALSE(aes.FileMemory_Aes_Go(true, key, dir.file("missing").c_str(), buf, len));
  ASSERT_TRUE(dir.write("c", cipher));
  EXPECT_FALSE(
      aes.FileMemory_Aes_Go(false, "wrongwrongwrong!", dir.file("c").c_str(), buf, len));
}

TEST(CAES, AesGoInMemory) {
  CAES aes;
  // The literal holds 17 letters and a final zero byte. Passing 17 leaves the zero out, and one
  // byte beyond a block pads to 32.
  const unsigned char data[] = "abcdefghijklmnopq";
  int64 outLen = -1;
  std::unique_ptr<unsigned char[]> c(
      aes.Aes_Go(true, "0123456789abcdef", data, 17, &outLen, nullptr));
  ASSERT_TRUE(c);
  EXPECT_EQ(outLen, 32);
  std::unique_ptr<unsigned char[]> longKey(
      aes.Aes_Go(true, "0123456789abcdefIGNORED", data, 17, &outLen, nullptr));
  ASSERT_TRUE(longKey);
  // Both results have the same 32 bytes, so key characters after the sixteenth have no effect in
  // memory either.
  EXPECT_EQ(0, memcmp(c.get(), longKey.get(), 32));
  std::unique_ptr<unsigned char[]> p(
      aes.Aes_Go(false, "0123456789abcdef", c.get(), 32, &outLen, nullptr));
  ASSERT_TRUE(p);
  EXPECT_EQ(outLen, 17);
  EXPECT_EQ(0, memcmp(p.get(), data, 17));

  // A partial block, a negative length and a null key each return null, so there is no buffer to
  // free.
  EXPECT_EQ(aes.Aes_Go(false, "0123456789abcdef", c.get(), 31, &outLen, nullptr), nullptr);
  EXPECT_EQ(aes.Aes_Go(true, "0123456789abcdef", data, -1, &outLen, nullptr), nullptr);
  EXPECT_EQ(aes.Aes_Go(true, nullptr, data, 3, &outLen, nullptr), nullptr);
  // Empty data is not an error: the pointer is non-null and outLen is 0, so callers must detect
  // failure by the pointer and not by the length.
  std::unique_ptr<unsigned char[]> empty(aes.Aes_Go(true, "k", data, 0, &outLen, nullptr));
  ASSERT_TRUE(empty);
  EXPECT_EQ(outLen, 0);
}
