// The side index of the free chain: answers the best-fit search of an id
// with exactly the block that the walk of the chain would take.
//
// The walk for a block of NEED bytes looks at the class region of NEED
// (from its class head to the next) in chain order and then at the next
// class head: it takes the first block that fits within the split slack,
// else the smallest block that fits, the first of equals. A block stays in
// the region it entered (by its size class then) until it is unlinked or
// the chain is coalesced, and blocks enter a region only at its front, so
// the chain order inside a region is the order of arrival. The index keeps
// per region the blocks by size: one list per exact size for small blocks
// and one list per power of two, ordered by size, for large ones, each
// newest first, with a bitmap of the lists that hold blocks, and the byte
// total that the walk's coalesce decision uses.
//
// The links live in the unused bytes of the free blocks, read and written
// past the sanitizer's poison (which stays, so that a caller touching freed
// bytes is still caught). A block too small for them is only counted; a
// request such a block could serve is answered by the walk. The records
// of the index are static: a fixed number of ids have one, the others use
// the walk.
#include <algorithm>
#include <cstring>

#include "al_alloc_int.h"

MalIndex mal_index_slots[mal_ix::kSlots];
MalIndex* mal_index_last;
MalFitMode mal_index_mode = MAL_FIT_INDEX;

namespace {
using namespace mal_ix;

unsigned long g_mismatches;

// The first list at or after B that holds blocks, or -1.
int next_list(const Region& g, int b) {
  for (int w = b >> 6; w < kWords; ++w) {
    uint64_t bits = g.used[w];
    if (w == b >> 6) bits &= ~uint64_t{0} << (b & 63);
    if (bits) return w * 64 + __builtin_ctzll(bits);
  }
  return -1;
}

// The front-most block of exactly SIZE bytes, or NULL.
MemEntry* first_of_size(const Region& g, uint32_t size) {
  int b = list_of(size);
  MemEntry* e = g.lists[b];
  if (b < kExactBins) return e;
  while (e && e->size < size) e = next_of(e);
  return e && e->size == size ? e : nullptr;
}

// Puts E (of SIZE bytes, arrival number SEQ) into its list of region G
// behind the blocks of its size that are newer.
void list_insert_at(Region& g, MemEntry* e, uint32_t size, uint32_t seq) {
  int b = list_of(size);
  MemEntry* prev = nullptr;
  MemEntry* at = g.lists[b];
  while (at && (at->size < size || (at->size == size && seq_of(at) > seq))) {
    prev = at;
    at = next_of(at);
  }
  list_link(g, b, e, prev, at, seq);
}

// Sets the clean mark on the blocks of the clean parts.
void mark_clean(MalIndex* x) {
  MemId* r = x->owner;
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    for (MemEntry* e = x->clean[c]; e && e != end; e = e->next)
      if (!small_block(e->size)) set_clean(e, true);
  }
}

// Indexes R's whole chain anew: regions from the class heads, arrival
// numbers in chain order with room between neighbours.
void rebuild(MalIndex* x) {
  MemId* r = x->owner;
  std::memset(x->regions, 0, sizeof x->regions);
  uint64_t n = 0;
  for (MemEntry* e = r->free_head[0]; e; e = e->next) ++n;
  uint64_t room = (kSeqLimit / 2) / (n + 1);
  uint32_t gap = room >= kSeqGap ? kSeqGap : room ? static_cast<uint32_t>(room) : 1;
  x->seq = 0;
  auto empty = [r](int k) { return r->free_head[k] == (k < 3 ? r->free_head[k + 1] : nullptr); };
  int k = 3;
  while (k > 0 && empty(k)) --k;
  for (MemEntry* e = r->free_tail; e; e = e->prev) {
    x->seq += gap - 1;
    add(x, e, k);
    if (e == r->free_head[k] && k > 0) {
      --k;
      while (k > 0 && empty(k)) --k;
    }
  }
  if (x->ordered) mark_clean(x);
}

