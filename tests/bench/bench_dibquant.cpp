// The colour quantiser against libimagequant, both at 256 colours without
// dithering, on pictures made here: smooth gradients, noise, and a scene of
// shapes and text. After the runs it prints for each picture the time
// ratio (ours / libimagequant) and the quality of both: the mean squared
// error of the mapped picture against the source over the three channels,
// and the peak signal-to-noise ratio in dB.
#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "bench_ratio.h"
#include "qv_dib.h"

namespace {

// Times two colour quantisers on the same generated pictures and then measures how far each result
// is from its source. A picture is kept as top-down RGB and converted once to each side's input, a
// packed bitmap or RGBA bytes, before the timing starts. The main function registers a pair of
// benchmarks per picture, runs them all, and only then prints the ratios. The quality figures come
// from separate, untimed runs whose output is turned back into top-down RGB, so that both are
// compared pixel by pixel with the source.
struct Rgb {
  unsigned char r, g, b;
};

// A picture, rows from the top.
struct Picture {
  std::string name;
  int width, height;
  // Row by row, width * height entries: pixel (x, y) is at y * width + x.
  std::vector<Rgb> pixels;
};

// The divisors keep the channels within a byte at this size: 511 / 2 and (511 + 511) / 4 both give
// 255. A larger picture would wrap around.
Picture gradient() {
  Picture p{"gradient", 512, 512, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back({static_cast<unsigned char>(x / 2), static_cast<unsigned char>(y / 2),
                          static_cast<unsigned char>((x + y) / 4)});
  return p;
}

Picture noise() {
  Picture p{"noise", 512, 512, {}};
  // The fixed seed gives the same noise in each run, so results stay comparable.
  std::mt19937 random(71);
  for (int i = 0; i < p.width * p.height; ++i) {
    const std::uint32_t v = random();
    p.pixels.push_back({static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16)});
  }
  return p;
}

// A 5 x 7 block font of a few capitals, one row of bits a byte.
const unsigned char* glyph(char c) {
  // Bit 16 is the left column and bit 1 the right one: 14 is 01110, the three middle dots.
  static const unsigned char q[7] = {14, 17, 17, 17, 21, 18, 13};
  static const unsigned char o[7] = {14, 17, 17, 17, 17, 17, 14};
  static const unsigned char r[7] = {30, 17, 17, 30, 20, 18, 17};
  static const unsigned char v[7] = {17, 17, 17, 17, 17, 10, 4};
  switch (c) {
    case 'Q':
      return q;
    case 'O':
      return o;
    case 'R':
      return r;
    // V has no case of its own, so another character without a glyph would be drawn as V too.
    default:
      return v;
  }
}

Picture scene() {
  Picture p{"scene", 640, 480, {}};
  // Sized up front because the shapes write at arbitrary positions instead of appending.
  p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
  // Points outside the picture are dropped. Later calls overwrite earlier ones, so the drawing
  // order below decides what is in front.
  auto set = [&](int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
      p.pixels[static_cast<std::size_t>(y * p.width + x)] = c;
  };
  // A sky from blue to pale, grass below.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      set(x, y,
          y < 300 ? Rgb{static_cast<unsigned char>(60 + y / 2),
                        static_cast<unsigned char>(110 + y / 3), 220}
                  : Rgb{40, static_cast<unsigned char>(120 + (x * 7 + y * 3) % 40), 30});
  // Discs with a shaded edge, rectangles, a house.
  const struct {
    int x, y, radius;
    Rgb c;
  } discs[] = {{520, 80, 50, {250, 220, 60}},
               {150, 360, 40, {200, 40, 40}},
               {300, 400, 25, {240, 240, 240}}};
  for (const auto& d : discs)
    for (int y = -d.radius; y <= d.radius; ++y)
      for (int x = -d.radius; x <= d.radius; ++x) {
        const double r = std::sqrt(double(x * x + y * y));
        if (r > d.radius) continue;
        // Falls from 1.0 at the centre to 0.6 at the rim: a red of 250 ends at 150.
        const double shade = 1.0 - 0.4 * r / d.radius;
        set(d.x + x, d.y + y,
            {static_cast<unsigned char>(d.c.r * shade), static_cast<unsigned char>(d.c.g * shade),
             static_cast<unsigned char>(d.c.b * shade)});
      }
  for (int y = 200; y < 320; ++y)
    for (int x = 380; x < 500; ++x) set(x, y, {170, 120, 80});
  // The window lies inside the house and has to be drawn after it.
  for (int y = 240; y < 280; ++y)
    for (int x = 410; x < 440; ++x) set(x, y, {90, 160, 220});
  // Text: black capitals scaled by three, twice.
  const char* text = "QVOR QOR";
  for (int line = 0; line < 2; ++line)
    for (int i = 0; text[i]; ++i) {
      // The glyph lookup would give a V for a space; skipping it still advances i and so leaves a
      // gap.
      if (text[i] == ' ') continue;
      const unsigned char* g = glyph(text[i]);
      // Each set bit becomes a 3 x 3 block, with s % 3 as its column and s / 3 as its row. A
      // letter is 15 pixels wide and the step is 18, which leaves 3 between letters.
      for (int gy = 0; gy < 7; ++gy)
        for (int gx = 0; gx < 5; ++gx)
          if (g[gy] & (16 >> gx))
            for (int s = 0; s < 9; ++s)
              set(30 + i * 18 + gx * 3 + s % 3, 30 + line * 30 + gy * 3 + s / 3, {10, 10, 10});
    }
  return p;
}

