// Drives the demonstration form of a running qv.exe as a user would, from
// a second program in the same Wine session:
//
//   qv_demo_drive click   clicks "Fill in" with SendInput and waits until
//                         the shell's answer shows in the name field (the
//                         shell also tells when the click's event came)
//   qv_demo_drive date    clicks into the "Born" date field, types a date
//                         with SendInput and leaves the field with Tab (the
//                         shell prints the value it then gets)
//   qv_demo_drive close   closes the main window as its close box does
//
// Exit status 0 when the step was done, 1 when the window, the button or
// the answer did not come within its bound. Every wait is bounded; the pointer goes back
// to the corner after the click.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kTitle[] = L"QV demonstration";
constexpr DWORD kWindowWaitMs = 30000;
constexpr DWORD kAnswerWaitMs = 15000;

std::wstring textOf(HWND w) {
  wchar_t buffer[256] = L"";
  // WM_GETTEXT with a bound: a hung client must not hang the driver.
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                           2000, &got))
    return L"";
  buffer[255] = 0;
  return buffer;
}

struct Find {
  const wchar_t* text;
  const wchar_t* className;  // null: any
  HWND found;
};

BOOL CALLBACK findChild(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  wchar_t cls[64] = L"";
  GetClassNameW(w, cls, 64);
  if (f->className && _wcsicmp(cls, f->className) != 0) return TRUE;
  if (f->text && textOf(w) != f->text) return TRUE;
  f->found = w;
  return FALSE;
}

BOOL CALLBACK findTop(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  if (IsWindowVisible(w) && textOf(w) == f->text) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND waitFor(DWORD ms, HWND parent, const wchar_t* text, const wchar_t* className) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    Find f{text, className, nullptr};
    if (parent)
      EnumChildWindows(parent, findChild, reinterpret_cast<LPARAM>(&f));
    else
      EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

void click(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = x * 65535 / (cx - 1);
    i.mi.dy = y * 65535 / (cy - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof(INPUT));
}

void typeText(const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = *p;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
}

void pressKey(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// Clicks W near its left end (a date field's drop-down button is at the
// right).
void clickLeft(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  const int x = r.left + 12, y = (r.top + r.bottom) / 2;
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = x * 65535 / (cx - 1);
    i.mi.dy = y * 65535 / (cy - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof(INPUT));
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_demo_drive: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step != "click" && step != "date" && step != "close")
    return fail("usage: qv_demo_drive click|date|close");
  HWND main = waitFor(kWindowWaitMs, nullptr, kTitle, nullptr);
  if (!main) return fail("no visible window \"QV demonstration\"");
  if (step == "close") {
    // What the close box sends; the shell answers with CloseServer.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("qv_demo_drive: close sent\n");
    return 0;
  }
  if (step == "date") {
    HWND born = waitFor(kWindowWaitMs, main, nullptr, L"SysDateTimePick32");
    if (!born) return fail("no date field");
    clickLeft(born);
    SetCursorPos(0, 0);
    // The click gives the field the focus and its typed entry begins.
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    for (;;) {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(born, nullptr), &info) && info.hwndFocus &&
          GetParent(info.hwndFocus) == born)
        break;
      if (GetTickCount64() > end) return fail("the date field did not take the focus");
      Sleep(50);
    }
    typeText(L"1990-03-04");
    pressKey(VK_TAB);
    std::printf("qv_demo_drive: date typed\n");
    return 0;
  }
  HWND button = waitFor(kWindowWaitMs, main, L"Fill in", L"Button");
  if (!button) return fail("no button \"Fill in\"");
  // The name field: the first edit control of the form.
  HWND field = waitFor(kWindowWaitMs, main, nullptr, L"Edit");
  if (!field) return fail("no text field");
  click(button);
  SetCursorPos(0, 0);
  std::printf("qv_demo_drive: clicked\n");
  const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
  while (textOf(field) != L"Ada Lovelace") {
    if (GetTickCount64() > end) return fail("the name field was not filled in after the click");
    Sleep(50);
  }
  std::printf("qv_demo_drive: filled in\n");
  return 0;
}
