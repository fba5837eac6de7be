// Memory ids, blocks, free chains and string pools.
//
// Each id owns a list of areas; blocks are cut upwards from the top of the
// current area. Freed blocks wait on the id's free chain, one chain ordered
// by size class with an entry point per class; a freed block merges at once
// only with a class entry that touches it, and the whole chain is
// coalesced lazily when an allocation walks too much of it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_alloc_int.h"
#include "al_sbrk.h"

#define AL_TAG(n) "general/lib/al_1/al_alloc@" #n

namespace {

constexpr uint32_t kSplitSlack = MAL_SPLIT_SLACK;
// Areas and their pieces are handed out in multiples of this.
constexpr uintptr_t kAreaGrain = 1024;
constexpr uint32_t kNoFit = MAL_NO_FIT;
// Blocks a coalesce sorts in a table on the stack; more take one from base
// group 1.
constexpr size_t kCoalesceLocal = 2048;
// The largest block (header included) and the largest permanent piece.
constexpr int64_t kMaxBlock = 0x7FFFFFFF;

constexpr const char* kColourN[16] = {
    "color 0", "color 1", "color 2",  "color 3",  "color 4",  "color 5",  "color 6",  "color 7",
    "color 8", "color 9", "color 10", "color 11", "color 12", "color 13", "color 14", "color 15"};
constexpr const char* kBase0Names[6] = {"general",       "client dictionary", "init proc symbols",
                                        "memory groups", "datecurr info",     "compnr mapping"};
constexpr const char* kBase1Names[6] = {"general",
                                        "dbc cursors",
                                        "memory coloring",
                                        "new/delete checking",
                                        "ipc_dir combo buffer",
                                        "compnr mapping"};
constexpr const char* kIllegal = "<<illegal color>>";
// The name of an id without one; a copied name is freed with its id, this
// one never (a copy may hold the same text).
constexpr const char* kNoName = "<none>";

const char* base0_names(int index, int* count) {
  if (count) *count = 16;
  if (index < 0 || index > 15) return kIllegal;
  return index < 6 ? kBase0Names[index] : kColourN[index];
}

const char* base1_names(int index, int* count) {
  if (count) *count = 16;
  if (index < 0 || index > 15) return nullptr;
  return index < 6 ? kBase1Names[index] : kColourN[index];
}

const char* default_names(int index) {
  if (index < 0 || index > 15) return kIllegal;
  return index == 0 ? "general" : kColourN[index];
}

MemColour g_base0_colours[16], g_base1_colours[16];
MemStats g_base0_stats{g_base0_colours, 0, 0, 0};
MemStats g_base1_stats{g_base1_colours, 0, 0, 0};
MemId g_spare_record;
char g_empty_text[1];

}  // namespace

namespace {
constexpr MemId make_base(uint32_t id, MemId* next, const char* name, const char* location,
                          MalColourNames names, MemStats* stats) {
  MemId r{};
  r.id = id;
  r.coalesce_threshold = 5;
  r.hash_next = next;
  r.chunk_size = 32768;
  r.name = name;
  r.location = location;
  r.colour_names = names;
  r.stats = stats;
  r.colours = 16;
  return r;
}
constexpr MalState make_state() {
  MalState g{};
  g.spare = &g_spare_record;
  g.last_id = 1;
  g.cache = &mal_base1;
  return g;
}
}  // namespace

constinit MemId mal_base1 =
    make_base(1, nullptr, "base (with free)", "group zero", base1_names, &g_base1_stats);
constinit MemId mal_base0 =
    make_base(0, &mal_base1, "base (without free)", "base_group", base0_names, &g_base0_stats);
constinit MalState mal_g = make_state();

