// The object class table: per object type the toolkit class that
// implements it, the size of its entry, its flags and event masks, the
// attributes it accepts on create, change and get, the callback that turns
// user actions into events, its class procedures and its extension record
// (internal widgets of compound classes, sub-object procedures). The table
// is constant; the start-up checks build the per-class attribute bitmaps
// and the internal widgets' working storage once.
#pragma once

#include <cstdint>

#include "ts_object.h"

struct DmProcessEntry;
struct DmObjectEntry;
struct DmObjectClassRec;

// Class flags with an effect (0x01, 0x04 and 0x20 are carried and read by
// nothing).
enum : std::uint32_t {
  DM_CLASS_WINDOW = 0x10,      // entries are window objects
  DM_CLASS_SHELL = 0x40,       // created as a shell with "input" = 1
  DM_CLASS_CREATE = 0x100,     // created by create-widget, not as a managed child
  DM_CLASS_SUBITEM = 0x200,    // objects exist only as sub-objects
  DM_CLASS_FONTSET = 0x400,    // holds a font set, released on destroy
  DM_CLASS_SHAREABLE = 0x800,  // entries may be used by other objects
  DM_CLASS_POPUP = 0x1000,     // may carry a popup menu
};

// Access bits of a resource entry: (bits << 16) | attribute id.
enum : std::uint32_t {
  DM_ACC_C = 0x1,  // create
  DM_ACC_S = 0x2,  // change
  DM_ACC_G = 0x4,  // get
  DM_ACC_D = 0x8,  // filled by its default handler on create when absent
  DM_ACC_CS = DM_ACC_C | DM_ACC_S,
  DM_ACC_CG = DM_ACC_C | DM_ACC_G,
  DM_ACC_SG = DM_ACC_S | DM_ACC_G,
  DM_ACC_CSG = DM_ACC_C | DM_ACC_S | DM_ACC_G,
  DM_ACC_CSD = DM_ACC_C | DM_ACC_S | DM_ACC_D,
  DM_ACC_CSGD = DM_ACC_CSG | DM_ACC_D,
};
constexpr std::uint32_t dm_access(int attribute, std::uint32_t bits) {
  return bits << 16 | static_cast<std::uint32_t>(attribute);
}
constexpr int dm_access_attribute(std::uint32_t entry) { return static_cast<int>(entry & 0xFFFF); }
constexpr std::uint32_t dm_access_bits(std::uint32_t entry) { return entry >> 16; }

// One toolkit argument's release slot: bit 0x1 of the flags frees the value
// after the toolkit call.
struct DmReleaseSlot {
  std::int32_t flags;
  std::intptr_t value;
};

// Class procedures.
using DmCreateProc = int (*)(DmProcessEntry* process, std::int32_t object,
                             const DmObjectClassRec* row);
using DmObjectProc = int (*)(DmProcessEntry* process, DmObjectEntry* entry);
using DmLinkProc = int (*)(DmProcessEntry* process, DmObjectEntry* entry, DmProcessEntry* from);
using DmDestroyProc = void (*)(DmObjectEntry* entry);
using DmAddArgsProc = void (*)(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args,
                               int* count, int capacity);
using DmPostCreateProc = void (*)(DmProcessEntry* process, DmObjectEntry* entry,
                                  const DmObjectClassRec* row);
using DmDumpProc = void (*)(DmObjectEntry* entry);
// Sub-object procedures: process, parent entry, sub-object id.
using DmSubObjectProc = int (*)(DmProcessEntry* process, DmObjectEntry* parent,
                                std::int32_t object);
// An internal widget's initialise function: its fixed arguments.
using DmInternInitProc = void (*)(DmProcessEntry* process, DmObjectEntry* entry,
                                  const DmObjectClassRec* row, int* count, TsArg* args);
using DmInternPostCreateProc = void (*)(DmProcessEntry* process, DmObjectEntry* entry,
                                        TsObjectRec* widget);

struct DmSubObjectProcs {
  DmSubObjectProc create{}, change{}, get{}, query{}, destroy{};
};

// Where an internal widget is stored in the entry, and where its parent is
// read: a byte position of a TsObjectRef field, or DM_FIELD_NONE (not
// stored; as the parent: the widget of the object's owner).
constexpr int DM_FIELD_NONE = -1;

