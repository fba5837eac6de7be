// Drives the character screen of a running qv.exe's "QV character screen"
// window (the fake shell's cwinpeer.py session) as a user would, from a
// second program in the same Wine session:
//
//   qv_cwin_drive click X Y   clicks the base's drawing window at client pixel (X, Y)
//   qv_cwin_drive drag X1 Y1 X2 Y2   presses at client pixel (X1, Y1) of the
//                             base, moves to (X2, Y2) and releases there
//   qv_cwin_drive cell R C    prints the lit pixels of base cell (R, C), 0-based, in
//                             the cell's top half and in its bottom row
//   qv_cwin_drive key         types the letter A (the base has the focus after a click)
//   qv_cwin_drive close       closes the window as its close box does
//
// The base is the largest window inside the main window that holds no
// window of its own (QV_CWIN_LIST set: each window looked at is listed). All
// input goes through SendInput. Exit status 0 when the step was done, 1
// when a window did not come within its bound. Every wait is bounded.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kTitle[] = L"QV character screen";
constexpr DWORD kWindowWaitMs = 30000;

BOOL CALLBACK findTop(HWND w, LPARAM p) {
  if (!IsWindowVisible(w)) return TRUE;
  wchar_t text[128] = L"";
  GetWindowTextW(w, text, 128);
  if (std::wcscmp(text, kTitle) != 0) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

struct Largest {
  HWND found = nullptr;
  long area = 0;
};

BOOL CALLBACK largestChild(HWND w, LPARAM p) {
  auto* l = reinterpret_cast<Largest*>(p);
  if (!IsWindowVisible(w)) return TRUE;
  if (std::getenv("QV_CWIN_LIST")) {
    wchar_t cls[64] = L"";
    GetClassNameW(w, cls, 64);
    RECT s;
    GetWindowRect(w, &s);
    std::printf("child %p parent %p %ls %ld,%ld-%ld,%ld\n", static_cast<void*>(w),
                static_cast<void*>(GetParent(w)), cls, s.left, s.top, s.right, s.bottom);
  }
  if (GetWindow(w, GW_CHILD)) return TRUE;  // a frame around the base
  RECT r;
  GetClientRect(w, &r);
  const long area = static_cast<long>(r.right) * r.bottom;
  if (area > l->area) {
    l->area = area;
    l->found = w;
  }
  return TRUE;
}

template <typename F>
HWND waitFor(F find) {
  const ULONGLONG end = GetTickCount64() + kWindowWaitMs;
  for (;;) {
    if (HWND w = find()) return w;
    if (GetTickCount64() > end) return nullptr;
    Sleep(50);
  }
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_cwin_drive: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  HWND main = waitFor([] {
    HWND w = nullptr;
    EnumWindows(findTop, reinterpret_cast<LPARAM>(&w));
    return w;
  });
  if (!main) return fail("no visible window \"QV character screen\"");
  SetForegroundWindow(main);
  if (step == "close") {
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("qv_cwin_drive: close sent\n");
    return 0;
  }
  HWND base = waitFor([main] {
    Largest l;
    EnumChildWindows(main, largestChild, reinterpret_cast<LPARAM>(&l));
    return l.found;
  });
  if (!base) return fail("no window inside the main window");
  if (step == "click" && argc == 4) {
    RECT r;
    GetClientRect(base, &r);
    POINT p{std::atoi(argv[2]), std::atoi(argv[3])};
    if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) return fail("outside the base");
    wchar_t cls[64] = L"";
    GetClassNameW(base, cls, 64);
    std::printf("qv_cwin_drive: base %ls of %ld x %ld\n", cls, r.right, r.bottom);
    ClientToScreen(base, &p);
    SetCursorPos(p.x, p.y);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (SendInput(2, in, sizeof(INPUT)) != 2) return fail("SendInput refused the click");
  } else if (step == "drag" && argc == 6) {
    RECT r;
    GetClientRect(base, &r);
    POINT from{std::atoi(argv[2]), std::atoi(argv[3])}, to{std::atoi(argv[4]), std::atoi(argv[5])};
    for (const POINT& p : {from, to})
      if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) return fail("outside the base");
    ClientToScreen(base, &from);
    ClientToScreen(base, &to);
    SetCursorPos(from.x, from.y);
    Sleep(100);
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    if (SendInput(1, &down, sizeof(INPUT)) != 1) return fail("SendInput refused the press");
    Sleep(200);
    // Straight to the far point, then two pixels on: every motion is there.
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 0; i < 2; ++i) {
      INPUT move{};
      move.type = INPUT_MOUSE;
      move.mi.dx = to.x * 65535 / (cx - 1);
      move.mi.dy = (to.y - 2 * i) * 65535 / (cy - 1);
      move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      SendInput(1, &move, sizeof(INPUT));
      Sleep(100);
    }
    Sleep(200);
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (SendInput(1, &up, sizeof(INPUT)) != 1) return fail("SendInput refused the release");
  } else if (step == "cell" && argc == 4) {
    // The cell size: the base's 80 x 24 cells over its window.
    RECT r;
    GetClientRect(base, &r);
    const int w = r.right / 80, h = r.bottom / 24;
    const int row = std::atoi(argv[2]), column = std::atoi(argv[3]);
    if (w <= 0 || h <= 0 || row < 0 || row >= 24 || column < 0 || column >= 80)
      return fail("no such cell");
    POINT origin{0, 0};
    ClientToScreen(base, &origin);
    HDC dc = GetDC(nullptr);
    int top = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF p = GetPixel(dc, origin.x + column * w + x, origin.y + row * h + y);
        if (p == CLR_INVALID || p == 0) continue;
        if (y < h / 2) ++top;
        if (y == h - 1) ++bottom;
      }
    ReleaseDC(nullptr, dc);
    std::printf("qv_cwin_drive: cell %d %d lit top=%d bottom=%d\n", row, column, top, bottom);
  } else if (step == "key") {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = 'A';
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, in, sizeof(INPUT)) != 2) return fail("SendInput refused the key");
  } else {
    return fail("usage: qv_cwin_drive click X Y|drag X1 Y1 X2 Y2|cell R C|key|close");
  }
  std::printf("qv_cwin_drive: %s sent\n", step.c_str());
  return 0;
}
