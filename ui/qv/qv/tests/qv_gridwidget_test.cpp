// The grid widget over the grid kit's model with the grid window's real
// decisions (both builds): windows from a TsGridWindows that holds a
// QvGridLogic linked to the widget, on the recording window system. The
// server's changes are read back as the kit's styles, values, merges and
// sizes; the blob readers, tables and converters are checked alone.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_gridlink.h"
#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_editwin.h"
#include "ts_event.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_grid.h"
#include "ts_quark.h"
#include "ts_resource.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {
// Grid windows as the native layer makes them: a recording window whose
// grid is the grid window's logic, linked to the widget.
struct GridWindows : TsGridWindows {
  // Installing in the constructor and clearing in the destructor keeps the registered pointer
  // valid only while this object lives, so each test starts with its own windows.
  GridWindows() { install(this); }
  ~GridWindows() override { install(nullptr); }
  // Stands in for the native layer. The link is made first because the logic takes its address,
  // and it is attached back before onInitialUpdate so that the logic and link know each other when
  // start-up work runs. The size comes last, after the logic has been initialised.
  void* create(TsGridWidgetRec* widget, void* parent, std::uint32_t gridType, std::uint32_t style,
               int id, int x, int y, int width, int height) override {
    void* w = TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, width,
                                                            height, id);
    // operator[] makes the entry, and a std::map reference stays valid while other windows are
    // added, so h can be filled step by step.
    auto& h = held[w];
    h.link = std::make_unique<QvGridLink>(widget);
    h.logic = std::make_unique<QvGridLogic>(h.link.get(), gridType);
    h.link->attach(h.logic.get());
    h.logic->onInitialUpdate();
    h.logic->setClientSize(width, height);
    return w;
  }
  // A handle that create did not make gives null instead of a new empty entry, which is why find
  // is used here and not operator[].
  TsGridWindow* window(void* w) override {
    auto it = held.find(w);
    return it == held.end() ? nullptr : it->second.link.get();
  }
  // The order of the members matters: they are destroyed in reverse, so the logic goes before the
  // link whose raw pointer it was given.
  struct Held {
    std::unique_ptr<QvGridLink> link;
    std::unique_ptr<QvGridLogic> logic;
  };
  // Entries are not erased when a widget is destroyed; links and logics live until the whole
  // GridWindows goes.
  std::map<void*, Held> held;
};

// The server's settings the mapping asks of the platform.
struct EditSettings : TsEditWindows {
  EditSettings() { install(this); }
  ~EditSettings() override { install(nullptr); }
  bool rightToLeft() override { return rtl; }
  std::uint32_t zeroWidthAllowance() override { return zeroWidth; }
  bool rtl = false;
  std::uint32_t zeroWidth = 0;
};

// Only the address travels in the argument, so the object pointed to must outlive the setValues or
// getValues call that uses it.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }
// The 64-bit signed parameter lets -2 arrive negative while 0xF0000000u stays positive; a 32-bit
// int could not carry both.
TsArgVal val(std::int64_t v) { return static_cast<TsArgVal>(v); }

// Texts as the server sends them: each with its NUL, the last NUL left
// off when asked.
struct Blob {
  std::string bytes;
  TsCountedData data{};
  // The count includes the final NUL unless it is left off: {"a", "b"} gives 4 bytes, or 3 without
  // it. data points into this object's own bytes, so a copied Blob would still refer to the buffer
  // of its source; build blobs in place.
  Blob(std::initializer_list<std::string> texts, bool finalNul = true) {
    for (const std::string& t : texts) bytes.append(t).push_back('\0');
    if (!finalNul && !bytes.empty()) bytes.pop_back();
    data = {static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  }
};

// The callback is a plain function without state, so it records into globals; the fixture's
// constructor empties them before each test.
std::vector<TsGridCallData> g_events;
std::vector<std::string> g_texts;
// Copies the call data, since the caller's structure need not last beyond the call. The text is
// copied apart because the copied structure holds just a pointer to it; a null text is noted as
// "(none)".
int recordEvent(TsObjectRec*, TsPointer, TsPointer call) {
  auto* d = static_cast<TsGridCallData*>(call);
  g_events.push_back(*d);
  g_texts.push_back(d->text ? d->text : "(none)");
  return 0;
}
}  // namespace

