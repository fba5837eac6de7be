// The first widget classes over the recording window system (both builds):
// the layout arithmetic as tables, the pane and label (defaults, style
// bits, owned text, the size answers, the failure text), the row/column
// with real children, the focus widget and the drawing area.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_event.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_harness.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {

// A font set whose text is 7 pixels a byte and 13 high, whatever the host.
struct FixedFont : TsFontSetRec {
  // The base constructor gets a pointer rather than a copy, so spec() hands out a function-local
  // static, which is ready before this object exists and lasts to program exit.
  FixedFont() : TsFontSetRec(spec()) {}
  static const TsFontSpecRec* spec() {
    static TsFontSpecRec s{-13, 0, 400, 0, kTsPitchVariable, kTsFamilySwiss, -1, "Test"};
    return &s;
  }
  // The length argument is ignored and the text is measured up to its NUL, so callers must pass
  // terminated text. "abcd" gives 4 * 7 = 28, and the size pointer may be null when just the width
  // is wanted.
  int textExtent(const char* text, int, TsSize* size) override {
    int w = 7 * static_cast<int>(std::strlen(text));
    if (size) *size = {w, 13};
    return w;
  }
};
// The static is built once, on the first call, so the labels that use it share one pointer and a
// test can compare a window's font with font()->font().
FixedFont* font() {
  static FixedFont* f = [] {
    TsLogCapture quiet;    // the host may have no such font: the metrics are ours
    return new FixedFont;  // the registry deletes it at exit
  }();
  return f;
}

// Resource values travel as integers, so a pointer has to be cast to fit a TsArg. Nothing is
// copied here: the pointee must stay valid at least until the create or setValues call returns.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Current and preferred size start out equal, so an expected value does not depend on which of the
// two a packing reads. The position keeps the default of TsLayoutChild, and tests that need
// another one set x and y afterwards.
TsLayoutChild kid(int w, int h, int border = 0, bool managed = true) {
  TsLayoutChild c;
  c.managed = managed;
  c.width = c.preferredWidth = w;
  c.height = c.preferredHeight = h;
  c.border = border;
  return c;
}

}  // namespace

// ---- Layout arithmetic ----
TEST(TsLayout, GridShapesNeverDivideByZero) {
  // The expected shape is {rows, columns}. The fixed dimension is taken from its own count and the
  // other one is the child count divided by it, rounded up: 7 children in 3 columns need 3 rows,
  // the last holding a single child.
  struct Case {
    int count;
    bool fixedRows;
    int rows, columns;
    TsGridShape want;
  } cases[] = {
      {7, false, 1, 3, {3, 3}},   // three columns fixed: 3 rows
      {7, true, 3, 1, {3, 3}},    // three rows fixed: 3 columns
      {2, true, 3, 1, {2, 1}},    // fewer children than rows
      {5, true, 0, 1, {1, 5}},    // numRows 0 counts as 1
      {5, false, 1, -4, {5, 1}},  // a negative count too
      {0, true, 3, 1, {0, 0}},    // no children: no cells
      {0, false, 0, 0, {0, 0}},
  };
  // The count of the dimension that is not fixed has no influence: the first case passes rows = 1
  // and still gets 3.
  for (const Case& c : cases)
    EXPECT_EQ(tsGridShape(c.count, c.fixedRows, c.rows, c.columns), c.want)
        << c.count << " " << c.fixedRows;
}

TEST(TsLayout, JustificationNibbles) {
  // The plain value 3 is translated into a nibble pair, left and top, while 0x22 already is such a
  // pair and passes through unchanged.
  EXPECT_EQ(tsRowColJustification(3), 0x11u);
  EXPECT_EQ(tsRowColJustification(0x22), 0x22u);
  // The low nibble places the child horizontally (0 centre, 1 left, 2 right) and the high nibble
  // vertically (0 or 1 top, 2 middle, 4 bottom).
  struct Case {
    std::uint32_t j;
    int x, y;  // a 10 x 6 child in the cell at 100, 50 of 30 x 20
  } cases[] = {
      {0x00, 110, 50}, {0x02, 120, 50}, {0x01, 100, 50}, {0x11, 100, 50},
      {0x20, 110, 57}, {0x40, 110, 64}, {0x42, 120, 64}, {0x22, 120, 57},
  };
  // For 0x22 the free width is 30 - 10 = 20, all of it put on the left, so x = 100 + 20 = 120. The
  // free height is 20 - 6 = 14, half of it above, so y = 50 + 7 = 57.
  for (const Case& c : cases) {
    EXPECT_EQ(tsJustifyX(c.j, 100, 30, 10), c.x) << std::hex << c.j;
    EXPECT_EQ(tsJustifyY(c.j, 50, 20, 6), c.y) << std::hex << c.j;
  }
}

