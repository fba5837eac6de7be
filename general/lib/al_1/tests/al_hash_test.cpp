// Hash tables: the hash functions, key kinds, sorted chains, iteration,
// walking and destruction.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_hash.h"

namespace {

// Tests hash tables whose elements carry their own chain link and key. hash_create receives a
// sample element with the addresses of its link and key members, and the elements inserted later
// have the same layout. Keys are reached through a pointer, inside the element or through a
// function. Where elements live on the stack or in a vector, the test frees the table alone with
// mal_free; hash_destroy also frees the elements, so the last test allocates them with mal_malloc.
struct PtrElem {
  int payload;
  PtrElem* link;
  const char* key;
};

// Here the link comes first and the key text lies in the element, while PtrElem has a member
// before its link and points to its key.
struct InlineElem {
  InlineElem* link;
  char key[16];
};

TEST(Hash, Fnv1aKnownVectors) {
  const std::pair<const char*, uint32_t> cases[] = {{"", 0x811C9DC5u},
                                                    {"a", 0xE40C292Cu},
                                                    {"foo", 0xA9F37ED7u},
                                                    {"foob", 0x3F5076EFu},
                                                    {"foobar", 0xBF9CF968u}};
  for (auto& [text, h] : cases)
    EXPECT_EQ(hash_fnv1a(text, static_cast<long>(std::strlen(text))), h) << text;
  // The table hashes only the first four bytes, and never past the end.
  EXPECT_EQ(hash_bucket("foobar", HASH_FNV, 1000003), static_cast<int>(0x3F5076EFu % 1000003));
  // "foo" has three characters, so its bucket comes from the hash of the whole text.
  EXPECT_EQ(hash_bucket("foo", HASH_FNV, 1000003), static_cast<int>(0xA9F37ED7u % 1000003));
}

TEST(Hash, TextHashAndFirstCharacter) {
  // h = c0; h += c0; h *= c1; h += c2 ("abc": ((97 + 97) * 98) + 99).
  EXPECT_EQ(hash_bucket("abc", 0, 1000003), (97 + 97) * 98 + 99);
  // Shorter texts end the sequence early: "a" gives 97 + 97 = 194, and "ab" goes on to 194 * 98 =
  // 19012. Both are below the bucket count, so the modulo changes nothing.
  EXPECT_EQ(hash_bucket("ab", 0, 1000003), (97 + 97) * 98);
  EXPECT_EQ(hash_bucket("a", 0, 1000003), 97 + 97);
  EXPECT_EQ(hash_bucket("", 0, 7), 0);
  EXPECT_EQ(hash_bucket("abc", HASH_FIRST_CHAR, 128), 97);
  PtrElem e{};
  HashTable* t =
      hash_create(&e, &e.link, &e.key, nullptr, 7, HASH_FIRST_CHAR | HASH_KEY_PTR, nullptr);
  ASSERT_NE(t, nullptr);
  // With HASH_FIRST_CHAR the table takes 128 buckets, whatever count was asked for, here 7.
  EXPECT_EQ(t->bucket_count, 128);
  hash_destroy(t, nullptr);
}

// Returns 1 to go on and 0 at the third element, which ends the walk.
int count_calls(void* element, void* arg) {
  auto* seen = static_cast<std::vector<void*>*>(arg);
  seen->push_back(element);
  return seen->size() < 3 ? 1 : 0;
}

TEST(Hash, PointerKeysSortedChainsAndIteration) {
  PtrElem base{};
  HashTable* t = hash_create(&base, &base.link, &base.key, nullptr, 1, HASH_KEY_PTR, nullptr);
  ASSERT_NE(t, nullptr);
  const char* keys[] = {"pear", "apple", "fig", "apple", "kiwi"};
  PtrElem el[5];
  for (int i = 0; i < 5; ++i) {
    // The key must be in place before hash_insert, which sorts the element into its chain by it.
    el[i] = {i, nullptr, keys[i]};
    hash_insert(t, &el[i]);
  }
  EXPECT_EQ(hash_count(t), 5);
  // One bucket: the chain itself is the sorted order; a new equal key goes
  // before the existing one.
  std::vector<std::string> order;
  // hash_next keeps its position here between calls; a null element starts the iteration.
  int bucket = 0;
  for (void* e = hash_next(t, nullptr, &bucket); e; e = hash_next(t, e, &bucket))
    order.push_back(static_cast<PtrElem*>(e)->key);
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "apple", "fig", "kiwi", "pear"}));

  auto* first = static_cast<PtrElem*>(hash_find(t, "apple"));
  ASSERT_NE(first, nullptr);
  // el[3] is the "apple" inserted later, so it is found first and el[1] follows as the next equal
  // key.
  EXPECT_EQ(first, &el[3]);
  EXPECT_EQ(hash_next_same(t, first), &el[1]);
  EXPECT_EQ(hash_next_same(t, &el[1]), nullptr);
  // "banana" would belong in the middle of the chain and "zzz" after its end, the two ways a
  // sorted search can fail.
  EXPECT_EQ(hash_find(t, "banana"), nullptr);
  EXPECT_EQ(hash_find(t, "zzz"), nullptr);
  EXPECT_EQ(hash_find_ptrkey(t, "kiwi"), &el[4]);
  EXPECT_EQ(hash_find_text(t, "fig"), &el[2]);

  std::vector<void*> seen;
  EXPECT_EQ(hash_walk(t, count_calls, &seen), 0) << "stops when the function returns 0";
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(hash_walk(nullptr, count_calls, &seen), 1);
  EXPECT_EQ(hash_walk(t, nullptr, &seen), 1);

  hash_unlink(t, &el[2]);
  EXPECT_EQ(hash_find(t, "fig"), nullptr);
  hash_unlink(t, &el[2]);  // not in the table any more
  EXPECT_EQ(hash_count(t), 4);
  mal_free(t, "al_hash_test@98");
}

