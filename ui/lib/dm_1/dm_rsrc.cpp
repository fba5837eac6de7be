// The attribute resource handlers and the argument-list builder. Each
// handler reads its attribute out of the current request, converts it and
// appends toolkit arguments, or on get collects a value slot and answers
// it into the pending reply.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"
#include "qv_attributes.h"
#include "ts_binding.h"

namespace dm_rsrc {

// ---- Small helpers ----

std::intptr_t request_value(int index) {
  // An index of -1 means the attribute is not in the request, as when DmProcessArgList runs a
  // default handler; the value is then 0.
  std::intptr_t v = 0;
  if (index >= 0) DsRequestAttributeValue(index, &v);
  return v;
}

// Makes no bounds check of its own: DmProcessArgList reserves room before it calls a handler, so a
// handler must not append more than its reserved share (DM_HANDLER_ARGS when setting, one argument
// on get).
void append(TsArg* args, int* count, const char* name, std::intptr_t value) {
  args[*count].name = name;
  args[*count].value = value;
  ++*count;
}

// The widget that takes the object's own resources; null when the entry has no window part or no
// widget yet, so callers test the result.
TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

// The outermost widget of the object. Mapping, stacking, sensitivity and a main window's title go
// to this one rather than to widget_of.
TsObjectRec* root_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->root_widget.get() : nullptr;
}

// The block is zeroed, and the code below relies on it: an untouched text buffer reads as an empty
// string and an unfilled record as count 0 with a null pointer. Blocks are released with mal_free
// under the same tag.
void* new_block(long size) {
  return mal_malloc(size, kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr);
}

// A terminated copy of at most DM_TEXT_BUFFER - 1 bytes of TEXT (null
// reads as empty) in a fresh buffer, or null when memory is short.
char* text_copy(const char* text) {
  // The buffer has the full DM_TEXT_BUFFER size whatever the text's length; longer text is cut.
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
  // A missing row does not fail: the result is then an empty string, and null is returned only
  // when memory is short.
  const DsAttributeEntry* r = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  char* b = static_cast<char*>(new_block(DM_TEXT_BUFFER));
  if (!b) return nullptr;
  // Only a string attribute's value is an address of characters. Any other type yields empty text
  // instead of having its value followed as a pointer.
  if (r && r->value && DsDataTypeOfAttribute(r->id) == DS_STRING) {
    const char* t = reinterpret_cast<const char*>(r->value);
    std::size_t n = 0;
    // A zero or negative length gives a limit of 0, so nothing is read. With a length of 3,
    // "abcdef" is copied as "abc", even though no terminator was met.
    const std::size_t limit = r->length > 0 ? static_cast<std::size_t>(r->length) : 0;
    while (n < DM_TEXT_BUFFER - 1 && n < limit && t[n]) ++n;
    std::memcpy(b, t, n);
    b[n] = 0;
  }
  return b;
}

// ---- Object kinds ----

const DmObjectClassRec* class_of(const DmObjectEntry* e) {
  return e ? DmClassOf(e->type) : nullptr;
}

// A linear search, meant for the short type lists written out at the call sites.
bool is_one_of(std::int32_t type, std::initializer_list<std::int32_t> types) {
  for (std::int32_t t : types)
    if (t == type) return true;
  return false;
}

// The resource a text attribute sets on ENTRY in MODE.
const char* text_resource(const DmResourceRow* row, const DmObjectEntry* e, int mode) {
  // The object type is looked at before the table row, because one text attribute goes to
  // differently named resources: "label" on buttons, "text" on entry fields. The row's own
  // resource is the fallback.
  const std::int32_t t = e->type;
  if (is_one_of(t, {DsCcascadeButton, DsCpushButton, DsCmenuButton, DsClabel, DsCframe,
                    DsCspeedBarButton, DsCcheckBox, DsCradioButton, DsCdDListBox, DsCmenuCheckBox}))
    return "label";
  if (is_one_of(t, {DsCfield, DsCcomBox, DsCdDComBox, DsCpasswordField, DsCtext})) return "text";
  // A header bar takes its text through "text" when it is set, but both get passes fall through to
  // the row's resource. Collecting and answering must agree on this, so the two modes are tested
  // together.
  if (t == DsCheaderBar && mode != DM_MODE_COLLECT && mode != DM_MODE_ANSWER) return "text";
  // The OLE server object has no "label": its DsNname is its user type
  // name, the resource "name" (through "label" the server could never
  // name the object, and its native format would never exist).
  if (t == DsColeServer && row->id == DsNname) return "name";
  return row->resource;
}

// ---- Generic families ----

void h_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index, TsArg* args,
           int* count, DmReleaseSlot*) {
  // The value is passed on without conversion, so this suits only rows whose request value already
  // has the form the toolkit expects.
  append(args, count, row->resource, request_value(index));
}