TEST(TsLayout, RowColPreferredSizeByPacking) {
  std::vector<TsLayoutChild> none;
  // The border counts on both sides, so the second child takes up 22 x 16 and not 20 x 14. That is
  // where the 22 and the 16 in the expected sizes come from.
  std::vector<TsLayoutChild> three = {kid(30, 10), kid(20, 14, 1), kid(40, 8)};
  // The position matters to the free packing alone, which measures the farthest edges: the bottom
  // is 50 + 10, while on the right 5 + 30 loses to the third child's 40. The other packings assign
  // positions themselves.
  three[0].x = 5;
  three[0].y = 50;
  std::vector<TsLayoutChild> unmanaged = {kid(30, 10, 0, false)};
  TsRowColParams p;
  p.hspace = 2;
  p.vspace = 3;
  p.fixedRows = false;
  p.numColumns = 2;
  // The current size is the fallback when there is nothing to measure. Grid and free replace a
  // zero dimension by 10, each on its own, so {0, 7} becomes {10, 7}; uniform raises a zero to 1.
  struct Case {
    const char* what;
    std::uint32_t packing;
    const std::vector<TsLayoutChild>* kids;
    TsLayoutSize current, want;
  } cases[] = {
      {"grid, none, size 0", kTsPackingGrid, &none, {0, 0}, {10, 10}},
      {"free, none, size 0", kTsPackingFree, &none, {0, 7}, {10, 7}},
      {"stacked, none", kTsPackingStacked, &none, {1, 1}, {1, 1}},
      {"uniform, none", kTsPackingUniform, &none, {0, 0}, {1, 1}},
      {"uniform, none managed", kTsPackingUniform, &unmanaged, {0, 0}, {1, 1}},
      // Two columns: 40 | 22 wide, rows 16 | 8 high.
      {"grid", kTsPackingGrid, &three, {1, 1}, {40 + 22 + 3 * 2, 16 + 8 + 3 * 3}},
      {"free", kTsPackingFree, &three, {1, 1}, {40 + 2, 50 + 10 + 3}},
      {"stacked", kTsPackingStacked, &three, {1, 1}, {40 + 4, 16 + 6}},
      {"uniform", kTsPackingUniform, &three, {1, 1}, {2 * 40 + 3 * 2, 2 * 16 + 3 * 3}},
  };
  // Spacing is counted once per gap including both outer edges, so two columns cost three hspace
  // in grid and uniform. Stacked pays for two edges and free for the far edge alone. Uniform gives
  // each cell the largest child's size, hence 2 * 40 + 3 * 2 = 86 wide.
  for (const Case& c : cases) {
    p.packing = c.packing;
    EXPECT_EQ(tsRowColPreferred(p, *c.kids, c.current), c.want) << c.what;
  }
}

TEST(TsLayout, GridFillsRowsOrColumnsAndJustifies) {
  // Five 10 x 5 children (the third 20 x 9) in a grid with spacing 1.
  std::vector<TsLayoutChild> kids(5, kid(10, 5));
  // One larger child makes its column and its row bigger than the others. Without it the
  // justification would have no free space to distribute and the cases would give the same places.
  kids[2] = kid(20, 9);
  TsRowColParams p;
  p.hspace = p.vspace = 1;
  // In the centred row-major case child 0 lies in a column 20 wide, so x = 1 + (20 - 10) / 2 = 6.
  // Child 3 lies in the row 9 high that starts at 1 + 5 + 1 = 7, so y = 7 + (9 - 5) / 2 = 9.
  struct Case {
    const char* what;
    bool fixedRows;
    std::uint32_t justification;
    std::vector<std::pair<int, int>> at;
  } cases[] = {
      // Row-major, two columns (20 | 10 wide), rows 5 | 9 | 5 high.
      {"row-major left top", false, 0x11, {{1, 1}, {22, 1}, {1, 7}, {22, 7}, {1, 17}}},
      {"row-major centre", false, 0x20, {{6, 1}, {22, 1}, {1, 7}, {22, 9}, {6, 17}}},
      // Column-major, two rows (9 | 5 high), columns 10 | 20 | 10.
      {"column-major", true, 0x11, {{1, 1}, {1, 11}, {12, 1}, {12, 11}, {33, 1}}},
      {"column-major bottom right", true, 0x42, {{1, 5}, {1, 11}, {12, 1}, {22, 11}, {33, 5}}},
  };
  for (const Case& c : cases) {
    p.fixedRows = c.fixedRows;
    // Both counts are 2, so fixedRows alone decides between 3 rows of 2, filled row by row, and 2
    // rows of 3, filled column by column.
    p.numRows = p.numColumns = 2;
    p.justification = c.justification;
    std::vector<TsLayoutPlace> at = tsRowColLayout(p, kids, {100, 100});
    // This has to be an ASSERT: the loop below indexes five places and would read past the end of
    // a shorter vector.
    ASSERT_EQ(at.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_TRUE(at[i].place);
      EXPECT_EQ(std::make_pair(at[i].x, at[i].y), c.at[i]) << c.what << " child " << i;
    }
  }
}

TEST(TsLayout, UnmanagedGridChildKeepsItsCellAndStackedAndUniformFillTheArea) {
  TsRowColParams p;
  p.fixedRows = false;
  p.numColumns = 3;
  std::vector<TsLayoutChild> kids = {kid(10, 5), kid(10, 5, 0, false), kid(10, 5)};
  std::vector<TsLayoutPlace> at = tsRowColLayout(p, kids, {100, 100});
  // The result has one entry per child, in child order, whether or not the child is managed.
  // Callers must test place before they use the position and size of an entry.
  EXPECT_FALSE(at[1].place);
  EXPECT_EQ(at[2].x, 10);  // the unmanaged child's cell is 0 wide
  p.packing = kTsPackingStacked;
  p.hspace = 4;
  p.vspace = 3;
  at = tsRowColLayout(p, kids, {50, 40});
  // Stacked gives the child the area less the spacing on both sides: 50 - 2 * 4 = 42 wide and 40 -
  // 2 * 3 = 34 high.
  EXPECT_EQ(at[0].x, 4);
  EXPECT_EQ(at[0].width, 42);
  EXPECT_EQ(at[0].height, 34);
  // Too small for its spacing: sizes stay at least 1.
  at = tsRowColLayout(p, kids, {5, 5});
  // Here 5 - 2 * 4 is -3 and 5 - 2 * 3 is -1. Without the lower bound of 1 the child would be
  // given a negative size.
  EXPECT_EQ(at[0].width, 1);
  EXPECT_EQ(at[0].height, 1);
  p.packing = kTsPackingUniform;
  p.hspace = p.vspace = 2;
  p.numColumns = 2;
  // Unlike grid, uniform reserves no cell for the unmanaged child. Each cell is (50 - 3 * 2) / 2 =
  // 22 wide, so the second managed child, still at index 2, starts at 2 + 22 + 2 = 26. The height
  // is 30 - 2 * 2 = 26.
  at = tsRowColLayout(p, kids, {50, 30});  // two managed: one row of two
  EXPECT_EQ(at[0].x, 2);
  EXPECT_EQ(at[0].width, 22);
  EXPECT_EQ(at[2].x, 26);
  EXPECT_EQ(at[2].height, 26);
  // No managed child: nothing placed, nothing divided.
  at = tsRowColLayout(p, {kid(1, 1, 0, false)}, {50, 30});
  EXPECT_FALSE(at[0].place);
  at = tsRowColLayout(p, {}, {50, 30});
  EXPECT_TRUE(at.empty());
}

