// The control windows of the form's widgets and the TsControlWindows that
// makes and drives them.
#include "qv_controls.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "fw_gdi.h"
#include "qv_animate.h"
#include "qv_combobox.h"
#include "qv_buttonlayout.h"
#include "qv_ctlhandlers.h"
#include "qv_theme.h"
#include "ts_classes_buttons.h"
#include "ts_classes_lists.h"
#include "ts_controls.h"
#include "ts_linktext.h"

namespace {
// Makes the toolkit's controls as Windows controls and drives them in both directions. The toolkit
// calls the one QvControlWindows object, which creates a window object and returns it as a void
// pointer that later calls pass back. The other way, the window classes turn messages into calls
// on their widget, such as activate, buttonClicked, selectionChanged and focusChanged, and into
// key events. The void pointer holds the address of the QvCCore base, which can differ from that
// of the whole object, so creators cast to QvCCore before they return it and coreOf casts straight
// back.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
// Copies unit by unit. wchar_t has 16 bits on Windows, so surrogate pairs come through unchanged.
std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
// A combo box's list answers the list operations through its own messages.
QvCComboBox* comboOf(void* window) {
  return window ? dynamic_cast<QvCComboBox*>(coreOf(window)) : nullptr;
}
// List boxes and combo boxes number the same requests differently, so the message is chosen by the
// window's class: a count is LB_GETCOUNT for one and CB_GETCOUNT for the other. A null window gets
// the list box message.
UINT listMsg(void* window, UINT listBoxMessage, UINT comboBoxMessage) {
  return comboOf(window) ? comboBoxMessage : listBoxMessage;
}
}  // namespace

// ---- QvCButton ----
namespace {
// The theme's check box part and states.
enum {
  kCheckBoxPart = 3,
  kUncheckedNormal = 1,
  kUncheckedHot = 2,
  kUncheckedDisabled = 4,
  kCheckedNormal = 5,
  kCheckedHot = 6,
  kCheckedDisabled = 8,
  // The text of a usable box takes these two states whether the box is checked or not, so checking
  // it does not change the look of its text.
  kTextNormal = 5,
  kTextHot = 6,
};
}  // namespace

const fw::MessageMap* QvCButton::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectCommand<&QvCButton::onClicked>(BN_CLICKED),
      fw::onReflectCommand<&QvCButton::onDoubleClicked>(BN_DOUBLECLICKED),
      fw::onReflectMessage<&QvCButton::onDrawItem>(WM_DRAWITEM),
      fw::onMessage<&QvCButton::onGetCheck>(BM_GETCHECK),
      fw::onMessage<&QvCButton::onEraseBackground>(WM_ERASEBKGND),
      fw::onMessage<&QvCButton::onMouseMove>(WM_MOUSEMOVE),
      fw::onMessage<&QvCButton::onMouseLeave>(WM_MOUSELEAVE),
      fw::onMessage<&QvCButton::onChar>(WM_CHAR),
      fw::onMessage<&QvCButton::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCButton::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCButton::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCButton::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCButton::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCButton::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCButton::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCButton::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::Button::staticMap, entries};
  return &map;
}

LRESULT QvCButton::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Button::windowProc(m);
}

bool QvCButton::isPushStyle() const {
  // The button type is a number in the low four bits, not a set of flags, so it is masked out and
  // compared as a whole. BS_OWNERDRAW, for example, is 11 and shares bits with BS_DEFPUSHBUTTON,
  // which is 1.
  UINT kind = fw::Button::style() & 0xF;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

bool QvCButton::isOwnerDrawn() const { return (fw::Button::style() & 0xF) == BS_OWNERDRAW; }

void QvCButton::activate() {
  if (auto* button = dynamic_cast<TsPushButtonWidgetRec*>(widget)) button->activate();
}

void QvCButton::SetReadOnly(bool flag) {
  readOnly_ = flag;
  if (fw::Window::handle()) qvInvalidateShown(fw::Window::handle());
}

// The state goes to the control and is also kept in checked_, since an owner-drawn button keeps no
// check state of its own; DrawItem and onGetCheck read checked_ instead. Any state but 0 counts as
// checked there, the indeterminate 2 included. Without a window nothing is stored.
void QvCButton::SetCheck(int state) {
  if (!fw::Window::handle()) return;
  sendMessage(BM_SETCHECK, static_cast<WPARAM>(state), 0);
  checked_ = state != 0;
  if (isOwnerDrawn()) qvInvalidateShown(fw::Window::handle());
}

void QvCButton::toggleDrawnBox() {
  // buttonClicked can end the widget and with it this window, so the reference is taken first and
  // asked before the window is touched again.
  TsObjectRef self(widget);
  if (!readOnly_) {
    // Flipped before the widget is told, so that a check state read during the call is already the
    // new one. A read-only box skips both steps and is only redrawn.
    checked_ = !checked_;
    if (auto* box = dynamic_cast<TsCheckBoxWidgetRec*>(widget)) box->buttonClicked(checked_ ? 1 : 2);
  }
  if (self.record() && fw::Window::handle()) fw::Window::invalidate(true);
}

bool QvCButton::onClicked(fw::Message& m) {
  m.result = 0;
  switch (fw::Button::style() & 0xF) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      activate();
      break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON: {
      LRESULT state = sendMessage(BM_GETCHECK, 0, 0);
      // The widget's codes differ from the control's: BST_CHECKED (1) becomes 1, BST_INDETERMINATE
      // (2) becomes 0 and BST_UNCHECKED (0) becomes 2.
      int code = state == BST_CHECKED ? 1 : state == BST_INDETERMINATE ? 0 : 2;
      if (auto* box = dynamic_cast<TsCheckBoxWidgetRec*>(widget)) box->buttonClicked(code);
      break;
    }
    case BS_OWNERDRAW:
      toggleDrawnBox();
      break;
    default:
      break;
  }
  return true;
}

