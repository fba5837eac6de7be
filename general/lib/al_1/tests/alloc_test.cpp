// Memory ids, blocks, free chains, string pools and the small settings of
// the allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_alloc_int.h"
#include "al_mt.h"
#include "mt_wrappers_alloc.h"
#include "qortest.h"

namespace {

constexpr const char* kTag = "general/lib/al_1/tests/alloc_test@1";

size_t H() { return mal_entry_size(); }
MemEntry* entry(void* p) { return reinterpret_cast<MemEntry*>(static_cast<char*>(p) - H()); }
uint32_t block_size(void* p) { return entry(p)->size; }
uint32_t id_bits(void* p) { return entry(p)->idc & MAL_FREED_ID; }

int chain_length(const MemId* r) {
  int n = 0;
  for (const MemEntry* e = r->free_head[0]; e; e = e->next) ++n;
  return n;
}

// A created id that goes away with the test.
struct TestId {
  long id;
  MemId* rec;
  explicit TestId(long chunk = 65536, MalColourNames names = nullptr)
      : id(mal_new_id(0, chunk, names, "test %d", 1)), rec(mal_id_record(id)) {}
  ~TestId() { mal_delete_id(id, kTag); }
  void* alloc(long size, int extra = 0) {
    return mal_malloc(size, kTag, MAL_BY_ID | MAL_FREEABLE | extra, id, nullptr);
  }
};

#ifdef _WIN32
TEST(AllocLayout, RecordsHaveTheir32BitSizes) {
  EXPECT_EQ(MAL_ENTRY_SHORT, 16u);
  EXPECT_EQ(sizeof(MemEntry), 24u);
  EXPECT_EQ(sizeof(MemId), 24u * 4u);
  EXPECT_EQ(MAL_AREA_HEAD, 8u);
  EXPECT_EQ(sizeof(MemColour), 24u);
}
#endif

TEST(AllocBlocks, SizeZeroAndRefusedSizes) {
  TestId t;
  struct Case {
    long size;
    int flags;
    bool null;
  } cases[] = {
      {0, MAL_BY_ID | MAL_FREEABLE, false},  // header-only block
      {0, MAL_BY_ID, true},                  // permanent blocks need a byte
      {-1, MAL_BY_ID | MAL_FREEABLE, true},
      {-8, MAL_BY_ID, true},
      {1, MAL_FREEABLE, true},               // no pool bit
      {1, MAL_BY_REC | MAL_FREEABLE, true},  // no record given
  };
  for (const Case& c : cases) {
    void* p = mal_malloc(c.size, kTag, c.flags, t.id, nullptr);
    EXPECT_EQ(p == nullptr, c.null) << c.size << " flags " << c.flags;
    if (p && (c.flags & MAL_FREEABLE)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      EXPECT_EQ(block_size(p), H());
      EXPECT_TRUE(mal_id_has_used(t.id));
      mal_free(p, kTag);
    }
  }
  EXPECT_FALSE(mal_id_has_used(t.id));
  EXPECT_EQ(mal_malloc(8, kTag, MAL_BY_ID | MAL_FREEABLE, 0x0ABCDEF, nullptr), nullptr);
}

TEST(AllocBlocks, PoolBitsInOrder) {
  TestId t;
  struct Case {
    int flags;
    uint32_t id;
  } cases[] = {
      {MAL_BASE0 | MAL_BASE1 | MAL_BY_ID, 0},
      {MAL_BASE1 | MAL_BY_ID, 1},
      {MAL_BY_ID | MAL_BY_REC, static_cast<uint32_t>(t.id)},
      {MAL_BY_REC, static_cast<uint32_t>(t.id)},
      {MAL_BY_ID | 0x40 | 0x80, static_cast<uint32_t>(t.id)},  // other bits ignored
  };
  for (const Case& c : cases) {
    void* p = mal_malloc(24, kTag, c.flags | MAL_FREEABLE, t.id, t.rec);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(id_bits(p), c.id) << c.flags;
    if (c.id != 0) mal_free(p, kTag);
  }
}

TEST(AllocBlocks, ZeroFlagAndColours) {
  TestId t;  // one colour: every colour counts as 0
  void* p = mal_malloc_color(5, 40, kTag, MAL_BY_ID | MAL_FREEABLE | MAL_ZERO, t.id, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(entry(p)->idc >> 28, 0u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(static_cast<char*>(p)[i], 0);
  EXPECT_EQ(t.rec->stats->colours[0].blocks, 1u);
  EXPECT_EQ(t.rec->stats->colours[0].freeable, block_size(p));
  mal_free(p, kTag);
  EXPECT_EQ(t.rec->stats->colours[0].freeable, 0u);

  void* q = mal_malloc_color(3, 40, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  EXPECT_EQ(entry(q)->idc >> 28, 3u);
  mal_free(q, kTag);
  mal_set_color(2);
  void* r = mal_malloc(40, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  void* s = mal_malloc(40, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  EXPECT_EQ(entry(r)->idc >> 28, 2u);
  EXPECT_EQ(entry(s)->idc >> 28, 0u);  // the colour lasts one allocation
  mal_free(r, kTag);
  mal_free(s, kTag);
}

// Best fit: a free block of EXTRA bytes above the need, with a guard block
// behind it so that it stays on the free chain.
TEST(AllocFreeChain, TakeWholeAndSplitRules) {
  const long payload = 96;  // class 3 with either header size
  const uint32_t need = static_cast<uint32_t>(payload + H());
  struct Case {
    uint32_t extra;
    bool whole;
  } cases[] = {
      {0, true},
      {16, true},
      {static_cast<uint32_t>(H()) + 16, true},   // not larger than need + header + 16
      {static_cast<uint32_t>(H()) + 24, false},  // split: tail of header + 24
      {static_cast<uint32_t>(H()) + 64, false},
  };
  for (const Case& c : cases) {
    TestId t;
    void* big = t.alloc(static_cast<long>(need + c.extra - H()));
    void* guard = t.alloc(8);
    mal_free(big, kTag);
    ASSERT_EQ(chain_length(t.rec), 1);
    void* p = t.alloc(payload);
    EXPECT_EQ(p, big) << c.extra;
    if (c.whole) {
      EXPECT_EQ(block_size(p), need + c.extra) << c.extra;
      EXPECT_EQ(chain_length(t.rec), 0) << c.extra;
    } else {
      EXPECT_EQ(block_size(p), need) << c.extra;
      ASSERT_EQ(chain_length(t.rec), 1) << c.extra;
      MemEntry* tail = t.rec->free_head[0];
      EXPECT_EQ(reinterpret_cast<char*>(tail), reinterpret_cast<char*>(entry(p)) + need);
      EXPECT_EQ(tail->size, c.extra);
      EXPECT_EQ(tail->idc, MAL_FREED_ID);
    }
    mal_free(p, kTag);
    mal_free(guard, kTag);
  }
}

// The bytes in use count the rest of a block taken whole, so the same
// blocks give another figure once one of them lands elsewhere; the usage
// figures stay the same.
TEST(AllocFreeChain, UsageDoesNotDependOnWhereABlockLanded) {
  const long payload = 96;
  const uint32_t rest = static_cast<uint32_t>(H()) + 16;  // the largest rest not split off
  TestId t;
  void* roomy = t.alloc(payload + static_cast<long>(rest));
  void* guard = t.alloc(8);
  mal_free(roomy, kTag);
  void* p = t.alloc(payload);  // takes the roomy block whole
  ASSERT_EQ(p, roomy);
  ASSERT_EQ(block_size(p), payload + H() + rest);
  void* exact = t.alloc(payload);
  void* guard2 = t.alloc(8);
  mal_free(exact, kTag);
  long in_use = mal_id_in_use(t.id);
  MalIdUsage before;
  ASSERT_TRUE(mal_id_usage(t.id, &before));
  EXPECT_EQ(before.blocks, 3);
  EXPECT_EQ(before.permanent, 0);

  // The same block again: now the exact free block fits best.
  mal_free(p, kTag);
  void* again = t.alloc(payload);
  ASSERT_EQ(again, exact);
  EXPECT_EQ(mal_id_in_use(t.id), in_use - static_cast<long>(rest));
  MalIdUsage after;
  ASSERT_TRUE(mal_id_usage(t.id, &after));
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.permanent, before.permanent);

  // Permanent bytes count too; an unknown id has no figures.
  ASSERT_NE(mal_malloc(10, kTag, MAL_BY_ID, t.id, nullptr), nullptr);
  ASSERT_TRUE(mal_id_usage(t.id, &after));
  EXPECT_EQ(after.permanent, 16);
  EXPECT_EQ(after.blocks, before.blocks);
  mal_free(again, kTag);
  mal_free(guard, kTag);
  mal_free(guard2, kTag);
  ASSERT_TRUE(mal_id_usage(t.id, &after));
  EXPECT_EQ(after.blocks, 0);
  EXPECT_FALSE(mal_id_usage(0x0FEDCBA, &after));
  EXPECT_EQ(after.blocks, 0);
  EXPECT_EQ(after.permanent, 0);
}

// Two free blocks of one class: the one met first wins only when it is
// within 16 bytes of the need; otherwise the best one wins.
TEST(AllocFreeChain, SearchEndsAtOnceWithinSixteen) {
  const long payload = 120;
  const uint32_t need = static_cast<uint32_t>(payload + H());
  struct Case {
    uint32_t first_extra, later_extra;
    bool first_wins;
  } cases[] = {{16, 0, true}, {24, 0, false}, {8, 8, true}, {40, 32, false}};
  for (const Case& c : cases) {
    TestId t;
    void* later = t.alloc(static_cast<long>(need + c.later_extra - H()));
    void* g1 = t.alloc(8);
    void* first = t.alloc(static_cast<long>(need + c.first_extra - H()));
    void* g2 = t.alloc(8);
    mal_free(later, kTag);
    mal_free(first, kTag);  // now in front of the chain
    ASSERT_EQ(t.rec->free_head[3], entry(first));
    void* p = t.alloc(payload);
    EXPECT_EQ(p, c.first_wins ? first : later) << c.first_extra << "/" << c.later_extra;
    mal_free(p, kTag);
    mal_free(g1, kTag);
    mal_free(g2, kTag);
  }
}

TEST(AllocFreeChain, ClassEntriesStayOrdered) {
  TestId t;
  // Sizes of every class, each behind a guard so that none merges.
  const long payloads[] = {200, 8, 40, 24, 56, 0, 100};
  std::vector<void*> blocks, guards;
  for (long s : payloads) {
    blocks.push_back(t.alloc(s));
    guards.push_back(t.alloc(8));
  }
  for (void* b : blocks) mal_free(b, kTag);
  auto cls = [](uint32_t s) { return s < 48 ? 0 : s < 64 ? 1 : s < 80 ? 2 : 3; };
  int last = 0;
  int n = 0;
  for (MemEntry* e = t.rec->free_head[0]; e; e = e->next, ++n) {
    EXPECT_GE(cls(e->size), last);
    last = cls(e->size);
  }
  EXPECT_EQ(n, 7);
  for (int c = 0; c < 4; ++c) {
    MemEntry* want = nullptr;
    for (MemEntry* e = t.rec->free_head[0]; e; e = e->next)
      if (cls(e->size) >= c) {
        want = e;
        break;
      }
    EXPECT_EQ(t.rec->free_head[c], want) << c;
  }
  EXPECT_EQ(t.rec->free_tail->next, nullptr);
  for (void* g : guards) mal_free(g, kTag);
}

TEST(AllocFreeChain, FreeMergesWithTouchingClassEntries) {
  TestId t;
  void* a = t.alloc(100);
  void* b = t.alloc(100);
  void* c = t.alloc(100);
  void* guard = t.alloc(8);
  uint32_t sa = block_size(a), sb = block_size(b), sc = block_size(c);
  mal_free(a, kTag);
  mal_free(b, kTag);  // the entry a ends where b starts: a grows
  ASSERT_EQ(chain_length(t.rec), 1);
  EXPECT_EQ(t.rec->free_head[3], entry(a));
  EXPECT_EQ(entry(a)->size, sa + sb);
  void* d = t.alloc(100);  // takes the front of a+b, splitting it
  EXPECT_EQ(d, a);
  mal_free(d, kTag);
  mal_free(c, kTag);  // c absorbs nothing below it but the entry before it grows
  EXPECT_EQ(chain_length(t.rec), 1);
  EXPECT_EQ(entry(a)->size, sa + sb + sc);
  mal_free(guard, kTag);
}

TEST(AllocFreeChain, CoalesceMergesAndGivesBackTop) {
  TestId t;
  std::vector<void*> p;
  for (int i = 0; i < 12; ++i) p.push_back(t.alloc(40));
  // Free every other block, then the rest from the top down, so that the
  // neighbours of each freed block are not class entries.
  for (int i = 0; i < 12; i += 2) mal_free(p[i], kTag);
  for (int i = 9; i >= 1; i -= 2) mal_free(p[i], kTag);
  EXPECT_GT(chain_length(t.rec), 1);
  EXPECT_EQ(mal_coalesce_free(t.rec), 1);
  EXPECT_LE(chain_length(t.rec), 1);
  EXPECT_EQ(t.rec->freed_since_coalesce, 0);
  // Nothing freed since: nothing to do.
  EXPECT_EQ(mal_coalesce_free(t.rec), 0);
  mal_free(p[11], kTag);
  // Only the area's head is left in use: the merged block below the top
  // keeps the area.
  EXPECT_EQ(mal_id_in_use(t.id), static_cast<long>(MAL_AREA_HEAD));
}

TEST(AllocFreeChain, CoalesceOrdersManyBlocksByClassAndAddress) {
  TestId t(1 << 20);
  std::vector<void*> p;
  uint32_t x = 12345;
  for (int i = 0; i < 1200; ++i) {
    x = x * 1103515245u + 12345u;
    p.push_back(t.alloc(static_cast<long>((x >> 16) % 200)));
  }
  // Every other block, in a scrambled order: no two freed blocks touch.
  std::vector<size_t> order;
  for (size_t i = 0; i < p.size(); i += 2) order.push_back(i);
  for (size_t i = order.size(); i > 1; --i) {
    x = x * 1103515245u + 12345u;
    std::swap(order[i - 1], order[(x >> 8) % i]);
  }
  for (size_t i : order) mal_free(p[i], kTag);
  ASSERT_EQ(chain_length(t.rec), 600);
  EXPECT_EQ(mal_coalesce_free(t.rec), 0);  // nothing touches
  auto cls = [](uint32_t s) { return s < 48 ? 0 : s < 64 ? 1 : s < 80 ? 2 : 3; };
  int n = 0;
  MemEntry* prev = nullptr;
  for (MemEntry* e = t.rec->free_head[0]; e; prev = e, e = e->next, ++n) {
    EXPECT_EQ(e->prev, prev);
    if (prev && cls(prev->size) == cls(e->size)) {
      EXPECT_LT(prev, e);
    } else if (prev) {
      EXPECT_LT(cls(prev->size), cls(e->size));
    }
  }
  EXPECT_EQ(n, 600);
  EXPECT_EQ(t.rec->free_tail, prev);
  // Now everything: the blocks merge and return to the top.
  for (size_t i = 1; i < p.size(); i += 2) mal_free(p[i], kTag);
  mal_coalesce_free(t.rec);
  EXPECT_LE(chain_length(t.rec), 1);
  EXPECT_LE(mal_id_in_use(t.id), static_cast<long>(MAL_AREA_HEAD));
}

TEST(AllocAreas, LastBlockGoesBackToTopAndTheAreaToTheGlobalList) {
  TestId t(1024);
  void* a = t.alloc(100);
  void* b = t.alloc(100);
  char* top = t.rec->top;
  uint32_t left = t.rec->top_left;
  mal_free(b, kTag);
  EXPECT_EQ(t.rec->top, reinterpret_cast<char*>(entry(b)));
  EXPECT_EQ(t.rec->top_left, left + (top - reinterpret_cast<char*>(entry(b))));
  EXPECT_NE(t.rec->areas, nullptr);
  mal_free(a, kTag);
  EXPECT_EQ(t.rec->areas, nullptr);  // wholly unused: released
  EXPECT_EQ(t.rec->top, nullptr);
  EXPECT_EQ(mal_id_in_use(t.id), 0);
  void* c = t.alloc(100);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(t.rec->areas, nullptr);
  mal_free(c, kTag);
}

TEST(AllocAreas, LargeBlocksGetTheirOwnAreaAndTheRestBecomesFree) {
  TestId t(1024);
  void* small = t.alloc(600);
  MemArea* first = t.rec->areas;
  void* large = t.alloc(5000);  // more than the chunk size
  ASSERT_NE(large, nullptr);
  EXPECT_GE(t.rec->areas->size, 5000u + H());
  memset(large, 0x5A, 5000);
  (void)first;
  mal_free(large, kTag);
  mal_free(small, kTag);
  EXPECT_EQ(mal_reset_id(t.id, kTag), 0);
}

TEST(AllocIds, NumbersWrapAndSkipLiveIds) {
  // The id 2 is live during the test, so the wrap must skip it.
  long two = mal_id_record(2) ? 0 : mal_new_id(2, 0, nullptr, "two");
  uint32_t saved = mal_g.last_id;
  struct Case {
    uint32_t last;
    const char* what;
  } cases[] = {
      {MAL_MAX_ID - 1, "below the top"}, {MAL_MAX_ID, "at the top"}, {0x0FFFFFFF, "above"}};
  for (const Case& c : cases) {
    mal_test_set_last_id(c.last);
    uint32_t expect = c.last + 1;
    if (c.last >= MAL_MAX_ID) {
      expect = 3;
      while (mal_id_record(expect)) ++expect;
    }
    long id = mal_new_id(0, 0, nullptr, nullptr);
    EXPECT_EQ(id, static_cast<long>(expect)) << c.what;
    EXPECT_EQ(mal_g.last_id, expect);
    mal_delete_id(id, kTag);
  }
  mal_test_set_last_id(saved);
  if (two) mal_delete_id(two, kTag);
}

TEST(AllocIds, RequestedNumbers) {
  TestId t;
  EXPECT_EQ(mal_new_id(t.id, 0, nullptr, "again"), 0);
  EXPECT_EQ(mal_new_id(1, 0, nullptr, "base"), 0);
  EXPECT_EQ(mal_new_id(0x0FFFFFFF, 0, nullptr, "freed marker"), 0);
  long free_number = 0x0FFFFF00;
  while (mal_id_record(free_number)) ++free_number;
  EXPECT_EQ(mal_new_id(free_number, 0, nullptr, "%s-%d", "named", 7), free_number);
  EXPECT_STREQ(mal_id_record(free_number)->name, "named-7");
  EXPECT_STREQ(mal_id_record(free_number)->location, "general/lib/al_1/al_alloc@901");
  EXPECT_EQ(mal_delete_id(free_number, kTag), 0);
  EXPECT_EQ(mal_id_record(free_number), nullptr);
  EXPECT_EQ(mal_delete_id(free_number, kTag), -1);
}

TEST(AllocIds, NamesLocationsAndChunkSizes) {
  struct Case {
    long chunk;
    uint32_t want, want_after;  // after mal_set_chunk_size(chunk + 1024)
  } cases[] = {{0, 1024, 1024},
               {1, 1024, 2048},
               {1024, 1024, 2048},
               {1025, 2048, 3072},
               {100000, 100352, 101376}};
  for (const Case& c : cases) {
    long id = mal_new_id(0, c.chunk, nullptr, nullptr);
    MemId* r = mal_id_record(id);
    EXPECT_EQ(r->chunk_size, c.want) << c.chunk;
    EXPECT_STREQ(r->name, "<none>");
    EXPECT_EQ(r->coalesce_threshold, 0u);
    EXPECT_EQ(r->colours, 1u);
    EXPECT_EQ(mal_set_chunk_size(id, c.chunk + 1024), 0);
    EXPECT_EQ(r->chunk_size, c.want_after) << c.chunk;
    mal_delete_id(id, kTag);
  }
  EXPECT_EQ(mal_set_chunk_size(0x0FEDCBA, 10), -1);

  mal_set_pending_tag("pending/tag@7");
  long a = mal_new_id(0, 0, nullptr, "a");
  long b = mal_new_id(0, 0, nullptr, "b");
  EXPECT_STREQ(mal_id_record(a)->location, "pending/tag@7");
  EXPECT_STREQ(mal_id_record(b)->location, "general/lib/al_1/al_alloc@901");
  mal_delete_id(a, kTag);
  mal_delete_id(b, kTag);
  long m = mt_new_id(0, 0, nullptr, "mt");
  EXPECT_STREQ(mal_id_record(m)->location, "general/lib/al_1/mt_wrappers_alloc@25");
  mal_delete_id(m, kTag);
}

int xml_proc(const char* loc) { return static_cast<int>(std::strlen(loc)); }
const char* xml_loc() { return "here"; }

TEST(AllocIds, XmlNames) {
  long plain = mal_new_id(0, 0, nullptr, "xml:");
  EXPECT_STREQ(mal_id_record(plain)->name, "xml:");
  mal_set_xml_name_hooks(xml_proc, xml_loc);
  long hooked = mal_new_id(0, 0, nullptr, "xml:");
  EXPECT_STREQ(mal_id_record(hooked)->name, "xml:proc 4:loc here");
  mal_set_xml_name_hooks(nullptr, nullptr);
  mal_delete_id(plain, kTag);
  mal_delete_id(hooked, kTag);
}

// An id's record, statistics and name live in base group 1, colour 2;
// deleting the id gives all of them back, whatever its name reads.
TEST(AllocIds, DeleteGivesBackTheNameWhateverItReads) {
  const MemColour& c = mal_base1.stats->colours[2];
  for (const char* name : {"plain", "<none>", ""}) {
    SCOPED_TRACE(name);
    uint32_t blocks = c.blocks, bytes = c.freeable;
    long id = mal_new_id(0, 0, nullptr, "%s", name);
    ASSERT_NE(id, 0);
    EXPECT_STREQ(mal_id_record(id)->name, *name ? name : "<none>");
    EXPECT_EQ(mal_delete_id(id, kTag), 0);
    EXPECT_EQ(c.blocks, blocks);
    EXPECT_EQ(c.freeable, bytes);
  }
}

TEST(AllocIds, BaseGroupsAndUnknownIds) {
  void* keep = mal_malloc(32, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  std::memset(keep, 7, 32);
  EXPECT_EQ(mal_delete_id(1, kTag), -1);
  EXPECT_EQ(mal_delete_id(0, kTag), -1);
  EXPECT_EQ(mal_reset_id(0, kTag), -1);
  EXPECT_EQ(mal_id_record(1), &mal_base1);
  EXPECT_EQ(mal_id_record(0), &mal_base1);
  EXPECT_TRUE(mal_id_has_used(1));
  EXPECT_EQ(static_cast<char*>(keep)[31], 7);
  mal_free(keep, kTag);
  const long unknown = 0x0FEDCBA;
  EXPECT_EQ(mal_reset_id(unknown, kTag), -1);
  EXPECT_EQ(mal_delete_id(unknown, kTag), -1);
  EXPECT_EQ(mal_id_in_use(unknown), -1);
  EXPECT_FALSE(mal_id_has_used(unknown));
  EXPECT_STREQ(mal_base0.name, "base (without free)");
  EXPECT_STREQ(mal_base0.location, "base_group");
  EXPECT_STREQ(mal_base1.name, "base (with free)");
  EXPECT_STREQ(mal_base1.location, "group zero");
  EXPECT_EQ(mal_base0.chunk_size, 32768u);
  EXPECT_EQ(mal_base0.coalesce_threshold, 5u);
}

// Resetting base group 1 drops the statistics of every created id, so it
// runs in a process of its own.
QORTEST_CHILD(reset_base1) {
  void* p = mal_malloc(64, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  if (!p || !mal_id_has_used(1)) return 10;
  if (mal_reset_id(1, kTag) != 0) return 11;
  if (mal_id_has_used(1) || mal_id_in_use(1) != 0) return 12;
  if (mal_base1.stats->colours[0].peak == 0) return 13;  // the peak stays
  void* q = mal_malloc(64, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  if (!q) return 14;
  mal_free(q, kTag);
  return 0;
}

TEST(AllocIds, ResetOfBaseGroupOneEmptiesIt) { EXPECT_EQ(qortest::run_child("reset_base1"), 0); }

TEST(AllocIds, ResetKeepsTheIdAndThePeak) {
  TestId t;
  for (int i = 0; i < 20; ++i) t.alloc(300);
  mal_malloc(64, kTag, MAL_BY_ID, t.id, nullptr);
  mal_strdup("pooled", MAL_BY_ID, t.id, kTag);
  uint32_t peak = t.rec->stats->colours[0].peak;
  EXPECT_GT(mal_id_in_use(t.id), 0);
  EXPECT_EQ(mal_reset_id(t.id, kTag), 0);
  EXPECT_EQ(mal_id_in_use(t.id), 0);
  EXPECT_FALSE(mal_id_has_used(t.id));
  EXPECT_EQ(t.rec->areas, nullptr);
  EXPECT_EQ(t.rec->str_left, 0u);
  const MemColour& c = t.rec->stats->colours[0];
  EXPECT_EQ(c.freeable + c.permanent + c.blocks + c.perm_count, 0u);
  EXPECT_EQ(c.peak, peak);
  EXPECT_NE(t.alloc(10), nullptr);
}

TEST(AllocTexts, StrdupPoolsAndEmptyTexts) {
  TestId t;
  long before = mal_id_in_use(t.id);
  struct Case {
    int flags;
    bool fixed;
  } empties[] = {
      {MAL_BY_ID, true},
      {MAL_BY_ID | MAL_FREEABLE | MAL_BASE0, true},
      {MAL_BASE0, true},
  };
  char* fixed = nullptr;
  for (const Case& c : empties) {
    char* p = mal_strdup("", c.flags, t.id, kTag);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
    if (!fixed) fixed = p;
    EXPECT_EQ(p, fixed) << c.flags;
  }
  EXPECT_EQ(mal_id_in_use(t.id), before);  // nothing allocated
  char* own = mal_strdup("", MAL_BY_ID | MAL_FREEABLE, t.id, kTag);
  EXPECT_NE(own, fixed);
  EXPECT_EQ(block_size(own), H() + 8);
  mal_free(own, kTag);

  char* a = mal_strdup("abc", MAL_BY_ID, t.id, kTag);
  char* b = mal_strdup("defgh", MAL_BY_ID, t.id, kTag);
  EXPECT_STREQ(a, "abc");
  EXPECT_STREQ(b, "defgh");
  EXPECT_EQ(b, a + 4);  // packed in the pool
  EXPECT_EQ(t.rec->str_left, 256u - 4u - 6u);
  std::string longer(300, 'x');
  char* c = mal_strdup(longer.c_str(), MAL_BY_ID, t.id, kTag);
  EXPECT_EQ(longer, c);
  // The new piece of 512 bytes followed the old one: the pool just grew.
  EXPECT_EQ(c, b + 6);
  EXPECT_EQ(t.rec->str_left, 256u + 512u - 10u - 301u);
  char* f = mal_strdup("free me", MAL_BY_ID | MAL_FREEABLE, t.id, kTag);
  EXPECT_STREQ(f, "free me");
  mal_free(f, kTag);
  char* base = mal_strdup_base("base");
  char* base2 = mal_strdup_base2("base2");
  EXPECT_EQ(id_bits(base), 1u);
  EXPECT_STREQ(base2, "base2");
  mal_free(base, kTag);
  mal_free(base2, kTag);
  EXPECT_EQ(mal_strdup(nullptr, MAL_BY_ID, t.id, kTag), nullptr);
  char* m = static_cast<char*>(mal_memdup(t.rec, "12345", 5, MAL_BY_REC | MAL_FREEABLE, 0, kTag));
  EXPECT_EQ(std::memcmp(m, "12345", 5), 0);
  EXPECT_EQ(mal_memdup(t.rec, "x", 0, MAL_BY_REC | MAL_FREEABLE, 0, kTag), nullptr);
  mal_free(m, kTag);
}

TEST(AllocTexts, PoolRestBecomesAFreeBlockWhenThePieceMoves) {
  TestId t;
  char* a = mal_strdup("abc", MAL_BY_ID, t.id, kTag);
  void* between = mal_malloc(16, kTag, MAL_BY_ID, t.id, nullptr);  // the top moves on
  std::string text(300, 'y');
  char* c = mal_strdup(text.c_str(), MAL_BY_ID, t.id, kTag);
  EXPECT_NE(c, a + 4);
  ASSERT_EQ(chain_length(t.rec), 1);
  MemEntry* rest = t.rec->free_head[0];
  EXPECT_EQ(reinterpret_cast<char*>(rest), a + 8);  // aligned up from a + 4
  EXPECT_EQ(rest->size, 256u - 8u);
  EXPECT_NE(between, nullptr);
}

const char* two_colours(int index, int* count) {
  if (count) *count = 2;
  return index == 0 ? "zero" : index == 1 ? "one" : "?";
}

TEST(AllocColours, NamesOfTheBaseGroupsAndTheDefaultTable) {
  TestId plain;
  TestId named(0, two_colours);
  struct Case {
    const MemId* rec;
    int index;
    const char* name;  // NULL: no name
  } cases[] = {
      {&mal_base0, 0, "general"},
      {&mal_base0, 1, "client dictionary"},
      {&mal_base0, 2, "init proc symbols"},
      {&mal_base0, 3, "memory groups"},
      {&mal_base0, 4, "datecurr info"},
      {&mal_base0, 5, "compnr mapping"},
      {&mal_base0, 6, "color 6"},
      {&mal_base0, 15, "color 15"},
      {&mal_base0, 16, "<<illegal color>>"},
      {&mal_base0, -1, "<<illegal color>>"},
      {&mal_base1, 0, "general"},
      {&mal_base1, 1, "dbc cursors"},
      {&mal_base1, 2, "memory coloring"},
      {&mal_base1, 3, "new/delete checking"},
      {&mal_base1, 4, "ipc_dir combo buffer"},
      {&mal_base1, 5, "compnr mapping"},
      {&mal_base1, 9, "color 9"},
      {&mal_base1, 16, nullptr},
      {plain.rec, 0, "general"},
      {plain.rec, 1, "color 1"},
      {plain.rec, 15, "color 15"},
      {plain.rec, 16, "<<illegal color>>"},
      {named.rec, 1, "one"},
  };
  for (const Case& c : cases) {
    const char* got = mal_colour_name(c.rec, c.index);
    if (c.name)
      EXPECT_STREQ(got, c.name) << c.rec->name << " " << c.index;
    else
      EXPECT_EQ(got, nullptr) << c.rec->name << " " << c.index;
  }
  EXPECT_EQ(named.rec->colours, 2u);
  void* p = mal_malloc_color(1, 8, kTag, MAL_BY_ID | MAL_FREEABLE, named.id, nullptr);
  EXPECT_EQ(entry(p)->idc >> 28, 1u);
  void* q = mal_malloc_color(2, 8, kTag, MAL_BY_ID | MAL_FREEABLE, named.id, nullptr);
  EXPECT_EQ(entry(q)->idc >> 28, 0u);  // outside the id's colours
}

TEST(AllocRealloc, GrowMovesShrinkSplits) {
  TestId t;
  char* p = static_cast<char*>(mal_realloc(nullptr, 20, kTag));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(id_bits(p), 1u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p[i], 0);
  mal_free(p, kTag);

  char* a = static_cast<char*>(t.alloc(24));
  std::memcpy(a, "0123456789abcdefghijklm", 24);
  void* guard = t.alloc(8);
  char* b = static_cast<char*>(mal_realloc(a, 200, kTag));
  EXPECT_NE(b, a);
  EXPECT_EQ(std::memcmp(b, "0123456789abcdefghijklm", 24), 0);
  for (int i = 24; i < 200; ++i) ASSERT_EQ(b[i], 0);
  EXPECT_EQ(t.rec->stats->colours[0].reallocs, 1u);
  int before = chain_length(t.rec);
  char* c = static_cast<char*>(mal_realloc(b, 40, kTag));
  EXPECT_EQ(c, b);
  EXPECT_EQ(block_size(c), 40u + H());
  EXPECT_GE(chain_length(t.rec), before);
  char* d = static_cast<char*>(mal_realloc(c, 36, kTag));  // still fits
  EXPECT_EQ(d, c);
  mal_realloc_note(d);
  EXPECT_EQ(t.rec->stats->colours[0].reallocs, 2u);
  mal_free(d, kTag);
  mal_free(guard, kTag);
  EXPECT_EQ(t.rec->stats->colours[0].freeable, 0u);
}

TEST(AllocAreas, AddAreaGivesOneFreeBlock) {
  TestId t;
  alignas(8) static char range[1000];
  mal_add_area(t.rec, range + 3, 500);
  ASSERT_EQ(chain_length(t.rec), 1);
  EXPECT_EQ(reinterpret_cast<char*>(t.rec->free_head[0]), range + 8);
  EXPECT_EQ(t.rec->free_head[0]->size, 488u);
  mal_add_area(t.rec, range + 600, static_cast<long>(H() + 16));  // too small
  EXPECT_EQ(chain_length(t.rec), 1);
  void* p = t.alloc(100);
  EXPECT_GE(static_cast<char*>(p), range);
  EXPECT_LT(static_cast<char*>(p), range + 1000);
  mal_reset_id(t.id, kTag);
}

alignas(16) char g_hook_memory[512 * 1024];
size_t g_hook_used;
int g_hook_calls;
void* hook(size_t size) {
  ++g_hook_calls;
  if (g_hook_used + size > sizeof g_hook_memory) return nullptr;
  void* p = g_hook_memory + g_hook_used;
  g_hook_used += size;
  return p;
}
void* no_memory(size_t) { return nullptr; }

// In a fresh process no global free area is as large as the chunk, so the
// hook is asked.
QORTEST_CHILD(sbrk_hook) {
  mal_set_sbrk_hook(hook);
  {
    TestId t(400 * 1024);
    char* p = static_cast<char*>(t.alloc(100));
    if (g_hook_calls < 1) return 10;
    if (p < g_hook_memory || p >= g_hook_memory + sizeof g_hook_memory) return 11;
    if (mal_reset_id(t.id, kTag) != 0) return 12;
  }
  mal_set_sbrk_hook(no_memory);
  {
    TestId t(1 << 20);
    long used = mal_id_in_use(t.id);
    if (t.alloc(100) != nullptr) return 13;
    if (mal_id_in_use(t.id) != used || t.rec->areas != nullptr) return 14;
  }
  return 0;
}

TEST(AllocAreas, SbrkHookSuppliesAreas) { EXPECT_EQ(qortest::run_child("sbrk_hook"), 0); }

TEST(AllocSettings, TagStack) {
  EXPECT_STREQ(mal_tag_stack("fallback", MAL_TAG_TOP), "fallback");
  mal_tag_stack("a@1", MAL_TAG_PUSH);
  mal_tag_stack("b@2", MAL_TAG_PUSH);
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "b@2");
  mal_tag_stack(nullptr, MAL_TAG_POP);
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "a@1");
  mal_tag_stack(nullptr, MAL_TAG_POP);
  mal_tag_stack(nullptr, MAL_TAG_POP);  // popping an empty stack is harmless
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "x");
  for (int i = 0; i < 2049; ++i) mal_tag_stack("fill@1", MAL_TAG_PUSH);
  mal_tag_stack("over@1", MAL_TAG_PUSH);  // full: the last slot is replaced
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "over@1");
  mal_tag_stack(nullptr, MAL_TAG_POP);
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "fill@1");
  for (int i = 0; i < 2048; ++i) mal_tag_stack(nullptr, MAL_TAG_POP);
  EXPECT_STREQ(mal_tag_stack("x", MAL_TAG_TOP), "x");
  EXPECT_STREQ(mal_tag_stack("x", 4), "general/lib/al_1/al_alloc@4806");
  EXPECT_STREQ(mal_tag_stack("x", 0), "general/lib/al_1/al_alloc@4806");
}

TEST(AllocSettings, FiguresAndTheInertLock) {
  TestId t;
  t.alloc(1000);
  unsigned long cur = 1, peak = 0, priv = 0;
  mal_vm_figures(&cur, &peak, &priv);
  EXPECT_GT(peak, 0u);
  EXPECT_GT(priv, 0u);
  EXPECT_GT(mal_private_usage(), 0u);
  mal_vm_figures(nullptr, nullptr, nullptr);

  EXPECT_FALSE(mt_enabled());
  void* p = mt_malloc(16, kTag, MAL_BY_ID | MAL_FREEABLE, t.id);
  p = mt_realloc(p, 100);
  EXPECT_EQ(id_bits(p), static_cast<uint32_t>(t.id));
  char* s = mt_strdup("mt text", kTag);
  EXPECT_STREQ(s, "mt text");
  char* b = mt_strdup_base("mt base");
  EXPECT_EQ(id_bits(b), 1u);
  mt_free(b, kTag);
  mt_free(mt_strdup_base2("x"), kTag);
  mt_free(p, kTag);
  EXPECT_EQ(mt_set_chunk_size(t.id, 4096), 0);
  EXPECT_EQ(mt_reset_id(t.id, kTag), 0);
  mt_alloc_unlock();
  EXPECT_EQ(mt_nesting(), 0);  // mode off: the counter is never raised
}

// The long header carries the call-site tags.
QORTEST_CHILD(long_header) {
  qortest::set_env("M_ENTRY_ADD_LOC", "1");
  if (mal_entry_size() != MAL_ENTRY_LONG) return 10;
  long id = mal_new_id(0, 0, nullptr, "long");
  void* big = mal_malloc(200, "alloc/tag@1", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  void* guard = mal_malloc(8, "alloc/tag@2", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  if (std::strcmp(entry(big)->alloc_tag, "alloc/tag@1") != 0 || entry(big)->free_tag) return 11;
  mal_free(big, "free/tag@3");
  if (std::strcmp(entry(big)->free_tag, "free/tag@3") != 0) return 12;
  void* p = mal_malloc(16, "alloc/tag@4", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  if (p != big) return 13;
  MemEntry* tail = mal_id_record(id)->free_head[0];
  if (!tail || tail->alloc_tag ||
      std::strcmp(tail->free_tag, "general/lib/al_1/al_alloc@1661") != 0)
    return 14;
  mal_set_pending_tag("pending@5");
  void* q = mal_malloc(16, "ignored@6", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  if (std::strcmp(entry(q)->alloc_tag, "pending@5") != 0) return 15;
  (void)guard;
  return 0;
}

TEST(AllocBlocks, LongHeaderCarriesTags) { EXPECT_EQ(qortest::run_child("long_header"), 0); }

}  // namespace
