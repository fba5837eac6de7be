// The graphics window's full drawing pass against plain GDI: 5,000 mixed
// parts (rectangles, lines, polylines, polygons, pies, texts) drawn by the
// window's update into its real window, and the same shapes drawn with
// plain GDI calls (a pen and a brush made per shape, as the primitives do)
// into a window of the same size, in the same Wine session. Each side's
// best round is kept; prints "gwin ratio R (goal: within 2)". The goal is
// reported, not enforced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_gwin.h"
#include "ts_toolkit.h"

using namespace qvharness;

namespace {

// The shapes are placed from the same width and height that size both windows, so a change here
// keeps the two sides comparable.
constexpr int kParts = 5000, kRounds = 3, kWidth = 640, kHeight = 480;

struct Shape {
  int type;
  // The meaning depends on the type: for a rectangle or pie the second point is a width and
  // height, while for lines, polylines and polygons each point is a position.
  std::vector<TsPoint> points;
  COLORREF color;
};

// The same pseudo-random shapes on both sides.
std::vector<Shape> shapes() {
  std::vector<Shape> out;
  unsigned seed = 12345;
  auto next = [&](int limit) {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same sequence in every
    // run.
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so they are shifted out; the result runs
    // from 0 to limit - 1, and limit must be positive.
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(limit));
  };
  const int kinds[] = {kTsGPartRectangle, kTsGPartLine, kTsGPartPolyline,
                       kTsGPartPolygon,   kTsGPartPie,  kTsGPartText};
  for (int i = 0; i < kParts; ++i) {
    // The types take turns: 5,000 parts over 6 types give 834 rectangles and lines and 833 of each
    // other type.
    Shape s{kinds[i % 6], {}, RGB(next(256), next(256), next(256))};
    // The margin of 40 keeps shapes inside the window: x is at most 599 and an extent at most 39,
    // so the right edge reaches 638 of 640.
    const int x = next(kWidth - 40), y = next(kHeight - 40);
    switch (s.type) {
      case kTsGPartRectangle:
        s.points = {{x, y}, {10 + next(30), 10 + next(30)}};
        break;
      case kTsGPartPie:
        s.points = {{x, y}, {10 + next(30), 10 + next(30)}, {next(360), 30 + next(300)}};
        break;
      case kTsGPartText:
        s.points = {{x, y + 20}};
        break;
      default:
        s.points = {{x, y}, {x + next(40), y + next(40)}, {x + next(40), y + next(40)}};
        if (s.type == kTsGPartLine) s.points.resize(2);
    }
    out.push_back(s);
  }
  return out;
}

double milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  // Multiplying by 1000.0 first moves the sum to floating point, so fractions of a millisecond are
  // kept.
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(f.QuadPart);
}
LARGE_INTEGER now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

void drawPlain(HWND window, const std::vector<Shape>& all) {
  HDC dc = GetDC(window);
  RECT client{0, 0, kWidth, kHeight};
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  for (const Shape& s : all) {
    HPEN pen = CreatePen(PS_SOLID, 1, s.color);
    HBRUSH brush = CreateSolidBrush(s.color);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    std::vector<POINT> p;
    for (const TsPoint& q : s.points) p.push_back(POINT{q.x, q.y});
    switch (s.type) {
      case kTsGPartRectangle:
        Rectangle(dc, p[0].x, p[0].y, p[0].x + p[1].x, p[0].y + p[1].y);
        break;
      case kTsGPartLine:
        MoveToEx(dc, p[0].x, p[0].y, nullptr);
        LineTo(dc, p[1].x, p[1].y);
        break;
      case kTsGPartPolyline:
        Polyline(dc, p.data(), static_cast<int>(p.size()));
        break;
      case kTsGPartPolygon:
        Polygon(dc, p.data(), static_cast<int>(p.size()));
        break;
      case kTsGPartPie: {
        SetArcDirection(dc, AD_COUNTERCLOCKWISE);
        Pie(dc, p[0].x, p[0].y, p[0].x + p[1].x, p[0].y + p[1].y, p[0].x + p[1].x, p[0].y, p[0].x,
            p[0].y + p[1].y);
        break;
      }
      default:
        SetTextColor(dc, s.color);
        // TextOutW takes the top of the text by default: a text placed at y 100 is stored as 120
        // and drawn from 107.
        TextOutW(dc, p[0].x, p[0].y - 13, L"Part", 4);
    }
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  // GDI batches calls; without the flush, some of this drawing could fall outside the measured
  // time.
  GdiFlush();
  ReleaseDC(window, dc);
}

}  // namespace

