// The menu bar of a pseudo window (see qv_menubar.h).
#include "qv_menubar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "qv_barwalk.h"
#include "qv_frame.h"
#include "qv_testbridge_win32.h"
#include "ts_classes_menus.h"

namespace {
// Shows a menu's top-level items as tool bar buttons and runs their submenus as popups.
// TrackCurrentMenu blocks in the popup's message loop with a message-filter hook in place. The
// hook gives that loop's messages to filter, which can cancel the popup and post kMsgOpenCurrent,
// so that the next submenu opens after the first has closed. The tracking bar and the hook are
// shared by all bars, which limits them to one open submenu at a time. Chosen commands return to
// onMenuCommand, which passes them to the widget or handles them itself.
constexpr DWORD kMenuBarStyle = 0x4000A024;
constexpr DWORD kMenuBarBorders = 0x4000A7A4;
constexpr UINT kMsgSetMessageString = 0x362;
constexpr int kMaxItemText = 1024;

// The bar whose menu is open, and the hook installed for it.
QvCMenuBar* g_trackingBar = nullptr;
HHOOK g_hook = nullptr;
// Registered at run time by the first bar's constructor, so the message map holds this variable's
// address and not a constant.
UINT g_bridgeMessage = 0;

// Returning FALSE ends the enumeration at the first match; without a match the caller's handle
// stays null.
BOOL CALLBACK findShortcutGrid(HWND h, LPARAM found) {
  if (GetDlgCtrlID(h) != kQvShortcutGridId) return TRUE;
  *reinterpret_cast<HWND*>(found) = h;
  return FALSE;
}

bool held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
}  // namespace

QvCMenuBar::QvCMenuBar(TsWidgetRec* widget) : QvCBar(widget) {
  if (!g_bridgeMessage) g_bridgeMessage = RegisterWindowMessageW(kQvBridgeMessageName);
  // cbSize must be filled in before the call. On failure font_ stays null and CreateFromMenu sends
  // no font.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_ = CreateFontIndirectW(&metrics.lfMenuFont);
}

QvCMenuBar::~QvCMenuBar() {
  // A bar destroyed while its menu is open withdraws here, so filterHook does not call into it
  // again.
  if (g_trackingBar == this) g_trackingBar = nullptr;
  if (font_) DeleteObject(font_);
}

const fw::MessageMap* QvCMenuBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCMenuBar::onOpenCurrent>(kMsgOpenCurrent),
      fw::onMessage<&QvCMenuBar::onLButtonDown>(WM_LBUTTONDOWN),
      fw::onMessage<&QvCMenuBar::onLButtonDown>(WM_LBUTTONDBLCLK),
      fw::onMessage<&QvCMenuBar::onMenuSelect>(WM_MENUSELECT),
      fw::onCommandRange<&QvCMenuBar::onMenuCommand>(kQvFirstServerCommand, kQvLastServerCommand),
      fw::onRegistered<&QvCMenuBar::onBridgeQuery>(&g_bridgeMessage),
  };
  static constexpr fw::MessageMap map{&QvCBar::staticMap, entries};
  return &map;
}

bool QvCMenuBar::CreateFromMenu(fw::Window* parent, HMENU menu, bool borders) {
  menu_ = menu;
  // GetMenuItemCount gives -1 for an invalid menu, which max turns into an empty bar.
  itemCount_ = menu ? std::max(0, GetMenuItemCount(menu)) : 0;
  if (!CreateBar(parent, borders ? kMenuBarBorders : kMenuBarStyle, itemCount_, true, 0, false,
                 nullptr))
    return false;
  LoadMenuTexts();
  if (font_) sendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  SetWindowText(L"mmt.menu");
  return true;
}

void QvCMenuBar::SetMenu(HMENU menu) {
  // An open popup belongs to the old menu, so it is told to close before the handle is replaced.
  if (tracking_) EndMenu();
  menu_ = menu;
  itemCount_ = menu ? std::max(0, GetMenuItemCount(menu)) : 0;
  setButtons(nullptr, itemCount_);
  LoadMenuTexts();
  // The current index survives when it still fits; index 4 with a new menu of three items becomes
  // 0.
  if (current_ >= itemCount_) current_ = 0;
}

void QvCMenuBar::LoadMenuTexts() {
  for (int i = 0; i < itemCount_; ++i) {
    std::vector<wchar_t> text(kMaxItemText + 1, L'\0');
    GetMenuStringW(menu_, static_cast<UINT>(i), text.data(), kMaxItemText, MF_BYPOSITION);
    setButtonText(i, text.data());
    // Button i gets command id i. TB_PRESSBUTTON addresses buttons by command id, so the item
    // index can be used there directly.
    setButtonInfo(i, static_cast<UINT>(i), BTNS_AUTOSIZE, I_IMAGENONE);
  }
  applyGreyStates();
}

