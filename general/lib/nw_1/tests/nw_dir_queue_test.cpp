// The in-process driver channel's byte queue against a model (a plain
// byte string): random puts, appends, takes and announced pending bytes,
// with the queue's own positions checked after each step; and the named
// pipe's name and the started server's arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "al_log.h"
#include "ipc_dir.h"
#include "ipc_pipe.h"

namespace {

// Drives the queue through its put, append, take and announce calls and compares what comes out
// with strings kept by the tests. Announced bytes are not in the queue yet: read_pending hands
// them out of g_pending by position when the queue asks, and records the largest request. The
// fixture empties the queue, clears its error mark and resets the reader's globals before each
// test, because this state is shared by the whole process. Log texts are collected in g_reports
// through the message hook. The last two tests check pure text building and need no queue.
std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

// The announced pending bytes: a text handed out from a position on.
std::string g_pending;
long g_largest_request = 0;
bool g_reader_fails = false;
// Returns -1 on demand, 0 at or past the end, otherwise the bytes copied. With 5000 bytes,
// position 4900 and size 1024 it gives 100. The end check comes before the copy because
// string::copy throws for a position beyond the end.
long read_pending(long long position, void* buffer, long size) {
  if (g_reader_fails) return -1;
  g_largest_request = std::max(g_largest_request, size);
  long n = static_cast<long>(
      std::min<long long>(size, static_cast<long long>(g_pending.size()) - position));
  if (n <= 0) return 0;
  g_pending.copy(static_cast<char*>(buffer), static_cast<std::size_t>(n),
                 static_cast<std::size_t>(position));
  return n;
}

class DirQueue : public testing::Test {
 protected:
  void SetUp() override {
    ipc_dir_queue_free();
    ipc_dir_clear_error();
    g_pending.clear();
    g_largest_request = 0;
    g_reader_fails = false;
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    ipc_dir_queue_free();
  }
  // Makes a repeatable pattern in which neighbouring bytes differ, so lost or shifted bytes show
  // up. Seed 1 starts 1, 132, 7, the last from 263 & 0xFF; the pattern repeats after 256 bytes.
  static std::string bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    return s;
  }
  // Takes up to size bytes and cuts the string to what arrived. dir_fd_write is the taking side:
  // it fills the given buffer. A negative result is recorded as a failure and becomes an empty
  // string, as resize needs a size of at least 0.
  static std::string take(long size) {
    std::string out(static_cast<std::size_t>(size), '\0');
    long n = dir_fd_write(out.data(), size);
    EXPECT_GE(n, 0);
    out.resize(static_cast<std::size_t>(std::max(n, 0L)));
    return out;
  }
};

