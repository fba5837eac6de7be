// The graph widget: the server's chart properties turned into series,
// axes, titles and a legend of the chart kit, through the series managers
// and axis wrappers (ts_graphseriemanager.h), on the chart of the native
// window that the installed TsGraphWindows makes.
#include "ts_graph.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "al_alloc.h"
#include "chartkit.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_graphseriemanager.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Keeps a native chart in step with the fields of a widget record. initialize and setValues
// replace incoming pointers with owned copies, which destroy frees. createWindow makes the native
// window and both axes; windowCreated then checks the counts, builds a series manager for the
// graph type and fills it. Later changes come through setValues, which compares the old record
// with the new one and repeats the affected steps, or rebuilds the series when the type, data or
// axis labels change. DoGraphType has to run before DoGraphData, because it makes the manager that
// receives the values.
constexpr const char kClass[] = "TsGraphWidgetRec";
constexpr const char kSource[] = "graph";
constexpr const char kTag[] = "ui/qv/ts/ts_graph";
// Both limits are inclusive: 6000 sets pass and 6001 are refused. The product has its own lower
// bound in kMaxValues, so 6000 sets leave room for 21 points each (126000 values).
constexpr std::uint32_t kMaxSets = 6000, kMaxPoints = 6000;
constexpr std::uint64_t kMaxValues = 128000;
// This position falls into the default case of tsGraphLegendPlace, which hides the legend.
constexpr std::uint32_t kNoLegend = 8;

// Stands in until install() is given something else, and again after install(nullptr), so
// g_windows is never null and instance() can dereference it unchecked.
TsGraphWindows g_noWindows;
TsGraphWindows* g_windows = &g_noWindows;
TsGraphWindows& graphs() { return TsGraphWindows::instance(); }

void report(const char* method, int line, const char* text) {
  tsReport(0, kClass, method, kSource, line, text);
}

std::u16string wide(const char* xcs) {
  XcsCString s;
  s.SetXcsString(xcs ? xcs : "");
  return s.text();
}

