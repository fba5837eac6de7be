// The allocator's records and state, shared by its sources (the core, the
// memory report, the own sbrk) and by its white-box tests. Not for users.
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_alloc.h"
#include "al_amt.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MAL_ASAN)
#define MAL_ASAN 1
#endif
#ifdef MAL_ASAN
#include <sanitizer/asan_interface.h>
#define MAL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MAL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MAL_POISON(p, n) ((void)(p), (void)(n))
#define MAL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Block header in front of every freeable block. The short form ends before
// alloc_tag; the long form (M_ENTRY_ADD_LOC set) includes both tags.
struct MemEntry {
  uint32_t idc;    // bits 0-27 memory id, bits 28-31 colour
  uint32_t size;   // whole block including the header, a multiple of 8
  MemEntry* next;  // used list or free chain
  MemEntry* prev;
  const char* alloc_tag;  // long form only
  const char* free_tag;   // long form only
};
constexpr size_t MAL_ENTRY_SHORT = offsetof(MemEntry, alloc_tag);
constexpr size_t MAL_ENTRY_LONG = sizeof(MemEntry);

// Head of an area (a piece handed to one id) and of a global free area.
struct MemArea {
  MemArea* next;
  uintptr_t size;  // bytes including this head
};
constexpr size_t MAL_AREA_HEAD = sizeof(MemArea);

// Statistics of one colour.
struct MemColour {
  uint32_t freeable;    // bytes in freeable blocks
  uint32_t permanent;   // bytes in permanent blocks
  uint32_t peak;        // peak of the two together
  uint32_t perm_count;  // permanent allocations
  uint32_t reallocs;    // reallocations
  uint32_t blocks;      // freeable blocks in use
};

// Holder of an id's statistics: colours, then the figures of the previous
// report.
struct MemStats {
  MemColour* colours;
  uint32_t prev_in_use;
  uint32_t prev_total;
  uint32_t prev_free;
};

// The record of one memory id. Blocks are cut upwards from the top of the
// newest area; freed blocks wait on the free chain; texts are packed into a
// string pool carved from the same area.
struct MemId {
  uint32_t id;                    // the id's number (0 and 1: the base groups)
  uint32_t top_left;              // bytes left above top in the newest area
  char* top;                      // next unused byte of the newest area (NULL: none)
  char* str_next;                 // next free byte of the string pool (NULL: none)
  uint32_t coalesce_threshold;    // frees since the last coalesce that allow another
  MemId* hash_next;               // next record of the hash slot, or of the spare list
  MemArea* areas;                 // the id's areas, newest first
  uint32_t chunk_size;            // size of a new area, a multiple of the area grain
  MemEntry* used_head;            // freeable blocks in use, newest first
  MemEntry* free_tail;            // last block of the free chain
  MemEntry* free_head[4];         // first free block of size class c or higher
  uint32_t str_left;              // bytes left in the string pool
  uint16_t freed_since_coalesce;  // blocks put on the chain since (capped at 0xFFFF)
  uint32_t in_use;                // cached bytes in use (areas less top and free chain); 0: recount
  uint32_t total;                 // area bytes at the last count
  uint32_t free;                  // top and free-chain bytes at the last count
  const char* name;               // the id's name (a copy, or the fixed "<none>")
  const char* location;           // where the id was created (a call-site tag)
  MalColourNames colour_names;    // names of the colours (NULL: the default names)
  MemStats* stats;                // statistics per colour and of the last report
  uint32_t colours;               // colours in stats (1 to 16)
};

constexpr int MAL_HASH_SIZE = 256;

// The free chain runs by size class (0 to 3); a class region is the part
// from one class head (free_head[c]) to the next.
inline int mal_size_class(uint32_t s) { return s < 48 ? 0 : s < 64 ? 1 : s < 80 ? 2 : 3; }
// A block is split when the rest would be a free block: a header and more
// than this many bytes. A free block within this many bytes of a request
// is taken without looking further (it would not be split).
constexpr uint32_t MAL_SPLIT_SLACK = 16;
// The best-fit search's start value: no block of this size or more is taken.
constexpr uint32_t MAL_NO_FIT = 2100000000;

