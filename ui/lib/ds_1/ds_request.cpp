/*
 * Reads request frames from the server's input stream into one static table of attribute rows,
 * from which the accessors answer by attribute id or row index. DsNextRequest drives the reading:
 * marker, frame kind, header, then one attribute after another. Values sit in the row itself, in a
 * small static pool or in an allocation the row owns, and clearing the table for the next request
 * ends them. The copy, merge and fill functions carry rows between this table and attribute arrays
 * kept by the caller. All state is global, so one request is handled at a time.
 */
#include "ds_request.h"

#include <cstdarg>
#include <cstring>

#include "al_alloc.h"
#include "al_resource.h"
#include "al_stream.h"
#include "ds_error.h"
#include "ds_proto_int.h"
#include "ds_send.h"
#include "ds_trace.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_rreq";
constexpr int kAllocFlags = MAL_BASE0 | MAL_FREEABLE;
constexpr int kStringKept = 4095;  // longer strings are cut, the rest read and dropped
constexpr int kPoolSlots = 2;
// A slot holds at most 127 bytes and a NUL; only two short values of a request fit the pool,
// further ones are allocated.
constexpr int kPoolSlotSize = 128;
// Whatever the setting says, a value stays within 1 GB, so that its size
// and the NUL after it fit a 32-bit length.
constexpr long kHardValueLimit = 0x40000000L;

STREAM* g_input = nullptr;
STREAM* g_output = nullptr;

// Filled from row 0 without gaps; an id of 0 marks an empty row, and the accessors by id stop
// there.
DsAttributeEntry g_rows[kDsAttributeRows];
int g_count = 0;  // rows the current request offers to the accessors
// Slots handed out so far. Only DsClearRequest sets this back, so a slot is not written again
// while a row of the current request points to it.
int g_pool_used = 0;
char g_pool[kPoolSlots][kPoolSlotSize];
int32_t g_process = 0;
int32_t g_object = 0;
int g_request_error = 0;

// The hook returns the new length, or -2 with the size it needs through its last argument when the
// limit is too small; other negative results mean failure and keep the text. This default changes
// nothing.
int identity_hook(char*, int length, int, int*) { return length; }
DsReceivedTextHook g_text_hook = identity_hook;

// The allocation cap: a setting, so that a site with large data values can
// raise it.
int32_t g_max_value = 16 * 1024 * 1024;
Resource g_resources[] = {
    {"ds_max_value_size", &g_max_value, RES_INT | RES_ENV | RES_CHANGEABLE, 0, "16777216", nullptr,
     nullptr, nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};
bool g_resources_registered = false;

void register_settings() {
  if (g_resources_registered) return;
  g_resources_registered = true;
  res_register_table(g_resources);
}

// Big-endian integers through the stream's inline byte reader: false at
// the end of the data. Every byte is checked: a stream that has nothing
// for one read may have the next byte for the following one.
bool get16(STREAM* in, int32_t* value) {
  // The result is sign-extended: the bytes FF FE give -2. Callers that want an unsigned number,
  // such as an id or a frame kind, cast it back to uint16_t.
  const int hi = sgetc(in);
  const int lo = sgetc(in);
  if (hi < 0 || lo < 0) return false;
  *value = static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
  return true;
}
bool get32(STREAM* in, int32_t* value) {
  const int b0 = sgetc(in), b1 = sgetc(in), b2 = sgetc(in), b3 = sgetc(in);
  if (b0 < 0 || b1 < 0 || b2 < 0 || b3 < 0) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(b0) << 24 | static_cast<uint32_t>(b1) << 16 |
                                static_cast<uint32_t>(b2) << 8 | static_cast<uint32_t>(b3));
  return true;
}

void* allocate(long size, const char* tag) {
  return mal_malloc(size, tag, kAllocFlags, 0, nullptr);
}

bool present(int id) {
  // One bit for each id: id 19 is bit 3 of byte 2. Ids outside the bitmap count as not set.
  return id >= 0 && id / 8 < kDsPresenceBytes && (ds_request_presence[id / 8] >> (id % 8)) & 1;
}

