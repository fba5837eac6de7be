// The C library's malloc and free of small blocks with mixed lifetimes: the
// baseline that the runtime's own allocator is measured against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A fixed pseudo-random pattern of sizes (16 to 256 bytes) and of which
// live block each step frees, so every run does the same work.
struct Pattern {
  std::vector<uint16_t> sizes;
  std::vector<uint16_t> victims;
  explicit Pattern(size_t n) {
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      sizes.push_back(static_cast<uint16_t>(16 + x % 241));
      victims.push_back(static_cast<uint16_t>(x >> 16));
    }
  }
};

void BM_LibcMallocFree(benchmark::State& state) {
  const size_t live = static_cast<size_t>(state.range(0));
  static const Pattern pattern(1 << 16);
  std::vector<void*> slots(live, nullptr);
  size_t step = 0;
  for (auto _ : state) {
    size_t i = step & (pattern.sizes.size() - 1);
    size_t slot = pattern.victims[i] % live;
    std::free(slots[slot]);
    slots[slot] = std::malloc(pattern.sizes[i]);
    benchmark::DoNotOptimize(slots[slot]);
    ++step;
  }
  for (void* p : slots) std::free(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LibcMallocFree)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
