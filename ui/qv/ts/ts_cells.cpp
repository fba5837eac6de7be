// The character-cell base grid: size and font set, the stacking list,
// composition, comparison, painting in runs, pointer routing and the dump.
#include <algorithm>
#include <cstring>
#include <string>

#include "ts_cells.h"

// Rows hold two cell arrays, composed for what the window stack asks for and shown for what has
// been accepted for the screen, plus a paint mark per cell. Redraws copy windows bottom to top
// into composed while widening the row's changed span; flushChanges then compares that span with
// shown, copies the differences over and marks them, and paintChanged draws marked cells in runs
// and clears the marks. initialize and size requests suppress painting until expose resumes it. A
// double-width character fills a lead and a trail cell, so the steps that cut a span also widen it
// or blank an orphaned half. Pointer events run from pixel to cell to the topmost showing window,
// then to the host.
TsCellWin* TsCellBase::pointerGrab = nullptr;

TsCell tsBlankCell(std::uint16_t attributes) {
  TsCell c;
  c.attributes = attributes;
  return c;
}

// The width mark takes no part, so cells that differ only in it count as equal and flushChanges
// leaves the shown one alone.
bool tsSameCell(const TsCell& a, const TsCell& b) {
  return a.attributes == b.attributes && a.runBreak == b.runBreak &&
         std::strncmp(a.text, b.text, sizeof a.text) == 0;
}

// ---- Line codes ----
namespace {
struct LineShape {
  std::uint8_t count;
  // Points as (x, y) selectors: 0 = x0/y0, 1 = middle, 2 = x1/y1, 3 = y0 - 1.
  std::uint8_t p[6][2];
  bool left, right;
};
// Shapes retrace their own segments so that one polyline can branch: 0x85 runs from the left edge
// to the centre, up to the top, then down to the bottom. A shape that connects left starts at (0,
// 1) and one that connects right ends at (2, 1); paintChanged relies on this when it chains
// neighbouring cells.
constexpr LineShape kLineShapes[11] = {
    {3, {{1, 2}, {1, 1}, {2, 1}}, false, true},                         // 0x80
    {3, {{0, 1}, {1, 1}, {1, 2}}, true, false},                         // 0x81
    {3, {{1, 0}, {1, 1}, {2, 1}}, false, true},                         // 0x82
    {3, {{0, 1}, {1, 1}, {1, 3}}, true, false},                         // 0x83
    {5, {{0, 1}, {1, 1}, {1, 2}, {1, 1}, {2, 1}}, true, true},          // 0x84
    {4, {{0, 1}, {1, 1}, {1, 0}, {1, 2}}, true, false},                 // 0x85
    {4, {{1, 0}, {1, 2}, {1, 1}, {2, 1}}, false, true},                 // 0x86
    {5, {{0, 1}, {1, 1}, {1, 0}, {1, 1}, {2, 1}}, true, true},          // 0x87
    {2, {{0, 1}, {2, 1}}, true, true},                                  // 0x88
    {2, {{1, 0}, {1, 2}}, false, false},                                // 0x89
    {6, {{0, 1}, {1, 1}, {1, 0}, {1, 2}, {1, 1}, {2, 1}}, true, true},  // 0x8A
};
const LineShape* lineShape(int code) {
  return code >= 0x80 && code <= 0x8A ? &kLineShapes[code - 0x80] : nullptr;
}
// The cast keeps 0x80 and above positive where char is signed; otherwise no line code would be
// found in the table.
int lineCode(const TsCell& c) { return static_cast<unsigned char>(c.text[0]); }

// Capacity of the text buffer in paintChanged. A cell joins a run only while the total stays below
// this, so a longer stretch is split into several runs.
constexpr int kRunTextSize = 1716;
constexpr int kRunPoints = 50;
// The right-to-left mark put around "-", "(" and ")" on right-to-left
// screens.
constexpr char kRtlMark[4] = {'\x9B', '\xBC', '\xC0', '\x8E'};
}  // namespace

// The right edge x0 + w is the next cell's x0, which lets adjacent shapes meet in one point. For
// 0x80 at (8, 16) with 8 by 16 cells, xs is 8, 12, 16 and ys is 16, 24, 32, 15, giving (12, 32),
// (12, 24), (16, 24).
int tsLinePoints(int code, int x0, int y0, int w, int h, TsCellPoint* out) {
  const LineShape* s = lineShape(code);
  if (!s) return 0;
  const int xs[3] = {x0, x0 + w / 2, x0 + w};
  const int ys[4] = {y0, y0 + h / 2, y0 + h, y0 - 1};
  for (int i = 0; i < s->count; ++i) out[i] = {xs[s->p[i][0]], ys[s->p[i][1]]};
  return s->count;
}
bool tsLineConnectsLeft(int code) {
  const LineShape* s = lineShape(code);
  return s && s->left;
}
bool tsLineConnectsRight(int code) {
  const LineShape* s = lineShape(code);
  return s && s->right;
}