// A double click on the drawn box is a second click.
bool QvCButton::onDoubleClicked(fw::Message& m) {
  m.result = 0;
  if (isOwnerDrawn()) toggleDrawnBox();
  return true;
}

bool QvCButton::onGetCheck(fw::Message& m) {
  m.result = isOwnerDrawn() ? (checked_ ? 1 : 0) : callDefault(m);
  return true;
}

bool QvCButton::onEraseBackground(fw::Message& m) {
  // Erasing also wipes out a focus rectangle on the screen. If the flag stayed set, the next
  // DrawItem would take the rectangle for present and leave it out.
  focusDrawn_ = false;
  m.result = callDefault(m);
  return true;
}

bool QvCButton::onMouseMove(fw::Message& m) {
  // One TrackMouseEvent call brings one WM_MOUSELEAVE, so hot_ limits it to a single request per
  // visit of the mouse. hot_ is set only when the request succeeds, as otherwise no message would
  // come to clear it.
  if (isOwnerDrawn() && !hot_) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, fw::Window::handle(), 0};
    if (TrackMouseEvent(&t)) {
      hot_ = true;
      fw::Window::invalidate(true);
    }
  }
  m.result = callDefault(m);
  return true;
}

bool QvCButton::onMouseLeave(fw::Message& m) {
  if (hot_) {
    hot_ = false;
    fw::Window::invalidate(true);
    m.result = 0;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCButton::onDrawItem(fw::Message& m) {
  if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam)) DrawItem(*d);
  m.result = TRUE;
  return true;
}

