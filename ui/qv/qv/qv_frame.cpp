/*
 * Turns the native messages of a shell's frame window and of its drawing-area view into calls on
 * the toolkit widget, and the shell's answers back into native results. Two message maps route the
 * messages: the frame's falls back to the framework's frame window, the view's to the core window.
 * Many handlers run callDefault first and tell the widget afterwards, and they test the widget
 * pointer because it can be gone before the window is. Frames are linked both ways through owner_
 * and owned_, so teardown has to cut both ends. Sizes that arrive during a size/move loop wait in
 * the pending fields and are delivered once when the loop ends.
 */
#include "qv_frame.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "qv_toolbar.h"
#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_views.h"

QvFrameHooks& qvFrameHooks() {
  // A function-local static is built at the first call, so a client can install its hooks from
  // start-up code whatever the order of static initialisation.
  static QvFrameHooks hooks;
  return hooks;
}

namespace {
// Both ends count, so an id less kQvFirstServerCommand runs from 0 to 0x2FFF.
bool isServerCommand(UINT id) { return id >= kQvFirstServerCommand && id <= kQvLastServerCommand; }

// The first descendant of a window with a control id, searched in depth.
struct IdSearch {
  int id;
  HWND found;
};
// Returning FALSE stops EnumChildWindows at the first match; when nothing matches, found keeps the
// null it was set up with.
BOOL CALLBACK findId(HWND child, LPARAM data) {
  auto* s = reinterpret_cast<IdSearch*>(data);
  if (GetDlgCtrlID(child) != s->id) return TRUE;
  s->found = child;
  return FALSE;
}
}  // namespace

// ---- QvCFrameWnd ----

QvCFrameWnd::~QvCFrameWnd() {
  // The links are raw pointers: without this an owned frame that lives longer would later call
  // RemoveOwnedFrame on a deleted owner. After onDestroy both sides are already empty and the
  // destructor finds nothing to do.
  for (QvCFrameWnd* f : owned_) f->owner_ = nullptr;
  if (owner_) owner_->RemoveOwnedFrame(this);
}

const fw::MessageMap* QvCFrameWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCFrameWnd::onCreate>(WM_CREATE),
      fw::onMessage<&QvCFrameWnd::onMove>(WM_MOVE),
      fw::onMessage<&QvCFrameWnd::onSize>(WM_SIZE),
      fw::onMessage<&QvCFrameWnd::onEnterSizeMove>(WM_ENTERSIZEMOVE),
      fw::onMessage<&QvCFrameWnd::onExitSizeMove>(WM_EXITSIZEMOVE),
      fw::onMessage<&QvCFrameWnd::onEnterMenuLoop>(WM_ENTERMENULOOP),
      fw::onMessage<&QvCFrameWnd::onExitMenuLoop>(WM_EXITMENULOOP),
      fw::onMessage<&QvCFrameWnd::onClose>(WM_CLOSE),
      fw::onMessage<&QvCFrameWnd::onDestroy>(WM_DESTROY),
      fw::onMessage<&QvCFrameWnd::onNcDestroy>(WM_NCDESTROY),
      fw::onMessage<&QvCFrameWnd::onGetMinMaxInfo>(WM_GETMINMAXINFO),
      fw::onMessage<&QvCFrameWnd::onPaletteMessage>(WM_PALETTECHANGED),
      fw::onMessage<&QvCFrameWnd::onPaletteMessage>(WM_QUERYNEWPALETTE),
      fw::onCommandRange<&QvCFrameWnd::onServerCommand>(kQvFirstServerCommand,
                                                        kQvLastServerCommand),
      fw::onNotify<&QvCFrameWnd::onToolTipNeedText>(TTN_NEEDTEXTW),
      fw::onNotify<&QvCFrameWnd::onToolTipNeedText>(TTN_NEEDTEXTA),
      fw::onMessage<&QvCFrameWnd::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCFrameWnd::onShowWindow>(WM_SHOWWINDOW),
      fw::onMessage<&QvCFrameWnd::onSetFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCFrameWnd::onKillFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCFrameWnd::onActivate>(WM_ACTIVATE),
      fw::onMessage<&QvCFrameWnd::onHelp>(WM_HELP),
      fw::onMessage<&QvCFrameWnd::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onMessage<&QvCFrameWnd::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCFrameWnd::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCFrameWnd::onChar>(WM_CHAR),
  };
  // A message without an entry here goes on to the framework frame's map. A handler that returns
  // false passes its message on as well, as onServerCommand does for accelerators.
  static constexpr fw::MessageMap map{&fw::FrameWindow::staticMap, entries};
  return &map;
}

