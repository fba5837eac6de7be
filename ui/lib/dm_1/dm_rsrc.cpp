// The attribute resource handlers and the argument-list builder. Each
// handler reads its attribute out of the current request, converts it and
// appends toolkit arguments, or on get collects a value slot and answers
// it into the pending reply.
#include "dm_rsrc.h"

#include "dm_mwin.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "al_alloc.h"
#include "dm_accel.h"
#include "dm_gwobj.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_lhash.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_trace.h"
#include "ds_vocab.h"
#include "qv_attributes.h"
#include "ts_binding.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_object.h"
#include "ts_toolkit.h"
#include "ts_widget.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_rsrc";
constexpr const char* kTag = "ui/lib/dm_1/dm_rsrc@values";

// ---- Small helpers ----

std::intptr_t request_value(int index) {
  std::intptr_t v = 0;
  if (index >= 0) DsRequestAttributeValue(index, &v);
  return v;
}

void append(TsArg* args, int* count, const char* name, std::intptr_t value) {
  args[*count].name = name;
  args[*count].value = value;
  ++*count;
}

TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

TsObjectRec* root_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->root_widget.get() : nullptr;
}

void* new_block(long size) {
  return mal_malloc(size, kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr);
}

// A terminated copy of at most DM_TEXT_BUFFER - 1 bytes of TEXT (null
// reads as empty) in a fresh buffer, or null when memory is short.
char* text_copy(const char* text) {
  char* b = static_cast<char*>(new_block(DM_TEXT_BUFFER));
  if (!b) return nullptr;
  if (text) {
    std::size_t n = 0;
    while (n < DM_TEXT_BUFFER - 1 && text[n]) ++n;
    std::memcpy(b, text, n);
    b[n] = 0;
  }
  return b;
}

// The request's string at INDEX, bounded by its row's length: the reader
// keeps strings terminated, but the copy never reads past the length the
// frame announced.
char* request_text_copy(int index) {
  const DsAttributeEntry* r = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  char* b = static_cast<char*>(new_block(DM_TEXT_BUFFER));
  if (!b) return nullptr;
  if (r && r->value && DsDataTypeOfAttribute(r->id) == DS_STRING) {
    const char* t = reinterpret_cast<const char*>(r->value);
    std::size_t n = 0;
    const std::size_t limit = r->length > 0 ? static_cast<std::size_t>(r->length) : 0;
    while (n < DM_TEXT_BUFFER - 1 && n < limit && t[n]) ++n;
    std::memcpy(b, t, n);
    b[n] = 0;
  }
  return b;
}

// ---- Text copies owned by entries ----

struct TextKey {
  DmObjectEntry* entry;
  const char* resource;
  bool operator<(const TextKey& o) const {
    if (entry != o.entry) return std::less<>()(entry, o.entry);
    return std::strcmp(resource, o.resource) < 0;
  }
};
std::map<TextKey, char*>& texts() {
  static std::map<TextKey, char*> m;
  return m;
}

// Keeps COPY as ENTRY's text of RESOURCE; the text it replaces goes into
// SLOT, to be freed once the toolkit call has taken the new one.
void keep_text(DmObjectEntry* entry, const char* resource, char* copy, DmReleaseSlot* slot) {
  char*& held = texts()[TextKey{entry, resource}];
  if (held && slot) {
    slot->flags |= DM_RELEASE_FREE;
    slot->value = reinterpret_cast<std::intptr_t>(held);
  } else if (held) {
    mal_free(held, kTag);
  }
  held = copy;
}

std::map<DmObjectEntry*, DmPopupPosition>& popup_positions() {
  static std::map<DmObjectEntry*, DmPopupPosition> m;
  return m;
}

// ---- Object kinds ----

const DmObjectClassRec* class_of(const DmObjectEntry* e) {
  return e ? DmClassOf(e->type) : nullptr;
}

bool is_one_of(std::int32_t type, std::initializer_list<std::int32_t> types) {
  for (std::int32_t t : types)
    if (t == type) return true;
  return false;
}

// The resource a text attribute sets on ENTRY in MODE.
const char* text_resource(const DmResourceRow* row, const DmObjectEntry* e, int mode) {
  const std::int32_t t = e->type;
  if (is_one_of(t, {DsCcascadeButton, DsCpushButton, DsCmenuButton, DsClabel, DsCframe,
                    DsCspeedBarButton, DsCcheckBox, DsCradioButton, DsCdDListBox, DsCmenuCheckBox}))
    return "label";
  if (is_one_of(t, {DsCfield, DsCcomBox, DsCdDComBox, DsCpasswordField, DsCtext})) return "text";
  if (t == DsCheaderBar && mode != DM_MODE_COLLECT && mode != DM_MODE_ANSWER) return "text";
  return row->resource;
}

// ---- Generic families ----

void h_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index, TsArg* args,
           int* count, DmReleaseSlot*) {
  append(args, count, row->resource, request_value(index));
}

// DsNrange: the toolkit copies four 32-bit values from the array it is
// given, so a shorter array is refused rather than read past its end.
void h_range(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
             TsArg* args, int* count, DmReleaseSlot*) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  constexpr long kValues = static_cast<long>(sizeof(TsRange) / sizeof(std::uint32_t));
  if (!a || !a->value || a->length < kValues) {
    DmReportMessage(kSource, __LINE__, "DmSetRange", 4, DM_BADVALUE, "DsNrange",
                    static_cast<long>(a ? a->length : 0), kValues, kValues);
    return;
  }
  append(args, count, row->resource, a->value);
}

void collect(const char* resource, TsArg* args, int* count, DmReleaseSlot* slot) {
  append(args, count, resource, reinterpret_cast<std::intptr_t>(&slot->value));
}

void h_get32(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int32_t>(slot->value));
}

void h_get16(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int16_t>(slot->value & 0xFFFF));
}

void h_get8(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
            int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int8_t>(slot->value & 0xFF));
}

void h_text_set(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  const char* resource = text_resource(row, e, mode);
  char* copy = request_text_copy(index);
  if (!copy) return;
  keep_text(e, resource, copy, slot);
  append(args, count, resource, reinterpret_cast<std::intptr_t>(copy));
}

void answer_text(int id, DmReleaseSlot* slot) {
  char* copy = text_copy(reinterpret_cast<const char*>(slot->value));
  slot->value = reinterpret_cast<std::intptr_t>(copy);
  slot->flags = copy ? DM_RELEASE_FREE : 0;
  if (copy) DsSetAttribute(id, reinterpret_cast<std::intptr_t>(copy));
}

void h_text_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(text_resource(row, e, mode), args, count, slot);
  else
    answer_text(row->id, slot);
}

// Copies of data and array values owned by entries: the request's value
// lives in the reader's pool or table, which the next request reuses, and
// the toolkit keeps the record's pointer. The copy that a change replaces
// is kept one request longer, since the toolkit may still look at it while
// it takes the new one.
struct DataCopies {
  void* current = nullptr;
  void* previous = nullptr;
};
std::map<TextKey, DataCopies>& data_copies() {
  static std::map<TextKey, DataCopies> m;
  return m;
}

// A copy of the request row A's value (COUNT elements, with a NUL after
// data) kept as ENTRY's value of RESOURCE; null when memory is short.
void* keep_data(DmObjectEntry* entry, const char* resource, const DsAttributeEntry* a,
                std::uint32_t count) {
  if (!entry) return nullptr;
  const DsDataType type = DsDataTypeOfAttribute(a->id);
  const long element = type == DS_SHORTARRAY ? 2 : type == DS_LONGARRAY || type == DS_POINTARRAY ? 4 : 1;
  const long long bytes = static_cast<long long>(count) * element;
  if (bytes + 1 > 0x40000000LL) return nullptr;
  auto* copy = static_cast<char*>(new_block(static_cast<long>(bytes + 1)));
  if (!copy) return nullptr;
  std::memcpy(copy, reinterpret_cast<const void*>(a->value), static_cast<std::size_t>(bytes));
  DataCopies& held = data_copies()[TextKey{entry, resource}];
  if (held.previous) mal_free(held.previous, kTag);
  held.previous = held.current;
  held.current = copy;
  return copy;
}

// A counted record (length, pointer) owned by the slot; the pointer
// refers to a copy of the request's value that ENTRY owns.
void set_record(const DmResourceRow* row, int index, DmObjectEntry* entry, TsArg* args, int* count,
                DmReleaseSlot* slot) {
  auto* r = static_cast<TsCountedData*>(new_block(sizeof(TsCountedData)));
  if (!r) return;
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  const DsDataType type = DsDataTypeOfAttribute(row->id);
  if (a && a->value && type != DS_INT && type != DS_LONG && type != DS_STRING) {
    const std::uint32_t n = static_cast<std::uint32_t>(a->length > 0 ? a->length : 0);
    if (void* copy = keep_data(entry, row->resource, a, n)) {
      r->count = n;
      r->data = copy;
    }
  }
  slot->flags = DM_RELEASE_FREE;
  slot->value = reinterpret_cast<std::intptr_t>(r);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(r));
}

void h_data_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  set_record(row, index, e, args, count, slot);
}

void h_data_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT) {
    auto* r = static_cast<TsCountedData*>(new_block(sizeof(TsCountedData)));
    if (!r) return;
    slot->flags = DM_RELEASE_FREE;
    slot->value = reinterpret_cast<std::intptr_t>(r);
    append(args, count, row->resource, reinterpret_cast<std::intptr_t>(r));
    return;
  }
  const auto* r = reinterpret_cast<const TsCountedData*>(slot->value);
  if (r && r->data)
    DsSetAttribute(row->id, reinterpret_cast<std::intptr_t>(r->data),
                   static_cast<std::int32_t>(r->count));
}

// The toolkit value of DsNfixedDimension and DsNorientation is inverted.
void h_invert_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*) {
  append(args, count, row->resource, request_value(index) == 0 ? 1 : 0);
}
void h_invert_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, (slot->value & 0xFF) == 1 ? 0 : 1);
}

// ---- Geometry ----

std::int32_t max_coordinate() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  const std::int32_t m = d.values().maxGeometry;
  return m > 0 ? m : 32767;
}

// The cell size of a character window that owns ENTRY (false: not inside
// one).
bool cell_size(DmObjectEntry* e, std::int32_t* fw, std::int32_t* fh) {
  DmWindowEntry* w = DmWindow(e);
  DmObjectEntry* owner = w ? w->owner : nullptr;
  TsObjectRec* ow = owner && owner->type == DsCcwindow ? widget_of(owner) : nullptr;
  if (!ow) return false;
  std::intptr_t width = 1, height = 1;
  if (ow->parent) {
    TsArg a[2] = {{"fontWidth", reinterpret_cast<std::intptr_t>(&width)},
                  {"fontHeight", reinterpret_cast<std::intptr_t>(&height)}};
    ow->parent->getValues(a, 2);
  }
  *fw = static_cast<std::int32_t>(width);
  *fh = static_cast<std::int32_t>(height);
  return true;
}

