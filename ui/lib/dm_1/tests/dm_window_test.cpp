// Object entries with real windows on the test display: the widgets of a
// main window realize into native windows through the native window layer,
// and the windows go with their entries, by request and with their process.
#include <windows.h>

#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "ds_vocab_ids.h"
#include "qv_core.h"
#include "ts_display.h"
#include "ts_widget_classes.h"

namespace dmtest {
namespace {

HWND hwnd_of(TsObjectRec* w) {
  return w && w->window() ? static_cast<QvCCore*>(w->window())->coreHandle() : nullptr;
}

// Runs the thread's pending messages.
void pump() {
  for (int round = 0; round < 5; ++round) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// A shell with a real top-level window: a plain popup (the test display
// has no window manager), shown without activation.
class PopupShellRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  PopupShellRec(const PopupShellRec&) = default;
  TS_OBJECT_CLONE(PopupShellRec)
  void createWindow(void*) override {
    const RECT r{40, 40, 340, 240};
    QvCWnd* w = qvCreateWidgetWindow(this, nullptr, getWideName(),
                                     WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r, 0);
    nativeWindow = w ? static_cast<void*>(static_cast<QvCCore*>(w)) : nullptr;
  }
  void map() override {
    ShowWindow(hwnd_of(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};
tswtest::Class<PopupShellRec> popupShellClass(&tswtest::shellClass, "TestPopupShellClassRec",
                                              nullptr, 0);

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

}  // namespace
}  // namespace dmtest
