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
//   qv_demo_drive chart   right-clicks a bar of the first set of the chart (found
//                         by its colour in the chart window's pixels) and
//                         waits until the shell's answer shows in the
//                         status line
//   qv_demo_drive date    clicks into the "Born" date field, types a date
//                         with SendInput and leaves the field with Tab (the
//                         shell prints the value it then gets)
//   qv_demo_drive tab     clicks the tab frame's second tab and waits until
//                         the shell's answer shows in the status line
//   qv_demo_drive calendar-open   clicks into "Born" and opens its
//                         calendar with Alt+Down; ends when it shows
//   qv_demo_drive calendar-close  closes the open calendar with Escape
//   qv_demo_drive cmenu   clicks the second line of the boxed menu on the
//                         character screen and waits until the shell's
//                         answer shows in the status line
//   qv_demo_drive tree    on the second page, clicks the tree item "Bergen" and
//                         waits until the shell's answer shows in the status
//                         line
//   qv_demo_drive grid    on the second page, clicks the grid's first cell,
//                         types Z and Tab, and waits until the shell's
//                         read-back of the cell shows in the status line
//   qv_demo_drive diagram on the second page, clicks the diagram's "Orders"
//                         box and waits until the shell's answer shows in
//                         the status line
//   qv_demo_drive confirm fills the fields ("Fill in"), clicks "Clear",
//                         answers the shell's message box with its "Clear"
//                         button and waits until the name field is empty
//                         (the main window disabled while the box is up)
//   qv_demo_drive tools   clicks the tool bar's check button "Hints" (its
//                         fourth position) and waits until the shell's
//                         answer shows in the status line
//   qv_demo_drive close   closes the main window as its close box does
//   qv_demo_drive login USER
//                         in the client's login dialog, replaces the user
//                         field's text by USER and types the password of
//                         QOR_LOGIN_PASSWORD with SendInput (never on a
//                         command line), then clicks the connect button;
//                         ends when the dialog has gone
//
// Exit status 0 when the step was done, 1 when the window, the button or
// the answer did not come within its bound. Every wait is bounded; the pointer goes back
// to the corner after the click.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct TopLeft {
  const wchar_t* className;
  HWND found;
  RECT at;
};

// The top-left visible window of a class (the date fields' typed entry
// edits left out): the order of the children depends on the windows
// between them and the main window, their places do not.
BOOL CALLBACK findTopLeft(HWND w, LPARAM p) {
  TopLeft* t = reinterpret_cast<TopLeft*>(p);
  wchar_t cls[64] = L"", parent[64] = L"";
  GetClassNameW(w, cls, 64);
  GetClassNameW(GetParent(w), parent, 64);
  if (_wcsicmp(cls, t->className) != 0 || _wcsicmp(parent, L"SysDateTimePick32") == 0 ||
      !IsWindowVisible(w))
    return TRUE;
  RECT r;
  GetWindowRect(w, &r);
  if (!t->found || r.top < t->at.top || (r.top == t->at.top && r.left < t->at.left)) {
    t->found = w;
    t->at = r;
  }
  return TRUE;
}

HWND waitTopLeft(DWORD ms, HWND main, const wchar_t* className) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    TopLeft t{className, nullptr, {}};
    EnumChildWindows(main, findTopLeft, reinterpret_cast<LPARAM>(&t));
    if (t.found) return t.found;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

