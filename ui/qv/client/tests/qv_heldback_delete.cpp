// Linked into a test program: freed blocks are overwritten and held back
// for a while before they are released, so that a record used after its
// delete fails at once instead of reading what happens to be left in it,
// or what took its place.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<void*> g_heldBack[256];
std::atomic<unsigned> g_nextHeld{0};
}  // namespace

void operator delete(void* p) noexcept {
  if (!p) return;
  std::memset(p, 0xDD, _msize(p));
  std::free(g_heldBack[g_nextHeld++ % 256].exchange(p));
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
