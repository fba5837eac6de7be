// What the attribute handlers share between their files: the request
// readers, the copies kept per entry, and the handlers that the resource
// table names. Internal to the display manager; the contract is dm_rsrc.h.
#pragma once
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "al_alloc.h"
#include "dm_accel.h"
#include "dm_gwobj.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_lhash.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_trace.h"
#include "ds_vocab.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_object.h"
#include "ts_toolkit.h"
#include "ts_widget.h"

namespace dm_rsrc {

// One source name and one allocation tag for all the handler files, so
// reports and the allocator's counts read as before.
constexpr const char* kSource = "ui/lib/dm_1/dm_rsrc";
// The allocator's tag for blocks from the handler files. It differs from kSource by the "@values"
// suffix, so the two are not interchangeable.
constexpr const char* kTag = "ui/lib/dm_1/dm_rsrc@values";

// The key of a copy kept for an entry: the entry and the resource name.
struct TextKey {
  // Compared by address, so two entries never share a key, even when their contents are alike.
  DmObjectEntry* entry;
  // Only the pointer is stored. The string has to be non-null and must outlive the map element
  // that uses this key, because strcmp reads it again on later lookups.
  const char* resource;
  // Orders by entry first and by the spelling of the resource second. Keys with the same entry and
  // equal names count as one key even if the strings sit at different addresses. The rows DsNfont
  // and DsNfontSet both name "fontSet", so for one entry they would give the same key.
  bool operator<(const TextKey& o) const {
    // std::less gives a total order over pointers to unrelated objects, which the built-in < does
    // not promise and which std::map needs.
    if (entry != o.entry) return std::less<>()(entry, o.entry);
    return std::strcmp(resource, o.resource) < 0;
  }
};

// Copies of data and array values owned by entries: the request's value
// lives in the reader's pool or table, which the next request reuses, and
// the toolkit keeps the record's pointer. The copy that a change replaces
// is kept one request longer, since the toolkit may still look at it while
// it takes the new one.
struct DataCopies {
  // Null until a first copy is kept, so an element freshly made by the map's operator[] holds no
  // block.
  void* current = nullptr;
  // The struct has no destructor. Erasing a map element frees neither block, so whoever erases it
  // must deal with both pointers first.
  void* previous = nullptr;
};

// A record of a popup menu's item table: the object that carries the menu.
struct PopupItem {
  DsHashLinks links;  // the object id is the key
  // A plain pointer: removing this record leaves the entry itself untouched.
  DmObjectEntry* entry;
};

// dm_rsrc.cpp: request readers, object kinds, the generic families, geometry,
// colours, special rows and states.
std::intptr_t request_value(int index);
// The value travels as an intptr_t so that numbers and pointers fit the same argument slot. The
// function is not told how many records args can hold.
void append(TsArg* args, int* count, const char* name, std::intptr_t value);
TsObjectRec* widget_of(DmObjectEntry* e);
TsObjectRec* root_of(DmObjectEntry* e);
void* new_block(long size);
char* text_copy(const char* text);
char* request_text_copy(int index);
const DmObjectClassRec* class_of(const DmObjectEntry* e);
// A braced list at the call lives until the end of that expression, which is long enough for the
// test but not for keeping a reference to it.
bool is_one_of(std::int32_t type, std::initializer_list<std::int32_t> types);
// Takes the entry and the mode besides the row, so the name used for a text can depend on more
// than row->resource.
const char* text_resource(const DmResourceRow* row, const DmObjectEntry* e, int mode);
// The table uses this one setter for plain values of each width. The width matters in the get
// column: DsNgridX is written here and read by h_get16, DsNeditable is written here and read by
// h_get8.
void h_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index, TsArg* args,
           int* count, DmReleaseSlot*);
void h_range(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index, TsArg* args,
             int* count, DmReleaseSlot*);
void collect(const char* resource, TsArg* args, int* count, DmReleaseSlot* slot);
// Besides the plain 32-bit rows this also answers DsNbackgroundColor and DsNforegroundColor, whose
// values are set by DmSetColorAttribute.
void h_get32(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot);
void h_get16(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
             int* count, DmReleaseSlot* slot);
