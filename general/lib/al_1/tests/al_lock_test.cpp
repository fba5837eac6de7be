// Record locks: the merging of requests into the held ranges, with the
// platform calls recorded by a fake backend, and real locks between two
// processes.
#include <gmock/gmock.h>

#include <cerrno>
#include <string>
#include <vector>

#include "al_lock.h"
#include "log_test_util.h"
#include "qortest.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The fake backend: records "L start+length" and "U start+length", fails
// the calls whose numbers (from 1) are in fail_calls with a lock violation.
struct Fake {
  // Lock and unlock attempts share this one list, so a call's number is its position here and a
  // refused attempt is listed like any other.
  std::vector<std::string> calls;
  std::vector<int> fail_calls;
  // The fake handle of a descriptor is fd plus this offset, so fd 3 has handle 103. Changing the
  // offset between two calls looks like the descriptor now standing for another file handle.
  std::intptr_t handle_offset = 100;
  int closed = -1;
};
Fake g_fake;

// The number of the current call is the length of the list, so the call must be pushed before this
// is asked. Asked first, every number in fail_calls would be off by one.
bool fail_this() {
  int n = static_cast<int>(g_fake.calls.size());
  for (int f : g_fake.fail_calls)
    if (f == n) return true;
  return false;
}

// Lambdas without captures convert to the plain function pointers of the table, which is why they
// reach their state through g_fake. Descriptor 9 yields handle 0 to stand for a missing handle.
// The fixed position 50 and end 1000 feed the whence cases: 50 + 10 gives start 60, and 1000 - 10
// gives start 990.
const AlLockBackend kFake = {
    [](int fd) -> std::intptr_t { return fd == 9 ? 0 : fd + g_fake.handle_offset; },
    [](std::intptr_t, std::uint64_t s, std::uint64_t l, bool, unsigned long* e, bool* v) {
      g_fake.calls.push_back("L" + std::to_string(s) + "+" + std::to_string(l));
      if (!fail_this()) return 0;
      *e = 33;
      *v = true;
      return -1;
    },
    [](std::intptr_t, std::uint64_t s, std::uint64_t l, unsigned long* e) {
      g_fake.calls.push_back("U" + std::to_string(s) + "+" + std::to_string(l));
      if (!fail_this()) return 0;
      *e = 158;
      return -1;
    },
    [](int) -> std::int64_t { return 50; },
    [](int) -> std::int64_t { return 1000; },
    [](int fd) {
      g_fake.closed = fd;
      return 0;
    },
};

// A len of 0 reaches to the end however far the file grows, and a negative len covers the bytes
// before start: start 100 with len -30 becomes 70+30.
struct Req {
  short type, whence;
  std::int32_t start, len;
};

// One request and everything it should leave behind. The numbers in fail_calls count from the
// start of this step, not of the case, and an expected list includes the failing call and the
// rollback calls after it.
struct Step {
  Req req;
  std::vector<std::string> calls;   // expected backend calls
  int result;                       // 0 or -1
  std::vector<std::string> ranges;  // "start+length" held afterwards
  std::vector<int> fail_calls = {};
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Reads back the ranges the library holds for fd. The loop stops at 16 as well as at n, so a
// larger count cannot read past the arrays.
std::vector<std::string> ranges_of(int fd) {
  std::uint64_t s[16], l[16];
  int n = al_lock_ranges(fd, s, l, 16);
  std::vector<std::string> out;
  for (int i = 0; i < n && i < 16; ++i)
    out.push_back(std::to_string(s[i]) + "+" + std::to_string(l[i]));
  return out;
}

class FakeLockTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    g_fake = Fake{};
    previous_ = al_lock_set_backend(&kFake);
  }
  void TearDown() override {
    // Must come before the old backend is put back: the ranges left on fd 3 were taken through the
    // fake, and closing later would go to the real platform with a descriptor this test never
    // opened.
    al_close(3);
    al_lock_set_backend(previous_);
  }
  const AlLockBackend* previous_ = nullptr;
};

constexpr short U = AL_F_UNLCK, R = AL_F_RDLCK, W = AL_F_WRLCK;

