// The bar windows of the tool bar widget (see qv_toolbar.h).
#include "qv_toolbar.h"

#include <algorithm>

#include "qv_barsize.h"
#include "ts_classes_views.h"
#include "ts_display.h"
#include "ts_image.h"

namespace {
// Styles of the two creations: docked, and placed in a window of its own.
constexpr DWORD kDockedStyle = 0x40402834;
constexpr DWORD kPlacedHorizontal = 0x4000A034;
constexpr DWORD kPlacedVertical = 0x40005034;

// The toolkit holds windows as void pointers made from QvCCore, see create() below. They must be
// cast back to exactly that type: QvCBar has two bases, so a direct cast to a bar class would give
// a wrong address.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
// Gives null for a null window and for a core that is not a tool bar, so callers test the result
// and need no check of their own before the call.
QvCToolBar* barOf(void* window) {
  return window ? dynamic_cast<QvCToolBar*>(coreOf(window)) : nullptr;
}
}  // namespace

// ---- QvCBar ----
LRESULT QvCBar::windowProc(fw::Message& m) {
  // A callback run by the message may destroy the widget. The hold lasts until this method
  // returns, so that destruction waits for the message to finish.
  TsDestroyHold hold;
  return fw::ToolBar::windowProc(m);
}

bool QvCBar::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::ToolBar::preCreateWindow(cs);
}

const fw::MessageMap* QvCBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCBar::onMouseMove>(WM_MOUSEMOVE),
  };
  static constexpr fw::MessageMap map{&fw::ToolBar::staticMap, entries};
  return &map;
}

bool QvCBar::onMouseMove(fw::Message&) {
  // The user may have moved the bar along its row: it is anchored when its
  // right end came within 10 pixels of the row's.
  fw::DockBar* d = dockBar();
  // A bar at the side, floating or hidden keeps the flag it had, so the anchoring is still known
  // when it returns to the top or bottom.
  int position = GetBarPosition();
  if (widget && d && (position == 0 || position == 1)) {
    RECT bar = windowRect(), dock{};
    // Both rectangles must be in the dock bar's client coordinates before their right edges are
    // compared.
    MapWindowPoints(nullptr, d->handle(), reinterpret_cast<POINT*>(&bar), 2);
    GetClientRect(d->handle(), &dock);
    // With a row ending at 1000, a bar ending at 993 is anchored (7 < 10) and one ending at 990 is
    // not (10). A bar reaching past the end counts as anchored too.
    rightAnchored_ = dock.right - bar.right < 10;
  }
  return false;  // the tool bar still sees the move
}

void QvCBar::KeepAtRightEnd() {
  fw::DockBar* d = dockBar();
  int position = GetBarPosition();
  if (!rightAnchored_ || !d || (position != 0 && position != 1)) return;
  RECT bar = windowRect(), dock{};
  GetClientRect(d->handle(), &dock);
  // A bar 200 wide in a row 1000 wide gets offset 798 and ends at 998. That is within the 10
  // pixels onMouseMove tests for, so the next mouse move leaves the bar anchored.
  d->setOffset(this, dock.right - 2 - (bar.right - bar.left));
}

