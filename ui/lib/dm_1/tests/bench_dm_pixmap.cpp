// A 1024 x 1024 Index8 pixmap made and changed by 10,000 List8 pixels
// through the display manager (request frames read, the pixmap's create
// and change procedures, its destroy), against the same image made and
// changed directly through the toolkit, in one run; the ratio is printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "al_stream.h"
#include "bench_ratio.h"
#include "dm_class.h"
#include "dm_client.h"
#include "dm_cmap.h"
#include "dm_init.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_binding.h"
#include "ts_toolkit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kSide = 1024;
constexpr int kPixels = 10000;
// The process id written into every frame, so the objects made in setup and in the timed loop
// belong to one process.
constexpr std::uint32_t kP = 7;

// High byte first, the byte order of the frames; put32 builds on it, so 0x00010203 goes out as 00
// 01 02 03.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
// Collects encoded attributes in a and their number in n; write puts the header before them. Each
// attribute starts with its 16-bit id, and what follows depends on the kind of value.
struct Frame {
  Bytes a;
  std::uint32_t n = 0;
  Frame& integer(int id, std::uint32_t v) {
    put16(a, static_cast<std::uint32_t>(id));
    put32(a, v);
    ++n;
    return *this;
  }
  Frame& data(int id, const Bytes& v) {
    put16(a, static_cast<std::uint32_t>(id));
    // The length here is in bytes.
    put32(a, static_cast<std::uint32_t>(v.size()));
    a.insert(a.end(), v.begin(), v.end());
    ++n;
    return *this;
  }
  Frame& longs(int id, const std::vector<std::uint32_t>& v) {
    put16(a, static_cast<std::uint32_t>(id));
    // The length here is in elements, not bytes: 256 colours write 256 and then 1024 bytes.
    put32(a, static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) put32(a, x);
    ++n;
    return *this;
  }
  Frame& text(int id, const char* v) {
    put16(a, static_cast<std::uint32_t>(id));
    for (; *v; ++v) a.push_back(static_cast<std::uint8_t>(*v));
    // Text has no length field; the zero byte ends it.
    a.push_back(0);
    ++n;
    return *this;
  }
  // Appends to OUT, so several requests can follow one another in one buffer. The header takes 18
  // bytes, and its second word is 1 with attributes and 2 without.
  void write(Bytes& out, int type, std::uint32_t object) const {
    out.insert(out.end(), {0x9A, 0xEA});
    put16(out, n ? 1 : 2);
    put16(out, static_cast<std::uint32_t>(type));
    put32(out, kP);
    put32(out, object);
    put32(out, n);
    out.insert(out.end(), a.begin(), a.end());
  }
};

// Claims the full length as written, so the output stream sees no failed or short write.
long discard(std::intptr_t, const void*, long length) { return length; }
void quiet(int, const char*, const char*) {}
void quiet_output(const char*) {}
STREAM* g_out = nullptr;

// Reads and handles every request of INPUT.
void run(Bytes& input) {
  // A new stream over the same bytes starts at the first frame again, which lets the benchmark
  // replay one buffer in each iteration.
  STREAM* in = smemopen(input.data(), static_cast<long>(input.size()), "r");
  DsSetServerStreams(in, g_out);
  int type = 0;
  std::int32_t process = 0, object = 0;
  while (DsNextRequest(&type, &process, &object)) {
    DsSetCurrentRequest(process, object);
    DmSetInRequest(true);
    DmRequestTable[type].handler(process, object);
    DmSetInRequest(false);
  }
  DsClearRequest();
  // The input is detached before it is closed, so the request reader is not left with a closed
  // stream.
  DsSetServerStreams(nullptr, g_out);
  sclose(in);
}

