// Handle table: numbering, growth, deferred release, and a model check.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "al_haid.h"
#include "qortest.h"

namespace {

// Tests a table that hands out long handles counting down from 0x7FFFFFFF, first with fixed
// expectations and then against a model. val turns a small number into a distinct non-null pointer
// that is compared but not dereferenced. In-process tests begin with a null table pointer, which
// the first haid_new fills in, and pass owner variables that the table writes through later.
// Releases by value go into a queue, so the tests check both the state while a pair waits and the
// state after the scan. The random test repeats each operation on its own map, free chain and
// queue and expects equal handles.
void* val(uintptr_t k) { return reinterpret_cast<void*>(k * 16 + 16); }

// Slot s has the handle kBase - s, so slot 1 gives 0x7FFFFFFE. Slot 0 would be kBase itself, which
// is not a valid handle.
constexpr long kBase = 0x7FFFFFFF;

TEST(Haid, NumbersFromTheTopAndRejectsUnknownHandles) {
  HaidTable* t = nullptr;
  long owner = -5, h1 = 0, h2 = 0;
  // The owner starts at -5, so the check below shows that haid_new wrote the handle there.
  ASSERT_EQ(haid_new(&t, val(1), &owner, &h1), 0);
  EXPECT_EQ(h1, 0x7FFFFFFE);
  EXPECT_EQ(owner, h1);
  ASSERT_EQ(haid_new(&t, val(2), nullptr, &h2), 0);
  EXPECT_EQ(h2, 0x7FFFFFFD);
  // The first block has 256 slots; slot 0 is reserved and two are taken, which leaves 253.
  EXPECT_EQ(haid_free_count(t), 256 - 3);

  void* v = nullptr;
  ASSERT_EQ(haid_get_in(t, h1, &v), 0);
  EXPECT_EQ(v, val(1));
  ASSERT_EQ(haid_set_in(t, h1, val(9)), 0);
  ASSERT_EQ(haid_get_in(t, h1, &v), 0);
  EXPECT_EQ(v, val(9));

  // Slot 0, slots never handed out, slots beyond the tree, non-positive.
  for (long bad : {kBase, kBase - 3, kBase - 255, kBase - 256, kBase - 70000, 0L, -1L}) {
    // kBase - 3 is slot 3, inside the block but still free, while kBase - 256 is slot 256, the
    // first one past the only block.
    EXPECT_EQ(haid_get_in(t, bad, &v), -1) << bad;
    EXPECT_EQ(haid_set_in(t, bad, val(3)), -1) << bad;
    EXPECT_EQ(haid_free_in(t, bad), -1) << bad;
  }
  EXPECT_EQ(haid_get_in(nullptr, h1, &v), -1);

  ASSERT_EQ(haid_free_in(t, h1), 0);
  // Freeing writes 0 through the owner pointer given to haid_new, so an owner variable must
  // outlive its handle.
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(haid_get_in(t, h1, &v), -1);
  EXPECT_EQ(haid_free_in(t, h1), -1) << "double free";
  // The freed slot heads the free chain.
  long h3 = 0;
  ASSERT_EQ(haid_new(&t, val(4), nullptr, &h3), 0);
  EXPECT_EQ(h3, h1);
}

// The process-wide table, in a fresh process so that its first handle shows.
QORTEST_CHILD(haid_process_table) {
  // Each return code names the step that failed. A null table argument to haid_new selects the
  // process-wide table, the one haid_get, haid_set and haid_free work on.
  long owner = 0, h = 0;
  if (haid_new(nullptr, val(7), &owner, &h) != 0 || h != 0x7FFFFFFE || owner != h) return 1;
  void* v = nullptr;
  if (haid_get(h, &v) != 0 || v != val(7)) return 2;
  if (haid_set(h, val(8)) != 0 || haid_get(h, &v) != 0 || v != val(8)) return 3;
  haid_release_value(val(8));  // queued, not yet carried out
  if (haid_get(h, &v) != 0) return 4;
  if (haid_free(h) != 0 || owner != 0 || haid_get(h, &v) != -1) return 5;
  if (haid_free(0x7FFFFFFF) != -1) return 6;
  return 0;
}

TEST(Haid, ProcessWideTable) { EXPECT_EQ(qortest::run_child("haid_process_table"), 0); }

TEST(Haid, GrowsPastOneLevelNode) {
  HaidTable* t = nullptr;
  // A level-1 node covers 256 blocks of 256 slots, 65536 in all. The 300 extra handles force
  // another level, hence three below.
  const long n = 256 * 256 + 300;  // more slots than one level-1 node holds
  std::vector<long> handles(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i)
    ASSERT_EQ(
        haid_new(&t, val(static_cast<uintptr_t>(i)), nullptr, &handles[static_cast<size_t>(i)]), 0);
  EXPECT_EQ(haid_levels(t), 3);
  EXPECT_EQ(handles.front(), 0x7FFFFFFE);
  // Without any frees the i-th call, counted from 0, gets slot i + 1, so the last of n calls gets
  // slot n.
  EXPECT_EQ(handles.back(), kBase - n);
  for (long i = 0; i < n; i += 997) {
    void* v = nullptr;
    ASSERT_EQ(haid_get_in(t, handles[static_cast<size_t>(i)], &v), 0);
    EXPECT_EQ(v, val(static_cast<uintptr_t>(i)));
  }
}

TEST(Haid, DeferredReleaseWaitsForTwentyOrAReplacement) {
  HaidTable* t = nullptr;
  // Sized once and not grown afterwards, because the table keeps the addresses of these elements.
  std::vector<long> owners(30, 0);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(
        haid_new(&t, val(static_cast<uintptr_t>(i)), &owners[static_cast<size_t>(i)], nullptr), 0);
  void* v = nullptr;

  for (int i = 0; i < 19; ++i) haid_free_by_value(&t, val(static_cast<uintptr_t>(i)), nullptr);
  for (int i = 0; i < 19; ++i) EXPECT_NE(owners[static_cast<size_t>(i)], 0) << "queued only";
  haid_free_by_value(&t, val(19), nullptr);  // the 20th runs the scan
  for (int i = 0; i < 20; ++i) EXPECT_EQ(owners[static_cast<size_t>(i)], 0) << i;
  EXPECT_NE(owners[20], 0);

  // A replacement is carried out at once, with the pairs queued before it.
  haid_free_by_value(&t, val(20), nullptr);
  // Kept to show that a replacement changes the value under the handle but leaves the handle
  // number and its owner variable as they were.
  long h21 = owners[21];
  haid_free_by_value(&t, val(21), val(99));
  EXPECT_EQ(owners[20], 0);
  ASSERT_EQ(haid_get_in(t, h21, &v), 0);
  EXPECT_EQ(v, val(99));
  EXPECT_EQ(owners[21], h21);
}

TEST(Haid, NewHandleWithoutFreeSlotRunsTheQueueFirst) {
  HaidTable* t = nullptr;
  // 255 handles fill the first block exactly, since slot 0 is not handed out.
  std::vector<long> owners(255, 0);
  for (size_t i = 0; i < owners.size(); ++i)
    ASSERT_EQ(haid_new(&t, val(i), &owners[i], nullptr), 0);
  ASSERT_EQ(haid_free_count(t), 0);
  haid_free_by_value(&t, val(7), nullptr);
  EXPECT_NE(owners[7], 0);
  long h = 0;
  ASSERT_EQ(haid_new(&t, val(500), nullptr, &h), 0);
  EXPECT_EQ(owners[7], 0);
  // owners[7] belongs to the eighth handle, which is slot 8.
  EXPECT_EQ(h, kBase - 8) << "the released slot is reused, no new block";
  EXPECT_EQ(haid_slot_count(t), 256);
}

// The table against a model that predicts every handle: the free chain is
// a stack, a new block pushes its slots lowest on top, and a deferred scan
// frees in slot order.
TEST(Haid, MatchesModelUnderRandomOperations) {
  // Fixed seeds make a failing run repeatable, and the trace names the seed.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    HaidTable* t = nullptr;
    struct Entry {
      void* value;
      // On the heap, so the address given to the table stays valid when the Entry is moved into
      // the map.
      std::unique_ptr<long> owner;
    };
    // The map's ascending order matters: run_queue walks it to push freed slots in the order of
    // the table's own scan.
    std::map<uint32_t, Entry> live;  // by slot
    std::vector<uint32_t> chain;     // free chain, head at the back
    std::vector<std::pair<void*, void*>> queue;
    long blocks = 0;
    auto run_queue = [&] {
      if (queue.empty()) return;
      for (auto it = live.begin(); it != live.end();) {
        // The first matching pair decides when a value was queued more than once, for example once
        // for release and later with a replacement.
        auto q = std::find_if(queue.begin(), queue.end(),
                              [&](auto& p) { return p.first == it->second.value; });
        if (q == queue.end()) {
          ++it;
        } else if (q->second) {
          it->second.value = q->second;
          ++it;
        } else {
          EXPECT_EQ(*it->second.owner, 0) << "owner variable cleared";
          chain.push_back(it->first);
          it = live.erase(it);
        }
      }
      queue.clear();
    };
    for (int step = 0; step < 6000; ++step) {
      // Of 100 draws, 45 create, 20 free, 10 look up, 5 set and 20 queue a release. With nothing
      // live, a free falls through to the lookup and a set to the release.
      int op = static_cast<int>(rng() % 100);
      if (op < 45) {
        if (chain.empty()) run_queue();
        if (chain.empty()) {
          uint32_t base = static_cast<uint32_t>(blocks++ * 256);
          // Pushing 255 down to 0 leaves the lowest slot at the back, the next one to be taken. In
          // the first block slot 0 is then dropped again.
          for (int i = 255; i >= 0; --i) chain.push_back(base + static_cast<uint32_t>(i));
          if (base == 0) chain.pop_back();
        }
        uint32_t slot = chain.back();
        chain.pop_back();
        // Just 64 different values, so live entries often share one and a single release can hit
        // several handles.
        Entry e{val(rng() % 64), std::make_unique<long>(0)};
        long h = 0;
        ASSERT_EQ(haid_new(&t, e.value, e.owner.get(), &h), 0);
        ASSERT_EQ(h, kBase - static_cast<long>(slot));
        ASSERT_EQ(*e.owner, h);
        live.emplace(slot, std::move(e));
      } else if (op < 65 && !live.empty()) {
        auto it = live.begin();
        std::advance(it, static_cast<long>(rng() % live.size()));
        long* owner = it->second.owner.get();
        ASSERT_EQ(haid_free_in(t, kBase - static_cast<long>(it->first)), 0);
        ASSERT_EQ(*owner, 0);
        chain.push_back(it->first);
        live.erase(it);
      } else if (op < 75) {
        // Slots 0 to 1023 include live ones, free ones, the reserved slot 0 and ones past the last
        // block.
        uint32_t slot = static_cast<uint32_t>(rng() % 1024);
        void* v = nullptr;
        int expect = live.count(slot) ? 0 : -1;
        ASSERT_EQ(haid_get_in(t, kBase - static_cast<long>(slot), &v), expect);
        if (expect == 0) {
          ASSERT_EQ(v, live[slot].value);
        }
      } else if (op < 80 && !live.empty()) {
        auto it = live.begin();
        std::advance(it, static_cast<long>(rng() % live.size()));
        it->second.value = val(rng() % 64);
        ASSERT_EQ(haid_set_in(t, kBase - static_cast<long>(it->first), it->second.value), 0);
      } else {
        void* v = val(rng() % 64);
        // Replacements are val(100) to val(107), outside the 64 ordinary values, so a queued pair
        // cannot match an entry that was already replaced.
        void* r = rng() % 10 == 0 ? val(100 + rng() % 8) : nullptr;
        haid_free_by_value(&t, v, r);
        queue.emplace_back(v, r);
        if (queue.size() == 20 || r) run_queue();
      }
      if (step % 500 == 0 || step == 5999) {
        // Pairs still waiting do not disturb this comparison, because both sides count their
        // entries as live until the scan.
        ASSERT_EQ(haid_free_count(t), static_cast<long>(chain.size()));
        for (auto& [slot, e] : live) {
          void* v = nullptr;
          ASSERT_EQ(haid_get_in(t, kBase - static_cast<long>(slot), &v), 0);
          ASSERT_EQ(v, e.value);
        }
      }
    }
  }
}

}  // namespace
