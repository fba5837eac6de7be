// The grid kit: a spreadsheet-like grid engine that a client window derives
// from. GkGridCore holds the model (counts, headers, frozen rows and columns,
// sizes, covered ranges, styles, the selection list, the current cell and
// the cell controls) and asks its virtual operations at every decision, so
// that a derived grid decides what the user may do. The model is portable;
// the window that paints, scrolls and takes the mouse (gridkit_win32.h)
// drives a core from outside.
//
// Rows and columns are counted from 0: row 0 is the column header row and
// column 0 the row header column. Data rows are 1..rowCount(), data columns
// 1..colCount(). Counts go up to kGkMaxCount; sizes and styles are kept
// sparse (defaults plus overrides), so no operation allocates per row, column
// or cell of the counts, and the geometry walks only the rows and columns it
// looks at (plus the overridden ones it passes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using GkIndex = std::int32_t;
inline constexpr GkIndex kGkMaxCount = 0x7FFFFFFF;
// Sizes in pixels are capped here (a sum of a screen's worth stays in range).
inline constexpr int kGkMaxSize = 0x7FFF;
// A style applied to a block of cells lands on each cell; larger blocks are
// refused (rows, columns and the table take whole-line styles instead).
inline constexpr std::int64_t kGkMaxCellsPerApply = 1 << 20;

// Range kinds: cells, whole rows, whole columns, the whole table.
enum : int { kGkCells = 0, kGkRows = 1, kGkColumns = 2, kGkTable = 3 };

struct GkRange {
  int kind = kGkCells;
  GkIndex top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const GkRange&) const = default;
  // Kinds 1 and 2 use only their rows or only their columns.
  bool contains(GkIndex row, GkIndex column) const;
  bool intersects(const GkRange& other) const;  // both of kind cells
  // Top-left first; an unknown kind is refused (false).
  bool normalize();
  static GkRange cells(GkIndex top, GkIndex left, GkIndex bottom, GkIndex right) {
    return {kGkCells, top, left, bottom, right};
  }
  static GkRange rows(GkIndex top, GkIndex bottom) { return {kGkRows, top, 0, bottom, 0}; }
  static GkRange columns(GkIndex left, GkIndex right) { return {kGkColumns, 0, left, 0, right}; }
  static GkRange table() { return {kGkTable, 0, 0, 0, 0}; }
};

// An RGB colour (0x00BBGGRR) or a system colour index (system = true).
struct GkColor {
  bool system = false;
  std::uint32_t value = 0;
  bool operator==(const GkColor&) const = default;
  static GkColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {false, std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16};
  }
  static GkColor sys(int index) { return {true, std::uint32_t(index)}; }
};

struct GkFont {
  std::u16string face;
  int height = 0;  // pixels; 0: the window's font height
  int weight = 0;  // 0: normal
  bool italic = false;
  bool operator==(const GkFont&) const = default;
};

// Alignments.
enum : int { kGkAlignNear = 0, kGkAlignCentre = 1, kGkAlignFar = 2 };

// A cell style: every attribute is either set or left to the style below.
struct GkStyle {
  std::optional<std::u16string> value;
  std::optional<std::uint32_t> control;  // the control's id
  std::optional<bool> enabled;
  std::optional<bool> readOnly;
  std::optional<GkColor> interior;
  std::optional<GkColor> textColor;
  std::optional<int> hAlign, vAlign;
  std::optional<GkFont> font;
  std::optional<std::u16string> choiceList;  // entries separated by "\n"
  std::optional<std::intptr_t> itemData;
  // The most characters an edit of the cell takes (none: no limit).
  std::optional<std::int32_t> maxLength;
  // User attributes by the string-resource id that names them.
  std::map<std::uint32_t, std::u16string> userAttributes;

  // Attributes set in TOP replace those here.
  void overlay(const GkStyle& top);
  const std::u16string* userAttribute(std::uint32_t id) const;
  bool operator==(const GkStyle&) const = default;
};

// The selection options: whole rows, whole columns, several ranges.
enum : unsigned { kGkSelectRows = 1, kGkSelectColumns = 2, kGkSelectMulti = 16 };

