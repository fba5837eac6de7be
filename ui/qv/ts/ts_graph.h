// The graph widget's native side and its tables. The widget draws nothing
// itself: the native layer installs a TsGraphWindows whose windows each
// hold a chart of the chart kit, and the widget builds series, axes,
// titles and a legend on that chart. The tables the widget follows are
// here as plain functions so that they can be read and checked alone.
#pragma once

#include <cstdint>
#include <string>

#include "ts_calldata.h"

class CkChart;
class TsGraphWidgetRec;

// The call data of the graph's "callback": serie and point 1-based (-1
// both off the points), x and y the pointer in the chart.
struct TsGraphCallData {
  TsEventRec* event;
  std::int32_t serie, point, x, y;
};

class TsGraphWindows {
 public:
  virtual ~TsGraphWindows() = default;
  // A chart window under PARENT (null: none was made).
  virtual void* create(TsGraphWidgetRec* widget, void* parent, std::uint32_t style, int id, int x,
                       int y, int width, int height);
  // The chart of WINDOW (null: none).
  virtual CkChart* chart(void* window);
  // Puts WINDOW's chart picture on the clipboard; false when it could not.
  virtual bool copyToClipboard(void* window);
  // The button event of the chart window's widget (see tsGraphButtonEvent).
  virtual void sendButtonEvent(void* window, int kind, int serie, int point, int x, int y,
                               std::uint32_t state, std::uint32_t button);

  static TsGraphWindows& instance();
  static void install(TsGraphWindows* windows);  // null: the windows that make nothing
};

// Runs WIDGET's "callback" for a button event of KIND 1 (pressed), 2
// (released) or 3 (double click); other kinds are ignored. The event
// carries the serie and point as its x and y, the pointer as its root
// position, as the display manager's window callback reads them.
void tsGraphButtonEvent(TsGraphWidgetRec* widget, int kind, int serie, int point, int x, int y,
                        std::uint32_t state, std::uint32_t button);

// ---- Tables ----
enum class TsGraphKind { kNone, kBar, kLine, kSurface, kPoints, kFallback, kInvalid };
struct TsGraphTypeInfo {
  TsGraphKind kind;
  bool logValue, logCategory, discreteCategory;
};
TsGraphTypeInfo tsGraphTypeInfo(std::uint32_t graphType);
// The highest valid style of GRAPHTYPE, -1 when the style is not checked.
int tsGraphHighestStyle(std::uint32_t graphType);
// The legend of LEGENDPOS: visible, its dock side (0 left, 1 top, 2 right,
// 3 bottom) and whether its entries run horizontally.
struct TsGraphLegendPlace {
  bool visible;
  int dock;
  bool horizontal;
};
TsGraphLegendPlace tsGraphLegendPlace(std::uint32_t legendPos);
// The bar width for an axis of LENGTH pixels and VALUES values.
std::int32_t tsGraphBarWidth(std::int64_t length, std::int64_t values);

inline constexpr std::uint32_t kTsGraphStyle = 0x40000000 | 0x04000000 | 0x02000000;
inline constexpr int kTsGraphControlId = 1000;
