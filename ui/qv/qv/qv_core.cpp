// The window core: cursors, key, mouse, focus, help and tooltip messages,
// and the plain widget window.
#include "qv_core.h"

#include <unordered_set>

#include "ts_display.h"
#include "xcscstring.h"

namespace {
// Holds the address of each core from the end of its constructor to the start of its destructor's
// body. isLive() only looks the address up and does not dereference it, so it may be asked about a
// core that is already deleted.
std::unordered_set<const QvCCore*>& liveCores() {
  static std::unordered_set<const QvCCore*> cores;
  return cores;
}

// The core that handled the latest WM_SETCURSOR and that message.
QvCCore* g_cursorCore = nullptr;
// Meaningful only while g_cursorCore is set; OnSetCursor writes the two together and
// refreshCursor() sends this message again.
MSG g_cursorMessage{};
// One capture flag for every drawing window.
bool g_captured = false;

// The high bit of GetKeyState means "down" as of the message being handled, not at this instant;
// the low bit, the toggle state, is masked out.
bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The words are read as signed because a captured pointer may be left of or above the window:
// 0xFFF6 must become -10, not 65526.
void pointOf(HWND window, LPARAM lParam, POINT* client, POINT* screen) {
  client->x = static_cast<short>(LOWORD(lParam));
  client->y = static_cast<short>(HIWORD(lParam));
  *screen = *client;
  ClientToScreen(window, screen);
}

}  // namespace

// The bits add up, so Shift and Ctrl held together give 1 | 4 = 5.
std::uint32_t qvModifierMask() {
  std::uint32_t mask = 0;
  if (held(VK_SHIFT)) mask |= kTsShiftMask;
  if (held(VK_CONTROL)) mask |= kTsControlMask;
  if (held(VK_MENU)) mask |= kTsAltMask;
  return mask;
}

// MK_ flags have no bit for Alt, so mouse events built from this state do not report it. Ctrl with
// the left button down gives 4 | 0x100 = 0x104.
std::uint32_t qvMouseState(WPARAM wParam) {
  std::uint32_t state = 0;
  if (wParam & MK_SHIFT) state |= kTsShiftMask;
  if (wParam & MK_CONTROL) state |= kTsControlMask;
  if (wParam & MK_LBUTTON) state |= kTsButton1Mask;
  if (wParam & MK_MBUTTON) state |= kTsButton2Mask;
  if (wParam & MK_RBUTTON) state |= kTsButton3Mask;
  return state;
}

// ---- QvCCore ----
QvCCore::QvCCore(TsWidgetRec* w, bool inherit) : widget(w), inheritCursor(inherit) {
  liveCores().insert(this);
}

// Clearing g_cursorCore keeps a later refreshCursor() from replaying a message on behalf of a core
// that is gone.
QvCCore::~QvCCore() {
  liveCores().erase(this);
  if (g_cursorCore == this) g_cursorCore = nullptr;
}

bool QvCCore::isLive(const QvCCore* core) { return liveCores().count(core) != 0; }
QvCCore* QvCCore::currentCursorCore() { return g_cursorCore; }

// The cast crosses from one base of the window object to the other, so it needs the run-time type;
// a framework window without a core gives null.
QvCCore* QvCCore::fromHandle(HWND hwnd) {
  return dynamic_cast<QvCCore*>(fw::Window::fromHandle(hwnd));
}

namespace {
// Replays the last WM_SETCURSOR so that the cursor rule runs again with the new cursors. The
// window may have been destroyed while its core still exists, hence the IsWindow test.
void refreshCursor() {
  if (g_cursorCore && IsWindow(g_cursorMessage.hwnd))
    SendMessageW(g_cursorMessage.hwnd, g_cursorMessage.message, g_cursorMessage.wParam,
                 g_cursorMessage.lParam);
}
}  // namespace

void QvCCore::SetOverrideCursor(HCURSOR cursor) {
  overrideCursor = cursor;
  refreshCursor();
}

void QvCCore::SetDefaultCursor(HCURSOR cursor) {
  defaultCursor = cursor;
  refreshCursor();
}

// Parents that are not widgets are skipped, but the first widget found ends the search, even if
// its windowCore() is null.
QvCCore* QvCCore::GetParentCore() const {
  if (!widget) return nullptr;
  for (TsObjectRec* p = widget->parent; p; p = p->parent)
    if (p->isWidget()) return static_cast<TsWidgetRec*>(p)->windowCore();
  return nullptr;
}

// The recursion asks the parent before looking at this core, so an override cursor on an outer
// window covers everything inside it.
HCURSOR QvCCore::FindOverrideCursor() const {
  // The topmost ancestor's override cursor wins.
  if (QvCCore* parent = GetParentCore())
    if (HCURSOR c = parent->FindOverrideCursor()) return c;
  return overrideCursor;
}

