// Character windows on a real main window under Wine: the base's drawing
// window inside the work area, a form of text, escapes, a box and a border
// painted into it, and a real click on a cell back as the button-press
// event of the character window; a screenshot for people to look at.
#include <windows.h>

#include <imm.h>

#include <string>

#include "dm_callback.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_test_windows.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "qortest.h"
#include "qv_core.h"
#include "ts_cellwidgets.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_toolkit.h"

namespace dmtest {
namespace {

// No window manager on the display: frames are left unmanaged (read by the
// display driver when it starts).
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\dm_cwin_gui_test.exe\\X11 Driver", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

constexpr std::uint32_t kP = 7, kGroup = 8;

class DmCWinGuiTest : public DmHarness {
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
    send({create_process(kP, "app"), create_process(kGroup, "events")});
    clear_reports();
    frames();
  }
  void TearDown() override {
    DmSetEventsRunning(false);
    if (DmFindProcess(kP)) send({destroy_process(kP), destroy_process(kGroup)});
    pump();
    window_objects_ = false;
    DmHarness::TearDown();
    qvSeams() = QvDisplaySeams{};
  }
};

TEST_F(DmCWinGuiTest, AFormPaintedAndAClickBackAsAnEvent) {
  (void)g_unmanaged;
  send(create_object(kP, 1, DsCmwindow)
           .integer(DsNx, 20)
           .integer(DsNy, 20)
           .integer(DsNwidth, 500)
           .integer(DsNheight, 300)
           .integer(DsNprocessGroup, kGroup)
           .text(DsNtitle, "Character screen"));
  auto* m = static_cast<DmMainWindowEntry*>(DmFindObjectOfType(DmFindProcess(kP), 1, DsCmwindow));
  ASSERT_NE(m, nullptr);
  DmMWinRealize(m);
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  pump();
  send(Request(2, kP, 10)
           .integer(DsNparent, 1)
           .integer(DsNrows, 6)
           .integer(DsNcolumns, 24)
           .integer(DsNforeground, 7)
           .integer(DsNrow, 1)
           .integer(DsNcolumn, 2));
  send(Request(24, kP, 10).integer(DsNsetState, 11));
  const std::string form =
      "\x1b\x09\x03\x1b\x0b\x02"
      "Name: \x8d"
      "Smith\x8b\x0d\x0a\x0a  "
      "\x1b\x32"
      "Total\x1b\x37 42";
  send(Request(7, kP, 10)
           .integer(DsNtype, 20)
           .integer(DsNattribute, 1)
           .integer(DsNcodeFeature, 0x7000));
  send(Request(15, kP, 10).data(DsNdata, Bytes(form.begin(), form.end())));
  // Written cells reach the screen when the window is shown again.
  send(Request(24, kP, 10).integer(DsNsetState, 11));
  pump();
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  auto* base = dynamic_cast<TsBaseWidget*>(m->base_widget.get());
  ASSERT_NE(base, nullptr);
  HWND h = hwnd_of(base);
  ASSERT_TRUE(IsWindow(h)) << "the base has its drawing window";
  pump();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_FALSE(base->grid->paintSuppressed);
  const int w = base->grid->fontWidth, hgt = base->grid->fontHeight;
  qortest::save_screenshot(L"dm_cwin_form");

  // The screen holds the form, and the window shows it: the cells of
  // "Smith" (base row 2, columns 10 to 14) have lit pixels, a cell of the
  // black background has none.
  char dump[8192];
  int rows = 0, columns = 0;
  tsToolkit->cwinReadCells(base, nullptr, dump, sizeof dump, &rows, &columns);
  EXPECT_NE(std::string(dump).find("Name: \x8d"
                                   "Smith"),
            std::string::npos);
  auto lit = [&](int row, int column, int count) {
    HDC dc = GetDC(h);
    int n = 0;
    for (int y = row * hgt; y < (row + 1) * hgt; ++y)
      for (int x = column * w; x < (column + count) * w; ++x)
        if (GetPixel(dc, x, y) != 0) ++n;
    ReleaseDC(h, dc);
    return n;
  };
  EXPECT_GT(lit(2, 10, 5), 0);
  EXPECT_EQ(lit(5, 30, 2), 0);
  // The border's top left corner draws its lines.
  EXPECT_GT(lit(1, 2, 1), 0);

  // A real click on the cell of the S (base row 2, column 10).
  DmSetEventsRunning(true);
  const std::size_t at = wire().size();
  POINT p{10 * w + w / 2, 2 * hgt + hgt / 2};
  ClientToScreen(h, &p);
  SetCursorPos(p.x, p.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
  for (int i = 0; i < 20 && wire().size() == at; ++i) pump();
  const Bytes& b = wire();
  std::vector<int> types;
  for (std::size_t i = at; i + 14 <= b.size(); ++i)
    if (b[i] == 0x9A && b[i + 1] == 0xEA && b[i + 2] == 0 && b[i + 3] == 4 && b[i + 13] == 10)
      types.push_back(b[i + 4] << 8 | b[i + 5]);
  EXPECT_EQ(types, (std::vector<int>{DsNbuttonPress, DsNbuttonRelease}));
}

TEST_F(DmCWinGuiTest, TheCompositionWindowFollowsTheCursor) {
  // No input method runs on the test display, so nothing shows; the input
  // context keeps the place it was given, which is what is read back.
  send(create_object(kP, 1, DsCmwindow)
           .integer(DsNx, 20)
           .integer(DsNy, 20)
           .integer(DsNwidth, 400)
           .integer(DsNheight, 260)
           .integer(DsNprocessGroup, kGroup)
           .text(DsNtitle, "Character screen"));
  auto* m = static_cast<DmMainWindowEntry*>(DmFindObjectOfType(DmFindProcess(kP), 1, DsCmwindow));
  ASSERT_NE(m, nullptr);
  DmMWinRealize(m);
  send(Request(24, kP, 1).integer(DsNsetState, 3));
  send(Request(2, kP, 10)
           .integer(DsNparent, 1)
           .integer(DsNrows, 5)
           .integer(DsNcolumns, 20)
           .integer(DsNrow, 2)
           .integer(DsNcolumn, 3));
  send(Request(24, kP, 10).integer(DsNsetState, 11));
  // The cursor to the window's row 1, column 4.
  send(Request(14, kP, 10).integer(DsNtype, 9).integer(DsNrow, 1).integer(DsNcolumn, 4));
  send(Request(24, kP, 10).integer(DsNsetState, 11));
  pump();
  auto* base = dynamic_cast<TsBaseWidget*>(m->base_widget.get());
  ASSERT_NE(base, nullptr);
  HWND h = hwnd_of(base);
  HIMC context = ImmGetContext(h);
  if (!context) GTEST_SKIP() << "this system gives the window no input context";
  COMPOSITIONFORM form{};
  const BOOL got = ImmGetCompositionWindow(context, &form);
  ImmReleaseContext(h, context);
  ASSERT_TRUE(got);
  const int w = base->grid->fontWidth, hgt = base->grid->fontHeight;
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT));
  EXPECT_EQ(form.ptCurrentPos.x, (3 + 4) * w);
  EXPECT_EQ(form.ptCurrentPos.y, (2 + 1) * hgt);
}

