// Our decoder against giflib on the fixtures, and giflib reading what our
// encoder wrote.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ds_gif.h"
#include "gif_fixture.h"

namespace {

// Read cursor over bytes it doesn't own; the vector has to outlive the giflib handle that reads
// through it.
struct Memory {
  const std::vector<unsigned char>* data;
  size_t pos = 0;
};

// giflib's input callback: each call copies the next bytes and moves pos on. Near the end it
// returns fewer than n, and 0 once the data is used up.
int read_memory(GifFileType* gif, GifByteType* buf, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  // pos never passes the size, so the unsigned subtraction can't wrap.
  size_t take = std::min(static_cast<size_t>(n), m->data->size() - m->pos);
  std::memcpy(buf, m->data->data() + m->pos, take);
  m->pos += take;
  return static_cast<int>(take);
}

// The first image as giflib decodes it, with its colours.
struct Reference {
  int width = 0, height = 0, transparent = -1;
  std::vector<unsigned char> pixels;
  std::vector<uint32_t> colours;
};

// Returns false, with out untouched, if giflib can't open or read the data or finds no image.
// Everything is copied out before DGifCloseFile frees giflib's own buffers.
bool reference(const std::vector<unsigned char>& data, Reference* out) {
  Memory m{&data};
  int err = 0;
  GifFileType* gif = DGifOpen(&m, read_memory, &err);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage& img = gif->SavedImages[0];
    out->width = img.ImageDesc.Width;
    out->height = img.ImageDesc.Height;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
    // DGifSlurp has already put interlaced rows in place.
    std::memcpy(out->pixels.data(), img.RasterBits, out->pixels.size());
    // An image's own table wins over the screen's; with neither, colours stays empty.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map && i < map->ColorCount; ++i) {
      const GifColorType& c = map->Colors[i];
      out->colours.push_back(static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue));
    }
    GraphicsControlBlock gcb;
    // Without a graphics control block the call fails and transparent keeps its -1.
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) out->transparent = gcb.TransparentColor;
  }
  DGifCloseFile(gif, &err);
  return ok;
}

TEST(DsGifReference, FixturesMatchGiflib) {
  for (const char* file : {"gif87a.gif", "gif89a_transparent.gif", "interlaced.gif",
                           "interlaced_1x10.gif", "local_table.gif", "colours256.gif"}) {
    auto data = read_gif_fixture(file);
    Reference ref;
    ASSERT_TRUE(reference(data, &ref)) << file;
    std::vector<uint32_t> table(256, 0);
    // The 0xEE fill helps expose pixels the decoder leaves unwritten.
    std::vector<unsigned char> pixels(ref.pixels.size(), 0xEE);
    int tr = 0;
    ASSERT_EQ(DsDecodeGif(data.data(), static_cast<long>(data.size()), 0, table.data(), 256,
                          pixels.data(), static_cast<long>(pixels.size()), &tr),
              1)
        << file;
    EXPECT_EQ(pixels, ref.pixels) << file;
    // The decoder was offered 256 slots; only as many as giflib reports are compared.
    table.resize(ref.colours.size());
    EXPECT_EQ(table, ref.colours) << file;
    EXPECT_EQ(tr, ref.transparent) << file;
  }
}

TEST(DsGifReference, GiflibReadsOurEncoding) {
  for (int w : {1, 17, 640}) {
    const int h = w == 640 ? 480 : 13;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
    uint32_t s = 7;
    for (size_t i = 0; i < pixels.size(); ++i) {
      s = s * 1664525u + 1013904223u;
      // Runs of 50 equal-valued stretches alternate with 47 noisy pixels. i / 300 wraps in the
      // cast: pixel 76800 gives 256, stored as 0.
      pixels[i] =
          (i % 97) < 50 ? static_cast<unsigned char>(i / 300) : static_cast<unsigned char>(s >> 24);
    }
    const uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<unsigned char> out(pixels.size() * 2 + 2000);
    // Goes in as the buffer's capacity and comes back as the encoded length.
    long len = static_cast<long>(out.size());
    ASSERT_EQ(DsEncodeGif8(pixels.data(), 3, colours, w, h, out.data(), &len), 1);
    out.resize(static_cast<size_t>(len));
    Reference ref;
    ASSERT_TRUE(reference(out, &ref)) << w;
    EXPECT_EQ(ref.width, w);
    EXPECT_EQ(ref.height, h);
    EXPECT_EQ(ref.pixels, pixels) << w;
    ASSERT_EQ(ref.colours.size(), 256u);
    // Three colours are repeated across all 256 entries, so entry 3 is red again and pixel values
    // above 2 still have a colour.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ref.colours[static_cast<size_t>(i)], colours[i % 3]);
  }
}

}  // namespace
