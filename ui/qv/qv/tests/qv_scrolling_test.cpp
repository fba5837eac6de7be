// Scroll bars and track bars in real controls under the widget harness:
// the native position read back against the value, the tick style bits
// and the ticks, a thumb dragged and a key typed with SendInput, the
// size a bar takes from the system's metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_harness.h"
#include "qv_scrollctl.h"
#include "qv_theme.h"
#include "ts_classes.h"
#include "ts_event.h"
#include "ts_focus.h"
#include "ts_names.h"
#include "ts_sliderlayout.h"

using namespace qvharness;

namespace {

// The keys the track bar's widget saw.
std::vector<std::string> g_keys;

class TrackRec : public TsTrackbarWidgetRec {
 public:
  using TsTrackbarWidgetRec::TsTrackbarWidgetRec;
  TrackRec(const TrackRec&) = default;
  TS_OBJECT_CLONE(TrackRec)
  bool handleKeyEvent(TsEventRec* e) override {
    g_keys.push_back(std::to_string(e->kind) + " " + std::to_string(e->keyCode()));
    return TsTrackbarWidgetRec::handleKeyEvent(e);
  }
};
tswtest::Class<TrackRec> trackClass(&tsTrackbarClassRec, "TestTrackbarClassRec", nullptr, 0);

LRESULT send(const TsObjectRec* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  return SendMessageW(hwndOf(w), msg, wp, lp);
}

class QvScrollingTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_keys.clear();
    makeShell(400, 300);
  }
  TsScrollbarWidgetRec* bar(std::vector<TsArg> args) {
    auto* b = make<TsScrollbarWidgetRec>("bar", &tsScrollbarClassRec, shell, args);
    callbacks.attach(b, "scrollbarCallback", TsCallbackRecorder::pair);
    b->manageChild();
    EXPECT_TRUE(b->isRealized());
    return b;
  }
  TrackRec* track(std::vector<TsArg> args) {
    auto* t = make<TrackRec>("track", &trackClass, shell, args);
    callbacks.attach(t, "scrollbarCallback", TsCallbackRecorder::pair);
    callbacks.attach(t, "positionCallback", TsCallbackRecorder::integer);
    t->manageChild();
    EXPECT_TRUE(t->isRealized());
    return t;
  }
};

}  // namespace

TEST_F(QvScrollingTest, ScrollBarPositionFollowsTheValue) {
  // 80 in 100..0 is 20 from the start; the page is the thumb size.
  auto* b = bar({{TsN_orientation, 0},
                 {TsN_width, 0},
                 {TsN_size, 150},
                 {TsN_minimum, 100},
                 {TsN_maximum, 0},
                 {TsN_sliderValue, 80},
                 {TsN_sliderSize, 7},
                 {TsN_increment, -5}});
  EXPECT_EQ(b->width, 150u);
  EXPECT_EQ(b->height, static_cast<unsigned>(GetSystemMetrics(SM_CYVTHUMB)));
  EXPECT_EQ(rectInParent(b).right - rectInParent(b).left, 150);
  EXPECT_EQ(styleOf(b) & SBS_VERT, 0u);
  EXPECT_EQ(GetScrollPos(hwndOf(b), SB_CTL), 20);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(hwndOf(b), SB_CTL, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 100);
  EXPECT_EQ(info.nPage, 7u);
  // A line towards the maximum lowers the value by 5, not -5.
  b->scrollLineForward();
  EXPECT_EQ(b->sliderValue, 75);
  EXPECT_EQ(GetScrollPos(hwndOf(b), SB_CTL), 25);
  // The server's numbers: a maximum past the value moves it, reported
  // with reason 6; a number outside the limit is named and kept.
  TsArg set[] = {{TsN_minimum, 0}, {TsN_maximum, 40}};
  b->setValues(set, 2);
  EXPECT_EQ(b->sliderValue, 40);
  // The control keeps a thumb of a page of 7 inside its range of 40.
  EXPECT_EQ(GetScrollPos(hwndOf(b), SB_CTL), 40 - 7 + 1);
  TsArg huge{TsN_maximum, 40000};
  b->setValues(&huge, 1);
  EXPECT_EQ(b->maximum, 40000);
  std::vector<std::string> texts = TsLogCapture::texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Attribute: DsNmaximum out of range."),
            texts.end());
  TsArg vertical{TsN_orientation, 1};
  b->setValues(&vertical, 1);
  EXPECT_EQ(styleOf(b) & SBS_VERT, static_cast<DWORD>(SBS_VERT));
  std::vector<std::string> want{"bar scrollbarCallback {2,75}", "bar scrollbarCallback {6,40}"};
  EXPECT_EQ(callbacks.entries, want);
}

