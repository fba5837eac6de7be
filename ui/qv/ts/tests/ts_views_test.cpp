// The toolkit object's services of single object kinds over test views:
// the class guard, the forwards to the character-cell screen, the graphics
// window and its parts, the attribute and state arithmetic and the part
// re-linking; and the widget-kind services on their real class records
// (both builds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_toolkit.h"

namespace {

// Every test view writes its calls here, so one list shows the order across window, base and
// parts. The fixtures clear it before each case.
std::vector<std::string> g_log;
void note(const std::string& s) { g_log.push_back(s); }
// Joins four numbers for the log; calls with fewer arguments fill up with 0, which is why some
// expected lines end in zeros.
std::string rect(int a, int b, int c, int d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
         std::to_string(d);
}

// ---- Test views ----
class TestCWinRec : public TsCWinWidgetRec, public TsCWinView {
 public:
  using TsCWinWidgetRec::TsCWinWidgetRec;
  TestCWinRec(const TestCWinRec&) = default;
  TS_OBJECT_CLONE(TestCWinRec)
  void putStringAt(int r, int c, const char* t, int a) override {
    note("putStringAt " + rect(r, c, a, 0) + " " + t);
  }
  void writeText(const char* t, int n) override {
    note(std::string("writeText ") + t + " " + std::to_string(n));
  }
  void fillArea(int a, int b, int c, int d, int e) override {
    note("fillArea " + rect(a, b, c, d) + "," + std::to_string(e));
  }
  void drawBox(int c, int r, int w, int h, int s) override {
    note("drawBox " + rect(c, r, w, h) + "," + std::to_string(s));
  }
  void drawBorder(int v) override { note("drawBorder " + std::to_string(v)); }
  void setBorderAttributes(int a) override { note("setBorderAttributes " + std::to_string(a)); }
  void eraseCells(int a, int b, int c, int d) override { note("eraseCells " + rect(a, b, c, d)); }
  void clearCells(int a, int b, int c, int d) override { note("clearCells " + rect(a, b, c, d)); }
  void setColor(int c) override { note("setColor " + std::to_string(c)); }
  void setCursorStyle(int s) override { note("setCursorStyle " + std::to_string(s)); }
  void setCursorPosition(int r, int c) override { note("setCursorPosition " + rect(r, c, 0, 0)); }
  void toggleCellAttribute(int r, int c, int bits) override {
    note("toggleCellAttribute " + rect(r, c, bits, 0));
  }
  void modifyCellAttributes(int r, int c, int n, int op, int v) override {
    note("modifyCellAttributes " + rect(r, c, n, op) + "," + std::to_string(v));
  }
  void copyOverlap(TsCWinView* other) override {
    // The view and the object record are separate bases of the test class, so the way from one to
    // the other needs a dynamic_cast.
    note(std::string("copyOverlap ") + dynamic_cast<TsObjectRec*>(other)->name);
  }
  // Really moves the window and answers whether the place changed; the toolkit redraws a moved
  // window just on true.
  bool moveTo(int r, int c) override {
    note("moveTo " + rect(r, c, 0, 0));
    bool moved = r != row || c != column;
    row = r;
    column = c;
    return moved;
  }
  void resizeWindow(int r, int c) override { note("resizeWindow " + rect(r, c, 0, 0)); }
  // Leaves an empty string, so the buffer must have room for at least one char.
  void dumpCells(char* buffer, int size) override {
    note("dumpCells " + std::to_string(size));
    buffer[0] = 0;
  }
};
using TestCWinClass = TsClassRecOf<TestCWinRec, TsCWinWidgetClassRec>;
// Derives from the real character window record, which lets the objects pass the toolkit's class
// guard.
TestCWinClass testCWinClass(&tsCWinWidgetClassRec, "TestCWinClassRec", nullptr, 0);

class TestBaseRec : public TsBaseWidgetRec, public TsBaseView {
 public:
  using TsBaseWidgetRec::TsBaseWidgetRec;
  TestBaseRec(const TestBaseRec&) = default;
  TS_OBJECT_CLONE(TestBaseRec)
  void recomputeSize() override { note("recomputeSize"); }
  void redrawCells(int a, int b, int c, int d) override { note("redrawCells " + rect(a, b, c, d)); }
  // True stands for the whole grid having been redrawn, after which the window itself needs no
  // redraw.
  bool refreshStacking() override {
    note("refreshStacking");
    return wholeGrid;
  }
  void updateCaret() override { note("updateCaret"); }
  // Keeps top current, as appendWindowAtBottom does for bottom, because the toolkit compares both
  // to see whether a window already has its place.
  void pushWindowOnTop(TsCWinView* w) override {
    note("pushWindowOnTop");
    top = w;
  }
  void appendWindowAtBottom(TsCWinView* w) override {
    note("appendWindowAtBottom");
    bottom = w;
  }
  // Leaves top and bottom as they are; cases that depend on them set them by hand.
  void unlinkWindow(TsCWinView*) override { note("unlinkWindow"); }
  void raiseWindow(TsCWinView*) override { note("raiseWindow"); }
  void redrawMovedWindow(TsCWinView*, int r, int c) override {
    note("redrawMovedWindow " + rect(r, c, 0, 0));
  }
  void redrawAll(int mode) override { note("redrawAll " + std::to_string(mode)); }
  void serializeGrid(char* buffer, int size) override {
    note("serializeGrid " + std::to_string(size));
    buffer[0] = 0;
  }
  bool wholeGrid = false;
};
using TestBaseClass = TsClassRecOf<TestBaseRec, TsBaseWidgetClassRec>;
TestBaseClass testBaseClass(&tsBaseWidgetClassRec, "TestBaseClassRec", nullptr, 0);

class TestPart : public TsGPartRec {
 public:
  // Every test part has type 1, the value the query test expects back.
  TestPart(int id, bool composite = false) : TsGPartRec(id, 1), composite_(composite) {}
  // Null marks a plain part; a composite one hands out its own list, which may be empty.
  TsGPartList* members() override { return composite_ ? &list : nullptr; }
  // The real method runs first, so flags and erase list change as in use and the log comes on top.
  void setShown(bool show, bool explicitly, TsGPartList* l) override {
    TsGPartRec::setShown(show, explicitly, l);
    note("setShown " + std::to_string(show) + " " + std::to_string(explicitly));
  }
  void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h) override {
    *x = 1;
    *y = 2;
    *w = 3;
    *h = 4;
  }
  // Queues the erase of the old picture first, as a real part would, so the test can count the
  // snapshots.
  void setImage(int w, int h, TsImageRec*, TsGPartList* l) override {
    queueErase(l);
    note("setImage " + rect(w, h, 0, 0));
  }
  TsGPartList list;

