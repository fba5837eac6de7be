// The Win32 facilities that the runtime, the IPC layer and the service tools
// are built on, exercised for real under Wine: both registry views, an
// overlapped named-pipe connect, a Global\ mutex seen from a second
// process, a file mapping at a fixed address in two processes, and a
// LockFileEx conflict between two processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "qortest.h"

namespace {

std::wstring unique_name(const wchar_t* base) {
  return std::wstring(base) + std::to_wstring(GetCurrentProcessId());
}

std::string narrow(const std::wstring& w) { return std::filesystem::path(w).string(); }

std::wstring widen(const std::string& s) { return std::filesystem::path(s).wstring(); }

// --- registry ---------------------------------------------------------------

std::wstring read_view(const std::wstring& key, REGSAM view) {
  HKEY h;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS)
    return L"<no key>";
  wchar_t buf[64] = {};
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  LONG rc = RegQueryValueExW(h, L"view", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : L"<no value>";
}

TEST(Win32Platform, RegistryHasSeparate32And64BitViews) {
  const std::wstring key = L"SOFTWARE\\QorToolchainTest\\" + unique_name(L"p");
  struct {
    REGSAM view;
    const wchar_t* value;
  } views[] = {{KEY_WOW64_32KEY, L"thirty-two"}, {KEY_WOW64_64KEY, L"sixty-four"}};
  for (const auto& v : views) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | v.view,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    DWORD bytes = static_cast<DWORD>((wcslen(v.value) + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(h, L"view", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.value), bytes),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  EXPECT_EQ(read_view(key, KEY_WOW64_32KEY), L"thirty-two");
  EXPECT_EQ(read_view(key, KEY_WOW64_64KEY), L"sixty-four");
  // A 32-bit program without a view flag sees the 32-bit view.
  EXPECT_EQ(read_view(key, 0), L"thirty-two");
  for (const auto& v : views) {
    EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), v.view, 0), ERROR_SUCCESS);
  }
  EXPECT_EQ(read_view(key, KEY_WOW64_64KEY), L"<no key>");
}

// --- named pipe ---------------------------------------------------------------

TEST(Win32Platform, NamedPipeOverlappedConnectBetweenThreads) {
  const std::wstring name = L"\\\\.\\pipe\\" + unique_name(L"qortest.pipe.");
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096,
                                 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_FALSE(ConnectNamedPipe(pipe, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING))
      << "connect completed with no client";
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  std::thread client([&] {
    HANDLE c = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (c == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(c, "hello pipe", 10, &written, nullptr);
    char reply[16] = {};
    DWORD got = 0;
    ReadFile(c, reply, sizeof reply, &got, nullptr);
    CloseHandle(c);
  });

  ASSERT_EQ(WaitForSingleObject(ov.hEvent, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD dummy = 0;
  EXPECT_TRUE(GetOverlappedResult(pipe, &ov, &dummy, FALSE));

  char buf[32] = {};
  DWORD got = 0;
  ResetEvent(ov.hEvent);
  BOOL ok = ReadFile(pipe, buf, sizeof buf, &got, &ov);
  if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(pipe, &ov, &got, TRUE);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(buf, got), "hello pipe");
  DWORD written = 0;
  ok = WriteFile(pipe, "ok", 2, &written, &ov);
  if (!ok && GetLastError() == ERROR_IO_PENDING)
    ok = GetOverlappedResult(pipe, &ov, &written, TRUE);
  EXPECT_TRUE(ok);
  client.join();
  CloseHandle(ov.hEvent);
  CloseHandle(pipe);
}

// --- Global\ mutex -------------------------------------------------------------

// Exit 0 when the mutex NAME exists and is in the state the parent says:
// "owned" (held by the parent) or "free".
QORTEST_CHILD(probe_mutex) {
  if (args.size() != 2) return 10;
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, widen(args[0]).c_str());
  if (args[1] == "gone") return h == nullptr && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 11;
  if (!h) return 12;
  DWORD w = WaitForSingleObject(h, 0);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(h);
  CloseHandle(h);
  if (args[1] == "owned") return w == WAIT_TIMEOUT ? 0 : 13;
  if (args[1] == "free") return w == WAIT_OBJECT_0 ? 0 : 14;
  return 15;
}

TEST(Win32Platform, GlobalMutexSeenFromSecondProcess) {
  const std::wstring name = L"Global\\" + unique_name(L"qortest.mutex.");
  HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(m, nullptr);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(qortest::run_child("probe_mutex", {narrow(name), "owned"}), 0);
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(qortest::run_child("probe_mutex", {narrow(name), "free"}), 0);
  CloseHandle(m);
  EXPECT_EQ(qortest::run_child("probe_mutex", {narrow(name), "gone"}), 0);
}

// --- file mapping at a fixed address ---------------------------------------------

constexpr DWORD kMapSize = 1 << 16;

// Maps the named section at the parent's address and checks its text.
QORTEST_CHILD(map_fixed) {
  if (args.size() != 3) return 10;
  HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, widen(args[0]).c_str());
  if (!h) return 11;
  void* want = reinterpret_cast<void*>(std::strtoull(args[1].c_str(), nullptr, 16));
  void* got = MapViewOfFileEx(h, FILE_MAP_ALL_ACCESS, 0, 0, 0, want);
  if (got != want) return 12;
  int rc = std::string(static_cast<const char*>(got)) == args[2] ? 0 : 13;
  std::strcpy(static_cast<char*>(got), "child was here");
  UnmapViewOfFile(got);
  CloseHandle(h);
  return rc;
}