// Flags of setCurrentCell: redraw, set again where it is, scroll into view.
// kGkMakeCurrent (26) makes a cell current and scrolls it into view;
// kGkSetAgain (10) sets it again in place; 0 with (0, 0) takes the current
// cell away without redrawing.
enum : unsigned {
  kGkFlagRedraw = 0x02,
  kGkFlagAgain = 0x08,
  kGkFlagScroll = 0x10,
  kGkMakeCurrent = kGkFlagScroll | kGkFlagAgain | kGkFlagRedraw,
  kGkSetAgain = kGkFlagAgain | kGkFlagRedraw,
};

// When a cell's control becomes active: on a click, on entering the cell,
// or only by a key.
enum : int { kGkActivateClick = 0, kGkActivateEnter = 1, kGkActivateKey = 2 };

// A named parameter set: what the user may do with a grid.
//  "table":         row and column sizing, column moves, whole rows and
//                   columns and several ranges may be selected; a control
//                   becomes active when its cell is clicked.
//  "single-record": one record shown as rows of fields: row sizing only,
//                   no moves, no selection of whole lines; a control
//                   becomes active on entering its cell.
//  "marker":        rows are selected whole (a marker column): row
//                   selection only, no sizing, no moves; controls become
//                   active only by a key.
struct GkParameters {
  const char* name;
  unsigned selectionOptions;
  bool trackRows, trackColumns;
  bool moveRows, moveColumns;
  int activation;
};
inline constexpr GkParameters kGkTableParameters{
    "table",         kGkSelectRows | kGkSelectColumns | kGkSelectMulti, true, true, false, true,
    kGkActivateClick};
inline constexpr GkParameters kGkSingleRecordParameters{
    "single-record", 0, true, false, false, false, kGkActivateEnter};
inline constexpr GkParameters kGkMarkerParameters{"marker", kGkSelectRows, false,         false,
                                                  false,    false,         kGkActivateKey};
// The preset of that NAME, null for another.
const GkParameters* gkFindParameters(const std::string& name);

struct GkRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const GkRect&) const = default;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Hit-test results: nothing, a cell, the boundary after a row or column
// (where the mouse sizes it).
enum : int { kGkHitNone = 0, kGkHitCell = 1, kGkHitRowEdge = 2, kGkHitColumnEdge = 3 };
struct GkHit {
  int kind = kGkHitNone;
  GkIndex row = -1, column = -1;
  bool button = false;  // the point is on the cell control's button
};

// Key and message numbers the key hooks see (the system's values).
namespace gkkey {
inline constexpr std::uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101, kChar = 0x0102,
                               kSysKeyDown = 0x0104, kSysKeyUp = 0x0105;
inline constexpr std::uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10,
                               kControl = 0x11, kMenu = 0x12, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21,
                               kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                               kRight = 0x27, kDown = 0x28, kF2 = 0x71;
// Modifier bits of the hooks' key flags.
inline constexpr unsigned kModShift = 1, kModCtrl = 4, kModAlt = 8;
}  // namespace gkkey

// The flags of a click (onLeftClick, onDoubleClick): the mouse message's
// own (Shift 0x4, Ctrl 0x8, the left button 0x1), and kGkClickPressed when
// the click comes from the button going down. A click with Shift extends
// the selection from the current cell and leaves the current cell where it
// is.
inline constexpr unsigned kGkClickShift = 0x4, kGkClickCtrl = 0x8, kGkClickPressed = 0x100;

class GkGridCore;

// The hash of a cell's 64-bit (row, column) key. Both halves reach every
// bit of the result: the standard hash of a 64-bit number on a 32-bit
// build keeps only the low half (the column), which would put all cells of
// a column into one bucket.
struct GkCellHash {
  std::size_t operator()(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
  }
};

// Where a core's redraws go: the window that shows it (a range of cells,
// or null for the whole grid, which includes the scroll position).
class GkRedrawSink {
 public:
  virtual ~GkRedrawSink() = default;
  virtual void redraw(const GkRange* range) = 0;
};