void TsCellHost::fontMetrics(bool /*wide*/, int* width, int* height, int* ascent) {
  *width = 8;
  *height = 16;
  *ascent = 12;
}

// ---- Size ----
TsCellBase::TsCellBase(TsCellHost* host) : host_(host ? host : &defaultHost_) {}

// The windows are not owned here, so they are only unlinked and lose their base pointer. The next
// window is read before the links are cleared. The grab is shared by all bases and outlives this
// one, so it must not keep naming a detached window.
TsCellBase::~TsCellBase() {
  for (TsCellWin* w = top_; w;) {
    TsCellWin* next = w->below_;
    w->above_ = w->below_ = nullptr;
    w->base_ = nullptr;
    if (pointerGrab == w) pointerGrab = nullptr;
    w = next;
  }
}

void TsCellBase::initialize(int rows, int columns, int minR, int minC, int maxR, int maxC,
                            std::uint32_t f) {
  // Set before setSize, whose redraws would otherwise paint; the first expose lifts it.
  paintSuppressed = true;
  stackingChanged = hintsSent = false;
  minRows = minR;
  minColumns = minC;
  maxRows = maxR;
  maxColumns = maxC;
  flags = f;
  // A zero limit adds no bit here, but bits already passed in the flags argument stay in force.
  if (minRows) flags |= kMinRows;
  if (minColumns) flags |= kMinColumns;
  if (maxRows) flags |= kMaxRows;
  if (maxColumns) flags |= kMaxColumns;
  // A size of zero guarantees that setSize sees a difference and builds the buffers, even when the
  // same size is asked for again.
  rows_ = columns_ = 0;
  setSize(rows, columns);
}

void TsCellBase::setValues(int rows, int columns, int minR, int minC, int maxR, int maxC) {
  bool limits = false;
  // Unlike initialize, this sets the bit for any changed value, zero included; an unchanged limit
  // leaves its bit as it was.
  auto take = [&](int& field, int value, std::uint32_t bit) {
    if (field == value) return;
    field = value;
    flags |= bit;
    limits = true;
  };
  take(minRows, minR, kMinRows);
  take(minColumns, minC, kMinColumns);
  take(maxRows, maxR, kMaxRows);
  take(maxColumns, maxC, kMaxColumns);
  if (limits) sendSizeHints();
  // A changed limit can clip the present size, so setSize runs even when the requested rows and
  // columns equal the current ones.
  if (rows != rows_ || columns != columns_ || limits) setSize(rows, columns);
}

// Minimums are applied after maximums and therefore win a conflict: 40 rows with maximum 24 and
// minimum 30 become 24, then 30. The result is at least 1 by 1.
void TsCellBase::setSize(int rows, int columns) {
  if (flags & kMaxRows) rows = std::min(rows, maxRows);
  if (flags & kMaxColumns) columns = std::min(columns, maxColumns);
  if (flags & kMinRows) rows = std::max(rows, minRows);
  if (flags & kMinColumns) columns = std::max(columns, minColumns);
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == rows_ && columns == columns_) return;
  resizeBuffers(rows, columns);
  // Must follow resizeBuffers, because the choice of font set reads the new columns_.
  selectFontSet();
  int width = 0, height = 0;
  if (host_->pixelSize(&width, &height) &&
      (width != fontWidth * columns_ || height != fontHeight * rows_)) {
    host_->requestSize(fontWidth * columns_, fontHeight * rows_);
    // Painting waits for the expose at the new pixel size. Without a window pixelSize answers
    // false and neither step happens.
    paintSuppressed = true;
  }
}

