// A frame with a tool bar, a status bar and a view: layout, message texts,
// re-layout on resize, idle update of the buttons, commands, accelerators,
// context help, and a screenshot.
#include <gtest/gtest.h>

#include <string>

#include "fw.h"
#include "fw_frame.h"
#include "fw_test_ids.h"
#include "fw_test_support.h"
#include "qortest.h"

namespace {

using fwtest::childRect;
using fwtest::pumpUntil;

// The style words the client passes for its bars.
static_assert((WS_CHILD | fw::kBarAlignTop | fw::kBarAlignBottom | fw::kBarFlyBy |
               fw::kBarSizeDynamic) == 0x4000A024);
static_assert((0x4000A024 | fw::kBarBorderLeft | fw::kBarBorderTop | fw::kBarBorderRight |
               fw::kBarBorder3d) == 0x4000A7A4);
static_assert((WS_CHILD | fw::kBarGripper | fw::kBarAlignTop | fw::kBarBorderBottom |
               fw::kBarFlyBy | fw::kBarToolTips | fw::kBarSizeDynamic) == 0x40402834);
static_assert((WS_CHILD | fw::kBarFlyBy | fw::kBarToolTips | fw::kBarSizeDynamic |
               fw::kBarOrientHorz) == 0x4000A034);
static_assert((WS_CHILD | fw::kBarFlyBy | fw::kBarToolTips | fw::kBarSizeDynamic |
               fw::kBarOrientVert) == 0x40005034);
static_assert((WS_CHILD | WS_VISIBLE | fw::kBarBottom) == 0x50008200);
static_assert((fw::kPaneStretch | fw::kPaneNoBorders) == 0x08000100);
static_assert(fw::kMsgSetMessageString == 0x362 && fw::kMsgPopMessageString == 0x375 &&
              fw::kMsgHelpHitTest == 0x366);
static_assert(fw::kIdIdleMessage == 57345 && fw::kIdToolBar == 0xE800 &&
              fw::kIdStatusBar == 0xE801 && fw::kIdFirstPane == 0xE900 && fw::kIdHelp == 0xE146);

class TestView : public fw::View {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onMessage<&TestView::onHelpHit>(fw::kMsgHelpHitTest),
    };
    static constexpr fw::MessageMap map{&fw::View::staticMap, entries};
    return &map;
  }
  void onDraw(fw::Dc& dc) override {
    fw::Rect r = clientRect();
    dc.fillSolid(r, RGB(255, 255, 255));
    r.inflate(-10, -10);
    dc.drawText(L"the view", &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  POINT helpPoint{-1, -1};

 private:
  bool onHelpHit(fw::Message& m) {
    helpPoint = {static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    m.result = 4242;
    return true;
  }
};

class TestFrame : public fw::FrameWindow {
 public:
  explicit TestFrame(bool* deleted) : deleted_(deleted) {}
  ~TestFrame() override { *deleted_ = true; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onCommand<&TestFrame::onOpen>(ID_OPEN),
        fw::onCommand<&TestFrame::onRefresh>(ID_REFRESH),
        fw::onUpdateCommand<&TestFrame::onUpdateSave>(ID_SAVE, ID_SAVE),
    };
    static constexpr fw::MessageMap map{&fw::FrameWindow::staticMap, entries};
    return &map;
  }
  fw::ToolBar tools;
  fw::StatusBar status;
  int opens = 0;
  int refreshes = 0;

 private:
  bool onOpen(fw::Message&) {
    ++opens;
    return true;
  }
  bool onRefresh(fw::Message&) {
    ++refreshes;
    return true;
  }
  void onUpdateSave(fw::CommandState& s) { s.enable(false); }
  bool* deleted_;
};

class FwFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new TestFrame(&deleted);
    ASSERT_TRUE(frame->create(L"fw frame test", fwtest::kTopStyle, RECT{40, 40, 520, 380}));
    ASSERT_TRUE(frame->loadAccelerators(IDR_ACCEL));
    ASSERT_TRUE(frame->tools.createEx(
        frame, TBSTYLE_FLAT,
        WS_CHILD | WS_VISIBLE | fw::kBarTop | fw::kBarFlyBy | fw::kBarToolTips | fw::kBarGripper));
    // Three 16x16 images from a bitmap made here.
    HDC screen = GetDC(nullptr);
    bitmap.createCompatible(screen, 48, 16);
    ReleaseDC(nullptr, screen);
    {
      fw::MemoryDc mem;
      HGDIOBJ old = mem.select(bitmap.handle());
      mem.fillSolid(fw::Rect(0, 0, 16, 16), RGB(200, 0, 0));
      mem.fillSolid(fw::Rect(16, 0, 32, 16), RGB(0, 160, 0));
      mem.fillSolid(fw::Rect(32, 0, 48, 16), RGB(0, 0, 200));
      mem.select(old);
    }
    ASSERT_EQ(frame->tools.addBitmap(bitmap.handle(), 3), 0);
    const UINT buttons[] = {ID_OPEN, 0, ID_SAVE, ID_PRINT};
    ASSERT_TRUE(frame->tools.setButtons(buttons, 4));
    ASSERT_TRUE(frame->status.create(frame));
    const UINT panes[] = {0, fw::kIdIndicatorCaps, fw::kIdIndicatorNum};
    ASSERT_TRUE(frame->status.setIndicators(panes, 3));
    frame->status.setPaneInfo(0, 0, fw::kPaneStretch | fw::kPaneNoBorders, 0);
    view = new TestView;
    ASSERT_TRUE(view->create(frame));
    fwtest::showQuietly(frame->handle());
    frame->recalcLayout();
  }
  void TearDown() override {
    if (!deleted) DestroyWindow(frame->handle());
    EXPECT_TRUE(deleted);
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }

  // Checks that bars and view tile the client area from top to bottom.
  void expectLayout() {
    RECT client = frame->clientRect();
    RECT t = childRect(frame->tools.handle());
    RECT s = childRect(frame->status.handle());
    RECT v = childRect(view->handle());
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.right, client.right);
    EXPECT_GT(t.bottom, 16) << "the tool bar holds 16-pixel images";
    EXPECT_EQ(v.top, t.bottom);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.right, client.right);
    EXPECT_EQ(v.bottom, s.top);
    EXPECT_EQ(s.bottom, client.bottom);
    EXPECT_EQ(s.right, client.right);
    EXPECT_GT(s.bottom - s.top, 10);
  }

  fwtest::TestThread thread;
  bool deleted = false;
  TestFrame* frame = nullptr;
  TestView* view = nullptr;
  fw::Bitmap bitmap;
};

