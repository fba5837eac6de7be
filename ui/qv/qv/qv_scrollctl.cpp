// The scroll bar and track bar windows and the TsScrollControls that make
// and drive them.
#include "qv_scrollctl.h"

#include <algorithm>
#include <climits>

#include "ts_classes.h"
#include "ts_scrollctl.h"

namespace {
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
int clampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX)); }
}  // namespace

void qvRunScrollCode(TsWidgetRec* widget, int code, std::int64_t position) {
  auto* bar = dynamic_cast<TsScrollbarWidgetRec*>(widget);
  if (!bar) return;
  switch (code) {
    case SB_LINEUP:
      bar->scrollLineBack();
      break;
    case SB_LINEDOWN:
      bar->scrollLineForward();
      break;
    case SB_PAGEUP:
      bar->scrollPageBack();
      break;
    case SB_PAGEDOWN:
      bar->scrollPageForward();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      bar->scrollToPosition(position);
      break;
    case SB_TOP:
      bar->scrollToMinimum();
      break;
    case SB_BOTTOM:
      bar->scrollToMaximum();
      break;
    case SB_ENDSCROLL:
      bar->scrollEnded();
      break;
    default:
      break;
  }
}

// ---- QvCScrollBar ----
const fw::MessageMap* QvCScrollBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectMessage<&QvCScrollBar::onScroll>(WM_HSCROLL),
      fw::onReflectMessage<&QvCScrollBar::onScroll>(WM_VSCROLL),
      fw::onMessage<&QvCScrollBar::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::ScrollBar::staticMap, entries};
  return &map;
}

LRESULT QvCScrollBar::windowProc(fw::Message& m) {
  QvDestroyHold hold;
  return fw::ScrollBar::windowProc(m);
}

bool QvCScrollBar::onScroll(fw::Message& m) {
  m.result = 0;
  if (!widget) return true;
  // The message carries 16 bits of the thumb's place; the bar knows all 32.
  int code = LOWORD(m.wParam);
  std::int64_t position = HIWORD(m.wParam);
  SCROLLINFO info{};
  info.fMask = SIF_TRACKPOS;
  if ((code == SB_THUMBTRACK || code == SB_THUMBPOSITION) && this->info(&info))
    position = info.nTrackPos;
  qvRunScrollCode(widget, code, position);
  return true;
}

bool QvCScrollBar::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

// ---- QvCSliderCtrl ----
const fw::MessageMap* QvCSliderCtrl::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectMessage<&QvCSliderCtrl::onScroll>(WM_HSCROLL),
      fw::onReflectMessage<&QvCSliderCtrl::onScroll>(WM_VSCROLL),
      fw::onMessage<&QvCSliderCtrl::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCSliderCtrl::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCSliderCtrl::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCSliderCtrl::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCSliderCtrl::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCSliderCtrl::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCSliderCtrl::onChar>(WM_CHAR),
      fw::onMessage<&QvCSliderCtrl::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCSliderCtrl::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::Slider::staticMap, entries};
  return &map;
}

LRESULT QvCSliderCtrl::windowProc(fw::Message& m) {
  QvDestroyHold hold;
  return fw::Slider::windowProc(m);
}

bool QvCSliderCtrl::onScroll(fw::Message& m) {
  m.result = 0;
  if (!widget) return true;
  int code = LOWORD(m.wParam);
  // The control's own position is the thumb's, in 32 bits.
  std::int64_t position = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? pos() : 0;
  qvRunScrollCode(widget, code, position);
  return true;
}

bool QvCSliderCtrl::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCSliderCtrl::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  // The arrow keys keep moving the thumb whatever the widget did.
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCSliderCtrl::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCSliderCtrl::onChar(fw::Message& m) {
  SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCSliderCtrl::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCSliderCtrl::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

// ---- The scroll controls ----
namespace {
class QvScrollControls : public TsScrollControls {
 public:
  void* create(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
               int width, int height, int id) override {
    static const bool ready = [] {
      INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_TAB_CLASSES};
      return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)ready;
    RECT r{x, y, x + width, y + height};
    HWND parentHwnd = hwndOf(parent);
    switch (kind) {
      case Kind::kScrollBar:
        return make<QvCScrollBar>(widget, WC_SCROLLBARW, parentHwnd, style, r, id);
      case Kind::kTrackBar:
        return make<QvCSliderCtrl>(widget, TRACKBAR_CLASSW, parentHwnd, style, r, id);
      case Kind::kTabControl:
        return nullptr;
    }
    return nullptr;
  }
  int verticalThumbHeight() override { return GetSystemMetrics(SM_CYVTHUMB); }

  void setScrollRange(void* window, std::int64_t span) override {
    if (HWND h = hwndOf(window)) SetScrollRange(h, SB_CTL, 0, clampInt(span), TRUE);
  }
  void setScrollPosition(void* window, std::int64_t position) override {
    if (HWND h = hwndOf(window)) SetScrollPos(h, SB_CTL, clampInt(position), TRUE);
  }
  void setScrollPage(void* window, std::uint32_t page) override {
    HWND h = hwndOf(window);
    if (!h) return;
    SCROLLINFO info{sizeof info, SIF_PAGE, 0, 0, page, 0, 0};
    SetScrollInfo(h, SB_CTL, &info, TRUE);
  }
  void setTrackRange(void* window, std::int64_t span) override {
    HWND h = hwndOf(window);
    if (!h) return;
    SendMessageW(h, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(h, TBM_SETRANGEMAX, FALSE, clampInt(span));
  }
  void setTrackPosition(void* window, std::int64_t position) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, TBM_SETPOS, TRUE, clampInt(position));
  }
  void setTickFrequency(void* window, std::int32_t frequency) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (frequency < 1)
      SendMessageW(h, TBM_CLEARTICS, TRUE, 0);
    else
      SendMessageW(h, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
  }

  void showWindowBar(void* window, int bar, bool show) override {
    if (HWND h = hwndOf(window)) ShowScrollBar(h, bar == 0 ? SB_HORZ : SB_VERT, show);
  }
  void setWindowBarRange(void* window, int bar, int maximum) override {
    if (HWND h = hwndOf(window))
      SetScrollRange(h, bar == 0 ? SB_HORZ : SB_VERT, 0, std::max(maximum, 0), TRUE);
  }
  void setWindowBarPosition(void* window, int bar, int position) override {
    if (HWND h = hwndOf(window)) SetScrollPos(h, bar == 0 ? SB_HORZ : SB_VERT, position, TRUE);
  }
  void clientSize(void* window, int* width, int* height) override {
    RECT r{};
    if (HWND h = hwndOf(window)) GetClientRect(h, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
  }

 private:
  template <typename Wnd>
  static void* make(TsWidgetRec* widget, const wchar_t* cls, HWND parent, std::uint32_t style,
                    const RECT& r, int id) {
    auto* w = new Wnd(widget);
    if (!w->createEx(0, cls, L"", style, r, parent, static_cast<UINT>(id))) {
      delete w;
      return nullptr;
    }
    return static_cast<void*>(static_cast<QvCCore*>(w));
  }
};
}  // namespace

void qvInstallScrollControls() {
  static QvScrollControls controls;
  TsScrollControls::install(&controls);
}
