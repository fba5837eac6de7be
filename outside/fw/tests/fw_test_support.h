// Helpers of the framework's tests: a message loop bound to the test thread
// and a bounded pump.
#pragma once

#include <cwchar>
#include <vector>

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

// A dialog template in memory: header, no menu, default class, title, font,
// then each item DWORD-aligned with class atom, text and no creation data.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const wchar_t* title) {
    DLGTEMPLATE t{};
    t.style = style | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    put(&t, sizeof t);
    word(0);  // menu
    word(0);  // class
    text(title);
    word(8);
    text(L"MS Shell Dlg");
  }
  void add(WORD atom, const wchar_t* txt, WORD id, DWORD style, short x, short y, short cx,
           short cy) {
    align();
    DLGITEMTEMPLATE it{};
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    it.id = id;
    put(&it, sizeof it);
    word(0xFFFF);
    word(atom);
    text(txt);
    word(0);
    ++reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit;
  }
  const DLGTEMPLATE* get() {
    align();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void put(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void word(WORD w) { put(&w, sizeof w); }
  void text(const wchar_t* s) { put(s, (wcslen(s) + 1) * sizeof(wchar_t)); }
  void align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<unsigned char> bytes_;
};

}  // namespace fwtest