TEST_F(QvScrollingTest, ScrollBarArrowClickReportsTheLine) {
  auto* b = bar({{TsN_orientation, 0},
                 {TsN_width, 200},
                 {TsN_height, 20},
                 {TsN_x, 10},
                 {TsN_y, 10},
                 {TsN_sliderValue, 10},
                 {TsN_increment, 3}});
  pumpPending();
  RECT r;
  GetWindowRect(hwndOf(b), &r);
  qvtest::clickScreen(r.right - 5, (r.top + r.bottom) / 2);
  ASSERT_TRUE(pumpUntil([&] { return callbacks.entries.size() >= 2; }));
  qvtest::pointerAway();
  EXPECT_EQ(callbacks.entries[0], "bar scrollbarCallback {2,13}");
  EXPECT_EQ(callbacks.entries.back(), "bar scrollbarCallback {5,13}");
  EXPECT_EQ(GetScrollPos(hwndOf(b), SB_CTL), 13);
}

TEST_F(QvScrollingTest, TrackBarTicksAndPosition) {
  struct Case {
    int tickStyle;
    DWORD bits;
  } cases[] = {{0, 0x18}, {1, 0x05}, {4, 0x05}, {2, 0x01}, {3, 0x01}, {5, 0x09}};
  for (const Case& c : cases) {
    auto* t = track({{TsN_orientation, 1},
                     {TsN_size, 228},
                     {TsN_sliderValue, 50},
                     {TsN_tickStyle, c.tickStyle},
                     {TsN_tickFreq, 10}});
    EXPECT_EQ(styleOf(t) & 0x1D, c.bits) << c.tickStyle;
    EXPECT_EQ(styleOf(t) & TBS_VERT, static_cast<DWORD>(TBS_VERT));
    // Its width came from the system's metric before the bar's thickness
    // became 42, which it asks for now.
    EXPECT_EQ(t->height, 228u);
    EXPECT_EQ(t->width, static_cast<unsigned>(GetSystemMetrics(SM_CYVTHUMB)));
    TsWidgetGeometry want{}, reply{};
    t->queryGeometry(&want, &reply);
    EXPECT_EQ(reply.width, 42u);
    EXPECT_EQ(send(t, TBM_GETPOS), 50);
    EXPECT_EQ(send(t, TBM_GETRANGEMAX), 100);
    if (c.tickStyle != 0) {
      EXPECT_EQ(send(t, TBM_GETNUMTICS), 11) << c.tickStyle;
    }
    // The first report of the thumb's place: (228 - 28) x 50 / 100 + 19.
    EXPECT_EQ(callbacks.entries.back(), "track positionCallback 119");
    // A frequency of 0 clears the ticks, even with automatic ones.
    TsArg none{TsN_tickFreq, 0};
    t->setValues(&none, 1);
    if (c.tickStyle != 0) {
      EXPECT_EQ(send(t, TBM_GETNUMTICS), 2) << c.tickStyle;
    }
    // The style changed by the server keeps the vertical bit.
    TsArg style{TsN_tickStyle, 2};
    t->setValues(&style, 1);
    EXPECT_EQ(styleOf(t) & 0x1F, static_cast<DWORD>(0x01 | TBS_VERT));
    t->destroy();
    callbacks.entries.clear();
  }
}