TEST(TsLayout, DrawingAreaFollowsItsChildren) {
  // The far edges of this child are 10 + 50 = 60 and 10 + 20 = 30. Spacing is added once, beyond
  // the farthest edge, so hspace 5 and vspace 7 give 65 x 37.
  TsLayoutChild c = kid(50, 20);
  c.x = c.y = 10;
  // A dimension that is not automatic keeps its current value: with autoW false the width stays
  // 200 while the height still follows the child.
  struct Case {
    bool autoW, autoH;
    int hspace, vspace;
    std::vector<TsLayoutChild> kids;
    TsLayoutSize want;
  } cases[] = {
      {true, true, 0, 0, {c}, {60, 30}},
      {true, true, 5, 7, {c}, {65, 37}},
      {true, true, 0, 0, {kid(3, 4)}, {20, 30}},  // the minimum
      {false, true, 0, 0, {c}, {200, 30}},
      {true, true, 0, 0, {}, {200, 100}},  // no children: the current size
  };
  for (const Case& k : cases)
    EXPECT_EQ(tsDAreaPreferred(k.kids, k.autoW, k.autoH, {200, 100}, k.hspace, k.vspace), k.want);
  // The fallback to the current size has a floor of its own, 1 x 1, and not the 20 x 30 minimum
  // that applies once there is a child.
  EXPECT_EQ(tsDAreaPreferred({}, true, true, {0, 0}, 0, 0), (TsLayoutSize{1, 1}));
}

TEST(TsLayout, HostileSizesAndSpacingsStayInRange) {
  // Spacings and sizes from the server are held to the window range first.
  EXPECT_EQ(tsLayoutClamp(0xFFFFFFFFll), kTsLayoutLimit);
  // The argument is wider than 32 bits, so the value must be clamped before it is narrowed.
  // Narrowing first could turn a huge number into a harmless-looking one.
  EXPECT_EQ(tsLayoutClamp(-5000000000ll), -kTsLayoutLimit);
  // Fifty children with size and border at the limit, together with spacing at the limit, push the
  // sums and products as high as clamped input can.
  std::vector<TsLayoutChild> kids(50, kid(kTsLayoutLimit, kTsLayoutLimit, kTsLayoutLimit));
  TsRowColParams p;
  p.hspace = p.vspace = kTsLayoutLimit;
  p.fixedRows = false;
  // Far more columns than children are asked for, so the layout also has to cope with a count that
  // the child list cannot fill.
  p.numColumns = 0x7FFF;
  for (std::uint32_t packing :
       {kTsPackingGrid, kTsPackingFree, kTsPackingStacked, kTsPackingUniform}) {
    p.packing = packing;
    // A total that wrapped around could come out as zero or negative, which is why the checks
    // below ask for a positive size rather than an exact one.
    TsLayoutSize s = tsRowColPreferred(p, kids, {kTsLayoutLimit, kTsLayoutLimit});
    EXPECT_GT(s.width, 0) << packing;
    EXPECT_GT(s.height, 0) << packing;
    // An area of 1 x 1 is smaller than the spacing alone, so the space left over is negative and a
    // placed child has to fall back to the minimum size.
    for (const TsLayoutPlace& at : tsRowColLayout(p, kids, {1, 1})) {
      if (at.place) {
        EXPECT_GE(at.width, 1) << packing;
      }
    }
  }
}

TEST(TsLayout, FrameMarginsAndGroupBox) {
  TsLayoutSize child{30, 10};
  // A frame adds 2 pixels on each side, so a 30 x 10 child needs 34 x 14. A group box adds the
  // label's height and is at least the label's width plus 10: a label 60 wide gives 70, while one
  // 8 wide gives 18 and loses to the child's 34.
  struct Case {
    const char* what;
    TsFrameParams params;
    const TsLayoutSize* child;
    TsLayoutSize current, want;
  } cases[] = {
      {"no child, size 0", {}, nullptr, {0, 0}, {5, 5}},
      {"no child, sized", {}, nullptr, {40, 20}, {44, 24}},
      {"a child", {}, &child, {0, 0}, {34, 14}},
      {"group box, long label", {true, 60, 13}, nullptr, {0, 0}, {70, 18}},
      {"group box, short label", {true, 8, 13}, &child, {0, 0}, {34, 27}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tsFramePreferred(c.params, c.child, c.current), c.want) << c.what;
  // The child's border is taken off as well, since the window size excludes it: 50 - 2 * 2 - 2 * 1
  // = 44 and 30 - 4 - 2 = 24.
  TsLayoutPlace at = tsFrameChildPlace({}, {50, 30}, 1);
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.width, at.height), std::make_tuple(2, 2, 44, 24));
  // The label height moves the child down to 2 + 13 = 15 and shortens it by the same 13: 30 - 4 -
  // 13 = 13. The label's width has no effect on the place.
  at = tsFrameChildPlace({true, 20, 13}, {50, 30}, 0);
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.width, at.height), std::make_tuple(2, 15, 46, 13));
  at = tsFrameChildPlace({}, {3, 3}, 2);  // too small: sizes stay 1
  EXPECT_EQ(std::make_tuple(at.width, at.height), std::make_tuple(1, 1));
}