// Stores the settings that docking and layout read later, then creates the window, empty apart
// from buttonCount blank buttons. On false the object still exists, and the caller has to dispose
// of it.
bool QvCBar::CreateBar(fw::Window* frame, DWORD style, int buttonCount, bool textMode,
                       int position, bool visible, QvCBar* followBar, bool rightAnchored) {
  if (!frame || !frame->handle()) return false;
  rightAnchored_ = rightAnchored;
  frameParent_ = frame;
  textMode_ = textMode;
  position_ = position;
  visible_ = visible;
  followBar_ = followBar;
  // A frame window gets the bar through the tool bar's own creation. With another parent the
  // common control is made directly as a plain child, and the setup must be done here.
  if (auto* f = dynamic_cast<fw::FrameWindow*>(frame)) {
    if (!createEx(f, TBSTYLE_FLAT | TBSTYLE_LIST, style, RECT{}, fw::kIdToolBar)) return false;
  } else {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    // The style argument mixes bar bits and window bits: the bar bits are kept in barStyle_ and
    // only the rest reaches the control.
    barStyle_ = style & fw::kBarAll;
    // The CCS styles stop the control from aligning and sizing itself to its parent, which would
    // undo the place given by SetBarPosition.
    DWORD ws = (style & ~fw::kBarAll) | WS_CHILD | TBSTYLE_FLAT | TBSTYLE_LIST |
               CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (!fw::Window::createEx(0, TOOLBARCLASSNAMEW, nullptr, ws, RECT{}, frame->handle(),
                              fw::kIdToolBar))
      return false;
    // The control must know the structure's size before it is given any button.
    sendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  }
  setButtons(nullptr, std::max(0, buttonCount));
  if (textMode) {
    // Text buttons carry a picture only 1 pixel wide and 16 high, the size blankBitmap makes, so
    // the text takes nearly the whole button.
    sendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(1, 16));
    // Only the horizontal padding becomes 4; the vertical one is read first and passed back
    // unchanged.
    DWORD padding = static_cast<DWORD>(sendMessage(TB_GETPADDING));
    sendMessage(TB_SETPADDING, 0, MAKELPARAM(4, HIWORD(padding)));
  }
  return true;
}

// The stored position is applied in a fixed order: a hidden bar is neither floated nor docked,
// codes 4 and 5 float, and the rest dock. Without a frame window as parent nothing happens.
void QvCBar::DockBar() {
  fw::FrameWindow* frame = frameWnd();
  if (!frame) return;
  if (!visible_) {
    frame->showControlBar(this, false, false);
    return;
  }
  // The bar and the frame must both permit docking before the bar is floated or docked below.
  enableDocking(fw::kBarAlignAny);
  frame->enableDocking(fw::kBarAlignAny);
  if (position_ == 4 || position_ == 5) {
    if (fw::FloatingFrame* f = frame->floatControlBar(this, POINT{0, 0}, fw::kBarAlignTop))
      f->centerOnFrame();
    return;
  }
  // Codes other than 1, 2 and 3 dock at the top.
  UINT id = position_ == 1   ? fw::kIdDockBarBottom
            : position_ == 2 ? fw::kIdDockBarLeft
            : position_ == 3 ? fw::kIdDockBarRight
                             : fw::kIdDockBarTop;
  if (!followBar_) {
    frame->dockControlBar(this, id);
    return;
  }
  // After the follow bar on its row, only when they share frame, side and
  // visibility; otherwise the bar is left undocked.
  if (followBar_->frameParent_ != frameParent_ || !followBar_->isVisible() ||
      followBar_->GetBarPosition() != position_)
    return;
  // The follow bar may have been docked just before, so the layout is brought up to date before
  // its rectangle is read.
  frame->recalcLayout();
  RECT drop = followBar_->windowRect();
  // The drop rectangle overlaps the follow bar but starts one pixel further right, for example 1
  // to 201 for a bar from 0 to 200. This places the new bar on the same row, after the other.
  OffsetRect(&drop, 1, 0);
  frame->dockControlBar(this, 0, &drop);
}

int QvCBar::GetBarPosition() const {
  // Visibility is tested first, so a hidden bar reports 5 even if it is floating. The bar's own
  // style bit counts, not whether its parent is shown.
  if (!(style() & WS_VISIBLE)) return 5;
  if (isFloating()) return 4;
  fw::DockBar* d = dockBar();
  // A bar placed directly in a window has no dock bar, so the position given at creation is the
  // answer.
  if (!d) return position_;
  switch (d->id()) {
    case fw::kIdDockBarLeft: return 2;
    case fw::kIdDockBarRight: return 3;
    case fw::kIdDockBarBottom: return 1;
    default: return 0;
  }
}