 private:
  bool composite_;
};

class TestGWinRec : public TsGWinWidgetRec, public TsGWinView {
 public:
  using TsGWinWidgetRec::TsGWinWidgetRec;
  TestGWinRec(const TestGWinRec&) = default;
  TS_OBJECT_CLONE(TestGWinRec)
  void deleteAllParts() override { note("deleteAllParts"); }
  void paint(void*, bool) override { note("paint"); }
  // Takes the id first but logs type, id, position.
  TsGPartRec* createPart(int id, int type, int position, TsGPartRec*) override {
    note("createPart " + rect(type, id, position, 0));
    return nullptr;
  }
  TsGPartRec* findPartAt(int, int) override { return nullptr; }
  // Logs the capacity alone, which is what the clamping test looks at, and reports no hits.
  void findPartsInRect(int, int, int, int, int max, int*, int* count) override {
    note("findPartsInRect " + std::to_string(max));
    *count = 0;
  }
  void deletePart(TsGPartRec* p) override { note("deletePart " + std::to_string(p->id)); }
  void ungroupPart(TsGPartRec* p) override { note("ungroupPart " + std::to_string(p->id)); }
  void setGroupMembers(TsGPartRec*, int count, const int*) override {
    note("setGroupMembers " + std::to_string(count));
  }
};
using TestGWinClass = TsClassRecOf<TestGWinRec, TsGWinWidgetClassRec>;
TestGWinClass testGWinClass(&tsGWinWidgetClassRec, "TestGWinClassRec", nullptr, 0);

class TsViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TsToolkitStart());
    g_log.clear();
    base_ = static_cast<TestBaseRec*>(tsCreateObject("base", &testBaseClass, nullptr, nullptr, 0));
    win_ = static_cast<TestCWinRec*>(tsCreateObject("win", &testCWinClass, nullptr, nullptr, 0));
    // With 4 rows and 10 columns from row 2, column 3, the window covers rows 2 to 5 and columns 3
    // to 12. That is the "redrawCells 2,5,3,12" of the cases: top, bottom, left, right.
    win_->base = base_;
    win_->row = 2;
    win_->column = 3;
    win_->rows = 4;
    win_->columns = 10;
  }
  void TearDown() override {
    // The window goes first, so that its base pointer stays valid for as long as it lives.
    win_->destroy();
    base_->destroy();
  }
  TestBaseRec* base_ = nullptr;
  TestCWinRec* win_ = nullptr;
};

TEST_F(TsViewsTest, AttributeArithmetic) {
  struct Row {
    // A pointer to member lets one loop run all five services, which share this signature.
    void (TsToolkit::*op)(TsObjectRec*, int);
    std::uint16_t before;
    int value;
    std::uint16_t after;
  };
  const Row rows[] = {
      {&TsToolkit::cwinReplaceAttributes, 0xAB55, 0x300, 0xAB03},
      {&TsToolkit::cwinSetAttributeHigh, 0x0F03, 0x1F, 0x0FF3},
      {&TsToolkit::cwinSetAttributeLow, 0x0FF0, 0x1A, 0x0FFA},
      {&TsToolkit::cwinSetAttributes, 0x0101, 0x8200, 0x0183},
      {&TsToolkit::cwinClearAttributes, 0x01FF, 0x8100, 0x017E},
  };
  for (const Row& r : rows) {
    // The value is read in two ways. Replace, set and clear use its high byte on the low byte of
    // attr: 0x0101 with 0x8200 gives 0x01 | 0x82 = 0x83, so 0x0183. The High and Low services put
    // its low four bits into bits 4 to 7 or 0 to 3: 0x0F03 with 0x1F gives 0x0FF3. The high byte
    // of attr stays in all five.
    win_->attr = r.before;
    (tsToolkit->*r.op)(win_, r.value);
    EXPECT_EQ(win_->attr, r.after) << std::hex << r.before << " " << r.value;
  }
}

TEST_F(TsViewsTest, CursorTogglesItsCellOnceAndOnlyInside) {
  win_->curRow = 1;
  // Column 9 is the last of 10, just inside. The second show below finds the cursor on and must
  // not toggle again, since that would undo the first.
  win_->curColumn = 9;
  tsToolkit->cwinShowCursor(win_);
  tsToolkit->cwinShowCursor(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"toggleCellAttribute 1,9,4,0", "raiseWindow"}));
  EXPECT_TRUE(win_->cursorOn);
  EXPECT_TRUE(win_->changed);
  g_log.clear();
  // The bits follow the style: 4 for style 0 and 8 for style 1. Hiding uses the style of that
  // moment.
  win_->cursorStyle = 1;
  tsToolkit->cwinHideCursor(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"toggleCellAttribute 1,9,8,0", "raiseWindow"}));
  g_log.clear();
  win_->curColumn = 10;  // outside the window
  tsToolkit->cwinShowCursor(win_);
  // The flag is set although no cell is there to be toggled.
  EXPECT_TRUE(win_->cursorOn);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(TsViewsTest, MapUnmapAndStackingRedrawOnlyWhatChanges) {
  tsToolkit->cwinMap(win_);  // no changes: nothing to redraw
  EXPECT_TRUE(win_->mapped);
  EXPECT_TRUE(g_log.empty());
  tsToolkit->cwinMap(win_);  // already mapped
  EXPECT_TRUE(g_log.empty());
  // Uncovering what lay beneath needs a redraw of the window's area even when its own cells did
  // not change.
  tsToolkit->cwinUnmap(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"recomputeSize", "redrawCells 2,5,3,12"}));
  g_log.clear();
  // Mapping redraws just a window with changes, unlike the first map above.
  win_->changed = true;
  tsToolkit->cwinMap(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"recomputeSize", "redrawCells 2,5,3,12"}));

  g_log.clear();
  // The test base does not link windows by itself, so the place in the stack is set by hand.
  base_->top = win_;
  base_->bottom = nullptr;
  tsToolkit->cwinRaise(win_);  // already on top
  EXPECT_TRUE(g_log.empty());
  // The window is taken out before it is added at the other end, and its area is redrawn last,
  // when the new order holds.
  tsToolkit->cwinLower(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"unlinkWindow", "appendWindowAtBottom",
                                             "redrawCells 2,5,3,12"}));
  g_log.clear();
  tsToolkit->cwinLower(win_);  // already at the bottom
  EXPECT_TRUE(g_log.empty());

  tsToolkit->cwinRefresh(win_);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"refreshStacking", "redrawCells 2,5,3,12", "updateCaret"}));
  g_log.clear();
  // Makes refreshStacking answer true, which leaves out the window's own redraw but not the caret
  // update.
  base_->wholeGrid = true;
  tsToolkit->cwinRefresh(win_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"refreshStacking", "updateCaret"}));
}

