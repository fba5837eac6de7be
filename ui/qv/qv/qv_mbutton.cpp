// The menu button's window and the toolkit's menu windows with it.
#include "qv_mbutton.h"

#include "qv_frame.h"
#include "qv_mbuttongeom.h"
#include "qv_menubar.h"
#include "qv_theme.h"
#include "ts_classes_buttons.h"
#include "ts_menu.h"

namespace {
// Implements an owner-drawn push button that drops a popup menu, and the menu window operations
// through which the toolkit creates and drives it. Input handlers change the pressed and hot flags
// and ask for a repaint; draw turns the flags and the widget's margins into the picture. A press
// ends in TrackMenu, which blocks until the menu closes, and the chosen command comes back through
// onCommand to the widget. Windows cross the toolkit's interface as void pointers made from a
// QvCCore pointer, so they must be converted through that base in both directions.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }

// Gives null for a null widget or one of another class, so callers test the result before they use
// the menu or margins.
TsMenuButtonWidgetRec* buttonOf(TsWidgetRec* w) { return dynamic_cast<TsMenuButtonWidgetRec*>(w); }

// The push-button states of the "BUTTON" theme class.
enum { kPushButtonPart = 1, kNormal = 1, kHot = 2, kPressed = 3, kDisabled = 4, kDefaulted = 5 };

// Draws a one-pixel frame in two colours. LineTo leaves out its end point, so in a 10 by 8
// rectangle at the origin the first pen colours the left column and the top row up to x = 8. The
// second takes the right column and the whole bottom row, including the corner (0, 7); that is why
// its last target is one pixel beyond the left edge.
void frameRect(HDC dc, RECT r, COLORREF topLeft, COLORREF bottomRight) {
  HPEN a = CreatePen(PS_SOLID, 1, topLeft), b = CreatePen(PS_SOLID, 1, bottomRight);
  HGDIOBJ old = SelectObject(dc, a);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, b);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left - 1, r.bottom - 1);
  // The old pen goes back first, because a GDI object must not be deleted while it is selected.
  SelectObject(dc, old);
  DeleteObject(a);
  DeleteObject(b);
}
}  // namespace

const fw::MessageMap* QvCMenuButton::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCMenuButton::onLButtonDown>(WM_LBUTTONDOWN),
      fw::onMessage<&QvCMenuButton::onLButtonDown>(WM_LBUTTONDBLCLK),
      fw::onMessage<&QvCMenuButton::onLButtonUp>(WM_LBUTTONUP),
      fw::onMessage<&QvCMenuButton::onMouseMove>(WM_MOUSEMOVE),
      fw::onMessage<&QvCMenuButton::onMouseLeave>(WM_MOUSELEAVE),
      fw::onMessage<&QvCMenuButton::onChar>(WM_CHAR),
      fw::onMessage<&QvCMenuButton::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCMenuButton::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCMenuButton::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCMenuButton::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCMenuButton::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCMenuButton::onFocus>(WM_KILLFOCUS),
      fw::onReflectMessage<&QvCMenuButton::onDrawItem>(WM_DRAWITEM),
      fw::onCommandRange<&QvCMenuButton::onCommand>(0x8000, 0xAFFF),
      fw::onMessage<&QvCMenuButton::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCMenuButton::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::Button::staticMap, entries};
  return &map;
}

LRESULT QvCMenuButton::windowProc(fw::Message& m) {
  // The hold is a scope object, so it covers the whole dispatch, including the nested menu loop
  // that TrackMenu runs inside a button press.
  TsDestroyHold hold;
  return fw::Button::windowProc(m);
}

QvCMenuButton* QvCMenuButton::Create(TsWidgetRec* widget, HWND parent, DWORD style, const RECT& r) {
  auto* b = new QvCMenuButton(widget);
  // Set before the window exists, so the first paint has the right values. A widget of another
  // class keeps the header's defaults: margins of 6 and 4, left to right.
  if (auto* w = buttonOf(widget)) {
    b->rightToLeft_ = w->rightToLeft != 0;
    b->marginLeft_ = static_cast<int>(w->marginLeft);
    b->marginTop_ = static_cast<int>(w->marginTop);
    b->marginRight_ = static_cast<int>(w->marginRight);
    b->marginBottom_ = static_cast<int>(w->marginBottom);
  }
  // If creation fails, the object still belongs to this function and is deleted here. After
  // success postNcDestroy deletes it, so callers must not.
  if (!b->createEx(0, WC_BUTTONW, L"", style, r, parent, 0)) {
    delete b;
    return nullptr;
  }
  b->enableToolTips(true);
  return b;
}

