// The shell's timers: per process, any number of timers that fire a timer
// event (DsNtimerEvent, the timer id as object) or a timer signal
// (DsNtimerSignal, value 0), repeatedly or once. The server input loop
// fires the due ones after every request (DsCheckTimers) and arms one
// toolkit time-out for the next (DsTimerTimeout).
//
// Times are kept as a 64-bit monotonic count of milliseconds since
// DsInitTimers; the 32-bit values on that base are offered for callers
// that want them (0xFFFFFFFF for none).
#pragma once

#include <cstdint>

#include "ds_lhash.h"

// Timer kinds.
enum : int {
  DS_TIMER_EVENT = 1,        // repeating timer event
  DS_TIMER_SIGNAL = 2,       // repeating timer signal
  DS_TIMER_EVENT_ONCE = 3,   // one timer event, then killed
  DS_TIMER_SIGNAL_ONCE = 4,  // one timer signal, then killed
};

constexpr std::uint32_t DS_TIMER_NONE = 0xFFFFFFFF;

struct DsTimer {
  DsHashLinks links;  // the timer id is the key
  int kind;
  std::uint32_t interval;  // milliseconds
  std::uint64_t due;
};

// The timers of one process: the process table's entry owns it through the
// timer table (DsRemoveProcessTimers when the process goes).
struct DsTimerRecord {
  DsHashLinks links;       // the process id is the key
  std::uint64_t next_due;  // UINT64_MAX: none
  DsTimer* signal_timer;   // its one timer of kind 2 or 4, or null
  DsHashTable timers;      // 5 buckets, by timer id
};

// Creates the timer table and takes the start time, once; later calls
// change nothing.
void DsInitTimers();
// Sets a timer of KIND due INTERVAL ms from now. A timer id the process
// already has, or a second signalling timer (kinds 2 and 4), is reported
// as a duplicate and refused; so is a kind outside 1 to 4. A repeating
// timer of interval 0 fires once per pass.
void DsSetTimer(int process, int timer_id, std::uint32_t interval, int kind);
// Kills a timer; id 0 names the process's signalling timer. An unknown one
// is reported.
void DsKillTimer(int process, int timer_id);
// Removes every timer of PROCESS (its process is destroyed).
void DsRemoveProcessTimers(int process);
// Fires every due timer, catching up one fire per elapsed interval, and
// finds the next due time.
void DsCheckTimers();

// The timers of all processes.
int DsActiveTimers();
// The record of PROCESS, or null when it never had timers.
DsTimerRecord* DsFindTimerRecord(int process);
// Milliseconds from the last pass to the next due timer: 0 when it is
// already due, -1 when there is none.
std::int32_t DsTimerTimeout();
// The next due time and the last pass's time on the 32-bit base.
std::uint32_t DsNextTimerDue();
std::uint32_t DsTimerPassTime();

// Where the timers read the time: a monotonic count of milliseconds. Tests
// install their own; null restores the system's. Returns the one it
// replaced.
using DsTimerClock = std::uint64_t (*)();
DsTimerClock DsSetTimerClock(DsTimerClock clock);
