// The grid's cell controls in real windows under Wine on the test display,
// driven with SendInput: the drop-down list's open list and when it
// reports its choice, the filter bitmap and check box drawing, the zoom
// button's triangle, the right-to-left edit, and the date and time cells'
// live pickers (typed entry, the system's date parse, the calendar's
// today, the cell buttons, a key that activates an inactive cell, the
// time spin arrows), with screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qv_datefield.h"
#include "qv_grid_win32.h"
#include "qv_gridcontrols_win32.h"
#include "qv_harness.h"
#include "qv_theme.h"

using qvharness::hwndOf;
using qvtest::pumpPending;
using qvtest::pumpUntil;

namespace {

class Recorder : public QvGridWidget {
 public:
  std::vector<GridEventRecord> events;
  bool eventsOn() const override { return true; }
  int callCallback(const GridEventRecord& e) override {
    events.push_back(e);
    return 1;
  }
  bool defers() const override { return false; }
  void markChanged() override {}
  void commitChangedFields() override {}
  std::int32_t protocol() const override { return 0; }
  bool gridFooter() const override { return false; }
  void popupCommand(int) override {}
  void* popupMenu() const override { return nullptr; }
  bool exportInfo(QvGridExportInfo*) override { return false; }
  int count(std::int32_t reason) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const auto& e) { return e.reason == reason; }));
  }
};

class CellsHostRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  CellsHostRec(const CellsHostRec&) = default;
  TS_OBJECT_CLONE(CellsHostRec)
  void createWindow(void*) override {
    auto* grid = new QvCGrid(this, recorder, 0);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!grid->createWindow(hwndOf(parent), r)) {
      delete grid;
      return;
    }
    nativeWindow = static_cast<QvCCore*>(grid);
  }
  static Recorder* recorder;
};
Recorder* CellsHostRec::recorder = nullptr;
tswtest::Class<CellsHostRec> cellsHostClass(&tswtest::boxClass, "TestGridCellsHostClassRec",
                                            nullptr, 0);

// Types TEXT as characters.
void typeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2]{};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wScan = c;
      in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof in[0]);
    pumpPending();
  }
}

class QvGridCellsTest : public qvharness::WidgetTest {
 protected:
  void SetUp() override {
    qvharness::WidgetTest::SetUp();
    CellsHostRec::recorder = &events;
    makeShell(520, 300);
    host = make<CellsHostRec>("grid", &cellsHostClass, shell,
                              {{TsN_x, 0}, {TsN_y, 0}, {TsN_width, 520}, {TsN_height, 300}});
    host->manageChild();
    pumpPending();
    grid = static_cast<QvCGrid*>(static_cast<QvCCore*>(host->window()));
    ASSERT_TRUE(grid);
    qvLoadGridDateLocale();
    grid->setRowCount(5);
    grid->setColCount(4);
    grid->standardStyle().enabled = true;
    for (GkIndex c = 1; c <= 4; ++c) grid->setColWidth(c, 100);
    grid->GkGridCore::invalidate();
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(grid->handle());
    pumpPending();
  }
  void TearDown() override {
    qvSetGridRightToLeft(false);
    qvSetServerDate(false);
    qvtest::pointerAway();
    qvharness::WidgetTest::TearDown();
  }
  void setCell(GkIndex r, GkIndex c, auto&& change) {
    GkStyle s;
    change(s);
    grid->applyStyle(GkRange::cells(r, c, r, c), s);
  }
  POINT screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(grid->handle(), &p);
    return p;
  }
  void click(int x, int y) {
    POINT p = screen(x, y);
    qvtest::clickScreen(p.x, p.y);
    pumpPending();
  }
  // The middle of the cell's text area (left of any button).
  void clickText(GkIndex r, GkIndex c) {
    GkRect cell = grid->cellRect(r, c);
    click(cell.left + 20, (cell.top + cell.bottom) / 2);
  }
  void clickButton(GkIndex r, GkIndex c, int fromRight = 6) {
    GkRect cell = grid->cellRect(r, c);
    click(cell.right - fromRight, (cell.top + cell.bottom) / 2);
  }
  COLORREF pixel(int x, int y) {
    HDC dc = GetDC(grid->handle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(grid->handle(), dc);
    return c;
  }
  void paintNow() {
    InvalidateRect(grid->handle(), nullptr, FALSE);
    UpdateWindow(grid->handle());
  }

  Recorder events;
  CellsHostRec* host = nullptr;
  QvCGrid* grid = nullptr;
};