// How the best-fit search runs: through the index, by the walk, or both
// with every difference counted (a test may flip the index's tie-break to
// see the check fail).
enum MalFitMode { MAL_FIT_INDEX, MAL_FIT_WALK, MAL_FIT_CHECK, MAL_FIT_CHECK_WRONG };
void mal_test_set_fit_mode(MalFitMode mode);
unsigned long mal_test_fit_mismatches();
// The last arrival number of REC's index: set (false without an index) or read.
bool mal_test_set_arrival(MemId* rec, uint32_t seq);
uint32_t mal_test_arrival(MemId* rec);
// Whether the index of REC (if it has one) answers NEED as the walk does;
// nothing changes.
bool mal_test_fit_agrees(MemId* rec, uint32_t need);
// True when the index of REC (if it has one) describes its chain exactly.
bool mal_test_index_consistent(MemId* rec);

// Global state.
struct MalState {
  MemId* hash[MAL_HASH_SIZE];
  MemId* spare;         // free list of id records (linked by hash_next)
  uint32_t last_id;     // last id number handed out
  MemId* cache;         // last record found
  MemArea* free_areas;  // global free areas, by address
  uintptr_t free_area_bytes;
  uintptr_t handed;  // bytes handed to ids from sbrk or the hook
  uintptr_t handed_peak;
  unsigned long first_vm;  // address space in use at the first allocation
  bool started;            // the first allocation has happened
  size_t hdr;              // header size, fixed at the first allocation
  const char* pending_tag;
  int colour;
  MalSbrkHook sbrk_hook;
  MalErrorSink sink1, sink2;
  MalXmlProcFn xml_proc;
  MalXmlLocFn xml_loc;
};
extern MalState mal_g;
extern MemId mal_base0, mal_base1;

// Whether the allocation trace records events (it decides at the first
// allocation whether it runs).
inline bool mal_trace_on() { return amt_level > 0; }
// The memory debug bit (the top bit of the runtime's debug mask) comes with
// the runtime's settings; until then it reads as clear.
constexpr bool mal_memory_debug = false;

// Core helpers used by the report and the own sbrk.
void mal_first_call();
MemId* mal_find_id(long id);
void mal_free_area_insert(void* addr, uintptr_t size);
uint32_t mal_free_chain_bytes(const MemId* rec);
uint32_t mal_area_bytes(const MemId* rec);
const char* mal_colour_name(const MemId* rec, int index);

// Own sbrk: *size bytes (rounded up to the page size) of fresh memory, the
// surplus above the request going to the global free areas.
void* mal_own_sbrk(size_t* size);
// Reads the reserve size setting (bytes).
uintptr_t mal_reserve_setting();

// The reporter's services through the installed hook (see mal_set_reporter):
// a fatal text (to standard error without a reporter), a notice (dropped
// without one) and the program name ("UNKNOWN" without one).
void mal_fatal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void mal_notice(const char* file, int line, const char* function, const char* text);
const char* mal_progname();

// Memory errors and the stop path.
void mal_memory_error(const char* tag, int flags, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void mal_stop();
[[noreturn]] void mal_exit1();
// One report line to the open report file and the sinks.
void mal_report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The report file's path; opening writes the heading.
const char* mal_report_path();
bool mal_report_open();
void mal_report_close();

// Test seams.
void mal_test_set_last_id(uint32_t last);
size_t mal_entry_size();
MemId* mal_id_record(long id);
uintptr_t mal_test_reserve_size();
size_t mal_test_page_size();
int mal_test_range_count();

// The side index of the free chain, whose common operations are inline.
#include "al_alloc_index.h"
