// The arranging widgets' layout arithmetic. Every division is by a count
// that is at least 1, and no computed cell or child size goes below 1, so
// that no size reaches a window as a wrapped unsigned value.
#include "ts_layout.h"

#include <algorithm>

namespace {

// Turns child records and a size into preferred sizes and child places for the row/column, the
// drawing area and the frame. Nothing is kept between calls, so each answer depends on the
// arguments alone. The row/column's preferred size and its layout both start from the same grid
// shape, and in grid packing from the same measured cells, so a change to the shape or measuring
// reaches both. Children that do not count are skipped throughout; unmanaged ones add no size but
// can still take a grid index.
int outerWidth(const TsLayoutChild& c) { return c.preferredWidth + 2 * c.border; }
int outerHeight(const TsLayoutChild& c) { return c.preferredHeight + 2 * c.border; }

// Uniform packing shapes its cells by this count, so an unmanaged child takes no cell there. Grid
// packing uses countAll instead.
int countManaged(const std::vector<TsLayoutChild>& children) {
  return static_cast<int>(
      std::count_if(children.begin(), children.end(),
                    [](const TsLayoutChild& c) { return c.counts && c.managed; }));
}
int countAll(const std::vector<TsLayoutChild>& children) {
  return static_cast<int>(std::count_if(children.begin(), children.end(),
                                        [](const TsLayoutChild& c) { return c.counts; }));
}

// The grid's cells: the widest outer width of each column, the highest
// outer height of each row; each counted child takes the next cell.
struct GridCells {
  TsGridShape shape;
  std::vector<int> columnWidth, rowHeight;
  // The cell of the INDEX-th counted child.
  int column(int index, bool fixedRows) const {
    // With fixed rows the children run down each column first, otherwise along each row. For 5
    // children in 2 fixed rows the shape is 2 by 3, and index 3 lands in column 1, row 1.
    return fixedRows ? index / shape.rows : index % shape.columns;
  }
  int row(int index, bool fixedRows) const {
    return fixedRows ? index % shape.rows : index / shape.columns;
  }
};

// With no counted child the shape is 0 by 0 and both vectors are empty; the loop then skips each
// child before any index into them.
GridCells measureGrid(const TsRowColParams& p, const std::vector<TsLayoutChild>& children) {
  GridCells g;
  g.shape = tsGridShape(countAll(children), p.fixedRows, p.numRows, p.numColumns);
  g.columnWidth.assign(static_cast<std::size_t>(g.shape.columns), 0);
  g.rowHeight.assign(static_cast<std::size_t>(g.shape.rows), 0);
  int index = 0;
  for (const TsLayoutChild& c : children) {
    if (!c.counts) continue;
    // The index moves on before the managed test, so hiding a child does not shift its followers
    // to other cells. A column whose children are all unmanaged keeps width 0.
    int i = index++;
    if (!c.managed) continue;
    auto col = static_cast<std::size_t>(g.column(i, p.fixedRows));
    auto row = static_cast<std::size_t>(g.row(i, p.fixedRows));
    g.columnWidth[col] = std::max(g.columnWidth[col], outerWidth(c));
    g.rowHeight[row] = std::max(g.rowHeight[row], outerHeight(c));
  }
  return g;
}

int sum(const std::vector<int>& v) {
  int s = 0;
  for (int x : v) s += x;
  return s;
}

TsLayoutSize atLeastOne(TsLayoutSize s) { return {std::max(s.width, 1), std::max(s.height, 1)}; }

}  // namespace

TsGridShape tsGridShape(int count, bool fixedRows, int numRows, int numColumns) {
  if (count <= 0) return {};
  int fixed = std::max(fixedRows ? numRows : numColumns, 1);
  // Limiting the fixed count by the number of children avoids empty lines: 3 children with numRows
  // 8 give 3 rows and 1 column.
  int first = std::min(fixed, count);
  // Adding first - 1 rounds the division up, so 5 children in lines of 2 need (5 + 1) / 2 = 3. The
  // limit above keeps the divisor at 1 or more.
  int other = (count + first - 1) / first;
  return fixedRows ? TsGridShape{first, other} : TsGridShape{other, first};
}

std::uint32_t tsRowColJustification(std::uint32_t value) { return value == 3 ? 0x11 : value; }

int tsJustifyX(std::uint32_t justification, int start, int cell, int size) {
  switch (justification & 0x0F) {
    case 0:
      // Each half is rounded down by itself, so a cell of 10 and a size of 5 give an offset of 5 -
      // 2 = 3, not 2. A child larger than its cell starts before the cell.
      return start + cell / 2 - size / 2;
    case 2:
      return start + cell - size;
    default:
      return start;
  }
}

