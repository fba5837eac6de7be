// The scroll bar and track bar windows and the TsScrollControls that make
// and drive them.
#include "qv_scrollctl.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "qv_tabsearch.h"
#include "qv_theme.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_scrollctl.h"

namespace {
// The pointer must be one made from a QvCCore*, as create() returns it. The window classes have
// two bases, so a void* taken from the whole object could point elsewhere and this cast would not
// correct it.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
// The toolkit counts in 64 bits, the controls in int. -5 becomes 0 and 5000000000 becomes
// 2147483647, instead of wrapping to an unrelated position.
int clampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX)); }
}  // namespace

// One switch serves both controls because the track bar's TB_ codes have the same numbers as the
// SB_ codes. POSITION is read only for the two thumb codes, so callers may pass anything with the
// others. A widget that is null or no scroll bar record is ignored.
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
  // A scroll bar control sends its scroll messages to its parent; the reflected entries take them
  // back here, where the widget is known. Both directions share one handler, since the scroll code
  // alone decides the operation.
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectMessage<&QvCScrollBar::onScroll>(WM_HSCROLL),
      fw::onReflectMessage<&QvCScrollBar::onScroll>(WM_VSCROLL),
      fw::onMessage<&QvCScrollBar::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::ScrollBar::staticMap, entries};
  return &map;
}

// The hold is a local, so it spans the whole dispatch with every handler in it and ends only after
// the base procedure has returned.
LRESULT QvCScrollBar::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::ScrollBar::windowProc(m);
}

bool QvCScrollBar::onScroll(fw::Message& m) {
  m.result = 0;
  // Without a widget the message still counts as handled, with result 0.
  if (!widget) return true;
  // The message carries 16 bits of the thumb's place; the bar knows all 32.
  int code = LOWORD(m.wParam);
  // This is the fallback when the bar cannot be asked. A thumb at 70000 arrives here as 4464, the
  // remainder after 65536.
  std::int64_t position = HIWORD(m.wParam);
  // The local variable hides the member function info(), which is why the call below goes through
  // this->.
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
  // Plain and system keys share their handlers here. The tab control below separates the key-down
  // pair, because only its plain arrows need remembering.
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
  TsDestroyHold hold;
  return fw::Slider::windowProc(m);
}

// As in the scroll bar, but the position comes from the control itself. Codes other than the two
// thumb codes pass 0, which qvRunScrollCode does not read.
bool QvCSliderCtrl::onScroll(fw::Message& m) {
  m.result = 0;
  if (!widget) return true;
  int code = LOWORD(m.wParam);
  // The control's own position is the thumb's, in 32 bits.
  std::int64_t position = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? pos() : 0;
  qvRunScrollCode(widget, code, position);
  return true;
}

// The control handles the change first, so the widget hears of it when the focus look is already
// up to date. The widget gets 8 for a gain and 9 for a loss.
bool QvCSliderCtrl::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCSliderCtrl::onKeyDown(fw::Message& m) {
  // The widget sees the key before the control does. Its reaction may destroy the window, so the
  // handle is tested again before default processing.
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

// When the shared cursor code has set a cursor, TRUE stops further processing; default processing
// would otherwise put the control's own cursor back.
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

// ---- QvCTabCtrl ----
const fw::MessageMap* QvCTabCtrl::staticMap() {
  // The selection notices and the draw request go to the tab control's parent, so they come back
  // as reflected entries. Key-down has separate plain and system handlers, because only the plain
  // one records an arrow direction.
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectNotify<&QvCTabCtrl::onSelChanging>(TCN_SELCHANGING),
      fw::onReflectNotify<&QvCTabCtrl::onSelChange>(TCN_SELCHANGE),
      fw::onReflectMessage<&QvCTabCtrl::onDrawItem>(WM_DRAWITEM),
      fw::onMessage<&QvCTabCtrl::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCTabCtrl::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCTabCtrl::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCTabCtrl::onSysKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCTabCtrl::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCTabCtrl::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCTabCtrl::onChar>(WM_CHAR),
      fw::onMessage<&QvCTabCtrl::onMouseMove>(WM_MOUSEMOVE),
      fw::onMessage<&QvCTabCtrl::onMouseLeave>(WM_MOUSELEAVE),
      fw::onMessage<&QvCTabCtrl::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCTabCtrl::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::TabControl::staticMap, entries};
  return &map;
}

