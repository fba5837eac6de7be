// Handle table: slot blocks under a tree of level nodes, a free-slot chain
// threaded through the free slots' value words, and a short queue of
// deferred releases that is carried out in one scan.
#include "al_haid.h"

#include <cstddef>

#include "al_alloc.h"

namespace {

// Each stored value sits in a numbered slot, and its handle is a fixed base minus that number.
// haid_new takes slots from the free chain; when the chain is empty it first carries out the
// queued releases and only then adds a block, so the table grows as late as possible. Lookups walk
// the level nodes by successive bytes of the slot number, and a slot not in use is refused. Calls
// that name no table share g_table.
constexpr int kFanout = 256;
constexpr int kQueueSize = 20;
constexpr int kTopLevel = 3;  // level nodes above 3 would exceed 32 slot bits
constexpr uint32_t kHandleBase = 0x7FFFFFFF;
constexpr uint32_t kLastSlot = 0x7FFFFFFE;  // handle 1

// A slot: its value (or, when free, the next free slot number), the owner's
// handle variable, and its own number (0 when free).
struct HaidSlot {
  // The slot word tells which meaning this word has, so the two must be changed together.
  uintptr_t value;
  long* owner;
  uintptr_t slot;
};

struct HaidNode {
  int level;  // 1: the children are slot blocks
  void* child[kFanout];
  HaidNode* parent;
  uint32_t prefix;  // the slot-number bits above this node's level
};

struct HaidPair {
  void* value;
  void* replacement;
};

}  // namespace

struct HaidTable {
  // Meaningful only while free_count is above 0: the chain's last slot stores 0, the number that
  // is never given out.
  uint32_t free_head;
  long free_count;
  HaidNode* root;
  HaidNode* last;
  HaidPair queue[kQueueSize];
  int queued;
  long blocks;
};

