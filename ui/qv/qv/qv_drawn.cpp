/*
 * Turns the messages of drawn, graphics, pseudo and scrolling windows into calls on the widget
 * behind each window. The message maps are chained: the graphics window builds on the drawn
 * window, which supplies painting and mouse input, while the others build directly on the common
 * window class. A handler leaves its reply in m.result and returns true once the message is dealt
 * with. The widget may be null, so handlers that use it test it first. A part's popup menu makes a
 * round trip: the right button's release shows it, and the choice comes back as a command to the
 * same window.
 */
#include "qv_drawn.h"

#include <algorithm>

#include "fw_gdi.h"
#include "qv_frame.h"
#include "qv_scrollstep.h"
#include "ts_classes_boxes.h"
#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_views.h"

namespace {

// Null both for no widget and for a widget of another class, so callers need one test only.
TsGWinView* graphicsOf(TsWidgetRec* widget) { return dynamic_cast<TsGWinView*>(widget); }

// A client point of a mouse or hit-test message (16-bit signed halves).
POINT pointOf(LPARAM lParam) {
  // With the mouse captured, points left of or above the window are negative: a half of 0xFFFF is
  // -1, not 65535.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void fill(HDC dc, const RECT& r, TsPixel pixel) {
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(pixel));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}
}  // namespace

// ---- QvCDrawWnd ----

const fw::MessageMap* QvCDrawWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCDrawWnd::onPaint>(WM_PAINT),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_LBUTTONDOWN),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_LBUTTONUP),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_LBUTTONDBLCLK),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_MBUTTONDOWN),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_MBUTTONUP),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_MBUTTONDBLCLK),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_RBUTTONDOWN),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_RBUTTONUP),
      fw::onMessage<&QvCDrawWnd::onButton>(WM_RBUTTONDBLCLK),
      fw::onMessage<&QvCDrawWnd::onMouseMove>(WM_MOUSEMOVE),
      fw::onMessage<&QvCDrawWnd::onMouseWheel>(WM_MOUSEWHEEL),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

bool QvCDrawWnd::onPaint(fw::Message& m) {
  HWND h = fw::Window::handle();
  // The region to paint, taken before painting validates it.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // The region must exist before the call, which only fills it. Without one the kind is ERROR and
  // nothing is exposed.
  int kind = region ? GetUpdateRgn(h, region, FALSE) : ERROR;
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is nothing to expose, since they validate the
  // window; otherwise WM_PAINT would keep coming.
  HDC dc = BeginPaint(h, &ps);
  if (widget && dc && kind != NULLREGION && kind != ERROR) {
    QvSelectSharedPalette(dc);
    RECT box;
    // The widget gets one rectangle around the whole region, so two damaged corners expose
    // everything between them. The clipping of the paint DC still limits what changes on the
    // screen.
    GetRgnBox(region, &box);
    // paintDc_ is set only while expose runs and is cleared before EndPaint releases the DC.
    paintDc_ = dc;
    widget->expose(box.left, box.top, box.right - box.left, box.bottom - box.top);
    paintDc_ = nullptr;
  }
  EndPaint(h, &ps);
  if (region) DeleteObject(region);
  m.result = 0;
  return true;
}

bool QvCDrawWnd::onButton(fw::Message& m) {
  HWND h = fw::Window::handle();
  // The left button's messages need no case of their own and keep 1.
  int button = 1;
  switch (m.msg) {
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      button = 2;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      button = 3;
      break;
    default:
      break;
  }
  switch (m.msg) {
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      OnButtonDown(h, button, m.wParam, m.lParam);
      break;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      OnButtonUp(h, button, m.wParam, m.lParam);
      break;
    // Of the messages mapped to this handler only the double clicks are left here.
    default:
      OnButtonDblClk(h, button, m.wParam, m.lParam);
      break;
  }
  m.result = 0;
  return true;
}

bool QvCDrawWnd::onMouseMove(fw::Message& m) {
  OnMouseMove(fw::Window::handle(), m.wParam, m.lParam);
  m.result = 0;
  return true;
}

bool QvCDrawWnd::onMouseWheel(fw::Message& m) {
  OnMouseWheel(fw::Window::handle(), m.wParam);
  m.result = 0;
  return true;
}

// ---- QvCGWnd ----