class GridWidgetTest : public testing::Test {
 protected:
  // The display and the default font sets must exist before the shell is created. The shell is
  // realized here so that a grid managed later gets its window at once. The log and event lists
  // are cleared last, so that tests see only what they cause themselves.
  GridWidgetTest() : screen(device) {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 640}, {TsN_height, 480}};
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
    shell->topRealize();
    capture.lines().clear();
    g_events.clear();
    g_texts.clear();
  }
  // Runs before the members are destroyed, so the widgets are torn down while the fake windows,
  // grid windows and settings are still installed. The check avoids destroying a shell that is
  // already gone.
  ~GridWidgetTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  // Creates the grid with the given arguments plus a fixed 400 x 300 size, then manages it, which
  // realizes it under the realized shell.
  TsGridWidgetRec* grid(std::vector<TsArg> args = {}) {
    args.push_back({TsN_width, 400});
    args.push_back({TsN_height, 300});
    auto* g = static_cast<TsGridWidgetRec*>(tsCreateObject(
        "grid", &tsGridWidgetClassRec, shell, args.data(), static_cast<Cardinal>(args.size())));
    g->manageChild();
    return g;
  }
  void set(TsGridWidgetRec* g, std::vector<TsArg> args) {
    g->setValues(args.data(), static_cast<Cardinal>(args.size()));
  }
  static GkGridCore& kit(TsGridWidgetRec* g) { return *g->kit(); }
  // The cast holds because GridWindows::window hands out nothing but QvGridLink objects; another
  // TsGridWindows would break it.
  static QvGridLogic& logic(TsGridWidgetRec* g) {
    return *static_cast<QvGridLink*>(g->gridWindow())->logic();
  }
  std::vector<std::string> texts() { return TsLogCapture::texts(); }
  // The cell values of rows 1..R, columns 1..C, row by row, "|" between.
  static std::string values(TsGridWidgetRec* g, int r0, int c0, int r1, int c1) {
    std::string out;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        std::u16string v = kit(g).valueOf(r, c);
        // Each UTF-16 unit is narrowed to one char, so this helper suits ASCII cell texts only.
        out += std::string(v.begin(), v.end());
        // The separator is left out after the last cell alone, so an empty last cell shows as a
        // trailing "|".
        out += (r == r1 && c == c1) ? "" : "|";
      }
    return out;
  }
  std::vector<std::string> readStrings(TsGridWidgetRec* g, std::vector<TsArg> position) {
    set(g, position);
    // getValues answers for the selection that the set just before made, and that selection is
    // used up by one call, so position and read must stay paired. The texts are copied out of the
    // returned blob into strings of the test's own.
    TsCountedData got{};
    TsArg read{TsN_stringArray, ptr(&got)};
    g->getValues(&read, 1);
    std::vector<std::string> out;
    for (const std::string& t : tsGridTexts(got.data, got.count)) out.push_back(t);
    return out;
  }

  // Members are built from top to bottom and destroyed the other way round: the log capture is
  // there before everything else and outlasts it.
  TsLogCapture capture;
  FakeDevice device;
  FakeScreen screen;
  FakeWindows fakeWindows;
  GridWindows windows;
  EditSettings edits;
  tswtest::ShellRec* shell = nullptr;
};

TEST_F(GridWidgetTest, WindowStyleCountsAndHeadersByGridType) {
  struct Case {
    std::uint32_t type, style;
    std::uint32_t rowHeaderControl, colHeaderControl;  // control of (1, 0) and (0, 1)
  };
  // Types 3 and 4 mirror types 2 and 1 with the row and column headers exchanged. Type 0 is the
  // only one whose style has the bit 0x00200000 as well.
  const Case cases[] = {
      {0, 0x44300000, tsgrid::kHeader, tsgrid::kEdit},
      {1, 0x44100000, tsgrid::kHeader, tsgrid::kStatic},
      {2, 0x44100000, tsgrid::kHeader, tsgrid::kEdit},
      {3, 0x44100000, tsgrid::kEdit, tsgrid::kHeader},
      {4, 0x44100000, tsgrid::kStatic, tsgrid::kHeader},
  };
  for (const Case& c : cases) {
    TsGridWidgetRec* g = grid({{TsN_gridType, val(c.type)}, {TsN_rows, 3}, {TsN_columns, 2}});
    ASSERT_TRUE(g->isRealized()) << c.type;
    EXPECT_EQ(FakeWindows::win(g->nativeWindow)->style, c.style) << c.type;
    EXPECT_EQ(FakeWindows::win(g->nativeWindow)->id, 1234);
    EXPECT_EQ(kit(g).rowCount(), 3);
    EXPECT_EQ(kit(g).colCount(), 2);
    // A composed style carries a control only if one was set for it; otherwise the kit's default
    // control is the effective one, so both are folded into one comparison.
    EXPECT_EQ(kit(g).composeStyle(1, 0).control.value_or(kit(g).defaultControl()),
              c.rowHeaderControl)
        << c.type;
    EXPECT_EQ(kit(g).composeStyle(0, 1).control.value_or(kit(g).defaultControl()),
              c.colHeaderControl)
        << c.type;
    // No cell is synchronized until the server says so.
    EXPECT_FALSE(g->isCellSynchronized(1, 1));
    // Types 1 and 4 are the ones whose body cells must start read-only; for the others an unset
    // flag counts as writable.
    bool single = c.type == 1 || c.type == 4;
    EXPECT_EQ(kit(g).composeStyle(2, 2).readOnly.value_or(false), single) << c.type;
    g->destroy();
  }
  EXPECT_TRUE(texts().empty());
  // Zero counts are reported and shown as one; hidden headers are 0 wide.
  TsGridWidgetRec* g =
      grid({{TsN_rows, 0}, {TsN_columns, 0}, {TsN_rowHeader, 0}, {TsN_colHeader, 0}});
  // The log was checked empty just above, so these two lines can come only from the zero counts.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Grid rows = 0 not allowed",
                                               "Grid columns = 0 not allowed"}));
  EXPECT_EQ(kit(g).rowCount(), 1);
  EXPECT_EQ(kit(g).colCount(), 1);
  // Index 0 is the header row or column, so hiding a header means size 0 there while the body
  // keeps its cells.
  EXPECT_EQ(kit(g).rowHeight(0), 0);
  EXPECT_EQ(kit(g).colWidth(0), 0);
}