// ---- Widgets over the recording window system ----
class TsWidgetsTest : public testing::Test {
 protected:
  // The display and the default font sets are set up before the first widget is created. The shell
  // is realized here, so that in the tests a child gets its native window as soon as it is
  // managed.
  TsWidgetsTest() : screen(device) {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 400}, {TsN_height, 300}};
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
    shell->topRealize();
  }
  // This body runs before the members are destroyed, so the shell and its children still find the
  // fake window system in place. The check covers a test that has already destroyed the shell.
  ~TsWidgetsTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  // The cast is not checked at run time: Rec must be the record type that cls creates, or a base
  // of it.
  template <typename Rec>
  Rec* make(const char* name, TsObjectClassRec* cls, TsObjectRec* parent,
            std::vector<TsArg> args = {}) {
    return static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
  }
  // Text and the fixed font are appended to the caller's resources, so a label made here is 7
  // pixels a byte wide on any host. A null parent stands for the shell.
  TsLabelWidgetRec* label(const char* name, const char* text, std::vector<TsArg> args = {},
                          TsObjectRec* parent = nullptr) {
    args.push_back({TsN_label, ptr(text)});
    args.push_back({TsN_fontSet, ptr(font())});
    return make<TsLabelWidgetRec>(name, &tsLabelClassRec, parent ? parent : shell, args);
  }
  tswtest::FakeWindow* win(TsWidgetRec* w) { return FakeWindows::win(w->nativeWindow); }

  // Every report of a test (the host may lack the default fonts).
  TsLogCapture capture;
  // Declaration order matters: the screen is constructed from the device, and the log capture
  // comes before both, so it outlives them and also catches reports from their set-up and
  // tear-down.
  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  tswtest::ShellRec* shell = nullptr;
};

