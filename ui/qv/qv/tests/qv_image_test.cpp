// A pixmap's picture in a native window: the toolkit makes the image from
// colour indices and a colormap's pixels (as the display manager does for a
// pixmap) and the window paints it, on the true-colour test display and on a
// palette display (a graphics device that answers as one and hands its
// palette calls to GDI). The window is read back, and a screenshot kept.
#include <windows.h>

#include <gtest/gtest.h>

#include "qortest.h"
#include "qv_core.h"
#include "qv_test_windows.h"
#include "ts_display.h"
#include "ts_draw.h"
#include "ts_gc.h"
#include "ts_image.h"
#include "ts_toolkit.h"

namespace {

// The colormap: 0xRRGGBB colours as the server sends them.
constexpr std::uint32_t kColormap[] = {0xC80000, 0x00A000, 0x0000DC, 0xFAFA00};
constexpr COLORREF kBackground = RGB(90, 90, 90);
constexpr int kWidth = 6, kHeight = 4, kScale = 8;

COLORREF colourOf(int index) {
  const std::uint32_t c = kColormap[index];
  return RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
}
int indexAt(int x, int y) { return (x + 2 * y) % 4; }

// The device of a palette screen on the true-colour display: it answers
// with a palette and passes every palette call to GDI.
class PaletteScreen : public TsGraphicsDevice {
 public:
  int paletteCapability() override { return 1; }
  bool readMetrics(TsDisplayMetrics* out) override {
    if (!gdi().readMetrics(out)) return false;
    out->bitsPerPixel = 8;
    out->numColors = 20;
    return true;
  }
  bool paletteGeometry(int* size, int* reserved) override {
    *size = 256;
    *reserved = 20;
    return true;
  }
  void systemPaletteEntries(TsPaletteEntry* entries, int count) override {
    for (int i = 0; i < count; ++i) entries[i] = TsPaletteEntry{0, 0, 0, 0};
  }
  void* createPalette(const TsPaletteEntry* e, int count) override {
    return gdi().createPalette(e, count);
  }
  void deletePalette(void* p) override { gdi().deletePalette(p); }
  void setPaletteEntry(void* p, int index, const TsPaletteEntry& e) override {
    gdi().setPaletteEntry(p, index, e);
  }
  int nearestPaletteIndex(void* p, std::uint32_t c) override {
    return gdi().nearestPaletteIndex(p, c);
  }
  void animateEntry(void* p, int index, const TsPaletteEntry& e) override {
    gdi().animateEntry(p, index, e);
  }
  int realizeInWindow(void* p, void* w, bool background) override {
    return gdi().realizeInWindow(p, w, background);
  }
  void selectForDrawing(void* p, void* dc, bool realize) override {
    gdi().selectForDrawing(p, dc, realize);
  }
  std::uint32_t systemColor(int index) override { return gdi().systemColor(index); }
  bool chooseColor(std::uint32_t, std::uint32_t*) override { return false; }

 private:
  static TsGraphicsDevice& gdi() { return tsPlatformGraphicsDevice(); }
};

// A top-level window that paints the image one to one at (10, 10) and
// stretched at (80, 10) over its background.
struct Painting {
  TsImageRec* image = nullptr;
  TsGCRec* gc = nullptr;
  int paints = 0;
} g_painting;

LRESULT CALLBACK paintProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(kBackground);
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  // No palette selected here: the image takes the client's palette itself.
  TsDrawImage(dc, g_painting.gc, g_painting.image, 10, 10, kWidth, kHeight, 0);
  TsDrawImage(dc, g_painting.gc, g_painting.image, 80, 10, kWidth * kScale, kHeight * kScale, 0);
  EndPaint(hwnd, &ps);
  ++g_painting.paints;
  return 0;
}

