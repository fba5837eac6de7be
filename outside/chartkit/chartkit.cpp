// The chart kit's portable model: axes, series, titles, legend, layout,
// drawing into a canvas and hit testing.
#include "chartkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr CkColor kBlack = 0x000000, kWhite = 0xFFFFFF, kGrid = 0xC0C0C0;
constexpr CkColor kPalette[] = {0x0000C0, 0xC00000, 0x00A000, 0x00A0C0,
                                0xA000A0, 0xA0A000, 0x404040, 0x0060FF};
// layout() reserves room with these sizes and the drawing methods place things with them, so a
// literal such as the 4 or 8 added beside them has to stay in step in both places.
constexpr int kMargin = 8, kTickLength = 4, kLegendBox = 12, kMaxTicks = 1000;
// Measured separately in x and y, so a point is caught inside an 11 by 11 pixel square around it,
// not a circle.
constexpr int kHitDistance = 5;

// The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
// 0xFFxx code unit.
std::u16string ascii(const char* s) {
  std::u16string out;
  for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return out;
}

// A pixel from a coordinate, held inside a range GDI draws safely.
int px(double v) {
  // NaN is the one value unequal to itself. std::clamp would pass it on and std::lround has no
  // defined result for it, so it becomes 0 here.
  if (!(v == v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6)));
}

// The automatic spacing: a 1, 2 or 5 times a power of ten that gives about
// ten steps over RANGE.
double niceStep(double range) {
  // An empty, reversed or non-finite range has no usable logarithm, so the step is 1. Otherwise a
  // tenth of the range is rounded up: 30 gives raw 3, mag 1, f 3 and a step of 5; 700 gives raw
  // 70, mag 10, f 7 and a step of 100.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  double raw = range / 10, mag = std::pow(10.0, std::floor(std::log10(raw)));
  double f = raw / mag;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

double sq(double v) { return v * v; }
// Works in squared distances to save a root; callers compare with a squared reach. The clamp on t
// keeps the nearest spot within the segment: from (0,0) to (10,0), the point (13,4) has t 1.3,
// held to 1, and gives 9 + 16 = 25. Two equal ends leave len 0, and t stays 0 to avoid dividing by
// it.
double segmentDistance2(double x, double y, CkPixel a, CkPixel b) {
  double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  double t = len > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len, 0.0, 1.0) : 0;
  return sq(x - (a.x + t * dx)) + sq(y - (a.y + t * dy));
}

std::vector<CkPixel> pixels(const std::vector<CkPoint>& points, const CkAxis& h, const CkAxis& v) {
  std::vector<CkPixel> out;
  out.reserve(points.size());
  for (const CkPoint& p : points) out.push_back({px(h.pixelOf(p.x)), px(v.pixelOf(p.y))});
  return out;
}

// The pixel of the value axis' base: 0 when in range, else the nearer end.
int basePixel(const CkAxis& v) {
  // setMinMax() stores its bounds unsorted and std::clamp needs lo <= hi, hence the sorting. A
  // range of 5 to 20 gets base 5, and -20 to -5 gets base -5. A logarithmic axis cannot show 0, so
  // its lower bound serves.
  double lo = std::min(v.minimum(), v.maximum()), hi = std::max(v.minimum(), v.maximum());
  double base = v.kind() == CkAxis::Kind::kLogarithmic ? lo : std::clamp(0.0, lo, hi);
  return px(v.pixelOf(base));
}

// Goes backwards, so where points lie close together the one with the highest index wins. Here -1
// only means that no point is near; the caller still has to tell whether the series itself was
// hit.
int nearPoint(const std::vector<CkPixel>& pts, int x, int y) {
  for (std::size_t i = pts.size(); i-- > 0;)
    if (std::abs(pts[i].x - x) <= kHitDistance && std::abs(pts[i].y - y) <= kHitDistance)
      return static_cast<int>(i);
  return -1;
}
}  // namespace

// ---- Axes ----
void CkAxis::setMinMax(double minimum, double maximum) {
  // The bounds are kept as given, even when minimum exceeds maximum: pixelOf() then runs the axis
  // the other way, while ticks() sorts them for itself.
  min_ = minimum;
  max_ = maximum;
}

