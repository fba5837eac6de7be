// The graph widget over the chart kit's model (both builds): the series
// managers (capacity, bar widths, stacking, the mouse listener), the axis
// wrappers and labelled axes, the widget's tables, limits, value range,
// labels, legend, clamps and draw mode, on charts held by a recording
// TsGraphWindows over the recording window system.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chartkit.h"
#include "chartkit_record.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_event.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_graph.h"
#include "ts_graphseriemanager.h"
#include "ts_harness.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {
// Chart windows as the native layer makes them: a recording window with a
// chart of its own.
struct GraphWindows : TsGraphWindows {
  // Construction and destruction install and remove the object as the current TsGraphWindows, so
  // one must exist before a widget asks for a chart window. Two alive at once would not nest: the
  // first to be destroyed leaves null behind, not the other one.
  GraphWindows() { install(this); }
  ~GraphWindows() override { install(nullptr); }
  void* create(TsGraphWidgetRec* widget, void* parent, std::uint32_t style, int id, int x, int y,
               int width, int height) override {
    // Leaves before a window or a chart entry is made, so a failed creation adds nothing to
    // charts.
    if (failCreate) return nullptr;
    void* w = TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, width,
                                                            height, id);
    // Nothing here erases an entry, so a chart stays in the map until this object dies, even when
    // its widget is destroyed earlier. A window handle that comes back a second time gets a new
    // chart and widget in the same entry.
    auto& c = charts[w];
    c.chart = std::make_unique<CkChart>();
    c.widget = widget;
    // The window lays its chart out in its client area on every refresh.
    CkChart* chart = c.chart.get();
    // The callback belongs to the chart it points to, so the raw pointer is good for as long as
    // the callback exists. Width and height are copied at creation, so each later layout uses the
    // original size.
    c.chart->onRefresh = [chart, width, height] {
      CkRecordingCanvas canvas;
      chart->layout(canvas, {0, 0, width, height});
    };
    return w;
  }
  // An unknown window, null included, gives a null chart; callers have to cope with that.
  CkChart* chart(void* window) override {
    auto it = charts.find(window);
    return it == charts.end() ? nullptr : it->second.chart.get();
  }
  // Only counts the request and reports success, so draw mode tests can tell how many copies one
  // change caused.
  bool copyToClipboard(void*) override {
    ++copies;
    return true;
  }
  // Records the event first, then passes it on to the widget if the window has a chart here. A
  // made-up handle is therefore enough to check the translated numbers alone, while a real widget
  // also runs its callback.
  void sendButtonEvent(void* window, int kind, int serie, int point, int x, int y,
                       std::uint32_t state, std::uint32_t button) override {
    sent.push_back({kind, serie, point, x, y, static_cast<int>(state), static_cast<int>(button)});
    auto it = charts.find(window);
    if (it != charts.end())
      tsGraphButtonEvent(it->second.widget, kind, serie, point, x, y, state, button);
  }
  // Owns the chart of one window; the widget pointer is borrowed and is where button events are
  // sent.
  struct Held {
    std::unique_ptr<CkChart> chart;
    TsGraphWidgetRec* widget = nullptr;
  };
  std::map<void*, Held> charts;
  bool failCreate = false;
  int copies = 0;
  std::vector<std::vector<int>> sent;
};

// Resource values travel as integers, so an array or counted text is passed by address and must
// still exist when the call reads it.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// A text list as the server sends it: texts with their NULs, the last
// NUL left off when asked.
struct TextList {
  // data points into this buffer, so the list must outlive the calls that use it. A copied
  // TextList would still point into the buffer of the one it was copied from.
  std::string bytes;
  TsCountedData data{};
  // append stops before each text's NUL, so the separator is added by hand. {"Jan", "Feb\n",
  // "Mar"} without the final NUL gives 4 + 5 + 3 = 12 bytes, and that length is the only thing
  // that marks the end of "Mar".
  TextList(std::initializer_list<const char*> texts, bool finalNul = true) {
    for (const char* t : texts) bytes.append(t).push_back('\0');
    if (!finalNul && !bytes.empty()) bytes.pop_back();
    data = {static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  }
};

// File-wide because the callback lambda captures nothing. The values outlast a test, so the
// counter has to be set to 0 before the click that is to be counted.
int callbackCalls = 0;
TsGraphCallData lastCall{};
std::uint32_t lastKind = 0, lastButton = 0;
}  // namespace

// ---- The series managers ----
TEST(CGraphSerieManager, RefusesSeriesOverItsCapacity) {
  TsLogCapture capture;
  GraphWindows windows;
  CkChart chart;
  CGraphLineSerieManager m(&chart, nullptr, 2);
  // The last constructor argument is the capacity: indexes 0 and 1 are accepted, and the third
  // call is refused with exactly one log line.
  for (int i = 0; i < 3; ++i) m.addSerie();
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(chart.series().size(), 2u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "Too much serie for size.");
  EXPECT_EQ(capture.lines()[0].file, "graphseriemanager");
  EXPECT_NE(capture.lines()[0].function.find("DoGraphData()"), std::string::npos);
  // The refused series gets no points and no name.
  EXPECT_EQ(m.getSerie(2), nullptr);
  // The value 99 would show up in yMax if the point for the refused index 2 were counted, so yMax
  // staying 0 proves the early exit.
  m.addPoint(2, 0, 99);
  m.setSerieName(2, u"x");
  EXPECT_EQ(m.yMax, 0);
  // The empty manager makes nothing at all.
  CGraphNoSerieManager none(&chart, nullptr);
  none.addSerie();
  none.addPoint(0, 1, 5);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.getSerie(0), nullptr);
}

