// The "CONTENTS" stream's codec: which streams load, which are read faults
// (with nothing kept), and what a save writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_olecontents.h"

namespace {

// Gives the length field alone, so a case can claim n bytes and then append fewer or more data
// bytes than that.
std::string header(std::uint32_t n) { return tsContentsBytes(nullptr, n); }

TEST(TsOleContentsTest, LoadAcceptsWholeStreamsAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t claimed;  // kTsContentsSizeUnknown - 1: the bytes' own size
    bool ok;
    std::string data;
  };
  const std::uint64_t own = kTsContentsSizeUnknown - 1;
  const std::vector<Case> cases = {
      {"length 5 and 5 bytes", header(5) + "abcde", own, true, "abcde"},
      {"length 5 and 3 bytes", header(5) + "abc", own, false, ""},
      {"length 0", header(0), own, true, ""},
      {"bytes behind the data are left", header(2) + "xyz", own, true, "xy"},
      {"length 2^32-1", header(0xFFFFFFFFu) + "abc", own, false, ""},
      {"short header", std::string("\x05\x00", 2), own, false, ""},
      {"empty stream", "", own, false, ""},
      {"a size overstated: short data found by reading", header(5) + "abc", 1000, false, ""},
      {"size unknown, whole", header(3) + "abc", kTsContentsSizeUnknown, true, "abc"},
      {"size unknown, short", header(9) + "abc", kTsContentsSizeUnknown, false, ""},
  };
  for (const Case& c : cases) {
    TsMemoryContents source(c.bytes, c.claimed);
    // Starts out filled so that a refused stream has to empty the vector; a read that merely left
    // it alone would still show "old".
    std::vector<unsigned char> data = {'o', 'l', 'd'};
    const TsContentsResult r = tsReadContents(source, &data);
    EXPECT_EQ(r == TsContentsResult::kOk, c.ok) << c.what;
    EXPECT_EQ(std::string(data.begin(), data.end()), c.data) << c.what;
  }
}

struct Sink : TsContentsSink {
  std::string bytes;
  std::size_t room = std::string::npos;
  bool write(const void* b, std::size_t n) override {
    // room counts the bytes taken over all writes, and take never exceeds what is left, so the
    // subtraction cannot wrap. With room 3, a write of 4 bytes keeps 3 and answers false.
    const std::size_t take = std::min(n, room - bytes.size());
    bytes.append(static_cast<const char*>(b), take);
    return take == n;
  }
};

TEST(TsOleContentsTest, SaveWritesTheLengthAndTheDataAndReportsShortWrites) {
  Sink none;
  EXPECT_TRUE(tsWriteContents(none, nullptr, 0));
  // Null data with length 0 is a valid save: only the four zero bytes of the length are written.
  EXPECT_EQ(none.bytes, std::string(4, '\0'));
  Sink some;
  EXPECT_TRUE(tsWriteContents(some, "hello", 5));
  EXPECT_EQ(some.bytes, header(5) + "hello");
  TsMemoryContents back(some.bytes);
  std::vector<unsigned char> data;
  ASSERT_EQ(tsReadContents(back, &data), TsContentsResult::kOk);
  EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
  // The whole stream is 4 + 5 = 9 bytes. Room 0 takes nothing, 3 stops inside the length, and 6
  // stops after two of the five data bytes.
  for (std::size_t room : {0u, 3u, 6u}) {
    Sink full;
    full.room = room;
    EXPECT_FALSE(tsWriteContents(full, "hello", 5)) << room;
  }
}

}  // namespace
