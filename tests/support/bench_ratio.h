// Benchmarks that compare ours with a reference in one run: the reporter
// keeps the time of every run, and the program prints the ratios at the
// end. The runs themselves are shown by the library's own display reporter,
// so the usual flags (--benchmark_format, --benchmark_color, ...) hold; with
// a format other than the console's the ratios go to standard error, so
// that standard output stays readable by scripts.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qortest {

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  RatioReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  // Prints "WHAT time ratio: T(MINE) / T(BASE) (...)" when both ran.
  void print(const std::string& what, const std::string& mine, const std::string& base) const {
    auto m = times_.find(mine);
    auto b = times_.find(base);
    if (m == times_.end() || b == times_.end() || b->second <= 0) return;
    std::FILE* out = dynamic_cast<benchmark::ConsoleReporter*>(display_) ? stdout : stderr;
    std::fflush(stdout);
    std::fprintf(out, "%s time ratio: %.2f (%.4g against %.4g per iteration)\n", what.c_str(),
                 m->second / b->second, m->second, b->second);
  }

 private:
  benchmark::BenchmarkReporter* display_;  // the library's, kept by the library
  std::map<std::string, double> times_;
};

}  // namespace qortest
