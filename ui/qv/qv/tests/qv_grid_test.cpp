// The grid window's decisions over the kit model, with a recording widget:
// the reason per user action, deferral and flush, style adjustments, the
// Enter/Tab walk and its searches in normal and transposed grids, leaving
// the grid, the server's moves, the footer, key routing and type-ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "qv_grid.h"
#include "qv_gridcontrols.h"

namespace {

// Answers the grid's questions from plain fields a test may change at any time, and keeps what the
// grid sends. Reports go to events, while marks and commits share calls, so their order among
// themselves can be checked but not their order against the reports.
class RecordingWidget : public QvGridWidget {
 public:
  std::vector<GridEventRecord> events;
  std::vector<std::string> calls;
  bool on = true, deferring = false, footer = false;
  std::int32_t protocolValue = 0;
  bool eventsOn() const override { return on; }
  int callCallback(const GridEventRecord& e) override {
    events.push_back(e);
    return 1;
  }
  bool defers() const override { return deferring; }
  void markChanged() override { calls.push_back("mark"); }
  void commitChangedFields() override { calls.push_back("commit"); }
  std::int32_t protocol() const override { return protocolValue; }
  bool gridFooter() const override { return footer; }
};

// The grid with the platform recorded: key events to the widget, posted
// clicks, the modifier state.
class TestGrid : public QvGridLogic {
 public:
  using QvGridLogic::QvGridLogic;
  // Pairs of event kind and key, in the order the grid offered them to the widget.
  std::vector<std::pair<int, std::uint32_t>> keys;
  std::vector<std::string> platform;
  // Modifiers come from this field and not from the keyboard. It keeps its value until a test
  // changes it, so a set modifier also applies to the steps that follow.
  unsigned mods = 0;
  int takeKeys = 0;  // the widget's answer to key events
  int lines = 3;
  // Records the key whether or not the widget takes it; a nonzero takeKeys plays a widget that
  // does.
  int sendKeyEvent(int kind, std::uint32_t key) override {
    keys.emplace_back(kind, key);
    return takeKeys;
  }
  unsigned modifierState() const override { return mods; }
  void postMouse(std::uint32_t m, unsigned mk, int, int) override {
    platform.push_back("mouse " + std::to_string(m) + " " + std::to_string(mk));
  }
  void removeQueuedKeys() override { platform.push_back("drain"); }
  void hscroll(int code) override { platform.push_back("hscroll " + std::to_string(code)); }
  int wheelScrollLines() override { return lines; }
};

// The remaining fields keep the record's defaults. Tests compare whole records, so a field the
// grid fills in unexpectedly fails them too.
GridEventRecord ev(std::int32_t reason, std::int32_t row, std::int32_t column) {
  GridEventRecord e;
  e.reason = reason;
  e.row = row;
  e.column = column;
  return e;
}

// A 6 x 5 grid, every cell enabled, with the kit's controls.
void fill(TestGrid& g, GkIndex rows = 6, GkIndex cols = 5) {
  // Rows and columns of data count from 1; index 0 is the header. The counts, the size and the
  // standard style are in place before onInitialUpdate runs.
  g.setRowCount(rows);
  g.setColCount(cols);
  g.setClientSize(600, 400);
  g.standardStyle().enabled = true;
  g.onInitialUpdate();
}

// CHANGE gets an empty style, not the one the cell has, so it can set fields but cannot read
// earlier ones.
void setStyle(TestGrid& g, GkIndex r, GkIndex c, auto&& change) {
  GkStyle s;
  change(s);
  g.applyStyle(GkRange::cells(r, c, r, c), s);
}

// The actions run one after the other on a single grid, so the order of the table matters: Enter
// moves to (2, 3), and the typed character is then expected there. Adding a case in the middle may
// change what a later one starts from.
TEST(QvGridEvents, ReasonPerUserAction) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  struct Case {
    const char* action;
    std::function<void()> act;
    GridEventRecord want;
  };
  // An event for a whole column has row -1, one for a whole row has column -1.
  GridEventRecord width = ev(8, -1, 2);
  width.columnWidth = 90;
  GridEventRecord height = ev(7, 3, -1);
  height.rowHeight = 30;
  GridEventRecord dbl = ev(2, 2, 2);
  dbl.selected = 0;
  // A move names its target in row or column and the moved range in top and bottom, or left and
  // right: rows 1 to 2 moved to 4 give row 4, top 1, bottom 2.
  GridEventRecord rows = ev(9, 4, -1);
  rows.top = 1;
  rows.bottom = 2;
  GridEventRecord cols = ev(10, -1, 1);
  cols.left = 3;
  cols.right = 3;
  GridEventRecord nav = ev(1, 2, 3);
  nav.selected = 0;
  Case cases[] = {
      {"click", [&] { g.onLeftClick(2, 2, 0); }, ev(14, 2, 2)},
      {"column sized", [&] { g.trackColWidth(2, 90); }, width},
      {"row sized", [&] { g.trackRowHeight(3, 30); }, height},
      {"double click", [&] { g.onDoubleClick(2, 2, 0); }, dbl},
      {"rows moved", [&] { g.moveRows(1, 2, 4); }, rows},
      {"columns moved", [&] { g.moveCols(3, 3, 1); }, cols},
      {"enter",
       [&] {
         // Silences the setCurrentCell that places the start, so that the move by Enter is the one
         // event counted.
         g.setReportCurrentCell(false);
         g.setCurrentCell(2, 2);
         g.HandleEnterKey(gkkey::kReturn);
       },
       nav},
      {"typed", [&] { g.processKeys(nullptr, gkkey::kChar, 'x', 1, 0); }, ev(0, 2, 3)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    w.events.clear();
    k.act();
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0], k.want);
  }
  // Sizes to the current size, tracking refusals and an unchanged move
  // send nothing.
  TestGrid g2(&w, 0);
  fill(g2);
  // The sizes are reached once and their events cleared, so the same width below is a change to
  // the current size.
  g2.trackColWidth(2, 90);
  g2.trackRowHeight(3, 30);
  w.events.clear();
  {
    // Hides the outer g, so the calls in this block act on g2.
    TestGrid& g = g2;
    g.trackColWidth(2, 90);
    // Width 0, like height 14 in the next line, is refused: the sizes checked below are still 90
    // and 30.
    g.trackColWidth(2, 0);
    g.trackRowHeight(3, 14);
    g.moveRows(2, 2, 2);
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(g.colWidth(2), 90);
    EXPECT_EQ(g.rowHeight(3), 30);
  }
  // Reporting off, or no widget: nothing.
  w.on = false;
  g.onDoubleClick(1, 1, 0);
  EXPECT_TRUE(w.events.empty());
  TestGrid lone(nullptr, 0);
  fill(lone);
  lone.onDoubleClick(1, 1, 0);
  // Without a widget the send itself answers 0.
  EXPECT_EQ(lone.SendGridEvent(ev(2, 1, 1)), 0);
}

TEST(QvGridEvents, SelectionReportsCarryTheModifierMask) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  // The three bits add up to 0x3800. The selection report, reason 3, carries them in rowHeight;
  // the double click, reason 2, leaves that field at -1 although the same keys are held.
  g.mods = gkkey::kModShift | gkkey::kModCtrl | gkkey::kModAlt;
  g.SendGridEvent(ev(3, -1, -1));
  g.SendGridEvent(ev(2, 1, 1));
  ASSERT_EQ(w.events.size(), 2u);
  EXPECT_EQ(w.events[0].rowHeight, 0x1000 | 0x2000 | 0x800);
  EXPECT_EQ(w.events[1].rowHeight, -1);
}

