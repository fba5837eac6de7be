// Crash reports under Wine: a child that crashes deep in its stack reports
// the exception line, a stack of at most 100 frames naming the crashing
// function, and a minidump that DbgHelp reads again; the minidump type
// setting; the invalid-parameter handler.
#include <windows.h>
// DbgHelp's declarations after windows.h.
#include <aclapi.h>
#include <dbghelp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "al_crash.h"
#include "al_init.h"
#include "al_log.h"
#include "qortest.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children write every record text to the file named by their first
// argument.
std::string g_notes;
void note(const char* text, int length) {
  std::FILE* f = std::fopen(g_notes.c_str(), "ab");
  if (!f) return;
  std::fwrite(text, 1, static_cast<std::size_t>(length), f);
  std::fputc('\n', f);
  std::fclose(f);
}
void note_end() {}
void note_start(const char*) {}
int quiet(const char*, int, const char*, int, const char*) { return 0; }
void capture(const std::string& notes) {
  g_notes = notes;
  log_set_message_hook(quiet);
  log_set_record_callbacks(note_end, note_start, note);
}

int* volatile g_null = nullptr;
volatile int g_sink = 0;

__attribute__((noinline)) void crash_here_deliberately() { *g_null = 1; }

__attribute__((noinline)) int descend(int depth) {
  if (depth == 0) {
    crash_here_deliberately();
    return 0;
  }
  int r = descend(depth - 1);
  g_sink = g_sink + r;  // keeps the call from becoming a jump
  return r + 1;
}

QORTEST_CHILD(crash_deep) {
  capture(args.at(0));
  // A third argument: standard output goes to that file.
  if (args.size() > 2 && !args[2].empty() && !std::freopen(args[2].c_str(), "wb", stdout))
    return 2;
  al_init("crashdeep.exe", 0);
  // A fourth: the file that an attacker linked to the first dump name, and
  // a file prepared at the second.
  if (args.size() > 3) {
    char temp[MAX_PATH], host[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = GetTempPathA(sizeof temp, temp), host_size = sizeof host;
    while (n > 1 && (temp[n - 1] == '\\' || temp[n - 1] == '/')) temp[--n] = '\0';
    GetComputerNameA(host, &host_size);
    auto name = [&](int sequence) {
      return std::string(temp) + "/" + al_program_name() + "." + host + "." +
             std::to_string(GetCurrentProcessId()) + "." + std::to_string(sequence) + ".dmp";
    };
    if (!CreateHardLinkA(name(1).c_str(), args[3].c_str(), nullptr)) return 3;
    std::FILE* f = std::fopen(name(2).c_str(), "wb");
    if (!f) return 4;
    std::fputs("prepared", f);
    std::fclose(f);
  }
  descend(std::stoi(args.at(1)));
  return 0;
}

// This process's user as an SID text.
std::string user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  alignas(DWORD) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD got = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got);
  CloseHandle(token);
  char* text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::string sid = text ? text : "";
  LocalFree(text);
  return sid;
}

// The lines of the stack trace: those that begin with "0x".
int stack_lines(const std::string& notes) {
  int n = 0;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);) n += line.rfind("0x", 0) == 0;
  return n;
}

struct CrashRun {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes";
  std::string text;
  int exit_code = 0;
  CrashRun(int depth, const char* dump_type) {
    // The dump goes to the temporary folder: this test's own.
    qortest::set_env("TMP", dir.path().string());
    qortest::set_env("TEMP", dir.path().string());
    qortest::set_env("MINIDUMP_TYPE", dump_type);
    qortest::ChildProcess child =
        qortest::start_child("crash_deep", {notes.string(), std::to_string(depth)});
    exit_code = child.started() ? child.wait() : -99;
    qortest::unset_env("MINIDUMP_TYPE");
    qortest::unset_env("TMP");
    qortest::unset_env("TEMP");
    text = read_all(notes);
  }
  fs::path dump() const {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().extension() == ".dmp") return entry.path();
    return {};
  }
};

