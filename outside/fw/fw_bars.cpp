// Control bars: the layout step, borders and gripper, and the tool, status
// and dialog bars.
#include <algorithm>

#include "fw_frame.h"
#include "fw_internal.h"

namespace fw {

namespace {
constexpr int kBorderWidth = 2;   // one edge of a bar border
constexpr int kGripperWidth = 8;  // the gripper strip of a bar

// A button's or menu item's command state seen through a tool bar.
class ToolCommandState : public CommandState {
 public:
  ToolCommandState(ToolBar* b, UINT i, UINT cmd) : tool_(b) {
    bar = b;
    index = i;
    id = cmd;
  }
  void enable(bool on) override {
    tool_->sendMessage(TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0));
  }
  void check(int state) override {
    UINT s = tool_->buttonState(id) & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE);
    if (state == 1) s |= TBSTATE_CHECKED;
    if (state == 2) s |= TBSTATE_INDETERMINATE;
    tool_->setButtonState(id, s);
  }
  void setText(const wchar_t* text) override {
    tool_->setButtonText(static_cast<int>(index), text);
  }

 private:
  ToolBar* tool_;
};

class PaneCommandState : public CommandState {
 public:
  PaneCommandState(StatusBar* b, UINT i, UINT cmd) : status_(b) {
    bar = b;
    index = i;
    id = cmd;
  }
  void enable(bool on) override {
    UINT pid = 0, style = 0;
    int width = 0;
    if (!status_->paneInfo(static_cast<int>(index), &pid, &style, &width)) return;
    UINT next = on ? (style & ~kPaneDisabled) : (style | kPaneDisabled);
    if (next != style) status_->setPaneInfo(static_cast<int>(index), pid, next, width);
  }
  void check(int state) override {
    UINT pid = 0, style = 0;
    int width = 0;
    if (!status_->paneInfo(static_cast<int>(index), &pid, &style, &width)) return;
    UINT next = state ? (style | kPanePopOut) : (style & ~kPanePopOut);
    if (next != style) status_->setPaneInfo(static_cast<int>(index), pid, next, width);
  }
  void setText(const wchar_t* text) override {
    if (status_->paneText(static_cast<int>(index)) != text) {
      status_->setPaneText(static_cast<int>(index), text);
    }
  }

 private:
  StatusBar* status_;
};
}  // namespace

// ---- ControlBar ---------------------------------------------------------------------------

const MessageMap* ControlBar::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&ControlBar::onSizeParent>(kMsgSizeParent),
      onMessage<&ControlBar::onIdleUpdate>(kMsgIdleUpdateCommands),
      onMessage<&ControlBar::onNcCalcSize>(WM_NCCALCSIZE),
      onMessage<&ControlBar::onNcPaint>(WM_NCPAINT),
  };
  static constexpr MessageMap map{&Window::staticMap, entries};
  return &map;
}

bool ControlBar::createBar(DWORD exStyle, const wchar_t* className, DWORD style, DWORD controlStyle,
                           FrameWindow* frame, UINT id) {
  if (!frame || !frame->handle()) return false;
  frame_ = frame;
  barStyle_ = style & kBarAll;
  DWORD windowStyle = (style & ~kBarAll) | controlStyle | WS_CHILD;
  return createEx(exStyle, className, nullptr, windowStyle, RECT{0, 0, 0, 0}, frame->handle(), id);
}

void ControlBar::setBarStyle(DWORD style) {
  DWORD old = barStyle_;
  barStyle_ = style & kBarAll;
  if (old != barStyle_) onBarStyleChange(old, barStyle_);
}