LRESULT QvCTabCtrl::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::TabControl::windowProc(m);
}

// This notice comes before the change, so curSel() is still the old tab. It is kept for
// onSelChange, which may have to go back to it. The result 0 lets the change go ahead.
bool QvCTabCtrl::onSelChanging(fw::Message& m) {
  previousTab = curSel();
  m.result = 0;
  return true;
}

// The control has already moved to the new tab when this runs, so a disabled tab is corrected
// afterwards: the selection goes to the tab qvEnabledTab chooses, or back to previousTab when it
// finds none. Setting the selection by message sends no new selection notices, so the handler does
// not call itself.
bool QvCTabCtrl::onSelChange(fw::Message& m) {
  m.result = 0;
  if (!widget) return true;
  // A negative count is raised to 0 before the cast; as a size_t, -1 would ask for an enormous
  // vector.
  std::vector<std::intptr_t> enabled(static_cast<std::size_t>(std::max(count(), 0)));
  for (std::size_t i = 0; i < enabled.size(); ++i)
    enabled[i] = static_cast<std::intptr_t>(itemParam(static_cast<int>(i)));
  // The direction is nonzero only while onKeyDown runs the default processing of an arrow. A
  // selection made by mouse therefore arrives here with 0.
  int tab = qvEnabledTab(enabled, curSel(), static_cast<QvTabArrow>(arrowDirection));
  if (tab < 0) {
    setCurSel(previousTab);
    return true;
  }
  // Tabs count from 0 and pages from 1, so the third tab, index 2, selects page 3 below. The
  // widget is told only after the control shows the final tab, and not at all when the old tab was
  // restored.
  setCurSel(tab);
  if (auto* frame = dynamic_cast<TsTabFrameWidgetRec*>(widget))
    frame->setSelectedPage(static_cast<Cardinal>(tab + 1));
  return true;
}

bool QvCTabCtrl::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

// The control changes its selection inside callDefault, and onSelChange runs within that call. The
// direction must therefore be set before it and cleared after it; left set, it would steer a later
// mouse click as if an arrow had been pressed.
bool QvCTabCtrl::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (m.wParam == VK_LEFT) arrowDirection = 2;
  if (m.wParam == VK_RIGHT) arrowDirection = 1;
  if (fw::Window::handle()) m.result = callDefault(m);
  arrowDirection = 0;
  return true;
}

// Alt combinations reach the widget and the control, but leave arrowDirection alone.
bool QvCTabCtrl::onSysKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCTabCtrl::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCTabCtrl::onChar(fw::Message& m) {
  SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

// Only owner-drawn tabs follow the mouse here, since drawTab is what uses hotTab. The message goes
// on to the control in either case.
bool QvCTabCtrl::onMouseMove(fw::Message& m) {
  HWND h = fw::Window::handle();
  if (GetWindowLongPtrW(h, GWL_STYLE) & TCS_OWNERDRAWFIXED) {
    // A leave request is used up by the one WM_MOUSELEAVE it causes. The flag avoids asking again
    // at every move, and a failed request leaves it false so that the next move tries again.
    if (!trackingLeave) {
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, h, 0};
      trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    // Through short the coordinates keep their sign: 0xFFFE is -2, not 65534.
    POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    int hot = hitTest(p);
    // Repainting only when the hot tab changes keeps movement within one tab from redrawing the
    // control each time. Off the tabs the hit test gives -1, which also clears the old hot tab.
    if (hot != hotTab) {
      hotTab = hot;
      ++hotRepaints;
      InvalidateRect(h, nullptr, FALSE);
    }
  }
  m.result = callDefault(m);
  return true;
}

bool QvCTabCtrl::onMouseLeave(fw::Message& m) {
  // A leave that onMouseMove did not ask for belongs to the control's own tracking and goes to it
  // unchanged.
  if (!trackingLeave) {
    m.result = callDefault(m);
    return true;
  }
  // Both fields are reset together: no tab is hot, and the next move asks for a new leave message.
  hotTab = -1;
  trackingLeave = false;
  ++hotRepaints;
  InvalidateRect(fw::Window::handle(), nullptr, FALSE);
  m.result = 0;
  return true;
}

bool QvCTabCtrl::onDrawItem(fw::Message& m) {
  if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam)) drawTab(*d);
  m.result = TRUE;
  return true;
}

