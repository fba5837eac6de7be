// Drives the widgets of a running qv.exe's "QV widgets" window (the fake
// shell's widgetpeer.py sessions) as a user would, from a second program in
// the same Wine session:
//
//   qv_widgets_drive scroll        clicks the far arrow of the scroll bar
//   qv_widgets_drive type          clicks into the first text field and types X
//   qv_widgets_drive tab           clicks the tab control's second tab
//   qv_widgets_drive popup-open    right-clicks the text field; waits for a menu
//   qv_widgets_drive button-open   clicks the button "Colour"; waits for a menu
//   qv_widgets_drive choose        Down, Enter in the open menu; waits until it closes
//   qv_widgets_drive combo-open    clicks the drop-down list's arrow; waits for its list
//   qv_widgets_drive combo-choose  clicks the second item of the open list; waits until it closes
//   qv_widgets_drive combo-type    clicks into the drop-down combo's field, types X, then
//                                  clicks into the combo box's field
//   qv_widgets_drive grid-edit     clicks the grid's first cell, types Z and Tab
//   qv_widgets_drive grid-type     clicks the grid's first cell and types Z
//   qv_widgets_drive gridctl-check clicks the check box of the first row
//   qv_widgets_drive gridpage-save clicks the button "Save"
//   qv_widgets_drive grid-scroll native|client ROWS ROW-HEIGHT
//                                  scrolls the benchmark's list view (the window "Grid bench
//                                  native", closed afterwards) or the client's grid from end
//                                  to end page by page, each page painted; prints
//                                  "grid_scroll pages=N ms=T"
//   qv_widgets_drive gridctl-list  clicks the first row's drop-down list cell, presses Down
//   qv_widgets_drive gridctl-open  opens the second row's drop-down list by its button, waits
//                                  for the open list, presses Up and Enter; waits until it closes
//   qv_widgets_drive tree-leaf     double-clicks the tree item "Oslo"
//   qv_widgets_drive tree-expand   clicks "South", presses Right; waits for its first child
//   qv_widgets_drive tree-popup    right-clicks the tree item "Bergen"; waits for a menu
//   qv_widgets_drive tree-selected waits until the tree view's selected item is "Lisbon"
//   qv_widgets_drive drawn-click   clicks the drawn button (the button showing an image)
//   qv_widgets_drive browse-click  clicks the browse button beside the text field
//   qv_widgets_drive box-open      waits for the message box "Browse" over the disabled window
//   qv_widgets_drive box-answer    clicks the box's button "Open"; waits until the box has gone
//                                  and the window is enabled again
//   qv_widgets_drive copy-field    clicks into the text field, selects all its text
//                                  (EM_SETSEL) and copies it with Ctrl+C
//   qv_widgets_drive help-open     waits for the help window "Orders help"
//   qv_widgets_drive help-done     clicks the button "Done", then closes the help
//                                  window; waits until it is gone
//   qv_widgets_drive nav-click     clicks the navigator's test control
//   qv_widgets_drive nav-rclick    right-clicks it (its event with long texts)
//   qv_widgets_drive messages-window  says whether the client's message window is there
//   qv_widgets_drive nav-register LIBRARY, nav-unregister LIBRARY
//                                  enters the test control's library in the prefix
//                                  as its class's in-process server, takes it out
//   qv_widgets_drive file-open     waits for the save dialog "Save the report", owned by the
//                                  window, which it disables
//   qv_widgets_drive file-type     types "report.txt" into the dialog's name field and Enter;
//                                  waits until the dialog has gone
//   qv_widgets_drive file-cancel   waits for the dialog "Save once more", owned by the window,
//                                  and closes it with Escape; waits until it has gone
//   qv_widgets_drive gpart-click   clicks the graphics window (the child of 300 x 160 client
//                                  pixels) at (40, 30) of its client area
//   qv_widgets_drive gpart-menu    right-clicks it there, waits for the part's popup menu and
//                                  chooses its first item (Down, Enter)
//   qv_widgets_drive gpart-help    after half a second (the help mode starting) clicks it
//                                  there again
//   qv_widgets_drive ole-hatched   waits until the olesite session's opened part (the graphics
//                                  window of 300 x 180 client pixels, the part at 200, 40,
//                                  80 x 60) shows hatched
//   qv_widgets_drive bars-fill     clicks the tool bar's first button (Fill)
//   qv_widgets_drive bars-check    clicks the tool bar's third position (the check button)
//   qv_widgets_drive bars-speed    clicks the speed bar's button "Go"; waits until the focus
//                                  has left it
//                                  (each bars step first checks that the window holds one
//                                  tool bar of three positions and a speed bar of two buttons)
//   qv_widgets_drive bars-reports  prints the lines of the client's message window (which it
//                                  copies to the clipboard on Ctrl+C), one "report:" line each
//   qv_widgets_drive close         closes the window as its close box does
//
// All input goes through SendInput (copy-field's selection excepted). Exit status 0 when the step was done,
// 1 when a window did not come within its bound. Every wait is bounded.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"QV widgets";
constexpr DWORD kWindowWaitMs = 30000;
constexpr DWORD kMenuWaitMs = 10000;

std::wstring textOf(HWND w) {
  wchar_t buffer[256] = L"";
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                           2000, &got))
    return L"";
  buffer[255] = 0;
  return buffer;
}