TEST_F(TsWidgetsTest, LabelDefaultsAndAutomaticSize) {
  TsLabelWidgetRec* l = label("l", "Name:");
  EXPECT_EQ(l->justification, 1u);  // 3 became left
  EXPECT_EQ(l->wordWrap, 1);
  EXPECT_EQ(l->foregroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(l->marginLeft + l->marginRight + l->marginTop + l->marginBottom, 0u);
  EXPECT_EQ(l->shadowStyle, 1u);
  EXPECT_EQ(l->shadowThickness, 0u);
  EXPECT_EQ(l->paletteChanged, 0);
  // No width or height was given, so both stay automatic: "Name:" has 5 bytes, which makes 5 * 7 =
  // 35 by 13.
  EXPECT_TRUE(l->autoWidth && l->autoHeight);
  EXPECT_EQ(l->width, 35u);
  EXPECT_EQ(l->height, 13u);
  EXPECT_EQ(l->preferredWidth, 35);
  // Margins join the automatic size; width 0 later follows the text again.
  TsLabelWidgetRec* m = label("m", "abc",
                              {{TsN_marginLeft, 2},
                               {TsN_marginRight, 3},
                               {TsN_marginTop, 1},
                               {TsN_marginBottom, 4},
                               {TsN_width, 100}});
  EXPECT_EQ(m->width, 100u);
  // An explicit width switches off automatic sizing for that dimension alone. The height still
  // follows the font plus the top and bottom margins, 13 + 1 + 4.
  EXPECT_FALSE(m->autoWidth);
  EXPECT_EQ(m->height, 13u + 5u);
  // Zero is not taken as a size but as a request to go back to automatic: the width becomes 3 * 7
  // for "abc" plus the margins 2 + 3, which is 26.
  TsArg zero{TsN_width, 0};
  m->setValues(&zero, 1);
  EXPECT_TRUE(m->autoWidth);
  EXPECT_EQ(m->width, 21u + 5u);
  // No text: empty, as high as the font's line (the fixed font's metrics).
  TsLabelWidgetRec* e = make<TsLabelWidgetRec>("e", &tsLabelClassRec, shell, {});
  ASSERT_NE(e->label, nullptr);
  EXPECT_STREQ(e->label, "");
  EXPECT_EQ(e->textWidth, 0);
  // A null font set is not taken.
  TsFontSetRec* before = l->fontSet;
  TsArg nofont{TsN_fontSet, 0};
  l->setValues(&nofont, 1);
  EXPECT_EQ(l->fontSet, before);
}

TEST_F(TsWidgetsTest, LabelStyleBitsByJustificationAndWordWrap) {
  // Values other than 0 and 2 end up as left. The word wrap flag makes a difference for left
  // alone: a centred label gets the same bits with wrapping on or off.
  struct Case {
    int justification, wordWrap;
    std::uint32_t bits;
  } cases[] = {
      {0, 1, kTsSsCenter},         {2, 1, kTsSsRight},          {1, 1, kTsSsLeft},
      {3, 1, kTsSsLeft},           {1, 0, kTsSsLeftNoWordWrap}, {0, 0, kTsSsCenter},
      {7, 0, kTsSsLeftNoWordWrap},
  };
  for (const Case& c : cases) {
    TsLabelWidgetRec* l =
        label("x", "t", {{TsN_justification, c.justification}, {TsN_wordWrap, c.wordWrap}});
    l->manageChild();
    ASSERT_TRUE(l->isRealized());
    EXPECT_EQ(win(l)->style, 0x44000000u | 0x80u | c.bits) << c.justification << c.wordWrap;
    EXPECT_EQ(win(l)->id, 0xFFFF);
    EXPECT_EQ(win(l)->kind, TsWindowSystem::Kind::kStatic);
    EXPECT_EQ(win(l)->text, u"t");
    EXPECT_EQ(win(l)->font, font()->font());
    EXPECT_EQ(win(l)->textColor, 0xFFFFFFFFu);
    l->destroy();
  }
  // A new justification replaces the two alignment bits only.
  TsLabelWidgetRec* l = label("y", "t", {{TsN_wordWrap, 0}});
  // The label starts as left without word wrap. Changing the justification edits the existing
  // style instead of working it out again, so the 0x0C bits survive, although a label created
  // centred without wrapping would not have them.
  l->manageChild();
  TsArg centre{TsN_justification, 0};
  l->setValues(&centre, 1);
  EXPECT_EQ(win(l)->style & 0xFFu, 0x80u | 0x0Cu | kTsSsCenter);
  // 0xRRGGBB becomes a Windows colour with red in the low byte.
  TsArg colour{TsN_foregroundColor, 0x123456};
  l->setValues(&colour, 1);
  EXPECT_EQ(win(l)->textColor, 0x563412u);
  EXPECT_EQ(tsServerColorToColorRef(0xFF0000), 0x0000FFu);
}

TEST_F(TsWidgetsTest, LabelOwnsItsTextAndEqualTextChangesNothing) {
  char buffer[16];
  std::strcpy(buffer, "Alpha");
  TsLabelWidgetRec* l = label("l", buffer);
  l->manageChild();
  // The buffer stays a terminated string of X characters, so a label that had kept the pointer
  // would fail the comparison cleanly instead of reading past the array.
  std::memset(buffer, 'X', 15);
  buffer[15] = 0;
  EXPECT_STREQ(l->label, "Alpha");
  // A new pointer with equal text: copied, no geometry change, no redisplay.
  char same[] = "Alpha";
  // Creating and managing the label has already logged calls. Clearing the log leaves just what
  // setValues causes.
  windows.calls.clear();
  TsArg a{TsN_label, ptr(same)};
  l->setValues(&a, 1);
  EXPECT_NE(l->label, same);
  EXPECT_STREQ(l->label, "Alpha");
  EXPECT_EQ(l->width, 35u);
  for (const std::string& call : windows.calls) EXPECT_NE(call, "invalidate l");
  // A longer text: the automatic width follows, the window shows it.
  char longer[] = "Alphabet";
  TsArg b{TsN_label, ptr(longer)};
  l->setValues(&b, 1);
  // Exactly the 8 letters are overwritten and the terminator stays. The label must have taken its
  // own copy by now, and its width is 8 * 7 = 56.
  std::memset(longer, 'Y', 8);
  EXPECT_STREQ(l->label, "Alphabet");
  EXPECT_EQ(l->width, 56u);
  EXPECT_EQ(win(l)->text, u"Alphabet");
  EXPECT_EQ(win(l)->width, 56);
}

TEST_F(TsWidgetsTest, LabelQueryGeometryAnswers) {
  TsLabelWidgetRec* l = label("l", "abcd");  // 28 x 13
  constexpr std::uint32_t WH = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // The first case shows the order of the tests: a label already at its preferred size answers No
  // before it looks at the request. Yes needs both mode bits with both values matching, so a width
  // of 28 alone gives Almost.
  struct Case {
    std::uint32_t width, height;  // the label's current size
    std::uint32_t mode, rw, rh;   // the request
    int answer;
  } cases[] = {
      {28, 13, WH, 99, 99, kTsGeometryNo},   // preferred equals current: No whatever asked
      {50, 13, WH, 28, 13, kTsGeometryYes},  // asked exactly the preferred size
      {50, 13, TsWidgetGeometry::kWidth, 28, 0, kTsGeometryAlmost},
      {50, 13, 0, 0, 0, kTsGeometryAlmost},
  };
  for (const Case& c : cases) {
    // The fields are written directly, without a geometry request, so the preferred size stays at
    // 28 x 13 while the current size varies.
    l->width = c.width;
    l->height = c.height;
    TsWidgetGeometry req, pref;
    req.requestMode = c.mode;
    req.width = c.rw;
    req.height = c.rh;
    EXPECT_EQ(l->queryGeometry(&req, &pref), c.answer) << c.width << " " << c.mode;
    // The preferred geometry is filled in whatever the answer is, so the caller can read it even
    // after a No.
    EXPECT_EQ(pref.requestMode, WH);
    EXPECT_EQ(pref.width, 28u);
    EXPECT_EQ(pref.height, 13u);
  }
}

TEST_F(TsWidgetsTest, FailureTextsOfTheWidgetWindows) {
  struct Case {
    TsObjectClassRec* cls;
    const char* className;
    const char* source;
  } cases[] = {
      {&tsPaneClassRec, "TsPaneWidgetRec", "pane"},
      {&tsLabelClassRec, "TsLabelWidgetRec", "label"},
      {&tsDAreaClassRec, "TsDAreaWidgetRec", "darea"},
      {&tsFrameClassRec, "TsFrameWidgetRec", "frame"},
  };
  // This is set after the fixture has realized its shell, so just the windows of the widgets below
  // fail to be created.
  windows.failCreate = true;
  for (const Case& c : cases) {
    // Creating the previous widget may have left lines behind, and the count of exactly one report
    // must hold for each class by itself.
    capture.lines().clear();
    auto* w = make<TsWidgetRec>("w1", c.cls, shell, {{TsN_width, 10}, {TsN_height, 10}});
    w->manageChild();
    // The failure is reported but not fatal: the widget lives on unrealized and can still be
    // destroyed normally.
    EXPECT_FALSE(w->isRealized());
    ASSERT_EQ(capture.lines().size(), 1u) << c.className;
    const TsLogLine& line = capture.lines()[0];
    EXPECT_EQ(line.text, std::string("Create window failed for widget \"w1\" of widget class \"") +
                             c.cls->className() + "\"");
    EXPECT_EQ(line.function, std::string(c.className) + "::createWindow()");
    EXPECT_NE(line.file.find(c.source), std::string::npos) << line.file;
    EXPECT_EQ(line.flags, TsLogCapture::kErrorFlags);
    w->destroy();
  }
}

TEST_F(TsWidgetsTest, PaneSpaceRuleAndPaletteAnswerJoinTheOthers) {
  auto* p =
      make<TsPaneWidgetRec>("cell", &tsPaneClassRec, shell, {{TsN_width, 20}, {TsN_height, 20}});
  // The rule concerns the character event: a typed space is refused, but a key press with code 32
  // is accepted, as is any other character tried here.
  TsCharEventRec space(p, 0, u' '), letter(p, 0, u'a');
  TsKeyPressedEventRec key(p, 0, 32);
  EXPECT_FALSE(p->acceptsKeypress(&space));
  EXPECT_TRUE(p->acceptsKeypress(&letter));
  EXPECT_TRUE(p->acceptsKeypress(&key));
  ASSERT_NE(p->topShadowGC, nullptr);
  EXPECT_EQ(p->topShadowGC->mask(), kTsGCForeground | kTsGCBackground | kTsGCFillColor);
  EXPECT_EQ(p->topShadowGC->values().foreground, p->topShadowColor);
  EXPECT_EQ(p->bottomShadowGC->values().fillColor, p->bottomShadowColor);
  p->manageChild();
  EXPECT_EQ(win(p)->kind, TsWindowSystem::Kind::kColorCell);
  EXPECT_EQ(win(p)->text, u"cell");
  EXPECT_EQ(win(p)->id, 0);
  // Palette displays only, a shadow colour changed too: still redisplayed.
  windows.nonPalette = false;
  // A palette change by itself is ignored while nonPalette is false, but it must not suppress the
  // redisplay that the new shadow colour needs.
  TsArg both[] = {{"paletteChanged", 1}, {TsN_topShadowColor, 5}};
  windows.calls.clear();
  p->setValues(both, 2);
  // The resource reads 0 again after the call, so it works as a one-time signal and the value 1
  // can be sent again below.
  EXPECT_EQ(p->paletteChanged, 0);
  EXPECT_EQ(p->topShadowGC->values().foreground, 5u);
  EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "invalidate cell"),
            windows.calls.end());
  TsArg palette{"paletteChanged", 1};
  windows.calls.clear();
  p->setValues(&palette, 1);
  EXPECT_EQ(std::find(windows.calls.begin(), windows.calls.end(), "invalidate cell"),
            windows.calls.end());
  windows.nonPalette = true;
  p->setValues(&palette, 1);
  EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "invalidate cell"),
            windows.calls.end());
}

