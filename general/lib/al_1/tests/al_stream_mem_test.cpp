// Memory streams over caller buffers and owned, growing buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "al_stream_int.h"

namespace {

std::string contents(STREAM* s) {
  char* start = nullptr;
  long len = -1;
  if (smem_buffer(s, &start, &len) != 0) return "<none>";
  return std::string(start ? start : "", static_cast<size_t>(len));
}

TEST(MemStream, CallerBufferRefusesTheEleventhByte) {
  char buf[10];
  STREAM* s = smemopen(buf, sizeof buf, "w");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(smem_is_fixed(s));
  EXPECT_EQ(smem_set_step(s, 16), -1);
  EXPECT_EQ(swrite("0123456789", 10, s), 10);
  EXPECT_EQ(swrite("A", 1, s), -1);
  EXPECT_EQ(sputc('B', s), -1);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // Back inside: a write that would pass the limit is cut, and a cut write
  // is a failed write.
  EXPECT_EQ(sseek(s, 8, 0), 8);
  EXPECT_EQ(swrite("xyz", 3, s), -1);
  EXPECT_EQ(std::string(buf, 10), "01234567xy");
  // A position past the limit is accepted; the next write fails.
  EXPECT_EQ(sseek(s, 20, 0), 20);
  EXPECT_EQ(swrite("q", 1, s), -1);
  EXPECT_EQ(sclose(s), 0);
}

TEST(MemStream, ReadsWhatTheCallerBufferHolds) {
  char text[] = "line one\r\nline two";
  STREAM* s = smemopen(text, static_cast<long>(std::strlen(text)), "r");
  char line[32];
  EXPECT_STREQ(sgets_crlf(line, sizeof line, s), "line one");
  EXPECT_STREQ(sgets_raw(line, sizeof line, s), "line two");
  EXPECT_EQ(sgets_raw(line, sizeof line, s), nullptr);
  EXPECT_EQ(sseek(s, -3, 2), static_cast<long>(std::strlen(text)) - 3);
  EXPECT_EQ(sgetc(s), 't');
  EXPECT_EQ(sseek(s, -1, 0), -1);
  EXPECT_EQ(sseek(s, 100, 0), -1);  // past the limit needs a writable stream
  EXPECT_EQ(swrite("x", 1, s), -1);
  EXPECT_EQ(sfileno(s), -1);
  EXPECT_EQ(stream_fstat(s, nullptr), -1);
  EXPECT_EQ(sclose(s), 0);
}

// The end of a read-only buffer is a position like any other, reached
// from every origin before anything was read into the stream's buffer.
TEST(MemStream, ReadOnlyBufferSeeksToItsEnd) {
  char text[] = "0123456789";
  const long n = 10;
  for (int whence : {0, 1, 2}) {
    STREAM* s = smemopen(text, n, "r");
    EXPECT_EQ(sseek(s, whence == 2 ? 0 : n, whence), n) << whence;
    EXPECT_EQ(sgetc(s), -1);
    EXPECT_EQ(sseek(s, n + 1, 0), -1);
    EXPECT_EQ(sseek(s, 4, 0), 4);
    EXPECT_EQ(sgetc(s), '4');
    EXPECT_EQ(sclose(s), 0);
  }
}

TEST(MemStream, OwnedBufferGrowth) {
  struct Case {
    long initial, step;
    long writes[3];  // sizes written one after the other
    long capacity;   // expected capacity after them
  };
  // Without a step: initial size, then doubling, then (n / 4096 + 1) * 4096
  // when doubling is not enough. With a step: n rounded past the step.
  const Case cases[] = {
      {0, 0, {100, 0, 0}, 4096},       {0, 0, {4096, 1, 0}, 8192},
      {0, 0, {5000, 0, 0}, 8192},      {0, 0, {4096, 9000, 0}, 16384},
      {0, 0, {4096, 20000, 0}, 24576}, {100, 0, {50, 60, 0}, 200},
      {100, 64, {50, 60, 0}, 128},     {100, 64, {300, 0, 0}, 320},
      {0, 1000, {4096, 904, 0}, 6000},
  };
  for (const Case& c : cases) {
    STREAM* s = smemcreate("w+", c.initial, c.step);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(smem_is_fixed(s));
    std::string want;
    for (long n : c.writes) {
      if (n == 0) continue;
      std::string piece(static_cast<size_t>(n), static_cast<char>('a' + want.size() % 26));
      ASSERT_EQ(swrite(piece.data(), n, s), n);
      want += piece;
    }
    EXPECT_EQ(contents(s), want);
    EXPECT_EQ(stream_mem_capacity(s), c.capacity)
        << c.initial << "/" << c.step << "/" << c.writes[0];
    EXPECT_EQ(sclose(s), 0);
  }
}

TEST(MemStream, SeekGrowsAndReadsBack) {
  STREAM* s = smemcreate("w+", 16, 0);
  EXPECT_EQ(sseek(s, 0, 0), 0);  // no buffer yet
  EXPECT_EQ(sputs("hello", s), 5);
  EXPECT_EQ(sseek(s, 100, 0), 100);  // grows to it
  EXPECT_EQ(sputc('!', s), '!');
  EXPECT_EQ(sseek(s, 0, 0), 0);
  char buf[8] = {};
  EXPECT_EQ(sread(buf, 5, s), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(sseek(s, 0, 2), 101);
  EXPECT_EQ(contents(s).size(), 101u);
  EXPECT_EQ(sseek(s, 0, 3), -1);
  EXPECT_EQ(sclose(s), 0);
}

TEST(MemStream, GapAfterSeekPastTheEndReadsAsZeros) {
  // A buffer freed with other bytes in it is what the next stream gets.
  STREAM* old = smemcreate("w+", 4096, 0);
  std::string fill(4000, 'x');
  ASSERT_EQ(swrite(fill.data(), 4000, old), 4000);
  EXPECT_EQ(sclose(old), 0);
  struct Case {
    long initial, target;  // the seek past the end grows the buffer or not
  };
  const Case cases[] = {{4096, 10}, {16, 100}, {4096, 5000}};
  for (const Case& c : cases) {
    STREAM* s = smemcreate("w+", c.initial, 0);
    ASSERT_EQ(sputs("ab", s), 2);
    EXPECT_EQ(sseek(s, c.target, 0), c.target);
    EXPECT_EQ(sputc('!', s), '!');
    std::string want = "ab" + std::string(static_cast<size_t>(c.target - 2), '\0') + "!";
    EXPECT_TRUE(contents(s) == want) << c.initial << "/" << c.target;
    EXPECT_EQ(sclose(s), 0);
  }
}

TEST(MemStream, PositionsFarOutAreRefused) {
  // A target no buffer can reach fails; the stream stays usable.
  for (long step : {0L, 1000L}) {
    STREAM* s = smemcreate("w+", 16, step);
    ASSERT_EQ(sputs("ab", s), 2);
    EXPECT_EQ(sseek(s, LONG_MAX - 10, 0), -1) << step;
    EXPECT_EQ(sseek(s, LONG_MAX, 1), -1) << step;
    EXPECT_EQ(sseek(s, 1, 0), 1);
    EXPECT_EQ(sputc('B', s), 'B');
    EXPECT_EQ(contents(s), "aB");
    EXPECT_EQ(sclose(s), 0);
  }
}

TEST(MemStream, BufferQueriesRefuseOtherStreams) {
  STREAM* s = screate(
      0, "r", 0, -1, [](std::intptr_t, void*, long) -> long { return 0; }, nullptr, nullptr,
      nullptr, nullptr);
  char* start;
  long len;
  EXPECT_EQ(smem_buffer(s, &start, &len), -1);
  EXPECT_FALSE(smem_is_fixed(s));
  EXPECT_EQ(smem_set_step(s, 10), -1);
  EXPECT_EQ(sclose(s), 0);
}

}  // namespace
