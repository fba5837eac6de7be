// The state attribute on character and graphics windows and the cells of a
// main window's character-session base answered on get, through request
// frames on the real toolkit's objects with character-cell views of the
// test's own behind them.
#include <string>
#include <vector>

#include "dm_accel.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;

std::vector<std::string> g_log;
void note(const std::string& s) { g_log.push_back(s); }

// Serialised cells: SIZE bytes are always written, so the test sees how
// large a buffer it was given.
void fill(char* buffer, int size, char c) {
  for (int i = 0; i < size - 1; ++i) buffer[i] = c;
  buffer[size - 1] = 0;
}

class TestCWinRec : public TsCWinWidgetRec, public TsCWinView {
 public:
  using TsCWinWidgetRec::TsCWinWidgetRec;
  TestCWinRec(const TestCWinRec& other) : TsCWinWidgetRec(other), TsCWinView() {}
  TS_OBJECT_CLONE(TestCWinRec)
  void putStringAt(int, int, const char*, int) override {}
  void writeText(const char*, int) override {}
  void fillArea(int, int, int, int, int) override {}
  void drawBox(int, int, int, int, int) override {}
  void drawBorder(int) override {}
  void setBorderAttributes(int) override {}
  void eraseCells(int, int, int, int) override {}
  void clearCells(int, int, int, int) override {}
  void setColor(int) override {}
  void setCursorStyle(int) override {}
  void setCursorPosition(int, int) override {}
  void toggleCellAttribute(int, int, int) override {}
  void modifyCellAttributes(int, int, int, int, int) override {}
  void copyOverlap(TsCWinView*) override {}
  bool moveTo(int, int) override { return false; }
  void resize(int, int) override {}
  void serializeCells(char* buffer, int size) override {
    note("serializeCells " + std::to_string(size));
    fill(buffer, size, 'c');
  }
};
using TestCWinClass = TsClassRecOf<TestCWinRec, TsCWinWidgetClassRec>;
TestCWinClass testCWinClass(&tsCWinWidgetClassRec, "TestCWinClassRec", nullptr, 0);

class TestBaseRec : public TsBaseWidgetRec, public TsBaseView {
 public:
  using TsBaseWidgetRec::TsBaseWidgetRec;
  TestBaseRec(const TestBaseRec& other) : TsBaseWidgetRec(other), TsBaseView() {}
  TS_OBJECT_CLONE(TestBaseRec)
  void recomputeSize() override {}
  void redrawCells(int, int, int, int) override { note("redrawCells"); }
  bool refreshStacking() override {
    note("refreshStacking");
    return false;
  }
  void updateCaret() override { note("updateCaret"); }
  void pushWindowOnTop(TsCWinView* w) override {
    note("pushWindowOnTop");
    top = w;
  }
  void appendWindowAtBottom(TsCWinView* w) override {
    note("appendWindowAtBottom");
    bottom = w;
  }
  void unlinkWindow(TsCWinView*) override {}
  void raiseWindow(TsCWinView*) override { note("raiseWindow"); }
  void redrawMovedWindow(TsCWinView*, int, int) override {}
  void redrawAll(int mode) override { note("redrawAll " + std::to_string(mode)); }
  void serializeGrid(char* buffer, int size) override {
    note("serializeGrid " + std::to_string(size));
    fill(buffer, size, 'g');
  }
};
using TestBaseClass = TsClassRecOf<TestBaseRec, TsBaseWidgetClassRec>;
TestBaseClass testBaseClass(&tsBaseWidgetClassRec, "TestBaseClassRec", nullptr, 0);

