// The access check on files and directories, by both methods, and the
// report of an unknown method.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "al_log.h"
#include "hal_fileio.h"
#include "qortest.h"

namespace {
std::vector<std::string> g_reports;

int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function) + ": " + text);
  return 0;
}

struct AccessCase {
  const char* what;
  const char* name;  // under the test folder; "" is the folder itself
  int mode;
  int compat;
  int result;
  int error;  // errno on failure
};

TEST(HalAccess, FilesAndDirectoriesByBothMethods) {
  qortest::TempDir dir;
  std::ofstream(dir.path() / "file.txt") << "x";
  const AccessCase cases[] = {
      {"directory exists, native", "", HAL_ACCESS_EXISTS, HAL_COMPAT_NATIVE, 0, 0},
      {"directory read and write, native", "", HAL_ACCESS_READ_WRITE, HAL_COMPAT_NATIVE, 0, 0},
      {"file read, native", "file.txt", HAL_ACCESS_READ, HAL_COMPAT_NATIVE, 0, 0},
      {"file write, library", "file.txt", HAL_ACCESS_WRITE, HAL_COMPAT_CRT, 0, 0},
      {"missing file, native", "missing.txt", HAL_ACCESS_EXISTS, HAL_COMPAT_NATIVE, -1, ENOENT},
      {"missing file, library", "missing.txt", HAL_ACCESS_READ, HAL_COMPAT_CRT, -1, ENOENT},
      {"missing folder level, native", "no/such.txt", HAL_ACCESS_EXISTS, HAL_COMPAT_NATIVE, -1,
       ENOENT},
  };
  std::vector<AccessCase> all(std::begin(cases), std::end(cases));
#ifdef _WIN32
  // Access rights count: a read-only file is readable, not writable.
  std::ofstream(dir.path() / "readonly.txt") << "x";
  SetFileAttributesA((dir.path() / "readonly.txt").string().c_str(), FILE_ATTRIBUTE_READONLY);
  all.push_back(
      {"read-only file read, native", "readonly.txt", HAL_ACCESS_READ, HAL_COMPAT_NATIVE, 0, 0});
  // The native check of writing is left out: Wine opens a read-only file
  // for writing with backup semantics, which Windows refuses.
  all.push_back({"read-only file write, library", "readonly.txt", HAL_ACCESS_WRITE, HAL_COMPAT_CRT,
                 -1, EACCES});
#endif
  for (const AccessCase& c : all) {
    std::string path = (dir.path() / c.name).string();
    if (!*c.name) path = dir.path().string();
    errno = 0;
    EXPECT_EQ(HAL_access_ex(path.c_str(), c.mode, c.compat), c.result) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(errno, c.error) << c.what;
    }
  }
#ifdef _WIN32
  SetFileAttributesA((dir.path() / "readonly.txt").string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

TEST(HalAccess, UnknownMethodIsReported) {
  log_set_message_hook(capture);
  qortest::TempDir dir;
  g_reports.clear();
  EXPECT_EQ(HAL_access_ex(dir.path().string().c_str(), HAL_ACCESS_EXISTS, 3), -1);
  EXPECT_EQ(HAL_access_ex(dir.path().string().c_str(), HAL_ACCESS_EXISTS, 0), -1);
  log_set_message_hook(nullptr);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "HAL_access_ex: No valid HAL compat flag specified.");
}
}  // namespace
