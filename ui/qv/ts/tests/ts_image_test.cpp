// Image descriptions over a fake screen: the header, bottom-up padded rows,
// the colour table on both kinds of display, automatic transparency, the
// background substitution with its inversion rule, pixel access, and the
// bounds on server values.
#include <gtest/gtest.h>

#include <vector>

#include "ts_fake_device.h"
#include "ts_image.h"

namespace {
class TsImageTest : public testing::Test {
 protected:
  void SetUp() override { device.capability = 0; }
  FakeDevice device;
};

// A 3 x 2 8-bit image: rows top first.
const unsigned char kPixels[] = {1, 2, 3, 4, 5, 6};
const TsPixel kColors[] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00808080,
                           0x00102030, 0x00405060, 0x00FFFFFF};

TEST_F(TsImageTest, HeaderAndBottomUpPaddedRows) {
  FakeScreen screen(device);
  TsDisplay::instance().initialize();
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, 7, kTsNoTransparency);
  ASSERT_FALSE(image.empty());
  const TsBitmapInfoHeader& h = image.header();
  EXPECT_EQ(h.size, 40u);
  EXPECT_EQ(h.width, 3);
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, 8);
  EXPECT_EQ(h.compression, 0u);
  EXPECT_EQ(h.sizeImage, 6u);
  EXPECT_EQ(h.xPelsPerMeter, 1024 * 1000 / 320);
  EXPECT_EQ(h.yPelsPerMeter, 768 * 1000 / 240);
  EXPECT_EQ(h.clrUsed, 7u);
  EXPECT_EQ(h.clrImportant, 7u);
  EXPECT_EQ(image.tableSize(), 256);
  EXPECT_EQ(image.rowBytes(), 4u);
  // The last source row first, each padded with zeros.
  EXPECT_EQ(image.pixels(), (std::vector<unsigned char>{4, 5, 6, 0, 1, 2, 3, 0}));
  // Quads: red from the pixel's low byte.
  EXPECT_EQ(image.tableEntry(0), 0xFF0000u);
  EXPECT_EQ(image.tableEntry(2), 0x0000FFu);
  const auto* quad = static_cast<const unsigned char*>(image.info()) + 40;
  EXPECT_EQ(quad[0], 0x00);  // blue
  EXPECT_EQ(quad[2], 0xFF);  // red
  // Pixels by position, rows from the top.
  EXPECT_EQ(image.getPixel(0, 0), kColors[1]);
  EXPECT_EQ(image.getPixel(2, 1), kColors[6]);
}

TEST_F(TsImageTest, RowsOfOtherLengthsAndDepths) {
  FakeScreen screen(device);
  // Source rows longer than the padded row are cut; shorter ones are
  // zero-filled.
  const unsigned char wide[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TsImageRec cut(2, 2, 8, wide, sizeof wide, kColors, 2, kTsNoTransparency);
  EXPECT_EQ(cut.pixels(), (std::vector<unsigned char>{7, 8, 9, 10, 1, 2, 3, 4}));
  TsImageRec shortRows(5, 2, 8, kPixels, sizeof kPixels, kColors, 2, kTsNoTransparency);
  EXPECT_EQ(shortRows.rowBytes(), 8u);
  EXPECT_EQ(shortRows.pixels(),
            (std::vector<unsigned char>{4, 5, 6, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0}));
  // 1 bit: 33 pixels take 8 bytes a row, the table 2 entries.
  const unsigned char bits[10] = {0xFF, 0x00, 0xFF, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05};
  TsImageRec mono(33, 2, 1, bits, sizeof bits, kColors, 2, kTsNoTransparency);
  EXPECT_EQ(mono.rowBytes(), 8u);
  EXPECT_EQ(mono.tableSize(), 2);
  // No pixels, no height, or absurd sizes: empty.
  EXPECT_TRUE(TsImageRec(3, 2, 8, nullptr, 6, kColors, 2, -1).empty());
  EXPECT_TRUE(TsImageRec(3, 0, 8, kPixels, 6, kColors, 2, -1).empty());
  EXPECT_TRUE(TsImageRec(-3, 2, 8, kPixels, 6, kColors, 2, -1).empty());
  EXPECT_TRUE(TsImageRec(1 << 30, 1 << 30, 8, kPixels, 6, kColors, 2, -1).empty());
  EXPECT_TRUE(TsImageRec(3, 2, 0, kPixels, 6, kColors, 2, -1).empty());
}

TEST_F(TsImageTest, ServerCountsAndIndexesAreHeldToTheTable) {
  FakeScreen screen(device);
  // A 1-bit image told of 7 colours keeps 2.
  const unsigned char bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  TsImageRec mono(2, 2, 1, bits, sizeof bits, kColors, 7, 5);
  EXPECT_EQ(mono.header().clrUsed, 2u);
  // Its transparent index 5 names no entry: the image is opaque.
  EXPECT_EQ(mono.transparentIndex(), kTsNoTransparency);
  EXPECT_EQ(mono.backgroundIndex(), -1);
  mono.substituteBackground(0x00FFFFFF);
  EXPECT_EQ(mono.tableEntry(0), 0xFF0000u);
  EXPECT_EQ(mono.tableEntry(5), 0u);
  // Negative counts give no colours; other negative indexes are none.
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, -4, -7);
  EXPECT_EQ(image.header().clrUsed, 0u);
  EXPECT_EQ(image.transparentIndex(), kTsNoTransparency);
  // Pixel positions outside the image change and read nothing.
  TsImageRec small(3, 2, 8, kPixels, sizeof kPixels, kColors, 7, -1);
  std::vector<unsigned char> before = small.pixels();
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {1 << 30, 1 << 30}}) {
    small.setPixel(x, y, kColors[0]);
    EXPECT_EQ(small.getPixel(x, y), 0u);
  }
  EXPECT_EQ(small.pixels(), before);
  EXPECT_EQ(small.colorOfIndex(256), 0u);
  EXPECT_EQ(small.colorOfIndex(-1), 0u);
  // Pixel access reads one byte a pixel: other depths are left alone.
  mono.setPixel(0, 0, kColors[1]);
  EXPECT_EQ(mono.getPixel(0, 0), 0u);
}

