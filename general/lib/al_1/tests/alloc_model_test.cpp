// Random allocate, free, realloc and reset against a plain model of the
// live blocks: blocks never overlap, contents survive realloc, and
// mal_id_in_use is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "al_alloc.h"
#include "al_alloc_int.h"

namespace {

// Drives one id through random operations while Model keeps a map from each live address to its
// size and byte pattern. step applies an operation to the allocator and the map together, and
// check then compares the id's lists, areas and counters with the map. A fatal assertion leaves
// just the helper it is in, so the test asks HasFatalFailure after each call before going on.
constexpr const char* kTag = "general/lib/al_1/tests/alloc_model_test@1";

struct Live {
  long size;
  // Byte i of the block holds fill + i modulo 256: with fill 250, byte 10 is 4. Shifted or
  // mixed-up contents therefore show.
  uint8_t fill;
};

class Model {
 public:
  explicit Model(long chunk)
      : id_(mal_new_id(0, chunk, nullptr, "model")), rec_(mal_id_record(id_)) {}
  ~Model() { mal_delete_id(id_, kTag); }

  void step(std::mt19937& rng) {
    unsigned op = rng() % 100;
    // An empty model allocates whatever op is, because pick would otherwise take a remainder by
    // zero.
    if (op < 45 || live_.empty()) {
      allocate(rng);
    } else if (op < 80) {
      free_one(pick(rng));
    } else if (op < 99) {
      realloc_one(pick(rng), rng);
    } else {
      ASSERT_EQ(mal_reset_id(id_, kTag), 0);
      live_.clear();
    }
  }

  void check() {
    // Blocks lie inside the id's areas and never overlap.
    std::vector<std::pair<char*, char*>> spans;
    uint64_t used = 0;
    for (const auto& [p, l] : live_) {
      MemEntry* e = entry(p);
      ASSERT_EQ(e->idc & MAL_FREED_ID, static_cast<uint32_t>(id_));
      // A size of 13 needs at least 16 bytes plus the header. The block may be larger than that,
      // so this is a lower bound.
      ASSERT_GE(e->size, static_cast<uint32_t>(((l.size + 7) & ~7L) + static_cast<long>(H())));
      ASSERT_EQ(e->size % 8, 0u);
      spans.emplace_back(reinterpret_cast<char*>(e), reinterpret_cast<char*>(e) + e->size);
      used += e->size;
      const uint8_t* b = static_cast<const uint8_t*>(p);
      for (long i = 0; i < l.size; ++i)
        ASSERT_EQ(b[i], static_cast<uint8_t>(l.fill + i)) << "block " << p;
    }
    std::sort(spans.begin(), spans.end());
    // After sorting by start, comparing neighbours is enough. Blocks may touch, since each end is
    // exclusive.
    for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
    for (const auto& s : spans) {
      bool inside = false;
      // An area's size includes its head, so a block must start past the head and end within the
      // size counted from the area's start.
      for (MemArea* a = rec_->areas; a && !inside; a = a->next)
        inside = s.first >= reinterpret_cast<char*>(a) + MAL_AREA_HEAD &&
                 s.second <= reinterpret_cast<char*>(a) + a->size;
      ASSERT_TRUE(inside);
    }
    // In use: the live blocks and the area heads. The chunk is large enough
    // that no area is ever left behind with an unusable rest.
    uint64_t heads = 0;
    for (MemArea* a = rec_->areas; a; a = a->next) heads += MAL_AREA_HEAD;
    ASSERT_EQ(static_cast<uint64_t>(mal_id_in_use(id_)), used + heads);
    ASSERT_EQ(mal_id_has_used(id_), !live_.empty());
    uint64_t listed = 0;
    size_t n = 0;
    // Equal count and equal byte sum tie the used list to the model without relying on its order.
    for (MemEntry* e = rec_->used_head; e; e = e->next, ++n) listed += e->size;
    ASSERT_EQ(n, live_.size());
    ASSERT_EQ(listed, used);
    ASSERT_EQ(rec_->stats->colours[0].freeable, used);
    ASSERT_EQ(rec_->stats->colours[0].blocks, live_.size());
  }

 private:
  static size_t H() { return mal_entry_size(); }
  static MemEntry* entry(void* p) {
    return reinterpret_cast<MemEntry*>(static_cast<char*>(p) - H());
  }

  void* pick(std::mt19937& rng) {
    auto it = live_.begin();
    std::advance(it, static_cast<long>(rng() % live_.size()));
    return it->first;
  }
  static long random_size(std::mt19937& rng) {
    // About 60 percent of sizes are below 64, 30 percent below 600 and the rest below 5000. Zero
    // is possible and must still give a block.
    unsigned k = rng() % 10;
    return k < 6   ? static_cast<long>(rng() % 64)
           : k < 9 ? static_cast<long>(rng() % 600)
                   : static_cast<long>(rng() % 5000);
  }
  static void fill(void* p, const Live& l) {
    uint8_t* b = static_cast<uint8_t*>(p);
    for (long i = 0; i < l.size; ++i) b[i] = static_cast<uint8_t>(l.fill + i);
  }
  void allocate(std::mt19937& rng) {
    Live l{random_size(rng), static_cast<uint8_t>(rng())};
    void* p = mal_malloc(l.size, kTag, MAL_BY_ID | MAL_FREEABLE, id_, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    // An address that is still live must not be handed out again.
    ASSERT_EQ(live_.count(p), 0u);
    fill(p, l);
    live_[p] = l;
  }
  void free_one(void* p) {
    mal_free(p, kTag);
    live_.erase(p);
  }
  void realloc_one(void* p, std::mt19937& rng) {
    Live l = live_[p];
    long size = random_size(rng);
    void* q = mal_realloc(p, size, kTag);
    ASSERT_NE(q, nullptr);
    const uint8_t* b = static_cast<const uint8_t*>(q);
    // Just the shorter of the old and new sizes is preserved by a realloc; bytes gained by growing
    // have no defined contents until fill writes them.
    for (long i = 0; i < std::min(size, l.size); ++i)
      ASSERT_EQ(b[i], static_cast<uint8_t>(l.fill + i));
    // The old key goes before the new one is stored, so the entry survives when the block stays at
    // the same address.
    live_.erase(p);
    l.size = size;
    fill(q, l);
    live_[q] = l;
  }

  // id_ is declared before rec_ because members are initialized in this order and rec_ is looked
  // up from id_.
  long id_;
  MemId* rec_;
  std::map<void*, Live> live_;
};

TEST(AllocModel, RandomOperationsMatchTheModel) {
  for (unsigned seed : {1u, 7u, 2024u, 99991u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Model m(4 << 20);
    for (int i = 0; i < 6000; ++i) {
      m.step(rng);
      if (HasFatalFailure()) return;
      // check reads every live byte, so it runs on each 25th step; the call after the loop covers
      // the steps since the last one.
      if (i % 25 == 0) {
        m.check();
        if (HasFatalFailure()) return;
      }
    }
    m.check();
  }
}

}  // namespace