TEST_F(DirQueue, ModelOfRandomOperations) {
  // The fixed seed makes a failing step number repeatable.
  std::mt19937 random(38);
  std::string model;           // bytes a take must hand out, in order
  long long pending_left = 0;  // of them, the announced ones at the end
  for (int step = 0; step < 4000; ++step) {
    int what = static_cast<int>(random() % 10);
    // About one step in three may move up to 8999 bytes, the others at most 299, so both large
    // moves and small leftovers occur. Size 0 is drawn too.
    long size = static_cast<long>(random() % 3) == 0 ? static_cast<long>(random() % 9000)
                                                     : static_cast<long>(random() % 300);
    if (what < 3) {
      std::string data = bytes(static_cast<std::size_t>(size), static_cast<unsigned>(step));
      ASSERT_EQ(ipc_dir_put(data.data(), size), size);
      model += data;
      // A put first moves the announced bytes into the queue, so none are outstanding afterwards
      // and the new data rightly stands last in the model.
      pending_left = 0;
    } else if (what < 5 && pending_left == 0) {
      std::string data = bytes(static_cast<std::size_t>(size), static_cast<unsigned>(step) + 7);
      ASSERT_EQ(ipc_dir_append(data.data(), size), size);
      model += data;
    } else if (what == 5 && pending_left == 0) {
      // The skip ranges from 0 to size inclusive; a skip of the full size announces bytes of which
      // none remain to be read.
      long long skip = size > 0 ? static_cast<long long>(random() % (size + 1)) : 0;
      g_pending = bytes(static_cast<std::size_t>(size), static_cast<unsigned>(step) + 3);
      ipc_dir_announce_pending(size, skip, read_pending);
      model += g_pending.substr(static_cast<std::size_t>(skip));
      pending_left = size - skip;
    } else {
      // Appends and announcements drawn while announced bytes are outstanding also end up here, so
      // a pending stretch is mostly consumed by takes.
      std::string got = take(size);
      std::size_t expect = std::min(model.size(), static_cast<std::size_t>(size));
      ASSERT_EQ(got, model.substr(0, expect)) << "step " << step;
      model.erase(0, expect);
      // The announced bytes are the last to go. With 100 queued and 50 announced, a take of 120
      // leaves 30 in the model, all of them announced, and the minimum of 50 and 30 says so.
      pending_left = std::min<long long>(pending_left, static_cast<long long>(model.size()));
    }
    DirQueueState s = ipc_dir_queue_state();
    // Bytes in the queue plus announced bytes not yet read must equal the model after every step.
    ASSERT_EQ(s.queued + (s.pending - s.position), static_cast<long long>(model.size()))
        << "step " << step;
    ASSERT_LE(g_largest_request, 9000);
    if (model.empty()) {
      // An emptied queue starts again at chunk 0, offset 0 for both reading and writing.
      EXPECT_EQ(s.read_chunk + s.read_offset + s.write_chunk + s.write_offset, 0);
    }
  }
  EXPECT_FALSE(ipc_dir_error());
}

TEST_F(DirQueue, TakingEverythingEmptiesToPositionZero) {
  std::string data = bytes(2 * kDirChunkSize + 100, 1);
  ASSERT_EQ(ipc_dir_put(data.data(), static_cast<long>(data.size())),
            static_cast<long>(data.size()));
  // Taking one chunk and 5 bytes leaves the reader at chunk 1, offset 5, while the writer stands
  // at chunk 2, offset 100. The second take below fetches the remaining chunk and 95 bytes.
  EXPECT_EQ(take(kDirChunkSize + 5), data.substr(0, kDirChunkSize + 5));
  DirQueueState s = ipc_dir_queue_state();
  EXPECT_EQ(s.read_chunk, 1);
  EXPECT_EQ(s.read_offset, 5);
  EXPECT_EQ(s.write_chunk, 2);
  EXPECT_EQ(s.write_offset, 100);
  EXPECT_EQ(take(static_cast<long>(data.size()) - kDirChunkSize - 5),
            data.substr(kDirChunkSize + 5));
  s = ipc_dir_queue_state();
  EXPECT_EQ(s.chunks, 3);  // the chunks stay for the next bytes
  EXPECT_EQ(s.read_chunk + s.read_offset + s.write_chunk + s.write_offset, 0);
  EXPECT_EQ(s.queued, 0);
  EXPECT_EQ(take(10), "");
}

TEST_F(DirQueue, ChunkArrayGrowsBy256) {
  std::string data = bytes(kDirChunkSize, 2);
  for (long i = 0; i < kDirChunkGrowth + 1; ++i)
    ASSERT_EQ(ipc_dir_append(data.data(), kDirChunkSize), kDirChunkSize);
  DirQueueState s = ipc_dir_queue_state();
  // Filling the last chunk exactly does not create an empty one ahead. The one chunk beyond the
  // first growth step is what doubles the capacity.
  EXPECT_EQ(s.chunks, kDirChunkGrowth + 1);
  EXPECT_EQ(s.capacity, 2 * kDirChunkGrowth);
  EXPECT_EQ(s.queued, (kDirChunkGrowth + 1) * kDirChunkSize);
}