void ControlBar::onBarStyleChange(DWORD, DWORD) {
  if (handle()) {
    SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

RECT ControlBar::nonClientExtra() const {
  RECT r{borders_.left, borders_.top, borders_.right, borders_.bottom};
  if (barStyle_ & kBarBorderLeft) r.left += kBorderWidth;
  if (barStyle_ & kBarBorderTop) r.top += kBorderWidth;
  if (barStyle_ & kBarBorderRight) r.right += kBorderWidth;
  if (barStyle_ & kBarBorderBottom) r.bottom += kBorderWidth;
  if (barStyle_ & kBarGripper) {
    if (isHorizontal()) {
      r.left += kGripperWidth;
    } else {
      r.top += kGripperWidth;
    }
  }
  return r;
}

bool ControlBar::onNcCalcSize(Message& m) {
  callDefault(m);
  auto* r = reinterpret_cast<RECT*>(m.lParam);  // the first rectangle of either form
  RECT extra = nonClientExtra();
  r->left += extra.left;
  r->top += extra.top;
  r->right -= extra.right;
  r->bottom -= extra.bottom;
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
  m.result = 0;
  return true;
}

bool ControlBar::onNcPaint(Message& m) {
  callDefault(m);
  WindowDc dc(handle());
  Rect w = windowRect();
  w.offset(-w.left, -w.top);
  Rect inner = w;
  RECT extra = nonClientExtra();
  inner.left += extra.left;
  inner.top += extra.top;
  inner.right -= extra.right;
  inner.bottom -= extra.bottom;
  // Paint the frame around the client area only.
  ExcludeClipRect(dc.handle(), inner.left, inner.top, inner.right, inner.bottom);
  dc.fillRect(w, GetSysColorBrush(COLOR_BTNFACE));
  drawBorders(dc, w);
  if (barStyle_ & kBarGripper) {
    Rect g = w;
    if (isHorizontal()) {
      g.left += (barStyle_ & kBarBorderLeft) ? kBorderWidth + 2 : 2;
      g.right = g.left + 3;
      g.top += 3;
      g.bottom -= 3;
    } else {
      g.top += (barStyle_ & kBarBorderTop) ? kBorderWidth + 2 : 2;
      g.bottom = g.top + 3;
      g.left += 3;
      g.right -= 3;
    }
    drawGripper(dc, g);
  }
  m.result = 0;
  return true;
}

void ControlBar::drawBorders(Dc& dc, const Rect& window) {
  UINT edges = 0;
  if (barStyle_ & kBarBorderLeft) edges |= BF_LEFT;
  if (barStyle_ & kBarBorderTop) edges |= BF_TOP;
  if (barStyle_ & kBarBorderRight) edges |= BF_RIGHT;
  if (barStyle_ & kBarBorderBottom) edges |= BF_BOTTOM;
  if (!edges) return;
  RECT r = window;
  DrawEdge(dc.handle(), &r, (barStyle_ & kBarBorder3d) ? EDGE_ETCHED : BDR_SUNKENOUTER, edges);
}

void ControlBar::drawGripper(Dc& dc, const Rect& gripper) {
  RECT r = gripper;
  DrawEdge(dc.handle(), &r, BDR_RAISEDINNER, BF_RECT);
}

Size ControlBar::stretchToFrame(Size s, bool stretch, bool horizontal) const {
  if (stretch && frame_) {
    Rect c = frame_->clientRect();
    if (horizontal) {
      s.cx = c.width();
    } else {
      s.cy = c.height();
    }
  }
  return s;
}

Size ControlBar::calcFixedLayout(bool, bool) {
  Rect r = windowRect();
  return {r.width(), r.height()};
}

Size ControlBar::calcDynamicLayout(int, DWORD mode) {
  return calcFixedLayout((mode & kLayoutStretch) != 0,
                         (mode & (kLayoutHorz | kLayoutHorzDock)) != 0);
}

void ControlBar::onUpdateCommands(FrameWindow*, bool) {}

bool ControlBar::onIdleUpdate(Message& m) {
  if (isVisible() && frame_) onUpdateCommands(frame_, m.wParam != 0);
  m.result = 0;
  return true;
}

bool ControlBar::onSizeParent(Message& m) {
  auto* p = reinterpret_cast<SizeParentParams*>(m.lParam);
  m.result = 0;
  // The bar's own visibility: a bar shown in a frame not shown yet takes
  // its room already, so that showing the frame moves nothing.
  if (!p || !(GetWindowLongPtrW(handle(), GWL_STYLE) & WS_VISIBLE)) return true;
  DWORD align = barStyle_ & kBarAlignAny;
  bool horizontal = (align & kBarOrientHorz) != 0 || align == 0;
  Size size = calcFixedLayout(p->stretch, horizontal);
  RECT& room = p->rect;
  Rect place = room;
  if (align & kBarAlignTop || align == 0) {
    place.bottom = std::min(room.bottom, room.top + size.cy);
    if (!p->stretch) place.right = std::min(room.right, room.left + size.cx);
    room.top = place.bottom;
    p->used.cy += place.height();
  } else if (align & kBarAlignBottom) {
    place.top = std::max(room.top, room.bottom - size.cy);
    if (!p->stretch) place.right = std::min(room.right, room.left + size.cx);
    room.bottom = place.top;
    p->used.cy += place.height();
  } else if (align & kBarAlignLeft) {
    place.right = std::min(room.right, room.left + size.cx);
    if (!p->stretch) place.bottom = std::min(room.bottom, room.top + size.cy);
    room.left = place.right;
    p->used.cx += place.width();
  } else {
    place.left = std::max(room.left, room.right - size.cx);
    if (!p->stretch) place.bottom = std::min(room.bottom, room.top + size.cy);
    room.right = place.left;
    p->used.cx += place.width();
  }
  if (p->hdwp) {
    p->hdwp = DeferWindowPos(p->hdwp, handle(), nullptr, place.left, place.top, place.width(),
                             place.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(handle(), nullptr, place.left, place.top, place.width(), place.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

// ---- ToolBar ---------------------------------------------------------------------------------

const MessageMap* ToolBar::staticMap() {
  static constexpr MapEntry entries[] = {
      onReflectNotify<&ToolBar::onHotItemChange>(TBN_HOTITEMCHANGE),
      onMessage<&ToolBar::onFlatSizeMessage>(TB_SETBITMAPSIZE),
      onMessage<&ToolBar::onFlatSizeMessage>(TB_SETBUTTONSIZE),
      onMessage<&ToolBar::onFlatSizeMessage>(WM_SETTINGCHANGE),
      onMessage<&ToolBar::onFlatSizeMessage>(WM_SETFONT),
      onMessage<&ToolBar::onSetButtonWidth>(TB_SETBUTTONWIDTH),
  };
  static constexpr MessageMap map{&ControlBar::staticMap, entries};
  return &map;
}

bool ToolBar::createEx(FrameWindow* frame, DWORD controlStyle, DWORD style, const RECT& borders,
                       UINT id) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  borders_ = borders;
  DWORD control = controlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (style & kBarToolTips) control |= TBSTYLE_TOOLTIPS;
  if (!createBar(0, TOOLBARCLASSNAMEW, style, control, frame, id)) return false;
  sendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return true;
}

bool ToolBar::setButtons(const UINT* ids, int count) {
  if (count < 0) return false;
  while (buttonCount() > 0) sendMessage(TB_DELETEBUTTON, 0);
  std::vector<TBBUTTON> buttons(static_cast<std::size_t>(count));
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON& b = buttons[static_cast<std::size_t>(i)];
    b.fsState = TBSTATE_ENABLED;
    if (!ids) {
      b.iBitmap = I_IMAGENONE;
      b.fsStyle = BTNS_BUTTON;
    } else if (ids[i] == 0) {
      b.fsStyle = BTNS_SEP;
    } else {
      b.idCommand = static_cast<int>(ids[i]);
      b.iBitmap = image++;
      b.fsStyle = BTNS_BUTTON;
    }
  }
  if (count == 0) return true;
  return sendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(count),
                     reinterpret_cast<LPARAM>(buttons.data())) != 0;
}

bool ToolBar::setButtonInfo(int index, UINT id, UINT style, int image) const {
  TBBUTTONINFOW bi{};
  bi.cbSize = sizeof bi;
  bi.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_IMAGE;
  bi.idCommand = static_cast<int>(id);
  bi.fsStyle = static_cast<BYTE>(style);
  bi.iImage = image;
  return sendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&bi)) != 0;
}

bool ToolBar::buttonInfo(int index, UINT* id, UINT* style, int* image) const {
  TBBUTTON b{};
  if (!sendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) {
    return false;
  }
  if (id) *id = static_cast<UINT>(b.idCommand);
  if (style) *style = b.fsStyle;
  if (image) *image = b.iBitmap;
  return true;
}

bool ToolBar::setButtonText(int index, const wchar_t* text) const {
  TBBUTTONINFOW bi{};
  bi.cbSize = sizeof bi;
  bi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
  bi.pszText = const_cast<wchar_t*>(text ? text : L"");
  return sendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&bi)) != 0;
}