struct Find {
  const wchar_t* text;
  const wchar_t* className;
  HWND found;
};

bool classIs(HWND w, const wchar_t* name) {
  wchar_t cls[64] = L"";
  GetClassNameW(w, cls, 64);
  return _wcsicmp(cls, name) == 0;
}

BOOL CALLBACK findChild(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  if (!IsWindowVisible(w)) return TRUE;
  if (f->className && !classIs(w, f->className)) return TRUE;
  if (f->text && textOf(w) != f->text) return TRUE;
  f->found = w;
  return FALSE;
}

BOOL CALLBACK findTop(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  if (!IsWindowVisible(w)) return TRUE;
  if (f->className && !classIs(w, f->className)) return TRUE;
  if (f->text && textOf(w) != f->text) return TRUE;
  f->found = w;
  return FALSE;
}

HWND find(HWND parent, const wchar_t* text, const wchar_t* className) {
  Find f{text, className, nullptr};
  if (parent)
    EnumChildWindows(parent, findChild, reinterpret_cast<LPARAM>(&f));
  else
    EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND waitFor(DWORD ms, HWND parent, const wchar_t* text, const wchar_t* className) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (HWND w = find(parent, text, className)) return w;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

// The menu window of an open menu (class "#32768").
HWND openMenu() { return find(nullptr, nullptr, L"#32768"); }

void clickAt(int x, int y, bool right = false) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = x * 65535 / (cx - 1);
    i.mi.dy = y * 65535 / (cy - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = (right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN) | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = (right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP) | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof(INPUT));
}

void clickCentre(HWND w, bool right = false) {
  RECT r;
  GetWindowRect(w, &r);
  clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, right);
}

void key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

BOOL CALLBACK findId(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  if (!IsWindowVisible(w) || GetDlgCtrlID(w) != 1234) return TRUE;
  f->found = w;
  return FALSE;
}

// The grid window: the child with the grid's control identifier.
HWND waitGrid(HWND main) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    Find f{nullptr, nullptr, nullptr};
    EnumChildWindows(main, findId, reinterpret_cast<LPARAM>(&f));
    if (f.found || GetTickCount64() > end) return f.found;
    Sleep(50);
  }
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_widgets_drive: %s\n", what);
  return 1;
}

// The screen rectangle of item INDEX of another process's control W, asked
// with MESSAGE (TCM_GETITEMRECT, TB_GETITEMRECT): the control answers into
// memory of its own process.
bool remoteItemRect(HWND w, UINT message, int index, RECT* out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  bool ok = false;
  if (remote) {
    DWORD_PTR got = 0;
    SIZE_T read = 0;
    ok = SendMessageTimeoutW(w, message, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 2000, &got) &&
         got != 0 && ReadProcessMemory(process, remote, out, sizeof(RECT), &read) &&
         read == sizeof(RECT);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  if (ok) MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(out), 2);
  return ok;
}

// The screen rectangle of tab INDEX.
bool tabRect(HWND tabs, int index, RECT* out) {
  return remoteItemRect(tabs, TCM_GETITEMRECT, index, out);
}

bool waitMenu(bool open) {
  const ULONGLONG end = GetTickCount64() + kMenuWaitMs;
  while ((openMenu() != nullptr) != open) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

// The visible combo box of KIND (CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST).
struct FindCombo {
  DWORD kind;
  HWND found;
};
BOOL CALLBACK findComboChild(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<FindCombo*>(p);
  if (!IsWindowVisible(w) || !classIs(w, L"ComboBox")) return TRUE;
  // No kind bits at all make a combo box with its list always shown.
  DWORD kind = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & 3;
  if ((kind == 0 ? CBS_SIMPLE : kind) != f->kind) return TRUE;
  f->found = w;
  return FALSE;
}
HWND waitCombo(HWND main, DWORD kind) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    FindCombo f{kind, nullptr};
    EnumChildWindows(main, findComboChild, reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}
bool waitDropped(HWND combo, bool open) {
  const ULONGLONG end = GetTickCount64() + kMenuWaitMs;
  for (;;) {
    DWORD_PTR state = 0;
    if (SendMessageTimeoutW(combo, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &state) &&
        (state != 0) == open)
      return true;
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
}
// A tree item's text and text rectangle: the tree view answers into memory
// of its own process.
struct Remote {
  HANDLE process = nullptr;
  void* memory = nullptr;
  explicit Remote(HWND w, SIZE_T size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process) memory = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~Remote() {
    if (memory) VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    if (process) CloseHandle(process);
  }
  bool write(const void* from, SIZE_T n, SIZE_T at = 0) {
    SIZE_T done = 0;
    return memory && WriteProcessMemory(process, static_cast<char*>(memory) + at, from, n, &done) &&
           done == n;
  }
  bool read(void* to, SIZE_T n, SIZE_T at = 0) {
    SIZE_T done = 0;
    return memory && ReadProcessMemory(process, static_cast<char*>(memory) + at, to, n, &done) &&
           done == n;
  }
};

LRESULT sendTimed(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR got = 0;
  return SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 2000, &got) ? static_cast<LRESULT>(got)
                                                                           : 0;
}

HTREEITEM nextItem(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(sendTimed(tree, TVM_GETNEXTITEM, code,
                                               reinterpret_cast<LPARAM>(item)));
}

std::wstring treeText(HWND tree, HTREEITEM item) {
  Remote r(tree, sizeof(TVITEMW) + 128 * sizeof(wchar_t));
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_TEXT;
  it.hItem = item;
  it.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(r.memory) + sizeof(TVITEMW));
  it.cchTextMax = 128;
  wchar_t text[128] = L"";
  if (!r.write(&it, sizeof it) ||
      !sendTimed(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(r.memory)) ||
      !r.read(text, sizeof text, sizeof(TVITEMW)))
    return L"";
  text[127] = 0;
  return text;
}