// The width a series gets is the given width less twice its gap, held between 1 and 1 << 20. With
// a gap of 3, 20 gives 14, 8 gives 2, and 6 gives 0, which is raised to 1. INT_MIN must also end
// at 1, though subtracting 6 from it does not fit an int.
TEST(CGraphSerieManager, BarWidthIsWidthLessTwoGapsAtLeastOne) {
  CkChart chart;
  CGraphBarSerieManager m(&chart, nullptr, 2);
  m.addSerie();
  m.addSerie();
  // The gap must be in place before setBarWidth runs, since the expected widths are worked out
  // from it.
  for (auto& s : chart.series()) static_cast<CkBarSerie*>(s.get())->setGap(3);
  struct Case {
    int width, want;
  } cases[] = {{20, 14}, {1, 1}, {6, 1}, {7, 1}, {8, 2}, {INT_MAX, 1 << 20}, {INT_MIN, 1}};
  for (const Case& c : cases) {
    m.setBarWidth(c.width);
    for (auto& s : chart.series())
      EXPECT_EQ(static_cast<CkBarSerie*>(s.get())->barWidth(), c.want) << c.width;
  }
  // One shared group id for the series of both sets.
  for (auto& s : chart.series()) EXPECT_EQ(static_cast<CkBarSerie*>(s.get())->groupId(), 1);
}

TEST(CGraphSerieManager, KindsMakeTheirSeries) {
  CkChart chart;
  CGraphSurfaceSerieManager surface(&chart, nullptr, 1);
  surface.addSerie();
  EXPECT_EQ(static_cast<CkSurfaceSerie*>(chart.series()[0].get())->fillStyle(), 1);
  // Empties the chart so that series()[0] below is a points series and not the surface. The
  // surface manager must not be used after this, as its series is gone.
  chart.removeAllSeries();
  CGraphPointsSerieManager points(&chart, nullptr, 4);
  for (int i = 0; i < 4; ++i) points.addSerie();
  for (int i = 0; i < 4; ++i) {
    auto* p = static_cast<CkPointsSerie*>(chart.series()[static_cast<std::size_t>(i)].get());
    // Marker shapes repeat after three sets, so the fourth set has the shape of the first: 3 % 3
    // is 0.
    EXPECT_EQ(p->pointType(), i % 3);
    EXPECT_EQ(p->pointWidth(), 10);
    EXPECT_EQ(p->pointHeight(), 10);
    EXPECT_TRUE(p->clickNotifications());
    EXPECT_NE(p->mouseListener(), nullptr);
  }
}

TEST(CGraphSerieManager, SurfacesStackOnTheSetBefore) {
  TsLogCapture capture;
  CkChart chart;
  CGraphSurfaceSerieManager m(&chart, nullptr, 2);
  // Stored values are running sums over the sets: the second set becomes 3 + 1 = 4 and 4 + 2 = 6.
  // yMax follows the sums, so it is 6 and not the largest input, 4; otherwise the value axis would
  // cut off the top surface.
  const int values[2][2] = {{1, 2}, {3, 4}};
  for (int s = 0; s < 2; ++s) {
    m.addSerie();
    for (int p = 0; p < 2; ++p) m.addPoint(s, p, values[s][p]);
  }
  EXPECT_EQ(m.getSerie(1)->yValue(0), 4);
  EXPECT_EQ(m.getSerie(1)->yValue(1), 6);
  EXPECT_EQ(m.yMax, 6);
  EXPECT_EQ(m.xMax, 1);
  // A third set was refused: its points and the look-up below it are
  // skipped, never followed.
  m.addSerie();
  // Counted, this point would raise yMax to 9 (5 on top of the 4 below it), so the unchanged 6
  // shows that it was dropped before any stacking.
  m.addPoint(2, 0, 5);
  EXPECT_EQ(m.yMax, 6);
  // A set whose neighbour below is shorter stands on nothing there.
  CkChart other;
  CGraphSurfaceSerieManager n(&other, nullptr, 2);
  n.addSerie();
  n.addSerie();
  // Set 0 has no points at all, so there is nothing to add at x value 3. The point is the first
  // one stored in set 1, which is why it is read back at index 0.
  n.addPoint(1, 3, 7);
  EXPECT_EQ(n.getSerie(1)->yValue(0), 7);
}

// Only event codes 4 and 1 are passed on, as kind 2 with button 3 and button 1. Series and point
// go from zero-based to one-based, so series index 1 with x value 4 becomes 2 and 5. A point of -1
// makes both numbers -1, even though the series is known.
TEST(CGraphSerieMouseListener, MapsReleasedButtonsToTheWidgetsEvent) {
  GraphWindows windows;
  CkChart chart;
  // The handle 0x10 is just a key that has no entry in windows.charts, so events are recorded in
  // sent and go no further.
  CGraphLineSerieManager m(&chart, reinterpret_cast<void*>(0x10), 2);
  m.addSerie();
  m.addSerie();
  for (int p = 0; p < 6; ++p) m.addPoint(1, p, p);
  CkSerie* s = m.getSerie(1);
  struct Case {
    int code, point;
    std::vector<int> want;  // kind, serie, point, x, y, state, button; empty: ignored
  } cases[] = {
      {4, 4, {2, 2, 5, 30, 40, 0, 3}},     // right released on x value 4 of series index 1
      {1, 0, {2, 2, 1, 30, 40, 0, 1}},     // left released
      {1, -1, {2, -1, -1, 30, 40, 0, 1}},  // on the series, off its points
      {0, 2, {}},
      {2, 2, {}},
      {3, 2, {}},
      {5, 2, {}},
      {99, 2, {}},
  };
  for (const Case& c : cases) {
    windows.sent.clear();
    s->mouseListener()->onMouseEvent(c.code, 30, 40, s, c.point);
    if (c.want.empty())
      EXPECT_TRUE(windows.sent.empty()) << c.code;
    else
      EXPECT_EQ(windows.sent, std::vector<std::vector<int>>{c.want}) << c.code;
  }
}