bool QvCFrameWnd::preCreateWindow(CREATESTRUCTW& cs) {
  if (!fw::FrameWindow::preCreateWindow(cs)) return false;
  // Has to follow the base call, because that is where the framework adds the edge.
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  SetWindowName(cs);
  return true;
}

LRESULT QvCFrameWnd::windowProc(fw::Message& m) {
  // Spans the whole dispatch: a handler further down can run widget callbacks, and these may
  // destroy the widget while its window procedure is still on the stack.
  TsDestroyHold hold;
  return fw::FrameWindow::windowProc(m);
}

bool QvCFrameWnd::onCreate(fw::Message& m) {
  // The default's answer becomes the result of WM_CREATE, where -1 makes the creation fail.
  m.result = callDefault(m);
  // The program's accelerators; a program without the table has none.
  loadAccelerators(kQvFrameAccelerators);
  return true;
}

void QvCFrameWnd::recalcLayout() {
  fw::FrameWindow::recalcLayout();
  // Layouts inside a size/move loop are not passed on; onExitSizeMove clears the flag and lays out
  // once more, so the widget hears of the final one.
  if (!inSizeMove_ && widget) widget->frameLayoutDone();
}

bool QvCFrameWnd::preTranslateMessage(MSG& msg) {
  // Comes before the base call, so a key that turns out to be an accelerator also ends the
  // hidden-focus state.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
    sendMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  return fw::FrameWindow::preTranslateMessage(msg);
}

std::u16string QvCFrameWnd::commandText(UINT id, bool toolTip) const {
  // Only main widgets have command strings, and the guard is what makes the downcast below valid.
  // An empty answer tells the callers to fall back to the framework's text.
  if (!widget || !tsPassesGuard(widget, &tsMainWidgetClassRec)) return {};
  const TsCommandString* entry = static_cast<TsMainWidgetRec*>(widget)->findCommandString(id);
  if (!entry) return {};
  return toolTip ? entry->toolTipText : entry->statusText;
}

fw::String QvCFrameWnd::getMessageString(UINT id) {
  if (id == fw::kIdIdleMessage) return idleMessage();
  std::u16string text = commandText(id, false);
  // Copies UTF-16 units one by one; wchar_t has the same 16 bits on Windows, so surrogate pairs
  // survive.
  if (!text.empty()) return fw::String(text.begin(), text.end());
  return fw::FrameWindow::getMessageString(id);
}

// Links both sides. Leaving the old owner first keeps a frame in one owner's list at a time; a
// null owner just detaches it.
void QvCFrameWnd::SetOwnerFrame(QvCFrameWnd* owner) {
  if (owner_) owner_->RemoveOwnedFrame(this);
  owner_ = owner;
  if (owner) owner->AddOwnedFrame(this);
}

// Changes the owner's list alone and leaves the frame's owner_ untouched, as RemoveOwnedFrame
// does, so SetOwnerFrame is the call that keeps both ends in step. Adding a frame twice has no
// effect.
void QvCFrameWnd::AddOwnedFrame(QvCFrameWnd* frame) {
  if (std::find(owned_.begin(), owned_.end(), frame) == owned_.end()) owned_.push_back(frame);
}

void QvCFrameWnd::RemoveOwnedFrame(QvCFrameWnd* frame) {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), frame), owned_.end());
}

void QvCFrameWnd::OnContextHelpRequest() {
  // Without the handle() test a frame that has no window would match a null GetActiveWindow().
  if (handle() && GetActiveWindow() == handle()) {
    contextHelpRequested_ = false;
    enterContextHelp();
  } else {
    // onActivate finds this flag and enters the mode then.
    contextHelpRequested_ = true;
  }
}

bool QvCFrameWnd::onMove(fw::Message& m) {
  m.result = callDefault(m);
  // A minimized window sits at a parking position that is not the shell's. The position reported
  // is the outer window's in screen coordinates, not the client origin that WM_MOVE carries.
  if (widget && !IsIconic(handle())) {
    RECT r;
    GetWindowRect(handle(), &r);
    widget->notifyMove(r.left, r.top);
  }
  return true;
}

