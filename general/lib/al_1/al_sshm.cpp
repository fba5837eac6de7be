// The node arrays: shared objects indexed by file name (and by package
// combination and short name) in hash buckets sized from srddtab.
#include <cstring>

#include "al_init.h"
#include "al_sbrk.h"
#include "al_shm.h"
#include "al_shmobj.h"
#include "al_shmobj_int.h"

namespace {

// Keeps a table of shared objects that several processes use, each node linked into one chain by
// file name and another by package combination and short name. nodes_init_globals must attach or
// create the header first, and srddInitNodeArrays then allocates the buckets; until both are done,
// lookups find nothing and additions fail. shmAddObjectToShm puts new nodes at the head of both
// chains, while shmGetShmNode and nodes_walk read the file-name chains. This pointer belongs to
// the process; what it points to is shared.
ShmNodeGlobal* g_nodes = nullptr;
constexpr int32_t kNodeKind = 6;

// The order must stay ascending, because srddInitNodeArrays takes the first count that is large
// enough.
constexpr uint32_t kBucketCounts[] = {1033,  2099,  4019,  6011,  8017,  10067, 14009,
                                      18013, 20029, 24019, 26953, 30089, 34019, 38149,
                                      42019, 46103, 50021, 54001, 58099, 62039};
constexpr uint32_t kLastBucketCount = 66071;

// Characters count as signed, as every runtime of the environment hashes
// them; the sum is kept in 32 unsigned bits so that it never overflows and
// maps to one non-negative bucket in every process.
uint32_t hash_continue(uint32_t h, const char* text) {
  // Characters are added and multiplied in turn: "ab" gives 97 * 98 = 9506, and "abc" adds 99 for
  // 9605, which is bucket 308 of 1033. The end of the text is tested before each step, so the sum
  // is never multiplied by the closing NUL.
  for (size_t i = 0;; i += 2) {
    // A byte of 0xE4 counts as -28, not 228; another signedness would pick other buckets than the
    // other processes do.
    auto c1 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    if (c1 == 0) break;
    h += c1;
    auto c2 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i + 1])));
    if (c2 == 0) break;
    h *= c2;
  }
  return h;
}

bool same_time(const ShmNode* n, const al_stat_t* st) {
  return n->mtime_low == shmobj::mtime_low(st) && n->mtime_high == shmobj::mtime_high(st);
}

// Counting from the base time in the shared header gives every process the same scale and keeps
// stamps within 32 bits.
uint32_t now_since_base() {
  return static_cast<uint32_t>(al_time() - (g_nodes ? g_nodes->base_time : 0));
}

// Writes a stamp shared with other processes and reads it back, a few
// times, until the value holds.
void write_stamp(volatile uint32_t* at, uint32_t value) {
  // The limit is 1 to 7 depending on the process: id 1234 leaves 2 and so gets 3 tries. If the
  // value never holds, the last write stands and nothing is reported.
  int tries = static_cast<int>(al_vm_pid() % 7) + 1;
  for (int i = 0; i < tries; ++i) {
    *at = value;
    if (*at == value) break;
  }
}

bool buckets_ready() {
  return g_nodes && g_nodes->version == SHM_FLAGS_VERSION && g_nodes->count && g_nodes->by_file &&
         g_nodes->by_short;
}

}  // namespace

namespace shmobj {

ShmNodeGlobal* node_global() { return g_nodes; }
void set_node_global(ShmNodeGlobal* g) { g_nodes = g; }

int nodes_init_globals() {
  if (!host().linked()) return -1;
  // The first process creates the header and registers it with the host; later ones get that same
  // header here.
  auto* g = static_cast<ShmNodeGlobal*>(host().get_objects());
  if (!g) {
    ShmAllocFn alloc = alloc_fn();
    if (!alloc) return -1;
    g = static_cast<ShmNodeGlobal*>(alloc(sizeof(ShmNodeGlobal), "ShmInitGlobals"));
    if (!g) return -1;
    // Zeroing leaves the bucket count at 0, so buckets_ready stays false until srddInitNodeArrays
    // has run.
    std::memset(g, 0, sizeof *g);
    g->version = SHM_FLAGS_VERSION;
    // One less than now, which keeps a stamp taken at this very moment from being 0.
    g->base_time = al_time() - 1;
    host().set_objects(g);
  }
  if (g->version != SHM_FLAGS_VERSION) return -1;
  g_nodes = g;
  return 0;
}

// Goes through shmGetShmNode, so a hit also renews the linger stamp of CONTEXT.
void* nodes_find(const char* file_name, const al_stat_t* st, const char* context) {
  ShmNode* node = static_cast<ShmNode*>(shmGetShmNode(context, file_name, st));
  return node ? node->object : nullptr;
}

void nodes_walk(ShmWalkFn fn, void* user) {
  if (!buckets_ready()) return;
  for (uint32_t b = 0; b < g_nodes->count; ++b)
    for (ShmNode* n = g_nodes->by_file[b]; n; n = n->next) {
      // A node without contexts is reported once with an empty context name, any other once per
      // context. Its link is read after FN returns, so FN must leave the node in place.
      if (!n->contexts) fn(user, n->name, "", n->object, n->kind);
      for (ShmNodeContext* c = n->contexts; c; c = c->next)
        fn(user, n->name, c->name, n->object, n->kind);
    }
}

}  // namespace shmobj

using namespace shmobj;

