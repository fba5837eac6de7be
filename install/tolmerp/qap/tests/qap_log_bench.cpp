// What the filter and the line rules cost: 10,000 lines through
// QapLogfileWrite with five secrets set, against the same lines written by
// a bare open, append and close of both files. Prints the ratio (the goal
// is within 1.5 times); it measures, it does not judge.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qortest.h"

namespace {

constexpr int kLines = 10000;

TEST(QapLogBench, FilteredLinesAgainstBareAppends) {
  qortest::TempDir temp;
  std::string dir = temp.path().string();
  auto ctx = std::make_unique<QapData>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  QapInitQapData(ctx.get());
  QapInitInstInfo(ctx.get());
  qap::copy_to(ctx->ProductName, "Qor");
  qap::copy_to(ctx->TmpDir, dir);
  qap::copy_to(ctx->CdDir, dir);
  qap::copy_to(ctx->Clan, "EN");
  qap::copy_to(ctx->Passwd, "first-secret");
  qap::copy_to(ctx->PasswdMAS, "second-secret");
  qap::copy_to(ctx->SuperUserPasswd, "root-secret");
  qap::copy_to(ctx->LogicServicePasswd, "service-secret");
  qap::copy_to(ctx->ASMLogin.Passwd, "asm-secret");
  SetEnvironmentVariableA("QAP_DIRLOGFILE", nullptr);
  ASSERT_EQ(QapLogfileOpen(ctx.get()), 0);
  const char* arg = "copying C:\\media\\disk1\\lib\\install\\file.dat to /qor/lib/install";

  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kLines; ++i)
    QapLogfileWrite(QAP_INFO, 0, ctx.get(), arg, "first-secret", static_cast<const char*>(nullptr));
  auto t1 = std::chrono::steady_clock::now();

  std::string line = "12/28/2026[10:11:12(UTC+01:00)]:I:user: INFO - " + std::string(arg) +
                     " *********** \n";
  std::string c = dir + "\\bare-client.log", s = dir + "\\bare-server.log";
  for (int i = 0; i < kLines; ++i) {
    std::FILE* fc = std::fopen(c.c_str(), "ab");
    std::FILE* fs = std::fopen(s.c_str(), "ab");
    std::fwrite(line.data(), 1, line.size(), fc);
    std::fwrite(line.data(), 1, line.size(), fs);
    std::fclose(fc);
    std::fclose(fs);
  }
  auto t2 = std::chrono::steady_clock::now();
  QapLogfileClose(0, ctx.get());
  QapFreeQapData(ctx.get());

  double lib = std::chrono::duration<double>(t1 - t0).count();
  double bare = std::chrono::duration<double>(t2 - t1).count();
  std::printf("qap log lines: %d lines, library %.3f s, bare %.3f s, ratio %.2f (goal 1.5)\n",
              kLines, lib, bare, bare > 0 ? lib / bare : 0.0);
}

}  // namespace
