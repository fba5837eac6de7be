// The side index of the free chain: its records, and the operations that
// malloc and free use on every call, inline so that the common path makes
// no calls into the index. The rest, and what the index is, is in
// al_alloc_index.cpp. Included through al_alloc_int.h; not for users.
#pragma once

#include <cstddef>
#include <cstdint>

// The operations of the common path are inlined even where the compiler
// would judge them too large.
#define MAL_INLINE inline __attribute__((always_inline))

namespace mal_ix {

constexpr int kExactBins = 128;  // sizes 0 to 1016, one list per size
constexpr uint32_t kLargeFrom = kExactBins * 8;
constexpr int kBins = kExactBins + 22;  // then one list per power of two up to 2^31
constexpr int kWords = (kBins + 63) / 64;
constexpr int kSlots = 16;
constexpr uint32_t kSeqLimit = 0xFFFFFF00u;  // renumber before the arrival count wraps
// Renumbering leaves this much room between neighbours, so that a block
// that a coalesce puts between two can take a number between theirs.
constexpr uint32_t kSeqGap = 1u << 12;
// Clean blocks (see MalIndex) the address table holds at most.
constexpr uint32_t kTableCap = 2048;

// The links of an indexed free block, at the start of its payload.
struct Node {
  MemEntry* prev;  // neighbours in the block's list
  MemEntry* next;
  uint32_t seq;     // arrival in its region: higher is nearer the front
  uint32_t region;  // the class region of the chain that holds the block, with kClean
};
// In Node::region: the block is clean and in the address table.
constexpr uint32_t kClean = 1u << 31;

struct Region {
  MemEntry* lists[kBins];
  uint32_t head_seq[kExactBins + 2];  // arrival number of each exact list's head (0: empty)
  uint64_t used[kWords];              // lists that hold blocks
  uint64_t bytes;                     // every block of the region, the small ones too
  uint32_t count;                     // blocks of the region
  uint32_t small[3];                  // blocks too small for a node, by (size - header) / 8
  uint32_t small_sizes;               // bit i: small[i] is not 0
};

}  // namespace mal_ix

struct MalIndex {
  MemId* owner;  // NULL: a free record
  uint32_t seq;  // the last arrival number handed out
  // The chain is as the last coalesce left it but for the front of each
  // region: blocks put or grown since, up to clean[c] (NULL: to the end).
  bool since_coalesce;
  MemEntry* clean[4];
  mal_ix::Region regions[4];
  // When ORDERED, the clean blocks (those of the clean parts) by address:
  // each entry a block's address with its size class in bits 1-2, and bit
  // 0 set once the block has left the chain (dropped by a later coalesce).
  // The next coalesce finds the neighbours of the blocks put since here.
  bool ordered;
  uint32_t table_n;     // entries
  uint32_t table_dead;  // entries of blocks that have left
  uintptr_t table[mal_ix::kTableCap];
};

// The records, the one found last, and how the search runs.
extern MalIndex mal_index_slots[mal_ix::kSlots];
extern MalIndex* mal_index_last;
extern MalFitMode mal_index_mode;

inline MalFitMode mal_fit_mode() { return mal_index_mode; }

// REC's index record, or NULL.
MAL_INLINE MalIndex* mal_index_of(const MemId* r) {
  if (mal_index_last && mal_index_last->owner == r) return mal_index_last;
  for (MalIndex& x : mal_index_slots)
    if (x.owner == r) return mal_index_last = &x;
  return nullptr;
}