namespace {

HaidTable* g_table;

HaidTable** table_ref(HaidTable** table) { return table ? table : &g_table; }

// A level 1 root covers 65536 slots, level 2 covers 2^24 and level 3 covers 2^32, which no longer
// fits in 32 bits; hence the 64-bit result.
uint64_t capacity(const HaidNode* root) { return uint64_t{1} << (8 * (root->level + 1)); }

// Uses one byte of the slot number per level, and the lowest byte picks the slot within the block.
// Under a level 2 root, slot 0x10001 goes through child 1, then child 0, to entry 1. A number
// beyond the capacity is refused first, because the masking would fold it onto a lower slot.
HaidSlot* find_slot(const HaidTable* t, uint32_t s) {
  if (!t || !t->root || s >= capacity(t->root)) return nullptr;
  const HaidNode* node = t->root;
  for (int lvl = node->level; lvl >= 1; --lvl) {
    void* child = node->child[(s >> (8 * lvl)) & 0xFF];
    if (!child) return nullptr;
    if (lvl == 1) return static_cast<HaidSlot*>(child) + (s & 0xFF);
    node = static_cast<const HaidNode*>(child);
  }
  return nullptr;
}

// The slot of a handle in use, or NULL.
HaidSlot* used_slot(const HaidTable* t, long handle, uint32_t* number) {
  // Checked on the full long before the cast: where long has 64 bits, a larger value would be cut
  // down to a plausible 32-bit handle.
  if (handle <= 0 || static_cast<unsigned long>(handle) > kHandleBase) return nullptr;
  uint32_t s = kHandleBase - static_cast<uint32_t>(handle);
  HaidSlot* slot = find_slot(t, s);
  // A free slot holds 0 here, so a freed handle fails until its slot is given out again.
  if (!slot || s == 0 || slot->slot != s) return nullptr;
  if (number) *number = s;
  return slot;
}

HaidNode* new_node(int level, HaidNode* parent, uint32_t prefix) {
  auto* n = static_cast<HaidNode*>(mal_malloc(sizeof(HaidNode), "general/lib/al_1/al_haid@112",
                                              MAL_BASE0 | MAL_ZERO, 0, nullptr));
  if (!n) return nullptr;
  n->level = level;
  n->parent = parent;
  n->prefix = prefix;
  return n;
}

// Pushes the slot onto the front of the free chain, so the next haid_new reuses it and returns the
// same handle number. The owner's variable is written through the stored pointer and must
// therefore live as long as the handle.
void release_slot(HaidTable* t, HaidSlot* slot, uint32_t s) {
  if (slot->owner) *slot->owner = 0;
  slot->owner = nullptr;
  slot->slot = 0;
  slot->value = t->free_head;
  t->free_head = s;
  ++t->free_count;
}

// Attaches the next slot block, growing the tree where needed, and chains
// its slots as free with the lowest first. False when it cannot be made.
bool add_block(HaidTable* t) {
  uint64_t base64 = static_cast<uint64_t>(t->blocks) * kFanout;
  // Only a whole block is accepted, so the last one that fits starts at slot 0x7FFFFE00.
  if (base64 + kFanout - 1 > kLastSlot) return false;
  auto base = static_cast<uint32_t>(base64);
  if (!t->root) {
    t->root = new_node(1, nullptr, 0);
    if (!t->root) return false;
  }
  // Grows at the top: the old root becomes child 0 of the new one, so existing slot numbers still
  // lead to their slots. Block 256 starts at slot 65536, just past a level 1 root, and brings in
  // level 2. Nodes made before a later allocation fails stay in the tree for the next attempt.
  while (base64 >= capacity(t->root)) {
    if (t->root->level + 1 > kTopLevel) return false;
    HaidNode* up = new_node(t->root->level + 1, nullptr, 0);
    if (!up) return false;
    up->child[0] = t->root;
    t->root->parent = up;
    t->root = up;
  }
  HaidNode* node = t->root;
  for (int lvl = node->level; lvl >= 2; --lvl) {
    void*& child = node->child[(base >> (8 * lvl)) & 0xFF];
    if (!child) {
      child = new_node(lvl - 1, node, base >> (8 * lvl));
      if (!child) return false;
    }
    node = static_cast<HaidNode*>(child);
  }
  auto* block =
      static_cast<HaidSlot*>(mal_malloc(sizeof(HaidSlot) * kFanout, "general/lib/al_1/al_haid@151",
                                        MAL_BASE0 | MAL_ZERO, 0, nullptr));
  if (!block) return false;
  node->child[(base >> 8) & 0xFF] = block;
  t->last = node;
  ++t->blocks;
  // Runs backwards so that the last push leaves the lowest number in front.
  for (int i = kFanout - 1; i >= 0; --i) {
    block[i].value = t->free_head;
    t->free_head = base + static_cast<uint32_t>(i);
  }
  t->free_count += kFanout;
  if (base == 0) {  // slot 0 is taken at once and never given out
    t->free_head = static_cast<uint32_t>(block[0].value);
    block[0].value = 0;
    --t->free_count;
  }
  return true;
}

void scan_node(HaidTable* t, HaidNode* node, void* low, void* high) {
  for (int i = 0; i < kFanout; ++i) {
    void* child = node->child[i];
    if (!child) continue;
    if (node->level > 1) {
      scan_node(t, static_cast<HaidNode*>(child), low, high);
      continue;
    }
    auto* block = static_cast<HaidSlot*>(child);
    for (int k = 0; k < kFanout; ++k) {
      HaidSlot* slot = &block[k];
      if (slot->slot == 0) continue;
      auto v = slot->value;
      if (v < reinterpret_cast<uintptr_t>(low) || v > reinterpret_cast<uintptr_t>(high)) continue;
      // The first queued pair with this value wins, and the break keeps a fresh replacement from
      // being matched against later pairs.
      for (int q = 0; q < t->queued; ++q) {
        if (reinterpret_cast<uintptr_t>(t->queue[q].value) != v) continue;
        if (t->queue[q].replacement)
          slot->value = reinterpret_cast<uintptr_t>(t->queue[q].replacement);
        else
          release_slot(t, slot, static_cast<uint32_t>(slot->slot));
        break;
      }
    }
  }
}

// Finds the span of the queued values, which lets the scan skip most comparisons with the queue,
// then walks the tree once. It matches the slots in use at this moment, including handles made
// after a value was queued.
void run_queue(HaidTable* t) {
  if (t->queued == 0) return;
  void* low = t->queue[0].value;
  void* high = low;
  for (int q = 1; q < t->queued; ++q) {
    auto v = reinterpret_cast<uintptr_t>(t->queue[q].value);
    if (v < reinterpret_cast<uintptr_t>(low)) low = t->queue[q].value;
    if (v > reinterpret_cast<uintptr_t>(high)) high = t->queue[q].value;
  }
  if (t->root) scan_node(t, t->root, low, high);
  t->queued = 0;
}

HaidTable* ensure_table(HaidTable** ref) {
  if (!*ref)
    *ref = static_cast<HaidTable*>(mal_malloc(sizeof(HaidTable), "general/lib/al_1/al_haid@214",
                                              MAL_BASE0 | MAL_ZERO, 0, nullptr));
  return *ref;
}

}  // namespace

