// The graphics window in a real window: its window, the parts it paints,
// repainting after a move, a left click sent with SendInput arriving as the
// "callback" with client coordinates and hitting the part under it, a right
// click opening the part's popup menu, F1 asking the part's help, and
// screenshots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qv_harness.h"
#include "qv_test_windows.h"
#include "ts_calldata.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_gwin.h"
#include "ts_toolkit.h"

using namespace qvharness;

namespace {

// Moves the pointer over client point (X, Y) of WINDOW; the client point
// it reached (the absolute scale rounds).
POINT moveTo(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  const int vw = GetSystemMetrics(SM_CXSCREEN), vh = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = (p.x * 65536 + vw / 2) / vw;
  in.mi.dy = (p.y * 65536 + vh / 2) / vh;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
  pumpPending();
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  return p;
}
void click(DWORD down, DWORD up) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = down;
  in[1].mi.dwFlags = up;
  SendInput(2, in, sizeof in[0]);
}

COLORREF pixelAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// "callback" data: the event kind and the client point.
std::string callData(TsPointer data) {
  const auto* d = static_cast<const TsGWinCallData*>(data);
  return std::to_string(d->event->kind) + " " + std::to_string(d->x) + "," + std::to_string(d->y);
}

}  // namespace

class QvGWinTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    ASSERT_TRUE(TsToolkitStart());  // the services the server's requests use
    makeShell(320, 240);
    g = make<TsGWinWidget>("gwin", &tsGWinWidgetClassRec, shell,
                           {{TsN_x, 10}, {TsN_y, 12}, {TsN_width, 260}, {TsN_height, 180}});
    g->manageChild();
    ASSERT_TRUE(g->isRealized());
    h = hwndOf(g);
  }
  // A part of TYPE with POINTS drawn in RGB (solid fill for the filled
  // kinds).
  TsGPartRec* part(int id, int type, std::vector<TsPoint> points, std::uint32_t rgb) {
    TsGPartRec* p = tsToolkit->gwinCreatePart(g, type, id, 1, nullptr);
    EXPECT_NE(p, nullptr);
    tsToolkit->gpartSetPoints(g, p, static_cast<int>(points.size()), points.data());
    TsGCValues v{};
    v.foreground = v.fillColor = TsColorTable::instance().allocPixel(rgb);
    v.background = v.foreground;
    v.lineWidth = 1;
    v.fillStyle = 0;
    TsGCRec gc(kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCFillStyle | kTsGCLineWidth,
               &v);
    tsToolkit->gpartSetGC(g, p, &gc);
    return p;
  }
  TsGWinWidget* g = nullptr;
  HWND h = nullptr;
};

TEST_F(QvGWinTest, PaintsItsPartsAndRepaintsWhatMoved) {
  // The window: a child clipping siblings and children, at the widget's place.
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & 0x46000000, 0x46000000);
  RECT r = rectInParent(g);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(r.right - r.left, 260);

  const COLORREF face = pixelAt(h, 250, 170);
  TsGPartRec* box = part(1, kTsGPartRectangle, {{20, 20}, {60, 40}}, 0x0000FF);
  part(2, kTsGPartPie, {{120, 20}, {60, 60}, {0, 270}}, 0x00FF00);
  part(3, kTsGPartPolygon, {{20, 100}, {100, 100}, {60, 160}}, 0xFF0000);
  part(4, kTsGPartLine, {{150, 120}, {240, 170}}, 0x000000);
  tsToolkit->gwinPaintNow(g);
  EXPECT_EQ(pixelAt(h, 40, 40), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(h, 160, 40), RGB(0, 0xFF, 0));  // in the pie's range
  EXPECT_EQ(pixelAt(h, 160, 70), face);             // in its missing quarter
  EXPECT_EQ(pixelAt(h, 60, 120), RGB(0, 0, 0xFF));
  screenshot(L"qv_gwin_parts");

  // A move: the old place is erased, the new one drawn.
  tsToolkit->gpartMoveTo(g, box, 20, 60);
  tsToolkit->gwinPaintNow(g);
  EXPECT_EQ(pixelAt(h, 40, 25), face);
  EXPECT_EQ(pixelAt(h, 40, 90), RGB(0xFF, 0, 0));
  // An expose repaints the parts from the window's own paint.
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(pixelAt(h, 40, 90), RGB(0xFF, 0, 0));
  EXPECT_TRUE(errors.lines().empty());
}

TEST_F(QvGWinTest, AClickComesBackWithClientCoordinatesOverThePart) {
  part(1, kTsGPartRectangle, {{20, 20}, {60, 40}}, 0x0000FF);
  tsToolkit->gwinPaintNow(g);
  callbacks.attach(g, "callback", callData);
  const POINT at = moveTo(h, 45, 30);
  callbacks.entries.clear();  // motion without a button reports nothing anyway
  click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  pumpUntil([&] { return callbacks.entries.size() >= 2; });
  const std::string where = std::to_string(at.x) + "," + std::to_string(at.y);
  ASSERT_EQ(callbacks.entries.size(), 2u);
  EXPECT_EQ(callbacks.entries[0], "gwin callback 1 " + where);
  EXPECT_EQ(callbacks.entries[1], "gwin callback 2 " + where);
  TsGPartRec* hit = tsToolkit->gwinFindPartAt(g, at.x, at.y);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->id, 1);
  EXPECT_EQ(tsToolkit->gwinFindPartAt(g, 150, 150), nullptr);
}