// Owned copies from the runtime's allocator.
void* dupBytes(const void* data, std::size_t n, std::size_t extra) {
  // A null pointer with a length is treated as empty input: the result is then a block of zero
  // bytes only, not null.
  if (!data && n) n = 0;
  // No wire frame holds this much: refused rather than handed to the
  // allocator as a negative size.
  if (n > 0x3FFFFFFF) return nullptr;
  // The extra byte beyond n + extra means the request is never for zero bytes, so a null result
  // here means the allocation failed and not that the input was empty.
  auto* copy = static_cast<unsigned char*>(
      mal_malloc(static_cast<long>(n + extra + 1), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, data, n);
  // Ends the copy with extra + 1 zero bytes. dupList passes 1 and so gets two after its texts;
  // dupArray passes 0 and gets one.
  std::memset(copy + n, 0, extra + 1);
  return copy;
}
void freeBytes(void* p) {
  if (p) mal_free(p, kTag);
}
// Copies the array into a block the widget owns. A null array, one that is too large or a failed
// allocation gives {0, nullptr}, so a count above zero always has values behind it. An array with
// a pointer but no elements keeps a non-null copy, which callers still treat as present.
TsLongArray dupArray(const TsLongArray& a) {
  if (!a.values) return {0, nullptr};
  // Multiplied in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and slip past
  // the size check below.
  std::uint64_t n = static_cast<std::uint64_t>(a.count) * sizeof(std::int32_t);
  if (n > 0x3FFFFFFF) return {0, nullptr};
  auto* v = static_cast<std::int32_t*>(dupBytes(a.values, static_cast<std::size_t>(n), 0));
  return {v ? a.count : 0, v};
}
// A text list with a NUL appended (the count stays the server's).
TsCountedData dupList(const TsCountedData& d) {
  // Absent stays absent: callers test the data pointer to decide whether a list was given at all.
  if (!d.data) return {0, nullptr};
  void* p = dupBytes(d.data, d.count, 1);
  return {p ? d.count : 0, p};
}
char* dupText(const char* t) { return t ? tsDupString(t) : nullptr; }

// Compares the address and count, not the contents. Equal values at another address count as a
// change, while values altered in place behind the same pointer go unnoticed.
bool sameArray(const TsLongArray& a, const TsLongArray& b) {
  return a.values == b.values && a.count == b.count;
}
bool sameList(const TsCountedData& a, const TsCountedData& b) {
  return a.data == b.data && a.count == b.count;
}

// Takes an owned copy of the new value when it differs; answers whether.
bool takeText(char*& now, char*& old) {
  if (now == old) return false;
  // The order matters in all three take functions: the copy is made before the old block is freed,
  // since the new pointer may still lead into that block. The old field is then cleared so that
  // two records never own the same memory.
  now = dupText(now);
  tsFreeString(old);
  old = nullptr;
  return true;
}
bool takeArray(TsLongArray& now, TsLongArray& old) {
  // An unchanged pointer with a different count also counts as a change. The copy is then read
  // from the very block that is freed two lines further down.
  if (sameArray(now, old)) return false;
  now = dupArray(now);
  freeBytes(old.values);
  old = {0, nullptr};
  return true;
}
bool takeList(TsCountedData& now, TsCountedData& old) {
  if (sameList(now, old)) return false;
  now = dupList(now);
  freeBytes(old.data);
  old = {0, nullptr};
  return true;
}

// The NUL-separated texts of LIST, within its length; a last text without
// its NUL ends at the list's end.
std::vector<std::string> texts(const TsCountedData& list) {
  std::vector<std::string> out;
  const char* p = static_cast<const char*>(list.data);
  if (!p) return out;
  // Works from the server's count, so the NULs dupList appended are not taken for further texts.
  // The five bytes "a", NUL, "b", "c", NUL give "a" and "bc"; two NULs alone give two empty texts,
  // which keeps later labels at their index.
  std::size_t n = list.count, start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != '\0') continue;
    out.emplace_back(p + start, i - start);
    start = i + 1;
  }
  // Reached with bytes left over only when the list does not end in NUL: "a", NUL, "b" yields "b"
  // here.
  if (start < n) out.emplace_back(p + start, n - start);
  return out;
}
}  // namespace

// ---- The windows that make nothing ----
void* TsGraphWindows::create(TsGraphWidgetRec*, void*, std::uint32_t, int, int, int, int, int) {
  // A null window makes createWindow report a failure and leave the widget without a chart.
  return nullptr;
}
CkChart* TsGraphWindows::chart(void*) { return nullptr; }
bool TsGraphWindows::copyToClipboard(void*) { return false; }
void TsGraphWindows::sendButtonEvent(void*, int, int, int, int, int, std::uint32_t, std::uint32_t) {
}
TsGraphWindows& TsGraphWindows::instance() { return *g_windows; }
// The pointer is kept, not owned: an installed object has to outlive its use here or be replaced
// first.
void TsGraphWindows::install(TsGraphWindows* windows) {
  g_windows = windows ? windows : &g_noWindows;
}

// Turns a mouse action on the chart into a toolkit event and runs the widget's callbacks with it.
// Kinds 1, 2 and 3 are press, release and double click; another kind runs no callback.
void tsGraphButtonEvent(TsGraphWidgetRec* w, int kind, int serie, int point, int x, int y,
                        std::uint32_t state, std::uint32_t button) {
  if (!w) return;
  std::unique_ptr<TsEventRec> event;
  switch (kind) {
    case 1:
      event = std::make_unique<TsButtonPressedEventRec>(w, w, serie, point, x, y, state, button);
      break;
    case 2:
      event = std::make_unique<TsButtonReleasedEventRec>(w, w, serie, point, x, y, state, button);
      break;
    case 3:
      event = std::make_unique<TsButtonDblClkEventRec>(w, w, serie, point, x, y, state, button);
      break;
    default:
      return;
  }
  // The call data only borrows the event, which is destroyed when this function returns, so a
  // callback must not keep the pointer.
  TsGraphCallData data{event.get(), serie, point, x, y};
  tsCallAll(w->callback, &data);
}