// Character units are bounded before the arithmetic so that it cannot
// overflow; the results are bounded again below.
std::int64_t clamp_cells(std::intptr_t v) {
  constexpr std::int64_t kLimit = 1 << 20;
  const auto x = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
  return x < -kLimit ? -kLimit : x > kLimit ? kLimit : x;
}

void h_geometry_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                    TsArg* args, int* count, DmReleaseSlot*) {
  std::int64_t v = static_cast<std::int32_t>(request_value(index));
  if (e->type == DsCpopupMenu) {
    // A popup menu keeps its position for the next time it pops up.
    DmPopupPosition& pos = popup_positions()[e];
    if (row->id == DsNx) pos.x = static_cast<std::int32_t>(v);
    if (row->id == DsNy) pos.y = static_cast<std::int32_t>(v);
    return;
  }
  std::int32_t fw = 1, fh = 1;
  if (row->id != DsNborderWidth && cell_size(e, &fw, &fh)) {
    std::intptr_t border = 0;
    DsGetAttribute(DsNborderWidth, &border);
    const std::int64_t b = clamp_cells(border);
    const std::int64_t c = clamp_cells(v);
    switch (row->id) {
      case DsNx:
        v = (c - 1) * fw;
        break;
      case DsNy:
        v = (c - 1) * fh;
        break;
      case DsNwidth:
        v = c * fw - 2 * b;
        break;
      default:
        v = c * fh - 2 * b;
        break;
    }
  }
  if (row->id == DsNwidth || row->id == DsNheight) {
    const std::int32_t max = max_coordinate();
    if (v < 0 || v > max) {
      DmReportMessage(kSource, __LINE__, "DmSetGeometry", 4, DM_BADVALUE, DsAttributeName(row->id),
                      static_cast<long>(v), 0L, static_cast<long>(max));
      v = v < 0 ? 1 : max;
    }
  }
  append(args, count, row->resource, static_cast<std::intptr_t>(v));
}

void h_geometry_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                    TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT) {
    collect(row->resource, args, count, slot);
    return;
  }
  auto v = static_cast<std::int64_t>(static_cast<std::int32_t>(slot->value));
  std::int32_t fw = 1, fh = 1;
  if (row->id != DsNborderWidth && cell_size(e, &fw, &fh)) {
    if (fw <= 1) fw = 1;
    if (fh <= 1) fh = 1;
    std::intptr_t border = 0;
    if (TsObjectRec* w = widget_of(e)) {
      TsArg a{"borderWidth", reinterpret_cast<std::intptr_t>(&border)};
      w->getValues(&a, 1);
    }
    const std::int64_t b = static_cast<std::int32_t>(border);
    switch (row->id) {
      case DsNx:
        v = v / fw + 1;
        break;
      case DsNy:
        v = v / fh + 1;
        break;
      case DsNwidth:
        v = (v + 2 * b) / fw;
        break;
      default:
        v = (v + 2 * b) / fh;
        break;
    }
  }
  DsSetAttribute(row->id, static_cast<std::int32_t>(v));
}

void h_root_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int, TsArg*,
                int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER) return;
  int x = 0, y = 0;
  if (TsObjectRec* w = widget_of(e)) w->translateToShell(0, 0, &x, &y);
  DsSetAttribute(row->id, row->id == DsNrootX ? x : y);
}

// ---- Colours ----

bool monochrome() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  return d.values().monochrome != 0;
}

const TsDisplayValues& display() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  return d.values();
}

void h_color_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const auto color = static_cast<std::int32_t>(request_value(index));
  TsPixel pixel;
  if (row->id == DsNbackground && monochrome()) {
    pixel = display().whitePixel;
  } else if (e->type == DsCcolorCell) {
    // A colour cell keeps its colour; a cell of the colour table is
    // re-coloured in place.
    DmWindowEntry* w = DmWindow(e);
    if (w && w->process_word) {
      std::int32_t c = color;
      QvResolveSysColor(&c);
      pixel = static_cast<TsPixel>(reinterpret_cast<std::uintptr_t>(w->class_word));
      TsColorTable::instance().storeColor(pixel, static_cast<std::uint32_t>(c) & 0xFFFFFF);
      append(args, count, "paletteChanged", 1);
    } else {
      pixel = DmColorToPixel(color);
    }
  } else {
    pixel = DmColorToPixel(color);
  }
  append(args, count, row->resource, static_cast<std::intptr_t>(pixel));
}

TsPixel owner_background(DmObjectEntry* e, bool* found) {
  DmWindowEntry* w = DmWindow(e);
  TsObjectRec* ow = w && w->owner ? widget_of(w->owner) : nullptr;
  *found = ow != nullptr;
  std::intptr_t v = 0;
  if (ow) {
    TsArg a{"background", reinterpret_cast<std::intptr_t>(&v)};
    ow->getValues(&a, 1);
  }
  return static_cast<TsPixel>(v);
}

void h_color_default(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                     TsArg* args, int* count, DmReleaseSlot*) {
  const TsDisplayValues& d = display();
  TsPixel pixel = d.foreground;
  bool found = false;
  if (row->id == DsNbackground) {
    if (e->type == DsCmwindow) {
      pixel = d.background;
    } else {
      pixel = owner_background(e, &found);
      if (!found) pixel = d.whitePixel;
    }
  } else if (row->id == DsNborderColor) {
    std::intptr_t bg = 0;
    if (DsGetAttribute(DsNbackground, &bg)) {
      pixel = monochrome() ? d.blackPixel : DmColorToPixel(static_cast<std::int32_t>(bg));
    } else {
      pixel = owner_background(e, &found);
      if (!found) pixel = d.blackPixel;
    }
  }
  append(args, count, row->resource, static_cast<std::intptr_t>(pixel));
}

void h_color_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                 TsArg* args, int* count, DmReleaseSlot* slot) {
  const bool cwin = e->type == DsCcwindow;
  if (mode == DM_MODE_COLLECT) {
    collect(cwin ? "curBg" : row->resource, args, count, slot);
    return;
  }
  if (cwin) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(slot->value));
    return;
  }
  const std::uint32_t c =
      TsColorTable::instance().getColor(static_cast<TsPixel>(slot->value));  // 0x00BBGGRR
  DsSetAttribute(row->id, static_cast<std::int32_t>(tsSwapRedBlue(c)));
}

void h_frame_color_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                       TsArg*, int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER) return;
  const TsDisplayValues& d = display();
  const TsPixel p = row->id == DsNframeForeground ? d.foreground : d.background;
  DsSetAttribute(row->id,
                 static_cast<std::int32_t>(tsSwapRedBlue(TsColorTable::instance().getColor(p))));
}

// ---- Special rows ----

// Server cursor codes and the toolkit's shapes.
constexpr int kCursorShapes[14] = {0, 2, 3, 7, 19, 12, 18, 13, 14, 15, 16, 17, 1, 6};

void h_cursor_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*) {
  const std::intptr_t code = request_value(index);
  if (code >= 0 && code < 14) append(args, count, row->resource, kCursorShapes[code]);
}

void h_cursor_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT) {
    collect(row->resource, args, count, slot);
    return;
  }
  int code = 0;
  for (int i = 1; i < 14; ++i)
    if (kCursorShapes[i] == static_cast<std::int32_t>(slot->value)) code = i;
  DsSetAttribute(row->id, code);
}

void h_event_mask(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                  TsArg*, int*, DmReleaseSlot*) {
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(e->event_mask));
  } else if (mode != DM_MODE_COLLECT) {
    const DmObjectClassRec* c = class_of(e);
    e->event_mask =
        static_cast<std::uint32_t>(request_value(index)) & (c ? c->permitted_event_mask : 0);
  }
}

void h_object_type(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                   TsArg*, int*, DmReleaseSlot*) {
  if (mode == DM_MODE_ANSWER) DsSetAttribute(row->id, e->type);
}

void h_parent(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int, TsArg*,
              int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER) return;
  DmWindowEntry* w = DmWindow(e);
  if (!w) {
    DmReportMessage(kSource, __LINE__, "DmGetParentId", 4, DM_NOPARENT, e->id,
                    p ? static_cast<int>(p->links.key) : 0);
    return;
  }
  DsSetAttribute(row->id, DmIsWindowObject(w->owner) ? w->owner->id : 0);
}

void h_query_zero(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg*,
                  int*, DmReleaseSlot*) {
  if (mode == DM_MODE_ANSWER) DsSetAttribute(row->id, 0);
}

// Return values: buttons keep one, menu items another (both in the first
// class word; a type has only one of them).
bool keeps_return_value(std::int32_t t, bool with_browse) {
  return is_one_of(t, {DsCpushButton, DsCarrowButton, DsCdrawnButton, DsCcheckBox, DsCradioBox,
                       DsCmenuButton, DsCspeedBarButton, DsCmenuCheckBox}) ||
         (with_browse && t == DsCbrowseButton);
}

void h_return_value(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                    TsArg*, int*, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  DmWindowEntry* w = DmWindow(e);
  const bool get = mode == DM_MODE_ANSWER;
  if (!w || !keeps_return_value(e->type, !get)) {
    DmReportMessage(kSource, __LINE__, get ? "DmGetReturnValue" : "DmSetReturnValue", 3,
                    DM_WRONGOBJTYPE, e->id, DsObjectTypeName(e->type));
    if (get) DsSetAttribute(DsNreturnValue, 0);
    (void)p;
    return;
  }
  if (get)
    DsSetAttribute(DsNreturnValue, static_cast<std::int32_t>(w->process_word));
  else
    w->process_word = static_cast<std::int32_t>(request_value(index));
}

void h_title(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot* slot) {
  char* copy = request_text_copy(index);
  if (!copy) return;
  if (e->type == DsCmwindow && row->id == DsNtitle) {
    // A main window's shell shows the title as its name and icon name.
    keep_text(e, "title", copy, slot);
    if (mode == DM_MODE_CHANGE) {
      if (TsObjectRec* shell = root_of(e)) {
        TsArg a[2] = {{"iconName", reinterpret_cast<std::intptr_t>(copy)},
                      {"title", reinterpret_cast<std::intptr_t>(copy)}};
        shell->setValues(a, 2);
      }
      return;
    }
    append(args, count, "iconName", reinterpret_cast<std::intptr_t>(copy));
    append(args, count, "title", reinterpret_cast<std::intptr_t>(copy));
    return;
  }
  keep_text(e, row->resource, copy, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(copy));
}

void h_mnemonic(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  if (!is_one_of(e->type, {DsCcascadeButton, DsCpushButton, DsCmenuButton, DsCspeedBarButton,
                           DsCmenuCheckBox}))
    return;
  char* copy = request_text_copy(index);
  if (!copy) return;
  if (static_cast<unsigned char>(copy[0]) == 0x9B) {  // a four-byte character
    mal_free(copy, kTag);
    return;
  }
  if (copy[0]) copy[1] = 0;
  keep_text(e, row->resource, copy, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(copy));
}