// Built on the first call and kept until the program ends, so the benchmarks can hold references
// to the pictures.
const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = {gradient(), noise(), scene()};
  return all;
}

// The packed 24-bit bitmap of a picture (rows bottom-up, padded to 4).
std::vector<unsigned char> packed(const Picture& p) {
  // Rounds up to a multiple of four: a width of 5 needs 15 bytes and gets 16.
  const std::size_t row = (static_cast<std::size_t>(p.width) * 3 + 3) / 4 * 4;
  // The zero fill also sets the header fields not written below, among them the compression, where
  // zero means uncompressed.
  std::vector<unsigned char> v(40 + row * p.height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<unsigned char>(x >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(p.width));
  // A positive height marks the rows as bottom-up, which the pixel loop has to match.
  put32(8, static_cast<std::uint32_t>(p.height));
  v[12] = 1;
  v[14] = 24;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb& c = p.pixels[static_cast<std::size_t>(y * p.width + x)];
      // The top row goes last: with a height of 512, y = 0 lands in stored row 511.
      unsigned char* d = &v[40 + row * (p.height - 1 - y) + 3 * x];
      d[0] = c.b;
      d[1] = c.g;
      d[2] = c.r;
    }
  return v;
}

// Alpha is 255 throughout, so the picture is fully opaque and transparency plays no part in the
// comparison.
std::vector<unsigned char> rgba(const Picture& p) {
  std::vector<unsigned char> v;
  for (const Rgb& c : p.pixels) v.insert(v.end(), {c.r, c.g, c.b, 255});
  return v;
}

// The mapped picture of each quantiser as colours, rows from the top.
std::vector<Rgb> oursMapped(const Picture& p, const std::vector<unsigned char>& dib) {
  void* out = DibQuantize(dib.data(), dib.size());
  std::vector<Rgb> mapped;
  // An empty result tells meanSquaredError that there is nothing to compare.
  if (!out) return mapped;
  const auto* b = static_cast<const unsigned char*>(out);
  // The result has one index byte per pixel, so its row length differs from that of the 24-bit
  // input.
  const std::size_t row = (static_cast<std::size_t>(p.width) + 3) / 4 * 4;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The indexes start after the 40-byte header and 256 palette entries of four bytes: 40 +
      // 1024 = 1064. Index 3 has its colour at byte 52, stored blue first.
      const unsigned char* e = b + 40 + 4 * b[1064 + row * (p.height - 1 - y) + x];
      mapped.push_back({e[2], e[1], e[0]});
    }
  mal_free(out, "bench_dibquant");
  return mapped;
}

