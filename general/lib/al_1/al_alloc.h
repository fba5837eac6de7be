// Memory allocator and memory ids.
//
// Long-lived memory of every program is grouped by memory id. A caller
// creates an id for a subsystem or a job, allocates blocks in it and later
// empties (mal_reset_id) or removes (mal_delete_id) the whole id at once.
// Every block carries a call-site tag ("path@line") that is reported on
// errors, and a colour (0 to 15), a per-id category used for statistics.
// Misuse found by free and realloc writes the memory report and stops the
// process. The allocator takes no lock: the mt_ wrappers (mt_wrappers_alloc.h)
// bracket each call with the process-wide lock in multi-thread mode.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The memory id record. Ids 0 and 1 are the two base groups; created ids
// run 2 to 0x0FFFFFFE.
struct MemId;
struct MemEntry;

// Allocation flags of mal_malloc and its relatives. The pool bits are tested
// in the order 0x01, 0x02, 0x04, 0x08; the first set bit wins.
enum : int {
  MAL_BASE0 = 0x01,     // base group 0
  MAL_BASE1 = 0x02,     // base group 1
  MAL_BY_ID = 0x04,     // the id given by number
  MAL_BY_REC = 0x08,    // the id given by record
  MAL_FREEABLE = 0x10,  // a freeable block with header (else permanent)
  MAL_ZERO = 0x20,      // zero the caller's bytes
};

constexpr uint32_t MAL_MAX_ID = 0x0FFFFFFE;    // highest created id
constexpr uint32_t MAL_FREED_ID = 0x0FFFFFFF;  // id bits of a freed block

// Colour-name function of an id: the name of colour INDEX, and the number
// of colours in *count (when count is not NULL).
using MalColourNames = const char* (*)(int index, int* count);
// Error sink: receives every line written to the memory report.
using MalErrorSink = void (*)(const char* text);
// Host-supplied source of new areas: SIZE bytes, or NULL.
using MalSbrkHook = void* (*)(size_t size);
// XML name hooks of mal_vnew_id.
using MalXmlProcFn = int (*)(const char* location);
using MalXmlLocFn = const char* (*)();

// Creates an id: REQUESTED (0 = the next free number), area size CHUNK
// (rounded up to 1024; 1024 for 0), colour names (NULL = one colour), and a
// printf name. Returns the id, or 0 when REQUESTED exists or no id is free.
long mal_new_id(long requested, long chunk, MalColourNames colours, const char* name_format, ...)
    __attribute__((format(printf, 4, 5)));
long mal_vnew_id(long requested, const char* location, long chunk, MalColourNames colours,
                 const char* name_format, va_list args);
// Sets the area size of an id (rounded up to 1024; 1024 for 0). 0, or -1
// for an unknown id.
int mal_set_chunk_size(long id, long size);

// A block of SIZE bytes in the pool chosen by FLAGS (id by number or by
// record). Freeable blocks (0x10) may have size 0; permanent ones need a
// size of 1 or more. NULL for no pool, an unknown id, or a refused size.
// A rounded size above 0x7FFFFFFF stops the process.
void* mal_malloc(long size, const char* tag, int flags, long id, MemId* rec);
// mal_malloc in colour COLOUR.
void* mal_malloc_color(int colour, long size, const char* tag, int flags, long id, MemId* rec);
// Frees a freeable block; NULL does nothing. Misuse stops the process.
void mal_free(void* p, const char* tag);
// Resizes a freeable block in place or by moving it. NULL allocates a
// zero-filled freeable block in base group 1.
void* mal_realloc(void* p, long size, const char* tag);
// Counts one reallocation in the colour of block P.
void mal_realloc_note(void* p);

// Copies TEXT: into the id's string pool, or with 0x10 into a freeable
// block. An empty text gives a fixed empty text unless 0x10 is set without
// 0x01.
char* mal_strdup(const char* text, int flags, long id, const char* tag);
char* mal_strdup_color(int colour, const char* text, int flags, long id, const char* tag);
// Freeable copies in base group 1 (two entries, two call-site tags).
char* mal_strdup_base(const char* text);
char* mal_strdup_base2(const char* text);
// Copies LEN bytes into a new block; NULL when LEN is below 1.
void* mal_memdup(MemId* rec, const void* data, long len, int flags, long id, const char* tag);
void* mal_memdup_color(int colour, MemId* rec, const void* data, long len, int flags, long id,
                       const char* tag);