TEST_F(TsWidgetsTest, RowColumnPlacesItsLabelsAndFollowsThem) {
  auto* rc = make<TsRowColWidgetRec>(
      "rc", &tsRowColClassRec, shell,
      {{TsN_numColumns, 3}, {TsN_fixedDimension, 0}, {TsN_hspace, 4}, {TsN_vspace, 2}});
  EXPECT_EQ(rc->justification, 0x11u);
  EXPECT_EQ(rc->width, 1u);
  EXPECT_TRUE(rc->autoWidth && rc->autoHeight);
  rc->manageChild();
  std::vector<TsLabelWidgetRec*> kids;
  // The widest text of each column sets its width: "gg" for the first (14), "eeeeee" for the
  // second (42) and "cc" for the third (14).
  const char* texts[] = {"a", "bbbb", "cc", "d", "eeeeee", "f", "gg"};
  for (const char* t : texts) {
    kids.push_back(label(t, t, {}, rc));
    // The row/column is managed before its children, so it has to lay itself out again as each one
    // joins. The checks below see the final result.
    kids.back()->manageChild();
  }
  // Three columns: 14 | 42 | 14 wide, three rows of 13.
  EXPECT_EQ(rc->width, 14u + 42u + 14u + 4u * 4u);
  EXPECT_EQ(rc->height, 3u * 13u + 4u * 2u);
  // Each column starts after the previous one plus hspace: 4, then 4 + 14 + 4 = 22, then 22 + 42 +
  // 4 = 68. Rows step by 13 + 2 = 15.
  int xs[] = {4, 22, 68, 4, 22, 68, 4};
  int ys[] = {2, 2, 2, 17, 17, 17, 32};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(kids[i]->x, xs[i]) << texts[i];
    EXPECT_EQ(kids[i]->y, ys[i]) << texts[i];
    ASSERT_TRUE(kids[i]->isRealized());
    EXPECT_EQ(win(kids[i])->x, xs[i]);
    EXPECT_EQ(win(kids[i])->parent, FakeWindows::win(rc->nativeWindow));
  }
  // The packing changes: stacked over the whole area.
  TsArg stacked{TsN_packing, kTsPackingStacked};
  rc->setValues(&stacked, 1);
  EXPECT_EQ(kids[6]->x, 4);
  EXPECT_EQ(kids[6]->y, 2);
  // The expected width is taken from the container after the change, less hspace on both sides, so
  // the check holds whether or not the new packing resized it.
  EXPECT_EQ(kids[6]->width, rc->width - 8u);
  // A numRows of 0 with fixed rows counts as 1.
  TsArg rows[] = {{TsN_fixedDimension, 1}, {TsN_numRows, 0}};
  rc->setValues(rows, 2);
  EXPECT_EQ(rc->numRows, 1);
}

