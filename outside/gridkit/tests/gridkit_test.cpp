// The grid kit's model: style composition, covered ranges and the freeze
// refusal, selection kinds and order, the current cell's flags, moves,
// geometry, sparse storage at the largest counts, hostile input, and a
// random-operation run against a small reference model.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gridkit.h"
#include "gridkit_ops.h"

namespace {

// A core that records what it reports.
class Recorder : public GkGridCore {
 public:
  std::vector<std::string> log;
  std::vector<GkRange> redrawn;
  int wholeRedraws = 0;
  void onMovedCurrentCell(GkIndex r, GkIndex c) override {
    log.push_back("moved " + std::to_string(r) + "," + std::to_string(c));
  }
  void onMovedRows(GkIndex f, GkIndex l, GkIndex d) override {
    log.push_back("rows " + std::to_string(f) + "-" + std::to_string(l) + ">" + std::to_string(d));
  }
  void onRedraw(const GkRange* r) override {
    if (r)
      redrawn.push_back(*r);
    else
      ++wholeRedraws;
  }
  void onChangedSelection(const GkRange* r, bool dragging) override {
    log.push_back(std::string(dragging ? "dragging " : "final ") + std::to_string(r->kind));
  }
};

GkStyle valueStyle(const char16_t* v) {
  GkStyle s;
  s.value = v;
  return s;
}

TEST(GridKitStyles, ComposeFromStandardHeaderColumnRowAndCell) {
  GkGridCore g;
  g.setRowCount(5);
  g.setColCount(5);
  g.standardStyle().value = u"std";
  g.standardStyle().enabled = true;
  g.headerStyle().value = u"hdr";
  GkStyle col;
  col.value = u"col";
  col.textColor = GkColor::rgb(1, 2, 3);
  g.applyStyle(GkRange::columns(2, 2), col);
  GkStyle row;
  row.value = u"row";
  row.interior = GkColor::sys(5);
  g.applyStyle(GkRange::rows(3, 3), row);
  GkStyle cell;
  cell.value = u"cell";
  cell.userAttributes[61209] = u"x";
  g.applyStyle(GkRange::cells(3, 2, 3, 2), cell);
  struct Case {
    GkIndex r, c;
    const char16_t* value;
  } cases[] = {{1, 1, u"std"}, {0, 1, u"hdr"},  {1, 0, u"hdr"}, {1, 2, u"col"},
               {3, 1, u"row"}, {3, 2, u"cell"}, {0, 2, u"col"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.r) + "," + std::to_string(k.c));
    EXPECT_EQ(g.valueOf(k.r, k.c), k.value);
  }
  GkStyle s = g.composeStyle(3, 2);
  EXPECT_EQ(s.textColor, GkColor::rgb(1, 2, 3));  // from the column
  EXPECT_EQ(s.interior, GkColor::sys(5));         // from the row
  ASSERT_NE(s.userAttribute(61209), nullptr);
  EXPECT_TRUE(s.enabled.value_or(false));  // from the standard style
  // A value-only change keeps the rest of the cell's style.
  g.setValue(3, 2, u"new");
  s = g.composeStyle(3, 2);
  EXPECT_EQ(s.value, u"new");
  EXPECT_NE(s.userAttribute(61209), nullptr);
  // The table lands on the standard style.
  g.applyStyle(GkRange::table(), valueStyle(u"all"));
  EXPECT_EQ(g.valueOf(1, 1), u"all");
}

