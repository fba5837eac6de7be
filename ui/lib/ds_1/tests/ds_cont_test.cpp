// The protocol's containers against standard containers as models: random
// sequences of inserts, removals, lookups and walks, removal during walks
// and destroys, range walks, and the tree's shape and its two reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ds_lhash.h"
#include "ds_llist.h"
#include "ds_report_capture.h"
#include "ds_tree.h"
#include "ds_wused.h"

namespace {

// One element type for all containers: hash links first (the default
// layout), list links, tree links.
struct Item {
  // Has to stay the first member: DsCreateHashTable is given no offsets, while the list, the tree
  // and DsInitHashTable are told where their links are.
  DsHashLinks hash;
  void* list_next;
  void* list_previous;
  DsTreeLinks tree;
  // The key for the tree's comparison and for the hash table with its own layout. The default hash
  // layout reads the one in hash instead, and make_item sets both.
  std::uint32_t key;
  char name[8];
};

// The containers allocate no nodes; they link the elements through members inside them, found by
// these byte offsets. One Item can therefore be in a container of each kind, but not in two lists
// at once.
constexpr int kListNext = offsetof(Item, list_next);
constexpr int kListPrevious = offsetof(Item, list_previous);
constexpr int kTreeBase = offsetof(Item, tree);

// Elements come from new and go with delete, so that the sanitizers see a
// use after free or a double free.
int g_freed = 0;
Item* make_item(std::uint32_t key) {
  auto* item = new Item{};
  item->hash.key = key;
  item->key = key;
  return item;
}
// Counts what the containers free. Where a test deletes an element itself, the count stays as it
// is, which tells the two apart.
void free_item(void* element) {
  ++g_freed;
  delete static_cast<Item*>(element);
}

// Gives exactly -1, 0 or 1, since the tree reports other values as illegal. A difference of the
// two unsigned keys would not do: it can be any number, and it wraps.
int compare_keys(const void* key, const void* element) {
  std::uint32_t a = static_cast<const Item*>(key)->key, b = static_cast<const Item*>(element)->key;
  return a < b ? -1 : a > b ? 1 : 0;
}

// ---- hash table ----

std::vector<Item*> hash_forward(DsHashTable* t) {
  std::vector<Item*> out;
  for (void* e = DsFirstHashElement(t); e; e = DsNextHashElement(t, e))
    out.push_back(static_cast<Item*>(e));
  return out;
}
// Steps through the predecessor links, so comparing it with the reversed forward order checks both
// directions of the chains.
std::vector<Item*> hash_backward(DsHashTable* t) {
  std::vector<Item*> out;
  for (void* e = DsLastHashElement(t); e; e = DsPreviousHashElement(t, e))
    out.push_back(static_cast<Item*>(e));
  return out;
}

// What a walk saw and did; the walk removes the element it is given or
// another one, as the random source says.
struct WalkProbe {
  // The test's own generator, so that one seed reproduces the operations and the removals during
  // the walk alike.
  std::mt19937* random;
  std::vector<Item*>* present;  // the model: elements still in the container
  std::set<Item*> visited;
  std::vector<Item*> removed;
  // Takes one element out of the container and frees it. It is set after the construction, because
  // each container has its own removal function.
  void (*remove)(void* container, Item* item);
  void* container;
  bool duplicate_visit = false;
  bool visited_absent = false;
};

void walk_step(void* element, void* argument) {
  auto* p = static_cast<WalkProbe*>(argument);
  auto* item = static_cast<Item*>(element);
  // Addresses are enough to recognise a second visit: no Item is created during a walk, so a freed
  // address cannot return as another element.
  if (!p->visited.insert(item).second) p->duplicate_visit = true;
  // Compares the pointer only and does not look into the element, which would already be freed if
  // the walk handed out a removed one.
  if (std::find(p->present->begin(), p->present->end(), item) == p->present->end())
    p->visited_absent = true;
  // One visit in three removes the element itself, one a random element of those present, which
  // may be the same one or one still to come, and one nothing.
  unsigned what = (*p->random)() % 3;
  Item* victim = nullptr;
  if (what == 0) victim = item;
  if (what == 1 && !p->present->empty())
    victim = (*p->present)[(*p->random)() % p->present->size()];
  if (victim) {
    // Out of the model first, and the element is not touched after the removal, because that frees
    // it.
    p->present->erase(std::find(p->present->begin(), p->present->end(), victim));
    p->removed.push_back(victim);
    p->remove(p->container, victim);
  }
}

// After a walk: nothing twice, nothing after its removal, and everything
// that stayed was visited.
void check_walk(const WalkProbe& p) {
  EXPECT_FALSE(p.duplicate_visit);
  EXPECT_FALSE(p.visited_absent);
  for (Item* item : *p.present) EXPECT_TRUE(p.visited.count(item)) << item->key;
}

TEST(DsHashTableModel, RandomOperations) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Between 1 and 13 buckets: seed 13 puts all elements into a single chain, seed 12 spreads
    // them over 13.
    const int buckets = 1 + static_cast<int>(seed % 13);
    DsHashTable* t = DsCreateHashTable(buckets, free_item);
    ASSERT_NE(t, nullptr);
    std::vector<std::deque<Item*>> model(buckets);  // each chain, head first
    std::map<std::uint32_t, Item*> by_key;
    g_freed = 0;
    int freed_expected = 0;
    // The order the table has to iterate in: bucket by bucket, and within a bucket the latest
    // insertion first.
    auto model_order = [&] {
      std::vector<Item*> out;
      for (auto& chain : model) out.insert(out.end(), chain.begin(), chain.end());
      return out;
    };
    // Reads the element's key, so it has to run before the element is freed.
    auto model_erase = [&](Item* item) {
      auto& chain = model[item->key % buckets];
      chain.erase(std::find(chain.begin(), chain.end(), item));
      by_key.erase(item->key);
    };
    for (int step = 0; step < 600; ++step) {
      std::uint32_t key = random() % 97;  // keys collide in the buckets
      switch (random() % 6) {
        case 0:
        case 1:
          // A key that is present is not inserted again, so the test says nothing about duplicates
          // in a hash table.
          if (!by_key.count(key)) {
            Item* item = make_item(key);
            DsInsertHashElement(t, item);
            model[key % buckets].push_front(item);
            by_key[key] = item;
          }
          break;
        case 2:
          if (by_key.count(key)) {
            Item* item = by_key[key];
            model_erase(item);
            // Only unlinks. The element belongs to the test again, which deletes it without
            // raising g_freed.
            DsRemoveHashElement(t, item);
            delete item;
          }
          break;
        case 3:
          if (by_key.count(key)) {
            Item* item = by_key[key];
            model_erase(item);
            // Unlinks and calls the table's free function, so this removal is expected in g_freed.
            DsRemoveAndFreeHashElement(t, item);
            ++freed_expected;
          }
          break;
        default: {
          void* found = DsFindHashElement(t, key);
          EXPECT_EQ(found, by_key.count(key) ? by_key[key] : nullptr) << key;
          EXPECT_EQ(DsFindHashElement(t, key), found);  // the cache answers the same
        }
      }
      ASSERT_EQ(t->count, static_cast<int>(by_key.size()));
    }
    std::vector<Item*> order = model_order();
    EXPECT_EQ(hash_forward(t), order);
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(hash_backward(t), order);
    EXPECT_EQ(g_freed, freed_expected);