// The search runs the opposite way to FindOverrideCursor: the nearest default wins. inheritCursor
// is not consulted here; OnSetCursor tests it for the window under the pointer only.
HCURSOR QvCCore::FindDefaultCursor() const {
  if (defaultCursor) return defaultCursor;
  QvCCore* parent = GetParentCore();
  return parent ? parent->FindDefaultCursor() : nullptr;
}

// The pointer position is split into signed words because screen coordinates are negative on a
// monitor left of or above the primary one.
MSG QvCCore::AsMsg(const fw::Message& m) {
  DWORD pos = GetMessagePos();
  return MSG{m.hwnd,
             m.msg,
             m.wParam,
             m.lParam,
             static_cast<DWORD>(GetMessageTime()),
             POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))}};
}

// Default handling offers WM_SETCURSOR to the parent windows first, with wParam still naming the
// window under the pointer. Without the comparison a parent would set its own cursor over a child
// and become the core that refreshCursor() serves.
bool QvCCore::OnSetCursorMessage(HWND window, const fw::Message& m) {
  return reinterpret_cast<HWND>(m.wParam) == window && OnSetCursor(AsMsg(m));
}

// The order is: an ancestor's override, this core's override, this core's default, then an
// ancestor's default if inheritCursor is set.
bool QvCCore::OnSetCursor(const MSG& message) {
  HCURSOR cursor = nullptr;
  QvCCore* parent = GetParentCore();
  if (parent) cursor = parent->FindOverrideCursor();
  if (!cursor) cursor = overrideCursor;
  if (!cursor) {
    cursor = defaultCursor;
    if (!cursor && inheritCursor && parent) cursor = parent->FindDefaultCursor();
  }
  // Recorded even when no cursor is found, so that a cursor stored later can still appear without
  // the pointer moving.
  g_cursorCore = this;
  g_cursorMessage = message;
  if (!cursor) return false;
  SetCursor(cursor);
  return true;
}

LRESULT QvCCore::SendKeyEvent(int kind, UINT key) {
  if (!widget) return 0;
  std::uint32_t mask = qvModifierMask();
  // The mask must be exactly Alt: Shift+Alt+F4 still reaches the widget, and so does the release
  // of F4.
  if (kind == kTsKeyPressed) {
    // Alt+F4 alone belongs to the system (it closes the window).
    if (mask == kTsAltMask && key == VK_F4) return 0;
    TsKeyPressedEventRec e(widget, mask, key);
    return widget->handleKeyEvent(&e);
  }
  if (kind == kTsKeyReleased) {
    TsKeyReleasedEventRec e(widget, mask, key);
    return widget->handleKeyEvent(&e);
  }
  if (kind == kTsCharacter) {
    TsCharEventRec e(widget, mask, static_cast<char16_t>(key));
    return widget->handleKeyEvent(&e);
  }
  return 0;
}

// Shift is left out here; OnHelp tests it separately.
bool QvCCore::IsHelpKeyFree() { return !held(VK_CONTROL) && !held(VK_MENU); }

HWND QvCCore::ChildFromPoint(HWND window, int x, int y) {
  POINT pt{x, y};
  return ChildWindowFromPointEx(window, pt, CWP_SKIPINVISIBLE);
}

LRESULT QvCCore::OnHelpHitTest(HWND window, LPARAM lParam) {
  HWND child = ChildFromPoint(window, static_cast<short>(LOWORD(lParam)),
                              static_cast<short>(HIWORD(lParam)));
  if (child && child != window) return SendMessageW(child, fw::kMsgHelpHitTest, 0, lParam);
  if (widget) widget->callHelpCallbacks(-1, -1, -1, 1);
  return 1;
}

// Answers 1 even when a modifier suppresses the callbacks, so the message counts as handled either
// way.
LRESULT QvCCore::OnHelp(int mode) {
  if (widget && !held(VK_SHIFT) && IsHelpKeyFree()) widget->callHelpCallbacks(-1, -1, -1, mode);
  return 1;
}

std::u16string QvCCore::GetToolTipText() const {
  return widget ? widget->toolTipText() : std::u16string();
}

// The caller must have checked TTF_IDISHWND, since idFrom is taken as a window handle. The buffer
// is emptied first, so a request refused further down leaves no text behind in it.
bool QvCCore::OnToolTipNeedText(HWND ownWindow, NMHDR* nm, LRESULT* result) {
  if (nm->code == TTN_NEEDTEXTW)
    reinterpret_cast<NMTTDISPINFOW*>(nm)->szText[0] = 0;
  else
    reinterpret_cast<NMTTDISPINFOA*>(nm)->szText[0] = 0;
  HWND tool = reinterpret_cast<HWND>(nm->idFrom);
  if (!tool || tool == ownWindow) return false;
  QvCCore* core = fromHandle(tool);
  if (!core) return false;
  std::u16string text = core->GetToolTipText();
  if (text.empty()) return false;
  QvCopyToolTipText(text, nm);
  *result = 0;
  return true;
}

