// Benchmarks that compare ours with a reference in one run: the console
// reporter keeps the time of every run, and the program prints the ratios
// at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qortest {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "WHAT time ratio: T(MINE) / T(BASE) (...)" when both ran.
  void print(const std::string& what, const std::string& mine, const std::string& base) const {
    auto m = times_.find(mine);
    auto b = times_.find(base);
    if (m == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("%s time ratio: %.2f (%.4g against %.4g per iteration)\n", what.c_str(),
                m->second / b->second, m->second, b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace qortest