// Each array has one cell beyond the last column, kept blank, because paintChanged reads index
// columns_ when it closes the last run. Existing rows are first refitted to the new width, then
// rows are added or dropped, and last the new areas are filled from the windows.
void TsCellBase::resizeBuffers(int rows, int columns) {
  const int oldRows = rows_, oldColumns = columns_;
  if (columns != oldColumns) {
    const int keep = std::min(oldColumns, columns) + 1;
    for (Row& r : grid_) {
      for (std::vector<TsCell>* a : {&r.shown, &r.composed}) {
        std::vector<TsCell> fresh(static_cast<std::size_t>(columns) + 1);
        std::copy_n(a->begin(), std::min<std::size_t>(keep, a->size()), fresh.begin());
        fresh[static_cast<std::size_t>(columns)] = tsBlankCell();
        a->swap(fresh);
      }
      r.paint.resize(static_cast<std::size_t>(columns) + 1, 0);
      r.paint[static_cast<std::size_t>(columns)] = 0;
      // A pending span may reach past a narrower grid; it is pulled back so that later loops stay
      // within the row.
      if (r.changed) {
        r.firstChanged = std::min(r.firstChanged, columns - 1);
        r.lastChanged = std::min(r.lastChanged, columns - 1);
      }
    }
  }
  const int commonRows = std::min(oldRows, rows);
  grid_.resize(static_cast<std::size_t>(rows));
  // The new size must be stored before the calls below, since they clip against rows_ and
  // columns_.
  columns_ = columns;
  rows_ = rows;
  for (int r = commonRows; r < rows; ++r) {
    Row& row = grid_[static_cast<std::size_t>(r)];
    row.changed = false;
    row.shown.assign(static_cast<std::size_t>(columns) + 1, tsBlankCell());
    row.composed.assign(static_cast<std::size_t>(columns) + 1, tsBlankCell());
    row.paint.assign(static_cast<std::size_t>(columns) + 1, 0);
  }
  if (rows > commonRows) {
    clearCells(commonRows, rows - 1, 0, columns - 1);
    redrawCells(commonRows, rows - 1, 0, columns - 1);
  }
  // Added rows were composed over their full width above, so only the strip to the right of the
  // old columns remains. Growing from 80 to 132 columns fills 80 to 131 in the common rows.
  if (columns > oldColumns && commonRows > 0) {
    clearCells(0, commonRows - 1, oldColumns, columns - 1);
    clearComposed(0, commonRows - 1, oldColumns, columns - 1);
    for (TsCellWin* w = bottom_; w; w = w->above_)
      if (w->shows()) composeWindow(w, 0, commonRows - 1, oldColumns, columns - 1);
    flushChanges();
  }
}

void TsCellBase::selectFontSet() {
  const bool wide = columns_ > 80;
  host_->compositionFont(wide);
  // The current metrics are passed in as starting values, so a host that leaves one untouched
  // keeps it.
  int w = fontWidth, h = fontHeight, a = fontAscent;
  host_->fontMetrics(wide, &w, &h, &a);
  if (w == fontWidth && h == fontHeight && a == fontAscent) return;
  fontWidth = w;
  fontHeight = h;
  fontAscent = a;
  // The hints are in pixels and scale with the font, so they are sent again although the limits in
  // cells are the same.
  sendSizeHints();
}

void TsCellBase::sendSizeHints() {
  host_->sizeHints(flags & kMinColumns ? fontWidth * minColumns : -1,
                   flags & kMaxColumns ? fontWidth * maxColumns : -1,
                   flags & kMinRows ? fontHeight * minRows : -1,
                   flags & kMaxRows ? fontHeight * maxRows : -1);
}

// The grid takes the furthest bottom and right edge of the mapped windows, displayed or not: a
// window at row 2 with 10 rows asks for 12. With none mapped the request is 0 by 0, which setSize
// raises to its minimum.
void TsCellBase::recomputeSize() {
  if (!(flags & kFollowWindows)) return;
  int rows = 0, columns = 0;
  for (TsCellWin* w = top_; w; w = w->below_) {
    if (!w->mapped) continue;
    rows = std::max(rows, w->row + w->nRows);
    columns = std::max(columns, w->column + w->nColumns);
  }
  setSize(rows, columns);
}

// ---- Stacking ----
void TsCellBase::pushWindowOnTop(TsCellWin* w) {
  w->below_ = top_;
  w->above_ = nullptr;
  (top_ ? top_->above_ : bottom_) = w;
  top_ = w;
  // Leaves the displaying of new windows to the next refreshStacking.
  stackingChanged = true;
}
void TsCellBase::appendWindowAtBottom(TsCellWin* w) {
  w->above_ = bottom_;
  w->below_ = nullptr;
  (bottom_ ? bottom_->below_ : top_) = w;
  bottom_ = w;
}
void TsCellBase::unlinkWindow(TsCellWin* w) {
  // The head or tail pointer is changed only when it names this window, so unlinking a window that
  // is not in the list leaves the list intact.
  if (w->above_ || top_ == w) (w->above_ ? w->above_->below_ : top_) = w->below_;
  if (w->below_ || bottom_ == w) (w->below_ ? w->below_->above_ : bottom_) = w->above_;
  w->above_ = w->below_ = nullptr;
}
void TsCellBase::moveToTop(TsCellWin* w) {
  if (top_ == w) return;
  unlinkWindow(w);
  pushWindowOnTop(w);
  if (w->shows()) redrawWindowArea(w);
}
void TsCellBase::moveToBottom(TsCellWin* w) {
  if (bottom_ == w) return;
  unlinkWindow(w);
  appendWindowAtBottom(w);
  if (w->shows())
    redrawCells(w->row, w->row + w->nRows - 1, w->column, w->column + w->nColumns - 1);
}
// New windows become displayed here, not when they are pushed. True means that the whole grid was
// redrawn, which is why the callers then skip their own redraw. With no window mapped the flag is
// still consumed and the answer is false.
bool TsCellBase::refreshStacking() {
  if (!stackingChanged) return false;
  bool any = false;
  for (TsCellWin* w = top_; w; w = w->below_) {
    w->displayed = true;
    any = any || w->mapped;
  }
  stackingChanged = false;
  if (!any) return false;
  recomputeSize();
  redrawCells(0, rows_ - 1, 0, columns_ - 1);
  return true;
}
void TsCellBase::raiseWindow(TsCellWin* w) {
  const bool wasTop = top_ == w;
  if (!wasTop) {
    unlinkWindow(w);
    pushWindowOnTop(w);
  }
  if (!refreshStacking() && w->shows()) {
    // Nothing covers a window that was already on top, so copying its changed spans is enough; no
    // other cells can have come into view.
    if (wasTop)
      syncWindow(w);
    else
      redrawCells(w->row, w->row + w->nRows - 1, w->column, w->column + w->nColumns - 1);
  }
  updateCaret();
}
void TsCellBase::refreshWindow(TsCellWin* w) {
  if (!refreshStacking() && w->shows())
    redrawCells(w->row, w->row + w->nRows - 1, w->column, w->column + w->nColumns - 1);
  updateCaret();
}

