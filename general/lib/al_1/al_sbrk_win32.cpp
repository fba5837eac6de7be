// Address space for the allocator on Windows: VirtualAlloc reservations,
// committed page by page.
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstdlib>

#include "al_sbrk.h"

size_t al_vm_granularity() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwAllocationGranularity;
}

void* al_vm_reserve(size_t n, unsigned long* err) {
  void* p = VirtualAlloc(nullptr, n, MEM_RESERVE, PAGE_READWRITE);
  if (!p) *err = GetLastError();
  return p;
}

bool al_vm_commit(void* addr, size_t n, unsigned long* err) {
  if (VirtualAlloc(addr, n, MEM_COMMIT, PAGE_READWRITE)) return true;
  *err = GetLastError();
  return false;
}

void* al_vm_reserve_commit(size_t n, unsigned long* err) {
  void* p = VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!p) *err = GetLastError();
  return p;
}

bool al_vm_release(void* addr, size_t, unsigned long* err) {
  if (VirtualFree(addr, 0, MEM_RELEASE)) return true;
  *err = GetLastError();
  return false;
}

unsigned long al_vm_in_use() {
  MEMORYSTATUSEX ms;
  ms.dwLength = sizeof ms;
  if (!GlobalMemoryStatusEx(&ms)) return 0;
  return static_cast<unsigned long>(ms.ullTotalVirtual - ms.ullAvailVirtual);
}

unsigned long al_vm_private() {
  PROCESS_MEMORY_COUNTERS_EX pmc;
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                            sizeof pmc))
    return 0;
  // Older systems (and Wine) leave PrivateUsage empty; the pagefile usage
  // is the same figure there.
  return static_cast<unsigned long>(pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage);
}

unsigned long al_vm_pid() { return GetCurrentProcessId(); }