const fw::MessageMap* QvCGWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCGWnd::onEraseBackground>(WM_ERASEBKGND),
      fw::onMessage<&QvCGWnd::onNcCalcSize>(WM_NCCALCSIZE),
      fw::onMessage<&QvCGWnd::onNcPaint>(WM_NCPAINT),
      fw::onMessage<&QvCGWnd::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onMessage<&QvCGWnd::onHelp>(WM_HELP),
      fw::onMessage<&QvCGWnd::onRButtonUp>(WM_RBUTTONUP),
      fw::onCommandRange<&QvCGWnd::onPartCommand>(kQvFirstServerCommand, kQvLastServerCommand),
      fw::onMessage<&QvCGWnd::onWindowPosChanging>(WM_WINDOWPOSCHANGING),
  };
  static constexpr fw::MessageMap map{&QvCDrawWnd::staticMap, entries};
  return &map;
}

bool QvCGWnd::onEraseBackground(fw::Message& m) {
  // Without a widget the 0 tells Windows that the background is still to be erased; 1 follows only
  // after the fill.
  m.result = 0;
  if (!widget) return true;
  HDC dc = reinterpret_cast<HDC>(m.wParam);
  TsGWinView* view = graphicsOf(widget);
  // Until the server sets a background the window follows the button face.
  TsPixel pixel =
      view && view->backgroundStillDefault ? QvSysColorPixel(COLOR_BTNFACE) : widget->background;
  QvSelectSharedPalette(dc);
  RECT r;
  GetClientRect(fw::Window::handle(), &r);
  fill(dc, r, pixel);
  m.result = 1;
  return true;
}

bool QvCGWnd::onNcCalcSize(fw::Message& m) {
  // The default handling takes the standard frame off first; the widget's border then comes out of
  // what remains.
  m.result = callDefault(m);
  if (!widget || !m.lParam) return true;
  // The first rectangle is the proposed client area in both forms.
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  // A border wider than half the window leaves an empty client area.
  long long border = widget->borderWidth;
  long long w = std::max(0L, r->right - r->left), h = std::max(0L, r->bottom - r->top);
  // A border of 10 in an area of 100 by 12 gives dx 10 and dy 6, which leaves 80 by 0 and no
  // negative height. The values are narrowed to int only after the limit is applied.
  int dx = static_cast<int>(std::min(border, w / 2)),
      dy = static_cast<int>(std::min(border, h / 2));
  r->left += dx;
  r->right -= dx;
  r->top += dy;
  r->bottom -= dy;
  return true;
}

bool QvCGWnd::onNcPaint(fw::Message& m) {
  m.result = callDefault(m);
  HWND h = fw::Window::handle();
  RECT window, client;
  GetWindowRect(h, &window);
  GetClientRect(h, &client);
  // A window 120 wide with a client area 100 wide has a ring of 10. Only the width is looked at,
  // and a difference of 1 rounds down to no ring.
  int ring = ((window.right - window.left) - client.right) / 2;
  if (ring == 0 || !widget) return true;
  // The client area in window coordinates stays out of the fill.
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // The client rectangle has to be moved first, because the next line sets window.left and
  // window.top to zero. With the window at (200, 100) and the client origin at (210, 110), the
  // client area starts at (10, 10).
  OffsetRect(&client, origin.x - window.left, origin.y - window.top);
  OffsetRect(&window, -window.left, -window.top);
  fw::WindowDc dc(h);
  if (!dc) return true;
  QvSelectSharedPalette(dc.handle());
  // Without the exclusion the fill, which covers the whole window, would paint over the content.
  ExcludeClipRect(dc.handle(), client.left, client.top, client.right, client.bottom);
  fill(dc.handle(), window, widget->borderColor);
  return true;
}

// The point is in client coordinates, packed as in a mouse message. A part under it gets its own
// help; elsewhere the window's help rule decides. A part is found only through a view, so widget
// is not null in that branch.
LRESULT QvCGWnd::partHelp(LPARAM point) {
  TsGWinView* view = graphicsOf(widget);
  POINT p = pointOf(point);
  if (TsGPartRec* part = view ? view->findPartAt(p.x, p.y) : nullptr) {
    widget->callHelpCallbacks(part->id, -1, -1, 1);
    return 1;
  }
  return OnHelpHitTest(fw::Window::handle(), point);
}