bool QvCFrameWnd::onSize(fw::Message& m) {
  fw::FrameWindow::onSize(m);
  InvalidateRect(handle(), nullptr, TRUE);
  if (!widget) return true;
  // Reported at once even inside a size/move loop; only the width and height are held back.
  widget->setWindowState(m.wParam == SIZE_MINIMIZED ? 1 : m.wParam == SIZE_MAXIMIZED ? 2 : 0);
  int w = LOWORD(m.lParam), h = HIWORD(m.lParam);
  if (inSizeMove_) {
    sizePending_ = true;
    pendingWidth_ = w;
    pendingHeight_ = h;
  } else {
    widget->notifyResize(w, h);
  }
  // Tool bars the user put at the right end of their row stay there.
  for (fw::ControlBar* bar : controlBars())
    if (auto* b = dynamic_cast<QvCBar*>(bar)) b->KeepAtRightEnd();
  return true;
}

bool QvCFrameWnd::onEnterSizeMove(fw::Message& m) {
  m.result = callDefault(m);
  if (!IsIconic(handle())) inSizeMove_ = true;
  return true;
}

bool QvCFrameWnd::onExitSizeMove(fw::Message& m) {
  m.result = callDefault(m);
  // The flags are cleared before the widget is told, so that recalcLayout reaches it and a resize
  // it asks for in return is not held back again. Dragging through widths 400, 500 and 620 reports
  // 620 only; a pure move leaves nothing pending and reports no size.
  bool pending = sizePending_;
  inSizeMove_ = sizePending_ = false;
  if (pending && widget) {
    widget->notifyResize(pendingWidth_, pendingHeight_);
    recalcLayout();
  }
  return true;
}

bool QvCFrameWnd::onEnterMenuLoop(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->enterMenuLoop();
  return true;
}

bool QvCFrameWnd::onExitMenuLoop(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->exitMenuLoop();
  return true;
}

bool QvCFrameWnd::onClose(fw::Message& m) {
  // The shell decides; the frame never closes itself.
  if (widget) widget->requestClose();
  // callDefault is left out because DefWindowProc answers WM_CLOSE with DestroyWindow.
  m.result = 0;
  return true;
}

bool QvCFrameWnd::onDestroy(fw::Message& m) {
  // Comes first, while this window and its owner link still exist. The owned frames are only
  // released below, not destroyed.
  if (widget) widget->reactivateOwner();
  for (QvCFrameWnd* f : owned_) f->owner_ = nullptr;
  owned_.clear();
  if (owner_) owner_->RemoveOwnedFrame(this);
  owner_ = nullptr;
  m.result = callDefault(m);
  return true;
}

bool QvCFrameWnd::onNcDestroy(fw::Message& m) {
  // A frame destroyed from outside takes its widget along. That runs once
  // the window and its children are gone, so the widget's destroy finds
  // no window left to destroy.
  if (TsWidgetRec* w = widget; w && !w->beingDestroyed) {
    // The link is cut from both sides before destroy() runs, so nothing it triggers can reach this
    // window through the widget. When the widget began the destruction itself, beingDestroyed
    // keeps this from destroying it a second time.
    widget = nullptr;
    w->nativeWindow = nullptr;
    w->visible = 0;
    w->destroy();
  }
  return fw::FrameWindow::onNcDestroy(m);
}

bool QvCFrameWnd::onGetMinMaxInfo(fw::Message& m) {
  // The default fills in the system's limits first; a widget limit of -1 leaves that value
  // standing.
  m.result = callDefault(m);
  if (!widget) return true;
  auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
  int minW, minH, maxW, maxH;
  widget->trackLimits(&minW, &minH, &maxW, &maxH);
  // The limits are client sizes: the frame's borders come on top.
  RECT border{0, 0, 0, 0};
  // Growing an empty rectangle yields just the borders: a result of (-8, -31, 8, 8) gives a width
  // of 16 and a height of 39 to add.
  AdjustWindowRectEx(&border, static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_STYLE)),
                     GetMenu(handle()) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_EXSTYLE)));
  // Limits come from the server: the sum neither overflows nor goes
  // below 0.
  auto withBorder = [](int limit, LONG border) {
    // With a border of 16 a limit of 2147483647 sums to 2147483663 and is cut back to INT_MAX,
    // while a limit of -50 becomes 0.
    std::int64_t sum = std::int64_t{limit} + border;
    return static_cast<LONG>(std::clamp<std::int64_t>(sum, 0, INT_MAX));
  };
  LONG bw = border.right - border.left, bh = border.bottom - border.top;
  if (minW != -1) info->ptMinTrackSize.x = withBorder(minW, bw);
  if (minH != -1) info->ptMinTrackSize.y = withBorder(minH, bh);
  if (maxW != -1) info->ptMaxTrackSize.x = withBorder(maxW, bw);
  if (maxH != -1) info->ptMaxTrackSize.y = withBorder(maxH, bh);
  return true;
}

