// The allocator's front end and its entry-point table.
#include "al_mem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_amt.h"
#include "al_log.h"

// Passes requests for memory ids and blocks on to the mal_ allocator, adding this layer's own
// call-site tags or the caller's tag. A second group of functions does no work and gives fixed
// answers. Both groups, with the allocator's own functions, are listed by name in one constant
// table, which can be handed out or printed on request.
#define MEM_TAG(n) "general/lib/al_1/mem_alloc@" #n

namespace {
// Takes variable arguments only to build the va_list that mal_vnew_id needs.
long new_id(long chunk, MalColourNames colours, const char* format, ...) {
  va_list args;
  va_start(args, format);
  long id = mal_vnew_id(0, MEM_TAG(234), chunk, colours, format, args);
  va_end(args);
  return id;
}
}  // namespace

long mem_new_id(const char* name, long chunk, MalColourNames colours) {
  // The name travels as an argument of "%s", so a percent sign in it stays plain text; a null name
  // becomes an empty one.
  return new_id(chunk, colours, "%s", name ? name : "");
}

int mem_reset_id(long id) { return mal_reset_id(id, MEM_TAG(275)); }

int mem_delete_id(long id) { return mal_delete_id(id, MEM_TAG(302)); }

void* mem_malloc(long size, long id, int colour, const char* tag) {
  // The flags mark the block as freeable and chosen by id.
  return mal_malloc_color(colour, size, tag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
}

void mem_free(void* p, const char* tag) { mal_free(p, tag); }

// The checks report 1 whatever the state of memory, so a caller cannot use them to detect damage.
int mem_check_all() { return 1; }
int mem_check_id(long) { return 1; }
long mem_pass_size(long size) { return size; }
void* mem_no_block(long) { return nullptr; }
void* mem_no_pool(long) { return nullptr; }
void mem_set_debug(int) {}
void mem_set_check(int) {}
void mem_note_stats(long) {}
void mem_flush_stats() {}

namespace {
// Turns any function pointer into the table's common type. A user of the table must cast it back
// to the function's real signature before calling it.
template <typename F>
void (*entry(F f))() {
  return reinterpret_cast<void (*)()>(f);
}

// Readers may stop at the null row, so new entries go before it.
const AllocSymbol kSymbols[] = {
    {"mal_new_id", entry(&mal_new_id)},
    {"mal_malloc", entry(&mal_malloc)},
    {"mal_malloc_color", entry(&mal_malloc_color)},
    {"mal_free", entry(&mal_free)},
    {"mal_realloc", entry(&mal_realloc)},
    {"mal_strdup", entry(&mal_strdup)},
    {"mal_memdup", entry(&mal_memdup)},
    {"mal_reset_id", entry(&mal_reset_id)},
    {"mal_delete_id", entry(&mal_delete_id)},
    {"mal_coalesce_free", entry(&mal_coalesce_free)},
    {"m_help", entry(&m_help)},
    {"mem_new_id", entry(&mem_new_id)},
    {"mem_reset_id", entry(&mem_reset_id)},
    {"mem_delete_id", entry(&mem_delete_id)},
    {"mem_malloc", entry(&mem_malloc)},
    {"mem_free", entry(&mem_free)},
    {"mem_check_all", entry(&mem_check_all)},
    {"mem_check_id", entry(&mem_check_id)},
    {"mem_pass_size", entry(&mem_pass_size)},
    {"mem_no_block", entry(&mem_no_block)},
    {"mem_no_pool", entry(&mem_no_pool)},
    {"mem_set_debug", entry(&mem_set_debug)},
    {"mem_set_check", entry(&mem_set_check)},
    {"mem_note_stats", entry(&mem_note_stats)},
    {"mem_flush_stats", entry(&mem_flush_stats)},
    {"amt_init", entry(&amt_init)},
    {"amt_close", entry(&amt_close)},
    {"amt_marker", entry(&amt_marker)},
    {nullptr, nullptr},
};
}  // namespace

const AllocSymbol* mal_alloc_symbols(int* count) {
  // The count includes the closing null row, so a loop up to count must expect a null name and
  // entry there.
  if (count) *count = static_cast<int>(sizeof kSymbols / sizeof kSymbols[0]);
  return kSymbols;
}

void log_display_alloc_symbols() {
  const char* on = std::getenv("TOLM_DISPLAY_ALLOC_SYMBOLS");
  // Only the exact value "1" turns the listing on.
  if (!on || std::strcmp(on, "1") != 0) return;
  int n;
  const AllocSymbol* table = mal_alloc_symbols(&n);
  for (int i = 0; i < n; ++i)
    std::fprintf(stderr, "list_of_alloc_symbols[%d] = %p\n", i,
                 reinterpret_cast<void*>(table[i].entry));
}
