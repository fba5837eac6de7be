// The colour table and the display record over a fake screen: pixel
// encodings, allocation up to the limit and the nearest entry after it,
// the palette-relative form, animation cells, shades, the display's
// resources and system colours, and the converters' view of them.
#include <gtest/gtest.h>

#include <cstring>

#include "ts_capture.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_resource.h"

namespace {
std::uint32_t bgr(int r, int g, int b) { return static_cast<std::uint32_t>(r | g << 8 | b << 16); }

TEST(TsColorTable, StaticDisplayAnswersTheColourItself) {
  FakeDevice device;
  device.capability = 0;
  FakeScreen screen(device);
  TsLogCapture capture;
  TsColorTable& table = TsColorTable::instance();
  EXPECT_TRUE(table.isStatic());
  EXPECT_EQ(table.allocColor(0xFF0000), 0x000000FFu);
  EXPECT_EQ(table.queryColor(0x000000FF), 0xFF0000u);
  EXPECT_EQ(table.used(), 0);
  EXPECT_EQ(device.sets, 0);
  EXPECT_EQ(table.realize(nullptr, false), 0);
  EXPECT_TRUE(capture.lines().empty());

  // An indexed pixel has no meaning here: reported, its low 24 bits.
  EXPECT_EQ(table.getColor(0x01000005), 5u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "Output device is not a raster device, but pixel is indexed");
  EXPECT_EQ(capture.lines()[0].function, "TsMSShadowedPalette::getColor(TsPixel)");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kErrorFlags);
}

TEST(TsColorTable, PaletteFillsThenGivesTheNearestEntry) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  ASSERT_FALSE(table.isStatic());
  EXPECT_EQ(table.paletteSize(), 256);
  EXPECT_EQ(table.limit(), 236);
  // The logical palette starts as the system palette.
  EXPECT_EQ(device.logical[200].red, 200);

  // 236 distinct colours (none grey) get entries of their own, in order.
  for (int i = 0; i < 236; ++i) {
    std::uint32_t c = bgr(i, 255 - i, 7);
    ASSERT_EQ(table.allocPixel(c), 0x01000000u + static_cast<unsigned>(i)) << i;
    EXPECT_EQ(table.getColor(0x01000000u + static_cast<unsigned>(i)), c);
  }
  EXPECT_EQ(table.used(), 236);
  EXPECT_EQ(device.logical[10].red, 10);
  EXPECT_EQ(device.logical[10].green, 245);

  // The same colour again: the same pixel, nothing set, not marked.
  table.selectForDrawing(nullptr);
  EXPECT_FALSE(table.changed());
  int sets = device.sets;
  EXPECT_EQ(table.allocPixel(bgr(3, 252, 7)), 0x01000003u);
  EXPECT_EQ(device.sets, sets);
  EXPECT_FALSE(table.changed());

  // Full: the 237th colour takes the nearest entry of the whole palette,
  // here one of the system greys copied in at set-up.
  EXPECT_EQ(table.allocPixel(bgr(250, 250, 250)), 0x01000000u + 250);
  EXPECT_EQ(table.queryColor(0x01000000u + 250), 0xFAFAFAu);
  EXPECT_EQ(table.used(), 236);
  EXPECT_EQ(device.sets, sets);
  // When the device knows no nearest entry: the palette-relative form.
  device.nearestKnown = false;
  EXPECT_EQ(table.allocPixel(bgr(1, 2, 3)), 0x02000000u + bgr(1, 2, 3));
  EXPECT_EQ(table.queryColor(0x02000000u + bgr(1, 2, 3)), 0x010203u);
}

TEST(TsColorTable, NewEntriesMarkThePaletteForTheNextDraw) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  table.selectForDrawing(nullptr);
  EXPECT_EQ(device.realizes, 0);
  table.allocColor(0x123456);
  EXPECT_TRUE(table.changed());
  table.selectForDrawing(nullptr);
  EXPECT_EQ(device.realizes, 1);
  EXPECT_FALSE(table.changed());
  EXPECT_EQ(table.realize(nullptr, true), 7);
}