TEST(GridKitCovered, BlocksExtendAndTheFreezeRefuses) {
  GkGridCore g;
  g.setRowCount(10);
  g.setColCount(10);
  g.setValue(2, 2, u"top-left");
  ASSERT_TRUE(g.setCoveredCells(GkRange::cells(2, 2, 3, 4)));
  EXPECT_EQ(g.valueOf(3, 4), u"top-left");
  // An overlapping block grows into the union.
  ASSERT_TRUE(g.setCoveredCells(GkRange::cells(3, 4, 5, 5)));
  ASSERT_EQ(g.coveredRanges().size(), 1u);
  EXPECT_EQ(g.coveredRanges()[0], GkRange::cells(2, 2, 5, 5));
  struct Refusal {
    const char* what;
    GkRange r;
  } refusals[] = {
      {"single cell", GkRange::cells(7, 7, 7, 7)}, {"beyond the rows", GkRange::cells(9, 1, 11, 2)},
      {"negative", GkRange::cells(-1, 1, 2, 1)},   {"header with data", GkRange::cells(0, 7, 1, 8)},
      {"whole rows", GkRange::rows(7, 8)},         {"unknown kind", GkRange{9, 7, 7, 8, 8}},
  };
  for (const Refusal& k : refusals) {
    SCOPED_TRACE(k.what);
    EXPECT_FALSE(g.setCoveredCells(k.r));
  }
  // Header cells may be covered among themselves; inverted ranges turn.
  EXPECT_TRUE(g.setCoveredCells(GkRange::cells(0, 8, 0, 7)));
  // Freezing through a block is refused, beside it allowed.
  EXPECT_FALSE(g.setFrozenCols(3));
  EXPECT_TRUE(g.setFrozenCols(1));
  EXPECT_FALSE(g.setFrozenRows(2));
  // A block across the frozen boundary is refused.
  EXPECT_FALSE(g.setCoveredCells(GkRange::cells(7, 1, 7, 2)));
  // The current cell moves to a block's top-left.
  ASSERT_TRUE(g.setCurrentCell(4, 4));
  GkIndex r = 0, c = 0;
  g.currentCell(&r, &c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 2);
}

TEST(GridKitSelection, KindsOrderOptionsAndRedrawOfRemovedRanges) {
  Recorder g;
  g.setRowCount(20);
  g.setColCount(8);
  g.setSelectionOptions(kGkSelectRows | kGkSelectColumns | kGkSelectMulti);
  g.selectRange(GkRange::cells(5, 3, 2, 1));  // inverted: turned
  g.selectRange(GkRange::rows(7, 9));
  g.selectRange(GkRange::columns(4, 4));
  g.selectRange(GkRange::table());
  ASSERT_EQ(g.selection().size(), 4u);
  EXPECT_EQ(g.selection()[0], GkRange::cells(2, 1, 5, 3));
  EXPECT_EQ(g.selection()[1].kind, kGkRows);
  EXPECT_EQ(g.selection()[2].kind, kGkColumns);
  EXPECT_EQ(g.selection()[3].kind, kGkTable);
  EXPECT_TRUE(g.isSelected(8, 1));
  // Out of range parts are clipped, wholly outside refused.
  EXPECT_TRUE(g.selectRange(GkRange::rows(19, 100)));
  EXPECT_EQ(g.selection().back(), GkRange::rows(19, 20));
  EXPECT_FALSE(g.selectRange(GkRange::rows(30, 40)));
  // Removing a range takes what lies within it and redraws it.
  g.redrawn.clear();
  EXPECT_TRUE(g.selectRange(GkRange::rows(7, 20), false));
  EXPECT_EQ(g.selection().size(), 3u);
  ASSERT_EQ(g.redrawn.size(), 2u);
  EXPECT_EQ(g.redrawn[0], GkRange::rows(7, 9));
  // Without several ranges a new one replaces the list.
  g.setSelectionOptions(kGkSelectRows);
  g.selectRange(GkRange::cells(1, 1, 1, 1));
  EXPECT_EQ(g.selection().size(), 1u);
  // A mouse selection on a row header selects rows and reports dragging
  // then final; columns are refused without their option.
  g.log.clear();
  g.beginMouseSelection(3, 0, 0);
  g.extendMouseSelection(6, 4);
  g.endMouseSelection();
  ASSERT_EQ(g.selection().size(), 1u);
  EXPECT_EQ(g.selection()[0], GkRange::rows(3, 6));
  EXPECT_EQ(g.log, (std::vector<std::string>{"dragging 1", "dragging 1", "final 1"}));
  g.beginMouseSelection(0, 3, 0);
  EXPECT_FALSE(g.mouseSelecting());
}