TEST_F(QvScrollingTest, TrackBarThumbDraggedReportsEachStepAndTheEnd) {
  auto* t = track({{TsN_orientation, 0},
                   {TsN_size, 228},
                   {TsN_x, 10},
                   {TsN_y, 10},
                   {TsN_minimum, 0},
                   {TsN_maximum, 100},
                   {TsN_sliderValue, 0}});
  pumpPending();
  callbacks.entries.clear();
  RECT thumb{};
  send(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT p{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  ClientToScreen(hwndOf(t), &p);
  SetCursorPos(p.x, p.y);
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &down, sizeof down);
  pumpPending();
  for (int dx : {40, 80, 120}) {
    SetCursorPos(p.x + dx, p.y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    pumpPending();
  }
  INPUT up{};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &up, sizeof up);
  auto ended = [&] {
    for (const std::string& e : callbacks.entries)
      if (e.find("{5,") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil(ended)) << testing::PrintToString(callbacks.entries);
  pumpPending();
  qvtest::pointerAway();
  // Every step with reason 4 and a rising value, each followed by its
  // thumb place, the final place once more, then the end (which the
  // control may send more than once) with the same value.
  std::vector<std::string> values;
  for (const std::string& e : callbacks.entries)
    if (e.rfind("track scrollbarCallback", 0) == 0) values.push_back(e);
  std::size_t end = 0;
  while (end < values.size() && values[end].find("{5,") == std::string::npos) ++end;
  ASSERT_GE(end, 4u) << testing::PrintToString(values);
  int last = -1;
  for (std::size_t i = 0; i < end; ++i) {
    ASSERT_EQ(values[i].rfind("track scrollbarCallback {4,", 0), 0u) << values[i];
    int v = std::stoi(values[i].substr(values[i].find(',') + 1));
    EXPECT_GE(v, last);
    last = v;
  }
  EXPECT_EQ(values[end - 1], values[end - 2]);  // the final position
  EXPECT_GT(last, 0);
  EXPECT_EQ(t->sliderValue, last);
  for (std::size_t i = end; i < values.size(); ++i)
    EXPECT_EQ(values[i], "track scrollbarCallback {5," + std::to_string(last) + "}");
  EXPECT_EQ(send(t, TBM_GETPOS), last);
  EXPECT_EQ(callbacks.entries[1].rfind("track positionCallback ", 0), 0u);
}

TEST_F(QvScrollingTest, KeyInTheTrackBarReachesTheWidgetAndMovesIt) {
  auto* t =
      track({{TsN_orientation, 0}, {TsN_size, 200}, {TsN_sliderValue, 10}, {TsN_increment, 4}});
  SetFocus(hwndOf(t));
  pumpPending();
  callbacks.entries.clear();
  qvtest::press(VK_RIGHT);
  ASSERT_TRUE(pumpUntil([&] { return t->sliderValue == 14; }));
  pumpPending();
  EXPECT_EQ(send(t, TBM_GETPOS), 14);
  ASSERT_FALSE(g_keys.empty());
  EXPECT_EQ(g_keys.front(), "5 " + std::to_string(VK_RIGHT));
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries.front(), "track scrollbarCallback {2,14}");
}

// ---- The tab frame ----
namespace {

// A page's field that reports its change into the recorder's entries.
std::vector<std::string>* g_entries = nullptr;
class FieldRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  FieldRec(const FieldRec&) = default;
  TS_OBJECT_CLONE(FieldRec)
  void reportChange(bool) override {
    if (g_entries) g_entries->push_back(std::string(name) + " reported");
  }
};
tswtest::Class<FieldRec> fieldClass(&tsPaneClassRec, "TestPageFieldClassRec", nullptr, 0);

std::wstring tabText(HWND tabs, int index) {
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}
void clickTab(HWND tabs, int index) {
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tabs, &p);
  qvtest::clickScreen(p.x, p.y);
}
void moveTo(HWND window, POINT p) {
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &move, sizeof move);
  pumpPending();
}

