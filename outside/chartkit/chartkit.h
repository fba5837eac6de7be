// The chart kit: a chart control with up to four axes, bar, line, surface
// and points series on the primary axes (bottom and left), title lines and
// a docked legend. The model (this file) is portable: it keeps the chart's
// state, lays it out and draws it into a CkCanvas, and hit-tests the mouse
// against the series it last drew. The window with class "ChartCtrl", its
// GDI canvas and its mouse handling are the Windows half.
//
// The kit's own defaults, chosen once:
//   - background and plot area white, axes and texts black, grid lines
//     light grey (0xC0C0C0);
//   - series colours in turn: 0x0000C0 red, 0xC00000 blue, 0x00A000 green,
//     0x00A0C0 amber, 0xA000A0 purple, 0xA0A000 teal, 0x404040 grey,
//     0x0060FF orange (COLORREF order 0x00BBGGRR);
//   - line series 2 pixels wide, axes 1 pixel; points series 10 x 10;
//   - bars 20 pixels wide with a gap of 2 on each side;
//   - texts in the canvas's one font (the window uses the GUI font);
//   - at most 1000 ticks per axis: a finer spacing falls back to the
//     automatic one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using CkColor = std::uint32_t;  // 0x00BBGGRR

struct CkRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
struct CkPixel {
  int x = 0, y = 0;
};

// Where the chart draws: the window's device context or a recording.
class CkCanvas {
 public:
  virtual ~CkCanvas() = default;
  enum class Fill { kSolid, kHatchForwardDiagonal };
  enum class Shape { kEllipse, kRectangle, kTriangle };
  virtual void fillRect(const CkRect& r, CkColor c) = 0;
  virtual void frameRect(const CkRect& r, CkColor c) = 0;
  virtual void polyline(const CkPixel* points, std::size_t count, CkColor c, int width) = 0;
  virtual void polygon(const CkPixel* points, std::size_t count, CkColor c, Fill fill) = 0;
  virtual void shape(Shape s, const CkRect& r, CkColor c) = 0;
  // A text whose top left is (x, y); vertical texts run bottom to top.
  virtual void text(int x, int y, const std::u16string& t, CkColor c, bool vertical) = 0;
  virtual CkPixel textSize(const std::u16string& t) = 0;
};

class CkSerie;
class CkChart;

// Told of mouse events on a series: CODE is 0 left pressed, 1 left
// released, 2 left double click, 3 right pressed, 4 right released, 5 right
// double click; POINT is the index of the point hit, -1 for the series but
// none of its points.
class CkSeriesMouseListener {
 public:
  virtual ~CkSeriesMouseListener() = default;
  virtual void onMouseEvent(int code, int x, int y, CkSerie* serie, int point) = 0;
};

// ---- Axes ----
class CkAxis {
 public:
  enum class Kind { kStandard, kLogarithmic, kDateTime };
  // Slots: left 0, bottom 1, right 2, top 3.
  static constexpr int kLeft = 0, kBottom = 1, kRight = 2, kTop = 3;
  virtual ~CkAxis() = default;
  virtual Kind kind() const = 0;
  bool horizontal() const { return slot_ == kBottom || slot_ == kTop; }
  int slot() const { return slot_; }

  void setMinMax(double minimum, double maximum);
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  void setAutomatic(bool on) { automatic_ = on; }
  bool automatic() const { return automatic_; }
  // Automatic ticks off with INCREMENT between them.
  void setTickIncrement(double increment);
  // The spacing in use: the set one, or the automatic one.
  double tickIncrement() const;
  void setDiscrete(bool on) { discrete_ = on; }
  bool discrete() const { return discrete_; }
  void setGridVisible(bool on) { grid_ = on; }
  bool gridVisible() const { return grid_; }
  void setTitle(const std::u16string& t) { title_ = t; }
  const std::u16string& title() const { return title_; }
  // The axis' pixels along the chart from the last layout.
  int startPixel() const { return start_; }
  int endPixel() const { return end_; }
  int lengthInPixels() const { return end_ > start_ ? end_ - start_ : start_ - end_; }
  // Brings the axis' scroll bar to its range (the kit has none shown:
  // counted, for the callers that ask).
  void updateScrollBar() { ++scrollUpdates_; }
  int scrollUpdates() const { return scrollUpdates_; }

