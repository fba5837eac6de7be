// The grid kit's portable model: counts, sizes, covered ranges, styles,
// selection, current cell, controls and geometry.
#include "gridkit.h"

#include <algorithm>

// --- ranges, styles ----------------------------------------------------------

bool GkRange::contains(GkIndex row, GkIndex column) const {
  // Row ranges ignore the column and column ranges ignore the row, so header cells belong too: a
  // range of columns 2 to 3 holds (0, 2). A kind outside the four cases contains nothing.
  switch (kind) {
    case kGkCells:
      return row >= top && row <= bottom && column >= left && column <= right;
    case kGkRows:
      return row >= top && row <= bottom;
    case kGkColumns:
      return column >= left && column <= right;
    case kGkTable:
      return true;
  }
  return false;
}

// Compares the four bounds and pays no heed to the kind. setCoveredCells calls it on blocks of
// kind kGkCells, where all four bounds carry meaning.
bool GkRange::intersects(const GkRange& o) const {
  return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
}

bool GkRange::normalize() {
  // An unknown kind is refused before the bounds are touched. On success top <= bottom and left <=
  // right hold, which the clipping and area sums of the callers depend on.
  if (kind < kGkCells || kind > kGkTable) return false;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  return true;
}

// Copies just the properties that are set in t, so an unset one lets the lower layer show through.
// Set is not the same as non-empty or true: readOnly holding false in a cell overrides true from
// its column, and an empty value replaces a longer one. User attributes merge id by id.
void GkStyle::overlay(const GkStyle& t) {
  if (t.value) value = t.value;
  if (t.control) control = t.control;
  if (t.enabled) enabled = t.enabled;
  if (t.readOnly) readOnly = t.readOnly;
  if (t.interior) interior = t.interior;
  if (t.textColor) textColor = t.textColor;
  if (t.hAlign) hAlign = t.hAlign;
  if (t.vAlign) vAlign = t.vAlign;
  if (t.font) font = t.font;
  if (t.choiceList) choiceList = t.choiceList;
  if (t.itemData) itemData = t.itemData;
  if (t.maxLength) maxLength = t.maxLength;
  for (const auto& [id, text] : t.userAttributes) userAttributes[id] = text;
}

// The pointer leads into this style's own map. It must not outlive the style, which matters when
// the style is a temporary from composeStyle.
const std::u16string* GkStyle::userAttribute(std::uint32_t id) const {
  auto it = userAttributes.find(id);
  return it == userAttributes.end() ? nullptr : &it->second;
}

const GkParameters* gkFindParameters(const std::string& name) {
  // The names are matched exactly, and an unmatched name gives null, so callers must test the
  // result.
  for (const GkParameters* p :
       {&kGkTableParameters, &kGkSingleRecordParameters, &kGkMarkerParameters})
    if (name == p->name) return p;
  return nullptr;
}

// --- controls ----------------------------------------------------------------

void GkControl::bind(GkIndex row, GkIndex column) {
  // Points the control at a cell and loads the composed value. One control object serves many
  // cells, so an edit still pending for the former cell is discarded here; call store() first to
  // keep it.
  row_ = row;
  column_ = column;
  value_ = grid_ ? grid_->valueOf(row, column) : std::u16string();
  modified_ = false;
}

std::u16string GkControl::displayText(const GkStyle& style) const {
  return gkDrawingAndFormatting().formatValue(style);
}

// Writes a pending edit back to the grid. False means nothing was written: no edit, no grid, no
// bound cell, or a read-only cell.
bool GkControl::store() {
  if (!modified_ || !grid_ || row_ < 0 || column_ < 0) return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  // A read-only refusal leaves modified_ set, so the pending text stays in the control until the
  // next bind.
  if (s.readOnly.value_or(false)) return false;
  // Cleared before setValue, because that call notes a redraw and so can reach outside code, which
  // then already sees the edit as finished.
  modified_ = false;
  return grid_->setValue(row_, column_, value_);
}

void GkControl::draw(void*, const GkRect&, const GkStyle&) {}

GkRect GkControl::cellRect() const { return grid_ ? grid_->cellRect(row_, column_) : GkRect{}; }

bool GkControl::onKey(std::uint32_t, std::uint32_t, unsigned) { return false; }

bool GkEditControl::onKey(std::uint32_t message, std::uint32_t key, unsigned flags) {
  // Key-downs are left to the grid for moving about. Characters typed with Ctrl or Alt are not
  // text and are passed back as unused.
  if (message != gkkey::kChar || (flags & (gkkey::kModCtrl | gkkey::kModAlt))) return false;
  if (!grid_ || row_ < 0) return false;
  const GkStyle style = grid_->composeStyle(row_, column_);
  if (style.readOnly.value_or(false)) return false;
  if (key == gkkey::kBack) {
    if (!value_.empty()) value_.pop_back();
  } else if (key >= 0x20 && key != 0x7F && key <= 0xFFFF) {
    // The length counts UTF-16 units. With maxLength 3 and "abc" in the control, a fourth
    // character is swallowed: the result is true, yet neither the value nor modified_ changes.
    if (style.maxLength && std::int64_t(value_.size()) >= *style.maxLength) return true;
    value_.push_back(static_cast<char16_t>(key));
  } else {
    return false;
  }
  // The grid hears of the first change of an edit and not of the later ones. modified_ is raised
  // before the call so that the hook finds the control in its new state; bind or store resets it.
  bool first = !modified_;
  modified_ = true;
  active_ = true;
  if (first) grid_->onCellModified(row_, column_);
  return true;
}

// Splits the choice list at line feeds and keeps empty pieces: "a\nb\n" gives "a", "b" and "". A
// list that is set but empty gives one empty entry, while an unset list gives none.
std::vector<std::u16string> GkComboBoxControl::entries(const GkStyle& style) {
  std::vector<std::u16string> out;
  if (!style.choiceList) return out;
  const std::u16string& list = *style.choiceList;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(u'\n', start);
    // substr takes npos as "to the end", so the last piece needs no separate case.
    out.push_back(list.substr(start, end == std::u16string::npos ? end : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return out;
}

// Finds the position of a stored value in the list, or -1. In text mode the first equal entry
// wins; otherwise the value is a number counted from indexBase, so with indexBase 1 the value "3"
// means position 2.
int GkComboBoxControl::indexOf(const GkStyle& style, const std::u16string& value) const {
  std::vector<std::u16string> list = entries(style);
  if (mode == kText) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == value) return static_cast<int>(i);
    return -1;
  }
  // A decimal number, with an optional minus; no blanks, no overflow.
  if (value.empty() || value.size() > 11) return -1;
  // The size limit above allows eleven characters, enough for "-2147483648". Eleven digits fit
  // easily into 64 bits, so the sum below cannot overflow.
  std::int64_t n = 0;
  bool negative = value[0] == u'-';
  std::size_t i = negative ? 1 : 0;
  // A lone minus has no digits and would otherwise pass as zero.
  if (i == value.size()) return -1;
  for (; i < value.size(); ++i) {
    if (value[i] < u'0' || value[i] > u'9') return -1;
    n = n * 10 + (value[i] - u'0');
  }
  if (negative) n = -n;
  n -= indexBase;
  if (n < 0 || n >= static_cast<std::int64_t>(list.size())) return -1;
  return static_cast<int>(n);
}

// The inverse of indexOf: turns a position into the value to store. Position 2 gives the third
// entry in text mode, or "3" with indexBase 1.
std::u16string GkComboBoxControl::valueOf(const GkStyle& style, int index) const {
  std::vector<std::u16string> list = entries(style);
  if (index < 0 || index >= static_cast<int>(list.size())) return {};
  if (mode == kText) return list[static_cast<std::size_t>(index)];
  // Added in 64 bits so that a large indexBase cannot overflow. The digits and the minus are
  // ASCII, so copying them one by one gives valid UTF-16.
  std::string n = std::to_string(std::int64_t(index) + indexBase);
  return std::u16string(n.begin(), n.end());
}