TEST(CrashReport, ExceptionLineStackAndMinidump) {
  CrashRun run(5, "0x0");
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_THAT(run.text, StartsWith("Exception C0000005 (Access violation)\n"));
  EXPECT_THAT(run.text, HasSubstr("\t Minidump saved at "));
  EXPECT_THAT(run.text, HasSubstr("crash_here_deliberately+0x"));
  EXPECT_THAT(run.text, HasSubstr("descend+0x"));
  int lines = stack_lines(run.text);
  EXPECT_GE(lines, 7);
  EXPECT_LE(lines, 100);
  // Every stack line has its form: address, module, section and offset.
  std::istringstream in(run.text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0x", 0) != 0) continue;
    unsigned long long address = 0;
    char module[256];
    int section = 0;
    unsigned offset = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "0x%llX [%255[^:]:%d:0x%X]", &address, module, &section, &offset),
        4)
        << line;
    EXPECT_TRUE(line.find("]\t\t") != std::string::npos || line.find("]\t") != std::string::npos)
        << line;
  }

  // DbgHelp opens the dump again and finds the exception in it.
  fs::path dump = run.dump();
  ASSERT_FALSE(dump.empty()) << run.text;
  EXPECT_THAT(run.text, HasSubstr(dump.filename().string()));
  EXPECT_THAT(dump.filename().string(), StartsWith("crashdeep."));
  HANDLE file = CreateFileW(dump.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(base, nullptr);
  MINIDUMP_DIRECTORY* directory = nullptr;
  void* stream = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(MiniDumpReadDumpStream(base, ExceptionStream, &directory, &stream, &size));
  auto* exception = static_cast<MINIDUMP_EXCEPTION_STREAM*>(stream);
  EXPECT_EQ(exception->ExceptionRecord.ExceptionCode, 0xC0000005u);
  UnmapViewOfFile(base);
  CloseHandle(mapping);
  CloseHandle(file);

  // Only this user may read it: one entry in a protected list.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(dump.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  // Wine derives the list from the file's mode: this user and SYSTEM, and
  // nobody else.
  EXPECT_GE(dacl->AceCount, 1);
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    char* sid_text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(&allowed->SidStart, &sid_text));
    std::string sid = sid_text;
    LocalFree(sid_text);
    EXPECT_TRUE(sid == "S-1-5-18" || sid == user_sid()) << sid;
  }
  LocalFree(sd);
}

// A dump name that is taken (a hard link to another file, a file prepared
// there) is never opened: the dump goes to the next free name.
TEST(CrashReport, TheDumpNeverWritesThroughATakenName) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes", victim = dir.path() / "victim";
  { std::ofstream(victim) << "victim"; }
  qortest::set_env("TMP", dir.path().string());
  qortest::set_env("TEMP", dir.path().string());
  qortest::set_env("MINIDUMP_TYPE", "0x0");
  int code = qortest::run_child("crash_deep", {notes.string(), "1", "", victim.string()});
  qortest::unset_env("MINIDUMP_TYPE");
  qortest::unset_env("TMP");
  qortest::unset_env("TEMP");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(read_all(victim), "victim");
  std::vector<fs::path> dumps;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
  ASSERT_EQ(dumps.size(), 3u) << read_all(notes);
  std::sort(dumps.begin(), dumps.end());
  EXPECT_EQ(read_all(dumps[0]), "victim");    // the link, left alone
  EXPECT_EQ(read_all(dumps[1]), "prepared");  // the prepared file, left alone
  EXPECT_THAT(dumps[2].filename().string(), ::testing::EndsWith(".3.dmp"));
  EXPECT_GT(fs::file_size(dumps[2]), 100u);
  EXPECT_THAT(read_all(notes), HasSubstr("Minidump saved at"));
}

