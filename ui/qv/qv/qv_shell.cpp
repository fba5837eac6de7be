// The shells' frame windows: what TsShellWindows asks of the native window
// layer, on QvCFrameWnd. The shell's frame takes its extended style and its
// title as the shell computed them, tells the shell when the window is gone
// and enters context-help mode when the shell asks (at once when active,
// else at the next activation). The document view offers the keys typed
// into it to its shell's type-ahead buffer first.
#include <algorithm>
#include <climits>

#include "qv_frame.h"
#include "ts_classes_shells.h"

namespace {

// WINDOW must come from a QvCCore*, as createFrame returns it; null gives a null handle.
HWND hwndOf(void* window) { return window ? static_cast<QvCCore*>(window)->coreHandle() : nullptr; }

TsRectangle toRectangle(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

constexpr int kDialogIconId = 31234;

class QvCShellFrame : public QvCFrameWnd {
 public:
  // The frame keeps its own copy of the title, because creation reads it later through the pointer
  // set in preCreateWindow.
  QvCShellFrame(TsWidgetRec* shell, DWORD exStyle, std::wstring title)
      : QvCFrameWnd(shell), exStyle_(exStyle), title_(std::move(title)) {}
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onMessage<&QvCShellFrame::onShellDestroy>(WM_DESTROY),
    };
    static constexpr fw::MessageMap map{&QvCFrameWnd::staticMap, entries};
    return &map;
  }
  bool preCreateWindow(CREATESTRUCTW& cs) override {
    if (!QvCFrameWnd::preCreateWindow(cs)) return false;
    // The base runs first and may choose its own values; these assignments come after it so that
    // the shell's extended style and title win.
    cs.dwExStyle = exStyle_;
    cs.lpszName = title_.c_str();
    return true;
  }
  // At once when the frame is active, else at its next activation.
  void startHelpMode() { OnContextHelpRequest(); }

 private:
  // The base handler runs while the widget is still attached. The link is then cut before the
  // shell is told, so that messages still arriving during destruction no longer reach the shell
  // through this frame.
  bool onShellDestroy(fw::Message& m) {
    onDestroy(m);
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(widget)) {
      widget = nullptr;
      shell->windowDestroyed();
    }
    return true;
  }

  DWORD exStyle_;
  std::wstring title_;
};

