// The runtime's process-wide lock of multi-thread mode. The mode is off
// until the shared-memory layer switches it on (mt_enable); while it is off,
// getting and releasing the lock do nothing and the nesting counter stays
// untouched by the wrappers.
#pragma once

bool mt_enabled();
void mt_lock_get();
void mt_lock_release();

// The nesting counter that the mt_ wrappers raise after getting the lock
// and lower before releasing it.
void mt_nesting_raise();
void mt_nesting_lower();
int mt_nesting();