// A cell control: edits and draws the cell it is bound to.
class GkControl {
 public:
  virtual ~GkControl() = default;
  GkGridCore* grid() const { return grid_; }
  // Binds the control to (ROW, COLUMN) and loads the cell's value.
  virtual void bind(GkIndex row, GkIndex column);
  GkIndex row() const { return row_; }
  GkIndex column() const { return column_; }
  virtual void setValue(const std::u16string& value) { value_ = value; }
  virtual std::u16string value() const { return value_; }
  // The text the control shows in a cell of STYLE while not active.
  virtual std::u16string displayText(const GkStyle& style) const;
  // Writes a modified value into the bound cell; false when nothing was
  // stored (not modified, not bound, read-only).
  virtual bool store();
  virtual void setActive(bool on) { active_ = on; }
  bool isActive() const { return active_; }
  virtual void hide() { active_ = false; }
  // Draws the cell into the window's device context (a platform handle).
  virtual void draw(void* dc, const GkRect& rect, const GkStyle& style);
  virtual GkRect cellRect() const;
  // The rectangle of the control's button inside RECT; empty: none.
  virtual GkRect buttonRect(const GkRect& rect) const {
    return {rect.right, rect.top, rect.right, rect.top};
  }
  virtual bool onButtonDown(int /*x*/, int /*y*/, unsigned /*flags*/) { return false; }
  virtual bool onButtonUp(int /*x*/, int /*y*/, unsigned /*flags*/) { return false; }
  virtual bool onDoubleClick(int /*x*/, int /*y*/, unsigned /*flags*/) { return false; }
  // A key for the active control; true when it took it.
  virtual bool onKey(std::uint32_t message, std::uint32_t key, unsigned flags);
  // A key-down the grid got while the control's cell is current and the
  // control not active (a control that activates only by a key starts
  // here); true when it took the key, false lets the grid move on.
  virtual bool onGridKeyDown(std::uint32_t /*key*/, unsigned /*repeat*/, unsigned /*flags*/) {
    return false;
  }
  bool isModified() const { return modified_; }
  void setModified(bool on) { modified_ = on; }
  // A control that shows a window of its own while active: the kit draws
  // no text of the cell under it.
  virtual bool hasWindow() const { return false; }
  // The active control's text reads right to left (drawn from the right).
  virtual bool rightToLeft() const { return false; }
  // The background the control paints its cells with (none: the style's).
  virtual std::optional<GkColor> background() const { return std::nullopt; }

 protected:
  friend class GkGridCore;
  GkGridCore* grid_ = nullptr;
  GkIndex row_ = -1, column_ = -1;
  std::u16string value_;
  bool active_ = false, modified_ = false;
};

// The kit's own text edit (id 52512) and static text (id 52513).
inline constexpr std::uint32_t kGkEditControl = 52512, kGkStaticControl = 52513;
class GkEditControl : public GkControl {
 public:
  bool onKey(std::uint32_t message, std::uint32_t key, unsigned flags) override;
};
class GkStaticControl : public GkControl {
 public:
  bool store() override { return false; }
  bool onKey(std::uint32_t, std::uint32_t, unsigned) override { return false; }
};

// The bases a client derives its own cell controls from. The kit's window
// draws them: a combo box cell with its drop-down button, a check box cell
// with its box (greyed with kGkCheckInactive), a header cell raised.

// A button inside a cell control: where it is, whether it is held down.
struct GkChildButton {
  GkRect rect{};
  bool pressed = false;
  bool enabled = true;
  bool contains(int x, int y) const {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  }
};

// A combo box cell: its entries are the style's choice list. In text mode
// the cell's value is an entry's text; in index mode it is the entry's
// number counted from indexBase. A drop-down list takes only its entries;
// a drop-down combo (dropDownList false) also keeps a typed text.
// buttonAlways shows the drop-down button in cells that are not current
// (it always shows in the current cell).
class GkComboBoxControl : public GkControl {
 public:
  enum : int { kText = 0, kIndex = 1 };
  int mode = kText;
  int indexBase = 0;
  bool dropDownList = true;
  bool buttonAlways = true;
  static constexpr int kButtonWidth = 16;
  GkChildButton button;

