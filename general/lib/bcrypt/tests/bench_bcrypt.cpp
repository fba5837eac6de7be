// Encoding a password, and Twofish blocks per second against the host's
// reference Twofish; the time ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <nettle/twofish.h>

#undef twofish_set_key
#include "bench_ratio.h"
#include "tolm_crypt.h"
#include "twofish.h"

namespace {

// Times one password encoding and two Twofish block encryptions, and closes with the time ratio of
// the two ciphers. Both cipher runs start from the same key and a zero block and feed each result
// back in as the next input, so they go through the same chain of work. The reporter must have
// received both runs before the ratio is printed.
void BM_EncodePassword16(benchmark::State& state) {
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(tolm_encrypt("sixteen-chars-pw", out, sizeof out, 1, 0));
  }
}
BENCHMARK(BM_EncodePassword16);

const uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
void BM_TwofishOurs(benchmark::State& state) {
  BcrTwofishKey k;
  // Key setup stays outside the timed loop, so the cost of building its tables does not count
  // towards the block rate.
  bcr_twofish_set_key(&k, kKey, 32);
  uint8_t block[16] = {};
  for (auto _ : state) {
    bcr_twofish_encrypt(&k, block, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["blocks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwofishOurs);

void BM_TwofishReference(benchmark::State& state) {
  twofish_ctx ctx;
  nettle_twofish_set_key(&ctx, 32, kKey);
  uint8_t block[16] = {};
  for (auto _ : state) {
    nettle_twofish_encrypt(&ctx, 16, block, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TwofishReference);

}  // namespace

// Runs the benchmarks, then prints ours against the reference.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The two names have to match the registered functions, and the call has to follow the run that
  // feeds the reporter.
  reporter.print("twofish ours / reference", "BM_TwofishOurs", "BM_TwofishReference");
  benchmark::Shutdown();
  return 0;
}
