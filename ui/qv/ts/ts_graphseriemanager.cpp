// The series managers, the series mouse listener and the axes of the graph
// widget.
#include "ts_graphseriemanager.h"

#include <algorithm>
#include <cmath>

#include "ts_error.h"
#include "ts_graph.h"

namespace {
// Creates and fills the series of a chart and keeps one axis position in step with the kit.
// addSerie gets a series from the subclass's createSerie, attaches a listener and raises count,
// and addPoint then reaches that series by its index and widens the extremes. The chart owns the
// series, while the manager owns their listeners. TsGraphAxis remembers its settings beside the
// kit axis. setAxisKind replaces that kit axis and carries over the tick increment and grid only,
// so the kind comes before title, range and labels.
constexpr const char kClass[] = "TsGraphWidgetRec";
constexpr const char kSource[] = "graphseriemanager";
}  // namespace

// ---- The listener ----
void CGraphSerieMouseListener::onMouseEvent(int code, int x, int y, CkSerie* serie, int point) {
  std::uint32_t button = code == 1 ? 1 : code == 4 ? 3 : 0;
  if (!button) return;
  int serieNo = -1, pointNo = -1;
  if (point >= 0 && serie && static_cast<std::size_t>(point) < serie->pointCount()) {
    serieNo = index_ + 1;
    // The event carries the point's x value, not its index: x 4 is sent as 5. The clamp keeps the
    // cast and the + 1 inside int.
    double px = serie->points()[static_cast<std::size_t>(point)].x;
    pointNo = static_cast<int>(std::clamp(px, -1.0e9, 1.0e9)) + 1;
  }
  TsGraphWindows::instance().sendButtonEvent(window_, 2, serieNo, pointNo, x, y, 0, button);
}

// ---- The managers ----
CGraphSerieManager::CGraphSerieManager(CkChart* c, void* window, int cap)
    : chart(c), capacity(cap > 0 ? cap : 0), window_(window) {
  // Both vectors get their full size here, so addSerie stores by index. A capacity of 0 or less
  // refuses every series.
  series_.assign(static_cast<std::size_t>(capacity), nullptr);
  listeners_.resize(static_cast<std::size_t>(capacity));
}

CGraphSerieManager::~CGraphSerieManager() = default;

void CGraphSerieManager::addSerie() {
  if (count >= capacity) {
    tsReport(0, kClass, "DoGraphData()", kSource, __LINE__, "Too much serie for size.");
    return;
  }
  CkSerie* s = createSerie();
  if (!s) return;
  // The listener gets count before it rises, so the first series has index 0 and is reported as
  // serie 1.
  auto listener = std::make_unique<CGraphSerieMouseListener>(window_, count);
  s->setMouseListener(listener.get());
  s->enableClickNotifications(true);
  series_[static_cast<std::size_t>(count)] = s;
  listeners_[static_cast<std::size_t>(count)] = std::move(listener);
  ++count;
}

void CGraphSerieManager::setSerieName(int index, const std::u16string& text) {
  CkSerie* s = getSerie(index);
  if (!s) return;
  s->setName(text);
  chart->refresh();
}

CkSerie* CGraphSerieManager::getSerie(int index) {
  return index >= 0 && index < count ? series_[static_cast<std::size_t>(index)] : nullptr;
}

// The extremes start at 0, so 0 stays inside them: values 5 and 9 give yMin 0 and yMax 9.
void CGraphSerieManager::noteExtremes(std::int32_t x, double y) {
  xMax = std::max(xMax, x);
  xMin = std::min(xMin, x);
  yMax = std::max(yMax, y);
  yMin = std::min(yMin, y);
}

void CGraphSerieManager::addPoint(int index, std::int32_t x, double y) {
  CkSerie* s = getSerie(index);
  if (!s) return;  // a refused series gets no points
  // Noted after the null test, so points for a refused series do not stretch the extremes.
  noteExtremes(x, y);
  s->addPoint(x, y);
}

CkSerie* CGraphBarSerieManager::createSerie() {
  CkBarSerie* s = chart->createBarSerie();
  s->setGroupId(1);
  return s;
}

void CGraphBarSerieManager::setBarWidth(std::int32_t width) {
  if (width == barWidth) return;
  barWidth = width;
  for (int i = 0; i < count; ++i) {
    auto* s = static_cast<CkBarSerie*>(series_[static_cast<std::size_t>(i)]);
    // The gap is taken off both sides: width 20 with gap 3 gives 14. The subtraction runs in 64
    // bits so that it cannot overflow.
    std::int64_t w = static_cast<std::int64_t>(width) - 2 * static_cast<std::int64_t>(s->gap());
    s->setBarWidth(static_cast<int>(std::clamp<std::int64_t>(w, 1, 1 << 20)));
  }
  chart->refresh();
}

CkSerie* CGraphLineSerieManager::createSerie() { return chart->createLineSerie(); }

CkSerie* CGraphSurfaceSerieManager::createSerie() {
  CkSurfaceSerie* s = chart->createSurfaceSerie();
  s->setFillStyle(1);
  return s;
}

void CGraphSurfaceSerieManager::addPoint(int index, std::int32_t x, double y) {
  CkSerie* s = getSerie(index);
  if (!s) return;
  // Heights add up from series to series: 3 in series 0 and 4 in series 1 at the same x store 7
  // for series 1. The lower series must be filled first, with its points in x order from 0,
  // because x serves as the point index there.
  double stacked = y;
  if (index >= 1) {
    // The series below: skipped when it was refused or has no point there.
    CkSerie* below = getSerie(index - 1);
    if (below && x >= 0 && static_cast<std::size_t>(x) < below->pointCount())
      stacked += below->yValue(static_cast<std::size_t>(x));
  }
  noteExtremes(x, stacked);
  s->addPoint(x, stacked);
}

