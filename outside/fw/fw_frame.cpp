// Frames and views: layout, message texts, command routing, menu updates and
// the context-help mode.
#include "fw_frame.h"

namespace fw {

namespace {
// The command state of one item of a popup menu.
class MenuCommandState : public CommandState {
 public:
  // Keeps the item's position as well as its command id. All three setters address the item by
  // position, so each changes just this item even if another one in the popup has the same id.
  MenuCommandState(HMENU m, UINT i, UINT cmd) {
    menu = m;
    index = i;
    id = cmd;
  }
  void enable(bool on) override {
    EnableMenuItem(menu, index, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void check(int state) override {
    CheckMenuItem(menu, index, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
  }
  void setText(const wchar_t* text) override {
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    // MIIM_STRING limits the change to the text, so the item's id, check mark and enabled state
    // stay as they are. The cast is needed because the structure's text field is not const, though
    // setting only reads it.
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = const_cast<wchar_t*>(text ? text : L"");
    SetMenuItemInfoW(menu, index, TRUE, &mi);
  }
};

// IsChild answers false for a window and itself, hence the separate comparison.
bool isDescendantOrSelf(HWND ancestor, HWND w) { return w == ancestor || IsChild(ancestor, w); }
}  // namespace

// ---- FrameWindow -----------------------------------------------------------------------------

const MessageMap* FrameWindow::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&FrameWindow::onSize>(WM_SIZE),
      onMessage<&FrameWindow::onSetMessageStringMsg>(kMsgSetMessageString),
      onMessage<&FrameWindow::onPopMessageString>(kMsgPopMessageString),
      onMessage<&FrameWindow::onMenuSelect>(WM_MENUSELECT),
      onMessage<&FrameWindow::onInitMenuPopup>(WM_INITMENUPOPUP),
      onMessage<&FrameWindow::onIdleUpdate>(kMsgIdleUpdateCommands),
      onMessage<&FrameWindow::onSetFocus>(WM_SETFOCUS),
      onMessage<&FrameWindow::onSysCommand>(WM_SYSCOMMAND),
      onMessage<&FrameWindow::onGetMinMaxInfo>(WM_GETMINMAXINFO),
      onMessage<&FrameWindow::onNcDestroy>(WM_NCDESTROY),
  };
  static constexpr MessageMap map{&Window::staticMap, entries};
  return &map;
}

bool FrameWindow::create(const wchar_t* title, DWORD style, const RECT& r, HWND owner,
                         UINT menuId) {
  HMENU menu = nullptr;
  if (menuId != 0) {
    // Loaded before the window exists, so a missing menu resource fails the call with nothing to
    // undo but the local handle.
    menu = LoadMenuW(resourceHandle(), MAKEINTRESOURCEW(menuId));
    if (!menu) return false;
  }
  const wchar_t* cls = registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  // For a top-level window the id argument of window creation carries the menu handle. A window
  // destroys its attached menu along with itself, so only the failure path destroys it by hand.
  if (!createEx(0, cls, title, style, r, owner, reinterpret_cast<UINT_PTR>(menu))) {
    if (menu) DestroyMenu(menu);
    return false;
  }
  // Paired with onNcDestroy, which takes the same handle out again; without that the thread's list
  // would keep the handle of a dead window.
  detail::threadFrames().push_back(handle());
  return true;
}

bool FrameWindow::onNcDestroy(Message&) {
  std::erase(detail::threadFrames(), handle());
  return false;  // the default handling and the end of the object follow
}

bool FrameWindow::preCreateWindow(CREATESTRUCTW& cs) {
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return true;
}

// The frame must therefore be allocated with new, and no pointer to it may be used once its window
// is gone.
void FrameWindow::postNcDestroy() { delete this; }

bool FrameWindow::preTranslateMessage(MSG& msg) {
  // Only keyboard messages are offered to the table. A true result means the key became a command
  // and the caller must not dispatch it as well.
  if (accel_ && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    return TranslateAcceleratorW(handle(), accel_, &msg) != 0;
  }
  return false;
}

bool FrameWindow::loadAccelerators(UINT id) {
  // Accelerator tables from resources are freed with the program.
  accel_ = LoadAcceleratorsW(resourceHandle(), MAKEINTRESOURCEW(id));
  return accel_ != nullptr;
}

// The range 0 to 0xFFFF takes in the ordinary child ids; the main pane is picked out by its own id
// before the range is tested.
void FrameWindow::recalcLayout() { repositionBars(0, 0xFFFF, kIdFirstPane); }

// Passes one shared rectangle from child to child in z-order, each bar cutting its room off it,
// then gives the remainder to the pane. For example, an 800 by 600 client area with a 28 pixel bar
// on top and a 20 pixel bar below leaves (0, 28, 800, 580), so the pane becomes 800 by 552.
void FrameWindow::repositionBars(UINT first, UINT last, UINT paneId, bool stretch,
                                 RECT* clientRect) {
  SizeParentParams p{};
  p.rect = this->clientRect();
  p.stretch = stretch;
  // The moves are collected and applied together at the end. The 8 is only a starting size; the
  // system enlarges the batch when more windows join.
  p.hdwp = BeginDeferWindowPos(8);
  HWND pane = nullptr;
  for (HWND c = GetWindow(handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(GetDlgCtrlID(c));
    if (id == paneId) {
      // Only remembered here: the pane may come before some bars in z-order, and its rectangle is
      // final only after the last bar has answered.
      pane = c;
    } else if (id >= first && id <= last) {
      SendMessageW(c, kMsgSizeParent, 0, reinterpret_cast<LPARAM>(&p));
    }
  }
  if (clientRect) *clientRect = p.rect;
  const RECT& r = p.rect;
  if (pane) {
    if (p.hdwp) {
      // DeferWindowPos may return a different handle, so its result must replace the stored one.
      // With no batch in hand, the pane is moved directly instead.
      p.hdwp = DeferWindowPos(p.hdwp, pane, nullptr, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(pane, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (p.hdwp) EndDeferWindowPos(p.hdwp);
}

// Collects from three places: direct children, the bars inside each dock bar, and the bars in
// floating frames. A dock bar is itself a ControlBar, so it is in the list too, just ahead of the
// bars it holds.
std::vector<ControlBar*> FrameWindow::controlBars() const {
  std::vector<ControlBar*> bars;
  for (HWND c = GetWindow(handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    auto* bar = dynamic_cast<ControlBar*>(fromHandle(c));
    if (!bar) continue;
    bars.push_back(bar);
    if (auto* dock = dynamic_cast<DockBar*>(bar)) {
      for (ControlBar* b : dock->bars()) bars.push_back(b);
    }
  }
  // The floating frames are top-level windows that this frame owns.
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetWindow(w, GW_OWNER) != handle()) continue;
    auto* f = dynamic_cast<FloatingFrame*>(fromHandle(w));
    if (f && f->bar()) bars.push_back(f->bar());
  }
  return bars;
}

void FrameWindow::showControlBar(ControlBar* bar, bool show, bool delay) {
  if (!bar || !bar->handle()) return;
  bar->show(show ? SW_SHOWNA : SW_HIDE);
  if (FloatingFrame* f = bar->floatingFrame()) f->show(show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (delay) {
    // onIdleUpdate does the postponed layout, so several delayed changes in a row cost one layout.
    layoutPending_ = true;
  } else {
    recalcLayout();
  }
}

void FrameWindow::setMessageString(UINT id) { sendMessage(kMsgSetMessageString, id, 0); }

void FrameWindow::setMessageText(const wchar_t* text) {
  // Id 0 marks a literal text carried in lParam. A null text becomes an empty one, which clears
  // the pane.
  sendMessage(kMsgSetMessageString, 0, reinterpret_cast<LPARAM>(text ? text : L""));
}

String FrameWindow::getMessageString(UINT id) {
  // A text given to setIdleMessage is used whole; only resource strings pass through messagePart.
  if (id == kIdIdleMessage && !idleMessage_.empty()) return idleMessage_;
  return messagePart(loadString(id));
}

StatusBar* FrameWindow::messageBar() const {
  return dynamic_cast<StatusBar*>(fromHandle(item(kIdStatusBar)));
}

// Answers the id of the message shown before and records the new one. Literal texts count as id 0:
// after id 100 and then a text, the text's call answers 100 and the next call answers 0.
bool FrameWindow::onSetMessageStringMsg(Message& m) {
  UINT id = static_cast<UINT>(m.wParam);
  String text;
  if (id != 0) {
    text = getMessageString(id);
  } else if (m.lParam) {
    text = reinterpret_cast<const wchar_t*>(m.lParam);
  }
  if (StatusBar* bar = messageBar()) bar->setPaneText(0, text.c_str());
  m.result = static_cast<LRESULT>(lastMessageId_);
  lastMessageId_ = id;
  return true;
}

bool FrameWindow::onPopMessageString(Message& m) {
  // A zero wParam asks for the idle text, not for the literal-text form that id 0 means in
  // kMsgSetMessageString.
  setMessageString(m.wParam ? static_cast<UINT>(m.wParam) : kIdIdleMessage);
  m.result = 0;
  return true;
}

bool FrameWindow::onMenuSelect(Message& m) {
  UINT item = LOWORD(m.wParam);
  UINT flags = HIWORD(m.wParam);
  if (flags == 0xFFFF && m.lParam == 0) {
    setMessageString(kIdIdleMessage);  // the menu closed
  } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
    // For a submenu the low word is a position, not a command id, so looking up a string with it
    // would show an unrelated text.
    setMessageText(L"");
  } else {
    setMessageString(item);
  }
  m.result = 0;
  return true;
}

// Runs each time a popup is about to open, so the items' states are fresh when it appears. Default
// handling comes first, and the command handlers then have the last word.
bool FrameWindow::onInitMenuPopup(Message& m) {
  m.result = callDefault(m);
  if (HIWORD(m.lParam)) return true;  // the system menu
  HMENU popup = reinterpret_cast<HMENU>(m.wParam);
  int n = GetMenuItemCount(popup);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and submenus
    MenuCommandState state(popup, static_cast<UINT>(i), id);
    routeUpdate(state);
  }
  return true;
}

bool FrameWindow::onIdleUpdate(Message& m) {
  if (layoutPending_) {
    // Cleared before the layout, so a delay requested while it runs is kept for the next idle
    // update.
    layoutPending_ = false;
    recalcLayout();
  }
  for (ControlBar* bar : controlBars()) bar->sendMessage(kMsgIdleUpdateCommands, m.wParam, 0);
  m.result = 0;
  return true;
}

bool FrameWindow::onSize(Message& m) {
  m.result = callDefault(m);
  // A minimized frame has no useful client area; laying out then would squeeze the pane to
  // nothing.
  if (m.wParam != SIZE_MINIMIZED) recalcLayout();
  return true;
}

bool FrameWindow::onSetFocus(Message& m) {
  if (activeView_ && activeView_->handle() && IsWindowVisible(activeView_->handle())) {
    SetFocus(activeView_->handle());
    m.result = 0;
    return true;
  }
  // Without a visible active view the default handling goes ahead.
  return false;
}

bool FrameWindow::onSysCommand(Message& m) {
  // The system uses the low four bits of wParam itself, so they are masked off before comparing.
  if ((m.wParam & 0xFFF0) != SC_CONTEXTHELP) return false;
  enterContextHelp();
  m.result = 0;
  return true;
}

bool FrameWindow::onGetMinMaxInfo(Message& m) {
  // The default handling fills in the system's limits first; each limit that is not negative then
  // replaces its own. A minimum of {300, -1} sets the width to 300 and leaves the height to the
  // system.
  m.result = callDefault(m);
  auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
  if (minTrack_.cx >= 0) info->ptMinTrackSize.x = minTrack_.cx;
  if (minTrack_.cy >= 0) info->ptMinTrackSize.y = minTrack_.cy;
  if (maxTrack_.cx >= 0) info->ptMaxTrackSize.x = maxTrack_.cx;
  if (maxTrack_.cy >= 0) info->ptMaxTrackSize.y = maxTrack_.cy;
  return true;
}

// The first handler that answers true ends the search. The application is asked only when the
// current thread is the application's own. routeUpdate and hasCommandHandler follow the same order
// and must stay in step, or a menu item could show the state of a different handler than the one
// that runs.
bool FrameWindow::routeCommand(UINT id, UINT code, Message& m) {
  if (activeView_ && activeView_->routeCommand(id, code, m)) return true;
  if (Window::routeCommand(id, code, m)) return true;
  Application* app = currentApp();
  return app && UiThread::current() == app && app->routeCommand(id, code, m);
}

bool FrameWindow::routeUpdate(CommandState& state) {
  if (activeView_ && activeView_->routeUpdate(state)) return true;
  if (Window::routeUpdate(state)) return true;
  Application* app = currentApp();
  return app && UiThread::current() == app && app->routeUpdate(state);
}

bool FrameWindow::hasCommandHandler(UINT id) {
  if (activeView_ && activeView_->hasCommandHandler(id)) return true;
  if (Window::hasCommandHandler(id)) return true;
  Application* app = currentApp();
  return app && UiThread::current() == app && app->hasCommandHandler(id);
}

// Runs its own message loop and returns only when the mode ends. Returns 0 at once if the mode is
// already on or there is no window.
DWORD_PTR FrameWindow::enterContextHelp() {
  if (inHelpMode_ || !handle()) return 0;
  HWND self = handle();
  inHelpMode_ = true;
  SetCapture(self);
  HCURSOR helpCursor = LoadCursorW(nullptr, IDC_HELP);
  SetCursor(helpCursor);
  DWORD_PTR helpId = 0;
  bool done = false;
  MSG msg;
  // Dispatched messages can destroy the frame or move the capture elsewhere, so both are checked
  // before each wait.
  while (!done && IsWindow(self) && GetCapture() == self) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // This loop has consumed the quit message; posting it again lets the outer loop end with the
      // same exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    if (got == -1) break;
    switch (msg.message) {
      case WM_LBUTTONDOWN:
      case WM_NCLBUTTONDOWN: {
        // The window under the click, up to the nearest one of ours, answers.
        HWND target = WindowFromPoint(msg.pt);
        if (target && isDescendantOrSelf(self, target)) {
          // Climbs from the clicked window to the frame and stops at the first nonzero help id.
          // Windows without an object of this framework are passed over.
          for (HWND h = target; h && !helpId; h = h == self ? nullptr : GetParent(h)) {
            if (!fromHandle(h)) continue;
            POINT pt = msg.pt;
            // Converted afresh from the screen point for each window, since each expects its own
            // client coordinates.
            ScreenToClient(h, &pt);
            helpId =
                static_cast<DWORD_PTR>(SendMessageW(h, kMsgHelpHitTest, 0, MAKELPARAM(pt.x, pt.y)));
          }
        }
        // A click outside the frame also ends the mode, with help id 0.
        done = true;
        break;
      }
      case WM_RBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_CANCELMODE:
        done = true;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_ESCAPE) done = true;
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        SetCursor(helpCursor);
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYUP:
        break;  // belong to the help mode
      default:
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        break;
    }
  }
  // Must come before any member is touched: the frame deletes itself with its window, and the
  // handle could by now belong to another object.
  if (!IsWindow(self) || fromHandle(self) != this) return 0;  // the frame went meanwhile
  if (GetCapture() == self) ReleaseCapture();
  inHelpMode_ = false;
  if (helpId) {
    if (Application* app = currentApp()) app->winHelp(helpId, HELP_CONTEXT);
  }
  return helpId;
}

// ---- View ------------------------------------------------------------------------------------

const MessageMap* View::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&View::onPaint>(WM_PAINT),
      onMessage<&View::onMouseActivate>(WM_MOUSEACTIVATE),
      onMessage<&View::onDestroy>(WM_DESTROY),
  };
  static constexpr MessageMap map{&Window::staticMap, entries};
  return &map;
}

// The view starts with an empty rectangle; as main pane it gets its real size from the frame's
// next recalcLayout. The first view made in a frame becomes its active view, and later ones do not
// displace it.
bool View::create(FrameWindow* frame, DWORD style, UINT id) {
  if (!frame || !frame->handle()) return false;
  const wchar_t* cls =
      registerClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                    reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  if (!createEx(0, cls, nullptr, style | WS_CHILD, RECT{0, 0, 0, 0}, frame->handle(), id)) {
    return false;
  }
  if (!frame->activeView()) frame->setActiveView(this);
  return true;
}

void View::postNcDestroy() { delete this; }

// Null when the parent is not a FrameWindow, so callers must check.
FrameWindow* View::frame() const { return dynamic_cast<FrameWindow*>(parent()); }

void View::onDraw(Dc&) {}

bool View::onPaint(Message& m) {
  PaintDc dc(handle());
  onDraw(dc);
  m.result = 0;
  return true;
}

bool View::onMouseActivate(Message& m) {
  m.result = callDefault(m);
  // A click in any view makes it the first to receive commands and the one that gets the focus
  // back with the frame.
  if (FrameWindow* f = frame()) f->setActiveView(this);
  return true;
}

bool View::onDestroy(Message& m) {
  // The frame holds a plain pointer and this object is deleted soon after, so the pointer is
  // cleared while the parent can still be reached.
  if (FrameWindow* f = frame(); f && f->activeView() == this) f->setActiveView(nullptr);
  m.result = callDefault(m);
  return true;
}

}  // namespace fw