namespace {

inline size_t hdr() { return mal_g.hdr; }
inline bool long_form() { return mal_g.hdr == MAL_ENTRY_LONG; }
inline char* payload(MemEntry* e) { return reinterpret_cast<char*>(e) + hdr(); }
inline MemEntry* entry_of(void* p) {
  return reinterpret_cast<MemEntry*>(static_cast<char*>(p) - hdr());
}
inline char* end_of(MemEntry* e) { return reinterpret_cast<char*>(e) + e->size; }

const char* take_tag(const char* tag) {
  if (mal_g.pending_tag) {
    tag = mal_g.pending_tag;
    mal_g.pending_tag = nullptr;
  }
  return tag;
}

// Sizes are rounded in 64 bits so that a huge request cannot wrap into a
// small one.
inline int64_t round8(int64_t n) { return (n + 7) & ~int64_t{7}; }

[[noreturn]] void negative_allocation(const char* tag) {
  mal_memory_error(tag, 0, "Negative memory allocation\n");
  mal_fatal(__FILE__, __LINE__, "Negative memory allocation");
  mal_stop();
}

// The whole block (header included) for SIZE caller bytes; a block above
// the largest one stops the process.
uint32_t block_size(long size, const char* tag) {
  int64_t need = round8(size) + static_cast<int64_t>(hdr());
  if (need > kMaxBlock) negative_allocation(tag);
  return static_cast<uint32_t>(need);
}

inline int size_class(uint32_t s) { return mal_size_class(s); }

MemColour& colour_of(MemId* r, uint32_t idc) {
  uint32_t c = idc >> 28;
  if (c >= r->colours) c = 0;
  return r->stats->colours[c];
}

void grow_peak(MemColour& c) {
  uint32_t now = c.freeable + c.permanent;
  if (now > c.peak) c.peak = now;
}

// Writes a header into memory that may be poisoned.
MemEntry* make_entry(void* at, uint32_t idc, uint32_t size) {
  MAL_UNPOISON(at, hdr());
  MemEntry* e = static_cast<MemEntry*>(at);
  e->idc = idc;
  e->size = size;
  e->next = e->prev = nullptr;
  if (long_form()) e->alloc_tag = e->free_tag = nullptr;
  return e;
}

// Headers are read through these when they may be damaged or stale, so
// that the allocator's own checks report the fault.
__attribute__((no_sanitize("address"))) uint32_t peek_idc(const MemEntry* e) { return e->idc; }
__attribute__((no_sanitize("address"))) MemEntry* peek_prev(const MemEntry* e) { return e->prev; }
__attribute__((no_sanitize("address"))) MemEntry* peek_next(const MemEntry* e) { return e->next; }

// A link into the first page or off the 8-byte grid cannot be followed:
// the check reports it as the broken link it is.
bool wild(const MemEntry* e) {
  uintptr_t a = reinterpret_cast<uintptr_t>(e);
  return a < 4096 || (a & 7) != 0;
}

// The free chain: blocks ordered by size class; free_head[c] is the first
// block whose class is c or higher.
// E off the chain (the index is not told).
void chain_cut(MemId* r, MemEntry* e) {
  for (MemEntry*& h : r->free_head)
    if (h == e) h = e->next;
  if (e->prev) e->prev->next = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    r->free_tail = e->prev;
}

void chain_unlink(MemId* r, MemEntry* e) {
  mal_index_unlink(r, e);
  chain_cut(r, e);
}

// B at the front of class region C (the index is not told).
void chain_front(MemId* r, MemEntry* b, int c) {
  MemEntry* at = r->free_head[c];
  if (at) {
    b->next = at;
    b->prev = at->prev;
    if (at->prev) at->prev->next = b;
    at->prev = b;
  } else {
    b->next = nullptr;
    b->prev = r->free_tail;
    if (r->free_tail) r->free_tail->next = b;
    r->free_tail = b;
  }
  r->free_head[c] = b;
  for (int k = c - 1; k >= 0; --k)
    if (r->free_head[k] == at) r->free_head[k] = b;
}

// B after P, in P's class region (the index is not told).
void chain_after(MemId* r, MemEntry* p, MemEntry* b) {
  b->prev = p;
  b->next = p->next;
  if (p->next)
    p->next->prev = b;
  else
    r->free_tail = b;
  p->next = b;
}

void chain_put(MemId* r, MemEntry* b) {
  int c = size_class(b->size);
  chain_front(r, b, c);
  if (r->freed_since_coalesce < 0xFFFF) ++r->freed_since_coalesce;
  mal_index_put(r, b, c);
}

// Makes [addr, addr + len) a free block of R when it is big enough.
void add_free_range(MemId* r, char* addr, uintptr_t len) {
  uintptr_t a = (reinterpret_cast<uintptr_t>(addr) + 7) & ~uintptr_t{7};
  uintptr_t skip = a - reinterpret_cast<uintptr_t>(addr);
  if (len <= skip) return;
  len = (len - skip) & ~uintptr_t{7};
  if (len > 0x7FFFFFF8) len = 0x7FFFFFF8;
  if (len <= hdr() + kSplitSlack) return;
  MemEntry* e = make_entry(reinterpret_cast<char*>(a), MAL_FREED_ID, static_cast<uint32_t>(len));
  MAL_POISON(payload(e), len - hdr());
  chain_put(r, e);
  r->in_use = 0;
}

MemArea* take_global(MemArea** pp, uintptr_t need) {
  MemArea* a = *pp;
  *pp = a->next;
  mal_g.free_area_bytes -= a->size;
  if (a->size - need >= kAreaGrain) {
    uintptr_t rest = a->size - need;
    a->size = need;
    mal_free_area_insert(reinterpret_cast<char*>(a) + need, rest);
  }
  return a;
}

void note_handed(uintptr_t n) {
  mal_g.handed += n;
  if (mal_g.handed > mal_g.handed_peak) mal_g.handed_peak = mal_g.handed;
}

// The trace's record of an area from the system: S for a new address, G
// when it does not continue the area before it.
void trace_area(char* mem, size_t got) {
  static char* last_end = nullptr;
  static char* last = nullptr;
  if (mem != last) amt_rec_sbrk(mem, static_cast<unsigned>(got));
  if (last_end && mem != last_end) amt_rec_sbrk_gap(last_end, mem);
  last = mem;
  last_end = mem + got;
}

// The sums of freeable and permanent bytes over R's colours, for the trace.
void trace_sums(const MemId* r, int* freeable, int* permanent) {
  uint64_t f = 0, p = 0;
  for (uint32_t i = 0; i < r->colours; ++i) {
    f += r->stats->colours[i].freeable;
    p += r->stats->colours[i].permanent;
  }
  *freeable = static_cast<int>(f);
  *permanent = static_cast<int>(p);
}

void trace_reserve(const MemId* r) {
  amt_rec_reserve_id(r->id, r->chunk_size, r->location, static_cast<int>(r->colours), r->name);
  for (uint32_t i = 0; i < r->colours; ++i)
    amt_rec_color(static_cast<int>(i), mal_colour_name(r, static_cast<int>(i)));
}

char* bump(MemId* r, uint32_t b) {
  char* p = r->top;
  r->top += b;
  r->top_left -= b;
  return p;
}

// B bytes (a multiple of 8) from the top of the current area, growing it or
// taking a new area when needed. NULL when no memory can be had.
char* take_top(MemId* r, uint32_t b) {
  if (r->top && r->top_left >= b) return bump(r, b);
  MemArea* cur = r->top ? r->areas : nullptr;
  if (cur) {
    char* end = reinterpret_cast<char*>(cur) + cur->size;
    for (MemArea** pp = &mal_g.free_areas; *pp; pp = &(*pp)->next) {
      MemArea* fa = *pp;
      if (reinterpret_cast<char*>(fa) > end) break;
      if (reinterpret_cast<char*>(fa) != end) continue;
      if (r->top_left + fa->size < b) break;
      uintptr_t missing = b - r->top_left;
      uintptr_t take = (missing & ~(kAreaGrain - 1)) + kAreaGrain;
      if (take >= fa->size || fa->size - take < kAreaGrain) take = fa->size;
      MemArea* next = fa->next;
      uintptr_t fsize = fa->size;
      MAL_POISON(fa, MAL_AREA_HEAD);
      if (take == fsize) {
        *pp = next;
      } else {
        MemArea* rest = reinterpret_cast<MemArea*>(end + take);
        MAL_UNPOISON(rest, MAL_AREA_HEAD);
        rest->next = next;
        rest->size = fsize - take;
        *pp = rest;
      }
      mal_g.free_area_bytes -= take;
      cur->size += take;
      r->top_left += static_cast<uint32_t>(take);
      return bump(r, b);
    }
  }
  uintptr_t need = r->chunk_size;
  if (need < b + MAL_AREA_HEAD) need = ((b + MAL_AREA_HEAD) & ~(kAreaGrain - 1)) + kAreaGrain;
  MemArea* area = nullptr;
  for (MemArea** pp = &mal_g.free_areas; *pp; pp = &(*pp)->next)
    if ((*pp)->size >= need) {
      area = take_global(pp, need);
      break;
    }
  if (!area) {
    size_t got = need;
    char* mem = static_cast<char*>(mal_g.sbrk_hook ? mal_g.sbrk_hook(need) : mal_own_sbrk(&got));
    if (!mem) return nullptr;
    note_handed(got);
    if (mal_trace_on()) trace_area(mem, got);
    if (cur && mem == reinterpret_cast<char*>(cur) + cur->size) {
      cur->size += got;
      r->top_left += static_cast<uint32_t>(got);
      return bump(r, b);
    }
    MAL_UNPOISON(mem, MAL_AREA_HEAD);
    area = reinterpret_cast<MemArea*>(mem);
    area->size = got;
  }
  if (cur && r->top_left) add_free_range(r, r->top, r->top_left);
  area->next = r->areas;
  r->areas = area;
  r->top = reinterpret_cast<char*>(area) + MAL_AREA_HEAD;
  r->top_left = static_cast<uint32_t>(area->size - MAL_AREA_HEAD);
  return bump(r, b);
}

// A permanent piece of B bytes (rounded to 8) in R's colour statistics.
char* take_permanent(MemId* r, int64_t b, int colour, const char* tag) {
  if (b > kMaxBlock) negative_allocation(tag);
  char* p = take_top(r, static_cast<uint32_t>(b));
  if (!p) return nullptr;
  MemColour& c = r->stats->colours[colour];
  c.permanent += static_cast<uint32_t>(b);
  ++c.perm_count;
  grow_peak(c);
  r->in_use = 0;
  return p;
}

MemId* choose(int flags, long id, MemId* rec) {
  if (flags & MAL_BASE0) return &mal_base0;
  if (flags & MAL_BASE1) return &mal_base1;
  if (flags & MAL_BY_ID) return mal_find_id(id);
  if (flags & MAL_BY_REC) return rec;
  return nullptr;
}

// The id record that a block header names: the base group 0 for id bits 0
// (found by number, ids 0 and 1 both mean base group 1, which would unlink
// a base group 0 block from the wrong list).
MemId* owner_of(uint32_t idbits) { return idbits == 0 ? &mal_base0 : mal_find_id(idbits); }

[[noreturn]] void bad_memory(const char* tag, const char* check, void* p, uint32_t id) {
  mal_memory_error(tag, 3, "%s: bad memory %p id %ld in free.\n", check, p, static_cast<long>(id));
  mal_stop();
}

// The links of a block in use must point back to it. A block without a
// previous block heads its id's used list: any other header (a pointer that
// never came from here, or one freed twice whose memory was given out again)
// would otherwise empty that list, or hand free and realloc a size read from
// foreign bytes.
void check_links(const char* tag, const MemId* r, MemEntry* e, void* p, uint32_t idbits) {
  MemEntry* next = peek_next(e);
  MemEntry* prev = peek_prev(e);
  if (next && (wild(next) || peek_prev(next) != e))
    bad_memory(tag, "entry_p->next->prev <> entry_p", p, idbits);
  if (prev ? wild(prev) || peek_next(prev) != e : r->used_head != e)
    bad_memory(tag, "entry_p->prev->next != entry_p", p, idbits);
}

// The checks of free and realloc in front of block P: aligned, owned by a
// known id, its links intact. Misuse stops the process with the texts
// given for a freed block and for an unknown id. The block's header; its
// id in *OWNER.
MemEntry* checked_block(void* p, const char* tag, const char* freed_text, const char* unknown_text,
                        MemId** owner) {
  if (!mal_g.started) mal_first_call();
  if (reinterpret_cast<uintptr_t>(p) & 7) bad_memory(tag, "mem addr not aligned", p, 0);
  MemEntry* e = entry_of(p);
  uint32_t idbits = peek_idc(e) & MAL_FREED_ID;
  MemId* r = idbits == MAL_FREED_ID ? nullptr : owner_of(idbits);
  if (!r) bad_memory(tag, idbits == MAL_FREED_ID ? freed_text : unknown_text, p, idbits);
  check_links(tag, r, e, p, idbits);
  *owner = r;
  return e;
}

// Cuts the bytes of E above NEED off as a free block on R's chain when
// they make one (see kSplitSlack); the free block, or NULL.
MemEntry* split_tail(MemId* r, MemEntry* e, uint32_t need, const char* tag) {
  if (e->size <= need + hdr() + kSplitSlack) return nullptr;
  MemEntry* tail = make_entry(reinterpret_cast<char*>(e) + need, MAL_FREED_ID, e->size - need);
  if (long_form()) tail->free_tag = tag;
  e->size = need;
  MAL_POISON(payload(tail), tail->size - hdr());
  chain_put(r, tail);
  return tail;
}

// The walk of the free chain: the search as prescribed, and the reference
// of the index. The first block within the split slack of NEED, else the
// smallest that fits (the first of equals), looked for in the class region
// of NEED and in the next class head; whether the walk reached the end of
// the chain, and the bytes it saw.
MemEntry* walk_fit(MemId* r, uint32_t need, bool* to_end, uint64_t* seen) {
  int c = size_class(need);
  MemEntry* stop = c < 3 ? r->free_head[c + 1] : nullptr;
  uint32_t best = kNoFit;
  MemEntry* found = nullptr;
  *seen = 0;
  *to_end = true;
  for (MemEntry* e = r->free_head[c]; e; e = e->next) {
    *seen += e->size;
    if (e->size >= need && e->size < best) {
      best = e->size;
      found = e;
      if (e->size <= need + kSplitSlack) {
        *to_end = false;
        break;
      }
    }
    if (e == stop) {
      *to_end = false;
      break;
    }
  }
  return found;
}

// The search through the index where the id has one, else the walk; the
// check mode runs both and counts where they differ.
MemEntry* find_fit(MemId* r, uint32_t need, bool* to_end, uint64_t* seen) {
  MalFitMode mode = mal_fit_mode();
  MalIndex* x = mode == MAL_FIT_WALK ? nullptr : mal_index_of(r);
  bool walk = true;
  MemEntry* found = nullptr;
  if (x) found = mal_index_fit(x, r, need, &walk, to_end, seen);
  if (walk) return walk_fit(r, need, to_end, seen);
  if (mode == MAL_FIT_CHECK || mode == MAL_FIT_CHECK_WRONG) {
    // The walk decides, so that the run is the walk's own.
    bool index_end = *to_end;
    uint64_t index_seen = *seen;
    MemEntry* walked = walk_fit(r, need, to_end, seen);
    if (walked != found || index_end != *to_end || (index_end && index_seen != *seen))
      mal_fit_mismatch();
    return walked;
  }
  return found;
}

// A free block for NEED bytes, or NULL. A search that had to look at the
// rest of the chain coalesces it (when enough was freed since) and looks
// once more.
MemEntry* best_fit(MemId* r, uint32_t need) {
  for (int attempt = 0;; ++attempt) {
    bool to_end = false;
    uint64_t seen = 0;
    MemEntry* found = find_fit(r, need, &to_end, &seen);
    if (to_end && attempt == 0 && seen > uint64_t{r->chunk_size} + need && mal_coalesce_free(r))
      continue;
    return found;
  }
}

void* alloc_freeable(MemId* r, long size, const char* tag, int flags, int colour) {
  if (size < 0) return nullptr;
  uint32_t need = block_size(size, tag);
  MemEntry* e = best_fit(r, need);
  if (e) {
    chain_unlink(r, e);
    split_tail(r, e, need, AL_TAG(1661));
  } else {
    char* p = take_top(r, need);
    if (!p) return nullptr;
    e = make_entry(p, 0, need);
  }
  MAL_UNPOISON(e, hdr());
  e->idc = r->id | static_cast<uint32_t>(colour) << 28;
  e->prev = nullptr;
  e->next = r->used_head;
  if (r->used_head) r->used_head->prev = e;
  r->used_head = e;
  if (long_form()) {
    e->alloc_tag = tag;
    e->free_tag = nullptr;
  }
  MemColour& c = r->stats->colours[colour];
  c.freeable += e->size;
  ++c.blocks;
  grow_peak(c);
  r->in_use = 0;
  char* p = payload(e);
  MAL_UNPOISON(p, static_cast<size_t>(size));
  if (flags & MAL_ZERO) std::memset(p, 0, static_cast<size_t>(size));
  if (mal_trace_on())
    amt_rec_malloc_wf(r->id, colour, p, nullptr, static_cast<unsigned>(size), e->size, tag);
  return p;
}

int take_colour(const MemId* r) {
  int colour = mal_g.colour;
  mal_g.colour = 0;
  if (colour < 0 || static_cast<uint32_t>(colour) >= r->colours) colour = 0;
  return colour;
}

// Sorts blocks by address: a radix sort over the bits in which the
// addresses differ, using SPARE (N entries) as the second buffer.
void sort_by_address(MemEntry** a, size_t n, MemEntry** spare) {
  if (n < 48) {
    std::sort(a, a + n);
    return;
  }
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    uintptr_t v = reinterpret_cast<uintptr_t>(a[i]);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const uintptr_t span = (hi - lo) >> 3;  // headers are 8-aligned
  MemEntry** from = a;
  MemEntry** to = spare;
  for (unsigned shift = 0; shift < sizeof(uintptr_t) * 8 && (span >> shift) != 0; shift += 8) {
    size_t count[257] = {};
    auto digit = [&](const MemEntry* e) {
      return ((reinterpret_cast<uintptr_t>(e) - lo) >> 3 >> shift) & 0xFF;
    };
    for (size_t i = 0; i < n; ++i) ++count[digit(from[i]) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (size_t i = 0; i < n; ++i) to[count[digit(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::memcpy(a, from, n * sizeof *a);
}

void release_areas(MemId* r) {
  for (MemArea* a = r->areas; a;) {
    MemArea* next = a->next;
    mal_free_area_insert(a, a->size);
    a = next;
  }
  r->areas = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- state

void mal_first_call() {
  mal_g.started = true;
  mal_g.first_vm = al_vm_in_use();
  mal_g.hdr = std::getenv("M_ENTRY_ADD_LOC") ? MAL_ENTRY_LONG : MAL_ENTRY_SHORT;
  if (amt_level < 0) amt_init();
  if (mal_trace_on()) {
    trace_reserve(&mal_base0);
    trace_reserve(&mal_base1);
  }
}

MemId* mal_find_id(long id) {
  if (id == 0 || id == 1) return &mal_base1;
  if (id < 0 || id > static_cast<long>(MAL_MAX_ID)) return nullptr;
  uint32_t n = static_cast<uint32_t>(id);
  if (mal_g.cache && mal_g.cache->id == n) return mal_g.cache;
  for (MemId* r = mal_g.hash[n & 0xFF]; r; r = r->hash_next)
    if (r->id == n) {
      mal_g.cache = r;
      return r;
    }
  return nullptr;
}

void mal_free_area_insert(void* addr, uintptr_t size) {
  if (size < MAL_AREA_HEAD) return;
  char* p = static_cast<char*>(addr);
  MAL_POISON(p, size);
  mal_g.free_area_bytes += size;
  MemArea* prev = nullptr;
  MemArea** pp = &mal_g.free_areas;
  while (*pp && reinterpret_cast<char*>(*pp) < p) {
    prev = *pp;
    pp = &(*pp)->next;
  }
  MemArea* next = *pp;
  MemArea* a;
  if (prev && reinterpret_cast<char*>(prev) + prev->size == p) {
    prev->size += size;
    a = prev;
  } else {
    MAL_UNPOISON(p, MAL_AREA_HEAD);
    a = reinterpret_cast<MemArea*>(p);
    a->size = size;
    a->next = next;
    *pp = a;
  }
  if (next && reinterpret_cast<char*>(a) + a->size == reinterpret_cast<char*>(next)) {
    a->size += next->size;
    a->next = next->next;
    MAL_POISON(next, MAL_AREA_HEAD);
  }
}

uint32_t mal_free_chain_bytes(const MemId* r) {
  uint64_t sum = 0;
  for (const MemEntry* e = r->free_head[0]; e; e = e->next) sum += e->size;
  return static_cast<uint32_t>(sum);
}

uint32_t mal_area_bytes(const MemId* r) {
  uint64_t sum = 0;
  for (const MemArea* a = r->areas; a; a = a->next) sum += a->size;
  return static_cast<uint32_t>(sum);
}

const char* mal_colour_name(const MemId* r, int index) {
  if (r->colour_names) {
    int n = 0;
    return r->colour_names(index, &n);
  }
  return default_names(index);
}

// ---------------------------------------------------------------- ids

long mal_new_id(long requested, long chunk, MalColourNames colours, const char* name_format, ...) {
  const char* location = take_tag(AL_TAG(901));
  va_list ap;
  va_start(ap, name_format);
  long id = mal_vnew_id(requested, location, chunk, colours, name_format, ap);
  va_end(ap);
  return id;
}

namespace {
uint32_t next_number(uint32_t n) { return (n >= MAL_MAX_ID ? 1 : n) + 1; }
uint32_t round_chunk(long size) {
  constexpr int64_t grain = kAreaGrain;
  if (size <= 0) return static_cast<uint32_t>(grain);
  int64_t r = (static_cast<int64_t>(size) + grain - 1) & ~(grain - 1);
  return r > 0x7FFFFC00 ? 0x7FFFFC00u : static_cast<uint32_t>(r);
}
}  // namespace

long mal_vnew_id(long requested, const char* location, long chunk, MalColourNames colour_names,
                 const char* name_format, va_list args) {
  location = take_tag(location);
  int ncolours = 1;
  if (colour_names) {
    colour_names(0, &ncolours);
    if (ncolours < 1) ncolours = 1;
    if (ncolours > 16) ncolours = 16;
  }
  uint32_t number;
  if (requested == 0) {
    uint32_t first = next_number(mal_g.last_id);
    number = first;
    while (mal_find_id(number)) {
      number = next_number(number);
      if (number == first) {
        mal_notice(__FILE__, __LINE__, "malloc", "All memory ids are in use.\n");
        return 0;
      }
    }
    mal_g.last_id = number;
  } else {
    // Numbers outside the id field (or the freed marker) cannot be ids.
    if (requested < 0 || requested > static_cast<long>(MAL_MAX_ID) || mal_find_id(requested))
      return 0;
    number = static_cast<uint32_t>(requested);
  }
  MemId* r = mal_g.spare;
  if (r) {
    mal_g.spare = r->hash_next;
    std::memset(r, 0, sizeof *r);
  } else {
    r = static_cast<MemId*>(
        mal_malloc_color(3, sizeof(MemId), AL_TAG(1022), MAL_BASE0 | MAL_ZERO, 0, nullptr));
    if (!r) return 0;
    std::memset(r, 0, sizeof *r);
  }
  r->stats = static_cast<MemStats*>(mal_malloc_color(
      2, sizeof(MemStats), AL_TAG(1033), MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  MemColour* colours = r->stats
                           ? static_cast<MemColour*>(mal_malloc_color(
                                 2, static_cast<long>(sizeof(MemColour)) * ncolours, AL_TAG(1039),
                                 MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr))
                           : nullptr;
  if (!colours) {
    // No memory for the statistics (a host sbrk hook that ran dry): the
    // record goes back unused.
    mal_free(r->stats, AL_TAG(1033));
    r->hash_next = mal_g.spare;
    mal_g.spare = r;
    return 0;
  }
  r->stats->colours = colours;
  r->colours = static_cast<uint32_t>(ncolours);
  r->chunk_size = round_chunk(chunk);
  r->id = number;
  r->hash_next = mal_g.hash[number & 0xFF];
  mal_g.hash[number & 0xFF] = r;
  mal_g.cache = r;
  r->in_use = 0;

  char name[1024];
  const char* text = name;
  if (!name_format || !*name_format) {
    text = nullptr;
  } else if (std::strcmp(name_format, "xml:") == 0 && mal_g.xml_proc && mal_g.xml_loc) {
    const char* loc = mal_g.xml_loc();
    std::snprintf(name, sizeof name, "xml:proc %d:loc %s", mal_g.xml_proc(loc), loc ? loc : "");
  } else {
    std::vsnprintf(name, sizeof name, name_format, args);
  }
  if (!text || !*text) {
    r->name = kNoName;
  } else {
    size_t len = std::strlen(text);
    char* copy =
        static_cast<char*>(mal_malloc_color(2, static_cast<long>(len + 1), take_tag(AL_TAG(1069)),
                                            MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
    if (copy) std::memcpy(copy, text, len + 1);
    r->name = copy ? copy : kNoName;
  }
  r->location = location;
  r->colour_names = colour_names;
  if (mal_trace_on()) trace_reserve(r);
  return number;
}

int mal_set_chunk_size(long id, long size) {
  MemId* r = mal_find_id(id);
  if (!r) return -1;
  r->chunk_size = round_chunk(size);
  return 0;
}

int mal_reset_id(long id, const char* tag) {
  tag = take_tag(tag);
  if (id == 0) return -1;
  MemId* r = mal_find_id(id);
  if (!r) return -1;
  if (mal_trace_on()) {
    int f, p;
    trace_sums(r, &f, &p);
    amt_rec_reset_id(static_cast<int>(id), tag, f, p);
  }
  release_areas(r);
  r->top = nullptr;
  r->top_left = 0;
  r->str_next = nullptr;
  r->str_left = 0;
  r->used_head = nullptr;
  r->free_tail = nullptr;
  for (MemEntry*& h : r->free_head) h = nullptr;
  mal_index_rebuild(r, true);
  r->freed_since_coalesce = 0;
  r->in_use = 0;
  for (uint32_t i = 0; i < r->colours; ++i) {
    MemColour& c = r->stats->colours[i];
    uint32_t peak = c.peak;
    c = MemColour{};
    c.peak = peak;
  }
  if (mal_memory_debug)
    m_help(9, AL_TAG(1284), "mal_reset_id: After resetting id %d\n", static_cast<int>(id));
  return 0;
}

int mal_delete_id(long id, const char* tag) {
  tag = take_tag(tag);
  if (id == 0 || id == 1) return -1;
  MemId* r = mal_find_id(id);
  if (!r) return -1;
  if (mal_trace_on()) {
    int f, p;
    trace_sums(r, &f, &p);
    amt_rec_free_id(static_cast<int>(id), tag, f, p);
  }
  for (MemId** pp = &mal_g.hash[r->id & 0xFF]; *pp; pp = &(*pp)->hash_next)
    if (*pp == r) {
      *pp = r->hash_next;
      break;
    }
  mal_free(r->stats->colours, AL_TAG(1167));
  mal_free(r->stats, AL_TAG(1168));
  if (r->name != kNoName) mal_free(const_cast<char*>(r->name), AL_TAG(1171));
  release_areas(r);
  mal_index_release(r);
  std::memset(r, 0, sizeof *r);
  r->hash_next = mal_g.spare;
  mal_g.spare = r;
  if (mal_g.cache == r) mal_g.cache = &mal_base1;
  return 0;
}

bool mal_id_has_used(long id) {
  MemId* r = mal_find_id(id);
  return r && r->used_head;
}

long mal_id_in_use(long id) {
  MemId* r = mal_find_id(id);
  if (!r) return -1;
  if (r->in_use == 0) {
    r->total = mal_area_bytes(r);
    r->free = r->top_left + mal_free_chain_bytes(r);
    r->in_use = r->total - r->free;
  }
  return r->in_use;
}

bool mal_id_usage(long id, MalIdUsage* usage) {
  *usage = MalIdUsage{};
  MemId* r = mal_find_id(id);
  if (!r) return false;
  for (uint32_t i = 0; i < r->colours; ++i) {
    usage->blocks += r->stats->colours[i].blocks;
    usage->permanent += r->stats->colours[i].permanent;
  }
  return true;
}

// ---------------------------------------------------------------- blocks

namespace {
// The pool that FLAGS choose, with the colour of the allocation (taken:
// the next allocation has colour 0 again); NULL without a pool.
MemId* pool_of(int flags, long id, MemId* rec, int* colour) {
  MemId* r = choose(flags, id, rec);
  if (!r) {
    mal_g.colour = 0;
    return nullptr;
  }
  if (!mal_g.started) mal_first_call();
  if (amt_level < 0) amt_init();
  *colour = take_colour(r);
  return r;
}
}  // namespace

void* mal_malloc(long size, const char* tag, int flags, long id, MemId* rec) {
  tag = take_tag(tag);
  int colour;
  MemId* r = pool_of(flags, id, rec, &colour);
  if (!r) return nullptr;
  if (flags & MAL_FREEABLE) return alloc_freeable(r, size, tag, flags, colour);
  if (size < 1) return nullptr;
  char* p = take_permanent(r, round8(size), colour, tag);
  if (!p) return nullptr;
  MAL_UNPOISON(p, static_cast<size_t>(size));
  if (flags & MAL_ZERO) std::memset(p, 0, static_cast<size_t>(size));
  if (mal_trace_on())
    amt_rec_malloc_nf(r->id, colour, p, static_cast<unsigned>(size),
                      static_cast<unsigned>(round8(size)), tag);
  return p;
}

void* mal_malloc_color(int colour, long size, const char* tag, int flags, long id, MemId* rec) {
  mal_g.colour = colour;
  void* p = mal_malloc(size, tag, flags, id, rec);
  mal_g.colour = 0;
  return p;
}

void mal_free(void* p, const char* tag) {
  tag = take_tag(tag);
  if (!p) return;
  MemId* r;
  MemEntry* e = checked_block(p, tag, "entry_p freed twice", "id not found", &r);
  MemEntry* next = e->next;
  MemEntry* prev = e->prev;
  if (long_form()) e->free_tag = tag;
  if (mal_trace_on()) amt_rec_free(r->id, static_cast<int>(e->idc >> 28), p, tag);
  if (prev)
    prev->next = next;
  else
    r->used_head = next;
  if (next) next->prev = prev;

  MemColour& c = colour_of(r, e->idc);
  c.freeable -= e->size;
  --c.blocks;
  e->idc = MAL_FREED_ID;
  e->next = e->prev = nullptr;
  MAL_POISON(payload(e), e->size - hdr());
  r->in_use = 0;

  if (end_of(e) == r->top) {
    r->top = reinterpret_cast<char*>(e);
    r->top_left += e->size;
    MAL_POISON(e, e->size);
    MemArea* a = r->areas;
    if (a && r->top == reinterpret_cast<char*>(a) + MAL_AREA_HEAD) {
      r->areas = a->next;
      r->top = nullptr;
      r->top_left = 0;
      mal_free_area_insert(a, a->size);
    }
    return;
  }
  // One pass over the class heads: the first that ends where the block
  // starts takes it in; else the first that starts where it ends joins it.
  MemEntry* below = nullptr;
  MemEntry* above = nullptr;
  for (MemEntry* fe : r->free_head) {
    if (!fe) break;  // the heads after an empty one are empty too
    char* fe_at = reinterpret_cast<char*>(fe);
    if (!below && end_of(fe) == reinterpret_cast<char*>(e)) below = fe;
    if (!above && fe_at == end_of(e)) above = fe;
  }
  if (below) {
    uint32_t old = below->size;
    below->size += e->size;
    MAL_POISON(e, hdr());
    mal_index_grow(r, below, old);
    return;
  }
  if (above) {
    chain_unlink(r, above);
    e->size += above->size;
    MAL_POISON(above, hdr());
  }
  chain_put(r, e);
}

void* mal_realloc(void* p, long size, const char* tag) {
  tag = take_tag(tag);
  if (!p) return mal_malloc(size, tag, MAL_BY_REC | MAL_FREEABLE | MAL_ZERO, 0, &mal_base1);
  MemId* r;
  MemEntry* e = checked_block(p, tag, "realloc: id not found", "realloc: id not found", &r);
  if (size < 0) return nullptr;
  uint32_t need = block_size(size, tag);
  if (e->size < need) {
    uint32_t colour = e->idc >> 28;
    if (mal_trace_on()) amt_set_realloc_old(p);
    void* np = mal_malloc_color(static_cast<int>(colour), size, tag,
                                MAL_BY_REC | MAL_FREEABLE | MAL_ZERO, 0, r);
    if (!np) {
      amt_set_realloc_old(nullptr);
      return nullptr;
    }
    size_t old = e->size - hdr();
    MAL_UNPOISON(p, old);
    std::memcpy(np, p, old);
    ++colour_of(r, e->idc).reallocs;
    mal_free(p, tag);
    return np;
  }
  uint32_t idc = e->idc;
  if (MemEntry* tail = split_tail(r, e, need, AL_TAG(2209)))
    colour_of(r, idc).freeable -= tail->size;
  r->in_use = 0;
  if (mal_trace_on())
    amt_rec_realloc(r->id, static_cast<int>(idc >> 28), p, p, static_cast<unsigned>(size), e->size,
                    tag);
  MAL_UNPOISON(p, static_cast<size_t>(size));
  MAL_POISON(static_cast<char*>(p) + size, e->size - hdr() - static_cast<size_t>(size));
  return p;
}

void mal_realloc_note(void* p) {
  if (!p || (reinterpret_cast<uintptr_t>(p) & 7) || !mal_g.started) return;
  MemEntry* e = entry_of(p);
  MemId* r = owner_of(e->idc & MAL_FREED_ID);
  if (r) ++colour_of(r, e->idc).reallocs;
}

// ---------------------------------------------------------------- texts

char* mal_strdup(const char* text, int flags, long id, const char* tag) {
  tag = take_tag(tag);
  if (!text) {
    mal_g.colour = 0;
    return nullptr;
  }
  size_t len = std::strlen(text);
  if (len == 0 && !((flags & MAL_FREEABLE) && !(flags & MAL_BASE0))) {
    mal_g.colour = 0;
    return g_empty_text;
  }
  if (flags & MAL_FREEABLE) {
    char* p = static_cast<char*>(
        mal_malloc(static_cast<long>(len + 1), tag, flags & ~MAL_ZERO, id, nullptr));
    if (p) std::memcpy(p, text, len + 1);
    return p;
  }
  int colour;
  MemId* r = pool_of(flags, id, nullptr, &colour);
  if (!r) return nullptr;
  if (r->str_left < len + 1) {
    int64_t piece = static_cast<int64_t>((len >> 8) + 1) * 256;
    char* np = take_permanent(r, piece, colour, tag);
    if (!np) return nullptr;
    if (r->str_next && r->str_next + r->str_left == np) {
      r->str_left += static_cast<uint32_t>(piece);
    } else {
      if (r->str_next) add_free_range(r, r->str_next, r->str_left);
      r->str_next = np;
      r->str_left = static_cast<uint32_t>(piece);
    }
  }
  char* p = r->str_next;
  MAL_UNPOISON(p, len + 1);
  std::memcpy(p, text, len + 1);
  r->str_next += len + 1;
  r->str_left -= static_cast<uint32_t>(len + 1);
  r->in_use = 0;
  return p;
}

char* mal_strdup_color(int colour, const char* text, int flags, long id, const char* tag) {
  mal_g.colour = colour;
  char* p = mal_strdup(text, flags, id, tag);
  mal_g.colour = 0;
  return p;
}

char* mal_strdup_base(const char* text) {
  return mal_strdup(text, MAL_BASE1 | MAL_FREEABLE, 0, AL_TAG(2392));
}

char* mal_strdup_base2(const char* text) {
  return mal_strdup(text, MAL_BASE1 | MAL_FREEABLE, 0, AL_TAG(2398));
}

void* mal_memdup(MemId* rec, const void* data, long len, int flags, long id, const char* tag) {
  tag = take_tag(tag);
  if (len < 1) {
    mal_g.colour = 0;
    return nullptr;
  }
  void* p = mal_malloc(len, tag, flags, id, rec);
  if (p) std::memcpy(p, data, static_cast<size_t>(len));
  return p;
}

void* mal_memdup_color(int colour, MemId* rec, const void* data, long len, int flags, long id,
                       const char* tag) {
  mal_g.colour = colour;
  void* p = mal_memdup(rec, data, len, flags, id, tag);
  mal_g.colour = 0;
  return p;
}

// ---------------------------------------------------------------- free chain

void mal_add_area(MemId* rec, void* addr, long len) {
  if (!rec || !addr || len <= 0) return;
  if (!mal_g.started) mal_first_call();
  add_free_range(rec, static_cast<char*>(addr), static_cast<uintptr_t>(len));
}

namespace {

// The chain from the blocks of each class, every class by address.
void relink_classes(MemId* r, MemEntry* const* head, MemEntry* const* tail) {
  MemEntry* first = nullptr;
  MemEntry* last = nullptr;
  for (int c = 3; c >= 0; --c) {
    if (head[c]) {
      tail[c]->next = first;
      if (first) first->prev = tail[c];
      if (!last) last = tail[c];
      first = head[c];
    }
    r->free_head[c] = first;
  }
  r->free_tail = last;
}

// The whole chain coalesced: every block sorted by address (N in TAB,
// which holds kLocal entries when LOCAL), neighbours merged, the blocks
// below the top given back to it.
bool coalesce_all(MemId* r, MemEntry** tab, size_t n, bool local) {
  n = 0;
  for (MemEntry* e = r->free_head[0]; e; e = e->next) tab[n++] = e;
  if (local) {
    MemEntry* spare[kCoalesceLocal];
    sort_by_address(tab, n, spare);
  } else {
    std::sort(tab, tab + n);
  }

  MemEntry* head[4] = {};
  MemEntry* tail[4] = {};
  auto place = [&](MemEntry* b) {
    int c = size_class(b->size);
    b->prev = nullptr;
    b->next = head[c];
    if (head[c])
      head[c]->prev = b;
    else
      tail[c] = b;
    head[c] = b;
  };
  bool merged = false;
  MemEntry* pending = nullptr;  // the block above, not placed yet
  for (size_t i = n; i-- > 0;) {
    MemEntry* b = tab[i];
    if (r->top && end_of(b) == r->top) {
      if (pending) place(pending);
      pending = nullptr;
      r->top = reinterpret_cast<char*>(b);
      r->top_left += b->size;
      MAL_POISON(b, b->size);
      merged = true;
      continue;
    }
    if (pending && end_of(b) == reinterpret_cast<char*>(pending)) {
      b->size += pending->size;
      MAL_POISON(pending, hdr());
      pending = b;
      merged = true;
      continue;
    }
    if (pending) place(pending);
    pending = b;
  }
  if (pending) place(pending);
  relink_classes(r, head, tail);
  return merged;
}

// The run of touching blocks from RUN to RUN_END, as the whole coalesce
// leaves it: given to the top when it ends there (false), else one block
// (true), each merged-away block holding the bytes from it to the run's
// end. *MERGED when anything merged.
bool close_run(MemId* r, MemEntry* run, char* run_end, bool* merged) {
  uint32_t bytes = static_cast<uint32_t>(run_end - reinterpret_cast<char*>(run));
  if (r->top && run_end == r->top) {
    r->top = reinterpret_cast<char*>(run);
    r->top_left += bytes;
    MAL_POISON(run, bytes);
    *merged = true;
    return false;
  }
  if (bytes != run->size) {
    *merged = true;
    for (MemEntry* b = run; reinterpret_cast<char*>(b) < run_end;) {
      MemEntry* next = reinterpret_cast<MemEntry*>(end_of(b));
      b->size = static_cast<uint32_t>(run_end - reinterpret_cast<char*>(b));
      if (b != run) MAL_POISON(b, hdr());
      b = next;
    }
  }
  return true;
}

// The same result from the state the last coalesce left: no two of its
// blocks touch, and each class region holds them by address behind the
// blocks put or grown since (before CLEAN[c]). Only those are sorted (in
// TAB); one pass over them and the four sorted parts merges what touches,
// as the whole coalesce would.
bool coalesce_since(MemId* r, MemEntry* const* clean, MemEntry** tab) {
  MemEntry* at[4];
  MemEntry* end[4];
  size_t k = 0;
  for (int c = 0; c < 4; ++c) {
    end[c] = c < 3 ? r->free_head[c + 1] : nullptr;
    at[c] = clean[c];
    for (MemEntry* e = r->free_head[c]; e != end[c] && e != clean[c]; e = e->next) tab[k++] = e;
  }
  std::sort(tab, tab + k);

  MemEntry* head[4] = {};
  MemEntry* tail[4] = {};
  bool merged = false;
  MemEntry* run = nullptr;  // the lowest block of the run of touching blocks
  char* run_end = nullptr;
  auto finish = [&] {
    if (!close_run(r, run, run_end, &merged)) return;
    int c = size_class(run->size);
    run->prev = tail[c];
    run->next = nullptr;
    if (tail[c])
      tail[c]->next = run;
    else
      head[c] = run;
    tail[c] = run;
  };
  for (size_t i = 0;;) {
    // The lowest of the next block put since and the four sorted parts.
    MemEntry* b = i < k ? tab[i] : nullptr;
    int from = -1;
    for (int c = 0; c < 4; ++c)
      if (at[c] && (!b || at[c] < b)) {
        b = at[c];
        from = c;
      }
    if (!b) break;
    if (from < 0) {
      ++i;
    } else {
      MemEntry* next = at[from]->next;
      at[from] = next == end[from] ? nullptr : next;
    }
    if (run && run_end == reinterpret_cast<char*>(b)) {
      run_end += b->size;
      continue;
    }
    if (run) finish();
    run = b;
    run_end = end_of(b);
  }
  if (run) finish();
  relink_classes(r, head, tail);
  return merged;
}

// The same result again, through the index's table of the clean blocks by
// address: only the blocks put or grown since (taken off the chain into
// TAB) and the clean blocks that touch them are looked at. Every result
// is put back at its place by address in its class region, as the whole
// coalesce would link it. Whether anything merged in *MERGED_ANY; false
// when too many blocks were put since (nothing has changed then).
bool coalesce_ordered(MemId* r, MalIndex* x, MemEntry** tab, bool* merged_any) {
  size_t k = 0;
  for (int c = 0; c < 4; ++c) {
    MemEntry* end = c < 3 ? r->free_head[c + 1] : nullptr;
    for (MemEntry* e = r->free_head[c]; e != end && e != x->clean[c]; e = e->next) {
      if (k == kCoalesceLocal) return false;
      tab[k++] = e;
    }
  }
  for (size_t i = 0; i < k; ++i) {
    mal_index_drop(x, tab[i], true, 0);
    chain_cut(r, tab[i]);
  }
  std::sort(tab, tab + k);
  // A clean block of entry AT joins the run.
  auto take = [&](MemEntry* e, uint32_t at) {
    mal_index_drop(x, e, false, at);
    chain_cut(r, e);
  };

  bool renumber = false;
  size_t settled = 0;               // results so far, written over the front of TAB
  uint32_t places[kCoalesceLocal];  // their places in the table
  MemEntry* last[4] = {};           // the result placed last in each class
  auto settle = [&](MemEntry* b, uint32_t place) {
    int c = size_class(b->size);
    uint32_t at;
    MemEntry* p = mal_index_clean_below(x, place, c, &at);
    if (last[c] && (!p || last[c] > p)) p = last[c];
    if (p)
      chain_after(r, p, b);
    else
      chain_front(r, b, c);
    last[c] = b;
    if (!mal_index_settle(x, r, b, c)) renumber = true;
    places[settled] = place;
    tab[settled++] = b;
  };
  bool merged = false;
  MemEntry* run = nullptr;  // the lowest block of the run of touching blocks
  char* run_end = nullptr;
  uint32_t run_place = 0;  // where the run's first block falls in the table
  // The clean block from entry POS up joins the run when it touches it.
  auto grow_run = [&](uint32_t pos) {
    uint32_t at;
    MemEntry* s = mal_index_clean_from(x, pos, &at);
    if (s && reinterpret_cast<char*>(s) == run_end) {
      take(s, at);
      run_end += s->size;
    }
  };
  auto finish = [&] {
    if (!close_run(r, run, run_end, &merged)) return;
    settle(run, run_place);
  };
  for (size_t i = 0; i < k; ++i) {
    MemEntry* b = tab[i];
    uint32_t pos = mal_index_place(x, b);
    if (run && run_end == reinterpret_cast<char*>(b)) {
      run_end += b->size;
      grow_run(pos);
      continue;
    }
    if (run) finish();
    run = b;
    run_end = end_of(b);
    run_place = pos;
    uint32_t at;
    MemEntry* p = mal_index_clean_below(x, pos, -1, &at);
    if (p && end_of(p) == reinterpret_cast<char*>(b)) {
      take(p, at);
      run = p;
      run_place = at;
    }
    grow_run(pos);
  }
  if (run) finish();
  // A clean block alone below the top goes to it.
  if (r->top) {
    uint32_t at;
    MemEntry* p = mal_index_clean_below(x, mal_index_place(x, r->top), -1, &at);
    if (p && end_of(p) == r->top) {
      take(p, at);
      r->top = reinterpret_cast<char*>(p);
      r->top_left += p->size;
      MAL_POISON(p, p->size);
      merged = true;
    }
  }
  mal_index_coalesced(x, tab, places, settled, renumber);
  *merged_any = merged;
  return true;
}

}  // namespace

int mal_coalesce_id(long id) {
  MemId* r = mal_find_id(id);
  return r ? mal_coalesce_free(r) : 0;
}

int mal_coalesce_free(MemId* r) {
  if (r->freed_since_coalesce <= r->coalesce_threshold) return 0;
  r->freed_since_coalesce = 0;
  MemEntry* local[kCoalesceLocal];
  MemEntry** tab = local;
  MemEntry* clean[4];
  size_t n = 0;
  // The walk's mode is the reference: it coalesces the whole chain.
  auto since = [&] {
    return mal_fit_mode() != MAL_FIT_WALK && mal_index_since_coalesce(r, clean, &n);
  };
  auto count = [&] {
    n = 0;
    for (MemEntry* e = r->free_head[0]; e; e = e->next) ++n;
  };
  bool incremental = since();
  if (!incremental) count();
  if (n > kCoalesceLocal) {
    // The table may itself come from this chain: count again afterwards.
    tab = static_cast<MemEntry**>(mal_malloc(static_cast<long>((n + 2) * sizeof(MemEntry*)),
                                             AL_TAG(4619), MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
    if (!tab) return 0;
    incremental = since();
    if (!incremental) count();
  }
  MalIndex* x = incremental ? mal_index_of(r) : nullptr;
  bool merged;
  if (!x || !x->ordered || !coalesce_ordered(r, x, tab, &merged)) {
    merged = incremental ? coalesce_since(r, clean, tab) : coalesce_all(r, tab, n, tab == local);
    mal_index_rebuild(r, true);
  }
  r->in_use = 0;
  if (tab != local) mal_free(tab, AL_TAG(4790));
  return merged ? 1 : 0;
}

// ---------------------------------------------------------------- settings

MalSbrkHook mal_set_sbrk_hook(MalSbrkHook hook) {
  MalSbrkHook old = mal_g.sbrk_hook;
  mal_g.sbrk_hook = hook;
  return old;
}

void mal_set_pending_tag(const char* tag) { mal_g.pending_tag = tag; }
void mal_set_color(int colour) { mal_g.colour = colour; }

MalErrorSink mal_set_error_sink(MalErrorSink sink) {
  MalErrorSink old = mal_g.sink1;
  mal_g.sink1 = sink;
  return old;
}

MalErrorSink mal_set_error_sink2(MalErrorSink sink) {
  MalErrorSink old = mal_g.sink2;
  mal_g.sink2 = sink;
  return old;
}

void mal_set_xml_name_hooks(MalXmlProcFn proc, MalXmlLocFn loc) {
  mal_g.xml_proc = proc;
  mal_g.xml_loc = loc;
}

const char* mal_tag_stack(const char* tag, int op) {
  static const char* stack[2049];
  static int depth;
  switch (op) {
    case MAL_TAG_PUSH:
      if (depth < 2049)
        stack[depth++] = tag;
      else
        stack[2048] = tag;
      return tag;
    case MAL_TAG_POP:
      if (depth > 0) --depth;
      return tag;
    case MAL_TAG_TOP:
      return depth > 0 ? stack[depth - 1] : tag;
    default:
      return AL_TAG(4806);
  }
}

void mal_vm_figures(unsigned long* current, unsigned long* peak, unsigned long* priv) {
  if (current) {
    unsigned long now = al_vm_in_use();
    *current = mal_g.started && now > mal_g.first_vm ? now - mal_g.first_vm : 0;
  }
  if (peak) *peak = static_cast<unsigned long>(mal_g.handed_peak);
  if (priv) *priv = al_vm_private();
}

unsigned long mal_private_usage() { return al_vm_private(); }

void mal_check_selftest(long id, int which, MemId* rec) {
  static const char* const kSelftestTag = AL_TAG(4890);
  int flags = MAL_FREEABLE | (rec ? MAL_BY_REC : MAL_BY_ID);
  char* a = static_cast<char*>(mal_malloc(10, kSelftestTag, flags, id, rec));
  char* b = static_cast<char*>(mal_malloc(10, kSelftestTag, flags, id, rec));
  char* c = static_cast<char*>(mal_malloc(10, kSelftestTag, flags, id, rec));
  if (!a || !b || !c) return;
  MemEntry* m = entry_of(b);
  auto moved = [](MemEntry* p) {
    return reinterpret_cast<MemEntry*>(reinterpret_cast<uintptr_t>(p) + 64);
  };
  switch (which) {
    case 0:
      m->idc = (m->idc & ~MAL_FREED_ID) | (((m->idc & MAL_FREED_ID) + 1) & MAL_FREED_ID);
      break;
    case 1:
      m->next = moved(m->next);
      break;
    case 2:
      m->prev = moved(m->prev);
      break;
    case 3:
      m->next->next = moved(m->next->next);
      break;
    case 4:
      m->next->prev = moved(m->next->prev);
      break;
    case 5:
      m->prev->next = moved(m->prev->next);
      break;
    case 6:
      m->prev->prev = moved(m->prev->prev);
      break;
    default:
      break;
  }
  mal_free(b, kSelftestTag);
  mal_free(a, kSelftestTag);
  mal_free(c, kSelftestTag);
}

// ---------------------------------------------------------------- test seams

void mal_test_set_last_id(uint32_t last) { mal_g.last_id = last; }
size_t mal_entry_size() {
  if (!mal_g.started) mal_first_call();
  return mal_g.hdr;
}
MemId* mal_id_record(long id) { return mal_find_id(id); }
bool mal_test_fit_agrees(MemId* r, uint32_t need) {
  MalIndex* x = mal_index_of(r);
  if (!x) return true;
  bool walk, index_end, walk_end;
  uint64_t index_seen = 0, walk_seen = 0;
  MemEntry* found = mal_index_fit(x, r, need, &walk, &index_end, &index_seen);
  if (walk) return true;
  MemEntry* walked = walk_fit(r, need, &walk_end, &walk_seen);
  return walked == found && walk_end == index_end && (!walk_end || walk_seen == index_seen);
}
