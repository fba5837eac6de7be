// Address space for the allocator on POSIX systems: mmap reservations
// without access, committed by granting read-write access.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "al_sbrk.h"

// Maps the allocator's requests onto mmap, mprotect and munmap, and reads the process figures from
// /proc/self/statm. A range is either reserved without access and committed later, or obtained
// ready for use in one call. *err is written only on failure, so it says nothing after a success.
size_t al_vm_granularity() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void* al_vm_reserve(size_t n, unsigned long* err) {
  void* p = mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it has to be translated for callers
  // that test for null.
  if (p == MAP_FAILED) {
    *err = static_cast<unsigned long>(errno);
    return nullptr;
  }
  return p;
}

bool al_vm_commit(void* addr, size_t n, unsigned long* err) {
  // mprotect works on whole pages, so ADDR must lie on a page boundary.
  if (mprotect(addr, n, PROT_READ | PROT_WRITE) != 0) {
    *err = static_cast<unsigned long>(errno);
    return false;
  }
  return true;
}

void* al_vm_reserve_commit(size_t n, unsigned long* err) {
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    *err = static_cast<unsigned long>(errno);
    return nullptr;
  }
  return p;
}

bool al_vm_release(void* addr, size_t n, unsigned long* err) {
  if (munmap(addr, n) != 0) {
    *err = static_cast<unsigned long>(errno);
    return false;
  }
  return true;
}

namespace {
// Fields of /proc/self/statm, in pages: size, resident, shared.
bool statm(unsigned long* size, unsigned long* resident, unsigned long* shared) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return false;
  int n = std::fscanf(f, "%lu %lu %lu", size, resident, shared);
  std::fclose(f);
  return n == 3;
}
}  // namespace

unsigned long al_vm_in_use() {
  unsigned long size = 0, resident = 0, shared = 0;
  if (!statm(&size, &resident, &shared)) return 0;
  return size * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
}

unsigned long al_vm_private() {
  unsigned long size = 0, resident = 0, shared = 0;
  // The figures are unsigned: with 5 resident and 7 shared pages the difference would wrap to a
  // huge number, so 0 is returned instead.
  if (!statm(&size, &resident, &shared) || resident < shared) return 0;
  return (resident - shared) * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
}

unsigned long al_vm_pid() { return static_cast<unsigned long>(getpid()); }
