// The chart kit's model: tick spacing and texts per axis kind, the layout
// of a chart into a rectangle, what each series draws, and which series
// and point a mouse event lands on (both builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chartkit.h"
#include "chartkit_record.h"

namespace {
// Checks the chart model without a window: axes are asked for ticks, labels and pixels, charts are
// laid out or drawn into a recording canvas, and the recorded calls are compared with what the
// series should produce. Mouse tests place clicks by asking the axes for the pixel of a value, so
// a layout has to come first. This listener stores the events it hears in order, which lets a test
// check both who answered and that nobody else did.
struct Heard : CkSeriesMouseListener {
  struct Event {
    int code, x, y;
    CkSerie* serie;
    int point;
  };
  std::vector<Event> events;
  void onMouseEvent(int code, int x, int y, CkSerie* serie, int point) override {
    events.push_back({code, x, y, serie, point});
  }
};
// The area shared by the layout and drawing tests; expected positions are taken from the chart
// after layout, so they don't depend on this size.
const CkRect kArea{0, 0, 400, 300};
}  // namespace

// Covers automatic and fixed spacing, then the cap on the number of ticks. The expected lists are
// compared exactly, so the ticks must come out as whole doubles without rounding residue.
TEST(CkAxis, TicksFollowTheSpacingAndStayBounded) {
  CkChart chart;
  struct Case {
    double min, max, increment;  // 0: automatic
    std::vector<double> want;
  } cases[] = {
      {0, 100, 0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {0, 100, 25, {0, 25, 50, 75, 100}},
      {-3, 3, 0, {-3, -2, -1, 0, 1, 2, 3}},
      {0, 2, 1, {0, 1, 2}},
      {5, 5, 0, {5}},
  };
  for (const Case& c : cases) {
    CkAxis* a = chart.createStandardAxis(CkAxis::kLeft);
    a->setMinMax(c.min, c.max);
    // An increment of 0 in the table leaves the new axis on its automatic spacing. The range 5 to
    // 5 must still give one tick, at 5.
    if (c.increment > 0) a->setTickIncrement(c.increment);
    EXPECT_EQ(a->ticks(), c.want) << c.min << ".." << c.max << " by " << c.increment;
  }
  // A spacing far too fine for the range falls back to the automatic one.
  CkAxis* a = chart.createStandardAxis(CkAxis::kLeft);
  a->setMinMax(0, 1e9);
  // 1e9 divided by 1e-6 would be 1e15 ticks; the cap is 1000 steps, hence at most 1001 ticks.
  a->setTickIncrement(1e-6);
  EXPECT_LE(a->ticks().size(), 1001u);
  a->setTickIncrement(0);
  EXPECT_LE(a->ticks().size(), 1001u);
  // The full 32-bit range in steps of 1 would be about 4.29 billion ticks, so a plausible
  // increment has to be capped too.
  a->setMinMax(-2147483648.0, 2147483647.0);
  a->setTickIncrement(1);
  EXPECT_LE(a->ticks().size(), 1001u);
}

TEST(CkAxis, KindsNameTheirTicks) {
  CkChart chart;
  CkAxis* log = chart.createLogarithmicAxis(CkAxis::kLeft);
  log->setMinMax(1, 1000);
  EXPECT_EQ(log->ticks(), (std::vector<double>{1, 10, 100, 1000}));
  EXPECT_EQ(log->tickLabel(100), u"100");
  // The axis runs from pixel 300 at its low end to 0 at its high end. The range 1 to 1000 is three
  // decades of 100 pixels each, so 10 lies one decade up, at 300 - 100 = 200.
  log->setPixels(300, 0);
  EXPECT_DOUBLE_EQ(log->pixelOf(10), 200);
  EXPECT_DOUBLE_EQ(log->pixelOf(0), 300);  // not a log value: at the bottom
  CkAxis* dates = chart.createDateTimeAxis(CkAxis::kBottom);
  EXPECT_EQ(dates->tickLabel(0), u"1970-01-01");
  // Date values are days from 1970-01-01: 20454 days lead to 2026-01-01, and 360 more to December
  // 27. Negative values count back from the epoch.
  EXPECT_EQ(dates->tickLabel(20814), u"2026-12-27");
  EXPECT_EQ(dates->tickLabel(-1), u"1969-12-31");
  CkAxis* plain = chart.createStandardAxis(CkAxis::kRight);
  EXPECT_EQ(plain->tickLabel(2.5), u"2.5");
  // Labels carry six significant digits, so a large value turns to exponent form.
  EXPECT_EQ(plain->tickLabel(-2147483648.0), u"-2.14748e+09");
  // Positions outside the four sides give null, both when read and when created.
  EXPECT_EQ(chart.axis(4), nullptr);
  EXPECT_EQ(chart.createStandardAxis(-1), nullptr);
}

TEST(CkAxis, DiscreteAxisCentresValuesInTheirInterval) {
  CkChart chart;
  CkAxis* a = chart.createStandardAxis(CkAxis::kBottom);
  // 400 pixels over 4 units make 100 per value. Discrete mode shifts each value by half an
  // interval: 0 goes from 0 to 50, and 3 from 300 to 350.
  a->setMinMax(0, 4);
  a->setTickIncrement(1);
  a->setPixels(0, 400);
  EXPECT_DOUBLE_EQ(a->pixelOf(0), 0);
  a->setDiscrete(true);
  EXPECT_DOUBLE_EQ(a->pixelOf(0), 50);
  EXPECT_DOUBLE_EQ(a->pixelOf(3), 350);
}

TEST(CkChart, LayoutMakesRoomForTitlesLegendAndAxes) {
  CkChart chart;
  CkRecordingCanvas canvas;
  chart.horizontalAxis().setMinMax(0, 4);
  chart.verticalAxis().setMinMax(0, 10);
  chart.layout(canvas, kArea);
  // The plot area without titles or legend, the baseline for the cases below.
  CkRect bare = chart.plotArea();
  EXPECT_EQ(chart.horizontalAxis().lengthInPixels(), bare.width());
  EXPECT_EQ(chart.verticalAxis().startPixel(), bare.bottom);
  chart.addTitle(u"Sales");
  chart.addTitle(u"2026");
  chart.createBarSerie()->setName(u"North");
  chart.legend().visible = true;
  struct Case {
    CkLegend::Dock dock;
    bool horizontal;
    int CkRect::*shrunk;
  } cases[] = {{CkLegend::Dock::kLeft, false, &CkRect::left},
               {CkLegend::Dock::kRight, false, &CkRect::right},
               {CkLegend::Dock::kTop, true, &CkRect::top},
               {CkLegend::Dock::kBottom, true, &CkRect::bottom}};
  // Each case names through a member pointer the edge of the plot that the docked legend must
  // move. The titles stay on throughout, so the top is below the bare one in every case.
  for (const Case& c : cases) {
    chart.legend().dock = c.dock;
    chart.legend().horizontal = c.horizontal;
    chart.layout(canvas, kArea);
    EXPECT_NE(chart.plotArea().*c.shrunk, bare.*c.shrunk) << static_cast<int>(c.dock);
    EXPECT_GT(chart.plotArea().top, bare.top);  // the two title lines
  }
  // A rectangle too small for everything leaves an empty plot, never a
  // negative one.
  chart.layout(canvas, {0, 0, 10, 10});
  EXPECT_GE(chart.plotArea().width(), 0);
  EXPECT_GE(chart.plotArea().height(), 0);
}

// One series of each kind is drawn in a single pass and then found again in the recording by
// operation and colour.
TEST(CkChart, SeriesDrawTheirKind) {
  CkChart chart;
  chart.horizontalAxis().setMinMax(0, 2);
  chart.verticalAxis().setMinMax(0, 10);
  CkBarSerie* bar = chart.createBarSerie();
  bar->addPoint(0, 5);
  bar->setBarWidth(14);
  CkLineSerie* line = chart.createLineSerie();
  line->addPoint(0, 1);
  line->addPoint(1, 2);
  CkSurfaceSerie* area = chart.createSurfaceSerie();
  area->setFillStyle(1);
  area->addPoint(0, 3);
  area->addPoint(2, 3);
  CkPointsSerie* dots = chart.createPointsSerie();
  dots->setPointType(2);
  dots->addPoint(1, 1);
  CkRecordingCanvas canvas;
  chart.draw(canvas, kArea);
  // Returns the first matching call or null. The pointer refers into canvas.calls, so it holds
  // only as long as nothing more is drawn.
  auto find = [&](const std::string& op, CkColor color) -> const CkRecordingCanvas::Call* {
    for (const auto& c : canvas.calls)
      if (c.op == op && c.color == color) return &c;
    return nullptr;
  };
  const auto* b = find("fillRect", bar->color());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->points[1].x - b->points[0].x, 14);
  const auto* l = find("polyline", line->color());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->points.size(), 2u);
  // For a polyline the recorder puts the line width in extra.
  EXPECT_EQ(l->extra, 2);
  const auto* s = find("polygon", area->color());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->extra, 1);  // hatched
  // The two data points plus two corners on the base line; points[2] is the first of those
  // corners.
  EXPECT_EQ(s->points.size(), 4u);
  EXPECT_EQ(s->points[2].y, chart.verticalAxis().startPixel());  // down to the base
  const auto* d = find("shape", dots->color());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->extra, static_cast<int>(CkCanvas::Shape::kTriangle));
  // The marker's recorded rectangle is 10 pixels wide.
  EXPECT_EQ(d->points[1].x - d->points[0].x, 10);
  // Each series its own colour.
  EXPECT_NE(bar->color(), line->color());
  EXPECT_NE(area->color(), dots->color());
}