void QvCopyToolTipText(const std::u16string& text, NMHDR* nm) {
  if (nm->code == TTN_NEEDTEXTW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(nm);
    // 79 characters and the NUL; a pair of surrogates is never cut in two.
    std::size_t n = std::min<std::size_t>(text.size(), 79);
    // With 80 units and a high surrogate at index 78, its partner at 79 would be lost, so n drops
    // to 78 and the NUL goes to index 78. A text of exactly 79 units is copied whole.
    if (n == 79 && text.size() > 79 && text[78] >= 0xD800 && text[78] <= 0xDBFF) n = 78;
    for (std::size_t i = 0; i < n; ++i) info->szText[i] = static_cast<wchar_t>(text[i]);
    info->szText[n] = 0;
    info->lpszText = info->szText;
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(nm);
    XcsCString wide(text);
    wide.GetString(info->szText, 80);
    info->lpszText = info->szText;
  }
}

// The creation structure keeps only a pointer, so the text lives in the member windowName_; a
// local string would be gone before the window is created. Without a widget the name already in CS
// stays.
void QvCCore::SetWindowName(CREATESTRUCTW& cs) {
  if (!widget) return;
  std::u16string name = widget->getWideName();
  windowName_.assign(name.begin(), name.end());
  cs.lpszName = windowName_.c_str();
}

UINT QvCCore::wheelScrollLines() {
  static UINT lines = [] {
    // The value 3 stands if the system call does not fill in n.
    UINT n = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &n, 0);
    return n;
  }();
  return lines;
}

// Capture is taken before the event is sent, so a release outside the window still arrives here. A
// second button pressed meanwhile finds g_captured set and does not capture again.
void QvCCore::OnButtonDown(HWND window, int button, WPARAM wParam, LPARAM lParam) {
  if (!widget) return;
  if (!g_captured) {
    SetCapture(window);
    g_captured = true;
  }
  POINT c, s;
  pointOf(window, lParam, &c, &s);
  TsButtonPressedEventRec e(widget, widget, c.x, c.y, s.x, s.y, qvMouseState(wParam),
                            static_cast<std::uint32_t>(button));
  widget->buttonEvent(&e);
}

void QvCCore::OnButtonUp(HWND window, int button, WPARAM wParam, LPARAM lParam) {
  if (widget) {
    POINT c, s;
    pointOf(window, lParam, &c, &s);
    TsButtonReleasedEventRec e(widget, widget, c.x, c.y, s.x, s.y, qvMouseState(wParam),
                               static_cast<std::uint32_t>(button));
    widget->buttonEvent(&e);
  }
  // Runs even without a widget, so the capture does not outlive the press. It comes after the
  // event, and touches only the shared flag, not the core's members.
  if (g_captured) {
    g_captured = false;
    ReleaseCapture();
  }
}

// The second press of a double click arrives as this message instead of a button-down, so it takes
// no capture.
void QvCCore::OnButtonDblClk(HWND window, int button, WPARAM wParam, LPARAM lParam) {
  if (!widget) return;
  POINT c, s;
  pointOf(window, lParam, &c, &s);
  TsButtonDblClkEventRec e(widget, widget, c.x, c.y, s.x, s.y, qvMouseState(wParam),
                           static_cast<std::uint32_t>(button));
  widget->buttonEvent(&e);
}

void QvCCore::OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!widget) return;
  POINT c, s;
  pointOf(window, lParam, &c, &s);
  // The last argument, the button, is 0 because a motion belongs to no single button; those held
  // down are in the state.
  TsMotionEventRec e(widget, widget, c.x, c.y, s.x, s.y, qvMouseState(wParam), 0);
  widget->motionEvent(&e);
}

// With Shift the wheel scrolls sideways one page per message, whatever the size of the delta.
// Otherwise it becomes a single key press without a release.
void QvCCore::OnMouseWheel(HWND window, WPARAM wParam) {
  int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) {
    SendMessageW(window, WM_HSCROLL, delta >= 0 ? SB_PAGELEFT : SB_PAGERIGHT, 0);
    SendMessageW(window, WM_HSCROLL, SB_ENDSCROLL, 0);
    return;
  }
  // The line count only chooses between page and arrow keys; it does not repeat the key. A delta
  // of -120 with 3 lines sends one VK_DOWN.
  bool pages = wheelScrollLines() == WHEEL_PAGESCROLL;
  UINT key = delta < 0 ? (pages ? VK_NEXT : VK_DOWN) : (pages ? VK_PRIOR : VK_UP);
  SendKeyEvent(kTsKeyPressed, key);
}

