// The graph widget's helpers over the chart kit: the series managers (one
// per chart kind), which create and fill the kit's series and keep the
// running extremes; the series mouse listener, which turns a button
// released on a series into the widget's button event; the axis wrapper
// TsGraphAxis for one axis position; and CLabeledStandardAxis, whose tick
// labels are texts set per tick index.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chartkit.h"

// ---- The series mouse listener ----
// Code 1 (left released) is button 1, code 4 (right released) button 3;
// the event goes to the graph window WINDOW as a released event with the
// 1-based serie and the point's x + 1 (both -1 off the points).
class CGraphSerieMouseListener : public CkSeriesMouseListener {
 public:
  CGraphSerieMouseListener(void* window, int index) : window_(window), index_(index) {}
  void onMouseEvent(int code, int x, int y, CkSerie* serie, int point) override;

 private:
  void* window_;
  int index_;
};

// ---- The series managers ----
class CGraphSerieManager {
 public:
  CGraphSerieManager(CkChart* chart, void* window, int capacity);
  virtual ~CGraphSerieManager();
  CGraphSerieManager(const CGraphSerieManager&) = delete;
  CGraphSerieManager& operator=(const CGraphSerieManager&) = delete;

  virtual CkChart* getChart() { return chart; }
  // A new series while the capacity allows; else "Too much serie for size."
  virtual void addSerie();
  virtual void setSerieName(int index, const std::u16string& text);
  // The series INDEX, null when there is none.
  virtual CkSerie* getSerie(int index);
  // Updates the extremes and appends (x, y) to series INDEX (none: nothing).
  virtual void addPoint(int index, std::int32_t x, double y);

  int count = 0;
  CkChart* chart;
  double yMax = 0, yMin = 0;
  std::int32_t xMax = 0, xMin = 0;
  int capacity;

 protected:
  virtual CkSerie* createSerie() = 0;
  void noteExtremes(std::int32_t x, double y);
  std::vector<CkSerie*> series_;  // the chart owns them
  std::vector<std::unique_ptr<CGraphSerieMouseListener>> listeners_;
  void* window_;
};

class CGraphNoSerieManager : public CGraphSerieManager {
 public:
  CGraphNoSerieManager(CkChart* chart, void* window) : CGraphSerieManager(chart, window, 0) {}
  void addSerie() override {}
  void setSerieName(int, const std::u16string&) override {}
  CkSerie* getSerie(int) override { return nullptr; }
  void addPoint(int, std::int32_t, double) override {}

 protected:
  CkSerie* createSerie() override { return nullptr; }
};

class CGraphBarSerieManager : public CGraphSerieManager {
 public:
  using CGraphSerieManager::CGraphSerieManager;
  // Every bar gets WIDTH - 2 x its gap, at least 1 (only when WIDTH is new).
  void setBarWidth(std::int32_t width);
  std::int32_t barWidth = 0;

 protected:
  CkSerie* createSerie() override;
};

class CGraphLineSerieManager : public CGraphSerieManager {
 public:
  using CGraphSerieManager::CGraphSerieManager;

 protected:
  CkSerie* createSerie() override;
};

// Stacked areas: each set stands on the one before it.
class CGraphSurfaceSerieManager : public CGraphSerieManager {
 public:
  using CGraphSerieManager::CGraphSerieManager;
  void addPoint(int index, std::int32_t x, double y) override;

 protected:
  CkSerie* createSerie() override;
};

class CGraphPointsSerieManager : public CGraphSerieManager {
 public:
  using CGraphSerieManager::CGraphSerieManager;

 protected:
  CkSerie* createSerie() override;
};

// ---- Axes ----
class CLabeledStandardAxis : public CkStandardAxis {
 public:
  explicit CLabeledStandardAxis(int slot) : CkStandardAxis(slot) {}
  ~CLabeledStandardAxis() override { labels_.clear(); }
  // With a label count: the text stored for the tick's index, else empty.
  std::u16string tickLabel(double value) const override;
  // Kept only for an index below the label count.
  void setTickLabel(int index, const std::u16string& text) override;
  void setLabelCount(std::int32_t count) { labelCount_ = count; }
  std::int32_t labelCount() const { return labelCount_; }
  void setLabelOrigin(double origin) { labelOrigin_ = origin; }
  int axisLength() const { return lengthInPixels(); }

 private:
  std::map<std::int32_t, std::u16string> labels_;
  std::int32_t labelCount_ = 0;
  double labelOrigin_ = 0;
};

// One axis position of the widget: 0 bottom, 1 left, 2 top, 3 right.
class TsGraphAxis {
 public:
  enum Kind { kLabeledStandard = 0, kLogarithmic = 1, kDateTime = 2 };
  TsGraphAxis(CkChart* chart, int position);
  // The kit's slot of POSITION: bottom 1, left 0, top 3, right 2.
  static int kitSlot(int position);

  void setAxisKind(int kind);
  void setTickIncrement(double value);
  void setTickLabel(int index, const std::u16string& text);
  void setLabelCount(std::int32_t count, bool automatic);
  void setRange(double minimum, double maximum);
  void applyRange(double minimum, double maximum);
  void setGridVisible(bool on);
  void setDiscrete(bool on);
  void setTitle(const std::u16string& text);
  // Pixels of a labelled standard axis, else -1.
  int axisLength() const;
  CkAxis* kitAxis() const { return chart_->axis(kitSlot(position)); }

  int position;
  int axisKind = kLabeledStandard;
  bool gridVisible = true;
  double tickIncrement = 0;  // 0: automatic
  double minimum = 0, maximum = 1.0;
  std::int32_t labelCount = 0;
  bool discrete = false;
  bool autoIncrement = false;

 private:
  CLabeledStandardAxis* labeled() const;
  void recomputeIncrement();
  CkChart* chart_;
};