class QvTabFrameTest : public QvScrollingTest {
 protected:
  void SetUp() override {
    QvScrollingTest::SetUp();
    g_entries = &callbacks.entries;
  }
  void TearDown() override {
    g_entries = nullptr;
    QvScrollingTest::TearDown();
  }
  // A tab frame of LABELS with a field on each page, realized.
  TsTabFrameWidgetRec* frame(const char* labels, std::vector<TsArg> more = {}) {
    std::vector<TsArg> args{
        {TsN_string, reinterpret_cast<TsArgVal>(labels)}, {TsN_x, 10}, {TsN_y, 10}};
    args.insert(args.end(), more.begin(), more.end());
    auto* t = make<TsTabFrameWidgetRec>("tabs", &tsTabFrameClassRec, shell, args);
    for (std::size_t page = 1; page <= t->pages.size(); ++page) {
      TsArg select{TsN_selected, static_cast<TsArgVal>(page)};
      t->setValues(&select, 1);
      std::string name = "field" + std::to_string(page);
      auto* f = make<FieldRec>(name.c_str(), &fieldClass, t, {{TsN_width, 150}, {TsN_height, 60}});
      f->manageChild();
    }
    TsArg first{TsN_selected, 1};
    t->setValues(&first, 1);
    callbacks.attach(t, "callback", TsCallbackRecorder::integer);
    t->manageChild();
    EXPECT_TRUE(t->isRealized());
    pumpPending();
    return t;
  }
  static bool shown(TsTabFrameWidgetRec* t, int page) {
    return IsWindowVisible(hwndOf(t->pages[static_cast<std::size_t>(page - 1)].child)) != 0;
  }
  static std::vector<std::string> texts() { return TsLogCapture::texts(); }
  static bool reported(const std::string& text) {
    std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
};

}  // namespace

TEST_F(QvTabFrameTest, LabelsPagesAndTheServersMistakes) {
  auto* t = frame("A\n\nB");
  HWND tabs = hwndOf(t);
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(tabText(tabs, 0), L"A");
  EXPECT_EQ(tabText(tabs, 1), L"B");
  EXPECT_EQ(styleOf(t) & 0xFFFF0000u, 0x46000000u | WS_VISIBLE);
  // Both pages at the display area, sized as the largest child.
  RECT area{0, 0, 150, 60};
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(t->pages[1].child->x, -area.left);
  EXPECT_EQ(t->width, static_cast<unsigned>(area.right - area.left));
  // Only the selected page shows.
  EXPECT_TRUE(shown(t, 1));
  EXPECT_FALSE(shown(t, 2));
  // A second child for page 1.
  TsArg select{TsN_selected, 1};
  t->setValues(&select, 1);
  make<FieldRec>("extra", &fieldClass, t, {{TsN_width, 10}, {TsN_height, 10}});
  EXPECT_TRUE(reported("Already a child associated with this TAB"));
  EXPECT_EQ(t->pages[0].child->name, std::string("field1"));
  // "selected" beyond the pages is reported and changes nothing.
  TsArg beyond{TsN_selected, 3};
  t->setValues(&beyond, 1);
  EXPECT_TRUE(reported("Wrong selected TAB"));
  EXPECT_EQ(t->selected, 1u);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  // "selected" 0 selects nothing.
  TsArg none{TsN_selected, 0};
  t->setValues(&none, 1);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_TRUE(callbacks.entries.empty()) << testing::PrintToString(callbacks.entries);
}

TEST_F(QvTabFrameTest, ClickedPageCommitsTheLeftPageFirst) {
  auto* t = frame("One\nTwo\nThree");
  HWND tabs = hwndOf(t);
  ASSERT_NE(t->currentPageList, nullptr);
  t->currentPageList->markChanged(t->pages[0].child, true);
  clickTab(tabs, 1);
  ASSERT_TRUE(pumpUntil([&] { return callbacks.entries.size() >= 2; }));
  std::vector<std::string> want{"field1 reported", "tabs callback 2"};
  EXPECT_EQ(callbacks.entries, want);
  EXPECT_EQ(t->selected, 2u);
  EXPECT_EQ(t->currentPageList, t->pages[1].list);
  EXPECT_FALSE(shown(t, 1));
  EXPECT_TRUE(shown(t, 2));
  // A disabled tab clicked keeps the previous one and reports nothing.
  std::int32_t states[] = {3, 0};
  TsLongArray list{2, states};
  TsArg set{TsN_stateList, reinterpret_cast<TsArgVal>(&list)};
  t->setValues(&set, 1);
  callbacks.entries.clear();
  clickTab(tabs, 2);
  pumpPending();
  qvtest::pointerAway();
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(callbacks.entries.empty()) << testing::PrintToString(callbacks.entries);
}

