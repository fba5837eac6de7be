// A fixed pseudo-random pattern of block sizes (16 to 256 bytes) and of
// which live block each step frees, shared by the allocator benchmarks so
// that every allocator and every run does the same work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qortest {

struct BenchPattern {
  std::vector<uint16_t> sizes;
  std::vector<uint16_t> victims;
  explicit BenchPattern(size_t n) {
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      sizes.push_back(static_cast<uint16_t>(16 + x % 241));
      victims.push_back(static_cast<uint16_t>(x >> 16));
    }
  }
  // The one pattern of 65536 steps.
  static const BenchPattern& get() {
    static const BenchPattern pattern(1 << 16);
    return pattern;
  }
};

// Runs STATE's iterations over the pattern: each step frees the victim slot
// and allocates a new block of the step's size there.
template <class Alloc, class Free>
void run_pattern(benchmark::State& state, size_t live, Alloc alloc, Free release) {
  const BenchPattern& pattern = BenchPattern::get();
  std::vector<void*> slots(live, nullptr);
  size_t step = 0;
  for (auto _ : state) {
    size_t i = step & (pattern.sizes.size() - 1);
    size_t slot = pattern.victims[i] % live;
    release(slots[slot]);
    slots[slot] = alloc(pattern.sizes[i]);
    benchmark::DoNotOptimize(slots[slot]);
    ++step;
  }
  for (void* p : slots) release(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace qortest