// DsNrange: the toolkit copies four 32-bit values from the array it is
// given, so a shorter array is refused rather than read past its end.
void h_range(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index, TsArg* args,
             int* count, DmReleaseSlot*) {
  // The length counts values, not bytes: an array of 3 is reported and no argument is appended. An
  // accepted array is passed by its address in the request, not copied here, so the request must
  // outlive the use of the arguments.
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  constexpr long kValues = static_cast<long>(sizeof(TsRange) / sizeof(std::uint32_t));
  if (!a || !a->value || a->length < kValues) {
    DmReportMessage(kSource, __LINE__, "DmSetRange", 4, DM_BADVALUE, "DsNrange",
                    static_cast<long>(a ? a->length : 0), kValues, kValues);
    return;
  }
  append(args, count, row->resource, a->value);
}

// Gives the toolkit the address of the slot's value to write to. The slot must therefore stay
// where it is, and keep its contents, until the answering pass has read it.
void collect(const char* resource, TsArg* args, int* count, DmReleaseSlot* slot) {
  append(args, count, resource, reinterpret_cast<std::intptr_t>(&slot->value));
}

// The pattern of the get handlers: the collecting pass appends an address, the caller then queries
// the widget with the list, and the answering pass, called with the same slot, puts the value
// found there into the reply.
void h_get32(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int32_t>(slot->value));
}

// As h_get32 for a 16-bit resource. Only the low two bytes count and they are sign-extended:
// 0xFFFE is answered as -2.
void h_get16(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, static_cast<std::int16_t>(slot->value & 0xFFFF));
}

// As h_get32 for an 8-bit resource; the low byte is sign-extended, so 0xFF is answered as -1.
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
  // When memory is short the attribute is dropped without a report and the widget keeps its
  // present text.
  if (!copy) return;
  // The copy is handed over to keep_text together with the slot, so it is not freed here although
  // the argument still points to it.
  keep_text(e, resource, copy, slot);
  append(args, count, resource, reinterpret_cast<std::intptr_t>(copy));
}

// After the collecting pass the slot holds the toolkit's own string pointer. It is replaced by a
// copy before DM_RELEASE_FREE is set; with the flag on the original pointer, DmFreeReleaseSlots
// would free memory the slot does not own.
void answer_text(int id, DmReleaseSlot* slot) {
  char* copy = text_copy(reinterpret_cast<const char*>(slot->value));
  slot->value = reinterpret_cast<std::intptr_t>(copy);
  slot->flags = copy ? DM_RELEASE_FREE : 0;
  // The reply is given the address of the copy, which lives until the slots are freed; they must
  // not be freed while the reply still needs it.
  if (copy) DsSetAttribute(id, reinterpret_cast<std::intptr_t>(copy));
}

void h_text_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT)
    collect(text_resource(row, e, mode), args, count, slot);
  else
    answer_text(row->id, slot);
}

// A counted record (length, pointer) owned by the slot; the pointer
// refers to a copy of the request's value that ENTRY owns.
void set_record(const DmResourceRow* row, int index, DmObjectEntry* entry, TsArg* args, int* count,
                DmReleaseSlot* slot) {
  // Two lifetimes meet here: the small record goes with the slot, while the data it points to is
  // kept with the entry under the resource name and outlasts the request.
  auto* r = static_cast<TsCountedData*>(new_block(sizeof(TsCountedData)));
  if (!r) return;
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  const DsDataType type = DsDataTypeOfAttribute(row->id);
  // An int or long attribute carries the number itself in its value, not an address, so those
  // types must not reach keep_data. Strings are left to the text handlers.
  if (a && a->value && type != DS_INT && type != DS_LONG && type != DS_STRING) {
    const std::uint32_t n = static_cast<std::uint32_t>(a->length > 0 ? a->length : 0);
    if (void* copy = keep_data(entry, row->resource, a, n)) {
      r->count = n;
      r->data = copy;
    }
  }
  // The record is appended even when no data was copied. The toolkit then sees count 0 and a null
  // pointer, which is how an empty value is passed on.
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
  // Unlike the plain get handlers, this one gives the toolkit a whole record to fill. The slot
  // owns the record but not the data its pointer ends up at, so only the record is freed with the
  // slot.
  if (mode == DM_MODE_COLLECT) {
    auto* r = static_cast<TsCountedData*>(new_block(sizeof(TsCountedData)));
    if (!r) return;
    slot->flags = DM_RELEASE_FREE;
    slot->value = reinterpret_cast<std::intptr_t>(r);
    append(args, count, row->resource, reinterpret_cast<std::intptr_t>(r));
    return;
  }
  // The slot is still 0 when the record could not be allocated in the collecting pass; the
  // attribute is then left out of the reply.
  const auto* r = reinterpret_cast<const TsCountedData*>(slot->value);
  if (r && r->data)
    DsSetAttribute(row->id, reinterpret_cast<std::intptr_t>(r->data),
                   static_cast<std::int32_t>(r->count));
}

