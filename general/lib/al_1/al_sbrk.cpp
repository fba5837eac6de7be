// The allocator's own sbrk: large ranges of address space are reserved in
// one piece and committed as areas are needed, so that the areas of one id
// tend to be contiguous and can grow in place.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "al_alloc_int.h"
#include "al_sbrk.h"

// Sizes in the fatal texts: the run-time library of Windows spells size_t
// as %Iu.
#ifdef _WIN32
#define MAL_SZ "%Iu"
#else
#define MAL_SZ "%zu"
#endif

namespace {

struct Range {
  char* base;    // start of the reservation
  size_t bytes;  // size of the reservation
  char* next;    // next uncommitted address
  size_t left;   // bytes not yet committed
};

size_t g_page;         // fixed at the first call
uintptr_t g_reserve;   // reserve size in bytes
bool g_reserve_known;  // g_reserve was set or read
Range* g_ranges;       // table of reserved ranges
int g_nranges, g_cap;

// A size setting in kilobytes: above 0x3FFFFE the value 0xFFFFFC00 bytes.
bool kb_setting(const char* name, uintptr_t* bytes) {
  // The environment's registry variables are not merged into the process
  // environment yet: the process environment alone answers.
  const char* v = std::getenv(name);
  if (!v || !*v) return false;
  unsigned long long kb = std::strtoull(v, nullptr, 10);
  unsigned long long b = kb > 0x3FFFFE ? 0xFFFFFC00ull : kb * 1024;
  *bytes = static_cast<uintptr_t>(b);
  return true;
}

size_t page_size() {
  if (!g_page) {
    size_t gran = al_vm_granularity();
    uintptr_t want = 0;
    if (kb_setting("TOLM_ALLOC_PAGE_SIZE", &want) && want > 0) {
      // Rounded up in 64 bits; a size that would pass the end of the
      // address space is rounded down instead of wrapping to nothing.
      uint64_t up = (uint64_t{want} + gran - 1) / gran * gran;
      g_page = up <= SIZE_MAX ? static_cast<size_t>(up) : want / gran * gran;
    } else {
      g_page = gran;
    }
  }
  return g_page;
}

}  // namespace

uintptr_t mal_reserve_setting() {
  uintptr_t bytes = 0;
  if (!kb_setting("TOLM_ALLOC_RESERVE_MEM", &bytes)) bytes = 0x8000000;
  return bytes;
}

void mal_set_reserve_size(long long bytes) {
  uintptr_t r = bytes == -1 ? mal_reserve_setting() : static_cast<uintptr_t>(bytes < 0 ? 0 : bytes);
  size_t gran = al_vm_granularity();
  if (r) r = r / gran * gran;
  g_reserve = r;
  g_reserve_known = true;
}

void* mal_own_sbrk(size_t* size) {
  if (!size || *size == 0) {
    mal_fatal(__FILE__, __LINE__, "mal_own_sbrk called with parameter '0' or NULL");
    mal_stop();
  }
  size_t page = page_size();
  if (!g_reserve_known) mal_set_reserve_size(-1);
  size_t want = *size;
  uint64_t n64 = (uint64_t{want} + page - 1) / page * page;
  if (n64 > SIZE_MAX) {
    mal_fatal(__FILE__, __LINE__, "Can't reserve virtual memory of %llu bytes, error = %lu",
              static_cast<unsigned long long>(n64), 0ul);
    mal_exit1();
  }
  size_t n = static_cast<size_t>(n64);
  unsigned long err = 0;
  char* mem;
  if (g_reserve == 0) {
    mem = static_cast<char*>(al_vm_reserve_commit(n, &err));
    if (!mem) {
      mal_fatal(__FILE__, __LINE__,
                "Can't commit virtual memory of " MAL_SZ
                " bytes on address %p, type = %lu, error = %lu",
                n, static_cast<void*>(nullptr), 0x3000ul, err);
      mal_exit1();
    }
  } else {
    Range* r = nullptr;
    for (int i = 0; i < g_nranges; ++i)
      if (g_ranges[i].left >= n) {
        r = &g_ranges[i];
        break;
      }
    if (!r) {
      size_t bytes = g_reserve > n ? g_reserve : n;
      char* base = static_cast<char*>(al_vm_reserve(bytes, &err));
      if (!base) {
        mal_fatal(__FILE__, __LINE__,
                  "Can't reserve virtual memory of " MAL_SZ " bytes, error = %lu", bytes, err);
        mal_exit1();
      }
      if (g_nranges == g_cap) {
        void* t = std::realloc(g_ranges, sizeof(Range) * static_cast<size_t>(g_cap + 10));
        if (!t) {
          mal_fatal(__FILE__, __LINE__, "Malloc failed for memory administration");
          mal_exit1();
        }
        g_ranges = static_cast<Range*>(t);
        g_cap += 10;
      }
      r = &g_ranges[g_nranges++];
      *r = Range{base, bytes, base, bytes};
    }
    if (!al_vm_commit(r->next, n, &err)) {
      mal_fatal(__FILE__, __LINE__,
                "Can't commit virtual memory of " MAL_SZ
                " bytes on address %p, type = %lu, error = %lu",
                n, static_cast<void*>(r->next), 0x1000ul, err);
      mal_exit1();
    }
    mem = r->next;
    r->next += n;
    r->left -= n;
  }
  // Fresh memory belongs to nobody until it is handed out.
  MAL_POISON(mem, n);
  if (n - want >= 9) {
    mal_free_area_insert(mem + want, n - want);
    *size = want;
  } else {
    *size = n;
  }
  return mem;
}

void mal_release_reserved() {
  // Global free areas inside the ranges go with them, so that no later
  // allocation is cut from released address space.
  for (MemArea** pp = &mal_g.free_areas; *pp;) {
    char* a = reinterpret_cast<char*>(*pp);
    bool inside = false;
    for (int i = 0; i < g_nranges && !inside; ++i)
      inside = a >= g_ranges[i].base && a < g_ranges[i].base + g_ranges[i].bytes;
    if (inside) {
      mal_g.free_area_bytes -= (*pp)->size;
      *pp = (*pp)->next;
    } else {
      pp = &(*pp)->next;
    }
  }
  for (int i = 0; i < g_nranges; ++i) {
    unsigned long err = 0;
    MAL_UNPOISON(g_ranges[i].base, g_ranges[i].bytes - g_ranges[i].left);
    if (!al_vm_release(g_ranges[i].base, g_ranges[i].bytes, &err))
      mal_fatal(__FILE__, __LINE__,
                "Can't release virtual memory on %p of " MAL_SZ " bytes, error = %lu",
                static_cast<void*>(g_ranges[i].base), g_ranges[i].bytes, err);
  }
  g_nranges = 0;
}

uintptr_t mal_test_reserve_size() { return g_reserve; }
size_t mal_test_page_size() { return g_page; }
int mal_test_range_count() { return g_nranges; }
