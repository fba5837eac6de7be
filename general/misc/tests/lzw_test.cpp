// The ".Z" codec in memory: round trips at every width and mode, the
// bit layout of small streams, damaged and hostile input, failing sources
// and sinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lzw_io.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes text_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* words[] = {"the ",   "archive ", "of ",    "compressed ", "files ",
                                "holds ", "a ",       "tree\n", "with ",       "names "};
  Bytes out;
  while (out.size() < n) {
    const char* w = words[rng() % 10];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// Every byte pair distinct: each byte after the first writes one code, so
// N bytes write N - 1 codes before the last one.
Bytes distinct_pairs(size_t n) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>((i + i / 256) % 256));
  return out;
}

// Each round adds 40000 bytes of text, 15000 random ones and a run of 5000, so 300000 bytes take
// five rounds. The seed grows by two a round, which changes the text, the noise and the run's byte
// (3 in the first round).
Bytes mixed_bytes(size_t n) {
  Bytes out;
  unsigned seed = 1;
  while (out.size() < n) {
    Bytes t = text_bytes(40000, seed++);
    out.insert(out.end(), t.begin(), t.end());
    Bytes r = random_bytes(15000, seed++);
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), 5000, static_cast<unsigned char>(seed));
  }
  out.resize(n);
  return out;
}

// Runs 12 inputs at 8 widths in 2 modes. "kwkwk" is the case where the expander meets a code it
// has not completed yet: five 'a' are coded as "a", "aa", "aa", and the first "aa" is the very
// entry being made, to be built from the previous string and its first byte.
TEST(LzwTest, RoundTripsAtEveryWidthAndMode) {
  const std::vector<std::pair<const char*, Bytes>> inputs = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"two bytes", {'x', 'x'}},
      {"kwkwk", Bytes(5, 'a')},
      {"257 codes", distinct_pairs(257)},
      {"258 codes", distinct_pairs(258)},
      {"511 codes", distinct_pairs(512)},
      {"513 codes", distinct_pairs(514)},
      {"text", text_bytes(200000, 7)},
      {"random", random_bytes(60000, 3)},
      {"mixed", mixed_bytes(300000)},
      {"run", Bytes(100000, 0)},
  };
  for (const auto& [name, data] : inputs) {
    for (int bits = 9; bits <= 16; ++bits) {
      for (bool block : {true, false}) {
        SCOPED_TRACE(testing::Message() << name << " bits " << bits << " block " << block);
        Bytes z, back;
        ASSERT_EQ(mem_compress(data, bits, block, &z), LZW_OK);
        // An assertion, not an expectation, because the next lines index the three header bytes;
        // empty input must give them too.
        ASSERT_GE(z.size(), 3u);
        EXPECT_EQ(z[0], 0x1F);
        EXPECT_EQ(z[1], 0x9D);
        // The low bits hold the width and 0x80 the block mode: 16 bits with block mode is 0x90, 12
        // bits without it 0x0C.
        EXPECT_EQ(z[2], bits | (block ? 0x80 : 0));
        ASSERT_EQ(mem_expand(z, &back), LZW_OK);
        EXPECT_TRUE(back == data);
      }
    }
  }
}

TEST(LzwTest, SmallStreamsBitByBit) {
  struct Row {
    Bytes in;
    bool block;
    Bytes z;
  };
  // Codes start 9 bits wide although 16 are allowed. For "aaa" in block mode, 0x61 fills bits 0 to
  // 8 and 257 (0x101) starts at bit 9: 0x61 + (0x101 << 9) = 0x20261, stored low byte first as 61
  // 02 02. With 256 instead the sum is 0x20061, so 61 00 02.
  const Row rows[] = {
      {{}, true, {0x1F, 0x9D, 0x90}},
      {{'a'}, true, {0x1F, 0x9D, 0x90, 0x61, 0x00}},
      // "aaa": 'a', then the new string "aa" as code 257 (block mode) ...
      {{'a', 'a', 'a'}, true, {0x1F, 0x9D, 0x90, 0x61, 0x02, 0x02}},
      // ... or 256 without block mode.
      {{'a', 'a', 'a'}, false, {0x1F, 0x9D, 0x10, 0x61, 0x00, 0x02}},
  };
  for (const Row& row : rows) {
    Bytes z;
    ASSERT_EQ(mem_compress(row.in, 16, row.block, &z), LZW_OK);
    EXPECT_EQ(z, row.z);
  }
}