// The toolkit value of DsNfixedDimension and DsNorientation is inverted.
void h_invert_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*) {
  // Any nonzero request value becomes 0 and 0 becomes 1, so a request value of 5 reads back as 1.
  append(args, count, row->resource, request_value(index) == 0 ? 1 : 0);
}
void h_invert_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  // The answer looks at the low byte only: a toolkit value of 1 is answered as 0, anything else as
  // 1.
  if (mode == DM_MODE_COLLECT)
    collect(row->resource, args, count, slot);
  else
    DsSetAttribute(row->id, (slot->value & 0xFF) == 1 ? 0 : 1);
}

// ---- Geometry ----

std::int32_t max_coordinate() {
  // The display values are filled in on first use, so this can be called before any widget exists.
  // Without a positive limit from the display, 32767 is used, the largest signed 16-bit value.
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  const std::int32_t m = d.values().maxGeometry;
  return m > 0 ? m : 32767;
}

// The cell size of a character window that owns ENTRY (false: not inside
// one).
bool cell_size(DmObjectEntry* e, std::int32_t* fw, std::int32_t* fh) {
  // The results are written only when true is returned, so callers preset both to 1. Only the
  // direct owner is looked at, and it must be a character window that already has a widget.
  DmWindowEntry* w = DmWindow(e);
  DmObjectEntry* owner = w ? w->owner : nullptr;
  TsObjectRec* ow = owner && owner->type == DsCcwindow ? widget_of(owner) : nullptr;
  if (!ow) return false;
  std::intptr_t width = 1, height = 1;
  // The font sizes are read from the parent of the owner's widget, not from the widget itself.
  // Without a parent the cell counts as 1 by 1, and the function still returns true.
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
  // The limit is 1048576 cells. The value is cut to 32 bits first, so that a negative number keeps
  // its sign whatever the upper half of the request word holds.
  constexpr std::int64_t kLimit = 1 << 20;
  const auto x = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
  return x < -kLimit ? -kLimit : x > kLimit ? kLimit : x;
}