TEST_F(GridWidgetTest, WorkingSelectionKindsAndTheOutOfRangeReport) {
  // Control kind 1 (static text) on the working range, read back by cell.
  struct Case {
    const char* what;
    std::vector<TsArg> position;
    // Cells that must have received the control, and neighbours that must not have. For a rejected
    // selection the first list is empty and the second shows that nothing was applied.
    std::vector<std::pair<int, int>> in, out;
    const char* report;
  };
  // The four numbers are first row, first column, last row, last column: block covers rows 1 to 2
  // and columns 2 to 3. bad starts at row 2 but ends at row 1, which makes it invalid.
  TsRange block{{1, 2, 2, 3}}, bad{{2, 1, 1, 3}};
  // A row or column that was not given appears as -1 in the report, so the upside-down range is
  // reported with both as -1. With no position at all the change covers the body cells but leaves
  // the headers alone.
  const Case cases[] = {
      {"cell", {{TsN_row, 2}, {TsN_column, 3}}, {{2, 3}}, {{2, 2}, {1, 3}}, nullptr},
      {"row", {{TsN_row, 4}}, {{4, 1}, {4, 3}}, {{3, 1}, {5, 3}}, nullptr},
      {"column", {{TsN_column, 2}}, {{1, 2}, {5, 2}}, {{1, 1}, {3, 3}}, nullptr},
      {"range", {{TsN_range, ptr(&block)}}, {{1, 2}, {2, 3}}, {{1, 1}, {3, 2}}, nullptr},
      {"none", {}, {{1, 1}, {5, 3}}, {{0, 1}, {1, 0}}, nullptr},
      {"row 7 of 5",
       {{TsN_row, 7}},
       {},
       {{5, 1}, {1, 1}},
       "Grid selection out of range, Row=7, Column=-1. Total Rows=5, Total Columns=3"},
      {"column -2",
       {{TsN_column, val(-2)}},
       {},
       {{1, 1}},
       "Grid selection out of range, Row=-1, Column=-2. Total Rows=5, Total Columns=3"},
      {"range upside down",
       {{TsN_range, ptr(&bad)}},
       {},
       {{1, 1}, {2, 1}},
       "Grid selection out of range, Row=-1, Column=-1. Total Rows=5, Total Columns=3"},
  };
  for (const Case& c : cases) {
    // A new grid for each case, since a control set by one case would stay in the cells and spoil
    // the lists of the next.
    TsGridWidgetRec* g = grid({{TsN_rows, 5}, {TsN_columns, 3}});
    capture.lines().clear();
    std::vector<TsArg> args = c.position;
    args.push_back({TsN_control, 1});
    set(g, args);
    for (auto [r, col] : c.in)
      EXPECT_EQ(kit(g).composeStyle(r, col).control.value_or(0), tsgrid::kStatic)
          << c.what << " " << r << "," << col;
    for (auto [r, col] : c.out)
      EXPECT_NE(kit(g).composeStyle(r, col).control.value_or(0), tsgrid::kStatic)
          << c.what << " " << r << "," << col;
    if (c.report)
      EXPECT_EQ(texts(), std::vector<std::string>{c.report}) << c.what;
    else
      EXPECT_TRUE(texts().empty()) << c.what;
    // The one-shot selection is consumed.
    EXPECT_EQ(g->row, Cardinal(-1));
    EXPECT_EQ(g->selectionKind, 0);
    g->destroy();
  }
}

