// Small freeable blocks (16 to 256 bytes, mixed lifetimes) in a memory id
// against the C library's malloc and free, on the same pattern in one run.
// The last lines give the time ratio per live-block count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "al_alloc.h"
#include "bench_pattern.h"
#include "bench_ratio.h"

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* which : {"MalMallocFree", "MalBase1MallocFree"})
    for (const char* live : {"64", "4096"})
      reporter.print(std::string(which) + "/libc, " + live + " live blocks",
                     std::string("BM_") + which + "/" + live,
                     std::string("BM_LibcMallocFree/") + live);
  benchmark::Shutdown();
  return 0;
}
