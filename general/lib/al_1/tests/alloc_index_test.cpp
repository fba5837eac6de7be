// The free chain's side index against the walk it stands in for, on random
// operation sequences (allocate, free, realloc, string pools and permanent
// pieces, added areas, explicit coalesce, reset and delete, base group 1):
// - in check mode every search runs both ways and the walk decides; after
//   every operation the index must describe the chain exactly and answer a
//   set of probe sizes as the walk does. A deliberately wrong tie-break in
//   the index must make the check fail.
// - two child processes run one sequence, one through the index and one by
//   the walk, on areas from one arena; after every operation each hashes
//   the chains, class heads, used lists and tops (as offsets into the
//   arena): the two lists of hashes must be equal. Both header sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_alloc_int.h"
#include "qortest.h"

namespace {

constexpr const char* kTag = "general/lib/al_1/tests/alloc_index_test@1";

// Areas of the child runs come from one arena, so that both runs see the
// same offsets; added areas are cut from its far end.
constexpr size_t kArena = 48u << 20;
constexpr size_t kAddedFrom = 40u << 20;
char* g_arena;
size_t g_arena_used;
size_t g_added_used;
void* arena_sbrk(size_t size) {
  if (g_arena_used + size > kAddedFrom) return nullptr;
  void* p = g_arena + g_arena_used;
  g_arena_used += (size + 4095) & ~size_t{4095};
  return p;
}

struct Live {
  void* p;
  int slot;  // index into Sequence::ids
};

// One random sequence over a few ids.
class Sequence {
 public:
  explicit Sequence(uint32_t seed, bool use_arena) : rng_(seed), use_arena_(use_arena) {
    for (int i = 0; i < 3; ++i) ids_.push_back(new_id());
  }
  ~Sequence() {
    for (long id : ids_) mal_delete_id(id, kTag);
    for (const Live& l : base1_) mal_free(l.p, kTag);
  }

  std::vector<long>& ids() { return ids_; }

  // Many blocks, every other one freed: chains longer than a coalesce
  // sorts on the stack, in the first id and in base group 1.
  void bulk() {
    std::vector<std::pair<void*, int>> made;
    for (int i = 0; i < 15000; ++i) {
      int slot = i % 3 ? 0 : -1;
      int flags = slot == 0 ? MAL_BY_ID | MAL_FREEABLE : MAL_BASE1 | MAL_FREEABLE;
      void* p = mal_malloc(static_cast<long>(rng_() % 100), kTag, flags, ids_[0], nullptr);
      if (p) made.emplace_back(p, slot);
    }
    for (size_t i = 0; i < made.size(); ++i) {
      if (i % 2) {
        mal_free(made[i].first, kTag);
      } else if (made[i].second == 0) {
        live_.push_back({made[i].first, 0});
      } else {
        base1_.push_back({made[i].first, -1});
      }
    }
  }