TEST(TsColorTable, IndexesOutsideThePaletteAreRefused) {
  FakeDevice device;
  FakeScreen screen(device);
  TsLogCapture capture;
  TsColorTable& table = TsColorTable::instance();
  TsPixel cell;
  ASSERT_TRUE(table.allocColorCell(&cell));
  // A pixel naming entry 300 (or 0xFFFF) of a 256-entry palette.
  EXPECT_EQ(table.getColor(0x01000000u + 300), 0u);
  EXPECT_EQ(table.getColor(0x0100FFFFu), 0u);
  ASSERT_EQ(capture.texts().size(), 2u);
  EXPECT_EQ(capture.texts()[0], "Pixel index is outside the palette");
  int sets = device.sets;
  table.storeColor(0x01000000u + 300, 0xFFFFFF);
  table.freeColorCell(0x01000000u + 300);
  EXPECT_EQ(device.sets, sets);
  EXPECT_EQ(device.animated, -1);
  EXPECT_EQ(table.cells(), 1);
}

TEST(TsColorTable, AnimationCellsComeFromTheTopAndReturnFromTheBottom) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  TsPixel a, b, c;
  ASSERT_TRUE(table.allocColorCell(&a));
  ASSERT_TRUE(table.allocColorCell(&b));
  ASSERT_TRUE(table.allocColorCell(&c));
  EXPECT_EQ(a, 0x01000000u + 235);
  EXPECT_EQ(b, 0x01000000u + 234);
  EXPECT_EQ(c, 0x01000000u + 233);
  EXPECT_EQ(table.limit(), 233);
  EXPECT_EQ(table.entry(234).flags, 1);

  // Only animation cells take stored colours; they are animated.
  table.storeColor(b, 0x102030);
  EXPECT_EQ(table.queryColor(b), 0x102030u);
  EXPECT_EQ(device.animated, 234);
  EXPECT_EQ(device.logical[234].red, 0x10);
  EXPECT_EQ(device.logical[234].blue, 0x30);
  EXPECT_EQ(device.logical[234].flags, 1);
  device.animated = -1;
  TsPixel plain = table.allocColor(0x445566);
  table.storeColor(plain, 0xFFFFFF);
  EXPECT_EQ(device.animated, -1);

  // Freeing a middle cell keeps the range; freeing the bottom one returns
  // it and the free one above it.
  table.freeColorCell(b);
  EXPECT_EQ(table.limit(), 233);
  EXPECT_EQ(table.cells(), 3);
  table.freeColorCell(c);
  EXPECT_EQ(table.limit(), 235);
  EXPECT_EQ(table.cells(), 1);
  EXPECT_EQ(table.entry(233).flags, 0);

  // No cell once the allocatable range is used up.
  for (int i = 0; table.used() < table.limit(); ++i) table.allocPixel(bgr(i % 256, i / 256, 99));
  TsPixel none = 0;
  EXPECT_FALSE(table.allocColorCell(&none));
  EXPECT_EQ(none, 0u);
}