// ---- Composition ----
void TsCellBase::markChanged(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, rows_ - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, columns_ - 1);
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) {
    Row& row = grid_[static_cast<std::size_t>(r)];
    // A row keeps one span, so changes at columns 3 and 70 give 3 to 70. The comparison in
    // flushChanges sorts out the untouched cells between them.
    if (row.changed) {
      row.firstChanged = std::min(row.firstChanged, c0);
      row.lastChanged = std::max(row.lastChanged, c1);
    } else {
      row.firstChanged = c0;
      row.lastChanged = c1;
    }
    row.changed = true;
  }
}

// Blanking both arrays makes them equal, so a later comparison finds only the cells that a window
// has since filled with something else.
void TsCellBase::clearCells(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, rows_ - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, columns_ - 1);
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) {
    Row& row = grid_[static_cast<std::size_t>(r)];
    std::fill(row.shown.begin() + c0, row.shown.begin() + c1 + 1, tsBlankCell());
    std::fill(row.composed.begin() + c0, row.composed.begin() + c1 + 1, tsBlankCell());
  }
  markChanged(r0, r1, c0, c1);
}

// Reads the width marks in shown, so the new cell must be stored there first. Marking a trail at
// column 5 marks 4 as well, because both halves are drawn as one character.
void TsCellBase::markPaint(Row& row, int c0, int c1) {
  c0 = std::max(c0, 0);
  c1 = std::min(c1, columns_ - 1);
  if (c0 > c1) return;
  if (c0 > 0 && row.shown[c0].widthMark == kTsCellTrail) --c0;
  if (c1 + 1 < columns_ && row.shown[c1].widthMark == kTsCellLead) ++c1;
  std::fill(row.paint.begin() + c0, row.paint.begin() + c1 + 1, 1);
}

void TsCellBase::clearComposed(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, rows_ - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, columns_ - 1);
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) {
    Row& row = grid_[static_cast<std::size_t>(r)];
    // Needs the old composed cells and the old span, so it comes before the fill and before
    // markChanged.
    if (row.changed) fixPartnerEdges(r, c0, c1);
    std::fill(row.composed.begin() + c0, row.composed.begin() + c1 + 1, tsBlankCell());
    markChanged(r, r, c0, c1);
  }
}

// Call before overwriting first to last in composed. If a lead sits at 4 and its trail at 5,
// overwriting 5 to 9 would strand the lead, so it becomes a blank with its own attributes. Only
// neighbours inside the pending span are touched, so the blank is sure to be compared;
// flushChanges deals with pairs that cross the span's ends.
void TsCellBase::fixPartnerEdges(int r, int first, int last) {
  Row& row = grid_[static_cast<std::size_t>(r)];
  if (row.firstChanged < first && first <= row.lastChanged &&
      row.composed[first - 1].widthMark == kTsCellLead)
    row.composed[first - 1] = tsBlankCell(row.composed[first - 1].attributes);
  if (row.firstChanged <= last && last < row.lastChanged && last + 1 < columns_ &&
      row.composed[last + 1].widthMark == kTsCellTrail)
    row.composed[last + 1] = tsBlankCell(row.composed[last + 1].attributes);
}