void h_geometry_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                    TsArg* args, int* count, DmReleaseSlot*) {
  // Taken as a signed 32-bit number but held in 64 bits, so the cell arithmetic below has
  // headroom.
  std::int64_t v = static_cast<std::int32_t>(request_value(index));
  // A popup menu gets no toolkit argument for its geometry at all; a width, height or border width
  // given for it is ignored here.
  if (e->type == DsCpopupMenu) {
    // A popup menu keeps its position for the next time it pops up.
    DmPopupPosition& pos = popup_positions()[e];
    if (row->id == DsNx) pos.x = static_cast<std::int32_t>(v);
    if (row->id == DsNy) pos.y = static_cast<std::int32_t>(v);
    return;
  }
  std::int32_t fw = 1, fh = 1;
  // Inside a character window, positions and sizes count cells and are turned into pixels here.
  // The border width is exempt and stays in pixels.
  if (row->id != DsNborderWidth && cell_size(e, &fw, &fh)) {
    std::intptr_t border = 0;
    // The border stays 0 when the request's attributes do not supply one.
    DsGetAttribute(DsNborderWidth, &border);
    const std::int64_t b = clamp_cells(border);
    const std::int64_t c = clamp_cells(v);
    switch (row->id) {
      case DsNx:
        // Cells are numbered from 1: with a font 8 pixels wide, column 5 starts at pixel (5 - 1) *
        // 8 = 32.
        v = (c - 1) * fw;
        break;
      case DsNy:
        v = (c - 1) * fh;
        break;
      case DsNwidth:
        // The requested width includes both borders, while the toolkit's does not: 80 cells of 8
        // pixels with a border of 1 give 640 - 2 = 638.
        v = c * fw - 2 * b;
        break;
      default:
        v = c * fh - 2 * b;
        break;
    }
  }
  // Only sizes are bounded; positions may be negative or lie beyond the maximum. The check follows
  // the conversion, so it sees pixels: 0 cells with a border of 1 come out as -2 and are reported.
  if (row->id == DsNwidth || row->id == DsNheight) {
    const std::int32_t max = max_coordinate();
    if (v < 0 || v > max) {
      DmReportMessage(kSource, __LINE__, "DmSetGeometry", 4, DM_BADVALUE, DsAttributeName(row->id),
                      static_cast<long>(v), 0L, static_cast<long>(max));
      // The attribute is still applied after the report, with 1 for a negative size and the
      // maximum for one too large. A size of exactly 0 passes unchanged.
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
  // From here on the steps undo h_geometry_set; a change to one formula needs the matching change
  // in the other.
  auto v = static_cast<std::int64_t>(static_cast<std::int32_t>(slot->value));
  std::int32_t fw = 1, fh = 1;
  if (row->id != DsNborderWidth && cell_size(e, &fw, &fh)) {
    // The font sizes come from the toolkit and are divisors below, so 0 or a negative number is
    // raised to 1.
    if (fw <= 1) fw = 1;
    if (fh <= 1) fh = 1;
    // Here the border comes from the widget itself, because the size to be converted is the one
    // the widget has now.
    std::intptr_t border = 0;
    if (TsObjectRec* w = widget_of(e)) {
      TsArg a{"borderWidth", reinterpret_cast<std::intptr_t>(&border)};
      w->getValues(&a, 1);
    }
    const std::int64_t b = static_cast<std::int32_t>(border);
    switch (row->id) {
      case DsNx:
        v = v / fw + 1;
        // The inverse of the set formula: with cells 8 wide, pixels 32 to 39 all give column 5.
        break;
      case DsNy:
        v = v / fh + 1;
        break;
      case DsNwidth:
        // The borders are added back before dividing: a width of 638 with a border of 1 gives 640
        // / 8 = 80 cells. A partly covered cell is not counted.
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
  // There is no toolkit resource behind this attribute, so the collecting pass adds nothing and
  // the position is worked out when answering. An object without a widget is answered with 0.
  if (mode != DM_MODE_ANSWER) return;
  int x = 0, y = 0;
  if (TsObjectRec* w = widget_of(e)) w->translateToShell(0, 0, &x, &y);
  DsSetAttribute(row->id, row->id == DsNrootX ? x : y);
}

// ---- Colours ----

bool monochrome() {
  // Initialises the display on first use, so the colour handlers can ask before anything was
  // created.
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
  // On a monochrome display every background is white, whatever colour was asked for; this test
  // comes before the colour cell case, so it holds for cells as well.
  if (row->id == DsNbackground && monochrome()) {
    pixel = display().whitePixel;
  } else if (e->type == DsCcolorCell) {
    // A colour cell keeps its colour; a cell of the colour table is
    // re-coloured in place.
    DmWindowEntry* w = DmWindow(e);
    // For a colour cell a nonzero process_word marks one that has its place in the colour table,
    // and class_word then holds the pixel number itself, stored in a pointer field and never
    // followed as an address.
    if (w && w->process_word) {
      std::int32_t c = color;
      QvResolveSysColor(&c);
      pixel = static_cast<TsPixel>(reinterpret_cast<std::uintptr_t>(w->class_word));
      // Only the low 24 bits are stored. The pixel keeps its number and just its colour changes,
      // so the background value alone would look the same to the widget; "paletteChanged" goes
      // along with it.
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

// FOUND tells a real background from no owner widget at all; the returned pixel cannot, because 0
// may be a valid pixel.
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
  // The foreground is the default for each colour attribute other than the background and the
  // border colour, which are chosen below.
  TsPixel pixel = d.foreground;
  bool found = false;
  if (row->id == DsNbackground) {
    // A main window starts with the display's background. Other objects take over their owner's,
    // so that they blend in, and fall back to white when the owner has no widget.
    if (e->type == DsCmwindow) {
      pixel = d.background;
    } else {
      pixel = owner_background(e, &found);
      if (!found) pixel = d.whitePixel;
    }
  } else if (row->id == DsNborderColor) {
    std::intptr_t bg = 0;
    // A background given in the request also becomes the border colour, which makes the border
    // blend in. On a monochrome display the border is black instead, since the background was
    // forced to white and would hide it.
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
  // A character window reports its "curBg" value just as the toolkit returns it, without the pixel
  // lookup. Both passes must take the same branch, or a value of one kind would be converted as
  // the other.
  const bool cwin = e->type == DsCcwindow;
  if (mode == DM_MODE_COLLECT) {
    collect(cwin ? "curBg" : row->resource, args, count, slot);
    return;
  }
  if (cwin) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(slot->value));
    return;
  }
  // Other objects hold a pixel, which the colour table turns back into a colour before red and
  // blue are exchanged for the reply.
  const std::uint32_t c =
      TsColorTable::instance().getColor(static_cast<TsPixel>(slot->value));  // 0x00BBGGRR
  DsSetAttribute(row->id, static_cast<std::int32_t>(tsSwapRedBlue(c)));
}

void h_frame_color_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                       TsArg*, int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER) return;
  const TsDisplayValues& d = display();
  // These colours belong to the display, not to the object, so nothing is collected and each
  // object gets the same answer.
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
  // The code is the index into the table: code 4 selects shape 19. A code outside 0 to 13 is
  // ignored without a report, and the widget keeps its cursor.
  if (code >= 0 && code < 14) append(args, count, row->resource, kCursorShapes[code]);
}

void h_cursor_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  if (mode == DM_MODE_COLLECT) {
    collect(row->resource, args, count, slot);
    return;
  }
  // Searches the table backwards: shape 19 is answered as code 4. A shape that is not in the
  // table, like shape 0, is answered as 0. The shapes are all different, so the direction of the
  // loop does not matter.
  int code = 0;
  for (int i = 1; i < 14; ++i)
    if (kCursorShapes[i] == static_cast<std::int32_t>(slot->value)) code = i;
  DsSetAttribute(row->id, code);
}

void h_event_mask(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                  TsArg*, int*, DmReleaseSlot*) {
  // The mask lives in the entry and not in the widget, so setting takes effect at once, without a
  // toolkit argument.
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(e->event_mask));
  } else if (mode != DM_MODE_COLLECT) {
    const DmObjectClassRec* c = class_of(e);
    // Bits the class does not permit are dropped without a report: asking for 0x0F where 0x05 is
    // permitted stores 0x05. An entry without a class gets an empty mask.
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
  // Only objects with a window part have an owner to name; others are reported and the attribute
  // is left out of the reply. An owner that is not itself a window object is answered as 0.
  DmWindowEntry* w = DmWindow(e);
  if (!w) {
    DmReportMessage(kSource, __LINE__, "DmGetParentId", 4, DM_NOPARENT, e->id,
                    p ? static_cast<int>(p->links.key) : 0);
    return;
  }
  DsSetAttribute(row->id, DmIsWindowObject(w->owner) ? w->owner->id : 0);
}

// For attributes that can be asked for but have no stored value; the reply still carries them, as
// 0.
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
  // Leaving on the collecting pass keeps a wrong object type from being reported twice in one get
  // request.
  if (mode == DM_MODE_COLLECT) return;
  DmWindowEntry* w = DmWindow(e);
  const bool get = mode == DM_MODE_ANSWER;
  // The type check also protects the field: colour cells and OLE objects use the same process_word
  // for other things, and a return value written there would destroy them. A browse button is
  // accepted when setting but not on get.
  if (!w || !keeps_return_value(e->type, !get)) {
    DmReportMessage(kSource, __LINE__, get ? "DmGetReturnValue" : "DmSetReturnValue", 3,
                    DM_WRONGOBJTYPE, e->id, DsObjectTypeName(e->type));
    // A refused get is still answered, with 0, so the reply holds the attribute that was asked
    // for.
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
    // On change the two texts are set on the shell straight away instead of being added to the
    // argument list. Without a shell the text is kept and nothing is shown.
    if (mode == DM_MODE_CHANGE) {
      if (TsObjectRec* shell = root_of(e)) {
        TsArg a[2] = {{"iconName", reinterpret_cast<std::intptr_t>(copy)},
                      {"title", reinterpret_cast<std::intptr_t>(copy)}};
        shell->setValues(a, 2);
      }
      return;
    }
    // Both arguments point to the same copy, which keep_text has already taken over.
    append(args, count, "iconName", reinterpret_cast<std::intptr_t>(copy));
    append(args, count, "title", reinterpret_cast<std::intptr_t>(copy));
    return;
  }
  keep_text(e, row->resource, copy, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(copy));
}