CkSerie* CGraphPointsSerieManager::createSerie() {
  CkPointsSerie* s = chart->createPointsSerie();
  s->setPointSize(10, 10);
  // count is still the index of the series being made, so the types run 0, 1, 2, 0.
  s->setPointType(count % 3);
  return s;
}

// ---- Axes ----
std::u16string CLabeledStandardAxis::tickLabel(double value) const {
  if (labelCount_ <= 0) return CkStandardAxis::tickLabel(value);
  double inc = tickIncrement();
  if (!(inc > 0)) return {};
  // With origin 0 and increment 2.5, value 5 gives index 2 and so the text stored for tick 2.
  double q = (value - labelOrigin_) / inc;
  if (!(q > -1e-9)) return {};  // before the first tick
  // A tick a rounding error short of its index still reads as it.
  q = std::trunc(q + 1e-9);
  if (q >= labelCount_) return {};
  auto it = labels_.find(static_cast<std::int32_t>(q));
  return it == labels_.end() ? std::u16string() : it->second;
}

void CLabeledStandardAxis::setTickLabel(int index, const std::u16string& text) {
  // The label count must be set first; while it is 0, texts for index 0 and up are dropped.
  if (index < labelCount_) labels_[index] = text;
}

int TsGraphAxis::kitSlot(int position) {
  static constexpr int kSlots[] = {CkAxis::kBottom, CkAxis::kLeft, CkAxis::kTop, CkAxis::kRight};
  return position >= 0 && position < 4 ? kSlots[position] : CkAxis::kBottom;
}

TsGraphAxis::TsGraphAxis(CkChart* chart, int pos) : position(pos), chart_(chart) {
  chart_->attachAxis(std::make_unique<CLabeledStandardAxis>(kitSlot(position)));
  if (CkAxis* a = kitAxis()) a->setGridVisible(true);
  // gridVisible starts as true, so this call passes the equality test and turns off both the field
  // and the kit's grid.
  setGridVisible(false);
}

CLabeledStandardAxis* TsGraphAxis::labeled() const {
  if (axisKind != kLabeledStandard) return nullptr;
  return dynamic_cast<CLabeledStandardAxis*>(kitAxis());
}

void TsGraphAxis::setAxisKind(int kind) {
  if (kind == axisKind) return;
  int slot = kitSlot(position);
  if (kind == kLogarithmic) {
    chart_->createLogarithmicAxis(slot);
  } else if (kind == kDateTime) {
    chart_->createDateTimeAxis(slot);
  } else {
    // An unknown kind falls back to the labelled standard axis.
    kind = kLabeledStandard;
    chart_->attachAxis(std::make_unique<CLabeledStandardAxis>(slot));
  }
  axisKind = kind;
  if (kind == kLabeledStandard && tickIncrement > 0) kitAxis()->setTickIncrement(tickIncrement);
  kitAxis()->setGridVisible(gridVisible);
  chart_->refresh();
}

void TsGraphAxis::setTickIncrement(double value) {
  tickIncrement = value;
  if (axisKind == kLabeledStandard && kitAxis()) kitAxis()->setTickIncrement(value);
}

void TsGraphAxis::setTickLabel(int index, const std::u16string& text) {
  if (CLabeledStandardAxis* a = labeled()) a->setTickLabel(index, text);
}

void TsGraphAxis::recomputeIncrement() {
  if (!autoIncrement || labelCount <= 0) return;
  // Five labels over 0 to 10 give 2.5, with labels on both ends, or 2 when discrete. A single
  // label that is not discrete gives divisor 0 and keeps the old increment.
  double divisor = discrete ? labelCount : labelCount - 1.0;
  if (divisor > 0) setTickIncrement((maximum - minimum) / divisor);
}

void TsGraphAxis::setLabelCount(std::int32_t count, bool automatic) {
  labelCount = count;
  if (CLabeledStandardAxis* a = labeled()) {
    a->setLabelCount(count);
    autoIncrement = automatic;
    recomputeIncrement();
  }
}

void TsGraphAxis::setRange(double min, double max) {
  // The range is stored as given; applyRange adjusts its own copies, so applying it again does not
  // widen it twice.
  minimum = min;
  maximum = max;
  applyRange(min, max);
}

void TsGraphAxis::applyRange(double min, double max) {
  if (axisKind == kLogarithmic) {
    if (min == 0) min = 1.0;
    if (max == 0) max = 1.0;
  }
  if (discrete) max += tickIncrement;
  if (axisKind == kLabeledStandard) recomputeIncrement();
  if (CkAxis* a = kitAxis()) {
    a->setMinMax(min, max);
    a->updateScrollBar();
  }
  chart_->refresh();
}

void TsGraphAxis::setGridVisible(bool on) {
  if (on == gridVisible) return;
  gridVisible = on;
  if (CkAxis* a = kitAxis()) a->setGridVisible(on);
}

void TsGraphAxis::setDiscrete(bool on) {
  discrete = on;
  if (CkAxis* a = kitAxis()) a->setDiscrete(on);
  applyRange(minimum, maximum);
}

void TsGraphAxis::setTitle(const std::u16string& text) {
  if (CkAxis* a = kitAxis()) a->setTitle(text);
  chart_->refresh();
}

int TsGraphAxis::axisLength() const {
  CLabeledStandardAxis* a = labeled();
  return a ? a->axisLength() : -1;
}