std::u16string GkComboBoxControl::displayText(const GkStyle& style) const {
  std::u16string value = style.value.value_or(std::u16string());
  // A value that matches no entry is shown as it stands, unless the box is a pure drop-down list,
  // which then shows nothing.
  int i = indexOf(style, value);
  if (i >= 0) return entries(style)[static_cast<std::size_t>(i)];
  return dropDownList ? std::u16string() : value;
}

bool GkComboBoxControl::choose(int index) {
  if (!grid_ || row_ < 0 || column_ < 0) return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  // Both flags are read from the composed style, so a row or column can lock the box as well as
  // the cell itself. An unset enabled counts as enabled.
  if (s.readOnly.value_or(false) || !s.enabled.value_or(true)) return false;
  std::u16string v = valueOf(s, index);
  if (index < 0 || v == value_) return false;
  value_ = v;
  // The choice stays pending in the control; the cell itself changes when store() runs, for
  // example as the current cell moves away.
  bool first = !modified_;
  modified_ = true;
  if (first) grid_->onCellModified(row_, column_);
  return true;
}

bool GkComboBoxControl::onKey(std::uint32_t message, std::uint32_t key, unsigned flags) {
  // An inactive box leaves Up and Down to the grid, which then moves the current cell. Ctrl with
  // these keys is not taken either.
  if (message != gkkey::kKeyDown || !active_ || !grid_ || (flags & gkkey::kModCtrl)) return false;
  if (key != gkkey::kUp && key != gkkey::kDown) return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  int i = indexOf(s, value_);
  // A value not in the list has i = -1, and both keys then lead to entry 0. From entry 0, Up asks
  // for -1, which choose refuses.
  int next = key == gkkey::kDown ? i + 1 : (i < 0 ? 0 : i - 1);
  choose(next);  // at either end nothing changes, and the key is still taken
  return true;
}

GkRect GkComboBoxControl::buttonRect(const GkRect& r) const {
  // The button sits at the right edge. In a cell narrower than the button it shrinks to leave one
  // pixel at the left; in a cell of no width, left equals right and the button is empty.
  int left = std::max(r.right - kButtonWidth, std::min(r.left + 1, r.right));
  return {left, r.top, r.right, r.bottom};
}

// Exactly "1" counts as checked. An unset value, "0" or other text is unchecked.
unsigned GkCheckBoxControl::state(const GkStyle& style) const {
  return style.value.value_or(std::u16string()) == u"1" ? kGkCheckChecked : 0;
}

GkRect GkCheckBoxControl::buttonRect(const GkRect& r) const {
  // The box stays square and never exceeds the cell. A box of 13 in a cell 40 wide starts (40 -
  // 13) / 2 = 13 pixels from the left.
  int size = std::min({imageSize, r.width(), r.height()});
  int left = r.left + (r.width() - size) / 2, top = r.top + (r.height() - size) / 2;
  return {left, top, left + size, top + size};
}

// Flips the cell and stores at once, unlike the edit control and the combo box, which keep their
// change pending.
bool GkCheckBoxControl::toggle() {
  if (!grid_ || row_ < 0 || column_ < 0) return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  if (s.readOnly.value_or(false) || !s.enabled.value_or(true)) return false;
  // The new state comes from the grid's composed value and not from value_, which may be out of
  // date if the cell was set after bind.
  value_ = state(s) & kGkCheckChecked ? u"0" : u"1";
  // store() does nothing while modified_ is false, so this must come first.
  modified_ = true;
  grid_->onCellModified(row_, column_);
  return store();
}

bool GkCheckBoxControl::onButtonUp(int, int, unsigned) { return toggle(); }

bool GkCheckBoxControl::onKey(std::uint32_t message, std::uint32_t key, unsigned flags) {
  // Works on the character and not the key-down, so one press of the space bar does not toggle
  // twice.
  if (message != gkkey::kChar || key != gkkey::kSpace ||
      (flags & (gkkey::kModCtrl | gkkey::kModAlt)))
    return false;
  return toggle();
}

// --- start-up ----------------------------------------------------------------

namespace {
unsigned gLanguage = 0;
GkControlFactory gDefaultFactory;
GkControlFactory* gFactory = &gDefaultFactory;
// While this is empty, gkDrawingAndFormatting falls back to a built-in object.
std::unique_ptr<GkDrawingAndFormatting> gDrawing;
}  // namespace

// Makes the edit control the default, the one controlFor falls back on for styles that name no
// control or an unregistered one.
void GkControlFactory::registerDefaults(GkGridCore& grid) {
  grid.registerControl(kGkEditControl, u"Edit Control", std::make_unique<GkEditControl>(), true,
                       true);
  grid.registerControl(kGkStaticControl, u"Static Text", std::make_unique<GkStaticControl>());
}

std::u16string GkDrawingAndFormatting::formatValue(const GkStyle& style) const {
  return style.value.value_or(std::u16string());
}

// A null factory selects the built-in one. A factory passed in is kept as a plain pointer and not
// owned, so it must stay alive as long as grids may ask for it.
void gkInitialize(unsigned language, GkControlFactory* factory) {
  gLanguage = language;
  gFactory = factory ? factory : &gDefaultFactory;
}
unsigned gkLanguage() { return gLanguage; }
GkControlFactory& gkControlFactory() { return *gFactory; }
void gkSetDrawingAndFormatting(std::unique_ptr<GkDrawingAndFormatting> drawing) {
  // The former object is destroyed here, so references obtained earlier from
  // gkDrawingAndFormatting must no longer be used. Passing null returns to the built-in object.
  gDrawing = std::move(drawing);
}
GkDrawingAndFormatting& gkDrawingAndFormatting() {
  static GkDrawingAndFormatting own;
  return gDrawing ? *gDrawing : own;
}

// --- the core ----------------------------------------------------------------

GkGridCore::GkGridCore() { header_.enabled = true; }
// Has to run before cells are edited: the constructor registers no controls, and without a default
// control currentControl can return null.
void GkGridCore::onInitialUpdate() { gkControlFactory().registerDefaults(*this); }
GkGridCore::~GkGridCore() = default;

// Packs row and column into one key, row in the upper half: (2, 5) becomes 0x0000000200000005. The
// column goes through an unsigned 32-bit type so that sign extension cannot spill into the row
// half.
std::uint64_t GkGridCore::cellKey(GkIndex row, GkIndex column) {
  return std::uint64_t(std::uint32_t(row)) << 32 | std::uint32_t(column);
}

// Rows run from 0, the header, to rows, so a count of 10 means data rows 1 to 10. Shrinking
// discards what lay beyond for good; growing again does not bring it back.
bool GkGridCore::setRowCount(GkIndex rows) {
  if (rows < 0) return false;
  rows_ = rows;
  dropBeyond();
  noteRedraw(nullptr);
  return true;
}

bool GkGridCore::setColCount(GkIndex columns) {
  if (columns < 0) return false;
  columns_ = columns;
  dropBeyond();
  noteRedraw(nullptr);
  return true;
}