// Also reads rows that have setters of their own, such as DsNshowAsDefault and DsNshadowType. A
// change here reaches beyond the F_PLAIN8 and F_CREATE8 families.
void h_get8(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg* args,
            int* count, DmReleaseSlot* slot);
void h_text_set(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot);
void answer_text(int id, DmReleaseSlot* slot);
// DsNtitle and DsNtoolTip are read here although h_title sets them, so both setters must leave a
// text that this getter can find.
void h_text_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                TsArg* args, int* count, DmReleaseSlot* slot);
void set_record(const DmResourceRow* row, int index, DmObjectEntry* entry, TsArg* args, int* count,
                DmReleaseSlot* slot);
// Serves byte blocks and long arrays alike. For the arrays the record's length is an element
// count, not a byte count.
void h_data_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot);
void h_data_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                TsArg* args, int* count, DmReleaseSlot* slot);
// Paired with h_invert_get on DsNfixedDimension and DsNorientation. A change to how one maps the
// value needs the matching change in the other, or a value read back differs from the one set.
void h_invert_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*);
void h_invert_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot);
std::int32_t max_coordinate();
// The result goes with the two outputs: test it before using fw and fh.
bool cell_size(DmObjectEntry* e, std::int32_t* fw, std::int32_t* fh);
// The 64-bit result lets a caller multiply by a 32-bit cell size without overflow. For example,
// 300000 cells of 10000 give 3000000000, which is above the 32-bit limit of 2147483647.
std::int64_t clamp_cells(std::intptr_t v);
// One function for DsNx, DsNy, DsNwidth, DsNheight and DsNborderWidth, so it has to tell the
// attributes apart by the row.
void h_geometry_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                    TsArg* args, int* count, DmReleaseSlot*);
void h_geometry_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                    TsArg* args, int* count, DmReleaseSlot* slot);
void h_root_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int, TsArg*,
                int*, DmReleaseSlot*);
bool monochrome();
const TsDisplayValues& display();
void h_color_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*);
// Whether a colour was found is reported through the flag, because a bare pixel value leaves no
// obvious number to mean "none".
TsPixel owner_background(DmObjectEntry* e, bool* found);
// Stands in the defaults column of foreground, background and border colour. DsNfocusColor and
// DsNgridColor share h_color_set but have no default handler.
void h_color_default(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                     TsArg* args, int* count, DmReleaseSlot*);
void h_color_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                 TsArg* args, int* count, DmReleaseSlot* slot);
void h_frame_color_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                       TsArg*, int*, DmReleaseSlot*);
void h_cursor_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*);
void h_cursor_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int,
                  TsArg* args, int* count, DmReleaseSlot* slot);
void h_event_mask(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                  TsArg*, int*, DmReleaseSlot*);
void h_object_type(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                   TsArg*, int*, DmReleaseSlot*);
void h_parent(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int, TsArg*,
              int*, DmReleaseSlot*);
// The one handler in the table's query column, for DsNdisplay, which has no create, change or get.
void h_query_zero(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*, int, TsArg*,
                  int*, DmReleaseSlot*);
bool keeps_return_value(std::int32_t t, bool with_browse);
// Answers for both DsNreturnValue and DsNretValue, in create, change and get.
void h_return_value(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                    TsArg*, int*, DmReleaseSlot*);
void h_title(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot* slot);
void h_mnemonic(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot* slot);
void h_show_as_default(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry*,
                       int index, TsArg* args, int* count, DmReleaseSlot*);
void h_shadow_type(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                   TsArg* args, int* count, DmReleaseSlot*);
void h_space_set(int, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*);
void h_space_get(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int,
                 TsArg* args, int* count, DmReleaseSlot* slot);
void map_widget(TsObjectRec* w, bool on);
void focus_to(DmObjectEntry* e, DmObjectEntry* focus, TsObjectRec* widget);
TsObjectRec* base_of(DmObjectEntry* e);
bool realized(TsObjectRec* w);
void show_state(int state, DmObjectEntry* e);
void h_set_state(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*);
int pid(const DmProcessEntry* p);
// Fills a column that should not be null although there is nothing to do: all three operations of
// DsNsubMenu, and create and change of DsNwindow.
void h_nothing(int, const DmResourceRow*, DmProcessEntry*, DmObjectEntry*, int, TsArg*, int*,
               DmReleaseSlot*);
