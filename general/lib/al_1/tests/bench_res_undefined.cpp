// Setting N undefined resources by name, as a resource file full of names
// no table knows does: the time per resource should stay flat as N grows
// (the fitted complexity is printed last).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "al_resource.h"

namespace {

void BM_SetUndefined(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("undefined_resource_" + std::to_string(i));
  for (auto _ : state) {
    // The rows are never freed: each round leaves its own behind.
    res_reset_registry();
    for (const std::string& name : names) res_set_by_name(name.c_str(), nullptr, "value", 1, 1, 0);
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_SetUndefined)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

}  // namespace

BENCHMARK_MAIN();
