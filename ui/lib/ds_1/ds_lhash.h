// Chained hash table over the caller's records, keyed by a 32-bit unsigned
// number inside each element.
//
// An element's bucket is its key modulo the bucket count; a new element goes
// to the head of its chain. Iteration runs bucket by bucket, each chain
// from its head. The table remembers the element found last, so repeated
// lookups of one key are free. The bucket count is fixed at creation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ds_cont.h"

// The default layout of an element: key, then the two chain links.
struct DsHashLinks {
  std::uint32_t key;
  void* next;
  void* previous;
};

struct DsHashTable {
  int bucket_count;
  void** buckets;
  void* last_found;
  DsFreeFunction free_function;
  int count;
  int key_position;
  int next_position;
  int previous_position;
  DsWalk* walks;  // walks in progress
};

// A table whose elements begin like DsHashLinks. Null when memory is short
// or BUCKETS is below 1.
DsHashTable* DsCreateHashTable(int buckets, DsFreeFunction free_function);
DsHashTable* DsCreateHashTableAt(int buckets, int key_position, int next_position,
                                 int previous_position, DsFreeFunction free_function);
// Sets up a table record of the caller's; 1, or 0 when memory is short or
// BUCKETS is below 1 (the record is then empty). DsReleaseHashTable takes
// such a table down again, keeping the record.
int DsInitHashTable(DsHashTable* table, int buckets, int key_position, int next_position,
                    int previous_position, DsFreeFunction free_function);
void DsReleaseHashTable(DsHashTable* table);
// Discards every element (the free function may remove others), then the
// buckets and the table.
void DsDestroyHashTable(DsHashTable* table);

void DsInsertHashElement(DsHashTable* table, void* element);
// Unlinks ELEMENT; an element not in the table is left alone.
void DsRemoveHashElement(DsHashTable* table, void* element);
void DsRemoveAndFreeHashElement(DsHashTable* table, void* element);

// The element with KEY, or null.
void* DsFindHashElement(DsHashTable* table, std::uint32_t key);
// The first element (iteration order) whose LENGTH bytes at POSITION (or
// behind the pointer stored at POSITION) equal BYTES, or null.
void* DsFindHashElementByData(DsHashTable* table, int position, const void* bytes, int length);
void* DsFindHashElementByPointer(DsHashTable* table, int position, const void* bytes, int length);

void* DsFirstHashElement(DsHashTable* table);
void* DsLastHashElement(DsHashTable* table);
void* DsNextHashElement(DsHashTable* table, void* element);
void* DsPreviousHashElement(DsHashTable* table, void* element);
// Calls FUNCTION (element, ARGUMENT) for every element in iteration order.
void DsForEachHashElement(DsHashTable* table, DsElementFunction function, void* argument);
