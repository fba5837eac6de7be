// The chart's drawing against plain GDI, under Wine: 100,000 points (20
// line series of 5,000) drawn by the chart into a memory bitmap, against
// one Polyline per series of the same pixels into a bitmap of the same
// size, in the same session. Prints both times and their ratio.
//
//   bench_chart_draw [ROUNDS]     (default 5; the best round counts)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chartkit_win32.h"

namespace {
constexpr int kSeries = 20, kPoints = 5000, kWidth = 1024, kHeight = 768;

double now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  CkChart chart;
  chart.horizontalAxis().setMinMax(0, kPoints - 1);
  chart.verticalAxis().setMinMax(-1000, 1000);
  unsigned seed = 12345;
  for (int s = 0; s < kSeries; ++s) {
    CkLineSerie* line = chart.createLineSerie();
    double y = 0;
    for (int p = 0; p < kPoints; ++p) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + static_cast<int>((seed >> 16) % 21) - 10, -1000.0, 1000.0);
      line->addPoint(p, y);
    }
  }
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(mem, bmp);
  const CkRect rect{0, 0, kWidth, kHeight};
  // The same pixels for the plain run, from the chart's own layout.
  {
    CkGdiCanvas canvas(mem, nullptr);
    chart.layout(canvas, rect);
  }
  std::vector<std::vector<POINT>> lines;
  for (const auto& s : chart.series()) {
    std::vector<POINT> pts;
    for (const CkPoint& p : s->points())
      pts.push_back({static_cast<LONG>(chart.horizontalAxis().pixelOf(p.x)),
                     static_cast<LONG>(chart.verticalAxis().pixelOf(p.y))});
    lines.push_back(std::move(pts));
  }
  double best_chart = 1e300, best_plain = 1e300;
  for (int r = 0; r < rounds; ++r) {
    double t0 = now();
    {
      CkGdiCanvas canvas(mem, nullptr);
      chart.draw(canvas, rect);
    }
    GdiFlush();
    double t1 = now();
    RECT all{0, 0, kWidth, kHeight};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      HPEN pen = CreatePen(PS_SOLID, 2, chart.series()[i]->color());
      HGDIOBJ was = SelectObject(mem, pen);
      Polyline(mem, lines[i].data(), static_cast<int>(lines[i].size()));
      SelectObject(mem, was);
      DeleteObject(pen);
    }
    GdiFlush();
    double t2 = now();
    best_chart = std::min(best_chart, t1 - t0);
    best_plain = std::min(best_plain, t2 - t1);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  std::printf("chart_draw points=%d chart_ms=%.3f polyline_ms=%.3f ratio=%.2f (goal: within 2)\n",
              kSeries * kPoints, best_chart, best_plain,
              best_plain > 0 ? best_chart / best_plain : 0.0);
  return 0;
}