int haid_new(HaidTable** table, void* value, long* owner, long* out) {
  HaidTable* t = ensure_table(table_ref(table));
  if (!t) return -1;
  if (t->free_count == 0) run_queue(t);
  if (t->free_count == 0 && !add_block(t)) return -1;
  uint32_t s = t->free_head;
  HaidSlot* slot = find_slot(t, s);
  if (!slot) return -1;
  // The chain link must be read before the caller's value overwrites it.
  t->free_head = static_cast<uint32_t>(slot->value);
  --t->free_count;
  slot->value = reinterpret_cast<uintptr_t>(value);
  slot->owner = owner;
  slot->slot = s;
  long handle = static_cast<long>(kHandleBase - s);
  if (owner) *owner = handle;
  if (out) *out = handle;
  return 0;
}

int haid_free_in(HaidTable* table, long handle) {
  uint32_t s = 0;
  HaidSlot* slot = used_slot(table, handle, &s);
  if (!slot) return -1;
  release_slot(table, slot, s);
  return 0;
}

int haid_get_in(HaidTable* table, long handle, void** value) {
  HaidSlot* slot = used_slot(table, handle, nullptr);
  if (!slot) return -1;
  if (value) *value = reinterpret_cast<void*>(slot->value);
  return 0;
}

int haid_set_in(HaidTable* table, long handle, void* value) {
  HaidSlot* slot = used_slot(table, handle, nullptr);
  if (!slot) return -1;
  slot->value = reinterpret_cast<uintptr_t>(value);
  return 0;
}

int haid_free(long handle) { return haid_free_in(g_table, handle); }
int haid_get(long handle, void** value) { return haid_get_in(g_table, handle, value); }
int haid_set(long handle, void* value) { return haid_set_in(g_table, handle, value); }

void haid_free_by_value(HaidTable** table, void* value, void* replacement) {
  HaidTable* t = ensure_table(table_ref(table));
  if (!t) return;
  // There is room for one more pair on entry because the queue runs as soon as the twentieth is
  // stored. A replacement runs it at once, along with the pairs queued earlier.
  t->queue[t->queued++] = HaidPair{value, replacement};
  if (t->queued == kQueueSize || replacement) run_queue(t);
}

void haid_release_value(void* value) { haid_free_by_value(nullptr, value, nullptr); }

long haid_free_count(const HaidTable* table) { return table ? table->free_count : 0; }
long haid_slot_count(const HaidTable* table) { return table ? table->blocks * kFanout : 0; }
int haid_levels(const HaidTable* table) {
  return table && table->root ? table->root->level + 1 : 0;
}