inline uintptr_t addr_of(uintptr_t v) { return v & ~uintptr_t{7}; }
inline uintptr_t key_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The first of the table's first N entries at or above address A.
uint32_t lower(const MalIndex* x, uintptr_t a, uint32_t n) {
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (addr_of(x->table[mid]) < a)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The entry of the clean block at A, or -1.
int64_t live_at(const MalIndex* x, uintptr_t a) {
  for (uint32_t i = lower(x, a, x->table_n); i < x->table_n && addr_of(x->table[i]) == a; ++i)
    if (!(x->table[i] & 1)) return i;
  return -1;
}

// The table from the chain as a coalesce left it (every block clean),
// or not ordered when it does not fit.
void build_table(MalIndex* x) {
  MemId* r = x->owner;
  x->table_n = x->table_dead = 0;
  x->ordered = false;
  uint32_t n = 0;
  for (MemEntry* e = r->free_head[0]; e; e = e->next) {
    if (n == kTableCap) return;
    x->table[n++] = key_of(e) | static_cast<uintptr_t>(mal_size_class(e->size)) << 1;
  }
  std::sort(x->table, x->table + n);
  x->table_n = n;
  x->ordered = true;
}

// Drops the entries of blocks that have left.
void compact(MalIndex* x) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < x->table_n; ++i)
    if (!(x->table[i] & 1)) x->table[n++] = x->table[i];
  x->table_n = n;
  x->table_dead = 0;
}

}  // namespace

void mal_ix::put_slow(MalIndex* x, MemId* r) {
  if (x) {
    rebuild(x);
    return;
  }
  for (MalIndex& s : mal_index_slots)
    if (!s.owner) {
      // A free record: it takes over the id's chain as it stands.
      s.owner = r;
      s.since_coalesce = false;
      s.ordered = false;
      mal_index_last = &s;
      rebuild(&s);
      return;
    }
}

MemEntry* mal_ix::slack_fit(const Region& g, uint32_t need) {
  bool wrong = mal_index_mode == MAL_FIT_CHECK_WRONG;
  MemEntry* found = nullptr;
  for (uint32_t s = need; s <= need + MAL_SPLIT_SLACK && s < MAL_NO_FIT; s += 8) {
    MemEntry* e = first_of_size(g, s);
    if (!e) continue;
    bool newer = !found || (wrong ? seq_of(e) < seq_of(found) : seq_of(e) > seq_of(found));
    if (newer) found = e;
  }
  return found;
}

// The smallest block of at least NEED bytes (and below the no-fit value),
// the front-most of equals; NULL when there is none.
MemEntry* mal_ix::smallest_fit(const Region& g, uint32_t need) {
  for (int b = next_list(g, list_of(need)); b >= 0; b = next_list(g, b + 1)) {
    MemEntry* e = g.lists[b];
    while (e && e->size < need) e = next_of(e);
    if (!e) continue;
    if (mal_index_mode == MAL_FIT_CHECK_WRONG)  // the last of equals: for the test of the test
      while (next_of(e) && next_of(e)->size == e->size) e = next_of(e);
    return e->size < MAL_NO_FIT ? e : nullptr;
  }
  return nullptr;
}

void mal_ix::leave_table(MalIndex* x, MemEntry* e) {
  int64_t i = live_at(x, key_of(e));
  if (i < 0) return;  // a small block put since the last coalesce
  x->table[i] |= 1;
  ++x->table_dead;
  if (!small_block(e->size)) set_clean(e, false);
}

void mal_index_grow(MemId* r, MemEntry* e, uint32_t old_size) {
  MalIndex* x = mal_index_of(r);
  if (!x) return;
  leave_clean(x, r, e);
  int c;
  if (small_block(old_size)) {
    c = mal_size_class(old_size);
    Region& g = x->regions[c];
    size_t i = (old_size - hdr()) >> 3;
    if (--g.small[i] == 0) g.small_sizes &= ~(1u << i);
    if (x->ordered) {
      // The table is searched by address alone: the size does not matter.
      leave_table(x, e);
    }
  } else {
    c = static_cast<int>(region_of(e));
    list_remove(x->regions[c], e, old_size);
    if (x->ordered && clean_of(e)) leave_table(x, e);
  }
  Region& g = x->regions[c];
  g.bytes -= old_size;
  --g.count;
  if (x->seq >= kSeqLimit) {
    rebuild(x);
    return;
  }
  // The block heads its region: it takes the newest arrival number.
  add(x, e, c);
}

namespace {
// Every region's first block is the first of its clean part.
void all_clean(MalIndex* x) {
  MemId* r = x->owner;
  x->since_coalesce = true;
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    x->clean[c] = r->free_head[c] != end ? r->free_head[c] : nullptr;
  }
}
}  // namespace

void mal_index_rebuild(MemId* r, bool coalesced) {
  MalIndex* x = mal_index_of(r);
  if (!x) return;
  if (coalesced) {
    all_clean(x);
    build_table(x);
  } else {
    x->since_coalesce = x->ordered = false;
  }
  rebuild(x);
}

uint32_t mal_index_place(const MalIndex* x, const void* at) {
  return lower(x, key_of(at), x->table_n);
}