    // A walk that removes what it is given and others.
    std::vector<Item*> present = model_order();
    WalkProbe probe{&random, &present, {}, {}, nullptr, t};
    probe.remove = [](void* table, Item* item) {
      DsRemoveAndFreeHashElement(static_cast<DsHashTable*>(table), item);
    };
    // From here on the model and by_key may point to freed elements. Only present is kept up to
    // date by the walk, and the checks below use that.
    DsForEachHashElement(t, walk_step, &probe);
    check_walk(probe);
    EXPECT_EQ(hash_forward(t).size(), present.size());
    g_freed = 0;
    // Read before the table is gone; destroying has to free exactly the elements that the walk
    // left.
    int left = t->count;
    DsDestroyHashTable(t);
    EXPECT_EQ(g_freed, left);
  }
}

TEST(DsHashTable, SharedChainAndCache) {
  // The table does not own its elements here, so the test can still look at them after a removal
  // or the destruction and deletes them itself.
  DsHashTable* t = DsCreateHashTable(11, DS_FREE_NONE);
  Item* a = make_item(3);
  Item* b = make_item(14);  // 3 + 11: the same chain, in front of a
  DsInsertHashElement(t, a);
  DsInsertHashElement(t, b);
  EXPECT_EQ(t->buckets[3], b);
  EXPECT_EQ(DsFindHashElement(t, 14), b);
  EXPECT_EQ(t->last_found, b);
  DsRemoveHashElement(t, b);  // the cache moves on
  EXPECT_EQ(t->last_found, a);
  EXPECT_EQ(DsFindHashElement(t, 14), nullptr);
  EXPECT_EQ(DsFindHashElement(t, 3), a);
  DsRemoveHashElement(t, b);  // not in the table any more: nothing
  EXPECT_EQ(t->count, 1);
  // Destroying with "none" leaves the element alone.
  DsDestroyHashTable(t);
  // Reading the element is allowed, since the table did not free it. Its link was reset, so it no
  // longer points at a former neighbour.
  EXPECT_EQ(a->hash.next, nullptr);
  delete a;
  delete b;
  // The bucket number is the key modulo the number of buckets, so a table of none is refused with
  // null.
  EXPECT_EQ(DsCreateHashTable(0, DS_FREE_NONE), nullptr);
}

