#include "qv_frame.h"

#include <algorithm>


QvCFrameWnd::~QvCFrameWnd() {
  for (QvCFrameWnd* f : owned_) f->owner_ = nullptr;
  if (owner_) owner_->RemoveOwnedFrame(this);
}

const fw::MessageMap* QvCFrameWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCFrameWnd::onMove>(WM_MOVE),
      fw::onMessage<&QvCFrameWnd::onSize>(WM_SIZE),
      fw::onMessage<&QvCFrameWnd::onEnterSizeMove>(WM_ENTERSIZEMOVE),
      fw::onMessage<&QvCFrameWnd::onExitSizeMove>(WM_EXITSIZEMOVE),
      fw::onMessage<&QvCFrameWnd::onClose>(WM_CLOSE),
      fw::onMessage<&QvCFrameWnd::onDestroy>(WM_DESTROY),
      fw::onMessage<&QvCFrameWnd::onGetMinMaxInfo>(WM_GETMINMAXINFO),
      fw::onMessage<&QvCFrameWnd::onShowWindow>(WM_SHOWWINDOW),
      fw::onMessage<&QvCFrameWnd::onSetFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCFrameWnd::onKillFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCFrameWnd::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCFrameWnd::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCFrameWnd::onChar>(WM_CHAR),
  };
  static constexpr fw::MessageMap map{&fw::FrameWindow::staticMap, entries};
  return &map;
}

bool QvCFrameWnd::preCreateWindow(CREATESTRUCTW& cs) {
  if (!fw::FrameWindow::preCreateWindow(cs)) return false;
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  SetWindowName(cs);
  return true;
}

LRESULT QvCFrameWnd::windowProc(fw::Message& m) {
  QvDestroyHold hold;
  return fw::FrameWindow::windowProc(m);
}

void QvCFrameWnd::recalcLayout() {
  fw::FrameWindow::recalcLayout();
  if (!inSizeMove_ && widget) widget->frameLayoutDone();
}

void QvCFrameWnd::SetOwnerFrame(QvCFrameWnd* owner) {
  if (owner_) owner_->RemoveOwnedFrame(this);
  owner_ = owner;
  if (owner) owner->AddOwnedFrame(this);
}

void QvCFrameWnd::AddOwnedFrame(QvCFrameWnd* frame) {
  if (std::find(owned_.begin(), owned_.end(), frame) == owned_.end()) owned_.push_back(frame);
}

void QvCFrameWnd::RemoveOwnedFrame(QvCFrameWnd* frame) {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), frame), owned_.end());
}

bool QvCFrameWnd::onMove(fw::Message& m) {
  m.result = callDefault(m);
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
  widget->setWindowState(m.wParam == SIZE_MINIMIZED ? 1 : m.wParam == SIZE_MAXIMIZED ? 2 : 0);
  int w = LOWORD(m.lParam), h = HIWORD(m.lParam);
  if (inSizeMove_) {
    sizePending_ = true;
    pendingWidth_ = w;
    pendingHeight_ = h;
  } else {
    widget->notifyResize(w, h);
  }
  return true;
}

bool QvCFrameWnd::onEnterSizeMove(fw::Message& m) {
  m.result = callDefault(m);
  if (!IsIconic(handle())) inSizeMove_ = true;
  return true;
}

bool QvCFrameWnd::onExitSizeMove(fw::Message& m) {
  m.result = callDefault(m);
  bool pending = sizePending_;
  inSizeMove_ = sizePending_ = false;
  if (pending && widget) {
    widget->notifyResize(pendingWidth_, pendingHeight_);
    recalcLayout();
  }
  return true;
}

bool QvCFrameWnd::onClose(fw::Message& m) {
  // The shell decides; the frame never closes itself.
  if (widget) widget->requestClose();
  m.result = 0;
  return true;
}

bool QvCFrameWnd::onDestroy(fw::Message& m) {
  for (QvCFrameWnd* f : owned_) f->owner_ = nullptr;
  owned_.clear();
  if (owner_) owner_->RemoveOwnedFrame(this);
  owner_ = nullptr;
  m.result = callDefault(m);
  return true;
}

bool QvCFrameWnd::onGetMinMaxInfo(fw::Message& m) {
  m.result = callDefault(m);
  if (!widget) return true;
  auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
  int minW, minH, maxW, maxH;
  widget->trackLimits(&minW, &minH, &maxW, &maxH);
  // The limits are client sizes: the frame's borders come on top.
  RECT border{0, 0, 0, 0};
  AdjustWindowRectEx(&border, static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_STYLE)),
                     GetMenu(handle()) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_EXSTYLE)));
  int bw = border.right - border.left, bh = border.bottom - border.top;
  if (minW != -1) info->ptMinTrackSize.x = minW + bw;
  if (minH != -1) info->ptMinTrackSize.y = minH + bh;
  if (maxW != -1) info->ptMaxTrackSize.x = maxW + bw;
  if (maxH != -1) info->ptMaxTrackSize.y = maxH + bh;
  return true;
}

bool QvCFrameWnd::onShowWindow(fw::Message& m) {
  m.result = callDefault(m);
  for (QvCFrameWnd* f : owned_)
    if (f->handle()) ShowWindow(f->handle(), m.wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  return true;
}

bool QvCFrameWnd::onSetFocus(fw::Message& m) {
  if (!fw::FrameWindow::onSetFocus(m)) m.result = callDefault(m);
  if (widget) widget->focusChanged(8);
  return true;
}

bool QvCFrameWnd::onKillFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(9);
  return true;
}

bool QvCFrameWnd::onKeyDown(fw::Message& m) {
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
