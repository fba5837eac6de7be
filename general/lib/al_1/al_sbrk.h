// The platform under the allocator: address space and process figures. One small function per need;
// al_sbrk_win32.cpp and al_sbrk_posix.cpp implement them.
#pragma once

#include <cstddef>

// The granularity of reservations (the allocation granularity on Windows,
// the page size elsewhere).
size_t al_vm_granularity();
// Reserves N bytes of address space without committing them; NULL and the
// system error in *err on failure.
void* al_vm_reserve(size_t n, unsigned long* err);
// Commits N bytes at ADDR inside a reserved range, read-write.
bool al_vm_commit(void* addr, size_t n, unsigned long* err);
// Reserves and commits N bytes anywhere, read-write.
void* al_vm_reserve_commit(size_t n, unsigned long* err);
// Gives back a reserved range as a whole.
bool al_vm_release(void* addr, size_t n, unsigned long* err);
// Address space in use by the process (total less available).
unsigned long al_vm_in_use();
// The process's private bytes.
unsigned long al_vm_private();
// The process id.
unsigned long al_vm_pid();