// The rows the accessors see: up to the count, stopping at the first empty one.
int rows_in_use() {
  int n = 0;
  while (n < g_count && n < kDsAttributeRows && g_rows[n].id != 0) ++n;
  return n;
}

// Whether VALUE points into the small-value pool.
bool in_pool(intptr_t value) {
  const auto v = static_cast<uintptr_t>(value);
  const auto base = reinterpret_cast<uintptr_t>(g_pool);
  return v >= base && v < base + sizeof g_pool;
}

bool is_pointer_type(DsDataType t) {
  return t == DS_DATA || t == DS_SHORTARRAY || t == DS_LONGARRAY || t == DS_POINTARRAY;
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

// Why a frame is given up.
enum class Read { ok, refused, give_up };

// A length or element count from the wire: negative counts as 0; more bytes
// than the cap allows are refused before anything is allocated. The product
// is formed in 64 bits, so it cannot wrap on a 32-bit target.
bool checked_size(int32_t* count, long element, long* bytes, const char* function) {
  if (*count < 0) *count = 0;
  // With the default cap of 16777216 bytes, 5000000 elements of 4 bytes make 20000000 and are
  // refused, while 4000000 make 16000000 and pass.
  const long long total = static_cast<long long>(*count) * element;
  if (total > DsMaxValueSize()) {
    ds_report(kSource, __LINE__, function, DS_SEVERITY_FATAL, DS_CANNOTALLOC,
              total > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<int>(total));
    return false;
  }
  *bytes = static_cast<long>(total);
  return true;
}

void truncated(const char* function) {
  ds_report(kSource, __LINE__, function, DS_SEVERITY_ERROR, DS_NOMESS);
}

// Stores a converted text or data value of LENGTH bytes at TEXT into ROW: a
// pool slot while one is free and it is short, else an owned copy. HEAP is
// TEXT's own allocation when it has one; it is taken over or freed.
bool store_value(DsAttributeEntry* row, int* pool, const char* text, int32_t length, char* heap) {
  // Strictly below the slot size, because the NUL needs the last byte: 127 bytes fit, 128 do not.
  // A value that came on the heap but shrank in conversion moves here too, and its block is freed.
  if (length < kPoolSlotSize && *pool < kPoolSlots) {
    char* slot = g_pool[(*pool)++];
    std::memmove(slot, text, static_cast<size_t>(length));
    slot[length] = '\0';
    if (heap) mal_free(heap, "ui/lib/ds_1/ds_rreq@pool");
    row->value = reinterpret_cast<intptr_t>(slot);
    row->owned = 0;
  } else {
    if (!heap) {
      heap = static_cast<char*>(allocate(length + 1L, "ui/lib/ds_1/ds_rreq@value"));
      if (!heap) return false;
      std::memcpy(heap, text, static_cast<size_t>(length));
    }
    // A block passed in as HEAP must have room for LENGTH + 1 bytes, as the blocks made by
    // read_data and convert_text do.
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
  int n = g_text_hook(buf, *length, limit, &needed);
  if (n == -2) {
    int32_t want = needed;
    long bytes = 0;
    // A size below the present length could not even hold the unconverted text copied next, so it
    // ends the read.
    if (want < *length || !checked_size(&want, 1, &bytes, function)) return false;
    char* grown = static_cast<char*>(allocate(bytes + 1, "ui/lib/ds_1/ds_rreq@convert"));
    if (!grown) return false;
    std::memcpy(grown, buf, static_cast<size_t>(*length));
    grown[*length] = '\0';
    // After the copy, since BUF may be this very block. An earlier return leaves *HEAP unchanged,
    // and the caller still has to free it.
    if (*heap) mal_free(*heap, "ui/lib/ds_1/ds_rreq@convert");
    *heap = grown;
    limit = want;
    n = g_text_hook(grown, *length, limit, &needed);
  }
  // A conversion that fails, or claims more than its room, keeps the text
  // as it came.
  if (n < 0 || n > limit) n = *length;
  *length = n;
  return true;
}

Read read_string(STREAM* in, DsAttributeEntry* row, int* pool) {
  char text[kStringKept + 1];
  int32_t length = 0;
  for (;;) {
    const int c = sgetc(in);
    if (c < 0) {
      truncated("DsReadAttribute");
      return Read::give_up;
    }
    if (c == 0) break;
    if (length < kStringKept) text[length++] = static_cast<char>(c);
  }
  text[length] = '\0';
  char* heap = nullptr;
  if (!convert_text(text, &length, kStringKept, &heap, "DsReadAttribute")) return Read::give_up;
  const char* from = heap ? heap : text;
  return store_value(row, pool, from, length, heap) ? Read::ok : Read::give_up;
}

Read read_data(STREAM* in, DsAttributeEntry* row, int* pool) {
  int32_t length = 0;
  long bytes = 0;
  if (!get32(in, &length)) {
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  if (!checked_size(&length, 1, &bytes, "DsReadAttribute")) return Read::give_up;
  // Only these two data attributes pass through the text hook; other data keeps its bytes exactly
  // as sent.
  const bool convert = row->id == DsNfieldData || row->id == DsNfunctionCallVoid;
  char* heap = nullptr;
  char* buf;
  int limit;
  if (bytes < kPoolSlotSize && *pool < kPoolSlots) {
    // Read into the slot without claiming it yet; *pool moves on only when the value is complete,
    // so a failed read leaves the slot free.
    buf = g_pool[*pool];
    // The conversion may grow a short value up to 127 bytes in place, whereas a heap block has
    // room just for the bytes that came.
    limit = kPoolSlotSize - 1;
  } else {
    heap = static_cast<char*>(allocate(bytes + 1, "ui/lib/ds_1/ds_rreq@data"));
    if (!heap) return Read::give_up;
    buf = heap;
    limit = static_cast<int>(bytes);
  }
  if (bytes > 0 && sread(buf, bytes, in) != bytes) {
    if (heap) mal_free(heap, "ui/lib/ds_1/ds_rreq@data");
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  buf[bytes] = '\0';
  if (convert) {
    // convert_text may free the old block and put a new one here, so after it this pointer, not
    // HEAP, is the one to free or keep.
    char* moved = heap;
    if (!convert_text(buf, &length, limit, &moved, "DsReadAttribute")) {
      if (moved) mal_free(moved, "ui/lib/ds_1/ds_rreq@data");
      return Read::give_up;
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
  return store_value(row, pool, heap, length, heap) ? Read::ok : Read::give_up;
}

Read read_array(STREAM* in, DsAttributeEntry* row, DsDataType type) {
  int32_t count = 0;
  long bytes = 0;
  if (!get32(in, &count)) {
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  const long element = element_size(type);
  if (!checked_size(&count, element, &bytes, "DsReadAttribute")) return Read::give_up;
  void* array = allocate(bytes, "ui/lib/ds_1/ds_rreq@array");
  if (!array) return Read::give_up;
  bool ok = true;
  if (element == 2) {
    auto* a = static_cast<int16_t*>(array);
    for (int32_t i = 0; ok && i < count; ++i) {
      int32_t v = 0;
      ok = get16(in, &v);
      a[i] = static_cast<int16_t>(v);
    }
  } else {
    auto* a = static_cast<int32_t*>(array);
    for (int32_t i = 0; ok && i < count; ++i) ok = get32(in, &a[i]);
  }
  if (!ok) {
    mal_free(array, "ui/lib/ds_1/ds_rreq@array");
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  row->value = reinterpret_cast<intptr_t>(array);
  row->owned = 1;
  // Elements, not bytes: 3 longs give a length of 3 although they take 12 bytes. Strings and data
  // count bytes, so code that uses the length must look at the type.
  row->length = count;
  return Read::ok;
}

// Reads one attribute. REFUSED leaves ROW empty with the stream in step as
// far as the frame allows; GIVE_UP means the frame cannot be read on.
Read read_attribute(DsAttributeEntry* row, int* pool, bool mark) {
  STREAM* in = g_input;
  int32_t raw_id = 0;
  if (!in || !get16(in, &raw_id)) {
    truncated("DsReadAttribute");
    return Read::give_up;
  }
  const int id = static_cast<uint16_t>(raw_id);
  const DsDataType type = id >= 1 && id < ds_attribute_count ? DsDataTypeOfAttribute(id) : DS_VOID;
  if (type == DS_VOID) {
    ds_report(kSource, __LINE__, "DsReadAttribute", DS_SEVERITY_FATAL, DS_UNKNOWNATTR, id);
    return Read::refused;
  }
  // A duplicate is reported but still stored; lookups by id then find the first of the two. MARK
  // is false for surplus attributes, which must not appear as set when no row holds them.
  if (mark) {
    if (present(id))
      ds_report(kSource, __LINE__, "DsReadAttribute", DS_SEVERITY_FATAL, DS_DUPLICATEATTR,
                DsAttributeName(id));
    else
      DsMarkAttributeSet(id);
  }
  if (row->owned) {
    ds_report(kSource, __LINE__, "DsReadAttribute", DS_SEVERITY_ERROR, DS_ATTRNOFREE);
    DsFreeAttributeEntry(row);
  }
  *row = DsAttributeEntry{};
  row->id = id;
  Read r = Read::ok;
  switch (type) {
    case DS_INT:
    case DS_LONG: {
      int32_t v;
      if (!get32(in, &v)) {
        truncated("DsReadAttribute");
        r = Read::give_up;
      } else {
        row->value = v;
        row->length = 4;
      }
      break;
    }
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
      ds_report(kSource, __LINE__, "DsReadAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(type));
      r = Read::refused;
      break;
  }
  if (r != Read::ok) {
    *row = DsAttributeEntry{};
    return r;
  }
  return Read::ok;
}

// Looks at the rows first: the request that makes an object a password field has to be masked by
// its own contents. Otherwise the object check decides, for the process and object DsNextRequest
// has set for the time of reading.
bool request_secret() {
  for (int i = 0; i < rows_in_use(); ++i) {
    const DsAttributeEntry& row = g_rows[i];
    if (row.id == DsNobjectType && row.value == DsCpasswordField) return true;
    if (row.id == DsNpasswordField && row.value != 0) return true;
  }
  return ds_secret_object(g_process, g_object) != 0;
}

void trace_rows() {
  const int secret = request_secret() ? 1 : 0;
  for (int i = 0; i < rows_in_use(); ++i) ds_trace_attribute(&g_rows[i], secret);
}

// Makes room for one more row in the request table: false when full.
bool table_has_room() { return rows_in_use() < kDsAttributeRows; }

}  // namespace

void ds_report(const char* source, int line, const char* function, int severity, int index, ...) {
  va_list ap;
  va_start(ap, index);
  const char* text = DsVFormatMessage(DsCatalogText(index), ap);
  va_end(ap);
  DsReportError(source, line, function, severity, ds_catalog[index].keyword, text);
}

void DsSetServerStreams(STREAM* input, STREAM* output) {
  g_input = input;
  g_output = output;
}
STREAM* DsServerInputStream() { return g_input; }
STREAM* DsServerOutputStream() { return g_output; }

DsReceivedTextHook DsSetReceivedTextHook(DsReceivedTextHook hook) {
  DsReceivedTextHook old = g_text_hook;
  // Null puts the default back, so that convert_text can call the hook without a test.
  g_text_hook = hook ? hook : identity_hook;
  return old;
}

long DsMaxValueSize() {
  register_settings();
  // The setting can be changed from outside, so it is limited at each use; a negative one becomes
  // 0, which lets only empty values through.
  if (g_max_value < 0) return 0;
  return g_max_value > kHardValueLimit ? kHardValueLimit : g_max_value;
}

long DsSetMaxValueSize(long bytes) {
  const long old = DsMaxValueSize();
  g_max_value = static_cast<int32_t>(bytes < 0 ? 0 : bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
  return old;
}

int32_t DsCurrentProcess() { return g_process; }
int32_t DsCurrentObject() { return g_object; }
void DsSetCurrentRequest(int32_t process, int32_t object) {
  g_process = process;
  g_object = object;
}
int DsGetRequestError() { return g_request_error; }
void DsSetRequestError(int on) { g_request_error = on; }

// Slides over the input one byte at a time, so a marker is found at an odd position too, and a
// first marker byte sent twice does not hide the marker that begins with the second.
int DsReadMessageNumber() {
  STREAM* in = g_input;
  int first = in ? sgetc(in) : -1;
  int second = first < 0 ? -1 : sgetc(in);
  while (second >= 0 && !(first == kDsMarker0 && second == kDsMarker1)) {
    first = second;
    second = sgetc(in);
  }
  if (second < 0) {
    ds_report(kSource, __LINE__, "DsReadMessageNumber", DS_SEVERITY_ERROR, DS_NOMESS);
    return 0;
  }
  return 1;
}

// Reads 14 bytes: 2 for the type, 4 each for the rest. On a short read some of the outputs may
// already be changed.
int DsReadRequestHeader(int* type, int32_t* process, int32_t* object, int32_t* count) {
  int32_t t = 0;
  if (!g_input || !get16(g_input, &t) || !get32(g_input, process) || !get32(g_input, object) ||
      !get32(g_input, count)) {
    truncated("DsReadRequestHeader");
    return 0;
  }
  *type = static_cast<uint16_t>(t);
  return 1;
}

void DsClearRequest() {
  // Owned values are freed and pool slots become free again, so pointers the accessors returned
  // are dead after this, apart from data and arrays handed over by DsTakeAttribute.
  for (DsAttributeEntry& row : g_rows) DsFreeAttributeEntry(&row);
  g_count = 0;
  std::memset(ds_request_presence, 0, sizeof ds_request_presence);
  g_pool_used = 0;
}

int DsReadAttribute(DsAttributeEntry* row, int* pool) {
  return read_attribute(row, pool, true) == Read::give_up ? 0 : 1;
}

int DsNextRequest(int* type, int32_t* process, int32_t* object) {
  if (!DsReadMessageNumber()) return 0;
  int32_t raw_kind = 0;
  if (!get16(g_input, &raw_kind)) {
    truncated("DsNextRequest");
    return 0;
  }
  const int kind = static_cast<uint16_t>(raw_kind);
  // Answered at once and returned as no request. The error flag is cleared only below, so here it
  // still holds what was set since the request before.
  if (kind == DS_FRAME_SYNCHRONISE) {
    DsSendSynchronise();
    if (DsGetRequestTrace() && g_request_error) DsTrace("%s", DsCatalogText(DS_REQERR));
    return 0;
  }
  g_request_error = 0;
  if (kind != DS_FRAME_REQUEST && kind != DS_FRAME_REQUEST_NOATTR) {
    ds_report(kSource, __LINE__, "DsNextRequest", DS_SEVERITY_ERROR, DS_UNKNOWNMESSCLASS, kind);
    return 0;
  }
  DsClearRequest();
  int32_t count = 0;
  int t = 0;
  int32_t p = 0, o = 0;
  if (!DsReadRequestHeader(&t, &p, &o, &count)) return 0;
  if (count < 0) {
    // A count that cannot be: the frame is given up and the next call looks
    // for the next marker.
    ds_report(kSource, __LINE__, "DsNextRequest", DS_SEVERITY_ERROR, DS_INTERR);
    return 0;
  }
  if (DsGetRequestTrace()) {
    DsTrace(DsCatalogText(DS_RECREQ), DsMessageName(t), static_cast<long>(p), static_cast<long>(o));
    DsTrace(DsCatalogText(DS_TIMESTAMP), DsTimeStamp());
  }
  // Set here for the time the attributes are read and traced; the ways out below put both back to
  // 0.
  g_process = p;
  g_object = o;
  // The header's count, bounded by the table; refused attributes leave the
  // rows behind the last one read empty.
  g_count = count < kDsAttributeRows ? count : kDsAttributeRows;
  if (kind == DS_FRAME_REQUEST) {
    int stored = 0;
    bool dropped = false;
    // Runs over the announced count, not the table size; STORED moves on only for a good
    // attribute, so the next one reuses the row of a refused one and no gaps arise.
    for (int32_t i = 0; i < count; ++i) {
      Read r;
      if (stored < kDsAttributeRows) {
        r = read_attribute(&g_rows[stored], &g_pool_used, true);
        if (r == Read::ok) ++stored;
      } else {
        // The table is full: read the surplus to stay in step and drop it.
        if (!dropped) {
          ds_report(kSource, __LINE__, "DsNextRequest", DS_SEVERITY_ERROR, DS_INTERR);
          dropped = true;
        }
        DsAttributeEntry scratch{};
        // Makes the pool look full, so the scratch value goes to an allocation, freed right below,
        // and uses up no slot.
        int no_pool = kPoolSlots;
        r = read_attribute(&scratch, &no_pool, false);
        DsFreeAttributeEntry(&scratch);
      }
      if (r == Read::give_up) {
        // A request cut short is dropped whole, and the caller's outputs stay as they were.
        DsClearRequest();
        g_process = g_object = 0;
        return 0;
      }
    }
    // After the last attribute, since a row that calls for masking may follow the text it covers.
    if (DsGetRequestTrace()) trace_rows();
  }
  g_process = g_object = 0;
  *type = t;
  *process = p;
  *object = o;
  return 1;
}

int DsGetMessageAttribute(DsAttributeEntry* row, intptr_t* value, int take) {
  const DsDataType type = DsDataTypeOfAttribute(row->id);
  switch (type) {
    case DS_INT:
    case DS_LONG:
    // Strings stay the row's property even when TAKE is set; the caller must copy one it wants to
    // keep.
    case DS_STRING:
      *value = row->value;
      return 1;
    case DS_DATA:
    case DS_SHORTARRAY:
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      *value = row->value;
      if (take && row->value && in_pool(row->value)) {
        // A short value lives in the pool, which the next request reuses:
        // the taker gets a copy of its own to keep and free.
        const int32_t n = row->length < 0 ? 0 : row->length;
        auto* copy = static_cast<char*>(allocate(n + 1L, "ui/lib/ds_1/ds_rreq@take"));
        if (!copy) {
          *value = 0;
          return 0;
        }
        std::memcpy(copy, reinterpret_cast<const char*>(row->value), static_cast<size_t>(n));
        copy[n] = '\0';
        *value = reinterpret_cast<intptr_t>(copy);
      }
      // The row keeps the pointer but no longer frees it; the taker now must.
      if (take) row->owned = 0;
      return 1;
    default:
      ds_report(kSource, __LINE__, "DsGetMessageAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(type));
      return 1;
  }
}

int DsFindRequestAttribute(int id) {
  const int n = rows_in_use();
  for (int i = 0; i < n; ++i)
    if (g_rows[i].id == id) return i;
  return -1;
}

int DsGetAttribute(int id, intptr_t* value) {
  if (id < 1 || id >= ds_attribute_count) DsDataTypeOfAttribute(id);  // reports the id
  const int i = DsFindRequestAttribute(id);
  if (i < 0) {
    *value = 0;
    return 0;
  }
  return DsGetMessageAttribute(&g_rows[i], value, 0);
}

// Unlike DsGetAttribute, leaves *VALUE alone when the attribute is missing, so a default put there
// before survives.
int DsTakeAttribute(int id, intptr_t* value) {
  if (id < 1 || id >= ds_attribute_count) DsDataTypeOfAttribute(id);
  const int i = DsFindRequestAttribute(id);
  if (i < 0) return 0;
  return DsGetMessageAttribute(&g_rows[i], value, 1);
}

int DsIsAttributeSet(int id) { return present(id) ? 1 : 0; }
void DsMarkAttributeSet(int id) {
  if (id >= 0 && id / 8 < kDsPresenceBytes)
    ds_request_presence[id / 8] |= static_cast<unsigned char>(1u << (id % 8));
}

// The count from the header, cut to the table size, which may exceed the rows filled: 3 announced
// and 1 refused gives 3, and DsRequestAttributeId(2) then returns 0.
int DsNumberOfRequestAttributes() { return g_count; }

int DsRequestAttributeId(int index) {
  if (index < 0 || index >= g_count || index >= kDsAttributeRows) return 0;
  return g_rows[index].id;
}

int DsRequestAttributeValue(int index, intptr_t* value) {
  if (index < 0 || index >= g_count || index >= kDsAttributeRows || !g_rows[index].id) return 0;
  return DsGetMessageAttribute(&g_rows[index], value, 0);
}

DsAttributeEntry* DsRequestAttributeRow(int index) {
  if (index < 0 || index >= g_count || index >= kDsAttributeRows) return nullptr;
  return &g_rows[index];
}

int32_t DsRequestAttributeLength(int id) {
  const int i = DsFindRequestAttribute(id);
  return i < 0 ? 0 : g_rows[i].length;
}

// The destination is overwritten without being freed, so an entry in use needs
// DsFreeAttributeEntry first, as in DsMergeRequestIntoAttributes.
void DsCopyAttributeEntry(DsAttributeEntry* destination, const DsAttributeEntry* source) {
  *destination = *source;
  const DsDataType type = DsDataTypeOfAttribute(source->id);
  const long long n = source->length < 0 ? 0 : source->length;
  long long wanted;
  switch (type) {
    case DS_STRING:
    case DS_DATA:
      wanted = n + 1;
      break;  // the copy keeps the NUL after the value
    case DS_SHORTARRAY:
      wanted = n * 2;
      break;
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      wanted = n * 4;
      break;
    default:
      return;
  }
  // Cut loose from the source's value before the steps that can fail; a failed copy then has a
  // null value instead of a pointer two entries would share.
  destination->owned = 0;
  destination->value = 0;
  if (!source->value) return;
  if (wanted > kHardValueLimit) {
    ds_report(kSource, __LINE__, "DsCopyAttributeEntry", DS_SEVERITY_ERROR, DS_CANNOTALLOC,
              static_cast<int>(wanted > 0x7FFFFFFF ? 0x7FFFFFFF : wanted));
    return;
  }
  const long bytes = static_cast<long>(wanted);
  auto* copy = static_cast<char*>(allocate(bytes, "ui/lib/ds_1/ds_rreq@copy"));
  if (!copy) return;
  if (type == DS_STRING || type == DS_DATA) {
    std::memcpy(copy, reinterpret_cast<const char*>(source->value), static_cast<size_t>(n));
    copy[n] = '\0';
  } else {
    std::memcpy(copy, reinterpret_cast<const void*>(source->value), static_cast<size_t>(bytes));
  }
  destination->value = reinterpret_cast<intptr_t>(copy);
  destination->owned = 1;
}

void DsFreeAttributeEntry(DsAttributeEntry* row) {
  if (row->owned && row->value) {
    // The type is looked up by id, so the id must still be the one the value was stored under.
    const DsDataType type = DsDataTypeOfAttribute(row->id);
    if (type == DS_STRING || is_pointer_type(type))
      mal_free(reinterpret_cast<void*>(row->value), "ui/lib/ds_1/ds_rreq@free");
  }
  *row = DsAttributeEntry{};
}

void DsFreeAttributeArray(DsAttributeEntry* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) DsFreeAttributeEntry(&array[i]);
  mal_free(array, "ui/lib/ds_1/ds_rreq@array");
}

int DsCopyRequestAttributes(DsAttributeEntry** array, int* count) {
  const int n = rows_in_use();
  auto* out = static_cast<DsAttributeEntry*>(allocate(
      static_cast<long>(sizeof(DsAttributeEntry)) * (n ? n : 1), "ui/lib/ds_1/ds_rreq@tmpl"));
  *array = out;
  *count = 0;
  if (!out) return 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (g_rows[i].id == DsNparent || g_rows[i].id == DsNobjectType) continue;
    DsCopyAttributeEntry(&out[k++], &g_rows[i]);
  }
  *count = k;
  return 1;
}

// Two passes: rows the array already has are replaced in place, then the request's other rows are
// appended. Array ids 3 and 7 merged with request ids 7 and 9 give 3, 7 with the request's value,
// and 9.
int DsMergeRequestIntoAttributes(DsAttributeEntry** array, int* count) {
  const int n = rows_in_use();
  bool merged[kDsAttributeRows] = {};
  for (int j = 0; j < *count; ++j) {
    const int i = DsFindRequestAttribute((*array)[j].id);
    if (i < 0) continue;
    DsFreeAttributeEntry(&(*array)[j]);
    DsCopyAttributeEntry(&(*array)[j], &g_rows[i]);
    merged[i] = true;
  }
  int extra = 0;
  for (int i = 0; i < n; ++i)
    if (!merged[i]) ++extra;
  if (extra == 0) return 1;
  int room = kDsAttributeRows - *count;
  if (room < 0) room = 0;
  if (extra > room) {
    // A template keeps at most as many rows as a request can hold.
    ds_report(kSource, __LINE__, "DsMergeRequestIntoAttributes", DS_SEVERITY_ERROR, DS_INTERR);
    extra = room;
  }
  if (extra == 0) return 1;
  const long bytes = static_cast<long>(sizeof(DsAttributeEntry)) * (*count + extra);
  auto* grown = static_cast<DsAttributeEntry*>(
      *array ? mal_realloc(*array, bytes, "ui/lib/ds_1/ds_rreq@merge")
             : allocate(bytes, "ui/lib/ds_1/ds_rreq@merge"));
  if (!grown) return 0;
  *array = grown;
  for (int i = 0; i < n && extra > 0; ++i) {
    if (merged[i]) continue;
    DsCopyAttributeEntry(&grown[(*count)++], &g_rows[i]);
    --extra;
  }
  return 1;
}

int DsAddMissingAttributes(const DsAttributeEntry* array, int count) {
  int n = rows_in_use();
  const int t = DsFindRequestAttribute(DsNtemplate);
  // The template row is taken out: the last row moves into its place, ownership included, and the
  // old last row is emptied so that just one row owns the value. If the template row is itself the
  // last, it simply ends up empty.
  if (t >= 0) {
    DsFreeAttributeEntry(&g_rows[t]);
    g_rows[t] = g_rows[n - 1];
    g_rows[n - 1] = DsAttributeEntry{};
    --n;
  }
  g_count = n;
  bool reported = false;
  for (int j = 0; j < count; ++j) {
    // What the request says wins. The row is looked for as well as the bit, since a mark can be
    // set without a value; such an attribute still gets the array's.
    if (present(array[j].id) && DsFindRequestAttribute(array[j].id) >= 0) continue;
    if (!table_has_room()) {
      if (!reported)
        ds_report(kSource, __LINE__, "DsAddMissingAttributes", DS_SEVERITY_ERROR, DS_INTERR);
      reported = true;
      continue;
    }
    DsCopyAttributeEntry(&g_rows[n], &array[j]);
    DsMarkAttributeSet(array[j].id);
    // Kept current in each round, because table_has_room and the lookup see rows only up to
    // g_count.
    g_count = ++n;
  }
  return reported ? 0 : 1;
}
