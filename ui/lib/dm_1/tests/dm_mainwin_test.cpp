// A main window made by the display manager's own CreateObject, shown by
// its state requests: a real top-level frame window with the server's
// title, the work area as the frame's view, closed by the user into the
// close event, and gone with its process.
#include <windows.h>

#include <map>

#include "dm_barobj.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_test_windows.h"
#include "dm_winobj.h"
#include "ds_vocab_ids.h"
#include "qv_core.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_toolkit.h"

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

// The close event frame of window 1 of process 7.
const Bytes kCloseEvent{0x9A, 0xEA, 0, 4, 0, 4, 0,    0,    0,    7,
                        0,    0,    0, 1, 0, 0, 0x04, 0x03, 0x08, 0x00};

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
  EXPECT_EQ(event, kCloseEvent);
  EXPECT_TRUE(IsWindow(h));

  send(destroy_process(kP));
  pump();
  EXPECT_FALSE(IsWindow(h));
}

// The realize maps a window whose flags ask for it through the toolkit,
// which hides the start-up logo (the toolkit's main-window hooks); without
// that flag the window stays unmapped and the logo up.
TEST_F(DmMainWindowTest, RealizeMapsThroughTheToolkitAndHidesTheLogo) {
  static int hides = 0;
  hides = 0;
  const TsMainWindowHooks logo{[] { ++hides; }, nullptr};
  const TsMainWindowHooks* before = TsGetMainWindowHooks();
  TsSetMainWindowHooks(&logo);
  struct Case {
    std::uint32_t object;
    bool map_flag;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    send(create_object(kP, c.object, DsCmwindow).integer(DsNwidth, 200).integer(DsNheight, 120));
    DmMainWindowEntry* m = main_window(c.object);
    ASSERT_NE(m, nullptr);
    // Bit 0x02 of the state bits: set at creation, cleared by the state
    // requests that unmap.
    if (!c.map_flag) m->flags = static_cast<std::uint8_t>(m->flags & ~0x02);
    const int hidden = hides;
    DmMWinRealize(m);
    pump();
    HWND h = hwnd_of(m->root_widget.get());
    ASSERT_TRUE(IsWindow(h)) << c.object;
    EXPECT_EQ(IsWindowVisible(h) != 0, c.map_flag) << c.object;
    EXPECT_EQ(hides - hidden, c.map_flag ? 1 : 0) << c.object;
  }
  TsSetMainWindowHooks(before);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmMainWindowTest, FirstShownByStateThreeItClosesIntoTheCloseEvent) {
  send(create_object(kP, 1, DsCmwindow)
           .integer(DsNwidth, 300)
           .integer(DsNheight, 180)
           .text(DsNtitle, "Stock"));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  TsObjectRec* frame = m->root_widget.get();
  ASSERT_FALSE(frame->isRealized());
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  pump();
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  HWND h = hwnd_of(frame);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsWindowVisible(h));
  // A second state 3 adds no second close callback: one close, one event.
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  frames();
  const std::size_t at = wire().size();
  SendMessageW(h, WM_CLOSE, 0, 0);
  frames();
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(at), wire().end()), kCloseEvent);
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(DmMainWindowTest, AFlagsChangeShowsAndHidesTheStatusBarKeepingTheWorkArea) {
  send(create_object(kP, 1, DsCmwindow)
           .integer(DsNx, 60)
           .integer(DsNy, 50)
           .integer(DsNwidth, 320)
           .integer(DsNheight, 200));
  DmMainWindowEntry* m = main_window(1);
  ASSERT_NE(m, nullptr);
  // Shown before the realize: the bar comes up with the window, beside
  // the work area of the server's size.
  send(Request(24, kP, 1).integer(DsNflags, 0x200));
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  pump();
  HWND h = hwnd_of(m->root_widget.get());
  HWND area = hwnd_of(m->widget.get());
  HWND bar = hwnd_of(m->status_bar.get());
  ASSERT_TRUE(IsWindow(h));
  ASSERT_TRUE(IsWindow(area));
  ASSERT_TRUE(IsWindow(bar));
  EXPECT_TRUE(IsWindowVisible(bar));
  RECT r;
  GetClientRect(area, &r);
  const int areaWidth = r.right, areaHeight = r.bottom;
  EXPECT_EQ(areaWidth, 320);
  EXPECT_EQ(areaHeight, 200);
  // The client height by the bars shown (status bar, speed-bar area), as
  // first seen in the steps.
  std::map<std::uint32_t, int> heights;
  // Hidden and shown again, several times and with every bit set: the work
  // area keeps its size, the frame's client area follows the bar.
  struct Step {
    std::uint32_t flags;
    bool shown;
  };
  const Step steps[] = {{0xa06, false}, {0x200, true},  {0xFFFFFFFF, false}, {0x200, true},
                        {0x204, false}, {0x204, false}, {0xFFFFFFFB, true},  {0xa06, false},
                        {0, true},      {0x4, false},   {0xFFFFFFFF, false}, {0x200, true}};
  for (const Step& step : steps) {
    send(Request(24, kP, 1).integer(DsNflags, static_cast<std::int32_t>(step.flags)));
    pump();
    EXPECT_EQ(IsWindowVisible(bar) != 0, step.shown) << std::hex << step.flags;
    GetClientRect(area, &r);
    EXPECT_EQ(r.right, areaWidth) << std::hex << step.flags;
    EXPECT_EQ(r.bottom, areaHeight) << std::hex << step.flags;
    GetClientRect(h, &r);
    auto seen = heights.emplace(step.flags & 0x204, r.bottom).first;
    EXPECT_EQ(r.bottom, seen->second) << std::hex << step.flags;
  }
  ASSERT_TRUE(heights.count(0x204) && heights.count(0x200) && heights.count(0));
  EXPECT_LT(heights[0x204], heights[0x200]);  // the status bar takes room
  EXPECT_LE(heights[0x200], heights[0]);      // and so does the speed-bar area
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A header bar made over the wire in a main window: a real window of the
// main window's frame, with the server's text, gone with its object.
TEST_F(DmMainWindowTest, AHeaderBarInAMainWindow) {
  send(create_object(kP, 1, DsCmwindow).integer(DsNwidth, 320).integer(DsNheight, 200));
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  send(create_object(kP, 2, DsCheaderBar, 1).text(DsNstring, "Name"));
  pump();
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  DmProcessEntry* p = DmFindProcess(kP);
  DmObjectEntry* e = p ? DmFindObjectOfType(p, 2, DsCheaderBar) : nullptr;
  ASSERT_NE(e, nullptr);
  TsObjectRec* bar = DmWindow(e)->widget.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isSubclassOf(&tsHeaderBarClassRec));
  HWND h = hwnd_of(bar);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(GetAncestor(h, GA_ROOT), hwnd_of(main_window(1)->root_widget.get()));
  send(destroy_object(kP, 2));
  pump();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A speed-bar button clicked in a shown main window: the keyboard focus
// goes back from the button to the main window's work area.
TEST_F(DmMainWindowTest, ASpeedBarClickGivesTheFocusBack) {
  send(create_object(kP, 1, DsCmwindow).integer(DsNwidth, 320).integer(DsNheight, 200));
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  send(create_object(kP, 2, DsCspeedBar, 1));
  send(Request(28, kP, 3)
           .integer(DsNparent, 2)
           .integer(DsNobjectType, DsCspeedBarButton)
           .text(DsNname, "Go"));
  pump();
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  DmProcessEntry* p = DmFindProcess(kP);
  DmObjectEntry* bar = p ? DmFindObjectOfType(p, 2, DsCspeedBar) : nullptr;
  auto* button = static_cast<DmWindowEntry*>(DmSpeedBarButtonAt(bar, 0));
  ASSERT_TRUE(button && button->widget.get());
  HWND b = hwnd_of(button->widget.get());
  HWND work = hwnd_of(main_window(1)->widget.get());
  ASSERT_TRUE(IsWindow(b) && IsWindow(work));
  SetForegroundWindow(hwnd_of(main_window(1)->root_widget.get()));
  SetFocus(b);
  pump();
  ASSERT_EQ(GetFocus(), b);
  SendMessageW(b, BM_CLICK, 0, 0);
  pump();
  EXPECT_EQ(GetFocus(), work);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

}  // namespace
}  // namespace dmtest
