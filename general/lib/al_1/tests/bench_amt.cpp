// The allocator with the allocation trace switched on against off, on the
// same pattern in one run; the last lines give the time ratio. The trace
// writes binary records to a temporary folder that is removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "al_alloc.h"
#include "al_amt.h"
#include "bench_pattern.h"
#include "bench_ratio.h"

namespace {

constexpr const char* kTag = "general/lib/al_1/tests/bench_amt@1";

void run(benchmark::State& state) {
  long id = mal_new_id(0, 65536, nullptr, "bench");
  qortest::run_pattern(
      state, static_cast<size_t>(state.range(0)),
      [id](size_t n) {
        return mal_malloc(static_cast<long>(n), kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
      },
      [](void* p) { mal_free(p, kTag); });
  mal_delete_id(id, kTag);
}

void BM_TraceOff(benchmark::State& state) {
  amt_test_reset();
  amt_stop();
  run(state);
}
BENCHMARK(BM_TraceOff)->Arg(64)->Arg(4096);

void BM_TraceOn(benchmark::State& state) {
  amt_test_reset();  // the next allocation reads the settings and starts a trace
  run(state);
  amt_close();
}
BENCHMARK(BM_TraceOn)->Arg(64)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::filesystem::path dir;
  {
    std::error_code ec;
    dir = std::filesystem::temp_directory_path(ec) / ("bench_amt." + std::to_string(getpid()));
  }
  std::string trace = "1," + dir.generic_string() + ",65536,amt,bench,";
  setenv("AMT_TRACE", trace.c_str(), 1);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* live : {"64", "4096"})
    reporter.print(std::string("trace on/off, ") + live + " live blocks",
                   std::string("BM_TraceOn/") + live, std::string("BM_TraceOff/") + live);
  benchmark::Shutdown();
  amt_test_reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
