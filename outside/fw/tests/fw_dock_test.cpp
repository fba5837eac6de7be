// Docking under Wine with real windows: the four dock bars, rows of bars,
// a bar docked after another in its row, hiding, floating and docking back,
// a click on a floating bar's button reaching the frame, and the layout
// keeping the view beside the dock bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fw.h"
#include "fw_frame.h"
#include "fw_test_ids.h"
#include "fw_test_support.h"
#include "qortest.h"

namespace {

using fwtest::childRect;
using fwtest::pumpUntil;

// Drives docking through real windows: a frame with four dock bars, tool bars that move between
// them and floating frames, and a view that fills what is left. FwDock builds the frame, two small
// tool bars and the view; its tests dock, hide or float a bar and then measure child rectangles.
// FwDynamicLayout adds a third bar whose buttons wrap into rows, and compares the sizes it answers
// with the wrap states read from the control. A bar must allow a side, and the frame must have
// enabled it, before docking there succeeds.
static_assert(fw::kIdDockBarTop == 0xE81B && fw::kIdDockBarLeft == 0xE81C &&
              fw::kIdDockBarRight == 0xE81D && fw::kIdDockBarBottom == 0xE81E);

class DockView : public fw::View {
 public:
  void onDraw(fw::Dc& dc) override { dc.fillSolid(clientRect(), RGB(255, 255, 255)); }
};

class DockFrame : public fw::FrameWindow {
 public:
  // The flag belongs to the caller and is written by the destructor, so it must outlive the frame.
  explicit DockFrame(bool* deleted) : deleted_(deleted) {}
  ~DockFrame() override { *deleted_ = true; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onCommand<&DockFrame::onOpen>(ID_OPEN),
    };
    // The map links to the base class's map, so messages without an entry here can still be looked
    // up there.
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
    // The fixture holds only a plain pointer: the frame deletes itself when its window is
    // destroyed, which TearDown verifies through the flag.
    frame = new DockFrame(&deleted);
    ASSERT_TRUE(frame->create(L"fw dock test", fwtest::kTopStyle, RECT{60, 60, 560, 400}));
    for (fw::ToolBar* bar : {&frame->first, &frame->second}) {
      ASSERT_TRUE(bar->createEx(frame, TBSTYLE_FLAT | TBSTYLE_LIST,
                                WS_CHILD | WS_VISIBLE | fw::kBarTop | fw::kBarGripper,
                                RECT{}, bar == &frame->first ? fw::kIdToolBar : 0xE802));
      const UINT ids[] = {ID_OPEN, ID_SAVE};
      // A null id list just reserves two buttons; the loop below gives them their ids and texts.
      ASSERT_TRUE(bar->setButtons(nullptr, 2));
      for (int i = 0; i < 2; ++i) {
        bar->setButtonInfo(i, ids[i], BTNS_BUTTON, I_IMAGENONE);
        bar->setButtonText(i, i ? L"Save" : L"Open");
      }
      // Without this call dockControlBar refuses the bar, as the last test of the file shows.
      bar->enableDocking(fw::kBarAlignAny);
    }
    view = new DockView;
    ASSERT_TRUE(view->create(frame));
    frame->enableDocking(fw::kBarAlignAny);
    // Only the first bar is shown at first; an undocked bar would take its edge.
    frame->second.show(SW_HIDE);
    // With both bars hidden the view starts at the frame's top edge, so each test sees room taken
    // only by the bars it docks through dockShown or shows itself.
    frame->first.show(SW_HIDE);
    fwtest::showQuietly(frame->handle());
    frame->recalcLayout();
  }
  // Docks BAR (into ID at DROP) and shows it.
  bool dockShown(fw::ControlBar& bar, UINT id = 0, const RECT* drop = nullptr) {
    // With no id and no drop rectangle the bar lands in the top dock bar. A refused bar is not
    // shown.
    if (!frame->dockControlBar(&bar, id, drop)) return false;
    frame->showControlBar(&bar, true, false);
    return true;
  }
  void TearDown() override {
    // Once the flag is set the frame pointer dangles, so it may be used only while the flag is
    // false. DestroyWindow returns after the window is gone, so the flag can be checked at once.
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
  // The one pixel decides the place: the drop still overlaps the first bar's row, but starts to
  // its right.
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
  // The two rows stack, so the view begins below the sum of both bar heights.
  EXPECT_EQ(childRect(view->handle()).top, h + barHeight(frame->second));

  // A hidden bar gives its room back; its row stays.
  frame->showControlBar(&frame->second, false, false);
  EXPECT_EQ(childRect(view->handle()).top, h);
  frame->showControlBar(&frame->second, true, false);

  // Left: the bar lies vertically beside the view.
  ASSERT_TRUE(frame->dockControlBar(&frame->second, fw::kIdDockBarLeft));
  EXPECT_FALSE(frame->second.isHorizontal());
  EXPECT_EQ(childRect(view->handle()).left, fw::Rect(frame->second.windowRect()).width());
  // The second bar's former row at the top must be gone as well, which leaves only the first bar's
  // height above the view.
  EXPECT_EQ(childRect(view->handle()).top, h);
}

TEST_F(FwDock, TheRowBesideItsBarsIsErasedInTheFaceColour) {
  ASSERT_TRUE(dockShown(frame->first));
  RECT row = top()->clientRect();
  // The pixel sampled below has to lie on bare dock bar, so the row must reach past the bar's
  // right end.
  ASSERT_GT(row.right, childRect(frame->first.handle()).right + 2);
  // The erase draws into a black bitmap the size of the dock row.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with that would lose the face colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, row.right, row.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SendMessageW(top()->handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(GetPixel(dc, row.right - 2, row.bottom / 2), GetSysColor(COLOR_BTNFACE));
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(FwDock, AnOffsetInTheRowFollowsAResize) {
  ASSERT_TRUE(dockShown(frame->first));
  int w = fw::Rect(frame->first.windowRect()).width();
  // Client width less bar width is the offset at which the bar's right edge touches the frame's.
  top()->setOffset(&frame->first, frame->clientRect().right - w);
  EXPECT_EQ(childRect(frame->first.handle()).right, frame->clientRect().right);
  // The frame grows from 500 to 620 wide, so the same expression now gives a larger offset. The
  // bar must reach the new edge and not stop at the old one.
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
  // Floating takes the bar out of its dock bar but not out of the frame's list, so the count stays
  // at six.
  EXPECT_EQ(frame->controlBars().size(), 6u);  // dock bars, the floating and the hidden one
  // Centred on the frame.
  fw::Rect fr = frame->windowRect(), wr = f->windowRect();
  // The sums of left and right are twice the centres, so a difference of 2 allows the centres to
  // be one pixel apart.
  EXPECT_LE(std::abs((fr.left + fr.right) - (wr.left + wr.right)), 2);

  // A real click on the floating bar's first button reaches the frame.
  RECT item{};
  ASSERT_TRUE(frame->first.itemRect(0, &item));
  // With a count of 2 the rectangle is converted as two points, from the bar's client area to the
  // screen.
  MapWindowPoints(frame->first.handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&item), 2);
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  // Injected input goes to whatever window lies under the pointer, so the test waits until that is
  // the bar.
  ASSERT_TRUE(pumpUntil([&] { return WindowFromPoint(at) == frame->first.handle(); }, 10000));
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    // Absolute mouse positions run from 0 to 65535 across the primary screen. On one 1024 pixels
    // wide, x = 1023 gives 65535 and x = 512 gives 32800.
    i.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    i.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof(INPUT));
  // SendInput only queues the events; the click becomes a command while messages are pumped.
  EXPECT_TRUE(pumpUntil([&] { return frame->opens == 1; }, 5000));
  // The condition is never true, so this pumps for its full time and lets pending painting finish
  // before the screenshot.
  pumpUntil([] { return false; }, 200);
  std::wstring shot = qortest::save_screenshot(L"fw_dock_floating");
  EXPECT_FALSE(shot.empty());