// The item with TEXT among the visible ones (depth first), or null.
HTREEITEM findTreeItem(HWND tree, const wchar_t* text) {
  HTREEITEM item = nextItem(tree, nullptr, TVGN_ROOT);
  for (int guard = 0; item && guard < 1000; ++guard) {
    if (treeText(tree, item) == text) return item;
    item = nextItem(tree, item, TVGN_NEXTVISIBLE);
  }
  return nullptr;
}

// The screen point at the centre of ITEM's text.
bool treeTextCentre(HWND tree, HTREEITEM item, POINT* out) {
  Remote r(tree, sizeof(RECT));
  RECT rect{};
  std::memcpy(&rect, &item, sizeof item);
  if (!r.write(&rect, sizeof rect) ||
      !sendTimed(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(r.memory)) ||
      !r.read(&rect, sizeof rect))
    return false;
  *out = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(tree, out);
  return true;
}

// The tree item TEXT at the centre of its text, waiting for it to show.
bool waitTreeItem(HWND tree, const wchar_t* text, HTREEITEM* item, POINT* at) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    *item = findTreeItem(tree, text);
    if (*item && treeTextCentre(tree, *item, at)) return true;
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
}

// The drawn button: a button showing a bitmap.
BOOL CALLBACK findBitmapButton(HWND w, LPARAM p) {
  Find* f = reinterpret_cast<Find*>(p);
  if (!IsWindowVisible(w) || !classIs(w, L"Button") ||
      !(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & BS_BITMAP))
    return TRUE;
  f->found = w;
  return FALSE;
}

// The browse button: the nearest window right of the text field on its
// line.
struct Beside {
  RECT field;
  HWND found;
  LONG left;
};
BOOL CALLBACK findBeside(HWND w, LPARAM p) {
  auto* b = reinterpret_cast<Beside*>(p);
  RECT r;
  if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) return TRUE;
  if (r.left < b->field.right - 2 || r.top >= b->field.bottom || r.bottom <= b->field.top)
    return TRUE;
  if (!b->found || r.left < b->left) {
    b->found = w;
    b->left = r.left;
  }
  return TRUE;
}

HWND waitWith(HWND main, WNDENUMPROC finder) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    Find f{nullptr, nullptr, nullptr};
    EnumChildWindows(main, finder, reinterpret_cast<LPARAM>(&f));
    if (f.found || GetTickCount64() > end) return f.found;
    Sleep(50);
  }
}

// The shell's message box "Browse", a visible top-level window, once it
// shows; null when it did not come within the bound.
HWND waitBox() {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    HWND box = FindWindowW(nullptr, L"Browse");
    if (box && IsWindowVisible(box)) return box;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

// A key with MODIFIER held (a virtual key such as VK_CONTROL or VK_SHIFT).
void chord(WORD modifier, WORD vk) {
  INPUT in[4]{};
  for (INPUT& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[3].ki.wVk = modifier;
  in[1].ki.wVk = in[2].ki.wVk = vk;
  in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, in, sizeof(INPUT));
}

constexpr wchar_t kHelpTitle[] = L"Orders help";

// True when the focus of W's thread is in W or one of its children.
bool focusWithin(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) && info.hwndFocus &&
         (info.hwndFocus == w || IsChild(w, info.hwndFocus));
}

// The visible top-level windows on standard error, for a window that did
// not come.
BOOL CALLBACK listTop(HWND w, LPARAM) {
  if (!IsWindowVisible(w)) return TRUE;
  wchar_t cls[64] = L"";
  GetClassNameW(w, cls, 64);
  std::fprintf(stderr, "qv_widgets_drive: window %ls \"%ls\"\n", cls, textOf(w).c_str());
  return TRUE;
}

bool waitGone(HWND w) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  while (IsWindow(w) && IsWindowVisible(w)) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

// The file dialog titled TITLE, a visible top-level dialog, once it shows;
// null when it did not come within the bound.
HWND waitFileDialog(const wchar_t* title) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    HWND dialog = FindWindowW(L"#32770", title);
    if (dialog && IsWindowVisible(dialog)) return dialog;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

// The file dialog's name field: the edit of its name combo box, or its
// name edit.
HWND fileNameField(HWND dialog) {
  for (int id : {0x47C, 0x480}) {
    if (HWND field = GetDlgItem(dialog, id)) {
      if (HWND edit = FindWindowExW(field, nullptr, L"Edit", nullptr)) return edit;
      return field;
    }
  }
  return nullptr;
}

