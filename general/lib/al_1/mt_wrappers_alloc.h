// The allocator under the process-wide lock: in multi-thread mode each
// wrapper gets the lock, raises the nesting counter, calls the allocator,
// lowers the counter and releases the lock; otherwise it calls straight
// through.
#pragma once

#include "al_alloc.h"

long mt_new_id(long requested, long chunk, MalColourNames colours, const char* name_format, ...)
    __attribute__((format(printf, 4, 5)));
void* mt_malloc(long size, const char* tag, int flags, long id);
void* mt_realloc(void* p, long size);
void mt_free(void* p, const char* tag);
int mt_delete_id(long id, const char* tag);
int mt_reset_id(long id, const char* tag);
// TEXT into base group 0's string pool.
char* mt_strdup(const char* text, const char* tag);
char* mt_strdup_color(int colour, const char* text, int flags, long id, const char* tag);
char* mt_strdup_base(const char* text);
char* mt_strdup_base2(const char* text);
int mt_set_chunk_size(long id, long size);
// Releases the lock once (lowering the counter), in multi-thread mode.
void mt_alloc_unlock();