// WM_QUERYNEWPALETTE comes when this frame is about to take the focus and realises in the
// foreground; WM_PALETTECHANGED follows another window's change and realises in the background.
bool QvCFrameWnd::onPaletteMessage(fw::Message& m) {
  bool background = m.msg == WM_PALETTECHANGED;
  if (background) {
    // The palette this frame or one of its windows realised changes nothing.
    HWND from = reinterpret_cast<HWND>(m.wParam);
    // Realising again in answer to our own change would send the same message again, without end.
    if (from == handle() || IsChild(handle(), from)) {
      m.result = 0;
      return true;
    }
  }
  int changed = TsColorTable::instance().realize(handle(), background);
  if (changed > 0) InvalidateRect(handle(), nullptr, TRUE);
  m.result = changed > 0 ? 1 : 0;
  return true;
}

bool QvCFrameWnd::onServerCommand(fw::Message& m) {
  // Only menus give the server's menu commands: not accelerators, and not
  // the notifications of controls (a tool bar handles its own buttons).
  if (m.lParam != 0 || HIWORD(m.wParam) != 0) return false;
  UINT id = LOWORD(m.wParam);
  m.result = 0;
  // The shortcut and About ids lie inside the server's range but are handled here and never reach
  // the shell. Any other id goes there without its offset: 0x8005 calls the menu callback with 5.
  if (id == kQvCommandShortcut) {
    IdSearch s{kQvShortcutGridId, nullptr};
    EnumChildWindows(handle(), findId, reinterpret_cast<LPARAM>(&s));
    if (auto* writer = dynamic_cast<QvShortcutWriter*>(fw::Window::fromHandle(s.found)))
      writer->WriteShortcutFile();
  } else if (id == kQvCommandAbout) {
    if (qvFrameHooks().showLogoCentered) qvFrameHooks().showLogoCentered();
  } else if (widget) {
    widget->callMenuCallback(static_cast<int>(id - kQvFirstServerCommand));
  }
  return true;
}

bool QvCFrameWnd::onToolTipNeedText(fw::Message& m) {
  auto* nm = reinterpret_cast<NMHDR*>(m.lParam);
  // The text buffer in front of uFlags has wide or narrow characters, so the flags lie at
  // different offsets and the code must choose the structure.
  UINT flags = nm->code == TTN_NEEDTEXTW ? reinterpret_cast<NMTTDISPINFOW*>(nm)->uFlags
                                         : reinterpret_cast<NMTTDISPINFOA*>(nm)->uFlags;
  // A tool named by its window is the framework's; a command id is the
  // shell's tool-tip entry of that command.
  if (!(flags & TTF_IDISHWND) && nm->idFrom <= UINT_MAX) {
    // idFrom is pointer-sized; the bound tested above makes this cast lossless.
    std::u16string text = commandText(static_cast<UINT>(nm->idFrom), true);
    if (!text.empty()) {
      QvCopyToolTipText(text, nm);
      m.result = 0;
      return true;
    }
  }
  return fw::Window::onToolTipNeedText(m);
}

