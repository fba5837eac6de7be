// Small freeable blocks (16 to 256 bytes, mixed lifetimes) in a memory id
// against the C library's malloc and free, on the same pattern in one run.
// The last lines give the time ratio per live-block count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "al_alloc.h"
#include "bench_pattern.h"

namespace {

constexpr const char* kTag = "general/lib/al_1/tests/bench_mal_alloc@1";

void BM_MalMallocFree(benchmark::State& state) {
  long id = mal_new_id(0, 65536, nullptr, "bench");
  qortest::run_pattern(
      state, static_cast<size_t>(state.range(0)),
      [id](size_t n) {
        return mal_malloc(static_cast<long>(n), kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
      },
      [](void* p) { mal_free(p, kTag); });
  mal_delete_id(id, kTag);
}
BENCHMARK(BM_MalMallocFree)->Arg(64)->Arg(4096);

// The same in base group 1, which coalesces only after more than 5 frees.
void BM_MalBase1MallocFree(benchmark::State& state) {
  qortest::run_pattern(
      state, static_cast<size_t>(state.range(0)),
      [](size_t n) {
        return mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
      },
      [](void* p) { mal_free(p, kTag); });
}
BENCHMARK(BM_MalBase1MallocFree)->Arg(64)->Arg(4096);

void BM_LibcMallocFree(benchmark::State& state) {
  qortest::run_pattern(
      state, static_cast<size_t>(state.range(0)), [](size_t n) { return std::malloc(n); },
      [](void* p) { std::free(p); });
}
BENCHMARK(BM_LibcMallocFree)->Arg(64)->Arg(4096);

// Keeps the time per iteration of every run for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    for (const char* which : {"BM_MalMallocFree", "BM_MalBase1MallocFree"})
      for (const char* live : {"64", "4096"}) {
        auto m = times_.find(std::string(which) + "/" + live);
        auto c = times_.find(std::string("BM_LibcMallocFree/") + live);
        if (m == times_.end() || c == times_.end() || c->second <= 0) continue;
        std::printf("%s/libc time ratio, %s live blocks: %.2f (%.1f ns against %.1f ns per step)\n",
                    which + 3, live, m->second / c->second, m->second, c->second);
      }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
