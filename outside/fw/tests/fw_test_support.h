// Helpers of the framework's tests: a message loop bound to the test thread
// and a bounded pump.
#pragma once

#include "fw.h"

namespace fwtest {

// Makes the test thread a UiThread, so the pump pre-translates as the
// framework's own loop does.
class TestThread : public fw::UiThread {
 public:
  TestThread() { bindToCurrentThread(); }
};

// Pumps the thread's messages through the framework until DONE says so or
// TIMEOUT_MS pass; returns DONE().
template <typename Done>
bool pumpUntil(Done done, DWORD timeoutMs = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      fw::UiThread* t = fw::UiThread::current();
      if (!t || !t->preTranslateMessage(m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Handles whatever is queued now.
inline void pumpPending() {
  pumpUntil([] { return false; }, 0);
}

// Top-level test windows are plain popups shown without activation: Wine
// then maps them as unmanaged X windows, which hide without waiting for a
// window manager (the test display has none; a managed window waits two
// seconds for it on every hide).
constexpr DWORD kTopStyle = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
inline void showQuietly(HWND hwnd) {
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
}

// A rectangle in the parent's client coordinates.
inline RECT childRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace fwtest