TEST_F(TsViewsTest, CellOperationsForwardTheirRectangles) {
  win_->curRow = 1;
  win_->curColumn = 4;
  // Row 1, column 2, 3 rows and 4 columns become top 1, bottom 1 + 3 - 1 = 3, left 2, right 2 + 4
  // - 1 = 5.
  tsToolkit->cwinErase(win_, 1, 2, 3, 4);
  // From the cursor at 1,4 to the last column gives "1,1,4,9". Clearing to the end does the same
  // and then clears the full rows below, 2 to 3.
  tsToolkit->cwinClearToLineEnd(win_);
  tsToolkit->cwinClearToEnd(win_);
  tsToolkit->cwinSetCursorColumn(win_, 7);
  // moveTo is called either way, but just the second move changes the place. Its redraw gets the
  // old position 2,3, so that the cells left behind can be repaired.
  tsToolkit->cwinMove(win_, 2, 3);  // not moved
  tsToolkit->cwinMove(win_, 5, 6);
  tsToolkit->cwinDrawBox(win_, 1, 2, 3, 4, 5);
  TsObjectRec* other = tsCreateObject("other", &testCWinClass, nullptr, nullptr, 0);
  tsToolkit->cwinCopyOverlap(win_, other);
  tsToolkit->cwinCopyOverlap(win_, base_);  // not a character window
  other->destroy();
  EXPECT_EQ(g_log, (std::vector<std::string>{"eraseCells 1,3,2,5", "eraseCells 1,1,4,9",
                                             "eraseCells 1,1,4,9", "clearCells 2,3,0,9",
                                             "setCursorPosition 1,7,0,0", "moveTo 2,3,0,0",
                                             "moveTo 5,6,0,0", "redrawMovedWindow 2,3,0,0",
                                             "drawBox 1,2,3,4,5", "copyOverlap other"}));
  int r = 0, c = 0;
  // Column 4 and not 7: the toolkit hands the new position to the view, and the test view logs it
  // without storing it.
  tsToolkit->cwinCursorPosition(win_, &r, &c);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 4);
  tsToolkit->cwinSize(win_, &r, &c);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 10);
  tsToolkit->cwinScrollOn(win_);
  EXPECT_TRUE(win_->scrollMode);
  tsToolkit->cwinScrollOff(win_);
  EXPECT_FALSE(win_->scrollMode);
}

TEST_F(TsViewsTest, BaseWindowReadsItsTopWindowAndCells) {
  EXPECT_EQ(tsToolkit->baseTopWindowObject(base_), 0);
  win_->object = 77;
  // The answer is the object number of the top window, and 0 as long as there is none.
  base_->top = win_;
  EXPECT_EQ(tsToolkit->baseTopWindowObject(base_), 77);
  base_->rows = 25;
  base_->columns = 80;
  char buffer[16];
  int rows = 0, columns = 0;
  // Without a window the whole grid is written out and the size is the base's. With one, its own
  // cells and size are given.
  tsToolkit->cwinReadCells(base_, nullptr, buffer, sizeof buffer, &rows, &columns);
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(columns, 80);
  tsToolkit->cwinReadCells(base_, win_, buffer, sizeof buffer, &rows, &columns);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(columns, 10);
  tsToolkit->baseRedraw(base_, 1);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"serializeGrid 16", "dumpCells 16", "redrawAll 1"}));
}