// Restores the rule that nothing refers to a line past the counts. Both setters call it after
// changing a count and before the redraw, so no redraw sees stale lines.
void GkGridCore::dropBeyond() {
  auto trimSizes = [](std::map<GkIndex, int>& m, GkIndex count) {
    // upper_bound keeps the entry of line count itself, which is the last valid line.
    m.erase(m.upper_bound(count), m.end());
  };
  trimSizes(rowHeights_, rows_);
  trimSizes(colWidths_, columns_);
  rowStyles_.erase(rowStyles_.upper_bound(rows_), rowStyles_.end());
  columnStyles_.erase(columnStyles_.upper_bound(columns_), columnStyles_.end());
  for (auto it = cells_.begin(); it != cells_.end();) {
    GkIndex r = GkIndex(it->first >> 32), c = GkIndex(std::uint32_t(it->first));
    if (r > rows_ || c > columns_)
      it = cells_.erase(it);
    else
      ++it;
  }
  // A covered block that sticks out is dropped whole, whereas the selected ranges below are
  // trimmed to what remains.
  std::erase_if(covered_, [&](const GkRange& r) { return r.bottom > rows_ || r.right > columns_; });
  std::erase_if(selection_, [&](GkRange& r) {
    // Row ranges are checked by rows and column ranges by columns, since the other pair of bounds
    // is unused in them. With 10 rows left, rows 8 to 20 become 8 to 10 and rows 12 to 20 vanish.
    if (r.kind == kGkRows || r.kind == kGkCells) {
      if (r.top > rows_) return true;
      r.bottom = std::min(r.bottom, rows_);
    }
    if (r.kind == kGkColumns || r.kind == kGkCells) {
      if (r.left > columns_) return true;
      r.right = std::min(r.right, columns_);
    }
    return false;
  });
  frozenRows_ = std::min(frozenRows_, rows_);
  frozenColumns_ = std::min(frozenColumns_, columns_);
  if (hasCurrent_ && (currentRow_ > rows_ || currentColumn_ > columns_)) hasCurrent_ = false;
  // Keeps the first scrolled row behind the frozen ones: with 5 rows and 2 frozen it lies in 3 to
  // 5. The inner min and max keep the lower limit from passing the upper one when all rows are
  // frozen or none exist, as std::clamp requires.
  topRow_ = std::clamp(topRow_, std::min(frozenRows_ + 1, std::max(rows_, 1)), std::max(rows_, 1));
  leftCol_ = std::clamp(leftCol_, std::min(frozenColumns_ + 1, std::max(columns_, 1)),
                        std::max(columns_, 1));
}

bool GkGridCore::freezeCuts(GkIndex fr, GkIndex fc, const GkRange& r) const {
  // A block is cut when it holds both the last frozen and the first
  // scrolled line.
  bool rowsCut = fr > 0 && r.top <= fr && r.bottom > fr;
  bool columnsCut = fc > 0 && r.left <= fc && r.right > fc;
  return rowsCut || columnsCut;
}

// Refused when the new border would run through a covered block; setCoveredCells makes the same
// test from its side, so no block ever straddles the border.
bool GkGridCore::setFrozenRows(GkIndex rows) {
  if (rows < 0 || rows > rows_) return false;
  for (const GkRange& r : covered_)
    if (freezeCuts(rows, 0, r)) return false;
  frozenRows_ = rows;
  // The scrolled part must start after the frozen rows. With every row frozen there is no such
  // row, and the last row is the limit instead.
  topRow_ = std::max(topRow_, std::min(rows_, frozenRows_ + 1));
  noteRedraw(nullptr);
  return true;
}

bool GkGridCore::setFrozenCols(GkIndex columns) {
  if (columns < 0 || columns > columns_) return false;
  for (const GkRange& r : covered_)
    if (freezeCuts(0, columns, r)) return false;
  frozenColumns_ = columns;
  leftCol_ = std::max(leftCol_, std::min(columns_, frozenColumns_ + 1));
  noteRedraw(nullptr);
  return true;
}

// The maps hold exceptions; a line without an entry has the default size.
int GkGridCore::lineSize(const std::map<GkIndex, int>& sizes, int dflt, GkIndex i) const {
  auto it = sizes.find(i);
  return it == sizes.end() ? dflt : it->second;
}

int GkGridCore::rowHeight(GkIndex row) const {
  // Row 0 is the header and is a valid row here. Rows outside the grid count as having no height,
  // the same as hidden ones.
  if (row < 0 || row > rows_) return 0;
  return lineSize(rowHeights_, defaultRowHeight_, row);
}

int GkGridCore::colWidth(GkIndex column) const {
  if (column < 0 || column > columns_) return 0;
  return lineSize(colWidths_, defaultColWidth_, column);
}

// Height 0 hides the row: it is then skipped by nextShown and refused as the current cell.
bool GkGridCore::setRowHeight(GkIndex row, int height) {
  if (row < 0 || row > rows_ || height < 0 || height > kGkMaxSize) return false;
  // A row set to the default loses its entry, so it follows later changes of the default.
  if (height == defaultRowHeight_)
    rowHeights_.erase(row);
  else
    rowHeights_[row] = height;
  noteRedraw(nullptr);
  return true;
}

bool GkGridCore::setColWidth(GkIndex column, int width) {
  if (column < 0 || column > columns_ || width < 0 || width > kGkMaxSize) return false;
  if (width == defaultColWidth_)
    colWidths_.erase(column);
  else
    colWidths_[column] = width;
  noteRedraw(nullptr);
  return true;
}

bool GkGridCore::setDefaultRowHeight(int height) {
  // At least 1, unlike a single row: nextShown takes each line without an entry as shown, which a
  // default of 0 would make false.
  if (height < 1 || height > kGkMaxSize) return false;
  defaultRowHeight_ = height;
  noteRedraw(nullptr);
  return true;
}

bool GkGridCore::setDefaultColWidth(int width) {
  if (width < 1 || width > kGkMaxSize) return false;
  defaultColWidth_ = width;
  noteRedraw(nullptr);
  return true;
}

// The path for sizing by hand. canTrackRowHeight may refuse the height, and storeRowHeight is left
// to keep it, so derived behaviour in either is respected; setRowHeight asks neither.
bool GkGridCore::trackRowHeight(GkIndex row, int height) {
  if (row < 0 || row > rows_ || height < 0 || height > kGkMaxSize) return false;
  if (!canTrackRowHeight(row, height)) return false;
  storeRowHeight(row, height);
  return true;
}

bool GkGridCore::trackColWidth(GkIndex column, int width) {
  if (column < 0 || column > columns_ || width < 0 || width > kGkMaxSize) return false;
  if (!canTrackColWidth(column, width)) return false;
  storeColWidth(column, width);
  return true;
}

bool GkGridCore::fitColWidth(GkIndex column, const Measure& measure) {
  if (column < 0 || column > columns_ || !measure) return false;
  // The header text sets the starting width, so the column is never fitted narrower than its
  // title.
  int widest = measure(valueOf(0, column), composeStyle(0, column));
  for (const auto& [key, style] : cells_) {
    // Walks the stored cells, not the rows, so the cost follows the number of cells in use. Values
    // that come from a row, column or standard style are not measured.
    if (GkIndex(std::uint32_t(key)) != column || !style.value) continue;
    GkIndex row = GkIndex(key >> 32);
    widest = std::max(widest, measure(*style.value, composeStyle(row, column)));
  }
  // Adds 6 pixels to the text width, so a widest text of 50 gives 56. The lower limit of 1 keeps
  // an empty column from being hidden.
  storeColWidth(column, std::clamp(widest + 6, 1, kGkMaxSize));
  return true;
}

// The counterpart of fitColWidth for heights: starts from the row header, measures the stored
// values in the row and adds 4 pixels.
bool GkGridCore::fitRowHeight(GkIndex row, const Measure& measure) {
  if (row < 0 || row > rows_ || !measure) return false;
  int tallest = measure(valueOf(row, 0), composeStyle(row, 0));
  for (const auto& [key, style] : cells_) {
    if (GkIndex(key >> 32) != row || !style.value) continue;
    tallest =
        std::max(tallest, measure(*style.value, composeStyle(row, GkIndex(std::uint32_t(key)))));
  }
  storeRowHeight(row, std::clamp(tallest + 4, 1, kGkMaxSize));
  return true;
}

// --- covered ranges ------------------------------------------------------------