// ---- Axes ----
TEST(CLabeledStandardAxis, LabelsTicksByIndexWithinTheCount) {
  CkChart chart;
  auto* a = static_cast<CLabeledStandardAxis*>(
      chart.attachAxis(std::make_unique<CLabeledStandardAxis>(CkAxis::kBottom)));
  // Range 0 to 3 with an increment of 1 gives four ticks, one more than the three labels set
  // below, so the last tick has to come out empty.
  a->setMinMax(0, 3);
  a->setTickIncrement(1.0);
  EXPECT_EQ(a->tickLabel(2), u"2");  // no count: the number
  a->setTickLabel(0, u"early");      // before the count: not kept
  a->setLabelCount(3);
  EXPECT_EQ(a->tickLabel(0), u"");
  a->setTickLabel(0, u"Jan");
  a->setTickLabel(1, u"Feb");
  a->setTickLabel(2, u"Mar");
  a->setTickLabel(3, u"Apr");  // past the count
  std::vector<std::u16string> got;
  for (double t : a->ticks()) got.push_back(a->tickLabel(t));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Jan", u"Feb", u"Mar", u""}));
  a->setTickLabel(1, u"Feb2");  // replaces
  EXPECT_EQ(a->tickLabel(1), u"Feb2");
  // A position before the first label has a negative index and must give an empty text, not a
  // look-up outside the list.
  EXPECT_EQ(a->tickLabel(-1), u"");
  // A tick's label index is its distance from the origin in increments: with origin 1, tick 1 is
  // (1 - 1) / 1 = 0, the first label.
  a->setLabelOrigin(1);
  EXPECT_EQ(a->tickLabel(1), u"Jan");
  // The increment is the divisor for the label index, so with 0 there is no index and the text is
  // empty.
  a->setTickIncrement(0);
  EXPECT_EQ(a->tickLabel(1), u"");
}

TEST(TsGraphAxis, RangesIncrementsAndKinds) {
  CkChart chart;
  TsGraphAxis value(&chart, 1);
  // A new wrapper: the labelled axis at the kit's slot, 0 to 1, grid off.
  EXPECT_EQ(value.minimum, 0);
  EXPECT_EQ(value.maximum, 1.0);
  EXPECT_FALSE(value.gridVisible);
  ASSERT_NE(dynamic_cast<CLabeledStandardAxis*>(chart.axis(CkAxis::kLeft)), nullptr);
  EXPECT_FALSE(chart.axis(CkAxis::kLeft)->gridVisible());
  // The widget's axis numbers and the kit's slots are swapped in pairs: 0 and 1 change places, as
  // do 2 and 3. Using a widget number directly as a slot would therefore reach the wrong axis.
  EXPECT_EQ((std::vector<int>{TsGraphAxis::kitSlot(0), TsGraphAxis::kitSlot(1),
                              TsGraphAxis::kitSlot(2), TsGraphAxis::kitSlot(3)}),
            (std::vector<int>{1, 0, 3, 2}));
  // Five texts over 0-100: a tick every 25; discrete: every 20.
  value.setRange(0, 100);
  // Labels on a plain axis sit at both ends, so five of them leave four gaps: 100 / 4 = 25. On a
  // discrete axis each label has a cell of its own: 100 / 5 = 20. Changing the discrete flag works
  // the spacing out again.
  value.setLabelCount(5, true);
  EXPECT_DOUBLE_EQ(chart.axis(CkAxis::kLeft)->tickIncrement(), 25);
  value.setDiscrete(true);
  EXPECT_DOUBLE_EQ(chart.axis(CkAxis::kLeft)->tickIncrement(), 20);
  value.setDiscrete(false);
  value.setLabelCount(1, true);  // one text: no divisor, the spacing stays
  EXPECT_DOUBLE_EQ(chart.axis(CkAxis::kLeft)->tickIncrement(), 25);
  // A logarithmic axis never has a bound of 0.
  value.setAxisKind(TsGraphAxis::kLogarithmic);
  ASSERT_EQ(chart.axis(CkAxis::kLeft)->kind(), CkAxis::Kind::kLogarithmic);
  // Both bounds are 0 and both become 1, because a logarithm has no value at 0.
  value.setRange(0, 0);
  EXPECT_EQ(chart.axis(CkAxis::kLeft)->minimum(), 1.0);
  EXPECT_EQ(chart.axis(CkAxis::kLeft)->maximum(), 1.0);
  // A length of -1 can go straight into tsGraphBarWidth, which answers it with the full width of
  // 20.
  EXPECT_EQ(value.axisLength(), -1);
  value.setTickLabel(0, u"ignored");  // not a labelled axis: nothing
  value.setAxisKind(TsGraphAxis::kDateTime);
  EXPECT_EQ(chart.axis(CkAxis::kLeft)->kind(), CkAxis::Kind::kDateTime);
  value.setAxisKind(7);  // anything else: labelled standard
  EXPECT_NE(dynamic_cast<CLabeledStandardAxis*>(chart.axis(CkAxis::kLeft)), nullptr);
  // A discrete category axis reaches one increment past its maximum.
  TsGraphAxis category(&chart, 0);
  // The increment and the discrete flag are set before the range, and the range then ends at 4 + 1
  // = 5, so that the last category has a cell of its own.
  category.setTickIncrement(1.0);
  category.setDiscrete(true);
  category.setRange(0, 4);
  EXPECT_EQ(chart.axis(CkAxis::kBottom)->maximum(), 5);
  category.setGridVisible(true);
  EXPECT_TRUE(chart.axis(CkAxis::kBottom)->gridVisible());
}

