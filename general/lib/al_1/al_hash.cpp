// Intrusive hash tables: bucket choice and chains sorted by key text.
#include "al_hash.h"

#include <cstddef>
#include <cstring>

#include "al_alloc.h"

namespace {

// Elements carry their own link and key, and the table stores only the offsets of both, so one set
// of functions serves records of different layouts. Inserting and unlinking compute the bucket
// from the element's key and then walk that chain; lookups do the same from the caller's text and
// stop early because chains are sorted. An element's key must therefore stay unchanged while it is
// linked.
constexpr int kFirstCharBuckets = 128;

// Returns a reference to the link field, so the same helper reads a chain and rewires it.
void*& link_of(const HashTable* t, const void* element) {
  return *reinterpret_cast<void**>(const_cast<char*>(static_cast<const char*>(element)) +
                                   t->link_offset);
}

// A lookup through the pointer overrides the flags; otherwise the key function comes before the
// pointer, and inline text is what remains when neither bit is set.
const char* key_of(const HashTable* t, const void* element, bool through_pointer) {
  const char* field = static_cast<const char*>(element) + t->key_offset;
  if (!through_pointer && (t->flags & HASH_KEY_FUNC)) return t->key_fn(element);
  if (through_pointer || (t->flags & HASH_KEY_PTR))
    return *reinterpret_cast<const char* const*>(field);
  return field;
}

// The default text hash: h starts as the first character; then for the
// characters c0, c1, ... h += c(i), and unless c(i+1) ends the text,
// h *= c(i+1), continuing with i + 2.
uint32_t text_hash(const char* key) {
  // For "abc": 97 + 97 = 194, times 98 = 19012, plus 99 = 19111, where the text ends. An empty key
  // gives 0, and larger results wrap at 32 bits.
  const auto* c = reinterpret_cast<const unsigned char*>(key);
  uint32_t h = c[0];
  for (size_t i = 0; c[i]; i += 2) {
    h += c[i];
    if (!c[i + 1]) break;
    h *= c[i + 1];
  }
  return h;
}

void* find_in(const HashTable* t, const char* key, int bucket, bool through_pointer) {
  if (!t || !key) return nullptr;
  for (void* e = t->buckets[bucket]; e; e = link_of(t, e)) {
    int c = std::strcmp(key_of(t, e, through_pointer), key);
    if (c == 0) return e;
    // Keys only grow from here on, so the text cannot follow.
    if (c > 0) break;
  }
  return nullptr;
}

}  // namespace

