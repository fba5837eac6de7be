// The sync-object records, the process-wide lock's object and the switch to
// multi-thread mode.
#include "al_semaphore.h"

#include "al_alloc.h"
#include "al_log.h"
#include "al_mt.h"

// Wraps the platform's mutex and semaphore calls in operations that return 0 or -1 and log the
// system's last error, a null object counting as a failure. One record of this kind becomes the
// process-wide lock: mt_enable has al_so_create build and register it, then marks the mode as
// enabled. al_so_destroy undoes the registration when it is given that same record.
int getSyncMutex(AlSyncObject* so) {
  if (so && al_so_os_mutex_get(so->handle)) return 0;
  log_mesg(__FILE__, __LINE__, "al_so", 0, "Error in getSync() %d", al_so_os_last_error());
  return -1;
}

int releaseSyncMutex(AlSyncObject* so) {
  if (so && al_so_os_mutex_release(so->handle)) return 0;
  log_mesg(__FILE__, __LINE__, "al_so", 0, "Error in releaseSync() %d", al_so_os_last_error());
  return -1;
}

int getSyncSemaphore(AlSyncObject* so) {
  if (so && al_so_os_sem_get(so->handle)) return 0;
  log_mesg(__FILE__, __LINE__, "al_so", 0, "Error in getSync() %d", al_so_os_last_error());
  return -1;
}

int releaseSyncSemaphore(AlSyncObject* so) {
  if (so && al_so_os_sem_release(so->handle)) return 0;
  log_mesg(__FILE__, __LINE__, "al_so", 0, "Error in releaseSync() %d", al_so_os_last_error());
  return -1;
}

int al_so_create() {
  auto* so = static_cast<AlSyncObject*>(
      mal_malloc(sizeof(AlSyncObject), "al_so_create", MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!so) return -2;
  so->handle = al_so_os_mutex_create();
  if (!so->handle) {
    log_mesg(__FILE__, __LINE__, "al_so", 0,
             "Error in al_so_create(%s) locked? %d error %d, ret=%d", "Mutex", 0,
             al_so_os_last_error(), 0);
    // The record is not registered yet, so it is freed here and the process object stays as it
    // was.
    mal_free(so, "al_so_create");
    return -1;
  }
  so->type = AL_SO_MUTEX;
  so->get = getSyncMutex;
  so->release = releaseSyncMutex;
  // Registered last, when handle, type and both operations are set, so al_so_process does not lead
  // to a half-filled record.
  mt_set_process_object(so);
  return 0;
}

int al_so_destroy(AlSyncObject* so) {
  if (!so) return -2;
  int result = 0;
  // Semaphores are closed in every mode, mutexes as well: a record never
  // leaves its handle behind.
  if (so->type != AL_SO_NONE && so->handle && !al_so_os_close(so->type, so->handle)) {
    log_mesg(__FILE__, __LINE__, "al_so", 0, "Error in al_so_destroy(%s) %d",
             so->type == AL_SO_MUTEX ? "Mutex" : "Semaphore", al_so_os_last_error());
    // A failed close only changes the result: the record is still freed below, so the caller must
    // drop its pointer after -1 too.
    result = -1;
  }
  // Deregistered before the free, or al_so_process would go on returning freed memory.
  if (so == al_so_process()) mt_set_process_object(nullptr);
  mal_free(so, "al_so_destroy");
  return result;
}

// ---- multi-thread mode ----------------------------------------------------------------

void mt_enable() {
  if (mt_enabled()) return;
  // Without a lock the mode is not marked as enabled, so a later call tries again.
  if (al_so_create() != 0) return;
  mt_mark_enabled(al_so_os_thread_id());
}
