// Ordered list: insertion by the order predicate, moves, find, resort,
// delete and destroy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_olist.h"

namespace {

// Only the key takes part in ordering and matching; the tag tells elements with equal keys apart
// in the result strings.
struct Item {
  int key;
  char tag;
};

// Strictly less, so two equal keys give false both ways and a new element passes the equal ones
// already there.
bool before(const void* a, const void* b) {
  return static_cast<const Item*>(a)->key < static_cast<const Item*>(b)->key;
}
bool matches(const void* key, const void* data) {
  return *static_cast<const int*>(key) == static_cast<const Item*>(data)->key;
}
// Collects tags in the order of destruction and is shared by the tests, so SetUp clears it.
std::string destroyed;
void on_destroy(void* data) { destroyed += static_cast<Item*>(data)->tag; }

// Walking moves the current element and leaves none at the end, so checks on olist_data() must
// come before this call.
std::string forward() {
  std::string s;
  for (void* d = olist_first(); d; d = olist_next()) s += static_cast<Item*>(d)->tag;
  return s;
}
std::string backward() {
  std::string s;
  for (void* d = olist_last(); d; d = olist_prev()) s += static_cast<Item*>(d)->tag;
  return s;
}

struct OListFixture : ::testing::Test {
  OList* list = nullptr;
  void SetUp() override {
    list = static_cast<OList*>(mal_malloc(sizeof(OList), "al_olist_test@44",
                                          MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    list->order = before;
    list->match = matches;
    list->destroy = on_destroy;
    olist_select(list);
    destroyed.clear();
  }
  // Selecting null returns the list that was selected, or null once a test has destroyed it. Only
  // a surviving list is selected again, because olist_destroy works on the current list.
  void TearDown() override {
    if (olist_select(nullptr)) {
      olist_select(list);
      olist_destroy();
    }
  }
};

// With keys 3, 1, 3, 2, 9 the order grows as a, ba, bac, bdac, bdace.
TEST_F(OListFixture, InsertsBeforeTheFirstElementThePredicateHolds) {
  Item a{3, 'a'}, b{1, 'b'}, c{3, 'c'}, d{2, 'd'}, e{9, 'e'};
  for (Item* x : {&a, &b, &c, &d, &e}) {
    ASSERT_EQ(olist_insert(x), 0);
    EXPECT_EQ(olist_data(), x) << "the new element is current";
  }
  // Equal keys keep their insertion order: the predicate is strict.
  EXPECT_EQ(forward(), "bdace");
  EXPECT_EQ(backward(), "ecadb");
  EXPECT_EQ(olist_count(), 5);
  EXPECT_FALSE(olist_valid()) << "moving off the end leaves no current element";
  EXPECT_EQ(olist_next(), nullptr);

  int k = 3;
  EXPECT_EQ(olist_find(&k), &a);
  EXPECT_TRUE(olist_valid());
  k = 4;
  EXPECT_EQ(olist_find(&k), nullptr);
  EXPECT_FALSE(olist_valid());
}

TEST_F(OListFixture, ResortDeleteAndDestroy) {
  Item a{1, 'a'}, b{2, 'b'}, c{3, 'c'};
  for (Item* x : {&a, &b, &c}) ASSERT_EQ(olist_insert(x), 0);
  int k = 1;
  ASSERT_EQ(olist_find(&k), &a);
  // Changing a key in place leaves the list out of order until olist_resort moves the element.
  a.key = 5;
  olist_resort();
  EXPECT_EQ(olist_data(), &a) << "stays current";
  EXPECT_EQ(forward(), "bca");

  k = 3;
  ASSERT_EQ(olist_find(&k), &c);
  olist_delete();
  EXPECT_EQ(destroyed, "c");
  EXPECT_EQ(olist_data(), &a) << "the successor becomes current";
  EXPECT_EQ(olist_count(), 2);
  EXPECT_EQ(forward(), "ba");
  // Makes a, with key 5, current; as the last element it has no successor to take over when
  // deleted.
  olist_last();
  olist_delete();
  EXPECT_FALSE(olist_valid());
  EXPECT_EQ(forward(), "b");

  olist_destroy();
  EXPECT_EQ(destroyed, "cab");
  EXPECT_EQ(olist_select(nullptr), nullptr) << "no current list after destroy";
  EXPECT_EQ(olist_insert(&a), -1);
  EXPECT_EQ(olist_count(), 0);
}

}  // namespace