// The box and its text, themed when the application is, else classic;
// the focus rectangle is drawn and taken away by XOR.
void QvCButton::DrawItem(const DRAWITEMSTRUCT& d) {
  HDC dc = d.hDC;
  const RECT& r = d.rcItem;
  wchar_t buffer[512] = {};
  // The limit of 511 includes the terminator, so a longer text is cut to 510 characters.
  int length = GetWindowTextW(d.hwndItem, buffer, 511);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(d.hwndItem, WM_GETFONT, 0, 0));
  // The control's font has to be selected before the text is measured, because the extent decides
  // where the layout puts the box, the text and the focus rectangle.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32W(dc, buffer, length, &extent);
  const bool leftText = (GetWindowLongPtrW(d.hwndItem, GWL_STYLE) & BS_LEFTTEXT) != 0;
  QvCheckBoxLayout l = qvCheckBoxLayout({r.left, r.top, r.right, r.bottom}, extent.cx, extent.cy,
                                        leftText, GetSystemMetrics(SM_CXBORDER));
  RECT box{l.box.left, l.box.top, l.box.right, l.box.bottom};
  RECT text{l.text.left, l.text.top, l.text.right, l.text.bottom};
  const bool enabled = IsWindowEnabled(d.hwndItem) != FALSE;
  const bool inactive = !enabled || readOnly_;
  // Read-only and disabled look alike in the box but not in the text: a read-only box keeps the
  // normal text colour, and only a disabled one that is not read-only is greyed.
  SetTextColor(dc, GetSysColor(enabled || readOnly_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  // Set only once the theme has really drawn the box. If the theme cannot be opened or its drawing
  // fails, the classic branch below draws both box and text.
  bool themed = false;
  if (QvTheme::IsAppThemed()) {
    if (HTHEME theme = QvTheme::OpenThemeData(d.hwndItem, L"BUTTON")) {
      // Inactive goes before hot: with the mouse over it, a checked box gets state 8 when
      // read-only and state 6 when usable.
      int state = inactive ? (checked_ ? kCheckedDisabled : kUncheckedDisabled)
                  : hot_   ? (checked_ ? kCheckedHot : kUncheckedHot)
                           : (checked_ ? kCheckedNormal : kUncheckedNormal);
      themed = SUCCEEDED(
          QvTheme::DrawThemeBackground(theme, dc, kCheckBoxPart, state, &box, nullptr));
      if (themed) {
        int textState = enabled || readOnly_ ? (hot_ ? kTextHot : kTextNormal) : state;
        QvTheme::DrawThemeText(theme, dc, kCheckBoxPart, textState, buffer, length,
                               DT_VCENTER | DT_SINGLELINE, 0, &text);
      }
      QvTheme::CloseThemeData(theme);
    }
  }
  if (!themed) {
    UINT state = DFCS_BUTTONCHECK | (checked_ ? DFCS_CHECKED : 0) | (inactive ? DFCS_INACTIVE : 0);
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    DrawTextW(dc, buffer, length, &text, DT_VCENTER | DT_SINGLELINE);
  }
  RECT focus{l.focus.left, l.focus.top, l.focus.right, l.focus.bottom};
  const bool hasFocus = (d.itemState & ODS_FOCUS) != 0;
  // Drawing the rectangle a second time in the same place removes it, so it is drawn only when the
  // wanted state differs from the one on the screen. When focus leaves, hasFocus is false and
  // focusDrawn_ true, and this call takes the rectangle away.
  if (hasFocus != focusDrawn_) {
    DrawFocusRect(dc, &focus);
    focusDrawn_ = hasFocus;
  }
  if (oldFont) SelectObject(dc, oldFont);
}

bool QvCButton::onChar(fw::Message& m) {
  // 13 is the character Enter produces. With no modifier key down it presses a push button and is
  // not reported as a character; on a check box, or with a modifier, it goes to the toolkit like
  // other characters.
  if (m.wParam == 13 && isPushStyle() && qvModifierMask() == 0)
    activate();
  else
    SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  // Activating the button or reporting the key can run code that closes the window, so the handle
  // is checked again before the default handling. The key handlers below do the same.
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCButton::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCButton::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCButton::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  // The repaint lets DrawItem bring the focus rectangle into line with the new focus. The widget's
  // reaction may have closed the window, hence the check.
  if (fw::Window::handle()) fw::Window::invalidate(true);
  return true;
}

bool QvCButton::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCButton::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

// ---- QvCBitmapButton ----
namespace {
enum { kPushPart = 1, kPushNormal = 1, kPushHot = 2, kPushPressed = 3, kPushDisabled = 4,
       kPushDefaulted = 5 };
}  // namespace

const fw::MessageMap* QvCBitmapButton::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectCommand<&QvCBitmapButton::onClicked>(BN_CLICKED),
      fw::onReflectMessage<&QvCBitmapButton::onDrawItem>(WM_DRAWITEM),
      fw::onMessage<&QvCBitmapButton::onMouseMove>(WM_MOUSEMOVE),
      fw::onMessage<&QvCBitmapButton::onMouseLeave>(WM_MOUSELEAVE),
      fw::onMessage<&QvCBitmapButton::onChar>(WM_CHAR),
      fw::onMessage<&QvCBitmapButton::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCBitmapButton::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCBitmapButton::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCBitmapButton::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCBitmapButton::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCBitmapButton::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCBitmapButton::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCBitmapButton::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::Button::staticMap, entries};
  return &map;
}

LRESULT QvCBitmapButton::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Button::windowProc(m);
}

// Themed, the button draws itself on the theme's background.
bool QvCBitmapButton::preCreateWindow(CREATESTRUCTW& cs) {
  // The style has to be in place before the window is made. BS_OWNERDRAW is 11, so setting its
  // bits over type 0 or 1 gives 11 both times, and either kind of push button becomes owner-drawn.
  if (QvTheme::IsAppThemed()) cs.style |= BS_OWNERDRAW;
  return fw::Button::preCreateWindow(cs);
}

void QvCBitmapButton::activate() {
  if (auto* button = dynamic_cast<TsDrawnButtonWidgetRec*>(widget)) button->activate();
}

bool QvCBitmapButton::onClicked(fw::Message& m) {
  m.result = 0;
  activate();
  return true;
}

bool QvCBitmapButton::onChar(fw::Message& m) {
  // Unlike in QvCButton, Enter activates this button whatever modifier keys are down.
  if (m.wParam == 13)
    activate();
  else
    SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCBitmapButton::onMouseMove(fw::Message& m) {
  if (isOwnerDrawn() && !hot_) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, fw::Window::handle(), 0};
    if (TrackMouseEvent(&t)) {
      hot_ = true;
      fw::Window::invalidate(true);
    }
  }
  m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onMouseLeave(fw::Message& m) {
  if (hot_) {
    hot_ = false;
    fw::Window::invalidate(true);
    m.result = 0;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCBitmapButton::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

bool QvCBitmapButton::onDrawItem(fw::Message& m) {
  if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam)) DrawItem(*d);
  m.result = TRUE;
  return true;
}