class QvShellWindows : public TsShellWindows {
 public:
  void* createFrame(TsWidgetRec* shell, void* owner, void* dependentOf, std::uint32_t exStyle,
                    std::uint32_t style, const std::u16string& text, int x, int y, int width,
                    int height) override {
    auto* frame = new QvCShellFrame(shell, exStyle, std::wstring(text.begin(), text.end()));
    // The server's position may lie anywhere: the far edge is kept in range.
    auto edge = [](int from, int size) {
      // The sum is made in 64 bits, as an int sum could overflow: from 2147483000 with size 1000
      // the edge is held at 2147483647.
      return static_cast<LONG>(std::min<long long>(static_cast<long long>(from) + size, INT_MAX));
    };
    RECT r{x, y, edge(x, width), edge(y, height)};
    if (!frame->create(L"", style, r, hwndOf(owner))) {
      delete frame;
      return nullptr;
    }
    // OWNER is the native owner given at creation, while this link is the frame's own relation. A
    // null DEPENDENTOF, or one that is no frame, leaves it unset.
    if (auto* parentFrame = dynamic_cast<QvCFrameWnd*>(static_cast<QvCCore*>(dependentOf)))
      frame->SetOwnerFrame(parentFrame);
    return static_cast<QvCCore*>(frame);
  }
  TsInsets insetsFor(std::uint32_t style, std::uint32_t exStyle, bool menu) override {
    // Growing an empty rectangle shows the borders directly: {-8, -31, 8, 8} means insets of 8,
    // 31, 8 and 8. The system counts a menu as one line here, which currentInsets corrects.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, menu, exStyle);
    return {-r.left, -r.top, r.right, r.bottom};
  }
  TsInsets currentInsets(void* window) override {
    HWND h = hwndOf(window);
    if (!h) return {};
    bool menu = GetMenu(h) != nullptr;
    TsInsets in = insetsFor(static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_STYLE)),
                            static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_EXSTYLE)), menu);
    if (menu) {
      // A menu bar may wrap over several lines: the top inset is measured.
      RECT outer;
      GetWindowRect(h, &outer);
      RECT client = outer;
      // With wParam FALSE this message takes the window rectangle in screen coordinates and
      // replaces it with the client rectangle. The difference of the tops holds the caption and
      // every menu line.
      SendMessageW(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
      in.top = client.top - outer.top;
    }
    return in;
  }
  TsRectangle windowRect(void* window) override {
    RECT r{};
    if (HWND h = hwndOf(window)) GetWindowRect(h, &r);
    return toRectangle(r);
  }
  TsRectangle clientRect(void* window) override {
    RECT r{};
    if (HWND h = hwndOf(window)) GetClientRect(h, &r);
    return toRectangle(r);
  }
  void layoutFrame(void* window) override {
    if (auto* f = dynamic_cast<QvCFrameWnd*>(static_cast<QvCCore*>(window)); f && f->handle())
      f->recalcLayout();
  }
  // Answers how far the top dock bar reaches down into the client area, and 0 when it is missing
  // or hidden.
  int barsTop(void* window) override {
    HWND h = hwndOf(window);
    HWND dock = h ? GetDlgItem(h, static_cast<int>(fw::kIdDockBarTop)) : nullptr;
    // The style bit is read instead of IsWindowVisible, which would also be false for a visible
    // bar while the frame itself is hidden.
    if (!dock || !(GetWindowLongPtrW(dock, GWL_STYLE) & WS_VISIBLE)) return 0;
    RECT r;
    GetWindowRect(dock, &r);
    // The two points are the rectangle's corners, moved from screen to client coordinates of the
    // frame.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
    return std::max(0L, r.bottom);
  }
  // Stacking order and activation stay as they are. SWP_FRAMECHANGED makes the system compute the
  // borders again, which a style changed beforehand needs to take effect.
  void placeWindow(void* window, int x, int y, int width, int height) override {
    SetWindowPos(hwndOf(window), nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  void showWindow(void* window, Show how) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // The test display has no window manager: its shells are shown without
    // taking the activation.
    bool quiet = qvSeams().showWithoutActivation && qvSeams().showWithoutActivation();
    switch (how) {
      case Show::kMinimize:
        ShowWindow(h, quiet ? SW_SHOWMINNOACTIVE : SW_MINIMIZE);
        break;
      // Unlike the other two, this case ignores the quiet setting.
      case Show::kMaximize:
        ShowWindow(h, SW_SHOWMAXIMIZED);
        break;
      case Show::kRestore:
        ShowWindow(h, quiet ? SW_SHOWNOACTIVATE : SW_RESTORE);
        break;
    }
  }
  void hideWindow(void* window) override { ShowWindow(hwndOf(window), SW_HIDE); }
  bool isMinimized(void* window) override { return IsIconic(hwndOf(window)) != 0; }
  void trimDialogMenu(void* window, bool keepMinimize, bool keepClose) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogIconId)))
      SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // FALSE asks for this window's own copy of the system menu, so the deletions do not touch
    // other windows.
    HMENU menu = GetSystemMenu(h, FALSE);
    if (!menu) return;
    // The deletions by position come first, the higher one before the lower, because each deletion
    // moves the later entries up: with 5 gone first, the entry at 7 would be at 6. The commands
    // after them are found by identifier, so their order does not matter.
    DeleteMenu(menu, 7, MF_BYPOSITION);
    DeleteMenu(menu, 5, MF_BYPOSITION);
    DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    if (!keepMinimize) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_TASKLIST, MF_BYCOMMAND);
    if (!keepClose) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
  }
  bool isEnabled(void* window) override { return IsWindowEnabled(hwndOf(window)) != 0; }
  void enable(void* window, bool on) override { EnableWindow(hwndOf(window), on); }
  void activate(void* window) override { SetActiveWindow(hwndOf(window)); }
  // The window first goes to the top without activation, then is restored if asked; only a
  // foreground request goes on to the input steps.
  void raise(void* window, bool restore, bool foreground) override {
    HWND h = hwndOf(window);
    if (!h) return;
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (restore) ShowWindow(h, SW_RESTORE);
    if (!foreground) return;
    DWORD self = GetCurrentThreadId();
    HWND current = GetForegroundWindow();
    // With no foreground window the own thread stands in, which skips the attachment below.
    DWORD other = current ? GetWindowThreadProcessId(current, nullptr) : self;
    // Windows limits which threads may set the foreground window. Sharing the input state of the
    // thread that has it lets the call below succeed; the attachment is undone right after, and
    // only if it was made.
    bool attached = other != self && AttachThreadInput(other, self, TRUE);
    SetForegroundWindow(h);
    if (attached) AttachThreadInput(other, self, FALSE);
  }
  TsRectangle workArea(void* window) override {
    // The nearest monitor is taken, so a window lying outside every screen still gets a usable
    // area. If the monitor cannot be queried, the rectangle is empty.
    HMONITOR monitor = MonitorFromWindow(hwndOf(window), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return {};
    return toRectangle(info.rcWork);
  }
  void setMenu(void* window, void* menu) override {
    // A null menu takes the menu bar away. SetMenu does not destroy the previous menu, so that
    // remains the caller's task.
    SetMenu(hwndOf(window), static_cast<HMENU>(menu));
  }
  void startHelpMode(void* window) override {
    if (auto* f = dynamic_cast<QvCShellFrame*>(static_cast<QvCCore*>(window))) f->startHelpMode();
  }
  // The message is delivered synchronously: its handling is complete when this returns.
  void sendMessage(void* window, const TsQueuedMessage& m) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, m.message, static_cast<WPARAM>(m.wParam), static_cast<LPARAM>(m.lParam));
  }
};

}  // namespace

void qvInstallShellWindows() {
  static QvShellWindows windows;
  TsShellWindows::install(&windows);
}

LRESULT QvCView::windowProc(fw::Message& m) {
  // While the shell buffers type-ahead, the keys wait for the field that
  // the server's focus move gives the focus.
  if (widget && (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP || m.msg == WM_CHAR)) {
    // A view whose widget has no shell record as its shell handles its keys normally.
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(widget->getShell())) {
      // Position and time are those of the message last taken from the queue. The position's
      // halves go through short because screen coordinates are negative left of or above the
      // primary monitor.
      DWORD pos = GetMessagePos();
      TsQueuedMessage q{m.hwnd,
                        m.msg,
                        m.wParam,
                        m.lParam,
                        static_cast<std::uint32_t>(GetMessageTime()),
                        static_cast<short>(LOWORD(pos)),
                        static_cast<short>(HIWORD(pos))};
      // A key the buffer accepts stops here, so the view does not act on it as well; one it
      // declines goes on to the base procedure.
      if (shell->typeAhead.queue(q)) {
        m.result = 0;
        return 0;
      }
    }
  }
  return QvCWnd::windowProc(m);
}