class TestGWinRec : public TsGWinWidgetRec, public TsGWinView {
 public:
  using TsGWinWidgetRec::TsGWinWidgetRec;
  TestGWinRec(const TestGWinRec& other) : TsGWinWidgetRec(other), TsGWinView() {}
  TS_OBJECT_CLONE(TestGWinRec)
  void deleteAllParts() override { note("deleteAllParts"); }
  void paint(void*, bool) override {}
  TsGPartRec* createPart(int, TsArgVal, TsArgVal, TsGPartRec*) override { return nullptr; }
  TsGPartRec* findPartAt(int, int) override { return nullptr; }
  void findPartsInRect(int, int, int, int, int, int*, int* count) override { *count = 0; }
  void deletePart(TsGPartRec*) override {}
  void ungroupPart(TsGPartRec*) override {}
  void setGroupMembers(TsGPartRec*, int, const int*) override {}
  void queueArea(TsGPartRec*) override {}
  TsGUpdateList* updateList() override { return nullptr; }
};
using TestGWinClass = TsClassRecOf<TestGWinRec, TsGWinWidgetClassRec>;
TestGWinClass testGWinClass(&tsGWinWidgetClassRec, "TestGWinClassRec", nullptr, 0);

// Puts the test's classes into the class table while the fixture runs.
class ClassSwap {
 public:
  ClassSwap(TsObjectClassRec** slot, TsObjectClassRec* with) : slot_(slot), old_(*slot) {
    *slot = with;
  }
  ~ClassSwap() { *slot_ = old_; }
  ClassSwap(const ClassSwap&) = delete;
  ClassSwap& operator=(const ClassSwap&) = delete;

 private:
  TsObjectClassRec** slot_;
  TsObjectClassRec* old_;
};

class DmCWinTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallTemplateAndAccelProcs();
    window_objects_ = true;
    send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow),
          create_object(kP, 10, DsCcwindow, kMain), create_object(kP, 11, DsCcwindow, kMain),
          create_object(kP, 12, DsCgwindow, kMain), create_object(kP, 13, DsClabel, kMain)});
    base_ = dynamic_cast<TestBaseRec*>(main()->base_widget.get());
    ASSERT_NE(base_, nullptr);
    base_->rows = 24;
    base_->columns = 80;
    for (std::uint32_t o : {10u, 11u}) {
      auto* w = dynamic_cast<TestCWinRec*>(widget(o));
      ASSERT_NE(w, nullptr);
      w->base = base_;
      w->rows = 2;
      w->columns = 3;
      w->object = static_cast<std::int32_t>(o);
    }
    cwin_ = dynamic_cast<TestCWinRec*>(widget(10));
    ASSERT_NE(dynamic_cast<TestGWinRec*>(widget(12)), nullptr);
    clear_reports();
    frames();
    g_log.clear();
  }
  void TearDown() override {
    send(destroy_process(kP));
    window_objects_ = false;
    DmHarness::TearDown();
  }
  DmMainWindowEntry* main() {
    return static_cast<DmMainWindowEntry*>(
        DmFindObjectOfType(DmFindProcess(kP), kMain, DsCmwindow));
  }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(DmFindProcess(kP), static_cast<std::int32_t>(o));
  }
  TsObjectRec* widget(std::uint32_t o) { return DmWindow(object(o))->widget.get(); }
  void state(std::uint32_t o, int s) { send(Request(24, kP, o).integer(DsNsetState, s)); }
  std::vector<std::string> log() {
    std::vector<std::string> l = g_log;
    g_log.clear();
    return l;
  }

  ClassSwap cwin_class_{&DmObjectClassTable[DsCcwindow].widget_class, &testCWinClass};
  ClassSwap gwin_class_{&DmObjectClassTable[DsCgwindow].widget_class, &testGWinClass};
  ClassSwap base_class_{&DmObjectClassTable[DsCmwindow].extension->widgets[5].widget_class,
                        &testBaseClass};
  TestBaseRec* base_ = nullptr;
  TestCWinRec* cwin_ = nullptr;
};