// ---- Tables ----
TEST(TsGraphTables, GraphTypesStylesLegendAndBarWidth) {
  using K = TsGraphKind;
  // Each type number maps to a series kind and three axis flags. Type 15 makes both axes
  // logarithmic, 7 only the value axis and 16 only the category axis. The kinds without line,
  // surface or point series have a discrete category axis; numbers from 23 up are invalid.
  struct Type {
    std::uint32_t type;
    K kind;
    bool logValue, logCategory, discrete;
  } types[] = {
      {0, K::kNone, false, false, true},
      {3, K::kBar, false, false, true},
      {4, K::kBar, false, false, true},
      {6, K::kLine, false, false, false},
      {13, K::kLine, false, false, false},
      {7, K::kLine, true, false, false},
      {8, K::kSurface, false, false, false},
      {14, K::kSurface, false, false, false},
      {20, K::kSurface, false, false, false},
      {9, K::kPoints, false, false, false},
      {21, K::kPoints, false, false, false},
      {15, K::kLine, true, true, false},
      {16, K::kLine, false, true, false},
      {1, K::kFallback, false, false, true},
      {2, K::kFallback, false, false, true},
      {5, K::kFallback, false, false, true},
      {10, K::kFallback, false, false, true},
      {12, K::kFallback, false, false, true},
      {17, K::kFallback, false, false, true},
      {19, K::kFallback, false, false, true},
      {22, K::kFallback, false, false, true},
      {23, K::kInvalid, false, false, true},
      {0xFFFFFFFF, K::kInvalid, false, false, true},
  };
  for (const Type& t : types) {
    TsGraphTypeInfo i = tsGraphTypeInfo(t.type);
    EXPECT_EQ(i.kind, t.kind) << t.type;
    EXPECT_EQ(i.logValue, t.logValue) << t.type;
    EXPECT_EQ(i.logCategory, t.logCategory) << t.type;
    EXPECT_EQ(i.discreteCategory, t.discrete) << t.type;
  }
  // Indexed by graph type; -1 is also the answer for a number past the table, such as 30. Type 4
  // allows styles up to 11, the limit GraphTypesBuildTheirManagers checks through the widget.
  const int styles[23] = {-1, 7,  7, 11, 11, 1, 7, 7,  2, 3, 7, 3,
                          -1, -1, 2, 7,  7,  2, 3, -1, 5, 3, -1};
  for (std::uint32_t t = 0; t < 23; ++t) EXPECT_EQ(tsGraphHighestStyle(t), styles[t]) << t;
  EXPECT_EQ(tsGraphHighestStyle(30), -1);
  struct Legend {
    std::uint32_t pos;
    TsGraphLegendPlace want;
  } legends[] = {
      {0, {true, 2, false}},           {1, {true, 2, false}},
      {7, {true, 2, false}},           {2, {true, 1, true}},
      {3, {true, 0, false}},           {4, {true, 0, false}},
      {5, {true, 0, false}},           {6, {true, 3, true}},
      {8, {false, 2, false}},          {9, {false, 2, false}},
      {0xFFFFFFFF, {false, 2, false}},
  };
  for (const Legend& l : legends) {
    TsGraphLegendPlace got = tsGraphLegendPlace(l.pos);
    EXPECT_EQ(got.visible, l.want.visible) << l.pos;
    // A hidden legend has no meaningful place, so dock and direction are compared only for visible
    // ones.
    if (got.visible) {
      EXPECT_EQ(got.dock, l.want.dock) << l.pos;
      EXPECT_EQ(got.horizontal, l.want.horizontal) << l.pos;
    }
  }
  // The width is length / values, cut to at most 20: 300 / 30 is 10, 300 / 16 is 18, and 300 / 10
  // would be 30 but gives 20. A length of 0 or less, or no values, also gives 20. More values than
  // pixels give 0, which setBarWidth later raises to 1.
  struct Bar {
    std::int64_t length, values;
    std::int32_t want;
  } bars[] = {{0, 10, 20},   {300, 0, 20},  {-1, 5, 20},      {300, 10, 20}, {300, 30, 10},
              {300, 299, 1}, {300, 301, 0}, {300, 128000, 0}, {300, 15, 20}, {300, 16, 18}};
  for (const Bar& b : bars)
    EXPECT_EQ(tsGraphBarWidth(b.length, b.values), b.want) << b.length << "/" << b.values;
}

// ---- The widget ----
class TsGraphTest : public testing::Test {
 protected:
  // Display and font sets are set up before the shell that needs them. The shell is realized here,
  // so a graph managed under it gets its window at once. The log is emptied last, so each test
  // sees only its own messages.
  TsGraphTest() : screen(device) {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 640}, {TsN_height, 480}};
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
    shell->topRealize();
    capture.lines().clear();
  }
  // This body runs before the members are destroyed, so the window fakes still exist while the
  // widget tree goes down. The check covers a shell that is already gone.
  ~TsGraphTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  // The arguments are taken by value, so adding the size does not touch the caller's list. The 400
  // by 300 size is also what the chart is laid out in.
  TsGraphWidgetRec* graph(std::vector<TsArg> args = {}) {
    args.push_back({TsN_width, 400});
    args.push_back({TsN_height, 300});
    auto* g = static_cast<TsGraphWidgetRec*>(tsCreateObject(
        "chart", &tsGraphWidgetClassRec, shell, args.data(), static_cast<Cardinal>(args.size())));
    g->manageChild();
    return g;
  }
  void set(TsGraphWidgetRec* g, std::vector<TsArg> args) {
    g->setValues(args.data(), static_cast<Cardinal>(args.size()));
  }
  // Null for a graph whose window could not be made, so such a graph must not be inspected through
  // its chart.
  CkChart* chart(TsGraphWidgetRec* g) { return windows.chart(g->nativeWindow); }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& l : capture.lines()) out.push_back(l.text);
    return out;
  }

  TsLogCapture capture;
  FakeDevice device;
  FakeScreen screen;
  FakeWindows fakeWindows;
  GraphWindows windows;
  tswtest::ShellRec* shell = nullptr;
};

