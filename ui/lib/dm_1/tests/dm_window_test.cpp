// Object entries with real windows on the test display: the widgets of a
// main window realize into native windows through the native window layer,
// the windows go with their entries, by request and with their process,
// and the real widgets' callbacks reach the shell as event frames.
#include <windows.h>

#include <functional>

#include "dm_callback.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_test_windows.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ds_vocab_ids.h"
#include "qv_core.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_widget_classes.h"

namespace dmtest {
namespace {

// A real top-level window for a shell record: a plain popup (the test
// display has no window manager), shown without activation.
void createPopupWindow(TsWidgetRec* w) {
  const RECT r{40, 40, 340, 240};
  QvCWnd* wnd = qvCreateWidgetWindow(w, nullptr, w->getWideName(),
                                     WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r, 0);
  w->nativeWindow = wnd ? static_cast<void*>(static_cast<QvCCore*>(wnd)) : nullptr;
}
void mapPopupWindow(TsWidgetRec* w) {
  ShowWindow(hwnd_of(w), SW_SHOWNOACTIVATE);
  w->visible = 1;
}

// A shell with a real top-level window.
class PopupShellRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  PopupShellRec(const PopupShellRec&) = default;
  TS_OBJECT_CLONE(PopupShellRec)
  void createWindow(void*) override { createPopupWindow(this); }
  void map() override { mapPopupWindow(this); }
};
tswtest::Class<PopupShellRec> popupShellClass(&tswtest::shellClass, "TestPopupShellClassRec",
                                              nullptr, 0);

// The same window for a main window's frame shell, on the main frame's
// own class (the main frame makes no window of its own yet).
class PopupFrameRec : public TsMFrameWidgetRec {
 public:
  using TsMFrameWidgetRec::TsMFrameWidgetRec;
  PopupFrameRec(const PopupFrameRec&) = default;
  TS_OBJECT_CLONE(PopupFrameRec)
  void createWindow(void*) override { createPopupWindow(this); }
  void map() override { mapPopupWindow(this); }
};
TsClassRecOf<PopupFrameRec, TsMFrameClassRec> popupFrameClass(&tsMFrameClassRec,
                                                              "TestPopupFrameClassRec", nullptr, 0);

class DmWindowTest : public DmHarness {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    // The pointer away from the test's windows.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    shell_class_ = &popupShellClass;
    DmHarness::SetUp();
  }
  void TearDown() override {
    DmHarness::TearDown();
    pump();
    shell_class_ = nullptr;
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }
  // Realizes and maps the shell of object SHELL of process P, then manages
  // the CHILDREN (parents first): each realizes as it is managed.
  void show(std::uint32_t p, std::uint32_t shell, std::initializer_list<std::uint32_t> children) {
    TsObjectRec* s = widget_of(p, shell);
    s->topRealize();
    s->map();
    for (std::uint32_t c : children) widget_of(p, c)->manageChild();
    pump();
  }
};

TEST_F(DmWindowTest, WindowsGoWithTheirEntries) {
  const std::size_t live = tsLiveObjectCount();
  send({create_process(1, "one"), create_object(1, 1, DsCmwindow),
        create_object(1, 2, DsCpushButton, 1), create_object(1, 3, DsCrowColumn, 1),
        create_object(1, 4, DsClabel, 3)});
  show(1, 1, {2, 3, 4});
  HWND shell = hwnd_of(widget_of(1, 1)), button = hwnd_of(widget_of(1, 2)),
       row = hwnd_of(widget_of(1, 3)), label = hwnd_of(widget_of(1, 4));
  ASSERT_TRUE(IsWindow(shell));
  EXPECT_TRUE(IsWindowVisible(shell));
  ASSERT_TRUE(IsWindow(button));
  ASSERT_TRUE(IsWindow(row));
  ASSERT_TRUE(IsWindow(label));
  EXPECT_EQ(GetParent(label), row);

  // A DestroyObject of the row-column takes its label along.
  send(destroy_object(1, 3));
  pump();
  EXPECT_FALSE(IsWindow(row));
  EXPECT_FALSE(IsWindow(label));
  EXPECT_TRUE(IsWindow(button));
  EXPECT_EQ(DmFindProcess(1)->objects.count, 2);

  // Removing the process takes the rest, each widget once.
  send(destroy_process(1));
  pump();
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(shell));
  EXPECT_EQ(tsLiveObjectCount(), live);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// Objects made by the display manager's own create handler realize with