void clickAt(int x, int y) {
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

void click(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

// The client point of a pixel of COLOUR in WINDOW, searched from the
// bottom row up (the bars stand on the axis; the legend is at the top).
bool findColour(HWND window, COLORREF colour, POINT* at) {
  RECT r;
  GetClientRect(window, &r);
  const int w = r.right, h = r.bottom;
  if (w <= 0 || h <= 0) return false;
  // Read from the screen: another process's window keeps no pixels of its
  // own that this one could read.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  HDC dc = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool found = false;
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, dc, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    // DIB pixels are 0x00RRGGBB; a display of fewer bits rounds them.
    auto similar = [](int a, int b) { return a - b < 24 && b - a < 24; };
    auto matches = [&](DWORD p) {
      return similar((p >> 16) & 0xFF, GetRValue(colour)) &&
             similar((p >> 8) & 0xFF, GetGValue(colour)) && similar(p & 0xFF, GetBValue(colour));
    };
    for (int y = h - 1; y >= 0 && !found; --y)
      for (int x = 0; x < w && !found; ++x)
        if (matches(px[y * w + x])) {
          at->x = x + 2;
          at->y = y - 2;
          found = true;
        }
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, dc);
  return found;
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

// The screen rectangle of tab INDEX: the tab control answers into memory
// of its own process.
bool tabRect(HWND tabs, int index, RECT* out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tabs, &pid);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  bool ok = false;
  if (remote) {
    DWORD_PTR got = 0;
    SIZE_T read = 0;
    ok = SendMessageTimeoutW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 2000, &got) &&
         got != 0 && ReadProcessMemory(process, remote, out, sizeof(RECT), &read) &&
         read == sizeof(RECT);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  if (ok) MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(out), 2);
  return ok;
}

// The visible month calendar of the client's date field: a pop-up of its
// own, found among the top-level windows.
BOOL CALLBACK findCalendar(HWND w, LPARAM p) {
  wchar_t cls[64] = L"";
  GetClassNameW(w, cls, 64);
  HWND* found = reinterpret_cast<HWND*>(p);
  if (IsWindowVisible(w)) {
    if (_wcsicmp(cls, L"SysMonthCal32") == 0) {
      *found = w;
      return FALSE;
    }
    // Some month calendars sit inside a drop-down frame of their own.
    HWND inner = FindWindowExW(w, nullptr, L"SysMonthCal32", nullptr);
    if (inner && IsWindowVisible(inner)) {
      *found = inner;
      return FALSE;
    }
  }
  return TRUE;
}

HWND visibleCalendar() {
  HWND found = nullptr;
  EnumWindows(findCalendar, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The character screen: the largest visible window inside the main window
// that holds no window of its own.
struct Largest {
  HWND found = nullptr;
  long area = 0;
};

BOOL CALLBACK largestChild(HWND w, LPARAM p) {
  auto* l = reinterpret_cast<Largest*>(p);
  if (!IsWindowVisible(w) || GetWindow(w, GW_CHILD)) return TRUE;
  RECT r;
  GetClientRect(w, &r);
  const long area = static_cast<long>(r.right) * r.bottom;
  if (area > l->area) {
    l->area = area;
    l->found = w;
  }
  return TRUE;
}

// The screen point at the centre of the text of the tree item TEXT: the
// tree view answers into memory of its own process.
bool treeItemCentre(HWND tree, const wchar_t* text, POINT* out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tree, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  const SIZE_T size = sizeof(TVITEMW) + 64 * sizeof(wchar_t);
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  bool found = false;
  DWORD_PTR got = 0;
  SIZE_T done = 0;
  HTREEITEM item = nullptr;
  if (remote && SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 2000, &got))
    item = reinterpret_cast<HTREEITEM>(got);
  for (int guard = 0; remote && item && guard < 1000 && !found; ++guard) {
    TVITEMW it{};
    it.mask = TVIF_HANDLE | TVIF_TEXT;
    it.hItem = item;
    it.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    it.cchTextMax = 64;
    wchar_t name[64] = L"";
    if (WriteProcessMemory(process, remote, &it, sizeof it, &done) &&
        SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                            2000, &got) && got &&
        ReadProcessMemory(process, remote + sizeof(TVITEMW), name, sizeof name, &done)) {
      name[63] = 0;
      if (std::wcscmp(name, text) == 0) {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        found = WriteProcessMemory(process, remote, &r, sizeof r, &done) &&
                SendMessageTimeoutW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote),
                                    SMTO_ABORTIFHUNG, 2000, &got) && got &&
                ReadProcessMemory(process, remote, &r, sizeof r, &done);
        if (found) {
          *out = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          ClientToScreen(tree, out);
        }
        break;
      }
    }
    if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item),
                             SMTO_ABORTIFHUNG, 2000, &got))
      break;
    item = reinterpret_cast<HTREEITEM>(got);
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return found;
}

