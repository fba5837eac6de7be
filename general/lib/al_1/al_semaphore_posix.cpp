// Sync objects elsewhere: a recursive mutex, like a Windows mutex that its
// owning thread may take again. Semaphores exist on Windows only.
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>

#include "al_alloc.h"
#include "al_semaphore.h"

// The mutex lives in the runtime's memory, like the record that holds it.
void* al_so_os_mutex_create() {
  void* p = mal_malloc(sizeof(std::recursive_mutex), "al_so_create", MAL_BASE1 | MAL_FREEABLE, 0,
                       nullptr);
  return p ? new (p) std::recursive_mutex : nullptr;
}
bool al_so_os_close(int type, void* handle) {
  if (type != AL_SO_MUTEX) return false;
  static_cast<std::recursive_mutex*>(handle)->~recursive_mutex();
  mal_free(handle, "al_so_destroy");
  return true;
}
bool al_so_os_mutex_get(void* handle) {
  if (!handle) return false;
  static_cast<std::recursive_mutex*>(handle)->lock();
  return true;
}
bool al_so_os_mutex_release(void* handle) {
  if (!handle) return false;
  static_cast<std::recursive_mutex*>(handle)->unlock();
  return true;
}
bool al_so_os_sem_get(void*) {
  errno = ENOSYS;
  return false;
}
bool al_so_os_sem_release(void*) {
  errno = ENOSYS;
  return false;
}
int al_so_os_last_error() { return errno; }
// A number of its own for each thread, never 0.
unsigned long al_so_os_thread_id() {
  static std::atomic<unsigned long> next{1};
  thread_local unsigned long id = next++;
  return id;
}
