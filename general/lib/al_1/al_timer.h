// Clocks and the process-wide list of polled timers.
//
// Nothing here starts a thread or an operating-system timer. The process IO
// table asks before each wait how long it may sleep (timer_next_timeout, or
// timer_clip_wait for a wait in microseconds) and calls timer_expire after
// it; the callbacks then run on the waiting thread.
//
// The timer clock counts milliseconds since the start time as a 32-bit
// value. It follows the wall clock, stands still when the clock is set back,
// and moves every due time down (a rebase) before it could wrap.
#pragma once

#include <cstdint>

// A point in time: seconds and nanoseconds (0 to 999,999,999).
struct AlTimeSpec {
  std::int64_t tv_sec;
  std::int64_t tv_nsec;
};

struct AlTimer;
using AlTimerCallback = void (*)(AlTimer* timer);

// One timer, owned by the timer list.
struct AlTimer {
  std::int32_t process;      // owner's process number
  std::int32_t id;           // 1 for the first timer, never reused
  std::uint32_t interval;    // milliseconds
  std::uint32_t expiry;      // due time on the timer clock
  AlTimerCallback callback;  // may be null
  std::int32_t type;         // AL_TIMER_*
  std::intptr_t user_value;  // the caller's, for the callback
};

enum : int {
  AL_TIMER_REPEATING = 1,         // "Repeating Timer"
  AL_TIMER_ALARM = 2,             // "Alarm Timer": killed after it fired
  AL_TIMER_REPEATING_SIGNAL = 3,  // "Repeating Signal"
  AL_TIMER_ALARM_SIGNAL = 4,      // "Alarm Signal"
};

// Milliseconds since the first call (which returns 0), on the wall clock.
std::int32_t al_elapsed_ms();
// The wall clock: seconds since 1970 and the millisecond part in
// nanoseconds. 0.
int al_gettime(AlTimeSpec* now);
// The performance counter as seconds and nanoseconds; the wall clock when
// the machine has none. 0.
int al_gettime_hr(AlTimeSpec* now);

// Where the wall clock is read (seconds and nanoseconds). Tests install
// their own; null restores the system's. Returns the one it replaced.
using AlWallClock = void (*)(AlTimeSpec* now);
AlWallClock al_set_wall_clock(AlWallClock clock);

// Creates the list (once) and takes the start time.
void timer_init();
// Destroys the list and every timer on it.
void timer_exit();
// A new timer due INTERVAL milliseconds from now: its id, or -1 when the
// list does not exist, memory is short, TYPE is not 1 to 4, or a repeating
// timer has interval 0 (it would never be done).
int timer_create(int process, std::uint32_t interval, int type, std::intptr_t user_value,
                 AlTimerCallback callback);
// Kills the timer with that id; nothing when there is none.
void timer_kill(int id);
// Kills every timer of PROCESS; the signals form only types 3 and 4.
void timer_kill_process(int process);
void timer_kill_process_signals(int process);
// 1 when the list exists, timer_expire is not running and a timer exists.
int timer_pending();
// The earliest expiry; 0 for an empty list.
std::uint32_t timer_first_expiry();
// Milliseconds until the earliest timer is due; 0 when it is due or there
// is none.
std::int32_t timer_next_timeout();
// A wait of TIMEOUT_US microseconds (-1 without limit) shortened to the
// next timer while timers are pending. The result is never above the
// largest positive 32-bit count, so a far timer is a long wait, not an
// endless one.
std::int32_t timer_clip_wait(std::int32_t timeout_us);
// Runs every due timer; a call from inside a callback returns at once.
void timer_expire();