// ---- Graphics window ----
class TsGWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TsToolkitStart());
    g_log.clear();
    gwin_ = static_cast<TestGWinRec*>(tsCreateObject("gwin", &testGWinClass, nullptr, nullptr, 0));
    // Links the parts by hand into the window's list, first to last with ids 1 to 4, in both
    // directions. The window's list and parts_ hold the same pointers.
    for (int i = 0; i < 4; ++i) {
      parts_.push_back(new TestPart(i + 1));
      TsGPartRec* p = parts_.back();
      p->previous = gwin_->parts.last;
      (gwin_->parts.last ? gwin_->parts.last->next : gwin_->parts.first) = p;
      gwin_->parts.last = p;
    }
  }
  void TearDown() override {
    // The erase list holds snapshots made during the case, apart from the parts themselves.
    gwin_->eraseList.deleteAll();
    gwin_->destroy();
    // Freed after the window, whose list still points at them until then.
    for (TsGPartRec* p : parts_) delete p;
  }
  // Walks the list from both ends and expects the same ids, so a previous link forgotten while
  // re-linking fails here even if the forward order is right.
  std::vector<int> order() {
    std::vector<int> ids;
    for (TsGPartRec* p = tsToolkit->gwinFirstPart(gwin_); p; p = tsToolkit->gpartNext(gwin_, p))
      ids.push_back(p->id);
    std::vector<int> back;
    for (TsGPartRec* p = tsToolkit->gwinLastPart(gwin_); p; p = tsToolkit->gpartPrevious(gwin_, p))
      back.insert(back.begin(), p->id);
    EXPECT_EQ(ids, back);
    return ids;
  }
  // Answers the marks set since the last call and clears them. The ids come in order of creation,
  // not of the list.
  std::vector<int> marked() {
    std::vector<int> ids;
    for (TsGPartRec* p : parts_) {
      if (p->flags & kTsPartRedraw) ids.push_back(p->id);
      p->flags &= ~kTsPartRedraw;
    }
    return ids;
  }
  TestGWinRec* gwin_ = nullptr;
  std::vector<TsGPartRec*> parts_;
};

TEST_F(TsGWinTest, RelinkingMarksThePartAndThoseBeforeIt) {
  marked();  // new parts start marked
  // Nothing moves, yet the part is marked: a raise asks for a redraw in any case.
  tsToolkit->gwinRaisePart(gwin_, parts_[0]);  // already first
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(marked(), (std::vector<int>{1}));
  // Part 2 goes to the end, so 1, 3 and 4 are all before it and all marked.
  tsToolkit->gwinLowerPart(gwin_, parts_[1]);
  EXPECT_EQ(order(), (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4}));
  // At the front there is nothing before part 4, so it is marked alone.
  tsToolkit->gwinRaisePart(gwin_, parts_[3]);
  EXPECT_EQ(order(), (std::vector<int>{4, 1, 3, 2}));
  EXPECT_EQ(marked(), (std::vector<int>{4}));
  // Part 2 lands between 4 and 1. It and the 4 before it are marked, while 1 and 3 behind it are
  // not.
  tsToolkit->gwinPlacePartAbove(gwin_, parts_[1], parts_[0]);
  EXPECT_EQ(order(), (std::vector<int>{4, 2, 1, 3}));
  EXPECT_EQ(marked(), (std::vector<int>{2, 4}));
  // Above and below follow the list: above puts the part before the reference, below puts it
  // after.
  tsToolkit->gwinPlacePartBelow(gwin_, parts_[3], parts_[2]);
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4}));
  // A part that is not one of the window's, or itself as reference: nothing.
  TestPart stranger(9);
  tsToolkit->gwinRaisePart(gwin_, &stranger);
  tsToolkit->gwinPlacePartAbove(gwin_, parts_[0], &stranger);
  tsToolkit->gwinPlacePartBelow(gwin_, parts_[0], parts_[0]);
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_TRUE(marked().empty());
}

