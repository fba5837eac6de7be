// Multi-thread mode: the process-wide sync object as the runtime's lock.
// The switch itself (mt_enable) sits with the sync objects, which install
// the object here; the lock stays on the lowest floor, where the allocator
// and the reporter take it.
#include "al_mt.h"

#include <atomic>

#include "al_semaphore.h"

namespace {
std::atomic<unsigned long> g_mode_thread{0};  // the enabling thread; 0 while off
std::atomic<int> g_nesting{0};
AlSyncObject* g_process_so = nullptr;
}  // namespace

void mt_set_process_object(AlSyncObject* so) { g_process_so = so; }
AlSyncObject* al_so_process() { return g_process_so; }
void mt_mark_enabled(unsigned long thread) { g_mode_thread.store(thread); }

// ---- the lock --------------------------------------------------------------------------

bool mt_enabled() { return g_mode_thread.load() != 0; }

void mt_lock_get() {
  if (AlSyncObject* so = al_so_process()) so->get(so);
}

void mt_lock_release() {
  if (AlSyncObject* so = al_so_process()) so->release(so);
}

void mt_lock_always() {
  mt_lock_get();
  ++g_nesting;
}

void mt_unlock() {
  if (!mt_enabled()) return;
  --g_nesting;
  mt_lock_release();
}

int mt_lock_raw() {
  AlSyncObject* so = al_so_process();
  return so ? so->get(so) : -2;
}

int mt_unlock_raw() {
  AlSyncObject* so = al_so_process();
  return so ? so->release(so) : -2;
}

void mt_nesting_raise() { ++g_nesting; }
void mt_nesting_lower() {
  if (g_nesting > 0) --g_nesting;
}
int mt_nesting() { return g_nesting; }
