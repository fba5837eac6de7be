// Drives the demonstration form of a running qv.exe as a user would, from
// a second program in the same Wine session:
//
//   qv_demo_drive click   clicks "Fill in" with SendInput and waits until
//                         the shell's answer shows in the name field (the
//                         shell also tells when the click's event came)
//   qv_demo_drive menu    chooses File, Clear in the window's menu bar
//                         with the keyboard (SendInput: Alt+F, then C) and
//                         waits until the shell's answer empties the name
//                         field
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

void key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_demo_drive: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step != "click" && step != "menu" && step != "close")
    return fail("usage: qv_demo_drive click|menu|close");
  HWND main = waitFor(kWindowWaitMs, nullptr, kTitle, nullptr);
  if (!main) return fail("no visible window \"QV demonstration\"");
  if (step == "close") {
    // What the close box sends; the shell answers with CloseServer.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("qv_demo_drive: close sent\n");
    return 0;
  }
  if (step == "menu") {
    HWND field = waitFor(kWindowWaitMs, main, nullptr, L"Edit");
    if (!field) return fail("no text field");
    if (!GetMenu(main)) return fail("the window has no menu bar");
    SetForegroundWindow(main);
    Sleep(200);
    // Alt+F opens File; C chooses Clear there.
    key(VK_MENU, false);
    key('F', false);
    key('F', true);
    key(VK_MENU, true);
    Sleep(300);
    key('C', false);
    key('C', true);
    std::printf("qv_demo_drive: menu keys sent\n");
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (!textOf(field).empty()) {
      if (GetTickCount64() > end) return fail("the name field was not cleared by the menu");
      Sleep(50);
    }
    std::printf("qv_demo_drive: cleared\n");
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
