// Inside the shared object directories: the records both forms keep in
// shared memory, and the state they share.
#pragma once

#include <cstdint>

#include "al_shmobj.h"

// The node arrays' global record (slot 1).
struct ShmNode;
struct ShmNodeGlobal {
  uint32_t version;
  uint32_t count;      // buckets of each index
  uint32_t no_linger;  // the no-linger threshold, seconds after the base time
  uint32_t reserved;
  int64_t base_time;   // the time of creation minus 1
  ShmNode** by_file;   // the file-name index
  ShmNode** by_short;  // the short-name index
};
struct ShmNodeContext {
  char name[8];
  ShmNodeContext* next;
  uint32_t linger;  // linger stamp, seconds after the base time
};
struct ShmNode {
  char* name;  // the file name, a copy in shared memory
  uint32_t linger;
  uint32_t mtime_low;  // the file's modification time
  uint32_t mtime_high;
  void* object;
  int32_t kind;   // 6
  ShmNode* next;  // in its file-name bucket
  ShmNodeContext* contexts;
  ShmNode* short_next;  // in its short-name bucket
  char* short_name;
};

// The directory service: one directory node per package prefix and device.
struct SdsContext {
  char name[8];
  SdsContext* next;
  void* object;
};
struct SdsEntry {
  char base[32];
  SdsContext* contexts;
  uint16_t inode;
  uint16_t reserved;
  uint32_t mtime_low;
  uint32_t mtime_high;
};
constexpr int kSdsPageEntries = 256;
struct SdsPage {
  uint32_t count;
  SdsPage* prev;
  uint32_t high_inode;  // the highest inode in the page
  SdsPage* next;
  SdsEntry entries[kSdsPageEntries];
};
struct SdsDir {
  uint32_t version;  // first, where the dump reads either form's stamp
  uint32_t device;
  SdsDir* next;
  SdsPage* first;
  char prefix[32];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
// The layouts every 32-bit process of the environment shares.
static_assert(sizeof(ShmNodeGlobal) == 32 && sizeof(ShmNode) == 40);
static_assert(sizeof(ShmNodeContext) == 16 && sizeof(SdsContext) == 16);
static_assert(sizeof(SdsEntry) == 48 && sizeof(SdsDir) == 48 && sizeof(SdsPage) == 12304);
#endif

namespace shmobj {

const ShmObjHost& host();
ShmAllocFn alloc_fn();
bool sds_mode();
int company_count();
// The two words of a file's modification time.
uint32_t mtime_low(const al_stat_t* st);
uint32_t mtime_high(const al_stat_t* st);
// TEXT copied into shared memory, or null.
char* copy_text(const char* text, const char* tag);
// Copies at most SIZE - 1 bytes of TEXT into OUT, NUL-terminated.
void put_text(char* out, size_t size, const char* text);

// Node arrays' parts.
ShmNodeGlobal* node_global();
void set_node_global(ShmNodeGlobal* g);
void* nodes_find(const char* file_name, const al_stat_t* st, const char* context);
void nodes_walk(ShmWalkFn fn, void* user);
int nodes_init_globals();

// The directory service's parts.
SdsDir* sds_head();
void set_sds_head(SdsDir* head);
void sds_walk(ShmWalkFn fn, void* user);

}  // namespace shmobj
