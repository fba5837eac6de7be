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

namespace {

constexpr int kExactBins = 128;  // sizes 0 to 1016, one list per size
constexpr uint32_t kLargeFrom = kExactBins * 8;
constexpr int kBins = kExactBins + 22;  // then one list per power of two up to 2^31
constexpr int kWords = (kBins + 63) / 64;
constexpr int kSlots = 16;
constexpr uint32_t kSeqLimit = 0xFFFFFF00u;  // renumber before the arrival count wraps

// The links of an indexed free block, at the start of its payload.
struct Node {
  MemEntry* prev;  // neighbours in the block's list
  MemEntry* next;
  uint32_t seq;     // arrival in its region: higher is nearer the front
  uint32_t region;  // the class region of the chain that holds the block
};

struct Region {
  MemEntry* lists[kBins];
  uint32_t head_seq[kExactBins + 2];  // arrival number of each exact list's head (0: empty)
  uint64_t used[kWords];              // lists that hold blocks
  uint64_t bytes;                     // every block of the region, the small ones too
  uint32_t count;                     // blocks of the region
  uint32_t small[3];                  // blocks too small for a node, by (size - header) / 8
  uint32_t small_sizes;               // bit i: small[i] is not 0
};

}  // namespace

struct MalIndex {
  MemId* owner;  // NULL: a free record
  uint32_t seq;  // the last arrival number handed out
  // The chain is as the last coalesce left it but for the front of each
  // region: blocks put or grown since, up to clean[c] (NULL: to the end).
  bool since_coalesce;
  MemEntry* clean[4];
  Region regions[4];
};

