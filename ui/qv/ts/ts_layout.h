// The layout arithmetic of the arranging widgets, apart from the widgets:
// the row/column's four packings (grid, free, stacked, uniform) with the
// two-nibble justification, and the drawing area's automatic size. The
// widgets collect their children into TsLayoutChild records, ask these
// functions and configure the children from the answers; nothing here
// touches a window, so the same arithmetic is tested natively.
#pragma once

#include <cstdint>
#include <vector>

// Sizes, spacings and positions from the server are held to what a window
// can take before any arithmetic, so that no sum or product overflows.
inline constexpr int kTsLayoutLimit = 0x7FFF;
inline int tsLayoutClamp(long long v) {
  return static_cast<int>(v < -kTsLayoutLimit  ? -kTsLayoutLimit
                          : v > kTsLayoutLimit ? kTsLayoutLimit
                                               : v);
}

// One child as the layout sees it.
struct TsLayoutChild {
  bool managed = true;  // managed and a rectangle object: takes part
  bool counts = true;   // in the children array at all (grid cells)
  int x = 0, y = 0, width = 0, height = 0, border = 0;  // current values
  int preferredWidth = 0, preferredHeight = 0;          // its preferred size
};

// Where a child goes; PLACE false: the layout leaves the child alone.
struct TsLayoutPlace {
  bool place = false;
  int x = 0, y = 0, width = 0, height = 0;
};

struct TsLayoutSize {
  int width = 0, height = 0;
  bool operator==(const TsLayoutSize&) const = default;
};

enum : std::uint32_t {
  kTsPackingGrid = 0,
  kTsPackingFree = 1,
  kTsPackingStacked = 2,
  kTsPackingUniform = 3,
};

struct TsRowColParams {
  std::uint32_t packing = kTsPackingGrid;
  int hspace = 0, vspace = 0;
  bool fixedRows = true;  // fixedDimension nonzero: numRows is fixed
  int numRows = 1, numColumns = 1;
  std::uint32_t justification = 0x11;
};

// Rows and columns for COUNT children: the fixed count (below 1 counts as
// 1) limited by COUNT, the other dimension rounded up. {0, 0} for none.
struct TsGridShape {
  int rows = 0, columns = 0;
  bool operator==(const TsGridShape&) const = default;
};
TsGridShape tsGridShape(int count, bool fixedRows, int numRows, int numColumns);

// The justification value 3 stands for 0x11 (left, top).
std::uint32_t tsRowColJustification(std::uint32_t value);
// A child of SIZE in the cell at START of CELL: low nibble 0 centre, 2 right,
// other left; high nibble 0x20 centre, 0x40 bottom, other top.
int tsJustifyX(std::uint32_t justification, int start, int cell, int size);
int tsJustifyY(std::uint32_t justification, int start, int cell, int size);

// The row/column's preferred size for its current size CURRENT (the
// automatic dimensions are chosen by the caller from the answer).
TsLayoutSize tsRowColPreferred(const TsRowColParams& params,
                               const std::vector<TsLayoutChild>& children, TsLayoutSize current);
// Where each child goes in a row/column of SIZE (one entry per child).
std::vector<TsLayoutPlace> tsRowColLayout(const TsRowColParams& params,
                                          const std::vector<TsLayoutChild>& children,
                                          TsLayoutSize size);

// The drawing area's preferred size: an automatic dimension follows the
// managed children's far edges plus the spacing (at least 20 wide and 30
// high); the other keeps CURRENT (at least 1).
inline constexpr int kTsDAreaMinWidth = 20;
inline constexpr int kTsDAreaMinHeight = 30;
TsLayoutSize tsDAreaPreferred(const std::vector<TsLayoutChild>& children, bool autoWidth,
                              bool autoHeight, TsLayoutSize current, int hspace, int vspace);

// The frame: a 2-pixel margin on every side; a group box puts its label's
// height above the child and is at least the label's width + 10 wide.
inline constexpr int kTsFrameMargin = 2;
struct TsFrameParams {
  bool groupBox = false;
  int labelWidth = 0, labelHeight = 0;
};
// The preferred size around a child of outer size CHILD (null: no child,
// then CURRENT with 1 for 0 stands in).
TsLayoutSize tsFramePreferred(const TsFrameParams& params, const TsLayoutSize* child,
                              TsLayoutSize current);
// The child's place in a frame of SIZE for a child border of BORDER.
TsLayoutPlace tsFrameChildPlace(const TsFrameParams& params, TsLayoutSize size, int border);
