// Decoding a set of real pictures with our decoder and with giflib's
// DGifSlurp in one run; the ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "ds_gif.h"

namespace {

// Only files whose extension is exactly ".gif" count. A file that cannot be opened or is read
// short is left out, so both decoders work on the same complete pictures.
std::vector<std::vector<unsigned char>> load_pictures() {
  std::vector<std::vector<unsigned char>> all;
  for (const auto& e : std::filesystem::directory_iterator(QOR_BENCH_GIFS)) {
    if (e.path().extension() != ".gif") continue;
    std::vector<unsigned char> data(static_cast<size_t>(e.file_size()));
    FILE* f = std::fopen(e.path().c_str(), "rb");
    if (!f) continue;
    size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (got == data.size()) all.push_back(std::move(data));
  }
  return all;
}

// The files are read on the first call and stay in memory until the program ends, so references
// into them remain valid throughout the benchmarks.
const std::vector<std::vector<unsigned char>>& pictures() {
  static const auto all = load_pictures();
  return all;
}

int64_t total_bytes() {
  int64_t n = 0;
  for (const auto& p : pictures()) n += static_cast<int64_t>(p.size());
  return n;
}

void BM_DecodeOurs(benchmark::State& state) {
  // Pixels and table live outside the loop, so their memory is reused and pixels allocates only
  // when a picture needs more than any before it.
  std::vector<unsigned char> pixels;
  std::vector<uint32_t> table(256);
  for (auto _ : state) {
    for (const auto& p : pictures()) {
      int c, w, h, tr;
      DsGifInfo(p.data(), static_cast<long>(p.size()), &c, &w, &h);
      pixels.resize(static_cast<size_t>(w) * h);
      int ok = DsDecodeGif(p.data(), static_cast<long>(p.size()), 0, table.data(), 256,
                           pixels.data(), static_cast<long>(pixels.size()), &tr);
      if (!ok) state.SkipWithError("decoding failed");
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  // The rate counts compressed file bytes, not pixels, in both benchmarks.
  state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);

// A read position in a picture it does not own; pos stays at or below the size.
struct Memory {
  const std::vector<unsigned char>* data;
  size_t pos;
};

int read_memory(GifFileType* gif, GifByteType* buf, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  // At 90 of 100 bytes a request for 20 gives 10, and the next gives 0, which giflib takes as the
  // end of input.
  size_t take = std::min(static_cast<size_t>(n), m->data->size() - m->pos);
  std::memcpy(buf, m->data->data() + m->pos, take);
  m->pos += take;
  return static_cast<int>(take);
}

void BM_DecodeGiflib(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& p : pictures()) {
      Memory m{&p, 0};
      int err = 0;
      GifFileType* gif = DGifOpen(&m, read_memory, &err);
      if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
      // Closing is needed after a failed slurp too, as it frees what giflib allocated. Opening and
      // closing are part of the measured time.
      if (gif) DGifCloseFile(gif, &err);
    }
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_DecodeGiflib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // This first call also loads the files, which keeps disk reads out of the timings.
  if (pictures().empty()) {
    std::fprintf(stderr, "no pictures in %s\n", QOR_BENCH_GIFS);
    return 1;
  }
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The two names must match the registered benchmarks, and the results exist only after the run.
  reporter.print("gif decoding ours / giflib", "BM_DecodeOurs", "BM_DecodeGiflib");
  benchmark::Shutdown();
  return 0;
}
