// Widget callbacks to event frames: a table of callbacks fired on the
// objects of a main window, each with the exact frame it must send (or
// none), and the rules on masks, target processes and the running state.
#include <functional>
#include <string>
#include <vector>

#include "dm_callback.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_quark.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;       // the process that made the objects
constexpr std::int32_t kGroup = 9;    // its main window's process group
constexpr std::uint32_t kMain = 1;    // the main window
constexpr std::uint32_t kButton = 2;  // a push button in it
constexpr std::uint32_t kSlider = 3;  // a slider in it

// An event frame: marker, kind 4, type, process, object, then the body as
// (value, bytes) pairs, big-endian.
Bytes frame(int type, std::int32_t process, std::int32_t object,
            std::vector<std::pair<std::int64_t, int>> body = {}) {
  Bytes b = {0x9A, 0xEA, 0, 4};
  auto put = [&](std::int64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(type, 2);
  put(process, 4);
  put(object, 4);
  for (auto [v, n] : body) put(v, n);
  return b;
}

class DmCallbackTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallClassCallbacks();
    window_objects_ = true;
    send({create_process(kP, "app"),
          create_object(kP, kMain, DsCmwindow).integer(DsNprocessGroup, kGroup),
          create_object(kP, kButton, DsCpushButton, kMain),
          create_object(kP, kSlider, DsCslider, kMain)});
    ASSERT_TRUE(reports().empty()) << ::testing::PrintToString(reports());
    DmSetEventsRunning(true);
    frames();
  }
  void TearDown() override {
    DmSetEventsRunning(false);
    send(destroy_process(kP));
    window_objects_ = false;
    DmHarness::TearDown();
  }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(DmFindProcess(kP), static_cast<std::int32_t>(o));
  }
  DmMainWindowEntry* main_window() { return static_cast<DmMainWindowEntry*>(object(kMain)); }
  // What FIRE sends.
  Bytes sent(const std::function<void()>& fire) {
    frames();
    const std::size_t at = wire().size();
    fire();
    frames();
    return Bytes(wire().begin() + static_cast<long>(at), wire().end());
  }
};

TEST_F(DmCallbackTest, CallbacksGiveTheirFrames) {
  DmObjectEntry* button = object(kButton);
  DmObjectEntry* slider = object(kSlider);
  DmMainWindowEntry* m = main_window();
  ASSERT_TRUE(button && slider && m);
  static_cast<DmWindowEntry*>(button)->process_word = 5;  // the button's return value
  for (DmObjectEntry* e : {button, slider, static_cast<DmObjectEntry*>(m)}) e->event_mask = ~0u;
  TsObjectRec* work = m->widget.get();
  TsObjectRec* track = static_cast<DmWindowEntry*>(slider)->widget.get();
  DmButtonCallData pressed{3, 1};
  DmHelpCallData help{-1, 4, 6, 2};
  DmHelpCallData help_own{12, 0, 0, 1};
  DmScrollCallData scroll{2, 40};
  DmScrollCallData scroll_end{11, 40};
  DmSelectionCallData pick{3, 1, 2, 1};
  DmGridCallData grid{1, 2, 80, 16, 1, 2, 3, 4, 1, 7, 1, nullptr};
  DmResizeCallData size{640, 480};
  DmOleCallData ole{1, 2, 3, 4};

  struct Case {
    const char* what;
    std::function<void()> fire;
    Bytes frame;
  };
  const std::vector<Case> cases = {
      {"button select: the return value, the state, the type",
       [&] { DmActivateCallback(nullptr, button, &pressed); },
       frame(DsNbuttonSelect, kGroup, kButton, {{5, 2}, {3, 2}, {DsCpushButton, 2}})},
      {"help -1 on a push button: its return value",
       [&] { DmHelpCallback(nullptr, button, &help); },
       frame(DsNhelpEvent, kGroup, kButton, {{5, 4}, {4, 4}, {6, 4}, {2, 4}})},
      {"help with a value of its own", [&] { DmHelpCallback(nullptr, m, &help_own); },
       frame(DsNhelpEvent, kGroup, kMain, {{12, 4}, {0, 4}, {0, 4}, {1, 4}})},
      {"scroll bar outside a slider", [&] { DmScrollbarCallback(work, m, &scroll); },
       frame(DsNscrollbarSelect, kGroup, kMain, {{2, 2}, {40, 4}})},
      {"the track bar of a slider is silent",
       [&] { DmScrollbarCallback(track, slider, &scroll); },
       {}},
      {"scroll action 11 is never sent", [&] { DmScrollbarCallback(work, m, &scroll_end); }, {}},
      {"change focus with the mask: the key",
       [&] { DmChangeFocusCallback(work, m, reinterpret_cast<TsPointer>(std::intptr_t{0x0d})); },
       frame(DsNchangeFocus, kGroup, kMain, {{0x0d, 4}})},
      {"list selection", [&] { DmSelectionCallback(nullptr, button, &pick); },
       frame(DsNlistBoxSelect, kGroup, kButton, {{3, 4}, {1, 4}, {2, 2}})},
      {"tab select: the page",
       [&] { DmTabFrameCallback(nullptr, m, reinterpret_cast<TsPointer>(std::intptr_t{2})); },
       frame(DsNtabSelect, kGroup, kMain, {{2, 2}})},
      {"grid event: cell, sizes, range, mark, reason", [&] { DmGridCallback(nullptr, m, &grid); },
       frame(DsNgridEvent, kGroup, kMain,
             {{1, 4}, {2, 4}, {80, 4}, {16, 4}, {2, 4}, {1, 4}, {4, 4}, {3, 4}, {1, 2}, {7, 2}})},
      {"field select", [&] { DmFieldCallback(nullptr, button, nullptr); },
       frame(DsNfieldSelect, kGroup, kButton)},
      {"OLE event to the stored process, no mask test",
       [&] {
         button->event_mask = 0;
         DmOleCallback(nullptr, button, &ole);
         button->event_mask = ~0u;
       },
       frame(DsNoleEvent, 5, kButton, {{1, 4}, {2, 4}, {3, 4}, {4, 4}})},
      {"OLE site event to the object's process", [&] { DmSendOleEvent(button, &ole); },
       frame(DsNoleEvent, kGroup, kButton, {{1, 4}, {2, 4}, {3, 4}, {4, 4}})},
      {"resize without a managed base: 0 columns and rows, to the window's own process",
       [&] { DmResizeCallback(nullptr, m, &size); },
       frame(DsNresizeWindow, kP, kMain, {{0, 2}, {0, 2}, {640, 2}, {480, 2}})},
  };
  for (const Case& c : cases) EXPECT_EQ(sent(c.fire), c.frame) << c.what;
}

