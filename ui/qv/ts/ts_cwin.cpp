// Character windows: their cells (a sub-window's are a view on its
// context's), the cursor, the writers and the text interpreter.
#include <algorithm>
#include <cstring>
#include <string>

#include "ts_cells.h"
#include "xcs.h"
#include "xcscstring.h"

namespace {
// Display columns of one XCS character (one byte, or 0x9B and three).
int displayWidth(const char* ch, int length) {
  const auto b = static_cast<unsigned char>(ch[0]);
  // ASCII is settled without building a string: 'A' takes 1 column, while control bytes and 0x7F
  // take 0. Other characters go through XcsCString, from a copy of at most four bytes whose fifth
  // byte stays zero as the terminator.
  if (length == 1 && b < 0x80) return (b >= 0x20 && b != 0x7F) ? 1 : 0;
  char text[5] = {};
  std::memcpy(text, ch, static_cast<std::size_t>(length));
  return XcsCString(text).GetDisplayWidth();
}

// Border junctions by the neighbour's line code, for the top row (cell
// below), bottom row (cell above), left column (cell right) and right
// column (cell left).
constexpr std::uint8_t kJunctions[4][11] = {
    {0x88, 0x88, 0x84, 0x84, 0x88, 0x84, 0x84, 0x84, 0x88, 0x84, 0x84},
    {0x87, 0x87, 0x88, 0x88, 0x87, 0x87, 0x87, 0x88, 0x88, 0x87, 0x87},
    {0x89, 0x86, 0x89, 0x86, 0x86, 0x86, 0x89, 0x86, 0x86, 0x89, 0x86},
    {0x85, 0x89, 0x85, 0x89, 0x85, 0x89, 0x85, 0x85, 0x85, 0x89, 0x85},
};
}  // namespace

// ---- Life ----
TsCellWin::TsCellWin(TsCellBase* base, TsCellWin* context, int r, int c, int rows, int columns,
                     int cr, int cc, std::uint16_t attributes)
    : attr(attributes), base_(base), context_(context) {
  // A sub-window takes its context's attribute word, whatever ATTRIBUTES holds, and registers
  // itself there so that the context can repoint it when its cells change place.
  if (context_) {
    attr = context_->attr;
    context_->subWindows_.push_back(this);
  }
  if (base_) base_->pushWindowOnTop(this);
  // The place is settled before the size, because resizeWindow cuts a sub-window to the room below
  // and to the right of its place. In a context of 10 rows, r 8 and rows 5 leave 10 - 8 = 2 rows.
  if (moveTo(r, c) && base_) base_->redrawMovedWindow(this, 0, 0);
  resizeWindow(rows, columns);
  setCursorPosition(cr, cc);
}