TEST_F(QvTabFrameTest, PagesMadeAfterRealizeJoinTheFrame) {
  // Realized with a child on the first page only; the second page's child
  // and a third page come afterwards, as a session sends them.
  auto* t = make<TsTabFrameWidgetRec>(
      "tabs", &tsTabFrameClassRec, shell,
      {{TsN_string, reinterpret_cast<TsArgVal>("One\nTwo")}, {TsN_x, 10}, {TsN_y, 10}});
  auto* first = make<FieldRec>("field1", &fieldClass, t, {{TsN_width, 150}, {TsN_height, 60}});
  first->manageChild();
  callbacks.attach(t, "callback", TsCallbackRecorder::integer);
  t->manageChild();
  ASSERT_TRUE(t->isRealized());
  HWND tabs = hwndOf(t);
  TsArg second{TsN_selected, 2};
  t->setValues(&second, 1);
  auto* late = make<FieldRec>("field2", &fieldClass, t, {{TsN_width, 120}, {TsN_height, 40}});
  late->manageChild();
  pumpPending();
  ASSERT_EQ(t->pages[1].child, late);
  EXPECT_TRUE(late->isRealized());
  EXPECT_EQ(GetParent(hwndOf(late)), hwndOf(t)) << "the late page's window under the frame's";
  // At the display area like the first page's, and the one shown.
  EXPECT_EQ(late->x, first->x);
  EXPECT_EQ(late->y, first->y);
  EXPECT_TRUE(shown(t, 2));
  EXPECT_FALSE(shown(t, 1));
  // A third label adds a tab; a child made for it while selected is its page.
  TsArg three{TsN_string, reinterpret_cast<TsArgVal>("One\nTwo\nThree")};
  t->setValues(&three, 1);
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  ASSERT_EQ(t->pages.size(), 3u);
  EXPECT_EQ(t->pages[0].child, first) << "the pages keep their children";
  EXPECT_EQ(t->pages[1].child, late);
  TsArg third{TsN_selected, 3};
  t->setValues(&third, 1);
  auto* last = make<FieldRec>("field3", &fieldClass, t, {{TsN_width, 100}, {TsN_height, 30}});
  last->manageChild();
  pumpPending();
  EXPECT_EQ(t->pages[2].child, last);
  EXPECT_TRUE(shown(t, 3));
  EXPECT_FALSE(shown(t, 2));
  // The user's click on the late second page shows it and reports it.
  clickTab(tabs, 1);
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  qvtest::pointerAway();
  EXPECT_EQ(callbacks.entries.back(), "tabs callback 2");
  EXPECT_TRUE(shown(t, 2));
  EXPECT_FALSE(shown(t, 3));
}

TEST_F(QvTabFrameTest, ArrowsSkipDisabledTabs) {
  std::int32_t states[] = {2, 0};
  TsLongArray list{2, states};
  auto* t = frame("One\nTwo\nThree", {{TsN_stateList, reinterpret_cast<TsArgVal>(&list)}});
  HWND tabs = hwndOf(t);
  SetFocus(tabs);
  pumpPending();
  callbacks.entries.clear();
  qvtest::press(VK_RIGHT);
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }))
      << "focus " << (GetFocus() == tabs) << " sel " << SendMessageW(tabs, TCM_GETCURSEL, 0, 0)
      << " " << testing::PrintToString(g_keys);
  EXPECT_EQ(callbacks.entries.front(), "tabs callback 3");
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
  // Left over only disabled tabs goes back: tab 1 disabled, from tab 2.
  std::int32_t more[] = {1, 0, 2, 1};
  TsLongArray second{4, more};
  TsArg set{TsN_stateList, reinterpret_cast<TsArgVal>(&second)};
  t->setValues(&set, 1);
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  callbacks.entries.clear();
  qvtest::press(VK_LEFT);
  pumpPending();
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(callbacks.entries.empty()) << testing::PrintToString(callbacks.entries);
}