void h_mnemonic(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot) {
  // Types without a mnemonic are passed over silently. The test stands before the allocation, so
  // there is nothing to free on this way out.
  if (!is_one_of(e->type, {DsCcascadeButton, DsCpushButton, DsCmenuButton, DsCspeedBarButton,
                           DsCmenuCheckBox}))
    return;
  char* copy = request_text_copy(index);
  if (!copy) return;
  if (static_cast<unsigned char>(copy[0]) == 0x9B) {  // a four-byte character
    // The copy has not been handed to keep_text yet, so it must be freed here.
    mal_free(copy, kTag);
    return;
  }
  // Only the first character is kept: "Save" becomes "S". An empty string stays empty.
  if (copy[0]) copy[1] = 0;
  keep_text(e, row->resource, copy, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(copy));
}

// On create this appends five arguments, four margins of 4 and the value itself, and
// DM_HANDLER_ARGS must cover them. A later change leaves the margins as they are.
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
  // On entry fields the value 2 also takes away the shadow's thickness. Another value does not
  // bring the thickness back.
  if (v == 2 && is_one_of(e->type, {DsCfield, DsCpasswordField, DsCtext}))
    append(args, count, "shadowThickness", 0);
}

void h_space_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const std::intptr_t v = request_value(index);
  // These types have no single spacing resource in use here, so the one value is spread over the
  // margins. For check boxes and radio buttons the left margin is left alone.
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
  // One margin can stand for the others because h_space_set gives them the same value.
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
  // Accepts null, so callers can pass the result of root_of or base_of untested. The cast below is
  // valid only after isWidget has confirmed the kind.
  if (!w || !w->isWidget()) return;
  auto* widget = static_cast<TsWidgetRec*>(w);
  if (on)
    TsMapWidget(widget);
  else
    TsUnmapWidget(widget);
}

