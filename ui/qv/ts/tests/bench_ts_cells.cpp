// The character window's interpreter over a stream of full screens: text
// with attribute and colour changes and boxes into a 132 x 50 window on its
// base, composed and compared as the screen would be (without a painter),
// in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "ts_cells.h"

namespace {

// One full screen: home, a box, then every row's text with attribute
// nibbles and foreground colours changing along it.
std::string screen(int n) {
  std::string s = "\x1e";
  s += "\x1b\x02";
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 132; c += 12) {
      s += static_cast<char>(0x8B + (r + c + n) % 4);
      s += "\x1b";
      s += static_cast<char>('0' + (c / 12 + n) % 8);
      s += "field " + std::to_string((r * 7 + c + n) % 100000);
      while (s.size() % 12) s += ' ';
    }
  }
  return s;
}

void BM_WriteTextFullScreens(benchmark::State& state) {
  std::string stream;
  for (int i = 0; i < 200; ++i) stream += screen(i);
  TsCellBase base;
  base.initialize(50, 132);
  TsCellWin w(&base, nullptr, 0, 0, 50, 132);
  w.displayed = true;
  base.raiseWindow(&w);
  for (auto _ : state) {
    w.writeText(stream.data(), stream.size());
    w.drawBox(0, 0, 132, 50, 0);
    base.raiseWindow(&w);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_WriteTextFullScreens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
