// The GIF codec on fixtures made with ImageMagick and giflib's tools, and
// on hand-made damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "al_alloc.h"
#include "ds_gif.h"
#include "gif_fixture.h"

namespace {

struct Decoded {
  int ok = 0;
  int width = 0, height = 0, colours = 0, transparent = -2;
  std::vector<uint32_t> table = std::vector<uint32_t>(256);
  std::vector<unsigned char> pixels;
};

Decoded decode(const std::vector<unsigned char>& data, int capacity = 256) {
  Decoded d;
  if (!DsGifInfo(data.data(), static_cast<long>(data.size()), &d.colours, &d.width, &d.height))
    return d;
  d.pixels.assign(static_cast<size_t>(d.width) * d.height, 0xEE);
  d.ok = DsDecodeGif(data.data(), static_cast<long>(data.size()), 0, d.table.data(), capacity,
                     d.pixels.data(), static_cast<long>(d.pixels.size()), &d.transparent);
  return d;
}

TEST(DsGif, FixturesDecode) {
  struct Case {
    const char* file;
    int width, height, colours, transparent;
  } cases[] = {
      {"gif87a.gif", 37, 23, 16, -1},      {"gif89a_transparent.gif", 20, 12, 2, 1},
      {"interlaced.gif", 19, 30, 64, -1},  {"local_table.gif", 37, 23, 16, -1},
      {"colours256.gif", 64, 48, 256, -1},
  };
  for (const auto& c : cases) {
    auto data = read_gif_fixture(c.file);
    ASSERT_FALSE(data.empty()) << c.file;
    Decoded d = decode(data);
    EXPECT_EQ(d.ok, 1) << c.file;
    EXPECT_EQ(d.width, c.width) << c.file;
    EXPECT_EQ(d.height, c.height) << c.file;
    EXPECT_EQ(d.colours, c.colours) << c.file;
    EXPECT_EQ(d.transparent, c.transparent) << c.file;
    for (unsigned char p : d.pixels) ASSERT_LT(p, c.colours) << c.file;
  }
}

TEST(DsGif, LocalTableOverwritesTheGlobalOne) {
  Decoded d = decode(read_gif_fixture("local_table.gif"));
  ASSERT_EQ(d.ok, 1);
  // The global table is red and green; the image's own table starts with
  // the gradient's yellow.
  EXPECT_EQ(d.table[0], 0xF3F30Cu);
  EXPECT_EQ(d.table[7], 0x0C0CF3u);
}

TEST(DsGif, InterlacedRowsLandInPlace) {
  // 1x10, one grey level per row: de-interlaced, the levels run in order.
  Decoded d = decode(read_gif_fixture("interlaced_1x10.gif"));
  ASSERT_EQ(d.ok, 1);
  ASSERT_EQ(d.pixels.size(), 10u);
  for (int row = 1; row < 10; ++row) {
    uint32_t above = d.table[d.pixels[row - 1]] & 0xFF, here = d.table[d.pixels[row]] & 0xFF;
    EXPECT_LT(above, here) << row;
  }
}

TEST(DsGif, Failures) {
  auto good = read_gif_fixture("gif87a.gif");
  ASSERT_GT(good.size(), 40u);
  Decoded ok = decode(good);
  ASSERT_EQ(ok.ok, 1);

  auto with = [&](auto change) {
    auto data = good;
    change(data);
    return data;
  };
  std::vector<unsigned char> pixels(37 * 23);
  uint32_t table[256];
  int tr;
  auto dec = [&](const std::vector<unsigned char>& data, int capacity = 256) {
    return DsDecodeGif(data.data(), static_cast<long>(data.size()), 0, table, capacity,
                       pixels.data(), static_cast<long>(pixels.size()), &tr);
  };
  int c, w, h;
  auto bad_sig = with([](auto& d) { d[4] = '8'; });  // "GIF88a"
  EXPECT_EQ(DsGifInfo(bad_sig.data(), static_cast<long>(bad_sig.size()), &c, &w, &h), 0);
  EXPECT_EQ(dec(bad_sig), 0);
  // A colour table larger than the capacity.
  EXPECT_EQ(dec(good, 15), 0);
  EXPECT_EQ(dec(read_gif_fixture("colours256.gif"), 16), 0);
  // A truncated file fails cleanly, never reading past the length, unless
  // all the image's codes arrived (only the terminators are missing); then
  // it decodes to the same pixels.
  int decoded_cuts = 0;
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    std::fill(pixels.begin(), pixels.end(), 0xEE);
    if (dec(cut)) {
      ++decoded_cuts;
      EXPECT_EQ(pixels, ok.pixels) << n;
    }
  }
  EXPECT_LE(decoded_cuts, 3);
  // An unknown block in front of the image.
  auto junk = with([](auto& d) { d.insert(d.begin() + 13 + 48, 0x42); });
  EXPECT_EQ(dec(junk), 0);
  // A minimum code size outside 2..8.
  size_t lzw = 13 + 48 + 10;  // screen, 16 colours, image descriptor
  ASSERT_EQ(good[lzw - 10], 0x2C);
  for (unsigned char size : {0, 1, 9, 12})
    EXPECT_EQ(dec(with([&](auto& d) { d[lzw] = size; })), 0) << int(size);
  // An image taller than its codes: the end code ends decoding, with the
  // rows that arrived in place.
  auto taller = with([&](auto& d) { d[lzw - 3] = 40; });
  pixels.assign(37 * 40, 0xEE);
  EXPECT_EQ(dec(taller), 1);
  EXPECT_TRUE(std::equal(ok.pixels.begin(), ok.pixels.end(), pixels.begin()));
  EXPECT_EQ(pixels[37 * 23], 0xEE);
}