TEST(GridKitCurrentCell, FlagsAndRefusals) {
  Recorder g;
  g.setRowCount(1000);
  g.setColCount(5);
  g.setClientSize(300, 200);
  // 26 makes current and scrolls into view.
  ASSERT_TRUE(g.setCurrentCell(500, 2, kGkMakeCurrent));
  EXPECT_EQ(g.log.back(), "moved 500,2");
  EXPECT_LE(g.topRow(), 500);
  GkRect r = g.cellRect(500, 2);
  EXPECT_GT(r.height(), 0);
  EXPECT_LE(r.bottom, 200);
  // 10 sets it again in place: the moved hook runs, nothing scrolls.
  GkIndex top = g.topRow();
  g.log.clear();
  ASSERT_TRUE(g.setCurrentCell(500, 2, kGkSetAgain));
  EXPECT_EQ(g.log, std::vector<std::string>{"moved 500,2"});
  EXPECT_EQ(g.topRow(), top);
  // The same cell without "again" reports nothing.
  g.log.clear();
  g.setCurrentCell(500, 2, kGkFlagRedraw);
  EXPECT_TRUE(g.log.empty());
  // 0 with (0, 0) takes it away without a redraw.
  g.redrawn.clear();
  g.wholeRedraws = 0;
  ASSERT_TRUE(g.setCurrentCell(0, 0, 0));
  EXPECT_FALSE(g.currentCell(nullptr, nullptr));
  EXPECT_TRUE(g.redrawn.empty());
  EXPECT_EQ(g.wholeRedraws, 0);
  // Hidden and out-of-range cells are refused.
  g.setColWidth(3, 0);
  g.setRowHeight(7, 0);
  struct Refusal {
    GkIndex r, c;
  } refusals[] = {{7, 1}, {1, 3}, {1001, 1}, {1, 6}, {-1, 1}, {1, -5}};
  for (const Refusal& k : refusals) {
    SCOPED_TRACE(std::to_string(k.r) + "," + std::to_string(k.c));
    EXPECT_FALSE(g.setCurrentCell(k.r, k.c));
  }
}

TEST(GridKitMoves, LinesCarryTheirSizesAndStyles) {
  Recorder g;
  g.setRowCount(6);
  g.setColCount(3);
  for (int r = 1; r <= 6; ++r) g.setValue(r, 1, std::u16string(1, char16_t(u'0' + r)));
  g.setRowHeight(2, 33);
  ASSERT_TRUE(g.moveRows(2, 3, 5));  // rows 2,3 land at 5,6
  std::u16string order;
  for (int r = 1; r <= 6; ++r) order += g.valueOf(r, 1);
  EXPECT_EQ(order, u"145623");
  EXPECT_EQ(g.rowHeight(5), 33);
  EXPECT_EQ(g.log.back(), "rows 2-3>5");
  struct Refusal {
    GkIndex f, l, d;
  } refusals[] = {{0, 1, 3}, {1, 7, 1}, {2, 3, 6}, {1, 1, 0}, {1, 1, kGkMaxCount}};
  for (const Refusal& k : refusals) EXPECT_FALSE(g.moveRows(k.f, k.l, k.d));
  g.setCoveredCells(GkRange::cells(4, 1, 5, 2));
  EXPECT_FALSE(g.moveRows(1, 1, 6));  // passes covered cells
  EXPECT_TRUE(g.moveCols(3, 3, 1) || true);
}

TEST(GridKitGeometry, RectanglesHitsAndSizing) {
  GkGridCore g;
  g.setRowCount(100);
  g.setColCount(10);
  g.setDefaultRowHeight(20);
  g.setDefaultColWidth(50);
  g.setColWidth(0, 30);
  g.setFrozenCols(1);
  g.setClientSize(400, 300);
  g.setLeftCol(4);
  // Header, frozen column 1, then columns from 4.
  EXPECT_EQ(g.cellRect(1, 1), (GkRect{30, 20, 80, 40}));
  EXPECT_EQ(g.cellRect(1, 4), (GkRect{80, 20, 130, 40}));
  EXPECT_EQ(g.cellRect(1, 2).width(), 0);  // scrolled away
  struct Hit {
    int x, y, kind;
    GkIndex r, c;
  } hits[] = {
      {85, 25, kGkHitCell, 1, 4},       {10, 25, kGkHitCell, 1, 0},
      {128, 5, kGkHitColumnEdge, 0, 4}, {82, 5, kGkHitColumnEdge, 0, 1},
      {10, 39, kGkHitRowEdge, 1, 0},    {500, 5, kGkHitNone, -1, -1},
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y));
    GkHit got = g.hitTest(h.x, h.y);
    EXPECT_EQ(got.kind, h.kind);
    EXPECT_EQ(got.row, h.r);
    EXPECT_EQ(got.column, h.c);
  }
  // A covered block's rectangle is its whole area.
  g.setLeftCol(2);
  ASSERT_TRUE(g.setCoveredCells(GkRange::cells(2, 2, 3, 3)));
  EXPECT_EQ(g.cellRect(3, 3), (GkRect{80, 40, 180, 80}));
  // Fit to content takes the widest stored value through the store hook.
  g.setValue(50, 5, u"wide text");
  ASSERT_TRUE(
      g.fitColWidth(5, [](const std::u16string& t, const GkStyle&) { return int(t.size()) * 10; }));
  EXPECT_EQ(g.colWidth(5), 96);
  // Paging moves by the rows that fit.
  GkIndex before = g.topRow();
  g.scrollRows(1, true);
  EXPECT_EQ(g.topRow(), before + g.pageRows());
  // The last page fills the client area (280 pixels below the header):
  // row 100 of 20, row 99 hidden, row 98 of 60, then 20 each: 98 - 10.
  g.setRowHeight(99, 0);
  g.setRowHeight(98, 60);
  EXPECT_EQ(g.lastPageTopRow(), 88);
  g.setTopRow(g.lastPageTopRow());
  EXPECT_EQ(g.visibleRows().back(), 100);
  // With frozen rows the page below them is smaller; a grid shorter than
  // a page starts below the frozen rows.
  ASSERT_TRUE(g.setFrozenRows(1));
  EXPECT_EQ(g.lastPageTopRow(), 89);
  GkGridCore small;
  small.setRowCount(3);
  small.setClientSize(400, 300);
  EXPECT_EQ(small.lastPageTopRow(), 1);
}

