/*
 * Checks the password encoder from the bottom up: the Twofish cipher against fixed answers, the
 * block functions on top of it, then the tagged entry points and the legacy form. Most cases are
 * round trips or tables of sizes that sit on either side of a limit, so a change of one byte in a
 * buffer rule shows up. The keys are read once per process, so the key file case runs in a child
 * process with its own environment and compares its result with a text made by the parent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qortest.h"
#include "tolm_crypt.h"
#include "twofish.h"

namespace {

const std::string kZeroKey(64, '0');

// Writes upper-case digits, as the block functions do, so results compare directly with the
// expected texts.
std::string hex(const unsigned char* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}

TEST(Twofish, PublishedKnownAnswers) {
  struct Case {
    size_t key_len;
    const char* cipher;
  } cases[] = {{16, "9F589F5CF6122C32B6BFEC2F2AE8C35A"}, {32, "57FF739D4DC92C1BD7FC01700CC8216F"}};
  // Both cases use the front of the same zeroed array, and key_len alone selects a key of 16 or 32
  // bytes. The block is encrypted in place and must come back as zeros.
  for (const auto& c : cases) {
    unsigned char key[32] = {}, block[16] = {};
    BcrTwofishKey k;
    ASSERT_TRUE(bcr_twofish_set_key(&k, key, c.key_len));
    bcr_twofish_encrypt(&k, block, block);
    EXPECT_EQ(hex(block, 16), c.cipher) << c.key_len;
    bcr_twofish_decrypt(&k, block, block);
    EXPECT_EQ(hex(block, 16), std::string(32, '0'));
  }
  BcrTwofishKey k;
  unsigned char key[40] = {};
  // A length of 20 must be refused. The array is longer than that, so the call stays within it
  // either way.
  EXPECT_FALSE(bcr_twofish_set_key(&k, key, 20));
}

// The decoder gives 0 here because the last block starts with a zero byte, so no character is
// counted.
TEST(BlockCipher, EmptyTextIsOneZeroBlockEncryptedSixteenTimes) {
  char out[64];
  ASSERT_EQ(BlockCipherEncrypt("", out, sizeof out, kZeroKey.c_str()), 32);
  EXPECT_STREQ(out, "3B816CFF943585A33B04742DA6CC1FA1");
  char plain[32];
  EXPECT_EQ(BlockCipherDecrypt(out, plain, sizeof plain, kZeroKey.c_str()), 0);
  EXPECT_STREQ(plain, "");
}

TEST(BlockCipher, ResultCodes) {
  char out[200];
  const char* key = kZeroKey.c_str();
  // bad_key has the full 64 characters, so it passes the length check and fails only at its last
  // digit. That separates -3 from -1 when encrypting and -5 from -3 when decrypting.
  std::string short_key(63, '0'), bad_key = std::string(63, '0') + "G";
  struct Case {
    const char* what;
    int result;
    int got;
  } cases[] = {
      {"encrypt: key of 63", -1, BlockCipherEncrypt("x", out, sizeof out, short_key.c_str())},
      {"encrypt: key digit", -3, BlockCipherEncrypt("x", out, sizeof out, bad_key.c_str())},
      {"encrypt: one block needs 33", -4, BlockCipherEncrypt("x", out, 32, key)},
      {"encrypt: one block in 33", 32, BlockCipherEncrypt("x", out, 33, key)},
      {"encrypt: 17 bytes need 65", -4, BlockCipherEncrypt("12345678901234567", out, 64, key)},
      {"decrypt: empty", -1, BlockCipherDecrypt("", out, sizeof out, key)},
      {"decrypt: odd length", -1, BlockCipherDecrypt("ABC", out, sizeof out, key)},
      {"decrypt: not whole blocks", -1, BlockCipherDecrypt("ABCD", out, sizeof out, key)},
      {"decrypt: bad digit", -2,
       BlockCipherDecrypt("3B816CFF943585A33B04742DA6CC1FAZ", out, sizeof out, key)},
      {"decrypt: key of 63", -3,
       BlockCipherDecrypt("3B816CFF943585A33B04742DA6CC1FA1", out, sizeof out, short_key.c_str())},
      {"decrypt: key digit", -5,
       BlockCipherDecrypt("3B816CFF943585A33B04742DA6CC1FA1", out, sizeof out, bad_key.c_str())},
      {"decrypt: one block needs 17", -6,
       BlockCipherDecrypt("3B816CFF943585A33B04742DA6CC1FA1", out, 16, key)},
      {"decrypt: lower case", 0,
       BlockCipherDecrypt("3b816cff943585a33b04742da6cc1fa1", out, 17, key)},
  };
  // The calls already ran, in order, while the table was built. They share one output buffer,
  // which does no harm because only their results are kept.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.result) << c.what;
}

// Eight bytes are fewer than the 33 one block needs, and the size is checked before anything is
// written. tolm_encrypt differs: it empties its output first.
TEST(BlockCipher, FailureLeavesTheOutputAsItWas) {
  char out[8] = "keep";
  EXPECT_EQ(BlockCipherEncrypt("x", out, sizeof out, kZeroKey.c_str()), -4);
  EXPECT_STREQ(out, "keep");
}

TEST(TolmEncrypt, RoundTripByLengthAndMethod) {
  const char* tags[] = {nullptr, "$1S$", "$1S$", "$2S$", "$1C$", "$1A$", "$1X$", "$1R$"};
  // The lengths lie around the block edges: 16 still fits one block, 17 starts a second, and 0
  // still takes one.
  for (int len : {0, 15, 16, 17, 31, 32}) {
    std::string plain;
    for (int i = 0; i < len; ++i) plain += static_cast<char>('a' + i % 26);
    for (int method = 1; method <= 7; ++method) {
      char text[200];
      int n = tolm_encrypt(plain.c_str(), text, sizeof text, method, 0);
      int blocks = len == 0 ? 1 : (len + 15) / 16;
      // Four characters of tag and 32 digits per block: 17 characters give 4 + 64 = 68.
      ASSERT_EQ(n, 4 + 32 * blocks) << len << " " << method;
      EXPECT_EQ(std::string(text, 4), tags[method]);
      // The caller's size estimate must also cover the NUL: for 17 characters, 69 against 72.
      EXPECT_LE(n + 1, crypt_encoded_size(len));
      EXPECT_EQ(std::strspn(text + 4, "0123456789ABCDEF"), static_cast<size_t>(n - 4));
      char back[64];
      // Decoded by its tag, whatever the default method says.
      EXPECT_EQ(tolm_decrypt(text, back, sizeof back, 7), len);
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(TolmEncrypt, KeysDifferByMethod) {
  char a[64], b[64];
  // Flag 1 leaves the tag out, so the comparison below sees only the digits; with tags the texts
  // would differ whatever the keys were.
  ASSERT_GT(tolm_encrypt("secret", a, sizeof a, 1, 1), 0);
  ASSERT_GT(tolm_encrypt("secret", b, sizeof b, 3, 1), 0);
  EXPECT_STRNE(a, b);
  char back[64];
  EXPECT_EQ(tolm_decrypt(a, back, sizeof back, 1), 6);
  EXPECT_STREQ(back, "secret");
  // Decoding with another key is not reported as an error, and the length it gives depends on the
  // bytes that come out, so only the text is compared.
  tolm_decrypt(a, back, sizeof back, 3);
  EXPECT_STRNE(back, "secret");
}

TEST(TolmEncrypt, UntaggedTextFollowsTheDefaultMethod) {
  char text[64], back[64];
  // Sixteen characters fill the block with no padding, so the decoder must stop at the block's end
  // rather than at a zero byte.
  ASSERT_EQ(tolm_encrypt("sixteen-chars-pw", text, sizeof text, 1, 1), 32);
  EXPECT_EQ(tolm_decrypt(text, back, sizeof back, 1), 16);
  EXPECT_STREQ(back, "sixteen-chars-pw");
  // Numbers 1 and 2 stand for the same tag, so either one decodes the text.
  EXPECT_EQ(tolm_decrypt(text, back, sizeof back, 2), 16);
  // Methods 6 and 7 decode only by their tags.
  for (int method : {6, 7, 8, -1}) EXPECT_EQ(tolm_decrypt(text, back, sizeof back, method), -1);
  char tagged[64];
  ASSERT_EQ(tolm_encrypt("x", tagged, sizeof tagged, 6, 0), 36);
  // The tag is looked up before the default is checked, so 6 does no harm here although it is
  // refused for an untagged text.
  EXPECT_EQ(tolm_decrypt(tagged, back, sizeof back, 6), 1);
}

TEST(TolmEncrypt, BufferAndMethodErrors) {
  char out[64] = "stale";
  EXPECT_EQ(tolm_encrypt("x", nullptr, 10, 1, 0), -1);
  EXPECT_EQ(tolm_encrypt("x", out, 0, 1, 0), -1);
  // A null output or a size of 0 returns before the buffer is touched. The bad method below is
  // noticed only after the text has been emptied.
  EXPECT_STREQ(out, "stale");
  EXPECT_EQ(tolm_encrypt("x", out, sizeof out, 8, 0), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(tolm_encrypt("x", out, 36, 1, 0), -4);  // tag, 32 digits and the NUL need 37
  // Three bytes cannot even hold the tag, so tolm_encrypt gives -4 itself without calling the
  // block encoder.
  EXPECT_EQ(tolm_encrypt("x", out, 3, 1, 0), -4);
  EXPECT_EQ(tolm_encrypt("x", out, 32, 0, 0), -1);  // the legacy form needs 33
  EXPECT_EQ(tolm_decrypt("x", nullptr, 10, 0), -1);
}

TEST(CryptFindMethod, TagForm) {
  struct Case {
    const char* text;
    const char* tag;
  } cases[] = {{"$1S$ABC", "$1S$"}, {"$2S$", "$2S$"},   {"$1R$x", "$1R$"}, {"$S$x", nullptr},
               {"$12S$x", nullptr}, {"$1s$x", nullptr}, {"$1S", nullptr},  {"1S$", nullptr},
               {"$1$x", nullptr},   {"", nullptr}};
  // Some texts fail on their form, such as "$1S" without its closing "$". Others have the right
  // form but no row in the table: "$S$", "$12S$" and, since case counts, "$1s$".
  for (const auto& c : cases) {
    const CryptMethod* m = crypt_find_method(c.text);
    if (c.tag) {
      ASSERT_NE(m, nullptr) << c.text;
      EXPECT_STREQ(m->tag, c.tag);
    } else {
      EXPECT_EQ(m, nullptr) << c.text;
    }
  }
}

TEST(CryptSizes, Table) {
  struct Case {
    int len, encoded;
  } cases[] = {{0, 40}, {1, 40}, {16, 40}, {17, 72}, {32, 72}, {33, 104}};
  // The size grows by 32 with each block begun, hence the steps from 16 to 17 and from 32 to 33.
  for (const auto& c : cases) EXPECT_EQ(crypt_encoded_size(c.len), c.encoded) << c.len;
  EXPECT_EQ(crypt_max_plain_length(100, 1), 50);
  EXPECT_EQ(crypt_max_plain_length(100, 0), 31);
  EXPECT_EQ(crypt_legacy_size(), 32);
}

TEST(Legacy, EverySeedRoundTrips) {
  const char* texts[] = {"",
                         "secret",
                         "endsWithABackslash\\",
                         "\\\\",
                         "tab\there",
                         "1234567890123456789012345678901",  // 31: the most
                         "><65}isNotAnEscape",
                         "caf\xc3\xa9"};
  for (const char* t : texts) {
    // 0 to 90 are the seeds crypt_legacy_encode can make: up to 9 from the time plus up to 9 * 9
    // from the process number.
    for (int seed = 0; seed <= 90; ++seed) {
      char text[33], back[64];
      ASSERT_EQ(crypt_legacy_encode_seeded(t, text, seed), 32) << t;
      ASSERT_EQ(std::strlen(text), 32u);
      for (char ch : std::string(text))
        ASSERT_TRUE(static_cast<unsigned char>(ch) >= 33 && static_cast<unsigned char>(ch) <= 126);
      EXPECT_EQ(text[0], seed + 33);
      // Needs the escapes to work: the closing backslash travels as "><92}", else it would be
      // stripped with the padding, and the tab travels as "><9}".
      ASSERT_EQ(crypt_legacy_decode(text, back, sizeof back), static_cast<int>(std::strlen(t)))
          << t;
      EXPECT_STREQ(back, t) << seed;
    }
  }
}

TEST(Legacy, FailedDecodeLeavesNoPartOfThePassword) {
  char text[33], back[40];
  ASSERT_EQ(crypt_legacy_encode_seeded("1234567890123456789012345678901", text, 5), 32);
  // The filler makes a cleared byte distinguishable from one that was never written.
  std::memset(back, 'x', sizeof back);
  // A size of 31 passes the check on entry, so decoding starts and runs out of room with one
  // character left. A size of 30 would be refused before any write and would not test the
  // clearing.
  EXPECT_EQ(crypt_legacy_decode(text, back, 31), -1);
  // The 30 characters written before the buffer ran out are cleared.
  EXPECT_EQ(std::string(back, 30), std::string(30, '\0'));
}

TEST(Legacy, LimitsAndErrors) {
  char text[33], back[64];
  // 32 printable characters do not fit; one escape costs up to five.
  EXPECT_EQ(crypt_legacy_encode("12345678901234567890123456789012", text), -1);
  // The space becomes "><32}", five characters, which fills the body of 31 exactly; one more
  // letter is too many.
  EXPECT_EQ(crypt_legacy_encode("12345678901234567890123456 ", text), 32);   // 26 + 5
  EXPECT_EQ(crypt_legacy_encode("123456789012345678901234567 ", text), -1);  // 27 + 5
  EXPECT_EQ(crypt_legacy_decode("short", back, sizeof back), -1);
  ASSERT_EQ(crypt_legacy_encode_seeded("1234567890123456789012345678901", text, 5), 32);
  EXPECT_EQ(crypt_legacy_decode(text, back, 30), -1);
  EXPECT_EQ(crypt_legacy_decode(text, back, 31), -1);  // 31 characters and the NUL need 32
  EXPECT_EQ(crypt_legacy_decode(text, back, 32), 31);
  // Through the entry points: method 0 both ways.
  char out[40];
  ASSERT_EQ(tolm_encrypt("pw", out, sizeof out, 0, 0), 32);
  EXPECT_EQ(tolm_decrypt(out, back, sizeof back, 0), 2);
  EXPECT_STREQ(back, "pw");
}

// In a fresh process (the keys are read once): QOR names a root whose
// key file replaces key 1 by the all-zero key and holds a damaged line for
// key 2. Exit 0 when method 1 uses the zero key and method 2 its own.
QORTEST_CHILD(key_file) {
  const std::string root = args.at(0);
  // Must come before the first encoding, which reads the key file and fixes the keys for the rest
  // of the process.
  qortest::set_env("QOR", root);
  char one[64], two[64];
  // Each check has an exit code of its own, so the number the parent sees tells which one failed.
  if (tolm_encrypt("", one, sizeof one, 1, 1) != 32) return 10;
  if (std::string(one) != "3B816CFF943585A33B04742DA6CC1FA1") return 11;
  if (tolm_encrypt("", two, sizeof two, 3, 1) != 32) return 12;
  // The second argument is the parent's text for method 3. Equality shows that neither the damaged
  // line nor the tail of the long comment replaced key 2.
  if (args.at(1) != two) return 13;
  return 0;
}

TEST(CryptKeys, KeyFileReplacesBuiltInKeys) {
  // Method 3's encoding of "" with the built-in key, from this process.
  char two[64];
  ASSERT_EQ(tolm_encrypt("", two, sizeof two, 3, 1), 32);
  qortest::TempDir root;
  std::filesystem::create_directories(root.path() / "lib");
  FILE* f = std::fopen((root.path() / "lib" / "crypt_keys").string().c_str(), "w");
  ASSERT_NE(f, nullptr);
  // A comment longer than a line may be whose tail names a key is no key line.
  std::fprintf(f, "# keys\n1=%s\r\n2=%s\n7=%s\n#%s2=%s\n", kZeroKey.c_str(),
               std::string(64, 'X').c_str(), kZeroKey.c_str(), std::string(254, 'c').c_str(),
               kZeroKey.c_str());
  // Closing writes out the buffered text, so the child finds the whole file.
  std::fclose(f);
  // The long line is "#" and 254 letters, 255 bytes, just what one read into the reader's 256-byte
  // buffer takes. The next read would begin exactly at "2=", so the child passes only if the rest
  // of that line is skipped. The line for key 7 lies outside 1 to 6 and is ignored.
  EXPECT_EQ(qortest::run_child("key_file", {root.path().string(), two}), 0);
}

}  // namespace