int tsJustifyY(std::uint32_t justification, int start, int cell, int size) {
  switch (justification & 0xF0) {
    case 0x20:
      return start + cell / 2 - size / 2;
    case 0x40:
      return start + cell - size;
    default:
      return start;
  }
}

TsLayoutSize tsRowColPreferred(const TsRowColParams& p, const std::vector<TsLayoutChild>& children,
                               TsLayoutSize current) {
  // A row/column without counted children keeps its current size, with 10 standing in for a zero
  // dimension so that it does not collapse.
  const TsLayoutSize empty{current.width == 0 ? 10 : current.width,
                           current.height == 0 ? 10 : current.height};
  switch (p.packing) {
    case kTsPackingGrid: {
      if (countAll(children) == 0) return empty;
      GridCells g = measureGrid(p, children);
      // There is one more gap than there are cells, because the spacing also runs along both outer
      // edges. Three columns of 40 with hspace 4 need 120 + 16 = 136.
      return atLeastOne({sum(g.columnWidth) + (g.shape.columns + 1) * p.hspace,
                         sum(g.rowHeight) + (g.shape.rows + 1) * p.vspace});
    }
    case kTsPackingFree:
    case kTsPackingStacked: {
      if (countAll(children) == 0) return empty;
      int w = 0, h = 0;
      for (const TsLayoutChild& c : children) {
        if (!c.counts || !c.managed) continue;
        if (p.packing == kTsPackingFree) {
          // Free children stay where they are, so their current position and size count here, not
          // their preferred size.
          w = std::max(w, c.x + c.width + 2 * c.border);
          h = std::max(h, c.y + c.height + 2 * c.border);
        } else {
          w = std::max(w, outerWidth(c));
          h = std::max(h, outerHeight(c));
        }
      }
      // A free child's x and y already hold the gap before it, so the spacing is added once;
      // stacked children need it on both sides.
      if (p.packing == kTsPackingFree) return atLeastOne({w + p.hspace, h + p.vspace});
      return atLeastOne({w + 2 * p.hspace, h + 2 * p.vspace});
    }
    case kTsPackingUniform: {
      int m = countManaged(children);
      // Unlike the two cases above, this one looks at managed children: if all are unmanaged the
      // answer is 1 by 1, whatever the current size.
      if (m == 0) return {1, 1};
      TsGridShape s = tsGridShape(m, p.fixedRows, p.numRows, p.numColumns);
      int w = 0, h = 0;
      for (const TsLayoutChild& c : children) {
        if (!c.counts || !c.managed) continue;
        w = std::max(w, outerWidth(c));
        h = std::max(h, outerHeight(c));
      }
      // Each cell is as large as the largest child in either direction, so one wide child widens
      // all the columns.
      return atLeastOne(
          {s.columns * w + (s.columns + 1) * p.hspace, s.rows * h + (s.rows + 1) * p.vspace});
    }
    default:
      return atLeastOne(current);
  }
}