// libimagequant's run: the image, the quantisation, no dithering, the
// remapped indexes. MAPPED (when given) receives the colours.
bool liqRun(const Picture& p, const std::vector<unsigned char>& pixels, std::vector<Rgb>* mapped) {
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 256);
  liq_image* image = liq_image_create_rgba(attr, pixels.data(), p.width, p.height, 0);
  // Stays null when quantising is not reached, and the cleanup below relies on that.
  liq_result* result = nullptr;
  bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
  std::vector<unsigned char> indexes(static_cast<std::size_t>(p.width * p.height));
  if (ok) {
    // The level belongs to the result, so it is set after quantising and before the remapping that
    // uses it.
    liq_set_dithering_level(result, 0);
    ok = liq_write_remapped_image(result, image, indexes.data(), indexes.size()) == LIQ_OK;
  }
  if (ok && mapped) {
    // Read after the remapping, which may still refine the palette. The result owns it, so the
    // colours are copied out before the result is destroyed.
    const liq_palette* palette = liq_get_palette(result);
    for (unsigned char i : indexes)
      mapped->push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  }
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return ok;
}

double meanSquaredError(const Picture& p, const std::vector<Rgb>& mapped) {
  // An empty or short mapping gives -1, a value no real mean can have.
  if (mapped.size() != p.pixels.size()) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    const double dr = p.pixels[i].r - mapped[i].r, dg = p.pixels[i].g - mapped[i].g,
                 db = p.pixels[i].b - mapped[i].b;
    sum += dr * dr + dg * dg + db * db;
  }
  return sum / (3.0 * static_cast<double>(mapped.size()));
}

// An exact match would divide by zero, so it is shown as 99 dB. An error of 65.025 gives 10 *
// log10(1000) = 30 dB.
double psnr(double mse) { return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const Picture& p : pictures()) {
    // The benchmarks run after this loop has ended, so their lambdas share ownership of the
    // converted data.
    auto dib = std::make_shared<std::vector<unsigned char>>(packed(p));
    auto pixels = std::make_shared<std::vector<unsigned char>>(rgba(p));
    benchmark::RegisterBenchmark(("BM_Ours/" + p.name).c_str(), [dib](benchmark::State& state) {
      for (auto _ : state) {
        void* out = DibQuantize(dib->data(), dib->size());
        if (!out) state.SkipWithError("DibQuantize failed");
        // Freed inside the timed loop, just as liqRun destroys its objects there, so both times
        // include the release.
        mal_free(out, "bench_dibquant");
      }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Liq/" + p.name).c_str(), [&p,
                                                                pixels](benchmark::State& state) {
      for (auto _ : state)
        if (!liqRun(p, *pixels, nullptr)) state.SkipWithError("libimagequant failed");
    })->Unit(benchmark::kMillisecond);
  }
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Picture& p : pictures()) {
    // These names have to match the registered ones exactly, and the runs must be over by now.
    reporter.print(p.name + " ours / libimagequant", "BM_Ours/" + p.name, "BM_Liq/" + p.name);
    std::vector<Rgb> theirs;
    liqRun(p, rgba(p), &theirs);
    const double ours = meanSquaredError(p, oursMapped(p, packed(p)));
    const double liq = meanSquaredError(p, theirs);
    std::printf("%s quality: ours MSE %.2f (PSNR %.2f dB), libimagequant MSE %.2f (PSNR %.2f dB)\n",
                p.name.c_str(), ours, psnr(ours), liq, psnr(liq));
  }
  benchmark::Shutdown();
  return 0;
}
