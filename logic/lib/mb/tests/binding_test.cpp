// The converter library binding: states, binding, stubs and the fatal stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "al_log.h"
#include "al_sli.h"
#include "mbxlate.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Serves as the UTF mode handler in the next test, where its address is also compared when the
// handler is taken out again.
int unicode_on() { return 1; }

// Keeps copies of two cell addresses from the first binding, so that the second MbxlateInitialize
// can be shown to leave cells, state and module as they were.
TEST(MbxlateBinding, InitializeBindsOnceAndStubsCallThrough) {
  MbxlateInitialize(1, 0);
  ASSERT_EQ(MbxlateGetState(), MBXLATE_BOUND);
  // Every cell holds an address.
  static_assert(sizeof(MbxlateCells) == kMbxlateFunctionCount * sizeof(void*));
  // The size check above lets the cell structure be copied into a plain pointer array and walked
  // by index. The failure message names cell i by table entry i, so both must keep the same order.
  void* cells[kMbxlateFunctionCount];
  std::memcpy(cells, &mbxlate_cells, sizeof cells);
  for (int i = 0; i < kMbxlateFunctionCount; ++i)
    EXPECT_NE(cells[i], nullptr) << mbxlate_table[i].name;
  const auto count = mbxlate_cells.XcsGetConverterCount;
  const auto convert = mbxlate_cells.MbxlateUtf8ToXcs;
  ASSERT_NE(count, nullptr);
  ASSERT_NE(mbxlate_cells.XcsFindXcs, nullptr);
#ifdef _WIN32
  HMODULE module = GetModuleHandleA("Mbxlate.dll");
  ASSERT_NE(module, nullptr);
#endif
  // A second initialisation leaves everything as it is.
  MbxlateInitialize(1, 1);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_BOUND);
  EXPECT_EQ(mbxlate_cells.XcsGetConverterCount, count);
  EXPECT_EQ(mbxlate_cells.MbxlateUtf8ToXcs, convert);
#ifdef _WIN32
  EXPECT_EQ(GetModuleHandleA("Mbxlate.dll"), module);
#endif

  // The stubs pass their arguments through and give the library's result.
  EXPECT_EQ(XcsGetConverterCount(), count());
  // The handler outlives the test, so the former one is kept and put back below. The call that
  // puts it back must return unicode_on, which shows the stub passing a function pointer both
  // ways.
  XcsUtftModeHandler previous = XcsSetUtftModeHandler(unicode_on);
  char out[16];
  // Three input bytes, no character limit, room for 16. The letter a stays one byte and C3 A9
  // becomes the four bytes 9B BC 81 E9: 5 bytes written, 3 consumed, 2 characters converted.
  MbxlateControl ctl = {3, -1, 16, 0, 0, 0};
  EXPECT_EQ(MbxlateUtf8ToXcs("a\xC3\xA9", out, &ctl), 5);
  EXPECT_EQ(std::string(out, 5), "a\x9B\xBC\x81\xE9");
  EXPECT_EQ(ctl.consumed, 3);
  EXPECT_EQ(ctl.converted, 2);
  EXPECT_EQ(XcsSetUtftModeHandler(previous), unicode_on);
  EXPECT_STREQ(XcsGetConverterName(XcsFindConverter("ISO-8859-1")), "ISO88591");
}

TEST(MbxlateBinding, StubAfterUnloadBindsAgain) {
  MbxlateInitialize(1, 0);
  ASSERT_EQ(MbxlateGetState(), MBXLATE_BOUND);
  MbxlateUnload();
  EXPECT_EQ(MbxlateGetState(), MBXLATE_NOT_LOADED);
  EXPECT_EQ(mbxlate_cells.XcsGetConverterCount, nullptr);
#ifdef _WIN32
  EXPECT_EQ(GetModuleHandleA("Mbxlate.dll"), nullptr);
#endif
  // The cell was null a moment ago, so this stub has to bind the library itself before it can call
  // through.
  EXPECT_GT(XcsGetConverterCount(), 0);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_BOUND);
#ifdef _WIN32
  EXPECT_NE(GetModuleHandleA("Mbxlate.dll"), nullptr);
#endif
  // The runtime's loader unloads it through the binding, too.
  sli_free_converter();
  EXPECT_EQ(MbxlateGetState(), MBXLATE_NOT_LOADED);
  MbxlateInitialize(1, 0);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_BOUND);
}