TEST_F(TsGWinTest, StateBitsAndQueries) {
  TsGPartRec* p = parts_[2];
  // Starts at a value no query answers, so a state that is not written shows.
  int state = -1;
  // State 3 hides the part and 0 shows it again. Both arrive as explicit calls, the second 1 in
  // the logged lines.
  tsToolkit->gpartSetState(gwin_, p, 3);
  tsToolkit->gpartGetState(gwin_, p, &state);
  EXPECT_EQ(state, 3);
  tsToolkit->gpartSetState(gwin_, p, 0);
  tsToolkit->gpartGetState(gwin_, p, &state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"setShown 0 1", "setShown 1 1"}));
  EXPECT_EQ(tsToolkit->gpartId(gwin_, p), 3);
  EXPECT_EQ(tsToolkit->gpartType(gwin_, p), 1);
  EXPECT_EQ(tsToolkit->gwinFindPart(gwin_, 4), parts_[3]);
  EXPECT_EQ(tsToolkit->gwinFindPart(gwin_, 99), nullptr);
  // Filled as x, y, width, height from the fixed bounds of the test part.
  std::int32_t geometry[4] = {};
  tsToolkit->gpartGeometry(gwin_, p, geometry);
  EXPECT_EQ(std::vector<std::int32_t>(geometry, geometry + 4),
            (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(tsToolkit->isGraphicsWindow(gwin_), gwin_);

  g_log.clear();
  gwin_->eraseList.deleteAll();  // the snapshot of the hide above
  // Back to the flags of a new part, so that no queued erase is left over from the hiding.
  p->flags = kTsPartInitialFlags;
  tsToolkit->gpartSetImage(gwin_, p, 16, 8, nullptr);
  tsToolkit->gpartSetImage(gwin_, p, 16, 8, nullptr);  // already queued
  EXPECT_EQ(g_log, (std::vector<std::string>{"setImage 16,8,0,0", "setImage 16,8,0,0"}));
  // Both calls reach the part, but the queued flag keeps the second from adding another snapshot.
  EXPECT_EQ(gwin_->eraseList.count(), 1);
  EXPECT_TRUE(p->flags & kTsPartEraseQueued);
  EXPECT_TRUE(p->flags & kTsPartRedraw);
  gwin_->eraseList.deleteAll();

  // Areas come as x, y, width, height and are kept as one box around all of them. 10,10,5,5
  // reaches to 15,15 and 0,12,2,20 to 2,32, which makes left 0, top 10, right 15, bottom 32.
  tsToolkit->gwinAddUpdateArea(gwin_, 10, 10, 5, 5);
  tsToolkit->gwinAddUpdateArea(gwin_, 0, 12, 2, 20);
  EXPECT_EQ(rect(gwin_->updateLeft, gwin_->updateTop, gwin_->updateRight, gwin_->updateBottom),
            "0,10,15,32");
}

TEST_F(TsGWinTest, MembersAreWrittenUpToTheCapacity) {
  TestPart group(10, true);
  TestPart a(11), b(12), c(13);
  // A hand-made chain of three members, one more than the capacity asked for below.
  group.list.first = &a;
  a.next = &b;
  b.next = &c;
  group.list.last = &c;
  a.parent = b.parent = c.parent = &group;
  // The -7 in the third place would be overwritten by a write past the capacity of 2.
  int ids[3] = {0, 0, -7};
  int count = -1;
  // The count answers how many ids were written, here 2, and not how many members there are.
  tsToolkit->gpartGetMembers(gwin_, &group, 2, &count, ids);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ids[0], 11);
  EXPECT_EQ(ids[1], 12);
  EXPECT_EQ(ids[2], -7);  // never past the capacity
  // A negative capacity counts as 0 and must not be taken as a huge unsigned number.
  tsToolkit->gpartGetMembers(gwin_, &group, -5, &count, ids);
  EXPECT_EQ(count, 0);
  // The hit search in a rectangle always counts; without room for ids the
  // view is given none.
  g_log.clear();
  // No room, no array and a negative capacity all reach the view as 0; just a real array with room
  // passes its 3 on.
  tsToolkit->gwinFindPartsInRect(gwin_, 0, 0, 10, 10, 0, ids, &count);
  tsToolkit->gwinFindPartsInRect(gwin_, 0, 0, 10, 10, 3, nullptr, &count);
  tsToolkit->gwinFindPartsInRect(gwin_, 0, 0, 10, 10, -4, ids, &count);
  EXPECT_EQ(count, 0);
  tsToolkit->gwinFindPartsInRect(gwin_, 0, 0, 10, 10, 3, ids, &count);
  EXPECT_EQ(g_log, (std::vector<std::string>{"findPartsInRect 0", "findPartsInRect 0",
                                             "findPartsInRect 0", "findPartsInRect 3"}));
  EXPECT_TRUE(tsToolkit->gpartHasParent(gwin_, &b));
  EXPECT_FALSE(tsToolkit->gpartHasParent(gwin_, &group));
  // Cuts the links before the parts go: locals are destroyed in reverse order, so b ends while a
  // would still point at it.
  a.next = b.next = nullptr;
}

