// What a colour costs on a palette screen: the newest colour again, the
// oldest of a full palette (the whole walk), a colour past the limit (the
// walk and the nearest entry); and building an image from server rows.
#include <benchmark/benchmark.h>

#include <vector>

#include "ts_fake_device.h"
#include "ts_image.h"

namespace {
std::uint32_t color(int i) { return static_cast<std::uint32_t>(i * 7 + (i << 10) + 0x400000); }

void fill(TsColorTable& table) {
  for (int i = 0; table.used() < table.limit(); ++i) table.allocPixel(color(i));
}

void BM_NewestColourAgain(benchmark::State& state) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  fill(table);
  std::uint32_t newest = color(table.used() - 1);
  for (auto _ : state) benchmark::DoNotOptimize(table.allocPixel(newest));
}
BENCHMARK(BM_NewestColourAgain);

void BM_OldestColourOfAFullPalette(benchmark::State& state) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  fill(table);
  for (auto _ : state) benchmark::DoNotOptimize(table.allocPixel(color(0)));
}
BENCHMARK(BM_OldestColourOfAFullPalette);

void BM_ColourPastTheLimit(benchmark::State& state) {
  FakeDevice device;
  FakeScreen screen(device);
  TsColorTable& table = TsColorTable::instance();
  fill(table);
  for (auto _ : state) benchmark::DoNotOptimize(table.allocPixel(0x00010203));
}
BENCHMARK(BM_ColourPastTheLimit);

void BM_ImageFromServerRows(benchmark::State& state) {
  FakeDevice device;
  device.capability = 0;
  FakeScreen screen(device);
  int side = static_cast<int>(state.range(0));
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side * side), 3);
  std::vector<TsPixel> colors(256, 0x00808080);
  for (auto _ : state) {
    TsImageRec image(side, side, 8, pixels.data(), pixels.size(), colors.data(), 256,
                     kTsAutomaticTransparency);
    benchmark::DoNotOptimize(image.automaticIndex());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_ImageFromServerRows)->Arg(33)->Arg(256);
}  // namespace
BENCHMARK_MAIN();