TEST(MbxlateBinding, LoadOnlyLoads) {
  // Earlier tests in this process may have left the library bound; unloading first gives a known
  // start.
  MbxlateUnload();
  char error[MBXLATE_ERROR_SIZE];
  EXPECT_EQ(MbxlateLoad(0, error), 0);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_LOADED);
  EXPECT_EQ(MbxlateLoad(0, nullptr), 0);  // a handle is held: nothing more
  // Binding goes on from the loaded state. The first argument is the fatal flag, here off.
  MbxlateInitialize(0, 0);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_BOUND);
}

#ifdef _WIN32

// Where the test program lives (Windows form).
std::string program_dir() {
  char path[MAX_PATH];
  // The returned count excludes the terminating NUL. The directory is cut before its last
  // backslash, so use_fixture adds one.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of('\\'));
}

// Global because the message hook is a plain function without a context argument. It must be set
// before a message is reported.
std::string g_report_file;

// Keeps every reported message in the file named by the child's argument.
int keep_report(const char*, int line, const char* function, int, const char* text) {
  // Opened for appending and closed again for each message, so the text is on disk even if the
  // process ends right after the report.
  if (FILE* f = std::fopen(g_report_file.c_str(), "a")) {
    std::fprintf(f, "%d %s: %s\n", line, function, text);
    std::fclose(f);
  }
  return 0;
}

void note(const char* text) {
  if (FILE* f = std::fopen(g_report_file.c_str(), "a")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

// The child binds the fixture library that lacks XcsWcLegacyWidth.
void use_fixture(const std::vector<std::string>& args) {
  g_report_file = args.at(0);
  log_set_message_hook(keep_report);
  sli_set_search_path((program_dir() + "\\fixture_missing").c_str());
}

QORTEST_CHILD(bind_missing_fatal) {
  use_fixture(args);
  MbxlateInitialize(1, 0);
  note("returned");
  return 0;
}

QORTEST_CHILD(bind_missing_quiet) {
  use_fixture(args);
  MbxlateInitialize(0, 0);
  // Codes 2 and 3 tell these failures apart from 1, the code of the fatal stop, and from 0, a
  // normal return.
  if (MbxlateGetState() != MBXLATE_LOADED) return 2;
  // The names that resolved keep their addresses.
  if (mbxlate_cells.XcsWcLegacyWidth != nullptr || mbxlate_cells.XcsFindXcs == nullptr ||
      mbxlate_cells.MbxlateUtf8ToUtf16 == nullptr)
    return 3;
  // Written before the stub runs. The parent expects it at the very start of the report, so the
  // quiet MbxlateInitialize must have reported nothing.
  note("state 1");
  // A stub binds with the fatal flag.
  XcsGetConverterCount();
  note("returned");
  return 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  // A report that was never written reads as an empty string, which then fails the prefix checks.
  s << in.rdbuf();
  return s.str();
}

TEST(MbxlateBinding, MissingExportEndsTheProcessWhenFatal) {
  qortest::TempDir dir;
  const std::string report = (dir.path() / "report.txt").string();
  EXPECT_EQ(qortest::run_child("bind_missing_fatal", {report}), 1);
  const std::string text = read_file(report);
  const std::string head =
      "1234 Mbxlate: Fatal error: MbxlateInitialize failed: Load of function symbol failed "
      "'XcsWcLegacyWidth'. ";
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  // Then the system's message, without its line end, and nothing else.
  const std::string system = text.substr(head.size());
  EXPECT_GT(system.size(), 1u);
  // The first line-break character must be the last character of the text: the one keep_report's
  // format adds.
  EXPECT_EQ(system.find_first_of("\r\n"), system.size() - 1) << system;
}

TEST(MbxlateBinding, MissingExportLeavesStateOneWithoutFatal) {
  qortest::TempDir dir;
  const std::string report = (dir.path() / "report.txt").string();
  EXPECT_EQ(qortest::run_child("bind_missing_quiet", {report}), 1);
  const std::string text = read_file(report);
  EXPECT_EQ(text.rfind("state 1\n1234 Mbxlate: Fatal error: MbxlateInitialize failed: "
                       "Load of function symbol failed 'XcsWcLegacyWidth'. ",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.find("returned"), std::string::npos);
}

#endif  // _WIN32

}  // namespace