void TsCellBase::composeCells(int r, int column, const TsCell* cells, int first, int count,
                              int length) {
  if (count <= 0 || first < 0 || first + count > length) return;
  // A run that starts on a trail half takes its lead along, when the
  // window has one.
  if (cells[first].widthMark == kTsCellTrail && first > 0) {
    --first;
    --column;
    ++count;
  }
  if (r < 0 || r >= rows_) return;
  int last = column + count - 1;
  // A run that ends on a lead takes the trail along when the window has one more cell.
  if (cells[first + count - 1].widthMark == kTsCellLead && first + count < length) ++last;
  last = std::min(last, columns_ - 1);
  const int from = std::max(column, 0);
  if (last < from) return;
  Row& row = grid_[static_cast<std::size_t>(r)];
  if (row.changed) fixPartnerEdges(r, from, last);
  for (int c = from; c <= last; ++c) row.composed[c] = cells[first + (c - column)];
  // Clipping can still split a pair. For a window at column -1 whose first two cells are a lead
  // and a trail, only the trail lands on base column 0, and it is replaced by a blank.
  if (row.composed[from].widthMark == kTsCellTrail)
    row.composed[from] = tsBlankCell(row.composed[from].attributes);
  if (row.composed[last].widthMark == kTsCellLead)
    row.composed[last] = tsBlankCell(row.composed[last].attributes);
  markChanged(r, r, from, last);
}

// The rectangle is cut to the window, then turned into an index within its row: a window at column
// 10 composed from base column 15 starts at its cell 5.
void TsCellBase::composeWindow(TsCellWin* w, int r0, int r1, int c0, int c1) {
  const int top = std::max(r0, w->row), bottom = std::min(r1, w->row + w->nRows - 1);
  const int left = std::max(c0, w->column), right = std::min(c1, w->column + w->nColumns - 1);
  if (left > right) return;
  for (int r = top; r <= bottom; ++r)
    composeCells(r, left, w->rowCells(r - w->row), left - w->column, right - left + 1, w->nColumns);
}

void TsCellBase::redrawCells(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, rows_ - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, columns_ - 1);
  if (r0 > r1 || c0 > c1) return;
  // Clearing first makes cells that no window covers come out blank; the upward walk then lets
  // higher windows overwrite lower ones.
  clearComposed(r0, r1, c0, c1);
  for (TsCellWin* w = bottom_; w; w = w->above_)
    if (w->shows()) composeWindow(w, r0, r1, c0, c1);
  flushChanges();
}

void TsCellBase::clearAndRedraw(int r0, int r1, int c0, int c1) {
  clearCells(r0, r1, c0, c1);
  redrawCells(r0, r1, c0, c1);
}

void TsCellBase::redrawWindowArea(TsCellWin* w) {
  if (!w->shows()) return;
  // The grid may have to grow first, since composition drops whatever lies outside it.
  recomputeSize();
  redrawCells(w->row, w->row + w->nRows - 1, w->column, w->column + w->nColumns - 1);
}

// Redraws the bounding rectangle of the old and new place, so the vacated cells show what lies
// beneath. A 5 by 20 window moved from (2, 3) to (4, 10) covers rows 2 to 8 and columns 3 to 29.
void TsCellBase::redrawMovedWindow(TsCellWin* w, int oldRow, int oldColumn) {
  if (!w->shows()) return;
  recomputeSize();
  const int r = std::min(w->row, oldRow), c = std::min(w->column, oldColumn);
  const int dr = w->row > oldRow ? w->row - oldRow : oldRow - w->row;
  const int dc = w->column > oldColumn ? w->column - oldColumn : oldColumn - w->column;
  redrawCells(r, r + w->nRows + dr - 1, c, c + w->nColumns + dc - 1);
}

void TsCellBase::redrawResizedWindow(TsCellWin* w, int oldRows, int oldColumns) {
  if (!w->shows()) return;
  recomputeSize();
  redrawCells(w->row, w->row + std::max(w->nRows, oldRows) - 1, w->column,
              w->column + std::max(w->nColumns, oldColumns) - 1);
}

// Mode 0 composes over the existing cells without clearing and marks all windows displayed. Mode 1
// clears first and takes only showing windows. Other modes do nothing.
void TsCellBase::redrawAll(int mode) {
  if (mode == 0) {
    for (TsCellWin* w = bottom_; w; w = w->above_) {
      w->displayed = true;
      if (w->mapped) composeWindow(w, 0, rows_ - 1, 0, columns_ - 1);
    }
  } else if (mode == 1) {
    clearComposed(0, rows_ - 1, 0, columns_ - 1);
    for (TsCellWin* w = bottom_; w; w = w->above_)
      if (w->shows()) composeWindow(w, 0, rows_ - 1, 0, columns_ - 1);
  } else {
    return;
  }
  flushChanges();
}

