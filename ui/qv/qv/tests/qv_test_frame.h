// A shell whose window is a frame window, as the main frame holds the bars
// (status bar, header bar): for the window tests of the bars. The frame is
// shown without activation (the test display has no window manager).
#pragma once

#include "fw_frame.h"
#include "qv_test_windows.h"
#include "ts_widget_classes.h"

namespace qvtest {

class FrameWnd : public fw::FrameWindow, public QvCCore {
 public:
  explicit FrameWnd(TsWidgetRec* w) : QvCCore(w, true) {}
  void postNcDestroy() override { delete this; }
};

class FrameRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  FrameRec(const FrameRec&) = default;
  TS_OBJECT_CLONE(FrameRec)
  void createWindow(void*) override {
    static const wchar_t* cls = fw::Window::registerClass(
        CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    auto* wnd = new FrameWnd(this);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!wnd->createEx(0, cls, L"frame", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r, nullptr, 0)) {
      delete wnd;
      return;
    }
    nativeWindow = static_cast<QvCCore*>(wnd);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};

}  // namespace qvtest