// The border is the window's frame in "borderColor": a new colour repaints
// it at once, without waiting for anything else to paint the frame.
TEST_F(QvGWinTest, ANewBorderColourRepaintsTheBorder) {
  // The colour table takes the system's byte order, red lowest.
  const TsPixel red = TsColorTable::instance().allocPixel(0x0000FF);
  const TsPixel blue = TsColorTable::instance().allocPixel(0xFF0000);
  TsArg first[] = {{TsN_borderWidth, 3}, {TsN_borderColor, static_cast<TsArgVal>(red)}};
  g->setValues(first, 2);
  pumpPending();
  auto frame = [&] {
    HDC dc = GetWindowDC(h);
    COLORREF c = GetPixel(dc, 1, 1);
    ReleaseDC(h, dc);
    return c;
  };
  pumpUntil([&] { return frame() == RGB(0xFF, 0, 0); });
  ASSERT_EQ(frame(), RGB(0xFF, 0, 0));
  TsArg second[] = {{TsN_borderColor, static_cast<TsArgVal>(blue)}};
  g->setValues(second, 1);
  pumpUntil([&] { return frame() == RGB(0, 0, 0xFF); });
  EXPECT_EQ(frame(), RGB(0, 0, 0xFF));
  EXPECT_TRUE(errors.lines().empty());
}

// Watches for the popup menu the test's thread tracks: notes that it came
// up, then picks its first item with the keyboard (Down, Enter), so that
// the item's command comes back; bounded in time.
class MenuPicker {
 public:
  MenuPicker()
      : thread_([this] {
          for (int i = 0; i < 300 && !done_; ++i) {
            if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
              seen_ = true;
              Sleep(100);
              PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
              PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
              return;
            }
            Sleep(10);
          }
        }) {}
  ~MenuPicker() {
    done_ = true;
    thread_.join();
  }
  bool seen() const { return seen_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> seen_{false};
  std::thread thread_;
};

std::string helpData(TsPointer data) {
  const auto* d = static_cast<const TsHelpCallData*>(data);
  return std::to_string(d->returnValue) + " " + std::to_string(d->row) + " " +
         std::to_string(d->column) + " " +
         std::to_string(d->reason);
}

// A right click over a part with a popup menu (SendInput, the real popup
// menu widget) opens the menu; its chosen item comes back as the window's
// "popupCallback" with the item's value. Over a part without a menu only
// the button events come.
TEST_F(QvGWinTest, ARightClickOverAPartOpensItsPopupMenu) {
  // A popup menu of version 2 with one item "Open" of value 5.
  std::vector<std::uint8_t> data = {0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 5, 'O', 'p', 'e', 'n', 0, 0};
  TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
  TsArg menuArgs[] = {{TsN_menuData, reinterpret_cast<TsArgVal>(&counted)}};
  TsObjectRec* menu = tsCreateObject("popup", &tsPopupMenuClassRec, shell, menuArgs, 1);
  ASSERT_NE(menu, nullptr);
  TsGPartRec* box = part(1, kTsGPartRectangle, {{20, 20}, {60, 40}}, 0x0000FF);
  part(2, kTsGPartRectangle, {{120, 20}, {60, 40}}, 0x00FF00);
  tsToolkit->gpartSetPopupMenu(g, box, menu);
  tsToolkit->gwinPaintNow(g);
  callbacks.attach(g, TsN_popupCallback, TsCallbackRecorder::integer);
  callbacks.attach(g, "callback", callData);
  {
    MenuPicker picker;
    const POINT at = moveTo(h, 45, 30);
    callbacks.entries.clear();
    click(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    pumpUntil([&] { return picker.seen(); });
    ASSERT_TRUE(picker.seen()) << "no popup menu opened";
    screenshot(L"qv_gwin_popup");
    pumpUntil([&] { return callbacks.entries.size() >= 3; });
    const std::string where = std::to_string(at.x) + "," + std::to_string(at.y);
    EXPECT_EQ(callbacks.entries, (std::vector<std::string>{"gwin callback 1 " + where,
                                                           "gwin callback 2 " + where,
                                                           "gwin popupCallback 5"}));
  }
  // The other part has no menu.
  MenuPicker none;
  moveTo(h, 145, 30);
  callbacks.entries.clear();
  click(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  pumpUntil([&] { return callbacks.entries.size() >= 2; });
  pumpPending();
  EXPECT_FALSE(none.seen());
  EXPECT_EQ(callbacks.entries.size(), 2u);
  qvtest::pointerAway();
  EXPECT_TRUE(errors.lines().empty());
}

// Help over a part of the real widget: F1's help request at the pointer
// (moved there with SendInput) and the help mode's click (its hit test)
// run "helpEvent" with the part's id, over no part with -1; with Shift
// held F1 asks nothing. (The F1 key itself goes to the focus widget: a
// graphics window, a composite, hands the focus back to the shell's.)
TEST_F(QvGWinTest, HelpOverAPartAsksThePartsHelp) {
  part(7, kTsGPartRectangle, {{20, 20}, {60, 40}}, 0x0000FF);
  tsToolkit->gwinPaintNow(g);
  callbacks.attach(g, TsN_helpEvent, helpData);
  struct Case {
    int x, y;
    const char* note;
  };
  const Case cases[] = {{45, 30, "gwin helpEvent 7 -1 -1 1"},
                        {200, 150, "gwin helpEvent -1 -1 -1 1"}};
  for (const Case& c : cases) {
    const POINT at = moveTo(h, c.x, c.y);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    GetCursorPos(&info.MousePos);
    callbacks.entries.clear();
    EXPECT_EQ(SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(SendMessageW(h, fw::kMsgHelpHitTest, 0, MAKELPARAM(at.x, at.y)), 1);
    EXPECT_EQ(callbacks.entries, (std::vector<std::string>{c.note, c.note})) << c.x << "," << c.y;
    qvtest::HeldKeys shift{VK_SHIFT};
    callbacks.entries.clear();
    SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(callbacks.entries.empty());
  }
  qvtest::pointerAway();
}