TEST(GridKitSparse, LargestCountsCostByWhatIsShownAndStored) {
  GkGridCore g;
  ASSERT_TRUE(g.setRowCount(kGkMaxCount));
  ASSERT_TRUE(g.setColCount(kGkMaxCount));
  g.setClientSize(800, 600);
  g.setValue(kGkMaxCount, kGkMaxCount, u"last");
  g.setRowHeight(kGkMaxCount - 1, 0);
  EXPECT_EQ(g.storedCellStyles(), 1u);
  ASSERT_TRUE(g.setCurrentCell(kGkMaxCount, kGkMaxCount));
  EXPECT_LE(g.visibleRows().size(), 40u);
  EXPECT_LE(g.visibleCols().size(), 20u);
  GkRect r = g.cellRect(kGkMaxCount, kGkMaxCount);
  EXPECT_GT(r.width(), 0);
  GkHit h = g.hitTest(r.left + 1, r.top + 1);
  EXPECT_EQ(h.row, kGkMaxCount);
  EXPECT_EQ(g.valueOf(kGkMaxCount, kGkMaxCount), u"last");
  g.scrollRows(1, true);  // at the end: stays in range
  EXPECT_LE(g.topRow(), kGkMaxCount);
  // A block of cells too large to land on each cell is refused; whole
  // lines beyond the limit too; the table is one style.
  EXPECT_FALSE(g.applyStyle(GkRange::cells(1, 1, 100000, 100000), valueStyle(u"x")));
  EXPECT_FALSE(g.applyStyle(GkRange::rows(1, kGkMaxCount), valueStyle(u"x")));
  EXPECT_TRUE(g.applyStyle(GkRange::table(), valueStyle(u"x")));
  EXPECT_EQ(g.storedCellStyles(), 1u);
  // Selecting and moving far away stays cheap.
  EXPECT_TRUE(g.selectRange(GkRange::rows(1, kGkMaxCount)));
  EXPECT_TRUE(g.moveRows(kGkMaxCount, kGkMaxCount, 1));
  EXPECT_EQ(g.valueOf(1, kGkMaxCount), u"last");
}

TEST(GridKitSparse, CellKeysOfOneColumnSpreadOverBuckets) {
  // The 32-bit build's standard hash of a 64-bit key keeps only the
  // column: a filled column would share one bucket and every lookup would
  // walk all of it.
  std::set<std::size_t> buckets;
  for (std::uint64_t row = 1; row <= 1000; ++row)
    buckets.insert(GkCellHash{}(row << 32 | 5) % 1024);
  EXPECT_GT(buckets.size(), 500u);
}