TEST_F(TsGraphTest, WindowIsAChartControlChild) {
  TsGraphWidgetRec* g = graph();
  ASSERT_TRUE(g->isRealized());
  auto* w = FakeWindows::win(g->nativeWindow);
  EXPECT_EQ(w->style, 0x46000000u);
  EXPECT_EQ(w->id, 1000);
  EXPECT_FALSE(g->takesTabFocus());
  // Defaults: one set of one point as bars, no legend, draw mode 2.
  EXPECT_EQ(g->graphType, 4u);
  EXPECT_EQ(g->drawMode, 2u);
  // Set for the default bar type and clear for a line type such as 15, which has no bars to size.
  EXPECT_TRUE(g->barWidthPending);
  EXPECT_FALSE(chart(g)->legend().visible);
  EXPECT_TRUE(texts().empty());
  // No window: reported, nothing built.
  windows.failCreate = true;
  // With failCreate set, managing the graph still returns a live widget, only without a window.
  TsGraphWidgetRec* none = graph();
  EXPECT_FALSE(none->isRealized());
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_NE(capture.lines().back().text.find("Create window failed"), std::string::npos);
  set(none, {{TsN_numSets, 9000}, {TsN_graphType, 30}});  // kept, unchecked, no crash
  // With a window, type 30 is reported and replaced by 4, as GraphTypesBuildTheirManagers shows.
  // Here it stays 30, so the checks do not run for a graph without a chart.
  EXPECT_EQ(none->graphType, 30u);
}

// Sets and points may each be at most 6000 and their product at most 128000, limits included. A
// refused number becomes 1 while the other one stays: 400 by 400 is 160000, so the sets drop to 1
// and the points remain 400.
TEST_F(TsGraphTest, LimitsReplaceTheValueAndSayWhy) {
  // The product must be formed in more than 32 bits: 6000 * 0x10000000 is 375 * 2^32, which would
  // wrap to exactly 0 and pass. When the sets alone are too high, only that is reported, without a
  // second message about the product.
  struct Case {
    std::uint32_t sets, points;
    std::vector<std::string> want;
    std::uint32_t setsAfter, pointsAfter;
  } cases[] = {
      {1, 6000, {}, 1, 6000},
      {6000, 1, {}, 6000, 1},
      {6001, 1, {"numSets too high"}, 1, 1},
      {1, 6001, {"numPoints too high"}, 1, 1},
      {400, 400, {"numSets * numPoints too high"}, 1, 400},
      {320, 400, {}, 320, 400},  // exactly 128000
      {1, 0, {"numPoints may not be 0"}, 1, 1},
      {0, 5, {}, 0, 5},
      // Over 32 bits: still caught; the sets are checked first, against
      // the points not yet checked.
      {6000, 0x10000000, {"numSets * numPoints too high", "numPoints too high"}, 1, 1},
      {0x10000, 0x10000, {"numSets too high", "numPoints too high"}, 1, 1},
      {0xFFFFFFFF, 0xFFFFFFFF, {"numSets too high", "numPoints too high"}, 1, 1},
  };
  for (const Case& c : cases) {
    capture.lines().clear();
    TsGraphWidgetRec* g = graph({{TsN_numSets, static_cast<TsArgVal>(c.sets)},
                                 {TsN_numPoints, static_cast<TsArgVal>(c.points)}});
    EXPECT_EQ(texts(), c.want) << c.sets << "x" << c.points;
    EXPECT_EQ(g->numSets, c.setsAfter) << c.sets << "x" << c.points;
    EXPECT_EQ(g->numPoints, c.pointsAfter) << c.sets << "x" << c.points;
    g->destroy();
  }
  // Through set-values: the same checks, with the method named.
  TsGraphWidgetRec* g = graph();
  capture.lines().clear();
  set(g, {{TsN_numPoints, 0}});
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].function.find("DoNumPoints()"), std::string::npos);
  EXPECT_EQ(g->numPoints, 1u);
}

// Each end of the range is the extreme value times 1.05, and 0 is always inside it: 10 to 100
// gives 0 to 105, and -20 to 40 gives -21 to 42. Data of nothing but zeros would give an empty
// range, so it gets 0 to 1. The arithmetic has to be in double, as INT32_MAX * 1.05 does not fit
// an int.
TEST_F(TsGraphTest, ValueAxisRangeFollowsTheData) {
  struct Case {
    std::vector<std::int32_t> data;
    double min, max;
  } cases[] = {
      {{10, 20, 100}, 0, 105}, {{-10, -20, -100}, -105, 0},
      {{0, 0, 0}, 0, 1},       {{-20, 40, 0}, -21, 42},
      {{7, 7, 7}, 0, 7.35},    {{INT32_MIN, INT32_MAX, 0}, INT32_MIN * 1.05, INT32_MAX * 1.05},
  };
  for (const Case& c : cases) {
    TsLongArray data{static_cast<std::uint32_t>(c.data.size()),
                     const_cast<std::int32_t*>(c.data.data())};
    TsGraphWidgetRec* g =
        graph({{TsN_numPoints, 3}, {TsN_graphType, 6}, {TsN_graphData, ptr(&data)}});
    EXPECT_DOUBLE_EQ(g->valueAxis->minimum, c.min) << c.data[0];
    EXPECT_DOUBLE_EQ(g->valueAxis->maximum, c.max) << c.data[0];
    // Three points have indexes 0 to 2, and a line graph's category axis is not discrete, so it
    // ends at 2 without an extra increment.
    EXPECT_DOUBLE_EQ(chart(g)->axis(CkAxis::kBottom)->maximum(), 2);
    g->destroy();
  }
}

