// Packed bitmaps: the two header forms with their colour tables, and the
// quantiser: palettes and index bytes worked out by hand, the corner
// entries, nearest-colour mapping, the histogram's saturation, the progress
// texts, hostile headers, and the allocator's figures after every call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "qv_dib.h"
#include "qv_dibquant.h"

namespace {

struct Rgb {
  int r, g, b;
};

void put32(std::vector<unsigned char>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<unsigned char>(x >> (8 * i));
}
void put16(std::vector<unsigned char>& v, std::size_t at, std::uint32_t x) {
  v[at] = static_cast<unsigned char>(x);
  v[at + 1] = static_cast<unsigned char>(x >> 8);
}
std::uint32_t get32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An info header of HEADER bytes for WIDTH x HEIGHT at BITS, followed by
// EXTRA bytes of zeros.
std::vector<unsigned char> infoHeader(std::uint32_t header, std::int32_t width, std::int32_t height,
                                      int bits, std::uint32_t used, std::size_t extra) {
  std::vector<unsigned char> v(header + extra, 0);
  put32(v, 0, header);
  put32(v, 4, static_cast<std::uint32_t>(width));
  put32(v, 8, static_cast<std::uint32_t>(height));
  put16(v, 12, 1);
  put16(v, 14, static_cast<std::uint32_t>(bits));
  put32(v, 32, used);
  return v;
}

// A 24-bit picture of WIDTH x HEIGHT; PIXELS in storage order (the bottom
// row first), each row padded to 4 bytes.
std::vector<unsigned char> picture(int width, int height, const std::vector<Rgb>& pixels) {
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<unsigned char> v = infoHeader(40, width, height, 24, 0, row * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb& c = pixels[static_cast<std::size_t>(y * width + x)];
      unsigned char* p = &v[40 + row * y + 3 * x];
      p[0] = static_cast<unsigned char>(c.b);
      p[1] = static_cast<unsigned char>(c.g);
      p[2] = static_cast<unsigned char>(c.r);
    }
  return v;
}

// The 8-bit result: its palette and index bytes (storage order, padding
// left out).
struct Quantized {
  std::vector<Rgb> palette;
  std::vector<int> indexes;
  std::uint32_t header[10];
};

Quantized read(const void* block, int width, int height) {
  const auto* p = static_cast<const unsigned char*>(block);
  Quantized q;
  for (int i = 0; i < 10; ++i) q.header[i] = get32(p + 4 * i);
  for (int k = 0; k < 256; ++k) {
    const unsigned char* e = p + 40 + 4 * k;
    q.palette.push_back({e[2], e[1], e[0]});
  }
  const std::size_t row = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) q.indexes.push_back(p[40 + 1024 + row * y + x]);
  return q;
}

long blocksInUse() {
  MalIdUsage u{};
  mal_id_usage(1, &u);
  return u.blocks;
}

// Every test checks that the quantiser gave back all it took.
class QvDibQuantize : public testing::Test {
 protected:
  void SetUp() override { start_ = blocksInUse(); }
  void TearDown() override { EXPECT_EQ(blocksInUse(), start_) << "blocks left in base group 1"; }
  Quantized quantize(const std::vector<unsigned char>& dib, int width, int height) {
    void* out = DibQuantize(dib.data(), dib.size());
    EXPECT_NE(out, nullptr);
    if (!out) return {};
    Quantized q = read(out, width, height);
    mal_free(out, "qv_dib_test");
    return q;
  }

 private:
  long start_ = 0;
};

constexpr Rgb kCorners[8] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                             {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};

bool same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