// While the widget defers, the grid stores a reason per cell or line and marks the widget; the
// values are read when FlushPendingEvents builds the events.
TEST(QvGridDeferral, StoredOnceFlushedInOrderWithCurrentSizes) {
  RecordingWidget w;
  w.deferring = true;
  TestGrid g(&w, 0);
  fill(g);
  // Two resizes of one column give one stored event; the flush sends the
  // width the column has then.
  g.trackColWidth(2, 80);
  g.trackColWidth(2, 95);
  g.trackRowHeight(0, 25);  // a header row
  g.trackColWidth(0, 40);   // the header column
  setStyle(g, 3, 1, [](GkStyle& s) { s.value = u"typed"; });
  // The move by itself neither marks the widget nor is stored. The flush puts an event 14 for this
  // cell in front of its change.
  g.setCurrentCell(3, 1);
  g.onCellModified(3, 1);
  g.onCellModified(3, 1);  // reported once while current
  EXPECT_TRUE(w.events.empty());
  // The four keys are column 2, row 0, column 0 and cell (3, 1); the second resize of column 2
  // falls on the key of the first.
  EXPECT_EQ(g.eventMap.count(), 4u);
  // Marks are not merged as entries are: the four tracked sizes give one each, and the first
  // onCellModified gives the fifth.
  EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "mark"), 5);
  // A size set by the program stores no event of its own, yet the stored one reports it: 120 goes
  // out, not the tracked 95.
  g.setColWidth(2, 120);  // changed again by the program
  g.FlushPendingEvents(1);
  // Four entries give five events, because the one for (3, 1) sends the move and then the value.
  ASSERT_EQ(w.events.size(), 5u);
  // Visiting order: row -1 (columns 0, 2), row 0, row 3 (14 then 0).
  GridEventRecord c0 = ev(8, -1, 0), c2 = ev(8, -1, 2), r0 = ev(7, 0, -1);
  c0.columnWidth = 40;
  c2.columnWidth = 120;
  r0.rowHeight = 25;
  GridEventRecord moved = ev(14, 3, 1), value = ev(0, 3, 1);
  value.text = u"typed";
  // The kind of the expected events is the argument given to FlushPendingEvents above.
  for (GridEventRecord* e : {&c0, &c2, &r0, &moved, &value}) e->kind = 1;
  EXPECT_EQ(w.events, (std::vector<GridEventRecord>{c0, c2, r0, moved, value}));
  EXPECT_EQ(g.eventMap.count(), 0u);
  // The flush's mode is every event's kind byte.
  w.events.clear();
  g.trackColWidth(1, 70);
  g.FlushPendingEvents(0);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].kind, 0);
}

TEST(QvGridDeferral, SynchronizedCellIsSentAtOnceAfterAFlush) {
  RecordingWidget w;
  w.deferring = true;
  TestGrid g(&w, 0);
  fill(g);
  g.trackColWidth(4, 77);
  // The attribute makes this one cell report at once although the widget defers.
  setStyle(g, 2, 2, [](GkStyle& s) { s.userAttributes[qvgridctl::kAttrSynchronized] = u"ON"; });
  g.setCurrentCell(2, 2);
  // Runs in three steps: what was stored goes out first, the changed fields are committed, and the
  // cell's own event follows. The server thus learns of the older resize before the newer change.
  g.ReportCellChange(2, 2);
  // The mark comes from the resize; the synchronized change adds a commit and no second mark.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"mark", "commit"}));
  ASSERT_EQ(w.events.size(), 2u);
  EXPECT_EQ(w.events[0].reason, 8);  // the flush first, with mode 1
  EXPECT_EQ(w.events[0].kind, 1);
  EXPECT_EQ(w.events[1], ev(0, 2, 2));
  EXPECT_TRUE(g.isReported(2, 2));
  // Only edit-type controls report a change; the mark is set anyway.
  w.events.clear();
  setStyle(g, 4, 4, [](GkStyle& s) { s.control = qvgridctl::kStatic; });
  // The reported mark and the sending are separate: a static cell sends nothing but is marked, so
  // isReported does not prove that an event went out.
  g.ReportCellChange(4, 4);
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(g.isReported(4, 4));
}

// Events are looked up by row and column together. Two places sharing a key would lose one of
// their events, so the pairs here are picked to collide in a packed 16-bit key.
TEST(QvGridDeferral, TheKeyTellsEveryCellAndLineApart) {
  QvCGridEventMap m;
  // Cells that a (row << 16) + column key would mix up.
  m.set(1, -1, 7);
  m.set(0, 65535, 8);
  m.set(70000, 3, 0);
  m.set(4, 3, 12);
  m.set(3, 65536 * 4 + 3, 11);
  EXPECT_EQ(m.count(), 5u);
  std::int32_t reason = -1;
  ASSERT_TRUE(m.lookup(1, -1, &reason));
  EXPECT_EQ(reason, 7);
  ASSERT_TRUE(m.lookup(0, 65535, &reason));
  EXPECT_EQ(reason, 8);
  m.set(4, 3, 0);  // a later event replaces
  m.lookup(4, 3, &reason);
  EXPECT_EQ(reason, 0);
  m.remove(70000, 3);
  // The reason pointer may be null when the question is just whether an entry exists.
  EXPECT_FALSE(m.lookup(70000, 3, nullptr));
  RecordingWidget w;
  TestGrid g(&w, 0);
  // Enough rows to go past 65535, where 16 bits no longer hold a row number.
  fill(g, 100000, 5);
  g.markReported(70000, 3);
  EXPECT_FALSE(g.isReported(4, 3));
  g.markReported(2, 3);
  // Packed, (1, 65539) would be 65536 + 65539 = 131075, which is also (2 << 16) + 3, the cell
  // marked above.
  EXPECT_FALSE(g.isReported(1, 65536 + 3));
}

// A click, a move by the program and a move by Tab are all silent in grids of type 1 and 4.
TEST(QvGridCurrentCell, WholeRecordGridsNeverReportAMove) {
  for (std::uint32_t type : {1u, 4u}) {
    RecordingWidget w;
    TestGrid g(&w, type);
    fill(g);
    g.onLeftClick(2, 2, 0);
    g.setCurrentCell(3, 3);
    g.HandleEnterKey(gkkey::kTab);
    EXPECT_TRUE(w.events.empty()) << type;
  }
  // Header cells and a cleared reportCurrentCell neither; it comes back.
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  g.setCurrentCell(0, 2);
  // Holds for one move: the next setCurrentCell is silent, and the getter then reads true again.
  g.setReportCurrentCell(false);
  g.setCurrentCell(2, 2);
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(g.getReportCurrentCell());
}