TEST(CrashReport, TheStackStopsAfterOneHundredFrames) {
  CrashRun run(150, "0x0");
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(stack_lines(run.text), 100) << run.text;
}

TEST(CrashReport, TheStackAlsoGoesToStandardOutputWhenAsked) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes", out = dir.path() / "stdout";
  qortest::set_env("TMP", dir.path().string());
  qortest::set_env("TEMP", dir.path().string());
  qortest::set_env("Tolm_Global_Trigger_StackTrace_To_Stdout", "1");
  int code = qortest::run_child("crash_deep", {notes.string(), "2", out.string()});
  qortest::unset_env("Tolm_Global_Trigger_StackTrace_To_Stdout");
  qortest::unset_env("TMP");
  qortest::unset_env("TEMP");
  EXPECT_EQ(code, -1);
  std::string printed = read_all(out);
  EXPECT_THAT(printed, StartsWith("************* Stack Trace **************\n0x"));
  EXPECT_THAT(printed, HasSubstr("crash_here_deliberately+0x"));
  EXPECT_THAT(printed, ::testing::EndsWith("\n********** End of Stack Trace **********\n\n"));
  EXPECT_EQ(stack_lines(printed), stack_lines(read_all(notes)));
}

TEST(CrashReport, MinidumpTypeSetting) {
  const struct {
    const char* text;
    int type;
  } cases[] = {{"0x2", 2}, {"0x1f", 0x1F}, {"7", 0x1F}, {"0x", 0x1F}, {"0x3z", 0x1F}, {"0x0", 0}};
  al_set_minidump_type("0x1f");
  for (const auto& c : cases) {
    al_set_minidump_type(c.text);
    EXPECT_EQ(al_minidump_type(), c.type) << c.text;
  }
  al_set_minidump_type("0x7");
}

QORTEST_CHILD(dump_type_env) {
  al_init("dumptype.exe", 0);
  return al_minidump_type();
}

TEST(CrashReport, MinidumpTypeFromTheEnvironment) {
  qortest::set_env("MINIDUMP_TYPE", "0x2");
  EXPECT_EQ(qortest::run_child("dump_type_env"), 2);
  qortest::unset_env("MINIDUMP_TYPE");
  EXPECT_EQ(qortest::run_child("dump_type_env"), 7);
}

QORTEST_CHILD(invalid_parameter) {
  capture(args.at(0));
  al_init("invalidparam.exe", 0);
  // The universal run-time library takes a handler; the old system one
  // under Wine does not.
  HMODULE crt = LoadLibraryA("ucrtbase.dll");
  auto copy = reinterpret_cast<int(__cdecl*)(char*, size_t, const char*)>(
      reinterpret_cast<void*>(GetProcAddress(crt, "strcpy_s")));
  if (!copy) return 2;
  if (al_set_invalid_parameter_mode(true)) return 3;  // was off
  if (copy(nullptr, 0, "x") != EINVAL) return 4;
  return al_set_invalid_parameter_mode(false) ? 0 : 5;
}

TEST(CrashReport, InvalidParameterIsReportedAndReturns) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes";
  qortest::set_env("TMP", dir.path().string());
  qortest::set_env("TEMP", dir.path().string());
  qortest::set_env("MINIDUMP_TYPE", "0x0");
  int code = qortest::run_child("invalid_parameter", {notes.string()}, 30000);
  qortest::unset_env("MINIDUMP_TYPE");
  qortest::unset_env("TMP");
  qortest::unset_env("TEMP");
  ASSERT_EQ(code, 0) << read_all(notes);
  std::string text = read_all(notes);
  EXPECT_THAT(text, StartsWith("InvalidParameter detected:\nExpression: not specified\n"
                               "Function: not specified\nFile:    not specified\nLine:    0\n"
                               "Stack Trace:\n"));
  EXPECT_GE(stack_lines(text), 1) << text;
  EXPECT_EQ(text.find("Minidump"), std::string::npos);
}

}  // namespace
