// The allocator's front end: memory ids and blocks with the front end's own
// call-site tags, and the entries kept for callers of older releases.
#pragma once

#include "al_alloc.h"

long mem_new_id(const char* name, long chunk, MalColourNames colours);
int mem_reset_id(long id);
int mem_delete_id(long id);
// A freeable block of SIZE bytes in ID with COLOUR; TAG names the caller.
void* mem_malloc(long size, long id, int colour, const char* tag);
void mem_free(void* p, const char* tag);

// The entries kept for older callers; their results are fixed.
int mem_check_all();
int mem_check_id(long id);
long mem_pass_size(long size);
void* mem_no_block(long size);
void* mem_no_pool(long id);
void mem_set_debug(int on);
void mem_set_check(int on);
void mem_note_stats(long id);
void mem_flush_stats();

// The allocator's entry points, ending with an empty entry.
struct AllocSymbol {
  const char* name;
  void (*entry)();
};
const AllocSymbol* mal_alloc_symbols(int* count);