void h_show_as_default(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*,
                       int index, TsArg* args, int* count, DmReleaseSlot*) {
  if (mode == DM_MODE_CREATE)
    for (const char* m : {"marginLeft", "marginRight", "marginTop", "marginBottom"})
      append(args, count, m, 4);
  append(args, count, row->resource, request_value(index));
}

void h_shadow_type(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                   TsArg* args, int* count, DmReleaseSlot*) {
  const std::intptr_t v = request_value(index);
  append(args, count, row->resource, v);
  if (v == 2 && is_one_of(e->type, {DsCfield, DsCpasswordField, DsCtext}))
    append(args, count, "shadowThickness", 0);
}

void h_space_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const std::intptr_t v = request_value(index);
  if (e->type == DsCpushButton || e->type == DsClabel) {
    for (const char* m : {"marginLeft", "marginRight", "marginTop", "marginBottom"})
      append(args, count, m, v);
  } else if (e->type == DsCcheckBox || e->type == DsCradioButton) {
    for (const char* m : {"marginRight", "marginTop", "marginBottom"}) append(args, count, m, v);
  } else {
    append(args, count, row->resource, v);
  }
}

void h_space_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                 TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(
        is_one_of(e->type, {DsCpushButton, DsClabel, DsCradioButton}) ? "marginTop" : row->resource,
        args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int32_t>(slot->value));
}

// ---- States ----

// The toolkit's map and unmap (before realisation they set
// "mappedWhenManaged").
void map_widget(TsObjectRec* w, bool on) {
  if (!w || !w->isWidget()) return;
  auto* widget = static_cast<TsWidgetRec*>(w);
  if (on)
    TsMapWidget(widget);
  else
    TsUnmapWidget(widget);
}

void focus_to(DmObjectEntry* e, DmObjectEntry* focus, TsObjectRec* widget) {
  DmWindowEntry* w = DmWindow(e);
  if (w && w->main_window && w->main_window->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(w->main_window)->focus_object = focus;
  if (widget) widget->setKeyboardFocus(true);
}

// A main window's character-session base.
TsObjectRec* base_of(DmObjectEntry* e) {
  return e && e->type == DsCmwindow ? static_cast<DmMainWindowEntry*>(e)->base_widget.get()
                                    : nullptr;
}

bool realized(TsObjectRec* w) { return w && w->isRealized(); }

// States 3 and 11 to 13: the window W is realized when the object is W or
// one of its direct children, the object itself is brought up to date, and
// W's base is shown for the first time or redrawn.
void show_state(int state, DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  const bool box = e->type == DsCmessageBox;
  DmWindowEntry* main = e->type == DsCmwindow ? w : w->main_window;
  const bool near = main && (e == main || w->owner == main);
  // A message box realizes its own shell, any other object W.
  if (box) {
    if (!realized(root_of(e)) && root_of(e)) root_of(e)->realizeTree();
  } else if (main && main->type == DsCmwindow && near && !realized(root_of(main))) {
    DmMWinRealize(static_cast<DmMainWindowEntry*>(main));
  }
  TsObjectRec* widget = widget_of(e);
  if (e->type == DsCcwindow && tsToolkit) {
    // State 3 shows the window's current cells; 11 to 13 raise it and
    // repaint what changed.
    if (state == 3)
      tsToolkit->cwinRefresh(widget);
    else
      tsToolkit->cwinUpdate(widget);
  } else if (e->type == DsCgwindow && (e->flags & 0x02)) {
    if (e->flags & 0x01) {
      e->flags &= static_cast<std::uint8_t>(~0x01);
      map_widget(root_of(e), true);
    } else if (TsObjectRec* r = root_of(e)) {
      r->redraw();
    }
  }
  if ((box && !w->owner) || !near || main->type != DsCmwindow) return;
  DmObjectEntry* bit_owner = box ? e : main;
  TsObjectRec* base = base_of(main);
  if (!(bit_owner->flags & 0x01)) {
    if (base && tsToolkit) tsToolkit->baseRedraw(base, state == 13 ? 1 : 0);
  } else {
    main->flags &= static_cast<std::uint8_t>(~0x01);
    if ((main->flags & 0x02) && base) map_widget(base, true);
  }
}

void h_set_state(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const auto state = static_cast<std::int32_t>(request_value(index));
  if (mode == DM_MODE_CREATE) {
    if (state == 2 && (e->flags & 0x02)) {
      append(args, count, "mappedWhenManaged", 0);
      e->flags &= static_cast<std::uint8_t>(~0x02);
    }
    return;
  }
  DmWindowEntry* w = DmWindow(e);
  TsObjectRec* shell = root_of(e);
  if (!w || !shell) return;
  const bool lonely_box = e->type == DsCmessageBox && !w->owner;
  // A character window is stacked and shown inside its base, through the
  // toolkit's character-window operations.
  TsObjectRec* cwin = e->type == DsCcwindow && tsToolkit ? widget_of(e) : nullptr;
  switch (state) {
    case 1:
      if (cwin)
        tsToolkit->cwinMap(cwin);
      else if (e->type == DsCmwindow)
        map_widget(base_of(e), true);
      if (!cwin && e->type != DsCpopupMenu) map_widget(shell, true);
      e->flags |= 0x02;
      break;
    case 2:
      if (cwin)
        tsToolkit->cwinUnmap(cwin);
      else if (e->type == DsCmwindow)
        map_widget(base_of(e), false);
      if (!cwin && e->type != DsCpopupMenu) map_widget(shell, false);
      e->flags &= static_cast<std::uint8_t>(~0x02);
      break;
    case 3:
    case 11:
    case 12:
    case 13:
      show_state(state, e);
      break;
    case 4:
    case 10:
      if (state == 10 && e->type != DsCgwindow) break;
      if (state == 10 && tsToolkit) tsToolkit->gwinDeleteAllParts(widget_of(e));
      if (cwin)
        tsToolkit->cwinRaise(cwin);
      else if (shell->isRealized())
        shell->raise();
      break;
    case 5:
      if (cwin)
        tsToolkit->cwinLower(cwin);
      else if (shell->isRealized())
        shell->lower();
      break;
    case 6:
    case 18: {
      if (lonely_box) break;
      TsObjectRec* target = e->type == DsCslider ? widget_of(e) : shell;
      if (target && target->isSensitive()) focus_to(e, e, target);
      break;
    }
    case 7:
      if (lonely_box) break;
      if (w->main_window) focus_to(e, w->main_window, root_of(w->main_window));
      break;
    case 8:
      shell->setSensitive(1);
      break;
    case 9:
      if (e->type != DsCmwindow && !lonely_box && w->main_window &&
          w->main_window->type == DsCmwindow) {
        auto* mw = static_cast<DmMainWindowEntry*>(w->main_window);
        if (mw->focus_object && DmIsAncestorObject(mw->focus_object, e))
          focus_to(e, mw, root_of(mw));
      }
      shell->setSensitive(0);
      break;
    case 15:
    case 16:
      if (cwin && state == 15)
        tsToolkit->cwinRaise(cwin);
      else if (cwin)
        tsToolkit->cwinLower(cwin);
      else if (shell->isRealized())
        shell->setTopmost(state == 15);
      break;
    default:
      DmReportMessage(kSource, __LINE__, "DmSetState", 4, DM_NOOBJSTATE, e->id,
                      p ? static_cast<int>(p->links.key) : 0, static_cast<int>(state));
      break;
  }
}

// ---- Values remembered for an entry ----

// Per entry and attribute: flags words, mode bytes, current menus, menu
// item attributes, toggle behaviour.
std::map<std::pair<DmObjectEntry*, int>, std::intptr_t>& remembered() {
  static std::map<std::pair<DmObjectEntry*, int>, std::intptr_t> m;
  return m;
}
std::intptr_t recall(DmObjectEntry* e, int id, std::intptr_t otherwise) {
  auto it = remembered().find({e, id});
  return it == remembered().end() ? otherwise : it->second;
}
void remember(DmObjectEntry* e, int id, std::intptr_t v) { remembered()[{e, id}] = v; }

// Blocks handed to the toolkit that live with the entry (keyed like the
// texts, under their resource name).
void* keep_block(DmObjectEntry* e, const char* resource, long size, DmReleaseSlot* slot) {
  auto* b = static_cast<char*>(new_block(size > 0 ? size : 1));
  if (b) keep_text(e, resource, b, slot);
  return b;
}

DmEntryResolver g_font_sets = nullptr;
DmEntryResolver g_images = nullptr;

void* font_set_of(DmObjectEntry* e) {
  void* f = e && g_font_sets ? g_font_sets(e) : nullptr;
  return f ? f : TsFontSetRec::defaultVariable();
}
void* image_of(DmObjectEntry* e) { return e && g_images ? g_images(e) : nullptr; }

int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// ---- Main windows ----

constexpr std::intptr_t kMainWindowFlags = 0xa06;

void h_flags(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot* slot) {
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_COLLECT) {
    if (!main) collect(row->resource, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(main ? recall(e, DsNflags, kMainWindowFlags)
                                                           : slot->value));
    return;
  }
  const std::intptr_t v = request_value(index);
  if (main) remember(e, DsNflags, v);
  append(args, count, main ? "flags" : row->resource, v);
  // A change shows or hides the window's own bars at once; a create leaves
  // that to the post-create step, when the bars exist.
  if (main && mode == DM_MODE_CHANGE) DmMWinShowBars(static_cast<DmMainWindowEntry*>(e));
}

void h_mode(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
            TsArg* args, int* count, DmReleaseSlot* slot) {
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_COLLECT) {
    if (!main) collect(row->resource, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(main ? recall(e, DsNmode, 0) : slot->value));
    return;
  }
  const std::intptr_t v = request_value(index);
  if (main) remember(e, DsNmode, v & 0xFF);
  append(args, count, "mode", v);
}

void h_iconic(int mode, const DmResourceRow*, DmProcessEntry*, DmObjectEntry* e, int index,
              TsArg* args, int* count, DmReleaseSlot*) {
  if (e->type != DsCmwindow) return;
  const bool on = mode != DM_MODE_DEFAULT && request_value(index) != 0;
  if (mode == DM_MODE_CHANGE) {
    append(args, count, "iconic", on ? 1 : 0);
    if (on) {
      e->flags &= static_cast<std::uint8_t>(~0x02);
    } else {
      map_widget(root_of(e), true);
      e->flags |= 0x02;
    }
    return;
  }
  if (on) {
    append(args, count, "iconic", 1);
    e->flags &= static_cast<std::uint8_t>(~0x02);
  } else {
    append(args, count, "mappedWhenManaged", 0);
  }
}