TEST_F(TsWidgetsTest, DrawingAreaSizeBorderKeysAndFocusLists) {
  auto* d = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, shell, {{TsN_hspace, 5}});
  EXPECT_EQ(d->borderWidth, 2u);  // not a dialog shell
  EXPECT_TRUE(d->autoWidth && d->autoHeight);
  TsLabelWidgetRec* l = label("l", "1234567", {{TsN_x, 10}, {TsN_y, 10}, {TsN_height, 20}}, d);
  l->manageChild();
  // The label ends at 10 + 7 * 7 = 59 and hspace adds 5, which makes 64. Its bottom edge is 10 +
  // 20 = 30.
  TsLayoutSize s = d->preferredSize(nullptr);
  EXPECT_EQ(s.width, 10 + 49 + 5);
  EXPECT_EQ(s.height, 30);
  EXPECT_EQ(d->preferredWidth, 64);
  TsWidgetGeometry req, pref;
  // The request has no mode bits set, so the answer is Almost, and the size the area would like
  // comes back in pref.
  EXPECT_EQ(d->queryGeometry(&req, &pref), kTsGeometryAlmost);
  EXPECT_EQ(pref.width, 64u);
  // Keys: Tab reaches keypressEvent (with the changes committed first);
  // key releases are not taken.
  TsCallbackRecorder rec;
  rec.attach(d, "keypressEvent", TsCallbackRecorder::event);
  TsKeyPressedEventRec tab(d, 0, 9);
  TsCharEventRec ch(d, 0, u'x');
  TsKeyReleasedEventRec up(d, 0, 9);
  EXPECT_TRUE(d->handleKeyEvent(&tab));
  EXPECT_TRUE(d->handleKeyEvent(&ch));
  // The release returns false and also leaves no entry, which is why just two entries are
  // expected.
  EXPECT_FALSE(d->handleKeyEvent(&up));
  ASSERT_EQ(rec.entries.size(), 2u);
  // Searching from position 0 tests for a prefix, so whatever the recorder writes after the key
  // code is not compared.
  EXPECT_EQ(rec.entries[0].rfind("area keypressEvent kind=5 key=9", 0), 0u) << rec.entries[0];
  EXPECT_EQ(rec.entries[1], "area keypressEvent kind=7 char=120");
  // The focus widget's own lists, not the focus list.
  rec.attach(d, "focusIn");
  rec.attach(d, "focusOut");
  rec.attach(d, "setFocusCallback", TsCallbackRecorder::integer);
  // Code 8 sets hasFocus and runs focusIn, and code 9 clears it and runs focusOut.
  d->focusChanged(8);
  EXPECT_TRUE(d->hasFocus);
  d->focusChanged(9);
  EXPECT_FALSE(d->hasFocus);
  TsButtonPressedEventRec press(d, d, 1, 1, 1, 1, 0, 1);
  d->buttonEvent(&press);
  // The first two entries are compared with themselves, so this checks that exactly three were
  // added and in which order.
  EXPECT_EQ(rec.entries, (std::vector<std::string>{rec.entries[0], rec.entries[1], "area focusIn",
                                                   "area focusOut", "area setFocusCallback 1"}));
  // Resized with its window: resizeCallback {width, height}.
  d->manageChild();
  ASSERT_TRUE(d->isRealized());
  EXPECT_EQ(win(d)->id, 0xE900);
  EXPECT_EQ(win(d)->kind, TsWindowSystem::Kind::kView);
  EXPECT_EQ(win(d)->style & 0x00800000u, 0x00800000u);
  rec.attach(d, "resizeCallback", TsCallbackRecorder::pair);
  // The callback reports the width and height passed in, without the border of 2.
  d->configure(0, 0, 120, 90, 2);
  EXPECT_EQ(rec.entries.back(), "area resizeCallback {120,90}");
}

TEST_F(TsWidgetsTest, FrameHoldsOneChildAndSizesToIt) {
  auto* f = make<TsFrameWidgetRec>("frame", &tsFrameClassRec, shell, {});
  EXPECT_EQ(f->shadowStyle, 1u);
  EXPECT_STREQ(f->label, "");
  EXPECT_EQ(f->preferredWidth, 5);
  f->manageChild();
  EXPECT_EQ(win(f)->kind, TsWindowSystem::Kind::kStatic);
  EXPECT_EQ(win(f)->style, 0x44000000u | 0x02000000u);
  EXPECT_EQ(win(f)->exStyle, 0x101u);               // dialog frame and window edge
  TsLabelWidgetRec* l = label("l", "abcd", {}, f);  // 28 x 13
  l->manageChild();
  // The frame follows its child once the child is managed: 28 + 2 * 2 = 32 wide and 13 + 2 * 2 =
  // 17 high.
  EXPECT_EQ(f->width, 32u);
  EXPECT_EQ(f->height, 17u);
  EXPECT_EQ(l->x, 2);
  EXPECT_EQ(l->y, 2);
  EXPECT_FALSE(f->isComposite());
  // A second child: refused with the warning.
  capture.lines().clear();
  // The refused label is still created and returned. It is not among the frame's children, so the
  // test has to destroy it itself.
  TsLabelWidgetRec* second = label("m", "x", {}, f);
  EXPECT_EQ(f->numChildren, 1u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "Widget of class TsFrameClassRec cannot support more than 1 child");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kWarningFlags);
  second->destroy();
  // The child asks for another x: No; for a width: granted, the frame grows.
  TsWidgetGeometry req, reply;
  req.requestMode = TsWidgetGeometry::kX;
  req.x = 5;
  // The frame decides where its child goes, so a request for a position alone is turned down.
  EXPECT_EQ(l->makeGeometryRequest(&req, &reply), kTsGeometryNo);
  req.requestMode = TsWidgetGeometry::kWidth;
  req.width = 50;
  // The frame resizes itself to make room, 50 + 2 * 2 = 54, and the child then has the width it
  // asked for.
  EXPECT_EQ(l->makeGeometryRequest(&req, &reply), kTsGeometryYes);
  EXPECT_EQ(f->width, 54u);
  EXPECT_EQ(l->width, 50u);
  // A fixed width stays whatever the child asks.
  auto* fixed = make<TsFrameWidgetRec>("fixed", &tsFrameClassRec, shell, {{TsN_width, 80}});
  TsLabelWidgetRec* wide = label("w", "a much longer text here", {}, fixed);
  wide->manageChild();
  // The text is 23 bytes, or 161 pixels, so a frame that followed its child would want 165. The
  // explicit width of 80 wins even when the preferred size is worked out again.
  fixed->preferredSize();
  EXPECT_EQ(fixed->preferredWidth, 80);
}