TsCellWin::~TsCellWin() {
  // mapped is cleared before the base recomputes and redraws, the same order as in unmap(), and
  // the window is unlinked only after that.
  if (base_ && mapped) {
    mapped = false;
    base_->recomputeSize();
    base_->redrawCells(row, row + nRows - 1, column, column + nColumns - 1);
  }
  if (base_) base_->unlinkWindow(this);
  if (TsCellBase::pointerGrab == this) TsCellBase::pointerGrab = nullptr;
  // Sub-windows must not keep pointers into these cells.
  for (TsCellWin* s : subWindows_) {
    // The copy must be made while this window's cells still exist. Clearing context_ afterwards
    // keeps the sub-window's own destructor from reaching into this window's list.
    s->ownCells();
    s->context_ = nullptr;
  }
  if (context_) {
    auto& list = context_->subWindows_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Turns a view into a window with cells of its own: each row is copied into a new array and its
// pointer moved there. owned_ then has one entry per row, which resizeWindow relies on for a
// window without a context.
void TsCellWin::ownCells() {
  std::vector<std::unique_ptr<TsCell[]>> own;
  for (Row& r : rows_) {
    std::unique_ptr<TsCell[]> cells(new TsCell[static_cast<std::size_t>(nColumns)]);
    std::copy_n(r.cells, nColumns, cells.get());
    r.cells = cells.get();
    own.push_back(std::move(cells));
  }
  owned_.swap(own);
  // Its own sub-windows point into the context's cells too.
  repointSubWindows();
}

// To be called whenever this window's row pointers, place or size may have changed, as the rows of
// its sub-windows point straight into these cells.
void TsCellWin::repointSubWindows() {
  for (TsCellWin* s : subWindows_) s->fitIntoContext();
}

// Brings a sub-window back inside its context and rebuilds its row pointers. The size is clamped
// first, since the limit for the place depends on it. If a context at row 5 shrinks to 6 rows, a
// sub-window of 4 rows at row 11 has its offset 6 cut to 6 - 4 = 2 and ends up at row 7.
void TsCellWin::fitIntoContext() {
  const TsCellWin* k = context_;
  nRows = std::clamp(nRows, 1, k->nRows);
  nColumns = std::clamp(nColumns, 1, k->nColumns);
  row = k->row + std::clamp(row - k->row, 0, k->nRows - nRows);
  column = k->column + std::clamp(column - k->column, 0, k->nColumns - nColumns);
  rows_.resize(static_cast<std::size_t>(nRows));
  for (int r = 0; r < nRows; ++r) {
    Row& w = rows_[static_cast<std::size_t>(r)];
    // Row and column are counted from the base, so the context's own place is subtracted to index
    // its cells.
    w.cells = k->rows_[static_cast<std::size_t>(row - k->row + r)].cells + (column - k->column);
    // A pending change range is cut to the new width, so that it does not index past the end of
    // the row.
    if (w.changed) {
      w.firstChanged = std::min(w.firstChanged, nColumns - 1);
      w.lastChanged = std::min(w.lastChanged, nColumns - 1);
    }
  }
  curRow = std::min(curRow, nRows - 1);
  curColumn = std::min(curColumn, nColumns - 1);
  // Nested sub-windows follow in turn, each fitted after its own context has been settled.
  repointSubWindows();
}

// ---- Place and size ----
bool TsCellWin::moveTo(int r, int c) {
  const int oldRow = row, oldColumn = column;
  if (!context_) {
    row = r;
    column = c;
  } else {
    // For a sub-window, r and c are relative to the context and are clamped so that the whole
    // window fits. With a context at row 5 of 10 rows and a window of 4 rows, r 8 becomes 10 - 4 =
    // 6 and the row 11. A size still at zero counts as 1.
    const int h = std::max(nRows, 1), w = std::max(nColumns, 1);
    row = context_->row + std::max(std::min(std::max(r, 0), context_->nRows - h), 0);
    column = context_->column + std::max(std::min(std::max(c, 0), context_->nColumns - w), 0);
    if (nRows > 0) fitIntoContext();
  }
  return row != oldRow || column != oldColumn;
}

void TsCellWin::resizeWindow(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  const int oldRows = nRows, oldColumns = nColumns;
  if (context_) {
    // A sub-window never allocates: it is cut at the context's far edge and its row pointers are
    // rebuilt. The context itself does not grow to make room.
    rows = std::min(rows, context_->row + context_->nRows - row);
    columns = std::min(columns, context_->column + context_->nColumns - column);
    nRows = std::max(rows, 1);
    nColumns = std::max(columns, 1);
    fitIntoContext();
  } else {
    // A new width needs a new array for each existing row. The cells both widths share are copied
    // before the move into owned_ frees the old array.
    if (columns != nColumns) {
      for (std::size_t r = 0; r < rows_.size(); ++r) {
        std::unique_ptr<TsCell[]> cells(new TsCell[static_cast<std::size_t>(columns)]);
        std::copy_n(rows_[r].cells, std::min(nColumns, columns), cells.get());
        rows_[r].cells = cells.get();
        owned_[r] = std::move(cells);
        if (rows_[r].changed) rows_[r].lastChanged = std::min(rows_[r].lastChanged, columns - 1);
      }
    }
    const int keptColumns = nColumns;
    const int keptRows = std::min(nRows, rows);
    rows_.resize(static_cast<std::size_t>(rows));
    owned_.resize(static_cast<std::size_t>(rows));
    for (int r = keptRows; r < rows; ++r) {
      owned_[static_cast<std::size_t>(r)].reset(new TsCell[static_cast<std::size_t>(columns)]);
      rows_[static_cast<std::size_t>(r)] = Row{};
      rows_[static_cast<std::size_t>(r)].cells = owned_[static_cast<std::size_t>(r)].get();
    }
    // The new size must be stored before clearing, because clearCells clamps its area to nRows and
    // nColumns and would otherwise skip the added cells. Added rows are cleared over their full
    // width, then the added columns of the rows that were kept.
    nRows = rows;
    nColumns = columns;
    if (rows > keptRows) clearCells(keptRows, rows - 1, 0, columns - 1);
    if (columns > keptColumns && keptRows > 0)
      clearCells(0, keptRows - 1, keptColumns, columns - 1);
    repointSubWindows();
  }
  setCursorPosition(std::min(curRow, nRows - 1), std::min(curColumn, nColumns - 1));
  // The redrawn area spans the larger of the old and new sizes, so that cells the window has given
  // up are drawn again too.
  if ((nRows != oldRows || nColumns != oldColumns) && base_ && shows()) {
    base_->recomputeSize();
    base_->redrawCells(row, row + std::max(nRows, oldRows) - 1, column,
                       column + std::max(nColumns, oldColumns) - 1);
  }
}

// Does nothing when already mapped. The base is told only if the window is also displayed;
// otherwise just the flag changes.
void TsCellWin::map() {
  if (mapped) return;
  mapped = true;
  if (displayed && base_) {
    base_->recomputeSize();
    base_->redrawCells(row, row + nRows - 1, column, column + nColumns - 1);
  }
}

// The flag is cleared first, so the base recomputes its size and redraws the area with this window
// already marked as unmapped.
void TsCellWin::unmap() {
  if (!mapped) return;
  mapped = false;
  if (!base_) return;
  base_->recomputeSize();
  base_->redrawCells(row, row + nRows - 1, column, column + nColumns - 1);
}

// ---- Changes ----
void TsCellWin::markChanged(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, nRows - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, nColumns - 1);
  // An area wholly outside the window leaves no mark, so callers may pass unclipped coordinates.
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) {
    Row& w = rows_[static_cast<std::size_t>(r)];
    // Each row keeps a single run of changed columns, not a list. Marking 10 to 12 in a row
    // already marked 2 to 4 gives 2 to 12, unchanged cells in between included.
    if (w.changed) {
      w.firstChanged = std::min(w.firstChanged, c0);
      w.lastChanged = std::max(w.lastChanged, c1);
    } else {
      w.firstChanged = c0;
      w.lastChanged = c1;
    }
    w.changed = true;
    // The run is widened by a cell where it would begin on the trailing half or end on the leading
    // half of a double-width character, so that both halves are marked together.
    if (w.firstChanged > 0 && w.cells[w.firstChanged].widthMark == kTsCellTrail) --w.firstChanged;
    if (w.lastChanged < nColumns - 1 && w.cells[w.lastChanged].widthMark == kTsCellLead)
      ++w.lastChanged;
  }
}

