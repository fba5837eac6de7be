// Any bytes on the server input are read without crashing, leaking or
// reading past the input: every request found is taken apart with the
// accessors and the template operations, with the traces on for half the
// inputs. Every request the reader gives must end where a request frame of
// the input ends, walked here by the wire layout: no request comes out of
// bytes inside a value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_alloc.h"
#include "al_stream.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_trace.h"
#include "ds_trace_proto.h"
#include "ds_vocab.h"

namespace {

void run(const uint8_t* data, size_t size, bool check);

// The input arrives as through the connection: a buffered stream whose
// read callback hands out what is left of the bytes. The streams are made
// once (making them per input would change what the allocator keeps from
// one input to the next); each input is placed at a position beyond all
// earlier ones, so that seeking there drops whatever the buffer held. Small
// buffers, chosen by the input, make numbers and values straddle refills.
struct Source {
  const uint8_t* data = nullptr;
  long size = 0;
  long base = 0;  // the position of the input's first byte
  long at = 0;    // position of the next byte
};
Source g_source;
long source_read(std::intptr_t, void* buffer, long length) {
  const long left = g_source.base + g_source.size - g_source.at;
  const long n = left < length ? left : length;
  if (n > 0)
    std::memcpy(buffer, g_source.data + (g_source.at - g_source.base), static_cast<size_t>(n));
  if (n > 0) g_source.at += n;
  return n > 0 ? n : 0;
}
long source_seek(std::intptr_t, long offset, int whence) {
  if (whence != 0 || offset < g_source.base) return -1;
  g_source.at = offset;
  return offset;
}
constexpr long kBufferSizes[] = {4096, 3, 7, 29};
STREAM* g_inputs[4];

void quiet_error(int, const char*, const char*) {}
void quiet_output(const char*) {}

bool setup() {
  DsSetErrorSink(quiet_error);
  DsSetErrorHook(nullptr);
  DsSetOutputSink(quiet_output);
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  // A small cap and frame budget, so that short inputs reach the refused
  // values and the skipping of their bytes.
  for (int i = 0; i < 4; ++i)
    g_inputs[i] =
        screate(0, "r", 0, kBufferSizes[i], source_read, nullptr, source_seek, nullptr, nullptr);
  DsSetMaxValueSize(256);
  DsSetMaxFrameSize(1024);
  // A first pass through each stream sets up what the runtime keeps for
  // the process (stream buffers and allocator bookkeeping), so that every
  // later pass starts even.
  uint8_t warm_up[] = {0x01, 0x9A, 0xEA, 0x00, 0x07, 0x9A, 0xEA, 0x00, 0x02, 0x00, 0x0C, 0,
                       0,    0,    1,    0,    0,    0,    2,    0,    0,    0,    0};
  for (uint8_t first : {0x01, 0x03, 0x05, 0x07}) {
    warm_up[0] = first;
    run(warm_up, sizeof warm_up, false);
  }
  return true;
}

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
int32_t be32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                              static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

// The offsets at which the input's request frames end, found frame by frame
// as the shell lays them out: a frame begins at a marker outside any other
// frame; an unknown frame kind is followed by a search for the next marker;
// an unknown id or a type without a wire form has no value; a negative
// attribute count ends the input.
std::vector<size_t> request_ends(const uint8_t* d, size_t n) {
  std::vector<size_t> ends;
  size_t at = 0;
  auto have = [&](size_t k) { return at + k <= n; };
  for (;;) {
    while (at + 1 < n && !(d[at] == 0x9A && d[at + 1] == 0xEA)) ++at;
    if (at + 1 >= n) return ends;
    at += 2;
    if (!have(2)) return ends;
    const uint32_t kind = be16(d + at);
    at += 2;
    if (kind != 1 && kind != 2) continue;
    if (!have(14)) return ends;
    const int32_t count = be32(d + at + 10);
    at += 14;
    if (count < 0) return ends;
    for (int32_t i = 0; kind == 1 && i < count; ++i) {
      if (!have(2)) return ends;
      const int id = static_cast<int>(be16(d + at));
      at += 2;
      const DsDataType type = id >= 1 && id < ds_attribute_count ? DsDataTypeOfAttribute(id) : DS_VOID;
      long long element = 0;
      switch (type) {
        case DS_INT:
        case DS_LONG:
          if (!have(4)) return ends;
          at += 4;
          break;
        case DS_STRING: {
          const void* nul = std::memchr(d + at, 0, n - at);
          if (!nul) return ends;
          at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - d) + 1;
          break;
        }
        case DS_DATA:
          element = 1;
          break;
        case DS_SHORTARRAY:
          element = 2;
          break;
        case DS_LONGARRAY:
        case DS_POINTARRAY:
          element = 4;
          break;
        default:
          break;
      }
      if (element) {
        if (!have(4)) return ends;
        const int32_t length = be32(d + at);
        at += 4;
        const long long bytes = (length < 0 ? 0 : length) * element;
        if (static_cast<long long>(n - at) < bytes) return ends;
        at += static_cast<size_t>(bytes);
      }
    }
    ends.push_back(at);
  }
}