TEST_F(GridWidgetTest, StringArrayFillsMergesHeadersAndReadsBack) {
  TsGridWidgetRec* g = grid({{TsN_rows, 3}, {TsN_columns, 3}});
  TsRange r23{{1, 1, 2, 3}};
  // Five texts for a 2 x 3 range: the first row, two cells of the second.
  Blob five({"a", "b", "c", "d", "e"});
  set(g, {{TsN_range, ptr(&r23)}, {TsN_stringArray, ptr(&five.data)}});
  // The texts fill the range row by row. Six cells but five texts leave (2, 3) empty, hence the
  // closing "|", and that cell is the one named in the report.
  EXPECT_EQ(values(g, 1, 1, 2, 3), "a|b|c|d|e|");
  EXPECT_EQ(texts(),
            std::vector<std::string>{"Grid data out of range, Row=2, Column=3. Range selected ?"});
  EXPECT_EQ(g->stringArray.data, nullptr);  // never kept
  // A value with an extra text; a last text without its NUL ends at the
  // blob's end.
  Blob extra({"shown\x01hidden", "tail"}, false);
  TsRange r3{{3, 1, 3, 2}};
  set(g, {{TsN_range, ptr(&r3)}, {TsN_stringArray, ptr(&extra.data)}});
  EXPECT_EQ(values(g, 3, 1, 3, 2), "shown|tail");
  GkStyle cell = kit(g).composeStyle(3, 1);
  // The byte 0x01 divides the text: what precedes it is the cell's value, the rest is kept as a
  // user attribute and does not show.
  const std::u16string* hidden = cell.userAttribute(tsgrid::kAttrExtra);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(*hidden, u"hidden");
  // A header text with empty texts after it spans the three columns.
  Blob header({"Colour", "", ""});
  set(g, {{TsN_row, 0}, {TsN_stringArray, ptr(&header.data)}});
  // Asked at the last column, the kit gives the whole merged range, which proves that the empty
  // texts extended the header and did not become cells of their own.
  const GkRange* merged = kit(g).coveredRange(0, 3);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(*merged, GkRange::cells(0, 1, 0, 3));
  EXPECT_EQ(values(g, 0, 1, 0, 1), "Colour");
  // Freezing that would cut the merged header falls back to no freezing.
  set(g, {{TsN_column, 2}, {TsN_freezeColumns, 1}});
  // The header covers columns 1 to 3, so freezing up to column 2 would split it and the flag is
  // taken back. Freezing up to column 3 keeps the merge whole and is accepted.
  EXPECT_FALSE(g->freezeColumns);
  EXPECT_EQ(kit(g).frozenCols(), 0);
  set(g, {{TsN_column, 3}, {TsN_freezeColumns, 1}});
  EXPECT_TRUE(g->freezeColumns);
  EXPECT_EQ(kit(g).frozenCols(), 3);
  // Read back row by row, with an edit of the user in it.
  kit(g).setValue(1, 2, u"B2");
  EXPECT_EQ(readStrings(g, {{TsN_range, ptr(&r23)}}),
            (std::vector<std::string>{"a", "B2", "c", "d", "e", ""}));
  // While the user's change is unsent, the server's data is not applied.
  logic(g).eventMap.set(1, 1, 0);
  // Only (1, 1) is marked as changed, yet the whole row must keep its values: one unsent cell
  // blocks the array for all of its target.
  Blob late({"x", "y", "z"});
  set(g, {{TsN_row, 1}, {TsN_stringArray, ptr(&late.data)}});
  EXPECT_EQ(values(g, 1, 1, 1, 3), "a|B2|c");
  // Reading the cell forgets its unsent mark; then data applies again.
  readStrings(g, {{TsN_row, 1}, {TsN_column, 1}});
  // The read itself removes the mark, so the order read, then set is what lets the same blob
  // through the second time.
  EXPECT_EQ(logic(g).eventMap.count(), 0u);
  set(g, {{TsN_row, 1}, {TsN_stringArray, ptr(&late.data)}});
  EXPECT_EQ(values(g, 1, 1, 1, 3), "x|y|z");
}