bool GkGridCore::setCoveredCells(const GkRange& in) {
  GkRange r = in;
  if (!r.normalize() || r.kind != kGkCells) return false;
  if (r.top < 0 || r.left < 0 || r.bottom > rows_ || r.right > columns_) return false;
  // One cell covers nothing, so a block needs at least two.
  if (r.top == r.bottom && r.left == r.right) return false;
  // Headers and data are never covered together.
  if ((r.top == 0) != (r.bottom == 0) || (r.left == 0) != (r.right == 0)) return false;
  // The block grows into the union of every block it meets, until stable.
  std::vector<GkRange> rest = covered_;
  // Growing can make the block touch one already passed, hence another round after each growth.
  // Cells 1,1 to 2,2 and an existing 2,2 to 3,3 give 1,1 to 3,3, which may then meet a third
  // block. Each growth removes a block from rest, so the loop ends.
  for (bool grown = true; grown;) {
    grown = false;
    for (auto it = rest.begin(); it != rest.end();) {
      if (it->intersects(r)) {
        r = GkRange::cells(std::min(r.top, it->top), std::min(r.left, it->left),
                           std::max(r.bottom, it->bottom), std::max(r.right, it->right));
        it = rest.erase(it);
        grown = true;
      } else {
        ++it;
      }
    }
  }
  if (freezeCuts(frozenRows_, frozenColumns_, r)) return false;
  rest.push_back(r);
  covered_ = std::move(rest);
  // The current cell may not lie inside a block except at its top left cell, the one whose style
  // and value stand for the whole.
  if (hasCurrent_ && r.contains(currentRow_, currentColumn_)) {
    currentRow_ = r.top;
    currentColumn_ = r.left;
  }
  noteRedraw(&r);
  return true;
}

bool GkGridCore::removeCoveredCells(GkIndex row, GkIndex column) {
  for (auto it = covered_.begin(); it != covered_.end(); ++it) {
    if (it->contains(row, column)) {
      // Copied first, as the erase destroys the element and the redraw still needs its bounds.
      GkRange r = *it;
      covered_.erase(it);
      noteRedraw(&r);
      return true;
    }
  }
  return false;
}

// Blocks never overlap, because setCoveredCells merges them, so the first match is the sole one.
// The pointer is valid until the covered blocks next change.
const GkRange* GkGridCore::coveredRange(GkIndex row, GkIndex column) const {
  for (const GkRange& r : covered_)
    if (r.contains(row, column)) return &r;
  return nullptr;
}

// --- moving lines --------------------------------------------------------------

bool GkGridCore::moveLines(bool rows, GkIndex first, GkIndex last, GkIndex dest) {
  GkIndex count = rows ? rows_ : columns_;
  if (first > last) std::swap(first, last);
  if (first < 1 || last > count) return false;
  GkIndex len = last - first + 1;
  // The block must fit behind dest: with 10 lines and a block of 3, dest may be 8 at most.
  if (dest < 1 || dest > count - len + 1) return false;
  if (dest == first) return true;
  // Lines outside lo to hi keep their place. Moving 2 to 3 to dest 5 touches 2 to 6.
  GkIndex lo = std::min(first, dest), hi = std::max(last, dest + len - 1);
  for (const GkRange& r : covered_) {
    // A covered block in the touched span could be torn apart, so the move is refused before
    // anything has changed.
    if (rows ? (r.bottom >= lo && r.top <= hi) : (r.right >= lo && r.left <= hi)) return false;
  }
  // Gives the new place of a line. Moving 2 to 3 to dest 5 sends 2 to 5 and 3 to 6, while 4, 5 and
  // 6 close up to 2, 3 and 4. No two lines share a target, so the rebuilt maps lose no entry.
  auto map = [&](GkIndex i) -> GkIndex {
    if (i < lo || i > hi) return i;
    if (i >= first && i <= last) return i - first + dest;
    return dest < first ? i + len : i - len;
  };
  auto remapSizes = [&](std::map<GkIndex, int>& m) {
    std::map<GkIndex, int> out;
    for (auto& [k, v] : m) out[map(k)] = v;
    m.swap(out);
  };
  auto remapStyles = [&](std::map<GkIndex, GkStyle>& m) {
    std::map<GkIndex, GkStyle> out;
    for (auto& [k, v] : m) out[map(k)] = std::move(v);
    m.swap(out);
  };
  remapSizes(rows ? rowHeights_ : colWidths_);
  remapStyles(rows ? rowStyles_ : columnStyles_);
  // Keys change with the move, so the cells go into a fresh map; renaming in place could overwrite
  // a cell not yet moved.
  std::unordered_map<std::uint64_t, GkStyle, GkCellHash> cells;
  cells.reserve(cells_.size());
  for (auto& [key, style] : cells_) {
    GkIndex r = GkIndex(key >> 32), c = GkIndex(std::uint32_t(key));
    if (rows)
      r = map(r);
    else
      c = map(c);
    cells[cellKey(r, c)] = std::move(style);
  }
  cells_.swap(cells);
  if (hasCurrent_) {
    if (rows)
      currentRow_ = map(currentRow_);
    else
      currentColumn_ = map(currentColumn_);
  }
  // A selected range may no longer be one piece after the move, so the selection is dropped rather
  // than mapped.
  clearSelection();
  noteRedraw(nullptr);
  // Called last, when the whole model is already in the new order.
  if (rows)
    onMovedRows(first, last, dest);
  else
    onMovedCols(first, last, dest);
  return true;
}

bool GkGridCore::moveRows(GkIndex first, GkIndex last, GkIndex dest) {
  return moveLines(true, first, last, dest);
}
bool GkGridCore::moveCols(GkIndex first, GkIndex last, GkIndex dest) {
  return moveLines(false, first, last, dest);
}

// --- styles --------------------------------------------------------------------

bool GkGridCore::applyStyle(const GkRange& in, const GkStyle& style) {
  GkRange r = in;
  if (!r.normalize()) return false;
  // Trims the range to the grid, header included, and fails when nothing is left. With 10 rows, 8
  // to 20 becomes 8 to 10. It runs before the size limit, so the limit counts real lines.
  auto clip = [](GkIndex& a, GkIndex& b, GkIndex count) {
    a = std::max(a, 0);
    b = std::min(b, count);
    return a <= b;
  };
  switch (r.kind) {
    case kGkTable:
      standard_.overlay(style);
      break;
    case kGkRows:
      if (!clip(r.top, r.bottom, rows_) || std::int64_t(r.bottom) - r.top + 1 > kGkMaxCellsPerApply)
        return false;
      for (GkIndex i = r.top;; ++i) {
        rowStyles_[i].overlay(style);
        // Leaves after the last line instead of testing before it, so i is never raised past
        // r.bottom.
        if (i == r.bottom) break;
      }
      break;
    case kGkColumns:
      if (!clip(r.left, r.right, columns_) ||
          std::int64_t(r.right) - r.left + 1 > kGkMaxCellsPerApply)
        return false;
      for (GkIndex i = r.left;; ++i) {
        columnStyles_[i].overlay(style);
        if (i == r.right) break;
      }
      break;
    default: {
      if (!clip(r.top, r.bottom, rows_) || !clip(r.left, r.right, columns_)) return false;
      // Multiplied in 64 bits; both sides can be large enough to overflow an int. The limit
      // matters because each cell of the area gets its own map entry.
      std::int64_t area =
          (std::int64_t(r.bottom) - r.top + 1) * (std::int64_t(r.right) - r.left + 1);
      if (area > kGkMaxCellsPerApply) return false;
      for (GkIndex i = r.top;; ++i) {
        for (GkIndex j = r.left;; ++j) {
          cells_[cellKey(i, j)].overlay(style);
          if (j == r.right) break;
        }
        if (i == r.bottom) break;
      }
    }
  }
  noteRedraw(r.kind == kGkTable ? nullptr : &r);
  return true;
}

