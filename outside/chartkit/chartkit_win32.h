// The chart kit's Windows half: the window class "ChartCtrl", whose window
// owns a chart and paints it, lays it out when sized or refreshed, and
// hands its mouse buttons to the chart's hit test; and the GDI canvas that
// draws a chart into any device context (a window's, a memory bitmap's).
#pragma once

#include <windows.h>

#include <string>

#include "chartkit.h"

class CkGdiCanvas : public CkCanvas {
 public:
  // Draws into DC with FONT (null: the GUI font); the DC's state is put
  // back at destruction.
  CkGdiCanvas(HDC dc, HFONT font);
  ~CkGdiCanvas() override;
  CkGdiCanvas(const CkGdiCanvas&) = delete;
  CkGdiCanvas& operator=(const CkGdiCanvas&) = delete;

  void fillRect(const CkRect& r, CkColor c) override;
  void frameRect(const CkRect& r, CkColor c) override;
  void polyline(const CkPixel* points, std::size_t count, CkColor c, int width) override;
  void polygon(const CkPixel* points, std::size_t count, CkColor c, Fill fill) override;
  void shape(Shape s, const CkRect& r, CkColor c) override;
  void text(int x, int y, const std::u16string& t, CkColor c, bool vertical) override;
  CkPixel textSize(const std::u16string& t) override;

 private:
  HDC dc_;
  HFONT font_;
  HFONT vertical_ = nullptr;  // made on first use
  int saved_;
};

// Registers "ChartCtrl" (once per process); false when it could not.
bool ckRegisterChartClass();
// The chart of a "ChartCtrl" window; null for any other window.
CkChart* ckChartOf(HWND window);
// Paints WINDOW's chart, background first, into DC over its client area.
void ckDrawChart(HWND window, HDC dc);