TEST_F(TsImageTest, AutomaticTransparencyFromTheCorners) {
  FakeScreen screen(device);
  struct {
    unsigned char topLeft, topRight, bottomLeft, bottomRight;
    int expected;
  } cases[] = {{5, 5, 7, 9, 5}, {5, 7, 9, 11, 5}, {9, 7, 7, 9, 7},
               {3, 3, 3, 3, 3}, {11, 9, 7, 5, 5}, {0, 200, 200, 0, 0}};
  for (const auto& c : cases) {
    const unsigned char pixels[] = {c.topLeft, 1, c.topRight, c.bottomLeft, 1, c.bottomRight};
    TsImageRec image(3, 2, 8, pixels, sizeof pixels, kColors, 7, kTsAutomaticTransparency);
    EXPECT_EQ(image.automaticIndex(), c.expected) << int(c.topLeft) << int(c.topRight);
  }
  // Index 5 of 5, 5, 7, 9 takes the background before drawing.
  const unsigned char pixels[] = {5, 1, 5, 7, 1, 9};
  TsImageRec image(3, 2, 8, pixels, sizeof pixels, kColors, 7, kTsAutomaticTransparency);
  image.substituteBackground(0x00C0C0C0);
  EXPECT_EQ(image.tableEntry(5), 0xC0C0C0u);
  EXPECT_EQ(image.tableEntry(4), 0x302010u);
  // Only 8-bit images are read this way.
  const unsigned char bits[8] = {};
  TsImageRec mono(2, 2, 1, bits, sizeof bits, kColors, 2, kTsAutomaticTransparency);
  EXPECT_EQ(mono.automaticIndex(), -1);
}

TEST_F(TsImageTest, DarkBackgroundsInvertTheOtherColours) {
  FakeScreen screen(device);
  struct {
    TsPixel background;
    bool inverts;
  } cases[] = {{0x00000000, true}, {0x00FF3F3F, true}, {0x000000C8, false}, {0x00004000, false}};
  for (const auto& c : cases) {
    TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, 7, 3);
    image.substituteBackground(c.background);
    EXPECT_EQ(image.colorOfIndex(3), c.background);
    for (int i : {0, 1, 2, 4, 6}) {
      TsPixel expected = c.inverts ? (~kColors[i] & 0xFFFFFF) : kColors[i];
      EXPECT_EQ(image.colorOfIndex(i), expected) << std::hex << c.background << " entry " << i;
    }
    // Substituting again inverts the source colours, never the inverse.
    image.substituteBackground(c.background);
    EXPECT_EQ(image.colorOfIndex(0), c.inverts ? (~kColors[0] & 0xFFFFFF) : kColors[0]);
  }
}

TEST_F(TsImageTest, SettingPixelsAddsColoursWhileThereIsRoom) {
  FakeScreen screen(device);
  std::vector<unsigned char> pixels(4, 0);
  TsImageRec image(2, 2, 8, pixels.data(), pixels.size(), kColors, 2, -1);
  image.setPixel(1, 0, kColors[1]);
  EXPECT_EQ(image.getPixel(1, 0), kColors[1]);
  EXPECT_EQ(image.header().clrUsed, 2u);
  image.setPixel(0, 1, 0x00ABCDEF);
  EXPECT_EQ(image.header().clrUsed, 3u);
  EXPECT_EQ(image.getPixel(0, 1), 0x00ABCDEFu);
  EXPECT_EQ(image.pixels()[0], 2);  // bottom row first
  // A full table: a new colour changes nothing.
  std::vector<TsPixel> many(256);
  for (int i = 0; i < 256; ++i) many[static_cast<std::size_t>(i)] = static_cast<TsPixel>(i);
  TsImageRec full(2, 2, 8, pixels.data(), pixels.size(), many.data(), 256, -1);
  full.setPixel(0, 0, 0x00ABCDEF);
  EXPECT_EQ(full.getPixel(0, 0), 0u);
  EXPECT_EQ(full.header().clrUsed, 256u);
  full.setPixel(0, 0, 77);
  EXPECT_EQ(full.getPixel(0, 0), 77u);
}

TEST_F(TsImageTest, PaletteDisplaysKeepPaletteIndexes) {
  device.capability = 1;
  FakeScreen screen(device);
  const TsPixel colors[] = {0x01000007, 0x01000009, 0x0100000B};
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, colors, 3, 1);
  EXPECT_FALSE(image.staticColors());
  EXPECT_EQ(image.tableEntry(0), 7u);
  EXPECT_EQ(image.colorOfIndex(2), 0x0100000Bu);
  const auto* words = static_cast<const unsigned char*>(image.info()) + 40;
  EXPECT_EQ(words[0], 7);
  EXPECT_EQ(words[2], 9);
  image.substituteBackground(0x01000002);
  EXPECT_EQ(image.tableEntry(1), 2u);
  image.setPixel(0, 0, 0x0100000B);
  EXPECT_EQ(image.getPixel(0, 0), 0x0100000Bu);
  EXPECT_EQ(image.header().clrUsed, 3u);
}
}  // namespace