// The theme's push-button background, then the bitmap centred (one pixel
// further right and down while pressed).
void QvCBitmapButton::DrawItem(const DRAWITEMSTRUCT& d) {
  const RECT& r = d.rcItem;
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  const bool disabled = (d.itemState & ODS_DISABLED) != 0;
  // With the mouse over the button only pressed and hot are told apart. Otherwise disabled goes
  // before focus, and a focused button gets the look of a default one.
  int state = hot_ ? (selected ? kPushPressed : kPushHot)
              : disabled                   ? kPushDisabled
              : (d.itemState & ODS_FOCUS)  ? kPushDefaulted
                                           : kPushNormal;
  if (HTHEME theme = QvTheme::OpenThemeData(d.hwndItem, L"BUTTON")) {
    QvTheme::DrawThemeBackground(theme, d.hDC, kPushPart, state, &r, nullptr);
    QvTheme::CloseThemeData(theme);
  }
  auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(d.hwndItem, BM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  // Without a bitmap the button is left as its bare background.
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Comparing the halves first keeps a bitmap wider than the button from starting at a negative
  // offset. For a width of 25 and a bitmap of 16 the offset is 13 - 8 = 5; for a width of 10, 5 is
  // less than 8 and the offset is 0.
  int x = (w + 1) / 2 < info.bmWidth / 2 ? 0 : (w + 1) / 2 - info.bmWidth / 2;
  int y = (h + 1) / 2 < info.bmHeight / 2 ? 0 : (h + 1) / 2 - info.bmHeight / 2;
  if (selected) {
    ++x;
    ++y;
  }
  DrawStateW(d.hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, r.left + x, r.top + y,
             info.bmWidth, info.bmHeight, DST_BITMAP | (disabled ? DSS_DISABLED : 0));
}

// ---- QvCBrowseButton ----
namespace {
constexpr UINT kBrowseCursor = 131;
}  // namespace

const fw::MessageMap* QvCBrowseButton::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCBrowseButton::onPaint>(WM_PAINT),
      fw::onMessage<&QvCBrowseButton::onLeftButtonDown>(WM_LBUTTONDOWN),
      fw::onMessage<&QvCBrowseButton::onBrowseCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCBrowseButton::onBrowseHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

bool QvCBrowseButton::onPaint(fw::Message& m) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(handle(), &ps);
  RECT client{};
  GetClientRect(handle(), &client);
  QvSelectSharedPalette(dc);
  auto colour = static_cast<COLORREF>(
      QvSysColorPixel(IsWindowEnabled(handle()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  auto corners = qvBrowseTriangle(client.right, client.bottom);
  // The array must have room for each corner qvBrowseTriangle returns, and Polygon reads all four
  // points.
  POINT points[4];
  for (std::size_t i = 0; i < corners.size(); ++i) points[i] = {corners[i].x, corners[i].y};
  Polygon(dc, points, 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  EndPaint(handle(), &ps);
  m.result = 0;
  return true;
}

bool QvCBrowseButton::onLeftButtonDown(fw::Message& m) {
  m.result = 0;
  // The widget acts on the press itself and does not wait for the button to be released.
  if (auto* button = dynamic_cast<TsBrowseButtonWidgetRec*>(widget)) button->activate();
  return true;
}

// The program's own cursor; a program without that resource shows the
// arrow rather than no pointer at all.
bool QvCBrowseButton::onBrowseCursor(fw::Message& m) {
  HCURSOR cursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kBrowseCursor));
  SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
  m.result = TRUE;
  return true;
}

bool QvCBrowseButton::onBrowseHelp(fw::Message& m) {
  m.result = OnHelp(1);
  return true;
}

// ---- QvCListBox ----
const fw::MessageMap* QvCListBox::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectCommand<&QvCListBox::onSelChange>(LBN_SELCHANGE),
      fw::onReflectCommand<&QvCListBox::onDblClk>(LBN_DBLCLK),
      fw::onMessage<&QvCListBox::onChar>(WM_CHAR),
      fw::onMessage<&QvCListBox::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCListBox::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCListBox::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCListBox::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCListBox::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCListBox::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCListBox::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCListBox::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onMessage<&QvCListBox::onHelp>(WM_HELP),
      fw::onMessage<&QvCListBox::onContextMenu>(WM_CONTEXTMENU),
      fw::onCommandRange<&QvCListBox::onCommand>(0x8000, 0xAFFF),
  };
  static constexpr fw::MessageMap map{&fw::ListBox::staticMap, entries};
  return &map;
}

LRESULT QvCListBox::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::ListBox::windowProc(m);
}

bool QvCListBox::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::ListBox::preCreateWindow(cs);
}

std::int32_t QvCListBox::reportedItem() const {
  // A list with multiple selection reports the data of the last index the control returns: with
  // items 1, 4 and 6 selected that is the data of item 6, whichever was clicked. When nothing is
  // selected the result is 0.
  if (fw::Window::style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    int count = selCount();
    if (count <= 0) return 0;
    std::vector<int> indexes(static_cast<std::size_t>(count));
    // The number of indexes really copied decides which one is last, not the count asked for
    // before.
    int got = static_cast<int>(sendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count),
                                           reinterpret_cast<LPARAM>(indexes.data())));
    if (got <= 0) return 0;
    return static_cast<std::int32_t>(itemData(indexes[static_cast<std::size_t>(got - 1)]));
  }
  return static_cast<std::int32_t>(itemData(curSel()));
}

