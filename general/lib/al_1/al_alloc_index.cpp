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

// Indexes R's whole chain anew: regions from the class heads, arrival
// numbers in chain order.
void rebuild(MalIndex* x) {
  MemId* r = x->owner;
  std::memset(x->regions, 0, sizeof x->regions);
  x->seq = 0;
  auto empty = [r](int k) { return r->free_head[k] == (k < 3 ? r->free_head[k + 1] : nullptr); };
  int k = 3;
  while (k > 0 && empty(k)) --k;
  for (MemEntry* e = r->free_tail; e; e = e->prev) {
    add(x, e, k);
    if (e == r->free_head[k] && k > 0) {
      --k;
      while (k > 0 && empty(k)) --k;
    }
  }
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
  } else {
    c = static_cast<int>(region_of(e));
    list_remove(x->regions[c], e, old_size);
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

void mal_index_rebuild(MemId* r, bool coalesced) {
  MalIndex* x = mal_index_of(r);
  if (!x) return;
  rebuild(x);
  x->since_coalesce = coalesced;
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    x->clean[c] = r->free_head[c] != end ? r->free_head[c] : nullptr;
  }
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
  size_t small_total = 0;
  for (auto& row : small)
    for (uint32_t n : row) small_total += n;
  return listed + small_total == chained;
}