// Null when DIALOG is owned by MAIN and MAIN is disabled under it, else
// what is wrong.
const char* ownedBy(HWND dialog, HWND main) {
  if (GetWindow(dialog, GW_OWNER) != main) return "the dialog is not owned by the window";
  if (IsWindowEnabled(main)) return "the window is not disabled under the dialog";
  return nullptr;
}

// The graphics window of the gparts session: the window whose client area
// is 300 x 160.
BOOL CALLBACK findGraphicsWindow(HWND w, LPARAM found) {
  RECT r;
  if (!IsWindowVisible(w) || !GetClientRect(w, &r) || r.right != 300 || r.bottom != 160)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

// The edit field of a combo box: its child of class "Edit".
HWND editOf(HWND combo) { return find(combo, nullptr, L"Edit"); }

// The graphics window of the olesite session: client area 300 x 180.
BOOL CALLBACK findOleGraphicsWindow(HWND w, LPARAM found) {
  RECT r;
  if (!IsWindowVisible(w) || !GetClientRect(w, &r) || r.right != 300 || r.bottom != 180)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

// Pixels of W's client rectangle R (inner, right and bottom outside) that
// are not white, read back from the screen in one copy (the window is
// another process's: its own device context shows nothing of it here).
int markedPixels(HWND w, const RECT& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  POINT at{r.left, r.top};
  ClientToScreen(w, &at);
  HDC dc = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, at.x, at.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, dc);
  int n = 0;
  for (DWORD p : pixels)
    if ((p & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

// ---- The bars session ----

struct Collect {
  const wchar_t* className;
  HWND found[8];
  int count;
};

BOOL CALLBACK collectClass(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<Collect*>(p);
  if (classIs(w, c->className) && c->count < 8) c->found[c->count++] = w;
  return TRUE;
}

// The windows of CLASSNAME under MAIN, hidden ones too (at most 8).
Collect collect(HWND main, const wchar_t* className) {
  Collect c{className, {}, 0};
  EnumChildWindows(main, collectClass, reinterpret_cast<LPARAM>(&c));
  return c;
}

// The screen rectangle of the tool-bar button at INDEX.
bool toolButtonRect(HWND bar, int index, RECT* out) {
  return remoteItemRect(bar, TB_GETITEMRECT, index, out);
}

// The client's message window's lines through its Ctrl+C copy (a WM_CHAR of
// 3 sent to it), one "report:" line each.
int printReports() {
  HWND log = FindWindowW(L"LogWindow", nullptr);
  DWORD_PTR got = 0;
  if (!log || !SendMessageTimeoutW(log, WM_CHAR, 3, 0, SMTO_ABORTIFHUNG, 5000, &got))
    return fail("no message window");
  bool open = false;
  for (int tries = 0; tries < 50 && !(open = OpenClipboard(nullptr)); ++tries) Sleep(100);
  if (!open) return fail("the clipboard stays busy");
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  std::wstring lines = text ? text : L"";
  if (text) GlobalUnlock(data);
  CloseClipboard();
  if (!text) return fail("the message window copied no text");
  std::size_t from = 0;
  while (from < lines.size()) {
    std::size_t end = lines.find_first_of(L"\r\n", from);
    if (end == std::wstring::npos) end = lines.size();
    if (end > from) {
      std::string line(lines.begin() + static_cast<std::ptrdiff_t>(from),
                       lines.begin() + static_cast<std::ptrdiff_t>(end));
      for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
      std::printf("qv_widgets_drive: report: %s\n", line.c_str());
    }
    from = end + 1;
  }
  return 0;
}

// The window's bars as the session makes them: one tool bar (the one with
// lists that disagree has none) of three positions, and the speed bar's
// two buttons (the refused ones were never made). Waits for them first.
int barsStep(const std::string& step, HWND main) {
  HWND bar = waitFor(kWindowWaitMs, main, nullptr, TOOLBARCLASSNAMEW);
  HWND go = waitFor(kWindowWaitMs, main, L"Go", L"Button");
  if (!bar || !go) return fail("no tool bar or no speed-bar button \"Go\"");
  const Collect bars = collect(main, TOOLBARCLASSNAMEW);
  const Collect buttons = collect(GetParent(go), L"Button");
  DWORD_PTR positions = 0;
  SendMessageTimeoutW(bar, TB_BUTTONCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &positions);
  std::printf("qv_widgets_drive: %d tool bar(s), %lu positions, %d speed-bar button(s)\n",
              bars.count, static_cast<unsigned long>(positions), buttons.count);
  RECT barAt, goAt;
  GetWindowRect(bar, &barAt);
  GetWindowRect(go, &goAt);
  std::printf("qv_widgets_drive: tool bar at %ld,%ld to %ld,%ld, Go at %ld,%ld to %ld,%ld\n",
              barAt.left, barAt.top, barAt.right, barAt.bottom, goAt.left, goAt.top, goAt.right,
              goAt.bottom);
  if (bars.count != 1 || positions != 3 || buttons.count != 2)
    return fail("not one tool bar of three positions and two speed-bar buttons");
  // The speed bar lies below the tool bar's dock row, whichever side it docks.
  RECT speedAt, both;
  GetWindowRect(GetParent(go), &speedAt);
  if (IntersectRect(&both, &barAt, &speedAt) || IntersectRect(&both, &barAt, &goAt))
    return fail("the tool bar and the speed bar overlap");
  if (step == "bars-speed") {
    clickCentre(go);
    // The button's callback gives the focus back to the window.
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    for (;;) {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(go, nullptr), &info) && info.hwndFocus &&
          info.hwndFocus != go)
        break;
      if (GetTickCount64() > end) return fail("the focus stayed on the speed-bar button");
      Sleep(50);
    }
  } else if (step == "bars-fill" || step == "bars-check") {
    RECT r;
    if (!toolButtonRect(bar, step == "bars-fill" ? 0 : 2, &r))
      return fail("no rectangle for the tool-bar button");
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  } else {
    return fail("no such bars step");
  }
  Sleep(300);
  SetCursorPos(0, 0);
  std::printf("qv_widgets_drive: %s sent\n", step.c_str());
  return 0;
}

}  // namespace

// Enters LIBRARY (a test control's in-process server) in the prefix, or
// takes it out, through its own registration entry points.
int registerLibrary(const std::string& step, const char* library) {
  HMODULE module = library ? LoadLibraryA(library) : nullptr;
  if (!module) return fail("cannot load the control's library");
  using Entry = HRESULT(WINAPI*)();
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(
      module, step == "nav-register" ? "DllRegisterServer" : "DllUnregisterServer")));
  const HRESULT hr = entry ? entry() : E_NOINTERFACE;
  FreeLibrary(module);
  if (FAILED(hr)) return fail("the library's registration failed");
  std::printf("qv_widgets_drive: %s done\n", step.c_str());
  return 0;
}