TEST_F(TsGraphTest, DataBeyondOrShortOfTheAnnouncedCount) {
  std::int32_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TsLongArray tooMany{12, twelve};
  TsGraphWidgetRec* g = graph(
      {{TsN_numSets, 2}, {TsN_numPoints, 5}, {TsN_graphType, 6}, {TsN_graphData, ptr(&tooMany)}});
  // Two sets of five points announce 10 values. With 12 the whole array is refused, not cut to 10,
  // so no series is built.
  EXPECT_EQ(texts(), std::vector<std::string>{"GraphData out of range"});
  EXPECT_TRUE(chart(g)->series().empty());
  // Fewer values than announced: only those present exist.
  capture.lines().clear();
  TsLongArray few{7, twelve};
  set(g, {{TsN_graphData, ptr(&few)}});
  EXPECT_TRUE(texts().empty());
  ASSERT_EQ(chart(g)->series().size(), 2u);
  EXPECT_EQ(chart(g)->series()[0]->pointCount(), 5u);
  // Values are handed out set by set: the first five fill set 0 and the other two go to set 1,
  // whose point 1 is value index 5 + 1 = 6, the number 7.
  EXPECT_EQ(chart(g)->series()[1]->pointCount(), 2u);
  EXPECT_EQ(chart(g)->series()[1]->yValue(1), 7);
  // The widget keeps its own copy.
  twelve[0] = 99;
  EXPECT_EQ(g->graphData.values[0], 1);
  // An empty array builds empty series.
  TsLongArray none{0, nullptr};
  set(g, {{TsN_graphData, ptr(&none)}});
  EXPECT_TRUE(chart(g)->series().empty());
}

TEST_F(TsGraphTest, GraphTypesBuildTheirManagers) {
  std::int32_t values[] = {1, 2, 3, 4};
  TsLongArray data{4, values};
  struct Case {
    std::uint32_t type, typeAfter;
    CkSerie::Kind kind;
    std::vector<std::string> want;
  } cases[] = {
      {4, 4, CkSerie::Kind::kBar, {}},
      {6, 6, CkSerie::Kind::kLine, {}},
      {8, 8, CkSerie::Kind::kSurface, {}},
      {9, 9, CkSerie::Kind::kPoints, {}},
      {2,
       2,
       CkSerie::Kind::kBar,
       {"This graph type is not supported anymore in this version of Qv. Showing a Bar Graph as "
        "fallback."}},
      {30, 4, CkSerie::Kind::kBar, {"Invalid GraphType"}},
  };
  for (const Case& c : cases) {
    capture.lines().clear();
    TsGraphWidgetRec* g = graph({{TsN_numSets, 2},
                                 {TsN_numPoints, 2},
                                 {TsN_graphType, static_cast<TsArgVal>(c.type)},
                                 {TsN_graphData, ptr(&data)}});
    EXPECT_EQ(texts(), c.want) << c.type;
    // An unsupported type keeps its number and is merely drawn as bars, while an unknown one is
    // itself replaced by 4.
    EXPECT_EQ(g->graphType, c.typeAfter);
    ASSERT_EQ(chart(g)->series().size(), 2u) << c.type;
    EXPECT_EQ(chart(g)->series()[0]->kind(), c.kind) << c.type;
    g->destroy();
  }
  // Type 0: no series; a logarithmic type changes the axes.
  TsGraphWidgetRec* g = graph(
      {{TsN_numSets, 2}, {TsN_numPoints, 2}, {TsN_graphType, 0}, {TsN_graphData, ptr(&data)}});
  EXPECT_TRUE(chart(g)->series().empty());
  set(g, {{TsN_graphType, 15}});
  EXPECT_EQ(chart(g)->axis(CkAxis::kLeft)->kind(), CkAxis::Kind::kLogarithmic);
  EXPECT_EQ(chart(g)->axis(CkAxis::kBottom)->kind(), CkAxis::Kind::kLogarithmic);
  EXPECT_FALSE(g->barWidthPending);
  // The fallback from there puts labelled standard axes back, discrete.
  set(g, {{TsN_graphType, 10}});
  EXPECT_NE(dynamic_cast<CLabeledStandardAxis*>(chart(g)->axis(CkAxis::kLeft)), nullptr);
  EXPECT_TRUE(chart(g)->axis(CkAxis::kBottom)->discrete());
  // Styles over the highest are reported and become 0.
  capture.lines().clear();
  set(g, {{TsN_graphType, 4}, {TsN_graphStyle, 12}});
  EXPECT_EQ(texts(), std::vector<std::string>{"GraphStyle not valid for this GraphType"});
  EXPECT_EQ(g->graphStyle, 0u);
  set(g, {{TsN_graphStyle, 11}});
  // Style 11 is over the limit of 7 for the earlier type 10 but just within that of type 4, so the
  // limit follows the current type.
  EXPECT_EQ(g->graphStyle, 11u);
}