bool QvCFrameWnd::onSetCursor(fw::Message& m) {
  UINT hit = LOWORD(m.lParam);
  // HTERROR is -2, but the low word of lParam holds it as 65534, so it is narrowed to a WORD
  // before the comparison. Over borders and the caption the default chooses the cursor.
  if ((hit == HTNOWHERE || hit == HTCLIENT ||
       hit == static_cast<UINT>(static_cast<WORD>(HTERROR))) &&
      OnSetCursorMessage(handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCFrameWnd::onShowWindow(fw::Message& m) {
  m.result = callDefault(m);
  // SW_SHOWNOACTIVATE leaves the activation where it is while the owned frames reappear.
  for (QvCFrameWnd* f : owned_)
    if (f->handle()) ShowWindow(f->handle(), m.wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  return true;
}

bool QvCFrameWnd::onSetFocus(fw::Message& m) {
  // The base handler may pass the focus on; the default runs only when it declined the message.
  if (!fw::FrameWindow::onSetFocus(m)) m.result = callDefault(m);
  if (widget) widget->focusChanged(8);
  return true;
}

bool QvCFrameWnd::onKillFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(9);
  return true;
}

bool QvCFrameWnd::onActivate(fw::Message& m) {
  m.result = callDefault(m);
  QvFrameHooks& hooks = qvFrameHooks();
  if (LOWORD(m.wParam) != WA_INACTIVE) {
    if (widget) widget->focusChanged(8);
    if (contextHelpRequested_) {
      // Entered once this activation is over, from the message loop.
      contextHelpRequested_ = false;
      postMessage(WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    }
    // The high word is set when the window is activated while minimized; the icon then stays as it
    // is.
    if (!HIWORD(m.wParam) && hooks.setTrayState) hooks.setTrayState(1);
  } else {
    // The option menu's atom holds a reference while such a menu is open:
    // after giving back one reference it is still there only then.
    if (ATOM atom = GlobalFindAtomW(kQvOptionMenuAtom)) GlobalDeleteAtom(atom);
    // With no menu open one reference drops to none, the atom is gone and the tray state becomes
    // 1. With a menu open two drop to one, the atom is found and the state is 0. Adding the
    // reference again below restores the count for the next deactivation; the first one ever
    // creates it.
    bool stillThere = GlobalFindAtomW(kQvOptionMenuAtom) != 0;
    GlobalAddAtomW(kQvOptionMenuAtom);
    if (hooks.setTrayState) hooks.setTrayState(stillThere ? 0 : 1);
  }
  return true;
}

bool QvCFrameWnd::onHelp(fw::Message& m) {
  m.result = 1;
  // Help asked for with a modifier key down is swallowed: the result already says handled.
  if (qvModifierMask() != 0 || !widget) return true;
  const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
  if (info && info->iContextType == HELPINFO_MENUITEM) {
    // Only the server's own items have a help of the server; the system
    // menu's items have none.
    auto id = static_cast<UINT>(info->iCtrlId);
    if (isServerCommand(id)) widget->callMenuHelp(static_cast<int>(id - kQvFirstServerCommand));
    return true;
  }
  widget->callHelpCallbacks(-1, -1, -1, 0);
  return true;
}

bool QvCFrameWnd::onHelpHitTest(fw::Message& m) {
  m.result = OnHelpHitTest(handle(), m.lParam);
  return true;
}

bool QvCFrameWnd::onKeyDown(fw::Message& m) {
  // Here and in the two handlers below the toolkit hears of the key before the default handling,
  // and its answer does not hold the key back.
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCFrameWnd::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCFrameWnd::onChar(fw::Message& m) {
  if (widget) SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

// ---- QvCView ----

const fw::MessageMap* QvCView::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCView::onViewCreate>(WM_CREATE),
      fw::onMessage<&QvCView::onSize>(WM_SIZE),
      fw::onMessage<&QvCView::onMouseActivate>(WM_MOUSEACTIVATE),
      fw::onMessage<&QvCView::onViewDestroy>(WM_DESTROY),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

fw::FrameWindow* QvCView::parentFrame() const {
  return dynamic_cast<fw::FrameWindow*>(fw::Window::fromHandle(GetParent(fw::Window::handle())));
}

bool QvCView::onWndMsg(fw::Message& m) {
  // Runs before the message map is searched, so a message the filter keeps reaches no handler and
  // is answered with 0.
  if (widget && filter_ && filter_->isActive()) {
    MSG msg = AsMsg(m);
    if (filter_->consume(msg)) {
      m.result = 0;
      return true;
    }
  }
  return QvCWnd::onWndMsg(m);
}

bool QvCView::onViewCreate(fw::Message& m) {
  QvCWnd::onCreate(m);  // tool tips on
  // A view created later does not displace the active one; it becomes active through
  // onMouseActivate.
  if (fw::FrameWindow* f = parentFrame(); f && !f->activeView()) f->setActiveView(this);
  return false;  // the framework's own creation steps follow
}

// Position and border width are passed back unchanged. Minimizing is left out so that the widget
// keeps its last real size.
bool QvCView::onSize(fw::Message& m) {
  m.result = callDefault(m);
  // The size the window is created with is the widget's own: only later
  // layouts (the widget holds its window by then) change it.
  if (widget && widget->nativeWindow == static_cast<QvCCore*>(this) && m.wParam != SIZE_MINIMIZED)
    widget->configure(widget->x, widget->y, LOWORD(m.lParam), HIWORD(m.lParam),
                      widget->borderWidth);
  return true;
}

bool QvCView::onMouseActivate(fw::Message& m) {
  m.result = callDefault(m);
  if (fw::FrameWindow* f = parentFrame()) f->setActiveView(this);
  return true;
}

bool QvCView::onViewDestroy(fw::Message& m) {
  // The frame holds a plain pointer to its active view, which must be dropped before this one
  // goes; another active view is left alone.
  if (fw::FrameWindow* f = parentFrame(); f && f->activeView() == this) f->setActiveView(nullptr);
  m.result = callDefault(m);
  return true;
}
