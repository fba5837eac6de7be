// A real window on the test display: a push button clicked with SendInput,
// the click seen by the window procedure, and a screenshot of the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qortest.h"

namespace {

constexpr int kButtonId = 1001;
// Raised by main_proc and read by the test on the same thread, because pump_until dispatches the
// window's messages there; no lock is needed.
int g_clicks = 0;

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // A button reports to its parent with WM_COMMAND: the control's id is in the low word of wp and
  // the notification code in the high word.
  if (msg == WM_COMMAND && LOWORD(wp) == kButtonId && HIWORD(wp) == BN_CLICKED) {
    ++g_clicks;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Pumps messages until DONE says so or TIMEOUT_MS pass; returns DONE().
template <typename Done>
bool pump_until(Done done, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps past zero.
    if (GetTickCount() - start > timeout_ms) return false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    // Wakes on new input or after 20 ms, so a condition that changes without a message to this
    // thread is still checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

void send_mouse(DWORD flags, LONG x = 0, LONG y = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x;
  in.mi.dy = y;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

TEST(GuiSmoke, ButtonClickedWithSendInputAndScreenshot) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour as a class brush only with 1 added to its index.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"QorGuiSmoke";
  ASSERT_NE(RegisterClassW(&wc), 0);

  HWND main = CreateWindowExW(0, wc.lpszClassName, L"Toolchain smoke test",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 360, 220, nullptr,
                              nullptr, inst, nullptr);
  ASSERT_NE(main, nullptr);
  HWND button =
      CreateWindowExW(0, L"BUTTON", L"Press me", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 40, 40, 160,
                      48, main, reinterpret_cast<HMENU>(kButtonId), inst, nullptr);
  ASSERT_NE(button, nullptr);
  SetForegroundWindow(main);
  UpdateWindow(main);
  RECT r;
  ASSERT_TRUE(GetWindowRect(button, &r));
  // Static, so that the lambdas below can use them without captures.
  static POINT centre;
  static HWND target;
  centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  target = button;
  // A loaded machine may take a while to map and paint the window.
  ASSERT_TRUE(pump_until([] { return WindowFromPoint(centre) == target; }, 10000))
      << "the button is not on screen";

  // Absolute coordinates are 0..65535 across the primary screen.
  LONG ax = MulDiv(centre.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  // Dividing by the height less one puts the last pixel at 65535: on a screen 768 high, y 384
  // becomes 32810 and y 767 becomes 65535.
  LONG ay = MulDiv(centre.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, ax, ay);
  EXPECT_TRUE(pump_until(
      [] {
        POINT at;
        return GetCursorPos(&at) && at.x == centre.x && at.y == centre.y;
      },
      5000))
      << "the pointer never reached the button";
  send_mouse(MOUSEEVENTF_LEFTDOWN);
  // The condition never holds, so this simply pumps messages for 100 ms and lets the button handle
  // the press before the release is sent.
  pump_until([] { return false; }, 100);
  send_mouse(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(pump_until([] { return g_clicks > 0; }, 5000))
      << "the click never reached the window";
  // The wait above ends at the first click counted; this also rejects a press that was counted
  // twice by then.
  EXPECT_EQ(g_clicks, 1);

  // Taken while the window still exists, so that it can appear in the picture.
  std::wstring shot = qortest::save_screenshot(L"gui_smoke");
  ASSERT_FALSE(shot.empty()) << "no screenshot written (QOR_SCREENSHOT_DIR unset?)";
  FILE* f = _wfopen(shot.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  size_t got = fread(sig, 1, sizeof sig, f);
  fclose(f);
  const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_EQ(got, sizeof sig);
  // Compares the eight bytes that open every PNG file, which shows that the encoder wrote a PNG
  // and not just some file.
  EXPECT_EQ(memcmp(sig, png, sizeof png), 0);

  DestroyWindow(main);
  // A class can be unregistered only once its windows are gone. Destroying the main window takes
  // its child button with it.
  UnregisterClassW(wc.lpszClassName, inst);
}

}  // namespace
