// The grid window in real windows under Wine on the test display, on a
// recording widget under the real toolkit, driven with SendInput: clicks,
// Enter and Tab, a column dragged wider, the wheel with one screen per
// notch (the system's setting, set here for this process), Shift+wheel,
// Escape, the popup menu on selected rows only, tooltips, the scroll bar
// over a huge count, type-ahead replay through the window's messages, and
// a screenshot of a 50 x 10 grid.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_grid_win32.h"
#include "qv_harness.h"
#include "qv_testbridge_win32.h"
#include "ts_event.h"

using qvharness::hwndOf;
using qvtest::key;
using qvtest::pumpPending;
using qvtest::pumpUntil;

namespace {

// One screen per wheel notch for this process (read once by the layer),
// the system's setting put back at the end.
class WheelSetting : public testing::Environment {
 public:
  void SetUp() override {
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &saved_, 0);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
  }
  void TearDown() override { SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, saved_, nullptr, 0); }

 private:
  UINT saved_ = 3;
};
testing::Environment* const wheelSetting = testing::AddGlobalTestEnvironment(new WheelSetting);

// The grid side of the widget: what the window reports.
class Recorder : public QvGridWidget {
 public:
  std::vector<GridEventRecord> events;
  int commits = 0;
  bool deferring = false;
  std::int32_t protocolValue = 0;
  HMENU menu = nullptr;
  std::vector<int> commands;
  bool eventsOn() const override { return true; }
  int callCallback(const GridEventRecord& e) override {
    events.push_back(e);
    return 1;
  }
  bool defers() const override { return deferring; }
  void markChanged() override {}
  void commitChangedFields() override { ++commits; }
  std::int32_t protocol() const override { return protocolValue; }
  bool gridFooter() const override { return false; }
  void popupCommand(int id) override { commands.push_back(id); }
  void* popupMenu() const override { return menu; }
  // Drag names for the export tests (none unless set).
  std::optional<QvGridExportInfo> exportAs;
  bool exportInfo(QvGridExportInfo* info) override {
    if (!exportAs) return false;
    *info = *exportAs;
    return true;
  }
  std::vector<std::int32_t> reasons() const {
    std::vector<std::int32_t> out;
    for (const auto& e : events) out.push_back(e.reason);
    return out;
  }
};

// The toolkit widget whose window is the grid: it records the key events
// the grid offers it and takes those of TAKE.
class GridHostRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  GridHostRec(const GridHostRec&) = default;
  TS_OBJECT_CLONE(GridHostRec)
  void createWindow(void*) override {
    auto* grid = new QvCGrid(this, recorder, gridType);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!grid->createWindow(hwndOf(parent), r)) {
      delete grid;
      return;
    }
    nativeWindow = static_cast<QvCCore*>(grid);
  }
  bool handleKeyEvent(TsEventRec* e) override {
    std::uint32_t k = e->kind == kTsCharacter ? e->character() : e->keyCode();
    keys.emplace_back(static_cast<int>(e->kind), k);
    for (std::uint32_t t : take)
      if (t == k) return true;
    return false;
  }
  void focusChanged(int kind) override {
    focus.push_back(kind);
    tswtest::BoxRec::focusChanged(kind);
  }
  void callHelpCallbacks(int a, int b, int c, int d) override { help.push_back({a, b, c, d}); }
  static Recorder* recorder;
  static std::uint32_t gridType;
  std::vector<int> focus;
  std::vector<std::vector<int>> help;
  std::vector<std::pair<int, std::uint32_t>> keys;
  std::vector<std::uint32_t> take;
};
Recorder* GridHostRec::recorder = nullptr;
std::uint32_t GridHostRec::gridType = 0;
tswtest::Class<GridHostRec> gridHostClass(&tswtest::boxClass, "TestGridHostClassRec", nullptr, 0);

void mouseButton(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}
void wheel(int delta) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  in.mi.mouseData = static_cast<DWORD>(delta);
  SendInput(1, &in, sizeof in);
}

class QvGridWindowTest : public qvharness::WidgetTest {
 protected:
  void SetUp() override {
    qvharness::WidgetTest::SetUp();
    GridHostRec::recorder = &events;
    GridHostRec::gridType = 0;
  }
  // A grid of ROWS x COLS in a 520 x 360 shell, every cell enabled, the
  // edit as the cells' control, focused.
  QvCGrid* makeGrid(GkIndex rows, GkIndex cols, std::uint32_t gridType = 0) {
    GridHostRec::gridType = gridType;
    makeShell(520, 360);
    host = make<GridHostRec>("grid", &gridHostClass, shell,
                             {{TsN_x, 0}, {TsN_y, 0}, {TsN_width, 520}, {TsN_height, 360}});
    host->manageChild();
    pumpPending();
    grid = static_cast<QvCGrid*>(static_cast<QvCCore*>(host->window()));
    if (!grid) return nullptr;
    grid->setTypeAhead(&typeAhead);
    grid->setRowCount(rows);
    grid->setColCount(cols);
    grid->standardStyle().enabled = true;
    grid->GkGridCore::invalidate();
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(grid->handle());
    pumpPending();
    return grid;
  }
  POINT screenPoint(GkIndex row, GkIndex column) const {
    GkRect r = grid->cellRect(row, column);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(grid->handle(), &p);
    return p;
  }
  void clickCell(GkIndex row, GkIndex column) {
    POINT p = screenPoint(row, column);
    qvtest::clickScreen(p.x, p.y);
    pumpPending();
  }
  void setCell(GkIndex r, GkIndex c, auto&& change) {
    GkStyle s;
    change(s);
    grid->applyStyle(GkRange::cells(r, c, r, c), s);
  }
  std::pair<GkIndex, GkIndex> current() const {
    GkIndex r = -1, c = -1;
    if (!grid->currentCell(&r, &c)) return {-1, -1};
    return {r, c};
  }