// Each case has a cell of its own, so the styles do not mix. An expected nullopt means that the
// adjustment leaves the colour unset, and an alignment of -1 that none is given.
TEST(QvGridStyles, AdjustmentsBeforeDrawing) {
  TestGrid g(nullptr, 0);
  fill(g);
  using namespace qvgridctl;
  struct Case {
    const char* what;
    std::function<void(GkStyle&)> style;
    GkIndex r, c;
    std::optional<GkColor> text, interior;
    bool enabled;
    int align;
  } cases[] = {
      {"check box", [](GkStyle& s) { s.control = kCheckBox; }, 1, 1, std::nullopt, GkColor::sys(15),
       true, kGkAlignCentre},
      {"filter bitmap", [](GkStyle& s) { s.control = kFilterBitmap; }, 1, 2, std::nullopt,
       std::nullopt, true, kGkAlignCentre},
      {"static", [](GkStyle& s) { s.control = kStatic; }, 1, 3, GkColor::sys(8), GkColor::sys(15),
       false, -1},
      {"display only", [](GkStyle& s) { s.userAttributes[kAttrDisplayOnly] = u"1"; }, 2, 1,
       GkColor::sys(8), GkColor::sys(15), true, -1},
      {"read-only list",
       [](GkStyle& s) {
         // A read-only list is drawn disabled, while the read-only date below keeps its enabled
         // state and changes colours alone.
         s.readOnly = true;
         s.control = kDropDownList;
       },
       2, 2, GkColor::sys(8), GkColor::sys(15), false, -1},
      {"read-only date",
       [](GkStyle& s) {
         s.readOnly = true;
         s.control = kDate;
       },
       2, 3, GkColor::sys(8), GkColor::sys(15), true, -1},
      {"disabled", [](GkStyle& s) { s.enabled = false; }, 3, 1, GkColor::sys(17), GkColor::sys(15),
       false, -1},
      {"read-only header", [](GkStyle& s) { s.readOnly = true; }, 0, 1, std::nullopt, std::nullopt,
       true, -1},
      {"plain", [](GkStyle&) {}, 4, 4, std::nullopt, std::nullopt, true, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    setStyle(g, k.r, k.c, k.style);
    GkStyle s = g.styleForDrawing(k.r, k.c);
    EXPECT_EQ(s.textColor, k.text);
    EXPECT_EQ(s.interior, k.interior);
    // An unset flag counts as enabled, so the plain cell passes without the adjustment writing to
    // it.
    EXPECT_EQ(s.enabled.value_or(true), k.enabled);
    EXPECT_EQ(s.hAlign.value_or(-1), k.align);
  }
}

// A grid of 4 rows x 4 columns with cells that cannot take the current
// cell: (1,2) disabled, (1,3) read-only, column 4 zero width in row moves,
// row 3 zero height, (2,1)-(2,2) covered.
void obstacles(TestGrid& g) {
  // What stays open in the 4 x 4 grid is (1, 1), (2, 1), (2, 3), (4, 1), (4, 2) and (4, 3); the
  // block (2, 1) to (2, 2) counts as its top left cell. The expected cells in the navigation tests
  // all come from this list.
  fill(g, 4, 4);
  setStyle(g, 1, 2, [](GkStyle& s) { s.enabled = false; });
  setStyle(g, 1, 3, [](GkStyle& s) { s.readOnly = true; });
  g.setColWidth(4, 0);
  g.setRowHeight(3, 0);
  g.setCoveredCells(GkRange::cells(2, 1, 2, 2));
}

TEST(QvGridNavigation, StepWrapAndFindOverObstacles) {
  struct Case {
    const char* what;
    int op;  // 0 StepCell (0..3), 1 WrapCell (1..4), 2 FindNextCell (1..4)
    // StepCell counts up, left, down, right as 0 to 3, the other two count the same directions as
    // 1 to 4. Right is therefore 3 in the first cases and 4 in the later ones.
    int direction;
    GkIndex r, c;
    bool found;
    GkIndex wr, wc;
  } cases[] = {
      {"right skips disabled, read-only, zero width", 0, 3, 1, 1, false, 0, 0},
      {"right from the covered block", 0, 3, 2, 1, true, 2, 3},
      {"down skips the zero-height row", 0, 2, 2, 3, true, 4, 3},
      {"left into the covered block's top-left", 0, 1, 2, 3, true, 2, 1},
      {"up at the first row", 0, 0, 1, 1, false, 0, 0},
      {"left at the first column", 0, 1, 4, 1, false, 0, 0},
      {"wrap right goes to the next row", 1, 4, 1, 3, true, 2, 1},
      {"wrap left goes to the end of an earlier row", 1, 2, 4, 1, true, 2, 3},
      {"wrap down goes to the top of a later column", 1, 3, 4, 1, true, 4, 2},
      {"wrap up goes to an earlier column", 1, 1, 1, 3, true, 4, 2},
      {"find tests the given cell first", 2, 4, 2, 3, true, 2, 3},
      {"find from a covered non-top-left cell", 2, 4, 2, 2, true, 2, 3},
      {"find down passes hidden", 2, 3, 3, 1, true, 4, 1},
      {"find right never finds zero width", 2, 4, 4, 4, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new grid for each case, so no search depends on what an earlier one did.
    TestGrid g(nullptr, 0);
    obstacles(g);
    // The searches take the start in these two variables and leave the cell they found in them.
    GkIndex r = k.r, c = k.c;
    // The direction comes last in StepCell and first in the other two. To trace one: wrapping left
    // from (4, 1) passes the hidden row 3 and the zero-width (2, 4) and ends on (2, 3).
    bool found = k.op == 0   ? g.StepCell(r, c, k.direction)
                 : k.op == 1 ? g.WrapCell(k.direction, r, c)
                             : g.findNextCell(k.direction, r, c);
    EXPECT_EQ(found, k.found);
    // The cell is compared just when one was found; after a failed search the variables are not
    // looked at.
    if (found && k.found) {
      EXPECT_EQ(r, k.wr);
      EXPECT_EQ(c, k.wc);
    }
  }
}

// Both keys make the same walk, which starts at (1, 1) and visits the five other open cells. The
// sixth key finds no further cell and leaves the grid.
TEST(QvGridNavigation, EnterAndTabWalkInReadingOrder) {
  for (std::uint32_t type : {0u, 3u}) {
    SCOPED_TRACE(type);
    RecordingWidget w;
    TestGrid g(&w, type);
    obstacles(g);
    g.setCurrentCell(1, 1);
    // Drops the event for placing the start, so the count after the loop covers the keys alone.
    w.events.clear();
    std::vector<std::pair<GkIndex, GkIndex>> walk;
    for (int i = 0; i < 6; ++i) {
      // Enter on even steps and Tab on odd ones, so the sixth and last key is a Tab, the one
      // expected at the widget.
      ASSERT_TRUE(g.HandleEnterKey(i % 2 ? gkkey::kTab : gkkey::kReturn));
      GkIndex r = 0, c = 0;
      if (!g.currentCell(&r, &c)) break;
      walk.emplace_back(r, c);
    }
    // Rows in a normal grid, columns in a transposed one; the last cell
    // leaves the grid (Tab to the widget; without a type-ahead buffer the
    // current cell stays).
    std::vector<std::pair<GkIndex, GkIndex>> want =
        type == 0 ? std::vector<std::pair<GkIndex, GkIndex>>{{2, 1}, {2, 3}, {4, 1},
                                                             {4, 2}, {4, 3}, {4, 3}}
                  : std::vector<std::pair<GkIndex, GkIndex>>{{2, 1}, {4, 1}, {4, 2},
                                                             {2, 3}, {4, 3}, {4, 3}};
    // The last cell stands twice in both lists, as the sixth key does not move. Transposed, (2, 1)
    // is followed by (4, 1) below it, since row 3 is hidden, and not by (2, 3) beside it.
    EXPECT_EQ(walk, want);
    ASSERT_FALSE(g.keys.empty());
    // The key that found no further cell is passed to the widget as kind 5.
    EXPECT_EQ(g.keys.back(), (std::pair<int, std::uint32_t>{5, gkkey::kTab}));
    // Each keyboard move came as reason 1 and drained the queued keys.
    EXPECT_EQ(w.events.size(), 5u);
    for (const GridEventRecord& e : w.events) EXPECT_EQ(e.reason, 1);
    EXPECT_EQ(std::count(g.platform.begin(), g.platform.end(), "drain"), 5);
  }
  // Shift walks backwards.
  RecordingWidget w;
  TestGrid g(&w, 0);
  obstacles(g);
  g.setCurrentCell(4, 1);
  // Backwards from (4, 1), row 3 has no height and (2, 4) no width, so the walk ends on (2, 3).
  g.mods = gkkey::kModShift;
  g.HandleEnterKey(gkkey::kTab);
  GkIndex r = 0, c = 0;
  g.currentCell(&r, &c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(2, 3));
}

TEST(QvGridNavigation, LeavingTheGridFlushesAndTabsOn) {
  RecordingWidget w;
  w.deferring = true;
  TestGrid g(&w, 0);
  TsTypeAheadBuffer buffer;
  // With a buffer attached, leaving the grid starts type-ahead and gives up the current cell; the
  // walk test above has none and keeps its cell.
  g.setTypeAhead(&buffer);
  fill(g, 2, 2);
  // Gives the flush something to send, as the widget is deferring.
  g.trackColWidth(1, 50);
  g.setCurrentCell(2, 2);
  ASSERT_TRUE(g.HandleEnterKey(gkkey::kTab));
  EXPECT_TRUE(buffer.active);  // type-ahead started
  // The cell that was left is remembered as the start for the server's later move.
  EXPECT_EQ(g.typeAheadRow, 2);
  EXPECT_EQ(g.typeAheadColumn, 2);
  // Both pointers may be null when the question is whether there is a current cell at all.
  EXPECT_FALSE(g.currentCell(nullptr, nullptr));
  ASSERT_EQ(w.events.size(), 1u);  // the flush with mode 1
  EXPECT_EQ(w.events[0].reason, 8);
  EXPECT_EQ(w.events[0].kind, 1);
  EXPECT_EQ(g.keys.back(), (std::pair<int, std::uint32_t>{5, gkkey::kTab}));
  // Enter in the last cell of a whole-record grid keeps the current cell.
  RecordingWidget w2;
  // In a grid of type 1, Enter in the last cell neither moves nor goes on to the widget.
  TestGrid rec(&w2, 1);
  fill(rec, 2, 2);
  rec.setCurrentCell(2, 2);
  ASSERT_TRUE(rec.HandleEnterKey(gkkey::kReturn));
  GkIndex r = 0, c = 0;
  ASSERT_TRUE(rec.currentCell(&r, &c));
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(2, 2));
  EXPECT_TRUE(rec.keys.empty());
}

// With protocol 1 the grid works out where the key would lead and reports that cell, but does not
// go there itself: from (1, 2), Enter reports (1, 3) and Shift+Enter (1, 1).
TEST(QvGridNavigation, ProtocolGivesTheServerTheMove) {
  struct Case {
    unsigned mods;
    std::int32_t code;
    GkIndex r, c;
  } cases[] = {{0, 9, 1, 3}, {gkkey::kModShift, 524, 1, 1}};
  for (const Case& k : cases) {
    RecordingWidget w;
    w.protocolValue = 1;
    TestGrid g(&w, 0);
    fill(g, 3, 3);
    g.setCurrentCell(1, 2);
    w.events.clear();
    g.mods = k.mods;
    ASSERT_TRUE(g.HandleEnterKey(gkkey::kReturn));
    GridEventRecord want = ev(1, k.r, k.c);
    // The code for the key travels in columnWidth, a field that otherwise carries a size.
    want.columnWidth = k.code;
    want.selected = 0;
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0], want);
    GkIndex r = 0, c = 0;
    // The current cell is still the start, although the event named its neighbour.
    ASSERT_TRUE(g.currentCell(&r, &c));  // no type-ahead buffer: it stays
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, 2));
  }
}