TEST(Win32Platform, FileMappingViewedAtFixedAddressInTwoProcesses) {
  const std::wstring name = unique_name(L"Global\\qortest.map.");
  HANDLE h =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapSize, name.c_str());
  ASSERT_NE(h, nullptr);
  // The runtime maps shared sections at agreed addresses high in the user
  // space, where neither process has put its heaps or DLLs.
  void* view = nullptr;
  for (uintptr_t a : {0x50000000u, 0x48000000u, 0x58000000u}) {
    view = MapViewOfFileEx(h, FILE_MAP_ALL_ACCESS, 0, 0, 0, reinterpret_cast<void*>(a));
    if (view) {
      ASSERT_EQ(view, reinterpret_cast<void*>(a));
      break;
    }
  }
  ASSERT_NE(view, nullptr) << "no candidate address was free";
  std::strcpy(static_cast<char*>(view), "parent text");

  char addr[32];
  std::snprintf(addr, sizeof addr, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(view)));
  EXPECT_EQ(qortest::run_child("map_fixed", {narrow(name), addr, "parent text"}), 0);
  EXPECT_STREQ(static_cast<const char*>(view), "child was here");

  // The address is taken while our view is there.
  void* again = MapViewOfFileEx(h, FILE_MAP_ALL_ACCESS, 0, 0, 0, view);
  EXPECT_EQ(again, nullptr);
  UnmapViewOfFile(view);
  CloseHandle(h);
}

// --- LockFileEx between processes ------------------------------------------------

// Tries an exclusive lock of bytes [0,100) of FILE without waiting: exit 0
// when the outcome is the one the parent expects ("conflict" or "free").
// A shared lock of bytes [200,300), which nobody holds, must always succeed.
QORTEST_CHILD(try_lock) {
  if (args.size() != 2) return 10;
  HANDLE f = CreateFileW(widen(args[0]).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 11;
  OVERLAPPED far_range{};
  far_range.Offset = 200;
  if (!LockFileEx(f, LOCKFILE_FAIL_IMMEDIATELY, 0, 100, 0, &far_range)) return 12;
  UnlockFileEx(f, 0, 100, 0, &far_range);
  OVERLAPPED near_range{};
  BOOL got =
      LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 100, 0, &near_range);
  DWORD err = GetLastError();
  int rc;
  if (args[1] == "conflict")
    rc = !got && err == ERROR_LOCK_VIOLATION ? 0 : 13;
  else
    rc = got ? 0 : 14;
  if (got) UnlockFileEx(f, 0, 100, 0, &near_range);
  CloseHandle(f);
  return rc;
}

TEST(Win32Platform, LockFileExConflictBetweenProcesses) {
  qortest::TempDir dir;
  const std::wstring path = (dir.path() / L"locked.dat").wstring();
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  OVERLAPPED range{};
  ASSERT_TRUE(
      LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 100, 0, &range));
  EXPECT_EQ(qortest::run_child("try_lock", {narrow(path), "conflict"}), 0);
  ASSERT_TRUE(UnlockFileEx(f, 0, 100, 0, &range));
  EXPECT_EQ(qortest::run_child("try_lock", {narrow(path), "free"}), 0);
  CloseHandle(f);
}

}  // namespace
