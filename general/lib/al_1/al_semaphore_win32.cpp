// Sync objects on Windows: kernel mutexes and semaphores.
#include <windows.h>

#include "al_semaphore.h"

// An unnamed mutex cannot be opened by another process by name; it keeps
// the default security of this process.
void* al_so_os_mutex_create() { return CreateMutexA(nullptr, FALSE, nullptr); }
bool al_so_os_close(int, void* handle) { return CloseHandle(handle) != 0; }
bool al_so_os_mutex_get(void* handle) {
  return handle && WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
}
bool al_so_os_mutex_release(void* handle) { return handle && ReleaseMutex(handle) != 0; }
bool al_so_os_sem_get(void* handle) {
  return handle && WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
}
bool al_so_os_sem_release(void* handle) {
  return handle && ReleaseSemaphore(handle, 1, nullptr) != 0;
}
int al_so_os_last_error() { return static_cast<int>(GetLastError()); }
unsigned long al_so_os_thread_id() { return GetCurrentThreadId(); }
