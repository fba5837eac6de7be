// Reading frames: the marker search, the request header and the attributes
// by their data types, into the request table.
#include <cstring>

#include "al_resource.h"
#include "ds_error.h"
#include "ds_proto_int.h"
#include "ds_request.h"
#include "ds_request_int.h"
#include "ds_trace.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_rreq";
constexpr int kStringKept = 4095;  // longer strings are cut, the rest read and dropped

int identity_hook(char*, int length, int, int*) { return length; }

// The reader of the frame being read. While it reads a paused frame's
// bytes again, what they lead to was reported when they first arrived.
const DsFrameReader* g_reading = nullptr;

template <typename... Args>
void report(int line, const char* function, int severity, int index, Args... args) {
  if (g_reading && g_reading->replaying()) return;
  ds_report(kSource, line, function, severity, index, args...);
}

DsInputLostHook g_input_lost = nullptr;

}  // namespace

DsRequestState ds_request = {.rows = {},
                             .count = 0,
                             .pool_used = 0,
                             .pool = {},
                             .request_error = 0,
                             .text_hook = identity_hook,
                             .max_value = 16 * 1024 * 1024,
                             .max_frame = 64 * 1024 * 1024,
                             .frame_used = 0,
                             .unknown_type_reported = false,
                             .unknown_id_reported = false,
                             .settings_registered = false};