// One grid goes through all the steps, and mods, the selection options and the current cell carry
// over from step to step. With the footer on, row 5 of the five is the footer and row 4 the last
// row of data.
TEST(QvGridKeys, RoutingOfKeyDownsAndCharacters) {
  RecordingWidget w;
  w.footer = true;
  TestGrid g(&w, 0);
  fill(g, 5, 3);
  g.setCurrentCell(3, 2);
  // Escape never reaches the kit; Down at the last data row is offered to
  // the widget, and without it never lands on the footer.
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kEscape, 1, 0));
  g.setCurrentCell(4, 2);
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0));
  EXPECT_EQ(g.keys.back(), (std::pair<int, std::uint32_t>{5, gkkey::kDown}));
  GkIndex r = 0, c = 0;
  g.currentCell(&r, &c);
  EXPECT_EQ(r, 4);
  // From row 3, with row 4 disabled, Down would land on the footer.
  setStyle(g, 4, 2, [](GkStyle& s) { s.enabled = false; });
  g.setCurrentCell(3, 2);
  // The kit's search would skip the disabled row 4 and stop at row 5, the footer, so the move is
  // refused and the cell stays in row 3.
  g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0);
  g.currentCell(&r, &c);
  EXPECT_EQ(r, 3);
  // Inside the grid the kit moves.
  g.setCurrentCell(2, 2);
  EXPECT_TRUE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0));
  g.currentCell(&r, &c);
  EXPECT_EQ(r, 3);
  // Shift+Up outside multi-range mode does nothing.
  g.setSelectionOptions(kGkSelectRows);
  g.mods = gkkey::kModShift;
  g.setCurrentCell(1, 2);
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kUp, 1, 0));
  g.setSelectionOptions(kGkSelectMulti);
  // In multi-range mode the same key starts a selection along the edge; the flag stays up until
  // the key is released.
  g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kUp, 1, 0);
  EXPECT_TRUE(g.edgeSelect);
  g.OnKeyUp(gkkey::kUp);
  EXPECT_FALSE(g.edgeSelect);
  g.mods = 0;
  // Space clicks the current cell by posted button messages; with Shift
  // the row header (flags 4), with Ctrl the column header (flags 8).
  g.platform.clear();
  g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kSpace, 1, 0);
  g.mods = gkkey::kModCtrl;
  g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kSpace, 1, 0);
  // 513 and 514 are WM_LBUTTONDOWN and WM_LBUTTONUP. The first click carries MK_LBUTTON, 1; with
  // Ctrl the press has 1 + 8 = 9, and the release keeps the 8 alone.
  EXPECT_EQ(g.platform,
            (std::vector<std::string>{"mouse 513 1", "mouse 514 0", "mouse 513 9", "mouse 514 8"}));
  // Ctrl+Tab goes to the widget as Tab.
  g.keys.clear();
  // Ctrl is still held from the step before, which makes this key Ctrl+Tab.
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kTab, 1, 0));
  EXPECT_EQ(g.keys, (std::vector<std::pair<int, std::uint32_t>>{{5, gkkey::kTab}}));
  // Ctrl+V, Ctrl+X and Ctrl+Z go to the widget, never to the kit's edit.
  g.setCurrentCell(2, 2);
  std::u16string before = g.valueOf(2, 2);
  // Ctrl with a letter arrives as the letter's place in the alphabet: V is 22, X is 24 and Z is
  // 26.
  for (std::uint32_t ch : {22u, 24u, 26u})
    EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kChar, ch, 1, 0));
  EXPECT_FALSE(g.currentControl()->isModified());
  EXPECT_TRUE(g.isReported(2, 2));  // Ctrl+X reported the change first
  // A character the widget takes never reaches the kit; Ctrl+N then
  // starts type-ahead.
  TsTypeAheadBuffer buffer;
  g.setTypeAhead(&buffer);
  g.takeKeys = 1;
  // Ctrl+N, character 14. The false result says that the kit did not see it, while the active
  // buffer shows that the grid acted after the widget had taken the key.
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kChar, 14, 1, 0));
  EXPECT_TRUE(buffer.active);
  // While type-ahead is active nothing is processed.
  g.takeKeys = 0;
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kDown, 1, 0));
}