void CkAxis::setTickIncrement(double increment) {
  // Setting a spacing also moves the first tick to the minimum, see ticks(). The value is not
  // checked here; ticks() replaces one that is zero, negative, not finite or too fine.
  automatic_ = false;
  increment_ = increment;
}

double CkAxis::tickIncrement() const {
  if (automatic_) return niceStep(max_ - min_);
  return increment_;
}

std::u16string CkAxis::numberText(double value) {
  char buf[32];
  // Tick values come from repeated steps in floating point, so the tick meant as 0 may be a tiny
  // residue. Snapping it prints "0" instead of something like "1e-17" or "-0".
  if (std::fabs(value) < 1e-12) value = 0;
  std::snprintf(buf, sizeof buf, "%.6g", value);
  return ascii(buf);
}

std::u16string CkAxis::tickLabel(double value) const { return numberText(value); }
void CkAxis::setTickLabel(int, const std::u16string&) {}

std::vector<double> CkAxis::ticks() const {
  std::vector<double> out;
  double lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return out;
  double inc = tickIncrement();
  // A spacing that would never advance or would give too many ticks is replaced by the automatic
  // one, which bounds the work of layout and drawing. The start still follows automatic_, so such
  // an axis keeps counting from its minimum.
  if (!(inc > 0) || !std::isfinite(inc) || (hi - lo) / inc > kMaxTicks) inc = niceStep(hi - lo);
  // A set spacing counts from the minimum, the automatic one from its
  // multiples.
  double first = automatic_ ? std::ceil(lo / inc - 1e-9) * inc : lo;
  // Each tick is computed from first, so rounding errors don't add up. For 3 to 47 the automatic
  // step is 5 and gives 5, 10 up to 45; a set step of 5 gives 3, 8 up to 43. The small tolerance
  // keeps a last tick that rounding puts just past hi.
  for (int i = 0; i <= kMaxTicks; ++i) {
    double t = first + i * inc;
    if (t > hi + inc * 1e-9) break;
    out.push_back(t);
  }
  return out;
}

double CkAxis::pixelOf(double value) const {
  double span = max_ - min_;
  // Linear from start_ to end_. With 0 to 10 on pixels 100 to 300, the value 5 lands on 200; on a
  // discrete axis with spacing 1 the shift of 0.5 moves it to 210. An empty or infinite span puts
  // every value on start_. Values out of range are not clipped.
  double t = span != 0 && std::isfinite(span) ? (value + centreShift() - min_) / span : 0;
  return start_ + t * (end_ - start_);
}

std::vector<double> CkLogarithmicAxis::ticks() const {
  std::vector<double> out;
  // The floor of 1e-300 keeps log10 finite. Ticks begin at the first power of ten not below lo, so
  // 2 to 500 gives 10 and 100. The set increment plays no part, and the 1e-9 tolerances keep
  // powers that lie exactly on a bound.
  double lo = std::max(std::min(min_, max_), 1e-300), hi = std::max(min_, max_);
  if (!std::isfinite(hi) || hi <= 0) return out;
  for (double t = std::pow(10.0, std::ceil(std::log10(lo) - 1e-9));
       t <= hi * (1 + 1e-9) && out.size() < static_cast<std::size_t>(kMaxTicks); t *= 10)
    out.push_back(t);
  return out;
}

double CkLogarithmicAxis::pixelOf(double value) const {
  // Bounds and values at or below 0 have no logarithm, so they are replaced before it is taken;
  // such a value sits on the axis minimum. From 1 to 1000 the value 10 lies a third of the way
  // along. centreShift() is not applied here.
  double lo = min_ > 0 ? min_ : 1, hi = max_ > 0 ? max_ : 1;
  double v = value > 0 ? value : lo;
  double span = std::log10(hi) - std::log10(lo);
  double t = span != 0 ? (std::log10(v) - std::log10(lo)) / span : 0;
  return start_ + t * (end_ - start_);
}