// The navigator's test control: a child window of that class.
HWND waitNavigatorControl(HWND main) {
  return waitFor(kWindowWaitMs, main, nullptr, L"QorTestNavigatorControl");
}

// The grid benchmark's scroll, the same for both sides: from this process,
// one page down and its painting per step. The scroll position of another
// process's window cannot be read here, so the steps are counted from the
// rows per page (the list view tells them; the client's grid has rows of
// ROWHEIGHT pixels under a header row of at most 30), with two more than
// needed: a page down at the end moves nothing.
int gridScroll(const std::string& side, int rows, int rowHeight) {
  HWND top = waitFor(kWindowWaitMs, nullptr, side == "native" ? L"Grid bench native" : kTitle,
                     nullptr);
  HWND target = !top                ? nullptr
                : side == "native" ? waitFor(kWindowWaitMs, top, nullptr, L"SysListView32")
                                   : waitGrid(top);
  if (!target) return fail("no window to scroll");
  int perPage = 0;
  if (side == "native") {
    DWORD_PTR count = 0;
    if (SendMessageTimeoutW(target, LVM_GETCOUNTPERPAGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &count))
      perPage = static_cast<int>(count);
  } else {
    RECT r{};
    GetClientRect(target, &r);
    perPage = rowHeight > 0 ? (r.bottom - 30) / rowHeight : 0;
  }
  if (perPage < 1) return fail("no rows per page");
  int pages = (rows + perPage - 1) / perPage + 2;
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < pages; ++i) {
    SendMessageW(target, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(target);
  }
  QueryPerformanceCounter(&t1);
  double ms = static_cast<double>(t1.QuadPart - t0.QuadPart) * 1000.0 /
              static_cast<double>(f.QuadPart);
  std::printf("grid_scroll side=%s pages=%d ms=%.1f\n", side.c_str(), pages, ms);
  if (side == "native") PostMessageW(top, WM_CLOSE, 0, 0);
  return 0;
}

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step == "nav-register" || step == "nav-unregister")
    return registerLibrary(step, argc > 2 ? argv[2] : nullptr);
  if (step == "grid-scroll")
    return gridScroll(argc > 2 ? argv[2] : "", argc > 3 ? std::atoi(argv[3]) : 10000,
                      argc > 4 ? std::atoi(argv[4]) : 20);
  HWND main = waitFor(kWindowWaitMs, nullptr, kTitle, nullptr);
  if (!main) return fail("no visible window \"QV widgets\"");
  // Under the shell's message box the window is disabled: the box stays
  // in front.
  if (step != "box-open" && step != "box-answer" && step.rfind("file-", 0) != 0)
    SetForegroundWindow(main);
  if (step == "bars-reports") return printReports();
  if (step.rfind("bars-", 0) == 0) return barsStep(step, main);
  if (step == "close") {
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("qv_widgets_drive: close sent\n");
    return 0;
  }
  if (step == "scroll") {
    HWND bar = waitFor(kWindowWaitMs, main, nullptr, L"ScrollBar");
    if (!bar) return fail("no scroll bar");
    RECT r;
    GetWindowRect(bar, &r);
    std::printf("qv_widgets_drive: scroll bar at %ld,%ld to %ld,%ld\n", r.left, r.top, r.right,
                r.bottom);
    // The far arrow: a step towards the maximum.
    if (r.right - r.left >= r.bottom - r.top)
      clickAt(r.right - GetSystemMetrics(SM_CXHSCROLL) / 2, (r.top + r.bottom) / 2);
    else
      clickAt((r.left + r.right) / 2, r.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2);
  } else if (step == "type") {
    HWND field = waitFor(kWindowWaitMs, main, nullptr, L"Edit");
    if (!field) return fail("no text field");
    clickCentre(field);
    Sleep(200);
    key(VK_END);
    key('X');
  } else if (step == "tab") {
    HWND tabs = waitFor(kWindowWaitMs, main, nullptr, WC_TABCONTROLW);
    if (!tabs) return fail("no tab control");
    RECT r;
    if (!tabRect(tabs, 1, &r)) return fail("no rectangle for the second tab");
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  } else if (step == "popup-open" || step == "button-open") {
    HWND target = step == "popup-open" ? waitFor(kWindowWaitMs, main, nullptr, L"Edit")
                                       : waitFor(kWindowWaitMs, main, L"Colour", nullptr);
    if (!target) return fail("no text field or menu button");
    clickCentre(target, step == "popup-open");
    if (!waitMenu(true)) return fail("no menu opened");
    std::printf("qv_widgets_drive: menu open\n");
    return 0;
  } else if (step == "tree-leaf" || step == "tree-expand" || step == "tree-popup") {
    HWND tree = waitFor(kWindowWaitMs, main, nullptr, WC_TREEVIEWW);
    if (!tree) return fail("no tree");
    const wchar_t* text = step == "tree-leaf" ? L"Oslo" : step == "tree-expand" ? L"South" : L"Bergen";
    HTREEITEM item = nullptr;
    POINT at{};
    if (!waitTreeItem(tree, text, &item, &at)) return fail("no such tree item");
    std::printf("qv_widgets_drive: tree item at %ld,%ld\n", at.x, at.y);
    if (step == "tree-leaf") {
      // Not within the double-click time after the session's own
      // expansion of North (the tree takes such a double click for the
      // toggle's); then twice within it.
      Sleep(GetDoubleClickTime() + 200);
      clickAt(at.x, at.y);
      clickAt(at.x, at.y);
    } else if (step == "tree-expand") {
      Sleep(GetDoubleClickTime() + 200);
      clickAt(at.x, at.y);
      Sleep(500);
      key(VK_RIGHT);
      // The shell's children appear under it.
      const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
      while (!nextItem(tree, item, TVGN_CHILD)) {
        if (GetTickCount64() > end) return fail("no children under the expanded item");
        Sleep(50);
      }
      std::printf("qv_widgets_drive: the expanded item has its children\n");
    } else {
      clickAt(at.x, at.y, true);
      if (!waitMenu(true)) return fail("no menu opened");
      std::printf("qv_widgets_drive: menu open\n");
      return 0;
    }
  } else if (step == "messages-window") {
    // The client's message window (class "LogWindow"), which its first
    // report opens.
    std::printf("qv_widgets_drive: messages window: %s\n",
                FindWindowW(L"LogWindow", nullptr) ? "yes" : "no");
    return 0;
  } else if (step == "nav-click" || step == "nav-rclick") {
    HWND control = waitNavigatorControl(main);
    if (!control) return fail("no navigator control");
    clickCentre(control, step == "nav-rclick");
  } else if (step == "drawn-click") {
    HWND button = waitWith(main, findBitmapButton);
    if (!button) return fail("no drawn button");
    clickCentre(button);
  } else if (step == "ole-hatched") {
    // The opened copy (part 302 at 200, 40, 80 x 60) repainted hatched:
    // its inside, two pixels off the frame, is no longer plain.
    HWND graphics = nullptr;
    for (DWORD waited = 0; !graphics && waited < kWindowWaitMs; waited += 100) {
      EnumChildWindows(main, findOleGraphicsWindow, reinterpret_cast<LPARAM>(&graphics));
      if (!graphics) Sleep(100);
    }
    if (!graphics) return fail("no graphics window");
    const RECT inside{202, 42, 278, 98};
    int marked = 0;
    for (DWORD waited = 0; waited < kMenuWaitMs && (marked = markedPixels(graphics, inside)) < 200;
         waited += 100)
      Sleep(100);
    std::printf("qv_widgets_drive: %d pixels marked inside the opened part\n", marked);
    if (marked < 200) return fail("the opened part is not drawn hatched");
  } else if (step == "gpart-click" || step == "gpart-menu" || step == "gpart-help") {
    HWND graphics = nullptr;
    for (DWORD waited = 0; !graphics && waited < kWindowWaitMs; waited += 100) {
      EnumChildWindows(main, findGraphicsWindow, reinterpret_cast<LPARAM>(&graphics));
      if (!graphics) Sleep(100);
    }
    if (!graphics) return fail("no graphics window");
    POINT at{40, 30};
    ClientToScreen(graphics, &at);
    // The help mode the shell asked for starts from the client's loop.
    if (step == "gpart-help") Sleep(500);
    clickAt(at.x, at.y, step == "gpart-menu");
    if (step == "gpart-menu") {
      if (!waitMenu(true)) return fail("no menu opened over the part");
      std::printf("qv_widgets_drive: the part's menu is open\n");
      Sleep(200);
      key(VK_DOWN);
      Sleep(200);
      key(VK_RETURN);
      if (!waitMenu(false)) return fail("the part's menu did not close");
    }
  } else if (step == "browse-click") {
    HWND field = waitFor(kWindowWaitMs, main, nullptr, L"Edit");
    if (!field) return fail("no text field");
    Beside b{{}, nullptr, 0};
    GetWindowRect(field, &b.field);
    EnumChildWindows(main, findBeside, reinterpret_cast<LPARAM>(&b));
    if (!b.found) return fail("no browse button beside the text field");
    clickCentre(b.found);
  } else if (step == "box-open") {
    HWND box = waitBox();
    if (!box) return fail("no message box \"Browse\"");
    if (IsWindowEnabled(main)) return fail("the window is not disabled under the box");
    std::printf("qv_widgets_drive: the box is up\n");
    return 0;
  } else if (step == "box-answer") {
    HWND box = waitBox();
    HWND open = box ? FindWindowExW(box, nullptr, L"Button", L"Open") : nullptr;
    if (!open) return fail("no button \"Open\" in the box");
    SetForegroundWindow(box);
    Sleep(200);
    clickCentre(open);
    if (!waitGone(box)) return fail("the box did not go");
    // The owner comes back once the box has gone.
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    while (!IsWindowEnabled(main)) {
      if (GetTickCount64() > end) return fail("the window stayed disabled after the box");
      Sleep(50);
    }
  } else if (step == "file-open" || step == "file-type" || step == "file-cancel") {
    HWND dialog = waitFileDialog(step == "file-cancel" ? L"Save once more" : L"Save the report");
    if (!dialog) {
      EnumWindows(listTop, 0);
      return fail("no file dialog");
    }
    if (const char* wrong = ownedBy(dialog, main)) return fail(wrong);
    if (step == "file-open") {
      std::printf("qv_widgets_drive: the file dialog is up\n");
      return 0;
    }
    SetForegroundWindow(dialog);
    Sleep(200);
    if (step == "file-type") {
      HWND field = fileNameField(dialog);
      if (!field) return fail("no name field in the file dialog");
      clickCentre(field);
      const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
      while (!focusWithin(field)) {
        if (GetTickCount64() > end) return fail("the name field did not take the focus");
        Sleep(50);
      }
      for (const wchar_t* p = L"report.txt"; *p; ++p) {
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wScan = in[1].ki.wScan = *p;
        in[0].ki.dwFlags = KEYEVENTF_UNICODE;
        in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
      }
      Sleep(200);
      key(VK_RETURN);
    } else {
      key(VK_ESCAPE);
    }
    if (!waitGone(dialog)) return fail("the file dialog did not go");
  } else if (step == "tree-selected") {
    // The shell selects the item: only the tree view's own selection counts.
    HWND tree = waitFor(kWindowWaitMs, main, nullptr, WC_TREEVIEWW);
    if (!tree) return fail("no tree");
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    for (;;) {
      HTREEITEM caret = nextItem(tree, nullptr, TVGN_CARET);
      if (caret && treeText(tree, caret) == L"Lisbon") break;
      if (GetTickCount64() > end) return fail("the tree view did not select \"Lisbon\"");
      Sleep(50);
    }
    std::printf("qv_widgets_drive: the tree view selected \"Lisbon\"\n");
    return 0;
  } else if (step == "grid-edit" || step == "grid-type") {
    HWND grid = waitGrid(main);
    if (!grid) return fail("no grid");
    // The session hides the header column and makes the first column 100
    // pixels wide and the rows 22 high: (50, 31) lies in the first cell
    // below a header row of the kit's height.
    POINT p{50, 31};
    ClientToScreen(grid, &p);
    clickAt(p.x, p.y);
    Sleep(300);
    key('Z');
    Sleep(200);
    if (step == "grid-edit") key(VK_TAB);
  } else if (step == "gridpage-save") {
    HWND save = waitFor(kWindowWaitMs, main, L"Save", nullptr);
    if (!save) return fail("no button \"Save\"");
    clickCentre(save);
    Sleep(300);
  } else if (step == "gridctl-check" || step == "gridctl-list") {
    HWND grid = waitGrid(main);
    if (!grid) return fail("no grid");
    // Columns of 100, 60 and 100 pixels without a header column, rows of
    // 22 below the kit's header row: the check box is centred in (100..160,
    // 20..42); the list cell's text lies left of its button.
    POINT p{step == "gridctl-check" ? 130 : 200, 31};
    ClientToScreen(grid, &p);
    clickAt(p.x, p.y);
    Sleep(300);
    if (step == "gridctl-list") key(VK_DOWN);
  } else if (step == "gridctl-open") {
    HWND grid = waitGrid(main);
    if (!grid) return fail("no grid");
    // The second row (42..64) of the list column (160..260): its button is
    // the cell's rightmost 16 pixels.
    POINT p{252, 53};
    ClientToScreen(grid, &p);
    clickAt(p.x, p.y);
    // The open list is a popup list box (owned, as popups are, by the
    // grid's top-level window).
    HWND list = nullptr;
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    while (!list) {
      for (HWND w = find(nullptr, nullptr, L"ListBox"); w && !list;
           w = FindWindowExW(nullptr, w, L"ListBox", nullptr))
        if (GetWindow(w, GW_OWNER) == GetAncestor(grid, GA_ROOT) && IsWindowVisible(w)) list = w;
      if (list) break;
      if (GetTickCount64() > end) return fail("the grid's list did not open");
      Sleep(50);
    }
    std::printf("qv_widgets_drive: grid list open\n");
    key(VK_UP);
    Sleep(200);
    key(VK_RETURN);
    if (!waitGone(list)) return fail("the grid's list did not close");
  } else if (step == "choose") {
    if (!openMenu()) return fail("no open menu");
    key(VK_DOWN);
    Sleep(200);
    key(VK_RETURN);
    if (!waitMenu(false)) return fail("the menu did not close");
  } else if (step == "combo-open") {
    HWND combo = waitCombo(main, CBS_DROPDOWNLIST);
    if (!combo) return fail("no drop-down list box");
    RECT r;
    GetWindowRect(combo, &r);
    clickAt(r.right - GetSystemMetrics(SM_CXVSCROLL) / 2, (r.top + r.bottom) / 2);
    if (!waitDropped(combo, true)) return fail("the list did not drop down");
    std::printf("qv_widgets_drive: list open\n");
    return 0;
  } else if (step == "combo-choose") {
    HWND combo = waitCombo(main, CBS_DROPDOWNLIST);
    HWND list = find(nullptr, nullptr, L"ComboLBox");
    if (!combo || !list) return fail("no open list");
    DWORD_PTR height = 0;
    if (!SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 2000, &height) ||
        height == 0 || height > 200)
      return fail("no item height");
    POINT p{4, static_cast<LONG>(height + height / 2)};  // the second item
    ClientToScreen(list, &p);
    clickAt(p.x + 10, p.y);
    if (!waitDropped(combo, false)) return fail("the list did not close");
  } else if (step == "combo-type") {
    HWND dropDown = waitCombo(main, CBS_DROPDOWN);
    HWND simple = waitCombo(main, CBS_SIMPLE);
    HWND field = dropDown ? editOf(dropDown) : nullptr;
    HWND other = simple ? editOf(simple) : nullptr;
    if (!field || !other) return fail("no drop-down combo box or combo box with a field");
    clickCentre(field);
    Sleep(200);
    key(VK_END);
    key('X');
    Sleep(200);
    clickCentre(other);
  } else if (step == "copy-field") {
    HWND field = waitFor(kWindowWaitMs, main, nullptr, L"Edit");
    if (!field) return fail("no text field");
    clickCentre(field);
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    while (!focusWithin(field)) {
      if (GetTickCount64() > end) return fail("the text field did not take the focus");
      Sleep(50);
    }
    sendTimed(field, EM_SETSEL, 0, -1);
    Sleep(200);
    chord(VK_CONTROL, 'C');
  } else if (step == "help-open") {
    HWND help = waitFor(kWindowWaitMs, nullptr, kHelpTitle, nullptr);
    if (!help) {
      EnumWindows(listTop, 0);
      return fail("no help window \"Orders help\"");
    }
    std::printf("qv_widgets_drive: help window up\n");
    return 0;
  } else if (step == "help-done") {
    HWND help = waitFor(kWindowWaitMs, nullptr, kHelpTitle, nullptr);
    HWND done = waitFor(kWindowWaitMs, main, L"Done", nullptr);
    if (!help || !done) return fail("no help window or no button \"Done\"");
    SetForegroundWindow(main);
    Sleep(200);
    clickCentre(done);
    Sleep(500);
    PostMessageW(help, WM_CLOSE, 0, 0);
    if (!waitGone(help)) return fail("the help window did not close");
  } else if (step == "date-type") {
    HWND date = waitFor(kWindowWaitMs, main, nullptr, L"SysDateTimePick32");
    if (!date) return fail("no date field");
    // Near its left end: the drop-down button is at the right.
    RECT r;
    GetWindowRect(date, &r);
    clickAt(r.left + 12, (r.top + r.bottom) / 2);
    // The click gives the field the focus and its typed entry begins.
    const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
    for (;;) {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(date, nullptr), &info) && info.hwndFocus &&
          GetParent(info.hwndFocus) == date)
        break;
      if (GetTickCount64() > end) return fail("the date field did not take the focus");
      Sleep(50);
    }
    for (const wchar_t* p = L"1990-03-04"; *p; ++p) {
      INPUT in[2]{};
      in[0].type = in[1].type = INPUT_KEYBOARD;
      in[0].ki.wScan = in[1].ki.wScan = *p;
      in[0].ki.dwFlags = KEYEVENTF_UNICODE;
      in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
      SendInput(2, in, sizeof(INPUT));
    }
    key(VK_TAB);
  } else {
    return fail(
        "usage: qv_widgets_drive "
        "scroll|type|tab|popup-open|button-open|choose|combo-open|combo-choose|combo-type|grid-edit|"
        "grid-type|"
        "gridctl-check|gridctl-list|gridpage-save|"
        "date-type|tree-leaf|tree-expand|tree-popup|tree-selected|drawn-click|browse-click|box-open|"
        "box-answer|copy-field|help-open|help-done|file-open|file-type|file-cancel|gpart-click|"
        "gpart-menu|gpart-help|nav-click|nav-rclick|messages-window|ole-hatched|bars-fill|bars-check|"
        "bars-speed|bars-reports|close, "
        "nav-register LIBRARY, nav-unregister LIBRARY");
  }
  SetCursorPos(0, 0);
  std::printf("qv_widgets_drive: %s sent\n", step.c_str());
  return 0;
}