void TsCellWin::blankKeep(int r, int c) {
  if (TsCell* cell = at(r, c)) *cell = tsBlankCell(cell->attributes);
}

// Both halves of a double-width character get the same word, whichever half is addressed.
// markChanged then widens the run to take in the other half.
void TsCellWin::setWord(int r, int c, std::uint16_t word) {
  TsCell* cell = at(r, c);
  if (!cell) return;
  cell->attributes = word;
  if (cell->widthMark == kTsCellLead && c + 1 < nColumns) rows_[r].cells[c + 1].attributes = word;
  if (cell->widthMark == kTsCellTrail && c > 0) rows_[r].cells[c - 1].attributes = word;
  markChanged(r, r, c, c);
}

void TsCellWin::putCell(int r, int c, int byte, std::uint16_t word, int kind) {
  TsCell* cell = at(r, c);
  if (!cell) return;
  // Overwriting one half of a double-width character would leave the other half without its
  // partner, so that one becomes a blank that keeps its own attributes. This must come before the
  // cell is reset, which loses the width mark.
  if (cell->widthMark == kTsCellTrail) blankKeep(r, c - 1);
  if (cell->widthMark == kTsCellLead) blankKeep(r, c + 1);
  *cell = TsCell{};
  cell->text[0] = static_cast<char>(byte);
  cell->text[1] = 0;
  cell->widthMark = kind == 3 ? kTsCellLine : kTsCellPlain;
  cell->attributes = word;
  markChanged(r, r, c, c);
}

void TsCellWin::putChar(const char* ch, int length, int width) {
  // A zero-width character joins the text of the cell before the cursor. backspace() goes to that
  // cell, and the caller's advance() returns past it, over both halves if it is double width.
  if (width == 0) {
    backspace();
    TsCell* cell = at(curRow, curColumn);
    if (!cell) return;
    const std::size_t have = strnlen(cell->text, sizeof cell->text - 1);
    // A cell takes up to 12 bytes of text before the terminating zero. A four-byte base with two
    // four-byte marks makes 4 + 4 + 4 = 12; a further mark is dropped, though the cell still takes
    // the current attributes.
    if (have < (length == 4 ? 9u : 12u) && have + static_cast<std::size_t>(length) <= 12) {
      std::memcpy(cell->text + have, ch, static_cast<std::size_t>(length));
      cell->text[have + static_cast<std::size_t>(length)] = 0;
    }
    cell->runBreak = 0;
    cell->attributes = attr;
    markChanged(curRow, curRow, curColumn, curColumn);
    return;
  }
  if (width == 1) {
    TsCell* cell = at(curRow, curColumn);
    if (!cell) return;
    if (cell->widthMark == kTsCellLead) blankKeep(curRow, curColumn + 1);
    if (cell->widthMark == kTsCellTrail) blankKeep(curRow, curColumn - 1);
    *cell = TsCell{};
    std::memcpy(cell->text, ch, static_cast<std::size_t>(length));
    cell->text[length] = 0;
    cell->attributes = attr;
    markChanged(curRow, curRow, curColumn, curColumn);
    return;
  }
  // A double-width character never fits a window one column wide: a blank
  // stands for it, and the caller's advance moves on.
  if (nColumns < 2) {
    putCell(curRow, curColumn, ' ', attr, 0);
    return;
  }
  // A double-width character is not split over two rows: the last column gets a blank, and the
  // character starts where advance() leads, on the next row or, at the bottom, after a scroll or
  // wrap.
  if (curColumn == nColumns - 1 && inside(curRow, curColumn)) {
    putCell(curRow, curColumn, ' ', attr, 0);
    advance();
  }
  if (!inside(curRow, curColumn) || curColumn + 1 >= nColumns) return;
  TsCell* lead = at(curRow, curColumn);
  // The two cells may each cut an older double-width character: the lead cell one that began a
  // column to the left, the trail cell one that ends a column to the right.
  if (lead->widthMark == kTsCellTrail) blankKeep(curRow, curColumn - 1);
  TsCell* trail = lead + 1;
  if (trail->widthMark == kTsCellLead) blankKeep(curRow, curColumn + 2);
  *lead = TsCell{};
  std::memcpy(lead->text, ch, static_cast<std::size_t>(length));
  lead->text[length] = 0;
  lead->widthMark = kTsCellLead;
  lead->attributes = attr;
  *trail = TsCell{};
  trail->text[0] = 0;
  trail->widthMark = kTsCellTrail;
  trail->attributes = attr;
  markChanged(curRow, curRow, curColumn, curColumn + 1);
}

