// Skip list: errors, duplicates, levels, the dump, and a model check with
// live cursors while nodes are deleted under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "ds_sl.h"
#include "qortest.h"

namespace {

// Only key takes part in the ordering; the tests tell records with equal keys apart by address.
struct Rec {
  int key;
  int tag;
};

// Both arguments are read as Rec, so a search key has to be a whole record. The difference of two
// comparisons gives -1, 0 or 1 without the overflow that a - b could have: 5 against 3 gives 1 - 0
// = 1.
int compare_rec(const void* key, const void* data) {
  int a = static_cast<const Rec*>(key)->key;
  int b = static_cast<const Rec*>(data)->key;
  return (a > b) - (a < b);
}

int key_of(void* data) { return static_cast<Rec*>(data)->key; }

// A list in a memory id of its own, so that a test can see that every node
// went back.
struct ListFixture {
  // Must stay declared before list: members are initialised in declaration order, and list is
  // created in this id.
  long id = mal_new_id(0, 0, nullptr, "ds_sl test");
  DS_sl* list = DS_sl_Create(id);
  ListFixture() {
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(DS_sl_Init(list, compare_rec), 1);
  }
  // The order matters: the list gives its nodes back first, then the id is checked for leftovers,
  // and only then is the id deleted. Tests free their cursors in their own bodies, before this
  // runs.
  ~ListFixture() {
    if (list) DS_sl_Destroy(list);
    EXPECT_FALSE(mal_id_has_used(id)) << "a node was not freed";
    mal_delete_id(id, "ds_sl_test@50");
  }
};

TEST(DsSl, ErrorTexts) {
  // 3 and -1 lie just outside the valid codes, one on each side.
  const std::pair<int, const char*> cases[] = {{0, "DS_SL_NOT_EXISTS"},
                                               {1, "DS_SL_DUPLICATE"},
                                               {2, "DS_SL_MEMORY"},
                                               {3, "Invalid DS_sl_ErrorCode"},
                                               {-1, "Invalid DS_sl_ErrorCode"}};
  for (auto& [code, text] : cases) EXPECT_STREQ(DS_sl_ErrorText(code), text);
}

TEST(DsSl, RefusesADuplicateAndKeepsTheFirst) {
  ListFixture f;
  Rec a{5, 1}, b{5, 2}, c{3, 0};
  ASSERT_EQ(DS_sl_Insert(f.list, &a), 1);
  ASSERT_EQ(DS_sl_Insert(f.list, &c), 1);
  EXPECT_EQ(DS_sl_Insert(f.list, &b), 0);
  EXPECT_EQ(DS_sl_Error(f.list), DS_SL_DUPLICATE);
  void* found = nullptr;
  // b has the key of a but another address, so getting &a back shows that the refused insert
  // replaced nothing.
  ASSERT_EQ(DS_sl_Find(f.list, &b, &found), 1);
  EXPECT_EQ(found, &a);
  Rec missing{4, 0};
  EXPECT_EQ(DS_sl_Find(f.list, &missing, &found), 0);
  EXPECT_EQ(DS_sl_Error(f.list), DS_SL_NOT_EXISTS);
  EXPECT_EQ(DS_sl_Delete(f.list, &missing), 0);
  EXPECT_EQ(DS_sl_Error(f.list), DS_SL_NOT_EXISTS);
}

TEST(DsSl, DuplicatesKeepInsertionOrderAndCursorsStepThroughDeletedOnes) {
  ListFixture f;
  // Has to precede the inserts, or the second 5 would be refused as in the test above.
  DS_sl_AllowDuplicates(f.list);
  // In list order these are 2, then the three 5s as r[0], r[1], r[2], then 7.
  Rec r[] = {{5, 0}, {5, 1}, {5, 2}, {7, 3}, {2, 4}};
  for (Rec& x : r) ASSERT_EQ(DS_sl_Insert(f.list, &x), 1);
  void* d = nullptr;
  ASSERT_EQ(DS_sl_Find(f.list, &r[2], &d), 1);
  EXPECT_EQ(d, &r[0]) << "the first of the equal nodes";

  DS_sl_Cursor* c = DS_sl_CursorCreate(f.list);
  ASSERT_EQ(DS_sl_CursorSeek(c, &r[0], &d), 1);
  EXPECT_EQ(d, &r[0]);
  ASSERT_EQ(DS_sl_Delete(f.list, &r[0]), 1);  // the node under the cursor
  ASSERT_EQ(DS_sl_CursorNext(c, &d), 1);
  EXPECT_EQ(d, &r[1]) << "an equal successor is not skipped";
  // From r[1] this passes r[2], which also has key 5, and lands on the 7.
  ASSERT_EQ(DS_sl_CursorSkipEqual(c, &d), 1);
  EXPECT_EQ(d, &r[3]);
  EXPECT_EQ(DS_sl_CursorNext(c, &d), 0);
  DS_sl_CursorFree(c);
}

TEST(DsSl, CursorOnDeletedNodeAdvancesToItsSuccessor) {
  ListFixture f;
  Rec r[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  for (Rec& x : r) ASSERT_EQ(DS_sl_Insert(f.list, &x), 1);
  DS_sl_Cursor* c1 = DS_sl_CursorCreate(f.list);
  DS_sl_Cursor* c2 = DS_sl_CursorCreate(f.list);
  void* d = nullptr;
  ASSERT_EQ(DS_sl_CursorSeek(c1, &r[1], &d), 1);
  ASSERT_EQ(DS_sl_CursorSeek(c2, &r[2], &d), 1);
  // Both cursor nodes go; c1's deleted node holds on to the deleted 3.
  ASSERT_EQ(DS_sl_Delete(f.list, &r[1]), 1);
  ASSERT_EQ(DS_sl_Delete(f.list, &r[2]), 1);
  EXPECT_EQ(DS_sl_Find(f.list, &r[1], &d), 0);
  // c2 lets go of the deleted 3 while c1 can still depend on it through the deleted 2; c1 must
  // nevertheless reach 4.
  DS_sl_CursorRelease(c2);
  ASSERT_EQ(DS_sl_CursorNext(c1, &d), 1);
  EXPECT_EQ(d, &r[3]);
  DS_sl_CursorFree(c1);
  DS_sl_CursorFree(c2);
}

TEST(DsSl, LevelStepsFollowTheThreshold) {
  // The list hands back the very pointers it was given, so the records are declared outside both
  // blocks and outlive each list.
  Rec r[40];
  for (int i = 0; i < 40; ++i) r[i] = {i, 0};
  {
    ListFixture f;
    DS_sl_SetLevels(f.list, 2, 0);  // every step goes up
    for (Rec& x : r) ASSERT_EQ(DS_sl_Insert(f.list, &x), 1);
    EXPECT_EQ(f.list->level, DS_SL_MAX_LEVEL);
  }
  {
    ListFixture f;
    DS_sl_SetLevels(f.list, 2, 4);  // no step can reach 4
    for (Rec& x : r) ASSERT_EQ(DS_sl_Insert(f.list, &x), 1);
    // A node takes up at least one level, so 1 is the lowest value for a list with content; 0 is
    // left for the empty list.
    EXPECT_EQ(f.list->level, 1);
    for (Rec& x : r) ASSERT_EQ(DS_sl_Delete(f.list, &x), 1);
    EXPECT_EQ(f.list->level, 0) << "empty levels are dropped";
  }
}

void print_rec(const void* data) { std::printf("[%d]", static_cast<const Rec*>(data)->key); }

// Runs as a child process because freopen redirects standard output for the whole process, which
// would swallow the test runner's own output.
QORTEST_CHILD(ds_sl_dump) {
  if (!std::freopen(args.at(0).c_str(), "w", stdout)) return 1;
  DS_sl* list = DS_sl_Create(0);
  DS_sl_Init(list, compare_rec);
  // With no step up, each node has a single link, which makes the dump's layout predictable.
  DS_sl_SetLevels(list, 2, 4);
  Rec a{1, 0}, b{2, 0};
  // The larger key goes in first, so the dump shows key order and not insertion order.
  DS_sl_Insert(list, &b);
  DS_sl_Insert(list, &a);
  DS_sl_Dump(list, print_rec);
  DS_sl_Destroy(list);
  std::fclose(stdout);
  return 0;
}

TEST(DsSl, DumpFormat) {
  qortest::TempDir dir;
  std::string path = (dir.path() / "dump.txt").string();
  ASSERT_EQ(qortest::run_child("ds_sl_dump", {path}), 0);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Standard output is in text mode on Windows: line ends may read CR LF.
  std::regex expected(
      "HEAD : Max level = 1\r?\n"
      "[0-9A-Fa-fx]+: 0:\\[1\\][0-9A-Fa-fx]+  \r?\n"
      "[0-9A-Fa-fx]+: 0:\\[2\\]NULL      \r?\n");
  // regex_match has to cover the whole text, so an additional line fails too. Addresses differ
  // between runs and are matched only by their characters.
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// The list against std::set, with four cursors that move while keys under
// them and ahead of them are deleted and inserted again. A cursor is
// modelled by the key of its node: its next node is always the first live
// key above it.
TEST(DsSl, MatchesModelWithLiveCursors) {
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Seeds std::rand as well as rng, so that whatever draws on either repeats for a given seed.
    std::srand(seed);
    ListFixture f;
    std::vector<Rec> recs(96);
    // Index equals key, so &recs[k] is the record for key k. The vector is not resized afterwards,
    // which keeps the pointers held by the list valid.
    for (int i = 0; i < 96; ++i) recs[static_cast<size_t>(i)] = {i, 0};
    std::set<int> model;
    constexpr int kCursors = 4;
    DS_sl_Cursor* cur[kCursors];
    int at[kCursors];  // key of the cursor's node, -1 when released
    for (int i = 0; i < kCursors; ++i) {
      cur[i] = DS_sl_CursorCreate(f.list);
      at[i] = -1;
    }
    // D by reference: it is read after the move that fills it.
    auto check_move = [&](int i, int ok, void*& d, std::set<int>::iterator expect) {
      if (expect == model.end()) {
        ASSERT_EQ(ok, 0);
        at[i] = -1;
      } else {
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(key_of(d), *expect);
        at[i] = *expect;
      }
    };
    for (int step = 0; step < 5000; ++step) {
      // The ranges below act as weights: 30 insert, 25 delete, 7 find, 5 first, 20 next, 6 seek, 3
      // skip equal and 4 release.
      int op = static_cast<int>(rng() % 100);
      int k = static_cast<int>(rng() % 96);
      Rec* r = &recs[static_cast<size_t>(k)];
      int ci = static_cast<int>(rng() % kCursors);
      void* d = nullptr;
      if (op < 30) {
        int ok = DS_sl_Insert(f.list, r);
        bool fresh = model.insert(k).second;
        ASSERT_EQ(ok, fresh ? 1 : 0);
        if (!fresh) {
          ASSERT_EQ(DS_sl_Error(f.list), DS_SL_DUPLICATE);
        }
      } else if (op < 55) {
        // Half of the deletions hit a node under a cursor.
        if (op < 42 && at[ci] >= 0) {
          // The cursor's key may already have been deleted; list and model must then both report
          // it absent. The entry in at stays as it is, since the cursor keeps its place on a
          // deleted node.
          k = at[ci];
          r = &recs[static_cast<size_t>(k)];
        }
        int ok = DS_sl_Delete(f.list, r);
        bool present = model.erase(k) > 0;
        ASSERT_EQ(ok, present ? 1 : 0);
        if (!present) {
          ASSERT_EQ(DS_sl_Error(f.list), DS_SL_NOT_EXISTS);
        }
      } else if (op < 62) {
        int ok = DS_sl_Find(f.list, r, &d);
        ASSERT_EQ(ok, model.count(k) ? 1 : 0);
        if (ok) {
          ASSERT_EQ(d, r);
        }
      } else if (op < 67) {
        check_move(ci, DS_sl_CursorFirst(cur[ci], &d), d, model.begin());
      } else if (op < 87) {
        if (at[ci] < 0) {
          ASSERT_EQ(DS_sl_CursorNext(cur[ci], &d), 0);
        } else {
          // With the cursor on a deleted 5 and 3, 7 and 9 live, the next is 7. If 6 is inserted
          // meanwhile it is 6, while a reinserted 5 is not visited.
          check_move(ci, DS_sl_CursorNext(cur[ci], &d), d, model.upper_bound(at[ci]));
        }
      } else if (op < 93) {
        // Unlike a step, a seek may land on the key itself: with 3 and 7 live, seeking 5 or 7
        // gives 7, and seeking 8 fails and leaves the cursor released.
        check_move(ci, DS_sl_CursorSeek(cur[ci], r, &d), d, model.lower_bound(k));
      } else if (op < 96) {
        // Keys are unique here, so skipping equals must agree with a plain step and shares its
        // model.
        if (at[ci] >= 0)
          check_move(ci, DS_sl_CursorSkipEqual(cur[ci], &d), d, model.upper_bound(at[ci]));
      } else {
        DS_sl_CursorRelease(cur[ci]);
        at[ci] = -1;
      }
      // A full walk at steps 0, 250 and so on up to 4750 compares the whole content; its own
      // cursor leaves the four under test where they are.
      if (step % 250 == 0) {
        std::vector<int> seen;
        DS_sl_Cursor* w = DS_sl_CursorCreate(f.list);
        for (int ok = DS_sl_CursorFirst(w, &d); ok; ok = DS_sl_CursorNext(w, &d))
          seen.push_back(key_of(d));
        DS_sl_CursorFree(w);
        ASSERT_EQ(seen, std::vector<int>(model.begin(), model.end()));
      }
    }
    // Cursors go before the fixture's destructor destroys the list and checks the id at the end of
    // this round.
    for (DS_sl_Cursor* c : cur) DS_sl_CursorFree(c);
  }
}

}  // namespace