TEST_F(GridWidgetTest, EnumArrayListsIdsAndReportsAMissingId) {
  TsGridWidgetRec* g = grid({{TsN_rows, 2}, {TsN_columns, 2}});
  struct Case {
    Blob blob;
    std::u16string list;
    std::vector<std::u16string> ids;
    bool reported;
  };
  // Texts and ids alternate. "blue" has no id after it, so it is dropped from the list and
  // reported, while the complete pair before it is still used, with or without a final NUL.
  Case cases[] = {
      {Blob({"red", "R", "green", "G"}), u"red\ngreen", {u"R", u"G"}, false},
      {Blob({"red", "R", "blue"}), u"red", {u"R"}, true},
      {Blob({"red", "R", "blue"}, false), u"red", {u"R"}, true},
  };
  for (Case& c : cases) {
    capture.lines().clear();
    set(g, {{TsN_column, 2}, {TsN_control, 3}, {TsN_enumArray, ptr(&c.blob.data)}});
    GkStyle s = kit(g).composeStyle(1, 2);
    EXPECT_EQ(s.choiceList.value_or(u"?"), c.list);
    ASSERT_TRUE(s.itemData.has_value());
    // itemData carries the address of a vector of ids as a plain number, so this cast must name
    // exactly the type that was stored; the ids stand in the same order as the list's lines.
    EXPECT_EQ(*reinterpret_cast<const std::vector<std::u16string>*>(*s.itemData), c.ids);
    EXPECT_EQ(texts().size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(texts()[0], "Listbox item ID is missing");
    }
  }
  // Read back from a drop-down cell as (text, id) pairs.
  set(g, {{TsN_column, 2}, {TsN_enumArray, ptr(&cases[0].blob.data)}});
  set(g, {{TsN_row, 2}, {TsN_column, 2}});
  TsCountedData got{};
  // Starts with a value other than the expected 3, so that a read which writes nothing is noticed.
  std::uint32_t kind = 9;
  TsArg read[] = {{TsN_enumArray, ptr(&got)}, {TsN_control, ptr(&kind)}};
  set(g, {{TsN_row, 2}, {TsN_column, 2}});
  g->getValues(read, 2);
  // The pairs come back flat, text then id, in the same form in which they were sent.
  EXPECT_EQ(tsGridTexts(got.data, got.count), (std::vector<std::string>{"red", "R", "green", "G"}));
  EXPECT_EQ(kind, 3u);
}

TEST_F(GridWidgetTest, StylesOfTheWorkingRange) {
  TsGridWidgetRec* g = grid({{TsN_rows, 3}, {TsN_columns, 3}});
  // maxLength x (1 + zero-width allowance), and the display width.
  edits.zeroWidth = 2;
  set(g, {{TsN_column, 1}, {TsN_maxLength, 10}});
  // 10 x (1 + 2) = 30; the display width below stays at the 10 that was sent.
  EXPECT_EQ(kit(g).composeStyle(2, 1).maxLength.value_or(0), 30);
  EXPECT_EQ(*kit(g).composeStyle(2, 1).userAttribute(tsgrid::kAttrDisplayWidth), u"10");
  // The colour pixel rule: system colours and RGB.
  set(g, {{TsN_row, 1},
          {TsN_column, 1},
          {TsN_foreground, val(0xF0000000u)},
          {TsN_background, val(0x0000FF)}});
  // The top byte 0xF0 is 240, and 254 - 240 selects system colour 14. The background has a zero
  // top byte and is taken as a plain colour value.
  EXPECT_EQ(kit(g).composeStyle(1, 1).textColor, GkColor::sys(254 - 0xF0));
  EXPECT_EQ(kit(g).composeStyle(1, 1).interior, (GkColor{false, 0x0000FF}));
  // Justification, editable, synchronized, format.
  set(g, {{TsN_row, 2},
          {TsN_column, 2},
          {TsN_justification, 2},
          {TsN_editable, 0},
          {TsN_synchronized, 1},
          {TsN_dateTimeFormat, ptr("dd.MM.yyyy")}});
  GkStyle s = kit(g).composeStyle(2, 2);
  EXPECT_EQ(s.hAlign.value_or(-1), kGkAlignFar);
  EXPECT_TRUE(s.readOnly.value_or(false));
  EXPECT_TRUE(g->isCellSynchronized(2, 2));
  // The neighbour in the same row checks that the synchronized mark belongs to one cell and not to
  // the row.
  EXPECT_FALSE(g->isCellSynchronized(2, 3));
  EXPECT_EQ(*s.userAttribute(tsgrid::kAttrFormat), u"dd.MM.yyyy");
  // Right to left: a numeric field set left shows right, text stays left.
  edits.rtl = true;
  // One type for each column from the first: column 1 gets 1, column 2 gets 2, column 3 gets 4.
  // The same justification 1 then ends on opposite sides in columns 1 and 2.
  std::int32_t types[] = {1, 2, 4};
  TsLongArray fieldTypes{3, types};
  // The first value is the checked one, the second the unchecked one.
  std::int32_t checkValues[] = {7, 8};
  TsLongArray dbValues{2, checkValues};
  set(g, {{TsN_dbFieldType, ptr(&fieldTypes)}, {TsN_dbFieldValue, ptr(&dbValues)}});
  set(g, {{TsN_column, 1}, {TsN_justification, 1}});
  set(g, {{TsN_column, 2}, {TsN_justification, 1}});
  EXPECT_EQ(kit(g).composeStyle(1, 1).hAlign.value_or(-1), kGkAlignFar);
  EXPECT_EQ(kit(g).composeStyle(1, 2).hAlign.value_or(-1), kGkAlignNear);
  // Field types with the check-box pair.
  EXPECT_EQ(*kit(g).composeStyle(1, 3).userAttribute(tsgrid::kAttrFieldType), u"4");
  EXPECT_EQ(*kit(g).composeStyle(1, 3).userAttribute(tsgrid::kAttrChecked), u"7");
  EXPECT_EQ(*kit(g).composeStyle(1, 3).userAttribute(tsgrid::kAttrUnchecked), u"8");
  // Sizes: one height for every row, widths of a block.
  std::int32_t h[] = {33};
  TsLongArray one{1, h};
  set(g, {{TsN_rowHeight, ptr(&one)}});
  EXPECT_EQ(kit(g).rowHeight(1), 33);
  EXPECT_EQ(kit(g).rowHeight(3), 33);
  std::int32_t w[] = {50, 60, 70, 80};  // one more than the block has
  TsLongArray widths{4, w};
  TsRange block{{1, 2, 1, 3}};
  set(g, {{TsN_range, ptr(&block)}, {TsN_colWidth, ptr(&widths)}});
  // Widths are dealt out from the block's first column: 50 to column 2, 60 to column 3. The two
  // left over are ignored without a report, as the empty log at the end confirms.
  EXPECT_EQ(kit(g).colWidth(2), 50);
  EXPECT_EQ(kit(g).colWidth(3), 60);
  EXPECT_TRUE(texts().empty());
}

