// File identity keys, process times and the abort hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "al_system.h"
#include "qortest.h"

namespace {

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller asks for its key.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Volume or device number plus the file index split into two 32-bit halves, the parts the keys are
// mixed from.
struct Identity {
  uint32_t serial, index_low, index_high;
};

// The file's identity as the system reports it, read here on its own.
Identity system_identity(const std::string& name) {
#ifdef _WIN32
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  return {info.dwVolumeSerialNumber, info.nFileIndexLow, info.nFileIndexHigh};
#else
  struct stat st {};
  EXPECT_EQ(stat(name.c_str(), &st), 0);
  // Widened to 64 bits first, so that the shift by 32 below is defined even where the inode type
  // is narrower.
  uint64_t inode = st.st_ino;
  return {static_cast<uint32_t>(st.st_dev), static_cast<uint32_t>(inode),
          static_cast<uint32_t>(inode >> 32)};
#endif
}

TEST(FileKey, LayoutOfTheSharedMemoryKey) {
  qortest::TempDir dir;
  const std::string name = (dir.path() / "shm_config").string();
  write_file(name, "# key file\n");
  Identity id = system_identity(name);

  int32_t key32 = file_key32(name.c_str());
  // The added 256 keeps the upper half between 0x100 and 0x1FF, so a valid key is positive and
  // can't be mistaken for the error value -1. A serial ending in 0xCD gives 0x1CD.
  EXPECT_EQ(static_cast<uint32_t>(key32) >> 16, (id.serial & 0xFF) + 256);
  EXPECT_EQ(static_cast<uint32_t>(key32) & 0xFFFF, (id.index_low ^ id.index_high) & 0xFFFF);

  for (int version : {8, 10}) {
    // Taken as unsigned so that the shifts below bring in zeros. From the top: 8 bits of version,
    // 24 bits of high index mixed with the serial, 32 bits of low index. Version 10 gives a key
    // starting with 0x0A.
    uint64_t key64 = static_cast<uint64_t>(file_key64(name.c_str(), version));
    EXPECT_EQ(key64 >> 56, static_cast<uint64_t>(version));
    EXPECT_EQ((key64 >> 32) & 0xFFFFFF, (id.index_high ^ id.serial) & 0xFFFFFF);
    EXPECT_EQ(key64 & 0xFFFFFFFF, id.index_low);
  }
}

TEST(FileKey, SameFileSameKeyOtherFileOtherKey) {
  qortest::TempDir dir;
  const std::string a = (dir.path() / "a").string();
  const std::string b = (dir.path() / "b").string();
  write_file(a, "a");
  write_file(b, "b");
  // The "." stays in the joined path, so the same file is reached through a different string.
  const std::string a_again = (dir.path() / "." / "a").string();
  EXPECT_EQ(file_key64(a.c_str(), 10), file_key64(a_again.c_str(), 10));
  EXPECT_EQ(file_key32(a.c_str()), file_key32(a_again.c_str()));
  // Only the 64-bit keys are compared: the 32-bit key folds the index to 16 bits, so two different
  // files may share one.
  EXPECT_NE(file_key64(a.c_str(), 10), file_key64(b.c_str(), 10));

  const std::string missing = (dir.path() / "missing").string();
  EXPECT_EQ(file_key32(missing.c_str()), -1);
  EXPECT_EQ(file_key64(missing.c_str(), 10), -1);
}

#ifdef _WIN32
TEST(FileKey, OpensAFileThatOthersHoldOpenForWriting) {
  qortest::TempDir dir;
  const std::string name = (dir.path() / "held").string();
  write_file(name, "x");
  // This handle has write access, so a second open succeeds only if it also shares writing.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(file_key32(name.c_str()), -1);
  CloseHandle(h);
}
#endif

TEST(ProcTimes, ReadsThisProcess) {
  // Volatile keeps the compiler from dropping the loop, which is there to use up some processor
  // time.
  volatile double sink = 0;
  for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
  // Negative start values show that both fields are really written: one left at -5 fails the
  // checks below.
  ProcTimes t{-5, -5};
  int64_t tick = proc_times(&t);
  ASSERT_NE(tick, -1);
  EXPECT_GE(tick, 0);
  EXPECT_LE(tick, 0xFFFFFFFFLL);
  EXPECT_GE(t.user_ms, 0);
  EXPECT_GE(t.kernel_ms, 0);
}

// ---- Abort hooks, each in a child process ----

std::string g_marker_file;

// Appends and closes on each call, so marks keep their order and survive a process that ends
// abruptly.
void mark(const char* text) {
  std::FILE* f = std::fopen(g_marker_file.c_str(), "ab");
  if (f) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

void pre_hook() { mark("P"); }
// _Exit doesn't promise to flush open streams, hence the explicit flush. Exit code 7 tells the
// parent that this hook ended the process.
void exit_hook() {
  mark("A");
  std::fflush(nullptr);
  std::_Exit(7);
}

QORTEST_CHILD(fatal_stop_hooks) {
  g_marker_file = args.at(0);
  al_set_pre_abort_hook(pre_hook);
  al_set_abort_hook(exit_hook);
  al_fatal_stop();
  // Reached only if the stop returns; the parent would then see 1 instead of 7.
  return 1;
}

QORTEST_CHILD(fatal_stop_no_hook) {
  g_marker_file = args.at(0);
  al_set_pre_abort_hook(pre_hook);
  al_fatal_stop();
  // An "R" in the marker file would show that the call came back.
  mark("R");
  return 0;
}

QORTEST_CHILD(abort_hook) {
  g_marker_file = args.at(0);
  al_set_pre_abort_hook(pre_hook);  // al_abort does not call it
  al_set_abort_hook(exit_hook);
  al_abort();
  return 1;
}

QORTEST_CHILD(crash_abort) {
  g_marker_file = args.at(0);
  al_use_trace_close_before_abort();
  al_use_crash_abort();
  al_abort();
  mark("R");
  return 0;
}

TEST(AbortHooks, FatalStopCallsPreHookThenAbortHook) {
  qortest::TempDir dir;
  const std::string marker = (dir.path() / "marker").string();
  EXPECT_EQ(qortest::run_child("fatal_stop_hooks", {marker}), 7);
  EXPECT_EQ(read_file(marker), "PA");
}

TEST(AbortHooks, FatalStopWithoutAbortHookAborts) {
  qortest::TempDir dir;
  const std::string marker = (dir.path() / "marker").string();
  int code = qortest::run_child("fatal_stop_no_hook", {marker});
  // The exit code of an abort differs between platforms, so any nonzero code other than the
  // timeout's is accepted.
  EXPECT_NE(code, 0);
  EXPECT_NE(code, qortest::kChildTimedOut);
  EXPECT_EQ(read_file(marker), "P");
}

TEST(AbortHooks, AbortCallsOnlyTheAbortHook) {
  qortest::TempDir dir;
  const std::string marker = (dir.path() / "marker").string();
  EXPECT_EQ(qortest::run_child("abort_hook", {marker}), 7);
  EXPECT_EQ(read_file(marker), "A");
}

TEST(AbortHooks, CrashAbortEndsTheProcess) {
  qortest::TempDir dir;
  const std::string marker = (dir.path() / "marker").string();
  int code = qortest::run_child("crash_abort", {marker});
  EXPECT_NE(code, 0);
  EXPECT_NE(code, qortest::kChildTimedOut);
  // Empty also when the marker file was never created, which is the expected case here.
  EXPECT_EQ(read_file(marker), "");
}

TEST(AbortHooks, SettersReturnThePreviousHook) {
  // Expects no hook to be set yet in this process; the other tests set theirs in children. Each
  // second call clears the hook again.
  EXPECT_EQ(al_set_abort_hook(exit_hook), nullptr);
  EXPECT_EQ(al_set_abort_hook(nullptr), exit_hook);
  EXPECT_EQ(al_set_pre_abort_hook(pre_hook), nullptr);
  EXPECT_EQ(al_set_pre_abort_hook(nullptr), pre_hook);
}

}  // namespace
