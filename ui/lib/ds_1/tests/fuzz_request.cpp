// Any bytes on the server input are read without crashing, leaking or
// reading past the input: every request found is taken apart with the
// accessors and the template operations, with the traces on for half the
// inputs.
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
  DsSetMaxValueSize(1 << 20);
  // A first pass sets up what the runtime keeps for the process (stream
  // and allocator bookkeeping), so that every later pass starts even.
  static const uint8_t warm_up[] = {0x01, 0x9A, 0xEA, 0x00, 0x07, 0x9A, 0xEA, 0x00,
                                    0x02, 0x00, 0x0C, 0,    0,    0,    1,    0,
                                    0,    0,    2,    0,    0,    0,    0};
  run(warm_up, sizeof warm_up, false);
  return true;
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
  STREAM* in = smemopen(size ? input.data() : nullptr, static_cast<long>(size), "r");
  STREAM* out = smemcreate("w", 0, 0);
  if (!in || !out) return;
  DsSetServerStreams(in, out);
  const int trace = size && (data[0] & 1);
  DsSetRequestTrace(trace);
  DsSetEventTrace(trace);
  DsAttributeEntry* tmpl = nullptr;
  int tmpl_count = 0;
  // Every call consumes at least the two bytes of a marker, or ends. Once
  // the input is used up one more call reads the end and the input is done:
  // calling on at the end would only repeat the end-of-input report, which
  // once cost more than everything else an input does.
  for (size_t call = 0; call <= size / 2 + 1; ++call) {
    int type;
    int32_t process, object;
    const bool at_end = stell(in) >= static_cast<long>(size);
    if (DsNextRequest(&type, &process, &object)) take_apart(&tmpl, &tmpl_count);
    if (at_end) break;
  }
  DsFreeAttributeArray(tmpl, tmpl_count);
  DsClearRequest();
  if (trace) DsPrintMenuData(input.data(), static_cast<int32_t>(size));
  DsSetServerStreams(nullptr, nullptr);
  sclose(in);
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