String ToolBar::buttonText(int index) const {
  wchar_t buf[1025] = {};
  TBBUTTONINFOW bi{};
  bi.cbSize = sizeof bi;
  bi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
  bi.pszText = buf;
  bi.cchText = static_cast<int>(std::size(buf)) - 1;
  if (sendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&bi)) <
      0) {
    return {};
  }
  return buf;
}

int ToolBar::addBitmap(HBITMAP bitmap, int count) const {
  TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  return static_cast<int>(
      sendMessage(TB_ADDBITMAP, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&ab)));
}

void ToolBar::setSizes(SIZE button, SIZE image) const {
  sendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  sendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
}

bool ToolBar::onFlatSizeMessage(Message& m) {
  constexpr DWORD kFlat = TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
  DWORD before = style();
  if ((before & kFlat) != kFlat) SetWindowLongPtrW(handle(), GWL_STYLE, before | kFlat);
  m.result = callDefault(m);
  if ((before & kFlat) != kFlat) {
    SetWindowLongPtrW(handle(), GWL_STYLE, (style() & ~kFlat) | (before & kFlat));
  }
  if (m.result && m.msg == TB_SETBITMAPSIZE) {
    imageSize_ = {LOWORD(m.lParam), HIWORD(m.lParam)};
  }
  DWORD bs = static_cast<DWORD>(sendMessage(TB_GETBUTTONSIZE));
  buttonSize_ = {LOWORD(bs), HIWORD(bs)};
  return true;
}

