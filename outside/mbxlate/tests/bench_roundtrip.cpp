// UTF-8 -> XCS -> UTF-8 of a 16 MB mixed-script text (Unicode mode) against
// the C library's iconv doing UTF-8 -> UTF-16 -> UTF-8 on the same text.
// Prints the time ratio ours / iconv at the end; the goal is at most 1.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "mbxlate_api.h"

namespace {

// Without a handler the library runs in Native mode, where characters the XCS converter lacks
// would be replaced and the conversion would return -3.
int unicode_on() { return 1; }

// Handles code points up to U+FFFF only, which covers every script range below. U+05D0 takes the
// two-byte branch: 0xC0 | 0x17 and 0x80 | 0x10 give D7 90.
void append_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Words of Latin, accented Latin, Greek, Cyrillic, Hebrew, Arabic,
// Japanese and Chinese text, with blanks and punctuation between them.
const std::string& text() {
  // Built on the first call and then shared, so both benchmarks convert identical bytes.
  static const std::string t = [] {
    struct Script {
      uint32_t from, count;
    };
    const Script scripts[] = {{'a', 26},    {0x00E0, 31}, {0x03B1, 25}, {0x0430, 32},
                              {0x05D0, 27}, {0x0627, 20}, {0x3042, 80}, {0x4E00, 2000}};
    std::string s;
    s.reserve(16u << 20);
    unsigned seed = 12345;
    // Unsigned wrap-around is intended. The upper half is used because the low bits of such a
    // generator repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    // One pass adds at most 9 characters of 3 bytes plus 2 bytes of punctuation, 29 in all, so the
    // 64-byte margin keeps the text within the reserved size.
    while (s.size() < (16u << 20) - 64) {
      const Script& script = scripts[next() % 8];
      for (unsigned i = 0, n = 2 + next() % 8; i < n; ++i)
        append_utf8(s, script.from + next() % script.count);
      s += (next() % 10 == 0) ? ". " : " ";
    }
    return s;
  }();
  return t;
}

void BM_RoundTripOurs(benchmark::State& state) {
  const std::string& in = text();
  mbxlate::XcsSetUtftModeHandler(unicode_on);
  // Twice the input is the worst case: a two-byte UTF-8 character becomes a four-byte escape.
  std::string xcs(in.size() * 2 + 4, '\0');
  std::string back(in.size() + 4, '\0');
  for (auto _ : state) {
    // Filled anew for each call, because the library overwrites capacity with the number of units
    // produced.
    MbxlateControl c = {static_cast<int>(in.size()), -1, static_cast<int>(xcs.size()), 0, 0, 0};
    int n = mbxlate::MbxlateUtf8ToXcs(in.data(), xcs.data(), &c);
    c = {n, -1, static_cast<int>(back.size()), MBXLATE_MODIFIED_UTF8, 0, 0};
    int m = mbxlate::MbxlateXcsToUtf8(xcs.data(), back.data(), &c);
    if (n < 0 || m != static_cast<int>(in.size())) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_RoundTripOurs)->Unit(benchmark::kMillisecond);

void BM_RoundTripIconv(benchmark::State& state) {
  const std::string& in = text();
  iconv_t to16 = iconv_open("UTF-16LE", "UTF-8");
  iconv_t to8 = iconv_open("UTF-8", "UTF-16LE");
  // ASCII is the worst case here, growing from one byte to two.
  std::string utf16(in.size() * 2 + 4, '\0');
  std::string back(in.size() + 4, '\0');
  for (auto _ : state) {
    // iconv advances the pointers and counts down the lengths, so all four are set again before
    // each call.
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = utf16.data();
    size_t ol = utf16.size();
    iconv(to16, &ip, &il, &op, &ol);
    // Room used, in bytes, which becomes the input length of the way back.
    size_t n = utf16.size() - ol;
    ip = utf16.data();
    il = n;
    op = back.data();
    ol = back.size();
    iconv(to8, &ip, &il, &op, &ol);
    if (back.size() - ol != in.size()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(back.data());
  }
  iconv_close(to16);
  iconv_close(to8);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_RoundTripIconv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The two names must match the registered benchmark functions.
  reporter.print("utf8-xcs-utf8 ours / iconv utf8-utf16-utf8", "BM_RoundTripOurs",
                 "BM_RoundTripIconv");
  benchmark::Shutdown();
  return 0;
}
