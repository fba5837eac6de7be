// The message window.
#include "qv_msgwin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "al_log.h"
#include "al_reg.h"
#include "fw_gdi.h"
#include "qv_msgtext.h"
#include "qv_startup.h"
#include "xcscstring.h"

namespace {

// Runs a single log window whose state lives in one heap object, reached through g_window from the
// public functions and through the window's extra bytes from windowProc. Writing a line stores it
// and invalidates the window; the WM_PAINT that follows calls draw, which settles the scroll bars
// and positions before painting. The state can outlive its window: closing a modal window clears
// the handle, and the object stays until qvDeleteMessageWindow frees it. The reporter reaches the
// same functions through the installed hooks.
constexpr wchar_t kClass[] = L"LogWindow";

struct QvMessageWindow {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  // Set when the font was created here and must be deleted; the stock font must not be.
  bool ownFont = false;
  bool modal = false;
  int lineHeight = 1, charWidth = 1;
  QvMessageLines lines{1000};
  bool toEnd = true;  // the scroll-to-the-end marker
  int top = 0, left = 0;
  int visibleLines = 24, visibleColumns = 80;
  // No real range is negative, so -1 makes the first draw set both ranges.
  int lastVRange = -1, lastHRange = -1;
  bool vBar = false, hBar = false;
};

QvMessageWindow* g_window = nullptr;
bool g_registered = false;
DWORD g_style = WS_OVERLAPPEDWINDOW | WS_MINIMIZE;

std::wstring wide(const char* xcs) {
  if (!xcs || !*xcs) return L"";
  XcsCString s;
  s.SetXcsString(xcs);
  return std::wstring(s.text().begin(), s.text().end());
}

// Brings bars, ranges and positions in line with the stored lines, then repaints the whole client
// area. It changes the state as well as the screen, so the scroll handlers can set a new position
// and simply call it.
void draw(QvMessageWindow* w) {
  const int lines = w->lines.count();
  const bool vBar = lines > w->visibleLines;
  const bool hBar = w->lines.longest() > w->visibleColumns;
  // Showing or hiding a bar resizes the client area, and the WM_SIZE this sends updates the
  // visible counts before the ranges below are computed.
  if (vBar != w->vBar) ShowScrollBar(w->hwnd, SB_VERT, vBar);
  if (hBar != w->hBar) ShowScrollBar(w->hwnd, SB_HORZ, hBar);
  w->vBar = vBar;
  w->hBar = hBar;
  const int vRange = lines > w->visibleLines ? lines - w->visibleLines : 0;
  const int hRange =
      w->lines.longest() > w->visibleColumns ? w->lines.longest() - w->visibleColumns : 0;
  if (vRange != w->lastVRange) SetScrollRange(w->hwnd, SB_VERT, 0, vRange, FALSE);
  if (hRange != w->lastHRange) SetScrollRange(w->hwnd, SB_HORZ, 0, hRange, FALSE);
  w->lastVRange = vRange;
  w->lastHRange = hRange;
  // A new line moves the view to the end; otherwise the position changes only when it lies beyond
  // the range.
  if (w->toEnd || w->top > vRange) w->top = vRange;
  w->toEnd = false;
  if (w->left > hRange) w->left = hRange;
  if (w->left < 0) w->left = 0;

  // Without a device context nothing is painted now; the scroll positions
  // still follow.
  if (fw::ClientDc paint(w->hwnd); paint) {
    HDC dc = paint.handle();
    RECT client;
    GetClientRect(w->hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ previous = SelectObject(dc, w->font);
    SetBkColor(dc, RGB(255, 255, 255));
    // The row numbered visibleLines is included because it may be partly visible: at a height of
    // 250 and 16 per line, 15 lines fit whole and row 15 starts at 240.
    for (int row = 0; row <= w->visibleLines && w->top + row < lines; ++row) {
      const std::string& l = w->lines.line(w->top + row);
      // Sideways by characters, never from inside one.
      const std::size_t from = qvLineOffsetOfColumn(l, w->left);
      if (from >= l.size()) continue;
      const std::wstring t = wide(l.c_str() + from);
      TextOutW(dc, 0, row * w->lineHeight, t.c_str(), static_cast<int>(t.size()));
    }
    // The font must not stay selected in the device context, since it is deleted separately later.
    SelectObject(dc, previous);
  }
  SetScrollPos(w->hwnd, SB_VERT, w->top, TRUE);
  SetScrollPos(w->hwnd, SB_HORZ, w->left, TRUE);
}

void copyToClipboard(QvMessageWindow* w) {
  const std::wstring text = wide(w->lines.clipboardText().c_str());
  if (!OpenClipboard(w->hwnd)) return;
  EmptyClipboard();
  // CF_UNICODETEXT needs the terminating zero, hence one character more than the text holds.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(mem), text.c_str(), bytes);
    GlobalUnlock(mem);
    // On success the system owns the block; it may be freed here only when the clipboard refused
    // it.
    if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_CREATE has stored the pointer find null here, so the cases
  // below test w before using it.
  auto* w = reinterpret_cast<QvMessageWindow*>(GetWindowLongPtrW(hwnd, 0));
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtrW(
          hwnd, 0,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      return 0;
    case WM_SIZE:
      // A minimized window has no useful client size, so the last visible counts are kept.
      if (w && !IsIconic(hwnd)) {
        w->visibleLines = HIWORD(lParam) / w->lineHeight;
        w->visibleColumns = LOWORD(lParam) / w->charWidth;
      }
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Rounds a new size up to whole character cells. With a frame of 16 and characters 8 wide, a
      // width of 661 gives (661 - 16 + 7) / 8 = 81 columns and becomes 81 * 8 + 16 = 664.
      if (w && !IsIconic(hwnd) && !(pos->flags & SWP_NOSIZE)) {
        RECT frame{0, 0, 0, 0};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        const int fw = frame.right - frame.left + (w->vBar ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        const int fh = frame.bottom - frame.top + (w->hBar ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        const int cols = (pos->cx - fw + w->charWidth - 1) / w->charWidth;
        const int rows = (pos->cy - fh + w->lineHeight - 1) / w->lineHeight;
        pos->cx = w->charWidth * (cols > 0 ? cols : 0) + fw;
        pos->cy = w->lineHeight * (rows > 0 ? rows : 0) + fh;
      }
      break;
    }
    case WM_PAINT: {
      // BeginPaint and EndPaint serve to validate the window, without which WM_PAINT would keep
      // coming; the painting itself is done by draw on its own device context.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      if (w && !IsIconic(hwnd)) draw(w);
      return 0;
    }
    case WM_VSCROLL:
      // The Windows codes 0 to 7 match those of the scroll functions; SB_ENDSCROLL, which is 8, is
      // left out.
      if (w && LOWORD(wParam) <= 7) {
        w->top = qvScrollVertical(LOWORD(wParam), HIWORD(wParam), w->top, w->lines.count(),
                                  w->visibleLines);
        draw(w);
      }
      return 0;
    case WM_HSCROLL:
      if (w && LOWORD(wParam) <= 7) {
        w->left = qvScrollHorizontal(LOWORD(wParam), HIWORD(wParam), w->left, w->lines.longest(),
                                     w->visibleColumns);
        draw(w);
      }
      return 0;
    case WM_KEYDOWN: {
      const int code = wParam == VK_PRIOR  ? SB_PAGEUP
                       : wParam == VK_NEXT ? SB_PAGEDOWN
                       : wParam == VK_END  ? SB_BOTTOM
                       : wParam == VK_HOME ? SB_TOP
                                           : -1;
      // The keys take the same path as the scroll bar. The thumb position of 0 does no harm, as
      // none of these four codes reads it.
      if (code >= 0) SendMessageW(hwnd, WM_VSCROLL, static_cast<WPARAM>(code), 0);
      return 0;
    }
    case WM_CHAR:
      // Ctrl+C arrives as the character with code 3.
      if (w && wParam == 3) copyToClipboard(w);
      return 0;
    case WM_CLOSE:
      // Outside the modal loop closing merely hides the window, so its lines stay and it can be
      // shown again. In the modal loop it must be destroyed, because that is what ends the loop.
      if (w && w->modal)
        DestroyWindow(hwnd);
      else
        ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_DESTROY:
      if (w) {
        if (w->modal) PostQuitMessage(0);
        // The null handle tells the public functions that the window is gone, while the object and
        // its lines remain.
        w->hwnd = nullptr;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Takes the configured font when it has a name and can be created, else the stock GUI font; own
// tells the caller whether it must delete the result.
HFONT chooseFont(bool* own) {
  *own = false;
  const QvStartupSettings& s = qvStartupSettings();
  if (s.font80.name[0]) {
    LOGFONTW lf{};
    lf.lfHeight = std::atoi(s.font80.height);
    lf.lfWeight = std::strcmp(s.font80.weight, "bold") == 0 ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    MultiByteToWideChar(CP_ACP, 0, s.font80.name, -1, lf.lfFaceName, LF_FACESIZE);
    // A name too long for the buffer makes the conversion fail and may leave no terminator, so one
    // is forced.
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    if (HFONT f = CreateFontIndirectW(&lf)) {
      *own = true;
      return f;
    }
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void deleteAtExit() { qvDeleteMessageWindow(); }

}  // namespace

int QvOpenMessageWindow(const char* title) {
  // The test is on the object, not the handle: after a modal window was closed, opening fails
  // until qvDeleteMessageWindow has run.
  if (g_window) return -1;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!g_registered) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // Room for the state pointer that windowProc keeps at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(31234));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return -1;
    g_registered = true;
  }
  auto* w = new QvMessageWindow;
  w->font = chooseFont(&w->ownFont);
  // The font is measured on a display context because there is no window yet, and windowProc
  // divides by these sizes as soon as creation sends its first messages.
  HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ previous = SelectObject(dc, w->font);
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc, &tm)) {
    w->lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 1;
    w->charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  RECT r{0, 0, 80 * w->charWidth, 24 * w->lineHeight};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  const std::wstring t = wide(title);
  // The last argument reaches WM_CREATE as lpCreateParams, which ties the state to the window.
  w->hwnd = CreateWindowExW(0, kClass, t.c_str(), g_style, CW_USEDEFAULT, CW_USEDEFAULT,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, w);
  if (!w->hwnd) {
    if (w->ownFont) DeleteObject(w->font);
    delete w;
    return -1;
  }
  int size = 0;
  const bool read = al_get_message_window_size(&size);
  w->lines = QvMessageLines(qvMessageWindowCapacity(read, size));
  g_window = w;
  ShowWindow(w->hwnd, (g_style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
  static bool registeredExit = false;
  // The window may be opened again after a deletion, but the exit handler is registered once.
  if (!registeredExit) {
    std::atexit(deleteAtExit);
    registeredExit = true;
  }
  return 0;
}

void QvWriteMessageWindow(const char* text) {
  if (!g_window) return;
  g_window->lines.append(text);
  g_window->toEnd = true;
  // Painting is left to WM_PAINT, so several quick writes can share one repaint. Without a window
  // the line is still stored.
  if (g_window->hwnd) InvalidateRect(g_window->hwnd, nullptr, TRUE);
}

int QvHasMessageWindow() { return g_window && g_window->hwnd ? 1 : 0; }

namespace {
void hookOpen(const char* title) { QvOpenMessageWindow(title); }
int hookExists() { return QvHasMessageWindow(); }
void hookWrite(const char* line) { QvWriteMessageWindow(line); }
}  // namespace

void qvInstallMessageWindowHooks() { log_set_window_callbacks(hookOpen, hookExists, hookWrite); }

int QvModalMessageLoop() {
  if (!g_window) return 0;
  // From here WM_CLOSE destroys the window and WM_DESTROY posts WM_QUIT, which makes GetMessageW
  // return 0. Its error result of -1 ends the loop too.
  g_window->modal = true;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

void QvRestoreMessageWindow() {
  if (QvHasMessageWindow()) ShowWindow(g_window->hwnd, SW_SHOWNOACTIVATE);
}
void QvRaiseMessageWindowTop() {
  if (QvHasMessageWindow())
    SetWindowPos(g_window->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void QvRestoreAndRaiseMessageWindow() {
  QvRestoreMessageWindow();
  QvRaiseMessageWindowTop();
}
void QvHideMessageWindow() {
  if (QvHasMessageWindow()) ShowWindow(g_window->hwnd, SW_HIDE);
}
void QvRepaintMessageWindow() {
  if (QvHasMessageWindow()) InvalidateRect(g_window->hwnd, nullptr, TRUE);
}
HWND QvMessageWindowHandle() { return g_window ? g_window->hwnd : nullptr; }

void qvSetMessageWindowStyle(DWORD style) { g_style = style; }

int qvMessageWindowLineCount() { return g_window ? g_window->lines.count() : 0; }
int qvMessageWindowCapacityNow() { return g_window ? g_window->lines.capacity() : 0; }

void qvDeleteMessageWindow() {
  QvMessageWindow* w = g_window;
  g_window = nullptr;
  if (!w) return;
  // DestroyWindow runs WM_DESTROY before it returns, and that handler still writes to the object,
  // so the object is deleted last.
  if (w->hwnd && !w->modal) DestroyWindow(w->hwnd);
  if (w->ownFont) DeleteObject(w->font);
  delete w;
}