// Copies the window's own changed spans and consumes their flags. Windows above are not composed
// again, so this suits a window that nothing covers; raiseWindow uses it only for the top one.
void TsCellBase::syncWindow(TsCellWin* w) {
  for (int r = 0; r < w->nRows; ++r) {
    TsCellWin::Row& row = w->rows_[static_cast<std::size_t>(r)];
    if (!row.changed) continue;
    row.changed = false;
    const int last = std::min(row.lastChanged, w->nColumns - 1);
    if (row.firstChanged > last) continue;
    composeCells(w->row + r, w->column + row.firstChanged, row.cells, row.firstChanged,
                 last - row.firstChanged + 1, w->nColumns);
  }
  flushChanges();
}

// ---- Comparison and painting ----
void TsCellBase::flushChanges() {
  for (Row& row : grid_) {
    if (!row.changed) continue;
    int first = std::min(row.firstChanged, columns_ - 1);
    int last = std::min(row.lastChanged, columns_ - 1);
    // The screen still has a double-width character whose trail starts the span. Its lead lies one
    // cell to the left and would survive as half a character, so the span grows and the lead is
    // set to blank: a pair at 4 and 5 turns the span 5 to 9 into 4 to 9.
    if (first > 0 && row.shown[first].widthMark == kTsCellTrail) {
      --first;
      row.composed[first] = tsBlankCell(row.shown[first].attributes);
    }
    if (last + 1 < columns_ && row.shown[last].widthMark == kTsCellLead) {
      ++last;
      row.composed[last] = tsBlankCell(row.shown[last].attributes);
    }
    int lo = -1, hi = -1;
    for (int c = first; c <= last; ++c) {
      if (tsSameCell(row.composed[c], row.shown[c])) continue;
      // Stored before markPaint, which looks at the width mark of the shown cell.
      row.shown[c] = row.composed[c];
      markPaint(row, c, c);
      if (lo < 0) lo = c;
      hi = c;
    }
    // Everything compared equal, so the row drops out of the coming paint.
    if (lo < 0) {
      row.changed = false;
      continue;
    }
    if (lo > 0 && row.shown[lo].widthMark == kTsCellTrail) --lo;
    if (hi + 1 < columns_ && row.shown[hi].widthMark == kTsCellLead) ++hi;
    row.firstChanged = lo;
    row.lastChanged = hi;
  }
  if (TsCellPainter* p = host_->beginPaint()) {
    paintChanged(p);
    host_->endPaint(p);
  }
}

void TsCellBase::drawRun(TsCellPainter* p, int r, int c, int n, std::uint16_t a, bool line,
                         const char* text, int length, const TsCellPoint* points, int nPoints) {
  // Bits 4 to 7 select the foreground and 8 to 11 the background. The word 0x0174 gives entries 7
  // and 1, and its reverse bit 0x4 swaps them.
  std::uint32_t f = colorTable[(a >> 4) & 0xF], b = colorTable[(a >> 8) & 0xF];
  if (a & kTsCellReverse) std::swap(f, b);
  p->colors(f, b);
  const int x = fontWidth * c, y = fontHeight * r;
  if (!line) {
    p->text(x, y + fontAscent, text, length, true);
    // Bold is a second, transparent pass one pixel to the right; an opaque one would wipe out the
    // first.
    if (a & kTsCellBold) p->text(x + 1, y + fontAscent, text, length, false);
  } else {
    p->fill(x, y, fontWidth * n + (rightToLeft ? 1 : 0), fontHeight);
    if (nPoints > 1) p->lines(points, nPoints, (a & kTsCellBold) ? 2 : 1);
  }
  if (a & kTsCellUnderline) {
    // One underscore per cell, not per text byte, drawn transparently over the finished run.
    std::string bar(static_cast<std::size_t>(n), '_');
    p->text(x, y + fontAscent, bar.data(), n, false);
  }
}

