// qv.exe started as a program under Wine: its start-up refusals and, in the
// mode without configuration file, the run through the start-up state
// machine to a failed connect (a server host that does not exist), each
// message box read and answered from here and the message window closed,
// with bounded waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "qortest.h"

namespace {

struct ProgramRun {
  std::vector<std::wstring> boxes;
  DWORD exitCode = STILL_ACTIVE;
};

struct Find {
  DWORD pid;
  HWND box;
  const wchar_t* className = L"#32770";
};

BOOL CALLBACK findBox(HWND hwnd, LPARAM data) {
  auto* f = reinterpret_cast<Find*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (pid == f->pid && std::wstring(cls) == f->className && IsWindowVisible(hwnd)) {
    f->box = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Runs qv.exe with ARGUMENTS, answering its boxes; once CLOSE_AFTER boxes
// were answered, the message window's close ends its modal loop.
ProgramRun runProgram(const std::wstring& arguments, std::size_t closeAfter = 1000) {
  ProgramRun run;
  // The program is built beside this test's folder.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir = self;
  dir.erase(dir.find_last_of(L"\\/"));
  std::wstring command = L"\"" + dir + L"\\..\\qv.exe\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return run;
  const ULONGLONG end = GetTickCount64() + 30000;
  HWND last = nullptr;
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT && GetTickCount64() < end) {
    Find f{pi.dwProcessId, nullptr};
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&f));
    if (!f.box && run.boxes.size() >= closeAfter) {
      Find log{pi.dwProcessId, nullptr, L"LogWindow"};
      EnumWindows(findBox, reinterpret_cast<LPARAM>(&log));
      if (log.box) PostMessageW(log.box, WM_CLOSE, 0, 0);
    }
    if (!f.box || f.box == last) continue;
    wchar_t text[512] = {};
    GetDlgItemTextW(f.box, 0xFFFF, text, 512);
    run.boxes.push_back(text);
    last = f.box;
    PostMessageW(f.box, WM_COMMAND, IDOK, 0);
  }
  if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, 5000);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace

TEST(QvProgram, StartUpRefusalsAndAFailedConnect) {
  qortest::unset_env("QOR");
  // No file named and no default set: "default.qvc" as it is written.
  ProgramRun r = runProgram(L"");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], L"Could not load configuration file \"default.qvc\"");
  EXPECT_NE(r.exitCode, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_NE(r.exitCode, 99u);

  r = runProgram(L"-noqvc");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], L"Required environment variable 'QOR' was not set or empty");

  qortest::TempDir root;
  qortest::set_env("QOR", root.path().string());
  qortest::set_env("DS_AS", "srv1!qorshell");
  // The host cannot be resolved: the connect reports into the message
  // window, which the user closes after the second box.
  r = runProgram(L"-noqvc", 2);
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_EQ(r.boxes[0], L"Cannot setup a connection with the host");
  EXPECT_EQ(r.boxes[1].substr(0, 37), L"An error occurred while executing QV.");
  EXPECT_NE(r.exitCode, 99u);
  qortest::unset_env("DS_AS");
  qortest::unset_env("QOR");
}