Bytes indices() {
  Bytes b(static_cast<std::size_t>(kSide) * kSide);
  // The cast keeps the low byte: i = 37 gives 259, stored as 3. As 7 is odd, all 256 indices
  // occur.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}
// 10,000 pixels spread over the image: x, y (16-bit big-endian), index.
Bytes pixel_list() {
  Bytes b;
  for (int k = 0; k < kPixels; ++k) {
    // Five bytes per entry, 50,000 in all. For k = 11, x is 1067 % 1024 = 43, y is 341 and the
    // index is 11.
    put16(b, static_cast<std::uint32_t>((k * 97) % kSide));
    put16(b, static_cast<std::uint32_t>((k * 31) % kSide));
    b.push_back(static_cast<std::uint8_t>(k));
  }
  return b;
}
std::vector<std::uint32_t> colours() {
  std::vector<std::uint32_t> c;
  // The product is masked to 24 bits: 1 gives 0x010203, and 255 gives 0x10100FD, cut to 0x0100FD.
  for (std::uint32_t i = 0; i < 256; ++i) c.push_back(i * 0x010203u & 0xFFFFFF);
  return c;
}

bool setup() {
  DsSetErrorHook(nullptr);
  DmClientServices services{};
  // The sinks drop reports and output, so printing neither adds to the measured time nor mixes
  // with the results.
  services.error_sink = quiet;
  services.output_sink = quiet_output;
  DmSetClientServices(&services);
  DsSetErrorSink(quiet);
  DsSetOutputSink(quiet_output);
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  DsInitTimers();
  // The chain stops at the first step that fails, and the class procedures are installed only
  // after the class table has been set up.
  if (!DmInitAndCheckTables() || !DmInitAndCheckObjectClassTable() ||
      !DmCheckObjectResourceTable() || !DmInitObjectClassAttributes() || !DmOpenProcessTable() ||
      !DmInitWhereUsedTable())
    return false;
  TsToolkitStart();
  DmInstallWidgetProcs();
  DmInstallColormapProcs();
  DmInstallPixmapProcs();
  // Must exist before the first run, which hands it to the request reader as the output side.
  g_out = screate(0, "w", 0, -1, nullptr, discard, nullptr, nullptr, nullptr);
  Bytes start;
  // The process comes first, since the colormap in the next frame is created in it. That colormap,
  // object 2, stays for the whole benchmark and is the one the pixmaps name.
  Frame().text(DsNname, "bench").write(start, 1, 0);
  Frame()
      .integer(DsNobjectType, DsCcolormap)
      .integer(DsNparent, 1)
      .longs(DsNcolorTable, colours())
      .write(start, 23, 2);
  run(start);
  return g_out != nullptr;
}

void BM_PixmapThroughTheDisplayManager(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the setup is not repeated on those calls.
  static const bool ready = setup();
  if (!ready) {
    state.SkipWithError("the display manager did not start");
    return;
  }
  // The frames are built outside the timed loop, so encoding them is not measured. Each iteration
  // creates, changes and destroys object 3, which leaves the id free for the next one.
  Bytes frames;
  Frame()
      .integer(DsNobjectType, DsCpixmap)
      .integer(DsNparent, 1)
      .integer(DsNwidth, kSide)
      .integer(DsNheight, kSide)
      .integer(DsNcolormap, 2)
      .data(DsNdata, indices())
      .write(frames, 23, 3);
  Frame().integer(DsNdataType, 3).data(DsNdata, pixel_list()).write(frames, 24, 3);
  Frame().write(frames, 27, 3);
  for (auto _ : state) run(frames);
}
BENCHMARK(BM_PixmapThroughTheDisplayManager)->Unit(benchmark::kMillisecond);

void BM_PixmapThroughTheToolkit(benchmark::State& state) {
  static const bool ready = setup();
  if (!ready) return;
  const Bytes data = indices();
  const Bytes list = pixel_list();
  std::vector<TsPixel> pixels;
  // The palette is turned into toolkit pixels once, before the timing starts, just as the colormap
  // of the other benchmark is made in setup.
  for (std::uint32_t c : colours()) pixels.push_back(TsAllocColor(c));
  for (auto _ : state) {
    TsImageRec* image = TsCreateImage(kSide, kSide, 8, data.data(),
                                      static_cast<Cardinal>(data.size()), pixels.data(), 256, -1);
    // Steps over whole five-byte entries, decoding what pixel_list wrote: bytes 0 and 1 are x, 2
    // and 3 are y, and byte 4 picks the colour.
    for (std::size_t k = 0; k + 5 <= list.size(); k += 5)
      TsImagePutPixel(image, list[k] << 8 | list[k + 1], list[k + 2] << 8 | list[k + 3],
                      pixels[list[k + 4]]);
    TsDestroyImage(image);
  }
}
BENCHMARK(BM_PixmapThroughTheToolkit)->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own, because the reporter has to be passed to the run and asked for the ratio
// afterwards. The names given to print are those of the two registered functions and must follow
// them if they are renamed.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("1024 x 1024 pixmap and 10,000 pixels, display manager / toolkit",
                 "BM_PixmapThroughTheDisplayManager", "BM_PixmapThroughTheToolkit");
  benchmark::Shutdown();
  return 0;
}