// A held range cannot be shrunk in place, so an unlock releases the whole range and takes the
// remains again: 20+10 out of 0+100 gives U0+100, L0+20, L30+70. A lock over held ranges asks only
// for the gaps and keeps the pieces separate. When a call fails, the earlier ones are undone: with
// 0+10 and 50+10 held, locking 0+100 takes 10+40, fails on 60+40, and releases 10+40 again.
const Case kCases[] = {
    {"unlock_inside_splits",
     {{{W, 0, 0, 100}, {"L0+100"}, 0, {"0+100"}},
      {{U, 0, 20, 10}, {"U0+100", "L0+20", "L30+70"}, 0, {"0+20", "30+70"}}}},
    {"lock_over_held_fills_gaps",
     {{{W, 0, 10, 10}, {"L10+10"}, 0, {"10+10"}},
      {{W, 0, 0, 100}, {"L0+10", "L20+80"}, 0, {"0+10", "10+10", "20+80"}}}},
    {"read_lock_is_write_lock",
     {{{R, 0, 0, 10}, {"L0+10"}, 0, {"0+10"}}, {{W, 0, 0, 10}, {}, 0, {"0+10"}}}},
    {"whence_current_position", {{{W, 1, 10, 5}, {"L60+5"}, 0, {"60+5"}}}},
    {"whence_end_of_file", {{{W, 2, -10, 10}, {"L990+10"}, 0, {"990+10"}}}},
    {"negative_length_covers_before", {{{W, 0, 100, -30}, {"L70+30"}, 0, {"70+30"}}}},
    {"length_zero_to_end",
     {{{W, 0, 5, 0}, {"L5+0"}, 0, {"5+0"}},
      {{U, 0, 10, 10}, {"U5+0", "L5+5", "L20+0"}, 0, {"5+5", "20+0"}}}},
    {"unlock_all_of_to_end",
     {{{W, 0, 0, 0}, {"L0+0"}, 0, {"0+0"}}, {{U, 0, 0, 0}, {"U0+0"}, 0, {}}}},
    {"unlock_not_held_succeeds", {{{U, 0, 0, 10}, {}, 0, {}}}},
    {"unlock_spanning_two_ranges",
     {{{W, 0, 0, 10}, {"L0+10"}, 0, {"0+10"}},
      {{W, 0, 20, 10}, {"L20+10"}, 0, {"0+10", "20+10"}},
      {{U, 0, 5, 20}, {"U0+10", "L0+5", "U20+10", "L25+5"}, 0, {"0+5", "25+5"}}}},
    {"failed_lock_in_merge_rolls_back",
     {{{W, 0, 0, 10}, {"L0+10"}, 0, {"0+10"}},
      {{W, 0, 50, 10}, {"L50+10"}, 0, {"0+10", "50+10"}},
      {{W, 0, 0, 100}, {"L10+40", "L60+40", "U10+40"}, -1, {"0+10", "50+10"}, {2}}}},
    {"failed_relock_of_unlock_rolls_back",
     {{{W, 0, 0, 100}, {"L0+100"}, 0, {"0+100"}},
      {{U, 0, 20, 10}, {"U0+100", "L0+20", "L0+100"}, -1, {"0+100"}, {2}}}},
    {"failed_second_part_rolls_back_first",
     {{{W, 0, 0, 100}, {"L0+100"}, 0, {"0+100"}},
      {{U, 0, 20, 10}, {"U0+100", "L0+20", "L30+70", "U0+20", "L0+100"}, -1, {"0+100"}, {3}}}},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FakeLockTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps of a case build on each other, since the ranges held on fd 3 carry over from one to
// the next; only the recorded calls start afresh.
TEST_P(FakeLockTest, CallsAndRanges) {
  int step_no = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++step_no));
    g_fake.calls.clear();
    g_fake.fail_calls = step.fail_calls;
    al_flock fl{step.req.type, step.req.whence, step.req.start, step.req.len};
    char text[512] = "";
    errno = 0;
    EXPECT_EQ(WinSetlk(3, &fl, AL_F_SETLK, text, sizeof text), step.result) << text;
    EXPECT_THAT(g_fake.calls, ElementsAreArray(step.calls));
    EXPECT_THAT(ranges_of(3), ElementsAreArray(step.ranges));
    if (step.result != 0) {
      // The platform's lock violation 33 is reported to the caller as errno 13, while the text
      // keeps the original number.
      EXPECT_EQ(errno, 13);
      EXPECT_THAT(text, HasSubstr("LockFileEx failed: error 33 ("));
    }
  }
}

// A separate suite that reuses the setup and teardown without a parameter, so its tests must not
// call GetParam.
class FakeLockErrors : public FakeLockTest {};