std::u16string CkDateTimeAxis::tickLabel(double value) const {
  // Values far out, or not finite, are shown as plain numbers, which also keeps the cast to long
  // below within range.
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return numberText(value);
  // Days since 1970-01-01 to a civil date.
  long z = static_cast<long>(std::floor(value)) + 719468;
  // Division truncates towards zero, so negative day numbers are first moved down to get a floored
  // era of 146097 days, which is 400 years. That leaves doe at 0 or above for the steps below.
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Years are counted from March here, so the leap day comes last. Day 0 gives z 719468, era 4,
  // doe 135080, yoe 369, y 1969 and doy 306.
  long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0. Going on with doy 306: mp is 10, d is 1 and m is 1. January
  // and February belong to the next calendar year, which the m <= 2 below adds, giving 1970-01-01.
  long mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y + (m <= 2), m, d);
  return ascii(buf);
}

// ---- Series ----
CkRect CkBarSerie::barRect(std::size_t index, const CkAxis& h, const CkAxis& v,
                           const CkChart& chart) const {
  // The bars of a group stand side by side, centred as a whole on the point's x. Two series of
  // width 20 and gap 2 take 24 pixels each, 48 together; at cx 100 the first bar spans 78 to 98
  // and the second 102 to 122.
  int place = 0, count = 1, groupWidth = 0;
  chart.barPlace(this, &place, &count, &groupWidth);
  // The index is not checked, so it must be below pointCount().
  const CkPoint& p = points_[index];
  int cx = px(h.pixelOf(p.x));
  int slot = std::max(width_, 0) + 2 * std::max(gap_, 0);
  int left = cx - groupWidth / 2 + place * slot + std::max(gap_, 0);
  int top = px(v.pixelOf(p.y)), base = basePixel(v);
  // Values below the base put top under it on the screen; the min and max keep the rectangle
  // upright either way.
  return {left, std::min(top, base), left + std::max(width_, 0), std::max(top, base)};
}

void CkBarSerie::draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) {
  for (std::size_t i = 0; i < points_.size(); ++i) {
    CkRect r = barRect(i, h, v, chart);
    if (r.width() <= 0) continue;
    // A value lying on the base would be invisible, so it gets a line one pixel high. hitTest()
    // makes the same correction so that it can be clicked.
    if (r.height() == 0) r.bottom = r.top + 1;
    canvas.fillRect(r, color_);
    canvas.frameRect(r, kBlack);
  }
}

int CkBarSerie::hitTest(int x, int y, const CkAxis& h, const CkAxis& v,
                        const CkChart& chart) const {
  // Later bars are painted over earlier ones, so the search starts from the last. A bar series
  // consists only of its points' rectangles, so it never answers -1.
  for (std::size_t i = points_.size(); i-- > 0;) {
    CkRect r = barRect(i, h, v, chart);
    r.bottom = std::max(r.bottom, r.top + 1);
    if (r.contains(x, y)) return static_cast<int>(i);
  }
  return -2;
}

void CkLineSerie::draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart&) {
  std::vector<CkPixel> pts = pixels(points_, h, v);
  if (!pts.empty()) canvas.polyline(pts.data(), pts.size(), color_, width_);
}

int CkLineSerie::hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart&) const {
  std::vector<CkPixel> pts = pixels(points_, h, v);
  // Points are tried before segments, since a spot near a point is also near the line and should
  // report the point's index.
  int hit = nearPoint(pts, x, y);
  if (hit >= 0) return hit;
  // Half the line width plus 3 pixels of slack, squared to match segmentDistance2(): the default
  // width 2 gives 4 pixels, so 16. A single point has no segment and can only be hit through
  // nearPoint().
  double reach = sq(std::max(width_ / 2, 0) + 3);
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (segmentDistance2(x, y, pts[i - 1], pts[i]) <= reach) return -1;
  return -2;
}

void CkSurfaceSerie::draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart&) {
  std::vector<CkPixel> pts = pixels(points_, h, v);
  if (pts.empty()) return;
  int base = basePixel(v);
  // The line is closed into an area by going down to the base under the last point and back to
  // under the first. hitTest() builds the same outline, so a change here belongs there too.
  std::vector<CkPixel> poly = pts;
  poly.push_back({pts.back().x, base});
  poly.push_back({pts.front().x, base});
  canvas.polygon(poly.data(), poly.size(), color_,
                 fill_ == 1 ? CkCanvas::Fill::kHatchForwardDiagonal : CkCanvas::Fill::kSolid);
  // The upper edge is drawn again as a line, which keeps it clear under a hatched fill.
  canvas.polyline(pts.data(), pts.size(), color_, 1);
}