// FOCUS is what the main window remembers, which need not be E: when focus returns to the main
// window, that window itself is recorded. The record is made even when there is no widget to
// receive the focus.
void focus_to(DmObjectEntry* e, DmObjectEntry* focus, TsObjectRec* widget) {
  DmWindowEntry* w = DmWindow(e);
  if (w && w->main_window && w->main_window->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(w->main_window)->focus_object = focus;
  if (widget) widget->setKeyboardFocus(true);
}

// A main window's character-session base.
TsObjectRec* base_of(DmObjectEntry* e) {
  // The cast to DmMainWindowEntry depends on the type test; for any other object, and for null,
  // the result is null.
  return e && e->type == DsCmwindow ? static_cast<DmMainWindowEntry*>(e)->base_widget.get()
                                    : nullptr;
}

bool realized(TsObjectRec* w) { return w && w->isRealized(); }

// States 3 and 11 to 13: the window W is realized when the object is W or
// one of its direct children, the object itself is brought up to date, and
// W's base is shown for the first time or redrawn.
void show_state(int state, DmObjectEntry* e) {
  // The caller must have checked that E has a window part; it is used below without a test.
  DmWindowEntry* w = DmWindow(e);
  const bool box = e->type == DsCmessageBox;
  // For a main window this is the entry itself, otherwise the main window it belongs to, which can
  // be null; the tests below allow for that.
  DmWindowEntry* main = e->type == DsCmwindow ? w : w->main_window;
  const bool near = main && (e == main || w->owner == main);
  // A message box realizes its own shell, any other object W.
  if (box) {
    if (!realized(root_of(e)) && root_of(e)) root_of(e)->realizeTree();
  } else if (main && main->type == DsCmwindow && near && !realized(root_of(main))) {
    // The main window is realized before the object is drawn, because refreshing and redrawing
    // need windows that exist. A grandchild does not trigger this.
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
    // Bit 0x02 marks an object as shown (state 1 sets it, state 2 clears it), and bit 0x01 one
    // still waiting for its first showing. The first pass maps the window and clears 0x01; later
    // ones only redraw. A hidden graphics window is left alone.
    if (e->flags & 0x01) {
      e->flags &= static_cast<std::uint8_t>(~0x01);
      map_widget(root_of(e), true);
    } else if (TsObjectRec* r = root_of(e)) {
      r->redraw();
    }
  }
  // The order of the tests matters: NEAR is false when there is no main window, so main->type is
  // read only when there is one.
  if ((box && !w->owner) || !near || main->type != DsCmwindow) return;
  DmObjectEntry* bit_owner = box ? e : main;
  TsObjectRec* base = base_of(main);
  if (!(bit_owner->flags & 0x01)) {
    // The base has been shown before, so it is only redrawn. State 13 differs from the others
    // solely by the 1 passed here.
    if (base && tsToolkit) tsToolkit->baseRedraw(base, state == 13 ? 1 : 0);
  } else {
    main->flags &= static_cast<std::uint8_t>(~0x01);
    // The base is mapped only while the main window counts as shown; one hidden by state 2 stays
    // hidden.
    if ((main->flags & 0x02) && base) map_widget(base, true);
  }
}

void h_set_state(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const auto state = static_cast<std::int32_t>(request_value(index));
  if (mode == DM_MODE_CREATE) {
    // At creation there is no widget to act on, so only state 2 has a meaning: the object is
    // created unmapped and its shown bit is cleared. Other states are ignored without a report.
    if (state == 2 && (e->flags & 0x02)) {
      append(args, count, "mappedWhenManaged", 0);
      e->flags &= static_cast<std::uint8_t>(~0x02);
    }
    return;
  }
  DmWindowEntry* w = DmWindow(e);
  TsObjectRec* shell = root_of(e);
  // Every case below relies on both W and the shell being there. An object without them is skipped
  // silently.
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
      // For a popup menu only the flag changes; nothing is mapped. A main window has its base
      // mapped before its shell, so the contents are ready when the shell appears.
      if (!cwin && e->type != DsCpopupMenu) map_widget(shell, true);
      e->flags |= 0x02;
      break;
    case 2:
      if (cwin)
        tsToolkit->cwinUnmap(cwin);
      else if (e->type == DsCmwindow)
        map_widget(base_of(e), false);
      // Mirrors state 1, with the same exceptions for character windows and popup menus.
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
      // State 10 is state 4 with one step before it: a graphics window first loses all its parts
      // and is then raised. For other types it does nothing.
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
      // A slider's focus goes to its own widget, other objects take it at their root. An
      // insensitive target is refused, and the remembered focus object then stays as it was.
      TsObjectRec* target = e->type == DsCslider ? widget_of(e) : shell;
      if (target && target->isSensitive()) focus_to(e, e, target);
      break;
    }
    case 7:
      if (lonely_box) break;
      // Gives the focus back to the main window as a whole, which also replaces the remembered
      // focus object.
      if (w->main_window) focus_to(e, w->main_window, root_of(w->main_window));
      break;
    case 8:
      shell->setSensitive(1);
      break;
    case 9:
      // The focus is moved to the main window before the shell is made insensitive. In the
      // opposite order the disabled part would still hold the keyboard focus.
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
      // Character windows have no topmost setting here: state 15 raises them and 16 lowers them.
      // Other objects are left alone until they are realized.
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

// The process id for reports and drag pairs; 0 stands for no process.
int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// A row with this handler is accepted without effect. With a null handler, DmProcessArgList would
// report the attribute as a wrong resource.
void h_nothing(int, const DmResourceRow*, DmProcessEntry*, DmObjectEntry*, int, TsArg*, int*,
               DmReleaseSlot*) {}

// ---- Object lists and drag names ----

void h_object_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                   TsArg* args, int* count, DmReleaseSlot*) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  // The values are read as 32-bit ids, so another attribute type or an empty array is turned away
  // before the cast.
  if (!a || !a->value || DsDataTypeOfAttribute(row->id) != DS_LONGARRAY || a->length <= 0) return;
  const auto* ids = reinterpret_cast<const std::int32_t*>(a->value);
  const int n = a->length;
  // Both blocks are kept with the entry, since the widget goes on using them after the request.
  // The array has room for all N ids, even if fewer turn out usable.
  auto* widgets = static_cast<void**>(
      keep_block(e, "objectList@pointers", static_cast<long>(sizeof(void*)) * n, nullptr));
  auto* record = static_cast<TsPointerArray*>(
      keep_block(e, "objectList", static_cast<long>(sizeof(TsPointerArray)), nullptr));
  if (!widgets || !record) return;
  std::uint32_t used = 0;
  for (int k = 0; k < n; ++k) {
    // Unknown ids, objects without a window part and those without a widget are left out, and the
    // rest close up: with ids 5, 99 and 7, where 99 is unknown, the count is 2 and there is no
    // gap.
    DmObjectEntry* o = DmFindObject(p, ids[k]);
    if (TsObjectRec* w = DmIsWindowObject(o) ? widget_of(o) : nullptr) widgets[used++] = w;
  }
  // If no id is usable the argument is not appended at all, and the widget keeps its previous
  // list.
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
  // Splits at commas, blanks and tabs and ignores what is not a number: "12, abc 7" gives pairs
  // for 12 and 7. Names beyond DM_DRAG_PAIRS pairs are not read.
  for (const char* at = text; *at && n < DM_DRAG_PAIRS;) {
    while (*at == ',' || *at == ' ' || *at == '\t') ++at;
    if (!*at) break;
    const char* start = at;
    while (*at && *at != ',' && *at != ' ' && *at != '\t') ++at;
    long long v = 0;
    bool number = true;
    for (const char* c = start; c < at; ++c) {
      // The test before the multiplication keeps V small enough for 64 bits however long the digit
      // string is. A last digit can still push it past the 32-bit range, so the range is checked
      // again after the loop.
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
      // The count is in bytes, not pairs: three pairs give three times the size of a DmDragPair.
      record->count =
          static_cast<std::uint32_t>(sizeof(DmDragPair)) * static_cast<std::uint32_t>(n);
      record->data = copy;
      append(args, count, "objectList", reinterpret_cast<std::intptr_t>(record));
    }
  }
  // The text itself is also set, even when it held no usable number, so two arguments can leave
  // this handler.
  keep_text(e, row->resource, text, slot);
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(text));
}