void h_process_group(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg*, int*, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (e->type != DsCmwindow) {
      DmReportMessage(kSource, __LINE__, "DmGetProcessGroup", 4, DM_NOMWIN, e->id, pid(p));
      return;
    }
    DsSetAttribute(row->id, static_cast<DmMainWindowEntry*>(e)->process_group);
    return;
  }
  const auto v = static_cast<std::int32_t>(request_value(index));
  if (e->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(e)->process_group = v;
  else if (e->type == DsCpwindow)
    static_cast<DmWindowEntry*>(e)->process_word = v;
  else
    DmReportMessage(kSource, __LINE__, "DmSetProcessGroup", 4, DM_NOMWIN, e->id, pid(p));
}

// DsNwindow: the character window on top of a main window's base; there
// is none until character windows exist.
void h_window(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int, TsArg*,
              int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER || e->type != DsCmwindow) return;
  TsObjectRec* base = base_of(e);
  DsSetAttribute(row->id, base && tsToolkit ? tsToolkit->baseTopWindowObject(base) : 0);
}

// The most bytes a dump of ROWS x COLUMNS cells takes: at most 15 a cell,
// 5 to close a row, and the final NUL.
// The result never exceeds what one reply value's 32-bit length can say.
long long dump_bound(int rows, int columns) {
  constexpr long long kMost = 0x7FFFFFFF;
  if (rows <= 0 || columns <= 0) return 1;
  const long long row = static_cast<long long>(columns) * 15 + 5;
  if (row > kMost || static_cast<long long>(rows) > (kMost - 1) / row) return kMost;
  return static_cast<long long>(rows) * row + 1;
}

// DsNdata on a main window: the cells of the character window DsNwindow
// names (or of the whole base) as text. The buffer is as large as the shell
// asks, but never larger than those cells can fill; a negative size is
// refused.
void DmGetObjectData(DmProcessEntry* p, DmObjectEntry* e, DmReleaseSlot* slot) {
  TsObjectRec* base = base_of(e);
  if (!base || !tsToolkit) return;
  std::intptr_t id = 0;
  DsGetAttribute(DsNwindow, &id);
  TsObjectRec* window = nullptr;
  if (id) {
    window = widget_of(DmFindObjectOfType(p, static_cast<std::int32_t>(id), DsCcwindow));
    if (!window) {
      DmReportMessage(kSource, __LINE__, "DmGetObjectData", 4, DM_NOCWIN, static_cast<int>(id),
                      pid(p));
      return;
    }
  }
  std::intptr_t asked = 0;
  DsGetAttribute(DsNsize, &asked);
  const auto size = static_cast<std::int32_t>(asked);
  int rows = 0, columns = 0;
  tsToolkit->cwinReadCells(base, window, nullptr, 0, &rows, &columns);
  const long long bound = dump_bound(rows, columns);
  if (size < 0) {
    DmReportMessage(kSource, __LINE__, "DmGetObjectData", 4, DM_BADVALUE, "DsNsize",
                    static_cast<long>(size), 0L, static_cast<long>(bound));
    return;
  }
  const long n = static_cast<long>(size < bound ? size : bound);
  char* buffer = static_cast<char*>(new_block(n > 0 ? n : 1));
  if (!buffer) return;
  slot->flags |= DM_RELEASE_FREE;
  slot->value = reinterpret_cast<std::intptr_t>(buffer);
  if (n > 0) tsToolkit->cwinReadCells(base, window, buffer, static_cast<int>(n), &rows, &columns);
  DsSetAttribute(DsNrows, rows);
  DsSetAttribute(DsNcolumns, columns);
  DsSetAttribute(DsNdata, reinterpret_cast<std::intptr_t>(buffer), static_cast<std::int32_t>(n));
}

// DsNdata get: a main window answers its cells, other objects their data
// block.
void h_data_or_cells(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg* args, int* count, DmReleaseSlot* slot) {
  if (e->type != DsCmwindow) {
    h_data_get(mode, row, p, e, index, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) DmGetObjectData(p, e, slot);
}

void h_nothing(int, const DmResourceRow*, DmProcessEntry*, DmObjectEntry*, int, TsArg*, int*,
               DmReleaseSlot*) {}

// ---- Menus ----

// A record of a popup menu's item table: the object that carries the menu.
struct PopupItem {
  DsHashLinks links;  // the object id is the key
  DmObjectEntry* entry;
};

DsHashTable* items_of(DmObjectEntry* menu) {
  DmWindowEntry* w = DmWindow(menu);
  return w && menu->type == DsCpopupMenu ? static_cast<DsHashTable*>(w->class_word) : nullptr;
}

// The record of ENTRY in the item table ITEMS. Records are keyed by
// object id, but ids are each process's own: a menu linked into another
// process may be carried by two objects of one id, so the record is found
// by its entry (the tables have a fixed handful of buckets, so this walk
// costs what a lookup by key does).
void* item_of(DsHashTable* items, const DmObjectEntry* entry) {
  return items ? DsFindHashElementByData(items, offsetof(PopupItem, entry), &entry, sizeof entry)
               : nullptr;
}

void drop_popup(DmWindowEntry* w) {
  DsHashTable* items = items_of(w->popup_menu);
  if (void* r = item_of(items, w)) DsRemoveAndFreeHashElement(items, r);
  w->popup_menu = nullptr;
}

bool carries_popup(const DmObjectEntry* e) {
  const DmObjectClassRec* c = class_of(e);
  return c && (c->flags & DM_CLASS_POPUP) && e->type != DsCtree;
}

void h_popup_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                  int index, TsArg* args, int* count, DmReleaseSlot*) {
  DmWindowEntry* w = DmWindow(e);
  if (mode == DM_MODE_COLLECT) return;
  if (!w || !carries_popup(e)) {
    if (mode == DM_MODE_ANSWER)
      DmReportMessage(kSource, __LINE__, "DmGetpopupMenu", 4, DM_NOMWIN, e->id, pid(p));
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, w->popup_menu ? w->popup_menu->id : 0);
    return;
  }
  drop_popup(w);
  const auto id = static_cast<std::int32_t>(request_value(index));
  if (id == 0) return;
  DmObjectEntry* menu = DmFindObject(p, id);
  DsHashTable* items = items_of(menu);
  if (!menu || !items || !widget_of(menu)) {
    if (!menu)
      DmReportMessage(kSource, __LINE__, "DmSetPopupMenu", 4, DM_NOOBJ, id, pid(p));
    else
      DmReportMessage(kSource, __LINE__, "DmSetPopupMenu", 3, DM_WRONGOBJTYPE, id,
                      DsObjectTypeName(menu->type));
    append(args, count, row->resource, 0);
    return;
  }
  auto* r = static_cast<PopupItem*>(new_block(sizeof(PopupItem)));
  if (!r) return;
  r->links.key = static_cast<std::uint32_t>(e->id);
  r->entry = e;
  DsInsertHashElement(items, r);
  w->popup_menu = menu;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(widget_of(menu)));
}

void h_bar_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_ANSWER) {
    if (main)
      DsSetAttribute(row->id, static_cast<std::int32_t>(recall(e, DsNbarMenu, 0)));
    else
      DmReportMessage(kSource, __LINE__, "DmGetBarMenu", 4, DM_NOMWIN, e->id, pid(p));
    return;
  }
  if (!main) return;
  const auto id = static_cast<std::int32_t>(request_value(index));
  remember(e, DsNbarMenu, 0);
  if (id == 0) {
    append(args, count, "menu", 0);
    return;
  }
  DmObjectEntry* menu = DmFindObject(p, id);
  if (!menu || menu->type != DsCbarMenu || !widget_of(menu)) {
    if (!menu)
      DmReportMessage(kSource, __LINE__, "DmSetBarMenu", 4, DM_NOOBJ, id, pid(p));
    else
      DmReportMessage(kSource, __LINE__, "DmSetBarMenu", 3, DM_WRONGOBJTYPE, id,
                      DsObjectTypeName(menu->type));
    append(args, count, "menu", 0);
    return;
  }
  remember(e, DsNbarMenu, id);
  append(args, count, "menu", reinterpret_cast<std::intptr_t>(widget_of(menu)));
}

void h_in_line_with(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                    TsArg* args, int* count, DmReleaseSlot*) {
  const auto id = static_cast<std::int32_t>(request_value(index));
  DmObjectEntry* bar = DmFindObject(p, id);
  if (!bar || (bar->type != DsCtoolBar && bar->type != DsCbarMenu) || !widget_of(bar)) {
    DmReportMessage(kSource, __LINE__, "DmSetBar", 4, DM_NOOBJ, id, pid(p));
    return;
  }
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(widget_of(bar)));
}

void h_attribute(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const std::int32_t t = e->type;
  const bool menu = is_one_of(t, {DsCbarMenu, DsCpopupMenu, DsCspeedBar});
  const bool item = is_one_of(t, {DsCcascadeButton, DsCseparator, DsCmenuButton, DsCmenuCheckBox});
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    const bool kept =
        menu || is_one_of(t, {DsCcascadeButton, DsCmenuButton, DsCspeedBarButton, DsCmenuCheckBox});
    DsSetAttribute(row->id, kept ? static_cast<std::int32_t>(recall(e, DsNattribute, 0)) : 0);
    return;
  }
  const std::intptr_t v = request_value(index);
  const std::intptr_t old = recall(e, DsNattribute, 0);
  if (menu) {
    if (v == old) return;
    remember(e, DsNattribute, v);
    if (mode == DM_MODE_CREATE)
      append(args, count, "sensitive", (v & 1) ? 0 : 1);
    else if (TsObjectRec* w = widget_of(e))
      w->setSensitive((v & 1) ? 0 : 1);
    return;
  }
  if (!item && t != DsCspeedBarButton) return;
  if ((v ^ old) & 1) append(args, count, "sensitive", (v & 1) ? 0 : 1);
  DmWindowEntry* w = DmWindow(e);
  if (item && (!w || !w->owner || w->owner->type != DsCbarMenu) && ((v ^ old) & 2)) {
    append(args, count, "leftBitmap", 0);
    append(args, count, "boxIsChecked", (v & 2) ? 1 : 0);
  }
  remember(e, DsNattribute, v);
}

// ---- Font sets and images ----

void h_font_set(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*) {
  const DmObjectClassRec* c = class_of(e);
  const bool holds = c && (c->flags & DM_CLASS_FONTSET);
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (!holds) {
      const char* text = DsFormatMessage("object %d of type %s doesn't contain a fontset\n", e->id,
                                         DsObjectTypeName(e->type));
      DsReportError(kSource, __LINE__, "DmGetFontSet", 3, nullptr, text);
      return;
    }
    DsSetAttribute(DsNfontSet, DmWhereUsedOwnerId(e, 0));
    return;
  }
  if (!holds) return;
  DmObjectEntry* font_set =
      mode == DM_MODE_DEFAULT
          ? nullptr
          : DmFindObjectOfType(p, static_cast<std::int32_t>(request_value(index)), DsCfontSet);
  if (DmWhereUsedOwner(e, 0)) DmUnlinkWhereUsed(e, 0);
  if (font_set) DmLinkWhereUsed(font_set, e, 0);
  append(args, count, "fontSet", reinterpret_cast<std::intptr_t>(font_set_of(font_set)));
}