TEST_F(GridWidgetTest, StateCommands) {
  TsGridWidgetRec* g = grid({{TsN_rows, 4}, {TsN_columns, 2}});
  set(g, {{TsN_row, 2}, {TsN_gridSetState, 1}});
  EXPECT_TRUE(kit(g).isSelected(2, 1));
  EXPECT_FALSE(kit(g).isSelected(3, 1));
  set(g, {{TsN_row, 2}, {TsN_gridSetState, 2}});
  EXPECT_FALSE(kit(g).isSelected(2, 1));
  // The pending current cell waits for the shell's window to be active.
  set(g, {{TsN_row, 3}, {TsN_column, 2}, {TsN_gridSetState, 3}});
  GkIndex r = 0, c = 0;
  // Written as a pair because the kit may already have a current cell somewhere; what must not
  // have happened is a move to row 3.
  EXPECT_FALSE(kit(g).currentCell(&r, &c) && r == 3);
  fakeWindows.active = shell->nativeWindow;
  set(g, {{TsN_row, 3}, {TsN_column, 2}, {TsN_gridSetState, 3}});
  ASSERT_TRUE(kit(g).currentCell(&r, &c));
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 2);
  set(g, {{TsN_column, 1}, {TsN_gridSetState, 5}});
  // The fallback is the opposite of the expected answer here and in the next check, so a style
  // that was never set fails the test instead of passing by accident.
  EXPECT_FALSE(kit(g).composeStyle(1, 1).enabled.value_or(true));
  set(g, {{TsN_column, 1}, {TsN_gridSetState, 4}});
  EXPECT_TRUE(kit(g).composeStyle(1, 1).enabled.value_or(false));
  set(g, {{TsN_row, 4}, {TsN_gridSetState, 6}});
  // State 6 has two effects to keep together: the attribute that marks the row and the read-only
  // flag of its cells.
  EXPECT_EQ(*kit(g).composeStyle(4, 2).userAttribute(tsgrid::kAttrDisplayOnly), u"1");
  EXPECT_TRUE(kit(g).composeStyle(4, 2).readOnly.value_or(false));
  set(g, {{TsN_gridSetState, 7}});
  EXPECT_TRUE(g->suspended);
  set(g, {{TsN_rows, 5}});
  // An ordinary change in between must not end the suspension; only state 8 does.
  EXPECT_TRUE(g->suspended);
  set(g, {{TsN_gridSetState, 8}});
  EXPECT_FALSE(g->suspended);
  // The command is one-shot like the selection: it returns to 0, so a later setValues does not
  // repeat it.
  EXPECT_EQ(g->gridSetState, 0u);
  // The selected rows read back.
  std::int32_t rows[] = {1, 3};
  TsLongArray sel{2, rows};
  set(g, {{TsN_selectionArray, ptr(&sel)}});
  TsLongArray got{};
  TsArg read{TsN_selectionArray, ptr(&got)};
  g->getValues(&read, 1);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.values[0], 1);
  EXPECT_EQ(got.values[1], 3);
}