TEST(DsHashTable, FindByBytesAndByPointer) {
  // The name lies in the element itself, the alias is a pointer to text elsewhere, hence a lookup
  // function for each.
  struct Named {
    DsHashLinks links;
    char name[8];
    const char* alias;
  };
  Named a{{1, nullptr, nullptr}, "alpha", "one"};
  Named b{{2, nullptr, nullptr}, "beta", "two"};
  // The elements are local variables and must not be freed by the table.
  DsHashTable* t = DsCreateHashTable(5, DS_FREE_NONE);
  DsInsertHashElement(t, &a);
  DsInsertHashElement(t, &b);
  // The length 5 includes the NUL, so the whole text is compared and a longer name starting with
  // "beta" would not match.
  EXPECT_EQ(DsFindHashElementByData(t, offsetof(Named, name), "beta", 5), &b);
  EXPECT_EQ(DsFindHashElementByData(t, offsetof(Named, name), "gamma", 6), nullptr);
  EXPECT_EQ(DsFindHashElementByPointer(t, offsetof(Named, alias), "one", 4), &a);
  EXPECT_EQ(DsFindHashElementByPointer(t, offsetof(Named, alias), "six", 4), nullptr);
  DsDestroyHashTable(t);
}

TEST(DsHashTable, InPlaceTableAndOwnLayout) {
  DsHashTable t;
  // The key is the member behind the links, and the list's links serve as chain links. The table
  // itself is a local variable, so it is released below and not destroyed.
  ASSERT_EQ(DsInitHashTable(&t, 7, offsetof(Item, key), kListNext, kListPrevious, free_item), 1);
  g_freed = 0;
  for (std::uint32_t k : {5u, 12u, 6u}) {
    // The default key stays 0 and only the other one is set. A table that ignored the given offset
    // would see three equal keys and not find 12.
    Item* item = make_item(0);
    item->key = k;
    DsInsertHashElement(&t, item);
  }
  EXPECT_EQ(static_cast<Item*>(DsFindHashElement(&t, 12))->key, 12u);
  EXPECT_EQ(static_cast<Item*>(DsFirstHashElement(&t))->key, 12u);  // bucket 5: 12, then 5
  // Frees the elements and gives up the buckets, but leaves the table's own memory to its owner,
  // which is why its member can still be read.
  DsReleaseHashTable(&t);
  EXPECT_EQ(g_freed, 3);
  EXPECT_EQ(t.buckets, nullptr);
}

// A free function that also takes the element's partner out: destroying
// must neither touch a freed element nor lose one.
DsHashTable* g_partner_table = nullptr;
// Holds each pair in both directions, so either of the two finds the other. The hash table test
// and the tree test share it, and each leaves it empty.
std::map<Item*, Item*> g_partner;
void free_with_partner(void* element) {
  auto* item = static_cast<Item*>(element);
  auto it = g_partner.find(item);
  if (it != g_partner.end()) {
    Item* partner = it->second;
    // Both entries go before the partner is removed. That removal calls this function again for
    // the partner, which then finds no entry and just frees it; otherwise the two would go on
    // removing each other. Erasing one map entry leaves the iterator to the other valid.
    g_partner.erase(partner);
    g_partner.erase(it);
    DsRemoveAndFreeHashElement(g_partner_table, partner);
  }
  free_item(element);
}

TEST(DsHashTable, DestroyWhileTheFreeFunctionRemovesOthers) {
  g_partner_table = DsCreateHashTable(3, free_with_partner);
  std::vector<Item*> items;
  for (std::uint32_t k = 0; k < 40; ++k) {
    items.push_back(make_item(k));
    DsInsertHashElement(g_partner_table, items.back());
  }
  // With 40 elements, 0 is paired with 39, 2 with 37 and so on to 38 with 1. An even index always
  // meets an odd one, so nobody is left out or paired twice.
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    // Partners far apart in iteration order.
    g_partner[items[i]] = items[items.size() - 1 - i];
    g_partner[items[items.size() - 1 - i]] = items[i];
  }
  g_freed = 0;
  DsDestroyHashTable(g_partner_table);
  // A number below 40 would mean a lost element, one above it an element freed twice.
  EXPECT_EQ(g_freed, 40);
  g_partner.clear();
}

TEST(DsContainers, DestroyedFromInsideTheirOwnWalk) {
  // The walk's function destroys the container: the walk ends there
  // without touching the container again.
  g_freed = 0;
  DsHashTable* table = DsCreateHashTable(3, free_item);
  DsTree* tree = DsCreateTree(kTreeBase, free_item, compare_keys);
  DsList* list = DsCreateList(free_item, kListNext, kListPrevious);
  for (std::uint32_t k = 0; k < 6; ++k) {
    DsInsertHashElement(table, make_item(k));
    DsInsertTreeElement(tree, make_item(k));
    DsInsertListTail(list, make_item(k));
  }
  int calls = 0;
  // Carries what the functions below need, since they are lambdas without captures, passed as
  // plain function pointers.
  struct Target {
    DsHashTable* table;
    DsTree* tree;
    DsList* list;
    int* calls;
  } target{table, tree, list, &calls};
  // The element handed to the function is freed as well during the call, so the walk can read
  // neither its links nor the container when the call returns.
  DsForEachHashElement(
      table,
      [](void*, void* a) {
        auto* t = static_cast<Target*>(a);
        ++*t->calls;
        DsDestroyHashTable(t->table);
      },
      &target);
  DsInOrderTree(
      tree,
      [](void*, void* a) {
        auto* t = static_cast<Target*>(a);
        ++*t->calls;
        DsDestroyTree(t->tree);
      },
      &target);
  DsForEachListElement(
      list,
      [](void*, void* a) {
        auto* t = static_cast<Target*>(a);
        ++*t->calls;
        DsDestroyList(t->list);
      },
      &target);
  // One call for each walk, although each container held six elements; all 3 * 6 were freed.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(g_freed, 18);
}

