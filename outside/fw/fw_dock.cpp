// Docking: the frame's dock bars with their rows of bars, and the floating
// frames of bars that float.
#include <algorithm>

#include "fw_frame.h"
#include "fw_internal.h"

namespace fw {

namespace {
// Ties a dock bar's window id to the alignment flag of its side; create, enableDocking and
// dockControlBar all look sides up in the table below.
struct Side {
  UINT id;
  DWORD align;
};
// The order in which a bar without a chosen side docks.
constexpr Side kSides[] = {{kIdDockBarTop, kBarAlignTop},
                           {kIdDockBarBottom, kBarAlignBottom},
                           {kIdDockBarLeft, kBarAlignLeft},
                           {kIdDockBarRight, kBarAlignRight}};

void placeWindow(HWND w, HWND parent, int x, int y, int cx, int cy) {
  // The position is in client coordinates of PARENT, so the parent has to be right before the
  // move. A window already there is not reparented on each layout.
  if (GetParent(w) != parent) SetParent(w, parent);
  SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

// The dock bar and the floating frame hold plain pointers to this bar, so both must forget it
// here. The floating frame's window stays, and its methods test for a null bar.
ControlBar::~ControlBar() {
  if (dockBar_) dockBar_->remove(this);
  if (floating_) floating_->bar_ = nullptr;
}

// ---- DockBar ---------------------------------------------------------------------------------

const MessageMap* DockBar::staticMap() {
  static constexpr MessageMap map{&ControlBar::staticMap, {}};
  return &map;
}

bool DockBar::create(FrameWindow* frame, UINT id) {
  DWORD align = 0;
  for (const Side& s : kSides)
    if (s.id == id) align = s.align;
  // An id outside the table leaves align at 0, and no window is made.
  if (!align) return false;
  // The row's room beside its bars is erased in the face colour: else it
  // shows whatever lay there before.
  return createBar(0,
                   registerClass(0, LoadCursorW(nullptr, IDC_ARROW),
                                 GetSysColorBrush(COLOR_BTNFACE)),
                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | align, 0, frame,
                   id);
}

// The slots do not own their bars: these may outlive the dock bar and must not call remove on it
// from their destructor.
DockBar::~DockBar() {
  for (auto& row : rows_)
    for (Slot& s : row) s.bar->dockBar_ = nullptr;
}

// A dock bar frees itself when its window goes, so it must come from new, and may be deleted by
// hand only when create failed, as enableDocking does.
void DockBar::postNcDestroy() { delete this; }

bool DockBar::onWndMsg(Message& m) {
  // Child controls and bars send their commands and notifications to their parent, which is the
  // dock bar while docked; passing them on brings them to the frame as if the bar were its direct
  // child.
  if ((m.msg == WM_COMMAND || m.msg == WM_NOTIFY) && frame_ && frame_->handle()) {
    m.result = SendMessageW(frame_->handle(), m.msg, m.wParam, m.lParam);
    return true;
  }
  return ControlBar::onWndMsg(m);
}

void DockBar::dock(ControlBar* bar, const RECT* drop) {
  if (!bar || !bar->handle()) return;
  // Taken out first, so a bar moved within this dock bar never has two slots, and a row it leaves
  // empty is gone before rows are counted and measured.
  remove(bar);
  bool horizontal = isHorizontal();
  // One past the last row means a new row at the end. It stays so without a drop rectangle or when
  // the drop point lies outside every band.
  std::size_t row = rows_.size();
  int offset = 0;
  if (drop) {
    // The drop rectangle is in screen coordinates, and only its top left corner counts: one
    // coordinate gives the offset along the row, the other picks the row.
    POINT at{drop->left, drop->top};
    ScreenToClient(handle(), &at);
    offset = std::max(0, static_cast<int>(horizontal ? at.x : at.y));
    int across = horizontal ? at.y : at.x;
    // The row whose band holds the drop point.
    int start = 0;
    // With rows 26 and 30 deep and a drop at 40 across, the first band 0 to 25 does not match,
    // start becomes 26, and the second band 26 to 55 does: row 1.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      int depth = 0;
      for (const Slot& s : rows_[r]) {
        Rect w = s.bar->windowRect();
        depth = std::max(depth, static_cast<int>(horizontal ? w.height() : w.width()));
      }
      // A row of no depth still gets a band of one pixel.
      if (across >= start && across < start + std::max(depth, 1)) {
        row = r;
        break;
      }
      start += depth;
    }
  }
  if (row == rows_.size()) rows_.emplace_back();
  auto& slots = rows_[row];
  // Slots stay sorted by offset, and a bar goes behind those of equal offset: 100 dropped into 0,
  // 100, 200 lands before the 200.
  auto at = std::find_if(slots.begin(), slots.end(),
                         [&](const Slot& s) { return s.offset > offset; });
  slots.insert(at, Slot{bar, offset});
  bar->dockBar_ = this;
  // The bar drops its old side and the floating mark and takes the side of this dock bar, which
  // its layout then reads.
  DWORD style = bar->barStyle() & ~(kBarAlignAny | kBarFloating);
  bar->setBarStyle(style | (barStyle_ & kBarAlignAny));
  SetParent(bar->handle(), handle());
}

// Clears the bar's back pointer only when its slot is found here. Erasing a row invalidates the
// iterator, so the function returns at once instead of going on with the loop.
bool DockBar::remove(ControlBar* bar) {
  for (auto r = rows_.begin(); r != rows_.end(); ++r) {
    auto s = std::find_if(r->begin(), r->end(), [&](const Slot& x) { return x.bar == bar; });
    if (s == r->end()) continue;
    r->erase(s);
    if (r->empty()) rows_.erase(r);
    bar->dockBar_ = nullptr;
    return true;
  }
  return false;
}

int DockBar::rowOf(const ControlBar* bar) const {
  for (std::size_t r = 0; r < rows_.size(); ++r)
    for (const Slot& s : rows_[r])
      if (s.bar == bar) return static_cast<int>(r);
  return -1;
}

const std::vector<ControlBar*> DockBar::bars() const {
  std::vector<ControlBar*> out;
  for (const auto& row : rows_)
    for (const Slot& s : row) out.push_back(s.bar);
  return out;
}

// The offset is a wish, not a position: layoutRows pushes the bar further along if the one before
// it reaches past it.
void DockBar::setOffset(ControlBar* bar, int offset) {
  for (auto& row : rows_) {
    for (Slot& s : row) {
      if (s.bar != bar) continue;
      s.offset = std::max(0, offset);
      // After the sort the reference s may name another bar's slot, so it is not used again. Bars
      // of equal offset keep their order.
      std::stable_sort(row.begin(), row.end(),
                       [](const Slot& a, const Slot& b) { return a.offset < b.offset; });
      if (frame_) frame_->recalcLayout();
      return;
    }
  }
}

// Walks the rows and returns their total depth; with PLACE it also moves the windows. For
// horizontal bars 80 and 60 wide at offsets 0 and 50, the first ends at 80, so the second starts
// at max(80, 50) = 80. At offset 100 it would start there and leave a gap of 20.
int DockBar::layoutRows(bool place) {
  bool horizontal = isHorizontal();
  int depth = 0;
  for (const auto& row : rows_) {
    int rowDepth = 0, along = 0;
    for (const Slot& s : row) {
      // The bar's own style bit is read, not IsWindowVisible, which would also be false while a
      // parent is hidden. Hidden bars keep their slot but take no room, and a row of only hidden
      // bars adds no depth.
      if (!(GetWindowLongPtrW(s.bar->handle(), GWL_STYLE) & WS_VISIBLE)) continue;
      Size size = (s.bar->barStyle() & kBarSizeDynamic)
                      ? s.bar->calcDynamicLayout(-1, horizontal ? kLayoutHorz | kLayoutHorzDock
                                                                : kLayoutVertDock)
                      : s.bar->calcFixedLayout(false, horizontal);
      along = std::max(along, s.offset);
      if (place) {
        if (horizontal)
          placeWindow(s.bar->handle(), handle(), along, depth, size.cx, size.cy);
        else
          placeWindow(s.bar->handle(), handle(), depth, along, size.cx, size.cy);
      }
      along += horizontal ? size.cx : size.cy;
      rowDepth = std::max(rowDepth, static_cast<int>(horizontal ? size.cy : size.cx));
    }
    depth += rowDepth;
  }
  return depth;
}

// A dock bar always spans its side of the frame.
Size DockBar::calcFixedLayout(bool, bool horizontal) {
  // Asking for the size also moves the bars into place, so this is not a pure query.
  int depth = layoutRows(true);
  Size s = horizontal ? Size{0, depth} : Size{depth, 0};
  return stretchToFrame(s, true, horizontal);
}

// ---- FloatingFrame ---------------------------------------------------------------------------

const MessageMap* FloatingFrame::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&FloatingFrame::onClose>(WM_CLOSE),
      onMessage<&FloatingFrame::onSizing>(WM_SIZING),
      onMessage<&FloatingFrame::onGetMinMaxInfo>(WM_GETMINMAXINFO),
  };
  static constexpr MessageMap map{&Window::staticMap, entries};
  return &map;
}