void h_image(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot*) {
  const bool button = e->type == DsCdrawnButton;
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (button) DsSetAttribute(row->id, DmWhereUsedOwnerId(e, row->id));
    return;
  }
  if (!button && e->type != DsCmessageBox) return;
  const auto id = static_cast<std::int32_t>(request_value(index));
  const char* resource = row->id == DsNinsensitiveImage ? "insensitiveImage"
                         : row->id == DsNinvertImage    ? "invertImage"
                                                        : "image";
  if (!button && id < 1) {
    append(args, count, resource, id);
    return;
  }
  DmObjectEntry* pixmap = DmFindObjectOfType(p, id, DsCpixmap);
  append(args, count, resource, reinterpret_cast<std::intptr_t>(image_of(pixmap)));
  // The link of this kind, so that changes of the pixmap reach the object.
  if (DmWhereUsedOwner(e, row->id)) DmUnlinkWhereUsed(e, row->id);
  if (pixmap) DmLinkWhereUsed(pixmap, e, row->id);
}

// Image-list links are kept under resources from this base up, one per
// position, clear of the font set's 0 and the image kinds.
constexpr std::int32_t kImageListLinks = 1000;

void h_image_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || !a->value || DsDataTypeOfAttribute(row->id) != DS_LONGARRAY || a->length <= 0) return;
  const auto* ids = reinterpret_cast<const std::int32_t*>(a->value);
  const int n = a->length;
  // The list the toolkit gets lives with the entry.
  auto* images = static_cast<void**>(
      keep_block(e, "imageList@pointers", static_cast<long>(sizeof(void*)) * n, nullptr));
  auto* record = static_cast<TsPointerArray*>(
      keep_block(e, row->resource, static_cast<long>(sizeof(TsPointerArray)), slot));
  if (!images || !record) return;
  for (int k = 0; k < n + 64 && DmWhereUsedOwner(e, kImageListLinks + k); ++k)
    DmUnlinkWhereUsed(e, kImageListLinks + k);
  std::uint32_t used = 0;
  for (int k = 0; k < n; ++k) {
    if (ids[k] < 0) {
      images[used++] = nullptr;
      continue;
    }
    DmObjectEntry* pixmap = DmFindObjectOfType(p, ids[k], DsCpixmap);
    if (!pixmap) {
      DmReportMessage(kSource, __LINE__, "DmSetImageList", 4, DM_NOPIXMAP, ids[k], pid(p));
      continue;
    }
    DmLinkWhereUsed(pixmap, e, kImageListLinks + static_cast<std::int32_t>(used));
    images[used++] = image_of(pixmap);
  }
  if (!used) return;
  record->count = used;
  record->pointers = images;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(record));
}

// ---- Object lists and drag names ----

void h_object_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                   TsArg* args, int* count, DmReleaseSlot*) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || !a->value || DsDataTypeOfAttribute(row->id) != DS_LONGARRAY || a->length <= 0) return;
  const auto* ids = reinterpret_cast<const std::int32_t*>(a->value);
  const int n = a->length;
  auto* widgets = static_cast<void**>(
      keep_block(e, "objectList@pointers", static_cast<long>(sizeof(void*)) * n, nullptr));
  auto* record = static_cast<TsPointerArray*>(
      keep_block(e, "objectList", static_cast<long>(sizeof(TsPointerArray)), nullptr));
  if (!widgets || !record) return;
  std::uint32_t used = 0;
  for (int k = 0; k < n; ++k) {
    DmObjectEntry* o = DmFindObject(p, ids[k]);
    if (TsObjectRec* w = DmIsWindowObject(o) ? widget_of(o) : nullptr) widgets[used++] = w;
  }
  if (!used) return;
  record->count = used;
  record->pointers = widgets;
  append(args, count, "objectList", reinterpret_cast<std::intptr_t>(record));
}

void h_drag_names(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  char* text = request_text_copy(index);
  if (!text) return;
  DmDragPair pairs[DM_DRAG_PAIRS];
  int n = 0;
  for (const char* at = text; *at && n < DM_DRAG_PAIRS;) {
    while (*at == ',' || *at == ' ' || *at == '\t') ++at;
    if (!*at) break;
    const char* start = at;
    while (*at && *at != ',' && *at != ' ' && *at != '\t') ++at;
    long long v = 0;
    bool number = true;
    for (const char* c = start; c < at; ++c) {
      if (*c < '0' || *c > '9' || v > 0x7FFFFFFF) {
        number = false;
        break;
      }
      v = v * 10 + (*c - '0');
    }
    if (number && v > 0 && v <= 0x7FFFFFFF)
      pairs[n++] = DmDragPair{pid(p), static_cast<std::int32_t>(v)};
  }
  if (n > 0) {
    // The widget's own copy: processes by id, looked up when used.
    auto* copy = static_cast<DmDragPair*>(
        keep_block(e, "objectList@pairs", static_cast<long>(sizeof(DmDragPair)) * n, nullptr));
    auto* record = static_cast<TsCountedData*>(
        keep_block(e, "objectList", static_cast<long>(sizeof(TsCountedData)), nullptr));
    if (copy && record) {
      std::memcpy(copy, pairs, sizeof(DmDragPair) * static_cast<std::size_t>(n));
      record->count =
          static_cast<std::uint32_t>(sizeof(DmDragPair)) * static_cast<std::uint32_t>(n);
      record->data = copy;
      append(args, count, "objectList", reinterpret_cast<std::intptr_t>(record));
    }
  }
  keep_text(e, row->resource, text, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(text));
}

// ---- Tree data ----

std::uint32_t be32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// An item's 32-bit field takes the toolkit object in the widget's copy.
// The field is as wide as a pointer on the 32-bit target only; where
// pointers are wider (the native test build, which has no tree widget
// reading the items) the field keeps the id.
void put_handle(unsigned char* at, const void* object) {
  if constexpr (sizeof(void*) == sizeof(std::uint32_t)) {
    std::memcpy(at, &object, sizeof(std::uint32_t));
  } else if (!object) {
    std::memset(at, 0, sizeof(std::uint32_t));
  }
}

// The record of OTHER in the item table ITEMS, made when missing.
void add_item(DsHashTable* items, DmObjectEntry* other) {
  if (!items || item_of(items, other)) return;
  auto* r = static_cast<PopupItem*>(new_block(sizeof(PopupItem)));
  if (!r) return;
  r->links.key = static_cast<std::uint32_t>(other->id);
  r->entry = other;
  DsInsertHashElement(items, r);
}

DsHashTable* tree_items(DmObjectEntry* tree) {
  DmWindowEntry* w = DmWindow(tree);
  return w && tree->type == DsCtree ? reinterpret_cast<DsHashTable*>(w->process_word) : nullptr;
}

// DsNtreeData: a header of version, item count and four bytes, then the
// items back to back; each image id becomes the pixmap's toolkit image and
// (version 2) the popup-menu id the menu's widget. The widget gets its own
// copy: the request's value is never rewritten, and an item is read only
// while it lies wholly inside the data, whatever count the header gives.
void h_tree_data(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot* slot) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || DsDataTypeOfAttribute(row->id) != DS_DATA || a->length < 0) return;
  if (a->length > 0 && !a->value) return;
  const long n = a->length;
  auto* data = static_cast<unsigned char*>(keep_block(e, "treeData@items", n, slot));
  auto* record = static_cast<TsCountedData*>(
      keep_block(e, row->resource, static_cast<long>(sizeof(TsCountedData)), nullptr));
  if (!data || !record) return;
  if (n > 0)
    std::memcpy(data, reinterpret_cast<const void*>(a->value), static_cast<std::size_t>(n));
  if (n >= 12) {
    const std::uint32_t version = be32(data), items = be32(data + 4);
    const long size = version == 1 ? 18 : version == 2 ? 22 : 0;
    // One report per kind and attribute: a hostile item count cannot turn
    // one attribute into a flood of fatal reports.
    bool pixmap_reported = false, menu_reported = false;
    for (std::uint32_t k = 0; size && k < items && 12 + (static_cast<long>(k) + 1) * size <= n;
         ++k) {
      unsigned char* item = data + 12 + static_cast<long>(k) * size;
      for (int i = 0; i < 4; ++i) {
        unsigned char* field = item + 2 + 4 * i;
        const auto id = static_cast<std::int32_t>(be32(field));
        if (id == 0) continue;
        DmObjectEntry* pixmap = DmFindObjectOfType(p, id, DsCpixmap);
        if (!pixmap && !pixmap_reported) {
          pixmap_reported = true;
          DmReportMessage(kSource, __LINE__, "DmSetTreeData", 4, DM_NOPIXMAP, id, pid(p));
        }
        put_handle(field, pixmap ? image_of(pixmap) : nullptr);
      }
      if (version != 2) continue;
      unsigned char* field = item + 18;
      const auto id = static_cast<std::int32_t>(be32(field));
      if (id == 0) continue;
      DmObjectEntry* menu = DmFindObject(p, id);
      if (!items_of(menu) || !widget_of(menu)) {
        if (!menu_reported) {
          menu_reported = true;
          DmReportMessage(kSource, __LINE__, "DmSetTreeData", 4, DM_NOPOPUPMENU, id, pid(p));
        }
        put_handle(field, nullptr);
        continue;
      }
      put_handle(field, widget_of(menu));
      // The menu knows the tree and the tree the menu, once each.
      add_item(items_of(menu), e);
      add_item(tree_items(e), menu);
    }
  }
  record->count = static_cast<std::uint32_t>(n);
  record->data = data;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(record));
}

void h_ole_object(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*) {
  const auto id = static_cast<std::int32_t>(request_value(index));
  DmObjectEntry* o = DmFindObject(p, id);
  if (!o) {
    DmReportMessage(kSource, __LINE__, "DmChangeOleClassFactory", 4, DM_NOOBJ, id, pid(p));
    return;
  }
  DmWindowEntry* w = DmWindow(o);
  if (!w || (o->type != DsColeServer && o->type != DsColeAutomation)) {
    DmReportMessage(kSource, __LINE__, "DmChangeOleClassFactory", 4, DM_WRONGOBJTYPE, id,
                    DsObjectTypeName(o->type));
    return;
  }
  w->process_word = pid(p);  // its events go to the requesting process
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(w->widget.get()));
}

void h_toggle(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
              TsArg* args, int* count, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  if (e->type != DsCdrawnButton) {
    DmReportMessage(kSource, __LINE__, "DmSetToggleBehavior", 3, DM_WRONGOBJTYPE, e->id,
                    DsObjectTypeName(e->type));
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(recall(e, DsNtoggleBehavior, 0)));
    return;
  }
  const std::intptr_t v = request_value(index);
  remember(e, DsNtoggleBehavior, v);
  append(args, count, row->resource, v);
}

}  // namespace