namespace {

Resource g_resources[] = {
    {"ds_max_value_size", &ds_request.max_value, RES_INT | RES_ENV | RES_CHANGEABLE, 0, "16777216",
     nullptr, nullptr, nullptr},
    {"ds_max_frame_size", &ds_request.max_frame, RES_INT | RES_ENV | RES_CHANGEABLE, 0, "67108864",
     nullptr, nullptr, nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

void register_settings() {
  if (ds_request.settings_registered) return;
  ds_request.settings_registered = true;
  res_register_table(g_resources);
}

// Bytes of one element of an array type; 1 for data.
long element_size(DsDataType t) {
  switch (t) {
    case DS_SHORTARRAY:
      return 2;
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      return 4;
    default:
      return 1;
  }
}

// How an attribute was read. REFUSED: the row stays empty and the frame
// goes on. SPOILED: the value was refused or could not be kept, but its
// bytes were read or skipped by the length the shell announced, so the
// stream is still in step; the rest of the frame is read and the frame is
// given up. Never looking for the next marker inside the value keeps a
// frame that the shell sent as a value's bytes from being taken as a
// request. GIVE_UP: the stream is out of step or ended.
enum class Read { ok, refused, spoiled, give_up };

// A length or element count from the wire: negative counts as 0; more bytes
// than the cap allows are refused before anything is allocated. The product
// is formed in 64 bits, so it cannot wrap on a 32-bit target.
// The frame's values together stay within the frame budget, counted in
// ds_request.frame_used.
bool checked_size(int32_t* count, long element, long* bytes, const char* function) {
  if (*count < 0) *count = 0;
  const long long total = static_cast<long long>(*count) * element;
  if (total > DsMaxValueSize() || ds_request.frame_used + total > DsMaxFrameSize()) {
    report(__LINE__, function, DS_SEVERITY_FATAL, DS_CANNOTALLOC,
              total > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<int>(total));
    return false;
  }
  *bytes = static_cast<long>(total);
  ds_request.frame_used += total;
  return true;
}

// The input ran dry. Inside a frame of DsNextRequest that is a pause, not a
// fault: the frame waits for the rest of its bytes.
void truncated(const char* function) {
  if (g_reading) return;
  ds_report(kSource, __LINE__, function, DS_SEVERITY_ERROR, DS_NOMESS);
}

// Stores a converted text or data value of LENGTH bytes at TEXT into ROW: a
// pool slot while one is free and it is short, else an owned copy. HEAP is
// TEXT's own allocation when it has one; it is taken over or freed.
bool store_value(DsAttributeEntry* row, int* pool, const char* text, int32_t length, char* heap) {
  if (length < kDsPoolSlotSize && *pool < kDsPoolSlots) {
    char* slot = ds_request.pool[(*pool)++];
    std::memmove(slot, text, static_cast<size_t>(length));
    slot[length] = '\0';
    if (heap) mal_free(heap, "ui/lib/ds_1/ds_rreq@pool");
    row->value = reinterpret_cast<intptr_t>(slot);
    row->owned = 0;
  } else {
    if (!heap) {
      heap = static_cast<char*>(ds_request_allocate(length + 1L, "ui/lib/ds_1/ds_rreq@value"));
      if (!heap) return false;
      std::memcpy(heap, text, static_cast<size_t>(length));
    }
    heap[length] = '\0';
    row->value = reinterpret_cast<intptr_t>(heap);
    row->owned = 1;
  }
  row->length = length;
  return true;
}

// Runs the received-text conversion over LENGTH bytes in BUF (room for
// LIMIT bytes and a NUL). When the limit is too small the text moves to an
// allocation of the size asked for, *HEAP, and is converted there.
bool convert_text(char* buf, int32_t* length, int limit, char** heap, const char* function) {
  int needed = 0;
  int n = ds_request.text_hook(buf, *length, limit, &needed);
  if (n == -2) {
    int32_t want = needed;
    long bytes = 0;
    if (want < *length || !checked_size(&want, 1, &bytes, function)) return false;
    char* grown = static_cast<char*>(ds_request_allocate(bytes + 1, "ui/lib/ds_1/ds_rreq@convert"));
    if (!grown) return false;
    std::memcpy(grown, buf, static_cast<size_t>(*length));
    grown[*length] = '\0';
    if (*heap) mal_free(*heap, "ui/lib/ds_1/ds_rreq@convert");
    *heap = grown;
    limit = want;
    n = ds_request.text_hook(grown, *length, limit, &needed);
  }
  // A conversion that fails, or claims more than its room, keeps the text
  // as it came.
  if (n < 0 || n > limit) n = *length;
  *length = n;
  return true;
}

// The value readers below leave the test of the stream to their caller: a
// reader that ran dry gives zeros, and the row is dropped then.
Read read_string(DsFrameReader& in, DsAttributeEntry* row, int* pool) {
  char text[kStringKept + 1];
  int32_t length = in.text(text, kStringKept);
  if (in.failed()) return Read::give_up;
  text[length] = '\0';
  char* heap = nullptr;
  if (!convert_text(text, &length, kStringKept, &heap, "DsReadAttribute")) return Read::spoiled;
  const char* from = heap ? heap : text;
  return store_value(row, pool, from, length, heap) ? Read::ok : Read::spoiled;
}

Read read_data(DsFrameReader& in, DsAttributeEntry* row, int* pool) {
  int32_t length = in.s32();
  long bytes = 0;
  if (in.failed()) return Read::give_up;
  if (length < 0) length = 0;
  const long long announced = length;
  if (!checked_size(&length, 1, &bytes, "DsReadAttribute")) {
    in.skip(announced);
    return Read::spoiled;
  }
  const bool convert = row->id == DsNfieldData || row->id == DsNfunctionCallVoid;
  char* heap = nullptr;
  char* buf;
  int limit;
  if (bytes < kDsPoolSlotSize && *pool < kDsPoolSlots) {
    buf = ds_request.pool[*pool];
    limit = kDsPoolSlotSize - 1;
  } else {
    heap = static_cast<char*>(ds_request_allocate(bytes + 1, "ui/lib/ds_1/ds_rreq@data"));
    if (!heap) {
      in.skip(bytes);
      return Read::spoiled;
    }
    buf = heap;
    limit = static_cast<int>(bytes);
  }
  in.bytes(buf, bytes);
  if (in.failed()) {
    if (heap) mal_free(heap, "ui/lib/ds_1/ds_rreq@data");
    return Read::give_up;
  }
  buf[bytes] = '\0';
  if (convert) {
    char* moved = heap;
    if (!convert_text(buf, &length, limit, &moved, "DsReadAttribute")) {
      if (moved) mal_free(moved, "ui/lib/ds_1/ds_rreq@data");
      return Read::spoiled;
    }
    if (moved != heap) {
      heap = moved;
      buf = moved;
    }
  }
  if (!heap) {
    // Read straight into the next pool slot.
    ++*pool;
    buf[length] = '\0';
    row->value = reinterpret_cast<intptr_t>(buf);
    row->owned = 0;
    row->length = length;
    return Read::ok;
  }
  return store_value(row, pool, heap, length, heap) ? Read::ok : Read::spoiled;
}

Read read_array(DsFrameReader& in, DsAttributeEntry* row, DsDataType type) {
  int32_t count = in.s32();
  long bytes = 0;
  if (in.failed()) return Read::give_up;
  const long element = element_size(type);
  if (count < 0) count = 0;
  const long long announced = static_cast<long long>(count) * element;
  if (!checked_size(&count, element, &bytes, "DsReadAttribute")) {
    in.skip(announced);
    return Read::spoiled;
  }
  void* array = ds_request_allocate(bytes, "ui/lib/ds_1/ds_rreq@array");
  if (!array) {
    in.skip(announced);
    return Read::spoiled;
  }
  if (element == 2) {
    auto* a = static_cast<int16_t*>(array);
    for (int32_t i = 0; i < count && !in.failed(); ++i) a[i] = in.s16();
  } else {
    auto* a = static_cast<int32_t*>(array);
    for (int32_t i = 0; i < count && !in.failed(); ++i) a[i] = in.s32();
  }
  row->value = reinterpret_cast<intptr_t>(array);
  row->owned = 1;
  row->length = count;
  return Read::ok;
}

// Reads one attribute. REFUSED leaves ROW empty with the stream in step as
// far as the frame allows; GIVE_UP means the frame cannot be read on.
Read read_attribute(DsFrameReader& in, DsAttributeEntry* row, int* pool, bool mark) {
  const int id = static_cast<int>(in.u16());
  if (in.failed()) {
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  const DsDataType type = id >= 1 && id < ds_attribute_count ? DsDataTypeOfAttribute(id) : DS_VOID;
  if (type == DS_VOID) {
    // No value is read: the bytes that follow are the next attribute, as
    // far as the frame's count goes. Reported once a frame, so that a frame
    // of such ids cannot flood the log and the shell at one report per two
    // bytes.
    if (!ds_request.unknown_id_reported)
      report(__LINE__, "DsReadAttribute", DS_SEVERITY_FATAL, DS_UNKNOWNATTR, id);
    ds_request.unknown_id_reported = true;
    return Read::refused;
  }
  if (row->owned) {
    report(__LINE__, "DsReadAttribute", DS_SEVERITY_ERROR, DS_ATTRNOFREE);
    DsFreeAttributeEntry(row);
  }
  *row = DsAttributeEntry{};
  if (type != DS_INT && type != DS_LONG && type != DS_STRING && type != DS_DATA &&
      type != DS_SHORTARRAY && type != DS_LONGARRAY && type != DS_POINTARRAY) {
    // A type without a wire form: refused without a value, and neither
    // marked nor reported as a duplicate. Reported once a frame, so that a
    // frame of such ids cannot flood the log at one report per two bytes.
    if (!ds_request.unknown_type_reported)
      report(__LINE__, "DsReadAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(type));
    ds_request.unknown_type_reported = true;
    return Read::refused;
  }
  if (mark) {
    if (ds_request_present(id))
      report(__LINE__, "DsReadAttribute", DS_SEVERITY_FATAL, DS_DUPLICATEATTR,
                DsAttributeName(id));
    else
      DsMarkAttributeSet(id);
  }
  row->id = id;
  Read r = Read::ok;
  switch (type) {
    case DS_INT:
    case DS_LONG:
      row->value = in.s32();
      row->length = 4;
      break;
    case DS_STRING:
      r = read_string(in, row, pool);
      break;
    case DS_DATA:
      r = read_data(in, row, pool);
      break;
    case DS_SHORTARRAY:
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      r = read_array(in, row, type);
      break;
    default:
      break;  // refused before the switch
  }
  // The one test of the stream for the whole attribute.
  if (in.failed()) {
    truncated("DsReadAttribute");
    r = Read::give_up;
  }
  if (r != Read::ok) {
    DsFreeAttributeEntry(row);
    return r;
  }
  return Read::ok;
}

bool read_header(DsFrameReader& in, int* type, int32_t* process, int32_t* object, int32_t* count) {
  const int t = static_cast<int>(in.u16());
  const int32_t p = in.s32(), o = in.s32(), n = in.s32();
  if (in.failed()) {
    truncated("DsReadRequestHeader");
    return false;
  }
  *type = t, *process = p, *object = o, *count = n;
  return true;
}

void trace_rows(int32_t process, int32_t object) {
  const int secret = ds_secret_rows(ds_request.rows, ds_rows_in_use(), process, object);
  for (int i = 0; i < ds_rows_in_use(); ++i) ds_trace_attribute(&ds_request.rows[i], secret);
}

// Reads the attributes of a request frame into the table: false when the
// input paused inside the frame; *SPOILED when a value was refused and the
// frame, read to its end, must be given up.
bool read_attributes(DsFrameReader& in, int32_t count, bool* spoiled) {
  int stored = 0;
  bool dropped = false;
  for (int32_t i = 0; i < count; ++i) {
    Read r;
    if (stored < kDsAttributeRows) {
      r = read_attribute(in, &ds_request.rows[stored], &ds_request.pool_used, true);
      if (r == Read::ok) ++stored;
    } else {
      // The table is full: read the surplus to stay in step and drop it.
      if (!dropped) {
        report(__LINE__, "DsNextRequest", DS_SEVERITY_ERROR, DS_INTERR);
        dropped = true;
      }
      DsAttributeEntry scratch{};
      int no_pool = kDsPoolSlots;
      r = read_attribute(in, &scratch, &no_pool, false);
      DsFreeAttributeEntry(&scratch);
    }
    if (r == Read::give_up) return false;
    if (r == Read::spoiled) *spoiled = true;
  }
  return true;
}

}  // namespace

DsReceivedTextHook DsSetReceivedTextHook(DsReceivedTextHook hook) {
  DsReceivedTextHook old = ds_request.text_hook;
  ds_request.text_hook = hook ? hook : identity_hook;
  return old;
}

namespace {

// A size setting as the reader uses it: never below 0 nor above 1 GB.
long size_setting(const int32_t* row) {
  register_settings();
  if (*row < 0) return 0;
  return *row > kDsHardValueLimit ? kDsHardValueLimit : *row;
}

long set_size_setting(int32_t* row, long bytes) {
  const long old = size_setting(row);
  *row = static_cast<int32_t>(bytes < 0 ? 0 : bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
  return old;
}

}  // namespace

long DsMaxValueSize() { return size_setting(&ds_request.max_value); }
long DsSetMaxValueSize(long bytes) { return set_size_setting(&ds_request.max_value, bytes); }
long DsMaxFrameSize() { return size_setting(&ds_request.max_frame); }
long DsSetMaxFrameSize(long bytes) { return set_size_setting(&ds_request.max_frame, bytes); }

int DsReadMessageNumber() {
  DsFrameReader in(DsServerInputStream());
  DsFrameJournal* pending = ds_pending_frame();
  unsigned first = pending->half_marker ? kDsMarker0 : in.u8();
  const bool had_first = !in.failed();
  unsigned second = in.u8();
  while (!in.failed() && !(first == kDsMarker0 && second == kDsMarker1)) {
    first = second;
    second = in.u8();
  }
  // A marker whose second byte has not arrived yet is not lost.
  if (in.failed() && had_first) pending->half_marker = first == kDsMarker0;
  if (!in.failed()) pending->half_marker = false;
  if (in.failed()) {
    report(__LINE__, "DsReadMessageNumber", DS_SEVERITY_ERROR, DS_NOMESS);
    return 0;
  }
  return 1;
}

int DsReadRequestHeader(int* type, int32_t* process, int32_t* object, int32_t* count) {
  DsFrameReader in(DsServerInputStream());
  return read_header(in, type, process, object, count) ? 1 : 0;
}

int DsReadAttribute(DsAttributeEntry* row, int* pool) {
  DsFrameReader in(DsServerInputStream());
  const Read r = read_attribute(in, row, pool, true);
  return r == Read::give_up ? 0 : 1;
}

DsInputLostHook DsSetInputLostHook(DsInputLostHook hook) {
  DsInputLostHook old = g_input_lost;
  g_input_lost = hook;
  return old;
}

namespace {

// Sets the reader of the current frame for the reports, and takes it away
// again on every way out.
struct Reading {
  explicit Reading(const DsFrameReader* reader) { g_reading = reader; }
  ~Reading() { g_reading = nullptr; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

// The frame is done with, read whole or given up where its end is known.
int frame_done(int result) {
  ds_pending_frame()->clear();
  return result;
}

// The input paused inside the frame: what was read of it is kept for the
// next call, which reads it again and goes on.
int frame_paused() {
  DsClearRequest();
  DsSetCurrentRequest(0, 0);
  return 0;
}

}  // namespace

int DsNextRequest(int* type, int32_t* process, int32_t* object) {
  if (ds_input_broken()) return 0;
  DsFrameJournal* journal = ds_pending_frame();
  if (!journal->begun) {
    if (!DsReadMessageNumber()) return 0;
    journal->begun = true;
  }
  DsFrameReader in(DsServerInputStream(), journal);
  const Reading reading(&in);
  const int kind = static_cast<int>(in.u16());
  if (in.failed()) return frame_paused();
  if (kind == DS_FRAME_SYNCHRONISE) {
    frame_done(0);
    ds_send_bare_frame(DS_FRAME_SYNCHRONISE, "DsSendMessage");
    if (DsGetRequestTrace() && ds_request.request_error) DsTrace("%s", DsCatalogText(DS_REQERR));
    return 0;
  }
  ds_request.request_error = 0;
  if (kind != DS_FRAME_REQUEST && kind != DS_FRAME_REQUEST_NOATTR) {
    // Its bytes are not skipped: the next call looks for the next marker.
    report(__LINE__, "DsNextRequest", DS_SEVERITY_ERROR, DS_UNKNOWNMESSCLASS, kind);
    return frame_done(0);
  }
  DsClearRequest();
  int32_t count = 0;
  int t = 0;
  int32_t p = 0, o = 0;
  if (!read_header(in, &t, &p, &o, &count)) return frame_paused();
  DsSetCurrentRequest(p, o);
  if (count < 0) {
    // A count that cannot be: nothing tells where the frame ends, and
    // looking for the next marker would look inside it. The input cannot
    // be read on.
    report(__LINE__, "DsNextRequest", DS_SEVERITY_FATAL, DS_INTERR);
    ds_set_input_broken();
    frame_done(0);
    DsSetCurrentRequest(0, 0);
    if (g_input_lost) g_input_lost();
    return 0;
  }
  if (DsGetRequestTrace() && !in.replaying()) {
    DsTrace(DsCatalogText(DS_RECREQ), DsMessageName(t), static_cast<long>(p), static_cast<long>(o));
    DsTrace(DsCatalogText(DS_TIMESTAMP), DsTimeStamp());
  }
  // The header's count, bounded by the table; refused attributes leave the
  // rows behind the last one read empty.
  ds_request.count = count < kDsAttributeRows ? count : kDsAttributeRows;
  if (kind == DS_FRAME_REQUEST) {
    bool spoiled = false;
    if (!read_attributes(in, count, &spoiled)) return frame_paused();
    if (spoiled) {
      DsClearRequest();
      DsSetCurrentRequest(0, 0);
      return frame_done(0);
    }
    if (DsGetRequestTrace()) trace_rows(p, o);
  }
  frame_done(0);
  DsSetCurrentRequest(0, 0);
  *type = t;
  *process = p;
  *object = o;
  return 1;
}