// One internal widget of a compound class.
struct DmInternWidget {
  int index{};
  TsObjectClassRec* widget_class{};  // none: the attributes of the object itself
  const std::uint32_t* resources{};
  int resource_count{};
  int max_args{};
  int arg_count{};
  TsArg* args{};                   // max_args pairs, allocated at start
  DmReleaseSlot* release_slots{};  // max_args slots, allocated at start
  int widget_field{};
  int parent_field{};
  DmInternInitProc initialise{};
  DmInternPostCreateProc post_create{};
  std::uint32_t flags{};  // DM_CLASS_SHELL, DM_CLASS_CREATE, or neither: managed child
  const char* callback_name{};
  TsCallbackProc callback{};
  unsigned char* create_bitmap{};  // built at start; null without a resource table
  unsigned char* change_bitmap{};
  unsigned char* get_bitmap{};
};

// One sub-object class of a class's sub-object table: the sub-object type
// and the attributes its objects take, each with its access bits.
struct DmSubObjectClass {
  std::int32_t type;
  const std::uint32_t* resources;
  int resource_count;
};

struct DmExtensionRec {
  DmInternWidget* widgets{};
  int widget_count{};
  int current{};  // the internal widget being processed
  const DmSubObjectProcs* sub_objects{};
  // The sub-object classes, in table order (none: the class has no
  // sub-object table; a table without entries has procedures only).
  const DmSubObjectClass* sub_classes{};
  int sub_class_count{};
};

struct DmObjectClassRec {
  std::int32_t type{};
  TsObjectClassRec* widget_class{};
  std::uint32_t record_size{};  // 0: the client cannot create the type
  std::uint32_t flags{};
  std::uint32_t default_event_mask{};
  std::uint32_t permitted_event_mask{};
  const std::uint32_t* resources{};
  int resource_count{};
  const char* callback_name{};
  TsCallbackProc callback{};
  DmCreateProc create{};
  DmObjectProc change{};
  DmObjectProc get{};
  DmObjectProc query{};
  DmLinkProc link{};
  DmDestroyProc destroy{};
  DmAddArgsProc add_args{};
  DmPostCreateProc post_create{};
  DmDumpProc dump{};
  DmExtensionRec* extension{};
  unsigned char* create_bitmap{};  // built at start
  unsigned char* change_bitmap{};
  unsigned char* get_bitmap{};
};

constexpr int DM_CLASS_ROWS = 66;
extern DmObjectClassRec DmObjectClassTable[DM_CLASS_ROWS];
// The row count, set by the check (0 before).
extern int dm_class_count;
// The attribute rows the bitmaps cover: the resource handlers' row count.
extern int dm_object_resource_count;

// The row of TYPE, or null outside the table.
const DmObjectClassRec* DmClassOf(std::int32_t type);

// Sets the class count; 1 when row i holds type i for every row and every
// extension record checks, else a report and 0.
int DmInitAndCheckObjectClassTable();
int DmCheckObjectClassRows(DmObjectClassRec* rows, int count);
// Checks a row's internal widgets (entry k holds index k, room for its
// resources) and gives each its empty argument arrays. 1 or 0.
int DmInitAndCheckExtensionRec(DmObjectClassRec* row);
// Builds every class's create, change and get bitmaps (once). 1 or 0.
int DmInitObjectClassAttributes();
// The bitmaps' length in bytes (0 before they are built).
int DmClassBitmapLength();
// Sets the bits of COUNT entries in the three bitmaps of LENGTH bytes; an
// attribute twice in one list, or beyond the bitmaps, is reported.
void DmSetResourceMask(const std::uint32_t* entries, int count, unsigned char* create,
                       unsigned char* change, unsigned char* get, int length);
// ORs SOURCE into DESTINATION; unless FORCE, a byte whose bits are already
// set in DESTINATION is left out, and the first such byte is reported.
void DmCombineAttrsFlags(const unsigned char* source, unsigned char* destination, int length,
                         int force);
// Whether attribute ID is set in BITMAP.
bool DmBitmapHas(const unsigned char* bitmap, int id);