// Transposed records run along the columns, so Left at the first column means the previous record
// and Right at the last the next one. The widget is told Up and Down, as it would be by a normal
// grid.
TEST(QvGridKeys, TransposedEdgesGoToTheWidgetAsUpAndDown) {
  RecordingWidget w;
  TestGrid g(&w, 3);
  fill(g, 3, 3);
  g.takeKeys = 1;
  g.setCurrentCell(2, 1);
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kLeft, 1, 0));
  g.setCurrentCell(2, 3);
  EXPECT_FALSE(g.ProcessGridKey(nullptr, gkkey::kKeyDown, gkkey::kRight, 1, 0));
  EXPECT_EQ(g.keys,
            (std::vector<std::pair<int, std::uint32_t>>{{5, gkkey::kUp}, {5, gkkey::kDown}}));
}

// Keys typed while the server works are held in the buffer and replayed once it has placed the
// current cell. The replay stops after a Tab or Enter, since that key may hand control to the
// server again.
TEST(QvGridTypeAhead, ReplayEndsAfterTabOrEnterKeyDown) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g, 3, 3);
  TsTypeAheadBuffer buffer;
  g.setTypeAhead(&buffer);
  g.setCurrentCell(1, 1);
  // Remembers (1, 1) as the start and makes the filter keep messages from here on.
  g.StartTypeAhead();
  // Keys typed while the server answers: the filter keeps them.
  auto key = [](std::uint32_t m, std::uint32_t k) {
    TsQueuedMessage q;
    q.message = m;
    q.wParam = k;
    return q;
  };
  for (TsQueuedMessage m :
       {key(gkkey::kChar, 'a'), key(gkkey::kKeyDown, gkkey::kTab), key(gkkey::kChar, 'b')})
    EXPECT_TRUE(g.FilterMessage(m));
  // The server's move: the start is the remembered cell.
  g.MoveByKey(qvgridkey::kTab);
  GkIndex r = 0, c = 0;
  ASSERT_TRUE(g.currentCell(&r, &c));
  // 'a' went into the moved-to cell (stored when the replayed Tab moved
  // on), 'b' stays queued.
  EXPECT_EQ(g.valueOf(1, 2), u"a");
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, 3));
  ASSERT_EQ(buffer.messages.size(), 1u);
  EXPECT_EQ(buffer.messages[0].wParam, std::uintptr_t('b'));
  EXPECT_FALSE(buffer.active);
  // GoToRow, GoToColumn and MoveToNextCell place the first or last cell.
  g.GoToRow(2);
  g.currentCell(&r, &c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(2, 1));
  g.GoToColumn(3);
  g.currentCell(&r, &c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, 3));
  // With the last cell disabled, MoveToNextCell has to settle for (3, 2), the cell before it.
  setStyle(g, 3, 3, [](GkStyle& s) { s.enabled = false; });
  g.MoveToNextCell();
  g.currentCell(&r, &c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(3, 2));
}

// The size of the turn does not count, just its sign: 240 gives one key, and so does -1. A line
// setting of -1, the system's page scrolling, turns the arrows into page keys.
TEST(QvGridWheel, OneStepPerMessage) {
  struct Case {
    int lines, delta;
    unsigned mk;
    std::vector<std::pair<int, std::uint32_t>> keys;
    std::vector<std::string> platform;
  } cases[] = {
      {-1, 120, 0, {{5, gkkey::kPrior}}, {}},      {-1, -360, 0, {{5, gkkey::kNext}}, {}},
      {3, 240, 0, {{5, gkkey::kUp}}, {}},          {3, -1, 0, {{5, gkkey::kDown}}, {}},
      {3, 120, 4, {}, {"hscroll 2", "hscroll 8"}}, {-1, -120, 4, {}, {"hscroll 3", "hscroll 8"}},
  };
  for (const Case& k : cases) {
    TestGrid g(nullptr, 0);
    fill(g, 100, 3);
    g.lines = k.lines;
    GkIndex top = g.topRow();
    g.OnWheel(k.delta, k.mk);
    // Vertical turns go to the widget as keys. With 4, MK_SHIFT, the turn goes sideways instead:
    // SB_PAGELEFT (2) or SB_PAGERIGHT (3), closed by SB_ENDSCROLL (8), whatever the line setting.
    EXPECT_EQ(g.keys, k.keys);
    EXPECT_EQ(g.platform, k.platform);
    EXPECT_EQ(g.topRow(), top);  // never scrolls by itself
  }
}

TEST(QvGridPopup, OnlyOnSelectedRows) {
  TestGrid g(nullptr, 0);
  fill(g, 10, 3);
  g.selectRange(GkRange::rows(3, 4));
  // The row is tested against this range as well as the selection, so both are set alike.
  g.pendingSelection = GkRange::rows(3, 4);
  GkIndex row = 0;
  EXPECT_TRUE(g.PopupMenuRow(false, GkHit{kGkHitCell, 4, 2, false}, &row));
  EXPECT_EQ(row, 4);
  EXPECT_FALSE(g.PopupMenuRow(false, GkHit{kGkHitCell, 5, 2, false}, &row));
  EXPECT_FALSE(g.PopupMenuRow(false, GkHit{kGkHitColumnEdge, 0, 2, false}, &row));
  // With true as first argument the hit plays no part; the row is the first of the pending
  // selection, here 3.
  EXPECT_TRUE(g.PopupMenuRow(true, GkHit{}, &row));
  EXPECT_EQ(row, 3);
  // A right edge turns the whole rows into a block of cells, and the hit on row 4 that was
  // accepted above is now refused.
  g.pendingSelection.right = 2;
  EXPECT_FALSE(g.PopupMenuRow(false, GkHit{kGkHitCell, 4, 2, false}, &row));
}

}  // namespace

namespace {

// Types TEXT into the current cell's control, one character at a time.
void typeInto(TestGrid& g, std::u16string_view text) {
  // Feeds the control directly, past the grid's key routing. The assertion leaves this helper
  // alone, so a caller goes on after a failure.
  GkControl* c = g.currentControl();
  ASSERT_NE(c, nullptr);
  for (char16_t ch : text) c->onKey(gkkey::kChar, ch, 0);
}

TEST(QvGridControls, RegisteredWithTheirNames) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  std::map<std::uint32_t, std::u16string> names;
  for (const auto& [id, name] : g.controlList()) names[id] = name;
  EXPECT_EQ(names[171], u"DropDownList control for QvCgrid object");
  EXPECT_EQ(names[174], u"Checkbox control for grid");
  EXPECT_EQ(names[173], u"A grid edit control with zoom button");
  EXPECT_EQ(names[52512], u"Edit Control");
  EXPECT_EQ(names[185], u"Bitmap (checkbox) for grid (filter indication)");
  EXPECT_EQ(names[187], u"Header control for grid");
  EXPECT_EQ(g.defaultControl(), 52512u);
  EXPECT_NE(dynamic_cast<QvCGridEditWnd*>(g.control(52512)), nullptr) << "the grid's edit";
  auto* bitmap = dynamic_cast<GkCheckBoxControl*>(g.control(185));
  ASSERT_NE(bitmap, nullptr);
  // Checked and unchecked share a picture, so the cell looks alike whatever its value.
  EXPECT_EQ(bitmap->checkedBitmap, 172u);
  EXPECT_EQ(bitmap->uncheckedBitmap, 172u);
}