// ---- Tables ----
TsGraphTypeInfo tsGraphTypeInfo(std::uint32_t t) {
  switch (t) {
    case 0:
      return {TsGraphKind::kNone, false, false, true};
    case 3:
    case 4:
      return {TsGraphKind::kBar, false, false, true};
    case 6:
    case 13:
      return {TsGraphKind::kLine, false, false, false};
    case 7:
      return {TsGraphKind::kLine, true, false, false};
    case 8:
    case 14:
    case 20:
      return {TsGraphKind::kSurface, false, false, false};
    case 9:
    case 21:
      return {TsGraphKind::kPoints, false, false, false};
    case 15:
      return {TsGraphKind::kLine, true, true, false};
    case 16:
      return {TsGraphKind::kLine, false, true, false};
    default:
      // Types up to 22 without a case of their own (1, 2, 5, 10, 11, 12, 17, 18, 19 and 22) are
      // drawn as bars by DoGraphType. Larger numbers are invalid, and DoGraphType replaces them
      // with 4 before asking.
      return {t > 22 ? TsGraphKind::kInvalid : TsGraphKind::kFallback, false, false, true};
  }
}

// The highest graphStyle a type accepts, with 0 as the lowest. The answer -1 means there is no
// limit to check, so DoGraphStyle leaves the style of types such as 0, 12 or 13 as it is.
int tsGraphHighestStyle(std::uint32_t t) {
  switch (t) {
    case 3:
    case 4:
      return 11;
    case 5:
      return 1;
    case 8:
    case 14:
    case 17:
      return 2;
    case 9:
    case 11:
    case 18:
    case 21:
      return 3;
    case 20:
      return 5;
    case 1:
    case 2:
    case 6:
    case 7:
    case 10:
    case 15:
    case 16:
      return 7;
    default:
      return -1;
  }
}

// The middle number is an index into kDocks in applyLegend: 0 left, 1 top, 2 right, 3 bottom. A
// new place must stay within 0 to 3. Legends docked at the top or bottom run horizontally, those
// at the sides do not.
TsGraphLegendPlace tsGraphLegendPlace(std::uint32_t pos) {
  switch (pos) {
    case 0:
    case 1:
    case 7:
      return {true, 2, false};
    case 2:
      return {true, 1, true};
    case 3:
    case 4:
    case 5:
      return {true, 0, false};
    case 6:
      return {true, 3, true};
    default:
      return {false, 2, false};
  }
}

// Shares the axis length among all values, with 20 as the upper limit. A length of 400 with 50
// values gives 8; with 10 values the quotient 40 is cut to 20. A length or count below 1 gives 20,
// which also keeps the division from meeting zero.
std::int32_t tsGraphBarWidth(std::int64_t length, std::int64_t values) {
  if (length < 1 || values < 1) return 20;
  std::int64_t q = length / values;
  return q > 20 ? 20 : static_cast<std::int32_t>(q);
}

// ---- The widget ----
CkChart* TsGraphWidgetRec::chart() const {
  return nativeWindow ? graphs().chart(nativeWindow) : nullptr;
}

// Makes the native window, then the two axis wrappers on its chart. The wrappers exist only if
// this succeeds, which is why methods that use them first check the chart or an axis pointer.
void TsGraphWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = graphs().create(this, parentWindow, kTsGraphStyle, kTsGraphControlId, x, y,
                                 static_cast<int>(width), static_cast<int>(height));
  CkChart* c = chart();
  if (!c) {
    // Cleared so that chart() answers null from here on and the later steps skip this widget.
    nativeWindow = nullptr;
    tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
    return;
  }
  c->refresh();
  valueAxis = new TsGraphAxis(c, 1);
  categoryAxis = new TsGraphAxis(c, 0);
  // Grids start switched off because windowCreated calls applyGridStyle only for a style other
  // than 0.
  valueAxis->setGridVisible(false);
  categoryAxis->setGridVisible(false);
  categoryAxis->setTickIncrement(1.0);
}