  // The text of the tick at VALUE.
  virtual std::u16string tickLabel(double value) const;
  // The per-tick label entry: a plain axis keeps none.
  virtual void setTickLabel(int index, const std::u16string& text);

  // The tick values from minimum to maximum (at most 1000).
  virtual std::vector<double> ticks() const;
  // VALUE's pixel on the axis; a discrete axis centres values in their
  // interval.
  virtual double pixelOf(double value) const;
  // Where a value's interval ends for bars and labels on a discrete axis.
  double centreShift() const { return discrete_ ? tickIncrement() / 2 : 0; }

  void setPixels(int start, int end) {
    start_ = start;
    end_ = end;
  }

 protected:
  explicit CkAxis(int slot) : slot_(slot) {}
  static std::u16string numberText(double value);
  int slot_;
  double min_ = 0, max_ = 10;
  bool automatic_ = true;
  double increment_ = 1;
  bool discrete_ = false;
  bool grid_ = true;
  std::u16string title_;
  int start_ = 0, end_ = 0;
  int scrollUpdates_ = 0;
};

class CkStandardAxis : public CkAxis {
 public:
  explicit CkStandardAxis(int slot) : CkAxis(slot) {}
  Kind kind() const override { return Kind::kStandard; }
};

// Ticks at the powers of ten in range; bounds at or below 0 count as 1.
class CkLogarithmicAxis : public CkAxis {
 public:
  explicit CkLogarithmicAxis(int slot) : CkAxis(slot) { min_ = 1; }
  Kind kind() const override { return Kind::kLogarithmic; }
  std::vector<double> ticks() const override;
  double pixelOf(double value) const override;
};

// Values are days since 1970-01-01; ticks read as dates yyyy-mm-dd.
class CkDateTimeAxis : public CkAxis {
 public:
  explicit CkDateTimeAxis(int slot) : CkAxis(slot) {}
  Kind kind() const override { return Kind::kDateTime; }
  std::u16string tickLabel(double value) const override;
};

// ---- Series ----
struct CkPoint {
  double x, y;
};

class CkSerie {
 public:
  enum class Kind { kBar, kLine, kSurface, kPoints };
  virtual ~CkSerie() = default;
  virtual Kind kind() const = 0;
  void setName(const std::u16string& n) { name_ = n; }
  const std::u16string& name() const { return name_; }
  void setColor(CkColor c) { color_ = c; }
  CkColor color() const { return color_; }
  void addPoint(double x, double y) { points_.push_back({x, y}); }
  std::size_t pointCount() const { return points_.size(); }
  const std::vector<CkPoint>& points() const { return points_; }
  // The y of point INDEX (0 past the end).
  double yValue(std::size_t index) const { return index < points_.size() ? points_[index].y : 0; }
  void setMouseListener(CkSeriesMouseListener* l) { listener_ = l; }
  CkSeriesMouseListener* mouseListener() const { return listener_; }
  void enableClickNotifications(bool on) { notify_ = on; }
  bool clickNotifications() const { return notify_; }

  // Draws the series with the chart's primary axes (horizontal, vertical).
  virtual void draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) = 0;
  // -2: not on the series; -1: on it but on none of its points; else the
  // index of the point hit.
  virtual int hitTest(int x, int y, const CkAxis& h, const CkAxis& v,
                      const CkChart& chart) const = 0;

 protected:
  std::u16string name_;
  CkColor color_ = 0;
  std::vector<CkPoint> points_;
  CkSeriesMouseListener* listener_ = nullptr;
  bool notify_ = false;
};

class CkBarSerie : public CkSerie {
 public:
  static constexpr int kDefaultWidth = 20, kDefaultGap = 2;
  Kind kind() const override { return Kind::kBar; }
  void setGroupId(int g) { group_ = g; }
  int groupId() const { return group_; }
  void setBarWidth(int w) { width_ = w; }
  int barWidth() const { return width_; }
  void setGap(int g) { gap_ = g; }
  int gap() const { return gap_; }
  void draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) override;
  int hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart& chart) const override;
  // The rectangle of point INDEX.
  CkRect barRect(std::size_t index, const CkAxis& h, const CkAxis& v, const CkChart& chart) const;

 private:
  int group_ = 0;
  int width_ = kDefaultWidth;
  int gap_ = kDefaultGap;
};