void h_ole_object(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*) {
  const auto id = static_cast<std::int32_t>(request_value(index));
  // The request names the object by id; it is looked up in the requesting process, so an id of
  // another process is not found.
  DmObjectEntry* o = DmFindObject(p, id);
  if (!o) {
    DmReportMessage(kSource, __LINE__, "DmChangeOleClassFactory", 4, DM_NOOBJ, id, pid(p));
    return;
  }
  DmWindowEntry* w = DmWindow(o);
  // The check is on the object named in the request, not on the entry being changed, and it comes
  // before process_word is written because other types use that field differently.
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
  // The value is remembered with the entry and never asked of the toolkit, so there is nothing to
  // collect; leaving here also avoids a second report.
  if (mode == DM_MODE_COLLECT) return;
  if (e->type != DsCdrawnButton) {
    DmReportMessage(kSource, __LINE__, "DmSetToggleBehavior", 3, DM_WRONGOBJTYPE, e->id,
                    DsObjectTypeName(e->type));
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    // An object whose behaviour was never set is answered with 0.
    DsSetAttribute(row->id, static_cast<std::int32_t>(recall(e, DsNtoggleBehavior, 0)));
    return;
  }
  const std::intptr_t v = request_value(index);
  remember(e, DsNtoggleBehavior, v);
  append(args, count, row->resource, v);
}

}  // namespace dm_rsrc

using namespace dm_rsrc;