// Bounds the number of sets alone and then together with the points. 400 sets of 400 points are
// 160000 values, above 128000, so numSets becomes 1. windowCreated runs this before DoNumPoints,
// so when only the product is too high it is the sets that give way and the points that stay.
void TsGraphWidgetRec::DoNumSets() {
  // Widened before multiplying, so that a huge pair of counts cannot wrap round to a small product
  // and pass.
  std::uint64_t values = static_cast<std::uint64_t>(numSets) * numPoints;
  if (numSets >= kMaxSets + 1) {
    report("DoNumSets()", __LINE__, "numSets too high");
    numSets = 1;
  } else if (values > kMaxValues) {
    report("DoNumSets()", __LINE__, "numSets * numPoints too high");
    numSets = 1;
  }
}

void TsGraphWidgetRec::DoNumPoints() {
  std::uint64_t values = static_cast<std::uint64_t>(numSets) * numPoints;
  if (numPoints >= kMaxPoints + 1) {
    report("DoNumPoints()", __LINE__, "numPoints too high");
    numPoints = 1;
  } else if (values > kMaxValues) {
    report("DoNumPoints()", __LINE__, "numSets * numPoints too high");
    numPoints = 1;
  } else if (numPoints == 0) {
    // Unlike the sets, the points may not be zero.
    report("DoNumPoints()", __LINE__, "numPoints may not be 0");
    numPoints = 1;
  }
}

// Takes the series off the chart and drops their manager. A second call does nothing, so
// DoGraphType and destroy can both call it without knowing whether a manager exists.
void TsGraphWidgetRec::deleteManager() {
  if (!serieManager) return;
  // The chart through the live window: a window gone with its parent took
  // its chart and series along.
  if (CkChart* c = chart()) c->removeAllSeries();
  delete serieManager;
  serieManager = nullptr;
}

// Builds an empty series manager for the current type and sets up both axes to match. It adds no
// values: callers follow it with DoGraphData. The counts must already be checked, as numSets
// decides the manager's capacity.
void TsGraphWidgetRec::DoGraphType() {
  CkChart* c = chart();
  if (!c) return;
  if (graphType > 22) {
    report("DoGraphType()", __LINE__, "Invalid GraphType");
    // Type 4 is a bar graph, so a widget with an unknown type still shows its data.
    graphType = 4;
  }
  deleteManager();
  // Set again below only for bar managers. The flag then stays set until the next rebuild, so
  // setValues works out the bar width anew on each call and not just once.
  barWidthPending = 0;
  TsGraphTypeInfo info = tsGraphTypeInfo(graphType);
  int capacity = static_cast<int>(std::min<Cardinal>(numSets, kMaxSets));
  if (info.kind == TsGraphKind::kFallback) {
    report("DoGraphType()", __LINE__,
           "This graph type is not supported anymore in this version of Qv. Showing a Bar "
           "Graph as fallback.");
    valueAxis->setAxisKind(TsGraphAxis::kLabeledStandard);
    categoryAxis->setAxisKind(TsGraphAxis::kLabeledStandard);
    categoryAxis->setDiscrete(true);
    serieManager = new CGraphBarSerieManager(c, nativeWindow, capacity);
    barWidthPending = 1;
  } else {
    valueAxis->setAxisKind(info.logValue ? TsGraphAxis::kLogarithmic
                                         : TsGraphAxis::kLabeledStandard);
    categoryAxis->setAxisKind(info.logCategory ? TsGraphAxis::kLogarithmic
                                               : TsGraphAxis::kLabeledStandard);
    categoryAxis->setDiscrete(info.discreteCategory);
    switch (info.kind) {
      case TsGraphKind::kBar:
        serieManager = new CGraphBarSerieManager(c, nativeWindow, capacity);
        barWidthPending = 1;
        break;
      case TsGraphKind::kLine:
        serieManager = new CGraphLineSerieManager(c, nativeWindow, capacity);
        break;
      case TsGraphKind::kSurface:
        serieManager = new CGraphSurfaceSerieManager(c, nativeWindow, capacity);
        break;
      case TsGraphKind::kPoints:
        serieManager = new CGraphPointsSerieManager(c, nativeWindow, capacity);
        break;
      default:
        // Reached for type 0, which has no series; a manager is made all the same, so DoGraphData
        // still finds one.
        serieManager = new CGraphNoSerieManager(c, nativeWindow);
        break;
    }
  }
  if (labelText.data) applyLabels(labelText, 0);
  if (yLabelText.data) applyLabels(yLabelText, 1);
  // The style limit depends on the type, so a style that suited the old type is checked again.
  // Style 7 is valid for type 3 but becomes 0 for type 8, whose highest is 2.
  DoGraphStyle();
}

