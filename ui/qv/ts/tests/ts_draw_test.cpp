// The drawing primitives into a device-independent bitmap under Wine. The
// checks read pixels loosely (a pixel or its neighbours), never a whole
// picture: what must be drawn, what must stay untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ts_display.h"
#include "ts_draw.h"
#include "ts_widget_classes.h"

namespace {

constexpr int kSize = 80;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class TsDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    bits_ = static_cast<std::uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    clear();
    TsGCValues v{};
    v.foreground = 0x000000;  // black (a static display's pixel is the colour)
    v.background = 0xFFFFFF;
    v.fillColor = 0x0000FF;  // red as 0x00BBGGRR
    v.fillStyle = 0;
    gc_ = new TsGCRec(kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCFillStyle, &v);
    widget_ = static_cast<TsWidgetRec*>(
        tsCreateObject("drawn", &tswtest::shellClass, nullptr, nullptr, 0));
    widget_->nativeWindow = this;  // realized as far as the primitives ask
  }
  void TearDown() override {
    widget_->nativeWindow = nullptr;
    widget_->destroy();
    delete gc_;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  void clear() {
    GdiFlush();
    for (int i = 0; i < kSize * kSize; ++i) bits_[i] = kWhite;
  }
  std::uint32_t at(int x, int y) {
    GdiFlush();
    return bits_[y * kSize + x] & 0xFFFFFF;
  }
  bool untouched() {
    GdiFlush();
    for (int i = 0; i < kSize * kSize; ++i)
      if ((bits_[i] & 0xFFFFFF) != kWhite) return false;
    return true;
  }
  // Whether a pixel within one of (X, Y) is not white.
  bool markedNear(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(x + dx, y + dy) != kWhite) return true;
    return false;
  }
  int markedCount() {
    GdiFlush();
    int n = 0;
    for (int i = 0; i < kSize * kSize; ++i) n += (bits_[i] & 0xFFFFFF) != kWhite;
    return n;
  }

  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  TsGCRec* gc_ = nullptr;
  TsWidgetRec* widget_ = nullptr;
};

TEST_F(TsDrawTest, NothingIsDrawnUnderTheLimits) {
  const TsPoint one[] = {{5, 5}};
  TsDrawLine(dc_, gc_, 5, 5, 5, 5);
  TsDrawRectangle(dc_, gc_, 5, 5, 0, 10);
  TsDrawRectangle(dc_, gc_, 5, 5, 10, -1);
  TsDrawLines(dc_, gc_, one, 1);
  TsDrawPolygon(dc_, gc_, one, 1);
  TsFillRectangle(dc_, gc_, 5, 5, 10, 0);
  TsFillRectangleMasked(dc_, gc_, 5, 5, 0, 10);
  TsFillPolygon(dc_, gc_, one, 1);
  TsFillEllipse(dc_, gc_, 5, 5, 0, 10);
  TsDrawArc(widget_, dc_, gc_, 5, 5, 0, 10, 0, 90);
  TsDrawPie(widget_, dc_, gc_, 5, 5, 10, -2, 0, 90);
  TsDrawString(dc_, gc_, 5, 20, "", kTsTextOpaque);
  widget_->nativeWindow = nullptr;  // not realized: the widget primitives stop
  TsDrawArc(widget_, dc_, gc_, 5, 5, 20, 20, 0, 90);
  TsDrawEllipse(widget_, dc_, gc_, 5, 5, 20, 20);
  TsFillPie(widget_, dc_, gc_, 5, 5, 20, 20, 0, 90);
  TsDrawEtchedLine(widget_, dc_, gc_, 5, 5, 20, 2, 0);
  widget_->nativeWindow = this;
  EXPECT_TRUE(untouched());
}

TEST_F(TsDrawTest, OneByOneRectangleIsOnePixel) {
  TsDrawRectangle(dc_, gc_, 20, 30, 1, 1);
  EXPECT_NE(at(20, 30), kWhite);
  EXPECT_EQ(markedCount(), 1);
  clear();
  TsDrawRectangle(dc_, gc_, 10, 10, 5, 4);
  EXPECT_NE(at(10, 10), kWhite);
  EXPECT_NE(at(14, 13), kWhite);  // the far corner is (x+width-1, y+height-1)
  EXPECT_EQ(at(15, 13), kWhite);
  EXPECT_EQ(at(12, 11), kWhite);  // an outline only
}

