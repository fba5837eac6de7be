// Templates and accelerator tables: the two kinds of non-visual objects
// that serve the other objects of a process. A template stores attributes
// that later CreateObject and ChangeObject requests naming it get when they
// lack them. An accelerator table belongs to one main window and maps key
// codes to the events its key presses send instead (the accelerators are
// its sub-objects). GUI thread only.
#pragma once

#include <cstdint>

#include "dm_class.h"
#include "dm_object.h"
#include "dm_rsrc.h"
#include "ds_lhash.h"
#include "ds_wire.h"

struct DmProcessEntry;
struct DmObjectEntry;

// A template: deep copies of the stored attributes.
struct DmTemplateEntry : DmObjectEntry {
  DsAttributeEntry* attributes;
  int count;
};

// An accelerator table: its accelerators by key code, and the main window
// it belongs to (null once the window is gone).
struct DmAccelTableEntry : DmObjectEntry {
  DsHashTable* accelerators;
  DmObjectEntry* window;
  std::int32_t window_id;  // answered and dumped without reaching into the window
};

// One accelerator: the key code is the table's key.
struct DmAccelerator {
  DsHashLinks links;
  std::int32_t object;        // the object whose event it sends
  std::int32_t return_value;  //
  std::int32_t event_type;    // 17 (button select) for a push button, else 14
};

constexpr int DM_ACCEL_BUCKETS = 11;

// Template class procedures.
int DmCreateTemplateProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangeTemplateProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyTemplateProc(DmObjectEntry* entry);
// Fills the current request from template ID of PROCESS: DsNtemplate goes
// from the request and every stored attribute the request lacks is added.
// An id that names no template is reported and the request stays as it is.
void DmSetTemplate(DmProcessEntry* process, std::int32_t id);

// Accelerator-table class procedures.
int DmCreateAccelTableObjectProc(DmProcessEntry* process, std::int32_t object,
                                 const DmObjectClassRec* row);
int DmGetAccelTableObjectProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyAccelTableObjectProc(DmObjectEntry* entry);
void DmDumpAccelTableObjectProc(DmObjectEntry* entry);
// Accelerator sub-object procedures (process, table, key code).
int DmCreateAccelerator(DmProcessEntry* process, DmObjectEntry* table, std::int32_t key);
int DmChangeAccelerator(DmProcessEntry* process, DmObjectEntry* table, std::int32_t key);
int DmGetAccelerator(DmProcessEntry* process, DmObjectEntry* table, std::int32_t key);
int DmQueryAccelerator(DmProcessEntry* process, DmObjectEntry* table, std::int32_t key);
int DmDestroyAccelerator(DmProcessEntry* process, DmObjectEntry* table, std::int32_t key);

// The attribute handler of DsNacceleratorTable (main windows): makes a
// table of the window its current one; get answers the current table's id.
void DmSetAcceleratorTable(int mode, const DmResourceRow* row, DmProcessEntry* process,
                           DmObjectEntry* entry, int index, TsArg* args, int* count,
                           DmReleaseSlot* slot);

// A main window's accelerator tables, in order (the current one is the one
// made current last). The window's destruction calls the release: each
// table forgets its window.
int DmMWinAccelTableCount(DmObjectEntry* window);
DmObjectEntry* DmMWinCurrentAccelTable(DmObjectEntry* window);
void DmMWinReleaseAccelTables(DmObjectEntry* window);
// The accelerator of KEY in WINDOW's current table, or null: what a key
// press in the window sends instead.
const DmAccelerator* DmFindAccelerator(DmObjectEntry* window, std::int32_t key);

// Puts the procedures into the template and accelerator-table class rows.
void DmInstallTemplateAndAccelProcs();
