// Sync objects: a record of type, get and release operations and a handle.
// One process-wide instance, a mutex, is the lock of multi-thread mode
// (al_mt.h): mt_enable creates it and records the enabling thread.
#pragma once

struct AlSyncObject {
  int type;  // AL_SO_NONE, AL_SO_SEMAPHORE or AL_SO_MUTEX
  int (*get)(AlSyncObject* so);
  int (*release)(AlSyncObject* so);
  void* handle;  // the kernel object (Windows) or the mutex (elsewhere)
};
enum : int { AL_SO_NONE = 0, AL_SO_SEMAPHORE = 1, AL_SO_MUTEX = 2 };

// Creates the process-wide sync object with an unnamed, unowned mutex: 0;
// -2 when the record cannot be allocated; -1 after a report when the mutex
// cannot be made (the lock then stays absent).
int al_so_create();
// The process-wide sync object, or null.
AlSyncObject* al_so_process();
// Closes the object's handle (mutex or semaphore) and frees the record: 0;
// -1 after a report when closing fails; -2 for a null object.
int al_so_destroy(AlSyncObject* so);

// Get waits without limit; 0, or -1 after "Error in getSync() %d".
// Release: 0, or -1 after "Error in releaseSync() %d".
int getSyncMutex(AlSyncObject* so);
int releaseSyncMutex(AlSyncObject* so);
int getSyncSemaphore(AlSyncObject* so);
int releaseSyncSemaphore(AlSyncObject* so);

// ---- the platform's part --------------------------------------------------------------
void* al_so_os_mutex_create();  // null on failure
bool al_so_os_close(int type, void* handle);
bool al_so_os_mutex_get(void* handle);
bool al_so_os_mutex_release(void* handle);
bool al_so_os_sem_get(void* handle);
bool al_so_os_sem_release(void* handle);
int al_so_os_last_error();
unsigned long al_so_os_thread_id();