namespace {

MalIndex g_slots[kSlots];
MalIndex* g_last;  // the record found last
MalFitMode g_mode = MAL_FIT_INDEX;
unsigned long g_mismatches;

inline size_t hdr() { return mal_g.hdr; }
inline bool small_block(uint32_t size) { return size - hdr() < sizeof(Node); }

__attribute__((no_sanitize("address"))) inline Node* node(MemEntry* e) {
  return reinterpret_cast<Node*>(reinterpret_cast<char*>(e) + hdr());
}
__attribute__((no_sanitize("address"))) MemEntry* next_of(MemEntry* e) { return node(e)->next; }
__attribute__((no_sanitize("address"))) uint32_t seq_of(MemEntry* e) { return node(e)->seq; }
__attribute__((no_sanitize("address"))) uint32_t region_of(MemEntry* e) { return node(e)->region; }
__attribute__((no_sanitize("address"))) void set_links(MemEntry* e, MemEntry* prev,
                                                       MemEntry* next) {
  node(e)->prev = prev;
  node(e)->next = next;
}
__attribute__((no_sanitize("address"))) void set_prev(MemEntry* e, MemEntry* prev) {
  node(e)->prev = prev;
}
__attribute__((no_sanitize("address"))) void set_next(MemEntry* e, MemEntry* next) {
  node(e)->next = next;
}
__attribute__((no_sanitize("address"))) MemEntry* prev_of(MemEntry* e) { return node(e)->prev; }
__attribute__((no_sanitize("address"))) void set_place(MemEntry* e, uint32_t seq, uint32_t region) {
  node(e)->seq = seq;
  node(e)->region = region;
}

int list_of(uint32_t size) {
  if (size < kLargeFrom) return static_cast<int>(size >> 3);
  return kExactBins + (31 - __builtin_clz(size)) - 10;
}

// Puts E (of SIZE bytes, the newest of its region) into its list: an exact
// list takes it at the head, a large one before the first block not smaller.
void list_insert(Region& g, MemEntry* e, uint32_t size) {
  int b = list_of(size);
  MemEntry* prev = nullptr;
  MemEntry* at = g.lists[b];
  if (b >= kExactBins)
    while (at && at->size < size) {
      prev = at;
      at = next_of(at);
    }
  set_links(e, prev, at);
  if (prev) {
    set_next(prev, e);
  } else {
    g.lists[b] = e;
    if (b < kExactBins) g.head_seq[b] = seq_of(e);
  }
  if (at) set_prev(at, e);
  g.used[b >> 6] |= uint64_t{1} << (b & 63);
}

void list_remove(Region& g, MemEntry* e, uint32_t size) {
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

// The smallest block of at least NEED bytes (and below the no-fit value),
// the front-most of equals; NULL when there is none.
MemEntry* smallest_fit(const Region& g, uint32_t need) {
  for (int b = next_list(g, list_of(need)); b >= 0; b = next_list(g, b + 1)) {
    MemEntry* e = g.lists[b];
    while (e && e->size < need) e = next_of(e);
    if (!e) continue;
    if (g_mode == MAL_FIT_CHECK_WRONG)  // the last of equals: for the test of the test
      while (next_of(e) && next_of(e)->size == e->size) e = next_of(e);
    return e->size < MAL_NO_FIT ? e : nullptr;
  }
  return nullptr;
}

uint32_t next_seq(MalIndex* x) { return ++x->seq; }

void add(MalIndex* x, MemEntry* e, int c) {
  Region& g = x->regions[c];
  g.bytes += e->size;
  ++g.count;
  if (small_block(e->size)) {
    size_t i = (e->size - hdr()) >> 3;
    ++g.small[i];
    g.small_sizes |= 1u << i;
    return;
  }
  set_place(e, next_seq(x), static_cast<uint32_t>(c));
  list_insert(g, e, e->size);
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

MalIndex* find(const MemId* r) {
  if (g_last && g_last->owner == r) return g_last;
  for (MalIndex& x : g_slots)
    if (x.owner == r) return g_last = &x;
  return nullptr;
}

}  // namespace

MalIndex* mal_index_of(MemId* r) { return find(r); }

void mal_index_put(MemId* r, MemEntry* b, int c) {
  MalIndex* x = find(r);
  if (!x) {
    for (MalIndex& s : g_slots)
      if (!s.owner) {
        // A free record: it takes over the id's chain as it stands.
        s.owner = r;
        s.since_coalesce = false;
        g_last = &s;
        rebuild(&s);
        return;
      }
    return;
  }
  if (x->seq >= kSeqLimit) {
    rebuild(x);
    return;
  }
  add(x, b, c);
}

namespace {
// E leaves the part of the chain that the last coalesce left: the first
// clean block of its region is the next one there.
void leave_clean(MalIndex* x, MemId* r, MemEntry* e) {
  for (int k = 0; k < 4; ++k)
    if (x->clean[k] == e) {
      MemEntry* next = e->next;
      x->clean[k] = next && (k == 3 || next != r->free_head[k + 1]) ? next : nullptr;
    }
}
}  // namespace

void mal_index_unlink(MemId* r, MemEntry* e) {
  MalIndex* x = find(r);
  if (!x) return;
  leave_clean(x, r, e);
  if (small_block(e->size)) {
    // A small block never grew: its region is its class.
    Region& g = x->regions[mal_size_class(e->size)];
    g.bytes -= e->size;
    --g.count;
    size_t i = (e->size - hdr()) >> 3;
    if (--g.small[i] == 0) g.small_sizes &= ~(1u << i);
    return;
  }
  Region& g = x->regions[region_of(e)];
  g.bytes -= e->size;
  --g.count;
  list_remove(g, e, e->size);
}

void mal_index_grow(MemId* r, MemEntry* e, uint32_t old_size) {
  MalIndex* x = find(r);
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
  MalIndex* x = find(r);
  if (!x) return;
  rebuild(x);
  x->since_coalesce = coalesced;
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    x->clean[c] = r->free_head[c] != end ? r->free_head[c] : nullptr;
  }
}

bool mal_index_since_coalesce(MemId* r, MemEntry** clean, size_t* count) {
  MalIndex* x = find(r);
  if (!x || !x->since_coalesce) return false;
  *count = 0;
  for (int c = 0; c < 4; ++c) {
    clean[c] = x->clean[c];
    *count += x->regions[c].count;
  }
  return true;
}

void mal_index_release(MemId* r) {
  if (MalIndex* x = find(r)) {
    x->owner = nullptr;
    if (g_last == x) g_last = nullptr;
  }
}

MemEntry* mal_index_fit(MalIndex* x, MemId* r, uint32_t need, bool* walk, bool* to_end,
                        uint64_t* seen) {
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
  bool wrong = g_mode == MAL_FIT_CHECK_WRONG;
  if (need + MAL_SPLIT_SLACK < kLargeFrom && !wrong) {
    // The heads of the lists of need, need + 8 and need + 16: the newest.
    const uint32_t* seq = g.head_seq + (need >> 3);
    uint32_t best = seq[0];
    int at = 0;
    if (seq[1] > best) best = seq[1], at = 1;
    if (seq[2] > best) best = seq[2], at = 2;
    if (best) found = g.lists[(need >> 3) + at];
  } else {
    for (uint32_t s = need; s <= need + MAL_SPLIT_SLACK && s < MAL_NO_FIT; s += 8) {
      MemEntry* e = first_of_size(g, s);
      if (!e) continue;
      bool newer = !found || (wrong ? seq_of(e) < seq_of(found) : seq_of(e) > seq_of(found));
      if (newer) found = e;
    }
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

void mal_test_set_fit_mode(MalFitMode mode) { g_mode = mode; }
bool mal_test_set_arrival(MemId* r, uint32_t seq) {
  MalIndex* x = find(r);
  if (!x) return false;
  x->seq = seq;
  return true;
}
uint32_t mal_test_arrival(MemId* r) {
  MalIndex* x = find(r);
  return x ? x->seq : 0;
}
MalFitMode mal_fit_mode() { return g_mode; }
unsigned long mal_test_fit_mismatches() { return g_mismatches; }
void mal_fit_mismatch() { ++g_mismatches; }

bool mal_test_index_consistent(MemId* r) {
  MalIndex* x = find(r);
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