  static std::vector<std::u16string> entries(const GkStyle& style);
  // The entry that VALUE selects, -1 for none (no exact text; a number out
  // of range, negative or not a number).
  int indexOf(const GkStyle& style, const std::u16string& value) const;
  // The value of entry INDEX (empty for none).
  std::u16string valueOf(const GkStyle& style, int index) const;
  // The text a cell shows: in index mode the entry's text; a value that
  // selects nothing shows as it is in a drop-down combo, empty in a list.
  std::u16string displayText(const GkStyle& style) const override;
  // The user chooses entry INDEX of the bound cell: the value changes
  // (modified, the grid hears of the change once). False when refused.
  virtual bool choose(int index);
  // The open list of entries (the kit's window shows it below the cell
  // when the button is pressed): dropDown before it shows, closeUp when
  // it closes with the entry chosen in it (-1: none, the list was
  // cancelled), which the kit's own handling chooses.
  virtual void dropDown() {}
  virtual void closeUp(int index) {
    if (index >= 0) choose(index);
  }
  // Up and Down in the active control walk the entries.
  bool onKey(std::uint32_t message, std::uint32_t key, unsigned flags) override;
  // The rightmost kButtonWidth pixels, never left of the cell's left + 1.
  GkRect buttonRect(const GkRect& rect) const override;
};

// A check box cell: checked when the value is "1". The box is the kit's
// own, framed in 3-D unless threeD is off, or drawn from the bitmaps the
// client names (0: the kit's box). A click on the box of an enabled,
// writable cell toggles the value and stores it into the cell.
inline constexpr unsigned kGkCheckChecked = 1, kGkCheckInactive = 2;
class GkCheckBoxControl : public GkControl {
 public:
  bool threeD = true;
  std::uint32_t checkedBitmap = 0, uncheckedBitmap = 0;
  static constexpr int kBoxSize = 13;
  // The box's size; a client's bitmap is a strip of images this size:
  // unchecked, checked, unchecked inactive, checked inactive.
  int imageSize = kBoxSize;
  // The colour drawn for the colour RGB (0xBBGGRR) of a client's bitmap.
  virtual GkColor bitmapColor(std::uint32_t rgb) const { return {false, rgb}; }
  // kGkCheckChecked for a checked cell; a client adds kGkCheckInactive
  // where it greys the box.
  virtual unsigned state(const GkStyle& style) const;
  // The box, centred in the cell; the value shows as the box only.
  GkRect buttonRect(const GkRect& rect) const override;
  std::u16string displayText(const GkStyle&) const override { return {}; }
  bool onButtonUp(int x, int y, unsigned flags) override;
  // Blank toggles the active box.
  bool onKey(std::uint32_t message, std::uint32_t key, unsigned flags) override;
  bool toggle();
};

// A header cell in the body: drawn raised, never edited.
class GkHeaderControl : public GkStaticControl {};

class GkGridCore {
 public:
  GkGridCore();
  virtual ~GkGridCore();
  GkGridCore(const GkGridCore&) = delete;
  GkGridCore& operator=(const GkGridCore&) = delete;

  // --- counts, headers, frozen lines -------------------------------------
  // Counts from 0 to kGkMaxCount; others are refused. Shrinking drops the
  // overrides, covered ranges, selection and current cell beyond the count.
  bool setRowCount(GkIndex rows);
  bool setColCount(GkIndex columns);
  GkIndex rowCount() const { return rows_; }
  GkIndex colCount() const { return columns_; }
  // Frozen data rows/columns (scroll with nothing), 0 up to the count. A
  // freeze that would cut a covered range is refused.
  bool setFrozenRows(GkIndex rows);
  bool setFrozenCols(GkIndex columns);
  GkIndex frozenRows() const { return frozenRows_; }
  GkIndex frozenCols() const { return frozenColumns_; }

  // --- sizes --------------------------------------------------------------
  int rowHeight(GkIndex row) const;
  int colWidth(GkIndex column) const;
  // Stores a size (0 hides the line); refused outside 0..count or
  // 0..kGkMaxSize. Defaults must be at least 1.
  bool setRowHeight(GkIndex row, int height);
  bool setColWidth(GkIndex column, int width);
  bool setDefaultRowHeight(int height);
  bool setDefaultColWidth(int width);
  int defaultRowHeight() const { return defaultRowHeight_; }
  int defaultColWidth() const { return defaultColWidth_; }
  // The user sizes a line: the may-track hook, then the store hook.
  bool trackRowHeight(GkIndex row, int height);
  bool trackColWidth(GkIndex column, int width);
  // Fits a column's width (a row's height) to its contents as MEASURE
  // gives them for each stored value (the header included), then stores it
  // through the store hook. Costs by the stored values, not by the count.
  using Measure = std::function<int(const std::u16string& text, const GkStyle& style)>;
  bool fitColWidth(GkIndex column, const Measure& measure);
  bool fitRowHeight(GkIndex row, const Measure& measure);