MemEntry* mal_index_clean_below(const MalIndex* x, uint32_t pos, int c, uint32_t* at) {
  uintptr_t want = static_cast<uintptr_t>(c) << 1;
  for (uint32_t i = pos; i-- > 0;) {
    uintptr_t v = x->table[i];
    if (!(v & 1) && (c < 0 || (v & 7) == want)) {
      *at = i;
      return reinterpret_cast<MemEntry*>(addr_of(v));
    }
  }
  return nullptr;
}

MemEntry* mal_index_clean_from(const MalIndex* x, uint32_t pos, uint32_t* at) {
  for (uint32_t i = pos; i < x->table_n; ++i)
    if (!(x->table[i] & 1)) {
      *at = i;
      return reinterpret_cast<MemEntry*>(addr_of(x->table[i]));
    }
  return nullptr;
}

void mal_index_drop(MalIndex* x, MemEntry* e, bool dirty, uint32_t at) {
  if (small_block(e->size)) {
    Region& g = x->regions[mal_size_class(e->size)];
    size_t i = (e->size - hdr()) >> 3;
    if (--g.small[i] == 0) g.small_sizes &= ~(1u << i);
    g.bytes -= e->size;
    --g.count;
  } else {
    Region& g = x->regions[region_of(e)];
    g.bytes -= e->size;
    --g.count;
    list_remove(g, e, e->size);
    set_clean(e, false);
  }
  if (!dirty) {
    x->table[at] |= 1;
    ++x->table_dead;
  }
}

bool mal_index_settle(MalIndex* x, MemId* r, MemEntry* e, int c) {
  Region& g = x->regions[c];
  if (count_in(g, e)) return true;
  // The arrival numbers of the nearest indexed neighbours in the region:
  // HI in front (nearer the class head), LO behind; 0 for none.
  uint32_t hi = 0, lo = 0;
  for (MemEntry* p = e; p != r->free_head[c];) {
    p = p->prev;
    if (!small_block(p->size)) {
      hi = seq_of(p);
      break;
    }
  }
  MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
  for (MemEntry* q = e->next; q && q != end; q = q->next)
    if (!small_block(q->size)) {
      lo = seq_of(q);
      break;
    }
  uint32_t seq;
  bool room = true;
  if (hi && lo) {
    room = hi - lo >= 2;
    seq = lo + (hi - lo) / 2;
  } else if (lo) {
    room = lo < kSeqLimit - kSeqGap;
    seq = lo + kSeqGap;
  } else if (hi) {
    room = hi >= 2;
    seq = hi / 2;
  } else {
    room = x->seq < kSeqLimit;
    seq = x->seq + 1;
  }
  if (seq > x->seq) x->seq = seq;
  set_place(e, seq, static_cast<uint32_t>(c));
  set_clean(e, true);
  list_insert_at(g, e, e->size, seq);
  return room;
}

void mal_index_coalesced(MalIndex* x, MemEntry* const* settled, uint32_t* places, size_t n,
                         bool renumber) {
  if (x->table_n + n > kTableCap && x->table_dead) {
    compact(x);
    for (size_t k = 0; k < n; ++k) places[k] = lower(x, key_of(settled[k]), x->table_n);
  }
  if (x->table_n + n > kTableCap) {
    x->ordered = false;
  } else {
    // Merged from the top down: the entries from each place up move by
    // the settled blocks still to come below them.
    uint32_t i = x->table_n;
    x->table_n += static_cast<uint32_t>(n);
    for (size_t k = n; k-- > 0;) {
      uint32_t at = places[k];
      std::memmove(x->table + at + k + 1, x->table + at, (i - at) * sizeof *x->table);
      x->table[at + k] =
          key_of(settled[k]) | static_cast<uintptr_t>(mal_size_class(settled[k]->size)) << 1;
      i = at;
    }
    if (x->table_dead * 4 > x->table_n) compact(x);
  }
  all_clean(x);
  if (renumber) rebuild(x);
}

bool mal_index_since_coalesce(MemId* r, MemEntry** clean, size_t* count) {
  MalIndex* x = mal_index_of(r);
  if (!x || !x->since_coalesce) return false;
  *count = 0;
  for (int c = 0; c < 4; ++c) {
    clean[c] = x->clean[c];
    *count += x->regions[c].count;
  }
  return true;
}

void mal_index_release(MemId* r) {
  if (MalIndex* x = mal_index_of(r)) {
    x->owner = nullptr;
    x->ordered = false;
    if (mal_index_last == x) mal_index_last = nullptr;
  }
}