TEST_F(TsGraphTest, LabelsTakeEffectOnTheSecondApplication) {
  std::int32_t values[] = {10, 20, 30};
  TsLongArray data{3, values};
  // The list length alone ends "Mar", and the newline after "Feb" must not reach the tick label.
  TextList months({"Jan", "Feb\n", "Mar"}, false);  // no final NUL, a trailing newline
  TextList levels({"low", "", "high"});
  TsGraphWidgetRec* g = graph({{TsN_numPoints, 3},
                               {TsN_graphType, 6},
                               {TsN_graphData, ptr(&data)},
                               {TsN_labelText, ptr(&months.data)},
                               {TsN_yLabelText, ptr(&levels.data)}});
  CkAxis* bottom = chart(g)->axis(CkAxis::kBottom);
  EXPECT_EQ(bottom->tickLabel(0), u"Jan");
  EXPECT_EQ(bottom->tickLabel(1), u"Feb");
  EXPECT_EQ(bottom->tickLabel(2), u"Mar");
  EXPECT_EQ(bottom->tickLabel(3), u"");
  CkAxis* left = chart(g)->axis(CkAxis::kLeft);
  // The top of the range is 30 * 1.05 = 31.5 and three labels leave two gaps, so ticks are 15.75
  // apart. The empty middle text still takes its place, which puts "high" at index 2, on tick
  // 31.5.
  EXPECT_DOUBLE_EQ(left->tickIncrement(), 31.5 / 2);
  EXPECT_EQ(left->tickLabel(0), u"low");
  EXPECT_EQ(left->tickLabel(31.5), u"high");
  // One application alone (on a fresh axis) keeps none of the texts.
  CkChart fresh;
  TsGraphAxis axis(&fresh, 0);
  axis.setTickIncrement(1.0);
  // The text is set before the count, as in one application. In the first pass the count is still
  // 0, so the text is dropped; in the second the count of 1 is already there and it is kept.
  // Building a graph must therefore apply its labels twice.
  for (int pass = 0; pass < 2; ++pass) {
    axis.setTickLabel(0, u"A");
    axis.setLabelCount(1, false);
    EXPECT_EQ(fresh.axis(CkAxis::kBottom)->tickLabel(0), pass == 0 ? u"" : u"A");
  }
  // The list is read within its length: a last text without NUL ends there.
  char raw[] = {'A', 0, 'B', 'C'};
  // A length of 3 covers 'A', NUL and 'B'. A reader that looked for a NUL would run on into 'C'
  // and past the end of the array.
  TsCountedData cut{3, raw};
  set(g, {{TsN_labelText, ptr(&cut)}});
  EXPECT_EQ(g->labelText.count, 3u);
  EXPECT_EQ(chart(g)->axis(CkAxis::kBottom)->tickLabel(1), u"B");
}

TEST_F(TsGraphTest, LegendNamesTheSetsWhereItIsPlaced) {
  std::int32_t values[] = {1, 2, 3, 4};
  TsLongArray data{4, values};
  TextList names({"North", "South"});
  TsGraphWidgetRec* g = graph({{TsN_numSets, 2},
                               {TsN_numPoints, 2},
                               {TsN_graphData, ptr(&data)},
                               {TsN_legendText, ptr(&names.data)},
                               {TsN_legendPos, 6}});
  CkChart* c = chart(g);
  // Stops here if a series is missing, since the lines below index both of them.
  ASSERT_EQ(c->series().size(), 2u);
  EXPECT_EQ(c->series()[0]->name(), u"North");
  EXPECT_EQ(c->series()[1]->name(), u"South");
  EXPECT_TRUE(c->legend().visible);
  EXPECT_EQ(c->legend().dock, CkLegend::Dock::kBottom);
  EXPECT_TRUE(c->legend().horizontal);
  set(g, {{TsN_legendPos, 3}});
  EXPECT_EQ(c->legend().dock, CkLegend::Dock::kLeft);
  EXPECT_FALSE(c->legend().horizontal);
  set(g, {{TsN_legendPos, 8}});
  EXPECT_FALSE(c->legend().visible);
  // More names than sets: the extra ones name nothing.
  TextList more({"a", "b", "c"});
  set(g, {{TsN_legendText, ptr(&more.data)}});
  EXPECT_EQ(c->series()[1]->name(), u"b");
}

TEST_F(TsGraphTest, ClampsComparePresentationValues) {
  // Values out of range do not all go to the nearest limit. gridLineStyle 6 becomes 5, but
  // labelEvery 1001 becomes 1, lineStats 32 becomes 0, backgroundColor 17 becomes 7, legendSize 0
  // becomes 100, rotation 181 becomes 0 and perspective 101 becomes 50. A shared clamp helper
  // would break these.
  struct Case {
    const char* name;
    std::int64_t value, want;
  } cases[] = {
      {TsN_gridLineStyle, 6, 5},
      {TsN_leftTitleStyle, 3, 2},
      {TsN_rightTitleStyle, 9, 2},
      {TsN_labelEvery, 0, 1},
      {TsN_labelEvery, 1001, 1},
      {TsN_labelEvery, 1000, 1000},
      {TsN_tickFreq, 0, 1},
      {TsN_tickStyle, 4, 3},
      {TsN_legendStyle, 2, 1},
      {TsN_legendSize, 0, 100},
      {TsN_legendSize, 101, 100},
      {TsN_legendSize, 50, 50},
      {TsN_lineStats, 32, 0},
      {TsN_lineStats, 31, 31},
      {TsN_backgroundStyle, 4, 3},
      {TsN_backgroundColor, 17, 7},
      {TsN_backgroundUse, 7, 6},
      {TsN_foregroundColor, 17, 16},
      {TsN_foregroundUse, 14, 13},
      {TsN_true3D, 3, 2},
      {TsN_gridStyle, 4, 3},
      {TsN_labels, 4, 3},
      {TsN_rotation, -181, 0},
      {TsN_rotation, -180, -180},
      {TsN_rotation, 181, 0},
      {TsN_elevation, -61, 0},
      {TsN_elevation, 90, 90},
      {TsN_elevation, 91, 0},
      {TsN_perspective, 101, 50},
      {TsN_perspective, -5, -5},
      // Unsigned: a negative count is a huge one.
      {TsN_tickStyle, -1, 3},
      {TsN_legendSize, -1, 100},
  };
  // One widget serves all the cases, so each value is set on top of what the case before it left.
  TsGraphWidgetRec* g = graph();
  for (const Case& c : cases) {
    set(g, {{c.name, static_cast<TsArgVal>(c.value)}});
    // getValues writes through the address given in the argument, so the variable has to be 32
    // bits wide like the field.
    std::uint32_t got = 0;
    TsArg read{c.name, ptr(&got)};
    g->getValues(&read, 1);
    // Both sides are compared as signed 32-bit numbers, so that -180, read into an unsigned
    // variable, still matches.
    EXPECT_EQ(static_cast<std::int32_t>(got), static_cast<std::int32_t>(c.want))
        << c.name << " " << c.value;
  }
  // labels over 1 becomes 1 when labelStyle changes.
  set(g, {{TsN_labels, 3}});
  set(g, {{TsN_labelStyle, 1}});
  // labels 3 is valid by itself and was accepted above; it is setting labelStyle to 1 that brings
  // it down.
  EXPECT_EQ(g->labels, 1u);
  // ... and at creation when labelStyle is not 0.
  TsGraphWidgetRec* h = graph({{TsN_labels, 2}, {TsN_labelStyle, 1}, {TsN_gridStyle, 7}});
  EXPECT_EQ(h->labels, 1u);
  // gridStyle 7 is first limited to 3, and that value then turns on the grid of both axes.
  EXPECT_EQ(h->gridStyle, 3u);
  EXPECT_TRUE(chart(h)->axis(CkAxis::kLeft)->gridVisible());
  EXPECT_TRUE(chart(h)->axis(CkAxis::kBottom)->gridVisible());
}