// Sets the value whatever the style says; the read-only rule is applied by the controls before
// they get here. Row 0 and column 0 are allowed, so headers can be given text.
bool GkGridCore::setValue(GkIndex row, GkIndex column, const std::u16string& value) {
  if (row < 0 || column < 0 || row > rows_ || column > columns_) return false;
  cells_[cellKey(row, column)].value = value;
  GkRange r = GkRange::cells(row, column, row, column);
  noteRedraw(&r);
  return true;
}

GkStyle GkGridCore::composeStyle(GkIndex row, GkIndex column) const {
  // Every cell of a covered block takes the style of its top left cell.
  if (const GkRange* c = coveredRange(row, column)) {
    row = c->top;
    column = c->left;
  }
  // From the general to the particular, each layer overriding the former: standard, header,
  // column, row, cell. Where a row and a column both set the interior, the row wins.
  GkStyle s = standard_;
  if (row == 0 || column == 0) s.overlay(header_);
  if (auto it = columnStyles_.find(column); it != columnStyles_.end()) s.overlay(it->second);
  if (auto it = rowStyles_.find(row); it != rowStyles_.end()) s.overlay(it->second);
  if (auto it = cells_.find(cellKey(row, column)); it != cells_.end()) s.overlay(it->second);
  return s;
}

GkStyle GkGridCore::styleForDrawing(GkIndex row, GkIndex column) {
  GkStyle s = composeStyle(row, column);
  // The hook can alter this copy for drawing. Its changes are not stored and are not seen by
  // valueOf or by the controls, which use composeStyle.
  onComposeStyle(row, column, s);
  return s;
}

std::u16string GkGridCore::valueOf(GkIndex row, GkIndex column) const {
  return composeStyle(row, column).value.value_or(std::u16string());
}

// --- selection -----------------------------------------------------------------

bool GkGridCore::removeSelectedRange(std::size_t index) {
  if (index >= selection_.size()) return false;
  GkRange r = selection_[index];
  selection_.erase(selection_.begin() + static_cast<std::ptrdiff_t>(index));
  noteRedraw(&r);
  return true;
}

bool GkGridCore::selectRange(const GkRange& in, bool select) {
  GkRange r = in;
  if (!r.normalize()) return false;
  if (r.kind == kGkRows || r.kind == kGkCells) {
    // Headers are never part of a stored range. A range wholly outside the data is refused;
    // otherwise it is trimmed, so rows 0 to 3 become 1 to 3.
    if (r.bottom < 1 || r.top > rows_) return false;
    r.top = std::max(r.top, 1);
    r.bottom = std::min(r.bottom, rows_);
  }
  if (r.kind == kGkColumns || r.kind == kGkCells) {
    if (r.right < 1 || r.left > columns_) return false;
    r.left = std::max(r.left, 1);
    r.right = std::min(r.right, columns_);
  }
  // The unused bounds get fixed values, so that comparing two ranges with == depends on the lines
  // they really name.
  if (r.kind == kGkRows) r.left = r.right = 0;
  if (r.kind == kGkColumns) r.top = r.bottom = 0;
  if (r.kind == kGkTable) r = GkRange::table();
  if (select) {
    // Without multiple selection the new range replaces the old ones.
    if (!(selectionOptions() & kGkSelectMulti)) clearSelection();
    selection_.push_back(r);
    noteRedraw(&r);
    return true;
  }
  // Tells whether a selected range goes away with r. Ranges of the same kind, and cell blocks
  // under a row or column range, go when they lie wholly inside: removing rows 2 to 5 drops cells
  // in rows 3 to 4 but keeps a block over rows 4 to 7 untouched.
  auto within = [&](const GkRange& x) {
    if (x == r || r.kind == kGkTable) return true;
    if (x.kind != r.kind && !(r.kind != kGkCells && x.kind == kGkCells)) return false;
    switch (r.kind) {
      case kGkRows:
        return x.top >= r.top && x.bottom <= r.bottom;
      case kGkColumns:
        return x.left >= r.left && x.right <= r.right;
      default:
        return x.top >= r.top && x.bottom <= r.bottom && x.left >= r.left && x.right <= r.right;
    }
  };
  bool any = false;
  for (auto it = selection_.begin(); it != selection_.end();) {
    if (within(*it)) {
      GkRange gone = *it;
      it = selection_.erase(it);
      noteRedraw(&gone);
      any = true;
    } else {
      ++it;
    }
  }
  return any;
}

void GkGridCore::clearSelection() {
  std::vector<GkRange> gone;
  // Emptied before the redraws are noted, so whoever is told finds the selection already gone, and
  // may select anew without disturbing this loop.
  gone.swap(selection_);
  for (const GkRange& r : gone) noteRedraw(&r);
}

bool GkGridCore::isSelected(GkIndex row, GkIndex column) const {
  for (const GkRange& r : selection_)
    if (r.contains(row, column)) return true;
  return false;
}

// Starts a selection by mouse: the corner takes the table, a column header its column, a row
// header its row, and other cells themselves. Calls to extendMouseSelection and endMouseSelection
// follow.
void GkGridCore::beginMouseSelection(GkIndex row, GkIndex column, unsigned flags) {
  if (row < 0 || column < 0 || row > rows_ || column > columns_) return;
  GkRange r;
  unsigned options = selectionOptions();
  if (row == 0 && column == 0)
    r = GkRange::table();
  else if (row == 0) {
    if (!(options & kGkSelectColumns)) return;
    r = GkRange::columns(column, column);
  } else if (column == 0) {
    if (!(options & kGkSelectRows)) return;
    r = GkRange::rows(row, row);
  } else {
    r = GkRange::cells(row, column, row, column);
  }
  // The anchor stays fixed during the drag; extendMouseSelection spans from it to the mouse in
  // either direction.
  anchorRow_ = row;
  anchorColumn_ = column;
  onStartSelection(row, column);
  // Earlier ranges survive only with Ctrl held and multiple selection allowed.
  if (!((options & kGkSelectMulti) && (flags & gkkey::kModCtrl))) clearSelection();
  selection_.push_back(r);
  mouseRange_ = r;
  mouseSelecting_ = true;
  noteRedraw(&r);
  onChangedSelection(&selection_.back(), true);
}

void GkGridCore::extendMouseSelection(GkIndex row, GkIndex column) {
  if (!mouseSelecting_ || selection_.empty()) return;
  // A drag beyond the grid counts as one on its last line.
  row = std::clamp(row, 0, rows_);
  column = std::clamp(column, 0, columns_);
  GkRange r = mouseRange_;
  switch (r.kind) {
    case kGkRows:
      // The limit of 1 keeps the header out. With the anchor at row 4, dragging up to row 0
      // selects rows 1 to 4.
      r.top = std::max(1, std::min(anchorRow_, row));
      r.bottom = std::max(anchorRow_, row);
      break;
    case kGkColumns:
      r.left = std::max(1, std::min(anchorColumn_, column));
      r.right = std::max(anchorColumn_, column);
      break;
    case kGkCells:
      r = GkRange::cells(std::max(1, std::min(anchorRow_, row)),
                         std::max(1, std::min(anchorColumn_, column)), std::max(anchorRow_, row),
                         std::max(anchorColumn_, column));
      break;
    default:
      return;
  }
  // Moves within the same cell leave the range equal and are dropped here; canChangeSelection can
  // refuse the rest, and the last accepted range then stays.
  if (r == mouseRange_ || !canChangeSelection(&r, true)) return;
  GkRange old = selection_.back();
  // The range being dragged is the last one in the list. It is replaced, not added, so one drag
  // leaves one range.
  selection_.back() = r;
  mouseRange_ = r;
  noteRedraw(&old);
  noteRedraw(&r);
  onChangedSelection(&selection_.back(), true);
}