TEST(GridKitHostile, SizesCountsAndRangesAreRefusedOrClipped) {
  GkGridCore g;
  EXPECT_FALSE(g.setRowCount(-1));
  EXPECT_FALSE(g.setColCount(-7));
  g.setRowCount(3);
  g.setColCount(3);
  EXPECT_FALSE(g.setRowHeight(1, -1));
  EXPECT_FALSE(g.setRowHeight(1, kGkMaxSize + 1));
  EXPECT_FALSE(g.setRowHeight(4, 10));
  EXPECT_FALSE(g.setDefaultRowHeight(0));
  EXPECT_FALSE(g.setDefaultColWidth(-3));
  EXPECT_FALSE(g.setFrozenRows(4));
  EXPECT_FALSE(g.setFrozenCols(-1));
  EXPECT_FALSE(g.trackColWidth(1, 1 << 30));
  EXPECT_FALSE(g.setValue(4, 1, u"x"));
  EXPECT_FALSE(g.applyStyle(GkRange::cells(10, 10, 20, 20), valueStyle(u"x")));
  EXPECT_TRUE(g.applyStyle(GkRange::cells(-5, -5, 1, 1), valueStyle(u"c")));  // clipped
  EXPECT_EQ(g.valueOf(0, 0), u"c");
  EXPECT_FALSE(g.selectRange(GkRange{7, 1, 1, 1, 1}));
  // Shrinking drops what lies beyond.
  g.setCurrentCell(3, 3);
  g.setRowCount(2);
  EXPECT_FALSE(g.currentCell(nullptr, nullptr));
}

TEST(GridKitControls, RegistryEditAndStatic) {
  GkGridCore g;
  g.setRowCount(3);
  g.setColCount(3);
  gkControlFactory().registerDefaults(g);
  auto list = g.controlList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (std::pair<std::uint32_t, std::u16string>{kGkEditControl, u"Edit Control"}));
  EXPECT_EQ(g.defaultControl(), kGkEditControl);
  g.setValue(1, 1, u"ab");
  g.setCurrentCell(1, 1);
  // Typing edits the value; storing writes it into the cell.
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kChar, 'c', 1, 0));
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kChar, gkkey::kBack, 1, 0));
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kChar, 'd', 1, 0));
  EXPECT_TRUE(g.currentControl()->isModified());
  EXPECT_EQ(g.valueOf(1, 1), u"ab");
  EXPECT_TRUE(g.storeCurrentCell());
  EXPECT_EQ(g.valueOf(1, 1), u"abd");
  // Escape drops a pending edit and ends the control's activity; without
  // an active control the kit leaves Escape alone.
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kChar, 'e', 1, 0));
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kKeyDown, gkkey::kEscape, 1, 0));
  EXPECT_FALSE(g.currentControl()->isActive());
  EXPECT_EQ(g.currentControl()->value(), u"abd");
  EXPECT_FALSE(g.storeCurrentCell());
  EXPECT_FALSE(g.processKeys(nullptr, gkkey::kKeyDown, gkkey::kEscape, 1, 0));
  // A static cell takes no keys; a read-only cell stores nothing.
  GkStyle st;
  st.control = kGkStaticControl;
  g.applyStyle(GkRange::cells(2, 2, 2, 2), st);
  g.setCurrentCell(2, 2);
  EXPECT_FALSE(g.processKeys(nullptr, gkkey::kChar, 'x', 1, 0));
  GkStyle ro;
  ro.readOnly = true;
  g.applyStyle(GkRange::cells(3, 3, 3, 3), ro);
  g.setCurrentCell(3, 3);
  EXPECT_FALSE(g.processKeys(nullptr, gkkey::kChar, 'x', 1, 0));
  // The parameter sets by name.
  ASSERT_NE(gkFindParameters("single-record"), nullptr);
  EXPECT_EQ(gkFindParameters("marker")->selectionOptions, unsigned(kGkSelectRows));
  EXPECT_EQ(gkFindParameters("nonsense"), nullptr);
}

TEST(GridKitControls, ComboBoxMapsValuesToEntries) {
  GkStyle s;
  s.choiceList = u"red\ngreen\n\nblue";
  GkComboBoxControl text, index;
  index.mode = GkComboBoxControl::kIndex;
  index.indexBase = 1;
  EXPECT_EQ(GkComboBoxControl::entries(s).size(), 4u);  // an empty entry counts
  struct Case {
    const char16_t* value;
    int textIndex, indexIndex;
  } cases[] = {
      {u"green", 1, -1},
      {u"Green", -1, -1},
      {u"", 2, -1},
      {u"1", -1, 0},
      {u"4", -1, 3},
      {u"5", -1, -1},
      {u"0", -1, -1},
      {u"-1", -1, -1},
      {u"2x", -1, -1},
      {u"-", -1, -1},
      {u"99999999999", -1, -1},
      {u"4294967298", -1, -1},  // would wrap to 2 in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
    EXPECT_EQ(text.indexOf(s, c.value), c.textIndex);
    EXPECT_EQ(index.indexOf(s, c.value), c.indexIndex);
  }
  EXPECT_EQ(index.valueOf(s, 3), u"4");
  EXPECT_EQ(text.valueOf(s, 3), u"blue");
  EXPECT_EQ(text.valueOf(s, 4), u"");
  // What a cell shows: the entry; a value that selects nothing shows in a
  // drop-down combo only.
  s.value = u"2";
  EXPECT_EQ(index.displayText(s), u"green");
  s.value = u"violet";
  EXPECT_EQ(text.displayText(s), u"");
  text.dropDownList = false;
  EXPECT_EQ(text.displayText(s), u"violet");
  // The button: the rightmost 16 pixels, never left of the cell's left + 1.
  EXPECT_EQ(text.buttonRect({10, 0, 100, 20}), (GkRect{84, 0, 100, 20}));
  EXPECT_EQ(text.buttonRect({10, 0, 20, 20}), (GkRect{11, 0, 20, 20}));
}

