// QapUnpackGlobalFiles on a 50 MB archive against compress.exe -d and
// qpack.exe -u started directly on the same archive, in one session;
// prints the ratio (goal: within 1.2 times).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

// Runs COMMAND in DIR and waits for it: its exit code, or -1.
long run(const std::string& command, const fs::path& dir) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA wants a writable command line, so the const argument is copied into a string of
  // its own.
  std::string line = command;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.string().c_str(), &si, &pi))
    return -1;
  // There is no time limit, so a timed call covers the whole run of the child.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  // The exit code has to be read while the process handle is still open.
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<long>(code);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(QapUnpackBench, GlobalArchiveAgainstTheToolsStartedDirectly) {
  qortest::TempDir tmp;
  fs::path t = tmp.path();
  fs::copy_file(std::string("Z:") + QAP_COMPRESS, t / "compress.exe");
  fs::copy_file(std::string("Z:") + QAP_QPACK, t / "qpack.exe");
  // 50 files of 1 MB of words: an archive of about 50 MB before compress.
  fs::create_directories(t / "src");
  // The fixed seed and the wrapping unsigned arithmetic give the same words on each run, so the
  // results of different runs compare the same input. The upper bits pick one of 5000 words. The
  // low four bits are 0 once in sixteen steps, which ends a line.
  unsigned seed = 12345;
  for (int f = 0; f < 50; ++f) {
    std::string text;
    text.reserve(1u << 20);
    while (text.size() < (1u << 20)) {
      seed = seed * 1103515245u + 12345u;
      text += "word" + std::to_string((seed >> 16) % 5000) + ((seed & 15) ? " " : "\n");
    }
    // The last word can run past the limit; the cut makes each file exactly 1 MB, which the size
    // check at the end relies on.
    text.resize(1u << 20);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // qpack reads it.
    std::ofstream(t / "src" / ("f" + std::to_string(f) + ".txt"), std::ios::binary) << text;
  }
  ASSERT_EQ(run("\"" + (t / "qpack.exe").string() + "\" -p -i src -o Global.qpk", t), 0);
  ASSERT_EQ(run("\"" + (t / "compress.exe").string() + "\" -f Global.qpk", t), 0);
  fs::create_directories(t / "cd" / "portingset");
  fs::rename(t / "Global.qpk.Z", t / "cd" / "portingset" / "Global.qpk.Z");
  std::ofstream(t / "cd" / "disk.info", std::ios::binary) << "[PORTINGSET]\nWIN:Global.qpk=/\n";

  auto ctx = std::make_unique<QapData>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  QapInitQapData(ctx.get());
  QapInitInstInfo(ctx.get());
  qap::copy_to(ctx->ProductName, "Qor");
  qap::copy_to(ctx->TmpDir, t.string());
  qap::copy_to(ctx->CdDir, (t / "cd").string());
  qap::copy_to(ctx->SupportDir, t.string() + "\\");

  // Both start far above any real time, so std::min takes the first round's value.
  double library = 1e9, direct = 1e9;
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(t / "lib_out");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(QapUnpackGlobalFiles((t / "lib_out").string().c_str(), ctx.get()), 0);
    library = std::min(library, seconds_since(start));

    fs::remove_all(t / "direct_out");
    fs::create_directories(t / "direct_out");
    // compress -d replaces the .Z file by the unpacked one, so each round needs a new copy. It is
    // made before the clock starts and does not count as tool time.
    fs::copy_file(t / "cd" / "portingset" / "Global.qpk.Z", t / "direct_out" / "Global.qpk.Z");
    std::string archive = (t / "direct_out" / "Global.qpk").string();
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(run("\"" + (t / "compress.exe").string() + "\" -f -d \"" + archive + "\"", t), 0);
    ASSERT_EQ(run("\"" + (t / "qpack.exe").string() + "\" -f -u -i \"" + archive + "\" -o \"" +
                      (t / "direct_out").string() + "\"",
                  t),
              0);
    direct = std::min(direct, seconds_since(start));
  }
  // A spot check that the library really unpacked: one file, at its full size.
  EXPECT_EQ(fs::file_size(t / "lib_out" / "src" / "f7.txt"), 1u << 20);
  // The ratio is printed and not asserted, so a slow machine does not fail the test.
  std::printf("QapUnpackGlobalFiles %.3f s, tools directly %.3f s, ratio %.2f (goal 1.2)\n",
              library, direct, library / direct);
  QapFreeQapData(ctx.get());
}

}  // namespace