// The window starts at 10 by 10 pixels at the given point; fitToBar then sizes it and keeps that
// top left corner. The bar's window must already exist, as it is moved into this one.
bool FloatingFrame::create(FrameWindow* frame, ControlBar* bar, POINT at) {
  frame_ = frame;
  bar_ = bar;
  String title = bar->text();
  // The user sizes the frame of a bar of dynamic size; its rows follow.
  DWORD sizing = (bar->barStyle() & kBarSizeDynamic) ? WS_THICKFRAME : 0;
  if (!createEx(WS_EX_TOOLWINDOW, registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                                                GetSysColorBrush(COLOR_BTNFACE)),
                title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | sizing,
                RECT{at.x, at.y, at.x + 10, at.y + 10}, frame->handle(), 0))
    return false;
  SetParent(bar->handle(), handle());
  fitToBar();
  return true;
}

void FloatingFrame::fitToBar() {
  if (!bar_ || !bar_->handle()) return;
  // A bar of dynamic size floats in the rows of its most-recently-used width.
  Size size = (bar_->barStyle() & kBarSizeDynamic)
                  ? bar_->calcDynamicLayout(
                        -1, kLayoutMruWidth | kLayoutCommit | (bar_->isHorizontal() ? kLayoutHorz : 0))
                  : bar_->calcFixedLayout(false, bar_->isHorizontal());
  RECT r{0, 0, size.cx, size.cy};
  // Grows the bar's size by caption and borders, so that the client area comes out exactly as
  // large as the bar.
  AdjustWindowRectEx(&r, style(), FALSE, exStyle());
  Rect w = windowRect();
  SetWindowPos(handle(), nullptr, w.left, w.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(bar_->handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Rewrites the proposed rectangle while the user drags. Bars of fixed size return false and leave
// the message to other handling.
bool FloatingFrame::onSizing(Message& m) {
  if (!bar_ || !bar_->handle() || !(bar_->barStyle() & kBarSizeDynamic)) return false;
  auto* r = reinterpret_cast<RECT*>(m.lParam);
  // Growing an empty rectangle yields the borders alone: -8, -31, 8, 8 would give a frameX of 16
  // and a frameY of 39.
  RECT frameOnly{0, 0, 0, 0};
  AdjustWindowRectEx(&frameOnly, style(), FALSE, exStyle());
  int frameX = frameOnly.right - frameOnly.left, frameY = frameOnly.bottom - frameOnly.top;
  // The top or bottom edge asks for a height, any other for a width; the
  // bar commits the rows it lays out for it, and the frame takes their size.
  bool height = m.wParam == WMSZ_TOP || m.wParam == WMSZ_BOTTOM;
  Size size = height ? bar_->calcDynamicLayout(static_cast<int>(r->bottom - r->top) - frameY,
                                               kLayoutLengthY | kLayoutHorz | kLayoutCommit)
                     : bar_->calcDynamicLayout(static_cast<int>(r->right - r->left) - frameX,
                                               kLayoutHorz | kLayoutCommit);
  bool fromLeft = m.wParam == WMSZ_LEFT || m.wParam == WMSZ_TOPLEFT || m.wParam == WMSZ_BOTTOMLEFT;
  bool fromTop = m.wParam == WMSZ_TOP || m.wParam == WMSZ_TOPLEFT || m.wParam == WMSZ_TOPRIGHT;
  // The edge opposite the dragged one stays put. Dragging the left edge with right at 500, a bar
  // 200 wide and a frameX of 16 gives a left of 284.
  if (fromLeft) {
    r->left = r->right - size.cx - frameX;
  } else {
    r->right = r->left + size.cx + frameX;
  }
  if (fromTop) {
    r->top = r->bottom - size.cy - frameY;
  } else {
    r->bottom = r->top + size.cy + frameY;
  }
  SetWindowPos(bar_->handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  m.result = TRUE;
  return true;
}

bool FloatingFrame::onGetMinMaxInfo(Message& m) {
  // As small as the bar's layout makes it: the system's smallest frame
  // would leave room beside a narrow bar.
  m.result = callDefault(m);
  RECT frameOnly{0, 0, 0, 0};
  AdjustWindowRectEx(&frameOnly, style(), FALSE, exStyle());
  auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
  info->ptMinTrackSize = {frameOnly.right - frameOnly.left, frameOnly.bottom - frameOnly.top};
  return true;
}

void FloatingFrame::centerOnFrame() {
  if (!frame_ || !frame_->handle()) return;
  Rect f = frame_->windowRect(), w = windowRect();
  SetWindowPos(handle(), nullptr, f.left + (f.width() - w.width()) / 2,
               f.top + (f.height() - w.height()) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FloatingFrame::onWndMsg(Message& m) {
  if ((m.msg == WM_COMMAND || m.msg == WM_NOTIFY) && frame_ && frame_->handle()) {
    m.result = SendMessageW(frame_->handle(), m.msg, m.wParam, m.lParam);
    return true;
  }
  return Window::onWndMsg(m);
}

bool FloatingFrame::onClose(Message& m) {
  // Closing hides the bar with its frame; the bar stays floating.
  if (frame_ && bar_) frame_->showControlBar(bar_, false, false);
  // The default handling is not called, as it would destroy the window.
  m.result = 0;
  return true;
}

// The last message of the window ends the object, so delete comes last. The back pointer is
// cleared only if it still names this frame: detachBar may already have cut the link and the bar
// may float elsewhere.
void FloatingFrame::postNcDestroy() {
  if (bar_ && bar_->floating_ == this) bar_->floating_ = nullptr;
  delete this;
}

// ---- FrameWindow's docking -------------------------------------------------------------------

void FrameWindow::enableDocking(DWORD alignment) {
  for (const Side& s : kSides) {
    // A side that already has its dock bar is skipped, so calling this again with more sides only
    // adds the new ones.
    if (!(alignment & s.align) || dockBar(s.id)) continue;
    auto* d = new DockBar;
    if (!d->create(this, s.id)) {
      delete d;
      continue;
    }
    // The dock bars take their edges before the bars that lie outside them.
    SetWindowPos(d->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  recalcLayout();
}

DockBar* FrameWindow::dockBar(UINT id) const {
  HWND h = GetDlgItem(handle(), static_cast<int>(id));
  // The cast gives null when the child with this id is some other kind of window.
  return h ? dynamic_cast<DockBar*>(fromHandle(h)) : nullptr;
}

// Leaves the bar neither docked nor floating. Its window must move back to the frame before the
// floating frame is destroyed, because destroying a window destroys its children too. The links
// are cut first, so the dying frame no longer touches the bar.
void FrameWindow::detachBar(ControlBar* bar) {
  if (bar->dockBar_) bar->dockBar_->remove(bar);
  if (FloatingFrame* f = bar->floating_) {
    bar->floating_ = nullptr;
    SetParent(bar->handle(), handle());
    f->bar_ = nullptr;
    f->destroyWindow();
  }
}

bool FrameWindow::dockControlBar(ControlBar* bar, UINT id, const RECT* drop) {
  if (!bar || !bar->handle()) return false;
  // The target is found before the bar is detached: with no dock bar for it, the call fails and
  // the bar stays where it was. Without an id the first side wins that the bar allows and the
  // frame has, in the order of kSides.
  DockBar* target = nullptr;
  if (id) {
    target = dockBar(id);
  } else {
    for (const Side& s : kSides) {
      if (!(bar->dockStyle() & s.align)) continue;
      if ((target = dockBar(s.id))) break;
    }
  }
  if (!target) return false;
  detachBar(bar);
  target->dock(bar, drop);
  recalcLayout();
  return true;
}

FloatingFrame* FrameWindow::floatControlBar(ControlBar* bar, POINT at, DWORD align) {
  if (!bar || !bar->handle()) return nullptr;
  // Read before the bar changes parents, from its own style bit; a hidden bar gets a floating
  // frame that stays hidden as well.
  bool visible = (GetWindowLongPtrW(bar->handle(), GWL_STYLE) & WS_VISIBLE) != 0;
  detachBar(bar);
  DWORD style = bar->barStyle() & ~kBarAlignAny;
  // The alignment is kept while floating because it decides whether the bar lies horizontally;
  // without one given, top is used.
  bar->setBarStyle(style | (align & kBarAlignAny ? align & kBarAlignAny : kBarAlignTop) |
                   kBarFloating);
  auto* f = new FloatingFrame;
  if (!f->create(this, bar, at)) {
    delete f;
    SetParent(bar->handle(), handle());
    recalcLayout();
    return nullptr;
  }
  bar->floating_ = f;
  if (visible) f->show(SW_SHOWNOACTIVATE);
  recalcLayout();
  return f;
}

}  // namespace fw