  // --- covered ranges -----------------------------------------------------
  // Covers a block of cells by its top-left cell. A block that overlaps
  // covered blocks extends into their union. Refused: not of kind cells,
  // out of the counts, a single cell, or cut by the frozen boundary.
  bool setCoveredCells(const GkRange& range);
  bool removeCoveredCells(GkIndex row, GkIndex column);
  // The covered block holding the cell, null for none.
  const GkRange* coveredRange(GkIndex row, GkIndex column) const;
  const std::vector<GkRange>& coveredRanges() const { return covered_; }

  // --- moving lines -------------------------------------------------------
  // Moves rows FIRST..LAST (data rows) so that FIRST lands at DEST, with
  // their sizes and styles; then the moved hook. Refused out of range or
  // when covered cells lie in the moved or passed lines.
  bool moveRows(GkIndex first, GkIndex last, GkIndex dest);
  bool moveCols(GkIndex first, GkIndex last, GkIndex dest);

  // --- styles -------------------------------------------------------------
  GkStyle& standardStyle() { return standard_; }
  GkStyle& headerStyle() { return header_; }
  // Overlays STYLE on what the range covers: cells on each cell, rows on
  // row styles, columns on column styles, the table on the standard
  // style. The range is clipped to the counts; refused when nothing is
  // left or a block of cells exceeds kGkMaxCellsPerApply.
  bool applyStyle(const GkRange& range, const GkStyle& style);
  // Replaces only the cell's value; the rest of its style stays.
  bool setValue(GkIndex row, GkIndex column, const std::u16string& value);
  // The composed style: standard, header (row or column 0), column, row,
  // cell. A covered cell takes its block's top-left style.
  GkStyle composeStyle(GkIndex row, GkIndex column) const;
  // The composed style and then the compose hook: what the window draws.
  GkStyle styleForDrawing(GkIndex row, GkIndex column);
  std::u16string valueOf(GkIndex row, GkIndex column) const;
  std::size_t storedCellStyles() const { return cells_.size(); }

  // --- parameters ---------------------------------------------------------
  void setParameters(const GkParameters& p) { parameters_ = p; }
  const GkParameters& parameters() const { return parameters_; }
  void setSelectionOptions(unsigned options) { parameters_.selectionOptions = options; }
  unsigned selectionOptions() const { return parameters_.selectionOptions; }

  // --- selection ----------------------------------------------------------
  const std::vector<GkRange>& selection() const { return selection_; }
  // Adds (SELECT) or removes a range. Removing takes every listed range
  // that equals or lies within it; removed ranges are redrawn.
  bool selectRange(const GkRange& range, bool select = true);
  void clearSelection();
  // Removes the INDEX-th range of the list (redrawn); false beyond it.
  bool removeSelectedRange(std::size_t index);
  bool isSelected(GkIndex row, GkIndex column) const;
  // A mouse selection: begins at a cell (row 0: whole columns, column 0:
  // whole rows, both: the table), extends to a cell while dragging, ends.
  // FLAGS hold kModCtrl for an added range in multi-range mode.
  void beginMouseSelection(GkIndex row, GkIndex column, unsigned flags);
  void extendMouseSelection(GkIndex row, GkIndex column);
  void endMouseSelection();
  bool mouseSelecting() const { return mouseSelecting_; }
  void setSelectionUpdate(bool on) { selectionUpdate_ = on; }
  bool selectionUpdate() const { return selectionUpdate_; }