TEST_F(TsDrawTest, PieDrawsRadiiOnlyForAPartialArc) {
  // Box (10, 10, 40, 40): the centre (30, 30), angle 0 at (50, 30), 90 at (30, 10).
  TsPoint p0 = tsArcPoint(10, 10, 40, 40, 0), p90 = tsArcPoint(10, 10, 40, 40, 90);
  EXPECT_EQ(p0.x, 50);
  EXPECT_EQ(p0.y, 30);
  EXPECT_EQ(p90.x, 30);
  EXPECT_EQ(p90.y, 10);
  TsDrawPie(widget_, dc_, gc_, 10, 10, 40, 40, 90, 0);
  EXPECT_TRUE(markedNear(40, 30));   // on the radius to angle 0
  EXPECT_TRUE(markedNear(30, 20));   // on the radius to angle 90
  EXPECT_TRUE(markedNear(44, 16));   // on the quarter arc
  EXPECT_FALSE(markedNear(16, 44));  // the rest of the ellipse stays empty
  clear();
  TsDrawPie(widget_, dc_, gc_, 10, 10, 40, 40, 0, 360);
  EXPECT_FALSE(markedNear(40, 30));  // a whole ellipse: no radii
  EXPECT_FALSE(markedNear(30, 20));
  EXPECT_TRUE(markedNear(16, 44));
  EXPECT_TRUE(markedNear(10, 30));
}

TEST_F(TsDrawTest, ArcAnglesInEitherOrderDrawTheSameArc) {
  TsDrawArc(widget_, dc_, gc_, 10, 10, 40, 40, 0, 90);
  int first = markedCount();
  EXPECT_TRUE(markedNear(44, 16));
  clear();
  TsDrawArc(widget_, dc_, gc_, 10, 10, 40, 40, 90, 0);
  EXPECT_EQ(markedCount(), first);
  EXPECT_TRUE(markedNear(44, 16));
  EXPECT_FALSE(markedNear(16, 44));
}