void TsCellBase::paintChanged(TsCellPainter* p) {
  // Returns before touching any flag or mark.
  if (paintSuppressed) return;
  char text[kRunTextSize];
  TsCellPoint points[kRunPoints];
  for (int r = 0; r < rows_; ++r) {
    Row& row = grid_[static_cast<std::size_t>(r)];
    if (!row.changed) continue;
    int first = row.firstChanged, last = row.lastChanged;
    if (first > 0 && row.shown[first].widthMark == kTsCellTrail) --first;
    if (last + 1 < columns_ && row.shown[last].widthMark == kTsCellLead) ++last;
    row.changed = false;
    last = std::min(last, columns_ - 1);
    if (first > last) continue;
    int start = first, count = 0, length = 0, nPoints = 0;
    bool line = false;
    std::uint16_t attributes = 0;
    // Goes one past the last cell so that the final run is drawn by the same code that ends any
    // other run.
    for (int c = first; c <= last + 1; ++c) {
      const TsCell& cell = row.shown[c];
      const bool isLine = cell.widthMark == kTsCellLine;
      const int code = lineCode(cell);
      // Bytes this cell adds to the run text, right-to-left marks included.
      int bytes = 0;
      if (!isLine) {
        bytes = static_cast<int>(strnlen(cell.text, sizeof cell.text));
        if (rightToLeft && (cell.text[0] == '-' || cell.text[0] == '(' || cell.text[0] == ')'))
          bytes += 4;
      }
      // Only the cells marked for painting are drawn: a cell between two
      // changes that is already on the screen ends the run.
      const bool wanted = c <= last && row.paint[c];
      // The run break belongs to the preceding cell and ends the run after it. Text and line cells
      // never share a run, as drawRun handles them differently.
      bool joins = count > 0 && wanted && cell.attributes == attributes && isLine == line &&
                   row.shown[c - 1].runBreak == 0;
      // Line cells chain only when the left one reaches its right edge and this one its left edge;
      // otherwise the polyline would draw a stroke across a gap.
      if (joins && line)
        joins = tsLineConnectsRight(lineCode(row.shown[c - 1])) && tsLineConnectsLeft(code) &&
                nPoints + 4 <= kRunPoints;
      if (joins && !line) joins = length + bytes < kRunTextSize;
      if (!joins && count > 0) {
        drawRun(p, r, start, count, attributes, line, text, length, points, nPoints);
        count = 0;
      }
      if (c > last) break;
      if (!wanted) continue;
      row.paint[c] = 0;
      if (count == 0) {
        start = c;
        length = nPoints = 0;
        line = isLine;
        attributes = cell.attributes;
      }
      ++count;
      if (!isLine) {
        if (length + bytes >= kRunTextSize) continue;  // a lone cell too long: drawn empty
        const int own = static_cast<int>(strnlen(cell.text, sizeof cell.text));
        const bool before = rightToLeft && (cell.text[0] == '-' || cell.text[0] == '(');
        const bool after = rightToLeft && cell.text[0] == ')';
        // The mark has no terminating NUL, so it is copied by its length of 4, the same 4 counted
        // in bytes above. It goes before "-" and "(" but after ")".
        if (before) std::memcpy(text + length, kRtlMark, 4), length += 4;
        std::memcpy(text + length, cell.text, static_cast<std::size_t>(own));
        length += own;
        if (after) std::memcpy(text + length, kRtlMark, 4), length += 4;
      } else {
        TsCellPoint cellPoints[6];
        const int n =
            tsLinePoints(code, fontWidth * c, fontHeight * r, fontWidth, fontHeight, cellPoints);
        // The previous shape ended where this one starts. Two 0x88 cells of 8 by 16 at the origin
        // give (0, 8), (8, 8), (16, 8) instead of four points.
        if (count > 1 && n > 0 && nPoints > 0) --nPoints;  // the shared end point
        for (int i = 0; i < n && nPoints < kRunPoints; ++i) points[nPoints++] = cellPoints[i];
      }
    }
  }
}

void TsCellBase::expose(TsCellPainter* p, int left, int top, int right, int bottom) {
  paintSuppressed = false;
  if (!hintsSent) {
    sendSizeHints();
    hintsSent = true;
  }
  if (fontWidth <= 0 || fontHeight <= 0) return;
  // Both pixel edges are inclusive: with 16-pixel cells, 100 to 135 covers rows 6 to 8.
  int r0 = std::max(top / fontHeight, 0), r1 = std::min(bottom / fontHeight, rows_ - 1);
  int c0 = std::max(left / fontWidth, 0), c1 = std::min(right / fontWidth, columns_ - 1);
  // On right-to-left screens whole rows are painted again, whatever the horizontal extent.
  if (rightToLeft) c0 = 0, c1 = columns_ - 1;
  markChanged(r0, r1, c0, c1);
  // The shown cells have not changed, so a comparison would find nothing; marking them directly
  // forces the repaint.
  for (int r = r0; r <= r1; ++r) markPaint(grid_[static_cast<std::size_t>(r)], c0, c1);
  paintChanged(p);
}

void TsCellBase::updateCaret() {
  if (!top_) {
    host_->resetComposition();
    return;
  }
  host_->placeComposition(fontWidth * (top_->column + top_->curColumn),
                          fontHeight * (top_->row + top_->curRow));
}

// ---- Pointer ----
TsCellWin* TsCellBase::hit(int r, int c) const {
  // The walk starts at the top, so the first match is the window seen at that cell.
  for (TsCellWin* w = top_; w; w = w->below_)
    if (w->shows() && r >= w->row && r < w->row + w->nRows && c >= w->column &&
        c < w->column + w->nColumns)
      return w;
  return nullptr;
}