// Shifts the rest of the row right by N to make a gap at the cursor. The gap is not cleared in
// general: its cells keep old contents until the caller writes over them.
void TsCellWin::insertCells(int n) {
  if (n <= 0 || !inside(curRow, curColumn)) return;
  if (curColumn > 0 && cell(curRow, curColumn).widthMark == kTsCellTrail) --curColumn;
  TsCell* cells = rows_[static_cast<std::size_t>(curRow)].cells;
  const int k = nColumns - curColumn;
  if (n < k) {
    // With 10 columns, the cursor at 4 and n 2, k is 6 and keep 4, so cells 4 to 7 move to 6 to 9.
    // If cell 7 is a leading half, its trail would fall off the row; only 4 to 6 move then, and
    // cell 9 becomes a blank.
    int keep = k - n;  // cells that move
    if (cells[curColumn + keep - 1].widthMark == kTsCellLead) {
      const std::uint16_t word = cells[curColumn + keep - 1].attributes;
      --keep;
      // The ranges overlap and the cells move right, so the copy has to run from the end
      // backwards.
      std::copy_backward(cells + curColumn, cells + curColumn + keep, cells + curColumn + n + keep);
      cells[nColumns - 1] = tsBlankCell(word);
    } else {
      std::copy_backward(cells + curColumn, cells + curColumn + keep, cells + nColumns);
    }
    // The last cell of the gap may be a leading half whose trail has just been overwritten by the
    // shifted cells.
    TsCell& gapEnd = cells[curColumn + n - 1];
    if (gapEnd.widthMark == kTsCellLead) gapEnd = tsBlankCell(gapEnd.attributes);
    markChanged(curRow, curRow, curColumn, nColumns - 1);
  } else if (n > k) {
    markChanged(curRow, curRow, curColumn, nColumns - 1);
    // The gap is longer than the row: what is left of the row is blanked, which takes the cursor
    // to the next row, and the remaining n - k cells are inserted there.
    for (int i = 0; i < k; ++i) {
      putCell(curRow, curColumn, ' ', attr, 0);
      advance();
    }
    insertCells(n - k);
  } else {
    markChanged(curRow, curRow, curColumn, nColumns - 1);
  }
}

void TsCellWin::deleteChar() {
  if (!inside(curRow, curColumn)) return;
  // From a trailing half the cursor steps back to the lead, so that a double-width character is
  // removed whole. It takes two cells out, and two blanks come in at the end of the row.
  if (curColumn > 0 && cell(curRow, curColumn).widthMark == kTsCellTrail) --curColumn;
  TsCell* cells = rows_[static_cast<std::size_t>(curRow)].cells;
  const int w = (cells[curColumn].widthMark == kTsCellLead && curColumn + 1 < nColumns) ? 2 : 1;
  std::copy(cells + curColumn + w, cells + nColumns, cells + curColumn);
  std::fill(cells + nColumns - w, cells + nColumns, blank());
  markChanged(curRow, curRow, curColumn, nColumns - 1);
}

void TsCellWin::insertLine(int r) {
  if (r < 0 || r >= nRows) return;
  // Runs from the bottom up, so that each row is copied before it is overwritten; the last row is
  // lost. Cells are copied rather than row pointers exchanged, which leaves the pointers that
  // sub-windows hold into them valid.
  for (int i = nRows - 1; i > r; --i)
    std::copy_n(rows_[i - 1].cells, nColumns, rows_[static_cast<std::size_t>(i)].cells);
  clearCells(r, r, 0, nColumns - 1);
  markChanged(r, nRows - 1, 0, nColumns - 1);
}

void TsCellWin::deleteLine(int r) {
  if (r < 0 || r >= nRows) return;
  // Runs from the top down for the same reason that insertLine runs upwards. For the last row the
  // loop does nothing and the row is only cleared.
  for (int i = r; i + 1 < nRows; ++i)
    std::copy_n(rows_[i + 1].cells, nColumns, rows_[static_cast<std::size_t>(i)].cells);
  clearCells(nRows - 1, nRows - 1, 0, nColumns - 1);
  markChanged(r, nRows - 1, 0, nColumns - 1);
}

// Blanks exactly the cells given, without regard to double-width characters at the edges. It suits
// whole rows; eraseCells is for areas that may begin or end inside a character.
void TsCellWin::clearCells(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, nRows - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, nColumns - 1);
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) std::fill(rows_[r].cells + c0, rows_[r].cells + c1 + 1, blank());
  markChanged(r0, r1, c0, c1);
}

void TsCellWin::eraseCells(int r0, int r1, int c0, int c1) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, nRows - 1);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, nColumns - 1);
  if (r0 > r1 || c0 > c1) return;
  for (int r = r0; r <= r1; ++r) {
    // Marked before the fill, because markChanged reads the width marks to widen the run, and the
    // fill wipes them out.
    markChanged(r, r, c0, c1);
    int from = c0, to = c1;
    TsCell* cells = rows_[static_cast<std::size_t>(r)].cells;
    // A double-width character cut by the edge of the area is erased whole, so up to one cell more
    // on each side is blanked.
    if (from > 0 && cells[from].widthMark == kTsCellTrail) --from;
    if (to + 1 < nColumns && cells[to].widthMark == kTsCellLead) ++to;
    std::fill(cells + from, cells + to + 1, blank());
  }
}