  // Hidden with its floating frame, shown again.
  frame->showControlBar(&frame->first, false, false);
  // The bar is the only content of its floating frame, so hiding the bar has to hide the frame
  // too.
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

// ---- The dynamic layout ----

namespace {
// A tool bar that records the window styles it is given.
class StyleWatchBar : public fw::ToolBar {
 public:
  bool onWndMsg(fw::Message& m) override {
    // WM_STYLECHANGED also reports extended styles, told apart by wParam; only the ordinary ones
    // are recorded. The message still goes on to the tool bar.
    if (m.msg == WM_STYLECHANGED && m.wParam == static_cast<WPARAM>(GWL_STYLE)) {
      styles.push_back(reinterpret_cast<const STYLESTRUCT*>(m.lParam)->styleNew);
    }
    return fw::ToolBar::onWndMsg(m);
  }
  std::vector<DWORD> styles;
};

// Wrap states of the bar's buttons, one character each ('w' wraps).
std::string wrapsOf(const fw::ToolBar& bar) {
  std::string out;
  for (int i = 0; i < bar.buttonCount(); ++i) {
    TBBUTTON b{};
    // The state is read from the control itself, so the string shows what was really applied.
    // Separators count as buttons: six buttons in rows of two read ".w.w..".
    SendMessageW(bar.handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    out += (b.fsState & TBSTATE_WRAP) ? 'w' : '.';
  }
  return out;
}
}  // namespace

// The bar is a member of the fixture, not of the frame. TearDown destroys its window along with
// the frame's, and the object itself goes later with the fixture.
class FwDynamicLayout : public FwDock {
 protected:
  // Six buttons 40 wide, or with a separator after the second when SEPARATOR.
  void makeBar(bool separator = false) {
    ASSERT_TRUE(bar.createEx(frame, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | fw::kBarTop | fw::kBarSizeDynamic, RECT{},
                             0xE803));
    const UINT ids[] = {ID_OPEN, ID_SAVE, 0, 0xE111, 0xE112, 0xE113, 0xE114};
    std::vector<UINT> list(std::begin(ids), std::end(ids));
    // The zero id at index 2 is the separator; dropping it leaves six plain buttons.
    if (!separator) list.erase(list.begin() + 2);
    ASSERT_TRUE(bar.setButtons(list.data(), static_cast<int>(list.size())));
    bar.setSizes(SIZE{40, 24}, SIZE{16, 15});
    bar.enableDocking(fw::kBarAlignAny);
    RECT r{};
    ASSERT_TRUE(bar.itemRect(0, &r));
    ASSERT_EQ(r.right - r.left, 40);
    // The row height is read back from the bar, not assumed to be the 24 asked for, and the
    // expected heights are multiples of it.
    rowHeight = bar.buttonSize().cy;
    ASSERT_GT(rowHeight, 0);
    RECT e = extra();
    extraX = e.left + e.right;
    extraY = e.top + e.bottom;
  }
  RECT extra() {
    // The bar's border room: its window minus its client area, once laid out.
    frame->recalcLayout();
    fw::Rect w = bar.windowRect(), c = bar.clientRect();
    // Left and top stay zero, so the sums taken in makeBar are the full differences in width and
    // height.
    return RECT{0, 0, w.width() - c.width(), w.height() - c.height()};
  }
  fw::ToolBar bar;
  int rowHeight = 0, extraX = 0, extraY = 0;
};

TEST_F(FwDynamicLayout, RowsWrapAtTheWidthSearchedDownToWhatTheyNeed) {
  makeBar();
  struct Case {
    const char* what;
    int length;  // of the contents; -1 none
    DWORD mode;
    int width, rows;
  };
  // Each button is 40 wide. A length of 130 holds three (120) but not four (160), so six buttons
  // make two rows and the width shrinks to 120. By height it works the other way: two rows allowed
  // means three to a row, again 120.
  const Case cases[] = {
      {"no length: one row", -1, fw::kLayoutHorz, 240, 1},
      {"three fit, the width shrinks to them", 130, fw::kLayoutHorz, 120, 2},
      {"two fit", 100, fw::kLayoutHorz, 80, 3},
      {"narrower than a button: one each", 10, fw::kLayoutHorz, 40, 6},
      {"docked at the top: unlimited", 10, fw::kLayoutHorz | fw::kLayoutHorzDock, 240, 1},
      {"docked at the side: a column", 500, fw::kLayoutVertDock, 40, 6},
      {"two rows high", 0, fw::kLayoutLengthY, 120, 2},
      {"three rows high and a little", 3, fw::kLayoutLengthY, 80, 3},
      {"lower than a row: one row", -9999, fw::kLayoutLengthY, 240, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int length = c.length;
    if (c.mode & fw::kLayoutLengthY) {
      // For heights the table holds a code: 0 means exactly two rows, a positive number three rows
      // plus that many pixels, and -9999 a height of one pixel.
      length = c.length == -9999 ? 1 : (c.length ? 3 * rowHeight + c.length : 2 * rowHeight) + extraY;
    } else if (length >= 0) {
      // The layout takes and returns whole bar sizes, so the border room is added to the contents.
      // A length of -1 must stay as it is, since it means that none is given.
      length += extraX;
    }
    fw::Size s = bar.calcDynamicLayout(length, c.mode);
    EXPECT_EQ(s.cx, c.width + extraX);
    EXPECT_EQ(s.cy, c.rows * rowHeight + extraY);
  }
  // Only docked layouts reach the buttons.
  bar.calcDynamicLayout(-1, fw::kLayoutHorzDock);
  EXPECT_EQ(wrapsOf(bar), "......");
  bar.calcDynamicLayout(100 + extraX, fw::kLayoutHorz);
  // The floating query would give three rows of two, yet the buttons keep the single row of the
  // docked layout before it.
  EXPECT_EQ(wrapsOf(bar), "......");
  bar.calcDynamicLayout(-1, fw::kLayoutVertDock);
  // In a column every button but the last ends its row.
  EXPECT_EQ(wrapsOf(bar), "wwwww.");
  // Stretched across the frame.
  fw::Size s = bar.calcDynamicLayout(-1, fw::kLayoutHorzDock | fw::kLayoutStretch);
  // Stretching replaces the 240 the buttons need with the frame's full client width; the buttons
  // stay in one row.
  EXPECT_EQ(s.cx, fw::Rect(frame->clientRect()).width());
  EXPECT_EQ(wrapsOf(bar), "......");
}

TEST_F(FwDynamicLayout, ASeparatorWhereARowEndsEndsIt) {
  makeBar(true);
  RECT sep{};
  ASSERT_TRUE(bar.itemRect(2, &sep));
  // The control chooses the separator's width, so it is measured and the expectations are built
  // from it.
  int gap = sep.right - sep.left;
  // The control keeps a separator that ends a row at the row's end and
  // leaves room below it; the layout's size is the control's extent, asked
  // or committed.
  struct Case {
    const char* what;
    int width;  // of the contents
    const char* wraps;
    int laidWidth, rows;
    bool gap;
  };
  // In the first two cases the rows are two buttons with the separator, then two and two. In the
  // third, two buttons, the separator and one more button take 120 + gap, and the other three fill
  // the second row.
  const Case cases[] = {
      {"the separator fits, the next button does not", 80 + gap + 10, "..w.w..", 80 + gap, 3, true},
      {"the separator does not fit", 80, "..w.w..", 80 + gap, 3, true},
      {"the separator inside a row", 130 + gap, "...w...", 120 + gap, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same length is asked first without and then with the commit flag; both answers must
    // agree, or a frame sized from a query would not fit the committed bar.
    fw::Size asked = bar.calcDynamicLayout(c.width + extraX, fw::kLayoutHorz);
    fw::Size s = bar.calcDynamicLayout(c.width + extraX, fw::kLayoutHorz | fw::kLayoutCommit);
    EXPECT_EQ(wrapsOf(bar), c.wraps);
    EXPECT_EQ(asked.cx, s.cx);
    EXPECT_EQ(asked.cy, s.cy);
    EXPECT_EQ(s.cx, c.laidWidth + extraX);
    RECT last{};
    ASSERT_TRUE(bar.itemRect(6, &last));
    // Index 6 is the last button and sits in the last row, so its bottom edge is the height of the
    // contents.
    EXPECT_EQ(s.cy, last.bottom + extraY);
    if (c.gap) {
      EXPECT_GT(s.cy, c.rows * rowHeight + extraY);
    } else {
      EXPECT_EQ(s.cy, c.rows * rowHeight + extraY);
    }
  }
  bar.calcDynamicLayout(80 + extraX, fw::kLayoutHorz | fw::kLayoutCommit);
  RECT third{};
  ASSERT_TRUE(bar.itemRect(3, &third));
  EXPECT_EQ(third.left, 0);
  // The top lies beyond one row height because of the room the control leaves under the separator.
  EXPECT_GT(third.top, rowHeight);
}

TEST_F(FwDynamicLayout, AFloatingBarKeepsItsMostRecentlyUsedWidth) {
  makeBar();
  ASSERT_TRUE(dockShown(bar, fw::kIdDockBarTop));
  EXPECT_EQ(fw::Rect(bar.windowRect()).height(), rowHeight + extraY);
  fw::FloatingFrame* f = frame->floatControlBar(&bar, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(f, nullptr);
  // The remembered width covers the contents only: six buttons of 40, without the border room.
  EXPECT_EQ(bar.mruWidth(), 240);  // nothing committed yet: one row
  EXPECT_EQ(wrapsOf(bar), "......");

  // The user makes it two buttons wide.
  fw::Size s = bar.calcDynamicLayout(100 + extraX, fw::kLayoutHorz | fw::kLayoutCommit);
  // What is remembered is the width of the resulting rows, not the 100 that was asked for.
  EXPECT_EQ(bar.mruWidth(), 80);
  EXPECT_EQ(wrapsOf(bar), ".w.w..");
  // The commit changes the bar alone; the floating frame takes over the new size here.
  f->fitToBar();
  EXPECT_EQ(fw::Rect(f->clientRect()).width(), s.cx);
  EXPECT_EQ(fw::Rect(f->clientRect()).height(), s.cy);
  RECT item{};
  ASSERT_TRUE(bar.itemRect(5, &item));
  // The sixth button is the second in the third row: one button in, two rows down.
  EXPECT_EQ(item.left, 40);
  EXPECT_EQ(item.top, 2 * rowHeight);
  // A query does not change it.
  bar.calcDynamicLayout(10 + extraX, fw::kLayoutHorz);
  EXPECT_EQ(bar.mruWidth(), 80);

  // Docked at the left: a column; floated again: its two-wide rows.
  ASSERT_TRUE(dockShown(bar, fw::kIdDockBarLeft));
  // The column comes from docking at the side and must not overwrite the remembered 80, which the
  // next floating uses again.
  EXPECT_EQ(wrapsOf(bar), "wwwww.");
  EXPECT_EQ(childRect(view->handle()).left, 40 + extraX);
  f = frame->floatControlBar(&bar, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(wrapsOf(bar), ".w.w..");
  EXPECT_EQ(fw::Rect(f->clientRect()).height(), 3 * rowHeight + extraY);
  // Docked at the top: one row again, the row as high as one button.
  ASSERT_TRUE(dockShown(bar, fw::kIdDockBarTop));
  EXPECT_EQ(wrapsOf(bar), "......");
  EXPECT_EQ(childRect(view->handle()).top, rowHeight + extraY);
}

TEST_F(FwDynamicLayout, TheUserSizesAFloatingBarIntoRows) {
  makeBar();
  ASSERT_TRUE(dockShown(bar, fw::kIdDockBarTop));
  fw::FloatingFrame* f = frame->floatControlBar(&bar, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->style() & WS_THICKFRAME, 0u);
  RECT frameOnly{0, 0, 0, 0};
  // Adjusting an empty rectangle leaves just the frame's own thickness, with left and top
  // negative, so the differences give the total for both sides.
  AdjustWindowRectEx(&frameOnly, f->style(), FALSE, f->exStyle());
  int frameX = frameOnly.right - frameOnly.left, frameY = frameOnly.bottom - frameOnly.top;
  struct Case {
    const char* what;
    WPARAM edge;
    int width, height;  // the client area the user drags to
    int laidWidth, rows;
    const char* wraps;
  };
  const Case cases[] = {
      {"the right edge to two buttons and a bit", WMSZ_RIGHT, 100, 10, 80, 3, ".w.w.."},
      {"the bottom edge to two rows", WMSZ_BOTTOM, 10, 2 * rowHeight, 120, 2, "..w..."},
      {"the left edge to one button", WMSZ_LEFT, 45, 10, 40, 6, "wwwww."},
      {"the top edge lower than a row", WMSZ_TOP, 10, 1, 240, 1, "......"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::Rect was = f->windowRect();
    RECT r = was;
    // Only the dragged edge moves, as in a real drag. For the right edge, a client width of 100
    // becomes 100 + extraX + frameX for the window.
    if (c.edge == WMSZ_LEFT) {
      r.left = r.right - (c.width + extraX + frameX);
    } else if (c.edge == WMSZ_RIGHT) {
      r.right = r.left + c.width + extraX + frameX;
    } else if (c.edge == WMSZ_TOP) {
      r.top = r.bottom - (c.height + extraY + frameY);
    } else {
      r.bottom = r.top + c.height + extraY + frameY;
    }
    // The handler receives the proposed window rectangle and changes it in place, so r afterwards
    // holds the size snapped to whole rows: 100 wide becomes 80 with three rows.
    ASSERT_TRUE(f->sendMessage(WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(wrapsOf(bar), c.wraps);
    EXPECT_EQ(bar.mruWidth(), c.laidWidth);
    EXPECT_EQ(r.right - r.left, c.laidWidth + extraX + frameX);
    EXPECT_EQ(r.bottom - r.top, c.rows * rowHeight + extraY + frameY);
    // The dragged edge moves, the opposite one stays.
    LONG opposite = c.edge == WMSZ_LEFT    ? r.right - was.right
                    : c.edge == WMSZ_RIGHT ? r.left - was.left
                    : c.edge == WMSZ_TOP   ? r.bottom - was.bottom
                                           : r.top - was.top;
    EXPECT_EQ(opposite, 0);
    // WM_SIZING sent by hand moves no window. Applying r here gives the next case a true starting
    // rectangle.
    SetWindowPos(f->handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Docked and floated again, it keeps the width the user gave it last.
  frame->dockControlBar(&bar, fw::kIdDockBarTop);
  f = frame->floatControlBar(&bar, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(f, nullptr);
  // The last drag, at the top edge, left a width of 240, so all six buttons fit in one row.
  EXPECT_EQ(wrapsOf(bar), "......");
  // A bar without dynamic size floats in a frame of fixed size.
  frame->first.show(SW_SHOW);
  fw::FloatingFrame* fixed = frame->floatControlBar(&frame->first, POINT{0, 0}, fw::kBarAlignTop);
  ASSERT_NE(fixed, nullptr);
  // The first bar was created without kBarSizeDynamic, so its frame offers no sizing border.
  EXPECT_EQ(fixed->style() & WS_THICKFRAME, 0u);
}

TEST_F(FwDynamicLayout, SizeAndFontMessagesSeeAFlatBarForTheirTime) {
  StyleWatchBar watched;
  // The bar is created without the flat style, so that the temporary change made around a message
  // can be seen.
  ASSERT_TRUE(watched.createEx(frame, 0, WS_CHILD | fw::kBarTop));
  watched.setButtons(nullptr, 2);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    SIZE button;  // the size the control answers after it, when given
  };
  const Case cases[] = {
      {"bitmap size", TB_SETBITMAPSIZE, 0, MAKELPARAM(20, 18), {}},
      {"button size", TB_SETBUTTONSIZE, 0, MAKELPARAM(50, 30), {50, 30}},
      {"setting change", WM_SETTINGCHANGE, 0, 0, {}},
      {"font", WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE, {}},
  };
  constexpr DWORD kFlat = TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD before = watched.style();
    ASSERT_EQ(before & kFlat, 0u);
    watched.styles.clear();
    watched.sendMessage(c.msg, c.wParam, c.lParam);
    // Exactly two changes are expected: the flat bits added before the control handles the
    // message, and the former style put back afterwards.
    EXPECT_EQ(watched.styles, (std::vector<DWORD>{before | kFlat, before}));
    EXPECT_EQ(watched.style(), before);
    // The control packs the width into the low word and the height into the high word. The bar's
    // own buttonSize() has to agree after each message, since any of them may change the button
    // size.
    DWORD bs = static_cast<DWORD>(watched.sendMessage(TB_GETBUTTONSIZE));
    EXPECT_EQ(watched.buttonSize().cx, LOWORD(bs));
    EXPECT_EQ(watched.buttonSize().cy, HIWORD(bs));
    if (c.button.cx) {
      EXPECT_EQ(watched.buttonSize().cx, c.button.cx);
      EXPECT_EQ(watched.buttonSize().cy, c.button.cy);
    }
  }
  EXPECT_EQ(watched.imageSize().cx, 20);
  EXPECT_EQ(watched.imageSize().cy, 18);
  EXPECT_EQ(reinterpret_cast<HFONT>(watched.sendMessage(WM_GETFONT)), font);
  // A bar flat already keeps its style throughout.
  SetWindowLongPtrW(watched.handle(), GWL_STYLE, watched.style() | kFlat);
  // Setting the style by hand is itself recorded, so the list is emptied before the message under
  // test.
  watched.styles.clear();
  watched.sendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(44, 28));
  EXPECT_TRUE(watched.styles.empty());
  EXPECT_EQ(watched.buttonSize().cx, 44);
  // The object is local and ends before TearDown destroys the frame, so its window has to go now.
  watched.destroyWindow();
}

TEST(FwDockBar, ABarDeletedWhileDockedLeavesItsRow) {
  fwtest::TestThread thread;
  bool deleted = false;
  auto* frame = new DockFrame(&deleted);
  ASSERT_TRUE(frame->create(L"fw dock delete", fwtest::kTopStyle, RECT{60, 60, 400, 300}));
  // Only the top side is enabled, so the frame has no left dock bar and docking there is refused.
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
  // The bar's destructor must take it out of the row; otherwise the dock bar would keep a pointer
  // to freed memory, which the layout pass below could follow.
  delete bar;
  EXPECT_EQ(top->rowCount(), 0);
  frame->recalcLayout();
  DestroyWindow(frame->handle());
  EXPECT_TRUE(deleted);
}

}  // namespace
