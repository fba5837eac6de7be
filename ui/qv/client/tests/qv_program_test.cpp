// qv.exe started as a program under Wine: its start-up refusals and, in the
// mode without configuration file, the run through the start-up state
// machine to a failed connect (a server host that does not exist), each
// message box read and answered from here and the message window closed,
// with bounded waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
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
// AT_FIRST_BOX runs once, while the first box is up, before it is answered.
ProgramRun runProgram(const std::wstring& arguments, std::size_t closeAfter = 1000,
                      const std::function<void()>& atFirstBox = nullptr) {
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
    if (run.boxes.empty() && atFirstBox) atFirstBox();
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

namespace {

// The temporary classes under the classes root.
std::vector<std::wstring> temporaryClasses() {
  std::vector<std::wstring> names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD n = 256;
    if (RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &n, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    static const wchar_t kPrefix[] = L"Tolm.Application.Temp.";
    if (wcsncmp(name, kPrefix, wcslen(kPrefix)) == 0) names.push_back(name);
  }
  return names;
}

// Whether a running program serves CLSID: its class object is asked of the
// running local servers only (nothing is started for it).
bool served(const std::wstring& clsidText) {
  CLSID clsid;
  if (FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) return false;
  IClassFactory* f = nullptr;
  COSERVERINFO* none = nullptr;
  HRESULT hr = CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, none, IID_IClassFactory,
                                reinterpret_cast<void**>(&f));
  if (SUCCEEDED(hr)) f->Release();
  return SUCCEEDED(hr);
}

}  // namespace

// Started for automation, the program serves its session's class (here the
// temporary class of /reg) and Tolm.Application; started normally, only the
// session's. Probed while its first box (the failed connect) is up.
TEST(QvProgram, StartedForAutomationItServesBothClassesOtherwiseOnlyTheSessions) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  qortest::TempDir root;
  qortest::set_env("QOR", root.path().string());
  qortest::set_env("DS_AS", "srv1!qorshell");
  const struct {
    const wchar_t* arguments;
    bool application;
  } rows[] = {{L"-noqvc /reg /Automation", true}, {L"-noqvc /reg", false}};
  for (const auto& row : rows) {
    const std::vector<std::wstring> before = temporaryClasses();
    bool probed = false, session = false, application = false;
    runProgram(row.arguments, 2, [&] {
      probed = true;
      for (const auto& name : temporaryClasses()) {
        if (std::find(before.begin(), before.end(), name) != before.end()) continue;
        wchar_t clsid[64] = {};
        LONG n = sizeof clsid;
        if (RegQueryValueW(HKEY_CLASSES_ROOT, (name + L"\\CLSID").c_str(), clsid, &n) ==
            ERROR_SUCCESS)
          session = served(clsid);
      }
      application = served(L"{00000000-5000-11CE-AAA8-00608C50C597}");
    });
    EXPECT_TRUE(probed) << row.arguments;
    EXPECT_TRUE(session) << row.arguments;
    // A class registered with a server to start would answer by starting it.
    HKEY server = nullptr;
    const bool startable =
        RegOpenKeyExW(HKEY_CLASSES_ROOT,
                      L"CLSID\\{00000000-5000-11CE-AAA8-00608C50C597}\\LocalServer32", 0,
                      KEY_READ, &server) == ERROR_SUCCESS;
    if (server) RegCloseKey(server);
    if (row.application || !startable) {
      EXPECT_EQ(row.application, application) << row.arguments;
    }
    // The failed start removed its temporary class.
    EXPECT_EQ(before, temporaryClasses()) << row.arguments;
  }
  qortest::unset_env("DS_AS");
  qortest::unset_env("QOR");
  CoUninitialize();
}