void TsCellWin::clearToEndOfWindow() {
  // The cursor may stand inside a double-width character, so its row goes through eraseCells. The
  // rows below are cleared at full width, and none are when the cursor is on the last row.
  eraseCells(curRow, curRow, curColumn, nColumns - 1);
  clearCells(curRow + 1, nRows - 1, 0, nColumns - 1);
}

// ---- Cursor ----
void TsCellWin::toggleCellAttribute(int r, int c, std::uint16_t bits) {
  // The bits are flipped, not set, so a second call with the same bits restores the word.
  TsCell* cell = at(r, c);
  if (!cell) return;
  setWord(r, c, static_cast<std::uint16_t>(cell->attributes ^ bits));
}

// The cursor exists only as flipped bits in the cell under it. It has to be hidden before curRow,
// curColumn or cursorStyle change, or the flipped bits would stay behind in the old cell.
void TsCellWin::hideCursor() {
  if (!cursorVisible) return;
  cursorVisible = false;
  toggleCellAttribute(curRow, curColumn, cursorStyle == 0 ? kTsCellReverse : kTsCellUnderline);
}

void TsCellWin::showCursor() {
  if (cursorVisible) return;
  cursorVisible = true;
  toggleCellAttribute(curRow, curColumn, cursorStyle == 0 ? kTsCellReverse : kTsCellUnderline);
}

void TsCellWin::setCursorStyle(int style) {
  const bool was = cursorVisible;
  // Hidden under the old style first, because the style decides which bits are flipped back.
  hideCursor();
  cursorStyle = style;
  if (was) showCursor();
}

void TsCellWin::setCursorPosition(int r, int c) {
  const bool was = cursorVisible;
  hideCursor();
  // A position outside the window in either direction goes to the top left corner; it is not
  // clamped. In a window of 80 columns, row 3 and column 90 give row 0, column 0.
  if (!inside(r, c)) r = c = 0;
  // The cursor rests on the leading half of a double-width character, never on its trail.
  if (c > 0 && cell(r, c).widthMark == kTsCellTrail) --c;
  // The cell left of the new position is marked with a run break; putChar takes the mark off again
  // when it adds a zero-width character to that cell.
  if (c > 0) rows_[static_cast<std::size_t>(r)].cells[c - 1].runBreak = 1;
  curRow = r;
  curColumn = c;
  if (was) showCursor();
}

void TsCellWin::pastLastRow() {
  // The callers have already moved curRow past the end. With scrollMode the top row is dropped and
  // the cursor stays on the last row; without it the cursor wraps to the first row and no cell
  // changes.
  if (scrollMode) {
    deleteLine(0);
    curRow = nRows - 1;
  } else {
    curRow = 0;
  }
}

void TsCellWin::aboveFirstRow() {
  if (scrollMode) {
    insertLine(0);
    curRow = 0;
  } else {
    curRow = nRows - 1;
  }
}

void TsCellWin::advance() {
  // Over a double-width character this counts as two columns. After the last column the cursor
  // goes to the next row at once, without waiting for another character.
  if (const TsCell* c = at(curRow, curColumn); c && c->widthMark == kTsCellLead) ++curColumn;
  if (curColumn < nColumns - 1) {
    ++curColumn;
    return;
  }
  curColumn = 0;
  if (++curRow > nRows - 1) pastLastRow();
}

void TsCellWin::backspace() {
  if (curColumn != 0) {
    --curColumn;
  } else {
    // From column 0 the cursor goes to the end of the row above; above the first row,
    // aboveFirstRow() scrolls or wraps.
    curColumn = nColumns - 1;
    if (--curRow < 0) aboveFirstRow();
  }
  if (const TsCell* c = at(curRow, curColumn); c && curColumn > 0 && c->widthMark == kTsCellTrail)
    --curColumn;
}

void TsCellWin::lineFeed() {
  if (++curRow > nRows - 1) pastLastRow();
}

void TsCellWin::cursorUp() {
  if (--curRow < 0) aboveFirstRow();
}

void TsCellWin::tab() {
  const int c = curColumn < 0 ? 0 : curColumn;
  // Tab stops are every 8 columns: 10 goes to 16 and 16 to 24. A tab stops at the last column and
  // does not go on to the next row, so in 80 columns 75 goes to 79.
  curColumn = std::min(nColumns - 1, c - c % 8 + 8);
  if (const TsCell* cell = at(curRow, curColumn);
      cell && curColumn > 0 && cell->widthMark == kTsCellTrail)
    --curColumn;
}