bool QvCGWnd::onHelpHitTest(fw::Message& m) {
  // The message counts as answered even when there is no widget or no help to show.
  m.result = 1;
  if (widget) partHelp(m.lParam);
  return true;
}

bool QvCGWnd::onHelp(fw::Message& m) {
  m.result = 1;
  const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
  if (!widget || !info || qvModifierMask() != 0) return true;
  POINT p = info->MousePos;
  // HELPINFO gives a screen point, while parts are found by client points.
  ScreenToClient(fw::Window::handle(), &p);
  partHelp(MAKELPARAM(p.x, p.y));
  return true;
}

bool QvCGWnd::onRButtonUp(fw::Message& m) {
  HWND h = fw::Window::handle();
  // This handler takes the place of the drawn window's one for this message, so the release has to
  // be passed on here, ahead of the menu.
  OnButtonUp(h, 3, m.wParam, m.lParam);
  m.result = 0;
  TsGWinView* view = graphicsOf(widget);
  POINT p = pointOf(m.lParam);
  TsGPartRec* part = view ? view->findPartAt(p.x, p.y) : nullptr;
  TsObjectRec* menuObject = part && part->popupMenu ? part->popupMenu->get() : nullptr;
  if (menuObject && menuObject->beingDestroyed) return true;
  // A popup menu builds its native menu when it is first shown.
  if (auto* bar = dynamic_cast<TsBarMenuRec*>(menuObject); bar && !bar->isRealized())
    bar->realize();
  auto* menu = dynamic_cast<TsBarMenuOps*>(menuObject);
  HMENU native = menu ? static_cast<HMENU>(menu->nativeMenu()) : nullptr;
  // IsMenu also catches a handle whose menu has been destroyed in the meantime.
  if (!native || !IsMenu(native)) return true;
  // Converted only now, because findPartAt above needed the client point and TrackPopupMenu wants
  // a screen point.
  ClientToScreen(h, &p);
  // The window is the menu's owner, so the chosen command arrives here as WM_COMMAND and goes to
  // onPartCommand if its id lies in the mapped range.
  TrackPopupMenu(native, TPM_RIGHTBUTTON, p.x, p.y, 0, h, nullptr);
  return true;
}

bool QvCGWnd::onPartCommand(fw::Message& m) {
  m.result = 1;
  if (!widget) return true;
  UINT id = LOWORD(m.wParam);
  if (id == kQvCommandAbout) {
    if (qvFrameHooks().showLogoCentered) qvFrameHooks().showLogoCentered();
  } else if (TsGWinView* view = graphicsOf(widget)) {
    // The message map lets only ids of the server range through, so the first one gives 0 and the
    // number is not negative.
    view->callPopupCallback(static_cast<int>(id - kQvFirstServerCommand));
  }
  return true;
}

bool QvCGWnd::onWindowPosChanging(fw::Message& m) {
  m.result = callDefault(m);
  auto* pos = reinterpret_cast<WINDOWPOS*>(m.lParam);
  // Until fixed_ has been set, requests pass unchanged. The override follows the default handling,
  // so it also replaces what that may have adjusted.
  if (!fixedSet_ || !pos) return true;
  // Only the widget moves or sizes its graphics window.
  if (!(pos->flags & SWP_NOMOVE)) {
    pos->x = fixed_.left;
    pos->y = fixed_.top;
  }
  // Position and size are overridden separately, since a request may carry only one of them.
  if (!(pos->flags & SWP_NOSIZE)) {
    pos->cx = fixed_.right - fixed_.left;
    pos->cy = fixed_.bottom - fixed_.top;
  }
  return true;
}

// ---- QvCPseudoWnd ----

namespace {
// The pseudo window's entry of ID: its command strings.
const TsCommandString* entryOf(TsWidgetRec* widget, UINT_PTR id) {
  // The guard has to come before the static_cast, which checks nothing itself. The range test
  // keeps a 64-bit id from being cut down to another command's number: 0x100000005 would become 5.
  if (!widget || !tsPassesGuard(widget, &tsMainWidgetClassRec) || id > 0xFFFFFFFFu) return nullptr;
  return static_cast<TsMainWidgetRec*>(widget)->findCommandString(static_cast<std::uint32_t>(id));
}
}  // namespace