TEST_F(GridWidgetTest, TypedTextComesBackAsGridEvents) {
  TsGridWidgetRec* g = grid({{TsN_rows, 2}, {TsN_columns, 2}});
  g->addCallback(tsQuark(TsN_callback), new TsFunctionCallback(g, &recordEvent, nullptr));
  kit(g).setCurrentCell(1, 2, kGkMakeCurrent);
  // Making the cell current may raise events of its own; they are dropped so that the first one
  // recorded belongs to the key.
  g_events.clear();
  ASSERT_TRUE(kit(g).processKeys(nullptr, gkkey::kChar, 'q', 1, 0));
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events.front().row, 1);
  EXPECT_EQ(g_events.front().column, 2);
  // Events off while the widget changes the grid itself.
  g_events.clear();
  // The flag silences the callback without stopping the grid: the current cell still moves.
  g->notifyEnabled = false;
  kit(g).setCurrentCell(2, 2, kGkMakeCurrent);
  EXPECT_TRUE(g_events.empty());
  g->notifyEnabled = true;
  // The typed value reads back.
  EXPECT_EQ(readStrings(g, {{TsN_row, 1}, {TsN_column, 2}}), std::vector<std::string>{"q"});
}

TEST_F(GridWidgetTest, DragNamesAndHostileSizes) {
  TsGridWidgetRec* g = grid({{TsN_rows, 2}, {TsN_columns, 3}, {TsN_dragNames, ptr("a,b")}});
  // One entry for each column counted from 0: the header column has no name, "a" and "b" go to
  // columns 1 and 2, and column 3 gets an empty name because the list is too short.
  EXPECT_EQ(g->splitDragNames(), (std::vector<std::u16string>{u"", u"a", u"b", u""}));
  // Huge counts and sizes: bounded, no allocation by the count.
  std::int32_t big[] = {1 << 30, -5};
  TsLongArray sizes{2, big};
  set(g, {{TsN_rows, 0x7FFFFFFF}, {TsN_rowHeight, ptr(&sizes)}, {TsN_colWidth, ptr(&sizes)}});
  EXPECT_EQ(kit(g).rowCount(), 0x7FFFFFFF);
  // The first size, 1 << 30, is cut to the kit's maximum and the negative second one becomes 0.
  // Two values touch just rows 1 and 2, however many rows there are.
  EXPECT_EQ(kit(g).rowHeight(1), kGkMaxSize);
  EXPECT_EQ(kit(g).rowHeight(2), 0);
  TsLongArray got{};
  TsArg read{TsN_rowHeight, ptr(&got)};
  set(g, {{TsN_row, 5}});
  g->getValues(&read, 1);
  // With row 5 selected one height is returned; the answer is sized by the selection and not by
  // the huge row count.
  EXPECT_EQ(got.count, 1u);
}

// ---- Blob readers, tables, converters ----
TEST(GridTables, BlobReadersStayInsideTheirLength) {
  const char texts[] = {'a', 0, 'b', 'c', 0, 'd'};
  // The last text has no NUL and ends where the length ends. With a length of 3 the second text is
  // cut to "b", so the length wins over the NUL that follows in memory.
  EXPECT_EQ(tsGridTexts(texts, sizeof texts), (std::vector<std::string>{"a", "bc", "d"}));
  EXPECT_EQ(tsGridTexts(texts, 3), (std::vector<std::string>{"a", "b"}));
  // The third argument limits the number of texts, here to the first one.
  EXPECT_EQ(tsGridTexts(texts, sizeof texts, 1), std::vector<std::string>{"a"});
  EXPECT_TRUE(tsGridTexts(nullptr, 100).empty());
  bool missing = false;
  // Three texts make one full pair, "a" with "bc"; "d" is left without an id and sets the flag.
  EXPECT_EQ(tsGridEnumPairs(texts, sizeof texts, &missing).size(), 1u);
  EXPECT_TRUE(missing);
  // Whole 8-byte entries only.
  std::int32_t list[5] = {7, 1, 9, 2, 11};
  // 20 bytes hold two entries of 8 bytes; the remaining 4, the number 11, are not enough for a
  // third and are dropped.
  auto entries = tsGridObjectList(list, 20);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].object, 9);
  EXPECT_EQ(entries[1].flags, 2u);
  // Only the first 0x01 divides the cell text; a later one stays inside the extra part.
  TsGridCellText t = tsGridSplitCell("v\x01x\x01y");
  EXPECT_EQ(t.value, "v");
  EXPECT_EQ(t.extra, "x\x01y");
}

