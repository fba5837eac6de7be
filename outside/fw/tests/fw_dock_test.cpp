// Docking under Wine with real windows: the four dock bars, rows of bars,
// a bar docked after another in its row, hiding, floating and docking back,
// a click on a floating bar's button reaching the frame, and the layout
// keeping the view beside the dock bars.
#include <gtest/gtest.h>

#include "fw.h"
#include "fw_frame.h"
#include "fw_test_ids.h"
#include "fw_test_support.h"
#include "qortest.h"

namespace {

using fwtest::childRect;
using fwtest::pumpUntil;

static_assert(fw::kIdDockBarTop == 0xE81B && fw::kIdDockBarLeft == 0xE81C &&
              fw::kIdDockBarRight == 0xE81D && fw::kIdDockBarBottom == 0xE81E);

class DockView : public fw::View {
 public:
  void onDraw(fw::Dc& dc) override { dc.fillSolid(clientRect(), RGB(255, 255, 255)); }
};

class DockFrame : public fw::FrameWindow {
 public:
  explicit DockFrame(bool* deleted) : deleted_(deleted) {}
  ~DockFrame() override { *deleted_ = true; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onCommand<&DockFrame::onOpen>(ID_OPEN),
    };
    static constexpr fw::MessageMap map{&fw::FrameWindow::staticMap, entries};
    return &map;
  }
  fw::ToolBar first, second;
  int opens = 0;

 private:
  bool onOpen(fw::Message&) {
    ++opens;
    return true;
  }
  bool* deleted_;
};

class FwDock : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new DockFrame(&deleted);
    ASSERT_TRUE(frame->create(L"fw dock test", fwtest::kTopStyle, RECT{60, 60, 560, 400}));
    for (fw::ToolBar* bar : {&frame->first, &frame->second}) {
      ASSERT_TRUE(bar->createEx(frame, TBSTYLE_FLAT | TBSTYLE_LIST,
                                WS_CHILD | WS_VISIBLE | fw::kBarTop | fw::kBarGripper,
                                RECT{}, bar == &frame->first ? fw::kIdToolBar : 0xE802));
      const UINT ids[] = {ID_OPEN, ID_SAVE};
      ASSERT_TRUE(bar->setButtons(nullptr, 2));
      for (int i = 0; i < 2; ++i) {
        bar->setButtonInfo(i, ids[i], BTNS_BUTTON, I_IMAGENONE);
        bar->setButtonText(i, i ? L"Save" : L"Open");
      }
      bar->enableDocking(fw::kBarAlignAny);
    }
    view = new DockView;
    ASSERT_TRUE(view->create(frame));
    frame->enableDocking(fw::kBarAlignAny);
    // Only the first bar is shown at first; an undocked bar would take its edge.
    frame->second.show(SW_HIDE);
    frame->first.show(SW_HIDE);
    fwtest::showQuietly(frame->handle());
    frame->recalcLayout();
  }
  // Docks BAR (into ID at DROP) and shows it.
  bool dockShown(fw::ControlBar& bar, UINT id = 0, const RECT* drop = nullptr) {
    if (!frame->dockControlBar(&bar, id, drop)) return false;
    frame->showControlBar(&bar, true, false);
    return true;
  }
  void TearDown() override {
    if (!deleted) DestroyWindow(frame->handle());
    EXPECT_TRUE(deleted);
  }
  fw::DockBar* top() { return frame->dockBar(fw::kIdDockBarTop); }
  int barHeight(fw::ControlBar& b) { return fw::Rect(b.windowRect()).height(); }

  bool deleted = false;
  DockFrame* frame = nullptr;
  DockView* view = nullptr;
};

TEST_F(FwDock, BarsDockInRowsAndTheViewTakesTheRest) {
  for (UINT id : {fw::kIdDockBarTop, fw::kIdDockBarLeft, fw::kIdDockBarRight,
                  fw::kIdDockBarBottom})
    ASSERT_NE(frame->dockBar(id), nullptr) << id;
  EXPECT_EQ(childRect(view->handle()).top, 0);  // empty dock bars take no room

  ASSERT_TRUE(dockShown(frame->first));
  EXPECT_EQ(frame->first.dockBar(), top());
  EXPECT_EQ(frame->first.parentHandle(), top()->handle());
  int h = barHeight(frame->first);
  EXPECT_GT(h, 10);
  EXPECT_EQ(childRect(view->handle()).top, h);

  // Docked at the first bar's rectangle moved one pixel right: the same row, after it.
  RECT drop = frame->first.windowRect();
  OffsetRect(&drop, 1, 0);
  ASSERT_TRUE(dockShown(frame->second, 0, &drop));
  EXPECT_EQ(top()->rowCount(), 1);
  EXPECT_EQ(top()->rowOf(&frame->second), 0);
  EXPECT_GE(childRect(frame->second.handle()).left, childRect(frame->first.handle()).right);
  EXPECT_EQ(childRect(view->handle()).top, h);
  EXPECT_EQ(frame->controlBars().size(), 6u);  // four dock bars and their two bars

  // Without a drop rectangle a new row.
  ASSERT_TRUE(frame->dockControlBar(&frame->second));
  EXPECT_EQ(top()->rowCount(), 2);
  EXPECT_EQ(childRect(view->handle()).top, h + barHeight(frame->second));

  // A hidden bar gives its room back; its row stays.
  frame->showControlBar(&frame->second, false, false);
  EXPECT_EQ(childRect(view->handle()).top, h);
  frame->showControlBar(&frame->second, true, false);

  // Left: the bar lies vertically beside the view.
  ASSERT_TRUE(frame->dockControlBar(&frame->second, fw::kIdDockBarLeft));
  EXPECT_FALSE(frame->second.isHorizontal());
  EXPECT_EQ(childRect(view->handle()).left, fw::Rect(frame->second.windowRect()).width());
  EXPECT_EQ(childRect(view->handle()).top, h);
}

