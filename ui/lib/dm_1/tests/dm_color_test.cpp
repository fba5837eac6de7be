// The colour-cell query with Wine's real colour dialog on the test display,
// and a pixmap's image drawn in a real window. The query comes as a request
// frame through the input loop's own dispatch; while the dialog is open a
// timer on the GUI thread picks a colour with SendInput, reports server
// input (as the connection's socket would), and presses OK. The request
// that arrived meanwhile is handled only after the dialog has closed.
#include <windows.h>

#include <colordlg.h>

#include <string>
#include <vector>

#include "al_stream.h"
#include "dm_accel.h"
#include "dm_cgobj.h"
#include "dm_cmap.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_init.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "qortest.h"
#include "ts_display.h"
#include "ts_image.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;

bool is_dialog(HWND w) {
  wchar_t name[16] = {};
  GetClassNameW(w, name, 16);
  return std::wstring(name) == L"#32770";
}
HWND g_dialog = nullptr;
BOOL CALLBACK find_dialog(HWND w, LPARAM) {
  if (is_dialog(w) && IsWindowVisible(w)) {
    g_dialog = w;
    return FALSE;
  }
  return TRUE;
}

// Clicks CONTROL; answers the colour on the screen where it clicked
// (0xRRGGBB).
std::uint32_t click(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // The first cell of a grid of 8 x 6, or the middle of a button.
  const bool box = GetDlgCtrlID(control) == COLOR_BOX1;
  const int x = box ? r.left + (r.right - r.left) / 16 : (r.left + r.right) / 2;
  const int y = box ? r.top + (r.bottom - r.top) / 12 : (r.top + r.bottom) / 2;
  HDC screen = GetDC(nullptr);
  const COLORREF seen = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  SetCursorPos(x, y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
  return static_cast<std::uint32_t>(GetRValue(seen)) << 16 | GetGValue(seen) << 8 | GetBValue(seen);
}

// What the timer saw and did, step by step.
struct Drive {
  int step = 0;
  int ticks = 0;
  std::size_t wire_before = 0, wire_during = 0;
  bool input_reported = false;
  std::uint32_t picked = 0;  // 0xRRGGBB of the cell clicked, as the screen shows it
  std::wstring screenshot;
};
Drive g_drive;
const Bytes* g_wire = nullptr;

void CALLBACK drive_dialog(HWND, UINT, UINT_PTR, DWORD) {
  Drive& d = g_drive;
  if (++d.ticks > 60) {  // bounded: about 9 s, then the dialog is cancelled
    if (g_dialog) PostMessageW(g_dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (d.step == 0) {
    g_dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_dialog, 0);
    if (!g_dialog) return;
    d.screenshot = qortest::save_screenshot(L"dm_color_chooser");
    d.picked = click(GetDlgItem(g_dialog, COLOR_BOX1));
    // Server input arrives while the dialog is open.
    d.wire_before = g_wire->size();
    DmServerInputProc();
    d.wire_during = g_wire->size();
    d.input_reported = true;
    d.step = 1;
  } else if (d.step == 1) {
    click(GetDlgItem(g_dialog, IDOK));
    d.step = 2;
  }
}

class DmColorTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    ASSERT_EQ(DmInitAndCheckTables(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallColormapProcs();
    DmInstallPixmapProcs();
    DmInstallClipboardAndGridProcs();
    static const DmLoopOps none{};
    DmSetLoopOps(&none);
    DmSetInputPoll([] { return true; });
    window_objects_ = true;
    send({create_process(kP, "app"), create_object(kP, 1, DsCmwindow)});
    clear_reports();
    frames();
  }
  void TearDown() override {
    send(destroy_process(kP));
    window_objects_ = false;
    DmSetInputPoll(nullptr);
    DmSetLoopOps(nullptr);
    DmHarness::TearDown();
  }
};

TEST_F(DmColorTest, ColourCellQueryOpensTheChooserAndAnswersThePick) {
  send(create_object(kP, 20, DsCcolorCell, 1).integer(DsNbackground, 0x102030));
  ASSERT_NE(widget_of(kP, 20), nullptr);
  clear_reports();
  // The query, and a request behind it that arrives while the dialog is up.
  Bytes input = Request(26, kP, 20).bytes();
  const Bytes second = Request(39, kP, 1).bytes();
  input.insert(input.end(), second.begin(), second.end());
  close_input();
  STREAM* out = DsServerOutputStream();
  STREAM* in = smemopen(input.data(), static_cast<long>(input.size()), "r");
  ASSERT_NE(in, nullptr);
  DsSetServerStreams(in, out);
  const std::size_t start = wire().size();
  g_wire = &wire();
  g_drive = Drive{};
  const UINT_PTR timer = SetTimer(nullptr, 0, 150, drive_dialog);
  // The query's pass: it says the loop must go on (input came meanwhile).
  EXPECT_EQ(DmProcessServerInput(), 1);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_drive.input_reported) << "the colour dialog was not found";
  EXPECT_FALSE(g_drive.screenshot.empty());
  EXPECT_EQ(g_drive.wire_during, g_drive.wire_before) << "a request was handled inside the dialog";
  EXPECT_EQ(g_drive.step, 2);
  // The reply answers the colour picked.
  Bytes reply = Request(26, kP, 20).integer(DsNbackground, g_drive.picked).bytes();
  reply[3] = 3;
  const Bytes& w = wire();
  ASSERT_GE(w.size(), start + reply.size());
  EXPECT_EQ(Bytes(w.begin() + static_cast<long>(start),
                  w.begin() + static_cast<long>(start + reply.size())),
            reply);
  EXPECT_NE(g_drive.picked, 0x102030u) << "the pick changed nothing";
  // The next pass handles the request that waited.
  const std::size_t after_query = w.size();
  DmProcessServerInput();
  ASSERT_GT(wire().size(), after_query);
  EXPECT_EQ(wire()[after_query + 3], 3);  // a reply
  EXPECT_EQ(wire()[after_query + 5], 39);
  DsClearRequest();
  DsSetServerStreams(nullptr, out);
  sclose(in);
  // The cell keeps the colour.
  std::intptr_t pixel = 0;
  TsArg a{"background", reinterpret_cast<std::intptr_t>(&pixel)};
  widget_of(kP, 20)->getValues(&a, 1);
  EXPECT_EQ(TsColorTable::instance().queryColor(static_cast<TsPixel>(pixel)), g_drive.picked);
  clear_reports();
}

// A pixmap's image in a real window: four quadrants of four colours.
TsImageRec* g_image = nullptr;
LRESULT CALLBACK paint_image(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  if (g_image) g_image->draw(dc, 0, 0, 160, 160, 0);
  EndPaint(w, &ps);
  return 0;
}

TEST_F(DmColorTest, APixmapsImageDrawnInAWindow) {
  send(create_object(kP, 30, DsCcolormap, 1)
           .longs(DsNcolorTable, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
  Bytes data;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) data.push_back(static_cast<std::uint8_t>((y / 4) * 2 + x / 4));
  send(create_object(kP, 31, DsCpixmap, 1)
           .integer(DsNwidth, 8)
           .integer(DsNheight, 8)
           .integer(DsNcolormap, 30)
           .data(DsNdata, data));
  DmPixmapEntry* pm = DmFindPixmap(DmFindProcess(kP), 31);
  ASSERT_NE(pm, nullptr);
  ASSERT_NE(pm->image, nullptr);
  g_image = pm->image;
  WNDCLASSW wc{};
  wc.lpfnWndProc = paint_image;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"DmPixmapTestWindow";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"pixmap", WS_POPUP | WS_VISIBLE, 100,
                           100, 160, 160, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindow(w);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(qortest::save_screenshot(L"dm_pixmap_window").empty());
  HDC dc = GetDC(w);
  struct {
    int x, y;
    COLORREF color;
  } quadrants[] = {{40, 40, RGB(255, 0, 0)},
                   {120, 40, RGB(0, 255, 0)},
                   {40, 120, RGB(0, 0, 255)},
                   {120, 120, RGB(255, 255, 0)}};
  for (const auto& q : quadrants) EXPECT_EQ(GetPixel(dc, q.x, q.y), q.color) << q.x << "," << q.y;
  // A changed pixel list shows after a repaint.
  send(Request(24, kP, 31).integer(DsNdataType, 3).data(DsNdata, {0, 0, 0, 0, 3}));
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 0));
  ReleaseDC(w, dc);
  DestroyWindow(w);
  g_image = nullptr;
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

}  // namespace
}  // namespace dmtest