bool ToolBar::onSetButtonWidth(Message& m) {
  m.result = callDefault(m);
  if (m.result) minButtonWidth_ = LOWORD(m.lParam);
  return true;
}

namespace {
// One button as the wrapping sees it: its width, -1 when hidden.
struct LayoutItem {
  int width;
  bool separator;
};
struct Wrapped {
  std::vector<bool> wraps;  // the buttons that end their row
  int rows = 0;
  int width = 0;  // of the widest row
  int gaps = 0;   // room between rows left by separators that end them
};

// Rows of ITEMS no wider than WIDTH, greedily; the first button of a row
// always fits. A separator where a row ends ends it: the control keeps it at
// the row's end and leaves two thirds of its width between the rows.
Wrapped wrapItems(const std::vector<LayoutItem>& items, int width) {
  Wrapped out;
  out.wraps.assign(items.size(), false);
  int x = 0, last = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LayoutItem& it = items[i];
    if (it.width < 0) continue;
    if (last >= 0 && x + it.width > width) {
      ++out.rows;
      if (it.separator) {
        out.wraps[i] = true;
        out.width = std::max(out.width, x + it.width);
        out.gaps += it.width * 2 / 3;
        x = 0;
        last = -1;
        continue;
      }
      std::size_t end = static_cast<std::size_t>(last);
      out.wraps[end] = true;
      if (items[end].separator) out.gaps += items[end].width * 2 / 3;
      x = 0;
    }
    x += it.width;
    last = static_cast<int>(i);
    out.width = std::max(out.width, x);
  }
  if (last >= 0) ++out.rows;
  return out;
}

// The narrowest width from the widest button to HIGH whose wrapping FITS
// (FITS holds at HIGH and, the wrapping being greedy, at every width above
// one where it holds). No row is narrower than its widest button, so the
// width found is the widest row's.
template <typename Fits>
int narrowestWidth(const std::vector<LayoutItem>& items, int high, Fits fits) {
  int low = 0;
  for (const LayoutItem& it : items) low = std::max(low, it.width);
  if (low >= high) return high;
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (fits(wrapItems(items, mid))) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return high;
}
}  // namespace

Size ToolBar::calcFixedLayout(bool stretch, bool horizontal) {
  return calcLayout(-1, (stretch ? kLayoutStretch : 0) |
                            (horizontal ? kLayoutHorz | kLayoutHorzDock : kLayoutVertDock));
}

Size ToolBar::calcDynamicLayout(int length, DWORD mode) {
  if (length == -1 && !(mode & (kLayoutMruWidth | kLayoutCommit)) &&
      (mode & (kLayoutHorzDock | kLayoutVertDock))) {
    return calcFixedLayout((mode & kLayoutStretch) != 0, (mode & kLayoutHorzDock) != 0);
  }
  return calcLayout(length, mode);
}

