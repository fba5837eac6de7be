// Compressing and expanding a 50 MB mixed file, our tool (built optimised)
// against the reference program, each a process from file to file, in one
// run; the time ratios at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"

namespace {

namespace fs = std::filesystem;

// An unset or an empty QOR_REFERENCE falls back to /usr/bin/compress; the pointer is tested first
// because getenv answers null for an unset variable.
const char* reference() {
  const char* r = std::getenv("QOR_REFERENCE");
  return r && *r ? r : "/usr/bin/compress";
}

// Text, noise and runs in turn, fixed by the seed.
std::vector<unsigned char> mixed(size_t n) {
  std::mt19937 rng(50);
  std::vector<std::string> words;
  for (int i = 0; i < 700; ++i) {
    std::string w;
    // 2 + 0..7 gives words of 2 to 9 letters.
    for (int k = 2 + static_cast<int>(rng() % 8); k > 0; --k)
      w += static_cast<char>('a' + rng() % 26);
    words.push_back(w + (rng() % 10 ? " " : ".\n"));
  }
  std::vector<unsigned char> out;
  out.reserve(n);
  while (out.size() < n) {
    // Each turn appends one stretch: 50000 to 199999 bytes of text, 20000 to 119999 of noise, or a
    // run of 1000 to 40999 equal bytes.
    switch (rng() % 3) {
      case 0:
        for (size_t k = 50000 + rng() % 150000; k > 0 && out.size() < n;) {
          const std::string& w = words[rng() % words.size()];
          out.insert(out.end(), w.begin(), w.end());
          // k is unsigned, so taking a longer word from it would wrap round: with k = 3 and a word
          // of 5 bytes it becomes 0 and the stretch ends.
          k = k > w.size() ? k - w.size() : 0;
        }
        break;
      case 1:
        for (size_t k = 20000 + rng() % 100000; k > 0; --k)
          out.push_back(static_cast<unsigned char>(rng()));
        break;
      default:
        out.insert(out.end(), 1000 + rng() % 40000, static_cast<unsigned char>(rng()));
        break;
    }
  }
  // The last stretch may pass n; the excess is cut here.
  out.resize(n);
  return out;
}

struct Files {
  fs::path dir, plain, z, out;
  Files() {
    dir = fs::temp_directory_path() / ("qor_bench_compress_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    plain = dir / "mixed";
    z = dir / "mixed.Z";
    out = dir / "out";
    std::vector<unsigned char> data = mixed(50u * 1000 * 1000);
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    // Closing flushes the buffered data, which must be on disk before the shell command below
    // opens the file by its path.
    std::fclose(f);
    // The reference makes the .Z file, so both expanders read the same stream.
    std::string cmd = std::string(reference()) + " -c < " + plain.string() + " > " + z.string();
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "the reference failed: %s\n", cmd.c_str());
  }
  ~Files() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on the first call and removed at exit. main calls it before the benchmarks run, so that
// making the files is not timed.
Files& files() {
  static Files f;
  return f;
}

const char* our_tool() { return QOR_COMPRESS_OPTIMISED; }

// Both programs run the same way: a process, file to file.
void run(benchmark::State& state, const char* program, bool expand) {
  Files& f = files();
  std::string cmd = std::string(program) + (expand ? " -dc < " : " -c < ") +
                    (expand ? f.z : f.plain).string() + " > " + f.out.string();
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the program failed");
  // Both directions count the plain size, so their throughputs can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(f.plain)));
}

void BM_CompressOurs(benchmark::State& s) { run(s, our_tool(), false); }
void BM_CompressReference(benchmark::State& s) { run(s, reference(), false); }
void BM_ExpandOurs(benchmark::State& s) { run(s, our_tool(), true); }
void BM_ExpandReference(benchmark::State& s) { run(s, reference(), true); }
// The work happens in child processes, which the benchmark's own CPU time misses, so wall time is
// used. UseRealTime also adds the "/real_time" that main needs in the names it passes to print.
BENCHMARK(BM_CompressOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  files();
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("compress 50 MB", "BM_CompressOurs/real_time", "BM_CompressReference/real_time");
  reporter.print("expand 50 MB", "BM_ExpandOurs/real_time", "BM_ExpandReference/real_time");
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