void QvCTabCtrl::drawTab(const DRAWITEMSTRUCT& d) {
  // An itemID of all ones means no item and turns negative in the cast.
  if (static_cast<int>(d.itemID) < 0) return;
  const int item = static_cast<int>(d.itemID);
  // The buffer holds 63 characters and the terminating zero; it starts zeroed, so an item without
  // text draws an empty label.
  wchar_t text[64] = {};
  TCITEMW info{};
  info.mask = TCIF_TEXT | TCIF_PARAM;
  info.pszText = text;
  info.cchTextMax = 64;
  sendMessage(TCM_GETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info));
  // The item data is the enabled flag that addTab and setTabData store: zero is disabled.
  // onSelChange reads the same value to decide which tabs may be selected.
  const bool enabled = info.lParam != 0;
  const bool selected = item == curSel();
  const bool hot = item == hotTab;
  HDC dc = d.hDC;
  // The background mode and text colour set below belong to the caller's DC; the matching
  // RestoreDC at the end puts them back.
  int saved = SaveDC(dc);
  RECT r = d.rcItem;
  const int edge = GetSystemMetrics(SM_CYEDGE);
  SetBkMode(dc, TRANSPARENT);
  if (QvTheme::IsAppThemed()) {
    lastPart = qvTabThemePart(item, count());
    // The background reaches past the item so that the tab borders meet. An unselected item {10,
    // 0, 60, 20} is painted as {8, 2, 62, 22}; a selected one keeps its top and sides and becomes
    // {10, 0, 60, 22}.
    RECT back = r;
    back.bottom += 2;
    if (!selected) back.top += 2, back.left -= 2, back.right += 2;
    // If the theme data cannot be opened, only the background is left out; the label is still
    // drawn below.
    if (HTHEME theme = QvTheme::OpenThemeData(fw::Window::handle(), L"TAB")) {
      QvTheme::DrawThemeBackground(theme, dc, lastPart, qvTabThemeState(selected, hot, enabled),
                                   &back, nullptr);
      QvTheme::CloseThemeData(theme);
    }
    COLORREF color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (selected && highlightSelected) {
      // The caption is laid out over the whole item but clipped, so the tab's own right and bottom
      // border stays visible. For a selected item {10, 0, 60, 20} the clip is {10, 0, 58, 19}.
      RECT clip = back;
      clip.right -= 2;
      clip.bottom -= 3;
      if (HTHEME window = QvTheme::OpenThemeData(fw::Window::handle(), L"WINDOW")) {
        QvTheme::DrawThemeBackground(window, dc, 1, enabled ? 1 : 2, &d.rcItem, &clip);
        QvTheme::CloseThemeData(window);
      }
      color = GetSysColor(enabled ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    }
    SetTextColor(dc, color);
    // Only the top moves, and the text is centred vertically, so the label shifts by half of it.
    // With an edge of 2, a selected label rises by 1 and an unselected one sinks by 2.
    RECT t = d.rcItem;
    if (selected)
      t.top -= edge;
    else
      t.top += 2 * edge;
    DrawTextW(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    lastPart = 0;
    r.top += edge;
    int fill = COLOR_BTNFACE, textColor = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (selected && highlightSelected) {
      fill = enabled ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
      textColor = enabled ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT;
    }
    FillRect(dc, &r, GetSysColorBrush(fill));
    // A highlighted tab keeps its lowest two rows in the button colour, so the caption colour does
    // not run into the page. The maximum keeps this strip inside an item lower than two rows.
    if (fill != COLOR_BTNFACE) {
      RECT bottom = r;
      bottom.top = std::max(r.top, r.bottom - 2);
      FillRect(dc, &bottom, GetSysColorBrush(COLOR_BTNFACE));
    }
    SetTextColor(dc, GetSysColor(textColor));
    RECT t = d.rcItem;
    // The top becomes 2 above the item for the selected tab and 3 below it for the others;
    // centring halves both shifts.
    t.top = d.rcItem.top - 2 + (selected ? 0 : 5);
    DrawTextW(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  RestoreDC(dc, saved);
}

bool QvCTabCtrl::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCTabCtrl::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

// ---- The scroll controls ----
namespace {
// The controls hold no state of their own: each call finds its control through the window pointer.
// Without a native window the setters do nothing and the queries answer with a neutral value such
// as 0 or -1.
class QvScrollControls : public TsScrollControls {
 public:
  void* create(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
               int width, int height, int id) override {
    // The static initializer registers the common control classes once, at the first creation. Its
    // result is not a condition: if the class is missing, createEx fails and null is returned.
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
      case Kind::kTabControl: {
        // A widget that is no tab frame gets a tab control without highlighting. This case does
        // not use make(), because the constructor takes a second argument.
        auto* frame = dynamic_cast<TsTabFrameWidgetRec*>(widget);
        auto* w = new QvCTabCtrl(widget, frame && frame->highlightSelection);
        if (!w->createEx(0, WC_TABCONTROLW, L"", style, r, parentHwnd, static_cast<UINT>(id))) {
          delete w;
          return nullptr;
        }
        // The step through QvCCore* matters: coreOf casts the void* straight back to that base.
        return static_cast<void*>(static_cast<QvCCore*>(w));
      }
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
  // Both ends are sent without a redraw, so the bar is not painted with a half-changed range.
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
    // A frequency below 1 means no ticks; it would also become a huge number in the cast to
    // WPARAM.
    if (frequency < 1)
      SendMessageW(h, TBM_CLEARTICS, TRUE, 0);
    else
      SendMessageW(h, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
  }

  void removeTabs(void* window) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
  }
  void addTab(void* window, int index, const std::u16string& text, std::intptr_t data) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // wchar_t has 16 bits on Windows, so the UTF-16 units copy one to one. The copy also supplies
    // the writable pointer that TCITEMW wants, and lives until the synchronous insert has
    // returned.
    std::wstring label(text.begin(), text.end());
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = label.data();
    item.lParam = data;
    SendMessageW(h, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  void setTabData(void* window, int index, std::intptr_t data) override {
    HWND h = hwndOf(window);
    if (!h) return;
    TCITEMW item{};
    // With only the data in the mask, the label stays as it is.
    item.mask = TCIF_PARAM;
    item.lParam = data;
    SendMessageW(h, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  int tabCount(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0)) : 0;
  }
  void selectTab(void* window, int index) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  int selectedTab(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0)) : -1;
  }
  // Goes from the wanted page area to the window around it. If the control turns {0, 0, 200, 100}
  // into {-4, -24, 204, 104}, the window is 208 by 128 and the area starts at 4, 24. Without a
  // window the size comes back unchanged, with the area at 0, 0.
  void tabWindowSize(void* window, int width, int height, int* windowWidth, int* windowHeight,
                     int* areaX, int* areaY) override {
    RECT r{0, 0, width, height};
    if (HWND h = hwndOf(window))
      SendMessageW(h, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    *windowWidth = r.right - r.left;
    *windowHeight = r.bottom - r.top;
    *areaX = -r.left;
    *areaY = -r.top;
  }

  void showWindowBar(void* window, int bar, bool show) override {
    if (HWND h = hwndOf(window)) ShowScrollBar(h, bar == 0 ? SB_HORZ : SB_VERT, show);
  }
  void setWindowBarRange(void* window, int bar, int maximum) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // An empty range would hide the bar: a bar asked for always stays,
    // disabled.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
    // The minimum stays 0 from the zeroed structure, so a negative maximum is raised to keep the
    // range in order.
    info.nMax = std::max(maximum, 0);
    SetScrollInfo(h, bar == 0 ? SB_HORZ : SB_VERT, &info, TRUE);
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
  // On failure the object is deleted here and the caller gets null. Once created, the window
  // deletes its object in postNcDestroy, so the returned pointer does not own it and must not be
  // used after the window is gone.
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

// The object is static because the toolkit is given its address and calls through it later.
void qvInstallScrollControls() {
  static QvScrollControls controls;
  TsScrollControls::install(&controls);
}