TEST_F(TsWidgetsTest, FrameEdgesAndGroupBox) {
  // The label is set in each case, but it becomes the window's text for style 8 alone. The other
  // styles differ just in their extended style bits.
  struct Case {
    int shadowStyle;
    TsWindowSystem::Kind kind;
    std::uint32_t style, exStyle;
    const char16_t* text;
  } cases[] = {
      {0, TsWindowSystem::Kind::kStatic, 0x46000000u, 0x200u, u""},
      {1, TsWindowSystem::Kind::kStatic, 0x46000000u, 0x101u, u""},
      {3, TsWindowSystem::Kind::kStatic, 0x46000000u, 0x20000u, u""},
      {5, TsWindowSystem::Kind::kStatic, 0x46000000u, 0u, u""},
      {8, TsWindowSystem::Kind::kGroupBox, 0x44000007u, 0u, u"Address"},
  };
  for (const Case& c : cases) {
    auto* f = make<TsFrameWidgetRec>("f", &tsFrameClassRec, shell,
                                     {{TsN_shadowStyle, c.shadowStyle},
                                      {TsN_label, ptr("Address")},
                                      {TsN_fontSet, ptr(font())}});
    f->manageChild();
    ASSERT_TRUE(f->isRealized());
    EXPECT_EQ(win(f)->kind, c.kind) << c.shadowStyle;
    EXPECT_EQ(win(f)->style, c.style) << c.shadowStyle;
    EXPECT_EQ(win(f)->exStyle, c.exStyle) << c.shadowStyle;
    EXPECT_EQ(win(f)->text, c.text) << c.shadowStyle;
    if (c.shadowStyle == 8) {
      EXPECT_EQ(win(f)->id, 0xFFFF);
      EXPECT_EQ(f->labelWidth, 49);
      EXPECT_EQ(f->preferredWidth, 59);   // label + 10
      EXPECT_EQ(f->preferredHeight, 18);  // 1 + 4 + the label's 13
    }
    f->destroy();
  }
}

TEST_F(TsWidgetsTest, ScrolledWindowChildLeavesNoGap) {
  auto* sw = make<TsScrollWinWidgetRec>("sw", &tsScrollWinClassRec, shell,
                                        {{TsN_width, 100}, {TsN_height, 80}});
  sw->scrollChildTo(-10, -10);  // without a child: nothing
  EXPECT_EQ(std::make_pair(sw->childXPos, sw->childYPos), std::make_pair(0, 0));
  auto* child = make<TsPaneWidgetRec>("child", &tsPaneClassRec, sw,
                                      {{TsN_width, 300}, {TsN_height, 200}, {TsN_borderWidth, 1}});
  // The visible size is set by hand, so the limits below do not depend on how the window lays out
  // its own parts.
  sw->visibleWidth = 100;
  sw->visibleHeight = 80;
  struct Case {
    int x, y, wantX, wantY;
  };
  // The position is held between the visible size minus the child's outer size and 0: 100 - (300 +
  // 2) = -202 and 80 - (200 + 2) = -122. For INT_MIN and INT_MAX the limits have to be applied
  // without arithmetic that overflows.
  const Case cases[] = {
      {-50, -40, -50, -40},        {10, 10, 0, 0},  // never right of or below the area
      {-1000, -1000, -202, -122},   // the child's far edges (302 x 202) at the area's
      {INT_MIN, INT_MAX, -202, 0},  // hostile positions
      {-202, -122, -202, -122},
  };
  for (const Case& c : cases) {
    // The cases run one after another on the same child, so each result must depend on the
    // requested position and not on where the previous case left it.
    sw->scrollChildTo(c.x, c.y);
    EXPECT_EQ(std::make_pair(sw->childXPos, sw->childYPos), std::make_pair(c.wantX, c.wantY))
        << c.x << "," << c.y;
    EXPECT_EQ(std::make_pair(child->x, child->y), std::make_pair(c.wantX, c.wantY));
  }
  // A child smaller than the area stays at the origin.
  child->configure(0, 0, 50, 30, 0);
  // The lower limit would now be 100 - 50 = 50, above the upper limit of 0. Zero has to win, or a
  // small child would be pushed away from the corner.
  sw->scrollChildTo(-20, -20);
  EXPECT_EQ(std::make_pair(sw->childXPos, sw->childYPos), std::make_pair(0, 0));
}