int nearest(const std::vector<Rgb>& palette, const Rgb& c) {
  int best = 0;
  long bestDistance = -1;
  for (int k = 0; k < 256; ++k) {
    const Rgb& e = palette[static_cast<std::size_t>(k)];
    long d = (c.r - e.r) * (c.r - e.r) + (c.g - e.g) * (c.g - e.g) + (c.b - e.b) * (c.b - e.b);
    if (bestDistance < 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

// Two counted cells that differ in red only. Box 8 splits them; from then
// on every split takes the earliest box of count 1 and moves its one cell
// into the new box, so they end as boxes 254 and 255 and boxes 8 to 253 are
// empty (minimum 31, maximum 0: centre 15, 15 x 255 / 31 = 123).
struct Golden {
  const char* what;
  std::vector<Rgb> pixels;  // one row
  Rgb entry254, entry255;
  std::vector<int> indexes;
};

TEST_F(QvDibQuantize, SmallPicturesGiveThePaletteAndIndexesWorkedOutByHand) {
  const Golden cases[] = {
      // Cells (10,10,10) x1 and (20,10,10) x2: red mean 50 / 3 = 16, so box
      // 8 keeps red 10 to 16 and box 9 takes 17 to 20; at n = 10 box 8 (the
      // earlier of two counts of 1) moves to box 10, and so on: even boxes
      // hold the first cell. 10 x 255 / 31 = 82, 20 x 255 / 31 = 164.
      {"split at the mean",
       {{80, 80, 80}, {160, 80, 80}, {167, 87, 87}},
       {82, 82, 82},
       {164, 82, 82},
       {254, 255, 255}},
      // Cells red 10 and 12: extent 2, so box 8 keeps only 12 and box 9
      // only 10 (the mean 11 would have split them the other way round).
      // 12 x 255 / 31 = 98.
      {"extent two", {{80, 80, 80}, {96, 80, 80}}, {98, 82, 82}, {82, 82, 82}, {255, 254}},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(c.what);
    const int width = static_cast<int>(c.pixels.size());
    Quantized q = quantize(picture(width, 1, c.pixels), width, 1);
    ASSERT_EQ(q.palette.size(), 256u);
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(same(q.palette[k], kCorners[k])) << k;
    for (int k = 8; k < 254; ++k) EXPECT_TRUE(same(q.palette[k], {123, 123, 123})) << k;
    EXPECT_TRUE(same(q.palette[254], c.entry254));
    EXPECT_TRUE(same(q.palette[255], c.entry255));
    EXPECT_EQ(q.indexes, c.indexes);
    // The header: 40, the size, 1 plane, 8 bits, no compression, the rows'
    // size, 256 colours used and important.
    const std::uint32_t header[] = {
        40, static_cast<std::uint32_t>(width), 1, 1 | 8 << 16, 0, 4, 0, 0, 256, 256};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q.header[i], header[i]) << "field " << i;
  }
}

TEST_F(QvDibQuantize, FewColoursStillGiveAFullPaletteWithTheCornersFirst) {
  // A 5 x 3 picture of 15 colours, rows not a multiple of 4 bytes.
  std::vector<Rgb> pixels;
  for (int i = 0; i < 15; ++i) pixels.push_back({i * 17, 255 - i * 13, (i * 41) % 256});
  Quantized q = quantize(picture(5, 3, pixels), 5, 3);
  ASSERT_EQ(q.palette.size(), 256u);
  EXPECT_EQ(q.header[8], 256u);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(same(q.palette[k], kCorners[k])) << k;
  // Each pixel took its nearest entry, the lowest index among equals.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(q.indexes[i], nearest(q.palette, pixels[i])) << i;
}

TEST_F(QvDibQuantize, OneColourMapsToTheEntryNearestIt) {
  const Rgb colours[] = {{200, 100, 50}, {255, 255, 255}, {0, 0, 0}, {3, 250, 4}, {128, 128, 128}};
  for (const Rgb& c : colours) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    Quantized q = quantize(picture(3, 2, std::vector<Rgb>(6, c)), 3, 2);
    const int expected = nearest(q.palette, c);
    EXPECT_EQ(q.indexes, std::vector<int>(6, expected));
  }
  // A corner colour is its corner's entry; a colour of one cell is that
  // cell's centre.
  Quantized white = quantize(picture(1, 1, {{255, 255, 255}}), 1, 1);
  EXPECT_EQ(white.indexes[0], 7);
  Quantized grey = quantize(picture(1, 1, {{128, 128, 128}}), 1, 1);
  EXPECT_TRUE(same(grey.palette[grey.indexes[0]], {131, 131, 131}));  // 16 x 255 / 31
}

TEST_F(QvDibQuantize, ColoursDifferingInTheirThreeLowBitsShareAnIndex) {
  // Pairs: a colour, then the same with other low three bits; the first of
  // each pair decides the cell's index, the second reuses it.
  std::vector<Rgb> pixels;
  for (int i = 0; i < 16; ++i) {
    const int r = (i * 37) & 0xF8, g = (i * 91) & 0xF8, b = (i * 53) & 0xF8;
    pixels.push_back({r, g, b});
    pixels.push_back({r | (i & 7), g | 7, b | ((i * 3) & 7)});
  }
  Quantized q = quantize(picture(8, 4, pixels), 8, 4);
  for (std::size_t i = 0; i < pixels.size(); i += 2) EXPECT_EQ(q.indexes[i], q.indexes[i + 1]) << i;
}

TEST_F(QvDibQuantize, HostileHeadersGiveNull) {
  struct Case {
    const char* what;
    std::vector<unsigned char> dib;
    std::size_t cut;  // bytes taken off the end
  };
  auto good = picture(3, 2, std::vector<Rgb>(6, {1, 2, 3}));
  auto withSize = [&](std::uint32_t header) {
    auto v = good;
    put32(v, 0, header);
    return v;
  };
  auto withField = [&](std::size_t at, std::uint32_t value, bool wide) {
    auto v = good;
    if (wide)
      put32(v, at, value);
    else
      put16(v, at, value);
    return v;
  };
  const Case cases[] = {
      {"8 bits", infoHeader(40, 3, 2, 8, 0, 1024 + 8), 0},
      {"32 bits", infoHeader(40, 3, 2, 32, 0, 24), 0},
      {"core header", withSize(12), 0},
      {"header of 39", withSize(39), 0},
      {"header past the block", withSize(0x7FFFFFF0), 0},
      {"block shorter than a header", good, good.size() - 39},
      {"width 0", withField(4, 0, true), 0},
      {"height 0", withField(8, 0, true), 0},
      {"negative width", withField(4, 0xFFFFFFFD, true), 0},
      {"top-down rows", withField(8, 0xFFFFFFFE, true), 0},
      {"rows one byte past the block", good, 1},
      {"huge width", withField(4, 0x7FFFFFFF, true), 0},
      {"product past 32 bits",
       [&] {
         auto v = withField(4, 0x10000, true);
         put32(v, 8, 0x10000);
         return v;
       }(),
       0},
      {"row size past 32 bits", withField(4, 0x60000000, true), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DibQuantize(c.dib.data(), c.dib.size() - c.cut), nullptr);
  }
  EXPECT_EQ(DibQuantize(nullptr, 100), nullptr);
  void* out = DibQuantize(good.data(), good.size());
  EXPECT_NE(out, nullptr);
  mal_free(out, "qv_dib_test");
}

void record(void* context, const char* text) {
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

TEST_F(QvDibQuantize, ProgressTextsInOrder) {
  std::vector<std::string> texts;
  auto dib = picture(2, 4, std::vector<Rgb>(8, {10, 200, 30}));
  void* out = DibQuantizeWithProgress(dib.data(), dib.size(), record, &texts);
  ASSERT_NE(out, nullptr);
  mal_free(out, "qv_dib_test");
  std::vector<std::string> expected = {"Finding all colors, 25%", "Finding all colors, 50%",
                                       "Finding all colors, 75%", "Finding all colors, 100%",
                                       "Building new palette..."};
  for (int n = 9; n <= 255; ++n) expected.push_back("splitting box " + std::to_string(n));
  for (const char* t :
       {"Building new Image, 25%", "Building new Image, 50%", "Building new Image, 75%",
        "Building new Image, 100%", "Building new Image, 100%"})
    expected.push_back(t);
  EXPECT_EQ(texts, expected);
}

TEST_F(QvDibQuantize, CountsSaturateAtFFFF) {
  // 70000 pixels of one colour and 70000 of another, 8 cells apart in red.
  const int width = 1000, height = 140;
  std::vector<Rgb> pixels(static_cast<std::size_t>(width * height), {64, 64, 64});
  for (std::size_t i = pixels.size() / 2; i < pixels.size(); ++i) pixels[i] = {128, 64, 64};
  auto dib = picture(width, height, pixels);
  const std::size_t row = (width * 3 + 3) / 4 * 4;
  QvQuantizer q(nullptr, nullptr);
  ASSERT_TRUE(q.ready());
  ASSERT_TRUE(q.histogram(dib.data() + 40, width, height, row));
  EXPECT_EQ(q.cell(qvQuantCellOf(64, 64, 64))->count, 0xFFFF);
  EXPECT_EQ(q.cell(qvQuantCellOf(128, 64, 64))->count, 0xFFFF);
  EXPECT_EQ(q.cell(qvQuantCellOf(64, 64, 64))->index, -1);
  EXPECT_EQ(q.cell(qvQuantCellOf(0, 0, 0)), nullptr);
  ASSERT_TRUE(q.cornerBoxes());
  EXPECT_EQ(q.cell(qvQuantCellOf(0, 0, 0))->count, 0);
  // The whole cube: shrunk to the two cells, the mean of equal counts
  // between them, the count held at 0xFFFF.
  const QvQuantBox& all = q.box(8);
  EXPECT_EQ(all.redMin, 8);
  EXPECT_EQ(all.redMax, 16);
  EXPECT_EQ(all.greenMin, 8);
  EXPECT_EQ(all.greenMax, 8);
  EXPECT_EQ(all.redMean, 12);
  EXPECT_EQ(all.greenMean, 8);
  EXPECT_EQ(all.count, 0xFFFF);
  // The corners are single-cell boxes of count 1.
  EXPECT_EQ(q.box(5).redMax, 0);
  EXPECT_EQ(q.box(5).greenMin, 31);
  EXPECT_EQ(q.box(5).count, 1);
}

}  // namespace

TEST(QvDibHeader, BothFormsWithTheirColourTables) {
  struct Case {
    const char* what;
    bool core;
    int bits;
    std::uint32_t used;
    long colors;
    std::size_t table, pixels;
  };
  const Case cases[] = {
      {"info, 1 bit", false, 1, 0, 2, 8, 48},
      {"info, 4 bits", false, 4, 0, 16, 64, 104},
      {"info, 8 bits", false, 8, 0, 256, 1024, 1064},
      {"info, 8 bits, 5 used", false, 8, 5, 5, 20, 60},
      {"info, 24 bits", false, 24, 0, 1 << 24, 0, 40},
      {"info, 24 bits, 3 used", false, 24, 3, 3, 12, 40},
      {"info, 16 bits", false, 16, 0, 1 << 16, 0, 40},
      {"info, 32 bits", false, 32, 0, 1 << 24, 0, 40},
      {"core, 1 bit", true, 1, 0, 2, 6, 18},
      {"core, 4 bits", true, 4, 0, 16, 48, 60},
      {"core, 8 bits", true, 8, 0, 256, 768, 780},
      {"core, 24 bits", true, 24, 0, 1 << 24, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> dib;
    if (c.core) {
      dib.assign(12 + 1024, 0);
      put32(dib, 0, 12);
      put16(dib, 4, 7);
      put16(dib, 6, 5);
      put16(dib, 8, 1);
      put16(dib, 10, static_cast<std::uint32_t>(c.bits));
    } else {
      dib = infoHeader(40, 7, 5, c.bits, c.used, 1024);
    }
    QvDibInfo info{};
    ASSERT_TRUE(qvDibReadHeader(dib.data(), dib.size(), &info));
    EXPECT_EQ(info.core, c.core);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.bitCount, c.bits);
    EXPECT_EQ(info.colorCount, c.colors);
    EXPECT_EQ(info.colorTableSize, c.table);
    EXPECT_EQ(info.pixelOffset, c.pixels);
  }

  // Blocks the header cannot be read from.
  QvDibInfo info{};
  auto dib = infoHeader(40, 7, 5, 8, 0, 1024);
  EXPECT_FALSE(qvDibReadHeader(nullptr, 100, &info));
  EXPECT_FALSE(qvDibReadHeader(dib.data(), 39, &info));
  EXPECT_FALSE(qvDibReadHeader(dib.data(), 1063, &info));  // the table cut short
  put32(dib, 32, 0x40000001);                              // a used count past the block
  EXPECT_FALSE(qvDibReadHeader(dib.data(), dib.size(), &info));
  put32(dib, 0, 20);  // neither form
  EXPECT_FALSE(qvDibReadHeader(dib.data(), dib.size(), &info));
  // A larger info header (as the clipboard's version 5 form).
  auto v5 = infoHeader(124, 2, 2, 24, 0, 16);
  ASSERT_TRUE(qvDibReadHeader(v5.data(), v5.size(), &info));
  EXPECT_EQ(info.pixelOffset, 124u);
}