// Attribute 61211 limits the width, where the wide letters used here count as two; maxLength
// limits the number of characters. Five wide letters fill a limit of 10 and a sixth is dropped;
// after "a", four of them make 1 + 8 = 9 and a fifth would reach 11.
TEST(QvGridControls, EditWidthLimitAndLineBreaks) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  struct Case {
    std::u16string limit;
    std::optional<std::int32_t> maxLength;
    std::u16string typed, kept;
  };
  const std::u16string wide5 = u"\u3042\u3044\u3046\u3048\u304A";
  const Case cases[] = {
      {u"10", {}, u"abcdefghijkl", u"abcdefghij"},
      {u"10", {}, wide5 + u"\u304B", wide5},
      {u"10", {}, u"a" + wide5, u"a\u3042\u3044\u3046\u3048"},
      {u"", {}, u"abcdefghijkl", u"abcdefghijkl"},
      {u"0", 3, u"abcdef", u"abc"},
      {u"10", 4, u"abcdef", u"abcd"},
  };
  for (const Case& c : cases) {
    setStyle(g, 2, 2, [&](GkStyle& s) {
      s.value = u"";
      s.userAttributes[61211] = c.limit;
      // Where both limits are given the tighter one holds: width 10 with length 4 keeps "abcd". A
      // width of "0" sets no limit, so length 3 alone cuts "abcdef" to "abc".
      s.maxLength = c.maxLength;
    });
    g.setCurrentCell(2, 2);
    // The cell is the same in each round, so the control is bound again to pick up the new value
    // and limits.
    g.currentControl()->bind(2, 2);
    typeInto(g, c.typed);
    EXPECT_EQ(g.currentControl()->value(), c.kept) << std::string(c.limit.begin(), c.limit.end());
    // Clears the change, so typed text does not carry over as an edit into the next case.
    g.currentControl()->setModified(false);
  }
  // A selection in the control always takes the typed character.
  EXPECT_TRUE(qvGridEditFits(u"abcdefghij", u"k", 10, -1, true));
  EXPECT_FALSE(qvGridEditFits(u"abcdefghij", u"k", 10, -1, false));

  // A pasted text keeps no line breaks: each CR LF becomes a blank.
  EXPECT_EQ(qvGridEditStoredText(u"a\r\nb\r\n\r\nc\rd\n"), u"a b  c\rd\n");
  g.setCurrentCell(3, 3);
  GkControl* edit = g.currentControl();
  edit->bind(3, 3);
  edit->setValue(u"one\r\ntwo");
  edit->setModified(true);
  ASSERT_TRUE(edit->store());
  EXPECT_EQ(g.valueOf(3, 3), u"one two");
}

// The zoom button reports at once even while the widget defers; a check box is stored then, and a
// second click removes the entry because the value is back where it was. A synchronized check box
// is sent at once, but without the text.
TEST(QvGridControls, ButtonClicksReportReason11) {
  struct Case {
    const char* name;
    std::uint32_t control;
    bool deferring, synchronized, enabled, readOnly;
    int clicks;
    std::vector<std::int32_t> sent;  // reasons sent at once
    bool withText;
    std::size_t stored;  // events left in the map
  };
  const Case cases[] = {
      {"zoom at once", 173, false, false, true, false, 1, {11}, true, 0},
      {"zoom at once while deferring", 173, true, false, true, false, 1, {11}, true, 0},
      {"check box at once", 174, false, false, true, false, 1, {11}, true, 0},
      {"check box deferred once", 174, true, false, true, false, 1, {}, false, 1},
      {"check box deferred twice cancels", 174, true, false, true, false, 2, {}, false, 0},
      {"synchronized check box", 174, true, true, true, false, 1, {11}, false, 0},
      {"disabled", 174, false, false, false, false, 1, {}, false, 0},
      {"read-only zoom", 173, false, false, true, true, 1, {}, false, 0},
      {"another control", 52512, false, false, true, false, 1, {}, false, 0},
  };
  for (const Case& c : cases) {
    RecordingWidget w;
    w.deferring = c.deferring;
    TestGrid g(&w, 0);
    fill(g);
    setStyle(g, 2, 3, [&](GkStyle& s) {
      s.control = c.control;
      s.value = u"1";
      s.enabled = c.enabled;
      s.readOnly = c.readOnly;
      if (c.synchronized) s.userAttributes[172] = u"ON";
    });
    // The clicked control is passed along, so the case with the edit shows that its click reports
    // nothing.
    for (int i = 0; i < c.clicks; ++i) g.onCellButtonClicked(2, 3, g.control(c.control));
    std::vector<std::int32_t> reasons;
    for (const auto& e : w.events) reasons.push_back(e.reason);
    EXPECT_EQ(reasons, c.sent) << c.name;
    if (!w.events.empty()) {
      EXPECT_EQ(w.events.back().row, 2) << c.name;
      EXPECT_EQ(w.events.back().column, 3) << c.name;
      // Whether the record has a text at all is checked apart from its value, as the value may be
      // read just when it is there.
      EXPECT_EQ(w.events.back().text.has_value(), c.withText) << c.name;
      if (c.withText) {
        EXPECT_EQ(*w.events.back().text, u"1") << c.name;
      }
    }
    EXPECT_EQ(g.eventMap.count(), c.stored) << c.name;
  }
}

TEST(QvGridControls, CheckBoxGreyedWhenItCannotChange) {
  // The state is worked out from the style alone, so the box needs no grid here. Inactive is a bit
  // beside checked: a read-only "1" gives both, a disabled "0" gives inactive alone.
  QvCGridCheckBox box;
  GkStyle s;
  s.value = u"1";
  EXPECT_EQ(box.state(s), kGkCheckChecked);
  s.readOnly = true;
  EXPECT_EQ(box.state(s), kGkCheckChecked | kGkCheckInactive);
  s.readOnly = false;
  s.enabled = false;
  s.value = u"0";
  EXPECT_EQ(box.state(s), kGkCheckInactive);
}

TEST(QvGridControls, DropDownListReportsReason12) {
  for (bool deferring : {false, true}) {
    RecordingWidget w;
    w.deferring = deferring;
    TestGrid g(&w, 0);
    fill(g);
    setStyle(g, 2, 2, [](GkStyle& s) {
      s.control = 171;
      s.choiceList = u"Red\nGreen\nBlue";
      s.value = u"Red";
    });
    g.setCurrentCell(2, 2);
    auto* list = dynamic_cast<QvCGridComboBoxWnd*>(g.currentControl());
    ASSERT_NE(list, nullptr);
    g.activateCurrentCell();
    // Drops the event for the move onto the cell, so the counts below belong to the list.
    w.events.clear();
    // Closed: a key's change reports at once.
    ASSERT_TRUE(list->onKey(gkkey::kKeyDown, gkkey::kDown, 0));
    // While deferring, the reason is stored under the cell and nothing is sent, so the rest of the
    // round does not apply.
    if (deferring) {
      EXPECT_TRUE(w.events.empty());
      std::int32_t reason = -1;
      EXPECT_TRUE(g.eventMap.lookup(2, 2, &reason));
      EXPECT_EQ(reason, 12);
      continue;
    }
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].reason, 12);
    EXPECT_EQ(w.events[0].row, 2);
    EXPECT_EQ(w.events[0].column, 2);
    EXPECT_EQ(g.valueOf(2, 2), u"Green") << "the choice is stored before the report";
    // Dropped down: changes wait until the list closes, then one report.
    w.events.clear();
    // The notifications are given by hand, in the order an open list sends them. Two choices are
    // made before the close, and one report has to cover both.
    list->notify(QvCGridComboBoxWnd::kDropDown);
    ASSERT_TRUE(list->choose(2));
    ASSERT_TRUE(list->choose(0));
    list->notify(QvCGridComboBoxWnd::kSelEndOk);
    // The accepted end of the selection is not yet the report; that waits for the close-up.
    EXPECT_TRUE(w.events.empty());
    list->notify(QvCGridComboBoxWnd::kCloseUp);
    EXPECT_EQ(w.events.size(), 1u);
    // Closed without a change: nothing.
    list->notify(QvCGridComboBoxWnd::kDropDown);
    list->notify(QvCGridComboBoxWnd::kSelEndCancel);
    list->notify(QvCGridComboBoxWnd::kCloseUp);
    EXPECT_EQ(w.events.size(), 1u);
  }
}

