// Handle table: turns pointers into small integer handles.
//
// A handle is 0x7FFFFFFF minus a slot number; slot 0 is never given out, so
// 0x7FFFFFFF is never a valid handle and the first handle of a new table is
// 0x7FFFFFFE. Slots live in blocks of 256 under a tree of at most four
// levels of 256 children each. The table remembers, per slot, the owner's
// handle variable: haid_new stores the handle there and freeing a slot sets
// it to 0. The table takes no lock; its owners serialise access.
#pragma once

#include <cstdint>

struct HaidTable;

// Allocates a handle for VALUE in *TABLE (NULL: the process-wide table),
// creating the table record on first use. The handle goes to *OWNER and to
// *OUT (either may be NULL). 0, or -1 when no slot can be made.
int haid_new(HaidTable** table, void* value, long* owner, long* out);

// Operations on one handle of the process-wide table: 0, or -1 for an
// unknown handle. haid_free returns the slot and sets the owner's variable
// to 0; haid_get reads the value into *VALUE; haid_set replaces it.
int haid_free(long handle);
int haid_get(long handle, void** value);
int haid_set(long handle, void* value);

// The same on an explicit table.
int haid_free_in(HaidTable* table, long handle);
int haid_get_in(HaidTable* table, long handle, void** value);
int haid_set_in(HaidTable* table, long handle, void* value);

// Deferred release: queues (VALUE, REPLACEMENT) for *TABLE (NULL: the
// process-wide table). The queue holds 20 pairs; it is carried out when it
// is full, when REPLACEMENT is not NULL, or when haid_new finds no free
// slot. Carrying out: every used slot whose value equals a queued value
// gets that pair's replacement, or, without one, is freed (owner's
// variable set to 0). The queue is then empty.
void haid_free_by_value(HaidTable** table, void* value, void* replacement);
// haid_free_by_value on the process-wide table without a replacement.
void haid_release_value(void* value);

// Counters for tests and reports: free slots and slots in all blocks.
long haid_free_count(const HaidTable* table);
long haid_slot_count(const HaidTable* table);
// The depth of the tree (0 for a table without blocks).
int haid_levels(const HaidTable* table);