TEST_F(FakeLockErrors, FailedRollbackSaysIntegrityLost) {
  al_flock lock{W, 0, 0, 100}, unlock{U, 0, 20, 10};
  char text[512];
  ASSERT_EQ(WinSetlk(3, &lock, AL_F_SETLK, text, sizeof text), 0);
  g_fake.calls.clear();
  g_fake.fail_calls = {2, 3};  // L0+20 fails, and so does taking 0+100 back
  EXPECT_EQ(WinSetlk(3, &unlock, AL_F_SETLK, text, sizeof text), -1);
  EXPECT_THAT(text, HasSubstr("LockFileEx failed: error 33"));
  EXPECT_THAT(text, HasSubstr("; Lock error during rollback on "));
  EXPECT_THAT(text, HasSubstr(" - lock integrity lost"));
}

// The release is the first call, so there is nothing to roll back and the range stays recorded as
// held. Error 158 reaches errno unchanged, unlike 33.
TEST_F(FakeLockErrors, FailedUnlockReportsItsText) {
  al_flock lock{W, 0, 0, 100}, unlock{U, 0, 0, 100};
  char text[512];
  ASSERT_EQ(WinSetlk(3, &lock, AL_F_SETLK, text, sizeof text), 0);
  g_fake.calls.clear();
  g_fake.fail_calls = {1};
  EXPECT_EQ(WinSetlk(3, &unlock, AL_F_SETLK, text, sizeof text), -1);
  EXPECT_EQ(errno, 158);
  EXPECT_THAT(text, HasSubstr("UnlockFile failed: error 158 ("));
  EXPECT_THAT(ranges_of(3), ElementsAreArray({"0+100"}));
}

