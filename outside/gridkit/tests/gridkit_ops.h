// A stream of model operations read from bytes, applied both to the kit's
// model and to a small dense reference model; the random-operation test and
// the fuzz target share it. Counts stay small in the reference (the kit
// sees the same small numbers, plus hostile ones it must refuse).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gridkit.h"

namespace gkops {

// The reference: dense tables of the same model for counts up to kMax.
struct Reference {
  static constexpr int kMax = 12;
  int rows = 0, columns = 0;
  int defaultHeight = 20, defaultWidth = 64;
  int heights[kMax + 1];
  int widths[kMax + 1];
  std::u16string values[kMax + 1][kMax + 1];
  Reference() {
    std::fill(std::begin(heights), std::end(heights), -1);
    std::fill(std::begin(widths), std::end(widths), -1);
  }
  int height(int r) const { return heights[r] < 0 ? defaultHeight : heights[r]; }
  int width(int c) const { return widths[c] < 0 ? defaultWidth : widths[c]; }
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  // Mostly small numbers; now and then a hostile one.
  std::int32_t number() {
    std::uint8_t b = byte();
    switch (b >> 5) {
      case 7:
        return kGkMaxCount;
      case 6:
        return -1 - (b & 31);
      default:
        return b % (Reference::kMax + 2);
    }
  }
};

// Applies one operation to both; returns a text naming a mismatch, empty
// when the two agree.
inline std::string step(Reader& in, GkGridCore& kit, Reference& ref) {
  std::uint8_t op = in.byte() % 9;
  std::int32_t a = in.number(), b = in.number(), c = in.number();
  auto inRef = [&](std::int32_t v, int count) { return v >= 0 && v <= count; };
  switch (op) {
    case 0: {  // row count
      if (a < 0 && kit.setRowCount(a)) return "negative row count taken";
      if (a < 0 || a > Reference::kMax) break;  // huge counts: the table tests
      kit.setRowCount(a);
      for (int r = a + 1; r <= Reference::kMax; ++r) {
        ref.heights[r] = -1;
        for (auto& v : ref.values[r]) v.clear();
      }
      ref.rows = a;
      break;
    }
    case 1: {
      if (a < 0 && kit.setColCount(a)) return "negative column count taken";
      if (a < 0 || a > Reference::kMax) break;
      kit.setColCount(a);
      for (int col = a + 1; col <= Reference::kMax; ++col) {
        ref.widths[col] = -1;
        for (auto& row : ref.values) row[col].clear();
      }
      ref.columns = a;
      break;
    }
    case 2: {  // row height
      bool ok = kit.setRowHeight(a, b);
      bool want = inRef(a, ref.rows) && b >= 0 && b <= kGkMaxSize;
      if (ok != want) return "setRowHeight answer";
      if (ok) ref.heights[a] = b;
      break;
    }
    case 3: {
      bool ok = kit.setColWidth(a, b);
      bool want = inRef(a, ref.columns) && b >= 0 && b <= kGkMaxSize;
      if (ok != want) return "setColWidth answer";
      if (ok) ref.widths[a] = b;
      break;
    }
    case 4: {  // value
      std::u16string v(1, char16_t(u'a' + (c & 15)));
      bool ok = kit.setValue(a, b, v);
      bool want = inRef(a, ref.rows) && inRef(b, ref.columns);
      if (ok != want) return "setValue answer";
      if (ok) ref.values[a][b] = v;
      break;
    }
    case 5: {  // a style with a value over a block (inverted too)
      GkStyle s;
      s.value = std::u16string(1, char16_t(u'A' + (c & 15)));
      GkRange r = GkRange::cells(a, b, c, a);
      bool ok = kit.applyStyle(r, s);
      GkRange n = r;
      n.normalize();
      int top = std::max(n.top, 0), left = std::max(n.left, 0);
      int bottom = std::min(n.bottom, ref.rows), right = std::min(n.right, ref.columns);
      bool want = top <= bottom && left <= right;
      if (ok != want) return "applyStyle answer";
      if (ok)
        for (int i = top; i <= bottom; ++i)
          for (int j = left; j <= right; ++j) ref.values[i][j] = *s.value;
      break;
    }
    case 6: {  // row move
      std::int64_t first = std::min(a, b), last = std::max(a, b);
      std::int64_t len = last - first + 1;
      bool ok = kit.coveredRanges().empty() ? kit.moveRows(a, b, c) : false;
      if (!kit.coveredRanges().empty()) break;
      bool want = first >= 1 && last <= ref.rows && c >= 1 && c <= ref.rows - len + 1;
      if (ok != want) return "moveRows answer";
      if (ok && c != first) {
        std::vector<int> order;  // new position -> old row
        for (int r = 1; r <= ref.rows; ++r)
          if (r < first || r > last) order.push_back(r);
        std::vector<int> moved;
        for (int r = int(first); r <= last; ++r) moved.push_back(r);
        order.insert(order.begin() + (c - 1), moved.begin(), moved.end());
        int heights[Reference::kMax + 1];
        std::u16string values[Reference::kMax + 1][Reference::kMax + 1];
        std::copy(std::begin(ref.heights), std::end(ref.heights), heights);
        for (int i = 0; i <= Reference::kMax; ++i)
          for (int j = 0; j <= Reference::kMax; ++j) values[i][j] = ref.values[i][j];
        for (int pos = 1; pos <= ref.rows; ++pos) {
          ref.heights[pos] = heights[order[pos - 1]];
          for (int j = 0; j <= Reference::kMax; ++j) ref.values[pos][j] = values[order[pos - 1]][j];
        }
      }
      break;
    }
    case 7: {  // current cell
      kit.setCurrentCell(a, b, kGkMakeCurrent);
      GkIndex r = 0, col = 0;
      if (kit.currentCell(&r, &col) &&
          (r < 0 || col < 0 || r > kit.rowCount() || col > kit.colCount()))
        return "current cell out of the counts";
      break;
    }
    default: {  // selection, covered cells, geometry
      kit.selectRange(GkRange{c & 3, a, b, c, a}, (c & 4) != 0);
      if (c & 8) kit.setCoveredCells(GkRange::cells(a, b, c, b));
      kit.setClientSize(200, 120);
      kit.hitTest(int(a % 64) * 7, int(b % 64) * 5);
      kit.cellRect(a, b);
      if (kit.visibleRows().size() > 200) return "too many visible rows";
      // Scrolled to the bottom, the last shown row is on the page.
      GkIndex last = -1;
      for (int r = ref.rows; r > kit.frozenRows() && last < 0; --r)
        if (ref.height(r) > 0) last = r;
      kit.setTopRow(kit.lastPageTopRow());
      if (last > 0) {
        std::vector<GkIndex> shown = kit.visibleRows();
        if (std::find(shown.begin(), shown.end(), last) == shown.end())
          return "last page misses row " + std::to_string(last);
      }
      // A combo box's index mode over a value made of the stream's bytes.
      GkStyle list;
      list.choiceList = u"x\ny\nz";
      GkComboBoxControl combo;
      combo.mode = GkComboBoxControl::kIndex;
      combo.indexBase = a;
      std::u16string v;
      for (int i = 0; i < (b & 15); ++i) v.push_back(char16_t(u'-' + in.byte() % 14));
      int at = combo.indexOf(list, v);
      if (at < -1 || at > 2) return "combo index out of the entries";
      break;
    }
  }
  // Compare what both know.
  if (kit.rowCount() != ref.rows || kit.colCount() != ref.columns) return "counts";
  for (int r = 0; r <= ref.rows; ++r)
    if (kit.rowHeight(r) != ref.height(r)) return "row height " + std::to_string(r);
  for (int col = 0; col <= ref.columns; ++col)
    if (kit.colWidth(col) != ref.width(col)) return "column width " + std::to_string(col);
  for (int r = 0; r <= ref.rows; ++r)
    for (int col = 0; col <= ref.columns; ++col) {
      // Covered cells read their block's top-left value.
      const GkRange* block = kit.coveredRange(r, col);
      const std::u16string& want = block ? ref.values[block->top][block->left] : ref.values[r][col];
      if (kit.valueOf(r, col) != want)
        return "value " + std::to_string(r) + "," + std::to_string(col);
    }
  return {};
}

}  // namespace gkops
