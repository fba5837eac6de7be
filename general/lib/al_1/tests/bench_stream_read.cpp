// Reading one file byte by byte with sgetc and in 4 KB pieces with sread,
// against read(2) of the same sizes in the same run. The file (argument:
// its size in MB) is written once into a temporary folder of its own. The
// last lines give sread/read(2), sgetc/plain buffered loop, and what a
// loop costs that keeps its state in memory as sgetc must.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "al_stream.h"
#include "bench_ratio.h"

namespace {

std::string g_dir;
std::map<long, std::string> g_files;  // size in MB -> path

const std::string& file_of(long mb) {
  auto it = g_files.find(mb);
  if (it != g_files.end()) return it->second;
  if (g_dir.empty()) {
    std::string templ = (std::filesystem::temp_directory_path() / "bench_stream_XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    g_dir = buf.data();
  }
  std::string path = g_dir + "/data_" + std::to_string(mb);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  for (long i = 0; i < mb; ++i)
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  ::close(fd);
  return g_files[mb] = path;
}

void BM_Sgetc(benchmark::State& state) {
  const std::string& path = file_of(state.range(0));
  for (auto _ : state) {
    STREAM* s = sopen(path.c_str(), "r", 0);
    unsigned long sum = 0;
    int c;
    while ((c = sgetc(s)) >= 0) sum += static_cast<unsigned>(c);
    unsigned long result = sum;  // the loop's sum stays in a register
    benchmark::DoNotOptimize(result);
    sclose(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

// The same bytes one by one from a 4096-byte buffer that read(2) fills.
void BM_PlainBufferedLoop(benchmark::State& state) {
  const std::string& path = file_of(state.range(0));
  unsigned char buf[4096];
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    unsigned long sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; ++i) {
        sum += buf[i];
        benchmark::ClobberMemory();
      }
    unsigned long result = sum;  // the loop's sum stays in a register
    benchmark::DoNotOptimize(result);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

// The least any byte loop costs that keeps its read state in a record in
// memory, as sgetc must (the count and the pointer are the stream's, and
// other operations read them): the same bytes from a buffer that read(2)
// fills, with the count and pointer of a heap record stored back after
// every byte and no call in the byte loop.
struct ReadState {
  long rcnt;
  unsigned char* ptr;
};

void BM_RecordStateLoop(benchmark::State& state) {
  const std::string& path = file_of(state.range(0));
  unsigned char buf[4096];
  auto* rec = new ReadState{0, nullptr};
  benchmark::DoNotOptimize(rec);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    unsigned long sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
      rec->rcnt = n;
      rec->ptr = buf;
      benchmark::ClobberMemory();
      while (rec->rcnt > 0) {
        --rec->rcnt;
        sum += *rec->ptr++;
        benchmark::ClobberMemory();
      }
    }
    unsigned long result = sum;
    benchmark::DoNotOptimize(result);
    ::close(fd);
  }
  delete rec;
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

void BM_Sread4K(benchmark::State& state) {
  const std::string& path = file_of(state.range(0));
  char buf[4096];
  for (auto _ : state) {
    STREAM* s = sopen(path.c_str(), "r", 0);
    long total = 0, n;
    while ((n = sread(buf, sizeof buf, s)) > 0) total += n;
    long result = total;
    benchmark::DoNotOptimize(result);
    sclose(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

void BM_Read4K(benchmark::State& state) {
  const std::string& path = file_of(state.range(0));
  char buf[4096];
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    long total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) total += n;
    long result = total;
    benchmark::DoNotOptimize(result);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

BENCHMARK(BM_Sgetc)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBufferedLoop)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStateLoop)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sread4K)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read4K)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("sread 4 KB / read(2) 4 KB", "BM_Sread4K/64", "BM_Read4K/64");
  reporter.print("sgetc / plain buffered loop", "BM_Sgetc/64", "BM_PlainBufferedLoop/64");
  reporter.print("record state loop / plain buffered loop", "BM_RecordStateLoop/64",
                 "BM_PlainBufferedLoop/64");
  benchmark::Shutdown();
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
  return 0;
}
