// The runtime's process-wide lock of multi-thread mode. The mode is off
// until the shared-memory layer switches it on; while it is off, getting and
// releasing the lock do nothing.
#pragma once

bool mt_enabled();
void mt_lock_get();
void mt_lock_release();