uint32_t shm_obj_hash(const char* text, uint32_t count) {
  return count ? hash_continue(0, text) % count : 0;
}

// The second text continues the sum but starts again with an addition: "a" then "b" gives 97 + 98
// = 195, not the 9506 of "ab".
uint32_t shm_obj_hash2(const char* first, const char* then, uint32_t count) {
  return count ? hash_continue(hash_continue(0, first), then) % count : 0;
}

int srddInitNodeArrays(long size) {
  if (!g_nodes) {
    shm_trace(1, "\t\tsrddInitNodeArrays( %ld ) -> ERROR: global data not yet initialized\n", size);
    return -1;
  }
  // Arrays that already exist are kept, whatever SIZE asks for now.
  if (g_nodes->count) return 0;
  ShmAllocFn alloc = alloc_fn();
  if (!alloc) return -1;
  uint32_t count = kLastBucketCount;
  // A size of 25000 needs a count above 2500 and gets 4019. From 620390 on no entry is large
  // enough and the last count stays; a negative size is treated as 0.
  for (uint32_t c : kBucketCounts)
    if (c > static_cast<uint64_t>(size < 0 ? 0 : size) / 10) {
      count = c;
      break;
    }
  size_t bytes = sizeof(ShmNode*) * count;
  auto** by_file = static_cast<ShmNode**>(alloc(bytes, "srddInitNodeArrays"));
  auto** by_short = static_cast<ShmNode**>(alloc(bytes, "srddInitNodeArrays"));
  if (!by_file || !by_short) return -1;
  std::memset(by_file, 0, bytes);
  std::memset(by_short, 0, bytes);
  g_nodes->version = SHM_FLAGS_VERSION;
  g_nodes->by_file = by_file;
  g_nodes->by_short = by_short;
  // The count is set last, because a count other than 0 marks the arrays as present.
  g_nodes->count = count;
  shm_trace(1, "\t\tsrddInitNodeArrays( %ld ) -> %d nodes\n", size, static_cast<int>(count));
  return 0;
}

void* shmGetShmNode(const char* context, const char* file_name, const al_stat_t* st) {
  if (!buckets_ready() || !file_name || !st) return nullptr;
  uint32_t idx = shm_obj_hash(file_name, g_nodes->count);
  for (ShmNode* n = g_nodes->by_file[idx]; n; n = n->next) {
    shm_trace(3, "\t\tshmGetShmNode: idx=%ld '%s'=='%s' '%ld'=='%ld'\n", static_cast<long>(idx),
              n->name, file_name, static_cast<long>(n->mtime_low),
              static_cast<long>(mtime_low(st)));
    if (std::strcmp(n->name, file_name) != 0) continue;
    // New nodes go to the head of the chain, so the first match by name is the latest one added;
    // older ones behind it are not considered.
    if (!same_time(n, st)) return nullptr;  // the file changed since
    // With linger, the context's stamp is renewed on every lookup.
    int linger = shm_linger_seconds();
    if (linger > 0 && context)
      for (ShmNodeContext* c = n->contexts; c; c = c->next)
        if (std::strncmp(c->name, context, sizeof c->name) == 0) {
          write_stamp(&c->linger, now_since_base() + static_cast<uint32_t>(linger));
          break;
        }
    return n;
  }
  return nullptr;
}

// Returns 0 when added, 2 when the same file with the same time is already there and -1 when
// refused. OBJECT is stored as a bare pointer, so it has to stay valid as long as the node.
int shmAddObjectToShm(const char* pacc, const char* short_name, const char* file_name, void* object,
                      const al_stat_t* st) {
  if (!file_name || !*file_name || !short_name || !*short_name || !st) return -1;
  if (!host().linked() || !buckets_ready()) return -1;
  uint32_t idx = shm_obj_hash(file_name, g_nodes->count);
  for (ShmNode* n = g_nodes->by_file[idx]; n; n = n->next)
    if (std::strcmp(n->name, file_name) == 0 && same_time(n, st)) {
      shm_trace(1, "shmAddObjectToShm: MB %s found not added\n", file_name);
      return 2;
    }
  ShmAllocFn alloc = alloc_fn();
  if (!alloc) return -1;
  auto* node = static_cast<ShmNode*>(alloc(sizeof(ShmNode), "shmAddObjectToShm"));
  if (!node) return -1;
  std::memset(node, 0, sizeof *node);
  node->name = copy_text(file_name, "shmAddObjectToShm");
  node->short_name = copy_text(short_name, "shmAddObjectToShm");
  if (!node->name || !node->short_name) return -1;
  node->mtime_low = mtime_low(st);
  node->mtime_high = mtime_high(st);
  node->object = object;
  node->kind = kNodeKind;
  // The node is complete and its own link set before the bucket points to it, so a walk arriving
  // here goes on to the older nodes.
  node->next = g_nodes->by_file[idx];
  g_nodes->by_file[idx] = node;
  uint32_t sidx = shm_obj_hash2(pacc ? pacc : "", short_name, g_nodes->count);
  node->short_next = g_nodes->by_short[sidx];
  g_nodes->by_short[sidx] = node;
  shm_trace(1, "\tshmFillShmNode %s (%ld:%p) FN:'%s' SN:'%s' PC:'%s' shmObj:%p\n", "file",
            static_cast<long>(idx), static_cast<void*>(node), file_name, short_name,
            pacc ? pacc : "", object);
  return 0;
}