TEST_F(DirQueue, PendingBytesArePulledInPieces) {
  g_pending = bytes(5000, 3);
  ipc_dir_announce_pending(5000, 1000, read_pending);
  // A take hands them out directly, a put moves them into the queue first,
  // at most 1024 bytes a read.
  EXPECT_EQ(take(10), g_pending.substr(1000, 10));
  ASSERT_EQ(ipc_dir_put("tail", 4), 4);
  // After the take, 3990 announced bytes remain. The put pulls them in pieces, so at least four
  // reads are needed and the largest request is one full piece.
  EXPECT_EQ(g_largest_request, kDirPendingPiece);
  EXPECT_EQ(ipc_dir_queue_state().pending, 0);
  // Asking for more than there is returns what is there: 3990 announced bytes followed by the 4 of
  // the put.
  EXPECT_EQ(take(100000), g_pending.substr(1010) + "tail");
}

TEST_F(DirQueue, FailuresMarkTheQueue) {
  g_pending = "abc";
  g_reader_fails = true;
  ipc_dir_announce_pending(3, 0, read_pending);
  // The put fails because the announced bytes must be moved in ahead of its own, and their reader
  // gives -1.
  EXPECT_EQ(ipc_dir_put("x", 1), -1);
  EXPECT_TRUE(ipc_dir_error());
  ipc_dir_clear_error();
  EXPECT_FALSE(ipc_dir_error());
  // More than the largest take may see: refused and reported.
  ipc_dir_announce_pending(kDirMaxInput + 1, 0, read_pending);
  char buffer[8];
  EXPECT_EQ(dir_fd_write(buffer, sizeof buffer), -1);
  EXPECT_TRUE(ipc_dir_error());
  // One report in total: the reader's failure above set the error mark without logging anything.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find("Input size 2147483648 exceeds max allowed input size of "
                              "2147483647 bytes."),
            std::string::npos)
      << g_reports[0];
  // Negative sizes and a reader that claims more than it was asked for.
  EXPECT_EQ(ipc_dir_put("x", -1), -1);
  EXPECT_EQ(ipc_dir_append("x", -1), -1);
  ipc_dir_announce_pending(0, 0, nullptr);
  // A negative take is answered with 0, whereas a negative put or append is an error.
  EXPECT_EQ(dir_fd_write(buffer, -5), 0);
}

long claims_too_much(long long, void*, long size) { return size + 1; }

TEST_F(DirQueue, ReaderClaimingTooMuchIsNotTrusted) {
  ipc_dir_announce_pending(100, 0, claims_too_much);
  char buffer[10];
  // Passing on a count of 11 for a 10-byte buffer would send the caller past its end, so the take
  // yields nothing and sets the error mark.
  EXPECT_EQ(dir_fd_write(buffer, sizeof buffer), 0);
  EXPECT_TRUE(ipc_dir_error());
}

TEST(PipeName, CounterAndProcessInHex) {
  // The process number is written in lower-case hex and the counter in decimal with at least three
  // digits: 5 becomes 005, while 1234 stays whole.
  EXPECT_EQ(ipc_pipe_name(0x1A2B, 5), "\\\\.\\pipe\\TolmX1a2b.005");
  EXPECT_EQ(ipc_pipe_name(0xFFFFFFFFul, 1234), "\\\\.\\pipe\\TolmXffffffff.1234");
  int first = ipc_pipe_next_counter();
  // Just the step of one is checked, since the start value depends on earlier calls in this
  // process.
  EXPECT_EQ(ipc_pipe_next_counter(), first + 1);
}

TEST(PipeArguments, DescriptionThenNumbersThenCallerArguments) {
  const char* extra[] = {"one", "two words"};
  std::vector<std::string> args = ipc_pipe_arguments("srv", "anna", 4242, "id", 0x41, 7, 2, extra);
  // The flags 0x41 appear in decimal as 65, and the caller's arguments begin at index 5. An empty
  // id drops the angle brackets from the description, as the last check shows.
  std::vector<std::string> expect = {
      "srv+(anna:4242/PIPE<id>)", "4242", "65", "7", "0", "one", "two words"};
  EXPECT_EQ(args, expect);
  EXPECT_EQ(ipc_pipe_arguments("srv", "anna", 1, "", 0x40, 1, 0, nullptr)[0], "srv+(anna:1/PIPE)");
}

}  // namespace