namespace mal_ix {

inline size_t hdr() { return mal_g.hdr; }
inline bool small_block(uint32_t size) { return size - hdr() < sizeof(Node); }

__attribute__((no_sanitize("address"))) inline Node* node(MemEntry* e) {
  return reinterpret_cast<Node*>(reinterpret_cast<char*>(e) + hdr());
}
__attribute__((no_sanitize("address"))) inline MemEntry* next_of(MemEntry* e) {
  return node(e)->next;
}
__attribute__((no_sanitize("address"))) inline MemEntry* prev_of(MemEntry* e) {
  return node(e)->prev;
}
__attribute__((no_sanitize("address"))) inline uint32_t seq_of(MemEntry* e) { return node(e)->seq; }
__attribute__((no_sanitize("address"))) inline uint32_t region_of(MemEntry* e) {
  return node(e)->region & 3;
}
__attribute__((no_sanitize("address"))) inline bool clean_of(MemEntry* e) {
  return node(e)->region & kClean;
}
__attribute__((no_sanitize("address"))) inline void set_clean(MemEntry* e, bool on) {
  node(e)->region = (node(e)->region & ~kClean) | (on ? kClean : 0);
}
__attribute__((no_sanitize("address"))) inline void set_links(MemEntry* e, MemEntry* prev,
                                                              MemEntry* next) {
  node(e)->prev = prev;
  node(e)->next = next;
}
__attribute__((no_sanitize("address"))) inline void set_prev(MemEntry* e, MemEntry* prev) {
  node(e)->prev = prev;
}
__attribute__((no_sanitize("address"))) inline void set_next(MemEntry* e, MemEntry* next) {
  node(e)->next = next;
}
__attribute__((no_sanitize("address"))) inline void set_place(MemEntry* e, uint32_t seq,
                                                              uint32_t region) {
  node(e)->seq = seq;
  node(e)->region = region;
}

inline int list_of(uint32_t size) {
  if (size < kLargeFrom) return static_cast<int>(size >> 3);
  return kExactBins + (31 - __builtin_clz(size)) - 10;
}

// Links E (arrival number SEQ) into list B of region G between PREV and AT.
MAL_INLINE void list_link(Region& g, int b, MemEntry* e, MemEntry* prev, MemEntry* at,
                          uint32_t seq) {
  set_links(e, prev, at);
  if (prev) {
    set_next(prev, e);
  } else {
    g.lists[b] = e;
    if (b < kExactBins) g.head_seq[b] = seq;
  }
  if (at) set_prev(at, e);
  g.used[b >> 6] |= uint64_t{1} << (b & 63);
}

// Puts E (of SIZE bytes, the newest of its region, arrival number SEQ)
// into its list: an exact list takes it at the head, a large one before
// the first block not smaller.
MAL_INLINE void list_insert(Region& g, MemEntry* e, uint32_t size, uint32_t seq) {
  int b = list_of(size);
  MemEntry* prev = nullptr;
  MemEntry* at = g.lists[b];
  if (b >= kExactBins)
    while (at && at->size < size) {
      prev = at;
      at = next_of(at);
    }
  list_link(g, b, e, prev, at, seq);
}

MAL_INLINE void list_remove(Region& g, MemEntry* e, uint32_t size) {
  int b = list_of(size);
  MemEntry* prev = prev_of(e);
  MemEntry* next = next_of(e);
  if (prev) {
    set_next(prev, next);
  } else {
    g.lists[b] = next;
    if (b < kExactBins) g.head_seq[b] = next ? seq_of(next) : 0;
  }
  if (next) set_prev(next, prev);
  if (!g.lists[b]) g.used[b >> 6] &= ~(uint64_t{1} << (b & 63));
}

// E is counted in region G; true when it is too small for a node (then
// the count is all there is of it).
MAL_INLINE bool count_in(Region& g, MemEntry* e) {
  g.bytes += e->size;
  ++g.count;
  if (!small_block(e->size)) return false;
  size_t i = (e->size - hdr()) >> 3;
  ++g.small[i];
  g.small_sizes |= 1u << i;
  return true;
}

// E enters region C as its newest block.
MAL_INLINE void add(MalIndex* x, MemEntry* e, int c) {
  Region& g = x->regions[c];
  if (count_in(g, e)) return;
  set_place(e, ++x->seq, static_cast<uint32_t>(c));
  list_insert(g, e, e->size, x->seq);
}

// E leaves the part of the chain that the last coalesce left: the first
// clean block of its region is the next one there.
MAL_INLINE void leave_clean(MalIndex* x, MemId* r, MemEntry* e) {
  for (int k = 0; k < 4; ++k)
    if (x->clean[k] == e) {
      MemEntry* next = e->next;
      x->clean[k] = next && (k == 3 || next != r->free_head[k + 1]) ? next : nullptr;
    }
}

// E, a clean block, leaves the address table (for a small block: if it is
// there).
void leave_table(MalIndex* x, MemEntry* e);

// The first record of REC's chain (takes over the chain as it stands), or
// the index renumbered from the chain: the slow side of a put.
void put_slow(MalIndex* x, MemId* r);
// The walk's search in the index's terms, for the requests that the fast
// form below does not answer (large sizes, the wrong tie-break of the test).
MemEntry* slack_fit(const Region& g, uint32_t need);
MemEntry* smallest_fit(const Region& g, uint32_t need);

}  // namespace mal_ix

// B entered the front of class region C. Each of these calls comes after
// the chain itself has changed.
MAL_INLINE void mal_index_put(MemId* r, MemEntry* b, int c) {
  MalIndex* x = mal_index_of(r);
  if (!x || x->seq >= mal_ix::kSeqLimit) return mal_ix::put_slow(x, r);
  mal_ix::add(x, b, c);
}

