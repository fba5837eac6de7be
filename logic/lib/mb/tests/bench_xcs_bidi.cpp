// Reordering a 1 MB mixed Hebrew and Latin text line by line, as every
// displayed line is, beside copying the same lines. Prints MB/s of both
// (bytes_per_second) and the time ratio at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "xcs.h"
#include "xcs_bidi.h"

namespace {

// Lines of about 80 bytes: Hebrew words (escaped letters, right-to-left in
// every table), Latin words, numbers with separators and brackets.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    std::size_t total = 0;
    unsigned seed = 2024;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    while (total < (1u << 20)) {
      std::string line;
      while (line.size() < 80) {
        switch (next() % 4) {
          case 0:
          case 1:
            for (unsigned i = 0, n = 2 + next() % 5; i < n; ++i) {
              const char letter[] = {'\x9b', '\x30', '\x21', static_cast<char>(0xE0 + next() % 27)};
              line.append(letter, 4);
            }
            break;
          case 2:
            for (unsigned i = 0, n = 2 + next() % 7; i < n; ++i)
              line += static_cast<char>('a' + next() % 26);
            break;
          default:
            line += next() % 2 ? "(" + std::to_string(next() % 1000) + ".50)" : "12,5%";
        }
        line += ' ';
      }
      total += line.size();
      v.push_back(line);
    }
    return v;
  }();
  return all;
}

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const std::string& l : lines()) n += static_cast<std::int64_t>(l.size());
  return n;
}

void BM_Reorder(benchmark::State& state) {
  const auto& all = lines();
  char out[1024];
  for (auto _ : state) {
    for (const std::string& l : all)
      XCSbidi_reverse_xcsmbs(out, l.c_str(), 1, static_cast<int>(l.size()));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_Reorder)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state) {
  const auto& all = lines();
  char out[1024];
  for (auto _ : state) {
    for (const std::string& l : all) {
      std::memcpy(out, l.c_str(), l.size() + 1);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("bidi reorder / copy of the same lines", "BM_Reorder", "BM_Copy");
  benchmark::Shutdown();
  return 0;
}