void mal_test_set_fit_mode(MalFitMode mode) { mal_index_mode = mode; }
bool mal_test_set_arrival(MemId* r, uint32_t seq) {
  MalIndex* x = mal_index_of(r);
  if (!x) return false;
  x->seq = seq;
  return true;
}
uint32_t mal_test_arrival(MemId* r) {
  MalIndex* x = mal_index_of(r);
  return x ? x->seq : 0;
}
unsigned long mal_test_fit_mismatches() { return g_mismatches; }
void mal_fit_mismatch() { ++g_mismatches; }

bool mal_test_index_consistent(MemId* r) {
  MalIndex* x = mal_index_of(r);
  if (!x) return true;
  // Every block of the chain is where the index says, and nothing else is.
  uint64_t bytes[4] = {};
  uint32_t counts[4] = {};
  uint32_t small[4][3] = {};
  size_t listed = 0, chained = 0;
  int k = 0;
  for (MemEntry* e = r->free_head[0]; e; e = e->next) {
    while (k < 3 && e == r->free_head[k + 1]) ++k;
    bytes[k] += e->size;
    ++counts[k];
    ++chained;
    if (small_block(e->size)) {
      if (mal_size_class(e->size) != k) return false;
      ++small[k][(e->size - hdr()) >> 3];
    } else if (static_cast<int>(region_of(e)) != k) {
      return false;
    }
  }
  for (int c = 0; c < 4; ++c) {
    const Region& g = x->regions[c];
    if (g.bytes != bytes[c] || std::memcmp(g.small, small[c], sizeof small[c]) != 0) return false;
    if (g.count != counts[c]) return false;
    for (int i = 0; i < 3; ++i)
      if (((g.small_sizes >> i) & 1) != (g.small[i] != 0)) return false;
    for (int b = 0; b < kBins; ++b) {
      bool bit = (g.used[b >> 6] >> (b & 63)) & 1;
      if (bit != (g.lists[b] != nullptr)) return false;
      MemEntry* prev = nullptr;
      for (MemEntry* e = g.lists[b]; e; prev = e, e = next_of(e)) {
        ++listed;
        if (prev_of(e) != prev || list_of(e->size) != b || region_of(e) != static_cast<uint32_t>(c))
          return false;
        if (prev && (prev->size > e->size || (prev->size == e->size && seq_of(prev) <= seq_of(e))))
          return false;
      }
    }
  }
  // The clean part of each region lies in it, by address and of its class.
  if (x->since_coalesce)
    for (int c = 0; c < 4; ++c) {
      MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
      bool inside = !x->clean[c];
      for (MemEntry* e = r->free_head[c]; e != end; e = e->next) inside |= e == x->clean[c];
      if (!inside) return false;
      for (MemEntry* e = x->clean[c]; e && e != end; e = e->next)
        if (mal_size_class(e->size) != c || (e->next != end && e->next && e->next < e))
          return false;
    }
  // Arrival numbers fall along each region's chain order.
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    uint64_t last = uint64_t{x->seq} + 1;
    for (MemEntry* e = r->free_head[c]; e != end; e = e->next) {
      if (small_block(e->size)) continue;
      if (seq_of(e) >= last) return false;
      last = seq_of(e);
    }
  }
  // The table holds exactly the clean parts, by address, with their classes.
  if (x->ordered) {
    if (!x->since_coalesce) return false;
    uint32_t live = 0, dead = 0;
    uintptr_t prev = 0;
    for (uint32_t i = 0; i < x->table_n; ++i) {
      if (x->table[i] & 1) {
        ++dead;
        continue;
      }
      if (addr_of(x->table[i]) <= prev) return false;
      prev = addr_of(x->table[i]);
      ++live;
    }
    if (dead != x->table_dead) return false;
    uint32_t clean_blocks = 0;
    for (int c = 0; c < 4; ++c) {
      MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
      bool in_clean = false;
      for (MemEntry* e = r->free_head[c]; e != end; e = e->next) {
        in_clean |= e == x->clean[c];
        int64_t i = live_at(x, key_of(e));
        if (in_clean != (i >= 0)) return false;
        if (!small_block(e->size) && clean_of(e) != in_clean) return false;
        if (in_clean) {
          ++clean_blocks;
          if ((x->table[i] & 7) != static_cast<uintptr_t>(mal_size_class(e->size)) << 1)
            return false;
        }
      }
    }
    if (clean_blocks != live) return false;
  }
  size_t small_total = 0;
  for (auto& row : small)
    for (uint32_t n : row) small_total += n;
  return listed + small_total == chained;
}