TEST(TsColorTable, Shades) {
  struct Case {
    int r, g, b;
    int numColors;
    int br, bg, bb;  // brighter
    int dr, dg, db;  // darker
  } cases[] = {
      {255, 255, 255, 256, 255, 255, 255, 170, 170, 170},
      {100, 50, 0, 256, 150, 75, 0, 67, 34, 0},
      {200, 100, 100, 256, 200, 167, 167, 134, 67, 67},
      {90, 60, 30, 256, 135, 90, 45, 60, 40, 20},
      {90, 60, 30, -1, 135, 90, 45, 22, 15, 7},
      {90, 60, 30, 16, 135, 90, 45, 22, 15, 7},
      {170, 0, 10, 17, 255, 0, 15, 114, 0, 7},
      {171, 171, 171, 256, 255, 255, 255, 114, 114, 114},
      {0, 0, 0, 256, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t color = bgr(c.r, c.g, c.b);
    EXPECT_EQ(tsBrighterColor(color), bgr(c.br, c.bg, c.bb)) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(tsDarkerColor(color, c.numColors), bgr(c.dr, c.dg, c.db))
        << c.r << "," << c.g << "," << c.b << " colours " << c.numColors;
  }
  // Through the table: the device's colour count decides, results allocated.
  FakeDevice device;
  device.capability = 0;
  device.metrics.numColors = -1;
  FakeScreen screen(device);
  TsDisplay::instance().initialize();
  TsColorTable& table = TsColorTable::instance();
  EXPECT_EQ(table.darkerPixel(bgr(90, 60, 30)), bgr(22, 15, 7));
  EXPECT_EQ(table.brighterPixel(bgr(100, 50, 0)), bgr(150, 75, 0));
}

TEST(TsColorTable, ChooseColorAnswersTheGivenColourOnCancel) {
  FakeDevice device;
  device.capability = 0;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  EXPECT_EQ(table.chooseColor(0x112233), 0x112233u);
  device.chooseOk = true;
  device.chosen = bgr(0xAA, 0xBB, 0xCC);
  EXPECT_EQ(table.chooseColor(0x112233), 0xAABBCCu);
}

class TsDisplayTest : public testing::Test {
 protected:
  FakeDevice device;
};

TEST_F(TsDisplayTest, InitializeReadsMetricsResourcesAndSystemColours) {
  device.capability = 0;
  device.metrics = TsDisplayMetrics{800, 600, 200, 150, 24, 1, -1};
  FakeScreen screen(device);
  TsLogCapture capture;
  // The database has a font by name and one by class.
  TsrmDataBase::instance().set(tsQuark("fontName132"), "Courier New");
  TsrmDataBase::instance().set(tsQuark("FontWeight"), "bold");
  TsrmDataBase::instance().set(tsQuark("red"), "#800000");
  TsDisplay& display = TsDisplay::instance();
  EXPECT_FALSE(display.initialized());
  display.initialize();
  EXPECT_TRUE(display.initialized());
  const TsDisplayValues& v = display.values();
  EXPECT_EQ(v.maxGeometry, 2147483647);
  EXPECT_EQ(v.width, 800);
  EXPECT_EQ(v.heightMM, 150);
  EXPECT_EQ(v.bitsPerPixel, 24);
  EXPECT_EQ(v.numColors, -1);
  EXPECT_EQ(v.monochrome, 0);
  EXPECT_EQ(v.whitePixel, 0xFFFFFFu);
  EXPECT_EQ(v.blackPixel, 0u);
  EXPECT_EQ(v.constant128, 128);
  EXPECT_EQ(v.extra, nullptr);
  // Four colours come from the system, the rest from the resources.
  EXPECT_EQ(v.background, 0x00C8D0D4u);
  EXPECT_EQ(v.foreground, 0x00000001u);
  EXPECT_EQ(v.topShadowColor, 0x00FEFEFEu);
  EXPECT_EQ(v.bottomShadowColor, 0x00707070u);
  EXPECT_EQ(v.red, bgr(0x80, 0, 0));
  EXPECT_EQ(v.green, bgr(0, 0xFF, 0));
  EXPECT_EQ(v.yellow, bgr(0xFF, 0xFF, 0));
  EXPECT_EQ(v.gray, bgr(0xC0, 0xC0, 0xC0));
  EXPECT_STREQ(v.fontName80, "Fixedsys");
  EXPECT_STREQ(v.fontName132, "Courier New");
  EXPECT_STREQ(v.fontWeight80, "bold");
  EXPECT_STREQ(v.fontWeight132, "bold");
  EXPECT_STREQ(v.fontHeight80, "-12");
  EXPECT_STREQ(v.fontWidth132, "0");
  EXPECT_STREQ(v.fontItalic80, "NO");
  EXPECT_NE(v.fixedFontSet80, nullptr);
  EXPECT_NE(v.fixedFontSet132, nullptr);
  // Initialising again changes nothing.
  display.initialize();
  EXPECT_EQ(&display.values(), &v);
  // Back to the defaults for the tests that follow.
  TsrmDataBase::instance().set(tsQuark("fontName132"), "Fixedsys");
  TsrmDataBase::instance().set(tsQuark("FontWeight"), "normal");
  TsrmDataBase::instance().set(tsQuark("red"), "#ff0000");
}

TEST_F(TsDisplayTest, MonochromeAndNamedColoursByNumber) {
  device.capability = 0;
  device.metrics.numColors = 2;
  FakeScreen screen(device);
  TsDisplay& display = TsDisplay::instance();
  display.initialize();
  EXPECT_EQ(display.values().monochrome, 1);
  const TsDisplayValues& v = display.values();
  struct {
    int number;
    TsPixel pixel;
  } cases[] = {{0, v.black}, {1, v.red},   {8, v.gray},   {9, v.black},
               {10, v.red},  {-1, v.gray}, {-9, v.black}, {2147483647, v.red}};
  for (const auto& c : cases) EXPECT_EQ(display.colorByNumber(c.number), c.pixel) << c.number;
  EXPECT_EQ(display.namedPixel(0), v.background);
  EXPECT_EQ(display.namedPixel(12), v.gray);
  EXPECT_EQ(display.namedPixel(13), v.black);
}

TEST_F(TsDisplayTest, ColourNamesConvertOnlyOnceTheDisplayIsInitialised) {
  device.capability = 0;
  FakeScreen screen(device);
  TsDisplay& display = TsDisplay::instance();
  TsLogCapture capture;
  auto convert = [](const char* text, TsPixel* out) {
    TsrmValue from{static_cast<Cardinal>(std::strlen(text)), const_cast<char*>(text)};
    TsrmValue to{4, out};
    return typeBase().convert(TsN_String, TsN_Color, &from, &to, nullptr);
  };
  TsPixel pixel = 0;
  EXPECT_TRUE(convert("#102030", &pixel));
  EXPECT_EQ(pixel, bgr(0x10, 0x20, 0x30));
  EXPECT_FALSE(convert("Cyan", &pixel));
  ASSERT_FALSE(capture.texts().empty());
  EXPECT_EQ(capture.texts().back(), "Display information has not been initialized yet");
  display.initialize();
  EXPECT_TRUE(convert("Cyan", &pixel));
  EXPECT_EQ(pixel, display.values().cyan);
  EXPECT_TRUE(convert("TsDefaultBackground", &pixel));
  EXPECT_EQ(pixel, device.sysColors[kTsColorButtonFace]);
}

TEST_F(TsDisplayTest, PaletteDisplayAllocatesItsColours) {
  FakeScreen screen(device);
  TsDisplay& display = TsDisplay::instance();
  display.initialize();
  EXPECT_FALSE(display.isStaticColor());
  const TsDisplayValues& v = display.values();
  EXPECT_EQ(v.whitePixel, 0x01000000u);
  EXPECT_EQ(v.blackPixel, 0x01000001u);
  EXPECT_TRUE(tsIsIndexedPixel(v.red));
  EXPECT_EQ(TsColorTable::instance().queryColor(v.red), 0xFF0000u);
  EXPECT_EQ(TsColorTable::instance().queryColor(v.background), 0xD4D0C8u);
  // Shades on a palette screen are allocated entries too (256 colours:
  // two thirds of each component).
  TsColorTable& table = TsColorTable::instance();
  TsPixel darker = table.darkerPixel(v.red);
  EXPECT_TRUE(tsIsIndexedPixel(darker));
  EXPECT_EQ(table.queryColor(darker), 0xAA0000u);
  TsPixel brighter = table.brighterPixel(table.allocColor(0x643200));
  EXPECT_EQ(table.queryColor(brighter), 0x964B00u);
  EXPECT_EQ(table.darkerPixel(v.red), darker);
}

TEST_F(TsDisplayTest, NoDeviceContextIsReportedOnceAndCountsAsPalette) {
  device.capability = -1;
  FakeScreen screen(device);
  TsLogCapture capture;
  TsDisplay& display = TsDisplay::instance();
  EXPECT_FALSE(display.isStaticColor());
  EXPECT_FALSE(display.isStaticColor());
  EXPECT_EQ(device.paletteCalls, 1);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].function, "TsDisplay::isStaticColor()");
  EXPECT_EQ(capture.lines()[0].text, "Failed to create a display DC");
  capture.lines().clear();
  display.initialize();
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines()[0].function, "TsDisplay::initialize()");
  EXPECT_EQ(display.values().width, 0);
  // No palette could be made: colours take the palette-relative form.
  EXPECT_EQ(display.values().whitePixel, 0x02FFFFFFu);
  EXPECT_TRUE(display.initialized());
}
}  // namespace