class QvPixmapImage : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) tsSetGraphicsDevice(&palette_);
    TsColorTable::resetInstance();
    TsDisplay::resetInstance();
    TsToolkitStart();
    ASSERT_EQ(TsDisplay::instance().isStaticColor(), !GetParam());
    static const wchar_t* cls = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = paintProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"QvPixmapImageTest";
      RegisterClassW(&wc);
      return L"QvPixmapImageTest";
    }();
    hwnd_ = CreateWindowExW(0, cls, L"pixmap", WS_POPUP, 30, 30, 140, 60, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd_, nullptr);
    g_painting = Painting{};
    // The colormap's pixels first: Wine resolves a table of palette indexes
    // only through as many palette entries as the table has (an index
    // beyond them wraps round), so on the palette display the colormap's
    // entries must be the palette's first ones. Windows takes any entry.
    for (int i = 0; i < 4; ++i) pixels_[i] = tsToolkit->allocColor(kColormap[i]);
    if (GetParam()) {
      for (int i = 0; i < 4; ++i) ASSERT_EQ(pixels_[i], kTsIndexedPixel + static_cast<TsPixel>(i));
    }
    g_painting.gc = tsToolkit->createGC(0, nullptr);
  }
  void TearDown() override {
    if (hwnd_) DestroyWindow(hwnd_);
    if (g_painting.image) tsToolkit->destroyImage(g_painting.image);
    if (g_painting.gc) tsToolkit->freeGC(g_painting.gc);
    g_painting = Painting{};
    tsSetGraphicsDevice(nullptr);
    TsColorTable::resetInstance();
    TsDisplay::resetInstance();
  }

  // The pixmap's image: the colormap's pixels and one index per pixel.
  TsImageRec* makeImage(int transparent) {
    unsigned char indexes[kWidth * kHeight];
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        indexes[y * kWidth + x] = static_cast<unsigned char>(indexAt(x, y));
    return tsToolkit->createImage(kWidth, kHeight, 8, indexes, sizeof indexes, pixels_, 4,
                                  transparent);
  }

  // Shows the window, paints it and reads pixel (X, Y) of its client area.
  void show() {
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    qvtest::pumpUntil([] { return g_painting.paints > 0; });
    ASSERT_GT(g_painting.paints, 0);
  }
  COLORREF at(int x, int y) {
    HDC dc = GetDC(hwnd_);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return c;
  }

  PaletteScreen palette_;
  TsPixel pixels_[4] = {};
  HWND hwnd_ = nullptr;
};

TEST_P(QvPixmapImage, PaintsTheColormapsColoursOneToOneAndStretched) {
  g_painting.image = makeImage(kTsNoTransparency);
  ASSERT_NE(g_painting.image, nullptr);
  EXPECT_EQ(g_painting.image->staticColors(), !GetParam());
  show();
  qortest::save_screenshot(GetParam() ? L"qv_pixmap_palette" : L"qv_pixmap_truecolour");
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(at(10 + x, 10 + y), colourOf(indexAt(x, y))) << x << "," << y;
      EXPECT_EQ(at(80 + x * kScale + kScale / 2, 10 + y * kScale + kScale / 2),
                colourOf(indexAt(x, y)))
          << "stretched " << x << "," << y;
    }
  EXPECT_EQ(at(9, 10), kBackground);
  EXPECT_EQ(at(10 + kWidth, 10), kBackground);
}

TEST_P(QvPixmapImage, ATransparentIndexShowsTheWindowBelow) {
  g_painting.image = makeImage(1);
  ASSERT_NE(g_painting.image, nullptr);
  show();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int index = indexAt(x, y);
      const COLORREF want = index == 1 ? kBackground : colourOf(index);
      EXPECT_EQ(at(10 + x, 10 + y), want) << x << "," << y;
      EXPECT_EQ(at(80 + x * kScale + kScale / 2, 10 + y * kScale + kScale / 2), want)
          << "stretched " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, QvPixmapImage, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Palette" : "TrueColour";
                         });

}  // namespace