int CkSurfaceSerie::hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart&) const {
  std::vector<CkPixel> pts = pixels(points_, h, v);
  int hit = nearPoint(pts, x, y);
  if (hit >= 0) return hit;
  if (pts.empty()) return -2;
  int base = basePixel(v);
  std::vector<CkPixel> poly = pts;
  poly.push_back({pts.back().x, base});
  poly.push_back({pts.front().x, base});
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const CkPixel &a = poly[i], &b = poly[j];
    // Even-odd test: each edge crossed by a ray going right from (x, y) flips inside. An edge
    // counts only when its ends lie on different sides of y, so b.y - a.y is never 0 in the
    // division, and a corner shared by two edges isn't counted twice.
    if ((a.y > y) != (b.y > y) &&
        x < static_cast<double>(b.x - a.x) * (y - a.y) / static_cast<double>(b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside ? -1 : -2;
}

void CkPointsSerie::draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart&) {
  CkCanvas::Shape s = type_ == 1   ? CkCanvas::Shape::kRectangle
                      : type_ == 2 ? CkCanvas::Shape::kTriangle
                                   : CkCanvas::Shape::kEllipse;
  // Half the size is subtracted and the whole added back, so odd sizes keep their full extent: a
  // width of 5 runs from p.x - 2 to p.x + 3.
  for (const CkPixel& p : pixels(points_, h, v))
    canvas.shape(s, {p.x - w_ / 2, p.y - h_ / 2, p.x - w_ / 2 + w_, p.y - h_ / 2 + h_}, color_);
}

int CkPointsSerie::hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart&) const {
  std::vector<CkPixel> pts = pixels(points_, h, v);
  for (std::size_t i = pts.size(); i-- > 0;) {
    // The same box as in draw(), used for ellipses and triangles too, so their empty corners count
    // as hits. There is nothing between the points to hit, hence no -1.
    CkRect r{pts[i].x - w_ / 2, pts[i].y - h_ / 2, pts[i].x - w_ / 2 + w_, pts[i].y - h_ / 2 + h_};
    if (r.contains(x, y)) return static_cast<int>(i);
  }
  return -2;
}

// ---- The chart ----
CkChart::CkChart() = default;
CkChart::~CkChart() = default;

void CkChart::refresh() {
  ++refreshes_;
  if (onRefresh) onRefresh();
}

CkAxis* CkChart::axis(int slot) const {
  return slot >= 0 && slot < 4 ? axes_[slot].get() : nullptr;
}

CkAxis* CkChart::attachAxis(std::unique_ptr<CkAxis> a) {
  // A refused axis is destroyed when the parameter goes out of scope; the caller does not get it
  // back.
  if (!a || a->slot() < 0 || a->slot() > 3) return nullptr;
  int slot = a->slot();
  // The chart owns the axis. One that was in the slot is destroyed here, so pointers and
  // references to it handed out earlier become invalid.
  axes_[slot] = std::move(a);
  return axes_[slot].get();
}

CkStandardAxis* CkChart::createStandardAxis(int slot) {
  if (slot < 0 || slot > 3) return nullptr;
  return static_cast<CkStandardAxis*>(attachAxis(std::make_unique<CkStandardAxis>(slot)));
}
CkLogarithmicAxis* CkChart::createLogarithmicAxis(int slot) {
  if (slot < 0 || slot > 3) return nullptr;
  return static_cast<CkLogarithmicAxis*>(attachAxis(std::make_unique<CkLogarithmicAxis>(slot)));
}
CkDateTimeAxis* CkChart::createDateTimeAxis(int slot) {
  if (slot < 0 || slot > 3) return nullptr;
  return static_cast<CkDateTimeAxis*>(attachAxis(std::make_unique<CkDateTimeAxis>(slot)));
}

CkAxis& CkChart::horizontalAxis() {
  // Made on first use, so callers can dereference without a check. The reference holds until
  // another axis is put into the slot.
  if (!axes_[CkAxis::kBottom]) createStandardAxis(CkAxis::kBottom);
  return *axes_[CkAxis::kBottom];
}
CkAxis& CkChart::verticalAxis() {
  if (!axes_[CkAxis::kLeft]) createStandardAxis(CkAxis::kLeft);
  return *axes_[CkAxis::kLeft];
}