TEST_F(FakeLockErrors, CommandsAndTypesOutsideTheSupportedSet) {
  al_flock fl{W, 0, 0, 1};
  char text[128];
  errno = 0;
  EXPECT_EQ(al_fcntl_lock(3, AL_F_GETLK, &fl, text, sizeof text), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_STREQ(text, "F_GETLK unimplemented on Windows");
  fl.l_type = 3;
  errno = 0;
  EXPECT_EQ(al_fcntl_lock(3, AL_F_SETLK, &fl, text, sizeof text), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_STREQ(text, "Unsupported for fd 3 action 3");
  // Both requests are refused before any lock or unlock call is made.
  EXPECT_TRUE(g_fake.calls.empty());
}

TEST_F(FakeLockErrors, HandleChangeAndMissingHandle) {
  al_flock fl{W, 0, 0, 1};
  char text[256];
  ASSERT_EQ(al_fcntl_lock(3, AL_F_SETLK, &fl, text, sizeof text), 0);
  // The first lock was taken under handle 103; the same descriptor now gives 203, and the mismatch
  // is refused with EBADF.
  g_fake.handle_offset = 200;
  errno = 0;
  EXPECT_EQ(al_fcntl_lock(3, AL_F_SETLK, &fl, text, sizeof text), -1);
  EXPECT_EQ(errno, EBADF);
  char expected[256];
  // The expected text is built with %p as well, because the way a pointer is printed differs
  // between C libraries.
  std::snprintf(expected, sizeof expected, "WinSetlk(3): File Handle has changed from %p to %p.",
                reinterpret_cast<void*>(103), reinterpret_cast<void*>(203));
  EXPECT_STREQ(text, expected);
  // Later calls on fd 3, the close in TearDown among them, then see the handle the lock was taken
  // with.
  g_fake.handle_offset = 100;

  errno = 0;
  EXPECT_EQ(al_fcntl_lock(9, AL_F_SETLK, &fl, text, sizeof text), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(FakeLockErrors, CloseReleasesEveryRange) {
  al_flock a{W, 0, 0, 10}, b{W, 0, 20, 0};
  char text[128];
  ASSERT_EQ(WinSetlk(3, &a, AL_F_SETLK, text, sizeof text), 0);
  ASSERT_EQ(WinSetlk(3, &b, AL_F_SETLK, text, sizeof text), 0);
  g_fake.calls.clear();
  EXPECT_EQ(al_close(3), 0);
  // Ranges are released one by one from the lowest start, and the range to the end is unlocked
  // with the same length 0 it was locked with.
  EXPECT_THAT(g_fake.calls, ElementsAreArray({"U0+10", "U20+0"}));
  EXPECT_EQ(g_fake.closed, 3);
  EXPECT_TRUE(ranges_of(3).empty());
}

// Two processes: the child holds bytes 0-99 until told to close, then
// closes with al_close while staying alive.
QORTEST_CHILD(lock_holder) {
  std::filesystem::path dir = args.at(0);
  int fd = logtest::open_rw(dir / "data");
  al_flock fl{AL_F_WRLCK, 0, 0, 100};
  char text[256];
  if (al_fcntl_lock(fd, AL_F_SETLK, &fl, text, sizeof text) != 0) return 3;
  // The marker files order the two processes: locked and closed come from the child, close and
  // done from the parent. Each is written only after the step it announces, and the differing
  // return codes tell which step failed.
  logtest::write_file(dir / "locked", "");
  if (!logtest::wait_for_file(dir / "close")) return 4;
  al_close(fd);
  logtest::write_file(dir / "closed", "");
  if (!logtest::wait_for_file(dir / "done")) return 5;
  return 0;
}

TEST(RealLocks, HeldElsewhereRefusedAtOnceAndReleasedByClose) {
  qortest::TempDir dir;
  auto child = qortest::start_child("lock_holder", {dir.path().string()});
  ASSERT_TRUE(logtest::wait_for_file(dir.path() / "locked"));

  int fd = logtest::open_rw(dir.path() / "data");
  ASSERT_GE(fd, 0);
  char text[256] = "";
  al_flock read_lock{AL_F_RDLCK, 0, 10, 10};
  errno = 0;
  EXPECT_EQ(al_fcntl_lock(fd, AL_F_SETLK, &read_lock, text, sizeof text), -1);
  EXPECT_EQ(errno, 13) << text;
  // A refused request must leave no range behind, or a later close would try to release bytes that
  // were never locked.
  EXPECT_EQ(ranges_of(fd).size(), 0u);
  // Bytes outside the child's range are free.
  al_flock beyond{AL_F_WRLCK, 0, 100, 10};
  EXPECT_EQ(al_fcntl_lock(fd, AL_F_SETLK, &beyond, text, sizeof text), 0) << text;

  logtest::write_file(dir.path() / "close", "");
  ASSERT_TRUE(logtest::wait_for_file(dir.path() / "closed"));
  // The very request refused above now succeeds, although the child is still running and waiting
  // for done.
  EXPECT_EQ(al_fcntl_lock(fd, AL_F_SETLK, &read_lock, text, sizeof text), 0) << text;
  // Ranges come back ordered by start, though 100+10 was taken first.
  EXPECT_THAT(ranges_of(fd), ElementsAreArray({"10+10", "100+10"}));
  // Has to precede the wait, as the child does not finish normally until it sees this file.
  logtest::write_file(dir.path() / "done", "");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(al_close(fd), 0);
}

// 0 when bytes START to START+LEN of the file ARGS[0] can be locked at
// once, else errno.
QORTEST_CHILD(lock_probe) {
  int fd = logtest::open_rw(args.at(0));
  al_flock fl{AL_F_WRLCK, 0, std::stoi(args.at(1)), std::stoi(args.at(2))};
  char text[256];
  int r = al_fcntl_lock(fd, AL_F_SETLK, &fl, text, sizeof text);
  // Saved before al_close, which may change errno; the parent compares the exit code with it.
  int e = errno;
  al_close(fd);
  return r == 0 ? 0 : e;
}

TEST(RealLocks, LengthZeroReachesPastTheEndOfTheFile) {
  qortest::TempDir dir;
  auto path = dir.path() / "data";
  int fd = logtest::open_rw(path);
  ASSERT_GE(fd, 0);
  char text[256] = "";
  al_flock tail{AL_F_WRLCK, 0, 10, 0};
  ASSERT_EQ(al_fcntl_lock(fd, AL_F_SETLK, &tail, text, sizeof text), 0) << text;
  const std::string p = path.string();
  // Bytes 0-9 end just before the lock at 10, so they are free, while 5-14 overlap it. The probes
  // run in another process so that they compete with the lock held here.
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "0", "10"}), 0);
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "5", "10"}), 13);
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "100000", "1"}), 13);
  // Unlocking a middle part keeps both ends, the far one still to the end.
  al_flock middle{AL_F_UNLCK, 0, 20, 10};
  ASSERT_EQ(al_fcntl_lock(fd, AL_F_SETLK, &middle, text, sizeof text), 0) << text;
  EXPECT_THAT(ranges_of(fd), ElementsAreArray({"10+10", "30+0"}));
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "20", "10"}), 0);
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "2000000", "1"}), 13);
  EXPECT_EQ(al_close(fd), 0);
  // Start 0 with length 0 asks for the whole file, so success shows that neither of the two ranges
  // outlived the close.
  EXPECT_EQ(qortest::run_child("lock_probe", {p, "0", "0"}), 0);
}

}  // namespace