TEST_F(TsDrawTest, EtchedLinesUseHighlightAndShadow) {
  const std::uint32_t highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const std::uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
  auto bgr = [](std::uint32_t c) {  // a DIB pixel 0x00RRGGBB from 0x00BBGGRR
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  // Fill the bitmap with a colour that is neither, so both lines show.
  for (int i = 0; i < kSize * kSize; ++i) bits_[i] = 0x123456;
  TsDrawEtchedLine(widget_, dc_, gc_, 10, 40, 30, 2, 0);
  EXPECT_EQ(at(20, 40), bgr(shadow));
  EXPECT_EQ(at(20, 41), bgr(highlight));
  EXPECT_EQ(gc_->values().foreground, 0u);  // put back

  clear();
  TsDrawEtchedLine(widget_, dc_, gc_, 10, 10, 30, 20, 8);
  EXPECT_EQ(at(25, 29), bgr(highlight));  // the box's bottom light line
  EXPECT_EQ(at(25, 10), bgr(shadow));     // its top dark line

  clear();
  gc_->edit(0).background = 0;  // equal colours: both lines in that colour
  TsDrawEtchedLine(widget_, dc_, gc_, 10, 40, 30, 2, 0);
  EXPECT_EQ(at(20, 40), 0u);
  EXPECT_EQ(at(20, 41), 0u);
}

TEST_F(TsDrawTest, FillsUseTheFillColourAndTheOutline) {
  TsFillRectangle(dc_, gc_, 10, 10, 20, 20);
  EXPECT_EQ(at(20, 20), 0xFF0000u);  // the fill colour inside
  EXPECT_EQ(at(10, 20), 0u);         // the pen's outline
  EXPECT_EQ(at(31, 20), kWhite);
  clear();
  TsFillEllipse(dc_, gc_, 10, 10, 40, 20);
  EXPECT_EQ(at(30, 20), 0xFF0000u);
  EXPECT_EQ(at(11, 11), kWhite);  // outside the ellipse's corner
}

// Solid lines of width 0 and 1 are drawn with a thin pen plus the end point
// a slanted geometric line sets: every primitive that takes that path must
// set exactly the pixels the context's own geometric pen sets, for every cap
// and join. The reference draws each figure with that pen straight through GDI.
TEST_F(TsDrawTest, ThinLinesSetTheGeometricPensPixels) {
  struct Figure {
    const char* name;
    int kind;  // 0 line, 1 polyline, 2 polygon, 3 rectangle, 4-7 fills
    std::vector<TsPoint> points;
    bool blank = false;  // draws nothing with either pen
  };
  const Figure figures[] = {
      {"slanted line", 0, {{5, 5}, {60, 31}}},
      {"steep line", 0, {{40, 70}, {37, 3}}},
      {"short slanted line", 0, {{20, 20}, {21, 21}}},
      {"horizontal line", 0, {{70, 10}, {3, 10}}},
      {"vertical line", 0, {{10, 3}, {10, 70}}},
      {"polyline ending slanted", 1, {{5, 5}, {40, 5}, {60, 50}}},
      {"polyline ending straight", 1, {{5, 60}, {30, 20}, {30, 70}}},
      {"polyline ending on a repeated point", 1, {{5, 60}, {30, 20}, {30, 20}}},
      {"polyline of one repeated point", 1, {{30, 30}, {30, 30}, {30, 30}}, true},
      {"polyline back to its start", 1, {{10, 10}, {50, 30}, {10, 10}}},
      {"polygon", 2, {{10, 10}, {70, 20}, {50, 70}, {20, 60}, {35, 35}}},
      {"rectangle", 3, {{7, 9}, {50, 33}}},
      {"one-pixel rectangle", 3, {{20, 30}, {1, 1}}},
      {"one-wide rectangle", 3, {{20, 10}, {1, 40}}},
      {"filled rectangle", 4, {{7, 9}, {50, 33}}},
      {"filled polygon", 5, {{10, 10}, {70, 20}, {50, 70}, {20, 60}}},
      {"filled pie", 6, {{10, 10}, {50, 40}, {30, 200}}},
      {"filled ellipse", 7, {{6, 12}, {61, 37}}},
  };
  auto snapshot = [&] {
    GdiFlush();
    return std::vector<std::uint32_t>(bits_, bits_ + kSize * kSize);
  };
  for (int width = 0; width <= 1; ++width)
    for (int cap = 0; cap <= 2; ++cap) {
      TsGCValues v{};
      v.foreground = 0x000000;
      v.fillColor = 0x0000FF;
      v.lineWidth = width;
      v.capStyle = cap;
      v.joinStyle = cap;
      TsGCRec gc(kTsGCForeground | kTsGCFillColor | kTsGCLineAttributes, &v);
      for (const Figure& f : figures) {
        const std::vector<TsPoint>& q = f.points;
        const int n = static_cast<int>(q.size());
        clear();
        switch (f.kind) {
          case 0: TsDrawLine(dc_, &gc, q[0].x, q[0].y, q[1].x, q[1].y); break;
          case 1: TsDrawLines(dc_, &gc, q.data(), n); break;
          case 2: TsDrawPolygon(dc_, &gc, q.data(), n); break;
          case 3: TsDrawRectangle(dc_, &gc, q[0].x, q[0].y, q[1].x, q[1].y); break;
          case 4: TsFillRectangle(dc_, &gc, q[0].x, q[0].y, q[1].x, q[1].y); break;
          case 5: TsFillPolygon(dc_, &gc, q.data(), n); break;
          case 6:
            TsFillPie(widget_, dc_, &gc, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y);
            break;
          default: TsFillEllipse(dc_, &gc, q[0].x, q[0].y, q[1].x, q[1].y);
        }
        const std::vector<std::uint32_t> drawn = snapshot();

        clear();
        HGDIOBJ oldPen = SelectObject(dc_, static_cast<HPEN>(gc.createPen()));
        HGDIOBJ oldBrush = SelectObject(dc_, static_cast<HBRUSH>(gc.createBrush()));
        std::vector<POINT> p;
        for (const TsPoint& t : q) p.push_back(POINT{t.x, t.y});
        const int x = q[0].x, y = q[0].y;
        switch (f.kind) {
          case 0:
            MoveToEx(dc_, x, y, nullptr);
            LineTo(dc_, q[1].x, q[1].y);
            break;
          case 1: Polyline(dc_, p.data(), n); break;
          case 2:
            p.push_back(p.front());
            Polyline(dc_, p.data(), n + 1);
            break;
          case 3: {
            const int w = q[1].x, h = q[1].y;
            const POINT c[] = {{x, y}, {x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}, {x, y}};
            Polyline(dc_, c, 5);
            if (w == 1 && h == 1) {
              MoveToEx(dc_, x, y, nullptr);
              LineTo(dc_, x + 1, y);
            }
            break;
          }
          case 4: Rectangle(dc_, x, y, x + q[1].x, y + q[1].y); break;
          case 5: Polygon(dc_, p.data(), n); break;
          case 6: {
            const int w = q[1].x, h = q[1].y;
            const TsPoint s = tsArcPoint(x, y, w, h, q[2].x), e = tsArcPoint(x, y, w, h, q[2].y);
            SetArcDirection(dc_, AD_COUNTERCLOCKWISE);
            Pie(dc_, x, y, x + w, y + h, s.x, s.y, e.x, e.y);
            break;
          }
          default: Ellipse(dc_, x, y, x + q[1].x, y + q[1].y);
        }
        DeleteObject(SelectObject(dc_, oldBrush));
        DeleteObject(SelectObject(dc_, oldPen));
        const std::vector<std::uint32_t> reference = snapshot();
        int differing = 0;
        for (int i = 0; i < kSize * kSize; ++i) differing += drawn[i] != reference[i];
        EXPECT_EQ(differing, 0) << f.name << ", width " << width << ", cap and join " << cap;
        EXPECT_EQ(f.blank, untouched()) << f.name;
      }
    }
}

}  // namespace