template <class S>
S* CkChart::addSerie() {
  auto s = std::make_unique<S>();
  // The size is read before the series is added, so the first one takes entry 0 and the ninth
  // starts the palette again.
  s->setColor(kPalette[series_.size() % std::size(kPalette)]);
  S* raw = s.get();
  series_.push_back(std::move(s));
  return raw;
}
CkBarSerie* CkChart::createBarSerie() { return addSerie<CkBarSerie>(); }
CkLineSerie* CkChart::createLineSerie() { return addSerie<CkLineSerie>(); }
CkSurfaceSerie* CkChart::createSurfaceSerie() { return addSerie<CkSurfaceSerie>(); }
CkPointsSerie* CkChart::createPointsSerie() { return addSerie<CkPointsSerie>(); }
// Destroys the series, so pointers from the create methods become invalid. The colours start from
// the first palette entry again.
void CkChart::removeAllSeries() { series_.clear(); }

void CkChart::barPlace(const CkBarSerie* serie, int* place, int* count, int* groupWidth) const {
  *place = 0;
  *count = 0;
  *groupWidth = 0;
  // The place is the number of bar series of the same group created before this one. barRect()
  // calls this for each bar, so a changed width, gap or group takes effect at once.
  for (const auto& s : series_) {
    if (s->kind() != CkSerie::Kind::kBar) continue;
    auto* b = static_cast<const CkBarSerie*>(s.get());
    if (b->groupId() != serie->groupId()) continue;
    if (b == serie) *place = *count;
    ++*count;
    *groupWidth += std::max(b->barWidth(), 0) + 2 * std::max(b->gap(), 0);
  }
}

// Room is taken from the outside inwards: margin, titles, legend, axes. What is left is the plot
// area, and only then do the axes get their pixels. This works because tick values and labels
// depend on an axis' range, not on its pixels.
void CkChart::layout(CkCanvas& canvas, const CkRect& rect) {
  rect_ = rect;
  CkRect area{rect.left + kMargin, rect.top + kMargin, rect.right - kMargin, rect.bottom - kMargin};
  int lineHeight = canvas.textSize(u"0").y;
  for (const auto& t : titles_) area.top += canvas.textSize(t).y;
  if (!titles_.empty()) area.top += kMargin;
  // Cleared first, so that a hidden legend leaves an empty rectangle, which drawLegend() takes as
  // nothing to draw.
  legendRect_ = {};
  if (legend_.visible && !series_.empty()) {
    int w = 0, h = 0;
    for (const auto& s : series_) {
      CkPixel size = canvas.textSize(s->name());
      // Box, space, text and trailing space, the same steps drawLegend() takes. Two names 30 wide
      // and 12 high make entries of 54; stacked, the legend is 54 + 8 = 62 wide and 2 * 14 + 8 =
      // 36 high.
      int entry = kLegendBox + 4 + size.x + 8;
      if (legend_.horizontal) {
        w += entry;
      } else {
        w = std::max(w, entry);
        h += std::max(size.y, kLegendBox) + 2;
      }
    }
    if (legend_.horizontal) h = std::max(lineHeight, kLegendBox) + 8;
    w += 8;
    if (!legend_.horizontal) h += 8;
    switch (legend_.dock) {
      case CkLegend::Dock::kLeft:
        legendRect_ = {area.left, area.top, area.left + w, area.top + h};
        area.left += w + kMargin;
        break;
      case CkLegend::Dock::kRight:
        legendRect_ = {area.right - w, area.top, area.right, area.top + h};
        area.right -= w + kMargin;
        break;
      case CkLegend::Dock::kTop:
        legendRect_ = {area.left, area.top, area.left + w, area.top + h};
        area.top += h + kMargin;
        break;
      case CkLegend::Dock::kBottom:
        legendRect_ = {area.left, area.bottom - h, area.left + w, area.bottom};
        area.bottom -= h + kMargin;
        break;
    }
  }
  // Each axis takes room for its tick texts and its title.
  for (int slot = 0; slot < 4; ++slot) {
    CkAxis* a = axes_[slot].get();
    if (!a) continue;
    int room = kTickLength + 4;
    if (a->horizontal()) {
      room += lineHeight;
    } else {
      int widest = 0;
      for (double t : a->ticks()) widest = std::max(widest, canvas.textSize(a->tickLabel(t)).x);
      room += widest;
    }
    if (!a->title().empty()) room += lineHeight + 4;
    if (slot == CkAxis::kLeft) area.left += room;
    if (slot == CkAxis::kRight) area.right -= room;
    if (slot == CkAxis::kBottom) area.bottom -= room;
    if (slot == CkAxis::kTop) area.top += room;
  }
  // In a rectangle too small for everything the plot area shrinks to nothing rather than turning
  // inside out.
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  plot_ = area;
  for (int slot = 0; slot < 4; ++slot) {
    CkAxis* a = axes_[slot].get();
    if (!a) continue;
    // Vertical axes start at the bottom, since y pixels grow downwards while values should grow
    // upwards.
    if (a->horizontal())
      a->setPixels(plot_.left, plot_.right);
    else
      a->setPixels(plot_.bottom, plot_.top);
  }
}

