// Process-level helpers of the runtime: file identity keys, process times
// and the process-wide abort hooks.
#pragma once

#include <cstdint>

// Identity keys of a file, from its volume serial number and file index
// (device and inode where there are no such). FILE_NAME is opened for
// reading with all sharing modes; -1 when it cannot be opened or queried.
//   file_key32: ((low byte of the volume serial) + 256) << 16
//               | ((index low XOR index high) & 0xFFFF)
//   file_key64: VERSION in bits 56-63, (index high XOR volume serial) &
//               0xFFFFFF in bits 32-55, index low in bits 0-31
// The shared-memory layer derives its key from these.
int32_t file_key32(const char* file_name);
int64_t file_key64(const char* file_name, int version);

// CPU time of this process in milliseconds; a value beyond 32 bits is
// saturated to INT32_MIN.
struct ProcTimes {
  int32_t user_ms;
  int32_t kernel_ms;
};
// Fills *OUT; returns the system tick count in milliseconds (32 bits), or
// -1 when the times cannot be read.
int64_t proc_times(ProcTimes* out);

// Abort hooks. al_fatal_stop: the pre-abort hook when set, then the
// platform's abort message and fault report are turned off, then the abort
// hook when set, else the process aborts. al_abort: the abort hook when
// set, else abort. Neither returns unless a hook does.
using AlAbortHook = void (*)();
void al_fatal_stop();
void al_abort();
// Install the hooks; each returns the previous one.
AlAbortHook al_set_abort_hook(AlAbortHook hook);
AlAbortHook al_set_pre_abort_hook(AlAbortHook hook);
// Installs the crash-dump abort as the abort hook.
void al_use_crash_abort();
// Installs the closing of the allocation trace as the pre-abort hook.
void al_use_trace_close_before_abort();