TEST_F(DmCallbackTest, MasksProcessesAndRunning) {
  DmObjectEntry* button = object(kButton);
  ASSERT_NE(button, nullptr);
  DmButtonCallData pressed{0, 1};
  button->event_mask = ~0u & ~DsEventMaskOfType(DsNbuttonSelect);
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  button->event_mask = ~0u;
  main_window()->process_group = 0;  // nobody to send to
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  main_window()->process_group = kGroup;
  DmSetEventsRunning(false);
  EXPECT_TRUE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());
  DmSetEventsRunning(true);
  EXPECT_FALSE(sent([&] { DmActivateCallback(nullptr, button, &pressed); }).empty());

  // Without the change-focus bit the focus moves here and nothing is sent.
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u & ~DsEventMaskOfType(DsNchangeFocus);
  EXPECT_TRUE(sent([&] { DmChangeFocusCallback(m->widget.get(), m, nullptr); }).empty());
  // A set focus records the main window's focus object even when silent.
  button->event_mask = 0;
  EXPECT_TRUE(sent([&] { DmSetFocusCallback(nullptr, button, nullptr); }).empty());
  EXPECT_EQ(m->focus_object, button);
  // The class callbacks are in their rows.
  EXPECT_EQ(DmClassOf(DsCpushButton)->callback, DmActivateCallback);
  EXPECT_EQ(DmClassOf(DsCslider)->callback, DmScrollbarCallback);
  // The standard callbacks of a main window: resize and the focus changes
  // on its work area.
  TsObjectRec* work = m->widget.get();
  EXPECT_TRUE(work->removeCallback(tsQuark("resizeCallback"),
                                   TsFunctionCallback(work, DmResizeCallback, m)));
  EXPECT_TRUE(work->removeCallback(tsQuark("changeFocusCallback"),
                                   TsFunctionCallback(work, DmChangeFocusCallback, m)));
}

TEST_F(DmCallbackTest, ResizeInColumnsAndRowsWithTheFontSizeGuarded) {
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u;
  TsObjectRec* base = m->base_widget.get();
  ASSERT_NE(base, nullptr);
  base->manageChild();
  std::int16_t fw = 0, fh = 0;
  TsArg a[2] = {{"fontWidth", reinterpret_cast<std::intptr_t>(&fw)},
                {"fontHeight", reinterpret_cast<std::intptr_t>(&fh)}};
  base->getValues(a, 2);
  // A font size of 0 (no font yet) counts as 1.
  const int w = fw > 0 ? fw : 1, h = fh > 0 ? fh : 1;
  DmResizeCallData size{640, 480};
  EXPECT_EQ(sent([&] { DmResizeCallback(nullptr, m, &size); }),
            frame(DsNresizeWindow, kP, kMain, {{640 / w, 2}, {480 / h, 2}, {640, 2}, {480, 2}}));
  // Silent while a change request runs on the window.
  m->changing = 1;
  EXPECT_TRUE(sent([&] { DmResizeCallback(nullptr, m, &size); }).empty());
  m->changing = 0;
}

TEST_F(DmCallbackTest, ExtendedGridEvent) {
  DmMainWindowEntry* m = main_window();
  m->event_mask = ~0u;
  DmGridCallData grid{1, -1, -1, -1, 0, -1, 0, 0, -1, 3, 1, "abc"};
  const Bytes b = sent([&] { DmSendExtGridEvent(nullptr, m, &grid); });
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b[3], 10);  // an extended event
  // The text is carried, the -1 values are not.
  EXPECT_NE(std::string(b.begin(), b.end()).find("abc"), std::string::npos);
  m->event_mask = 0;
  EXPECT_TRUE(sent([&] { DmSendExtGridEvent(nullptr, m, &grid); }).empty());

  // The grid's question for another object's widget.
  DmGetObjectCallData ask{DmFindProcess(kP), static_cast<std::int32_t>(kButton), nullptr};
  DmGetObjectCallback(nullptr, m, &ask);
  EXPECT_EQ(ask.result, static_cast<DmWindowEntry*>(object(kButton))->widget.get());
  ask.object = 99;
  DmGetObjectCallback(nullptr, m, &ask);
  EXPECT_EQ(ask.result, nullptr);
}

}  // namespace
}  // namespace dmtest