// ---- list ----

std::vector<Item*> list_order(DsList* l, bool forward) {
  std::vector<Item*> out;
  // Follows the links in the elements directly, so that the order is checked without the list's
  // own walks.
  for (void* e = forward ? l->head : l->tail; e;
       e = forward ? static_cast<Item*>(e)->list_next : static_cast<Item*>(e)->list_previous)
    out.push_back(static_cast<Item*>(e));
  return out;
}

TEST(DsListModel, RandomOperations) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    DsList* l = DsCreateList(free_item, kListNext, kListPrevious);
    std::list<Item*> model;
    // Null for an empty list and in a quarter of the other cases, to exercise the insertions
    // without a reference element.
    auto pick = [&]() -> Item* {
      if (model.empty() || random() % 4 == 0) return nullptr;
      auto it = model.begin();
      std::advance(it, random() % model.size());
      return *it;
    };
    for (int step = 0; step < 400; ++step) {
      Item* at = pick();
      Item* item = make_item(static_cast<std::uint32_t>(step));
      switch (random() % 7) {
        case 0:
          // After null means at the head, so the element becomes the first one.
          DsInsertListAfter(l, at, item);
          model.insert(at ? std::next(std::find(model.begin(), model.end(), at)) : model.begin(),
                       item);
          break;
        case 1:
          // Before null means at the tail, the mirror image of the case above.
          DsInsertListBefore(l, at, item);
          model.insert(at ? std::find(model.begin(), model.end(), at) : model.end(), item);
          break;
        case 2:
          DsInsertListHead(l, item);
          model.push_front(item);
          break;
        case 3:
          DsInsertListTail(l, item);
          model.push_back(item);
          break;
        default:
          // The element made for this step is not needed when removing, and the null keeps the
          // check below from taking it for an insertion.
          delete item;
          item = nullptr;
          if (at) {
            // Worked out before the removal: removing the current element leaves no current one,
            // while removing another leaves it alone. The pointer AT is only compared, never
            // followed, once it is freed.
            void* current = l->current == at ? nullptr : l->current;
            model.remove(at);
            DsRemoveAndFreeListElement(l, at);
            EXPECT_EQ(l->current, current);
          }
      }
      if (item) {
        // Each of the four insertions makes the new element the current one.
        EXPECT_EQ(l->current, item);
      }
      ASSERT_EQ(l->count, static_cast<int>(model.size()));
    }
    std::vector<Item*> forward(model.begin(), model.end());
    EXPECT_EQ(list_order(l, true), forward);
    std::reverse(forward.begin(), forward.end());
    EXPECT_EQ(list_order(l, false), forward);

    // The reverse walk starts from what the forward walk has left, so it runs on a list that has
    // already been thinned out.
    for (bool reverse : {false, true}) {
      std::vector<Item*> present = list_order(l, true);
      WalkProbe probe{&random, &present, {}, {}, nullptr, l};
      probe.remove = [](void* list, Item* item) {
        DsRemoveAndFreeListElement(static_cast<DsList*>(list), item);
      };
      if (reverse)
        DsForEachListElementReverse(l, walk_step, &probe);
      else
        DsForEachListElement(l, walk_step, &probe);
      check_walk(probe);
      EXPECT_EQ(list_order(l, true), present);
    }
    DsDestroyList(l);
  }
}

TEST(DsList, FindAndClear) {
  DsList* l = DsCreateList(free_item, kListNext, kListPrevious);
  for (const char* name : {"one", "two", "three"}) {
    Item* item = make_item(0);
    std::snprintf(item->name, sizeof item->name, "%s", name);
    DsInsertListTail(l, item);
  }
  // The length 4 takes in the NUL, as it does for the name that is not found.
  auto* two = static_cast<Item*>(DsFindListElementByData(l, offsetof(Item, name), "two", 4));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two, static_cast<Item*>(l->head)->list_next);
  EXPECT_EQ(DsFindListElementByData(l, offsetof(Item, name), "four", 5), nullptr);
  g_freed = 0;
  // Frees the elements but keeps the list, whose members are still read below and which is
  // destroyed separately.
  DsClearList(l);
  EXPECT_EQ(g_freed, 3);
  EXPECT_EQ(l->head, nullptr);
  EXPECT_EQ(l->count, 0);
  DsDestroyList(l);
}

// ---- tree ----