// Brings the buttons' enabled bits in line with the menu's grey flags. It also runs on command
// updates, so a state is written only when it differs.
void QvCMenuBar::applyGreyStates() {
  for (int i = 0; i < itemCount_ && i < buttonCount(); ++i) {
    UINT state = buttonState(static_cast<UINT>(i));
    bool grey = (GetMenuState(menu_, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
    UINT next = grey ? (state & ~TBSTATE_ENABLED) : (state | TBSTATE_ENABLED);
    if (next != state) setButtonState(static_cast<UINT>(i), next);
  }
}

bool QvCMenuBar::buttonEnabled(int index) const {
  if (index < 0 || index >= itemCount_) return false;
  return (buttonState(static_cast<UINT>(index)) & TBSTATE_ENABLED) != 0;
}

// TB_HITTEST gives a negative number when the point is on no button; that and anything past the
// last item become -1.
int QvCMenuBar::hitButton(POINT client) const {
  int hit = static_cast<int>(sendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&client)));
  return hit >= 0 && hit < itemCount_ ? hit : -1;
}

bool QvCMenuBar::OpenMenuByMnemonic(wchar_t ch) {
  std::vector<QvBarButton> buttons;
  for (int i = 0; i < itemCount_; ++i) {
    fw::String text = buttonText(i);
    buttons.push_back({std::u16string(text.begin(), text.end()), buttonEnabled(i)});
  }
  // CharUpperW treats a pointer whose high part is zero as a single character and returns the
  // result the same way, hence the casts.
  int found = qvBarFindMnemonic(buttons, static_cast<char16_t>(ch), [](char16_t c) {
    return static_cast<char16_t>(reinterpret_cast<UINT_PTR>(CharUpperW(
        reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
  });
  if (found < 0) return false;
  current_ = found;
  // Posted, so the caller gets its answer without waiting for the menu loop to end.
  postMessage(kMsgOpenCurrent);
  return true;
}

bool QvCMenuBar::OpenMenuAt(int x, int y) {
  int hit = hitButton(POINT{x, y});
  if (hit < 0 || !buttonEnabled(hit)) return false;
  current_ = hit;
  TrackCurrentMenu();
  return true;
}

void QvCMenuBar::TrackCurrentMenu() {
  // One open menu at a time: a request while one is open waits its close.
  if (g_trackingBar) return;
  HMENU sub = menu_ ? GetSubMenu(menu_, current_) : nullptr;
  if (!sub) return;
  selectionOpensSubmenu_ = false;
  inDeeperSubmenu_ = false;
  tracking_ = true;
  openSubmenu_ = sub;
  lastPoint_ = POINT{-1, -1};
  sendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(current_), MAKELPARAM(TRUE, 0));
  RECT r{};
  itemRect(current_, &r);
  // Converts the rectangle's two corners to screen coordinates. As the excluded area it keeps the
  // popup off its button when there is no room below.
  MapWindowPoints(handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  TPMPARAMS exclude{sizeof exclude, r};
  g_trackingBar = this;
  // WH_MSGFILTER sees the messages of the menu's own loop, which the bar's handlers would
  // otherwise miss. The hook covers this thread alone and goes as soon as the popup closes.
  g_hook = SetWindowsHookExW(WH_MSGFILTER, filterHook, nullptr, GetCurrentThreadId());
  // Local copies, because the bar may be gone when the call returns, and filter may have changed
  // current_ to the next button. The release below must name the button pressed here.
  HWND self = handle();
  int index = current_;
  TrackPopupMenuEx(sub, TPM_VERTICAL | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, self,
                   &exclude);
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  g_trackingBar = nullptr;
  // A command of the menu may have destroyed the bar.
  if (!IsWindow(self) || fw::Window::fromHandle(self) != this) return;
  sendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(index), MAKELPARAM(FALSE, 0));
  tracking_ = false;
  openSubmenu_ = nullptr;
}

void QvCMenuBar::moveTo(int index) {
  sendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(current_), MAKELPARAM(FALSE, 0));
  current_ = index;
  // The order matters: the popup must be cancelled before the open request is handled, since
  // TrackCurrentMenu ignores requests while a bar is tracking.
  postMessage(WM_CANCELMODE);
  postMessage(kMsgOpenCurrent);
}

bool QvCMenuBar::onOpenCurrent(fw::Message& m) {
  current_ = qvBarWrapIndex(current_, itemCount_);
  m.result = 0;
  TrackCurrentMenu();
  return true;
}

bool QvCMenuBar::onLButtonDown(fw::Message& m) {
  m.result = 0;
  // The casts to short keep the sign, so 0xFFFF is read as -1 and not 65535.
  OpenMenuAt(static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam)));
  return true;
}

bool QvCMenuBar::onMenuCommand(fw::Message& m) {
  // A menu command has zero in both places; accelerators and control notifications do not, and are
  // left unhandled here.
  if (HIWORD(m.wParam) != 0 || m.lParam != 0) return false;
  auto* w = dynamic_cast<TsBarMenuRec*>(widget);
  if (!w) return false;
  UINT id = LOWORD(m.wParam);
  m.result = 0;
  if (id == kQvCommandAbout) {
    if (qvFrameHooks().showLogoCentered) qvFrameHooks().showLogoCentered();
  } else if (id == kQvCommandShortcut) {
    // The grid is searched below the bar itself (its parent only has to
    // exist), so only a grid under the bar writes its records.
    if (GetParent(handle())) {
      HWND found = nullptr;
      EnumChildWindows(handle(), findShortcutGrid, reinterpret_cast<LPARAM>(&found));
      if (auto* writer = dynamic_cast<QvShortcutWriter*>(fw::Window::fromHandle(found)))
        writer->WriteShortcutFile();
    }
  } else {
    // Callback numbers count from the first server command, so the id two above it calls callback
    // 2.
    w->callCallback(static_cast<int>(id - kQvFirstServerCommand));
  }
  return true;
}