void CkChart::drawBackground(CkCanvas& canvas, const CkRect& rect) {
  canvas.fillRect(rect, kWhite);
}

void CkChart::drawAxis(CkCanvas& canvas, const CkAxis& a) {
  int lineHeight = canvas.textSize(u"0").y;
  std::vector<double> ticks = a.ticks();
  if (a.horizontal()) {
    // Bottom ticks and texts go downwards from the plot area, top ones upwards; dir carries that
    // sign. The positions rely on plot_ and the axis pixels set by layout().
    int y = a.slot() == CkAxis::kBottom ? plot_.bottom : plot_.top;
    int dir = a.slot() == CkAxis::kBottom ? 1 : -1;
    CkPixel line[2] = {{plot_.left, y}, {plot_.right, y}};
    canvas.polyline(line, 2, kBlack, 1);
    for (double t : ticks) {
      // A discrete axis marks the intervals' ends and labels their centres.
      int x = px(a.pixelOf(t));
      int tx = px(a.pixelOf(t - a.centreShift()));
      CkPixel tick[2] = {{tx, y}, {tx, y + dir * kTickLength}};
      canvas.polyline(tick, 2, kBlack, 1);
      std::u16string label = a.tickLabel(t);
      if (label.empty()) continue;
      CkPixel size = canvas.textSize(label);
      int ty = dir > 0 ? y + kTickLength + 2 : y - kTickLength - 2 - size.y;
      canvas.text(x - size.x / 2, ty, label, kBlack, false);
    }
    if (!a.title().empty()) {
      CkPixel size = canvas.textSize(a.title());
      int ty = dir > 0 ? y + kTickLength + 4 + lineHeight : y - kTickLength - 4 - 2 * lineHeight;
      canvas.text((plot_.left + plot_.right - size.x) / 2, ty, a.title(), kBlack, false);
    }
  } else {
    int x = a.slot() == CkAxis::kLeft ? plot_.left : plot_.right;
    int dir = a.slot() == CkAxis::kLeft ? -1 : 1;
    CkPixel line[2] = {{x, plot_.top}, {x, plot_.bottom}};
    canvas.polyline(line, 2, kBlack, 1);
    // Gathered while the labels are drawn, so the title can be placed beyond the widest one.
    int widest = 0;
    for (double t : ticks) {
      int y = px(a.pixelOf(t));
      CkPixel tick[2] = {{x, y}, {x + dir * kTickLength, y}};
      canvas.polyline(tick, 2, kBlack, 1);
      std::u16string label = a.tickLabel(t);
      if (label.empty()) continue;
      CkPixel size = canvas.textSize(label);
      widest = std::max(widest, size.x);
      int tx = dir < 0 ? x - kTickLength - 2 - size.x : x + kTickLength + 2;
      canvas.text(tx, y - size.y / 2, label, kBlack, false);
    }
    if (!a.title().empty()) {
      // The title is rotated: its height size.y takes room across, and its length size.x runs
      // upwards from the given y, so half of it is added to the middle to centre the text.
      CkPixel size = canvas.textSize(a.title());
      int tx = dir < 0 ? x - kTickLength - 6 - widest - size.y : x + kTickLength + 6 + widest;
      canvas.text(tx, (plot_.top + plot_.bottom + size.x) / 2, a.title(), kBlack, true);
    }
  }
}