TEST(QvGridControls, OpenListReportsItsChoiceOnceAtCloseUp) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  setStyle(g, 2, 2, [](GkStyle& s) {
    s.control = 171;
    s.choiceList = u"Red\nGreen\nBlue";
    s.value = u"Red";
  });
  g.setCurrentCell(2, 2);
  auto* list = dynamic_cast<QvCGridComboBoxWnd*>(g.currentControl());
  ASSERT_NE(list, nullptr);
  w.events.clear();
  // The kit's open list: dropped down, then closed with an entry.
  list->dropDown();
  EXPECT_TRUE(list->droppedDown());
  // Closes on entry 2, counted from 0, which is Blue.
  list->closeUp(2);
  EXPECT_FALSE(list->droppedDown());
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].reason, 12);
  EXPECT_EQ(g.valueOf(2, 2), u"Blue");
  // Cancelled, or closed on the entry it had: nothing.
  for (int index : {-1, 2}) {
    list->dropDown();
    list->closeUp(index);
  }
  EXPECT_EQ(w.events.size(), 1u);
  EXPECT_EQ(g.valueOf(2, 2), u"Blue");
}

// Two conditions have to meet: the application runs right to left and the cell's attribute 61205
// is "5". Column 2 has another value there and column 3 has none.
TEST(QvGridControls, EditRightToLeftOnlyForFieldTypeFiveWhenTheApplicationIs) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  setStyle(g, 1, 1, [](GkStyle& s) { s.userAttributes[61205] = u"5"; });
  setStyle(g, 1, 2, [](GkStyle& s) { s.userAttributes[61205] = u"0"; });
  auto* edit = dynamic_cast<QvCGridEditWnd*>(g.control(qvgridctl::kEdit));
  ASSERT_NE(edit, nullptr);
  struct Case {
    bool application;
    GkIndex column;
    bool rtl;
  } cases[] = {{true, 1, true}, {true, 2, false}, {true, 3, false}, {false, 1, false}};
  for (const Case& c : cases) {
    qvSetGridRightToLeft(c.application);
    // The direction is settled when the control is bound, so binding comes after the application's
    // setting.
    edit->bind(1, c.column);
    EXPECT_EQ(edit->rightToLeft(), c.rtl) << c.application << " " << c.column;
  }
  // The setting is global to the process and would reach later tests.
  qvSetGridRightToLeft(false);
}

TEST(QvGridControls, FilterBitmapWhiteIsTheTooltipBackground) {
  QvCGridBitMap bitmap;
  EXPECT_EQ(bitmap.imageSize, 12);
  EXPECT_EQ(bitmap.checkedBitmap, 172u);
  // Just the exact white is exchanged for the system colour; one step beside it, 0xFFFFFE, stays
  // as it is.
  EXPECT_EQ(bitmap.bitmapColor(0xFFFFFF), GkColor::sys(24));
  EXPECT_EQ(bitmap.bitmapColor(0xFFFFFE), (GkColor{false, 0xFFFFFE}));
  EXPECT_EQ(bitmap.bitmapColor(0), (GkColor{false, 0}));
  // The box is the image's size, centred.
  GkRect b = bitmap.buttonRect(GkRect{0, 0, 40, 20});
  EXPECT_EQ(b.right - b.left, 12);
  // (40 - 12) / 2 = 14 pixels stay free on each side.
  EXPECT_EQ(b.left, 14);
}

TEST(QvGridControls, HeaderCellOnTheInactiveCaptionColour) {
  QvCGridHeader header;
  EXPECT_EQ(header.background(), GkColor::sys(3));
  // An ordinary edit gives no background of its own, in contrast to the header.
  EXPECT_FALSE(QvCGridEditWnd().background());
}

TEST(QvGridControls, DateCellWithoutAPickerKeepsItsText) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  setStyle(g, 1, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:00:00:00";
  });
  g.setCurrentCell(1, 1);
  auto* date = dynamic_cast<QvCGridDateCell*>(g.currentControl());
  ASSERT_NE(date, nullptr);
  EXPECT_FALSE(date->hasWindow());
  g.activateCurrentCell();
  // Making the cell current and activating it is not enough: with no picker window behind it the
  // control stays inactive, and the stored text comes back unformatted from value.
  EXPECT_FALSE(date->isActive()) << "active only with a picker";
  EXPECT_EQ(date->value(), u"2024:02:29:00:00:00");
  GkRect b = date->buttonRect(GkRect{10, 0, 110, 20});
  // The button sits at the right end of the cell, one pixel in from the edge.
  EXPECT_EQ(b.left, 110 - QvCGridDateCell::kButtonWidth - 1);
  // No click on its button is taken without a picker.
  EXPECT_FALSE(date->onButtonUp(105, 10, 0));
}

}  // namespace

namespace {

// The kit's calls, begin, extend and endMouseSelection, play the drag; the grid's own
// EndMouseSelection, with a capital E, then decides whether to report it.
TEST(QvGridSelection, MouseSelectionReportedWhenItMoved) {
  struct Case {
    const char* name;
    bool deferring, ctrl;
    GkIndex toRow, toColumn;
    std::vector<GridEventRecord> want;
    int marks;
  };
  GridEventRecord block = ev(3, -1, -1);
  block.top = 1;
  block.left = 1;
  block.bottom = 3;
  block.right = 2;
  block.selected = 0;
  block.rowHeight = 0;  // the modifier mask: none held
  GridEventRecord added = block;
  // With Ctrl the block is added to the selection, which the event tells by 2 in selected.
  added.selected = 2;
  const Case cases[] = {
      {"moved", false, false, 3, 2, {block}, 0},
      {"moved with Ctrl", false, true, 3, 2, {added}, 0},
      {"not moved", false, false, 1, 1, {}, 0},
      {"moved while deferring", true, false, 3, 2, {}, 1},
  };
  for (const Case& c : cases) {
    RecordingWidget w;
    w.deferring = c.deferring;
    TestGrid g(&w, 0);
    fill(g);
    g.ctrlSelect = c.ctrl;
    g.beginMouseSelection(1, 1, 0);
    // In the case that does not move, the drag ends on the cell it began on.
    g.extendMouseSelection(c.toRow, c.toColumn);
    g.endMouseSelection();
    // True when the selection was sent and also when it was just marked for a deferring widget.
    EXPECT_EQ(g.EndMouseSelection(), c.want.size() == 1 || c.marks == 1) << c.name;
    EXPECT_EQ(w.events, c.want) << c.name;
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "mark"), c.marks) << c.name;
    EXPECT_FALSE(g.selecting) << c.name;
    // The first call has used up the drag, so asking again yields nothing.
    EXPECT_FALSE(g.EndMouseSelection()) << c.name << ": reported once";
  }
}