// Every guarded service with a push button as the window answers its
// failure value and calls nothing.
TEST_F(TsGWinTest, OtherObjectsFailTheGuardSilently) {
  TsObjectRec* button = tsCreateObject("button", &tsPushButtonClassRec, nullptr, nullptr, 0);
  TsLogCapture capture;
  // A real part, so that the window argument alone is wrong in every call.
  TsGPartRec* p = parts_[0];
  EXPECT_EQ(tsToolkit->gpartId(button, p), -1);
  EXPECT_EQ(tsToolkit->gpartType(button, p), -1);
  // The nines show that results are set to 0 when the guard fails and not left as they were.
  std::int32_t geometry[4] = {9, 9, 9, 9};
  tsToolkit->gpartGeometry(button, p, geometry);
  EXPECT_EQ(std::vector<std::int32_t>(geometry, geometry + 4),
            (std::vector<std::int32_t>{0, 0, 0, 0}));
  int state = 9, count = 9, value = 9;
  tsToolkit->gpartGetState(button, p, &state);
  EXPECT_EQ(state, 0);
  tsToolkit->gpartGetMembers(button, p, 4, &count, &value);
  EXPECT_EQ(count, 0);
  tsToolkit->gpartGetAlignment(button, p, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(tsToolkit->gwinFirstPart(button), nullptr);
  EXPECT_EQ(tsToolkit->isGraphicsWindow(button), nullptr);
  EXPECT_EQ(tsToolkit->baseTopWindowObject(button), 0);
  tsToolkit->gwinRaisePart(button, p);
  tsToolkit->cwinShowCursor(button);
  tsToolkit->cwinSetAttributes(button, 0xFF00);
  tsToolkit->gpartSetState(button, p, 3);
  // State 3 would have hidden the part, so the visible bit proves that the call stopped at the
  // guard.
  EXPECT_EQ(p->flags & kTsPartVisible, kTsPartVisible);
  EXPECT_TRUE(g_log.empty());
  // The failure is not reported either: callers see just the return value or the zeroed result.
  EXPECT_TRUE(TsLogCapture::lines().empty());
  button->destroy();
}

// ---- Widget-kind services on their real records ----
struct TestToolBar : TsToolBarWidgetRec, TsToolBarOps {
  using TsToolBarWidgetRec::TsToolBarWidgetRec;
  TestToolBar(const TestToolBar&) = default;
  TS_OBJECT_CLONE(TestToolBar)
  int getButtonState(int button) override { return 100 + button; }
};
// Built on the real tool bar record, so creation runs through the real class and just the state
// query is answered by the test.
TsClassRecOf<TestToolBar, TsToolBarClassRec> testToolBarClass(&tsToolBarClassRec,
                                                              "TestToolBarClassRec", nullptr, 0);

struct TestClipboard : TsClipboardObjectRec {
  using TsClipboardObjectRec::TsClipboardObjectRec;
  TestClipboard(const TestClipboard&) = default;
  TS_OBJECT_CLONE(TestClipboard)
  int transferFromWinClipboard() override {
    // Counts instead of touching the system clipboard.
    ++transfers;
    return 0;
  }
  int transfers = 0;
};
TsClassRecOf<TestClipboard, TsClipboardObjectClassRec> testClipboardClass(
    &tsClipboardObjectClassRec, "TestClipboardClassRec", nullptr, 0);

const TsrmDisplayHooks kHooks = {
    [] { return true; },
    [](std::uint32_t rgb, TsPixel* p) {
      *p = rgb;
      // The pixel is the colour value itself, and true reports that it could be had.
      return true;
    },
    [](int index) { return static_cast<TsPixel>(0xC0 + index); },
    [](bool) {
      // Both statics are made on the first call and shared by all later ones, so every caller gets
      // the same font set.
      static TsFontSpecRec spec{-12, 0, 400, 0, kTsPitchVariable, kTsFamilySwiss, -1, "Arial"};
      static TsFontSetRec* font = new TsFontSetRec(&spec);
      return font;
    },
};

TEST(TsWidgetKinds, ServicesReachTheirKinds) {
  ASSERT_TRUE(TsToolkitStart());
  // Installed before any widget is made, since creation may ask for colours and fonts.
  TsrmSetDisplayHooks(&kHooks);
  kHooks.defaultFontSet(false);  // made before the capture (natively it reports)
  TsLogCapture capture;
  // One text button, so that the bar's lists are valid.
  char barText[] = "Go";
  // The count of 3 takes in the NUL after the two letters.
  TsCountedData texts{3, barText};
  std::int32_t commands[] = {1};
  // One command for the one button, so the two lists have the same length.
  TsLongArray commandList{1, commands};
  TsArg barArgs[] = {{"stringArray", reinterpret_cast<TsArgVal>(&texts)},
                     {"commandList", reinterpret_cast<TsArgVal>(&commandList)}};
  TsObjectRec* bar = tsCreateObject("bar", &testToolBarClass, nullptr, barArgs, 2);
  // 100 + 2 from the override shows that the call reached the test bar.
  EXPECT_EQ(tsToolkit->toolBarGetButtonState(bar, 2), 102);

  auto* clip =
      static_cast<TestClipboard*>(tsCreateObject("clip", &testClipboardClass, nullptr, nullptr, 0));
  EXPECT_EQ(tsToolkit->getError(clip), -1);  // the default before any transfer
  // Format 0 stores the action but starts no transfer; format 1 below does both.
  tsToolkit->clipboardTransfer(clip, 0, 6);
  EXPECT_EQ(clip->transfers, 0);
  EXPECT_EQ(clip->action, 6);
  tsToolkit->clipboardTransfer(clip, 1, 6);
  EXPECT_EQ(clip->transfers, 1);
  EXPECT_EQ(clip->format, 1);
  clip->size = 42;
  EXPECT_EQ(tsToolkit->getSize(clip), 42u);

  TsObjectRec* file = tsCreateObject("file", &tsFileObjectClassRec, nullptr, nullptr, 0);
  // Type 3 succeeds in both builds, while type 0 below depends on the platform.
  static_cast<TsFileObjectRec*>(file)->dialogType = 3;
  EXPECT_TRUE(tsToolkit->showFileDialog(file));
#ifndef _WIN32
  // Natively no dialog is behind it; under Wine the real dialogs are shown
  // through this service by ts_fileobject_test.
  static_cast<TsFileObjectRec*>(file)->dialogType = 0;
  EXPECT_FALSE(tsToolkit->showFileDialog(file));
#endif

  TsObjectRec* text = tsCreateObject("text", &tsTextClassRec, nullptr, nullptr, 0);
  EXPECT_FALSE(tsToolkit->textIsMultiLine(text));
  static_cast<TsTextWidgetRec*>(text)->multiLine = 1;
  EXPECT_TRUE(tsToolkit->textIsMultiLine(text));
  // Nothing has been reported so far, so the single line counted further down belongs to the
  // refused shell.
  EXPECT_TRUE(TsLogCapture::lines().empty());

  TsObjectRec* shell = tsToolkit->createShell("shell", &tsTopLevelShellClassRec, nullptr, 0);
  EXPECT_NE(shell, nullptr);
  // A text class is no shell class: the answer is null, and this time the refusal is reported.
  EXPECT_EQ(tsToolkit->createShell("notShell", &tsTextClassRec, nullptr, 0), nullptr);
  EXPECT_EQ(TsLogCapture::lines().size(), 1u);
  for (TsObjectRec* o : {bar, static_cast<TsObjectRec*>(clip), file, text, shell}) o->destroy();
  // Taken back after the widgets are destroyed, so the hooks hold for their whole life and do not
  // reach other tests.
  TsrmSetDisplayHooks(nullptr);
}

}  // namespace