TEST(LzwTest, WidthIsClamped) {
  EXPECT_EQ(lzw_clamp_bits(7), 9);
  EXPECT_EQ(lzw_clamp_bits(-3), 9);
  EXPECT_EQ(lzw_clamp_bits(12), 12);
  EXPECT_EQ(lzw_clamp_bits(20), 16);
}

TEST(LzwTest, LongStringsLeaveTheOutputBuffer) {
  // A run of zeros makes strings one byte longer each time; past 8192
  // bytes a string no longer fits the output buffer.
  size_t n = 8300 * 8301 / 2 + 10;
  Bytes data(n, 0);
  Bytes z, back;
  // Strings of 1, 2, 3 ... 8300 bytes add up to 8300 * 8301 / 2 = 34449150 bytes. At 16 bits the
  // table has room for these entries; a narrow width would fill it before the strings grew past
  // 8192 bytes.
  ASSERT_EQ(mem_compress(data, 16, false, &z), LZW_OK);
  ASSERT_EQ(mem_expand(z, &back), LZW_OK);
  EXPECT_TRUE(back == data);
}

TEST(LzwTest, DamagedInput) {
  Bytes good;
  ASSERT_EQ(mem_compress(text_bytes(30000, 2), 16, true, &good), LZW_OK);
  struct Row {
    const char* what;
    Bytes z;
    int result;
  };
  // The third byte's low five bits are the width: 0x91 asks for 17 and 0x9F for 31. The first code
  // is the 9 bits after the header, so 2C 01 reads as 0x12C = 300. In 41 FE FF the second code is
  // 511, while the next free one is 257.
  const std::vector<Row> rows = {
      {"empty", {}, LZW_NOT_COMPRESSED},
      {"two bytes", {0x1F, 0x9D}, LZW_NOT_COMPRESSED},
      {"bad magic", {0x1F, 0x8B, 0x08, 0x00}, LZW_NOT_COMPRESSED},
      {"17 bits", {0x1F, 0x9D, 0x91, 0x61, 0x00}, LZW_TOO_MANY_BITS},
      {"31 bits", {0x1F, 0x9D, 0x9F}, LZW_TOO_MANY_BITS},
      {"first code 256", {0x1F, 0x9D, 0x90, 0x00, 0x01}, LZW_CORRUPT_FIRST},
      {"first code 300", {0x1F, 0x9D, 0x90, 0x2C, 0x01}, LZW_CORRUPT_FIRST},
      {"code above the next free", {0x1F, 0x9D, 0x90, 0x41, 0xFE, 0xFF, 0x00}, LZW_CORRUPT_CODE},
      {"cut in a code", Bytes(good.begin(), good.begin() + 1001), LZW_TRUNCATED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes out;
    EXPECT_EQ(mem_expand(row.z, &out), row.result);
  }
}

TEST(LzwTest, CorruptCodeIsLocated) {
  Bytes out;
  LzwCorruptDetail d{};
  ASSERT_EQ(mem_expand({0x1F, 0x9D, 0x90, 0x41, 0xFE, 0xFF, 0x00}, &out, &d), LZW_CORRUPT_CODE);
  EXPECT_EQ(d.insize, 7);
  // 3 header bytes of 8 bits and one code of 9 bits: 24 + 9 = 33.
  EXPECT_EQ(d.posbits, 33);  // after the header and one 9-bit code
  // Bit 33 lies in byte 4 (FE), so the detail starts at byte 3 (41). Its last entry would be byte
  // 7, past the 7 bytes read, and is therefore 0.
  EXPECT_EQ(d.bytes[0], 0x41);
  EXPECT_EQ(d.bytes[1], 0xFE);
  EXPECT_EQ(d.bytes[4], 0x00);
  // The byte decoded before the damage still reaches the sink.
  EXPECT_EQ(out, Bytes{'A'});
}

TEST(LzwTest, HostileHeadersStayInsideTheTables) {
  // Fewer than 9 bits asked: no entries are made, every code is checked
  // against the first free one.
  for (int bits = 0; bits < 9; ++bits) {
    for (int block : {0, 0x80}) {
      Bytes z = {0x1F, 0x9D, static_cast<unsigned char>(bits | block)};
      Bytes noise = random_bytes(4000, static_cast<unsigned>(bits));
      z.insert(z.end(), noise.begin(), noise.end());
      Bytes out;
      int r = mem_expand(z, &out);
      // Which check stops the noise first depends on its bytes, so any error result is accepted.
      EXPECT_NE(r, LZW_OK);
    }
  }
  // A valid stream expands whatever its header asks for.
  Bytes aaa = {0x1F, 0x9D, 0x85, 0x61, 0x02, 0x02};
  Bytes out;
  // 0x85 asks for 5 bits in block mode, yet the codes are still read 9 bits wide: 0x61, then 257,
  // which is exactly the next free code and so is accepted.
  EXPECT_EQ(mem_expand(aaa, &out), LZW_OK);
  EXPECT_EQ(out, Bytes({'a', 'a', 'a'}));
}

TEST(LzwTest, FailingSourceAndSink) {
  Bytes data = text_bytes(100000, 5);
  Bytes z;
  ASSERT_EQ(mem_compress(data, 16, true, &z), LZW_OK);
  for (bool expand : {false, true}) {
    SCOPED_TRACE(expand ? "expand" : "compress");
    const Bytes& in = expand ? z : data;
    {
      MemSource src{in.data(), in.size()};
      // Even if one read takes the whole input, the next one fails instead of reporting the end,
      // because the source tests fail_after first.
      src.fail_after = static_cast<long>(in.size() / 2);
      MemSink sink;
      MemPair pair{&src, &sink};
      LzwIo io{&pair, mem_read, mem_write};
      int r = expand ? lzw_expand(&io, nullptr, nullptr) : lzw_compress(&io, 16, true, nullptr);
      EXPECT_EQ(r, LZW_READ_ERROR);
    }
    {
      MemSource src{in.data(), in.size()};
      MemSink sink;
      // Half of the full output size, so the complete output can never fit and some write must be
      // refused.
      sink.limit = (expand ? data.size() : z.size()) / 2;
      MemPair pair{&src, &sink};
      LzwIo io{&pair, mem_read, mem_write};
      int r = expand ? lzw_expand(&io, nullptr, nullptr) : lzw_compress(&io, 16, true, nullptr);
      EXPECT_EQ(r, LZW_WRITE_ERROR);
    }
  }
}

TEST(LzwTest, ShortReadsGiveTheSameBytes) {
  Bytes data = mixed_bytes(200000);
  Bytes whole;
  ASSERT_EQ(mem_compress(data, 16, true, &whole), LZW_OK);
  MemSource src{data.data(), data.size()};
  // A short read is not the end of the data, only 0 is: a codec that stopped at the first short
  // block would lose all after byte 777.
  src.chunk = 777;
  MemSink sink;
  MemPair pair{&src, &sink};
  LzwIo io{&pair, mem_read, mem_write};
  LzwStats stats{};
  ASSERT_EQ(lzw_compress(&io, 16, true, &stats), LZW_OK);
  EXPECT_TRUE(sink.out == whole);
  EXPECT_EQ(stats.bytes_in, data.size());
  EXPECT_EQ(stats.bytes_out, whole.size());

  MemSource zsrc{whole.data(), whole.size()};
  // The first read brings the header and just two bytes of codes; later codes are split between
  // reads, so bits left over must be carried across.
  zsrc.chunk = 5;
  MemSink back;
  MemPair zpair{&zsrc, &back};
  LzwIo zio{&zpair, mem_read, mem_write};
  ASSERT_EQ(lzw_expand(&zio, &stats, nullptr), LZW_OK);
  EXPECT_TRUE(back.out == data);
  // The same stats record now holds the expander's values; the width comes from the header written
  // above.
  EXPECT_EQ(stats.header_bits, 16);
}

}  // namespace