class BenchGWin : public WidgetTest {};

TEST_F(BenchGWin, FullPassAgainstPlainGdi) {
  ASSERT_TRUE(TsToolkitStart());
  // Room for both windows side by side: the widget spans 5 to 645 and the plain window 660 to 1300
  // of 1310, so neither covers the other.
  makeShell(2 * kWidth + 30, kHeight + 20);
  auto* g =
      make<TsGWinWidget>("gwin", &tsGWinWidgetClassRec, shell,
                         {{TsN_x, 5}, {TsN_y, 5}, {TsN_width, kWidth}, {TsN_height, kHeight}});
  g->manageChild();
  ASSERT_TRUE(g->isRealized());
  const std::vector<Shape> all = shapes();
  int id = 0;
  for (const Shape& s : all) {
    TsGPartRec* p = tsToolkit->gwinCreatePart(g, s.type, ++id, 1, nullptr);
    ASSERT_NE(p, nullptr);
    if (s.type == kTsGPartText) tsToolkit->gpartSetText(g, p, "Part");
    tsToolkit->gpartSetPoints(g, p, static_cast<int>(s.points.size()), s.points.data());
    TsGCValues v{};
    // One pixel value for all three colours, as the plain side uses one colour for pen and brush.
    v.foreground = v.fillColor = v.background = TsColorTable::instance().allocPixel(s.color);
    v.lineWidth = 1;
    v.fillStyle = 0;
    v.fontSet = TsFontSetRec::defaultVariable();
    TsGCRec gc(kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCFillStyle |
                   kTsGCLineWidth | kTsGCFontSet,
               &v);
    tsToolkit->gpartSetGC(g, p, &gc);
  }
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, kWidth + 20, 5, kWidth,
                               kHeight, hwndOf(shell), nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  // Pending messages are handled before the timing starts, so that start-up painting does not
  // count in the first round.
  pumpPending();
  tsToolkit->gwinPaintNow(g);  // the first pass draws the new parts
  double best[2] = {1e9, 1e9};
  for (int round = 0; round < kRounds; ++round) {
    // Everything again: the whole client area is the update area.
    LARGE_INTEGER a = now();
    tsToolkit->gwinAddUpdateArea(g, 0, 0, kWidth, kHeight);
    tsToolkit->gwinPaintNow(g);
    // Drawing still batched for the widget is charged to its own time rather than to the plain
    // side.
    GdiFlush();
    LARGE_INTEGER b = now();
    drawPlain(plain, all);
    LARGE_INTEGER c = now();
    // The minimum is kept because outside disturbance can only lengthen a round; the start value
    // of 1e9 loses to any real time.
    best[0] = std::min(best[0], milliseconds(a, b));
    best[1] = std::min(best[1], milliseconds(b, c));
    std::printf("round %d: gwin %.1f ms, plain GDI %.1f ms\n", round, milliseconds(a, b),
                milliseconds(b, c));
  }
  screenshot(L"bench_gwin");
  // The floor of 0.001 ms prevents a division by zero. Best times of 30 and 20 ms print 1.50.
  std::printf("gwin ratio %.2f (goal: within 2)\n", best[0] / std::max(best[1], 0.001));
  DestroyWindow(plain);
}