// The recursive walks, as plain reference for the tree's own.
void reference_pre(const Item* e, int depth, std::vector<std::pair<Item*, int>>* out) {
  if (!e) return;
  out->push_back({const_cast<Item*>(e), depth});
  reference_pre(static_cast<Item*>(e->tree.left), depth + 1, out);
  reference_pre(static_cast<Item*>(e->tree.right), depth + 1, out);
}
// Gives an element its depth on the way down, starting from 1 at the root, but records it only
// after both subtrees.
void reference_post(const Item* e, int depth, std::vector<std::pair<Item*, int>>* out) {
  if (!e) return;
  reference_post(static_cast<Item*>(e->tree.left), depth + 1, out);
  reference_post(static_cast<Item*>(e->tree.right), depth + 1, out);
  out->push_back({const_cast<Item*>(e), depth});
}

struct DepthRecorder {
  DsTree* tree;
  std::vector<std::pair<Item*, int>> seen;
};
// The tree's depth describes the element being visited and is valid only during the call; after
// the walk it is 0 again.
void record_depth(void* element, void* argument) {
  auto* r = static_cast<DepthRecorder*>(argument);
  r->seen.push_back({static_cast<Item*>(element), r->tree->depth});
}

// Goes from element to element with the stepping functions, which makes it a check independent of
// DsInOrderTree.
std::vector<Item*> in_order(DsTree* t) {
  std::vector<Item*> out;
  for (void* e = DsFirstTreeElement(t); e; e = DsNextTreeElement(t, e))
    out.push_back(static_cast<Item*>(e));
  return out;
}
std::vector<Item*> values_of(const std::map<std::uint32_t, Item*>& m) {
  std::vector<Item*> out;
  for (auto& [k, v] : m) out.push_back(v);
  return out;
}

void collect(void* element, void* argument) {
  static_cast<std::vector<Item*>*>(argument)->push_back(static_cast<Item*>(element));
}

TEST(DsTreeModel, RandomOperations) {
  DsReportCapture reports;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    DsTree* t = DsCreateTree(kTreeBase, free_item, compare_keys);
    std::map<std::uint32_t, Item*> model;
    DsReportCapture::reports().clear();
    int duplicates = 0;
    for (int step = 0; step < 500; ++step) {
      // A key for lookups is a whole element of which only the key member is set, because the
      // comparison reads both of its arguments as Items.
      Item probe{};
      probe.key = random() % 200;
      switch (random() % 5) {
        case 0:
        case 1: {
          Item* item = make_item(probe.key);
          // A refused duplicate does not become the tree's: the test deletes it and later expects
          // one report for each.
          int inserted = DsInsertTreeElement(t, item);
          EXPECT_EQ(inserted, model.count(probe.key) ? 0 : 1);
          if (inserted)
            model[probe.key] = item;
          else
            ++duplicates, delete item;
          break;
        }
        case 2:
          if (model.count(probe.key)) {
            DsRemoveAndFreeTreeElement(t, model[probe.key]);
            model.erase(probe.key);
          }
          break;
        default: {
          auto exact = model.find(probe.key);
          EXPECT_EQ(DsFindTreeElement(t, &probe), exact == model.end() ? nullptr : exact->second);
          auto at = model.lower_bound(probe.key);
          // Find wants the exact key, search takes the smallest one that is not less. With 10 and
          // 20 in the tree, searching for 15 gives 20 and searching for 21 gives null.
          EXPECT_EQ(DsSearchTreeElement(t, &probe), at == model.end() ? nullptr : at->second);
        }
      }
      ASSERT_EQ(t->count, static_cast<int>(model.size()));
    }
    EXPECT_EQ(DsReportCapture::reports().size(), static_cast<std::size_t>(duplicates));
    std::vector<Item*> sorted = values_of(model);
    EXPECT_EQ(in_order(t), sorted);
    std::vector<Item*> backward;
    for (void* e = DsLastTreeElement(t); e; e = DsPreviousTreeElement(t, e))
      backward.push_back(static_cast<Item*>(e));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, sorted);

    // The walks against the recursive reference, with their depths.
    for (int order = 0; order < 3; ++order) {
      DepthRecorder r{t, {}};
      std::vector<std::pair<Item*, int>> expected;
      if (order == 0) {
        DsPreOrderTree(t, record_depth, &r);
        reference_pre(static_cast<Item*>(t->root), 1, &expected);
      } else if (order == 1) {
        DsInOrderTree(t, record_depth, &r);
        std::vector<std::pair<Item*, int>> all;
        // The in-order result combines two references: the sequence comes from the sorted model,
        // the depth of each element from the recursive pre-order walk.
        reference_pre(static_cast<Item*>(t->root), 1, &all);
        for (Item* e : sorted)
          expected.push_back(
              *std::find_if(all.begin(), all.end(), [e](const auto& p) { return p.first == e; }));
      } else {
        DsPostOrderTree(t, record_depth, &r);
        reference_post(static_cast<Item*>(t->root), 1, &expected);
      }
      EXPECT_EQ(r.seen, expected) << "order " << order;
      EXPECT_EQ(t->depth, 0);
    }

    // Range walk: [low, high) as the model says.
    Item low{}, high{};
    low.key = random() % 200;
    // The range spans 0 to 79 keys. When both bounds are equal it is empty, and neither walk nor
    // removal may touch anything.
    high.key = low.key + random() % 80;
    std::vector<Item*> ranged;
    DsWalkTreeRange(t, &low, &high, collect, &ranged);
    std::vector<Item*> expected_range;
    for (auto it = model.lower_bound(low.key); it != model.lower_bound(high.key); ++it)
      expected_range.push_back(it->second);
    EXPECT_EQ(ranged, expected_range);

    // A walk that removes as it goes.
    std::vector<Item*> present = in_order(t);
    WalkProbe probe{&random, &present, {}, {}, nullptr, t};
    probe.remove = [](void* tree, Item* item) {
      DsRemoveAndFreeTreeElement(static_cast<DsTree*>(tree), item);
    };
    // Odd seeds remove during an in-order walk, even ones during a post-order walk. The removals
    // change the shape of the tree under the walk in both cases.
    if (seed % 2)
      DsInOrderTree(t, walk_step, &probe);
    else
      DsPostOrderTree(t, walk_step, &probe);
    check_walk(probe);
    std::sort(present.begin(), present.end(),
              [](const Item* a, const Item* b) { return a->key < b->key; });
    EXPECT_EQ(in_order(t), present);

    // Range removal.
    model.clear();
    // The walk has freed elements that the old model still pointed to, so the model is built anew
    // from the survivors.
    for (Item* e : present) model[e->key] = e;
    g_freed = 0;
    // The same bounds as in the range walk, low included and high not. The final 1 asks for the
    // elements to be freed, which g_freed then confirms.
    DsRemoveTreeRange(t, &low, &high, 1);
    int in_range = 0;
    for (auto it = model.lower_bound(low.key); it != model.lower_bound(high.key);) {
      ++in_range;
      it = model.erase(it);
    }
    EXPECT_EQ(g_freed, in_range);
    EXPECT_EQ(in_order(t), values_of(model));
    g_freed = 0;
    int left = t->count;
    DsDestroyTree(t);
    EXPECT_EQ(g_freed, left);
  }
}