TEST_F(FwFrame, LayoutPlacesBarsAndViewAndFollowsResizeWithAScreenshot) {
  expectLayout();
  EXPECT_EQ(frame->activeView(), view);
  EXPECT_EQ(frame->controlBars().size(), 2u);
  EXPECT_EQ(frame->messageBar(), &frame->status);

  SetWindowPos(frame->handle(), nullptr, 0, 0, 640, 300,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client = frame->clientRect();
  EXPECT_EQ(childRect(view->handle()).right, client.right);
  expectLayout();

  // A hidden bar gives its room to the view.
  frame->showControlBar(&frame->tools, false, false);
  EXPECT_EQ(childRect(view->handle()).top, 0);
  frame->showControlBar(&frame->tools, true, true);  // laid out at idle time
  EXPECT_EQ(childRect(view->handle()).top, 0);
  frame->sendMessage(fw::kMsgIdleUpdateCommands, TRUE);
  expectLayout();

  frame->setMessageText(L"A message in the status bar");
  pumpUntil([] { return false; }, 300);
  std::wstring shot = qortest::save_screenshot(L"fw_frame");
  EXPECT_FALSE(shot.empty()) << "no screenshot written";
}

TEST_F(FwFrame, MessageTextsReachTheStatusBar) {
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
    const wchar_t* expect;
  } cases[] = {
      {fw::kMsgSetMessageString, ID_OPEN, 0, L"Open the file"},
      {fw::kMsgPopMessageString, 0, 0, L"Ready"},
      {fw::kMsgSetMessageString, 0, reinterpret_cast<LPARAM>(L"plain text"), L"plain text"},
      {WM_MENUSELECT, MAKEWPARAM(ID_SAVE, MF_STRING), reinterpret_cast<LPARAM>(HMENU(1)),
       L"Save the file"},
      {WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, L"Ready"},
      {fw::kMsgSetMessageString, 4711, 0, L""},
  };
  for (const Case& c : cases) {
    frame->sendMessage(c.msg, c.w, c.l);
    EXPECT_EQ(frame->status.paneText(0), c.expect) << "message 0x" << std::hex << c.msg;
    wchar_t shown[128] = {};
    frame->status.sendMessage(SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(shown));
    EXPECT_STREQ(shown, c.expect);
  }
  // Fly-by: the hot button's text, the idle text when the pointer leaves.
  NMTBHOTITEM hot{};
  hot.hdr.hwndFrom = frame->tools.handle();
  hot.hdr.idFrom = fw::kIdToolBar;
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idNew = ID_OPEN;
  frame->sendMessage(WM_NOTIFY, fw::kIdToolBar, reinterpret_cast<LPARAM>(&hot));
  EXPECT_EQ(frame->status.paneText(0), L"Open the file");
  hot.dwFlags = HICF_LEAVING;
  frame->sendMessage(WM_NOTIFY, fw::kIdToolBar, reinterpret_cast<LPARAM>(&hot));
  EXPECT_EQ(frame->status.paneText(0), L"Ready");
}