  // --- current cell -------------------------------------------------------
  // False without a current cell.
  bool currentCell(GkIndex* row, GkIndex* column) const;
  // FLAGS as above. A cell out of range or hidden is refused; a covered
  // cell moves to its block's top-left. The moved hook runs for a cell
  // other than (0, 0) when the cell changed or kGkFlagAgain is given.
  bool setCurrentCell(GkIndex row, GkIndex column, unsigned flags = kGkMakeCurrent);
  // The control of the current cell, active or not; null without one.
  GkControl* currentControl();
  // Makes the current cell's control active (on a click, entering, a key).
  bool activateCurrentCell();
  // Stores a pending edit of the current cell's control.
  bool storeCurrentCell();

  // --- controls -----------------------------------------------------------
  // Registers CONTROL under ID with NAME (the text of the string resource
  // ID); LISTED puts it in the control list; DEFAULT makes it the control
  // of cells whose style names none. A second registration replaces.
  void registerControl(std::uint32_t id, const std::u16string& name,
                       std::unique_ptr<GkControl> control, bool listed = true,
                       bool isDefault = false);
  GkControl* control(std::uint32_t id) const;
  GkControl* controlFor(const GkStyle& style) const;
  std::uint32_t defaultControl() const { return defaultControl_; }
  // The listed controls' names by id.
  std::vector<std::pair<std::uint32_t, std::u16string>> controlList() const;

  // --- drawing, update lock ----------------------------------------------
  // Returns the previous state. While locked, or with redraw off, redraws
  // are collected and one whole redraw follows the unlock.
  bool lockUpdate(bool lock);
  bool setRedraw(bool on);
  bool updateLocked() const { return locked_ || !redraw_; }
  void invalidate();
  void redrawRange(const GkRange& range);

  // --- geometry and scrolling --------------------------------------------
  // The client area the window gives the grid.
  void setClientSize(int width, int height);
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  // The first scrolled data row and column shown (after the frozen ones).
  GkIndex topRow() const { return topRow_; }
  GkIndex leftCol() const { return leftCol_; }
  bool setTopRow(GkIndex row);
  bool setLeftCol(GkIndex column);
  // Scrolls a page (BY > 0 down/right, < 0 up/left) or one line.
  void scrollRows(int pages, bool byPage);
  void scrollCols(int pages, bool byPage);
  // The visible rows from the top, in order (headers and frozen first).
  std::vector<GkIndex> visibleRows() const;
  std::vector<GkIndex> visibleCols() const;
  // The cell's rectangle in client pixels (a covered block's whole area at
  // its top-left); empty when not visible.
  GkRect cellRect(GkIndex row, GkIndex column) const;
  GkHit hitTest(int x, int y) const;
  // Makes the cell visible, scrolling as little as needed; true when the
  // grid scrolled (and is redrawn).
  bool scrollIntoView(GkIndex row, GkIndex column);
  // The rows that fit below the frozen rows from the top row.
  GkIndex pageRows() const;
  // The top row that shows the last rows filling the page (scrolled to
  // the bottom). Walks the page's rows and the hidden ones among them.
  GkIndex lastPageTopRow() const;

  // --- what the kit asks and reports -------------------------------------
  // Style of a cell for drawing, after composition.
  virtual void onComposeStyle(GkIndex /*row*/, GkIndex /*column*/, GkStyle& /*style*/) {}
  virtual void onMovedCurrentCell(GkIndex /*row*/, GkIndex /*column*/) {}
  // The next cell that can take the current cell in DIRECTION (1 up, 2
  // left, 3 down, 4 right), the given cell tested first.
  virtual bool findNextCell(int direction, GkIndex& row, GkIndex& column);
  // Key processing; true when the key was taken. The kit's own: arrows,
  // Tab, Home, End, Page Up and Down move the current cell; F2 activates
  // its control; Escape drops the active control's pending edit;
  // characters go to the current cell's control.
  virtual bool processKeys(void* sender, std::uint32_t message, std::uint32_t key, unsigned repeat,
                           unsigned flags);
  virtual void onLeftClick(GkIndex row, GkIndex column, unsigned flags);
  virtual void onDoubleClick(GkIndex /*row*/, GkIndex /*column*/, unsigned /*flags*/) {}
  virtual void onCellModified(GkIndex /*row*/, GkIndex /*column*/) {}
  virtual void onCellButtonClicked(GkIndex /*row*/, GkIndex /*column*/, GkControl* /*control*/) {}
  virtual void onMovedRows(GkIndex /*first*/, GkIndex /*last*/, GkIndex /*dest*/) {}
  virtual void onMovedCols(GkIndex /*first*/, GkIndex /*last*/, GkIndex /*dest*/) {}
  virtual bool canTrackRowHeight(GkIndex /*row*/, int /*height*/) { return true; }
  virtual bool canTrackColWidth(GkIndex /*column*/, int /*width*/) { return true; }
  virtual void storeRowHeight(GkIndex row, int height) { setRowHeight(row, height); }
  virtual void storeColWidth(GkIndex column, int width) { setColWidth(column, width); }
  // Selection hooks: a mouse selection starts at the anchor; the range
  // changed (DRAGGING while the button is down); may the selection go on.
  virtual void onStartSelection(GkIndex /*row*/, GkIndex /*column*/) {}
  virtual void onChangedSelection(const GkRange* /*range*/, bool /*dragging*/) {}
  virtual bool canChangeSelection(const GkRange* /*range*/, bool /*continuing*/) { return true; }
  // The window repaints: a range or the whole grid.
  virtual void onRedraw(const GkRange* /*range*/) {}
  // The window that shows this core (null: none); it hears every redraw.
  void setRedrawSink(GkRedrawSink* sink) { sink_ = sink; }
  // The window's initial update: the kit's control factory registers its
  // default controls.
  virtual void onInitialUpdate();

