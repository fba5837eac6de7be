// Inside the shared-memory module: the platform's part of the key, and the
// slot resolution the dump and the accessors share.
#pragma once

#include <cstdint>

#include "al_shm.h"

// The identity of an open file that the key is made from: on Windows the
// file index and the volume serial number, elsewhere inode and device.
struct ShmFileIdentity {
  uint32_t index_high;
  uint32_t index_low;
  uint32_t volume_serial;
};
int shm_file_identity(const char* path, ShmFileIdentity* out);
bool shm_file_exists(const char* path);
// Creates shm_config with its one comment line for PROGRAM. 0 or -1.
int shm_create_config(const char* path, const char* program);

// Whether slot I is read from the base (else from the data segment).
bool shm_slot_from_base(int i);
// Slot I of BASE or DATA resolved to an address; null when empty.
const void* shm_resolve_slot(const ShmHeader* base, const ShmHeader* data, int i);

// How many views this process has mapped (for the checks after a failed
// link).
int shm_mapped_views();

// ---- the platform's own operations (Windows: the segments; elsewhere none) ----------
// The public operations call these unless the runtime delegates to a host.
int shm_os_info(void** base, unsigned long* total, unsigned long* free_bytes);
void* shm_os_brk(size_t size, const char* tag);
int shm_os_unlink();
int shm_os_link_count();
int shm_os_link(ShmPrintFn print);
int shm_os_lock();
int shm_os_unlock();
ShmNoSpaceFn shm_os_set_nospace_callback(ShmNoSpaceFn fn);
void* shm_os_data_segment();
int shm_os_not_linked();
// The base header this process has mapped, or null.
ShmHeader* shm_os_base();

// Forgets the cached mode word and trace level (tests).
void shm_type_reset();