TEST_F(FwFrame, IdleUpdateSetsButtonStatesAndCommandsAreRouted) {
  EXPECT_TRUE(frame->tools.buttonState(ID_PRINT) & TBSTATE_ENABLED);
  // The thread's idle step reaches every visible frame, main window or not.
  EXPECT_EQ(thread.mainWindow(), nullptr);
  EXPECT_TRUE(thread.onIdle(0));
  EXPECT_TRUE(frame->tools.buttonState(ID_OPEN) & TBSTATE_ENABLED) << "it has a handler";
  EXPECT_FALSE(frame->tools.buttonState(ID_SAVE) & TBSTATE_ENABLED) << "its update disables it";
  EXPECT_FALSE(frame->tools.buttonState(ID_PRINT) & TBSTATE_ENABLED) << "nobody handles it";

  // A button's command reaches the frame's map through the bar.
  frame->sendMessage(WM_COMMAND, MAKEWPARAM(ID_OPEN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(frame->tools.handle()));
  EXPECT_EQ(frame->opens, 1);

  // An accelerator key in the view becomes the frame's command.
  PostMessageW(view->handle(), WM_KEYDOWN, VK_F5, 0x003F0001);
  EXPECT_TRUE(pumpUntil([&] { return frame->refreshes == 1; }, 3000));

  // Key indicators follow the lock keys.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CAPITAL] |= 1;
  SetKeyboardState(keys);
  frame->sendMessage(fw::kMsgIdleUpdateCommands, TRUE);
  EXPECT_EQ(frame->status.paneText(1), L"CAP");
  keys[VK_CAPITAL] &= ~1;
  SetKeyboardState(keys);
  frame->sendMessage(fw::kMsgIdleUpdateCommands, TRUE);
  EXPECT_EQ(frame->status.paneText(1), L"");
}

TEST_F(FwFrame, ContextHelpAsksTheWindowUnderTheClick) {
  RECT v = view->windowRect();
  POINT at{v.left + 30, v.top + 20};
  ASSERT_TRUE(pumpUntil([&] { return WindowFromPoint(at) == view->handle(); }, 10000));
  SetCursorPos(at.x, at.y);
  PostMessageW(view->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
  EXPECT_EQ(frame->enterContextHelp(), 4242u);
  EXPECT_EQ(view->helpPoint.x, 30);
  EXPECT_EQ(view->helpPoint.y, 20);
  EXPECT_FALSE(frame->inContextHelp());

  // Escape leaves the mode with nothing.
  PostMessageW(view->handle(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_EQ(frame->enterContextHelp(), 0u);
}

TEST_F(FwFrame, StatusPanesKeepTheirTexts) {
  EXPECT_EQ(frame->status.paneCount(), 3);
  EXPECT_EQ(frame->status.commandToIndex(fw::kIdIndicatorNum), 2);
  EXPECT_TRUE(frame->status.setPaneText(0, L"zero"));
  EXPECT_EQ(frame->status.paneText(0), L"zero");
  EXPECT_FALSE(frame->status.setPaneText(3, L"none"));
  EXPECT_FALSE(frame->status.setPaneText(-1, L"none"));
  RECT r0{}, r1{};
  ASSERT_TRUE(frame->status.itemRect(0, &r0));
  ASSERT_TRUE(frame->status.itemRect(1, &r1));
  EXPECT_GT(r0.right - r0.left, r1.right - r1.left) << "the stretch pane takes the rest";
  // A pane of a given width keeps it.
  ASSERT_TRUE(frame->status.setPaneInfo(1, fw::kIdIndicatorCaps, fw::kPaneNormal, 80));
  UINT id = 0, style = 1;
  int width = 0;
  ASSERT_TRUE(frame->status.paneInfo(1, &id, &style, &width));
  EXPECT_EQ(id, fw::kIdIndicatorCaps);
  EXPECT_EQ(style, fw::kPaneNormal);
  EXPECT_EQ(width, 80);
  UINT hostile[300] = {};
  EXPECT_FALSE(frame->status.setIndicators(hostile, 300)) << "more panes than a status bar has";
  EXPECT_FALSE(frame->status.setIndicators(nullptr, 2));
}

TEST_F(FwFrame, PopupMenuItemsGetTheirUpdates) {
  fw::Menu menu;
  ASSERT_TRUE(menu.createPopup());
  menu.appendItem(MF_STRING, ID_OPEN, L"&Open");
  menu.appendItem(MF_STRING, ID_SAVE, L"&Save");
  frame->sendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.handle()), 0);
  EXPECT_FALSE(menu.itemState(0) & MF_GRAYED);
  EXPECT_TRUE(menu.itemState(1) & MF_GRAYED) << "its update handler disables it";
}

TEST_F(FwFrame, EmptyButtonsTakeTheirIdsTextsAndStylesLater) {
  // The way a menu bar fills its buttons: first empty ones, then each its own.
  ASSERT_TRUE(frame->tools.setButtons(nullptr, 3));
  EXPECT_EQ(frame->tools.buttonCount(), 3);
  const wchar_t* texts[] = {L"&File", L"&Edit", L"&Help"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(frame->tools.setButtonInfo(i, static_cast<UINT>(i), BTNS_AUTOSIZE, I_IMAGENONE));
    ASSERT_TRUE(frame->tools.setButtonText(i, texts[i]));
  }
  for (int i = 0; i < 3; ++i) {
    UINT id = 99, style = 0;
    int image = 0;
    ASSERT_TRUE(frame->tools.buttonInfo(i, &id, &style, &image));
    EXPECT_EQ(id, static_cast<UINT>(i));
    EXPECT_TRUE(style & BTNS_AUTOSIZE);
    EXPECT_EQ(frame->tools.buttonText(i), texts[i]);
    RECT r{};
    EXPECT_TRUE(frame->tools.itemRect(i, &r));
  }
  EXPECT_EQ(frame->tools.commandToIndex(2), 2);
  EXPECT_FALSE(frame->tools.buttonInfo(3, nullptr, nullptr, nullptr));
  EXPECT_FALSE(frame->tools.setButtons(nullptr, -1));
  frame->recalcLayout();
  expectLayout();
}

// A dialog bar: a row of controls from a template at the frame's top whose
// button commands go to the frame.
TEST(FwDialogBar, SitsAtItsEdgeAndRoutesCommandsToTheFrame) {
  fwtest::TestThread thread;
  bool deleted = false;
  auto* frame = new TestFrame(&deleted);
  ASSERT_TRUE(frame->create(L"dialog bar", fwtest::kTopStyle, RECT{60, 60, 460, 300}));
  fwtest::TemplateBuilder tb(WS_CHILD | DS_CONTROL, 200, 20, L"");
  tb.add(0x0080, L"Open", ID_OPEN, BS_PUSHBUTTON, 4, 3, 50, 14);
  fw::DialogBar bar;
  ASSERT_TRUE(bar.create(frame, tb.get(), WS_CHILD | WS_VISIBLE | fw::kBarTop, 0xE805));
  EXPECT_EQ(bar.id(), 0xE805u);
  EXPECT_EQ(bar.parentHandle(), frame->handle());
  auto* view = new TestView;
  ASSERT_TRUE(view->create(frame));
  fwtest::showQuietly(frame->handle());
  frame->recalcLayout();
  RECT b = childRect(bar.handle());
  RECT v = childRect(view->handle());
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, frame->clientRect().right);
  EXPECT_GT(b.bottom, 10);
  EXPECT_EQ(v.top, b.bottom);
  // The button in the bar: its click reaches the frame's handler.
  SendMessageW(bar.item(ID_OPEN), BM_CLICK, 0, 0);
  EXPECT_EQ(frame->opens, 1);
  DestroyWindow(frame->handle());
  EXPECT_TRUE(deleted);
  EXPECT_EQ(bar.handle(), nullptr);
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

TEST(FwFrameLimits, TrackSizeLimitsApply) {
  fwtest::TestThread thread;
  bool deleted = false;
  auto* frame = new TestFrame(&deleted);
  ASSERT_TRUE(frame->create(L"limits", fwtest::kTopStyle, RECT{0, 0, 300, 200}));
  frame->setTrackLimits(SIZE{250, 150}, SIZE{-1, 400});
  MINMAXINFO mmi{};
  frame->sendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 250);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 150);
  EXPECT_EQ(mmi.ptMaxTrackSize.y, 400);
  EXPECT_TRUE(frame->exStyle() & WS_EX_CLIENTEDGE);
  // An owned frame goes with its owner.
  bool ownedDeleted = false;
  auto* owned = new TestFrame(&ownedDeleted);
  ASSERT_TRUE(owned->create(L"owned", fwtest::kTopStyle, RECT{0, 0, 100, 100}, frame->handle()));
  EXPECT_EQ(GetWindow(owned->handle(), GW_OWNER), frame->handle());
  DestroyWindow(frame->handle());
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(ownedDeleted);
}

}  // namespace
