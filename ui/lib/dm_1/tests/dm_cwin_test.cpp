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
#include "dm_views.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;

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
    g_view_log = &g_log;
  }
  void TearDown() override {
    g_view_log = nullptr;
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
  std::vector<std::string> g_log;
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
            (std::vector<std::string>{"dumpCells 101", "dumpCells 40",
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