// ---- Colours ----
TsPixel QvSysColorPixel(int index) { return TsColorTable::instance().systemColorPixel(index); }
void QvSelectSharedPalette(HDC dc) { TsColorTable::instance().selectForDrawing(dc); }

// ---- QvCWnd ----
const fw::MessageMap* QvCWnd::staticMap() {
  // Keys pressed with Alt arrive as WM_SYSKEYDOWN and WM_SYSKEYUP, so these share the ordinary key
  // handlers; otherwise the widget would miss them.
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCWnd::onCreate>(WM_CREATE),
      fw::onMessage<&QvCWnd::onSetFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCWnd::onKillFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCWnd::onChar>(WM_CHAR),
      fw::onMessage<&QvCWnd::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCWnd::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCWnd::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCWnd::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCWnd::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCWnd::onHelp>(WM_HELP),
      fw::onMessage<&QvCWnd::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onNotify<&QvCWnd::onToolTip>(TTN_NEEDTEXTW),
      fw::onNotify<&QvCWnd::onToolTip>(TTN_NEEDTEXTA),
      fw::onMessage<&QvCWnd::onEraseBackground>(WM_ERASEBKGND),
      fw::onMessage<&QvCWnd::onSizeParent>(fw::kMsgSizeParent),
  };
  static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
  return &map;
}

bool QvCWnd::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::Window::preCreateWindow(cs);
}

LRESULT QvCWnd::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Window::windowProc(m);
}

bool QvCWnd::onCreate(fw::Message&) {
  enableToolTips(true);
  return false;  // the framework's own creation steps follow
}

// The default handling runs before the widget is told, unlike in the key handlers, so it is
// finished when the widget reacts.
bool QvCWnd::onSetFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(8);
  return true;
}

bool QvCWnd::onKillFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(9);
  return true;
}

// The widget's answer is dropped and the default handling always follows. That is how Alt+F4,
// which SendKeyEvent holds back, still closes the window.
bool QvCWnd::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCWnd::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCWnd::onChar(fw::Message& m) {
  // Character 9 is Tab; the widget gets it only as a key press, through onKeyDown.
  if (m.wParam != 9) SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCWnd::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCWnd::onHelp(fw::Message& m) {
  m.result = OnHelp(helpMode());
  return true;
}

bool QvCWnd::onHelpHitTest(fw::Message& m) {
  m.result = OnHelpHitTest(fw::Window::handle(), m.lParam);
  return true;
}

bool QvCWnd::onToolTip(fw::Message& m) {
  auto* nm = reinterpret_cast<NMHDR*>(m.lParam);
  UINT flags = nm->code == TTN_NEEDTEXTW ? reinterpret_cast<NMTTDISPINFOW*>(nm)->uFlags
                                         : reinterpret_cast<NMTTDISPINFOA*>(nm)->uFlags;
  // Without this flag idFrom is a plain tool number, not a window, and OnToolTipNeedText must not
  // see it.
  if (!(flags & TTF_IDISHWND)) return false;
  return OnToolTipNeedText(fw::Window::handle(), nm, &m.result);
}

bool QvCWnd::onEraseBackground(fw::Message& m) {
  HDC dc = reinterpret_cast<HDC>(m.wParam);
  QvSelectSharedPalette(dc);
  RECT r;
  GetClientRect(fw::Window::handle(), &r);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(QvSysColorPixel(COLOR_BTNFACE)));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // A nonzero result tells Windows that the background is erased.
  m.result = 1;
  return true;
}

bool QvCWnd::onSizeParent(fw::Message& m) {
  auto* params = reinterpret_cast<fw::SizeParentParams*>(m.lParam);
  RECT r;
  GetWindowRect(fw::Window::handle(), &r);
  // A hidden bar-like child takes no room.
  const bool shown = (GetWindowLongPtrW(fw::Window::handle(), GWL_STYLE) & WS_VISIBLE) != 0;
  // Takes the window's height off the top of the room left for the others: a window 28 pixels high
  // moves top from 0 to 28. The window itself is not moved.
  if (params && shown) params->rect.top += r.bottom - r.top;
  m.result = 0;
  return true;
}

QvCWnd* qvCreateWidgetWindow(TsWidgetRec* widget, HWND parent, const std::u16string& name,
                             DWORD style, const RECT& rect, UINT id) {
  // The class is registered once, at the first call. Without CS_DBLCLKS its windows would get no
  // double-click messages.
  static const wchar_t* className =
      fw::Window::registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  auto* window = new QvCWnd(widget);
  std::wstring wide(name.begin(), name.end());
  if (!window->createEx(0, className, wide.c_str(), style, rect, parent, id)) {
    delete window;
    return nullptr;
  }
  // From here the window owns itself: postNcDestroy() deletes it, so the caller must not.
  return window;
}