Size ToolBar::calcLayout(int length, DWORD mode, int horzDockWidth) {
  int n = buttonCount();
  std::vector<LayoutItem> items(static_cast<std::size_t>(std::max(n, 0)));
  int total = 0;
  for (int i = 0; i < n; ++i) {
    TBBUTTON b{};
    RECT r{};
    LayoutItem& it = items[static_cast<std::size_t>(i)];
    sendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    it.separator = (b.fsStyle & BTNS_SEP) != 0;
    if (b.fsState & TBSTATE_HIDDEN) {
      it.width = -1;
      continue;
    }
    itemRect(i, &r);
    it.width = static_cast<int>(r.right - r.left);
    // A separator that ends a row may be drawn across it: its own width.
    if (it.separator && (b.fsState & TBSTATE_WRAP)) it.width = b.iBitmap > 0 ? b.iBitmap : 8;
    total += std::max(it.width, 0);
  }
  DWORD bs = static_cast<DWORD>(sendMessage(TB_GETBUTTONSIZE));
  int rowHeight = HIWORD(bs);
  RECT extra = nonClientExtra();
  int extraX = extra.left + extra.right, extraY = extra.top + extra.bottom;

  int width;
  if (mode & kLayoutMruWidth) {
    width = mruWidth_;
  } else if (mode & kLayoutHorzDock) {
    width = horzDockWidth;
  } else if (mode & kLayoutVertDock) {
    width = 0;
  } else if (mode & kLayoutLengthY) {
    int wanted = length < 0 ? -1 : length - extraY;
    width = narrowestWidth(items, std::max(total, 0),
                           [&](const Wrapped& w) { return w.rows * rowHeight + w.gaps <= wanted; });
  } else {
    width = length < 0 ? kLayoutNoWrap : std::max(0, length - extraX);
  }
  width = std::max(0, width);
  if (!(mode & (kLayoutVertDock | kLayoutLengthY)) && width > 0) {
    // No wider than the rows need.
    int rows = wrapItems(items, width).rows;
    width = narrowestWidth(items, std::min(width, std::max(total, 0)),
                           [&](const Wrapped& w) { return w.rows <= rows; });
  }
  Wrapped laid = wrapItems(items, width);
  Size size{laid.width + extraX, std::max(laid.rows, 1) * rowHeight + laid.gaps + extraY};

  bool docked = (mode & (kLayoutHorzDock | kLayoutVertDock)) != 0;
  if ((mode & kLayoutCommit) || docked) {
    for (int i = 0; i < n; ++i) {
      const LayoutItem& it = items[static_cast<std::size_t>(i)];
      if (it.width < 0) continue;
      TBBUTTONINFOW info{};
      info.cbSize = sizeof info;
      info.dwMask = TBIF_BYINDEX | TBIF_STATE;
      sendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
      BYTE want = static_cast<BYTE>(laid.wraps[static_cast<std::size_t>(i)]
                                        ? info.fsState | TBSTATE_WRAP
                                        : info.fsState & ~TBSTATE_WRAP);
      if (want == info.fsState) continue;
      info.fsState = want;
      sendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
    }
    // The control's own places of the buttons give the size.
    LONG right = 0, bottom = 0;
    for (int i = 0; i < n; ++i) {
      RECT r{};
      if (items[static_cast<std::size_t>(i)].width >= 0 && itemRect(i, &r)) {
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
      }
    }
    if (n > 0) size = {right + extraX, (bottom > 0 ? bottom : rowHeight) + extraY};
    if ((mode & kLayoutCommit) && (barStyle_ & kBarFloating) && !docked) mruWidth_ = width;
  }
  bool horizontal = (mode & (kLayoutHorz | kLayoutHorzDock)) != 0 && !(mode & kLayoutVertDock);
  return stretchToFrame(size, (mode & kLayoutStretch) != 0, horizontal);
}

void ToolBar::onUpdateCommands(FrameWindow* target, bool disable) {
  int n = buttonCount();
  for (int i = 0; i < n; ++i) {
    UINT id = 0, style = 0;
    if (!buttonInfo(i, &id, &style, nullptr) || (style & BTNS_SEP) || id == 0) continue;
    ToolCommandState state(this, static_cast<UINT>(i), id);
    if (!target->routeUpdate(state) && disable && !target->hasCommandHandler(id)) {
      state.enable(false);
    }
  }
}

bool ToolBar::onHotItemChange(Message& m) {
  const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(m.lParam);
  if ((barStyle_ & kBarFlyBy) && frame_) {
    if (hot->dwFlags & HICF_LEAVING) {
      frame_->setMessageString(kIdIdleMessage);
    } else if (hot->idNew != 0) {
      frame_->setMessageString(static_cast<UINT>(hot->idNew));
    }
  }
  m.result = 0;  // the hot item may change
  return true;
}