void TsGraphWidgetRec::DoGraphStyle() {
  int highest = tsGraphHighestStyle(graphType);
  if (highest >= 0 && graphStyle > static_cast<Cardinal>(highest)) {
    report("DoGraphStyle()", __LINE__, "GraphStyle not valid for this GraphType");
    graphStyle = 0;
  }
}

// Adds the values to the manager set by set, then fits both axes to the extremes the manager
// reports. Values are stored one whole set after another: with 3 points per set, point 1 of set 1
// is at index 1 * 3 + 1 = 4.
void TsGraphWidgetRec::DoGraphData() {
  if (!serieManager || !valueAxis || !categoryAxis) return;
  if (graphData.values) {
    std::uint64_t announced = static_cast<std::uint64_t>(numSets) * numPoints;
    // More values than the two counts announce means the counts and the data do not belong
    // together, so none are drawn. The axis ranges below are still set.
    if (announced < graphData.count) {
      report("DoGraphData()", __LINE__, "GraphData out of range");
    } else {
      // Only the values present: a short array ends the chart early.
      for (std::uint64_t s = 0; s < numSets; ++s) {
        serieManager->addSerie();
        for (std::uint64_t p = 0; p < numPoints; ++p) {
          std::uint64_t i = s * numPoints + p;
          // Leaves only the loop over points. With 2 sets of 3 points and 4 values, set 0 is full
          // and set 1 gets one point; a set beyond the data still gets its series, so the series
          // index keeps matching s.
          if (i >= graphData.count) break;
          serieManager->addPoint(static_cast<int>(s), static_cast<std::int32_t>(p),
                                 static_cast<double>(graphData.values[i]));
        }
      }
    }
  }
  double ymin = serieManager->yMin, ymax = serieManager->yMax;
  // The lower margin is taken from the absolute value so that it moves downwards for either sign:
  // 100 becomes 95 and -100 becomes -105.
  double minimum = ymin - 0.05 * (ymin < 0 ? -ymin : ymin), maximum = ymax + 0.05 * ymax;
  // The two ends must differ for the range to have a height. If all values are 0 both ends are 0,
  // and the axis runs from 0 to 1.
  if (minimum == maximum) maximum = minimum + 1;
  valueAxis->setRange(minimum, maximum);
  categoryAxis->setRange(serieManager->xMin, serieManager->xMax);
}

void TsGraphWidgetRec::applyGridStyle() {
  // One test covers both axes, as they are created and deleted together.
  if (!valueAxis) return;
  if (gridStyle > 3) gridStyle = 3;
  // Style 1 shows the value grid, 2 the category grid, 3 both and 0 neither.
  valueAxis->setGridVisible(gridStyle == 1 || gridStyle == 3);
  categoryAxis->setGridVisible(gridStyle == 2 || gridStyle == 3);
}

void TsGraphWidgetRec::applyTitles(bool graph, bool bottom, bool left) {
  CkChart* c = chart();
  if (!c) return;
  // The flags say which titles to apply. A null text leaves the chart's title as it is.
  if (graph && graphTitle) {
    c->clearTitles();
    std::u16string all = wide(graphTitle);
    std::size_t start = 0;
    for (;;) {
      std::size_t nl = all.find(u'\n', start);
      // Each line of the text becomes a title of its own, and a newline at the end adds an empty
      // one. For the last line npos is passed on as the length, which takes the rest of the text.
      c->addTitle(all.substr(start, nl == std::u16string::npos ? nl : nl - start));
      if (nl == std::u16string::npos) break;
      start = nl + 1;
    }
    c->refresh();
  }
  if (bottom && bottomTitle) categoryAxis->setTitle(wide(bottomTitle));
  if (left && leftTitle) valueAxis->setTitle(wide(leftTitle));
}

