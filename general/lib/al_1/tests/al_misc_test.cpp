// The small helpers: 64-bit decimal text, CRC-32, UTF-16 surrogates and the
// memory cursor.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "al_misc.h"

namespace {

// Each value must survive the trip to text and back with errno still 0. LLONG_MIN is the delicate
// row: its magnitude, 9223372036854775808, is one more than LLONG_MAX, so it has no positive long
// long counterpart.
TEST(AlLltoa, RoundTripsAndLimits) {
  char buf[AL_LLTOA_SIZE];
  const std::pair<long long, const char*> cases[] = {{0, "0"},
                                                     {7, "7"},
                                                     {-1, "-1"},
                                                     {1234567890123LL, "1234567890123"},
                                                     {LLONG_MAX, "9223372036854775807"},
                                                     {LLONG_MIN, "-9223372036854775808"}};
  for (auto& [v, text] : cases) {
    EXPECT_STREQ(al_lltoa(buf, v), text);
    errno = 0;
    EXPECT_EQ(al_atoll(text), v) << text;
    EXPECT_EQ(errno, 0) << text;
  }
  // The fixed seed repeats the same 2000 values on every run, so a failure can be reproduced; the
  // cast from 64 random bits yields both signs.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    auto v = static_cast<long long>(rng());
    ASSERT_EQ(al_atoll(al_lltoa(buf, v)), v);
  }
}

TEST(AlAtoll, ParsingAndOverflow) {
  struct Case {
    const char* text;
    long long value;
    // Whether errno must be ERANGE afterwards. The value alone can't tell, since a clamped result
    // equals a genuine LLONG_MAX or LLONG_MIN.
    bool range;
  };
  // Parsing skips leading white space, takes one sign and stops at the first character that is no
  // digit. Text without digits there gives 0 and no ERANGE: in "- 5" the space after the sign
  // already ends the number.
  const Case cases[] = {
      {"  \t\n42", 42, false},
      {"+17xyz", 17, false},
      {"-0", 0, false},
      {"", 0, false},
      {"abc", 0, false},
      {"- 5", 0, false},
      {"007", 7, false},
      {"9223372036854775808", LLONG_MAX, true},
      {"-9223372036854775809", LLONG_MIN, true},
      {"99999999999999999999999", LLONG_MAX, true},
      {"-99999999999999999999999", LLONG_MIN, true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or the ERANGE of an earlier row would still be seen.
    errno = 0;
    EXPECT_EQ(al_atoll(c.text), c.value) << c.text;
    EXPECT_EQ(errno == ERANGE, c.range) << c.text;
  }
}

TEST(AlCrc32, StandardValues) {
  EXPECT_EQ(al_crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(al_crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(al_crc32("", 0), 0u);
  // A null pointer is acceptable with length 0 and gives the same result as empty text.
  EXPECT_EQ(al_crc32(nullptr, 0), 0u);
}

TEST(Utf16, SurrogateRanges) {
  struct Case {
    char16_t unit;
    bool surrogate;
    bool low;
  };
  // The rows sit on both sides of each edge: surrogates run from 0xD800 to 0xDFFF and the low ones
  // start at 0xDC00, so 0xDBFF is a surrogate but not a low one.
  const Case cases[] = {{0x0041, false, false}, {0xD7FF, false, false}, {0xD800, true, false},
                        {0xDBFF, true, false},  {0xDC00, true, true},   {0xDFFF, true, true},
                        {0xE000, false, false}, {0xFFFF, false, false}, {0x0000, false, false}};
  for (const Case& c : cases) {
    Utf16Unit u{c.unit};
    EXPECT_EQ(utf16_is_surrogate(&u), c.surrogate) << std::hex << int(c.unit);
    EXPECT_EQ(utf16_is_low_surrogate(&u), c.low) << std::hex << int(c.unit);
  }
  EXPECT_FALSE(utf16_is_surrogate(nullptr));
  EXPECT_FALSE(utf16_is_low_surrogate(nullptr));
}

TEST(MemCursor, StaysInsideItsRange) {
  char data[8] = "abcdefg";
  MemCursor c;
  // Size 7 leaves the terminating null outside the range, so data is still a C string after the
  // write at the end.
  mem_cursor_init(&c, data, 7);
  const MemCursorOps& ops = mem_cursor_ops;
  char out[16] = {};
  EXPECT_EQ(ops.read(&c, out, 3), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(ops.tell(&c), 3u);
  EXPECT_EQ(ops.read(&c, out, 10), 4u) << "only the bytes left";
  EXPECT_EQ(std::string(out, 4), "defg");
  EXPECT_EQ(ops.read(&c, out, 1), 0u);
  EXPECT_EQ(ops.seek(&c, 100), 7u) << "limited to the range size";
  EXPECT_EQ(ops.seek(&c, 5), 5u);
  // From position 5 two bytes remain, so X and Y are stored, Z is dropped and the position becomes
  // 7.
  EXPECT_EQ(ops.write(&c, "XYZ", 3), 2u);
  EXPECT_STREQ(data, "abcdeXY");
  EXPECT_EQ(ops.tell(&c), 7u);
  EXPECT_TRUE(ops.ready(&c));
}

}  // namespace

#include "al_stream.h"
#include "qortest.h"

namespace {

TEST(StreamDescriptor, DescriptorOrZero) {
  EXPECT_EQ(stream_descriptor(nullptr), 0);
  char buf[16];
  STREAM* mem = smemopen(buf, sizeof buf, "w");
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(stream_descriptor(mem), 0);
  sclose(mem);
  qortest::TempDir dir;
  std::string path = (dir.path() / "f.txt").string();
  STREAM* file = sopen(path.c_str(), "w", 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(stream_descriptor(file), sfileno(file));
  // A real file must lie above 0, because 0 is the answer for a stream without a descriptor.
  EXPECT_GT(stream_descriptor(file), 0);
  EXPECT_EQ(sclose(file), 0);
}

}  // namespace
