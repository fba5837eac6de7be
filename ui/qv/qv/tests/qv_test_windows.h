// What the window tests of this layer share: running the thread's messages
// with a bound, keyboard input through SendInput or held in the key state,
// and windows of a widget
// made on a class of the test's choice.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "qv_core.h"

namespace qvtest {

// Runs the thread's messages until DONE or a bound of about two seconds.
template <typename Done>
bool pumpUntil(Done done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}
inline void pumpPending() {
  int rounds = 0;
  pumpUntil([&] { return ++rounds > 5; });
}

inline void key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}
// Presses VK with the modifier keys MODS held.
inline void chord(std::initializer_list<WORD> mods, WORD vk) {
  for (WORD m : mods) key(m, false);
  key(vk, false);
  key(vk, true);
  for (WORD m : mods) key(m, true);
}

// Presses and releases VK.
inline void press(WORD vk) {
  key(vk, false);
  key(vk, true);
}
// Parks the pointer in the screen's corner, off the test windows.
inline void pointerAway() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}
// A left click at the screen point X, Y.
inline void clickScreen(int x, int y) {
  SetCursorPos(x, y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
}
// A left click in the middle of WINDOW.
inline void clickAt(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  clickScreen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
// A left click on character INDEX of the edit control WINDOW; the pointer
// is parked again afterwards.
inline void clickCharacter(HWND window, LONG index) {
  POINTL p{};
  SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), index);
  POINT screen{p.x + 2, p.y + 6};
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  pumpPending();
  clickScreen(screen.x, screen.y);
  pumpPending();
  pointerAway();
}

// Makes a Wnd for widget W at its geometry under PARENT: a window of the
// system class CLS, or of a class of the tests' own when CLS is null.
template <typename Wnd>
void* makeWindow(TsWidgetRec* w, HWND parent, DWORD style, UINT id, const wchar_t* cls = nullptr) {
  static const wchar_t* own =
      fw::Window::registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  auto* wnd = new Wnd(w);
  RECT r{w->x, w->y, w->x + static_cast<int>(w->width), w->y + static_cast<int>(w->height)};
  std::u16string name = w->getWideName();
  std::wstring wide(name.begin(), name.end());
  if (!wnd->createEx(0, cls ? cls : own, wide.c_str(), style, r, parent, id)) {
    delete wnd;
    return nullptr;
  }
  return static_cast<QvCCore*>(wnd);
}

inline HWND hwndOf(const TsObjectRec* w) {
  return w && w->window() ? static_cast<QvCCore*>(w->window())->coreHandle() : nullptr;
}

// The wide tool-tip text WINDOW answers for the tool ID (with the tool
// flags FLAGS); empty when it gives none in the notification's buffer.
inline std::wstring toolTipW(HWND window, UINT_PTR id, UINT flags = 0) {
  NMTTDISPINFOW info{};
  info.hdr.idFrom = id;
  info.hdr.code = TTN_NEEDTEXTW;
  info.uFlags = flags;
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  return info.lpszText == info.szText ? std::wstring(info.szText) : std::wstring();
}

// Holds the keys of KEYS down in the thread's key state for a scope (for
// the handlers that read GetKeyState), without input on the display.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    for (int k : keys) state[k] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  BYTE saved_[256];
};

}  // namespace qvtest