// KIND selects the target: 0 category axis, 1 value axis, 3 series names. Kind 2, used for
// zLabelText, has no place on the chart and is ignored.
void TsGraphWidgetRec::applyLabels(const TsCountedData& list, int kind) {
  CkChart* c = chart();
  if (!c || kind == 2) return;
  std::vector<std::string> all = texts(list);
  int n = static_cast<int>(std::min<std::size_t>(all.size(), 0x7FFFFFFF));
  for (int i = 0; i < n; ++i) {
    std::u16string t = wide(all[static_cast<std::size_t>(i)].c_str());
    // A single trailing newline is dropped; others within the text stay.
    if (!t.empty() && t.back() == u'\n') t.pop_back();
    if (kind == 0)
      categoryAxis->setTickLabel(i, t);
    else if (kind == 1)
      valueAxis->setTickLabel(i, t);
    else if (serieManager)
      serieManager->setSerieName(i, t);
  }
  if (kind == 0) categoryAxis->setLabelCount(n, false);
  if (kind == 1) valueAxis->setLabelCount(n, true);
  // Giving names also switches the legend on. Where legendPos should have the last word,
  // applyLegend has to be called afterwards, as the rebuild in setValues does.
  if (kind == 3) c->legend().visible = true;
  c->refresh();
}

void TsGraphWidgetRec::applyLegend() {
  CkChart* c = chart();
  if (!c) return;
  TsGraphLegendPlace place = tsGraphLegendPlace(legendPos);
  // A hidden legend keeps its previous dock and direction.
  if (place.visible) {
    static constexpr CkLegend::Dock kDocks[] = {CkLegend::Dock::kLeft, CkLegend::Dock::kTop,
                                                CkLegend::Dock::kRight, CkLegend::Dock::kBottom};
    c->legend().dock = kDocks[place.dock];
    c->legend().horizontal = place.horizontal;
  }
  c->legend().visible = place.visible;
  c->refresh();
}

void TsGraphWidgetRec::applyBarWidth() {
  // The cast gives null both for no manager and for one of another family, so other graph types
  // leave here.
  auto* bars = dynamic_cast<CGraphBarSerieManager*>(serieManager);
  if (!bars || !categoryAxis) return;
  std::int64_t values = static_cast<std::int64_t>(numSets) * numPoints;
  bars->setBarWidth(tsGraphBarWidth(categoryAxis->axisLength(), values));
}

