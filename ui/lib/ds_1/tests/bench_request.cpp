// Decoding a stream of typical requests (a CreateObject with 12 attributes
// of mixed types) and encoding replies, against memcpy of the same bytes in
// the same run. Prints requests and bytes per second and the time ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "al_stream.h"
#include "bench_ratio.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"

namespace {

constexpr int kRequests = 1000;

// Builds the wire form by hand, the high byte of each number first: u16(0x1234) appends 0x12, then
// 0x34. The comma operator fixes that order, and the cast in u8 drops the bits above the low
// eight, so the wider value can be passed down unmasked.
struct Bytes {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) { u8(v >> 8), u8(v); }
  void u32(uint32_t v) { u16(v >> 16), u16(v); }
  void text(const char* s) {
    while (*s) u8(static_cast<uint8_t>(*s++));
    u8(0);
  }
};

// One request takes 139 bytes: an 18-byte head, 8 numeric attributes of 6 bytes, the three texts
// with 11, 6 and 42 including tag and NUL, and 14 for the array. The last number of the head, 12,
// counts the attributes, so adding or dropping one here means changing it too.
std::vector<uint8_t> typical_requests() {
  Bytes f;
  for (int n = 0; n < kRequests; ++n) {
    f.u8(0x9A), f.u8(0xEA), f.u16(1);
    f.u16(23), f.u32(1), f.u32(100 + n), f.u32(12);
    f.u16(DsNobjectType), f.u32(DsCpushButton);
    f.u16(DsNparent), f.u32(99);
    f.u16(DsNx), f.u32(10);
    f.u16(DsNy), f.u32(20);
    f.u16(DsNwidth), f.u32(80);
    f.u16(DsNheight), f.u32(24);
    f.u16(DsNforeground), f.u32(0x000000);
    f.u16(DsNbackground), f.u32(0xC0C0C0);
    f.u16(DsNname), f.text("buttonOk");
    f.u16(DsNstring), f.text("&OK");
    f.u16(DsNtitle), f.text("Confirms the entries of this dialog box");
    f.u16(DsNshortArray), f.u32(4);
    for (int i = 0; i < 4; ++i) f.u16(static_cast<uint32_t>(i));
  }
  return f.b;
}

// Built on the first call and kept, so the decoder and its memcpy counterpart work on the same
// bytes. Both fetch them before their timed loop.
const std::vector<uint8_t>& requests() {
  static const std::vector<uint8_t> all = typical_requests();
  return all;
}

void quiet(int, const char*, const char*) {}

// The input arrives as through a socket: a buffered stream whose read
// callback hands out what is left of the bytes.
struct Source {
  const uint8_t* at;
  const uint8_t* end;
};
// HANDLE is the address of a Source, which has to outlive the stream that reads through it. At the
// end of the bytes n is 0, and that is what the stream gets as its end of input.
long source_read(std::intptr_t handle, void* buffer, long length) {
  auto* s = reinterpret_cast<Source*>(handle);
  long n = static_cast<long>(s->end - s->at);
  if (n > length) n = length;
  std::memcpy(buffer, s->at, static_cast<size_t>(n));
  s->at += n;
  return n;
}

void BM_DecodeRequests(benchmark::State& state) {
  std::vector<uint8_t> input = requests();
  STREAM* out = smemcreate("w", 0, 0);
  int decoded = 0;
  for (auto _ : state) {
    // A fresh source and input stream for each iteration, since the last one was read to its end.
    // Setting them up is part of the measured time.
    Source source{input.data(), input.data() + input.size()};
    STREAM* in = screate(reinterpret_cast<std::intptr_t>(&source), "r", 0, -1, source_read, nullptr,
                         nullptr, nullptr, nullptr);
    DsSetServerStreams(in, out);
    int type;
    int32_t process, object;
    while (DsNextRequest(&type, &process, &object)) {
      intptr_t v;
      // Fetching a text attribute makes the loop use the decoded request, and DoNotOptimize keeps
      // the compiler from dropping the result.
      DsGetAttribute(DsNtitle, &v);
      benchmark::DoNotOptimize(v);
      ++decoded;
    }
    sclose(in);
  }
  // A decoder that stopped early would look fast, so any count other than 1000 requests per
  // iteration turns the run into an error.
  if (decoded != kRequests * static_cast<int>(state.iterations())) state.SkipWithError("short");
  // The last input stream is closed already and the output stream is about to be, so both are
  // unregistered before the request is cleared.
  DsSetServerStreams(nullptr, nullptr);
  DsClearRequest();
  sclose(out);
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_DecodeRequests);

void BM_MemcpyRequests(benchmark::State& state) {
  const std::vector<uint8_t>& input = requests();
  std::vector<uint8_t> copy(input.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), input.data(), input.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_MemcpyRequests);

// A reply of the size a GetObject answers: four ints and two strings.
void BM_EncodeReplies(benchmark::State& state) {
  static const char name[] = "buttonOk", text[] = "&OK";
  // 128 bytes per reply leave ample room for the 59 that one takes. Each iteration opens its
  // stream at the start of the same buffer and overwrites the replies of the one before.
  std::vector<uint8_t> sink(static_cast<size_t>(kRequests) * 128);
  long written = 0;
  for (auto _ : state) {
    STREAM* out = smemopen(sink.data(), static_cast<long>(sink.size()), "w");
    DsSetServerStreams(nullptr, out);
    for (int n = 0; n < kRequests; ++n) {
      DsBeginReply(25, 1, 100 + n);
      DsSetAttribute(DsNx, 10);
      DsSetAttribute(DsNy, 20);
      DsSetAttribute(DsNwidth, 80);
      DsSetAttribute(DsNheight, 24);
      DsSetAttribute(DsNname, reinterpret_cast<intptr_t>(name));
      DsSetAttribute(DsNstring, reinterpret_cast<intptr_t>(text));
      DsSendReply();
    }
    sflush(out);
    // The bytes of one iteration. The total below multiplies the last value by the iterations,
    // which holds because each iteration writes the same replies.
    written = stell(out);
    sclose(out);
  }
  DsSetServerStreams(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_EncodeReplies);

void BM_MemcpyReplies(benchmark::State& state) {
  // The same number of bytes as the encoded replies: 18 + 4 * 6 + 11 + 6.
  const size_t bytes = static_cast<size_t>(kRequests) * 59;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyReplies);

}  // namespace

int main(int argc, char** argv) {
  DsSetErrorSink(quiet);
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names are those that BENCHMARK registers, which are the function names. Renaming a
  // benchmark means renaming it here as well.
  reporter.print("request decoding / memcpy", "BM_DecodeRequests", "BM_MemcpyRequests");
  reporter.print("reply encoding / memcpy", "BM_EncodeReplies", "BM_MemcpyReplies");
  std::printf("%d requests of %zu bytes each per iteration\n", kRequests,
              requests().size() / kRequests);
  benchmark::Shutdown();
  return 0;
}