void GkGridCore::endMouseSelection() {
  if (!mouseSelecting_) return;
  mouseSelecting_ = false;
  if (!selection_.empty()) {
    // The hook gets a copy, which stays valid even if it changes the selection.
    GkRange last = selection_.back();
    onChangedSelection(&last, false);
  }
}

// --- current cell ----------------------------------------------------------------

bool GkGridCore::currentCell(GkIndex* row, GkIndex* column) const {
  if (!hasCurrent_) return false;
  if (row) *row = currentRow_;
  if (column) *column = currentColumn_;
  return true;
}

// Makes a cell current, or none with (0, 0). The former cell's edit is stored first, then the new
// cell's control is bound, and after that the hook and the activation follow.
bool GkGridCore::setCurrentCell(GkIndex row, GkIndex column, unsigned flags) {
  if (row == 0 && column == 0) {
    if (hasCurrent_) {
      storeCurrentCell();
      if (GkControl* c = currentControl()) c->hide();
      GkRange old = GkRange::cells(currentRow_, currentColumn_, currentRow_, currentColumn_);
      hasCurrent_ = false;
      if (flags & kGkFlagRedraw) noteRedraw(&old);
    }
    return true;
  }
  if (row < 0 || column < 0 || row > rows_ || column > columns_) return false;
  // Inside a covered block the top left cell becomes current.
  if (const GkRange* c = coveredRange(row, column)) {
    row = c->top;
    column = c->left;
  }
  // A hidden cell cannot be current.
  if (rowHeight(row) == 0 || colWidth(column) == 0) return false;
  bool changed = !hasCurrent_ || row != currentRow_ || column != currentColumn_;
  if (changed && hasCurrent_) {
    // Must come before the new position is set, since storeCurrentCell and currentControl find the
    // old control through currentRow_ and currentColumn_.
    storeCurrentCell();
    if (GkControl* c = currentControl()) c->hide();
    if (flags & kGkFlagRedraw) {
      GkRange old = GkRange::cells(currentRow_, currentColumn_, currentRow_, currentColumn_);
      noteRedraw(&old);
    }
  }
  currentRow_ = row;
  currentColumn_ = column;
  hasCurrent_ = true;
  if (changed)
    if (GkControl* c = currentControl()) c->bind(row, column);
  if (flags & kGkFlagScroll) scrollIntoView(row, column);
  if (flags & kGkFlagRedraw) {
    GkRange now = GkRange::cells(row, column, row, column);
    noteRedraw(&now);
  }
  // With kGkFlagAgain the hook runs even if the cell was current already.
  if (changed || (flags & kGkFlagAgain)) {
    onMovedCurrentCell(row, column);
    // The hook may have moved the current cell itself, so activation needs the position to be
    // still the same.
    if (changed && hasCurrent_ && currentRow_ == row && currentColumn_ == column &&
        parameters_.activation == kGkActivateEnter)
      activateCurrentCell();
  }
  return true;
}

// The control is looked up anew from the composed style, so it can change when the style does.
// Null without a current cell or a matching control.
GkControl* GkGridCore::currentControl() {
  if (!hasCurrent_) return nullptr;
  return controlFor(composeStyle(currentRow_, currentColumn_));
}

bool GkGridCore::activateCurrentCell() {
  GkControl* c = currentControl();
  if (!c) return false;
  // Cells share control objects, so this one may still belong to another cell. Binding an already
  // bound control again would lose its pending edit, hence the test.
  if (c->row() != currentRow_ || c->column() != currentColumn_)
    c->bind(currentRow_, currentColumn_);
  c->setActive(true);
  return true;
}

bool GkGridCore::storeCurrentCell() {
  GkControl* c = currentControl();
  // A control bound to some other cell holds that cell's value, which must not be written here.
  if (!c || c->row() != currentRow_ || c->column() != currentColumn_) return false;
  return c->store();
}

bool GkGridCore::findNextCell(int direction, GkIndex& row, GkIndex& column) {
  // The kit's own search: the first shown cell in the direction.
  for (;;) {
    // The start cell itself is tested first, so callers step off the current cell before calling.
    // Leaving the data area ends the search without a result.
    if (row < 1 || column < 1 || row > rows_ || column > columns_) return false;
    if (rowHeight(row) > 0 && colWidth(column) > 0) return true;
    switch (direction) {
      case 1:
        --row;
        break;
      case 2:
        --column;
        break;
      case 3:
        ++row;
        break;
      default:
        ++column;
        break;
    }
  }
}

// Returns whether the key was used. Characters go to the current control; key-downs go to the
// control first and then move the current cell.
bool GkGridCore::processKeys(void*, std::uint32_t message, std::uint32_t key, unsigned repeat,
                             unsigned flags) {
  using namespace gkkey;
  GkIndex r = 0, c = 0;
  bool current = currentCell(&r, &c);
  if (message == kChar) {
    if (!current) return false;
    GkControl* control = currentControl();
    if (!control) return false;
    // Makes sure a shared control works on the current cell before it sees the key.
    if (control->row() != r || control->column() != c) control->bind(r, c);
    return control->onKey(message, key, flags);
  }
  if (message != kKeyDown) return false;
  // The active control takes the key-downs it wants first (a combo box's
  // Up and Down, for one); an inactive one may take a key to become active
  // by it.
  if (current)
    if (GkControl* control = currentControl()) {
      if (control->row() != r || control->column() != c) control->bind(r, c);
      if (control->isActive() ? control->onKey(message, key, flags)
                              : control->onGridKeyDown(key, repeat, flags))
        return true;
    }
  int direction = 0;
  GkIndex nr = r, nc = c;
  switch (key) {
    case kUp:
      direction = 1;
      nr = r - 1;
      break;
    case kLeft:
      direction = 2;
      nc = c - 1;
      break;
    case kDown:
      direction = 3;
      nr = r + 1;
      break;
    case kRight:
    case kTab:
      direction = 4;
      nc = c + 1;
      break;
    case kPrior:
    case kNext: {
      // Taken before the scroll, since the page depends on which rows are at the top. From row 10
      // a page of 8 leads to 18.
      GkIndex page = std::max(pageRows(), 1);
      scrollRows(key == kNext ? 1 : -1, true);
      if (!current) return true;
      // 64 bits keep the sum in range near the largest row number, before the clamp brings it back
      // to a valid row.
      std::int64_t target = std::int64_t(r) + (key == kNext ? page : -page);
      nr = GkIndex(std::clamp<std::int64_t>(target, 1, std::max(rows_, 1)));
      direction = key == kNext ? 3 : 1;
      if (!findNextCell(direction, nr, nc) && !findNextCell(direction == 3 ? 1 : 3, nr, nc))
        return true;
      setCurrentCell(nr, nc, kGkMakeCurrent);
      return true;
    }
    // Starts at column 1 and searches to the right, so a hidden first column is passed over. End
    // does the same from the last column to the left.
    case kHome:
      direction = 4;
      nc = 1;
      break;
    case kEnd:
      direction = 2;
      nc = columns_;
      break;
    case kF2:
      return activateCurrentCell();
    case kEscape: {
      // Escape drops the active control's pending edit.
      GkControl* control = currentControl();
      if (!current || !control || !control->isActive()) return false;
      // Binding again reloads the cell's value and clears modified_, which is what drops the edit.
      control->bind(r, c);
      control->setActive(false);
      GkRange cell = GkRange::cells(r, c, r, c);
      noteRedraw(&cell);
      return true;
    }
    default:
      return false;
  }
  if (!current) return false;
  // At the edge of the grid the key is still taken, though the current cell stays.
  if (!findNextCell(direction, nr, nc)) return true;
  setCurrentCell(nr, nc, kGkMakeCurrent);
  return true;
}