  Recorder events;
  TsTypeAheadBuffer typeAhead;
  GridHostRec* host = nullptr;
  QvCGrid* grid = nullptr;
};

TEST_F(QvGridWindowTest, WindowAsTheWidgetMakesIt) {
  ASSERT_TRUE(makeGrid(200, 30));
  HWND h = grid->handle();
  EXPECT_EQ(GetDlgCtrlID(h), 1234);
  LONG style = GetWindowLongW(h, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_CLIPSIBLINGS);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & WS_VSCROLL) << "grid type 0 scrolls vertically";
  // The initial update registered the kit's edit and static.
  EXPECT_NE(grid->control(kGkEditControl), nullptr);
  EXPECT_NE(grid->control(kGkStaticControl), nullptr);
  RECT client{};
  GetClientRect(h, &client);
  EXPECT_EQ(grid->clientWidth(), client.right);
  EXPECT_EQ(grid->clientHeight(), client.bottom);
}

TEST_F(QvGridWindowTest, OnlyTypeZeroHasAVerticalScrollBar) {
  ASSERT_TRUE(makeGrid(200, 30, 1));
  EXPECT_TRUE(GetWindowLongW(grid->handle(), GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(GetWindowLongW(grid->handle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(QvGridWindowTest, ClickMovesTheCurrentCellWithReason14) {
  ASSERT_TRUE(makeGrid(20, 6));
  clickCell(3, 2);
  EXPECT_EQ(current(), std::make_pair(3, 2));
  ASSERT_FALSE(events.events.empty());
  const GridEventRecord& e = events.events.front();
  EXPECT_EQ(e.reason, 14);
  EXPECT_EQ(e.row, 3);
  EXPECT_EQ(e.column, 2);
  EXPECT_EQ(grid->lastClickRow, 3);
  EXPECT_EQ(grid->lastClickColumn, 2);
  // Shift+click: the clicked cell is reported once, the block from the
  // current cell selected and reported at the button's release (reason
  // 3), the current cell stays.
  events.events.clear();
  POINT corner = screenPoint(5, 4);
  key(VK_SHIFT, false);
  qvtest::clickScreen(corner.x, corner.y);
  key(VK_SHIFT, true);
  pumpPending();
  ASSERT_EQ(events.reasons(), (std::vector<std::int32_t>{14, 3}));
  EXPECT_EQ(events.events[0].row, 5);
  EXPECT_EQ(events.events[0].column, 4);
  const GridEventRecord& block = events.events[1];
  EXPECT_EQ(std::vector<int>({block.top, block.left, block.bottom, block.right}),
            std::vector<int>({3, 2, 5, 4}));
  EXPECT_EQ(block.selected, 0);
  EXPECT_EQ(current(), std::make_pair(3, 2));
  ASSERT_FALSE(grid->selection().empty());
  EXPECT_EQ(grid->selection().back(), GkRange::cells(3, 2, 5, 4));
  // A click on a covered block lands on its top-left cell.
  ASSERT_TRUE(grid->setCoveredCells(GkRange::cells(5, 3, 6, 4)));
  events.events.clear();
  clickCell(6, 4);
  EXPECT_EQ(current(), std::make_pair(5, 3));
}

TEST_F(QvGridWindowTest, EnterAndTabWalkTheEnabledCells) {
  ASSERT_TRUE(makeGrid(3, 4));
  setCell(1, 2, [](GkStyle& s) { s.enabled = false; });
  setCell(1, 4, [](GkStyle& s) { s.readOnly = true; });
  grid->setColWidth(3, 0);  // hidden: nothing to walk into
  setCell(2, 1, [](GkStyle& s) { s.enabled = false; });
  clickCell(1, 1);
  events.events.clear();
  qvtest::press(VK_TAB);
  pumpPending();
  // (1, 2) disabled, column 3 hidden, (1, 4) read-only, (2, 1) disabled.
  EXPECT_EQ(current(), std::make_pair(2, 2));
  qvtest::press(VK_RETURN);
  pumpPending();
  EXPECT_EQ(current(), std::make_pair(2, 4));
  qvtest::chord({VK_SHIFT}, VK_TAB);
  pumpPending();
  EXPECT_EQ(current(), std::make_pair(2, 2));
  ASSERT_EQ(events.events.size(), 3u);
  for (const GridEventRecord& e : events.events) {
    EXPECT_EQ(e.reason, 1) << "keyboard navigation";
    EXPECT_EQ(e.selected, 0);
  }
  // The kit never saw the Tab character that the key-down's translation
  // queued (the keys still queued are dropped after a move).
  for (const auto& k : host->keys) EXPECT_FALSE(k.first == kTsCharacter && k.second == 9u);
}

TEST_F(QvGridWindowTest, TabInTheLastCellLeavesTheGrid) {
  ASSERT_TRUE(makeGrid(2, 2));
  clickCell(2, 2);
  host->keys.clear();
  events.events.clear();
  events.deferring = true;
  grid->ReportColumnWidth(1, 90);  // a deferred event waiting
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_TRUE(typeAhead.active) << "type-ahead started";
  EXPECT_FALSE(grid->currentCell(nullptr, nullptr)) << "the current cell was taken away";
  // The deferred width first, then the click's pending selection.
  ASSERT_EQ(events.reasons(), (std::vector<std::int32_t>{8, 3}));
  for (const GridEventRecord& e : events.events) EXPECT_EQ(e.kind, 1) << "flushed with mode 1";
  bool tabToWidget = false;
  for (const auto& k : host->keys) tabToWidget |= k.first == kTsKeyPressed && k.second == VK_TAB;
  EXPECT_TRUE(tabToWidget);
  typeAhead.active = false;
}

// A left-button drag on the screen from FROM by DX, DY.
void drag(POINT from, int dx, int dy) {
  SetCursorPos(from.x, from.y);
  pumpPending();
  mouseButton(MOUSEEVENTF_LEFTDOWN);
  pumpPending();
  SetCursorPos(from.x + dx, from.y + dy);
  pumpPending();
  mouseButton(MOUSEEVENTF_LEFTUP);
  pumpPending();
}

TEST_F(QvGridWindowTest, LinesSizedWithTheMouse) {
  ASSERT_TRUE(makeGrid(10, 4));
  auto edgeOf = [&](GkIndex row, GkIndex column) {
    GkRect h = grid->cellRect(row, column);
    POINT p = column == 0 ? POINT{(h.left + h.right) / 2, h.bottom - 1}
                          : POINT{h.right - 1, (h.top + h.bottom) / 2};
    ClientToScreen(grid->handle(), &p);
    return p;
  };
  // A column dragged wider: reason 8 with the new width.
  int width = grid->colWidth(2);
  drag(edgeOf(0, 2), 30, 0);
  EXPECT_EQ(grid->colWidth(2), width + 30);
  ASSERT_EQ(events.reasons(), std::vector<std::int32_t>{8});
  EXPECT_EQ(events.events[0].column, 2);
  EXPECT_EQ(events.events[0].columnWidth, width + 30);
  // A row: taller gives reason 7; 14 pixels or less is refused.
  events.events.clear();
  int height = grid->rowHeight(3);
  drag(edgeOf(3, 0), 0, 12);
  EXPECT_EQ(grid->rowHeight(3), height + 12);
  ASSERT_EQ(events.reasons(), std::vector<std::int32_t>{7});
  EXPECT_EQ(events.events[0].row, 3);
  EXPECT_EQ(events.events[0].rowHeight, height + 12);
  events.events.clear();
  drag(edgeOf(3, 0), 0, 14 - (height + 12));
  EXPECT_EQ(grid->rowHeight(3), height + 12);
  EXPECT_TRUE(events.events.empty());
  // A selected column dragged by its header: reason 10, the value with it.
  events.events.clear();
  setCell(1, 1, [](GkStyle& s) { s.value = u"first"; });
  ASSERT_TRUE(grid->selectRange(GkRange::columns(1, 1)));
  POINT from = screenPoint(0, 1), to = screenPoint(0, 3);
  drag(from, to.x - from.x, 0);
  EXPECT_EQ(grid->valueOf(1, 3), u"first");
  ASSERT_EQ(events.reasons(), std::vector<std::int32_t>{10});
  EXPECT_EQ(events.events[0].column, 3);
  EXPECT_EQ(events.events[0].left, 1);
  EXPECT_EQ(events.events[0].right, 1);
  EXPECT_EQ(events.commits, 1) << "changed fields committed before the move";
  // A double click on a column's boundary fits it to its widest text.
  events.events.clear();
  setCell(5, 3, [](GkStyle& s) { s.value = u"a rather longer text than the column"; });
  POINT e = edgeOf(0, 3);
  SetCursorPos(e.x, e.y);
  pumpPending();
  for (DWORD f :
       {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP})
    mouseButton(f);
  pumpPending();
  qvtest::pointerAway();
  SIZE ext = qvharness::textExtent(GetStockObject(DEFAULT_GUI_FONT),
                                   L"a rather longer text than the column");
  EXPECT_EQ(grid->colWidth(3), ext.cx + 6);
  ASSERT_FALSE(events.events.empty());
  EXPECT_EQ(events.events.back().reason, 8);
  EXPECT_EQ(events.events.back().columnWidth, ext.cx + 6);
}

TEST_F(QvGridWindowTest, WheelSendsPagesAndNeverScrollsItself) {
  ASSERT_TRUE(makeGrid(500, 40));
  POINT p = screenPoint(3, 3);
  SetCursorPos(p.x, p.y);
  pumpPending();
  host->keys.clear();
  GkIndex top = grid->topRow(), left = grid->leftCol();
  wheel(-WHEEL_DELTA);
  pumpPending();
  wheel(2 * WHEEL_DELTA);  // a bigger delta is still one step
  pumpPending();
  std::vector<std::pair<int, std::uint32_t>> pages{{kTsKeyPressed, VK_NEXT},
                                                   {kTsKeyPressed, VK_PRIOR}};
  EXPECT_EQ(host->keys, pages);
  EXPECT_EQ(grid->topRow(), top) << "the widget decides what a page is";
  // Shift+wheel pages sideways, by the window's own scrolling.
  host->keys.clear();
  key(VK_SHIFT, false);
  wheel(-WHEEL_DELTA);
  key(VK_SHIFT, true);
  pumpPending();
  for (const auto& k : host->keys)
    EXPECT_TRUE(k.second != VK_NEXT && k.second != VK_PRIOR) << "no page key for Shift+wheel";
  EXPECT_GT(grid->leftCol(), left);
  EXPECT_EQ(grid->topRow(), top);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(grid->handle(), SB_HORZ, &si);
  EXPECT_EQ(si.nPos, grid->leftCol());
  qvtest::pointerAway();
}

TEST_F(QvGridWindowTest, EscapeNeverReachesTheKit) {
  ASSERT_TRUE(makeGrid(5, 3));
  clickCell(2, 2);
  qvtest::press('A');
  qvtest::press('B');
  pumpPending();
  GkControl* edit = grid->currentControl();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isActive());
  EXPECT_EQ(edit->value(), u"ab");
  qvtest::press(VK_ESCAPE);
  pumpPending();
  // The kit would have dropped the pending edit (as it does in a kit
  // window of its own below).
  EXPECT_TRUE(edit->isActive());
  EXPECT_EQ(edit->value(), u"ab");

  GkGridCore plain;
  plain.setRowCount(3);
  plain.setColCount(3);
  plain.standardStyle().enabled = true;
  auto kitOnly = std::make_unique<GkGridWnd>(plain);
  ASSERT_TRUE(kitOnly->createGrid(WS_VISIBLE, {0, 0, 200, 120}, hwndOf(shell), 7));
  plain.setCurrentCell(1, 1);
  plain.activateCurrentCell();
  SendMessageW(kitOnly->handle(), WM_CHAR, 'x', 0);
  ASSERT_EQ(plain.currentControl()->value(), u"x");
  SendMessageW(kitOnly->handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(plain.currentControl()->isActive());
  EXPECT_EQ(plain.currentControl()->value(), u"");
  kitOnly->destroyWindow();
}

// A popup menu was seen open (and closed at once) by the thread's timer.
bool menuSeen = false;
void CALLBACK closeOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND m = FindWindowW(L"#32768", nullptr);
  if (m && IsWindowVisible(m)) {
    menuSeen = true;
    EndMenu();
  }
}

// Whether a popup menu opened while the window took a right click at P.
bool menuShownOnRightClick(POINT p) {
  bool& seen = menuSeen;
  seen = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 30, closeOpenMenu);
  SetCursorPos(p.x, p.y);
  pumpPending();
  mouseButton(MOUSEEVENTF_RIGHTDOWN);
  mouseButton(MOUSEEVENTF_RIGHTUP);
  // The menu opens within a few rounds of the pump when it opens at all.
  for (int i = 0; i < 30 && !seen; ++i) pumpPending();
  pumpPending();
  KillTimer(nullptr, timer);
  return seen;
}

TEST_F(QvGridWindowTest, PopupMenuOnlyOnSelectedRows) {
  ASSERT_TRUE(makeGrid(10, 4));
  events.menu = CreatePopupMenu();
  AppendMenuW(events.menu, MF_STRING, 0x8005, L"Open");
  // Row 3 selected whole by a click on its header.
  grid->setSelectionOptions(kGkSelectRows);
  clickCell(3, 0);
  ASSERT_TRUE(grid->isRowSelected(3));
  EXPECT_TRUE(menuShownOnRightClick(screenPoint(3, 2)));
  EXPECT_FALSE(grid->arrowCursor) << "only while the menu is shown";
  EXPECT_FALSE(menuShownOnRightClick(screenPoint(5, 2))) << "row 5 is not selected";
  // Asked for by keyboard: at the selection's top row.
  auto byKeyboard = [&] {
    menuSeen = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, closeOpenMenu);
    PostMessageW(grid->handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid->handle()),
                 MAKELPARAM(-1, -1));
    for (int i = 0; i < 30 && !menuSeen; ++i) pumpPending();
    KillTimer(nullptr, timer);
    return menuSeen;
  };
  EXPECT_TRUE(byKeyboard());
  // A pending selection with columns in it shows nothing either way.
  grid->pendingSelection.left = 2;
  EXPECT_FALSE(menuShownOnRightClick(screenPoint(3, 2)));
  EXPECT_FALSE(byKeyboard());
  qvtest::pointerAway();
  // The menu's commands come back to the widget without 0x8000.
  SendMessageW(grid->handle(), WM_COMMAND, 0x8005, 0);
  EXPECT_EQ(events.commands, std::vector<int>{5});
  DestroyMenu(events.menu);
}

TEST_F(QvGridWindowTest, CellTooltipFromItsAttribute) {
  ASSERT_TRUE(makeGrid(6, 4));
  setCell(2, 3, [](GkStyle& s) { s.userAttributes[kGkTooltipAttribute] = u"Due next week"; });
  HWND tip = grid->toolTip();
  ASSERT_NE(tip, nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELONG(10, 0));
  auto textNow = [&] {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = 1;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(grid->handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&info));
    return std::wstring(info.lpszText ? info.lpszText : L"");
  };
  POINT p = screenPoint(2, 3);
  SetCursorPos(p.x, p.y);
  pumpPending();
  SetCursorPos(p.x + 1, p.y);
  EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(tip) != 0; })) << "the tooltip shows";
  EXPECT_EQ(textNow(), L"Due next week");
  p = screenPoint(4, 1);
  SetCursorPos(p.x, p.y);
  pumpPending();
  EXPECT_EQ(textNow(), L"") << "a cell without the attribute has none";
  qvtest::pointerAway();
}

