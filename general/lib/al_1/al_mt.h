// The runtime's process-wide lock of multi-thread mode. The mode is off
// until mt_enable switches it on (creating the process-wide sync object of
// al_semaphore.h and recording the enabling thread); while it is off the
// wrappers call straight through and leave the nesting counter untouched.
#pragma once

void mt_enable();
bool mt_enabled();
// For the sync objects: the process-wide object (null: none), and the
// enabling thread of the mode.
struct AlSyncObject;
void mt_set_process_object(AlSyncObject* so);
void mt_mark_enabled(unsigned long thread);
// The sync object's get and release operations (nothing without one).
void mt_lock_get();
void mt_lock_release();
// Get (when the object exists) and raise the counter, without testing the
// mode; mt_unlock lowers the counter and releases, in multi-thread mode.
void mt_lock_always();
void mt_unlock();
// The get or release operation's result, -2 without a sync object.
int mt_lock_raw();
int mt_unlock_raw();

// The nesting counter that the mt_ wrappers raise after getting the lock
// and lower before releasing it.
void mt_nesting_raise();
void mt_nesting_lower();
int mt_nesting();

// CALL under the lock with the nesting counter raised, in multi-thread
// mode; straight through otherwise. The lock is released on every way out.
template <class F>
auto mt_locked(F call) {
  if (!mt_enabled()) return call();
  mt_lock_get();
  mt_nesting_raise();
  struct Leave {
    ~Leave() {
      mt_nesting_lower();
      mt_lock_release();
    }
  } leave;
  return call();
}