// ---- The interpreter ----
void TsCellWin::writeText(const char* text, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // The cells change and the cursor moves freely below, so a visible cursor is taken off first and
  // shown again at the end. Only then is the window raised as well; with a hidden cursor it keeps
  // its place in the stack.
  const bool was = cursorVisible;
  if (was) {
    hideCursor();
    displayed = true;
    if (base_) base_->raiseWindow(this);
  }
  // Insert mode and the position in a sequence are local, so neither carries over to the next
  // call: a sequence has to arrive whole in one text.
  bool insert = false;
  std::size_t i = 0;
  while (i < length) {
    const unsigned b = p[i];
    if (b == 0x1B) {
      if (i + 1 >= length) break;
      const unsigned code = p[i + 1];
      const std::size_t left = length - i - 2;  // bytes after the code
      // used counts the bytes of the sequence from the escape byte on: the escape and its code,
      // plus any operands a case adds. An unknown code is skipped as these two bytes.
      std::size_t used = 2;
      switch (code) {
        case 2:
        case 3:
          clearCells(0, nRows - 1, 0, nColumns - 1);
          setCursorPosition(0, 0);
          break;
        case 4:
        case 5:
          resizeWindow(nRows, code == 4 ? 80 : 132);
          clearCells(0, nRows - 1, 0, nColumns - 1);
          setCursorPosition(0, 0);
          break;
        case 6:
        case 7:
          resizeWindow(nRows, code == 6 ? 80 : 132);
          break;
        case 9:
          // The column comes first, then a second escape with the row, both counted from 1. 1B 09
          // 05 1B 0B 03 goes to row 2, column 4. If the pattern is incomplete, only the first two
          // bytes are skipped and the rest is read as ordinary input.
          if (left >= 4 && p[i + 2] && p[i + 3] == 0x1B && p[i + 4] == 0x0B && p[i + 5]) {
            setCursorPosition(p[i + 5] - 1, p[i + 2] - 1);
            used += 4;
          }
          break;
        case 19:
        // The operand byte is skipped without effect, so that it does not show up as text.
        case 21:
          used += left >= 1 ? 1 : 0;
          break;
        case 20:
          if (left >= 2 && p[i + 2] && p[i + 3]) {
            // The column is spread over two bytes: 33 and 100 give 64 * 33 + 100 - 2146 = 66. A
            // result outside the window also resets the row, as setCursorPosition then goes to the
            // top left.
            setCursorPosition(curRow, 64 * static_cast<int>(p[i + 2]) + p[i + 3] - 2146);
            used += 2;
          }
          break;
        case 22:
          // Five header bytes and n - 32 of data; a shorter count than its
          // own header resumes after the header.
          if (left >= 3 && p[i + 2] && p[i + 3] && p[i + 4])
            used = p[i + 4] >= 32 ? p[i + 4] - 27u : 5u;
          // A count byte of 40 gives 40 - 27 = 13 bytes, the five of the header and 8 of data.
          break;
        case 23:
          // Without its count byte the sequence ends the text and deletes nothing.
          if (left < 1) {
            used = length - i;
            break;
          }
          // More deletions than rows below only clear them.
          for (int n = std::min<int>(p[i + 2], nRows); n > 0; --n) deleteLine(curRow);
          used = 3;
          break;
        case 24:
          insertLine(curRow);
          break;
        case 26:
          if (left < 1) {
            used = length - i;
            break;
          }
          // Deleting more characters than the row has columns would only bring in more blanks, so
          // the count is capped there.
          for (int n = std::min<int>(p[i + 2], nColumns); n > 0; --n) deleteChar();
          used = 3;
          break;
        case 27:
          insert = true;
          break;
        case 28:
          insert = false;
          break;
        case 29:
          clearToEndOfWindow();
          break;
        case 30:
          eraseCells(curRow, curRow, curColumn, nColumns - 1);
          break;
        case 31:
          if (base_) base_->redrawAll(1);
          break;
        default:
          // Codes 0x30 to 0x37 replace bits 4 to 7 of the attribute word for the text that
          // follows: 0x35 makes them 0x50. Codes 0x38 to 0x3F call setColor, which changes the
          // cells already in the window as well; 0x3A is color 2.
          if (code >= 0x30 && code <= 0x37)
            attr = static_cast<std::uint16_t>((attr & ~0xF0u) | ((code & 0xF) << 4));
          else if (code >= 0x38 && code <= 0x3F)
            setColor(static_cast<int>(code) - 0x38);
          break;
      }
      // Clamped to the end of the text, since a length taken from a count byte can reach beyond
      // it.
      i += std::min(used, length - i);
      continue;
    }
    // 0x1F is left out of the control bytes and goes on as a character. displayWidth gives it no
    // columns, so putChar adds it to the cell before the cursor.
    if (b < 0x20 && b != 0x1F) {
      switch (b) {
        case 0x08:
          backspace();
          break;
        case 0x09:
          tab();
          break;
        case 0x0A:
          lineFeed();
          break;
        case 0x0B:
          cursorUp();
          break;
        case 0x0C:
          advance();
          break;
        case 0x0D:
          // Only the column changes; the row changes with 0x0A, which in turn keeps the column.
          curColumn = 0;
          break;
        case 0x1E:
          curRow = curColumn = 0;
          break;
        default:
          break;
      }
      ++i;
      continue;
    }
    // These sixteen bytes set the low four bits of the attribute word and take no cell: 0x8D gives
    // 0x8D - 0x8B = 2.
    if (b >= 0x8B && b <= 0x9A) {
      attr = static_cast<std::uint16_t>((attr & ~0xFu) | (b - 0x8B));
      ++i;
      continue;
    }
    // The eleven line codes are stored as line cells, which is how drawBorder later recognises
    // them and finds their column in kJunctions.
    if (b >= 0x80 && b <= 0x8A) {
      if (insert) insertCells(1);
      putCell(curRow, curColumn, static_cast<int>(b), attr, 3);
      advance();
      ++i;
      continue;
    }
    int n = 1;
    if (b == 0x9B) {
      // A character cut short or holding a zero byte is reported, and the rest of the text is not
      // written.
      if (length - i < 4 || !p[i + 1] || !p[i + 2] || !p[i + 3]) {
        xcs_error("XCSmbs2wc", 2, 40);
        break;
      }
      n = 4;
    }
    const char* ch = reinterpret_cast<const char*>(p + i);
    const int w = displayWidth(ch, n);
    // Zero-width characters join an existing cell, so they shift nothing.
    if (insert && w > 0) insertCells(w);
    putChar(ch, n, w);
    advance();
    i += static_cast<std::size_t>(n);
  }
  if (was) {
    showCursor();
    displayed = true;
    if (base_) base_->raiseWindow(this);
  }
}