// A position outside the grid answers the nearest edge cell, and an unset font size answers cell
// 0.
void TsCellBase::pointerCell(int x, int y, int* r, int* c) const {
  *r = fontHeight > 0 ? y / fontHeight : 0;
  *c = fontWidth > 0 ? x / fontWidth : 0;
  if (y < 0) *r = 0;
  if (x < 0) *c = 0;
  *r = std::clamp(*r, 0, rows_ - 1);
  *c = std::clamp(*c, 0, columns_ - 1);
}

void TsCellBase::deliver(TsCellWin* w, int kind, int button, int r, int c) {
  // Each delivery moves the grab, motion included, so it names the window that last received an
  // event.
  pointerGrab = w;
  host_->pointer(w,
                 TsCellPointerData{kind, button, c - w->column + 1, r - w->row + 1, c + 1, r + 1});
}

void TsCellBase::buttonEvent(int kind, int button, int x, int y) {
  int r, c;
  pointerCell(x, y, &r, &c);
  TsCellWin* w = hit(r, c);
  if (!w) {
    // Outside all windows the event goes to the grabbing window, so a release after dragging off
    // it still arrives. The grab is shared by all bases, hence the base check. The cell is then
    // clamped into the window's rectangle.
    w = pointerGrab;
    if (!w || w->base_ != this || !w->shows()) return;
    r = std::clamp(r, std::max(w->row, 0), std::max(w->row + w->nRows - 1, 0));
    c = std::clamp(c, std::max(w->column, 0), std::max(w->column + w->nColumns - 1, 0));
  }
  if (kind == 1 && button == 1) host_->setFocus();
  deliver(w, kind, button, r, c);
  // Must follow deliver, which sets the grab again.
  if (kind == 2) pointerGrab = nullptr;
}

// Motion counts only with a button held, and has no fallback to the grab: between windows it is
// dropped.
void TsCellBase::motionEvent(unsigned state, int x, int y) {
  if (!(state & 0x700)) return;
  int r, c;
  pointerCell(x, y, &r, &c);
  if (TsCellWin* w = hit(r, c)) deliver(w, 4, 0, r, c);
}

// ---- Dump ----
void TsCellBase::dumpCells(const TsCellWin* w, char* buffer, std::size_t size, int* outRows,
                           int* outColumns) const {
  const int nr = w ? w->nRows : rows_, nc = w ? w->nColumns : columns_;
  if (outRows) *outRows = nr;
  if (outColumns) *outColumns = nc;
  if (!buffer || size == 0) return;
  std::size_t at = 0;
  auto fits = [&](std::size_t n) { return at + n + 1 <= size; };  // and the NUL
  for (int r = 0; r < nr; ++r) {
    // A row ending takes at most 5 bytes, plus the NUL.
    if (size - at < 7) break;
    const TsCell* cells = w ? w->rowCells(r) : grid_[static_cast<std::size_t>(r)].shown.data();
    unsigned nibble = 0, fore = 0;
    bool cut = false;
    for (int c = 0; c < nc && !cut; ++c) {
      if (size - at < 14) {
        cut = true;
        break;
      }
      char out[16];
      std::size_t n = 0;
      const unsigned a = cells[c].attributes & 0xF, f = (cells[c].attributes >> 4) & 0xF;
      // Codes are written only on a change from the previous cell: attributes 0x0073 after a plain
      // cell give 0x8E, then ESC and "7". Foreground 10 becomes ":", the character after "9". The
      // background index is not dumped.
      if (a != nibble) out[n++] = static_cast<char>(0x8B + a);
      if (f != fore) out[n++] = '\x1B', out[n++] = static_cast<char>('0' + f);
      nibble = a;
      fore = f;
      // The lead already holds the character, so a trail adds no text, though an attribute change
      // on it is still written.
      if (cells[c].widthMark != kTsCellTrail) {
        const std::size_t t = strnlen(cells[c].text, sizeof cells[c].text - 1);
        std::memcpy(out + n, cells[c].text, t);
        n += t;
      }
      if (!fits(n)) {
        cut = true;
        break;
      }
      std::memcpy(buffer + at, out, n);
      at += n;
    }
    // A cell is written whole or not at all; a row cut short keeps its earlier cells but gets no
    // line end.
    if (cut) break;
    char end[5];
    std::size_t n = 0;
    // Each row starts from zero attributes and foreground, so whatever is still in force is reset
    // before the line end.
    if (nibble) end[n++] = '\x8B';
    if (fore) end[n++] = '\x1B', end[n++] = '0';
    end[n++] = '\r';
    end[n++] = '\n';
    if (!fits(n)) break;
    std::memcpy(buffer + at, end, n);
    at += n;
  }
  buffer[at] = 0;
}