// The visible grid window: the child with the grid's control identifier.
BOOL CALLBACK findGrid(HWND w, LPARAM p) {
  if (!IsWindowVisible(w) || GetDlgCtrlID(w) != 1234) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}
HWND gridWindow(HWND main) {
  HWND found = nullptr;
  EnumChildWindows(main, findGrid, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The visible diagram: the graphics window of 112 x 160 client pixels.
BOOL CALLBACK findDiagram(HWND w, LPARAM p) {
  RECT r;
  if (!IsWindowVisible(w) || !GetClientRect(w, &r) || r.right != 112 || r.bottom != 160)
    return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}
HWND diagramWindow(HWND main) {
  HWND found = nullptr;
  EnumChildWindows(main, findDiagram, reinterpret_cast<LPARAM>(&found));
  return found;
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_demo_drive: %s\n", what);
  return 1;
}

// The client's login dialog: a visible dialog holding the password field.
constexpr int kLoginUser = 1005, kLoginPassword = 1006, kLoginConnect = 1003;

BOOL CALLBACK findLogin(HWND w, LPARAM p) {
  wchar_t cls[64] = L"";
  GetClassNameW(w, cls, 64);
  if (IsWindowVisible(w) && std::wcscmp(cls, L"#32770") == 0 && GetDlgItem(w, kLoginPassword)) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

HWND loginDialog() {
  HWND found = nullptr;
  EnumWindows(findLogin, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Clicks FIELD, waits until it has the focus, selects all its text (typing
// then replaces it) and types TEXT.
bool typeInto(HWND field, const wchar_t* text) {
  click(field);
  const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
  for (;;) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(field, nullptr), &info) &&
        info.hwndFocus == field)
      break;
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  DWORD_PTR got = 0;
  SendMessageTimeoutW(field, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 2000, &got);
  typeText(text);
  return true;
}

std::wstring wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

int login(const char* user, const char* password) {
  HWND dialog = nullptr;
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  while (!(dialog = loginDialog())) {
    if (GetTickCount64() > end) return fail("no login dialog");
    Sleep(50);
  }
  const std::wstring u = wide(user), p = wide(password);
  if (!typeInto(GetDlgItem(dialog, kLoginUser), u.c_str()))
    return fail("the login dialog's user field did not take the focus");
  if (!typeInto(GetDlgItem(dialog, kLoginPassword), p.c_str()))
    return fail("the login dialog's password field did not take the focus");
  // The typed keys are handled before the click that ends the dialog.
  const ULONGLONG typed = GetTickCount64() + kAnswerWaitMs;
  while (textOf(GetDlgItem(dialog, kLoginUser)) != u) {
    if (GetTickCount64() > typed) return fail("the user name did not arrive in its field");
    Sleep(50);
  }
  Sleep(300);
  click(GetDlgItem(dialog, kLoginConnect));
  SetCursorPos(0, 0);
  const ULONGLONG gone = GetTickCount64() + kAnswerWaitMs;
  while (IsWindow(dialog) && IsWindowVisible(dialog)) {
    if (GetTickCount64() > gone) return fail("the login dialog did not close");
    Sleep(50);
  }
  std::printf("qv_demo_drive: logged in through the dialog\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step == "login" && argc == 3) {
    const char* password = std::getenv("QOR_LOGIN_PASSWORD");
    if (!password) return fail("login: QOR_LOGIN_PASSWORD holds no password");
    return login(argv[2], password);
  }
  if (step != "click" && step != "menu" && step != "close" && step != "chart" && step != "date" &&
      step != "tab" && step != "calendar-open" && step != "calendar-close" && step != "cmenu" &&
      step != "check" && step != "tree" && step != "confirm" && step != "grid" &&
      step != "diagram" && step != "tools")
    return fail(
        "usage: qv_demo_drive "
        "click|menu|chart|date|tab|calendar-open|calendar-close|cmenu|check|tree|grid|diagram|"
        "tools|confirm|close|login USER");
  HWND main = waitFor(kWindowWaitMs, nullptr, kTitle, nullptr);
  if (!main) return fail("no visible window \"QV demonstration\"");
  if (step == "close") {
    // What the close box sends; the shell answers with CloseServer.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("qv_demo_drive: close sent\n");
    return 0;
  }
  if (step == "cmenu") {
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    Largest l;
    EnumChildWindows(main, largestChild, reinterpret_cast<LPARAM>(&l));
    if (!l.found) return fail("no character screen");
    // The screen's 80 x 24 cells over its window; the menu's window sits
    // at base row 1, column 1, its second line two rows under its border.
    RECT r;
    GetClientRect(l.found, &r);
    const int w = r.right / 80, h = r.bottom / 24;
    if (w <= 0 || h <= 0) return fail("the character screen has no cells");
    POINT p{(1 + 4) * w + w / 2, (1 + 2) * h + h / 2};
    ClientToScreen(l.found, &p);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    SetCursorPos(0, 0);
    std::printf("qv_demo_drive: menu line clicked at %ld,%ld (cells %d x %d)\n", p.x, p.y, w, h);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"Menu: Orders") {
      if (GetTickCount64() > end) return fail("the status line did not show the menu's answer");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    return 0;
  }
  if (step == "tree") {
    HWND tree = waitFor(kWindowWaitMs, main, nullptr, WC_TREEVIEWW);
    if (!tree) return fail("no tree");
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    POINT p{};
    const ULONGLONG shown = GetTickCount64() + kAnswerWaitMs;
    while (!treeItemCentre(tree, L"Bergen", &p)) {
      if (GetTickCount64() > shown) return fail("no tree item \"Bergen\"");
      Sleep(50);
    }
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    SetCursorPos(0, 0);
    std::printf("qv_demo_drive: tree item clicked at %ld,%ld\n", p.x, p.y);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"City: Bergen") {
      if (GetTickCount64() > end) return fail("the status line did not show the tree's answer");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    return 0;
  }
  if (step == "grid") {
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    HWND grid = nullptr;
    const ULONGLONG shown = GetTickCount64() + kWindowWaitMs;
    while (!(grid = gridWindow(main))) {
      if (GetTickCount64() > shown) return fail("no visible grid");
      Sleep(50);
    }
    // Columns of 100 pixels without a header column, rows of 22 below the
    // kit's header row: (50, 31) lies in the first cell.
    POINT p{50, 31};
    ClientToScreen(grid, &p);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    Sleep(300);
    pressKey('Z');
    Sleep(200);
    pressKey(VK_TAB);
    SetCursorPos(0, 0);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"Grid: row 1, Colour: Redz") {
      if (GetTickCount64() > end) return fail("the status line did not show the grid's answer");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    return 0;
  }
  if (step == "diagram") {
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    HWND diagram = nullptr;
    const ULONGLONG shown = GetTickCount64() + kWindowWaitMs;
    while (!(diagram = diagramWindow(main))) {
      if (GetTickCount64() > shown) return fail("no visible diagram");
      Sleep(50);
    }
    // Inside the "Orders" box (12, 22, 86 x 34), clear of its text.
    POINT p{20, 50};
    ClientToScreen(diagram, &p);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    SetCursorPos(0, 0);
    std::printf("qv_demo_drive: diagram clicked at %ld,%ld\n", p.x, p.y);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"Diagram: Orders") {
      if (GetTickCount64() > end) return fail("the status line did not show the diagram's answer");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    // The shell recoloured the box before it answered: the box shows it.
    const COLORREF clicked = RGB(0x40, 0xC0, 0xFF);
    COLORREF seen = CLR_INVALID;
    const ULONGLONG drawn = GetTickCount64() + kAnswerWaitMs;
    // Read from the screen: another process's window gives no pixels.
    POINT at{20, 50};
    ClientToScreen(diagram, &at);
    do {
      HDC dc = GetDC(nullptr);
      seen = dc ? GetPixel(dc, at.x, at.y) : CLR_INVALID;
      if (dc) ReleaseDC(nullptr, dc);
      if (seen == clicked) break;
      Sleep(50);
    } while (GetTickCount64() < drawn);
    if (seen != clicked) {
      std::fprintf(stderr, "qv_demo_drive: the box shows %06lx\n", static_cast<unsigned long>(seen));
      return fail("the diagram's box was not recoloured on screen");
    }
    return 0;
  }
  if (step == "tab") {
    HWND tabs = waitFor(kWindowWaitMs, main, nullptr, WC_TABCONTROLW);
    if (!tabs) return fail("no tab control");
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    RECT r;
    if (!tabRect(tabs, 1, &r)) return fail("no rectangle for the second tab");
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    SetCursorPos(0, 0);
    std::printf("qv_demo_drive: second tab clicked\n");
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"Page: More") {
      if (GetTickCount64() > end) return fail("the status line did not show the page's answer");
      Sleep(50);
    }
    // The second page's slider shows, the first page's fields do not.
    HWND slider = waitFor(kAnswerWaitMs, main, nullptr, TRACKBAR_CLASSW);
    if (!slider || !IsWindowVisible(slider)) return fail("the second page's slider is not shown");
    HWND born = waitFor(kWindowWaitMs, main, nullptr, L"SysDateTimePick32");
    if (born && IsWindowVisible(born)) return fail("the first page still shows over the second");
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    return 0;
  }
  if (step == "calendar-open" || step == "calendar-close") {
    if (step == "calendar-close") {
      if (!visibleCalendar()) return fail("no calendar open");
      // Escape closes it where the calendar has the keyboard; otherwise a
      // click in the calendar's corner (no day there), and last the date
      // field's drop-down button.
      HWND born = waitTopLeft(kWindowWaitMs, main, L"SysDateTimePick32");
      pressKey(VK_ESCAPE);
      auto clickScreen = [](int x, int y) {
        SetCursorPos(x, y);
        Sleep(50);
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
        SetCursorPos(0, 0);
      };
      auto waitClosed = [](DWORD ms) {
        const ULONGLONG until = GetTickCount64() + ms;
        while (visibleCalendar() && GetTickCount64() < until) Sleep(50);
        return !visibleCalendar();
      };
      if (!waitClosed(1500)) {
        if (HWND cal = visibleCalendar()) {
          POINT corner{1, 1};
          ClientToScreen(cal, &corner);
          clickScreen(corner.x, corner.y);
        }
      }
      if (!waitClosed(1500) && born) {
        RECT r;
        GetWindowRect(born, &r);
        clickScreen(r.right - 8, (r.top + r.bottom) / 2);
      }
      const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
      while (visibleCalendar()) {
        if (GetTickCount64() > end) return fail("the calendar did not close");
        Sleep(50);
      }
      std::printf("qv_demo_drive: calendar closed\n");
      return 0;
    }
    // "Born": the left one of the date fields.
    HWND born = waitTopLeft(kWindowWaitMs, main, L"SysDateTimePick32");
    if (!born) return fail("no date field");
    clickLeft(born);
    SetCursorPos(0, 0);
    Sleep(300);
    key(VK_MENU, false);
    key(VK_DOWN, false);
    key(VK_DOWN, true);
    key(VK_MENU, true);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (!visibleCalendar()) {
      if (GetTickCount64() > end) return fail("the calendar did not open");
      Sleep(50);
    }
    std::printf("qv_demo_drive: calendar open\n");
    return 0;
  }
  if (step == "menu") {
    HWND field = waitTopLeft(kWindowWaitMs, main, L"Edit");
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
  }
  if (step == "chart") {
    HWND chart = waitFor(kWindowWaitMs, main, nullptr, L"ChartCtrl");
    if (!chart) return fail("no chart window");
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    POINT p{};
    const ULONGLONG drawn = GetTickCount64() + kAnswerWaitMs;
    // The first set's bars are drawn in the kit's first colour.
    while (!findColour(chart, RGB(0xC0, 0, 0), &p)) {
      if (GetTickCount64() > drawn) return fail("no bar of the first set in the chart");
      Sleep(50);
    }
    ClientToScreen(chart, &p);
    SetCursorPos(p.x, p.y);
    Sleep(50);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = p.x * 65535 / (cx - 1);
      i.mi.dy = p.y * 65535 / (cy - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, in, sizeof(INPUT));
    SetCursorPos(0, 0);
    std::printf("qv_demo_drive: bar clicked\n");
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status).rfind(L"North, ", 0) != 0) {
      if (GetTickCount64() > end) return fail("the status line did not show the bar's answer");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
  }
  if (step == "tools") {
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    HWND bar = waitFor(kWindowWaitMs, main, nullptr, TOOLBARCLASSNAMEW);
    if (!status || !bar) return fail("no status line or no tool bar");
    // TB_GETITEMRECT answers into memory of the bar's process.
    DWORD pid = 0;
    GetWindowThreadProcessId(bar, &pid);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    void* remote = process
                       ? VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE)
                       : nullptr;
    RECT r{};
    DWORD_PTR got = 0;
    SIZE_T read = 0;
    const bool ok = remote &&
                    SendMessageTimeoutW(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(remote),
                                        SMTO_ABORTIFHUNG, 2000, &got) &&
                    got != 0 && ReadProcessMemory(process, remote, &r, sizeof r, &read) &&
                    read == sizeof r;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (process) CloseHandle(process);
    if (!ok) return fail("no rectangle for the tool bar's check button");
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SetCursorPos(0, 0);
    const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
    while (textOf(status) != L"Hints: on") {
      if (GetTickCount64() > end)
        return fail("the status line did not show the check button's state");
      Sleep(50);
    }
    std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    return 0;
  }
  if (step == "check") {
    HWND status = waitFor(kWindowWaitMs, main, nullptr, L"msctls_statusbar32");
    if (!status) return fail("no status line");
    struct Box {
      const wchar_t* text;
      const wchar_t* answer;
    };
    for (Box b : {Box{L"Newsletter", L"Newsletter: yes"}, Box{L"Mail", L"Contact: Mail"}}) {
      HWND box = waitFor(kWindowWaitMs, main, b.text, L"Button");
      if (!box) return fail("no check box or radio button");
      click(box);
      SetCursorPos(0, 0);
      const ULONGLONG end = GetTickCount64() + kAnswerWaitMs;
      while (textOf(status) != b.answer) {
        if (GetTickCount64() > end) return fail("the status line did not show the box's change");
        Sleep(50);
      }
      std::printf("qv_demo_drive: the status line says %ls\n", textOf(status).c_str());
    }
    return 0;
  }
  if (step == "date") {
    // "Born": the left one of the date fields.
    HWND born = waitTopLeft(kWindowWaitMs, main, L"SysDateTimePick32");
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
  HWND field = waitTopLeft(kWindowWaitMs, main, L"Edit");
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
  if (step != "confirm") return 0;
  HWND clear = waitFor(kWindowWaitMs, main, L"Clear", L"Button");
  if (!clear) return fail("no button \"Clear\"");
  click(clear);
  SetCursorPos(0, 0);
  // The shell's question: a dialog titled "Clear" with its own "Clear".
  HWND box = nullptr;
  const ULONGLONG shown = GetTickCount64() + kAnswerWaitMs;
  while (!(box = FindWindowW(nullptr, L"Clear")) || !IsWindowVisible(box)) {
    if (GetTickCount64() > shown) return fail("no message box \"Clear\"");
    Sleep(50);
  }
  if (IsWindowEnabled(main)) return fail("the main window is not disabled under the box");
  HWND yes = FindWindowExW(box, nullptr, L"Button", L"Clear");
  if (!yes) return fail("the box has no button \"Clear\"");
  std::printf("qv_demo_drive: asked\n");
  click(yes);
  SetCursorPos(0, 0);
  const ULONGLONG cleared = GetTickCount64() + kAnswerWaitMs;
  while (!textOf(field).empty() || IsWindow(box) || !IsWindowEnabled(main)) {
    if (GetTickCount64() > cleared) return fail("the box's answer did not clear the fields");
    Sleep(50);
  }
  std::printf("qv_demo_drive: confirmed and cleared\n");
  return 0;
}