void take_apart(DsAttributeEntry** tmpl, int* tmpl_count) {
  const int n = DsNumberOfRequestAttributes();
  for (int i = 0; i < n; ++i) {
    intptr_t v;
    DsRequestAttributeValue(i, &v);
    const int id = DsRequestAttributeId(i);
    if (id && DsGetAttribute(id, &v)) DsRequestAttributeLength(id);
  }
  // A taken value is the caller's; the row still points at it, so it is
  // freed only when the request is done with.
  intptr_t taken = 0, taken_data = 0;
  const bool took = DsTakeAttribute(DsNlongArray, &taken) && taken;
  const bool took_data = DsTakeAttribute(DsNdata, &taken_data) && taken_data;
  if (!*tmpl) {
    DsCopyRequestAttributes(tmpl, tmpl_count);
  } else {
    DsMergeRequestIntoAttributes(tmpl, tmpl_count);
    DsAddMissingAttributes(*tmpl, *tmpl_count);
  }
  if (took) mal_free(reinterpret_cast<void*>(taken), "fuzz@taken");
  if (took_data) mal_free(reinterpret_cast<void*>(taken_data), "fuzz@taken");
}

void run(const uint8_t* data, size_t size, bool check) {
  // An exact copy, so that a read past the input is a read past a block.
  std::vector<uint8_t> input(data, data + size);
  const long in_use = mal_id_in_use(0);
  STREAM* in = g_inputs[size ? (data[0] >> 1) % 4 : 0];
  g_source.base += g_source.size + STREAM_BUFSIZE;
  g_source.data = input.data();
  g_source.size = static_cast<long>(size);
  if (sseek(in, g_source.base, 0) != g_source.base) std::abort();
  STREAM* out = smemcreate("w", 0, 0);
  if (!out) return;
  DsSetServerStreams(in, out);
  DsSetReportClock(nullptr);  // each input starts with the report bound afresh
  const int trace = size && (data[0] & 1);
  DsSetRequestTrace(trace);
  DsSetEventTrace(trace);
  DsAttributeEntry* tmpl = nullptr;
  int tmpl_count = 0;
  // Every call consumes at least the two bytes of a marker, or ends. Once a
  // call has met the end of the input the input is done: calling on would
  // only repeat the end-of-input report, which once cost more than
  // everything else an input does.
  const std::vector<size_t> ends = check ? request_ends(input.data(), size) : std::vector<size_t>{};
  for (size_t call = 0; call <= size / 2 + 1; ++call) {
    int type;
    int32_t process, object;
    if (DsNextRequest(&type, &process, &object)) {
      const size_t at = static_cast<size_t>(g_source.at - g_source.base - in->rcnt);
      if (check && std::find(ends.begin(), ends.end(), at) == ends.end()) std::abort();
      take_apart(&tmpl, &tmpl_count);
    } else if (in->flags & SF_EOF) {
      break;
    }
  }
  DsFreeAttributeArray(tmpl, tmpl_count);
  DsClearRequest();
  if (trace) DsPrintMenuData(input.data(), static_cast<int32_t>(size));
  DsSetServerStreams(nullptr, nullptr);
  sclose(out);
  // The reader's values live in the runtime allocator, which the leak
  // checker does not see into: its bytes in use must come back.
  if (check && mal_id_in_use(0) != in_use) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setup();
  (void)ready;
  run(data, size, true);
  return 0;
}