void QvCBar::SetBarPosition(int x, int y) {
  // Laid out across for the top, along the side otherwise, and committed.
  fw::Size size = calcDynamicLayout(
      -1, (position_ == 0 ? fw::kLayoutHorz | fw::kLayoutHorzDock : fw::kLayoutVertDock) |
              fw::kLayoutCommit);
  HWND parent = GetParent(handle());
  // The follow bar is not owned and may have been destroyed since creation, so it is checked to be
  // live before its window is used.
  if (followBar_ && QvCBar::isLive(followBar_)) {
    if (GetParent(followBar_->handle()) != parent || followBar_->position_ != position_) return;
    RECT follow = followBar_->windowRect(), frame{};
    OffsetRect(&follow, 1, 0);
    GetWindowRect(parent, &frame);
    // The screen coordinates become offsets from the parent's corner. A follow bar from 100 to 300
    // in a parent at 50 gives 301 - 50 = 251, one pixel after the bar's end.
    x = follow.right - frame.left;
    y = follow.top - frame.top;
  }
  SetWindowPos(handle(), nullptr, x, y, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

fw::Size QvCBar::calcDynamicLayout(int length, DWORD mode) {
  if (!textMode_) return fw::ToolBar::calcDynamicLayout(length, mode);
  // The vertical flag wins when a mode carries both directions.
  bool horizontal = (mode & (fw::kLayoutHorz | fw::kLayoutHorzDock)) && !(mode & fw::kLayoutVertDock);
  // The sizing styles change the button widths, so they are set before calcLayout measures the
  // rows.
  fitTextButtons(horizontal);
  // Without a parent window there is no width to wrap at, and the buttons stay on one row.
  int wrap = fw::kLayoutNoWrap;
  if (frameParent_ && frameParent_->handle()) {
    // The frame's client width holds the whole bar, its borders and gripper too.
    RECT extra = nonClientExtra();
    // A client width of 800 with extras of 7 and 3 wraps at 790. The limit at 0 keeps a very
    // narrow frame from giving a negative width.
    wrap = std::max<int>(0, frameParent_->clientRect().right - extra.left - extra.right);
  }
  return calcLayout(length, mode, wrap);
}

void QvCBar::fitTextButtons(bool horizontal) {
  for (int i = 0; i < buttonCount(); ++i) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_STYLE;
    if (sendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info)) <
            0 ||
        (info.fsStyle & BTNS_SEP))
      continue;
    // The control's smallest button width counts as the platform's control
    // applies it to self-sizing buttons too; this one does not, and without
    // it a text button that once sized itself would stay narrow.
    RECT r{};
    // With buttonWidth_ 100, a button 60 wide sizes itself if the smallest width is 40, since 60 <
    // 100. Once the smallest width is 100 too, the test fails and the button takes the fixed
    // width.
    bool narrow = horizontal && itemRect(i, &r) &&
                  std::max<LONG>(r.right - r.left, minButtonWidth()) < buttonWidth_;
    // Only the self-sizing bit changes, so a check button stays a check button.
    BYTE want = static_cast<BYTE>(narrow ? info.fsStyle | BTNS_AUTOSIZE
                                         : info.fsStyle & ~BTNS_AUTOSIZE);
    // Styles that already fit are not written again, so repeated layouts leave the control alone.
    if (want == info.fsStyle) continue;
    info.fsStyle = want;
    sendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
  }
}

void QvCBar::onBarStyleChange(DWORD oldStyle, DWORD newStyle) {
  fw::ToolBar::onBarStyleChange(oldStyle, newStyle);
  // The style can change before the window exists, when there are no buttons to lay out.
  if (!handle() || oldStyle == newStyle) return;
  DWORD mode = (newStyle & fw::kBarFloating) && (newStyle & fw::kBarSizeDynamic)
                   ? fw::kLayoutHorz | fw::kLayoutMruWidth
               : (newStyle & fw::kBarOrientHorz) ? fw::kLayoutHorz | fw::kLayoutHorzDock
                                                 : fw::kLayoutVertDock;
  calcDynamicLayout(-1, mode | fw::kLayoutCommit);
}

