// The graph window: a chart kit "ChartCtrl" window of the chart widget.
// The kit's window procedure does the painting, layout and hit testing;
// this window adds the copy of the chart picture to the clipboard and the
// toolkit button events that the series mouse listener asks for.
#pragma once

#include <cstdint>

#include "chartkit_win32.h"
#include "fw.h"
#include "qv_core.h"

class QvCGraph : public fw::Window, public QvCCore {
 public:
  explicit QvCGraph(TsWidgetRec* widget) : QvCCore(widget, true) {}
  void postNcDestroy() override { delete this; }
  // A callback may destroy the widget while its window handles a click.
  LRESULT windowProc(fw::Message& m) override;

  CkChart* chart() const { return ckChartOf(handle()); }
  // The chart, background first, painted into a bitmap of the client
  // area, which goes on the clipboard as CF_BITMAP (deleted when the
  // clipboard does not take it).
  void CopyToClipboard();
  // Kind 1 pressed, 2 released, 3 double click; the widget's answer, 0
  // without widget or for another kind.
  LRESULT SendButtonEvent(int kind, int x, int y, int rootX, int rootY, std::uint32_t state,
                          std::uint32_t button);
};

// Installs the chart windows of this layer for the graph widget.
void qvInstallGraphWindows();