void TsCellWin::putStringAt(int r, int c, const char* text, int value) {
  const bool was = cursorVisible;
  // With the cursor hidden here, writeText finds it invisible and does not raise the window.
  // Hiding also has to come before curRow and curColumn are replaced.
  hideCursor();
  const int keepRow = curRow, keepColumn = curColumn;
  const std::uint16_t keepWord = attr;
  curRow = r;
  curColumn = c;
  // Bits 8 to 15 of VALUE become the low byte of the attribute word, and the high byte stays:
  // 0x1200 gives 0x12. Position and word are put back after the text.
  attr =
      static_cast<std::uint16_t>((attr & 0xFF00u) | ((static_cast<unsigned>(value) >> 8) & 0xFF));
  writeText(text, text ? std::strlen(text) : 0);
  curRow = keepRow;
  curColumn = keepColumn;
  attr = keepWord;
  if (was) showCursor();
}

// ---- Boxes, borders, attributes ----
void TsCellWin::fillArea(int r1, int c1, int r2, int c2, int code) {
  // -1 stands for the cursor's row or column at the start and for the start itself at the end, so
  // four times -1 fills just the cursor cell. The corners may come in either order.
  if (r1 == -1) r1 = curRow;
  if (c1 == -1) c1 = curColumn;
  if (r2 == -1) r2 = r1;
  if (c2 == -1) c2 = c1;
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  for (int r = std::max(r1, 0); r <= std::min(r2, nRows - 1); ++r)
    for (int c = std::max(c1, 0); c <= std::min(c2, nColumns - 1); ++c)
      putCell(r, c, code & 0xFF, attr, 3);
  setCursorPosition(r2, c2);
}

void TsCellWin::drawBox(int c, int r, int width, int height, int style) {
  bool left = true, top = true, right = true, bottom = true;
  // The part outside the window is cut off and the side that lay there is not drawn, so the box
  // looks as if it continued beyond the edge. c -2 with width 10 becomes c 0 with width 8 and no
  // left side.
  if (c < 0) {
    width += c;
    c = 0;
    left = false;
  }
  if (r < 0) {
    height += r;
    r = 0;
    top = false;
  }
  if (c + width > nColumns) {
    width = nColumns - c;
    right = false;
  }
  if (r + height > nRows) {
    height = nRows - r;
    bottom = false;
  }
  const int lastColumn = c + width - 1, lastRow = r + height - 1;
  const bool scroll = scrollMode;
  scrollMode = false;
  if (width > 0 && height > 0) {
    // An odd style erases the area before the sides are drawn. Styles from -9 to 9 draw with line
    // codes, others with blanks in attribute style / 10: style 31 erases, then draws blanks with 3
    // in the low four bits.
    if (style % 2 != 0) eraseCells(r, lastRow, c, lastColumn);
    const bool lines = style >= -9 && style <= 9;
    const unsigned nibble =
        (style >= 2 && style <= 9) ? 1u : static_cast<unsigned>(style / 10) & 0xF;
    const auto word = static_cast<std::uint16_t>((attr & ~0xFu) | nibble);
    const int kind = lines ? 3 : 0;
    auto put = [&](int rr, int cc, int code) { putCell(rr, cc, lines ? code : ' ', word, kind); };
    if (top) {
      for (int x = c + 1; x < lastColumn; ++x) put(r, x, 0x88);
      if (left) put(r, c, 0x80);
      if (right) put(r, lastColumn, 0x81);
    }
    if (bottom) {
      for (int x = c + 1; x < lastColumn; ++x) put(lastRow, x, 0x88);
      if (left) put(lastRow, c, 0x82);
      if (right) put(lastRow, lastColumn, 0x83);
    }
    // The rows of the corners are left out where the top or bottom is drawn; on a cut edge the
    // sides run to the last visible row.
    for (int y = top ? r + 1 : r; y <= (bottom ? lastRow - 1 : lastRow); ++y) {
      if (left) put(y, c, 0x89);
      if (right) put(y, lastColumn, 0x89);
    }
  }
  scrollMode = scroll;
  // The low four bits of the current attribute word are cleared after a box, also when none of it
  // was visible.
  attr = static_cast<std::uint16_t>(attr & ~0xFu);
  setCursorPosition(lastRow, lastColumn);
}

