// The C library's malloc and free of small blocks with mixed lifetimes: the
// baseline that the runtime's own allocator is measured against.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_pattern.h"

namespace {

void BM_LibcMallocFree(benchmark::State& state) {
  qortest::run_pattern(
      state, static_cast<size_t>(state.range(0)), [](size_t n) { return std::malloc(n); },
      [](void* p) { std::free(p); });
}
BENCHMARK(BM_LibcMallocFree)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
