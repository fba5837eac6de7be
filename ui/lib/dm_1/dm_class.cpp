// The start-up checks of the object class table and the per-class
// attribute bitmaps.
#include "dm_class.h"

#include "al_alloc.h"
#include "dm_messages.h"

// Makes the object class table ready for use: it checks that every row stands at its own type
// number, gives internal widgets their argument arrays, and turns the access lists into bitmaps
// with one bit per attribute. The results are stored in the table's own rows and kept for the
// program. Until DmInitObjectClassAttributes has finished, the shared bitmap length is 0 and
// DmBitmapHas answers false for every attribute. The class count is likewise 0 until the table
// check starts.
int dm_class_count = 0;
// Read when the bitmaps are built; raising it later does not enlarge them.
int dm_object_resource_count = 368;

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_class";
constexpr const char* kTag = "ui/lib/dm_1/dm_class@bitmaps";

// Doubles as the flag that tells a repeated build to return at once.
int g_bitmap_length = 0;  // set once the bitmaps are built

// LENGTH zero bytes that live for the program.
unsigned char* new_bitmap(int length) {
  return static_cast<unsigned char*>(
      mal_malloc(length, kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
}

bool new_bitmaps(unsigned char** create, unsigned char** change, unsigned char** get, int length) {
  *create = new_bitmap(length);
  *change = new_bitmap(length);
  *get = new_bitmap(length);
  return *create && *change && *get;
}

// A class with internal widgets gets the union of their lists and its own resource list is not
// read; other classes use their own list. A row without attributes still gets bitmaps, all zero.
bool build_row(DmObjectClassRec* row, int length) {
  if (!new_bitmaps(&row->create_bitmap, &row->change_bitmap, &row->get_bitmap, length))
    return false;
  DmExtensionRec* x = row->extension;
  if (x && x->widgets) {
    for (int k = 0; k < x->widget_count; ++k) {
      DmInternWidget& w = x->widgets[k];
      if (!w.resources || w.resource_count <= 0) continue;
      if (!new_bitmaps(&w.create_bitmap, &w.change_bitmap, &w.get_bitmap, length)) return false;
      DmSetResourceMask(w.resources, w.resource_count, w.create_bitmap, w.change_bitmap,
                        w.get_bitmap, length);
      // Several internal widgets may take the same attribute on create and change, so these merges
      // are forced. A get needs a single source, so an overlap there is reported.
      DmCombineAttrsFlags(w.create_bitmap, row->create_bitmap, length, 1);
      DmCombineAttrsFlags(w.change_bitmap, row->change_bitmap, length, 1);
      DmCombineAttrsFlags(w.get_bitmap, row->get_bitmap, length, 0);
    }
  } else if (row->resources && row->resource_count > 0) {
    DmSetResourceMask(row->resources, row->resource_count, row->create_bitmap, row->change_bitmap,
                      row->get_bitmap, length);
  }
  return true;
}

}  // namespace

const DmObjectClassRec* DmClassOf(std::int32_t type) {
  return type >= 0 && type < DM_CLASS_ROWS ? &DmObjectClassTable[type] : nullptr;
}

int DmCheckObjectClassRows(DmObjectClassRec* rows, int count) {
  for (int i = 0; i < count; ++i) {
    // Rows are found by using the type as index, so a misplaced row would hand out another class's
    // procedures.
    if (rows[i].type != i) {
      DmReportMessage(kSource, __LINE__, "DmInitAndCheckObjectClassTable", 3, DM_INTERR);
      return 0;
    }
    if (rows[i].extension && !DmInitAndCheckExtensionRec(&rows[i])) return 0;
  }
  return 1;
}

int DmInitAndCheckObjectClassTable() {
  dm_class_count = DM_CLASS_ROWS;
  return DmCheckObjectClassRows(DmObjectClassTable, DM_CLASS_ROWS);
}

int DmInitAndCheckExtensionRec(DmObjectClassRec* row) {
  DmExtensionRec* x = row ? row->extension : nullptr;
  if (!x || !x->widgets) return 1;
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    if (w.index != k || w.max_args < w.resource_count) {
      DmReportMessage(kSource, __LINE__, "DmInitAndCheckExtensionRec", 3, DM_INTERR);
      return 0;
    }
  }
  // Allocation waits until all widgets of the row have passed the check. A repeated call keeps the
  // existing arrays and only resets the argument counts.
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    w.arg_count = 0;
    if (w.max_args <= 0 || w.args) continue;  // made once, for the program
    w.args = static_cast<TsArg*>(mal_malloc(static_cast<long>(sizeof(TsArg)) * w.max_args, kTag,
                                            MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    w.release_slots = static_cast<DmReleaseSlot*>(
        mal_malloc(static_cast<long>(sizeof(DmReleaseSlot)) * w.max_args, kTag,
                   MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    if (!w.args || !w.release_slots) return 0;
  }
  return 1;
}

int DmInitObjectClassAttributes() {
  // Rounds up to whole bytes: 368 attributes need 46 bytes, 369 would need 47.
  const int length = (dm_object_resource_count + 7) / 8;
  if (length <= 0) {
    DmReportMessage(kSource, __LINE__, "DmInitObjectClassAttributes", 3, DM_INTERR);
    return 0;
  }
  if (g_bitmap_length) return 1;  // built once, for the program
  for (DmObjectClassRec& row : DmObjectClassTable)
    if (!build_row(&row, length)) return 0;
  // Set last, so that no lookup succeeds while some rows are still unbuilt.
  g_bitmap_length = length;
  return 1;
}

int DmClassBitmapLength() { return g_bitmap_length; }

void DmSetResourceMask(const std::uint32_t* entries, int count, unsigned char* create,
                       unsigned char* change, unsigned char* get, int length) {
  // The order matches the access bits: map m takes bit 1 << m, that is DM_ACC_C, DM_ACC_S,
  // DM_ACC_G. DM_ACC_D has no map. Attribute 19 with DM_ACC_CG sets bit 3 of byte 2 in the create
  // and get maps.
  unsigned char* maps[3] = {create, change, get};
  for (int i = 0; i < count; ++i) {
    const int id = dm_access_attribute(entries[i]);
    const std::uint32_t bits = dm_access_bits(entries[i]);
    if (id / 8 >= length) {
      DmReportMessage(kSource, __LINE__, "DmSetResourceMask", 4, DM_INTERR);
      continue;
    }
    const auto bit = static_cast<unsigned char>(1u << (id % 8));
    for (int m = 0; m < 3; ++m) {
      if (!(bits & (1u << m)) || !maps[m]) continue;
      if (maps[m][id / 8] & bit)
        DmReportMessage(kSource, __LINE__, "DmSetResourceMask", 3, DM_INTERR);
      else
        maps[m][id / 8] |= bit;
    }
  }
}

void DmCombineAttrsFlags(const unsigned char* source, unsigned char* destination, int length,
                         int force) {
  bool reported = false;
  for (int i = 0; i < length; ++i) {
    // The test works on whole bytes: source 0x06 against destination 0x02 leaves the destination
    // at 0x02, so 0x04 is not added either.
    if (!force && (source[i] & destination[i])) {
      if (!reported) DmReportMessage(kSource, __LINE__, "DmCombineAttrsFlags", 3, DM_INTERR);
      reported = true;
      continue;
    }
    destination[i] |= source[i];
  }
}

bool DmBitmapHas(const unsigned char* bitmap, int id) {
  return bitmap && id >= 0 && id / 8 < g_bitmap_length && (bitmap[id / 8] >> (id % 8)) & 1;
}
