// Chained hash table over the caller's records.
#include "ds_lhash.h"

#include <cstring>

#include "al_alloc.h"
#include "ds_cont_int.h"

namespace {

constexpr const char* kTag = "ui/lib/ds_1/ds_lhash";

void* next_of(const DsHashTable* t, const void* e) { return ds_link(e, t->next_position); }
void* previous_of(const DsHashTable* t, const void* e) { return ds_link(e, t->previous_position); }
std::uint32_t key_of(const DsHashTable* t, const void* e) { return ds_key(e, t->key_position); }
// KEY modulo the bucket count, taken unsigned so that a key of 0x80000000 or more still gives an
// index from 0 up: with 11 buckets key 25 goes to bucket 3. The count must be at least 1, which
// DsInitHashTable ensures for a table that has buckets.
int bucket_of(const DsHashTable* t, std::uint32_t key) {
  return static_cast<int>(key % static_cast<std::uint32_t>(t->bucket_count));
}

// The first element of the first non-empty bucket from FROM on.
void* first_from(const DsHashTable* t, int from) {
  for (int b = from; b < t->bucket_count; ++b)
    if (t->buckets[b]) return t->buckets[b];
  return nullptr;
}

// An element without a previous link counts as linked only when it heads the bucket its key names.
// A record that was never inserted must therefore have a null previous link, and a key must not
// change while its element is in the table, or the wrong bucket is looked at.
bool is_linked(const DsHashTable* t, const void* e) {
  return previous_of(t, e) || t->buckets[bucket_of(t, key_of(t, e))] == e;
}

void* find_by_bytes(DsHashTable* t, int position, bool by_pointer, const void* bytes, int length) {
  if (!t) return nullptr;
  for (void* e = DsFirstHashElement(t); e; e = DsNextHashElement(t, e))
    if (ds_bytes_match(e, position, by_pointer, bytes, length)) return e;
  return nullptr;
}

}  // namespace

void DsFreeWithMalFree(void* element) { mal_free(element, "ui/lib/ds_1/ds_cont@free"); }