std::vector<TsLayoutPlace> tsRowColLayout(const TsRowColParams& p,
                                          const std::vector<TsLayoutChild>& children,
                                          TsLayoutSize size) {
  // Entries start with place false and match the children by position, so a child skipped below is
  // left alone without further marking.
  std::vector<TsLayoutPlace> out(children.size());
  switch (p.packing) {
    case kTsPackingGrid: {
      GridCells g = measureGrid(p, children);
      if (g.shape.rows == 0) break;
      // The running position along the filling direction and across it.
      int across = p.fixedRows ? p.hspace : p.vspace;
      int along = p.fixedRows ? p.vspace : p.hspace;
      int index = 0, line = 0;
      for (std::size_t k = 0; k < children.size(); ++k) {
        const TsLayoutChild& c = children[k];
        if (!c.counts) continue;
        int i = index++;
        int col = g.column(i, p.fixedRows), row = g.row(i, p.fixedRows);
        int thisLine = p.fixedRows ? col : row;
        // Counted children have consecutive indexes, so the line grows by at most one here. This
        // comes before the managed test so that an unmanaged child opening a line still moves the
        // position on. With hspace 4 and a first column of 50, across goes from 4 to 58.
        if (thisLine != line) {  // the next column (row) begins
          across += p.fixedRows ? p.hspace + g.columnWidth[static_cast<std::size_t>(line)]
                                : p.vspace + g.rowHeight[static_cast<std::size_t>(line)];
          along = p.fixedRows ? p.vspace : p.hspace;
          line = thisLine;
        }
        if (!c.managed) continue;
        int cellW = g.columnWidth[static_cast<std::size_t>(col)];
        int cellH = g.rowHeight[static_cast<std::size_t>(row)];
        int cellX = p.fixedRows ? across : along;
        int cellY = p.fixedRows ? along : across;
        out[k] = {true, tsJustifyX(p.justification, cellX, cellW, c.width),
                  tsJustifyY(p.justification, cellY, cellH, c.height),
                  std::max(c.preferredWidth, 1), std::max(c.preferredHeight, 1)};
        // The step is the cell's size, not the child's, so a small child still leaves its whole
        // cell free before the next one.
        along += p.fixedRows ? p.vspace + cellH : p.hspace + cellW;
      }
      break;
    }
    case kTsPackingStacked:
      for (std::size_t k = 0; k < children.size(); ++k) {
        if (!children[k].counts || !children[k].managed) continue;
        // Stacked children all get the same rectangle, the whole area less the spacing: a width of
        // 100 with hspace 5 leaves 90.
        out[k] = {true, p.hspace, p.vspace, std::max(size.width - 2 * p.hspace, 1),
                  std::max(size.height - 2 * p.vspace, 1)};
      }
      break;
    case kTsPackingUniform: {
      TsGridShape s = tsGridShape(countManaged(children), p.fixedRows, p.numRows, p.numColumns);
      if (s.columns == 0) break;
      // The gaps come off before the division, and the remainder stays unused at the right. A
      // width of 102 with hspace 4 and 3 columns gives (102 - 16) / 3 = 28, with 2 pixels over.
      int cellW = (size.width - p.hspace * (s.columns + 1)) / s.columns;
      int cellH = (size.height - p.vspace * (s.rows + 1)) / s.rows;
      int n = 0;
      for (std::size_t k = 0; k < children.size(); ++k) {
        if (!children[k].counts || !children[k].managed) continue;
        // These cells fill row by row even with fixed rows; here fixedRows affects the shape
        // alone, unlike in grid packing.
        int col = n % s.columns, row = n / s.columns;
        ++n;
        out[k] = {true, p.hspace + col * (cellW + p.hspace), p.vspace + row * (cellH + p.vspace),
                  std::max(cellW, 1), std::max(cellH, 1)};
      }
      break;
    }
    default:  // free: the children keep their own positions
      break;
  }
  return out;
}

TsLayoutSize tsDAreaPreferred(const std::vector<TsLayoutChild>& children, bool autoWidth,
                              bool autoHeight, TsLayoutSize current, int hspace, int vspace) {
  TsLayoutSize s = atLeastOne(current);
  // One counted child is enough, even an unmanaged one. If all of them are unmanaged the far edges
  // stay 0 and the minimum size or the spacing decides.
  bool any = std::any_of(children.begin(), children.end(),
                         [](const TsLayoutChild& c) { return c.counts; });
  if (!any || (!autoWidth && !autoHeight)) return s;
  int right = 0, bottom = 0;
  for (const TsLayoutChild& c : children) {
    if (!c.counts || !c.managed) continue;
    // The border lies outside the width on both sides: x 10, width 50 and border 1 end at 62.
    right = std::max(right, c.x + c.width + 2 * c.border);
    bottom = std::max(bottom, c.y + c.height + 2 * c.border);
  }
  if (autoWidth) s.width = std::max(right + hspace, kTsDAreaMinWidth);
  if (autoHeight) s.height = std::max(bottom + vspace, kTsDAreaMinHeight);
  return s;
}

TsLayoutSize tsFramePreferred(const TsFrameParams& p, const TsLayoutSize* child,
                              TsLayoutSize current) {
  TsLayoutSize s = child ? *child
                         : TsLayoutSize{current.width == 0 ? 1 : current.width,
                                        current.height == 0 ? 1 : current.height};
  s.width += 2 * kTsFrameMargin;
  s.height += 2 * kTsFrameMargin;
  if (p.groupBox) {
    // The label widens the frame only when it needs more room, but its height is added in full. A
    // 40 by 20 child with a 60 by 12 label gives 70 by 36.
    s.width = std::max(s.width, p.labelWidth + 10);
    s.height += p.labelHeight;
  }
  return s;
}

TsLayoutPlace tsFrameChildPlace(const TsFrameParams& p, TsLayoutSize size, int border) {
  int top = kTsFrameMargin + (p.groupBox ? p.labelHeight : 0);
  // This undoes tsFramePreferred for the child: a 70 by 36 group box with a 12 high label and no
  // border leaves 66 by 20 at (2, 14). The border is taken off because the returned size excludes
  // it.
  int w = size.width - 2 * border - 2 * kTsFrameMargin;
  int h = size.height - 2 * border - 2 * kTsFrameMargin - (p.groupBox ? p.labelHeight : 0);
  return {true, kTsFrameMargin, top, std::max(w, 1), std::max(h, 1)};
}