// ---- the drop-down list ---------------------------------------------------------------------

TEST_F(QvGridCellsTest, DropDownListReportsAtOnceClosedAndOnceAtCloseUp) {
  GkStyle list;
  list.control = qvgridctl::kDropDownList;
  list.choiceList = u"Red\nGreen\nBlue";
  ASSERT_TRUE(grid->applyStyle(GkRange::columns(2, 2), list));
  paintNow();
  clickText(1, 2);
  ASSERT_TRUE(grid->currentControl() && grid->currentControl()->isActive());

  // Closed: a key's choice is reported at once.
  qvtest::press(VK_DOWN);
  pumpPending();
  EXPECT_EQ(events.count(12), 1);
  EXPECT_EQ(grid->valueOf(1, 2), u"Red");

  // The button opens the list below the cell with the current entry.
  clickButton(1, 2);
  HWND open = grid->dropList();
  ASSERT_TRUE(open);
  EXPECT_TRUE(IsWindowVisible(open));
  EXPECT_EQ(SendMessageW(open, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(open, LB_GETCURSEL, 0, 0), 0);
  RECT lr{};
  GetWindowRect(open, &lr);
  GkRect cell = grid->cellRect(1, 2);
  EXPECT_EQ(lr.top, screen(cell.left, cell.bottom).y);
  EXPECT_EQ(GetFocus(), grid->handle()) << "the open list never takes the focus";
  screenshot(L"qv_grid_droplist");

  // Keys move in the open list; nothing is reported until it closes, and
  // then once.
  qvtest::press(VK_DOWN);
  qvtest::press(VK_DOWN);
  pumpPending();
  EXPECT_EQ(SendMessageW(open, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(events.count(12), 1);
  EXPECT_EQ(grid->valueOf(1, 2), u"Red");
  qvtest::press(VK_RETURN);
  pumpPending();
  EXPECT_FALSE(grid->dropList());
  EXPECT_FALSE(IsWindow(open));
  EXPECT_EQ(events.count(12), 2);
  EXPECT_EQ(grid->valueOf(1, 2), u"Blue");

  // A click on an entry chooses it and closes the list.
  clickButton(1, 2);
  open = grid->dropList();
  ASSERT_TRUE(open);
  RECT item{};
  SendMessageW(open, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(open, &p);
  qvtest::clickScreen(p.x, p.y);
  pumpUntil([&] { return !grid->dropList(); });
  EXPECT_FALSE(grid->dropList());
  EXPECT_EQ(events.count(12), 3);
  EXPECT_EQ(grid->valueOf(1, 2), u"Green");

  // Escape, a second press of the button and a click elsewhere cancel:
  // nothing is chosen or reported.
  struct Cancel {
    const char* how;
    int kind;
  } cancels[] = {{"Escape", 0}, {"the button again", 1}, {"a click on another cell", 2}};
  for (const Cancel& c : cancels) {
    SCOPED_TRACE(c.how);
    clickText(1, 2);
    clickButton(1, 2);
    ASSERT_TRUE(grid->dropList());
    qvtest::press(VK_DOWN);
    pumpPending();
    if (c.kind == 0) qvtest::press(VK_ESCAPE);
    if (c.kind == 1) clickButton(1, 2);
    if (c.kind == 2) clickText(3, 1);
    pumpPending();
    EXPECT_FALSE(grid->dropList());
    EXPECT_EQ(events.count(12), 3);
    EXPECT_EQ(grid->valueOf(1, 2), u"Green");
  }

  // On a themed desktop the open list ignores visual styles (a theme
  // library of the test's own that notes the window it was given).
  HMODULE system = QvTheme::setModule(nullptr);
  HMODULE stub = LoadLibraryW(L"qv_theme_stub.dll");
  ASSERT_NE(stub, nullptr);
  QvTheme::setModule(stub);
  auto lastWindow = reinterpret_cast<HWND(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(stub, "StubLastWindow")));
  auto lastApp = reinterpret_cast<const wchar_t*(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(stub, "StubLastApp")));
  ASSERT_TRUE(lastWindow && lastApp);
  clickText(1, 2);
  clickButton(1, 2);
  HWND themed = grid->dropList();
  QvTheme::setModule(system);
  EXPECT_TRUE(themed);
  EXPECT_EQ(lastWindow(), themed);
  EXPECT_STREQ(lastApp(), L" ");
  qvtest::press(VK_ESCAPE);
  pumpPending();
  FreeLibrary(stub);

  // A read-only cell opens no list.
  setCell(2, 2, [](GkStyle& s) { s.readOnly = true; });
  clickButton(2, 2);
  EXPECT_FALSE(grid->dropList());
}

// ---- drawings -------------------------------------------------------------------------------

TEST_F(QvGridCellsTest, FilterBitmapCheckBoxAndZoomButtonDrawn) {
  GkStyle filter;
  filter.control = qvgridctl::kFilterBitmap;
  ASSERT_TRUE(grid->applyStyle(GkRange::columns(1, 1), filter));
  setCell(1, 1, [](GkStyle& s) { s.value = u"1"; });
  setCell(2, 1, [](GkStyle& s) { s.value = u"0"; });
  GkStyle box;
  box.control = qvgridctl::kCheckBox;
  ASSERT_TRUE(grid->applyStyle(GkRange::columns(2, 2), box));
  setCell(1, 2, [](GkStyle& s) { s.value = u"1"; });
  GkStyle zoom;
  zoom.control = qvgridctl::kZoomEdit;
  ASSERT_TRUE(grid->applyStyle(GkRange::columns(3, 3), zoom));
  setCell(1, 3, [](GkStyle& s) { s.value = u"Some text"; });
  setCell(2, 3, [](GkStyle& s) {
    s.value = u"Read only";
    s.readOnly = true;
  });
  setCell(4, 1, [](GkStyle& s) {
    s.control = 187;
    s.value = u"Header";
  });
  grid->setCurrentCell(4, 4);
  paintNow();
  screenshot(L"qv_grid_cells");
  // A header cell in the body: the inactive caption colour inside its
  // raised edge and focus rectangle.
  GkRect hc = grid->cellRect(4, 1);
  EXPECT_EQ(pixel(hc.right - 6, hc.top + 5), GetSysColor(COLOR_INACTIVECAPTION));

  auto* filterBox = dynamic_cast<GkCheckBoxControl*>(grid->control(qvgridctl::kFilterBitmap));
  ASSERT_TRUE(filterBox);
  auto boxAt = [&](GkIndex r, GkIndex c) {
    GkControl* ctl = grid->controlFor(grid->composeStyle(r, c));
    return ctl->buttonRect(grid->cellRect(r, c));
  };
  // The filter strip's 12-pixel images: its white shows as the tooltip
  // background (white too on this display: the mapping itself is shown by
  // the native tables); the checked image holds the funnel.
  GkRect on = boxAt(1, 1), off = boxAt(2, 1);
  EXPECT_EQ(on.right - on.left, 12);
  EXPECT_EQ(pixel(off.left + 5, off.top + 3), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(pixel(on.left + 5, on.top + 3), RGB(0, 0, 0));
  EXPECT_EQ(pixel(on.left + 1, on.top + 1), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(pixel(on.left, on.top), RGB(0, 0, 0));
  EXPECT_EQ(pixel(off.left - 3, off.top + 3), GetSysColor(COLOR_WINDOW)) << "beside the box";
  // The plain check box keeps the kit's own box (13 pixels).
  GkRect check = boxAt(1, 2);
  EXPECT_EQ(check.right - check.left, GkCheckBoxControl::kBoxSize);

  // The zoom button: the right end of the cell; its triangle's first
  // column in window text, grey in a read-only cell.
  auto triangle = [&](GkIndex r) {
    GkRect b = boxAt(r, 3);
    int columns = (18 / 2 + 1 + 1) / 2;
    int x = b.left + (b.right - b.left - columns) / 2;
    int y = b.top + (b.bottom - b.top) / 2;
    return pixel(x, y);
  };
  GkRect zb = boxAt(1, 3), zcell = grid->cellRect(1, 3);
  EXPECT_EQ(zb.right, zcell.right);
  EXPECT_EQ(zb.left, zcell.right - QvCGridZoomWnd::kButtonWidth - 1);
  EXPECT_EQ(triangle(1), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(triangle(2), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(pixel(zb.right - 3, zb.top + 3), GetSysColor(COLOR_BTNFACE));

  // A click on the button is reported as reason 11; on a
  // read-only cell's button nothing.
  events.events.clear();
  clickButton(1, 3);
  ASSERT_EQ(events.count(11), 1);
  clickButton(2, 3);
  EXPECT_EQ(events.count(11), 1);
}

TEST_F(QvGridCellsTest, RightToLeftEditCellsOfFieldTypeFive) {
  setCell(1, 1, [](GkStyle& s) {
    s.value = u"abc";
    s.userAttributes[61205] = u"5";
  });
  setCell(1, 2, [](GkStyle& s) { s.value = u"abc"; });
  struct Case {
    bool application;
    GkIndex column;
    bool rtl;
  } cases[] = {{true, 1, true}, {true, 2, false}, {false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "application " << c.application << ", column " << c.column);
    qvSetGridRightToLeft(c.application);
    grid->setCurrentCell(3, 3);
    clickText(1, c.column);
    GkControl* edit = grid->currentControl();
    ASSERT_TRUE(edit && edit->isActive());
    EXPECT_EQ(edit->rightToLeft(), c.rtl);
    paintNow();
    // Where the active text is drawn: its leftmost dark pixel lies in the
    // right half of the cell right to left, in the left half otherwise.
    GkRect cell = grid->cellRect(1, c.column);
    int y0 = cell.top + 3, y1 = cell.bottom - 3, first = -1;
    for (int x = cell.left + 3; x < cell.right - 3 && first < 0; ++x)
      for (int y = y0; y < y1; ++y)
        if (pixel(x, y) == RGB(0, 0, 0)) {
          first = x;
          break;
        }
    ASSERT_GE(first, 0);
    int middle = (cell.left + cell.right) / 2;
    EXPECT_EQ(first > middle, c.rtl) << first;
  }
}

// ---- the date and time cells ----------------------------------------------------------------

SYSTEMTIME shown(HWND picker) {
  SYSTEMTIME st{};
  SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return st;
}

TEST_F(QvGridCellsTest, DateAndTimeCellsEditedInTheirPickers) {
  setCell(1, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:10:30:00";
  });
  setCell(1, 2, [](GkStyle& s) {
    s.control = qvgridctl::kTime;
    s.value = u"2024:02:29:10:30:00";
  });
  QvCGridDateTime* date = grid->dateWindow(true);
  QvCGridDateTime* time = grid->dateWindow(false);
  ASSERT_TRUE(date && time);
  EXPECT_EQ(GetWindowLongW(time->handle(), GWL_STYLE) & DTS_TIMEFORMAT, DTS_TIMEFORMAT);
  EXPECT_FALSE(IsWindowVisible(date->handle()));

  // A click activates the picker over the cell, with the cell's value; it
  // takes the focus and shows the typed-entry edit with the picker's text.
  clickText(1, 1);
  ASSERT_TRUE(IsWindowVisible(date->handle()));
  RECT pr{};
  GetWindowRect(date->handle(), &pr);
  GkRect cell = grid->cellRect(1, 1);
  EXPECT_EQ(pr.left, screen(cell.left, 0).x);
  EXPECT_EQ(pr.right - pr.left, cell.right - cell.left);
  SYSTEMTIME st = shown(date->handle());
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 10);
  EXPECT_TRUE(date->editShown);
  EXPECT_EQ(GetFocus(), date->editHandle());
  EXPECT_FALSE(grid->control(qvgridctl::kDate)->isModified()) << "loading is no change";
  wchar_t text[64] = L"", edit[64] = L"";
  GetWindowTextW(date->handle(), text, 64);
  GetWindowTextW(date->editHandle(), edit, 64);
  EXPECT_STREQ(edit, text);
  screenshot(L"qv_grid_datepicker");

  // Typed dates by the system's parse keep the time part; Tab stores the
  // value text and moves on.
  typeText(L"2025-03-15");
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_FALSE(IsWindowVisible(date->handle()));
  EXPECT_EQ(grid->valueOf(1, 1), u"2025:03:15:10:30:00");
  // Tab made the time cell current without activating it (the grid
  // activates on a click); a click does. A typed time keeps the date part.
  EXPECT_FALSE(IsWindowVisible(time->handle()));
  clickText(1, 2);
  ASSERT_TRUE(IsWindowVisible(time->handle()));
  EXPECT_EQ(GetFocus(), time->editHandle());
  typeText(L"8:05");
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_EQ(grid->valueOf(1, 2), u"2024:02:29:08:05:00");

  // A cell's own format: the picker shows it, and typed digits that the
  // system does not read as a date go by the format's field order.
  setCell(2, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:10:30:00";
    s.userAttributes[61208] = u"dd.MM.yyyy";
  });
  clickText(2, 1);
  ASSERT_TRUE(date->editShown);
  GetWindowTextW(date->handle(), text, 64);
  EXPECT_STREQ(text, L"29.02.2024");
  GetWindowTextW(date->editHandle(), edit, 64);
  EXPECT_STREQ(edit, L"29.02.2024");
  typeText(L"15032025");
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_EQ(grid->valueOf(2, 1), u"2025:03:15:10:30:00");

  // Typed texts and the value texts they leave.
  struct Typed {
    const wchar_t* text;
    bool serverDate;
    const char16_t* value;
  } typed[] = {
      {L"2024:02:30", false, u"il:legal"},   // neither rule reads it
      {L"31.31.2024", false, u"il:legal"},
      {L"", false, u""},                     // emptied: no date
      {L"+3", true, u"+3"},                  // relative, kept for the server
      {L"+3 \u0434\u043D\u044F", true, u"+3 \u0434\u043D\u044F"},  // as typed, every character
      {L"+3", false, nullptr},               // without the setting: the date rules
  };
  // The date rules' "+3": three days from today, the time part kept.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME ft{};
  SystemTimeToFileTime(&now, &ft);
  ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
  u.QuadPart += 3ull * 24 * 3600 * 10000000ull;
  ft = {u.LowPart, u.HighPart};
  SYSTEMTIME later{};
  FileTimeToSystemTime(&ft, &later);
  char in3[32];
  std::snprintf(in3, sizeof in3, "%04d:%02d:%02d:10:30:00", later.wYear, later.wMonth, later.wDay);
  std::u16string threeDays(in3, in3 + std::strlen(in3));
  for (const Typed& t : typed) {
    SCOPED_TRACE(testing::Message() << "typed \"" << std::string(t.text, t.text + wcslen(t.text))
                                    << "\"");
    qvSetServerDate(t.serverDate);
    // A click elsewhere first: two clicks on one cell would be a double click.
    clickText(3, 3);
    setCell(1, 1, [](GkStyle& s) { s.value = u"2024:02:29:10:30:00"; });
    clickText(1, 1);
    ASSERT_TRUE(date->editShown);
    qvtest::press(VK_DELETE);
    typeText(t.text);
    qvtest::press(VK_TAB);
    pumpPending();
    EXPECT_EQ(grid->valueOf(1, 1), t.value ? std::u16string(t.value) : threeDays);
  }
  qvSetServerDate(false);
}

TEST_F(QvGridCellsTest, KeyOnInactiveDateCellActivatesItsPicker) {
  for (GkIndex c : {1, 3})
    setCell(1, c, [](GkStyle& s) {
      s.control = qvgridctl::kDate;
      s.value = u"2024:02:29:10:30:00";
    });
  setCell(1, 2, [](GkStyle& s) {
    s.control = qvgridctl::kTime;
    s.value = u"2024:02:29:10:30:00";
  });
  setCell(2, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:10:30:00";
    s.readOnly = true;
  });
  QvCGridDateTime* date = grid->dateWindow(true);
  QvCGridDateTime* time = grid->dateWindow(false);
  ASSERT_TRUE(date && time);

  // A key-down on the current inactive cell (the grid activates on a
  // click) activates the picker and reaches it: a digit starts the typed
  // text over, an arrow moves in it instead of moving the current cell.
  // A read-only cell stays inactive and the grid moves on; a lone Shift is
  // no input.
  struct Case {
    GkIndex row, column;
    WORD vk;
    bool active;
    const wchar_t* edit;  // the typed-entry text after the key
    GkIndex nowRow, nowColumn;
  } cases[] = {
      {1, 1, '2', true, L"2", 1, 1},
      {1, 1, VK_RIGHT, true, nullptr, 1, 1},
      {1, 2, '9', true, L"9", 1, 2},
      {2, 1, '2', false, nullptr, 2, 1},
      {2, 1, VK_RIGHT, false, nullptr, 2, 2},
      {1, 1, VK_SHIFT, false, nullptr, 1, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << t.row << "," << t.column << " key " << t.vk);
    grid->setCurrentCell(4, 4);
    setCell(t.row, t.column, [](GkStyle& s) { s.value = u"2024:02:29:10:30:00"; });
    grid->setCurrentCell(t.row, t.column);
    SetFocus(grid->handle());
    pumpPending();
    QvCGridDateTime* picker = t.column == 2 ? time : date;
    ASSERT_FALSE(IsWindowVisible(picker->handle()));
    qvtest::press(t.vk);
    pumpPending();
    EXPECT_EQ(IsWindowVisible(picker->handle()) != FALSE, t.active);
    EXPECT_EQ(grid->control(t.column == 2 ? qvgridctl::kTime : qvgridctl::kDate)->isActive(),
              t.active);
    GkIndex r = 0, c = 0;
    ASSERT_TRUE(grid->currentCell(&r, &c));
    EXPECT_EQ(r, t.nowRow);
    EXPECT_EQ(c, t.nowColumn);
    if (!t.active) {
      EXPECT_EQ(GetFocus(), grid->handle());
      EXPECT_EQ(grid->valueOf(t.row, t.column), u"2024:02:29:10:30:00");
      continue;
    }
    ASSERT_TRUE(picker->editShown);
    EXPECT_EQ(GetFocus(), picker->editHandle());
    wchar_t edit[64] = L"";
    GetWindowTextW(picker->editHandle(), edit, 64);
    if (t.edit) {
      EXPECT_STREQ(edit, t.edit);
    } else {
      // The arrow left the whole text unselected, the caret at its end.
      DWORD from = 0, to = 0;
      SendMessageW(picker->editHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                   reinterpret_cast<LPARAM>(&to));
      EXPECT_GT(wcslen(edit), 0u);
      EXPECT_EQ(from, to);
      EXPECT_EQ(to, wcslen(edit));
    }
  }

  // The typed text that the key began goes on and is stored by Tab.
  grid->setCurrentCell(4, 4);
  grid->setCurrentCell(1, 3);
  SetFocus(grid->handle());
  pumpPending();
  qvtest::press('2');
  pumpPending();
  typeText(L"025-03-15");
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_EQ(grid->valueOf(1, 3), u"2025:03:15:10:30:00");
}

TEST_F(QvGridCellsTest, TimeSpinArrowsEndTypedEntryAndStep) {
  setCell(1, 2, [](GkStyle& s) {
    s.control = qvgridctl::kTime;
    s.value = u"2024:02:29:10:30:00";
  });
  setCell(2, 2, [](GkStyle& s) {
    s.control = qvgridctl::kTime;
    s.value = u"";
  });
  QvCGridDateTime* time = grid->dateWindow(false);
  ASSERT_TRUE(time);
  HWND spin = FindWindowExW(time->handle(), nullptr, UPDOWN_CLASSW, nullptr);
  ASSERT_TRUE(spin) << "the time picker has its spin arrows";
  auto clickSpin = [&](bool up) {
    RECT r{};
    GetWindowRect(spin, &r);
    qvtest::clickScreen((r.left + r.right) / 2, up ? r.top + 2 : r.bottom - 3);
    pumpPending();
  };
  // Typed entry ends at the spin, its text committed, then the arrow
  // steps a field; the next arrow steps the same field, without typed
  // entry.
  clickText(1, 2);
  ASSERT_TRUE(time->editShown);
  typeText(L"8:05");
  clickSpin(true);
  EXPECT_TRUE(time->fromButton);
  EXPECT_FALSE(time->editShown);
  EXPECT_FALSE(IsWindowVisible(time->editHandle()));
  EXPECT_EQ(time->valueText(), u"2024:02:29:09:05:00");
  clickSpin(false);
  EXPECT_FALSE(time->editShown);
  EXPECT_EQ(time->valueText(), u"2024:02:29:08:05:00");

  // An empty cell takes a value from the arrow, and shows it.
  clickText(3, 3);
  clickText(2, 2);
  ASSERT_TRUE(time->nullValue);
  clickSpin(true);
  EXPECT_FALSE(time->nullValue);
  EXPECT_NE(time->valueText(), u"");
  wchar_t text[64] = L"";
  GetWindowTextW(time->handle(), text, 64);
  EXPECT_NE(std::wstring(text).find(L':'), std::wstring::npos) << "shown: \"" << text << "\"";
}

TEST_F(QvGridCellsTest, DateCellButtonOpensTheCalendarWithItsToday) {
  setCell(1, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:29:00:00:00";
  });
  setCell(1, 2, [](GkStyle& s) {
    s.control = qvgridctl::kTime;
    s.value = u"2024:02:29:10:30:00";
  });
  setCell(2, 1, [](GkStyle& s) {
    s.control = qvgridctl::kDate;
    s.value = u"2024:02:30:00:00:00";
  });
  grid->setCurrentCell(3, 3);
  paintNow();
  // The inactive cells show their buttons: the date's arrow, the time's two
  // halves; a bad server value shows as invalid.
  GkControl* dc = grid->control(qvgridctl::kDate);
  GkRect b = dc->buttonRect(grid->cellRect(1, 1));
  EXPECT_EQ(b.right - b.left, QvCGridDateCell::kButtonWidth + 1);
  int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  EXPECT_EQ(pixel(cx, cy - 1), GetSysColor(COLOR_WINDOWTEXT));  // the arrow's 5-pixel line
  EXPECT_EQ(pixel(cx, cy + 1), GetSysColor(COLOR_WINDOWTEXT));  // its point
  EXPECT_EQ(pixel(cx - 2, cy + 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc->displayText(grid->composeStyle(2, 1)), kQvInvalidDateTime);
  // Its text stays left of the button.
  for (int x = b.left - 1; x >= b.left - 3; --x)
    for (int y = b.top + 2; y < b.bottom - 2; ++y)
      ASSERT_EQ(pixel(x, y), GetSysColor(COLOR_WINDOW)) << x << "," << y;
  screenshot(L"qv_grid_datebuttons");

  // The calendar marks the control's today (set here to a day of its own)
  // and shows week numbers.
  QvCGridDateTime* date = grid->dateWindow(true);
  date->today = fw::DateTime(2020, 5, 17, 0, 0, 0);
  clickButton(1, 1);
  ASSERT_TRUE(pumpUntil([&] { return date->droppedDown; }));
  HWND cal = reinterpret_cast<HWND>(SendMessageW(date->handle(), DTM_GETMONTHCAL, 0, 0));
  ASSERT_TRUE(cal);
  SYSTEMTIME today{};
  ASSERT_TRUE(SendMessageW(cal, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today)));
  EXPECT_EQ(today.wYear, 2020);
  EXPECT_EQ(today.wMonth, 5);
  EXPECT_EQ(today.wDay, 17);
  EXPECT_TRUE(GetWindowLongW(cal, GWL_STYLE) & MCS_WEEKNUMBERS);
  EXPECT_FALSE(date->editShown) << "typed entry ends when the calendar opens";
  screenshot(L"qv_grid_calendar");
  // A click on the 15th chooses it: the calendar closes, typed entry comes
  // back, and the cell's value text is that day (the time part kept).
  POINT day{-1, -1};
  RECT cr{};
  GetClientRect(cal, &cr);
  for (int y = 0; y < cr.bottom && day.x < 0; y += 3)
    for (int x = 0; x < cr.right; x += 3) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof hit;
      hit.pt = {x, y};
      SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wDay == 15 && hit.st.wMonth == 2) {
        day = {x, y};
        break;
      }
    }
  ASSERT_GE(day.x, 0);
  ClientToScreen(cal, &day);
  qvtest::clickScreen(day.x, day.y);
  ASSERT_TRUE(pumpUntil([&] { return !date->droppedDown; }));
  pumpPending();
  EXPECT_TRUE(date->editShown);
  qvtest::press(VK_TAB);
  pumpPending();
  EXPECT_EQ(grid->valueOf(1, 1), u"2024:02:15:00:00:00");

  // The time cell's button steps its field (two moves right, from the
  // button), without typed entry.
  QvCGridDateTime* time = grid->dateWindow(false);
  grid->setCurrentCell(3, 3);
  pumpPending();
  clickButton(1, 2, 4);
  pumpPending();
  EXPECT_TRUE(IsWindowVisible(time->handle()));
  EXPECT_TRUE(time->fromButton);
  EXPECT_FALSE(time->editShown);
}

}  // namespace