namespace {
// Keeping the string inside a function creates it on first use, so the host name can be set at any
// point of the program's start. List boxes and combo boxes share this one name.
std::u16string& linkHost() {
  static std::u16string host;
  return host;
}
}  // namespace

void qvSetLinkHostName(const std::u16string& host) { linkHost() = host; }
const std::u16string& qvLinkHostName() { return linkHost(); }

bool QvCListBox::GetLinkText(int mode, std::u16string* text) const {
  int current = handle() ? curSel() : LB_ERR;
  std::int32_t data = current != LB_ERR ? static_cast<std::int32_t>(itemData(current)) : -1;
  return qvItemLinkText(widget, current != LB_ERR ? &data : nullptr, mode, text);
}

bool QvCListBox::onSelChange(fw::Message& m) {
  if (auto* list = dynamic_cast<TsListBoxWidgetRec*>(widget))
    list->selectionChanged(reportedItem(), 0);
  m.result = 0;
  return true;
}

bool QvCListBox::onDblClk(fw::Message& m) {
  if (auto* list = dynamic_cast<TsListBoxWidgetRec*>(widget))
    list->selectionChanged(reportedItem(), 2);
  m.result = 0;
  return true;
}

bool QvCListBox::onChar(fw::Message& m) {
  // The result is not used, so the list box still gets the character and can search for an item by
  // it even when the toolkit has handled the event.
  SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCListBox::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCListBox::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCListBox::onFocus(fw::Message& m) {
  // The control handles the focus change first, so the widget is told after the control's own
  // state is up to date.
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

// The common control handlers.
bool QvCListBox::onSetCursor(fw::Message& m) {
  qvControlSetCursor(*this, *this, handle(), m);
  return true;
}

bool QvCListBox::onHelpHitTest(fw::Message& m) {
  qvControlHelpHitTest(*this, handle(), m);
  return true;
}

bool QvCListBox::onHelp(fw::Message& m) {
  qvControlHelp(*this, m);
  return true;
}

bool QvCListBox::onContextMenu(fw::Message& m) {
  qvControlContextMenu(widget, *this, handle(), m);
  return true;
}

bool QvCListBox::onCommand(fw::Message& m) {
  qvControlCommand(widget, m);
  return true;
}

// ---- QvCStatusBar ----
namespace {
constexpr UINT kAnimationIndicator = 61210;
constexpr UINT kMessagePaneStyle = fw::kPaneStretch | fw::kPaneNoBorders;  // 0x08000100
constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | fw::kBarBottom;  // 0x50008200
}  // namespace

constexpr int kAnimationImageWidth = 14;
constexpr UINT kAnimationBitmap = 174;

const fw::MessageMap* QvCStatusBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCStatusBar::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCStatusBar::onHelp>(WM_HELP),
      fw::onMessage<&QvCStatusBar::onSizeBar>(WM_SIZE),
  };
  static constexpr fw::MessageMap map{&fw::StatusBar::staticMap, entries};
  return &map;
}

LRESULT QvCStatusBar::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::StatusBar::windowProc(m);
}

bool QvCStatusBar::CreateBar(fw::FrameWindow* frame, std::uint32_t flags, std::uint32_t count,
                             const std::int32_t* widths) {
  if (!frame || !create(frame, kStatusBarStyle, fw::kIdStatusBar)) return false;
  animationPane_ = (flags & 0x10) != 0;
  // The order of the ids is the order of the panes: the message pane, the animation pane if
  // wanted, the server's panes, then the key indicators. Flags 0x13 with a count of 2 give 0, the
  // animation id, 0, 0, Caps and Num.
  std::vector<UINT> ids{0};
  if (animationPane_) ids.push_back(kAnimationIndicator);
  ids.insert(ids.end(), count, 0);
  const UINT indicators[][2] = {{0x1, fw::kIdIndicatorCaps},
                                {0x2, fw::kIdIndicatorNum},
                                {0x4, fw::kIdIndicatorScroll},
                                {0x8, fw::kIdIndicatorKana}};
  for (const auto& [bit, id] : indicators)
    if (flags & bit) ids.push_back(id);
  // This creates the panes, so it comes before the setPaneInfo calls that set their styles and
  // widths.
  if (!setIndicators(ids.data(), static_cast<int>(ids.size()))) return false;
  setPaneInfo(0, 0, kMessagePaneStyle, 0);
  {
    fw::ClientDc screen(nullptr);
    HDC dc = screen.handle();
    HFONT f = fw::StatusBar::font();
    HGDIOBJ old = f && dc ? SelectObject(dc, f) : nullptr;
    // Without a font of its own the bar draws with the device context's
    // font, which is measured then. Without a context nothing is measured:
    // the panes keep their widths of 0.
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE size{};
    if (dc) GetTextExtentPoint32W(dc, kLetters, 52, &size);
    characterWidth_ = size.cx / 53;
    if (animationPane_) {
      SIZE spaces{};
      // The animation pane holds no text that could give it a width, so it is made as wide as five
      // spaces in the bar's font.
      if (dc) GetTextExtentPoint32W(dc, L"     ", 5, &spaces);
      setPaneInfo(1, kAnimationIndicator, fw::kPaneNormal, spaces.cx);
    }
    if (old) SelectObject(dc, old);
  }
  // Widths come from the server: a negative one is 0, and none grows past
  // the widest window coordinate (nor overflows on the way).
  constexpr std::int64_t kWidestPane = 0x7FFF;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Widths are given in characters: 10 characters of 6 pixels make 60. A width of 2000000000
    // would make 12000000000, which fits the 64-bit product and is then cut to 32767.
    std::int64_t pixels = std::int64_t{std::max(widths[i], 0)} * characterWidth_;
    // Pane 0 is the message pane, so the server's first width belongs to pane 1. nativePane turns
    // this number into the bar's own index, as it does in SetPaneText and GetPaneText.
    setPaneInfo(nativePane(i + 1), 0, fw::kPaneNormal,
                static_cast<int>(std::min(pixels, kWidestPane)));
  }
  return true;
}

