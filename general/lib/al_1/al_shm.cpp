// The shared-memory operations as callers see them: each goes to this
// process's own attachment, or, once a host runtime has handed over its
// operations table (an in-process library sharing the host's attachment), to
// the host's functions, so that one process never links twice.
#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_shm.h"
#include "al_shm_int.h"

namespace {

AlShmOps g_ops{};
bool g_delegating = false;
int g_link_in_progress = 0;

const AlShmOps* ops() { return g_delegating ? &g_ops : nullptr; }

// The base and data headers the slot lookups read: the host's when
// delegating (its data segment; its base through the slot function).
const ShmHeader* data_header() { return static_cast<const ShmHeader*>(shm_data_segment()); }

}  // namespace

int shm_info(void** base, unsigned long* total, unsigned long* free_bytes) {
  if (auto* o = ops()) return o->info(base, total, free_bytes);
  return shm_os_info(base, total, free_bytes);
}
void* shm_brk(size_t size, const char* tag) {
  if (auto* o = ops()) return o->brk(size, tag);
  return shm_os_brk(size, tag);
}
int unlink_shm() {
  if (auto* o = ops()) return o->unlink();
  return shm_os_unlink();
}
int shm_link_count() {
  if (auto* o = ops()) return o->link_count();
  return shm_os_link_count();
}
int shm_link(ShmPrintFn print) {
  if (auto* o = ops()) return o->link(print);
  return shm_os_link(print);
}
int shm_link_guarded(ShmPrintFn print) {
  if (auto* o = ops()) return o->link_guarded(print);
  ++g_link_in_progress;
  int r = shm_os_link(print);
  --g_link_in_progress;
  return r;
}
int shm_link_in_progress() { return g_link_in_progress; }
int shm_lock() {
  if (auto* o = ops()) return o->lock();
  return shm_os_lock();
}
int shm_unlock() {
  if (auto* o = ops()) return o->unlock();
  return shm_os_unlock();
}
ShmNoSpaceFn shm_set_nospace_callback(ShmNoSpaceFn fn) {
  if (auto* o = ops()) return o->set_nospace_callback(fn);
  return shm_os_set_nospace_callback(fn);
}
void* shm_data_segment() {
  if (auto* o = ops()) return o->data_segment();
  return shm_os_data_segment();
}
int shm_not_linked() {
  if (auto* o = ops()) return o->not_linked();
  return shm_os_not_linked();
}
void* shm_slot(int i) {
  if (auto* o = ops()) return o->slot(i);
  if (shm_os_not_linked()) return nullptr;
  return const_cast<void*>(shm_resolve_slot(shm_os_base(), data_header(), i));
}

void* shm_flags_record() { return shm_slot(SHM_SLOT_FLAGS); }
ShmTimerRecord* shm_timer_record() {
  return static_cast<ShmTimerRecord*>(shm_slot(SHM_SLOT_TIMER));
}
ShmShellCmdRecord* shm_shell_cmd_record() {
  return static_cast<ShmShellCmdRecord*>(shm_slot(SHM_SLOT_SHELL_CMD));
}
ShmAuditRecord* shm_audit_record() {
  return static_cast<ShmAuditRecord*>(shm_slot(SHM_SLOT_AUDIT));
}

void shm_set_user_value(uint32_t value) {
  if (auto* d = static_cast<ShmHeader*>(shm_data_segment())) d->user_value = value;
}

bool shm_fits(size_t n) {
  const auto* d = data_header();
  return d && d->free_bytes >= n;
}

char* shm_strdup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* p = static_cast<char*>(shm_brk(n, "shm_strdup"));
  if (p) std::memcpy(p, text, n);
  return p;
}

AlShmOps* al_shm_ops_create() {
  auto* t = static_cast<AlShmOps*>(
      mal_malloc(sizeof(AlShmOps), "al_shm_ops_create", MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!t) return nullptr;
  *t = AlShmOps{shm_info,         shm_brk,  unlink_shm, shm_link_count,           shm_link,
                shm_link_guarded, shm_lock, shm_unlock, shm_set_nospace_callback, shm_data_segment,
                shm_not_linked,   shm_slot};
  return t;
}

void al_shm_set_ops(const AlShmOps* table) {
  if (!table) return;
  g_ops = *table;
  g_delegating = true;
}

bool al_shm_delegating() { return g_delegating; }

void shm_set_hooks(const AlShmOps* table) { al_shm_set_ops(table); }

// ---- the dump ------------------------------------------------------------------------

namespace {

struct DumpTarget {
  ShmPrintFn print;
  STREAM* stream;
};

void dump_line(void* context, const char* line) {
  auto* t = static_cast<DumpTarget*>(context);
  if (t->print)
    t->print("%s", line);
  else if (t->stream)
    swrite(line, static_cast<long>(std::strlen(line)), t->stream);
  else
    std::fputs(line, stderr);
}

}  // namespace

void shm_dump(ShmPrintFn print, STREAM* stream) {
  bool linked_here = false;
  if (shm_not_linked()) {
    if (shm_link(print) != 0) return;
    linked_here = true;
  }
  // The base is this process's own, or, when delegating, the one the host's
  // base slots resolve into: the dump reads every slot through shm_slot.
  ShmHeader base{}, data{};
  const auto* d = data_header();
  if (d) data = *d;
  if (const ShmHeader* b = g_delegating ? nullptr : shm_os_base()) base = *b;
  // Records copied with their headers keep offsets valid; records behind an
  // address are read where they are.
  for (int i = 0; i < 16; ++i) {
    ShmHeader& h = shm_slot_from_base(i) ? base : data;
    // (Slot addresses fit the 32-bit fields only where pointers do.)
    if (g_delegating && shm_slot_from_base(i) && sizeof(void*) == 4) {
      void* rec = shm_slot(i);
      h.slots[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rec));
    }
  }
  uint32_t mode = ShmGetType();
  DumpTarget target{print, stream};
  shm_dump_headers(&base, &data, (mode & SHM_TYPE_STATIC) ? "static" : "dynamic",
                   (mode & SHM_TYPE_SDS) != 0, dump_line, &target);
  if (linked_here) unlink_shm();
}