const fw::MessageMap* QvCPseudoWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onNotify<&QvCPseudoWnd::onPseudoToolTip>(TTN_NEEDTEXTW),
      fw::onNotify<&QvCPseudoWnd::onPseudoToolTip>(TTN_NEEDTEXTA),
      fw::onMessage<&QvCPseudoWnd::onSetMessageString>(fw::kMsgSetMessageString),
      fw::onMessage<&QvCPseudoWnd::onPopMessageString>(fw::kMsgPopMessageString),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

bool QvCPseudoWnd::onPseudoToolTip(fw::Message& m) {
  auto* nm = reinterpret_cast<NMHDR*>(m.lParam);
  const TsCommandString* entry = entryOf(widget, nm->idFrom);
  // An entry without tool tip text is treated like no entry and goes to the common handler.
  if (entry && !entry->toolTipText.empty()) {
    QvCopyToolTipText(entry->toolTipText, nm);
    m.result = 0;
    return true;
  }
  return onToolTip(m);
}

bool QvCPseudoWnd::onSetMessageString(fw::Message& m) {
  m.result = 0;
  HWND top = GetAncestor(fw::Window::handle(), GA_ROOT);
  auto* frame = dynamic_cast<QvCFrameWnd*>(fw::Window::fromHandle(top));
  std::wstring text;
  // A text in lParam wins over the command id in wParam; id 0 is not looked up.
  if (m.lParam) {
    text = reinterpret_cast<const wchar_t*>(m.lParam);
  } else if (m.wParam != 0) {
    if (const TsCommandString* entry = entryOf(widget, m.wParam))
      text.assign(entry->statusText.begin(), entry->statusText.end());
  }
  // Nothing to say: the text last set into the status bar's message pane.
  if (text.empty() && frame) text = frame->GetIdleStatusText();
  // If the root window is not one of the frame windows, the message is still handled but shows
  // nothing.
  if (frame) frame->setMessageText(text.c_str());
  return true;
}

bool QvCPseudoWnd::onPopMessageString(fw::Message& m) {
  // Popping goes through the set handler: with both parameters zero no text is found, and the idle
  // text returns.
  m.result = sendMessage(fw::kMsgSetMessageString, m.wParam, m.lParam);
  return true;
}

// ---- QvCScrollWnd ----

const fw::MessageMap* QvCScrollWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCScrollWnd::onScroll>(WM_HSCROLL),
      fw::onMessage<&QvCScrollWnd::onScroll>(WM_VSCROLL),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

bool QvCScrollWnd::onScroll(fw::Message& m) {
  // The high word carries a position only for the thumb codes and has just 16 bits.
  ScrollStep(m.msg == WM_HSCROLL ? 0 : 1, LOWORD(m.wParam), HIWORD(m.wParam));
  m.result = callDefault(m);
  return true;
}

void QvCScrollWnd::ScrollStep(int bar, int code, int position) {
  // The guard makes the unchecked cast below valid.
  if (!widget || !tsPassesGuard(widget, &tsScrollWinClassRec)) return;
  auto* sw = static_cast<TsScrollWinWidgetRec*>(widget);
  HWND h = fw::Window::handle();
  int type = bar == 0 ? SB_HORZ : SB_VERT;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_RANGE;
  // A window without this scroll bar makes the call fail; position and range then count as zero.
  if (!GetScrollInfo(h, type, &info)) info.nPos = info.nMin = info.nMax = 0;
  RECT client;
  GetClientRect(h, &client);
  int visible = bar == 0 ? sw->visibleWidth : sw->visibleHeight;
  // Without a visible size from the widget, the client area stands in for it.
  if (visible <= 0) visible = bar == 0 ? client.right : client.bottom;
  QvScrollRequest request{code,
                          static_cast<std::uint32_t>(position),
                          info.nPos,
                          info.nMin,
                          info.nMax,
                          static_cast<int>(sw->increment),
                          static_cast<int>(sw->pageIncrement),
                          visible};
  int wanted = qvScrollStepPosition(request);
  // At the end of the range nothing moves, so neither the bar nor the child is touched.
  if (wanted == info.nPos) return;
  SetScrollPos(h, type, wanted, TRUE);
  int now = GetScrollPos(h, type);  // the bar keeps it within its range
  if (sw->numChildren == 0) return;
  // The child moves against the bar: position 40 puts it at -40. The other axis keeps its present
  // offset.
  if (bar == 0)
    sw->scrollChildTo(-now, sw->childYPos);
  else
    sw->scrollChildTo(sw->childXPos, -now);
}