// In a search tree the keys in pre-order determine the shape completely, so comparing this text
// compares the structure and not just the contents.
std::string keys_pre_order(DsTree* t) {
  std::vector<Item*> out;
  DsPreOrderTree(t, collect, &out);
  std::string s;
  for (Item* e : out) s += std::to_string(e->key) + " ";
  return s;
}

TEST(DsTree, RemovalKeepsTheShapeRule) {
  DsTree* t = DsCreateTree(kTreeBase, free_item, compare_keys);
  std::map<std::uint32_t, Item*> items;
  // The order matters: the tree does not rebalance, so another sequence of the same keys would
  // give another shape and other texts below.
  for (std::uint32_t k : {50u, 30u, 70u, 20u, 40u, 60u, 80u, 65u}) {
    items[k] = make_item(k);
    DsInsertTreeElement(t, items[k]);
  }
  EXPECT_EQ(keys_pre_order(t), "50 30 20 40 70 60 65 80 ");
  // 70 takes 50's place; 30's subtree hangs under 60, the leftmost of 70.
  DsRemoveAndFreeTreeElement(t, items[50]);
  EXPECT_EQ(keys_pre_order(t), "70 60 30 20 40 65 80 ");
  // Without a right subtree the left one takes the place.
  DsRemoveAndFreeTreeElement(t, items[40]);
  // With the leaf 40 gone, 30 has only 20 on its left, and that moves up to be the left child of
  // 60.
  DsRemoveAndFreeTreeElement(t, items[30]);
  EXPECT_EQ(keys_pre_order(t), "70 60 20 65 80 ");
  DsDestroyTree(t);
}

TEST(DsTree, Reports) {
  DsReportCapture reports;
  DsTree* t = DsCreateTree(kTreeBase, free_item, compare_keys);
  Item* a = make_item(5);
  Item* b = make_item(5);
  EXPECT_EQ(DsInsertTreeElement(t, a), 1);
  EXPECT_EQ(DsInsertTreeElement(t, b), 0);
  EXPECT_EQ(t->count, 1);
  // The first element stays in its place; the second is still the test's to delete.
  EXPECT_EQ(t->root, a);
  delete b;
  Item probe{};
  probe.key = 6;
  EXPECT_EQ(DsSearchTreeElement(t, &probe), nullptr);  // beyond every element
  // The tree keeps the comparison in a member, so it can be exchanged for one that breaks the rule
  // of -1, 0 and 1.
  t->compare = [](const void*, const void*) { return 7; };
  EXPECT_EQ(DsFindTreeElement(t, &probe), nullptr);
  EXPECT_EQ(DsSearchTreeElement(t, &probe), nullptr);
  Item* c = make_item(1);
  // The comparison with the root is already illegal, so nothing is inserted and the element
  // remains the test's.
  EXPECT_EQ(DsInsertTreeElement(t, c), 0);
  delete c;
  // One report for each failed call, in the order of the calls. The search beyond the last element
  // above is an ordinary result and leaves none.
  EXPECT_EQ(DsReportCapture::reports(),
            (std::vector<std::string>{"DsInsertTreeElement: duplicate key\n",
                                      "DsFindTreeElement: illegal value of compare()\n",
                                      "DsSearchTreeElement: illegal value of compare()\n",
                                      "DsInsertTreeElement: illegal value of compare()\n"}));
  t->compare = compare_keys;
  DsDestroyTree(t);
}