void GkGridCore::onLeftClick(GkIndex row, GkIndex column, unsigned flags) {
  if (row < 1 || column < 1) return;
  // placeholder
  if ((flags & kGkClickShift) && hasCurrent_) return;  // extends the selection
  if (setCurrentCell(row, column, kGkMakeCurrent) && parameters_.activation == kGkActivateClick)
    activateCurrentCell();
}

// --- controls --------------------------------------------------------------------

void GkGridCore::registerControl(std::uint32_t id, const std::u16string& name,
                                 std::unique_ptr<GkControl> control, bool listed, bool isDefault) {
  // The control needs its way back to the grid before it is used. The grid owns the control.
  if (control) control->grid_ = this;
  // An id already in use is replaced, which destroys its former control; pointers from control()
  // to it are then dead.
  controls_[id] = Registered{name, std::move(control), listed};
  if (isDefault) defaultControl_ = id;
}

GkControl* GkGridCore::control(std::uint32_t id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.control.get();
}

// A style that names an unknown id falls back on the default control, like one that names none.
GkControl* GkGridCore::controlFor(const GkStyle& style) const {
  if (style.control)
    if (GkControl* c = control(*style.control)) return c;
  return control(defaultControl_);
}

std::vector<std::pair<std::uint32_t, std::u16string>> GkGridCore::controlList() const {
  std::vector<std::pair<std::uint32_t, std::u16string>> out;
  for (const auto& [id, r] : controls_)
    if (r.listed) out.emplace_back(id, r.name);
  return out;
}

// --- drawing -----------------------------------------------------------------------

void GkGridCore::noteRedraw(const GkRange* range) {
  if (updateLocked()) {
    redrawPending_ = true;
    return;
  }
  onRedraw(range);
  if (sink_) sink_->redraw(range);
}

// Returns the former state, so nested callers can put it back rather than unlock outright.
bool GkGridCore::lockUpdate(bool lock) {
  bool was = locked_;
  locked_ = lock;
  if (!updateLocked() && redrawPending_) {
    // Cleared before the call, or the flag would stay up. The single full redraw stands for
    // everything that was held back.
    redrawPending_ = false;
    noteRedraw(nullptr);
  }
  return was;
}

bool GkGridCore::setRedraw(bool on) {
  bool was = redraw_;
  redraw_ = on;
  // The two switches are separate, so turning redraw on while the lock still holds leaves the
  // redraw pending.
  if (!updateLocked() && redrawPending_) {
    redrawPending_ = false;
    noteRedraw(nullptr);
  }
  return was;
}

void GkGridCore::invalidate() { noteRedraw(nullptr); }
void GkGridCore::redrawRange(const GkRange& range) { noteRedraw(&range); }

// --- geometry ----------------------------------------------------------------------

void GkGridCore::setClientSize(int width, int height) {
  // Negative sizes become 0. No redraw is noted here.
  clientWidth_ = std::max(width, 0);
  clientHeight_ = std::max(height, 0);
}

GkIndex GkGridCore::nextShown(bool rows, GkIndex from, int step) const {
  const std::map<GkIndex, int>& m = rows ? rowHeights_ : colWidths_;
  GkIndex count = rows ? rows_ : columns_;
  int dflt = rows ? defaultRowHeight_ : defaultColWidth_;
  (void)dflt;  // defaults are at least 1: a line not in the map is shown
  if (step > 0) {
    // The map is sorted, so the iterator advances in step with the line number and needs one
    // lookup for a whole run of hidden lines.
    auto it = m.lower_bound(from);
    while (from >= 1 && from <= count) {
      if (it == m.end() || it->first != from || it->second > 0) return from;
      ++from;
      ++it;
    }
  } else {
    while (from >= 1 && from <= count) {
      auto it = m.find(from);
      if (it == m.end() || it->second > 0) return from;
      --from;
    }
  }
  return -1;
}

bool GkGridCore::setTopRow(GkIndex row) {
  GkIndex lowest = frozenRows_ + 1;
  // With all rows frozen nothing can scroll, and topRow_ rests just past them.
  if (rows_ < lowest) {
    topRow_ = lowest;
    return false;
  }
  row = std::clamp(row, lowest, rows_);
  GkIndex shown = nextShown(true, row, 1);
  // If all rows from here to the end are hidden, the nearest shown one above serves. That may be a
  // frozen one, which the next test refuses.
  if (shown < 0) shown = nextShown(true, row, -1);
  if (shown < lowest) return false;
  if (shown != topRow_) {
    topRow_ = shown;
    noteRedraw(nullptr);
  }
  return true;
}

bool GkGridCore::setLeftCol(GkIndex column) {
  GkIndex lowest = frozenColumns_ + 1;
  if (columns_ < lowest) {
    leftCol_ = lowest;
    return false;
  }
  column = std::clamp(column, lowest, columns_);
  GkIndex shown = nextShown(false, column, 1);
  if (shown < 0) shown = nextShown(false, column, -1);
  if (shown < lowest) return false;
  if (shown != leftCol_) {
    leftCol_ = shown;
    noteRedraw(nullptr);
  }
  return true;
}

namespace {
// The lines that fit into SPACE from the start: the header, the frozen
// lines and the scrolled ones from FIRST on; a partly shown line counts.
template <typename Size, typename Next>
std::vector<GkIndex> lineRun(int space, GkIndex frozen, GkIndex first, Size size, Next next) {
  std::vector<GkIndex> out;
  int at = 0;
  if (size(0) > 0) {
    out.push_back(0);
    at += size(0);
  }
  // next skips hidden lines and gives a negative number at the end. The following index is
  // computed in 64 bits, so adding 1 to the largest index cannot overflow.
  for (GkIndex i = next(1); i > 0 && i <= frozen && at < space; i = next(std::int64_t(i) + 1)) {
    out.push_back(i);
    at += size(i);
  }
  // Starts behind the frozen lines even if first lies among them, so no line is listed twice.
  for (GkIndex i = next(std::max<std::int64_t>(first, std::int64_t(frozen) + 1));
       i > 0 && at < space; i = next(std::int64_t(i) + 1)) {
    out.push_back(i);
    at += size(i);
  }
  return out;
}
}  // namespace

std::vector<GkIndex> GkGridCore::visibleRows() const {
  return lineRun(
      clientHeight_, frozenRows_, topRow_, [&](GkIndex r) { return rowHeight(r); },
      [&](std::int64_t r) { return r > rows_ ? -1 : nextShown(true, GkIndex(r), 1); });
}

std::vector<GkIndex> GkGridCore::visibleCols() const {
  return lineRun(
      clientWidth_, frozenColumns_, leftCol_, [&](GkIndex c) { return colWidth(c); },
      [&](std::int64_t c) { return c > columns_ ? -1 : nextShown(false, GkIndex(c), 1); });
}

// Counts the scrolled rows that fit entirely below the header and the frozen rows. With a window
// of 110 and all rows 20 high, 90 remain and 4 fit. At least 1, so paging always moves on.
GkIndex GkGridCore::pageRows() const {
  int space = clientHeight_ - rowHeight(0);
  for (GkIndex r : visibleRows())
    if (r >= 1 && r <= frozenRows_) space -= rowHeight(r);
  GkIndex n = 0;
  for (GkIndex r = nextShown(true, topRow_, 1); r > 0;
       r = r == kGkMaxCount ? -1 : nextShown(true, r + 1, 1)) {
    space -= rowHeight(r);
    if (space < 0) break;
    ++n;
  }
  return std::max<GkIndex>(n, 1);
}