TEST(GridTables, ControlsColoursKeysSeparators) {
  // The index is the control kind, so the loop checks both directions of the table. An unknown
  // kind falls back to the id of kind 0, and an unknown id to kind 0.
  const std::uint32_t ids[] = {52512, 52513, 174, 171, 173, 101, 102};
  for (std::uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(tsGridControlId(k), ids[k]);
    EXPECT_EQ(tsGridControlKind(ids[k]), k);
  }
  EXPECT_EQ(tsGridControlId(99), 52512u);
  EXPECT_EQ(tsGridControlKind(185), 0u);
  struct Colour {
    std::uint32_t pixel;
    GkColor want;
  };
  // Top bytes 0x41 and 0xFE give system colours, 254 - 0x41 = 189 and 0. Their neighbours 0x40 and
  // 0xFF do not: there the pixel is kept with its top byte reduced to the low two bits, so
  // 0xFF123456 becomes 0x03123456.
  const Colour colours[] = {
      {0x41000000, GkColor::sys(254 - 0x41)}, {0xFE000000, GkColor::sys(0)},
      {0x40123456, {false, 0x00123456}},      {0xFF123456, {false, 0x03123456}},
      {0x01ABCDEF, {false, 0x01ABCDEF}},      {0x02000010, {false, 0x02000010}},
  };
  for (const Colour& c : colours) EXPECT_EQ(tsGridColour(c.pixel), c.want) << std::hex << c.pixel;
  struct Key {
    bool character;
    std::uint32_t key, mods;
    bool accepted;
  };
  // The same key changes its answer with the modifiers: 0x24 is refused with 0 but accepted with
  // 1, and 'a' is accepted with 8 yet refused with 12. Value 3 is refused with 4 and accepted with
  // 5.
  const Key keys[] = {
      {false, 0x23, 0, false}, {false, 0x24, 0, false}, {false, 0x2D, 0, false},
      {false, 0x24, 1, true},  {false, 0x41, 0, true},  {true, 'a', 0, false},
      {true, 'a', 1, false},   {true, 0x1B, 0, true},   {true, 'a', 12, false},
      {true, 'a', 8, true},    {true, 'a', 5, true},    {true, 3, 4, false},
      {true, 22, 4, false},    {true, 24, 4, false},    {true, 127, 4, false},
      {true, 3, 5, true},      {true, 'z', 4, true},
  };
  for (const Key& k : keys)
    EXPECT_EQ(tsGridAcceptsKey(k.character, k.key, k.mods), k.accepted)
        << k.character << " " << k.key << " " << k.mods;
  EXPECT_EQ(std::u16string(tsGridFilterSeparator(1)), u" AND ");
}

TEST(GridTables, ConvertersOfTheGridTypes) {
  TsLogCapture capture;
  struct Case {
    const char* text;
    bool ok;
    TsRange want;
  };
  // Commas and blanks both separate, and -1 is stored as all bits set. Exactly four numbers are
  // needed; a word or a number too large for its field makes the whole conversion fail.
  const Case cases[] = {
      {"1, 2, 3, 4", true, {{1, 2, 3, 4}}},
      {" 0 0 10 5 ", true, {{0, 0, 10, 5}}},
      {"-1,-1,-1,-1", true, {{~0u, ~0u, ~0u, ~0u}}},
      {"1,2,3", false, {}},
      {"1,2,3,4,5", false, {}},
      {"1,2,x,4", false, {}},
      {"99999999999,0,0,0", false, {}},
  };
  for (const Case& c : cases) {
    TsRange r{};
    // The source size counts the NUL, as for the other string values handed to the converters
    // below.
    TsrmValue from{static_cast<Cardinal>(std::strlen(c.text) + 1), const_cast<char*>(c.text)};
    TsrmValue to{sizeof r, &r};
    EXPECT_EQ(TsStringToRange(nullptr, nullptr, nullptr, &from, &to, nullptr) != 0, c.ok) << c.text;
    if (c.ok) {
      // The result is compared only after a success, since nothing is promised about the target
      // when the conversion fails.
      EXPECT_EQ(std::memcmp(&r, &c.want, sizeof r), 0) << c.text;
    }
  }
  std::uint32_t v = 0;
  TsrmValue from{2, const_cast<char*>("4")}, to{4, &v};
  EXPECT_TRUE(TsStringToGridType(nullptr, nullptr, nullptr, &from, &to, nullptr));
  EXPECT_EQ(v, 4u);
  TsrmValue word{5, const_cast<char*>("edit")};
  // This converter takes numbers and not names, so "edit" fails and leaves a message naming the
  // source and target types.
  EXPECT_FALSE(TsStringToControl(nullptr, nullptr, nullptr, &word, &to, nullptr));
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines().back().text, "Cannot convert edit from String to Control");
}
