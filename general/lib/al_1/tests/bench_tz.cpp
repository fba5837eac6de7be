// Local time of ten million instants in one zone: ours against the C
// library's localtime_r on the same zone file, in one run.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "al_tz.h"
#include "bench_ratio.h"

namespace {

const char* kZone = "/usr/share/zoneinfo/Europe/Amsterdam";
constexpr int kInstants = 10000000;

// The first instant is the start of 2000 in UTC, and ten million steps of 631 seconds cover about
// 200 years. The cast comes before the multiplication because the product reaches 6.31 billion,
// too large for a 32-bit int.
int64_t instant(int i) { return 946684800LL + static_cast<int64_t>(i) * 631; }  // 2000 to 2200

void BM_OurLocaltime(benchmark::State& state) {
  static TzState zone;
  std::ifstream in(kZone, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. A missing file
  // gives no bytes, and the parse is then expected to fail and skip the run.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!tz_parse_tzif(bytes.data(), bytes.size(), &zone)) {
    state.SkipWithError("no zone file");
    return;
  }
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < kInstants; ++i) {
      std::tm tm;
      tz_state_localtime(&zone, instant(i), &tm, nullptr);
      sum += tm.tm_hour;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_LibraryLocaltime(benchmark::State& state) {
  setenv("TZ", ":/usr/share/zoneinfo/Europe/Amsterdam", 1);
  // localtime_r is not required to read TZ itself, so the zone is loaded here, outside the timed
  // loop.
  tzset();
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < kInstants; ++i) {
      time_t t = static_cast<time_t>(instant(i));
      struct tm tm;
      localtime_r(&t, &tm);
      sum += tm.tm_hour;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// One iteration already converts ten million instants. Fixing the count also adds "/iterations:1"
// to the benchmark's name, which main must repeat to find the results.
BENCHMARK(BM_OurLocaltime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibraryLocaltime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("localtime of 10 million instants", "BM_OurLocaltime/iterations:1",
                 "BM_LibraryLocaltime/iterations:1");
  return 0;
}