TEST(DsGif, CodesBeyondTheTableFail) {
  // Hand-made: 2x1 image, minimum code size 2, codes of 3 bits: clear (4),
  // then 7, which no table defines right after a clear.
  const unsigned char data[] = {'G',  'I', 'F',        '8', '7', 'a', 2,   0,   1, 0, 0x80,
                                0,    0,   0,          0,   0,   255, 255, 255,        // 2 colours
                                0x2C, 0,   0,          0,   0,   2,   0,   1,   0, 0,  // descriptor
                                2,    1,   4 | 7 << 3, 0,   0x3B};
  unsigned char px[2];
  uint32_t table[4];
  int tr;
  EXPECT_EQ(DsDecodeGif(data, sizeof data, 0, table, 4, px, 2, &tr), 0);
  // With literals after the clear it decodes: clear, 1, 1, end.
  const unsigned char tail[] = {2, 4 | 1 << 3 | 1 << 6, 5 << 1, 0, 0x3B};
  std::vector<unsigned char> good(data, data + sizeof data - 4);
  good.insert(good.end(), tail, tail + sizeof tail);
  EXPECT_EQ(DsDecodeGif(good.data(), static_cast<long>(good.size()), 0, table, 4, px, 2, &tr), 1);
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[1], 1);
}

TEST(DsGif, LargestImageIntoASmallBuffer) {
  // A 65535 x 65535 image (more pixels than a 32-bit long counts) whose
  // codes give two pixels: clear, 1, 1, end. Decoding fills the two-byte
  // buffer and stops, in either row order.
  for (unsigned char flags : {0x00, 0x40}) {
    const unsigned char data[] = {'G',    'I',  'F',
                                  '8',    '7',  'a',
                                  0xFF,   0xFF, 0xFF,
                                  0xFF,   0x80, 0,
                                  0,      0,    0,
                                  0,      255,  255,
                                  255,  // 2 colours
                                  0x2C,   0,    0,
                                  0,      0,    0xFF,
                                  0xFF,   0xFF, 0xFF,
                                  flags,  // descriptor
                                  2,      2,    4 | 1 << 3 | 1 << 6,
                                  5 << 1, 0,    0x3B};
    unsigned char px[2] = {0xEE, 0xEE};
    uint32_t table[4];
    int tr;
    EXPECT_EQ(DsDecodeGif(data, sizeof data, 0, table, 4, px, 2, &tr), 1) << int(flags);
    EXPECT_EQ(px[0], 1) << int(flags);
    EXPECT_EQ(px[1], 1) << int(flags);
  }
}