// Mode 4 is a command, not a state: it makes one copy and the field reads 2 again. So the second 4
// in the list copies once more. Every other mode also reads 2 but copies nothing.
TEST_F(TsGraphTest, DrawModeCopiesThenReadsTwo) {
  TsGraphWidgetRec* g = graph();
  struct Case {
    std::uint32_t mode;
    int copies;
  } cases[] = {{4, 1}, {2, 0}, {3, 0}, {9, 0}, {0xFFFFFFFF, 0}, {4, 1}};
  for (const Case& c : cases) {
    windows.copies = 0;
    set(g, {{TsN_drawMode, static_cast<TsArgVal>(c.mode)}});
    EXPECT_EQ(windows.copies, c.copies) << c.mode;
    EXPECT_EQ(g->drawMode, 2u) << c.mode;
  }
  set(g, {{TsN_thisSet, 5}, {TsN_thisPoint, 6}});
  // Both fields read 0 whatever is set.
  EXPECT_EQ(g->thisSet, 0u);
  EXPECT_EQ(g->thisPoint, 0u);
}

TEST_F(TsGraphTest, BarWidthFollowsTheCategoryAxis) {
  std::int32_t values[] = {1, 2, 3, 4, 5, 6};
  TsLongArray data{6, values};
  TsGraphWidgetRec* g = graph({{TsN_numSets, 2}, {TsN_numPoints, 3}, {TsN_graphData, ptr(&data)}});
  auto* bars = dynamic_cast<CGraphBarSerieManager*>(g->serieManager);
  ASSERT_NE(bars, nullptr);
  // The length is positive only after a layout, which the onRefresh callback set in
  // GraphWindows::create does. It depends on the axis margins, so the expected width is worked out
  // from it, not written as a number.
  int length = g->categoryAxis->axisLength();
  ASSERT_GT(length, 0);
  // Two sets of three points share the axis, hence length / 6, cut to 20. This is the manager's
  // own barWidth, not the series' barWidth(), from which the gaps are taken off.
  EXPECT_EQ(bars->barWidth, std::min(20, length / 6));
}

TEST_F(TsGraphTest, ClicksReachTheCallbackOneBased) {
  std::int32_t values[] = {5, 8, 3, 9};
  TsLongArray data{4, values};
  TsGraphWidgetRec* g = graph({{TsN_numSets, 2}, {TsN_numPoints, 2}, {TsN_graphData, ptr(&data)}});
  TsCallbackRecorder recorder;
  recorder.attach(g, TsN_callback, [](TsPointer d) {
    ++callbackCalls;
    // Kind and button are copied out while the callback runs, so the checks below do not go
    // through the event pointer after it has returned.
    lastCall = *static_cast<TsGraphCallData*>(d);
    lastKind = lastCall.event->kind;
    lastButton = lastCall.event->button();
    return std::string();
  });
  CkChart* c = chart(g);
  CkRecordingCanvas canvas;
  // Drawing lays the chart out at the widget's size, so that barRect and the hit test of
  // mouseEvent work from the same geometry.
  c->draw(canvas, {0, 0, 400, 300});
  auto* second = static_cast<CkBarSerie*>(c->series()[1].get());
  // Series index 1, point index 1 is the last value, 9, so the bar has a height to hit. The
  // callback must report this bar as set 2, point 2.
  CkRect r = second->barRect(1, c->horizontalAxis(), c->verticalAxis(), *c);
  callbackCalls = 0;
  // Event code 4 is the right button's release. The click lands in the middle of the bar, two
  // pixels above its lower edge, so it is inside the bar and not on its border.
  ASSERT_TRUE(c->mouseEvent(4, (r.left + r.right) / 2, r.bottom - 2));
  ASSERT_EQ(callbackCalls, 1);
  EXPECT_EQ(lastKind, static_cast<std::uint32_t>(kTsButtonReleased));
  EXPECT_EQ(lastButton, 3u);
  EXPECT_EQ(lastCall.serie, 2);
  EXPECT_EQ(lastCall.point, 2);
  EXPECT_EQ(lastCall.x, (r.left + r.right) / 2);
  // Other kinds of button event are ignored.
  tsGraphButtonEvent(g, 7, 1, 1, 0, 0, 0, 1);
  // The count is still 1 after an event of kind 7 for an existing set and point, so it is the kind
  // that was refused.
  EXPECT_EQ(callbackCalls, 1);
}
