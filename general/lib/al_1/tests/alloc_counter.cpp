// Replaces the program's operator new and delete to count allocations, so
// that a test can show a path allocates nothing. In a file of its own so
// that no caller sees (and inlines) the pair.
#include <cstdlib>
#include <new>

namespace {
int g_allocations = 0;
}

int log_test_allocations() { return g_allocations; }

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