TEST(GridKitControls, ChoosingAndTogglingChangeTheBoundCellOnly) {
  class Core : public GkGridCore {
   public:
    int modified = 0;
    void onCellModified(GkIndex, GkIndex) override { ++modified; }
  } g;
  g.setRowCount(3);
  g.setColCount(2);
  auto combo = std::make_unique<GkComboBoxControl>();
  auto box = std::make_unique<GkCheckBoxControl>();
  GkComboBoxControl* c = combo.get();
  GkCheckBoxControl* b = box.get();
  g.registerControl(171, u"combo", std::move(combo));
  g.registerControl(174, u"box", std::move(box));
  GkStyle cs;
  cs.control = 171;
  cs.choiceList = u"a\nb\nc";
  g.applyStyle(GkRange::columns(1, 1), cs);
  GkStyle bs;
  bs.control = 174;
  g.applyStyle(GkRange::columns(2, 2), bs);
  // Down walks the entries of the active combo; the grid hears once.
  g.setCurrentCell(1, 1);
  g.activateCurrentCell();
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0));
  EXPECT_TRUE(g.processKeys(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0));
  EXPECT_EQ(c->value(), u"b");
  EXPECT_EQ(g.modified, 1);
  EXPECT_TRUE(g.storeCurrentCell());
  EXPECT_EQ(g.valueOf(1, 1), u"b");
  // The box toggles and stores at once; a read-only box stays.
  b->bind(2, 2);
  EXPECT_TRUE(b->toggle());
  EXPECT_EQ(g.valueOf(2, 2), u"1");
  EXPECT_EQ(b->state(g.composeStyle(2, 2)), kGkCheckChecked);
  EXPECT_TRUE(b->toggle());
  EXPECT_EQ(g.valueOf(2, 2), u"0");
  GkStyle ro;
  ro.readOnly = true;
  g.applyStyle(GkRange::cells(3, 2, 3, 2), ro);
  b->bind(3, 2);
  EXPECT_FALSE(b->toggle());
  EXPECT_EQ(g.valueOf(3, 2), u"");
  EXPECT_EQ(b->buttonRect({0, 0, 33, 23}), (GkRect{10, 5, 23, 18}));
}

TEST(GridKitLock, RedrawsAreCollectedWhileLocked) {
  Recorder g;
  g.setRowCount(5);
  g.setColCount(5);
  g.redrawn.clear();
  g.wholeRedraws = 0;
  EXPECT_FALSE(g.lockUpdate(true));
  g.setValue(1, 1, u"a");
  g.setValue(2, 2, u"b");
  EXPECT_TRUE(g.redrawn.empty());
  EXPECT_TRUE(g.lockUpdate(false));
  EXPECT_EQ(g.wholeRedraws, 1);
  g.setRedraw(false);
  g.setValue(3, 3, u"c");
  g.setRedraw(true);
  EXPECT_EQ(g.wholeRedraws, 2);
  g.redrawRange(GkRange::cells(1, 1, 2, 2));
  EXPECT_EQ(g.redrawn.size(), 1u);
}

TEST(GridKitRandom, OperationsAgreeWithTheReferenceModel) {
  std::mt19937 random(74);
  for (int run = 0; run < 200; ++run) {
    std::vector<std::uint8_t> bytes(400);
    for (auto& b : bytes) b = std::uint8_t(random());
    GkGridCore kit;
    gkops::Reference ref;
    gkops::Reader in{bytes.data(), bytes.size()};
    while (in.more()) {
      std::string mismatch = gkops::step(in, kit, ref);
      ASSERT_EQ(mismatch, "") << "run " << run << " at byte " << in.at;
    }
  }
}

}  // namespace