  void step() {
    unsigned op = rng_() % 1000;
    int slot = static_cast<int>(rng_() % ids_.size());
    long id = ids_[static_cast<size_t>(slot)];
    MemId* rec = mal_id_record(id);
    if (op < 380) {
      int colour = static_cast<int>(rng_() % 3);
      void* p = mal_malloc_color(colour, size(), kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
      if (p) live_.push_back({p, slot});
    } else if (op < 700) {
      if (!live_.empty()) {
        size_t i = rng_() % live_.size();
        mal_free(live_[i].p, kTag);
        live_[i] = live_.back();
        live_.pop_back();
      }
    } else if (op < 820) {
      if (!live_.empty()) {
        size_t i = rng_() % live_.size();
        void* p = mal_realloc(live_[i].p, size(), kTag);
        if (p) live_[i].p = p;
      }
    } else if (op < 880) {
      std::string text(rng_() % 700, 'x');
      mal_strdup(text.c_str(), MAL_BY_ID, id, kTag);
    } else if (op < 900) {
      mal_malloc(1 + static_cast<long>(rng_() % 300), kTag, MAL_BY_ID, id, nullptr);
    } else if (op < 930) {
      if (rng_() % 2 && !base1_.empty()) {
        mal_free(base1_.back().p, kTag);
        base1_.pop_back();
      } else if (void* p = mal_malloc(size(), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr)) {
        base1_.push_back({p, -1});
      }
    } else if (op < 950) {
      add_area(rec);
    } else if (op < 985) {
      mal_coalesce_free(rec);
    } else if (op < 993) {
      drop(slot);
      ASSERT_EQ(mal_reset_id(id, kTag), 0);
    } else {
      drop(slot);
      ASSERT_EQ(mal_delete_id(id, kTag), 0);
      ids_[static_cast<size_t>(slot)] = new_id();
    }
  }

 private:
  long new_id() {
    long chunk = 1024L << (rng_() % 5);
    return mal_new_id(0, chunk, nullptr, "index %u", static_cast<unsigned>(ids_.size()));
  }
  long size() {
    unsigned k = rng_() % 100;
    if (k < 70) return static_cast<long>(rng_() % 120);
    if (k < 95) return static_cast<long>(rng_() % 1200);
    if (k < 99) return static_cast<long>(rng_() % 9000);
    return static_cast<long>(rng_() % 70000);
  }
  void drop(int slot) {
    for (size_t i = 0; i < live_.size();)
      if (live_[i].slot == slot) {
        live_[i] = live_.back();
        live_.pop_back();
      } else {
        ++i;
      }
  }
  void add_area(MemId* rec) {
    static std::vector<char> own(1 << 20);  // the caller's memory outside the children
    size_t len = 64 + rng_() % 3000;
    size_t skew = rng_() % 8;  // starts off the 8-byte grid too
    char* base;
    if (use_arena_) {
      if (kAddedFrom + g_added_used + len + 16 > kArena) return;
      base = g_arena + kAddedFrom + g_added_used;
      g_added_used += (len + 16 + 15) & ~size_t{15};
    } else {
      if (own_used_ + len + 16 > own.size()) return;
      base = own.data() + own_used_;
      own_used_ += (len + 16 + 15) & ~size_t{15};
    }
    mal_add_area(rec, base + skew, static_cast<long>(len));
  }

  std::mt19937 rng_;
  bool use_arena_;
  std::vector<long> ids_;
  std::vector<Live> live_;
  std::vector<Live> base1_;
  size_t own_used_ = 0;
};

// The probe sizes: every size of a small block and a spread of large ones.
std::vector<uint32_t> probe_sizes() {
  std::vector<uint32_t> sizes;
  size_t h = mal_entry_size();
  for (uint32_t s = static_cast<uint32_t>(h); s < 1400; s += 8) sizes.push_back(s);
  for (uint32_t s = 1400; s < 200000; s = s * 5 / 4 & ~7u) sizes.push_back(s);
  return sizes;
}

// Runs SEED for STEPS operations in MODE; the index mismatches seen.
unsigned long check_run(uint32_t seed, int steps, MalFitMode mode) {
  static const std::vector<uint32_t> probes = probe_sizes();
  unsigned long before = mal_test_fit_mismatches();
  mal_test_set_fit_mode(mode);
  unsigned long probe_misses = 0;
  std::minstd_rand pick(seed);
  {
    Sequence seq(seed, false);
    for (int i = 0; i < steps; ++i) {
      seq.step();
      if (::testing::Test::HasFatalFailure()) break;
      std::vector<long> ids = seq.ids();
      ids.push_back(1);
      for (long id : ids) {
        MemId* rec = mal_id_record(id);
        // An id takes an index record when its chain first gets a block.
        if (rec->free_head[0]) {
          EXPECT_NE(mal_index_of(rec), nullptr);
        }
        EXPECT_TRUE(mal_test_index_consistent(rec)) << "seed " << seed << " step " << i;
        if (mode != MAL_FIT_CHECK) continue;
        // Every probe now and then, a few at random after each step.
        if (i % 50 == 0) {
          for (uint32_t need : probes)
            if (!mal_test_fit_agrees(rec, need)) ++probe_misses;
        } else {
          for (int k = 0; k < 6; ++k)
            if (!mal_test_fit_agrees(rec, probes[pick() % probes.size()])) ++probe_misses;
        }
      }
      if (::testing::Test::HasFailure()) break;
    }
  }
  mal_test_set_fit_mode(MAL_FIT_INDEX);
  return mal_test_fit_mismatches() - before + probe_misses;
}

TEST(AllocIndex, AnswersAsTheWalkOnRandomSequences) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(check_run(seed, 1500, MAL_FIT_CHECK), 0u);
    if (HasFailure()) return;
  }
}

TEST(AllocIndex, AWrongTieBreakIsCaught) {
  unsigned long misses = 0;
  for (uint32_t seed : {1u, 2u, 3u}) misses += check_run(seed, 1500, MAL_FIT_CHECK_WRONG);
  EXPECT_GT(misses, 0u);
}