// Whole rows may stand beside rows, but other mixtures are cut back when a new range is final, and
// rangesPruned records that it happened.
TEST(QvGridSelection, FinalRangesPruneTheList) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  // Index 0 picks a header: (r, 0) selects the whole row and (0, c) the whole column. Ctrl makes
  // the kit add the range to those already there.
  auto select = [&](GkIndex r, GkIndex c) {
    g.beginMouseSelection(r, c, gkkey::kModCtrl);
    g.endMouseSelection();
  };
  select(1, 0);  // row 1
  select(3, 0);  // row 3: rows stay together
  EXPECT_EQ(g.selection().size(), 2u);
  EXPECT_FALSE(g.rangesPruned);
  // The list would be row 1, row 3 and the cell. Row 1, the oldest, goes, and row 3 moves to the
  // front.
  select(2, 2);  // a cell: the list's first goes
  ASSERT_EQ(g.selection().size(), 2u);
  EXPECT_EQ(g.selection()[0], GkRange::rows(3, 3));
  EXPECT_TRUE(g.rangesPruned);
  // Neither row 3 nor the cell is a column, so column 4 is left alone in the list.
  select(0, 4);  // a column: everything but columns goes
  ASSERT_EQ(g.selection().size(), 1u);
  EXPECT_EQ(g.selection()[0], GkRange::columns(4, 4));
  select(5, 0);  // a row: the column goes
  ASSERT_EQ(g.selection().size(), 1u);
  EXPECT_EQ(g.selection()[0], GkRange::rows(5, 5));
}

}  // namespace

namespace {
TEST(QvGridControls, DateAndTimeCellsShowTheirFormat) {
  RecordingWidget w;
  TestGrid g(&w, 0);
  fill(g);
  // The locale is global, so it is kept here and put back at the end. Setting its formats makes
  // the expected texts independent of the machine's regional settings.
  QvGridDateLocale saved = qvGridDateLocale();
  QvGridDateLocale l = saved;
  l.shortDate = u"M/d/yyyy";
  l.time = u"h:mm tt";
  qvSetGridDateLocale(l);
  struct Case {
    std::uint32_t control;
    std::u16string value, format, shown;
  };
  const Case cases[] = {
      {101, u"2024:02:29:00:00:00", u"", u"2/29/2024"},
      {101, u"2024:02:29:00:00:00", u"dd.MM.yyyy", u"29.02.2024"},
      {102, u"2024:02:29:13:05:00", u"", u"1:05 PM"},
      {102, u"2024:02:29:13:05:00", u"HH'h'mm", u"13h05"},
      {101, u"", u"dd.MM.yyyy", u""},
      {101, u"2024:02:30:00:00:00", u"", u"Invalid DateTime"},
      {101, u"il:legal", u"", u"Invalid DateTime"},
  };
  for (const Case& c : cases) {
    setStyle(g, 1, 1, [&](GkStyle& s) {
      s.control = c.control;
      s.value = c.value;
      // An empty format falls back to the locale's date or time format. An empty value shows as
      // empty even with a format, while one that is no real date, such as February 30, shows the
      // error text.
      s.userAttributes[61208] = c.format;
    });
    // The display text comes from the composed style and its control, so no cell has to be
    // current.
    GkStyle s = g.composeStyle(1, 1);
    GkControl* control = g.controlFor(s);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->displayText(s), c.shown);
  }
  qvSetGridDateLocale(saved);
}
}  // namespace

namespace {
// Some reports go out when the button is pressed and others when the click is finished. Taking a
// selected row or column away is told at the press, with selected 1; selecting one is told at the
// end, with 0, or 2 when Ctrl adds it.
TEST(QvGridSelection, ClickReports) {
  struct Case {
    const char* name;
    unsigned options;
    GkIndex row, column;
    unsigned flags;
    std::function<void(TestGrid&)> setup;
    std::vector<GridEventRecord> atPress, atEnd;
  };
  const unsigned multi = kGkSelectRows | kGkSelectColumns | kGkSelectMulti;
  auto sel = [](std::int32_t reason, std::int32_t row, std::int32_t column, std::int32_t selected) {
    GridEventRecord e = ev(reason, row, column);
    e.selected = selected;
    // Reasons 3 to 6 are the selection reports, which carry the modifier mask in rowHeight: 0
    // here, not the default.
    if (reason >= 3 && reason <= 6) e.rowHeight = 0;  // no modifier held
    return e;
  };
  const Case cases[] = {
      {"disabled cell, one range", kGkSelectRows, 2, 2, 0,
       [](TestGrid& g) { setStyle(g, 2, 2, [](GkStyle& s) { s.enabled = false; }); },
       {ev(13, -1, -1)}, {}},
      {"row header", multi, 2, 0, 0, {}, {}, {sel(5, 2, -1, 0)}},
      {"column header", multi, 0, 3, 0, {}, {}, {sel(6, -1, 3, 0)}},
      {"row header with Ctrl adds", multi, 2, 0, kGkClickCtrl, {}, {}, {sel(5, 2, -1, 2)}},
      {"row header with Ctrl after a pruning", multi, 2, 0, kGkClickCtrl,
       [](TestGrid& g) { g.rangesPruned = true; }, {}, {sel(5, 2, -1, 0)}},
      {"Ctrl on a selected row takes it away", multi, 4, 0, kGkClickCtrl,
       [](TestGrid& g) { g.selectRange(GkRange::rows(4, 4)); }, {sel(5, 4, -1, 1)}, {}},
      {"Ctrl on a selected column takes it away", multi, 0, 2, kGkClickCtrl,
       [](TestGrid& g) { g.selectRange(GkRange::columns(2, 2)); }, {sel(6, -1, 2, 1)}, {}},
      {"a moved selection skips the header report", multi, 2, 0, 0,
       [](TestGrid& g) { g.selectionMoved = true; }, {}, {}},
      {"columns not selectable", kGkSelectRows | kGkSelectMulti, 0, 3, 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    RecordingWidget w;
    TestGrid g(&w, 0);
    fill(g);
    g.setSelectionOptions(c.options);
    if (c.setup) c.setup(g);
    g.setSelectionPending(false);
    g.onLeftClick(c.row, c.column, c.flags | kGkClickPressed);
    // Applies to the disabled cell alone, as the other cases click headers. The current cell must
    // not have moved to (2, 2).
    if (c.row == 2 && c.column == 2) {
      GkIndex r = -1, col = -1;
      EXPECT_FALSE(g.currentCell(&r, &col) && r == 2 && col == 2) << c.name << ": kit skipped";
    }
    EXPECT_EQ(w.events, c.atPress) << c.name;
    // Separates the two moments, so the events compared next come from FinishClick.
    w.events.clear();
    g.FinishClick();
    EXPECT_EQ(w.events, c.atEnd) << c.name;
  }
  // While the widget defers, a header click marks the widget's entry.
  RecordingWidget w;
  w.deferring = true;
  TestGrid g(&w, 0);
  fill(g);
  g.onLeftClick(3, 0, kGkClickPressed);
  g.FinishClick();
  EXPECT_TRUE(w.events.empty());
  // Press and finish together give one mark, and no event is sent.
  EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "mark"), 1);
}
}  // namespace