void QvCMenuBar::noteSelection(UINT id, UINT flags, HMENU from) {
  if (flags == 0xFFFF && !from) return;  // the menu closed
  lastSelected_ = static_cast<WORD>(id);
  // For an item that opens a submenu the id is a position, not a command. The flag lets filter
  // keep F1 from using it and leave Right to the menu.
  selectionOpensSubmenu_ = (flags & MF_POPUP) != 0;
  inDeeperSubmenu_ = from && from != openSubmenu_;
  HWND owner = GetWindow(handle(), GW_OWNER);
  if (!owner) owner = GetParent(handle());
  if (owner) SendMessageW(owner, kMsgSetMessageString, id, 0);
}

bool QvCMenuBar::onMenuSelect(fw::Message& m) {
  if (tracking_)
    noteSelection(LOWORD(m.wParam), HIWORD(m.wParam), reinterpret_cast<HMENU>(m.lParam));
  m.result = 0;
  return true;
}

bool QvCMenuBar::onBridgeQuery(fw::Message& m) {
  m.result = reinterpret_cast<LRESULT>(menu_);
  return true;
}

// Returning 1 swallows the message; anything filter declines goes on to the next hook and the
// menu.
LRESULT CALLBACK QvCMenuBar::filterHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_hook;
  if (code == MSGF_MENU && g_trackingBar && lParam) {
    try {
      if (g_trackingBar->filter(*reinterpret_cast<const MSG*>(lParam))) return 1;
    } catch (...) {
      // Nothing crosses the hook; the menu goes on with the message.
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

bool QvCMenuBar::filter(const MSG& m) {
  std::vector<bool> enabled(static_cast<std::size_t>(itemCount_));
  for (int i = 0; i < itemCount_; ++i) enabled[static_cast<std::size_t>(i)] = buttonEnabled(i);
  switch (m.message) {
    case WM_KEYDOWN:
      if (m.wParam == VK_LEFT || m.wParam == VK_RIGHT) {
        bool left = m.wParam == VK_LEFT;
        // Left inside a deeper submenu and Right on an item that opens one
        // belong to the menu.
        if (left ? inDeeperSubmenu_ : selectionOpensSubmenu_) return false;
        int next = qvBarStepEnabled(enabled, current_, left ? -1 : 1);
        if (next < 0) return false;
        moveTo(next);
        return true;
      }
      if (m.wParam == VK_ESCAPE) {
        // In a deeper submenu Escape closes just that level, which the menu does itself; on the
        // first level it ends the whole tracking.
        if (inDeeperSubmenu_) return false;
        postMessage(WM_CANCELMODE);
        tracking_ = false;
        return true;
      }
      if (m.wParam == VK_F1) {
        // Help gets the offset from 0x8000, so a selected id 0x8005 is passed as 5. The key still
        // goes on to the menu.
        if (!selectionOpensSubmenu_ && !held(VK_SHIFT) && IsHelpKeyFree() && widget)
          widget->callHelpCallbacks(static_cast<int>(lastSelected_) - 0x8000, -1, -1, 0);
        return false;
      }
      return false;
    case WM_MENUSELECT:
      noteSelection(LOWORD(m.wParam), HIWORD(m.wParam), reinterpret_cast<HMENU>(m.lParam));
      return true;
    case WM_MOUSEMOVE: {
      // The message's screen position: in a menu loop the window system
      // gives lParam in screen coordinates, but not every one does.
      POINT p = m.pt;
      ScreenToClient(handle(), &p);
      // Windows can send mouse moves without any motion; a repeat of the last point is swallowed.
      if (p.x == lastPoint_.x && p.y == lastPoint_.y) return true;
      lastPoint_ = p;
      int hit = hitButton(p);
      if (hit >= 0 && hit != current_ && buttonEnabled(hit)) {
        sendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(current_), MAKELPARAM(FALSE, 0));
        // Sent at once, so the popup is already cancelled when the request for the next one is
        // posted.
        sendMessage(WM_CANCELMODE);
        current_ = hit;
        postMessage(kMsgOpenCurrent);
        return true;
      }
      return false;
    }
    case WM_LBUTTONDOWN: {
      POINT p = m.pt;
      ScreenToClient(handle(), &p);
      int hit = hitButton(p);
      if (hit < 0) {
        tracking_ = false;
        return false;
      }
      // A click on the open menu's own button closes it. The click is swallowed, or it could reach
      // the bar and open the menu again.
      if (hit == current_) {
        tracking_ = false;
        postMessage(WM_CANCELMODE);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}