// ---- Public helpers ----

TsPixel DmColorToPixel(std::int32_t color) {
  QvResolveSysColor(&color);
  return TsColorTable::instance().allocColor(static_cast<std::uint32_t>(color) & 0xFFFFFF);
}

void DmSetColorAttribute(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                         TsArg* args, int* count, DmReleaseSlot*) {
  auto c = static_cast<std::int32_t>(request_value(index));
  QvResolveSysColor(&c);
  append(args, count, row->resource, c);
}

bool DmSetUserImage(DmObjectEntry* user, std::int32_t resource, void* image) {
  TsObjectRec* widget = widget_of(user);
  if (!widget) return false;
  if (resource >= kImageListLinks) {
    // The list the toolkit holds lives with the entry: the one position
    // changes in place and the list is given again.
    auto& m = texts();
    auto pointers = m.find(TextKey{user, "imageList@pointers"});
    auto record = m.find(TextKey{user, "imageList"});
    if (pointers == m.end() || record == m.end() || !pointers->second || !record->second)
      return false;
    auto* r = reinterpret_cast<TsPointerArray*>(record->second);
    const auto position = static_cast<std::uint32_t>(resource - kImageListLinks);
    if (position >= r->count) return false;
    reinterpret_cast<void**>(pointers->second)[position] = image;
    TsArg arg{"imageList", reinterpret_cast<std::intptr_t>(r)};
    widget->setValues(&arg, 1);
    return true;
  }
  const char* name = resource == DsNinsensitiveImage ? "insensitiveImage"
                     : resource == DsNinvertImage    ? "invertImage"
                     : resource == DsNpixmap         ? "image"
                                                     : nullptr;
  if (!name) return false;
  TsArg arg{name, reinterpret_cast<std::intptr_t>(image)};
  widget->setValues(&arg, 1);
  return true;
}

DmPopupPosition DmGetPopupPosition(DmObjectEntry* entry) {
  auto& m = popup_positions();
  auto it = m.find(entry);
  return it == m.end() ? DmPopupPosition{} : it->second;
}

DmEntryResolver DmSetFontSetResolver(DmEntryResolver resolver) {
  DmEntryResolver old = g_font_sets;
  g_font_sets = resolver;
  return old;
}

DmEntryResolver DmSetImageResolver(DmEntryResolver resolver) {
  DmEntryResolver old = g_images;
  g_images = resolver;
  return old;
}

void DmReleasePopupMenu(DmObjectEntry* entry) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w) return;
  if (w->popup_menu) drop_popup(w);
  if (DsHashTable* items = items_of(entry)) {
    // The objects that carry this menu forget it; a tree drops its record
    // of the menu.
    while (void* r = DsFirstHashElement(items)) {
      DmObjectEntry* user = static_cast<PopupItem*>(r)->entry;
      if (DsHashTable* own = tree_items(user)) {
        if (void* back = item_of(own, entry)) DsRemoveAndFreeHashElement(own, back);
      } else if (DmWindowEntry* u = DmWindow(user)) {
        u->popup_menu = nullptr;
      }
      DsRemoveAndFreeHashElement(items, r);
    }
  }
  if (DsHashTable* own = tree_items(entry)) {
    // A tree that goes leaves the item tables of the menus its items use.
    while (void* r = DsFirstHashElement(own)) {
      DsHashTable* menu_items = items_of(static_cast<PopupItem*>(r)->entry);
      if (void* back = item_of(menu_items, entry)) DsRemoveAndFreeHashElement(menu_items, back);
      DsRemoveAndFreeHashElement(own, r);
    }
  }
}

void DmFreeEntryTexts(DmObjectEntry* entry) {
  popup_positions().erase(entry);
  for (auto it = remembered().lower_bound({entry, -1});
       it != remembered().end() && it->first.first == entry;)
    it = remembered().erase(it);
  auto& m = texts();
  for (auto it = m.lower_bound(TextKey{entry, ""}); it != m.end() && it->first.entry == entry;) {
    mal_free(it->second, kTag);
    it = m.erase(it);
  }
  auto& d = data_copies();
  for (auto it = d.lower_bound(TextKey{entry, ""}); it != d.end() && it->first.entry == entry;) {
    if (it->second.current) mal_free(it->second.current, kTag);
    if (it->second.previous) mal_free(it->second.previous, kTag);
    it = d.erase(it);
  }
}

int DmEntryTextCount() { return static_cast<int>(texts().size() + data_copies().size()); }

void DmFreeReleaseSlots(DmReleaseSlot* slots, int count) {
  for (int i = 0; i < count; ++i) {
    if ((slots[i].flags & DM_RELEASE_FREE) && slots[i].value)
      mal_free(reinterpret_cast<void*>(slots[i].value), kTag);
    slots[i] = DmReleaseSlot{};
  }
}

const DmResourceRow* DmResourceRowOf(int id) {
  return id >= 0 && id < DM_RESOURCE_ROWS ? &DmObjectResourceTable[id] : nullptr;
}

void DmProcessArgList(int mode, DmProcessEntry* process, DmObjectEntry* entry, TsArg* args,
                      int* count, int capacity, DmReleaseSlot* slots, int slot_count,
                      int* slots_used) {
  const DmObjectClassRec* c = class_of(entry);
  if (!c) return;
  const unsigned char* bitmap = mode == DM_MODE_CREATE   ? c->create_bitmap
                                : mode == DM_MODE_CHANGE ? c->change_bitmap
                                                         : c->get_bitmap;
  const int process_id = process ? static_cast<int>(process->links.key) : 0;
  int used = 0;
  auto handler_of = [&](const DmResourceRow* row) -> DmResourceHandler {
    if (!row) return nullptr;
    return mode == DM_MODE_CREATE ? row->create : mode == DM_MODE_CHANGE ? row->change : row->get;
  };
  // A get handler collects at most one slot; the others append at most
  // DM_HANDLER_ARGS arguments.
  const int per_call = mode == DM_MODE_COLLECT || mode == DM_MODE_ANSWER ? 1 : DM_HANDLER_ARGS;
  auto room = [&] {
    if (*count + per_call <= capacity && used < slot_count) return true;
    DmReportMessage(kSource, __LINE__, "DmProcessArgList", 3, DM_INTERR);
    return false;
  };
  const int n = DsNumberOfRequestAttributes();
  for (int i = 0; i < n; ++i) {
    const int id = DsRequestAttributeId(i);
    if (mode == DM_MODE_CREATE && (id == DsNparent || id == DsNobjectType || id == DsNwindowName))
      continue;
    // A duplicate (reported by the reader) loses to its first row.
    if (id && DsFindRequestAttribute(id) != i) continue;
    // Read beside the table: the template by the request handlers (it
    // stays in the request when it names no template), the reference part
    // by the part-order handlers.
    if ((mode == DM_MODE_CREATE || mode == DM_MODE_CHANGE) && id == DsNtemplate) continue;
    if (mode == DM_MODE_CHANGE && id == DsNrefSubObject) continue;
    const DmResourceRow* row = DmResourceRowOf(id);
    DmResourceHandler h = handler_of(row);
    if (!h || !DmBitmapHas(bitmap, id)) {
      if (mode != DM_MODE_ANSWER)  // reported once, on the first pass
        DmReportMessage(kSource, __LINE__, "DmProcessArgList", 3, DM_WRONGRESOURCE,
                        DsAttributeName(id), static_cast<long>(entry->id),
                        DsObjectTypeName(entry->type), static_cast<long>(process_id));
      continue;
    }
    if (!room()) break;
    DmReleaseSlot* slot = &slots[used++];
    if (mode != DM_MODE_ANSWER) *slot = DmReleaseSlot{};
    h(mode, row, process, entry, i, args, count, slot);
  }
  if (mode == DM_MODE_CREATE && c->resources) {
    for (int k = 0; k < c->resource_count; ++k) {
      const std::uint32_t r = c->resources[k];
      const int id = dm_access_attribute(r);
      const std::uint32_t bits = dm_access_bits(r);
      if (!(bits & DM_ACC_D) || !(bits & DM_ACC_C) || DsFindRequestAttribute(id) >= 0) continue;
      const DmResourceRow* row = DmResourceRowOf(id);
      if (!row || !row->defaults) continue;
      if (!room()) break;
      DmReleaseSlot* slot = &slots[used++];
      *slot = DmReleaseSlot{};
      row->defaults(DM_MODE_DEFAULT, row, process, entry, -1, args, count, slot);
    }
  }
  if (slots_used) *slots_used = used;
}

// ---- The table ----