void CkChart::drawLegend(CkCanvas& canvas) {
  // layout() must have run with the same names and legend settings, or the entries won't fit the
  // frame.
  if (legendRect_.width() <= 0) return;
  canvas.fillRect(legendRect_, kWhite);
  canvas.frameRect(legendRect_, kBlack);
  int x = legendRect_.left + 4, y = legendRect_.top + 4;
  for (const auto& s : series_) {
    CkPixel size = canvas.textSize(s->name());
    int h = std::max(size.y, kLegendBox);
    canvas.fillRect({x, y + (h - kLegendBox) / 2, x + kLegendBox, y + (h + kLegendBox) / 2},
                    s->color());
    canvas.text(x + kLegendBox + 4, y + (h - size.y) / 2, s->name(), kBlack, false);
    if (legend_.horizontal)
      x += kLegendBox + 4 + size.x + 8;
    else
      y += h + 2;
  }
}

void CkChart::draw(CkCanvas& canvas, const CkRect& rect) {
  // Fetched before layout() because this may create a missing primary axis, which then still needs
  // its room and its pixels.
  CkAxis& h = horizontalAxis();
  CkAxis& v = verticalAxis();
  layout(canvas, rect);
  drawBackground(canvas, rect);
  int y = rect.top + kMargin;
  for (const auto& t : titles_) {
    CkPixel size = canvas.textSize(t);
    canvas.text((rect.left + rect.right - size.x) / 2, y, t, kBlack, false);
    y += size.y;
  }
  // Grid lines under the series.
  for (int slot = 0; slot < 4; ++slot) {
    CkAxis* a = axes_[slot].get();
    if (!a || !a->gridVisible()) continue;
    for (double t : a->ticks()) {
      // Taking the shift off again puts the lines of a discrete axis on the borders between
      // intervals, while its values stand in the middle.
      int p = px(a->pixelOf(t - a->centreShift()));
      CkPixel line[2];
      if (a->horizontal()) {
        line[0] = {p, plot_.top};
        line[1] = {p, plot_.bottom};
      } else {
        line[0] = {plot_.left, p};
        line[1] = {plot_.right, p};
      }
      canvas.polyline(line, 2, kGrid, 1);
    }
  }
  // Areas first, the last one first: stacked areas stand on the ones
  // before them, and each lower one then shows over the upper one's foot.
  for (std::size_t i = series_.size(); i-- > 0;)
    if (series_[i]->kind() == CkSerie::Kind::kSurface) series_[i]->draw(canvas, h, v, *this);
  for (auto& s : series_)
    if (s->kind() != CkSerie::Kind::kSurface) s->draw(canvas, h, v, *this);
  // Axes come after the series so that bars and areas standing on the base don't cover the axis
  // lines.
  for (int slot = 0; slot < 4; ++slot)
    if (axes_[slot]) drawAxis(canvas, *axes_[slot]);
  drawLegend(canvas);
}

bool CkChart::mouseEvent(int code, int x, int y) {
  if (!plot_.contains(x, y) && !(x == plot_.right || y == plot_.bottom)) return false;
  CkAxis& h = horizontalAxis();
  CkAxis& v = verticalAxis();
  // The reverse of the drawing order: the other series from the last,
  // then the areas from the first.
  std::vector<CkSerie*> order;
  for (std::size_t i = series_.size(); i-- > 0;)
    if (series_[i]->kind() != CkSerie::Kind::kSurface) order.push_back(series_[i].get());
  for (auto& s : series_)
    if (s->kind() == CkSerie::Kind::kSurface) order.push_back(s.get());
  for (CkSerie* s : order) {
    // A series that doesn't listen is skipped before its hit test, so the click passes through to
    // one lying beneath it.
    if (!s->clickNotifications() || !s->mouseListener()) continue;
    int hit = s->hitTest(x, y, h, v, *this);
    if (hit == -2) continue;
    // The listener may change the chart, even remove its series, without upsetting this loop,
    // since the method returns right after the call and doesn't touch the pointers in order again.
    s->mouseListener()->onMouseEvent(code, x, y, s, hit);
    return true;
  }
  return false;
}