uint32_t hash_fnv1a(const void* data, long len) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t h = 0x811C9DC5u;
  for (long i = 0; i < len; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

int hash_bucket(const char* key, int flags, int count) {
  uint32_t h;
  if (flags & HASH_FNV) {
    // The first four bytes, or fewer when the key is shorter: never past
    // the key's terminator.
    h = hash_fnv1a(key, static_cast<long>(strnlen(key, 4)));
  } else if (flags & HASH_FIRST_CHAR) {
    // The unsigned cast keeps bytes above 127 positive; with 128 buckets, byte 228 lands in bucket
    // 100.
    h = static_cast<unsigned char>(key[0]);
  } else {
    h = text_hash(key);
  }
  return static_cast<int>(h % static_cast<uint32_t>(count));
}

HashTable* hash_create(const void* base, const void* link_field, const void* key_field,
                       HashKeyFn key_fn, int bucket_count, int flags, HashAllocFn alloc) {
  if (flags & HASH_FIRST_CHAR) bucket_count = kFirstCharBuckets;
  // Keeps the remainder in hash_bucket from dividing by zero.
  if (bucket_count < 1) bucket_count = 1;
  long size = static_cast<long>(offsetof(HashTable, buckets) +
                                sizeof(void*) * static_cast<size_t>(bucket_count));
  HashTable* t;
  if ((flags & HASH_OWN_ALLOC) && alloc) {
    t = static_cast<HashTable*>(alloc(size));
    if (t) std::memset(t, 0, static_cast<size_t>(size));
    flags &= ~HASH_OWN_ALLOC;
  } else {
    t = static_cast<HashTable*>(mal_malloc(size, "general/lib/al_1/al_hash@190",
                                           MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  }
  if (!t) return nullptr;
  const auto* b = static_cast<const char*>(base);
  t->flags = flags;
  t->bucket_count = bucket_count;
  // The base only serves to measure offsets; the table keeps no pointer to it.
  t->link_offset = static_cast<const char*>(link_field) - b;
  t->key_offset = key_field ? static_cast<const char*>(key_field) - b : 0;
  t->key_fn = key_fn;
  return t;
}

void hash_insert(HashTable* t, void* element) {
  const char* key = key_of(t, element, false);
  // Walking the address of each link, not the element, makes the chain head and the inner links
  // the same case. Among equal keys the newest element comes first.
  void** at = &t->buckets[hash_bucket(key, t->flags, t->bucket_count)];
  while (*at && std::strcmp(key_of(t, *at, false), key) < 0) at = &link_of(t, *at);
  link_of(t, element) = *at;
  *at = element;
}

void hash_unlink(HashTable* t, void* element) {
  // The search compares addresses, not keys, so one of several elements with equal keys can be
  // taken out.
  void** at = &t->buckets[hash_bucket(key_of(t, element, false), t->flags, t->bucket_count)];
  while (*at && *at != element) at = &link_of(t, *at);
  if (!*at) return;
  *at = link_of(t, element);
  link_of(t, element) = nullptr;
}

void* hash_find(const HashTable* t, const char* key) {
  if (!t || !key) return nullptr;
  return find_in(t, key, hash_bucket(key, t->flags, t->bucket_count), false);
}

void* hash_find_ptrkey(const HashTable* t, const char* key) {
  if (!t || !key) return nullptr;
  return find_in(t, key, hash_bucket(key, t->flags, t->bucket_count), true);
}

void* hash_find_text(const HashTable* t, const char* key) {
  if (!t || !key) return nullptr;
  // Flags of 0 select the text hash, so this differs from hash_find only in tables with HASH_FNV
  // or HASH_FIRST_CHAR.
  return find_in(t, key, hash_bucket(key, 0, t->bucket_count), false);
}

void* hash_next_same(const HashTable* t, const void* element) {
  void* next = link_of(t, element);
  // Looking one element ahead is enough because equal keys are neighbours.
  if (next && std::strcmp(key_of(t, next, false), key_of(t, element, false)) == 0) return next;
  return nullptr;
}

// The bucket number must be the one that holds the element, because the search moves on from there
// when the chain ends. At the end it is set to the bucket count, so a further call with no element
// also returns NULL.
void* hash_next(const HashTable* t, const void* element, int* bucket) {
  if (!t) return nullptr;
  int b = *bucket < 0 ? 0 : *bucket;
  if (element) {
    if (void* next = link_of(t, element)) return next;
    ++b;
  }
  for (; b < t->bucket_count; ++b) {
    if (t->buckets[b]) {
      *bucket = b;
      return t->buckets[b];
    }
  }
  *bucket = t->bucket_count;
  return nullptr;
}

int hash_walk(const HashTable* t, HashElementFn fn, void* arg) {
  if (!t || !fn) return 1;
  for (int b = 0; b < t->bucket_count; ++b) {
    for (void* e = t->buckets[b]; e;) {
      void* next = link_of(t, e);  // the function may unlink E
      if (fn(e, arg) == 0) return 0;
      e = next;
    }
  }
  return 1;
}

long hash_count(const HashTable* t) {
  if (!t) return 0;
  long n = 0;
  for (int b = 0; b < t->bucket_count; ++b)
    for (void* e = t->buckets[b]; e; e = link_of(t, e)) ++n;
  return n;
}

void hash_destroy(HashTable* t, HashDestroyFn fn) {
  if (!t) return;
  for (int b = 0; b < t->bucket_count; ++b) {
    void* e = t->buckets[b];
    while (e) {
      // Read before the element is freed. The callback may release what the element owns but not
      // the element itself, which is freed right after it.
      void* next = link_of(t, e);
      if (fn) fn(e);
      mal_free(e, "general/lib/al_1/al_hash@511");
      e = next;
    }
  }
  mal_free(t, "general/lib/al_1/al_hash@516");
}

void hash_free_element(HashTable* t, void* element) {
  if (!element) return;
  // Must come before the free, as unlinking reads the element's key and link.
  hash_unlink(t, element);
  mal_free(element, "general/lib/al_1/al_hash@530");
}