// E is leaving the chain (its size as it was in the chain).
MAL_INLINE void mal_index_unlink(MemId* r, MemEntry* e) {
  using namespace mal_ix;
  MalIndex* x = mal_index_of(r);
  if (!x) return;
  leave_clean(x, r, e);
  if (small_block(e->size)) {
    // A small block never grew: its region is its class.
    Region& g = x->regions[mal_size_class(e->size)];
    g.bytes -= e->size;
    --g.count;
    size_t i = (e->size - hdr()) >> 3;
    if (--g.small[i] == 0) g.small_sizes &= ~(1u << i);
    if (x->ordered) leave_table(x, e);
    return;
  }
  Region& g = x->regions[region_of(e)];
  g.bytes -= e->size;
  --g.count;
  list_remove(g, e, e->size);
  if (x->ordered && clean_of(e)) leave_table(x, e);
}

// E, the head of its region, grew in place from OLD_SIZE.
void mal_index_grow(MemId* rec, MemEntry* e, uint32_t old_size);
// The chain was rebuilt: COALESCED when by a coalesce (or emptied), else
// changed in ways the index did not follow.
void mal_index_rebuild(MemId* rec, bool coalesced);

// The ordered coalesce (see MalIndex::table): it takes the blocks put
// since off the chain and the index, merges them and their clean
// neighbours, and settles each result at its place.
// Where AT falls in the table: the first entry at or above it.
uint32_t mal_index_place(const MalIndex* x, const void* at);
// The nearest clean block below entry POS (of class C, or any for -1),
// its entry in *AT; NULL for none.
MemEntry* mal_index_clean_below(const MalIndex* x, uint32_t pos, int c, uint32_t* at);
// The nearest clean block from entry POS up, its entry in *AT; NULL for none.
MemEntry* mal_index_clean_from(const MalIndex* x, uint32_t pos, uint32_t* at);
// E leaves the index as part of a coalesce: a block put since (DIRTY), or
// the clean block of entry AT.
void mal_index_drop(MalIndex* x, MemEntry* e, bool dirty, uint32_t at);
// E, put on the chain at its place by address in class region C, becomes
// clean: it takes an arrival number between its neighbours'. False when
// there is no room between them (the coalesced call must renumber).
bool mal_index_settle(MalIndex* x, MemId* rec, MemEntry* e, int c);
// The coalesce is done: the N blocks settled (by address) enter the table,
// each before the entry in PLACES that mal_index_place gave for it;
// RENUMBER when one found no room.
void mal_index_coalesced(MalIndex* x, MemEntry* const* settled, uint32_t* places, size_t n,
                         bool renumber);
// When REC's chain is as the last coalesce left it but for the blocks put or
// grown since, which stand at the front of each class region: the first
// block after them per region in CLEAN[4] (NULL: none), the number of
// blocks in *COUNT, and true.
bool mal_index_since_coalesce(MemId* rec, MemEntry** clean, size_t* count);
// The id goes: its record is free again.
void mal_index_release(MemId* rec);
// A difference between the index and the walk (check mode).
void mal_fit_mismatch();

// The block the walk would take for NEED, whether the walk would have
// reached the end of the chain and how many bytes it would have seen then;
// *WALK when only the walk can tell (a block too small for the index's
// links could serve NEED).
MAL_INLINE MemEntry* mal_index_fit(MalIndex* x, MemId* r, uint32_t need, bool* walk, bool* to_end,
                                   uint64_t* seen) {
  using namespace mal_ix;
  int c = mal_size_class(need);
  const Region& g = x->regions[c];
  if (g.small_sizes) {
    // Small block i holds header + 8 i bytes.
    uint32_t from = need > hdr() ? static_cast<uint32_t>((need - hdr() + 7) >> 3) : 0;
    if (from < 3 && (g.small_sizes >> from) != 0) {
      *walk = true;  // a block without links could serve the request
      return nullptr;
    }
  }
  *walk = false;
  // The first block within the split slack in chain order: the newest.
  MemEntry* found = nullptr;
  if (need + MAL_SPLIT_SLACK < kLargeFrom && mal_index_mode != MAL_FIT_CHECK_WRONG) {
    // The heads of the lists of need, need + 8 and need + 16: the newest.
    const uint32_t* seq = g.head_seq + (need >> 3);
    uint32_t best = seq[0];
    int at = 0;
    if (seq[1] > best) best = seq[1], at = 1;
    if (seq[2] > best) best = seq[2], at = 2;
    if (best) found = g.lists[(need >> 3) + at];
  } else {
    found = slack_fit(g, need);
  }
  if (found) {
    *to_end = false;
    return found;
  }
  found = smallest_fit(g, need);
  MemEntry* stop = c < 3 ? r->free_head[c + 1] : nullptr;
  if (!stop) {
    *to_end = true;
    *seen = g.bytes;  // the regions above are empty
    return found;
  }
  // The walk looks at the next class head last and takes it only when
  // it is smaller than what the region offered.
  *to_end = false;
  if (stop->size >= need && stop->size < (found ? found->size : MAL_NO_FIT)) return stop;
  return found;
}