TEST(Hash, InlineKeysAcrossManyBuckets) {
  for (int flags :
       {int{HASH_KEY_INLINE}, HASH_KEY_INLINE | HASH_FNV, HASH_KEY_INLINE | HASH_FIRST_CHAR}) {
    SCOPED_TRACE(flags);
    InlineElem base{};
    HashTable* t = hash_create(&base, &base.link, base.key, nullptr, 31, flags, nullptr);
    ASSERT_NE(t, nullptr);
    // Sized before the inserts, because growing the vector would move elements that are already
    // linked.
    std::vector<InlineElem> el(200);
    for (size_t i = 0; i < el.size(); ++i) {
      // 7919 and 1000 share no factor, so the 200 keys differ: "k0", "k919", "k838" and so on.
      // They all begin with k, which puts them into one bucket under HASH_FIRST_CHAR.
      std::snprintf(el[i].key, sizeof el[i].key, "k%zu", i * 7919 % 1000);
      hash_insert(t, &el[i]);
    }
    EXPECT_EQ(hash_count(t), 200);
    for (auto& e : el) EXPECT_EQ(hash_find(t, e.key), &e) << e.key;
    std::set<void*> all;
    int bucket = 0;
    for (void* e = hash_next(t, nullptr, &bucket); e; e = hash_next(t, e, &bucket)) all.insert(e);
    EXPECT_EQ(all.size(), 200u);
    mal_free(t, "al_hash_test@118");
  }
}

const char* func_key(const void* element) { return static_cast<const PtrElem*>(element)->key; }

int destroyed;
void on_destroy(void*) { ++destroyed; }

// Takes the table's memory from MAL_BASE1 and not from the elements' id, so the table does not
// count in the final check of that id.
void* own_alloc(long size) {
  return mal_malloc(size, "al_hash_test@128", MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
}

TEST(Hash, KeyFunctionOwnAllocationAndDestroy) {
  long id = mal_new_id(0, 0, nullptr, "hash test");
  PtrElem base{};
  HashTable* t = hash_create(&base, &base.link, nullptr, func_key, 5,
                             HASH_KEY_FUNC | HASH_OWN_ALLOC, own_alloc);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, HASH_KEY_FUNC) << "the allocation flag is cleared";
  const char* keys[] = {"one", "two", "three"};
  for (const char* k : keys) {
    auto* e = static_cast<PtrElem*>(mal_malloc(sizeof(PtrElem), "al_hash_test@139",
                                               MAL_BY_ID | MAL_FREEABLE | MAL_ZERO, id, nullptr));
    e->key = k;
    hash_insert(t, e);
  }
  auto* two = static_cast<PtrElem*>(hash_find(t, "two"));
  ASSERT_NE(two, nullptr);
  hash_free_element(t, two);
  EXPECT_EQ(hash_find(t, "two"), nullptr);
  destroyed = 0;
  hash_destroy(t, on_destroy);
  // Three were inserted and hash_free_element removed one. on_destroy just counts; hash_destroy
  // does the freeing.
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(mal_id_has_used(id)) << "every element was freed";
  mal_delete_id(id, "al_hash_test@151");
}

}  // namespace