TEST_F(QvTabFrameTest, StateListsMoveTheSelectionOffDisabledTabs) {
  auto* t = frame("One\nTwo\nThree");
  HWND tabs = hwndOf(t);
  auto setStates = [&](std::vector<std::int32_t> values) {
    TsLongArray list{static_cast<std::uint32_t>(values.size()), values.data()};
    TsArg set{TsN_stateList, reinterpret_cast<TsArgVal>(&list)};
    t->setValues(&set, 1);
  };
  setStates({1, 0});
  std::vector<std::string> want{"tabs callback 2"};
  EXPECT_EQ(callbacks.entries, want);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(shown(t, 1));
  // Every tab disabled: the selection stays and nothing is reported.
  callbacks.entries.clear();
  setStates({2, 0, 3, 0});
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(t->selected, 2u);
  EXPECT_TRUE(callbacks.entries.empty()) << testing::PrintToString(callbacks.entries);
  // Odd lists and tabs outside the pages are reported.
  setStates({1, 1, 2});
  EXPECT_TRUE(reported("odd number of entries in stateList"));
  setStates({1, 1, 9, 1, 2, 1});
  EXPECT_TRUE(reported("Wrong TAB index"));
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.lParam, 1);  // the pair before the bad one took effect
  SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.lParam, 0);  // the one after it did not
}

TEST_F(QvTabFrameTest, OwnerDrawnTabsThemedClassicAndHot) {
  auto* t = frame("Only", {{TsN_highlightSelection, 1}});
  HWND tabs = hwndOf(t);
  auto* native = dynamic_cast<QvCTabCtrl*>(static_cast<QvCCore*>(t->window()));
  ASSERT_NE(native, nullptr);
  EXPECT_NE(styleOf(t) & TCS_OWNERDRAWFIXED, 0u);
  // Without a theme library the tab is drawn in system colours.
  HMODULE system = QvTheme::setModule(nullptr);
  RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pumpPending();
  EXPECT_EQ(native->lastPart, 0);
  // With a themed application one tab is drawn with both edges.
  HMODULE stub = LoadLibraryW(L"qv_theme_stub.dll");
  ASSERT_NE(stub, nullptr);
  QvTheme::setModule(stub);
  RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pumpPending();
  EXPECT_EQ(native->lastPart, 8);
  QvTheme::setModule(system);
  FreeLibrary(stub);
  // Hot tracking repaints only when the tab under the mouse changes.
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  int before = native->hotRepaints;
  moveTo(tabs, {r.left + 3, (r.top + r.bottom) / 2});
  EXPECT_EQ(native->hotTab, 0);
  EXPECT_EQ(native->hotRepaints, before + 1);
  moveTo(tabs, {r.left + 6, (r.top + r.bottom) / 2});
  EXPECT_EQ(native->hotRepaints, before + 1);
  qvtest::pointerAway();
  ASSERT_TRUE(pumpUntil([&] { return native->hotTab == -1; }));
  EXPECT_EQ(native->hotRepaints, before + 2);
  screenshot(L"qv_tabframe_owner_drawn");
}