TEST_F(QvGridWindowTest, HugeCountScrollsAndPaintsByTheVisibleRows) {
  ASSERT_TRUE(makeGrid(kGkMaxCount, 3));
  EXPECT_EQ(grid->storedCellStyles(), 0u);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(grid->handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, kGkMaxCount);
  EXPECT_EQ(static_cast<GkIndex>(si.nPage), grid->pageRows());
  SendMessageW(grid->handle(), WM_VSCROLL, SB_BOTTOM, 0);
  UpdateWindow(grid->handle());
  EXPECT_GT(grid->topRow(), kGkMaxCount - grid->pageRows() - 1);
  SendMessageW(grid->handle(), WM_VSCROLL, SB_PAGEUP, 0);
  GkIndex afterPage = grid->topRow();
  EXPECT_LT(afterPage, kGkMaxCount - grid->pageRows() + 1);
  si.fMask = SIF_POS;
  GetScrollInfo(grid->handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, afterPage);
  // A click far down hits the row shown there.
  clickCell(afterPage + 2, 1);
  EXPECT_EQ(current(), std::make_pair(afterPage + 2, 1));
  UpdateWindow(grid->handle());
  EXPECT_EQ(grid->storedCellStyles(), 0u) << "painting stores nothing per cell";
}

TEST_F(QvGridWindowTest, TypeAheadReplayedAfterTheServerMove) {
  ASSERT_TRUE(makeGrid(3, 4));
  events.protocolValue = 1;
  clickCell(1, 1);
  events.events.clear();
  // Enter with the server deciding: reason 1 with key code 9, no move.
  qvtest::press(VK_RETURN);
  pumpPending();
  ASSERT_EQ(events.reasons(), std::vector<std::int32_t>{1});
  EXPECT_EQ(events.events[0].columnWidth, 9);
  EXPECT_EQ(events.events[0].column, 2);
  ASSERT_TRUE(typeAhead.active);
  // Typed while the server answers: kept in the buffer.
  qvtest::press('X');
  qvtest::press(VK_TAB);
  qvtest::press('Y');
  pumpPending();
  EXPECT_FALSE(grid->currentCell(nullptr, nullptr));
  // The server's move; the replay types X into (1, 2) and stops after the
  // Tab key-down, which goes to the server again (type-ahead on once more,
  // from (1, 2)); Y stays queued.
  events.events.clear();
  grid->setReportCurrentCell(false);
  grid->MoveByKey(9);
  pumpPending();
  EXPECT_EQ(grid->valueOf(1, 2), u"x") << "stored when the current cell was taken away";
  ASSERT_EQ(events.reasons(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(events.events[1].column, 3);
  EXPECT_EQ(events.events[1].columnWidth, 9);
  EXPECT_TRUE(typeAhead.active);
  EXPECT_EQ(grid->typeAheadRow, 1);
  EXPECT_EQ(grid->typeAheadColumn, 2);
  ASSERT_FALSE(typeAhead.messages.empty());
  bool yQueued = false;
  for (const TsQueuedMessage& m : typeAhead.messages) yQueued |= m.wParam == 'Y' || m.wParam == 'y';
  EXPECT_TRUE(yQueued);
  typeAhead.active = false;
  typeAhead.messages.clear();
}

TEST_F(QvGridWindowTest, CheckBoxCellToggledOnItsBoxOnly) {
  ASSERT_TRUE(makeGrid(4, 3));
  grid->registerControl(qvgridctl::kCheckBox, u"Checkbox control for grid",
                        std::make_unique<GkCheckBoxControl>());
  GkStyle box;
  box.control = qvgridctl::kCheckBox;
  ASSERT_TRUE(grid->applyStyle(GkRange::columns(2, 2), box));
  setCell(3, 2, [](GkStyle& s) { s.enabled = false; });
  UpdateWindow(grid->handle());
  // A click on the box: the cell becomes current and the value turns.
  clickCell(2, 2);  // the box is centred in the cell
  EXPECT_EQ(current(), std::make_pair(2, 2));
  EXPECT_EQ(grid->valueOf(2, 2), u"1");
  clickCell(2, 2);
  EXPECT_EQ(grid->valueOf(2, 2), u"0");
  // Beside the box nothing turns; a disabled box never turns.
  GkRect cell = grid->cellRect(1, 2);
  POINT beside{cell.left + 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(grid->handle(), &beside);
  qvtest::clickScreen(beside.x, beside.y);
  pumpPending();
  EXPECT_EQ(current(), std::make_pair(1, 2));
  EXPECT_EQ(grid->valueOf(1, 2), u"");
  clickCell(3, 2);
  EXPECT_EQ(grid->valueOf(3, 2), u"");
  qvtest::pointerAway();
}

TEST_F(QvGridWindowTest, FocusAndHelpReachTheWidget) {
  ASSERT_TRUE(makeGrid(6, 4));
  // Focus: kinds 8 and 9 to the widget; gaining it activates the current
  // cell's control.
  grid->setCurrentCell(2, 3);
  SetFocus(hwndOf(shell));
  pumpPending();
  host->focus.clear();
  SetFocus(grid->handle());
  pumpPending();
  ASSERT_FALSE(host->focus.empty());
  EXPECT_EQ(host->focus.front(), 8);
  EXPECT_TRUE(grid->currentControl()->isActive());
  SetFocus(hwndOf(shell));
  pumpPending();
  EXPECT_EQ(host->focus.back(), 9);
  SetFocus(grid->handle());
  pumpPending();

  // Help for a point: the cell there, mode 1.
  GkRect r = grid->cellRect(4, 2);
  POINT p{r.left + 3, r.top + 3};
  EXPECT_EQ(SendMessageW(grid->handle(), fw::kMsgHelpHitTest, 0, MAKELPARAM(p.x, p.y)), 1);
  // Help with the mouse (F1 not held): the same from the help point.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.MousePos = p;
  ClientToScreen(grid->handle(), &info.MousePos);
  SendMessageW(grid->handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  {
    // F1: the current cell, mode 0; with Shift held nothing.
    qvtest::HeldKeys f1({VK_F1});
    SendMessageW(grid->handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  }
  {
    qvtest::HeldKeys f1({VK_F1, VK_SHIFT});
    SendMessageW(grid->handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  }
  std::vector<std::vector<int>> help{{-1, 4, 2, 1}, {-1, 4, 2, 1}, {-1, 2, 3, 0}};
  EXPECT_EQ(host->help, help);
}

TEST_F(QvGridWindowTest, CursorFromTheParentFirstThenTheKit) {
  ASSERT_TRUE(makeGrid(6, 4));
  GkRect h = grid->cellRect(0, 2);
  POINT edge{h.right - 1, (h.top + h.bottom) / 2};
  ClientToScreen(grid->handle(), &edge);
  SetCursorPos(edge.x, edge.y);
  pumpPending();
  auto cursorNow = [&] {
    SendMessageW(grid->handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(grid->handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorNow(), LoadCursorW(nullptr, IDC_SIZEWE)) << "the kit's sizing cursor";
  auto* parent = static_cast<QvCCore*>(shell->window());
  parent->SetOverrideCursor(LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(cursorNow(), LoadCursorW(nullptr, IDC_WAIT)) << "the parent's override wins";
  parent->SetOverrideCursor(nullptr);
  grid->arrowCursor = true;
  EXPECT_EQ(cursorNow(), LoadCursorW(nullptr, IDC_ARROW)) << "while the popup menu shows";
  grid->arrowCursor = false;
  qvtest::pointerAway();
}

TEST_F(QvGridWindowTest, Screenshot50By10) {
  ASSERT_TRUE(makeGrid(50, 10));
  grid->lockUpdate(true);
  ASSERT_TRUE(grid->setFrozenCols(1));
  for (GkIndex c = 1; c <= 10; ++c)
    setCell(0, c, [&](GkStyle& s) { s.value = u"Field " + std::u16string(1, u'0' + c % 10); });
  // Two covered header blocks over columns 2-3 and 5-7.
  ASSERT_TRUE(grid->setCoveredCells(GkRange::cells(0, 2, 0, 3)));
  ASSERT_TRUE(grid->setCoveredCells(GkRange::cells(0, 5, 0, 7)));
  setCell(0, 2, [](GkStyle& s) {
    s.value = u"Address";
    s.hAlign = kGkAlignCentre;
  });
  setCell(0, 5, [](GkStyle& s) {
    s.value = u"Amounts";
    s.hAlign = kGkAlignCentre;
  });
  for (GkIndex r = 1; r <= 50; ++r) {
    setCell(r, 0, [&](GkStyle& s) { s.value = std::u16string(u"Row ") + char16_t(u'0' + r % 10); });
    for (GkIndex c = 1; c <= 10; ++c)
      setCell(r, c, [&](GkStyle& s) {
        std::string t = std::to_string(r * 100 + c);
        s.value = std::u16string(t.begin(), t.end());
        if (c >= 5 && c <= 7) s.hAlign = kGkAlignFar;
        if (r % 4 == 0) s.interior = GkColor::rgb(0xFF, 0xF4, 0xD0);
        if (c == 4) s.textColor = GkColor::rgb(0xC0, 0x20, 0x20);
      });
  }
  setCell(3, 6, [](GkStyle& s) { s.readOnly = true; });  // window text on button face
  setCell(5, 2, [](GkStyle& s) { s.enabled = false; });  // grey on button face
  grid->setColWidth(0, 56);
  grid->setCurrentCell(2, 3);
  grid->lockUpdate(false);
  UpdateWindow(grid->handle());
  screenshot(L"qv_grid_window");
  // The adjusted styles are what was painted: read back two pixels.
  HDC dc = GetDC(grid->handle());
  GkRect ro = grid->cellRect(3, 6), off = grid->cellRect(5, 2);
  EXPECT_EQ(GetPixel(dc, ro.left + 3, ro.top + 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, off.left + 3, off.top + 3), GetSysColor(COLOR_BTNFACE));
  GkRect tinted = grid->cellRect(4, 1);
  EXPECT_EQ(GetPixel(dc, tinted.left + 3, tinted.top + 3), RGB(0xFF, 0xF4, 0xD0));
  ReleaseDC(grid->handle(), dc);
}

}  // namespace

namespace {
// A fresh directory under the system's temporary folder, removed with its
// files at the end.
class TempDir {
 public:
  explicit TempDir(const std::wstring& leaf) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path = std::wstring(base) + leaf + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~TempDir() {
    for (const auto& f : files()) DeleteFileW((path + L"\\" + f).c_str());
    RemoveDirectoryW(path.c_str());
  }
  std::vector<std::wstring> files() const {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return out;
    do
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(d.cFileName);
    while (FindNextFileW(h, &d));
    FindClose(h);
    return out;
  }
  std::string read(const std::wstring& name) const {
    HANDLE h = CreateFileW((path + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    std::string out;
    if (h == INVALID_HANDLE_VALUE) return out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    CloseHandle(h);
    return out;
  }
  std::wstring path;
};

// Two records of a numeric and a text field, selected whole, with the
// export's application side pointed at DIR.
void fillExportGrid(QvCGrid* grid, Recorder& events, const TempDir& dir) {
  GkStyle t1, t0;
  t1.userAttributes[61205] = u"1";
  t0.userAttributes[61205] = u"0";
  grid->applyStyle(GkRange::columns(1, 1), t1);
  grid->applyStyle(GkRange::columns(2, 2), t0);
  grid->setValue(1, 1, u"1");
  grid->setValue(1, 2, u"x");
  grid->setValue(2, 1, u"2");
  grid->setValue(2, 2, u"it's");
  QvGridExportInfo info;
  info.dragNames = {u"", u"t.a", u"t.b"};
  info.hasShell = true;
  info.session = u"Orders: 2024/12";
  info.company = 7;
  events.exportAs = info;
  auto& hooks = qvGridExportHooks();
  std::wstring path = dir.path;
  hooks.desktopDirectory = [path] { return path; };
  hooks.tempDirectory = [path] { return path; };
  hooks.connection = [] { return QvShortcutConnection{u"srv", u"prod", u"qsh", u"", 0}; };
  hooks.shortcutsEnabled = {};
}
}  // namespace

TEST_F(QvGridWindowTest, ShortcutFileOnTheDesktopForEachCommand) {
  ASSERT_TRUE(makeGrid(3, 2));
  TempDir desktop(L"qv_grid_desktop");
  fillExportGrid(grid, events, desktop);
  // Nothing selected: no file.
  SendMessageW(grid->handle(), WM_COMMAND, kQvCommandShortcut, 0);
  EXPECT_TRUE(desktop.files().empty());

  ASSERT_TRUE(grid->selectRange(GkRange::rows(1, 2)));
  SendMessageW(grid->handle(), WM_COMMAND, kQvCommandShortcut, 0);
  auto files = desktop.files();
  ASSERT_EQ(files.size(), 1u);
  // The session's colon and slash are not left in the name.
  EXPECT_EQ(files[0].rfind(L"Orders_ 2024_12 {", 0), 0u) << std::string(files[0].begin(), files[0].end());
  EXPECT_EQ(files[0].substr(files[0].size() - 4), L".qvl");
  EXPECT_EQ(desktop.read(files[0]),
            "[Configuration]\r\nhostname=srv\r\nqor=prod\r\nqorshell=qsh\r\n[Query]\r\n"
            "session=Orders: 2024/12\r\ncompany=7\r\n"
            "query=(t.a=1 AND t.b='x' OR t.a=2 AND t.b='it''s')\r\n");
  // A second export is a second file.
  SendMessageW(grid->handle(), WM_COMMAND, kQvCommandShortcut, 0);
  EXPECT_EQ(desktop.files().size(), 2u);

  // Switched off, without drag names, or beyond the path limit: nothing.
  auto& hooks = qvGridExportHooks();
  hooks.shortcutsEnabled = [] { return false; };
  EXPECT_FALSE(grid->WriteShortcutFile());
  hooks.shortcutsEnabled = {};
  std::wstring deep = desktop.path + L"\\" + std::wstring(240, L'd');
  hooks.desktopDirectory = [deep] { return deep; };
  EXPECT_FALSE(grid->WriteShortcutFile());
  hooks.desktopDirectory = [&] { return desktop.path; };
  events.exportAs.reset();
  EXPECT_FALSE(grid->WriteShortcutFile());
  EXPECT_EQ(desktop.files().size(), 2u);
  qvGridExportHooks() = {};
}

TEST_F(QvGridWindowTest, DroppedFileListAndRecordLink) {
  ASSERT_TRUE(makeGrid(3, 2));
  // A long folder name: the list needs more than the smallest block.
  TempDir temp(L"qv_grid_temp_" + std::wstring(90, L't'));
  fillExportGrid(grid, events, temp);
  std::vector<GkRange> rows{GkRange::rows(1, 2)};

  HGLOBAL link = grid->BuildRecordLink(rows);
  ASSERT_NE(link, nullptr);
  const std::string expect = "cvtp://srv/t/a/1&srv/t/b/x|srv/t/a/2&srv/t/b/it's?compnr=7";
  EXPECT_GE(GlobalSize(link), expect.size() + 2);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(link))), expect);
  GlobalUnlock(link);
  GlobalFree(link);

  ASSERT_TRUE(grid->PrepareDrag(rows));
  HGLOBAL block = nullptr;
  ASSERT_TRUE(grid->RenderDropFiles(&block));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(GlobalSize(block), 544u);
  auto* drop = static_cast<const DROPFILES*>(GlobalLock(block));
  EXPECT_EQ(drop->pFiles, 20u);
  EXPECT_TRUE(drop->fWide);
  std::wstring path(reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(drop) + 20));
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_EQ(path, grid->tempShortcutPath);
  // The temporary file is the query text in UTF-16 without a byte-order mark.
  std::wstring name = path.substr(path.rfind(L'\\') + 1);
  std::string bytes = temp.read(name);
  ASSERT_EQ(bytes.size(), grid->queryText.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), grid->queryText.data(), bytes.size()), 0);
  EXPECT_EQ(bytes.substr(0, 2), std::string("[\0", 2));

  // A caller's block: too small for the smallest list, or for this path.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 100);
  HGLOBAL given = small;
  EXPECT_FALSE(grid->RenderDropFiles(&given));
  GlobalFree(small);
  std::size_t need = 20 + 2 * (path.size() + 2);
  HGLOBAL tight = GlobalAlloc(GMEM_MOVEABLE, 281);
  given = tight;
  ASSERT_GT(need, 281u);
  EXPECT_FALSE(grid->RenderDropFiles(&given));
  GlobalFree(tight);
  HGLOBAL roomy = GlobalAlloc(GMEM_MOVEABLE, need + 64);
  memset(GlobalLock(roomy), 0xCC, need + 64);
  GlobalUnlock(roomy);
  given = roomy;
  ASSERT_TRUE(grid->RenderDropFiles(&given));
  EXPECT_EQ(given, roomy);
  auto* b = static_cast<const unsigned char*>(GlobalLock(roomy));
  EXPECT_EQ(b[need + 10], 0) << "cleared behind the path";
  GlobalUnlock(roomy);
  GlobalFree(roomy);

  // The next drag drops the old file; the grid's end drops the last one.
  ASSERT_TRUE(grid->PrepareDrag(rows));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(grid->tempShortcutPath.empty());
  events.exportAs.reset();
  EXPECT_FALSE(grid->PrepareDrag(rows)) << "no drag without drag names";
  qvGridExportHooks() = {};
}

namespace {
// Runs the bridge's test tool against GRID (and OTHER, no grid) in its own
// process, pumping this thread's messages meanwhile; its output lines.
std::vector<std::string> runBridgeTool(HWND grid, HWND other, const std::wstring& dump) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir = self;
  dir.erase(dir.find_last_of(L"\\/"));
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring outPath = std::wstring(temp) + L"qv_bridge_tool_out.txt";
  DeleteFileW(outPath.c_str());
  std::wstring command = L"\"" + dir + L"\\qv_bridge_tool.exe\" " +
                         std::to_wstring(GetCurrentProcessId()) + L" " +
                         std::to_wstring(reinterpret_cast<std::uintptr_t>(grid)) + L" " +
                         std::to_wstring(reinterpret_cast<std::uintptr_t>(other)) + L" \"" + dump +
                         L"\" \"" + outPath + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<std::string> lines;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return lines;
  const ULONGLONG end = GetTickCount64() + 30000;
  while (GetTickCount64() < end) {
    DWORD w = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT);
    if (w == WAIT_OBJECT_0) break;
    pumpPending();
  }
  if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FILE* f = _wfopen(outPath.c_str(), L"r");
  if (!f) return lines;
  char buf[8192];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string l = buf;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    lines.push_back(l);
  }
  std::fclose(f);
  DeleteFileW(outPath.c_str());
  return lines;
}

std::string pair(const char* code, long r, long a, long b) {
  return std::string(code) + " " + std::to_string(r) + " " + std::to_string(a) + " " +
         std::to_string(b);
}
}  // namespace

TEST_F(QvGridWindowTest, TestToolOnlyWithTheBridge) {
  ASSERT_TRUE(makeGrid(5, 4));
  for (auto [c, v] : {std::pair{1, u"Name"}, std::pair{2, u"Age"}, std::pair{4, u"Last one"}})
    grid->setValue(0, c, v);
  grid->setValue(1, 2, u"hello");
  grid->setValue(3, 4, u"two\nlines");
  setCell(1, 1, [](GkStyle& s) { s.interior = GkColor::rgb(0x11, 0x22, 0x33); });
  static const char kName[] = "gridName";
  SetWindowLongPtrW(grid->handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(kName));
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dump = std::wstring(temp) + L"qv_bridge_dump.txt";
  DeleteFileW(dump.c_str());

  // Off by default: the tool finds no bridge.
  ASSERT_FALSE(QvTestBridgeEnabled());
  EXPECT_EQ(runBridgeTool(grid->handle(), hwndOf(shell), dump),
            std::vector<std::string>{"no bridge"});

  ASSERT_TRUE(QvStartTestBridge());
  ASSERT_TRUE(QvStartTestBridge()) << "a second start keeps the first";
  HWND bridge = QvTestBridgeWindow();
  wchar_t title[64] = L"";
  GetWindowTextW(bridge, title, 64);
  EXPECT_EQ(std::wstring(title), L"tahalich_st_" + std::to_wstring(GetCurrentProcessId()));
  EXPECT_FALSE(IsWindowVisible(bridge));

  std::vector<std::string> got = runBridgeTool(grid->handle(), bridge, dump);
  GkRect c11 = grid->cellRect(1, 1);
  RECT w{};
  GetWindowRect(grid->handle(), &w);
  GkHit hit = grid->hitTest(30, 25);
  std::vector<std::string> want = {
      "4 1 5 4",
      "19 1",
      "19 -1",
      "18 1 0",
      "6 1 hello",
      "5 1",
      "6 1 typed value",
      "2 1",
      pair("3", 1, 3, 2),
      pair("7", 1, w.left + grid->colWidth(0) + grid->colWidth(1) / 2,
           w.top + grid->rowHeight(0) + grid->rowHeight(1) / 2),
      pair("9", 1, hit.kind == kGkHitCell ? hit.row : -1, hit.kind == kGkHitCell ? hit.column : -1),
      "10 1 Edit Control",
      "11 1",
      "12 1 #2",
      "13 1 " + std::to_string(c11.left) + " " + std::to_string(c11.top) + " " +
          std::to_string(c11.right) + " " + std::to_string(c11.bottom),
      "14 1 hello",
      "15 1 00332211",
      "16 1 1 1",
      "17 1",
      "0 1 []",
      "1 1",
      "20 1 gridName",
      "20 0",
      "11 0",
      "6 0",
      "19 0",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(grid->valueOf(2, 1), u"typed value");
  FILE* f = _wfopen(dump.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  char buf[4096];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  DeleteFileW(dump.c_str());
  EXPECT_EQ(std::string(buf, n),
            "Name\tAge\t#3\tLast_one\r\n\thello\t\t\r\ntyped value\t\t\t\r\n\t\t\ttwo_lines\r\n"
            "\t\t\t\r\n\t\t\t\r\n");
}

TEST_F(QvGridWindowTest, DateCellsInTheLocalesShortDate) {
  ASSERT_TRUE(makeGrid(3, 3));
  qvLoadGridDateLocale();
  SYSTEMTIME leap{};
  leap.wYear = 2024;
  leap.wMonth = 2;
  leap.wDay = 29;
  wchar_t shortDate[64] = L"";
  ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &leap, nullptr, shortDate, 64), 0);
  setCell(1, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:00:00:00";
  });
  setCell(1, 2, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:00:00:00";
    s.userAttributes[61208] = u"dd.MM.yyyy";
  });
  auto shown = [&](GkIndex c) {
    GkStyle s = grid->composeStyle(1, c);
    GkControl* control = grid->controlFor(s);
    return control ? control->displayText(s) : u"(no control)";
  };
  std::wstring expect(shortDate);
  EXPECT_EQ(shown(1), std::u16string(expect.begin(), expect.end()));
  EXPECT_EQ(shown(2), u"29.02.2024");
  grid->setColWidth(1, 110);
  grid->setColWidth(2, 110);
  UpdateWindow(grid->handle());
  screenshot(L"qv_grid_dates");
}