// Finds the top row at which the last row just fits, going upwards from the end. With 50 rows of
// 20, a header of 20 and a window of 100, rows 47 to 50 fill the remaining 80, so the result is
// 47.
GkIndex GkGridCore::lastPageTopRow() const {
  GkIndex lowest = frozenRows_ + 1;
  int space = clientHeight_ - rowHeight(0);
  for (GkIndex r = 1; r <= frozenRows_ && r <= rows_; ++r) space -= rowHeight(r);
  GkIndex top = nextShown(true, rows_, -1);
  if (top < lowest) return lowest;
  // The last shown row is taken even if it is higher than the space; the loop then adds no more
  // above it.
  space -= rowHeight(top);
  for (;;) {
    GkIndex above = top > lowest ? nextShown(true, top - 1, -1) : -1;
    if (above < lowest || space - rowHeight(above) < 0) break;
    space -= rowHeight(above);
    top = above;
  }
  return top;
}

GkRect GkGridCore::cellRect(GkIndex row, GkIndex column) const {
  GkRange block = GkRange::cells(row, column, row, column);
  // Asking for any cell of a covered block gives the rectangle of the whole block.
  if (const GkRange* c = coveredRange(row, column)) block = *c;
  GkRect out{};
  bool found = false;
  int y = 0;
  std::vector<GkIndex> cols = visibleCols();
  for (GkIndex r : visibleRows()) {
    int h = rowHeight(r);
    if (r >= block.top && r <= block.bottom) {
      int x = 0;
      for (GkIndex c : cols) {
        int w = colWidth(c);
        if (c >= block.left && c <= block.right) {
          GkRect cell{x, y, x + w, y + h};
          if (!found) {
            // The result is the union of the shown cells, so a block partly scrolled away gives
            // its visible part, and a cell not shown at all gives an empty rectangle at 0, 0.
            out = cell;
            found = true;
          } else {
            out.left = std::min(out.left, cell.left);
            out.top = std::min(out.top, cell.top);
            out.right = std::max(out.right, cell.right);
            out.bottom = std::max(out.bottom, cell.bottom);
          }
        }
        x += w;
      }
    }
    y += h;
  }
  return out;
}

// Walks the visible lines, so hidden and scrolled lines are allowed for. Points outside the window
// or past the last line give a default GkHit.
GkHit GkGridCore::hitTest(int x, int y) const {
  GkHit hit;
  if (x < 0 || y < 0 || x >= clientWidth_ || y >= clientHeight_) return hit;
  constexpr int kEdge = 3;
  int top = 0, bottom = 0;
  GkIndex rowBefore = -1, colBefore = -1;  // the line shown before the hit one
  for (GkIndex r : visibleRows()) {
    int h = rowHeight(r);
    if (y < top + h) {
      hit.row = r;
      bottom = top + h;
      break;
    }
    rowBefore = r;
    top += h;
  }
  int left = 0, right = 0;
  for (GkIndex c : visibleCols()) {
    int w = colWidth(c);
    if (x < left + w) {
      hit.column = c;
      right = left + w;
      break;
    }
    colBefore = c;
    left += w;
  }
  if (hit.row < 0 || hit.column < 0) return GkHit{};
  // The boundaries in the headers size their lines.
  if (hit.row == 0 && hit.column > 0) {
    // Both sides of a boundary size the line before it. With a boundary at 50, x from 47 to 49
    // hits by this test and 50 to 52 by the next, which names the column shown before.
    if (right - x <= kEdge) return GkHit{kGkHitColumnEdge, 0, hit.column, false};
    if (x - left < kEdge && colBefore > 0) return GkHit{kGkHitColumnEdge, 0, colBefore, false};
  }
  if (hit.column == 0 && hit.row > 0) {
    if (bottom - y <= kEdge) return GkHit{kGkHitRowEdge, hit.row, 0, false};
    if (y - top < kEdge && rowBefore > 0) return GkHit{kGkHitRowEdge, rowBefore, 0, false};
  }
  hit.kind = kGkHitCell;
  // Comes after the edge tests, which need the real line and not the corner of a block.
  if (const GkRange* c = coveredRange(hit.row, hit.column)) {
    hit.row = c->top;
    hit.column = c->left;
  }
  GkStyle s = composeStyle(hit.row, hit.column);
  if (GkControl* control = controlFor(s)) {
    GkRect b = control->buttonRect(cellRect(hit.row, hit.column));
    // Right and bottom lie outside, so a control that gives an empty rectangle is never hit on a
    // button.
    hit.button = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
  }
  return hit;
}

// Scrolls just when the cell is not fully shown, rows first and then columns; frozen lines need no
// scrolling. Returns whether either position changed.
bool GkGridCore::scrollIntoView(GkIndex row, GkIndex column) {
  const GkIndex top = topRow_, left = leftCol_;
  if (row > frozenRows_ && row <= rows_) {
    if (row < topRow_) {
      setTopRow(row);
    } else {
      // Down until the row's bottom fits.
      for (int guard = 0; guard < 4096; ++guard) {
        std::vector<GkIndex> rows = visibleRows();
        int y = 0;
        bool fits = false;
        for (GkIndex r : rows) {
          y += rowHeight(r);
          if (r == row) {
            // A row higher than the window never fits, so being at the top is enough; otherwise
            // the loop would scroll on past it.
            fits = y <= clientHeight_ || r == topRow_;
            break;
          }
        }
        if (fits) break;
        bool shown = std::find(rows.begin(), rows.end(), row) != rows.end();
        if (!shown && guard == 0) {
          // Far away: start with the row at the top, then back off.
          setTopRow(row);
          continue;
        }
        GkIndex next = nextShown(true, topRow_ + 1, 1);
        // Stops before the wanted row itself would leave at the top. With a header of 20, rows of
        // 20 and a window of 110, row 5 ends at 120, and moving the top from 1 to 2 brings it to
        // 100.
        if (next < 0 || next > row) break;
        topRow_ = next;
      }
      noteRedraw(nullptr);
    }
  }
  if (column > frozenColumns_ && column <= columns_) {
    if (column < leftCol_) {
      setLeftCol(column);
    } else {
      // Same steps as for the rows: jump if the column is not shown at all, otherwise move on by
      // one shown column at a time until its right edge fits.
      for (int guard = 0; guard < 4096; ++guard) {
        std::vector<GkIndex> cols = visibleCols();
        int x = 0;
        bool fits = false;
        for (GkIndex c : cols) {
          x += colWidth(c);
          if (c == column) {
            fits = x <= clientWidth_ || c == leftCol_;
            break;
          }
        }
        if (fits) break;
        bool shown = std::find(cols.begin(), cols.end(), column) != cols.end();
        if (!shown && guard == 0) {
          setLeftCol(column);
          continue;
        }
        GkIndex next = nextShown(false, leftCol_ + 1, 1);
        if (next < 0 || next > column) break;
        leftCol_ = next;
      }
      noteRedraw(nullptr);
    }
  }
  return topRow_ != top || leftCol_ != left;
}

void GkGridCore::scrollRows(int by, bool byPage) {
  std::int64_t step = byPage ? pageRows() : 1;
  // A negative by scrolls back. The product is formed in 64 bits, so a large by cannot overflow.
  std::int64_t target = std::int64_t(topRow_) + step * by;
  target = std::clamp<std::int64_t>(target, frozenRows_ + 1, std::max<std::int64_t>(rows_, 1));
  setTopRow(GkIndex(target));
}

void GkGridCore::scrollCols(int by, bool byPage) {
  std::int64_t step = 1;
  if (byPage) {
    std::int64_t n = 0;
    for (GkIndex c : visibleCols())
      if (c > frozenColumns_) ++n;
    // One less than the columns shown, because the last may be cut off and should appear again on
    // the next page. With 6 scrolled columns shown the step is 5.
    step = std::max<std::int64_t>(n - 1, 1);
  }
  std::int64_t target = std::int64_t(leftCol_) + step * by;
  target =
      std::clamp<std::int64_t>(target, frozenColumns_ + 1, std::max<std::int64_t>(columns_, 1));
  setLeftCol(GkIndex(target));
}