void QvCBar::drawGripper(fw::Dc& dc, const fw::Rect& gripper) {
  RECT r = gripper;
  FillRect(dc.handle(), &r, GetSysColorBrush(COLOR_BTNFACE));
  fw::ToolBar::drawGripper(dc, gripper);
}

void QvCBar::SetWindowText(const wchar_t* text) {
  setText(text);
  // While the bar floats, the visible caption belongs to the floating frame, so that window needs
  // the text as well.
  if (fw::FloatingFrame* f = floatingFrame()) f->setText(text);
}

// ---- QvCToolBar ----
const fw::MessageMap* QvCToolBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectCommand<&QvCToolBar::onClicked>(BN_CLICKED),
      fw::onMessage<&QvCToolBar::onHelpHitTest>(fw::kMsgHelpHitTest),
  };
  static constexpr fw::MessageMap map{&QvCBar::staticMap, entries};
  return &map;
}

// The steps build on each other: the buttons must be loaded before they are docked and measured,
// and the width must be set before the text buttons are fitted to it.
bool QvCToolBar::CreateDockedToolBar(fw::Window* frame, const std::vector<TsToolRecord>& entries,
                                     int position, bool visible, bool textMode,
                                     QvCBar* followBar) {
  if (!CreateBar(frame, kDockedStyle, static_cast<int>(entries.size()), textMode, position,
                 visible, followBar))
    return false;
  LoadButtons(entries);
  DockBar();
  CalcButtonSizes(entries);
  // Smallest and largest width are set to the same value, which holds buttons that do not size
  // themselves to buttonWidth_.
  sendMessage(TB_SETBUTTONWIDTH, 0, MAKELPARAM(buttonWidth_, buttonWidth_));
  // The smallest width holds for the text buttons from now on, as it would
  // on a control that applies it to self-sizing buttons.
  if (textMode_) fitTextButtons(isHorizontal());
  return true;
}

// Unlike the docked creation this never calls DockBar. The bar stays where it was made until
// SetBarPosition or show() brings it up.
bool QvCToolBar::CreateToolBar(fw::Window* parent, const std::vector<TsToolRecord>& entries,
                               int position, bool textMode, QvCBar* followBar) {
  DWORD style = position == 0 ? kPlacedHorizontal : kPlacedVertical;
  if (!CreateBar(parent, style, static_cast<int>(entries.size()), textMode, position, false,
                 followBar))
    return false;
  LoadButtons(entries);
  CalcButtonSizes(entries);
  sendMessage(TB_SETBUTTONWIDTH, 0, MAKELPARAM(buttonWidth_, buttonWidth_));
  // The smallest width holds for the text buttons from now on, as it would
  // on a control that applies it to self-sizing buttons.
  if (textMode_) fitTextButtons(isHorizontal());
  return true;
}