// Frees everything of an id and keeps it. 0; -1 for id 0 or an unknown id.
int mal_reset_id(long id, const char* tag);
// Removes an id. 0; -1 for ids 0 and 1 or an unknown id.
int mal_delete_id(long id, const char* tag);
// True when the id has freeable blocks in use.
bool mal_id_has_used(long id);
// Bytes in use (areas less top and free chain); -1 for an unknown id.
long mal_id_in_use(long id);
// Exact figures of an id for leak checks: freeable blocks in use and bytes
// in permanent blocks. Unlike mal_id_in_use they do not depend on where a
// block landed: a block taken whole from a free block that is at most a
// header plus 16 bytes larger keeps the rest, counted in use while it lives.
struct MalIdUsage {
  long blocks;
  long permanent;
};
// The figures of the id; false (and zeros) for an unknown id.
bool mal_id_usage(long id, MalIdUsage* usage);

// Gives a caller-owned range to REC as one free block (start aligned to 8);
// ranges not larger than a header plus 16 bytes are ignored. The range
// stays the allocator's for the life of the process (in the sanitizer build
// its unused bytes stay poisoned after the id is reset or deleted).
void mal_add_area(MemId* rec, void* addr, long len);
// Merges neighbouring free blocks of REC when enough were freed since the
// last run: 1 when anything merged, else 0.
int mal_coalesce_free(MemId* rec);
// mal_coalesce_free for the id numbered ID (0 and 1: the base groups); 0
// for an unknown id.
int mal_coalesce_id(long id);

// Replaces the own sbrk for new areas; returns the previous hook.
MalSbrkHook mal_set_sbrk_hook(MalSbrkHook hook);
// Sets the reserve size in bytes; -1 reads TOLM_ALLOC_RESERVE_MEM (KB,
// default 128 MB).
void mal_set_reserve_size(long long bytes);
// Releases every reserved address range and empties the range table.
void mal_release_reserved();

// The one-shot tag that replaces the caller's tag of the next call.
void mal_set_pending_tag(const char* tag);
// The colour of the next allocation.
void mal_set_color(int colour);
// The two sinks of report lines; each returns the previous sink.
MalErrorSink mal_set_error_sink(MalErrorSink sink);
MalErrorSink mal_set_error_sink2(MalErrorSink sink);
// Hooks for ids named exactly "xml:".
void mal_set_xml_name_hooks(MalXmlProcFn proc, MalXmlLocFn loc);

// Operations of mal_tag_stack.
enum : int { MAL_TAG_PUSH = 1, MAL_TAG_POP = 2, MAL_TAG_TOP = 3 };
// A stack of up to 2049 tags: push (at the last slot when full), pop, top
// (TAG when empty).
const char* mal_tag_stack(const char* tag, int op);

// Flag bits of m_help.
enum : int {
  MH_TOTALS = 001,  // global totals
  MH_FREE = 002,    // free chains and free blocks
  MH_USED = 004,    // used lists and used blocks
  MH_AREAS = 010,   // areas and the global free areas
  MH_MAP = 020,     // the address map with its gaps
};
// Writes the memory report to m_help.<pid>.mlog and the error sinks.
void m_help(int flags, const char* tag, const char* event_format, ...)
    __attribute__((format(printf, 3, 4)));

// Address space used since the first allocation, peak of the bytes handed
// to ids, and the process's private bytes (each pointer may be NULL).
void mal_vm_figures(unsigned long* current, unsigned long* peak, unsigned long* priv);
unsigned long mal_private_usage();
// Allocates three 10-byte blocks in the id, damages the middle one's header
// as CASE 0 to 6 says and frees them, so the checks of mal_free fire.
void mal_check_selftest(long id, int which, MemId* rec);

// The stop path of memory errors: the exit hook (the runtime's emergency
// exit), then the runtime's fatal stop (al_fatal_stop: the pre-abort and
// abort hooks, else a quiet abort). Returns the previous exit hook.
using MalStopHook = void (*)();
MalStopHook mal_set_exit_hook(MalStopHook hook);

// What the allocator needs of the message reporter. The allocator sits
// below the reporter and does not link it: the reporter installs this
// record at start-up, with the runtime's emergency exit as the exit hook.
// Until then a fatal text goes to standard error, a notice is dropped and
// the program name reads "UNKNOWN".
struct MalReporter {
  // A fatal error at FILE:LINE; returns (the stop path follows).
  void (*fatal)(const char* file, int line, const char* text);
  // Information from FUNCTION at FILE:LINE.
  void (*notice)(const char* file, int line, const char* function, const char* text);
  // The name of the program, for the memory report.
  const char* (*progname)();
};
// Installs REPORTER (kept by pointer; NULL for none); the previous one.
const MalReporter* mal_set_reporter(const MalReporter* reporter);