// A character window is mapped, stacked and shown inside its base.
TEST_F(DmCWinTest, CharacterWindowStatesActInTheBase) {
  cwin_->changed = true;
  state(10, 1);
  EXPECT_TRUE(cwin_->mapped);
  EXPECT_TRUE(object(10)->flags & 0x02);
  state(10, 2);
  EXPECT_FALSE(cwin_->mapped);
  EXPECT_FALSE(object(10)->flags & 0x02);
  state(10, 1);
  log();
  struct Case {
    int state;
    std::vector<std::string> calls;
  } cases[] = {
      {4, {"pushWindowOnTop", "redrawCells"}},        // on top of the base
      {5, {"appendWindowAtBottom", "redrawCells"}},   // to the bottom
      {15, {"pushWindowOnTop", "redrawCells"}},       // top
      {16, {"appendWindowAtBottom", "redrawCells"}},  // bottom
      // Raised, changed cells repainted; the first of them is the main
      // window's first show, the next redraws its base's windows.
      {11, {"raiseWindow"}},
      {12, {"raiseWindow", "redrawAll 0"}},
  };
  for (const Case& c : cases) {
    base_->top = base_->bottom = nullptr;
    state(10, c.state);
    EXPECT_EQ(log(), c.calls) << c.state;
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// States 3 and 11 to 13: the main window is realized on the way, the first
// show maps its base, later ones redraw it (the whole grid for 13).
TEST_F(DmCWinTest, ShowingRealizesTheMainWindowAndItsBase) {
  EXPECT_TRUE(main()->flags & 0x01);
  state(10, 3);
  EXPECT_FALSE(main()->flags & 0x01);  // the first show happened
  EXPECT_EQ(log(), (std::vector<std::string>{"refreshStacking", "updateCaret"}));
  state(10, 3);
  EXPECT_EQ(log(), (std::vector<std::string>{"refreshStacking", "updateCaret", "redrawAll 0"}));
  state(11, 13);
  EXPECT_EQ(log(), (std::vector<std::string>{"raiseWindow", "redrawAll 1"}));
  state(kMain, 3);
  EXPECT_EQ(log(), (std::vector<std::string>{"redrawAll 0"}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A graphics window: mapped for the first time by its first show, redrawn
// after; state 10 removes its parts before raising it; other types ignore
// state 10.
TEST_F(DmCWinTest, GraphicsWindowStates) {
  DmObjectEntry* g = object(12);
  ASSERT_TRUE(g->flags & 0x01);
  state(12, 3);
  EXPECT_FALSE(g->flags & 0x01);
  state(12, 10);
  EXPECT_EQ(log(), (std::vector<std::string>{"deleteAllParts"}));
  state(13, 10);
  state(10, 10);
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// The cells answered for DsNdata: the buffer is as large as asked but never
// larger than the cells can fill; a negative size and a window that is no
// character window are refused.
TEST_F(DmCWinTest, ObjectDataIsBoundedByTheWindowsCells) {
  auto get = [&](std::uint32_t window, std::uint32_t size) {
    Request r(25, kP, kMain);
    if (window) r.integer(DsNwindow, window);
    r.integer(DsNsize, size).data(DsNdata, {});
    send(r);
  };
  // A window of 2 x 3 cells: at most 2 * (3 * 15 + 5) + 1 bytes.
  get(10, 0x7FFFFFFF);
  get(10, 40);
  get(0, 1u << 30);  // the whole base of 24 x 80 cells
  get(10, 0);
  EXPECT_EQ(log(),
            (std::vector<std::string>{"serializeCells 101", "serializeCells 40",
                                      "serializeGrid " + std::to_string(24 * (80 * 15 + 5) + 1)}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // The reply: the top window, the base's size, then the rows, columns and
  // the buffer.
  const std::size_t before = wire().size();
  get(11, 8);
  Bytes expected = Request(25, kP, kMain)
                       .integer(DsNwindow, 0)
                       .integer(DsNsize, 0)
                       .integer(DsNrows, 2)
                       .integer(DsNcolumns, 3)
                       .data(DsNdata, {'c', 'c', 'c', 'c', 'c', 'c', 'c', 0})
                       .bytes();
  expected[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), expected);
  log();
  get(10, 0xFFFFFFFF);  // -1
  get(13, 10);          // a label
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmGetObjectData: value DsNsize=-1 out of range (0,101)\n/4",
                           "DmGetObjectData: object 13 in process 7 is not of type cwindow\n/4"}));
}

// DsNwindow on a main window answers the character window on top of its
// base.
TEST_F(DmCWinTest, TheTopCharacterWindow) {
  state(11, 4);
  const std::size_t before = wire().size();
  send(Request(25, kP, kMain).integer(DsNwindow, 0));
  Bytes expected = Request(25, kP, kMain).integer(DsNwindow, 11).bytes();
  expected[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), expected);
}

}  // namespace
}  // namespace dmtest