void QvCToolBar::LoadButtons(const std::vector<TsToolRecord>& entries) {
  // The image size first: the bar's image list takes it from its first image.
  LONG w = 0, h = 0;
  for (const TsToolRecord& e : entries) {
    BITMAP bm{};
    if (e.bitmap && GetObjectW(static_cast<HBITMAP>(e.bitmap), sizeof bm, &bm)) {
      w = std::max(w, bm.bmWidth);
      h = std::max(h, bm.bmHeight);
    }
  }
  if (w > 0 && h > 0) sendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(w, h));
  while (buttonCount() > 0) sendMessage(TB_DELETEBUTTON, 0);
  // The numbers refer to the buttons just deleted.
  imageList_.clear();
  std::vector<TBBUTTON> buttons(entries.size());
  int image = 0;
  // Each entry yields exactly one button, separators and failed bitmaps included, so an entry's
  // number is also its button's index. SetButtonState and GetButtonState depend on this.
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const TsToolRecord& e = entries[j];
    TBBUTTON& b = buttons[j];
    if (!e.bitmap) {
      b.fsStyle = BTNS_SEP;
      continue;
    }
    b.fsState = TBSTATE_ENABLED;
    if (addBitmap(static_cast<HBITMAP>(e.bitmap), 1) >= 0) {
      // For a button, a separator and a button the list becomes 0, 2, so state number 2 addresses
      // the button at index 2.
      imageList_.push_back(static_cast<int>(j));
      b.iBitmap = image;
      b.idCommand = static_cast<int>(e.commandId);
      b.fsStyle = static_cast<BYTE>((e.type == 1 ? BTNS_CHECK : BTNS_BUTTON) | BTNS_AUTOSIZE);
      // The pointer leads into the entry's own string, so the entries must stay unchanged until
      // the buttons are added below.
      if (!e.text.empty()) b.iString = reinterpret_cast<INT_PTR>(e.text.c_str());
    } else {
      b.iBitmap = I_IMAGENONE;
    }
    ++image;
  }
  if (!buttons.empty())
    sendMessage(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

bool QvCToolBar::AddButton(const TsToolRecord& e, int entryNumber, int index, int image) {
  TBBUTTON b{};
  if (!e.bitmap) {
    b.fsStyle = BTNS_SEP;
  } else {
    b.fsState = TBSTATE_ENABLED;
    b.iBitmap = I_IMAGENONE;
    if (addBitmap(static_cast<HBITMAP>(e.bitmap), 1) >= 0) {
      b.iBitmap = image;
      b.idCommand = static_cast<int>(e.commandId);
      b.fsStyle = static_cast<BYTE>((e.type == 1 ? BTNS_CHECK : BTNS_BUTTON) | BTNS_AUTOSIZE);
      if (!e.text.empty()) b.iString = reinterpret_cast<INT_PTR>(e.text.c_str());
    }
  }
  if (!sendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)))
    return false;
  // A separator is complete here and gives true. A button whose bitmap failed gives false although
  // it has been inserted, without a command or image.
  if (!e.bitmap || b.iBitmap == I_IMAGENONE) return !e.bitmap;
  // The image list stays in button order.
  auto at = std::find_if(imageList_.begin(), imageList_.end(),
                         [&](int n) { return n >= entryNumber; });
  // Entry 3 added to 0, 2, 5 gives 0, 2, 3, 5. The numbers already listed are not shifted.
  imageList_.insert(at, entryNumber);
  return true;
}

bool QvCToolBar::onHelpHitTest(fw::Message& m) {
  // The halves are read as signed, since a point left of or above the bar has negative
  // coordinates.
  POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  int hit = static_cast<int>(sendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
  TBBUTTON b{};
  // Separators and points off the buttons report nothing. For a button the callback gets the
  // command id less 0x8000, so 0x8003 arrives as 3.
  if (widget && hit >= 0 &&
      sendMessage(TB_GETBUTTON, static_cast<WPARAM>(hit), reinterpret_cast<LPARAM>(&b)) &&
      !(b.fsStyle & BTNS_SEP))
    widget->callHelpCallbacks(b.idCommand - 0x8000, -1, -1, 1);
  // The message counts as answered whether or not a button was hit.
  m.result = 1;
  return true;
}

void QvCToolBar::CalcButtonSizes(const std::vector<TsToolRecord>& entries) {
  LONG w = 0, h = 0, widest = 0;
  for (const TsToolRecord& e : entries) {
    BITMAP bm{};
    if (e.bitmap && GetObjectW(static_cast<HBITMAP>(e.bitmap), sizeof bm, &bm)) {
      w = std::max(w, bm.bmWidth);
      h = std::max(h, bm.bmHeight);
    }
  }
  for (int i = 0; i < buttonCount(); ++i) {
    RECT r{};
    if (itemRect(i, &r)) widest = std::max(widest, r.right - r.left);
  }
  // With images 16 wide and a widest button of 23 the width is 28. In text mode 5 is added and
  // buttonWidth_ is the lower limit: 33 becomes 100 by default, while a widest button of 130 gives
  // 135.
  LONG width = std::max(w + 12, widest);
  if (textMode_) width = std::max<LONG>(buttonWidth_, width + 5);
  setSizes(SIZE{width, h + 7}, SIZE{w, h});
}

bool QvCToolBar::SetButtonState(std::uint32_t n, std::uint32_t flags) {
  if (n < 1 || n > imageList_.size()) return false;
  int index = imageList_[n - 1];
  TBBUTTON b{};
  if (!sendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)))
    return false;
  // The control stores "enabled" and the look stores "disabled", so this bit is inverted here and
  // again when written back.
  TsToolLook look{(b.fsState & TBSTATE_ENABLED) == 0, (b.fsState & TBSTATE_CHECKED) != 0,
                  (b.fsState & TBSTATE_PRESSED) != 0, (b.fsState & TBSTATE_INDETERMINATE) != 0};
  look = tsToolApplyState(look, flags);
  // Only the four bits of the look are replaced. Others, such as the row wrap set by the layout,
  // must survive a change of state.
  BYTE s = b.fsState & ~(TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_PRESSED |
                         TBSTATE_INDETERMINATE);
  if (!look.disabled) s |= TBSTATE_ENABLED;
  if (look.checked) s |= TBSTATE_CHECKED;
  if (look.pressed) s |= TBSTATE_PRESSED;
  if (look.indeterminate) s |= TBSTATE_INDETERMINATE;
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_STATE;
  info.fsState = s;
  return sendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&info)) != 0;
}