TEST_F(DmCWinGuiTest, RightToLeftLaysOutTheScreenAndItsWindow) {
  // The screen's window and the window holding it take the right-to-left
  // layout with "rightToLeft" and lose it without.
  for (int rtl : {0, 1}) {
    SCOPED_TRACE(rtl);
    const std::uint32_t o = 1 + static_cast<std::uint32_t>(rtl);
    send(create_object(kP, o, DsCmwindow)
             .integer(DsNx, 20)
             .integer(DsNy, 20)
             .integer(DsNwidth, 400)
             .integer(DsNheight, 260)
             .integer(DsNprocessGroup, kGroup)
             .text(DsNtitle, "Character screen"));
    auto* m = static_cast<DmMainWindowEntry*>(
        DmFindObjectOfType(DmFindProcess(kP), static_cast<std::int32_t>(o), DsCmwindow));
    ASSERT_NE(m, nullptr);
    auto* base = dynamic_cast<TsBaseWidget*>(m->base_widget.get());
    ASSERT_NE(base, nullptr);
    base->rightToLeft = static_cast<Boolean>(rtl);
    DmMWinRealize(m);
    send(Request(24, kP, o).integer(DsNsetState, 3));
    send(Request(2, kP, 10 + o).integer(DsNparent, o).integer(DsNrows, 2).integer(DsNcolumns, 4));
    send(Request(24, kP, 10 + o).integer(DsNsetState, 11));
    pump();
    HWND h = hwnd_of(base);
    ASSERT_TRUE(IsWindow(h));
    const LONG_PTR want = rtl ? WS_EX_LAYOUTRTL : 0;
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, want);
    EXPECT_EQ(GetWindowLongPtrW(GetParent(h), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, want);
  }
}

}  // namespace
}  // namespace dmtest