// ---- StatusBar --------------------------------------------------------------------------------

const MessageMap* StatusBar::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&StatusBar::onSize>(WM_SIZE),
      onMessage<&StatusBar::onSetFont>(WM_SETFONT),
  };
  static constexpr MessageMap map{&ControlBar::staticMap, entries};
  return &map;
}

namespace {
// Texts of the key indicators when the program has no string for them.
const wchar_t* indicatorDefault(UINT id) {
  switch (id) {
    case kIdIndicatorCaps:
      return L"CAP";
    case kIdIndicatorNum:
      return L"NUM";
    case kIdIndicatorScroll:
      return L"SCRL";
    case kIdIndicatorKana:
      return L"KANA";
    default:
      return L"";
  }
}

int indicatorKey(UINT id) {
  switch (id) {
    case kIdIndicatorCaps:
      return VK_CAPITAL;
    case kIdIndicatorNum:
      return VK_NUMLOCK;
    case kIdIndicatorScroll:
      return VK_SCROLL;
    case kIdIndicatorKana:
      return VK_KANA;
    default:
      return 0;
  }
}
}  // namespace

bool StatusBar::create(FrameWindow* frame, DWORD style, UINT id) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  DWORD control = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (!createBar(0, STATUSCLASSNAMEW, style, control, frame, id)) return false;
  // The frame's font, so panes measure as the frame's text does.
  if (HFONT f = frame->font()) {
    setFont(f, false);
  } else {
    measureHeight();
  }
  return true;
}

void StatusBar::measureHeight() {
  ClientDc dc(handle());
  HFONT f = font();
  HGDIOBJ old = f ? dc.select(f) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.handle(), &tm);
  if (old) dc.select(old);
  int borders[3] = {};
  sendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  RECT extra = nonClientExtra();
  height_ = static_cast<int>(tm.tmHeight) + 2 * borders[1] + 4 + extra.top + extra.bottom;
}

bool StatusBar::onSetFont(Message& m) {
  m.result = callDefault(m);
  measureHeight();
  // Panes sized from their texts follow the new font.
  for (Pane& p : panes_) {
    if (p.id != 0 && !(p.style & kPaneStretch) && !p.text.empty()) {
      ClientDc dc(handle());
      HGDIOBJ old = dc.select(font());
      p.width = dc.textExtent(p.text).cx;
      dc.select(old);
    }
  }
  applyPanes();
  return true;
}

bool StatusBar::setIndicators(const UINT* ids, int count) {
  if (count < 0 || (count > 0 && !ids) || count > 255) return false;
  panes_.clear();
  ClientDc dc(handle());
  HGDIOBJ old = font() ? dc.select(font()) : nullptr;
  for (int i = 0; i < count; ++i) {
    Pane p{ids[i], kPaneNormal, 0, {}};
    if (p.id != 0) {
      p.text = loadString(p.id);
      if (p.text.empty()) p.text = indicatorDefault(p.id);
      p.width = dc.textExtent(p.text).cx;
      if (indicatorKey(p.id)) p.text.clear();  // shown by the idle update
    }
    panes_.push_back(std::move(p));
  }
  if (old) dc.select(old);
  applyPanes();
  return true;
}

int StatusBar::commandToIndex(UINT id) const {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    if (panes_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

bool StatusBar::setPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= paneCount() || width < 0) return false;
  Pane& p = panes_[static_cast<std::size_t>(index)];
  p.id = id;
  p.style = style;
  p.width = width;
  applyPanes();
  return true;
}

bool StatusBar::paneInfo(int index, UINT* id, UINT* style, int* width) const {
  if (index < 0 || index >= paneCount()) return false;
  const Pane& p = panes_[static_cast<std::size_t>(index)];
  if (id) *id = p.id;
  if (style) *style = p.style;
  if (width) *width = p.width;
  return true;
}

bool StatusBar::setPaneText(int index, const wchar_t* text, bool update) {
  if (index < 0 || index >= paneCount()) return false;
  Pane& p = panes_[static_cast<std::size_t>(index)];
  p.text = text ? text : L"";
  UINT flags = p.style & (kPaneNoBorders | kPanePopOut);
  const wchar_t* shown = (p.style & kPaneDisabled) ? L"" : p.text.c_str();
  if (!sendMessage(SB_SETTEXTW, static_cast<WPARAM>(index) | flags,
                   reinterpret_cast<LPARAM>(shown))) {
    return false;
  }
  if (update) UpdateWindow(handle());
  return true;
}

