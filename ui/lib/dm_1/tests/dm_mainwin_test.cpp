// A main window made by the display manager's own CreateObject, shown by
// its state requests: a real top-level frame window with the server's
// title, the work area as the frame's view, closed by the user into the
// close event, and gone with its process.
#include <windows.h>

#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_vocab_ids.h"
#include "qv_core.h"
#include "ts_classes.h"
#include "ts_display.h"

namespace dmtest {
namespace {

// The display has no window manager: frames with a caption are left
// unmanaged, so that showing and destroying them waits for no one (read by
// the display driver when it starts, before the first window).
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\dm_mainwin_test.exe\\X11 Driver", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

constexpr std::uint32_t kP = 7;

HWND hwnd_of(TsObjectRec* w) {
  return w && w->window() ? static_cast<QvCCore*>(w->window())->coreHandle() : nullptr;
}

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

class DmMainWindowTest : public DmHarness {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    qvSeams().showWithoutActivation = [] { return true; };
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    window_objects_ = true;
    send(create_process(kP, "app"));
    clear_reports();
    frames();
  }
  void TearDown() override {
    if (DmFindProcess(kP)) send(destroy_process(kP));
    pump();
    window_objects_ = false;
    DmHarness::TearDown();
    qvSeams() = QvDisplaySeams{};
    EXPECT_EQ(fw::Window::mapSize(), 0u) << "windows left behind";
  }
  DmMainWindowEntry* main_window(std::uint32_t o) {
    DmProcessEntry* p = DmFindProcess(kP);
    DmObjectEntry* e =
        p ? DmFindObjectOfType(p, static_cast<std::int32_t>(o), DsCmwindow) : nullptr;
    return e ? static_cast<DmMainWindowEntry*>(e) : nullptr;
  }
};

TEST_F(DmMainWindowTest, ARealTopLevelWindowShownClosedAndGone) {
  send(create_object(kP, 1, DsCmwindow)
           .text(DsNwindowName, "main")
           .integer(DsNx, 50)
           .integer(DsNy, 40)
           .integer(DsNwidth, 320)
           .integer(DsNheight, 200)
           .text(DsNtitle, "Orders"));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  TsObjectRec* frame = m->root_widget.get();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isSubclassOf(&tsMFrameClassRec));
  // The main window's realize (with its close callback); the state 1 maps
  // it.
  DmMWinRealize(m);
  send(Request(24, kP, 1).integer(DsNsetState, 1));
  pump();
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  HWND h = hwnd_of(frame);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(GetParent(h), nullptr);
  EXPECT_TRUE(IsWindowVisible(h));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                               WS_MAXIMIZEBOX));
  wchar_t text[64] = {};
  GetWindowTextW(h, text, 64);
  EXPECT_STREQ(text, L"Orders");
  // The work area is the frame's view and fills its client area.
  HWND area = hwnd_of(m->widget.get());
  ASSERT_TRUE(IsWindow(area));
  EXPECT_EQ(GetParent(area), h);
  EXPECT_EQ(GetDlgCtrlID(area), 0xE900);
  RECT client, view;
  GetClientRect(h, &client);
  GetWindowRect(area, &view);
  MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&view), 2);
  EXPECT_EQ(view.right - view.left, client.right);
  EXPECT_EQ(view.bottom - view.top, client.bottom);

  // The user closes the window: the close event goes to the server, the
  // window stays until the server destroys it.
  const std::size_t at = wire().size();
  SendMessageW(h, WM_CLOSE, 0, 0);
  frames();
  Bytes event(wire().begin() + static_cast<long>(at), wire().end());
  EXPECT_EQ(event,
            (Bytes{0x9A, 0xEA, 0, 4, 0, 4, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0x04, 0x03, 0x08, 0x00}));
  EXPECT_TRUE(IsWindow(h));

  send(destroy_process(kP));
  pump();
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
}  // namespace dmtest