// The bar owns the animation object that CreateAnimation made and keeps it between runs, so it is
// freed only here. Deleting null is harmless.
QvCStatusBar::~QvCStatusBar() { delete animation_; }

bool QvCStatusBar::SetPaneText(std::uint32_t index, const std::u16string& text) {
  std::wstring w = wide(text);
  // The text of pane 0 is also the frame's idle message, so the two are set together.
  if (index == 0 && frame()) frame()->setIdleMessage(w.c_str());
  return setPaneText(nativePane(index), w.c_str(), true);
}

bool QvCStatusBar::Animate(bool on) {
  if (!animationPane_) return false;
  if (!on) {
    // The window finishes its cycle before it hides. Turning off an animation that was never made
    // still counts as success.
    if (animation_) animation_->RequestStop();
    return true;
  }
  bool created = false;
  if (!animation_) created = CreateAnimation(commandToIndex(kAnimationIndicator));
  if (!animation_) return false;
  // The window is made on the first start and used again later. One just made is not running yet
  // and so leaves through Start; a call during a run changes nothing and returns created, which is
  // false then.
  if (!animation_->running()) return animation_->Start();
  return created;
}

RECT QvCStatusBar::animationRect(int paneIndex) const {
  RECT r{0, 0, 0, 0};
  if (!itemRect(paneIndex, &r)) return r;
  // Moves the left edge so that one 14-pixel image sits in the middle of the pane. For a pane from
  // 100 to 140 the left edge becomes 100 + 13 = 113, and taking one pixel off each side leaves 114
  // to 139.
  r.left += (r.right - r.left - kAnimationImageWidth) / 2;
  InflateRect(&r, -1, -1);
  return r;
}

bool QvCStatusBar::CreateAnimation(int paneIndex) {
  if (paneIndex < 0 || !handle()) return false;
  // The bars are laid out first, so that the pane's rectangle, read below for the new window, is
  // the current one.
  if (frame()) frame()->repositionBars(0, 0xFFFF, fw::kIdFirstPane);
  auto* animation = new CXWndAnimate;
  // White pixels of the bitmap become transparent. The list belongs to the animation object from
  // here on, so deleting that object when the window cannot be made frees the list as well.
  animation->SetImageList(ImageList_LoadBitmap(GetModuleHandleW(nullptr),
                                               MAKEINTRESOURCEW(kAnimationBitmap),
                                               kAnimationImageWidth, 0, RGB(255, 255, 255)));
  if (!animation->createEx(0, CXWndAnimate::className(), nullptr, WS_CHILD | WS_VISIBLE,
                           animationRect(paneIndex), handle(), 0)) {
    delete animation;
    return false;
  }
  animation_ = animation;
  return true;
}