TEST(DsTree, SequentialKeysDoNotExhaustTheStack) {
  // Ids as the shell hands them out: the tree becomes a list as deep as its
  // element count, which recursive walks would not survive.
  constexpr std::uint32_t kCount = 20000;
  DsTree* t = DsCreateTree(kTreeBase, free_item, compare_keys);
  for (std::uint32_t k = 0; k < kCount; ++k) DsInsertTreeElement(t, make_item(k));
  int visits = 0;
  auto count = [](void*, void* n) { ++*static_cast<int*>(n); };
  DsPreOrderTree(t, count, &visits);
  DsInOrderTree(t, count, &visits);
  DsPostOrderTree(t, count, &visits);
  // Three walks over 20000 elements, counted in one variable.
  EXPECT_EQ(visits, 3 * static_cast<int>(kCount));
  g_freed = 0;
  // Destroying has to cope with the same depth as the walks.
  DsDestroyTree(t);
  EXPECT_EQ(g_freed, static_cast<int>(kCount));
}

// A free function that removes another element of the tree while the tree
// is destroyed.
DsTree* g_partner_tree = nullptr;
void free_tree_partner(void* element) {
  auto* item = static_cast<Item*>(element);
  auto it = g_partner.find(item);
  if (it != g_partner.end()) {
    Item* partner = it->second;
    // As with the hash table, the pair is forgotten first, so that the nested call for the partner
    // ends without another removal.
    g_partner.erase(partner);
    g_partner.erase(it);
    DsRemoveAndFreeTreeElement(g_partner_tree, partner);
  }
  free_item(element);
}

TEST(DsTree, DestroyWhileTheFreeFunctionRemovesOthers) {
  g_partner_tree = DsCreateTree(kTreeBase, free_tree_partner, compare_keys);
  std::mt19937 random(7);
  std::vector<Item*> items;
  std::set<std::uint32_t> keys;
  while (keys.size() < 64) keys.insert(random() % 1000);
  // The set yields distinct keys in ascending order. No insertion is refused, and each key goes to
  // the right of the one before it.
  for (std::uint32_t k : keys) {
    items.push_back(make_item(k));
    DsInsertTreeElement(g_partner_tree, items.back());
  }
  // Pairs neighbours of a shuffled sequence, so partners lie anywhere above or below each other in
  // the tree. As 64 is even, each element has one.
  std::shuffle(items.begin(), items.end(), random);
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    g_partner[items[i]] = items[i + 1];
    g_partner[items[i + 1]] = items[i];
  }
  g_freed = 0;
  DsDestroyTree(g_partner_tree);
  EXPECT_EQ(g_freed, 64);
  g_partner.clear();
}

// ---- where-used table ----

// A link in both trees, ordered owner-user-resource in one and
// user-resource-owner in the other.
struct Link {
  std::uint32_t owner, user, resource;
  int count;
  // Two separate sets of links let the same Link be in both trees at once, without a copy or a
  // node of its own.
  DsTreeLinks owner_links;
  DsTreeLinks user_links;
};

// Compares the numbers in the order given, the first difference deciding, and returns only the
// three values that the tree accepts.
int compare3(std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t b1,
             std::uint32_t b2, std::uint32_t b3) {
  if (a1 != b1) return a1 < b1 ? -1 : 1;
  if (a2 != b2) return a2 < b2 ? -1 : 1;
  if (a3 != b3) return a3 < b3 ? -1 : 1;
  return 0;
}
int compare_owner(const void* key, const void* element) {
  auto* a = static_cast<const Link*>(key);
  auto* b = static_cast<const Link*>(element);
  return compare3(a->owner, a->user, a->resource, b->owner, b->user, b->resource);
}
// With the user in front, all links of one user lie next to each other, so a range of this tree
// can select them.
int compare_user(const void* key, const void* element) {
  auto* a = static_cast<const Link*>(key);
  auto* b = static_cast<const Link*>(element);
  return compare3(a->user, a->resource, a->owner, b->user, b->resource, b->owner);
}
int g_uses = 0;  // the owners' use count, summed
// Returns the new count, as decrement does. Both keep the total in g_uses in step, so the tests
// can compare it with the sum over the links.
int increment(void* link, int n) {
  g_uses += n;
  return static_cast<Link*>(link)->count += n;
}
int decrement(void* link, int n) {
  g_uses -= n;
  return static_cast<Link*>(link)->count -= n;
}
int link_count(void* link) { return static_cast<Link*>(link)->count; }
int g_links_freed = 0;
void free_link(void* link) {
  ++g_links_freed;
  delete static_cast<Link*>(link);
}