int DsInitHashTable(DsHashTable* table, int buckets, int key_position, int next_position,
                    int previous_position, DsFreeFunction free_function) {
  // Cleared before the first check, so that a failed set-up leaves null buckets, which the other
  // functions take for an empty table. Whatever the record held is forgotten here: release a table
  // in use first.
  std::memset(table, 0, sizeof *table);
  if (buckets < 1) return 0;
  table->buckets = static_cast<void**>(mal_malloc(static_cast<long>(sizeof(void*)) * buckets, kTag,
                                                  MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!table->buckets) return 0;
  table->bucket_count = buckets;
  table->free_function = free_function;
  table->key_position = key_position;
  table->next_position = next_position;
  table->previous_position = previous_position;
  return 1;
}

DsHashTable* DsCreateHashTableAt(int buckets, int key_position, int next_position,
                                 int previous_position, DsFreeFunction free_function) {
  auto* t = static_cast<DsHashTable*>(
      mal_malloc(sizeof(DsHashTable), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!t) return nullptr;
  if (!DsInitHashTable(t, buckets, key_position, next_position, previous_position, free_function)) {
    mal_free(t, kTag);
    return nullptr;
  }
  return t;
}

DsHashTable* DsCreateHashTable(int buckets, DsFreeFunction free_function) {
  return DsCreateHashTableAt(buckets, offsetof(DsHashLinks, key), offsetof(DsHashLinks, next),
                             offsetof(DsHashLinks, previous), free_function);
}

void DsReleaseHashTable(DsHashTable* table) {
  if (!table || !table->buckets) return;
  // One element at a time from the front: a free function that removes
  // other elements never leaves a dangling successor behind.
  while (void* e = DsFirstHashElement(table)) DsRemoveAndFreeHashElement(table, e);
  // The elements go first, so that their removal is still noted in walks in progress.
  ds_end_walks(table->walks);
  table->walks = nullptr;
  mal_free(table->buckets, kTag);
  table->buckets = nullptr;
  table->bucket_count = 0;
}

void DsDestroyHashTable(DsHashTable* table) {
  if (!table) return;
  DsReleaseHashTable(table);
  mal_free(table, kTag);
}

// Equal keys are not refused: the newer element stands in front of the older in the chain and
// DsFindHashElement meets it first, unless last_found still names the older one. An element
// already linked must not be inserted again, since its links are overwritten.
void DsInsertHashElement(DsHashTable* t, void* e) {
  if (!t || !e || !t->buckets) return;
  void** head = &t->buckets[bucket_of(t, key_of(t, e))];
  ds_set_link(e, t->next_position, *head);
  ds_set_link(e, t->previous_position, nullptr);
  if (*head) ds_set_link(*head, t->previous_position, e);
  *head = e;
  ++t->count;
}

void DsRemoveHashElement(DsHashTable* t, void* e) {
  if (!t || !e || !t->buckets || !is_linked(t, e)) return;
  void* next = next_of(t, e);
  void* previous = previous_of(t, e);
  if (previous)
    ds_set_link(previous, t->next_position, next);
  else
    t->buckets[bucket_of(t, key_of(t, e))] = next;
  if (next) ds_set_link(next, t->previous_position, previous);
  // With both links null and the bucket head moved on, is_linked fails for this element, so a
  // second removal leaves the count alone.
  ds_set_link(e, t->next_position, nullptr);
  ds_set_link(e, t->previous_position, nullptr);
  // The chain's next element, or null, replaces the removed one; the lookup compares the key
  // again, so a remembered element with another key merely misses.
  if (t->last_found == e) t->last_found = next;
  ds_note_removed(t->walks, e);
  --t->count;
}

void DsRemoveAndFreeHashElement(DsHashTable* t, void* e) {
  if (!t || !e || !t->buckets || !is_linked(t, e)) return;
  // Unlinked before it is freed, so that the free function already sees a table without it and may
  // remove other elements.
  DsRemoveHashElement(t, e);
  if (t->free_function) t->free_function(e);
}

void* DsFindHashElement(DsHashTable* t, std::uint32_t key) {
  if (!t || !t->buckets) return nullptr;
  if (t->last_found && key_of(t, t->last_found) == key) return t->last_found;
  for (void* e = t->buckets[bucket_of(t, key)]; e; e = next_of(t, e))
    if (key_of(t, e) == key) {
      t->last_found = e;
      return e;
    }
  return nullptr;
}

void* DsFindHashElementByData(DsHashTable* t, int position, const void* bytes, int length) {
  return find_by_bytes(t, position, false, bytes, length);
}
void* DsFindHashElementByPointer(DsHashTable* t, int position, const void* bytes, int length) {
  return find_by_bytes(t, position, true, bytes, length);
}

void* DsFirstHashElement(DsHashTable* t) { return t && t->buckets ? first_from(t, 0) : nullptr; }

void* DsLastHashElement(DsHashTable* t) {
  if (!t || !t->buckets) return nullptr;
  for (int b = t->bucket_count - 1; b >= 0; --b)
    if (void* e = t->buckets[b]) {
      while (void* n = next_of(t, e)) e = n;
      return e;
    }
  return nullptr;
}

void* DsNextHashElement(DsHashTable* t, void* e) {
  if (!t || !e) return nullptr;
  if (void* n = next_of(t, e)) return n;
  // The chain is done: go on from the bucket after this element's own, found through its key. The
  // element must still be linked and its memory valid.
  return first_from(t, bucket_of(t, key_of(t, e)) + 1);
}

void* DsPreviousHashElement(DsHashTable* t, void* e) {
  if (!t || !e) return nullptr;
  if (void* p = previous_of(t, e)) return p;
  for (int b = bucket_of(t, key_of(t, e)) - 1; b >= 0; --b)
    if (void* last = t->buckets[b]) {
      while (void* n = next_of(t, last)) last = n;
      return last;
    }
  return nullptr;
}

void DsForEachHashElement(DsHashTable* t, DsElementFunction function, void* argument) {
  if (!t || !function) return;
  // The elements are listed before the first call, so FUNCTION may insert and remove: what it
  // inserts is not visited in this round, and what it removes is skipped because
  // DsRemoveHashElement notes it in the registered walk.
  DsWalk walk(&t->walks);
  walk.elements.reserve(static_cast<std::size_t>(t->count));
  for (void* e = DsFirstHashElement(t); e; e = DsNextHashElement(t, e)) walk.elements.push_back(e);
  for (void* e : walk.elements)
    if (!walk.gone(e)) function(e, argument);
}