// Replaces out-of-range fields with a fixed value, which is not always the nearest bound:
// labelEvery 2000 becomes 1 and backgroundColor 17 becomes 7. With OLD given only changed fields
// are checked; with null, on window creation, all in the tables are.
void TsGraphWidgetRec::applyClamps(const TsGraphWidgetRec* old) {
  auto changed = [old](auto TsGraphWidgetRec::*field, const TsGraphWidgetRec* w) {
    return !old || old->*field != w->*field;
  };
  struct Clamp {
    Cardinal TsGraphWidgetRec::*field;
    Cardinal low, high, replacement;
  };
  static constexpr Clamp kClamps[] = {
      {&TsGraphWidgetRec::gridLineStyle, 0, 5, 5},
      {&TsGraphWidgetRec::leftTitleStyle, 0, 2, 2},
      {&TsGraphWidgetRec::rightTitleStyle, 0, 2, 2},
      {&TsGraphWidgetRec::labels, 0, 3, 3},
      {&TsGraphWidgetRec::labelEvery, 1, 1000, 1},
      {&TsGraphWidgetRec::tickFreq, 1, 1000, 1},
      {&TsGraphWidgetRec::tickStyle, 0, 3, 3},
      {&TsGraphWidgetRec::legendStyle, 0, 1, 1},
      {&TsGraphWidgetRec::legendSize, 1, 100, 100},
      {&TsGraphWidgetRec::lineStats, 0, 31, 0},
      {&TsGraphWidgetRec::backgroundStyle, 0, 3, 3},
      {&TsGraphWidgetRec::backgroundColor, 0, 16, 7},
      {&TsGraphWidgetRec::backgroundUse, 0, 6, 6},
      {&TsGraphWidgetRec::foregroundColor, 0, 16, 16},
      {&TsGraphWidgetRec::foregroundUse, 0, 13, 13},
      {&TsGraphWidgetRec::true3D, 0, 2, 2},
      {&TsGraphWidgetRec::gridStyle, 0, 3, 3},
  };
  for (const Clamp& k : kClamps)
    if (changed(k.field, this) && (this->*k.field < k.low || this->*k.field > k.high))
      this->*k.field = k.replacement;
  // A newly set labelStyle limits labels to 0 or 1. On creation, style 0 does not count as set.
  if (changed(&TsGraphWidgetRec::labelStyle, this) && (old || labelStyle != 0) && labels > 1)
    labels = 1;
  // Signed: the angles and the perspective.
  struct Signed {
    std::uint32_t TsGraphWidgetRec::*field;
    std::int32_t low, high, replacement;
  };
  static constexpr Signed kSigned[] = {
      {&TsGraphWidgetRec::rotation, -180, 180, 0},
      {&TsGraphWidgetRec::elevation, -60, 90, 0},
      {&TsGraphWidgetRec::perspective, INT32_MIN, 100, 50},
  };
  for (const Signed& k : kSigned) {
    // These fields are stored unsigned, so negative angles look like huge numbers until cast. A
    // rotation of -90 is kept, while 270 is replaced by 0. Perspective has no lower limit, as
    // INT32_MIN is its low bound.
    auto v = static_cast<std::int32_t>(this->*k.field);
    if (changed(k.field, this) && (v < k.low || v > k.high))
      this->*k.field = static_cast<std::uint32_t>(k.replacement);
  }
}

// Mode 4 acts as a one-time command to copy the chart. The field always returns to 2; otherwise
// each later setValues, which calls this unconditionally, would copy again.
void TsGraphWidgetRec::applyDrawMode() {
  if (drawMode > 8) drawMode = 2;
  if (drawMode == 4 && nativeWindow) graphs().copyToClipboard(nativeWindow);
  drawMode = 2;
}

// Applies all properties to the new chart at once. The counts come first because DoGraphType and
// DoGraphData rely on them, and the bar width comes last because it needs the manager and the
// final counts. Without a chart only the cursor fields are reset and the base class is called.
void TsGraphWidgetRec::windowCreated() {
  if (isRealized() && chart()) {
    DoNumSets();
    DoNumPoints();
    DoGraphType();
    if (graphStyle) DoGraphStyle();
    if (gridStyle) applyGridStyle();
    applyTitles(true, true, true);
    applyClamps(nullptr);
    if (graphData.values) DoGraphData();
    if (labelText.data) applyLabels(labelText, 0);
    if (yLabelText.data) applyLabels(yLabelText, 1);
    if (zLabelText.data) applyLabels(zLabelText, 2);
    if (legendText.data) applyLabels(legendText, 3);
    if (legendPos != kNoLegend) applyLegend();
    applyDrawMode();
    if (barWidthPending) applyBarWidth();
  }
  thisSet = 0;
  thisPoint = 0;
  TsWidgetRec::windowCreated();
}

// Until now the fields hold the creator's pointers. They are replaced by copies without being
// freed, since they are not the widget's; destroy frees only the copies. The manager and axes
// start null because createWindow makes them later, and destroy may come before that.
void TsGraphWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsGraphWidgetClassRec))) return;
  auto* w = static_cast<TsGraphWidgetRec*>(newObject);
  w->serieManager = nullptr;
  w->valueAxis = w->categoryAxis = nullptr;
  w->barWidthPending = 0;
  w->graphData = dupArray(w->graphData);
  w->extraData = dupArray(w->extraData);
  w->graphTitle = dupText(w->graphTitle);
  w->bottomTitle = dupText(w->bottomTitle);
  w->leftTitle = dupText(w->leftTitle);
  w->rightTitle = dupText(w->rightTitle);
  w->labelText = dupList(w->labelText);
  w->yLabelText = dupList(w->yLabelText);
  w->zLabelText = dupList(w->zLabelText);
  w->legendText = dupList(w->legendText);
}

void TsGraphWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsGraphWidgetClassRec))) return;
  auto* w = static_cast<TsGraphWidgetRec*>(object);
  // Comes first, while the manager and the axes on the same chart still exist.
  w->deleteManager();
  delete w->valueAxis;
  delete w->categoryAxis;
  w->valueAxis = w->categoryAxis = nullptr;
  freeBytes(w->graphData.values);
  freeBytes(w->extraData.values);
  w->graphData = w->extraData = {0, nullptr};
  for (char** t : {&w->graphTitle, &w->bottomTitle, &w->leftTitle, &w->rightTitle}) {
    tsFreeString(*t);
    *t = nullptr;
  }
  for (TsCountedData* d : {&w->labelText, &w->yLabelText, &w->zLabelText, &w->legendText}) {
    freeBytes(d->data);
    *d = {0, nullptr};
  }
}

// Brings the chart up to date after a change; CUR holds the old fields and W the new ones. The
// take functions run with or without a window, because W must own its copies before this returns:
// destroy will free whatever W points to. The early return for a missing window therefore stands
// after the last of them. Each path returns 0.
Boolean TsGraphWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                         ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsGraphWidgetClassRec))) return 0;
  auto* cur = static_cast<TsGraphWidgetRec*>(current);
  auto* w = static_cast<TsGraphWidgetRec*>(newObject);
  bool window = w->isRealized() && w->chart();
  if (window && w->numSets != cur->numSets) w->DoNumSets();
  if (window && w->numPoints != cur->numPoints) w->DoNumPoints();
  bool data = takeArray(w->graphData, cur->graphData);
  takeArray(w->extraData, cur->extraData);
  if (window && w->graphStyle != cur->graphStyle) w->DoGraphStyle();
  if (window && w->gridStyle != cur->gridStyle) w->applyGridStyle();
  bool graphTitle = takeText(w->graphTitle, cur->graphTitle);
  bool bottomTitle = takeText(w->bottomTitle, cur->bottomTitle);
  bool leftTitle = takeText(w->leftTitle, cur->leftTitle);
  takeText(w->rightTitle, cur->rightTitle);
  if (window) w->applyTitles(graphTitle, bottomTitle, leftTitle);
  if (window) w->applyClamps(cur);
  bool labels = takeList(w->labelText, cur->labelText);
  bool yLabels = takeList(w->yLabelText, cur->yLabelText);
  bool zLabels = takeList(w->zLabelText, cur->zLabelText);
  bool legend = takeList(w->legendText, cur->legendText);
  if (!window) return 0;
  if (zLabels && w->zLabelText.data) w->applyLabels(w->zLabelText, 2);
  if (legend && w->legendText.data) w->applyLabels(w->legendText, 3);
  if (w->legendPos != cur->legendPos) w->applyLegend();
  // A change of numSets or numPoints alone is checked above but does not redraw; the new counts
  // take effect at the next rebuild.
  if (w->graphType != cur->graphType || data || labels || yLabels) {
    w->DoGraphType();
    w->DoGraphData();
    if (w->labelText.data) w->applyLabels(w->labelText, 0);
    if (w->yLabelText.data) w->applyLabels(w->yLabelText, 1);
    // The names went with the old manager, so the new one has to be given them again.
    if (w->legendText.data) w->applyLabels(w->legendText, 3);
    // Puts the visibility from legendPos back after the names switched the legend on.
    w->applyLegend();
  }
  if (w->barWidthPending) w->applyBarWidth();
  w->applyDrawMode();
  w->thisSet = 0;
  w->thisPoint = 0;
  return 0;
}
