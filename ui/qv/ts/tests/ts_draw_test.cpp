// The drawing primitives into a device-independent bitmap under Wine. The
// checks read pixels loosely (a pixel or its neighbours), never a whole
// picture: what must be drawn, what must stay untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
