// The attribute resource table: one row per attribute id of the protocol,
// naming the toolkit resource that carries the attribute and its handlers
// for create, change, get (collect and answer), query and defaults on
// create. The argument-list builder walks the attributes of the current
// request, checks each against the object class's access bitmap and calls
// the row's handler for the mode; a handler appends toolkit arguments, acts
// on the entry or the widget, or writes the answer into the pending reply.
// GUI thread only.
#pragma once

#include <cstdint>

#include "dm_class.h"
#include "ts_types.h"

struct DmProcessEntry;
struct DmObjectEntry;
struct DmResourceRow;

// Handler modes.
enum : int {
  DM_MODE_CREATE = 0,
  DM_MODE_CHANGE = 1,
  DM_MODE_COLLECT = 2,  // get, first pass: (resource, address of the value slot)
  DM_MODE_ANSWER = 3,   // get, second pass: the slot's value into the reply
  DM_MODE_DEFAULT = 4,  // create, for a default-on-create resource the request lacks
};

// Release-slot flag: the value word is an allocation freed after the
// toolkit call (or after the reply is sent).
constexpr std::int32_t DM_RELEASE_FREE = 0x1;

// A handler: mode, row, process, entry, index of the attribute in the
// current request (-1 in mode 4), the argument array with the count used
// so far (the handler appends at *COUNT and increments it), and the
// attribute's release slot. A handler appends at most DM_HANDLER_ARGS
// arguments.
using DmResourceHandler = void (*)(int mode, const DmResourceRow* row, DmProcessEntry* process,
                                   DmObjectEntry* entry, int index, TsArg* args, int* count,
                                   DmReleaseSlot* slot);
constexpr int DM_HANDLER_ARGS = 6;

struct DmResourceRow {
  std::int32_t id;
  const char* resource;  // null: none
  DmResourceHandler create, change, get, query, defaults;
};

constexpr int DM_RESOURCE_ROWS = 368;
extern DmResourceRow DmObjectResourceTable[DM_RESOURCE_ROWS];

// Sets the row count to 368 and checks that row i holds attribute id i; on
// the first mismatch reports "error in resource %d\n" and answers 0, else
// 1. The rows' resource names are filled in on the first call.
int DmCheckObjectResourceTable();
int DmCheckResourceRows(DmResourceRow* rows, int count);
// The row of attribute ID, or null.
const DmResourceRow* DmResourceRowOf(int id);

// Turns the attributes of the current request into toolkit arguments in
// MODE (0 create, 1 change, 2 get collect, 3 get answer): attributes the
// class does not accept in the mode, or without handler, are reported with
// DM_WRONGRESOURCE and skipped. In mode 0 the default handlers of the
// class's default-on-create resources the request lacks run after. SLOTS
// holds SLOT_COUNT release slots; *SLOTS_USED counts those handed out (in
// mode 3 the slots of mode 2 are read again in the same order).
void DmProcessArgList(int mode, DmProcessEntry* process, DmObjectEntry* entry, TsArg* args,
                      int* count, int capacity, DmReleaseSlot* slots, int slot_count,
                      int* slots_used);
// Frees the values the slots own and clears them.
void DmFreeReleaseSlots(DmReleaseSlot* slots, int count);

// A protocol colour (0xRRGGBB, or a system-colour code, resolved by the
// native layer) as a pixel of the toolkit's colour table.
TsPixel DmColorToPixel(std::int32_t color);
// The create and change handler of the graph colours: the resolved colour
// itself is appended.
void DmSetColorAttribute(int mode, const DmResourceRow* row, DmProcessEntry* process,
                         DmObjectEntry* entry, int index, TsArg* args, int* count,
                         DmReleaseSlot* slot);

// Text arguments: the copy of at most 8191 characters handed to the
// toolkit lives with the entry (the toolkit keeps the pointer it is given)
// until the same resource is set again or the entry goes.
constexpr int DM_TEXT_BUFFER = 8192;
// A popup menu's position, set by DsNx and DsNy.
struct DmPopupPosition {
  std::int32_t x, y;
};
DmPopupPosition DmGetPopupPosition(DmObjectEntry* entry);
// Frees every text copy and block ENTRY holds and forgets what the
// handlers remembered for it (its destruction calls it).
void DmFreeEntryTexts(DmObjectEntry* entry);
// The toolkit objects behind font-set and pixmap entries, given by the
// modules that make those entries; without one (or when it answers null)
// an object gets the default font set and no image. Return the one
// replaced.
using DmEntryResolver = void* (*)(DmObjectEntry* entry);
DmEntryResolver DmSetFontSetResolver(DmEntryResolver resolver);
DmEntryResolver DmSetImageResolver(DmEntryResolver resolver);
// A pixmap's image was made again: USER's use of it under RESOURCE (an
// image kind, or a position of an image list) gets IMAGE, given to the
// user's widget with one set-values. False when USER has no such use.
bool DmSetUserImage(DmObjectEntry* user, std::int32_t resource, void* image);
// A popup menu or an object that carries one is going: the record of the
// object in the menu's item table goes, and a menu's users forget it.
void DmReleasePopupMenu(DmObjectEntry* entry);
// How many text and data copies are held for all entries (tests).
int DmEntryTextCount();

// Drag names: the (process id, object id) pairs that the "objectList"
// argument of a "dragNames" attribute carries. The widget gets its own
// copy of the pairs; a process is named by its id and looked up when the
// pairs are used.
struct DmDragPair {
  std::int32_t process;
  std::int32_t object;
};
constexpr int DM_DRAG_PAIRS = 50;