// Each tree gets the offset of its own links and the comparison that orders it. The callbacks give
// the table access to a count whose place in the element it does not know.
DsWhereUsed* make_where_used() {
  return DsCreateWhereUsed(offsetof(Link, owner_links), compare_owner, offsetof(Link, user_links),
                           compare_user, increment, decrement, link_count, free_link);
}

std::vector<Link*> tree_order(DsTree* t) {
  std::vector<Link*> out;
  for (void* e = DsFirstTreeElement(t); e; e = DsNextTreeElement(t, e))
    out.push_back(static_cast<Link*>(e));
  return out;
}

TEST(DsWhereUsedModel, RandomUsesAndReleases) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    DsWhereUsed* w = make_where_used();
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    // The order of the tuples is that of the owners' tree, so the map can be compared with it
    // directly.
    std::map<Key, Link*> model;  // owner, user, resource
    g_uses = 0;
    g_links_freed = 0;
    int freed = 0;
    for (int step = 0; step < 400; ++step) {
      // Only 6 * 6 * 3 = 108 different links, so a step often meets one that is already there. The
      // braces fix the order of the three random calls, which keeps a seed reproducible.
      Key key{random() % 6, random() % 6, random() % 3};
      auto it = model.find(key);
      switch (random() % 5) {
        case 0:
        case 1:
          if (it == model.end()) {
            auto* link = new Link{std::get<0>(key), std::get<1>(key), std::get<2>(key), 0, {}, {}};
            // The link starts with a count of 0, and adding it counts the first use.
            ASSERT_EQ(DsAddWhereUsed(w, link), 1);
            model[key] = link;
          } else {
            increment(it->second, 1);  // one more use of a known link
          }
          break;
        case 2:
          if (it != model.end()) {
            // Read before the call, because dropping the last use frees the link. With a higher
            // count the link stays in both trees.
            bool last = it->second->count == 1;
            DsDropWhereUsed(w, it->second);
            if (last) model.erase(it), ++freed;
          }
          break;
        case 3:
          if (it != model.end()) {
            // Frees the link however many uses it has. They must leave the total as well, or the
            // sum at the end would not match.
            DsReleaseWhereUsed(w, it->second);
            model.erase(it);
            ++freed;
          }
          break;
        default: {
          // Everything one user uses, or everything of one owner.
          std::uint32_t id = random() % 6;
          // The least possible link of this owner and that of the next one enclose just the links
          // wanted, as the upper bound is excluded.
          Link low{id, 0, 0, 0, {}, {}}, high{id + 1, 0, 0, 0, {}, {}};
          bool by_owner = random() % 2;
          if (by_owner) {
            DsReleaseOwnerRange(w, &low, &high);
          } else {
            // For the other tree the number belongs in the second member, the user, which its
            // comparison looks at first.
            low = {0, id, 0, 0, {}, {}};
            high = {0, id + 1, 0, 0, {}, {}};
            DsReleaseUserRange(w, &low, &high);
          }
          for (auto m = model.begin(); m != model.end();)
            if ((by_owner ? std::get<0>(m->first) : std::get<1>(m->first)) == id)
              m = model.erase(m), ++freed;
            else
              ++m;
        }
      }
      ASSERT_EQ(g_links_freed, freed);
    }
    std::vector<Link*> by_owner, by_user;
    int uses = 0;
    for (auto& [k, link] : model) by_owner.push_back(link), uses += link->count;
    by_user = by_owner;
    std::sort(by_user.begin(), by_user.end(),
              [](const Link* a, const Link* b) { return compare_user(a, b) < 0; });
    EXPECT_EQ(tree_order(w->owners), by_owner);
    EXPECT_EQ(tree_order(w->users), by_user);
    // The total kept by the callbacks equals the uses of the links still present, so no removal
    // has forgotten or repeated any.
    EXPECT_EQ(g_uses, uses);
    DsDestroyWhereUsed(w);
    // Each remaining link is freed once, although it is in two trees.
    EXPECT_EQ(g_links_freed, freed + static_cast<int>(model.size()));
  }
}

TEST(DsWhereUsed, RefusedLinkIsNotCounted) {
  DsReportCapture reports;
  DsWhereUsed* w = make_where_used();
  g_uses = 0;
  auto* a = new Link{1, 2, 0, 0, {}, {}};
  // Equal to the first link in all three numbers, so both comparisons take it for a duplicate.
  auto* twin = new Link{1, 2, 0, 0, {}, {}};
  EXPECT_EQ(DsAddWhereUsed(w, a), 1);
  EXPECT_EQ(DsAddWhereUsed(w, twin), 0);
  // The refused link has raised neither the use count nor the number of elements in the users'
  // tree, and the test still owns it.
  EXPECT_EQ(g_uses, 1);
  EXPECT_EQ(w->users->count, 1);
  delete twin;
  g_links_freed = 0;
  DsDestroyWhereUsed(w);
  EXPECT_EQ(g_links_freed, 1);
}

}  // namespace