class CkLineSerie : public CkSerie {
 public:
  Kind kind() const override { return Kind::kLine; }
  void setWidth(int w) { width_ = w; }
  int width() const { return width_; }
  void draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) override;
  int hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart& chart) const override;

 private:
  int width_ = 2;
};

// The area between the line of its points and the value axis' base.
class CkSurfaceSerie : public CkSerie {
 public:
  Kind kind() const override { return Kind::kSurface; }
  // 0 solid, 1 hatched with forward-diagonal lines in the series colour.
  void setFillStyle(int s) { fill_ = s; }
  int fillStyle() const { return fill_; }
  void draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) override;
  int hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart& chart) const override;

 private:
  int fill_ = 0;
};

class CkPointsSerie : public CkSerie {
 public:
  Kind kind() const override { return Kind::kPoints; }
  void setPointSize(int w, int h) {
    w_ = w;
    h_ = h;
  }
  int pointWidth() const { return w_; }
  int pointHeight() const { return h_; }
  // 0 ellipse, 1 rectangle, 2 triangle (others: ellipse).
  void setPointType(int t) { type_ = t; }
  int pointType() const { return type_; }
  void draw(CkCanvas& canvas, const CkAxis& h, const CkAxis& v, const CkChart& chart) override;
  int hitTest(int x, int y, const CkAxis& h, const CkAxis& v, const CkChart& chart) const override;

 private:
  int w_ = 10, h_ = 10, type_ = 0;
};

// ---- The legend ----
struct CkLegend {
  enum class Dock { kLeft, kTop, kRight, kBottom };
  Dock dock = Dock::kRight;
  bool horizontal = false;
  bool visible = false;
};

// ---- The chart ----
class CkChart {
 public:
  CkChart();
  ~CkChart();
  CkChart(const CkChart&) = delete;
  CkChart& operator=(const CkChart&) = delete;

  // Asks for a repaint (the window invalidates itself); counted.
  void refresh();
  int refreshCount() const { return refreshes_; }
  std::function<void()> onRefresh;

  // Axes by slot (0-3; none outside). Creating one replaces what the slot
  // held.
  CkAxis* axis(int slot) const;
  CkStandardAxis* createStandardAxis(int slot);
  CkLogarithmicAxis* createLogarithmicAxis(int slot);
  CkDateTimeAxis* createDateTimeAxis(int slot);
  // Takes AXIS (made for SLOT) into the slot.
  CkAxis* attachAxis(std::unique_ptr<CkAxis> axis);

  // Series on the primary axes; the chart owns them.
  CkBarSerie* createBarSerie();
  CkLineSerie* createLineSerie();
  CkSurfaceSerie* createSurfaceSerie();
  CkPointsSerie* createPointsSerie();
  void removeAllSeries();
  const std::vector<std::unique_ptr<CkSerie>>& series() const { return series_; }

  void clearTitles() { titles_.clear(); }
  void addTitle(const std::u16string& line) { titles_.push_back(line); }
  const std::vector<std::u16string>& titles() const { return titles_; }
  CkLegend& legend() { return legend_; }
  const CkLegend& legend() const { return legend_; }

  // Lays the chart out in RECT (axis pixels, plot area) with CANVAS's text
  // sizes; drawing does it too.
  void layout(CkCanvas& canvas, const CkRect& rect);
  void drawBackground(CkCanvas& canvas, const CkRect& rect);
  // Background, titles, legend, axes, grid and series.
  void draw(CkCanvas& canvas, const CkRect& rect);
  const CkRect& plotArea() const { return plot_; }

  // A mouse event at (x, y) in the last layout: the topmost series hit
  // that notifies clicks hears of it. Answers whether one did.
  bool mouseEvent(int code, int x, int y);

  // The primary axes (bottom, left); a standard axis is made for an empty
  // slot.
  CkAxis& horizontalAxis();
  CkAxis& verticalAxis();
  // The bars of the group of SERIE: its place among them and their count.
  void barPlace(const CkBarSerie* serie, int* place, int* count, int* groupWidth) const;

 private:
  template <class S>
  S* addSerie();
  void drawAxis(CkCanvas& canvas, const CkAxis& a);
  void drawLegend(CkCanvas& canvas);
  std::unique_ptr<CkAxis> axes_[4];
  std::vector<std::unique_ptr<CkSerie>> series_;
  std::vector<std::u16string> titles_;
  CkLegend legend_;
  CkRect rect_, plot_, legendRect_;
  int refreshes_ = 0;
};