TEST_F(FwDock, AnOffsetInTheRowFollowsAResize) {
  ASSERT_TRUE(dockShown(frame->first));
  int w = fw::Rect(frame->first.windowRect()).width();
  top()->setOffset(&frame->first, frame->clientRect().right - w);
  EXPECT_EQ(childRect(frame->first.handle()).right, frame->clientRect().right);
  SetWindowPos(frame->handle(), nullptr, 0, 0, 620, 300, SWP_NOMOVE | SWP_NOZORDER |
               SWP_NOACTIVATE);
  top()->setOffset(&frame->first, frame->clientRect().right - w);
  EXPECT_EQ(childRect(frame->first.handle()).right, frame->clientRect().right);
}

TEST_F(FwDock, AFloatingBarKeepsItsCommandsAndDocksBack) {
  ASSERT_TRUE(dockShown(frame->first));
  int h = barHeight(frame->first);
  fw::FloatingFrame* f = frame->floatControlBar(&frame->first, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(f, nullptr);
  f->centerOnFrame();
  EXPECT_TRUE(frame->first.isFloating());
  EXPECT_EQ(frame->first.dockBar(), nullptr);
  EXPECT_TRUE(frame->first.barStyle() & fw::kBarFloating);
  EXPECT_EQ(frame->first.parentHandle(), f->handle());
  EXPECT_EQ(GetWindow(f->handle(), GW_OWNER), frame->handle());
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(childRect(view->handle()).top, 0);
  EXPECT_EQ(frame->controlBars().size(), 6u);  // dock bars, the floating and the hidden one
  // Centred on the frame.
  fw::Rect fr = frame->windowRect(), wr = f->windowRect();
  EXPECT_LE(std::abs((fr.left + fr.right) - (wr.left + wr.right)), 2);

  // A real click on the floating bar's first button reaches the frame.
  RECT item{};
  ASSERT_TRUE(frame->first.itemRect(0, &item));
  MapWindowPoints(frame->first.handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&item), 2);
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ASSERT_TRUE(pumpUntil([&] { return WindowFromPoint(at) == frame->first.handle(); }, 10000));
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    i.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof(INPUT));
  EXPECT_TRUE(pumpUntil([&] { return frame->opens == 1; }, 5000));
  pumpUntil([] { return false; }, 200);
  std::wstring shot = qortest::save_screenshot(L"fw_dock_floating");
  EXPECT_FALSE(shot.empty());

  // Hidden with its floating frame, shown again.
  frame->showControlBar(&frame->first, false, false);
  EXPECT_FALSE(f->isVisible());
  frame->showControlBar(&frame->first, true, false);
  EXPECT_TRUE(f->isVisible());

  ASSERT_TRUE(dockShown(frame->first));
  EXPECT_FALSE(frame->first.isFloating());
  EXPECT_FALSE(frame->first.barStyle() & fw::kBarFloating);
  EXPECT_EQ(frame->first.parentHandle(), top()->handle());
  EXPECT_EQ(childRect(view->handle()).top, h);
  EXPECT_EQ(frame->controlBars().size(), 6u);
}

TEST(FwDockBar, ABarDeletedWhileDockedLeavesItsRow) {
  fwtest::TestThread thread;
  bool deleted = false;
  auto* frame = new DockFrame(&deleted);
  ASSERT_TRUE(frame->create(L"fw dock delete", fwtest::kTopStyle, RECT{60, 60, 400, 300}));
  frame->enableDocking(fw::kBarAlignTop);
  EXPECT_EQ(frame->dockBar(fw::kIdDockBarLeft), nullptr);
  EXPECT_FALSE(frame->dockControlBar(&frame->first, fw::kIdDockBarLeft));  // no such side
  auto* bar = new fw::ToolBar;
  ASSERT_TRUE(bar->createEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | fw::kBarTop));
  EXPECT_FALSE(frame->dockControlBar(bar));  // the bar allows no side
  bar->enableDocking(fw::kBarAlignTop);
  ASSERT_TRUE(frame->dockControlBar(bar));
  fw::DockBar* top = frame->dockBar(fw::kIdDockBarTop);
  EXPECT_EQ(top->rowCount(), 1);
  delete bar;
  EXPECT_EQ(top->rowCount(), 0);
  frame->recalcLayout();
  DestroyWindow(frame->handle());
  EXPECT_TRUE(deleted);
}

}  // namespace