bool QvCToolBar::GetButtonState(std::uint32_t n, std::uint32_t* flags) const {
  if (n < 1 || n > imageList_.size()) return false;
  TBBUTTON b{};
  if (!sendMessage(TB_GETBUTTON, static_cast<WPARAM>(imageList_[n - 1]),
                   reinterpret_cast<LPARAM>(&b)))
    return false;
  // Pressed and indeterminate are passed as false, so a caller never sees them reported even after
  // SetButtonState has set them.
  TsToolLook look{(b.fsState & TBSTATE_ENABLED) == 0, (b.fsState & TBSTATE_CHECKED) != 0, false,
                  false};
  *flags = tsToolStateOf(look);
  return true;
}

fw::Size QvCToolBar::calcFixedLayout(bool stretch, bool horizontal) {
  return fw::ToolBar::calcFixedLayout(stretch, horizontal);
}

bool QvCToolBar::onClicked(fw::Message& m) {
  auto* w = dynamic_cast<TsToolBarWidgetRec*>(widget);
  // Without a tool bar widget the click is left unhandled.
  if (!w) return false;
  UINT id = LOWORD(m.wParam);
  int index = commandToIndex(id);
  TBBUTTON b{};
  // The detail is 0 for a plain button, 1 for a check button now checked and 2 for one now
  // unchecked.
  std::uint32_t detail = 0;
  if (index >= 0 &&
      sendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)) &&
      (b.fsStyle & BTNS_CHECK))
    detail = (b.fsState & TBSTATE_CHECKED) ? 1 : 2;
  // The callback may destroy the widget, so only the message is touched after it.
  w->callSelectCallback(id, detail);
  m.result = 0;
  return true;
}