// ---- The scrolled window ----
TEST_F(QvScrollingTest, ScrolledWindowBarsFollowTheChild) {
  auto* sw =
      make<TsScrollWinWidgetRec>("sw", &tsScrollWinClassRec, shell,
                                 {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, 200}, {TsN_height, 150}});
  sw->manageChild();
  auto* big =
      make<TsPaneWidgetRec>("big", &tsPaneClassRec, sw, {{TsN_width, 500}, {TsN_height, 400}});
  big->manageChild();
  ASSERT_TRUE(big->isRealized());
  HWND h = hwndOf(sw);
  auto bars = [&] { return GetWindowLongW(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
  EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(sw->visibleWidth, client.right);
  EXPECT_EQ(sw->visibleHeight, client.bottom);
  int low = -1, high = -1;
  GetScrollRange(h, SB_HORZ, &low, &high);
  EXPECT_EQ(high, 500 - client.right);
  GetScrollRange(h, SB_VERT, &low, &high);
  EXPECT_EQ(high, 400 - client.bottom);
  // Scrolled to the far right: the child's edge at the viewport's.
  SendMessageW(h, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(sw->childXPos, client.right - 500);
  EXPECT_EQ(rectInParent(big).right, client.right);
  screenshot(L"qv_scrolled_window");
  // A narrower child: the horizontal bar goes and the position is reset.
  TsArg narrow{TsN_width, 100};
  big->setValues(&narrow, 1);
  EXPECT_EQ(bars(), static_cast<LONG>(WS_VSCROLL));
  EXPECT_EQ(sw->childXPos, 0);
  EXPECT_FALSE(sw->horizontalShown);
  // A second child is refused.
  make<TsPaneWidgetRec>("second", &tsPaneClassRec, sw, {{TsN_width, 10}, {TsN_height, 10}});
  std::vector<std::string> texts = TsLogCapture::texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Widget of class TsScrollWinClassRec does not support more than 1 child"),
            texts.end());
  EXPECT_EQ(sw->numChildren, 1u);

  // The vertical bar asked for always shows, even for a small child.
  auto* forced = make<TsScrollWinWidgetRec>("forced", &tsScrollWinClassRec, shell,
                                            {{TsN_x, 220},
                                             {TsN_y, 10},
                                             {TsN_width, 150},
                                             {TsN_height, 150},
                                             {TsN_hasVerticalScrollbar, 1}});
  forced->manageChild();
  auto* small =
      make<TsPaneWidgetRec>("small", &tsPaneClassRec, forced, {{TsN_width, 50}, {TsN_height, 40}});
  small->manageChild();
  EXPECT_EQ(GetWindowLongW(hwndOf(forced), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL),
            static_cast<LONG>(WS_VSCROLL));
}

TEST_F(QvScrollingTest, ScrolledWindowReportsAForeignChildAtRealize) {
  // The widget to be scrolled must be the scrolled window's own child; one
  // of another parent is reported when the window is realized.
  auto* sw =
      make<TsScrollWinWidgetRec>("sw", &tsScrollWinClassRec, shell,
                                 {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, 200}, {TsN_height, 150}});
  auto* foreign =
      make<TsPaneWidgetRec>("foreign", &tsPaneClassRec, shell, {{TsN_width, 50}, {TsN_height, 40}});
  sw->child = foreign;
  sw->manageChild();
  EXPECT_TRUE(sw->isRealized());
  std::vector<std::string> texts = TsLogCapture::texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "parent of widget to be scrolled is not this TsScrollWin widget"),
            texts.end())
      << testing::PrintToString(texts);
  sw->child = nullptr;
}

// ---- The slider ----
namespace {
class QvSliderTest : public QvScrollingTest {
 protected:
  // A slider of ORIENTATION 300 long with a track bar and labels mirroring
  // MIRRORS.
  TsSliderWidgetRec* slider(int orientation, std::vector<const char*> mirrors) {
    auto* s = make<TsSliderWidgetRec>("slider", &tsSliderClassRec, shell,
                                      {{TsN_x, 10},
                                       {TsN_y, 10},
                                       {TsN_orientation, orientation},
                                       {TsN_size, 300},
                                       {orientation == 0 ? TsN_height : TsN_width, 90},
                                       {TsN_sliderValue, 20}});
    callbacks.attach(s, "scrollbarCallback", TsCallbackRecorder::pair);
    track_ = make<TsTrackbarWidgetRec>("track", &tsTrackbarClassRec, s, {});
    track_->manageChild();
    for (const char* m : mirrors) {
      auto* l = make<TsLabelWidgetRec>(m, &tsLabelClassRec, s,
                                       {{TsN_mirror, reinterpret_cast<TsArgVal>(m)}});
      l->manageChild();
      labels_.push_back(l);
    }
    s->manageChild();
    EXPECT_TRUE(s->isRealized());
    pumpPending();
    return s;
  }
  static std::wstring text(const TsObjectRec* w) { return textOf(w); }
  TsTrackbarWidgetRec* track_ = nullptr;
  std::vector<TsLabelWidgetRec*> labels_;
};
}  // namespace

