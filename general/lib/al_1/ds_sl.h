// Skip list with reference-counted nodes and cursors that survive deletion.
//
// The list keeps the caller's data pointers in the order of the compare
// function (new or searched key, node data: <0, 0, >0). Nodes come from the
// list's memory id. A cursor holds a reference on its node; a node deleted
// while cursors reference it is unlinked but kept (marked deleted) until the
// last reference goes, and a cursor on it still moves on to the node that
// follows its key. No operation locks; the owner serialises access.
// Operations answer 1 for success, 0 for failure with the list's error code
// set.
#pragma once

#include <cstdint>

enum DS_sl_ErrorCode : int {
  DS_SL_NOT_EXISTS = 0,
  DS_SL_DUPLICATE = 1,
  DS_SL_MEMORY = 2,
};

using DS_sl_Compare = int (*)(const void* key, const void* data);
using DS_sl_PrintData = void (*)(const void* data);

struct DS_sl_Node;

struct DS_sl {
  long mem_id;          // memory id of the nodes
  int level;            // current top level (0 when empty)
  int error;            // last error
  int flags;            // bit 1: duplicates allowed
  int max_level;        // 16
  int level_bits;       // random bits per level step (2)
  int level_mask;       // mask of those bits (3)
  int level_threshold;  // a step goes up while bits >= threshold (3)
  DS_sl_Compare compare;
  DS_sl_Node* head;
  void* app_data;
  uint32_t rand_bits;  // reservoir of random bits
  int rand_left;       // bits left in the reservoir
};

struct DS_sl_Cursor {
  DS_sl* list;
  DS_sl_Node* node;
};

enum : int { DS_SL_DUPLICATES = 0x02 };
constexpr int DS_SL_MAX_LEVEL = 16;

// A new list whose record and nodes live in MEM_ID (0: base group 1); NULL
// when memory is short.
DS_sl* DS_sl_Create(long mem_id);
// Sets the compare function and makes the head node: 1, or 0 (DS_SL_MEMORY).
int DS_sl_Init(DS_sl* list, DS_sl_Compare compare);
// Level steps: BITS random bits per step, a step up while they are at least
// THRESHOLD.
void DS_sl_SetLevels(DS_sl* list, int bits, int threshold);
void DS_sl_AllowDuplicates(DS_sl* list);
void DS_sl_SetAppData(DS_sl* list, void* data);
// Inserts DATA after any equal nodes. Without duplicates an equal node
// fails with DS_SL_DUPLICATE and stays; DS_SL_MEMORY when out of memory.
int DS_sl_Insert(DS_sl* list, void* data);
// Deletes the first node equal to KEY; DS_SL_NOT_EXISTS when there is none.
int DS_sl_Delete(DS_sl* list, const void* key);
// The data of the first node equal to KEY in *DATA; DS_SL_NOT_EXISTS.
int DS_sl_Find(DS_sl* list, const void* key, void** data);
int DS_sl_Error(const DS_sl* list);
// "DS_SL_NOT_EXISTS", "DS_SL_DUPLICATE", "DS_SL_MEMORY", else
// "Invalid DS_sl_ErrorCode".
const char* DS_sl_ErrorText(int code);
// Frees every node and the list. Cursors must be freed first.
void DS_sl_Destroy(DS_sl* list);
// Prints the list to standard output, the data through PRINT.
void DS_sl_Dump(const DS_sl* list, DS_sl_PrintData print);

// Cursors. Moves answer 1 with the data of the new node in *DATA (DATA may
// be NULL), or 0 when there is no such node (the cursor is then released).
DS_sl_Cursor* DS_sl_CursorCreate(DS_sl* list);
int DS_sl_CursorFirst(DS_sl_Cursor* cursor, void** data);
// The node after the cursor's node; for a deleted node, the first live node
// after its place.
int DS_sl_CursorNext(DS_sl_Cursor* cursor, void** data);
// The first node whose key is not smaller than KEY.
int DS_sl_CursorSeek(DS_sl_Cursor* cursor, const void* key, void** data);
// The first node after the cursor's whose key differs from its key.
int DS_sl_CursorSkipEqual(DS_sl_Cursor* cursor, void** data);
// Drops the cursor's node.
void DS_sl_CursorRelease(DS_sl_Cursor* cursor);
void DS_sl_CursorFree(DS_sl_Cursor* cursor);