bool QvCStatusBar::onSizeBar(fw::Message& m) {
  fw::StatusBar::onSize(m);  // the panes' own layout first
  if (animation_ && animation_->handle()) {
    RECT r = animationRect(commandToIndex(kAnimationIndicator));
    SetWindowPos(animation_->handle(), nullptr, r.left, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

std::u16string QvCStatusBar::GetPaneText(std::uint32_t index) const {
  fw::String s = paneText(nativePane(index));
  return std::u16string(s.begin(), s.end());
}

bool QvCStatusBar::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCStatusBar::onHelp(fw::Message& m) {
  m.result = OnHelp(1);
  return true;
}

// ---- The control windows ----
namespace {
// The toolkit's entry to the control windows. Calls that take a window look up its handle first;
// without one they do nothing or return 0, -1, false or an empty text. Operations meant for one
// class, such as the check state or the status text, test for it with dynamic_cast and ignore
// windows of other classes.
class QvControlWindows : public TsControlWindows {
 public:
  void* createControl(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style,
                      std::uint32_t exStyle, int x, int y, int width, int height, int id,
                      const std::u16string& text) override {
    RECT r{x, y, x + width, y + height};
    HWND parentHwnd = hwndOf(parent);
    std::wstring name = wide(text);
    switch (kind) {
      case Kind::kPushButton:
        return make<QvCButton>(widget, WC_BUTTONW, name, parentHwnd, style, exStyle, r, id);
      case Kind::kListBox:
        return make<QvCListBox>(widget, WC_LISTBOXW, name, parentHwnd, style, exStyle, r, id);
      case Kind::kComboBox:
        return make<QvCComboBox>(widget, WC_COMBOBOXW, name, parentHwnd, style, exStyle, r, id);
      case Kind::kBitmapButton:
        return make<QvCBitmapButton>(widget, WC_BUTTONW, name, parentHwnd, style, exStyle, r, id);
    }
    return nullptr;
  }
  std::uint32_t style(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_STYLE)) : 0;
  }
  void setStyle(void* window, std::uint32_t style) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // A button keeps its own copy of the button style: tell it as well.
    if (static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_STYLE)) == style) return;
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    // BM_SETSTYLE takes the low 16 bits, where the button type is. It is told not to redraw,
    // because the window is repainted once at the end, when the whole style is in place. A class
    // name too long for the buffer is cut to 15 characters and still cannot match the short button
    // name.
    if (lstrcmpiW(cls, WC_BUTTONW) == 0) SendMessageW(h, BM_SETSTYLE, style & 0xFFFF, FALSE);
    SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(style));
    qvInvalidateShown(h);
  }
  void setText(void* window, const std::u16string& text) override {
    if (HWND h = hwndOf(window)) qvSetWindowText(h, wide(text));
  }
  std::u16string text(void* window) override {
    HWND h = hwndOf(window);
    if (!h) return {};
    int n = GetWindowTextLengthW(h);
    // The extra unit is for the terminator. The length asked for first may be larger than the real
    // one, so the result is cut to the number of characters the second call copied.
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    n = GetWindowTextW(h, s.data(), n + 1);
    return std::u16string(s.begin(), s.begin() + (n > 0 ? n : 0));
  }
  void setFont(void* window, void* font) override {
    if (HWND h = hwndOf(window)) qvSetFont(h, static_cast<HFONT>(font));
  }
  void buttonSetCheck(void* window, int state) override {
    if (auto* b = window ? dynamic_cast<QvCButton*>(coreOf(window)) : nullptr) b->SetCheck(state);
  }
  void buttonSetReadOnly(void* window, bool readOnly) override {
    if (auto* b = window ? dynamic_cast<QvCButton*>(coreOf(window)) : nullptr)
      b->SetReadOnly(readOnly);
  }
  void buttonSetImage(void* window, void* bitmap) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  void buttonSetPushed(void* window, bool pushed) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, BM_SETSTATE, pushed, 0);
  }
  void listReset(void* window) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, listMsg(window, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
  }
  int listAdd(void* window, const std::u16string& text) override {
    HWND h = hwndOf(window);
    if (!h) return -1;
    std::wstring w = wide(text);
    return static_cast<int>(SendMessageW(h, listMsg(window, LB_ADDSTRING, CB_ADDSTRING), 0,
                                         reinterpret_cast<LPARAM>(w.c_str())));
  }
  void listSetData(void* window, int index, std::int32_t data) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, listMsg(window, LB_SETITEMDATA, CB_SETITEMDATA), static_cast<WPARAM>(index),
                   data);
  }
  std::int32_t listData(void* window, int index) override {
    HWND h = hwndOf(window);
    return h ? static_cast<std::int32_t>(
                   SendMessageW(h, listMsg(window, LB_GETITEMDATA, CB_GETITEMDATA),
                                static_cast<WPARAM>(index), 0))
             : -1;
  }
  int listCount(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<int>(SendMessageW(h, listMsg(window, LB_GETCOUNT, CB_GETCOUNT), 0, 0))
             : -1;
  }
  void listSetSelected(void* window, int index, bool on) override {
    // LB_SETSEL takes the flag first and the index second, the reverse of what the other list
    // calls here do. An index of -1 applies to all items.
    if (HWND h = hwndOf(window)) SendMessageW(h, LB_SETSEL, on, index);
  }
  bool listSelected(void* window, int index) override {
    HWND h = hwndOf(window);
    // A combo box has at most one selected item, so an item is selected when it is the current
    // one.
    if (comboOf(window)) return h && SendMessageW(h, CB_GETCURSEL, 0, 0) == index;
    // A bad index gives LB_ERR, which is -1, so the test is for more than 0 and not just for
    // non-zero.
    return h && SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  }
  int listSelectedCount(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<int>(SendMessageW(h, LB_GETSELCOUNT, 0, 0)) : -1;
  }
  void listSetCurrent(void* window, int index) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, listMsg(window, LB_SETCURSEL, CB_SETCURSEL), static_cast<WPARAM>(index), 0);
  }
  int listCurrent(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<int>(SendMessageW(h, listMsg(window, LB_GETCURSEL, CB_GETCURSEL), 0, 0))
             : -1;
  }
  bool comboDroppedDown(void* window) override {
    QvCComboBox* combo = comboOf(window);
    return combo && combo->handle() && combo->droppedDown();
  }
  void comboSetEditLimit(void* window, std::uint32_t chars) override {
    // 0 asks the control for its largest limit: a count from the server
    // beyond what the control holds means the same.
    if (QvCComboBox* combo = comboOf(window); combo && combo->handle())
      combo->limitText(chars > 0x7FFFFFFE ? 0 : static_cast<int>(chars));
  }
  void comboSetFont(void* window, void* font, bool keepMargins) override {
    QvCComboBox* combo = comboOf(window);
    if (!combo || !combo->handle()) return;
    HWND field = combo->editHandle();
    // A new font can make the edit field reset its margins, so they are read before the change and
    // put back after it. EM_GETMARGINS packs left and right into the low and high word, the form
    // EM_SETMARGINS takes, so the value goes back as it is.
    LRESULT margins = field ? SendMessageW(field, EM_GETMARGINS, 0, 0) : 0;
    SendMessageW(combo->handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (field && keepMargins)
      SendMessageW(field, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, margins);
  }
  int scrollBarWidth() override { return GetSystemMetrics(SM_CXVSCROLL); }
  bool listLinkText(void* window, int mode, std::u16string* text) override {
    if (QvCComboBox* combo = comboOf(window)) return combo->GetLinkText(mode, text);
    auto* list = window ? dynamic_cast<QvCListBox*>(coreOf(window)) : nullptr;
    if (!list) {
      text->clear();
      return false;
    }
    return list->GetLinkText(mode, text);
  }
  void* createStatusBar(TsWidgetRec* widget, void* parent, std::uint32_t flags,
                        const std::int32_t* widths, std::uint32_t count) override {
    fw::Window* parentWindow = parent ? coreOf(parent)->nativeWindow() : nullptr;
    // A status bar can be made only in a frame window; any other parent, or none, gives null.
    auto* frame = dynamic_cast<fw::FrameWindow*>(parentWindow);
    if (!frame) return nullptr;
    auto* bar = new QvCStatusBar(widget);
    if (!bar->CreateBar(frame, flags, count, widths)) {
      // CreateBar can fail after the window exists, for example in setIndicators. The object then
      // goes with its window, and a delete here as well would free it twice; without a window
      // nothing else frees it.
      if (bar->handle()) {
        bar->destroyWindow();  // deletes the bar
      } else {
        delete bar;
      }
      return nullptr;
    }
    // The frame has to lay itself out again to make room for the new bar.
    frame->recalcLayout();
    return static_cast<void*>(static_cast<QvCCore*>(bar));
  }
  bool setStatusText(void* window, std::uint32_t pane, const std::u16string& text) override {
    auto* bar = window ? dynamic_cast<QvCStatusBar*>(coreOf(window)) : nullptr;
    return bar && bar->SetPaneText(pane, text);
  }
  std::u16string statusText(void* window, std::uint32_t pane) override {
    auto* bar = window ? dynamic_cast<QvCStatusBar*>(coreOf(window)) : nullptr;
    return bar ? bar->GetPaneText(pane) : std::u16string();
  }
  bool animateStatusBar(void* window, bool on) override {
    auto* bar = window ? dynamic_cast<QvCStatusBar*>(coreOf(window)) : nullptr;
    return bar && bar->Animate(on);
  }
  void showBar(void* window, bool show) override {
    auto* bar = window ? dynamic_cast<fw::ControlBar*>(coreOf(window)->nativeWindow()) : nullptr;
    if (bar && bar->frame()) bar->frame()->showControlBar(bar, show, false);
  }

 private:
  // Makes the object first and then its window, for a class built from a widget and derived from
  // QvCCore. When the window cannot be made the object is deleted here, so a class must not delete
  // itself in that case; QvCComboBox uses its created_ flag for this.
  template <typename Wnd>
  static void* make(TsWidgetRec* widget, const wchar_t* cls, const std::wstring& text, HWND parent,
                    std::uint32_t style, std::uint32_t exStyle, const RECT& r, int id) {
    auto* w = new Wnd(widget);
    if (!w->createEx(exStyle, cls, text.c_str(), style, r, parent, static_cast<UINT>(id))) {
      delete w;
      return nullptr;
    }
    // A button turns its tooltips on as it is made; its handlers never see
    // its creation messages, so it happens here.
    if constexpr (std::is_same_v<Wnd, QvCButton>) w->enableToolTips(true);
    return static_cast<void*>(static_cast<QvCCore*>(w));
  }
};
}  // namespace

void qvInstallControlWindows() {
  // The object's address is handed to the toolkit, so it is static and stays valid after this
  // function returns. Further calls install the same object again.
  static QvControlWindows controls;
  TsControlWindows::install(&controls);
}