// Arrival numbers are renumbered from the chain before they would wrap:
// the index keeps answering as the walk does across the renumbering.
TEST(AllocIndex, ArrivalNumbersAreRenumberedBeforeTheyWrap) {
  mal_test_set_fit_mode(MAL_FIT_CHECK);
  unsigned long before = mal_test_fit_mismatches();
  long id = mal_new_id(0, 4096, nullptr, "arrivals");
  MemId* rec = mal_id_record(id);
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i)
    blocks.push_back(mal_malloc(8 * (i % 20), kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr));
  for (size_t i = 0; i < blocks.size(); i += 2) mal_free(blocks[i], kTag);
  ASSERT_TRUE(mal_test_set_arrival(rec, 0xFFFFFFF0u));
  for (size_t i = 1; i < blocks.size(); i += 2) {
    mal_free(blocks[i], kTag);
    ASSERT_TRUE(mal_test_index_consistent(rec)) << i;
    ASSERT_TRUE(mal_test_fit_agrees(rec, static_cast<uint32_t>(mal_entry_size() + 8 * (i % 20))));
  }
  EXPECT_LT(mal_test_arrival(rec), 0xFFFFFF00u);
  for (int i = 0; i < 100; ++i)
    mal_malloc(8 * (i % 20), kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  EXPECT_TRUE(mal_test_index_consistent(rec));
  EXPECT_EQ(mal_test_fit_mismatches(), before);
  mal_test_set_fit_mode(MAL_FIT_INDEX);
  mal_delete_id(id, kTag);
}

// ---- the same sequence through the index and by the walk, in children

uint64_t fnv(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}
uint64_t offset(const void* p) {
  if (!p) return ~uint64_t{0};
  return static_cast<uint64_t>(static_cast<const char*>(p) - g_arena);
}

// The hash of what callers can see of the id's memory.
uint64_t state_hash(MemId* r) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const MemEntry* e = r->free_head[0]; e; e = e->next) h = fnv(fnv(h, offset(e)), e->size);
  for (MemEntry* head : r->free_head) h = fnv(h, offset(head));
  h = fnv(h, offset(r->free_tail));
  for (const MemEntry* e = r->used_head; e; e = e->next) h = fnv(fnv(h, offset(e)), e->size);
  h = fnv(fnv(h, offset(r->top)), r->top_left);
  h = fnv(fnv(h, offset(r->str_next)), r->str_left);
  return h;
}

// args: the seed, the step count, "walk" or "index", the hash file, and
// "bulk" for long chains first.
QORTEST_CHILD(index_run) {
  g_arena = static_cast<char*>(std::malloc(kArena));
  if (!g_arena) return 3;
  mal_set_sbrk_hook(arena_sbrk);
  mal_test_set_fit_mode(args.at(2) == "walk" ? MAL_FIT_WALK : MAL_FIT_INDEX);
  std::FILE* out = std::fopen(args.at(3).c_str(), "wb");
  if (!out) return 4;
  {
    Sequence seq(static_cast<uint32_t>(std::stoul(args.at(0))), true);
    int steps = std::stoi(args.at(1));
    if (args.size() > 4 && args[4] == "bulk") seq.bulk();
    for (int i = 0; i < steps; ++i) {
      seq.step();
      uint64_t h = state_hash(mal_id_record(1));
      for (long id : seq.ids()) h = fnv(h, state_hash(mal_id_record(id)));
      std::fprintf(out, "%d %016llx\n", i, static_cast<unsigned long long>(h));
    }
  }
  std::fclose(out);
  return 0;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(AllocIndex, TheIndexedRunIsTheWalkedRunForBothHeaderSizes) {
  qortest::TempDir dir;
  for (bool long_form : {false, true}) {
    SCOPED_TRACE(long_form ? "long headers" : "short headers");
    if (long_form)
      qortest::set_env("M_ENTRY_ADD_LOC", "1");
    else
      qortest::unset_env("M_ENTRY_ADD_LOC");
    for (const char* seed : {"11", "12", "13"}) {
      std::string walk = (dir.path() / (std::string("walk") + seed)).string();
      std::string index = (dir.path() / (std::string("index") + seed)).string();
      const char* bulk = std::string(seed) == "13" ? "bulk" : "";
      ASSERT_EQ(qortest::run_child("index_run", {seed, "2500", "walk", walk, bulk}), 0);
      ASSERT_EQ(qortest::run_child("index_run", {seed, "2500", "index", index, bulk}), 0);
      std::vector<std::string> a = lines_of(walk), b = lines_of(index);
      ASSERT_EQ(a.size(), 2500u);
      ASSERT_EQ(b.size(), a.size());
      for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i], a[i]) << "seed " << seed;
    }
  }
  qortest::unset_env("M_ENTRY_ADD_LOC");
}

}  // namespace
