// What names cost: a built-in pointer, a copy of a built-in name (as a
// server request brings it), an outside name, and a resource lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ts_object.h"
#include "ts_rectobj.h"

namespace {

void BM_BuiltinPointer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tsQuark(TsN_background));
}
BENCHMARK(BM_BuiltinPointer);

void BM_CopyOfBuiltinName(benchmark::State& state) {
  std::string copy = TsN_activateCallback;
  for (auto _ : state) benchmark::DoNotOptimize(tsQuark(copy.c_str()));
}
BENCHMARK(BM_CopyOfBuiltinName);

void BM_OutsideName(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("serverObject" + std::to_string(i));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tsQuark(names[i++ % names.size()].c_str()));
}
BENCHMARK(BM_OutsideName);

void BM_ResourceLookup(benchmark::State& state) {
  TsrmResourceMap& map = tsRectObjClassRec.resourceMap();
  for (auto _ : state) benchmark::DoNotOptimize(map.lookup(TsN_borderWidth));
}
BENCHMARK(BM_ResourceLookup);

}  // namespace

BENCHMARK_MAIN();
