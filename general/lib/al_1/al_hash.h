// Intrusive hash tables over the caller's records.
//
// The table links elements through a pointer field inside each element (the
// link field) and finds them by a text key: a pointer to the key at the key
// offset (HASH_KEY_PTR), the key text itself there (HASH_KEY_INLINE), or the
// text a key function returns for the element (HASH_KEY_FUNC). Each bucket's
// chain is kept sorted by key text, so equal keys sit together.
#pragma once

#include <cstdint>

enum : int {
  HASH_FIRST_CHAR = 0x01,  // hash the first character only; 128 buckets
  HASH_KEY_PTR = 0x02,     // the element holds a pointer to its key
  HASH_KEY_INLINE = 0x04,  // the element holds its key text
  HASH_KEY_FUNC = 0x08,    // the key function gives the key
  HASH_OWN_ALLOC = 0x10,   // the table record comes from the caller's function
  HASH_FNV = 0x20,         // FNV-1a over the key's first four bytes
};

using HashKeyFn = const char* (*)(const void* element);
using HashAllocFn = void* (*)(long size);
using HashElementFn = int (*)(void* element, void* arg);
using HashDestroyFn = void (*)(void* element);

struct HashTable {
  int flags;
  long link_offset;
  int bucket_count;
  long key_offset;
  HashKeyFn key_fn;
  void* buckets[1];  // bucket_count chains follow the record
};

// A table for elements laid out like BASE, linked through the field at
// LINK_FIELD and keyed by the field at KEY_FIELD (or by KEY_FN with
// HASH_KEY_FUNC). With HASH_OWN_ALLOC the record comes from ALLOC (the flag
// is then cleared), otherwise from the allocator. HASH_FIRST_CHAR forces
// 128 buckets; a count below 1 gives 1. NULL when memory is short.
HashTable* hash_create(const void* base, const void* link_field, const void* key_field,
                       HashKeyFn key_fn, int bucket_count, int flags, HashAllocFn alloc);
// Links ELEMENT before the first element of its chain whose key is not
// smaller.
void hash_insert(HashTable* table, void* element);
// Takes ELEMENT out of its chain; nothing when it is not there.
void hash_unlink(HashTable* table, void* element);
// The first element whose key equals KEY; NULL when there is none.
void* hash_find(const HashTable* table, const char* key);
// hash_find with the element's key read through the pointer at the key
// offset, whatever the key flags say.
void* hash_find_ptrkey(const HashTable* table, const char* key);
// hash_find with the bucket chosen by the default text hash, whatever the
// hash flags say.
void* hash_find_text(const HashTable* table, const char* key);
// The element after ELEMENT in its chain when it has the same key, or NULL.
void* hash_next_same(const HashTable* table, const void* element);
// Iteration: with ELEMENT NULL the first element from bucket *BUCKET on,
// else the one after ELEMENT; *BUCKET follows. NULL at the end.
void* hash_next(const HashTable* table, const void* element, int* bucket);
// Calls FN(element, ARG) for every element; stops with 0 as soon as FN
// returns 0, else 1 (also for a missing table or function).
int hash_walk(const HashTable* table, HashElementFn fn, void* arg);
long hash_count(const HashTable* table);
// Calls FN (when not NULL) for each element, frees each element and then
// the table. Elements must be freeable blocks of the allocator.
void hash_destroy(HashTable* table, HashDestroyFn fn);
// Unlinks ELEMENT and frees it.
void hash_free_element(HashTable* table, void* element);

// The hash functions: FNV-1a over LEN bytes, and the bucket of KEY in a
// table with FLAGS and COUNT buckets.
uint32_t hash_fnv1a(const void* data, long len);
int hash_bucket(const char* key, int flags, int count);