// their shell, and the state attribute maps and unmaps their windows.
TEST_F(DmWindowTest, StatesMapAndUnmapRealWindows) {
  DmCheckObjectResourceTable();
  DmInstallWidgetProcs();
  send({create_process(1, "one"), create_object(1, 1, DsCmwindow)});
  window_objects_ = true;
  send(create_object(1, 2, DsCpushButton, 1).text(DsNstring, "OK"));
  show(1, 1, {});
  // The toolkit realizes a child as it is managed; this one was managed
  // before its shell had a window.
  widget_of(1, 2)->realizeTree();
  pump();
  HWND button = hwnd_of(widget_of(1, 2));
  ASSERT_TRUE(IsWindow(button));
  EXPECT_TRUE(IsWindowVisible(button));
  send(Request(24, 1, 2).integer(DsNsetState, 2));
  pump();
  EXPECT_FALSE(IsWindowVisible(button));
  send(Request(24, 1, 2).integer(DsNsetState, 1));
  pump();
  EXPECT_TRUE(IsWindowVisible(button));
  send(destroy_object(1, 2));
  pump();
  EXPECT_FALSE(IsWindow(button));
  window_objects_ = false;
  send(destroy_process(1));
  pump();
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A main window made by the display manager, realized: the work area's
// size change and a click on a push button reach the shell as their event
// frames, through the widgets' own call-data records.
TEST_F(DmWindowTest, RealWidgetsSendTheirEvents) {
  ASSERT_EQ(DmCheckObjectResourceTable(), 1);
  DmInstallWidgetProcs();
  DmInstallCompoundProcs();
  DmInstallClassCallbacks();
  // The window's frame shell is the test's popup frame.
  DmInternWidget& frame = DmObjectClassTable[DsCmwindow].extension->widgets[1];
  TsObjectClassRec* const frame_class = frame.widget_class;
  frame.widget_class = &popupFrameClass;
  window_objects_ = true;
  send({create_process(1, "one"), create_process(9, "events"),
        create_object(1, 1, DsCmwindow).integer(DsNprocessGroup, 9),
        create_object(1, 2, DsCpushButton, 1).text(DsNstring, "OK")});
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  DmProcessEntry* p = DmFindProcess(1);
  auto* m = static_cast<DmMainWindowEntry*>(DmFindObjectOfType(p, 1, DsCmwindow));
  auto* b = static_cast<DmWindowEntry*>(DmFindObject(p, 2));
  ASSERT_TRUE(m && b);
  m->event_mask = ~0u;
  b->event_mask = ~0u;
  b->process_word = 5;  // the button's return value
  TsObjectRec* shell = m->root_widget.get();
  TsObjectRec* work = m->widget.get();
  TsObjectRec* button = b->widget.get();
  shell->topRealize();
  shell->map();
  for (TsObjectRec* w : {work, button})
    if (!w->isRealized()) w->realizeTree();
  pump();
  const HWND work_window = hwnd_of(work);
  ASSERT_TRUE(IsWindow(work_window));
  ASSERT_TRUE(IsWindow(hwnd_of(button)));
  DmSetEventsRunning(true);
  frames();

  auto sent = [&](const std::function<void()>& act) {
    frames();
    const std::size_t at = wire().size();
    act();
    pump();
    frames();
    return Bytes(wire().begin() + static_cast<long>(at), wire().end());
  };
  // The work area takes a new size: the size in pixels, no columns and rows
  // (the character-session base is not managed), to the window's own
  // process.
  EXPECT_EQ(sent([&] { static_cast<TsRectObjRec*>(work)->configure(0, 0, 212, 113, 0); }),
            (Bytes{0x9A, 0xEA, 0, 4, 0, DsNresizeWindow,
                   0,    0,    0, 1, 0, 0,
                   0,    1,  //
                   0,    0,    0, 0, 0, 212,
                   0,    113}));
  // A click on the button: its return value, state 0 and its type, to the
  // process group.
  EXPECT_EQ(sent([&] { SendMessageW(hwnd_of(button), BM_CLICK, 0, 0); }),
            (Bytes{0x9A, 0xEA, 0, 4, 0, DsNbuttonSelect, 0, 0, 0, 9, 0, 0, 0, 2,  //
                   0,    5,    0, 0, 0, DsCpushButton}));

  DmSetEventsRunning(false);
  window_objects_ = false;
  send({destroy_process(1), destroy_process(9)});
  pump();
  frame.widget_class = frame_class;
  EXPECT_FALSE(IsWindow(work_window));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

}  // namespace
}  // namespace dmtest
