// The transport's ring buffers: byte order through wrap and growth, short
// pieces on both sides, the memory sources and sinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_ringbuf.h"

namespace {

// A source of text that may deliver fewer bytes than asked on call SHORT_AT.
class TextSource : public BufferWriter {
 public:
  explicit TextSource(std::string text, int amount = -2, int shortAt = -1)
      : text_(std::move(text)), amount_(amount), shortAt_(shortAt) {}
  int amount() override { return amount_ == -2 ? static_cast<int>(text_.size()) : amount_; }
  int put(char* buffer, int count) override {
    const int call = calls_++;
    int n = std::min<int>(count, static_cast<int>(text_.size() - at_));
    if (call == shortAt_) n = n / 2;
    text_.copy(buffer, static_cast<std::size_t>(n), at_);
    at_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  int amount_;
  int shortAt_;
  int calls_ = 0;
};

// A sink that keeps what it takes, taking at most LIMIT per call.
class TextSink : public BufferReader {
 public:
  explicit TextSink(int amount = -1, int limit = 1 << 30) : amount_(amount), limit_(limit) {}
  int amount() override { return amount_; }
  int take(const char* bytes, int count) override {
    const int n = std::min(count, limit_);
    got.append(bytes, static_cast<std::size_t>(n));
    return n;
  }
  std::string got;

 private:
  int amount_;
  int limit_;
};

std::string pattern(int n, char first) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

std::string drainAll(QvRingBuffer& rb) {
  TextSink sink;
  rb.drain(sink);
  return sink.got;
}

}  // namespace

// Each row: a capacity and steps (a positive number fills that many bytes,
// a negative one takes that many); the buffer always holds what a plain
// string model holds, in order, whatever wrapped or grew.
TEST(QvRingBuffer, WrapAndGrowthKeepTheByteOrder) {
  struct Case {
    int capacity;
    std::vector<int> steps;
    int capacityAfter;
  } cases[] = {
      {16, {10, -8, 6}, 16},           // the write position reaches the end
      {16, {10, -8, 12}, 16},          // the fill wraps
      {16, {10, -8, 12, 3}, 32},       // growth copies wrapped content in two pieces
      {16, {10, -8, 12, -13, 9}, 16},  // the take wraps
      {16, {16, -16, 40}, 64},         // empty after a full round, grows twice
      {4096, {4000, -3990, 5000, -100, 9000}, 16384},
      {1, {3, -1, 1, 1}, 4},
  };
  for (const Case& c : cases) {
    QvRingBuffer rb(c.capacity);
    std::string model;
    char next = 'a';
    for (int step : c.steps) {
      if (step > 0) {
        std::string more = pattern(step, next);
        next = next == 'a' ? 'A' : 'a';
        TextSource src(more);
        ASSERT_EQ(rb.fill(src), step);
        model += more;
      } else {
        TextSink sink(-step);
        ASSERT_EQ(rb.drain(sink), -step);
        EXPECT_EQ(sink.got, model.substr(0, static_cast<std::size_t>(-step)));
        model.erase(0, static_cast<std::size_t>(-step));
      }
      ASSERT_EQ(rb.length(), static_cast<int>(model.size()));
    }
    EXPECT_EQ(rb.capacity(), c.capacityAfter) << c.capacity;
    EXPECT_EQ(drainAll(rb), model) << c.capacity;
    EXPECT_TRUE(rb.empty());
    EXPECT_EQ(rb.readOffset(), rb.writeOffset());
  }
}

// A reader that takes less than offered at the end of storage stops there;
// the rest stays in order for the next drain.
TEST(QvRingBuffer, PartialTakeAcrossTheEnd) {
  QvRingBuffer rb(8);
  TextSource s1("abcdef");
  rb.fill(s1);
  TextSink skip(4);
  rb.drain(skip);  // read position 4, "ef" held
  TextSource s2("ghij");
  rb.fill(s2);  // "ef" + "gh" to the end, "ij" wrapped
  TextSink slow(-1, 3);
  EXPECT_EQ(rb.drain(slow), 3);  // takes "efg" of the four up to the end
  EXPECT_EQ(slow.got, "efg");
  EXPECT_EQ(rb.length(), 3);
  EXPECT_EQ(drainAll(rb), "hij");
}

// A source that delivers fewer bytes than it offered fails the fill, and
// the buffer keeps what it held.
TEST(QvRingBuffer, ShortPutFailsTheFill) {
  struct Case {
    int shortAt;
    const char* held;
  } cases[] = {{0, "xy"}, {1, "xy"}};
  for (const Case& c : cases) {
    QvRingBuffer rb(8);
    TextSource s0("xyzzy");
    rb.fill(s0);
    TextSink skip(3);
    rb.drain(skip);  // "zy" held at 3..4, write at 5
    // 6 bytes: 3 up to the end, 3 wrapped: two pieces.
    TextSource s("123456", -2, c.shortAt);
    EXPECT_EQ(rb.fill(s), -1) << c.shortAt;
    EXPECT_EQ(rb.length(), 2);
    EXPECT_EQ(drainAll(rb), "zy");
  }
}

// A source of unknown amount fills the free space; an amount beyond the
// limit is refused without growing.
TEST(QvRingBuffer, UnknownAmountAndLimit) {
  QvRingBuffer rb(8);
  TextSource some("abc");
  rb.fill(some);
  TextSource unknown(std::string(20, 'q'), -1);
  EXPECT_EQ(rb.fill(unknown), 5);
  EXPECT_EQ(rb.capacity(), 8);
  TextSource huge("x", QvRingBuffer::kMaxCapacity);
  EXPECT_EQ(rb.fill(huge), -1);
  EXPECT_EQ(rb.capacity(), 8);
  EXPECT_EQ(drainAll(rb), "abcqqqqq");
}

TEST(QvRingBuffer, MemorySourcesAndSinks) {
  char block[5] = {};
  StreamReader r(block, 4);
  EXPECT_EQ(r.amount(), 4);
  EXPECT_EQ(r.take("abcdef", 6), 4);
  EXPECT_EQ(std::string(block), "abcd");
  EXPECT_EQ(r.take("x", 1), -1);  // no space left

  StreamWriter w("hello", 5);
  char out[8] = {};
  EXPECT_EQ(w.put(out, 3), 3);
  EXPECT_EQ(w.amount(), 2);
  EXPECT_EQ(w.put(out + 3, 9), 2);
  EXPECT_EQ(std::string(out), "hello");
  EXPECT_EQ(w.put(out, 1), -1);

  EXPECT_EQ(QvRingBuffer::roundUp(0, 8), 0);
  EXPECT_EQ(QvRingBuffer::roundUp(1, 8), 8);
  EXPECT_EQ(QvRingBuffer::roundUp(4096, 4096), 4096);
  EXPECT_EQ(QvRingBuffer::roundUp(4097, 4096), 8192);
}
