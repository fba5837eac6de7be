// Shared memory outside Windows: the key's file identity comes from the
// inode and device; no segments exist, so every process runs unlinked and
// the operations that need a segment fail with ENOSYS.
#include <sys/stat.h>

#include <cerrno>

#include "al_shm.h"
#include "al_shm_int.h"

// Derives the shared-memory key's file identity from stat and answers every segment operation as a
// process that is not linked. Linking returns 1, queries report nothing attached, and operations
// with an error result mostly set ENOSYS through one helper. The only state is the out-of-space
// callback, which is stored but has no allocation here to serve.
int shm_file_identity(const char* path, ShmFileIdentity* out) {
  struct stat st {};
  if (stat(path, &st) != 0) return -1;
  auto ino = static_cast<uint64_t>(st.st_ino);
  // The 64-bit inode is split in two: 0x100000002 gives index_high 1 and index_low 2.
  out->index_high = static_cast<uint32_t>(ino >> 32);
  out->index_low = static_cast<uint32_t>(ino);
  out->volume_serial = static_cast<uint32_t>(st.st_dev);
  return 0;
}

bool shm_file_exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

namespace {
ShmNoSpaceFn g_nospace = nullptr;
int unavailable() {
  errno = ENOSYS;
  return -1;
}
}  // namespace

int shm_os_info(void** base, unsigned long* total, unsigned long* free_bytes) {
  if (base) *base = nullptr;
  if (total) *total = 0;
  if (free_bytes) *free_bytes = 0;
  return -1;
}
void* shm_os_brk(size_t, const char*) {
  errno = ENOSYS;
  return nullptr;
}
// 1 is the answer for "not the last link", so no caller takes this for a detach.
int shm_os_unlink() { return 1; }
int shm_os_link_count() { return 0; }
int shm_os_link(ShmPrintFn) {
  errno = ENOSYS;
  return 1;
}
int shm_os_lock() { return unavailable(); }
int shm_os_unlock() { return unavailable(); }
ShmNoSpaceFn shm_os_set_nospace_callback(ShmNoSpaceFn fn) {
  // The previous callback is returned so that a caller can put it back later.
  ShmNoSpaceFn old = g_nospace;
  g_nospace = fn;
  return old;
}
void* shm_os_data_segment() { return nullptr; }
int shm_os_not_linked() { return 1; }
ShmHeader* shm_os_base() { return nullptr; }
int shm_mapped_views() { return 0; }

void shm_destroy(ShmPrintFn) {}
int shm_detach_all(int) { return unavailable(); }
int shm_exists() { return 0; }
bool shm_create_segments(void*, unsigned long, unsigned long, uint32_t) {
  errno = ENOSYS;
  return false;
}
int shm_recreate_data() { return unavailable(); }
int shm_send_command(uint32_t) { return unavailable(); }
void* shm_command_sem() { return nullptr; }
int shm_get_command(uint32_t*, uint32_t*) { return unavailable(); }