// Two bars with the same group and the same x must not overlap: each keeps its width of 10, and
// the gap of 3 on each side gives 3 + 3 = 6 pixels between them.
TEST(CkChart, BarsOfOneGroupStandSideBySide) {
  CkChart chart;
  chart.horizontalAxis().setMinMax(0, 1);
  chart.verticalAxis().setMinMax(0, 10);
  CkBarSerie* a = chart.createBarSerie();
  CkBarSerie* b = chart.createBarSerie();
  for (CkBarSerie* s : {a, b}) {
    s->setGroupId(1);
    s->setBarWidth(10);
    s->setGap(3);
    s->addPoint(0, 4);
  }
  CkRecordingCanvas canvas;
  chart.layout(canvas, kArea);
  CkRect ra = a->barRect(0, chart.horizontalAxis(), chart.verticalAxis(), chart);
  CkRect rb = b->barRect(0, chart.horizontalAxis(), chart.verticalAxis(), chart);
  EXPECT_EQ(ra.width(), 10);
  EXPECT_EQ(rb.left - ra.right, 6);  // both gaps
  EXPECT_EQ(ra.bottom, chart.verticalAxis().startPixel());
  EXPECT_LT(ra.top, ra.bottom);
}

TEST(CkChart, MouseEventsReachTheSeriesHit) {
  CkChart chart;
  chart.horizontalAxis().setMinMax(0, 4);
  chart.verticalAxis().setMinMax(0, 10);
  Heard heard;
  CkLineSerie* line = chart.createLineSerie();
  for (int x = 0; x <= 4; ++x) line->addPoint(x, 5);
  line->setMouseListener(&heard);
  CkRecordingCanvas canvas;
  chart.layout(canvas, kArea);
  auto at = [&](double x, double y) {
    return CkPixel{static_cast<int>(chart.horizontalAxis().pixelOf(x)),
                   static_cast<int>(chart.verticalAxis().pixelOf(y))};
  };
  // One click on a data point, one halfway between two points but still on the line, and one well
  // above it.
  CkPixel p = at(2, 5), between = at(2.5, 5), off = at(2, 9);
  // Notifications off: nobody hears.
  EXPECT_FALSE(chart.mouseEvent(1, p.x, p.y));
  line->enableClickNotifications(true);
  EXPECT_TRUE(chart.mouseEvent(4, p.x, p.y));
  EXPECT_TRUE(chart.mouseEvent(1, between.x, between.y));
  EXPECT_FALSE(chart.mouseEvent(1, off.x, off.y));
  EXPECT_FALSE(chart.mouseEvent(1, -50, -50));
  // Only the two clicks that returned true were heard; the click before notifications were enabled
  // and the two misses left no event.
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[0].code, 4);
  EXPECT_EQ(heard.events[0].point, 2);
  EXPECT_EQ(heard.events[0].serie, line);
  EXPECT_EQ(heard.events[1].point, -1);  // on the line, off its points
  // The topmost series wins: points drawn over the line.
  CkPointsSerie* dots = chart.createPointsSerie();
  dots->addPoint(2, 5);
  dots->setMouseListener(&heard);
  dots->enableClickNotifications(true);
  // Three pixels off the point is still a hit on the marker, and the series created later is asked
  // before the line beneath it.
  chart.mouseEvent(1, p.x + 3, p.y + 3);
  EXPECT_EQ(heard.events.back().serie, dots);
  EXPECT_EQ(heard.events.back().point, 0);
  // Stacked areas: the lower one is drawn over the upper one's foot and
  // answers there; above it the upper one does.
  chart.removeAllSeries();
  CkSurfaceSerie* low = chart.createSurfaceSerie();
  CkSurfaceSerie* high = chart.createSurfaceSerie();
  for (int x = 0; x <= 4; ++x) {
    low->addPoint(x, 3);
    high->addPoint(x, 8);
  }
  // The casts give both list elements one type, without which the loop's list could not be
  // deduced.
  for (CkSerie* s : {static_cast<CkSerie*>(low), static_cast<CkSerie*>(high)}) {
    s->setMouseListener(&heard);
    s->enableClickNotifications(true);
  }
  // Both clicks are at x = 1.5, away from the data points: y = 1 lies inside both areas, y = 6
  // only between the lower top at 3 and the upper at 8.
  CkPixel foot = at(1.5, 1), top = at(1.5, 6);
  chart.mouseEvent(1, foot.x, foot.y);
  EXPECT_EQ(heard.events.back().serie, low);
  EXPECT_EQ(heard.events.back().point, -1);
  chart.mouseEvent(1, top.x, top.y);
  EXPECT_EQ(heard.events.back().serie, high);
  CkRecordingCanvas drawn;
  chart.draw(drawn, kArea);
  std::vector<CkColor> polygons;
  for (const auto& c : drawn.calls)
    if (c.op == "polygon") polygons.push_back(c.color);
  // The upper area is painted first although it was created second, so the lower one stays
  // visible.
  EXPECT_EQ(polygons, (std::vector<CkColor>{high->color(), low->color()}));
  // Removing the series leaves nothing to hit.
  chart.removeAllSeries();
  EXPECT_FALSE(chart.mouseEvent(1, p.x, p.y));
}

TEST(CkChart, DrawsTitlesLegendAndLabels) {
  CkChart chart;
  chart.addTitle(u"Sales");
  chart.horizontalAxis().setMinMax(0, 2);
  chart.horizontalAxis().setTickIncrement(1);
  chart.horizontalAxis().setTitle(u"Month");
  chart.verticalAxis().setMinMax(0, 10);
  chart.createLineSerie()->setName(u"North");
  chart.legend().visible = true;
  int refreshed = 0;
  chart.onRefresh = [&] { ++refreshed; };
  // Refreshing calls the hook once; drawing here is a separate step that the test asks for itself.
  chart.refresh();
  EXPECT_EQ(refreshed, 1);
  CkRecordingCanvas canvas;
  chart.draw(canvas, kArea);
  auto texts = canvas.texts();
  for (std::u16string want : {u"Sales", u"North", u"Month", u"0", u"1", u"2", u"10"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end())
        << std::string(want.begin(), want.end());
  chart.legend().visible = false;
  // The canvas only appends, so the first pass has to be cleared or its legend text would still be
  // found.
  canvas.calls.clear();
  chart.draw(canvas, kArea);
  texts = canvas.texts();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"North"), texts.end());
}