namespace {

enum Family {
  F_NONE,
  F_PLAIN,    // set on create and change, 32-bit get
  F_PLAIN16,  // 16-bit get
  F_PLAIN8,   // 8-bit get
  F_CREATE8,  // create only, 8-bit get
  F_CHANGE,   // change only
  F_SET,      // create and change, no get
  F_GET,      // get only
  F_TEXT,     // create, change, get
  F_TEXT_SG,  // change and get
  F_TEXT_S,   // change only
  F_TEXT_CG,  // create and get
  F_TEXT_CS,  // create and change
  F_TEXT_G,   // get only
  F_DATA,     // create, change, get
  F_DATA_CS,  // create and change
  F_DATA_SG,  // change and get
  F_DATA_CG,  // create and get
  F_SPECIAL,  // handlers given in the row
};

struct Spec {
  int id;
  Family family;
  const char* resource;  // null: the attribute name without "DsN"
  DmResourceHandler create = nullptr, change = nullptr, get = nullptr, query = nullptr,
                    defaults = nullptr;
};

constexpr Spec kSpecs[] = {
    // Plain values.
    {DsNprocess, F_PLAIN, nullptr},
    {DsNcontext, F_PLAIN, nullptr},
    {DsNprotocol, F_PLAIN, nullptr},
    {DsNsize, F_PLAIN, nullptr},
    {DsNselected, F_PLAIN, nullptr},
    {DsNrefCommand, F_PLAIN, nullptr},
    {DsNexitCode, F_PLAIN, nullptr},
    {DsNcreateMode, F_PLAIN, nullptr},
    {DsNaccessMode, F_PLAIN, nullptr},
    {DsNreadSize, F_PLAIN, nullptr},
    {DsNreason, F_PLAIN, nullptr},
    {DsNcontrol, F_PLAIN, nullptr},
    {DsNgravity, F_PLAIN, nullptr},
    {DsNbuttonState, F_PLAIN, nullptr},
    {DsNbutton, F_PLAIN, nullptr},
    {DsNstatusInd, F_PLAIN, nullptr},
    {DsNgridType, F_PLAIN, nullptr},
    {DsNgridEnableSelection, F_PLAIN, nullptr},
    {DsNgridSetState, F_PLAIN, nullptr},
    {DsNminWindowSize, F_PLAIN, nullptr},
    {DsNnumSets, F_PLAIN, nullptr},
    {DsNthisSet, F_PLAIN, nullptr},
    {DsNnumPoints, F_PLAIN, nullptr},
    {DsNthisPoint, F_PLAIN, nullptr},
    {DsNgraphType, F_PLAIN, nullptr},
    {DsNgraphStyle, F_PLAIN, nullptr},
    {DsNdrawMode, F_PLAIN, nullptr},
    {DsNgridLineStyle, F_PLAIN, nullptr},
    {DsNleftTitleStyle, F_PLAIN, nullptr},
    {DsNrightTitleStyle, F_PLAIN, nullptr},
    {DsNlabels, F_PLAIN, nullptr},
    {DsNlabelStyle, F_PLAIN, nullptr},
    {DsNlabelEvery, F_PLAIN, nullptr},
    {DsNlegendPos, F_PLAIN, nullptr},
    {DsNlegendSize, F_PLAIN, nullptr},
    {DsNlegendStyle, F_PLAIN, nullptr},
    {DsNlineStats, F_PLAIN, nullptr},
    {DsNbackgroundStyle, F_PLAIN, nullptr},
    {DsNbackgroundUse, F_PLAIN, nullptr},
    {DsNforegroundUse, F_PLAIN, nullptr},
    {DsNelevation, F_PLAIN, nullptr},
    {DsNtrue3D, F_PLAIN, nullptr},
    {DsNperspective, F_PLAIN, nullptr},
    {DsNclipDataType, F_PLAIN, nullptr},
    {DsNoffset, F_PLAIN, nullptr},
    {DsNeventReasonMask, F_PLAIN, nullptr},
    {DsNcompany, F_PLAIN, nullptr},
    {DsNfileIndex, F_PLAIN, nullptr},
    {DsNanchor, F_PLAIN, nullptr},
    {DsNfileCount, F_PLAIN, nullptr},
    {DsNfileFilterIndex, F_PLAIN, nullptr},
    {DsNdateTimeStyle, F_PLAIN, nullptr},
    {DsNdateTimeOptions, F_PLAIN, nullptr},
    {DsNshowState, F_PLAIN, nullptr},
    {DsNbackgroundMode, F_PLAIN, nullptr},
    {DsNgridStyle, F_PLAIN, nullptr},
    {DsNshadowThickness, F_PLAIN, nullptr},
    {DsNmaxLength, F_PLAIN, nullptr},
    {DsNsliderSize, F_PLAIN, nullptr},
    {DsNsliderValue, F_PLAIN, nullptr},
    {DsNmaximum, F_PLAIN, nullptr},
    {DsNincrement, F_PLAIN, nullptr},
    {DsNpageIncrement, F_PLAIN, nullptr},
    {DsNminimum, F_PLAIN, nullptr},
    {DsNjustify, F_PLAIN, "justification"},
    {DsNvpBorderWidth, F_PLAIN, nullptr},
    {DsNtopItem, F_PLAIN, nullptr},
    {DsNselectedId, F_PLAIN, nullptr},
    {DsNeditMode, F_PLAIN, nullptr},
    {DsNrotation, F_PLAIN, nullptr},
    {DsNtickStyle, F_PLAIN, nullptr},
    {DsNtickFreq, F_PLAIN, nullptr},
    {DsNrows, F_PLAIN, nullptr},
    {DsNcolumns, F_PLAIN, nullptr},
    {DsNsliderLength, F_PLAIN, nullptr},
    {DsNminColumns, F_PLAIN, nullptr},
    {DsNmaxColumns, F_PLAIN, nullptr},
    {DsNminRows, F_PLAIN, nullptr},
    {DsNmaxRows, F_PLAIN, nullptr},
    {DsNminWidth, F_PLAIN, nullptr},
    {DsNmaxWidth, F_PLAIN, nullptr},
    {DsNminHeight, F_PLAIN, nullptr},
    {DsNmaxHeight, F_PLAIN, nullptr},
    {DsNmaxWindowSize, F_PLAIN, nullptr},
    {DsNselectionCount, F_PLAIN, nullptr},
    {DsNitemCount, F_PLAIN, nullptr},
    {DsNrow, F_PLAIN, nullptr},
    {DsNcolumn, F_PLAIN, nullptr},
    {DsNcursorPosition, F_PLAIN, nullptr},
    {DsNchildPosX, F_PLAIN, "childXPos"},
    {DsNchildPosY, F_PLAIN, "childYPos"},
    // Plain 16-bit.
    {DsNgridX, F_PLAIN16, nullptr},
    {DsNgridY, F_PLAIN16, nullptr},
    {DsNgridWidth, F_PLAIN16, nullptr},
    {DsNgridHeight, F_PLAIN16, nullptr},
    {DsNnumRows, F_PLAIN16, nullptr},
    {DsNnumColumns, F_PLAIN16, nullptr},
    {DsNvspace, F_PLAIN16, nullptr},
    {DsNhspace, F_PLAIN16, nullptr},
    {DsNpacking, F_PLAIN16, nullptr},
    {DsNmarginLeft, F_PLAIN16, nullptr},
    {DsNmarginRight, F_PLAIN16, nullptr},
    {DsNmarginTop, F_PLAIN16, nullptr},
    {DsNmarginBottom, F_PLAIN16, nullptr},
    // Plain 8-bit.
    {DsNmapped, F_PLAIN8, "mappedWhenManaged"},
    {DsNeditable, F_PLAIN8, nullptr},
    {DsNrightToLeft, F_PLAIN8, nullptr},
    {DsNshowArrows, F_PLAIN8, nullptr},
    {DsNbusySaving, F_PLAIN8, nullptr},
    {DsNset, F_PLAIN8, "boxIsChecked"},
    {DsNwordWrap, F_PLAIN8, nullptr},
    {DsNallowMultiSelection, F_PLAIN8, nullptr},
    {DsNmultiInstance, F_PLAIN8, nullptr},
    {DsNmodified, F_PLAIN8, nullptr},
    {DsNtabSelected, F_PLAIN8, "selected"},
    {DsNstatus, F_PLAIN8, nullptr},
    {DsNenabled, F_PLAIN8, nullptr},
    {DsNrowHeader, F_PLAIN8, nullptr},
    {DsNcolHeader, F_PLAIN8, nullptr},
    {DsNmultiLine, F_PLAIN8, nullptr},
    {DsNpasswordField, F_PLAIN8, nullptr},
    {DsNzoom, F_PLAIN8, nullptr},
    {DsNfixedWidth, F_PLAIN8, nullptr},
    {DsNfixedHeight, F_PLAIN8, nullptr},
    {DsNdockable, F_PLAIN8, nullptr},
    {DsNblockMode, F_PLAIN8, nullptr},
    {DsNappendMode, F_PLAIN8, nullptr},
    {DsNhelpType, F_PLAIN8, nullptr},
    {DsNbinaryMode, F_PLAIN8, nullptr},
    {DsNgridFooter, F_PLAIN8, nullptr},
    {DsNconvertSoftReturn, F_PLAIN8, nullptr},
    {DsNhighlightSelection, F_PLAIN8, nullptr},
    {DsNvisible, F_PLAIN8, nullptr},
    {DsNpageMode, F_PLAIN8, nullptr},
    {DsNsynchronized, F_PLAIN8, nullptr},
    {DsNextendedEvents, F_PLAIN8, nullptr},
    {DsNdialogType, F_PLAIN8, nullptr},
    {DsNurlDetection, F_PLAIN8, nullptr},
    {DsNscrollBarPlacement, F_PLAIN8, "scrollbarPlacement"},
    // Create only, 8-bit get.
    {DsNdialog, F_CREATE8, nullptr},
    {DsNresizable, F_CREATE8, "resizeable"},
    {DsNmodal, F_CREATE8, nullptr},
    {DsNinsideParent, F_CREATE8, nullptr},
    {DsNclose, F_CREATE8, nullptr},
    {DsNhelpButton, F_CREATE8, nullptr},
    // Change only.
    {DsNoleNotify, F_CHANGE, nullptr},
    {DsNmoveFocus, F_CHANGE, nullptr},
    {DsNstartHelpMode, F_CHANGE, nullptr},
    {DsNindexBased, F_CHANGE, nullptr},
    {DsNerror, F_SPECIAL, nullptr, nullptr, h_set, h_get32},
    {DsNfreezeColumns, F_SPECIAL, nullptr, nullptr, h_set, h_get8},
    // Set only.
    {DsNformat, F_SET, nullptr},
    {DsNstatusPane, F_SET, nullptr},
    {DsNaction, F_SET, nullptr},
    // Get only.
    {DsNboxWidth, F_GET, nullptr},
    {DsNboxHeight, F_GET, nullptr},
    {DsNdefaultButton, F_SPECIAL, nullptr, h_set, nullptr, h_get32},
    // Texts.
    {DsNstring, F_TEXT, nullptr},
    {DsNname, F_TEXT, "label"},
    {DsNfilter, F_TEXT, nullptr},
    {DsNobjectName, F_TEXT, nullptr},
    {DsNclassId, F_TEXT, nullptr},
    {DsNprogId, F_TEXT, nullptr},
    {DsNappName, F_TEXT, nullptr},
    {DsNcommandLine, F_TEXT, nullptr},
    {DsNdirectory, F_TEXT, nullptr},
    {DsNstdin, F_TEXT, nullptr},
    {DsNstdout, F_TEXT, nullptr},
    {DsNstderr, F_TEXT, nullptr},
    {DsNfileName, F_TEXT, nullptr},
    {DsNgraphTitle, F_TEXT, nullptr},
    {DsNleftTitle, F_TEXT, nullptr},
    {DsNrightTitle, F_TEXT, nullptr},
    {DsNbottomTitle, F_TEXT, nullptr},
    {DsNtable, F_TEXT, nullptr},
    {DsNdefaultFileExtension, F_TEXT, nullptr},
    {DsNfileFilter, F_TEXT, nullptr},
    {DsNsession, F_TEXT, nullptr},
    {DsNquery, F_TEXT, nullptr},
    {DsNdialogTitle, F_TEXT, nullptr},
    {DsNdateTimeFormat, F_TEXT, nullptr},
    {DsNtoday, F_TEXT, nullptr},
    {DsNfunctionCall, F_TEXT_SG, nullptr},
    {DsNenum, F_TEXT_SG, nullptr},
    {DsNreturnString, F_TEXT_S, nullptr},
    {DsNbuttonNames, F_TEXT_CG, nullptr},
    {DsNstatusText, F_TEXT_CS, nullptr},
    {DsNdocName, F_TEXT_G, nullptr},
    {DsNdllName, F_TEXT_G, nullptr},
    // Data blocks.
    {DsNdata, F_SPECIAL, nullptr, h_data_set, h_data_set, h_data_or_cells},
    {DsNmenuData, F_DATA, nullptr},
    {DsNreturnCall, F_DATA, nullptr},
    {DsNfieldData, F_DATA, nullptr},
    {DsNstringArray, F_DATA, nullptr},
    {DsNfileNameArray, F_DATA, nullptr},
    {DsNfunctionCallVoid, F_DATA, nullptr},
    {DsNenumArray, F_DATA, nullptr},
    {DsNcommandStrings, F_DATA_CS, nullptr},
    {DsNlabelText, F_DATA_CS, nullptr},
    {DsNyLabelText, F_DATA_CS, nullptr},
    {DsNzLabelText, F_DATA_CS, nullptr},
    {DsNlegendText, F_DATA_CS, nullptr},
    {DsNnativeData, F_DATA_SG, nullptr},
    // Long arrays (the element count travels as the record's length).
    {DsNselectionArray, F_DATA, nullptr},
    {DsNcolWidth, F_DATA, nullptr},
    {DsNrowHeight, F_DATA, nullptr},
    {DsNcommandList, F_DATA_CS, nullptr},
    {DsNstateList, F_DATA_CS, nullptr},
    {DsNtypeList, F_DATA_CS, nullptr},
    {DsNstatusLength, F_DATA_CS, nullptr},
    {DsNgraphData, F_DATA_CS, nullptr},
    {DsNextraData, F_DATA_CS, nullptr},
    {DsNcmdStateList, F_DATA_CS, nullptr},
    {DsNdbFieldType, F_DATA_CS, nullptr},
    {DsNdbFieldValue, F_DATA_CS, nullptr},
    {DsNbuttons, F_DATA_CG, nullptr},
    // Geometry.
    {DsNx, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNy, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNwidth, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNheight, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNborderWidth, F_SPECIAL, nullptr, h_geometry_set, h_geometry_set, h_geometry_get},
    {DsNrootX, F_SPECIAL, nullptr, nullptr, nullptr, h_root_get},
    {DsNrootY, F_SPECIAL, nullptr, nullptr, nullptr, h_root_get},
    // Colours.
    {DsNforeground, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNbackground, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNborderColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get, nullptr,
     h_color_default},
    {DsNfocusColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get},
    {DsNgridColor, F_SPECIAL, nullptr, h_color_set, h_color_set, h_color_get},
    {DsNframeForeground, F_SPECIAL, nullptr, nullptr, nullptr, h_frame_color_get},
    {DsNframeBackground, F_SPECIAL, nullptr, nullptr, nullptr, h_frame_color_get},
    {DsNbackgroundColor, F_SPECIAL, nullptr, DmSetColorAttribute, DmSetColorAttribute, h_get32},
    {DsNforegroundColor, F_SPECIAL, nullptr, DmSetColorAttribute, DmSetColorAttribute, h_get32},
    // Special rows.
    {DsNsetState, F_SPECIAL, nullptr, h_set_state, h_set_state},
    {DsNreturnValue, F_SPECIAL, nullptr, h_return_value, h_return_value, h_return_value},
    {DsNretValue, F_SPECIAL, nullptr, h_return_value, h_return_value, h_return_value},
    {DsNtitle, F_SPECIAL, nullptr, h_title, h_title, h_text_get},
    {DsNtoolTip, F_SPECIAL, nullptr, h_title, h_title, h_text_get},
    {DsNmnemonic, F_SPECIAL, nullptr, h_mnemonic, h_mnemonic},
    {DsNshowAsDefault, F_SPECIAL, nullptr, h_show_as_default, h_show_as_default, h_get8},
    {DsNshadowType, F_SPECIAL, "shadowStyle", h_shadow_type, h_shadow_type, h_get8},
    {DsNspace, F_SPECIAL, nullptr, h_space_set, h_space_set, h_space_get},
    {DsNfixedDimension, F_SPECIAL, nullptr, h_invert_set, h_invert_set, h_invert_get},
    {DsNorientation, F_SPECIAL, nullptr, h_invert_set, h_invert_set, h_invert_get},
    {DsNinferiorPointerCursor, F_SPECIAL, "cursorShape", h_cursor_set, h_cursor_set, h_cursor_get},
    {DsNsuperiorPointerCursor, F_SPECIAL, "superCursorShape", h_cursor_set, h_cursor_set,
     h_cursor_get},
    {DsNeventMask, F_SPECIAL, nullptr, h_event_mask, h_event_mask, h_event_mask},
    {DsNobjectType, F_SPECIAL, nullptr, nullptr, nullptr, h_object_type},
    {DsNparent, F_SPECIAL, nullptr, nullptr, nullptr, h_parent},
    {DsNdisplay, F_SPECIAL, nullptr, nullptr, nullptr, nullptr, h_query_zero},
    {DsNrange, F_SPECIAL, nullptr, h_range, h_range, nullptr},
    {DsNflags, F_SPECIAL, nullptr, h_flags, h_flags, h_flags},
    {DsNmode, F_SPECIAL, nullptr, h_mode, h_mode, h_mode},
    {DsNiconic, F_SPECIAL, nullptr, h_iconic, h_iconic, nullptr, nullptr, h_iconic},
    {DsNprocessGroup, F_SPECIAL, nullptr, h_process_group, h_process_group, h_process_group},
    {DsNwindow, F_SPECIAL, nullptr, h_nothing, h_nothing, h_window},
    {DsNsubMenu, F_SPECIAL, "menuId", h_nothing, h_nothing, h_nothing},
    {DsNpopupMenu, F_SPECIAL, "menu", h_popup_menu, h_popup_menu, h_popup_menu},
    {DsNbarMenu, F_SPECIAL, "menu", h_bar_menu, h_bar_menu, h_bar_menu},
    {DsNinLineWith, F_SPECIAL, nullptr, h_in_line_with},
    {DsNattribute, F_SPECIAL, nullptr, h_attribute, h_attribute, h_attribute},
    {DsNfont, F_SPECIAL, "fontSet", h_font_set, h_font_set, h_font_set, nullptr, h_font_set},
    {DsNfontSet, F_SPECIAL, "fontSet", h_font_set, h_font_set, h_font_set, nullptr, h_font_set},
    {DsNpixmap, F_SPECIAL, "image", h_image, h_image, h_image},
    {DsNinsensitiveImage, F_SPECIAL, nullptr, h_image, h_image, h_image},
    {DsNinvertImage, F_SPECIAL, nullptr, h_image, h_image, h_image},
    {DsNimageList, F_SPECIAL, nullptr, h_image_list, h_image_list},
    {DsNobjectList, F_SPECIAL, nullptr, h_object_list, h_object_list},
    {DsNdragNames, F_SPECIAL, nullptr, h_drag_names, h_drag_names},
    {DsNobject, F_SPECIAL, nullptr, nullptr, h_ole_object},
    {DsNtoggleBehavior, F_SPECIAL, nullptr, h_toggle, h_toggle, h_toggle},
    {DsNtreeData, F_SPECIAL, nullptr, h_tree_data, h_tree_data},
    {DsNacceleratorTable, F_SPECIAL, nullptr, DmSetAcceleratorTable, DmSetAcceleratorTable,
     DmSetAcceleratorTable},
    {DsNfirstSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNlastSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNnextSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
    {DsNprevSubObject, F_SPECIAL, nullptr, nullptr, DmChangeGWindowSubObject},
};

DmResourceHandler pick(Family f, int mode) {
  // mode: 0 create, 1 change, 2 get
  switch (f) {
    case F_PLAIN:
      return mode == 2 ? h_get32 : h_set;
    case F_PLAIN16:
      return mode == 2 ? h_get16 : h_set;
    case F_PLAIN8:
      return mode == 2 ? h_get8 : h_set;
    case F_CREATE8:
      return mode == 0 ? h_set : mode == 2 ? h_get8 : nullptr;
    case F_CHANGE:
      return mode == 1 ? h_set : nullptr;
    case F_SET:
      return mode == 2 ? nullptr : h_set;
    case F_GET:
      return mode == 2 ? h_get32 : nullptr;
    case F_TEXT:
      return mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_SG:
      return mode == 0 ? nullptr : mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_S:
      return mode == 1 ? h_text_set : nullptr;
    case F_TEXT_CG:
      return mode == 1 ? nullptr : mode == 2 ? h_text_get : h_text_set;
    case F_TEXT_CS:
      return mode == 2 ? nullptr : h_text_set;
    case F_TEXT_G:
      return mode == 2 ? h_text_get : nullptr;
    case F_DATA:
      return mode == 2 ? h_data_get : h_data_set;
    case F_DATA_CS:
      return mode == 2 ? nullptr : h_data_set;
    case F_DATA_SG:
      return mode == 0 ? nullptr : mode == 2 ? h_data_get : h_data_set;
    case F_DATA_CG:
      return mode == 1 ? nullptr : mode == 2 ? h_data_get : h_data_set;
    default:
      return nullptr;
  }
}

bool g_filled = false;

void fill_table() {
  if (g_filled) return;
  g_filled = true;
  for (int i = 0; i < DM_RESOURCE_ROWS; ++i) {
    DmResourceRow& r = DmObjectResourceTable[i];
    r.id = i;
    if (i == 0) continue;  // no attribute
    const char* name = DsAttributeName(i);
    r.resource = name && std::strncmp(name, "DsN", 3) == 0 ? name + 3 : name;
  }
  for (const Spec& s : kSpecs) {
    DmResourceRow& r = DmObjectResourceTable[s.id];
    if (s.resource) r.resource = s.resource;
    if (s.family == F_SPECIAL) {
      r.create = s.create;
      r.change = s.change;
      r.get = s.get;
      r.query = s.query;
      r.defaults = s.defaults;
    } else {
      r.create = pick(s.family, 0);
      r.change = pick(s.family, 1);
      r.get = pick(s.family, 2);
    }
  }
}

}  // namespace

DmResourceRow DmObjectResourceTable[DM_RESOURCE_ROWS];

namespace {
void report_row_error(int line, int row) {
  const char* text = DsFormatMessage("error in resource %d\n", row);
  DsReportError(kSource, line, "DmCheckObjectResourceTable", 3, "DS_NOKEYWORD", text);
  DsTrace("%s: %s", "DmCheckObjectResourceTable", text);
}
}  // namespace

int DmCheckResourceRows(DmResourceRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].id != i) {
      report_row_error(__LINE__, i);
      return 0;
    }
  }
  return 1;
}

int DmCheckObjectResourceTable() {
  fill_table();
  dm_object_resource_count = DM_RESOURCE_ROWS;
  return DmCheckResourceRows(DmObjectResourceTable, DM_RESOURCE_ROWS);
}

std::uint32_t DmMWinFlags(DmObjectEntry* e) {
  return static_cast<std::uint32_t>(recall(e, DsNflags, kMainWindowFlags));
}
