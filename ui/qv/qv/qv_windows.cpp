// The window system the toolkit's widgets drive: their windows are this
// layer's, reached through their cores.
#include "qv_controls.h"
#include "qv_core.h"

namespace {
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
void* windowOf(HWND hwnd) {
  QvCCore* core = QvCCore::fromHandle(hwnd);
  return core ? static_cast<void*>(core) : nullptr;
}

constexpr UINT kStackFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

class QvWindowSystem : public TsWindowSystem {
 public:
  void* createWidgetWindow(TsWidgetRec* widget, void* parent, const std::u16string& name,
                           std::uint32_t style, int x, int y, int width, int height,
                           int id) override {
    RECT r{x, y, x + width, y + height};
    QvCWnd* w = qvCreateWidgetWindow(widget, hwndOf(parent), name, style, r, static_cast<UINT>(id));
    return w ? static_cast<void*>(static_cast<QvCCore*>(w)) : nullptr;
  }
  void destroyWindow(void* window) override {
    // A window may have gone with its parent already.
    if (!window || !QvCCore::isLive(coreOf(window))) return;
    if (fw::Window* w = coreOf(window)->nativeWindow(); w && w->handle()) w->destroyWindow();
  }
  void clearWidget(void* window) override {
    if (window && QvCCore::isLive(coreOf(window))) coreOf(window)->widget = nullptr;
  }
  void setDefaultCursor(void* window, void* cursor) override {
    coreOf(window)->SetDefaultCursor(static_cast<HCURSOR>(cursor));
  }
  void setOverrideCursor(void* window, void* cursor) override {
    coreOf(window)->SetOverrideCursor(static_cast<HCURSOR>(cursor));
  }
  void show(void* window, bool on) override {
    ShowWindow(hwndOf(window), on ? SW_SHOWNORMAL : SW_HIDE);
  }
  bool isVisible(void* window) override { return IsWindowVisible(hwndOf(window)) != 0; }
  void invalidate(void* window) override { InvalidateRect(hwndOf(window), nullptr, TRUE); }
  void setGeometry(void* window, int x, int y, int width, int height) override {
    SetWindowPos(hwndOf(window), nullptr, x, y, width, height,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  void enable(void* window, bool on) override { EnableWindow(hwndOf(window), on); }
  void stack(void* window, Stack how, void* relative) override {
    HWND after = HWND_TOP;
    switch (how) {
      case Stack::kTop:
        after = HWND_TOP;
        break;
      case Stack::kBottom:
        after = HWND_BOTTOM;
        break;
      case Stack::kTopmost:
        after = HWND_TOPMOST;
        break;
      case Stack::kNotTopmost:
        after = HWND_NOTOPMOST;
        break;
      case Stack::kAfter:
        after = hwndOf(relative);
        break;
    }
    SetWindowPos(hwndOf(window), after, 0, 0, 0, 0, kStackFlags);
  }
  bool stackAbove(void* window, void* sibling) override {
    HWND previous = GetWindow(hwndOf(sibling), GW_HWNDPREV);
    if (!previous) return false;
    HWND self = hwndOf(window);
    if (previous != self) SetWindowPos(self, previous, 0, 0, 0, 0, kStackFlags);
    return true;
  }
  void circulateChildren(void* window, bool up) override {
    HWND first = GetWindow(hwndOf(window), GW_CHILD);
    if (!first) return;
    if (up)
      SetWindowPos(GetWindow(first, GW_HWNDLAST), HWND_TOP, 0, 0, 0, 0, kStackFlags);
    else
      SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, kStackFlags);
  }
  void* parentWindow(void* window) override { return windowOf(GetParent(hwndOf(window))); }
  void setUserData(void* window, const char* name) override {
    SetWindowLongPtrW(hwndOf(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(name));
  }
  bool isActive(void* window) override { return GetActiveWindow() == hwndOf(window); }
  void setFocus(void* window) override { SetFocus(hwndOf(window)); }
  void* handle(void* window) override { return hwndOf(window); }
};
}  // namespace

void qvInstallWindowSystem() {
  static QvWindowSystem system;
  TsWindowSystem::install(&system);
  qvInstallControlWindows();
}