// RDW_UPDATENOW paints before the call returns. TrackMenu relies on this to show the pressed look
// before it blocks in the menu loop.
void QvCMenuButton::redrawNow() {
  if (HWND h = fw::Window::handle())
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void QvCMenuButton::SetDefaultLook(bool on) {
  defaultLook_ = on;
  redrawNow();
}

// Blocks until the menu has closed, so the button looks pressed for just that time. Both
// onLButtonDown and the toolkit's trackMenuButton come here, hence it sets the flag and the focus
// itself.
void QvCMenuButton::TrackMenu() {
  HWND self = fw::Window::handle();
  pressed_ = true;
  SetFocus(self);
  redrawNow();
  auto* w = buttonOf(widget);
  if (auto menu = static_cast<HMENU>(w ? w->popupMenuHandle() : nullptr)) {
    RECT c;
    GetClientRect(self, &c);
    // The menu hangs from the bottom edge with its right side on the button's right side, or left
    // on left for right-to-left widgets. For an 80 by 24 client area the anchor is (80, 24) or (0,
    // 24) before the conversion to screen coordinates.
    POINT anchor{rightToLeft_ ? c.left : c.right, c.bottom};
    ClientToScreen(self, &anchor);
    // TrackPopupMenu needs its owner in the foreground, or a click outside may not close the menu.
    // The empty message posted afterwards is the matching step that makes the menu's end take
    // effect promptly.
    SetForegroundWindow(self);
    TrackPopupMenu(menu, (rightToLeft_ ? TPM_LEFTALIGN : TPM_RIGHTALIGN) | TPM_TOPALIGN, anchor.x,
                   anchor.y, 0, self, nullptr);
    PostMessageW(self, WM_NULL, 0, 0);
  }
  // The window may have been destroyed while the menu was open; the members are then left alone.
  if (!IsWindow(self)) return;
  pressed_ = false;
  redrawNow();
}

// Default handling is skipped, so the native button does not start its own capture and click
// logic. TrackMenu returns after the menu has closed, with the pressed look already cleared.
bool QvCMenuButton::onLButtonDown(fw::Message& m) {
  pressed_ = true;
  SetFocus(fw::Window::handle());
  redrawNow();
  TrackMenu();
  m.result = 0;
  return true;
}

bool QvCMenuButton::onLButtonUp(fw::Message& m) {
  pressed_ = false;
  redrawNow();
  m.result = 0;
  return true;
}

bool QvCMenuButton::onMouseMove(fw::Message& m) {
  HWND h = fw::Window::handle();
  // The button type is a value in the low style bits, not a flag, so it is masked and compared
  // whole. A leave request works once, so it is made on the first move after entry. The hot look
  // is set only when the request succeeds, since otherwise no leave message would come to clear
  // it.
  if ((GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW && !hot_) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
    if (TrackMouseEvent(&t)) {
      hot_ = true;
      InvalidateRect(h, nullptr, TRUE);
    }
  }
  m.result = callDefault(m);
  return true;
}

bool QvCMenuButton::onMouseLeave(fw::Message& m) {
  if (!hot_) {
    m.result = callDefault(m);
    return true;
  }
  hot_ = false;
  InvalidateRect(fw::Window::handle(), nullptr, TRUE);
  m.result = 0;
  return true;
}

bool QvCMenuButton::onChar(fw::Message& m) {
  // Enter and Space press the button, which opens the menu; the widget
  // sees no character event.
  HWND h = fw::Window::handle();
  if (m.wParam == 13 || m.wParam == 32) {
    // Sent rather than posted, so this call returns when the menu has closed. The window may be
    // gone by then, hence the test before the release and the one before default handling.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    if (IsWindow(h)) SendMessageW(h, WM_LBUTTONUP, 0, 0);
  }
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCMenuButton::onKeyDown(fw::Message& m) {
  // The widget gets the key first. Its callbacks may destroy the window, so default handling runs
  // only while there is still a handle.
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCMenuButton::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCMenuButton::onFocus(fw::Message& m) {
  // Default handling comes first, so the native button has updated its focus state when the widget
  // is told: 8 for focus gained, 9 for focus lost.
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCMenuButton::onCommand(fw::Message& m) {
  const UINT id = LOWORD(m.wParam);
  m.result = 0;
  if (id == kQvCommandAbout) {
    if (qvFrameHooks().showLogoCentered) qvFrameHooks().showLogoCentered();
  } else if (auto* w = buttonOf(widget)) {
    // Menu ids start at 0x8000 and the callback takes the offset, so id 0x8003 calls it with 3.
    // The About command is tested first and does not reach the widget.
    w->callPopupCallback(static_cast<std::int32_t>(id) - 0x8000);
  }
  return true;
}

bool QvCMenuButton::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCMenuButton::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

bool QvCMenuButton::onDrawItem(fw::Message& m) {
  if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam)) draw(*d);
  m.result = TRUE;
  return true;
}

// Paints in layers: background, text and border either from the theme or by hand, then the
// triangle and the focus dots on top in both cases.
void QvCMenuButton::draw(const DRAWITEMSTRUCT& d) {
  HDC dc = d.hDC;
  RECT client = d.rcItem;
  const int width = client.right - client.left, height = client.bottom - client.top;
  TEXTMETRICW tm{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(d.hwndItem, WM_GETFONT, 0, 0));
  // The font is selected before the metrics are read, because GetTextMetricsW describes the font
  // currently in the device context and the layout depends on it.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  GetTextMetricsW(dc, &tm);
  QvMenuButtonLayout l =
      qvMenuButtonLayout(width, height, tm.tmHeight, tm.tmInternalLeading, tm.tmDescent,
                         marginLeft_, marginTop_, marginRight_, marginBottom_, rightToLeft_);
  RECT text{l.text.left, l.text.top, l.text.right, l.text.bottom};
  wchar_t buffer[512] = {};
  GetWindowTextW(d.hwndItem, buffer, 511);
  const bool disabled = !IsWindowEnabled(d.hwndItem);
  const bool focused = (d.itemState & ODS_FOCUS) != 0;
  bool themed = false;
  if (QvTheme::IsAppThemed()) {
    if (HTHEME theme = QvTheme::OpenThemeData(d.hwndItem, L"BUTTON")) {
      // The first true test wins: disabled hides the other looks, and pressed beats hot. A hot
      // button that also has the focus gets state 2, not 5.
      int state = disabled                  ? kDisabled
                  : pressed_                ? kPressed
                  : hot_                    ? kHot
                  : defaultLook_ || focused ? kDefaulted
                                            : kNormal;
      // If the theme call fails, themed stays false and the plain drawing below takes over.
      themed = SUCCEEDED(
          QvTheme::DrawThemeBackground(theme, dc, kPushButtonPart, state, &client, nullptr));
      if (themed)
        QvTheme::DrawThemeText(theme, dc, kPushButtonPart, state, buffer, -1,
                               DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &text);
      QvTheme::CloseThemeData(theme);
    }
  }
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT), black = RGB(0, 0, 0);
  SetBkMode(dc, TRANSPARENT);
  if (!themed) {
    HBRUSH faceBrush = CreateSolidBrush(face);
    FillRect(dc, &client, faceBrush);
    DeleteObject(faceBrush);
    if (disabled) {
      // Embossed: the highlight one pixel lower and to the right, then grey.
      RECT lower = text;
      OffsetRect(&lower, 1, 1);
      SetTextColor(dc, light);
      DrawTextW(dc, buffer, -1, &lower, DT_CENTER);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextW(dc, buffer, -1, &text, DT_CENTER);
    RECT r = client;
    // Each InflateRect by -1 moves the next frame one pixel inward. The default or focused look
    // puts a black ring outside the 3-D border, so it has three rings where the others have two.
    if (pressed_) {
      frameRect(dc, r, black, black);
      InflateRect(&r, -1, -1);
      frameRect(dc, r, shadow, shadow);
    } else if (defaultLook_ || focused) {
      frameRect(dc, r, black, black);
      InflateRect(&r, -1, -1);
      frameRect(dc, r, light, black);
      InflateRect(&r, -1, -1);
      frameRect(dc, r, face, shadow);
    } else {
      frameRect(dc, r, light, black);
      InflateRect(&r, -1, -1);
      frameRect(dc, r, face, shadow);
    }
  }
  // The triangle.
  const COLORREF arrow = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // Polygon outlines with the pen and fills with the brush, so both take the same colour to give a
  // solid triangle.
  HPEN pen = CreatePen(PS_SOLID, 1, arrow);
  HBRUSH brush = CreateSolidBrush(arrow);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  POINT corners[3];
  for (int i = 0; i < 3; ++i) corners[i] = {l.triangle[i].x, l.triangle[i].y};
  Polygon(dc, corners, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  if (focused) {
    // A dotted frame 4 pixels inside, every second pixel.
    RECT f = client;
    InflateRect(&f, -4, -4);
    // One counter runs clockwise through all four sides, so the spacing continues round the
    // corners. In a 61 by 20 client area the top side takes counts 0 to 52, and the right side
    // starts at 53, which is odd and draws nothing.
    int n = 0;
    for (int x = f.left; x < f.right; ++x)
      if (n++ % 2 == 0) SetPixel(dc, x, f.top, black);
    for (int y = f.top; y < f.bottom; ++y)
      if (n++ % 2 == 0) SetPixel(dc, f.right - 1, y, black);
    for (int x = f.right - 1; x >= f.left; --x)
      if (n++ % 2 == 0) SetPixel(dc, x, f.bottom - 1, black);
    for (int y = f.bottom - 1; y >= f.top; --y)
      if (n++ % 2 == 0) SetPixel(dc, f.left, y, black);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// ---- The toolkit's menu windows with the menu buttons ----
namespace {
// Passes plain menu operations on to the platform's object and makes the button and bar windows
// itself.
class QvMenuWindows : public TsMenuWindows {
 public:
  TsMenuWindows& native = tsPlatformMenuWindows();
  void* createMenu(bool popup) override { return native.createMenu(popup); }
  bool append(void* menu, const TsMenuEntry& e, void* sub) override {
    return native.append(menu, e, sub);
  }
  bool checkRadio(void* menu, std::uint32_t f, std::uint32_t l, std::uint32_t c) override {
    return native.checkRadio(menu, f, l, c);
  }
  void checkItem(void* menu, std::uint32_t id) override { native.checkItem(menu, id); }
  void destroyMenu(void* menu) override { native.destroyMenu(menu); }
  void* createMenuButton(TsWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
                         int width, int height) override {
    RECT r{x, y, x + width, y + height};
    QvCMenuButton* b = QvCMenuButton::Create(widget, hwndOf(parent), style, r);
    // The button has two base classes at different addresses. The cast to QvCCore must come before
    // the one to void*, because coreOf converts back to exactly that type.
    return b ? static_cast<void*>(static_cast<QvCCore*>(b)) : nullptr;
  }
  void setMenuButtonDefault(void* window, bool on) override {
    // The cast gives null for a null window or one of another class, and the call then does
    // nothing.
    if (auto* b = dynamic_cast<QvCMenuButton*>(coreOf(window))) b->SetDefaultLook(on);
  }
  void trackMenuButton(void* window) override {
    if (auto* b = dynamic_cast<QvCMenuButton*>(coreOf(window))) b->TrackMenu();
  }
  void* createBar(TsWidgetRec* widget, void* parent, void* menu) override {
    fw::Window* p = parent ? coreOf(parent)->nativeWindow() : nullptr;
    if (!p) return nullptr;
    auto* bar = new QvCMenuBar(widget);
    if (!bar->CreateFromMenu(p, static_cast<HMENU>(menu), false)) {
      // A bar that already has a window is torn down through that window; one without is deleted
      // directly.
      if (bar->handle()) {
        bar->destroyWindow();
      } else {
        delete bar;
      }
      return nullptr;
    }
    return static_cast<void*>(static_cast<QvCCore*>(bar));
  }
  void setBarMenu(void* bar, void* menu) override {
    if (auto* b = menuBarOf(bar)) b->SetMenu(static_cast<HMENU>(menu));
  }
  bool openByMnemonic(void* bar, char16_t key) override {
    auto* b = menuBarOf(bar);
    return b && b->OpenMenuByMnemonic(static_cast<wchar_t>(key));
  }
  void moveBar(void* bar, int x, int y) override {
    if (auto* b = menuBarOf(bar)) b->SetBarPosition(x, y);
  }

 private:
  static QvCMenuBar* menuBarOf(void* window) {
    return window ? dynamic_cast<QvCMenuBar*>(coreOf(window)) : nullptr;
  }
};
}  // namespace

void qvInstallMenuWindows() {
  // Static storage keeps the object at one address until the program ends, and a second call
  // installs the same one again.
  static QvMenuWindows windows;
  TsMenuWindows::install(&windows);
}
