// Scroll bars and track bars in real controls under the widget harness:
// the native position read back against the value, the tick style bits
// and the ticks, a thumb dragged and a key typed with SendInput, the
// size a bar takes from the system's metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_event.h"
#include "ts_names.h"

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