 private:
  int lineSize(const std::map<GkIndex, int>& sizes, int dflt, GkIndex i) const;
  static std::uint64_t cellKey(GkIndex row, GkIndex column);
  bool freezeCuts(GkIndex frozenRows, GkIndex frozenColumns, const GkRange& r) const;
  bool moveLines(bool rows, GkIndex first, GkIndex last, GkIndex dest);
  GkIndex nextShown(bool rows, GkIndex from, int step) const;
  void dropBeyond();
  void noteRedraw(const GkRange* range);

  GkIndex rows_ = 0, columns_ = 0, frozenRows_ = 0, frozenColumns_ = 0;
  int defaultRowHeight_ = 20, defaultColWidth_ = 64;
  std::map<GkIndex, int> rowHeights_, colWidths_;
  std::vector<GkRange> covered_;
  GkStyle standard_, header_;
  std::map<GkIndex, GkStyle> rowStyles_, columnStyles_;
  std::unordered_map<std::uint64_t, GkStyle, GkCellHash> cells_;
  GkParameters parameters_ = kGkTableParameters;
  std::vector<GkRange> selection_;
  bool mouseSelecting_ = false, selectionUpdate_ = false;
  GkRange mouseRange_{};
  GkIndex anchorRow_ = 0, anchorColumn_ = 0;
  GkIndex currentRow_ = 0, currentColumn_ = 0;
  bool hasCurrent_ = false;
  struct Registered {
    std::u16string name;
    std::unique_ptr<GkControl> control;
    bool listed;
  };
  std::map<std::uint32_t, Registered> controls_;
  std::uint32_t defaultControl_ = kGkEditControl;
  bool locked_ = false, redraw_ = true, redrawPending_ = false;
  int clientWidth_ = 0, clientHeight_ = 0;
  GkIndex topRow_ = 1, leftCol_ = 1;
  GkRedrawSink* sink_ = nullptr;
};

// The kit's start-up: the language of its texts and the factory that makes
// the controls it registers by default. Once per process; later calls
// replace the settings.
class GkControlFactory {
 public:
  virtual ~GkControlFactory() = default;
  // Registers the default controls (the edit and the static) in GRID.
  virtual void registerDefaults(GkGridCore& grid);
};
// The drawing-and-formatting object: draws texts and turns values into
// display texts; an application may put its own in place.
class GkDrawingAndFormatting {
 public:
  virtual ~GkDrawingAndFormatting() = default;
  virtual std::u16string formatValue(const GkStyle& style) const;
};
void gkInitialize(unsigned language, GkControlFactory* factory);
unsigned gkLanguage();
GkControlFactory& gkControlFactory();
// Installs DRAWING (owned by the kit from now on; null: the kit's own).
void gkSetDrawingAndFormatting(std::unique_ptr<GkDrawingAndFormatting> drawing);
GkDrawingAndFormatting& gkDrawingAndFormatting();