void TsCellWin::drawBorder(int attributeByte) {
  const auto word = static_cast<std::uint16_t>((attr & 0xFF00u) | (attributeByte & 0xFF));
  const bool scroll = scrollMode;
  scrollMode = false;
  auto neighbour = [&](int r, int c, int side, int plain) {
    const TsCell* n = at(r, c);
    // Only a line cell next to the border changes the border code, so that inner lines join it. A
    // vertical 0x89 in row 1 is entry 9 of the first table row and puts 0x84 above it; ordinary
    // text leaves the plain 0x88.
    if (!n || n->widthMark != kTsCellLine) return plain;
    const int code = static_cast<unsigned char>(n->text[0]);
    return (code >= 0x80 && code <= 0x8A) ? kJunctions[side][code - 0x80] : plain;
  };
  const int lastRow = nRows - 1, lastColumn = nColumns - 1;
  for (int c = 1; c < lastColumn; ++c) putCell(0, c, neighbour(1, c, 0, 0x88), word, 3);
  putCell(0, 0, 0x80, word, 3);
  putCell(0, lastColumn, 0x81, word, 3);
  for (int c = 1; c < lastColumn; ++c)
    putCell(lastRow, c, neighbour(lastRow - 1, c, 1, 0x88), word, 3);
  putCell(lastRow, 0, 0x82, word, 3);
  putCell(lastRow, lastColumn, 0x83, word, 3);
  for (int r = 1; r < lastRow; ++r) {
    putCell(r, 0, neighbour(r, 1, 2, 0x89), word, 3);
    putCell(r, lastColumn, neighbour(r, lastColumn - 1, 3, 0x89), word, 3);
  }
  scrollMode = scroll;
}

void TsCellWin::setBorderAttributes(int value) {
  auto apply = [&](int r, int c) {
    // VALUE replaces the low byte of the word, the high byte is kept, and the mask then clears
    // bits 12 to 15. Going through setWord keeps both halves of a double-width character alike.
    if (const TsCell* cell = at(r, c))
      setWord(r, c, static_cast<std::uint16_t>(((cell->attributes & 0xFF00u) | value) & 0x0FFF));
  };
  for (int r = 0; r < nRows; ++r) {
    if (r == 0 || r == nRows - 1) {
      for (int c = 0; c < nColumns; ++c) apply(r, c);
    } else {
      apply(r, 0);
      apply(r, nColumns - 1);
    }
  }
}

void TsCellWin::modifyCellAttributes(int r, int c, int count, int operation, int value) {
  if (r < 0 || r >= nRows || count <= 0) return;
  // The operand is taken from bits 8 to 15 of VALUE, as in putStringAt. With value 0x0300 it is
  // 0x03, and operation 1 turns the word 0x0210 into 0x0213.
  const unsigned b = (static_cast<unsigned>(value) >> 8) & 0xFF;
  const int first = std::max(c, 0);
  // Added as long long, because c + count can exceed an int when a caller passes a very large
  // count to mean the rest of the row. c -3 with count 10 ends at column 6, so cells 0 to 6 are
  // covered.
  const int last =
      static_cast<int>(std::min<long long>(static_cast<long long>(c) + count - 1, nColumns - 1));
  for (int x = first; x <= last; ++x) {
    unsigned word = cell(r, x).attributes;
    if (operation == 1)
      word |= b;
    else if (operation == 2)
      word &= ~b;
    else if (operation == 3)
      word ^= b;
    else
      return;
    setWord(r, x, static_cast<std::uint16_t>(word & 0x0FFF));
  }
}

void TsCellWin::setColor(int index) {
  // The color sits in bits 8 to 11, so index 2 gives 0x0200. It belongs to the window as a whole:
  // the current word and every cell get it, and the other bits of each cell stay.
  const unsigned bg = static_cast<unsigned>(index & 0xF) << 8;
  attr = static_cast<std::uint16_t>((attr & ~0xF00u) | bg);
  for (int r = 0; r < nRows; ++r)
    for (int c = 0; c < nColumns; ++c) {
      TsCell& cell = rows_[static_cast<std::size_t>(r)].cells[c];
      cell.attributes = static_cast<std::uint16_t>((cell.attributes & ~0xF00u) | bg);
    }
  markChanged(0, nRows - 1, 0, nColumns - 1);
}

void TsCellWin::copyOverlap(const TsCellWin* other) {
  if (!other || other == this) return;
  // The overlap is worked out in base coordinates, then each window's place is subtracted. With
  // this window at column 10, 20 wide, and the other at 25, 10 wide, columns 25 to 29 overlap: the
  // other's 0 to 4 land in 15 to 19 here.
  const int top = std::max(row, other->row), left = std::max(column, other->column);
  const int bottom = std::min(row + nRows, other->row + other->nRows) - 1;
  const int right = std::min(column + nColumns, other->column + other->nColumns) - 1;
  if (top > bottom || left > right) return;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c)
      rows_[static_cast<std::size_t>(r - row)].cells[c - column] =
          other->rows_[static_cast<std::size_t>(r - other->row)].cells[c - other->column];
    markChanged(r - row, r - row, left - column, right - column);
  }
}