// ---- Public helpers ----

TsPixel DmColorToPixel(std::int32_t color) {
  // The colour is resolved in place, in this function's own copy, before the upper byte is cut
  // off; a system colour code could not be recognised after the mask.
  QvResolveSysColor(&color);
  return TsColorTable::instance().allocColor(static_cast<std::uint32_t>(color) & 0xFFFFFF);
}

// Unlike h_color_set this passes the resolved colour itself, not a pixel, for resources that
// expect a colour value.
void DmSetColorAttribute(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                         TsArg* args, int* count, DmReleaseSlot*) {
  auto c = static_cast<std::int32_t>(request_value(index));
  QvResolveSysColor(&c);
  append(args, count, row->resource, c);
}

void DmFreeReleaseSlots(DmReleaseSlot* slots, int count) {
  for (int i = 0; i < count; ++i) {
    // A value without the flag belongs to someone else and is only forgotten. Each slot is reset
    // afterwards, so a second call on the same slots frees nothing.
    if ((slots[i].flags & DM_RELEASE_FREE) && slots[i].value)
      mal_free(reinterpret_cast<void*>(slots[i].value), kTag);
    slots[i] = DmReleaseSlot{};
  }
}

// An id outside the table gives null, which DmProcessArgList treats like a row without a handler
// and reports.
const DmResourceRow* DmResourceRowOf(int id) {
  return id >= 0 && id < DM_RESOURCE_ROWS ? &DmObjectResourceTable[id] : nullptr;
}

void DmProcessArgList(int mode, DmProcessEntry* process, DmObjectEntry* entry, TsArg* args,
                      int* count, int capacity, DmReleaseSlot* slots, int slot_count,
                      int* slots_used) {
  const DmObjectClassRec* c = class_of(entry);
  // An entry of unknown type leaves COUNT and SLOTS_USED untouched, so the caller must have set
  // both beforehand.
  if (!c) return;
  // The bitmap says which attributes the class allows for this kind of request; both get passes
  // share one, so they accept the same rows.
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
  // Room is checked for the most a handler may append, before it runs, because append does not
  // look at the capacity. When it is used up the report is made once and the loop ends, leaving
  // the arguments gathered so far usable.
  auto room = [&] {
    if (*count + per_call <= capacity && used < slot_count) return true;
    DmReportMessage(kSource, __LINE__, "DmProcessArgList", 3, DM_INTERR);
    return false;
  };
  const int n = DsNumberOfRequestAttributes();
  for (int i = 0; i < n; ++i) {
    const int id = DsRequestAttributeId(i);
    // These attributes of a create request are passed over here without a report.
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
    // Two separate conditions: the table must have a handler for this kind of request, and the
    // object's class must allow the attribute.
    if (!h || !DmBitmapHas(bitmap, id)) {
      if (mode != DM_MODE_ANSWER)  // reported once, on the first pass
        DmReportMessage(kSource, __LINE__, "DmProcessArgList", 3, DM_WRONGRESOURCE,
                        DsAttributeName(id), static_cast<long>(entry->id),
                        DsObjectTypeName(entry->type), static_cast<long>(process_id));
      continue;
    }
    if (!room()) break;
    // A slot is used up by each accepted row, even if its handler leaves it empty. As both get
    // passes skip the same rows, the answering pass finds each attribute's value in the slot where
    // it was collected.
    DmReleaseSlot* slot = &slots[used++];
    // The answering pass must not clear the slot: it holds the value the toolkit has just written.
    if (mode != DM_MODE_ANSWER) *slot = DmReleaseSlot{};
    h(mode, row, process, entry, i, args, count, slot);
  }
  // Defaults follow the request's own attributes, and only on create. A default handler can thus
  // look into the request, as the border colour does for the background.
  if (mode == DM_MODE_CREATE && c->resources) {
    for (int k = 0; k < c->resource_count; ++k) {
      const std::uint32_t r = c->resources[k];
      const int id = dm_access_attribute(r);
      const std::uint32_t bits = dm_access_bits(r);
      // A default needs both bits, DM_ACC_D and DM_ACC_C, and an attribute present in the request
      // is not defaulted over.
      if (!(bits & DM_ACC_D) || !(bits & DM_ACC_C) || DsFindRequestAttribute(id) >= 0) continue;
      const DmResourceRow* row = DmResourceRowOf(id);
      if (!row || !row->defaults) continue;
      if (!room()) break;
      DmReleaseSlot* slot = &slots[used++];
      *slot = DmReleaseSlot{};
      // The index -1 tells the handler that there is no request row; the request readers then
      // yield 0 or an empty string.
      row->defaults(DM_MODE_DEFAULT, row, process, entry, -1, args, count, slot);
    }
  }
  // Tells the caller how many slots to hand to DmFreeReleaseSlots, including those left empty.
  if (slots_used) *slots_used = used;
}