// ---- The tool bar windows ----
namespace {
// Connects the toolkit's tool bar widgets to the bars above. For a window that is not a tool bar,
// setters do nothing and queries give 0 or false.
class QvToolBarWindows : public TsToolBarWindows {
 public:
  void* makeBitmap(void* image, bool* failed) override {
    if (!image) return nullptr;
    TsPixel face = TsColorTable::instance().systemColorPixel(COLOR_BTNFACE);
    void* b = static_cast<TsImageRec*>(image)->createBitmap(&face);
    // The flag is only ever set, so the caller clears it beforehand. A missing image gives null
    // without counting as a failure.
    if (!b) *failed = true;
    return b;
  }
  void* blankBitmap() override {
    // One blank bitmap is made on first use and shared by all callers, which is why freeBitmap
    // passes over it.
    if (!blank_) {
      HDC screen = GetDC(nullptr);
      // Made from the screen's context, because a new memory context would give a monochrome
      // bitmap.
      HBITMAP b = CreateCompatibleBitmap(screen, 1, 16);
      HDC mem = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(mem, b);
      RECT r{0, 0, 1, 16};
      FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
      // The bitmap must be out of the context before it can be used in another one.
      SelectObject(mem, old);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
      blank_ = b;
    }
    return blank_;
  }
  void freeBitmap(void* bitmap) override {
    if (bitmap && bitmap != blank_) TsImageRec::destroyBitmap(bitmap);
  }
  void* create(TsWidgetRec* widget, const TsToolBarCreate& how,
               const std::vector<TsToolRecord>& records) override {
    fw::Window* parent = how.parent ? coreOf(how.parent)->nativeWindow() : nullptr;
    auto* bar = new QvCToolBar(widget);
    // -1 keeps the default of 100. The width must be set before creation, which already computes
    // the button sizes from it.
    if (how.buttonWidth != -1) bar->setButtonWidth(how.buttonWidth);
    auto* follow = how.followBar ? dynamic_cast<QvCBar*>(coreOf(how.followBar)) : nullptr;
    // A bar docks only when its parent is a frame window and barMode is off. The dockable flag is
    // passed as the visibility, so a bar without it ends up hidden by DockBar.
    bool ok = how.barMode || !dynamic_cast<fw::FrameWindow*>(parent)
                  ? bar->CreateToolBar(parent, records, static_cast<int>(how.gravity),
                                       how.textMode, follow)
                  : bar->CreateDockedToolBar(parent, records, static_cast<int>(how.gravity),
                                             how.dockable, how.textMode, follow);
    if (!ok) {
      // Once the window exists the bar belongs to it and deletes itself in postNcDestroy, so a
      // delete here would free it twice. Without a window nobody else would free it.
      if (bar->handle()) {
        bar->destroyWindow();
      } else {
        delete bar;
      }
      return nullptr;
    }
    return static_cast<void*>(static_cast<QvCCore*>(bar));
  }
  void setTitle(void* window, const std::u16string& text) override {
    if (auto* bar = barOf(window)) bar->SetWindowText(std::wstring(text.begin(), text.end()).c_str());
  }
  void setButtonState(void* window, std::uint32_t n, std::uint32_t state) override {
    if (auto* bar = barOf(window)) bar->SetButtonState(n, state);
  }
  bool buttonState(void* window, std::uint32_t n, std::uint32_t* state) override {
    auto* bar = barOf(window);
    return bar && bar->GetButtonState(n, state);
  }
  std::uint32_t position(void* window) override {
    auto* bar = barOf(window);
    return bar ? static_cast<std::uint32_t>(bar->GetBarPosition()) : 0;
  }
  void show(void* window, bool show) override {
    auto* bar = barOf(window);
    if (!bar) return;
    // In a frame the change goes through the frame, which manages its control bars. Elsewhere the
    // window itself is shown, without being activated.
    if (auto* frame = dynamic_cast<fw::FrameWindow*>(bar->frame())) {
      frame->showControlBar(bar, show, false);
    } else {
      bar->fw::Window::show(show ? SW_SHOWNA : SW_HIDE);
    }
  }
  void moveTo(void* window, int x, int y) override {
    if (auto* bar = barOf(window)) bar->SetBarPosition(x, y);
  }
  bool windowSize(void* window, int* width, int* height) override {
    return qvBarWindowSize(barOf(window), width, height);
  }
  bool clientSize(void* window, int* width, int* height) override {
    return qvBarClientSize(barOf(window), width, height);
  }

 private:
  HBITMAP blank_ = nullptr;
};
QvToolBarWindows g_toolBarWindows;
}  // namespace

// The installed object is static, so its address stays valid for as long as widgets use it.
void qvInstallToolBarWindows() { TsToolBarWindows::install(&g_toolBarWindows); }