String StatusBar::paneText(int index) const {
  if (index < 0 || index >= paneCount()) return {};
  return panes_[static_cast<std::size_t>(index)].text;
}

void StatusBar::applyPanes() {
  if (!handle()) return;
  int borders[3] = {};
  sendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  int gap = borders[2];
  int pad = 2 * borders[0] + 4;  // room inside a pane around its text
  Rect client = clientRect();
  int fixed = 0, stretch = 0;
  for (const Pane& p : panes_) {
    if (p.style & kPaneStretch) {
      ++stretch;
    } else {
      fixed += p.width + pad;
    }
  }
  int n = paneCount();
  int rest = client.width() - fixed - gap * (n > 0 ? n - 1 : 0);
  std::vector<int> edges;
  int x = 0;
  for (const Pane& p : panes_) {
    int w = p.width + pad;
    if (p.style & kPaneStretch) w = std::max(p.width, stretch ? rest / stretch : 0);
    x += w;
    edges.push_back(x);
    x += gap;
  }
  if (!edges.empty()) edges.back() = -1;  // the last pane reaches the end
  sendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (int i = 0; i < n; ++i) {
    const Pane& p = panes_[static_cast<std::size_t>(i)];
    UINT flags = p.style & (kPaneNoBorders | kPanePopOut);
    const wchar_t* shown = (p.style & kPaneDisabled) ? L"" : p.text.c_str();
    sendMessage(SB_SETTEXTW, static_cast<WPARAM>(i) | flags, reinterpret_cast<LPARAM>(shown));
  }
}

bool StatusBar::onSize(Message& m) {
  m.result = callDefault(m);
  applyPanes();
  return true;
}

Size StatusBar::calcFixedLayout(bool, bool) {
  LONG width = frame_ ? frame_->clientRect().right : 0;
  return {width, height_};
}

void StatusBar::onUpdateCommands(FrameWindow* target, bool disable) {
  for (int i = 0; i < paneCount(); ++i) {
    Pane& p = panes_[static_cast<std::size_t>(i)];
    if (p.id == 0) continue;
    if (int key = indicatorKey(p.id)) {
      // A key indicator shows its text while its key is locked.
      String on = loadString(p.id);
      if (on.empty()) on = indicatorDefault(p.id);
      String want = (GetKeyState(key) & 1) ? on : String();
      if (want != p.text) setPaneText(i, want.c_str(), false);
      continue;
    }
    PaneCommandState state(this, static_cast<UINT>(i), p.id);
    if (!target->routeUpdate(state) && disable && !target->hasCommandHandler(p.id)) {
      state.enable(false);
    }
  }
}

// ---- DialogBar --------------------------------------------------------------------------------

const MessageMap* DialogBar::staticMap() {
  static constexpr MessageMap map{&ControlBar::staticMap, {}};
  return &map;
}

bool DialogBar::create(FrameWindow* frame, UINT templateId, DWORD style, UINT id) {
  return createFrom(frame, templateId, nullptr, style, id);
}

bool DialogBar::create(FrameWindow* frame, const DLGTEMPLATE* tmpl, DWORD style, UINT id) {
  return tmpl && createFrom(frame, 0, tmpl, style, id);
}

bool DialogBar::createFrom(FrameWindow* frame, UINT templateId, const DLGTEMPLATE* tmpl,
                           DWORD style, UINT id) {
  if (!frame || !frame->handle() || handle()) return false;
  frame_ = frame;
  barStyle_ = style & kBarAll;
  HWND h = detail::createDialogWindow(this, templateId, tmpl, frame->handle());
  if (!h) return false;
  // The template makes a child window (WS_CHILD); the id and the
  // visibility come from the call.
  SetWindowLongPtrW(h, GWLP_ID, static_cast<LONG_PTR>(id));
  ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  Rect r = windowRect();
  size_ = {r.width(), r.height()};
  return true;
}

Size DialogBar::calcFixedLayout(bool stretch, bool horizontal) {
  return stretchToFrame(size_, stretch, horizontal);
}

bool DialogBar::routeCommand(UINT id, UINT code, Message& m) {
  // The bar's own map, then the frame (the controls' commands are the frame's).
  if (ControlBar::routeCommand(id, code, m)) return true;
  return frame_ && frame_->routeCommand(id, code, m);
}

}  // namespace fw