void h_object_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                   TsArg* args, int* count, DmReleaseSlot*);
void h_drag_names(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                  TsArg* args, int* count, DmReleaseSlot* slot);
void h_ole_object(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                  TsArg* args, int* count, DmReleaseSlot*);
void h_toggle(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
              TsArg* args, int* count, DmReleaseSlot*);

// dm_rsrc_text.cpp: copies and values kept per entry.
std::map<TextKey, char*>& texts();
void keep_text(DmObjectEntry* entry, const char* resource, char* copy, DmReleaseSlot* slot);
// Keyed by resource name and not by attribute id, so attributes that share a name on one entry
// would share one pair of copies.
std::map<TextKey, DataCopies>& data_copies();
void* keep_data(DmObjectEntry* entry, const char* resource, const DsAttributeEntry* a,
                std::uint32_t count);
// Keyed by attribute id, so rows with the same resource name keep separate values. Like the other
// maps here it holds raw entry addresses: an element left behind after its entry is freed would be
// found again by a new entry at the same address.
std::map<std::pair<DmObjectEntry*, int>, std::intptr_t>& remembered();
// The caller supplies the answer for a value that was not remembered, so no number has to be
// reserved for that case.
std::intptr_t recall(DmObjectEntry* e, int id, std::intptr_t otherwise);
void remember(DmObjectEntry* e, int id, std::intptr_t v);
void* keep_block(DmObjectEntry* e, const char* resource, long size, DmReleaseSlot* slot);

// dm_rsrc_mwin.cpp: main windows.
void h_flags(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot* slot);
void h_mode(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
            TsArg* args, int* count, DmReleaseSlot* slot);
// Placed in create, change and defaults but not in get.
void h_iconic(int mode, const DmResourceRow*, DmProcessEntry*, DmObjectEntry* e, int index,
              TsArg* args, int* count, DmReleaseSlot*);
void h_process_group(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg*, int*, DmReleaseSlot*);
void h_window(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int, TsArg*,
              int*, DmReleaseSlot*);
// Returns long long because a product of two ints can pass the int range: 50000 rows of 50000
// columns give 2500000000.
long long dump_bound(int rows, int columns);
void DmGetObjectData(DmProcessEntry* p, DmObjectEntry* e, DmReleaseSlot* slot);
// The get side of DsNdata alone. Its create and change use h_data_set, and the data families read
// through h_data_get.
void h_data_or_cells(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg* args, int* count, DmReleaseSlot* slot);

// dm_rsrc_menu.cpp: menus and popup positions.
DsHashTable* items_of(DmObjectEntry* menu);
// Takes the entry, while the table's key is the object id.
void* item_of(DsHashTable* items, const DmObjectEntry* entry);
void drop_popup(DmWindowEntry* w);
bool carries_popup(const DmObjectEntry* e);
void h_popup_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                  int index, TsArg* args, int* count, DmReleaseSlot*);
// Has the resource name "menu" in common with h_popup_menu, so the name alone does not tell which
// kind of menu a row means.
void h_bar_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*);
void h_in_line_with(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                    TsArg* args, int* count, DmReleaseSlot*);
void h_attribute(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*);
// Positions are kept per menu or object entry address, so an element must go when its entry does.
std::map<DmObjectEntry*, DmPopupPosition>& popup_positions();

// dm_rsrc_image.cpp: font sets and images.
void* font_set_of(DmObjectEntry* e);
void* image_of(DmObjectEntry* e);
// Serves DsNfont and DsNfontSet with the same resource, and is also their defaults handler.
void h_font_set(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*);
// Shared by DsNpixmap, DsNinsensitiveImage and DsNinvertImage, which differ in their row's
// resource name.
void h_image(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot*);
void h_image_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                  TsArg* args, int* count, DmReleaseSlot* slot);

// dm_rsrc_tree.cpp: tree data.
std::uint32_t be32(const unsigned char* at);
void put_handle(unsigned char* at, const void* object);
void add_item(DsHashTable* items, DmObjectEntry* other);
DsHashTable* tree_items(DmObjectEntry* tree);
// Handles create and change. The row has no get, so tree data cannot be read back through the
// table.
void h_tree_data(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot* slot);

}  // namespace dm_rsrc
