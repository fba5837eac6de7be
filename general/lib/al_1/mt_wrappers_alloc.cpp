/*
 * Each wrapper but the last hands its arguments to the matching allocator function in a lambda run
 * by mt_locked, and returns what that function returned, so failures reach the caller unchanged.
 * mt_alloc_unlock takes nothing: it gives up one level of a lock that is already held.
 */
#include "mt_wrappers_alloc.h"

#include "al_mt.h"

long mt_new_id(long requested, long chunk, MalColourNames colours, const char* name_format, ...) {
  va_list ap;
  va_start(ap, name_format);
  // The lambda captures ap by reference and has used it up by the time mt_locked returns; the id
  // waits in a local so that va_end still runs.
  long id = mt_locked([&] {
    return mal_vnew_id(requested, "general/lib/al_1/mt_wrappers_alloc@25", chunk, colours,
                       name_format, ap);
  });
  va_end(ap);
  return id;
}

void* mt_malloc(long size, const char* tag, int flags, long id) {
  return mt_locked([&] { return mal_malloc(size, tag, flags, id, nullptr); });
}

void* mt_realloc(void* p, long size) {
  return mt_locked([&] { return mal_realloc(p, size, "general/lib/al_1/al_strm@4445"); });
}

void mt_free(void* p, const char* tag) {
  mt_locked([&] { mal_free(p, tag); });
}

int mt_delete_id(long id, const char* tag) {
  return mt_locked([&] { return mal_delete_id(id, tag); });
}

int mt_reset_id(long id, const char* tag) {
  return mt_locked([&] { return mal_reset_id(id, tag); });
}

char* mt_strdup(const char* text, const char* tag) {
  return mt_locked([&] { return mal_strdup(text, MAL_BASE0, 0, tag); });
}

char* mt_strdup_color(int colour, const char* text, int flags, long id, const char* tag) {
  return mt_locked([&] { return mal_strdup_color(colour, text, flags, id, tag); });
}

char* mt_strdup_base(const char* text) {
  return mt_locked([&] { return mal_strdup_base(text); });
}

char* mt_strdup_base2(const char* text) {
  return mt_locked([&] { return mal_strdup_base2(text); });
}

int mt_set_chunk_size(long id, long size) {
  return mt_locked([&] { return mal_set_chunk_size(id, size); });
}

void mt_alloc_unlock() {
  if (!mt_enabled()) return;
  // The counter goes down while the lock is still held, the reverse of the order of taking them.
  mt_nesting_lower();
  mt_lock_release();
}