TEST_F(QvSliderTest, OneTrackBarAndItsValuesInTheLabels) {
  auto* s = slider(0, {"min", "cur", "max"});
  EXPECT_EQ(s->trackChild, track_);
  EXPECT_EQ(text(labels_[0]), L"0");
  EXPECT_EQ(text(labels_[1]), L"20");
  EXPECT_EQ(text(labels_[2]), L"100");
  EXPECT_EQ(SendMessageW(hwndOf(track_), TBM_GETPOS, 0, 0), 20);
  // A second track bar is refused; the first stays.
  make<TsTrackbarWidgetRec>("second", &tsTrackbarClassRec, s, {});
  std::vector<std::string> texts = TsLogCapture::texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Cannot add (another) child of class TsTrackbarClassRec to TsSliderClassRec "
                      "widget"),
            texts.end());
  EXPECT_EQ(s->trackChild, track_);
  // A maximum below the value: the track bar clamps it, the slider reads it
  // back and the current-value label shows it.
  TsArg lower{TsN_maximum, 12};
  s->setValues(&lower, 1);
  EXPECT_EQ(track_->sliderValue, 12);
  EXPECT_EQ(s->sliderValue, 12);
  EXPECT_EQ(text(labels_[1]), L"12");
  EXPECT_EQ(text(labels_[2]), L"12");
  // A user step goes to the slider's own callback with the track's data.
  callbacks.entries.clear();
  track_->scrollLineBack();
  EXPECT_EQ(s->sliderValue, 11);
  EXPECT_EQ(text(labels_[1]), L"11");
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries.back(), "slider scrollbarCallback {1,11}");
}

TEST_F(QvSliderTest, CurrentValueLabelFollowsTheThumbWhenHorizontal) {
  auto* s = slider(0, {"cur_hor_sli"});
  TsLabelWidgetRec* label = labels_[0];
  EXPECT_TRUE(s->isTracking(label));
  int before = label->x;
  TsArg toEnd{TsN_sliderValue, 90};
  s->setValues(&toEnd, 1);
  EXPECT_GT(label->x, before);
  EXPECT_EQ(rectInParent(label).left, label->x);
  // Centred on the thumb unless near an end.
  int S = track_->x + static_cast<int>(track_->borderWidth);
  int E = S + static_cast<int>(track_->width);
  int P = S + s->lastThumbPosition;
  EXPECT_EQ(label->x, tsPlaceAlongTrack(static_cast<int>(label->width), 0, S, E, P));
  screenshot(L"qv_slider_horizontal");
}

TEST_F(QvSliderTest, CurrentValueLabelIsInTheRowWhenVertical) {
  auto* s = slider(1, {"cur_hor_sli"});
  TsLabelWidgetRec* label = labels_[0];
  EXPECT_FALSE(s->isTracking(label));
  int before = label->y;
  TsArg toEnd{TsN_sliderValue, 90};
  s->setValues(&toEnd, 1);
  EXPECT_EQ(label->y, before);
  // Below the track bar along the slider, not beside the thumb.
  EXPECT_GE(label->y, track_->y + static_cast<int>(track_->height));
}

TEST_F(QvSliderTest, ReaskedCompromiseIsGrantedWithoutANewLayout) {
  auto* s = slider(0, {"min"});
  TsLabelWidgetRec* label = labels_[0];
  TsWidgetGeometry ask{};
  ask.requestMode = TsWidgetGeometry::kWidth;
  ask.width = 5000;  // wider than the slider: a compromise comes back
  TsWidgetGeometry offer{};
  ASSERT_EQ(s->geometryManager(label, &ask, &offer), kTsGeometryAlmost);
  EXPECT_LT(offer.width, 5000u);
  std::uint32_t passes = s->layoutPasses;
  EXPECT_EQ(s->geometryManager(label, &offer, nullptr), kTsGeometryYes);
  EXPECT_EQ(s->layoutPasses, passes);
  EXPECT_EQ(label->width, offer.width);
}