TEST(DsGif, WorkingMemoryComesFromTheOwnerAndGoesBack) {
  auto data = read_gif_fixture("colours256.gif");
  std::vector<unsigned char> pixels(64 * 48);
  uint32_t table[256];
  int tr;
  long id = mal_new_id(0, 0, nullptr, "gif test");
  ASSERT_GT(id, 0);
  EXPECT_EQ(DsDecodeGif(data.data(), static_cast<long>(data.size()), static_cast<int>(id), table,
                        256, pixels.data(), static_cast<long>(pixels.size()), &tr),
            1);
  EXPECT_FALSE(mal_id_has_used(id));
  EXPECT_EQ(mal_delete_id(id, "gif/test@1"), 0);
  // An owner that does not exist: no memory, a clean failure.
  EXPECT_EQ(DsDecodeGif(data.data(), static_cast<long>(data.size()), static_cast<int>(id), table,
                        256, pixels.data(), static_cast<long>(pixels.size()), &tr),
            0);
}

TEST(DsGif, EncoderRoundTrip) {
  const int w = 301, h = 97;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Runs and noise, so the table fills and restarts.
    seed = seed * 1103515245u + 12345u;
    pixels[i] = (i / 7) % 3 == 0 ? static_cast<unsigned char>(seed >> 24)
                                 : static_cast<unsigned char>(i / 50);
  }
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 0x010203) & 0xFFFFFF;
  std::vector<unsigned char> out(200000);
  long len = static_cast<long>(out.size());
  ASSERT_EQ(DsEncodeGif8(pixels.data(), 256, colours.data(), w, h, out.data(), &len), 1);
  ASSERT_LT(len, static_cast<long>(out.size()));
  EXPECT_EQ(std::memcmp(out.data(), "GIF87a", 6), 0);
  EXPECT_EQ(out[static_cast<size_t>(len) - 1], 0x3B);
  out.resize(static_cast<size_t>(len));
  Decoded d = decode(out);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.pixels, pixels);
  EXPECT_EQ(d.table, colours);
}

TEST(DsGif, EncoderColourTableAndBounds) {
  const unsigned char px[4] = {0, 1, 1, 0};
  const uint32_t two[2] = {0x112233, 0x445566};
  unsigned char out[2000];
  long len = sizeof out;
  ASSERT_EQ(DsEncodeGif8(px, 2, two, 2, 2, out, &len), 1);
  // Flags, then 256 entries alternating the two colours.
  EXPECT_EQ(out[10], 0xE7);
  for (int i = 0; i < 256; ++i) {
    const unsigned char* e = out + 13 + 3 * i;
    uint32_t c = static_cast<uint32_t>(e[0] << 16 | e[1] << 8 | e[2]);
    ASSERT_EQ(c, two[i % 2]) << i;
  }
  // Too small for the header, or for the end: fails, length unchanged.
  for (long size : {5L, 700L, len - 1}) {
    long l = size;
    EXPECT_EQ(DsEncodeGif8(px, 2, two, 2, 2, out, &l), 0) << size;
    EXPECT_EQ(l, size);
  }
  // No colours: refused.
  long l = sizeof out;
  EXPECT_EQ(DsEncodeGif8(px, 0, two, 2, 2, out, &l), 0);
  EXPECT_EQ(l, static_cast<long>(sizeof out));
  // Where a long is 32 bits, 65535 x 65535 pixels cannot be counted, nor
  // held: refused before any pixel is read.
  if (sizeof(long) == 4) {
    EXPECT_EQ(DsEncodeGif8(px, 2, two, 0xFFFF, 0xFFFF, out, &l), 0);
    EXPECT_EQ(l, static_cast<long>(sizeof out));
  }
}

}  // namespace
