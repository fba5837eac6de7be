// Clocks and the process-wide list of polled timers.
#include "al_timer.h"

#include <climits>

#include "al_alloc.h"
#include "al_olist.h"
#include "al_stream.h"
#include "al_timer_int.h"
#include "al_trace.h"

namespace {

constexpr unsigned long kTraceTimers = 0x80;
// Run time after which every due time moves down, well before the 32-bit
// millisecond clock would wrap (about 49.7 days).
constexpr std::int64_t kRebaseSeconds = 4000000;
// Run time at which a reading itself would come close to the wrap; reached
// only after a long spell without readings.
constexpr std::int64_t kWrapGuardSeconds = 4290000;

AlWallClock g_wall_clock = nullptr;

// Timer list and its state.
OList* g_list = nullptr;
std::int32_t g_last_id = 0;  // never reset, so ids are not reused
bool g_in_expire = false;
std::int64_t g_start = 0;  // wall-clock seconds the timer clock counts from
std::int64_t g_last = 0;   // wall-clock seconds of the last reading
// Milliseconds every due time was moved down by rebases so far, so that a
// pass of timer_expire can move its reading along when a callback's clock
// reading rebased.
std::uint64_t g_rebased_ms = 0;

void wall_clock(AlTimeSpec* now) {
  if (g_wall_clock)
    g_wall_clock(now);
  else
    al_system_wall_clock(now);
}

const char* type_name(int type) {
  switch (type) {
    case AL_TIMER_REPEATING:
      return "Repeating Timer";
    case AL_TIMER_ALARM:
      return "Alarm Timer";
    case AL_TIMER_REPEATING_SIGNAL:
      return "Repeating Signal";
    case AL_TIMER_ALARM_SIGNAL:
      return "Alarm Signal";
  }
  return "Unknown";
}

bool repeats(int type) { return type == AL_TIMER_REPEATING || type == AL_TIMER_REPEATING_SIGNAL; }

void trace(const char* what, const AlTimer* t) {
  al_debug_trace(kTraceTimers, "Timer %d: %s (type: %s, interval: %d, process %d)\n", t->id, what,
                 type_name(t->type), static_cast<int>(t->interval), t->process);
}

// A due time past the clock's range is held at its end (see due_after).
std::uint32_t add_ms(std::uint32_t at, std::uint32_t ms) {
  std::uint64_t sum = static_cast<std::uint64_t>(at) + ms;
  return sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
}

bool expiry_before(const void* new_data, const void* existing) {
  return static_cast<const AlTimer*>(new_data)->expiry <
         static_cast<const AlTimer*>(existing)->expiry;
}
bool id_matches(const void* key, const void* data) {
  return *static_cast<const std::int32_t*>(key) == static_cast<const AlTimer*>(data)->id;
}
void free_timer(void* data) { mal_free(data, "general/lib/al_1/al_timer@free"); }

// Makes the timer list current for the life of the object and restores the
// caller's current list afterwards.
class ListScope {
 public:
  ListScope() : previous_(olist_select(g_list)) {}
  ~ListScope() { olist_select(previous_); }
  ListScope(const ListScope&) = delete;
  ListScope& operator=(const ListScope&) = delete;

 private:
  OList* previous_;
};

// Moves every due time down by the run time from the start time to BASE
// and makes BASE the start time.
void rebase(std::int64_t base) {
  std::uint64_t elapsed = static_cast<std::uint64_t>(base - g_start) * 1000;
  ListScope scope;
  for (auto* t = static_cast<AlTimer*>(olist_first()); t; t = static_cast<AlTimer*>(olist_next())) {
    t->expiry = t->expiry < elapsed ? 0 : static_cast<std::uint32_t>(t->expiry - elapsed);
    trace("reset", t);
  }
  g_rebased_ms += elapsed;
  g_start = base;
}

// The due time MS after AT (a reading of the timer clock or a due time on
// the list). When that would pass the clock's range, every due time moves
// down first (a rebase to the last reading) and AT with them, so that a
// long interval near the end of a rebase period keeps its length; only an
// interval of nearly the whole range is still held at the end.
std::uint32_t due_after(std::uint32_t at, std::uint32_t ms) {
  if (static_cast<std::uint64_t>(at) + ms > UINT32_MAX && g_last > g_start) {
    std::uint64_t before = g_rebased_ms;
    rebase(g_last);
    std::uint64_t moved = g_rebased_ms - before;
    at = moved > at ? 0 : static_cast<std::uint32_t>(at - moved);
  }
  return add_ms(at, ms);
}

// The timer clock: milliseconds since the start time.
std::uint32_t timer_now() {
  AlTimeSpec now;
  wall_clock(&now);
  if (now.tv_sec < g_last) {
    // The clock went back: so does the start time, so the timer clock
    // stands still instead of going back.
    al_debug_trace(kTraceTimers, "Timer, detected system time shift, adjusting startup time.\n");
    g_start += now.tv_sec - g_last;
    // The last reading belongs to the old clock: the run time it stood for
    // is now's, or the rebase below would take the shift for run time and
    // move the start past now.
    g_last = now.tv_sec;
  }
  if (g_last - g_start > kRebaseSeconds) rebase(g_last);
  // A long quiet spell (also right after a rebase): this very reading would
  // wrap.
  if (now.tv_sec - g_start > kWrapGuardSeconds) rebase(now.tv_sec);
  g_last = now.tv_sec;
  return static_cast<std::uint32_t>((now.tv_sec - g_start) * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

AlWallClock al_set_wall_clock(AlWallClock clock) {
  AlWallClock old = g_wall_clock;
  g_wall_clock = clock;
  return old;
}

std::int32_t al_elapsed_ms() {
  static bool started = false;
  static AlTimeSpec then;
  AlTimeSpec now;
  wall_clock(&now);
  now.tv_nsec = now.tv_nsec / 1000000 * 1000000;
  if (!started) {
    then = now;
    started = true;
    return 0;
  }
  return static_cast<std::int32_t>((now.tv_sec - then.tv_sec) * 1000 +
                                   (now.tv_nsec - then.tv_nsec) / 1000000);
}

int al_gettime(AlTimeSpec* now) {
  wall_clock(now);
  now->tv_nsec = now->tv_nsec / 1000000 * 1000000;
  return 0;
}

int al_gettime_hr(AlTimeSpec* now) {
  // 0 not asked yet, 1 known, -1 the machine has no usable counter.
  static int state = 0;
  static std::int64_t frequency = 0;
  if (state == 0) state = al_perf_frequency(&frequency) ? 1 : -1;
  if (state == 1) {
    std::int64_t ticks;
    if (al_perf_counter(&ticks)) {
      now->tv_sec = ticks / frequency;
      now->tv_nsec = ticks % frequency * 1000000000 / frequency;
      return 0;
    }
    state = -1;
  }
  return al_gettime(now);
}

void timer_init() {
  if (!g_list) {
    g_list = static_cast<OList*>(mal_malloc(sizeof(OList), "general/lib/al_1/al_timer@init",
                                            MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    if (!g_list) return;
    g_list->order = expiry_before;
    g_list->match = id_matches;
    g_list->destroy = free_timer;
  }
  AlTimeSpec now;
  wall_clock(&now);
  g_start = g_last = now.tv_sec;
}

void timer_exit() {
  if (!g_list) return;
  OList* list = g_list;
  OList* previous = olist_select(list);
  olist_destroy();
  g_list = nullptr;
  olist_select(previous == list ? nullptr : previous);
}

int timer_create(int process, std::uint32_t interval, int type, std::intptr_t user_value,
                 AlTimerCallback callback) {
  if (!g_list || type < AL_TIMER_REPEATING || type > AL_TIMER_ALARM_SIGNAL) return -1;
  if (interval == 0 && repeats(type)) return -1;
  auto* t = static_cast<AlTimer*>(mal_malloc(sizeof(AlTimer), "general/lib/al_1/al_timer@create",
                                             MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!t) return -1;
  t->process = process;
  t->interval = interval;
  t->expiry = due_after(timer_now(), interval);
  t->callback = callback;
  t->type = type;
  t->user_value = user_value;
  {
    ListScope scope;
    if (olist_insert(t) != 0) {
      mal_free(t, "general/lib/al_1/al_timer@create");
      return -1;
    }
  }
  t->id = ++g_last_id;
  trace("created", t);
  return t->id;
}

void timer_kill(int id) {
  if (!g_list) return;
  ListScope scope;
  if (auto* t = static_cast<AlTimer*>(olist_find(&id))) {
    trace("killed", t);
    olist_delete();
  }
}

namespace {

void kill_matching(int process, bool signals_only) {
  if (!g_list) return;
  ListScope scope;
  auto* t = static_cast<AlTimer*>(olist_first());
  while (t) {
    bool signal = t->type == AL_TIMER_REPEATING_SIGNAL || t->type == AL_TIMER_ALARM_SIGNAL;
    if (t->process == process && (signal || !signals_only)) {
      trace("killed", t);
      olist_delete();  // its successor becomes current
      t = static_cast<AlTimer*>(olist_data());
    } else {
      t = static_cast<AlTimer*>(olist_next());
    }
  }
}

}  // namespace

void timer_kill_process(int process) { kill_matching(process, false); }
void timer_kill_process_signals(int process) { kill_matching(process, true); }

int timer_pending() { return g_list && !g_in_expire && g_list->count > 0 ? 1 : 0; }

std::uint32_t timer_first_expiry() {
  return g_list && g_list->head ? static_cast<AlTimer*>(g_list->head->data)->expiry : 0;
}

std::int32_t timer_next_timeout() {
  if (!g_list || !g_list->head) return 0;
  std::uint32_t now = timer_now();
  std::uint32_t first = static_cast<AlTimer*>(g_list->head->data)->expiry;
  // Unsigned on purpose: a due time more than 2^31 ms ahead is still ahead.
  std::int64_t left = static_cast<std::int64_t>(first) - now;
  std::int32_t difference = left > INT32_MAX   ? INT32_MAX
                            : left < INT32_MIN ? INT32_MIN
                                               : static_cast<std::int32_t>(left);
  // The trace shows how late an overdue timer is.
  al_debug_trace(kTraceTimers, "alarm_time - current_time %d\n", difference);
  return difference < 0 ? 0 : difference;
}

std::int32_t timer_clip_wait(std::int32_t timeout_us) {
  if (!timer_pending() || timeout_us == 0) return timeout_us;
  std::int64_t next_us = static_cast<std::int64_t>(timer_next_timeout()) * 1000;
  if (next_us > INT32_MAX) next_us = INT32_MAX;
  if (timeout_us < 0 || timeout_us > next_us) return static_cast<std::int32_t>(next_us);
  return timeout_us;
}

void timer_expire() {
  if (!g_list || g_in_expire) return;
  g_in_expire = true;
  std::uint32_t now = timer_now();
  std::uint64_t rebased = g_rebased_ms;
  while (g_list) {
    // A rebase during the pass (a callback's new timer read the clock, or a
    // long interval made room) moved every due time down: the pass's
    // reading moves with them, or every timer would seem due.
    std::uint64_t moved = g_rebased_ms - rebased;
    rebased = g_rebased_ms;
    now = moved > now ? 0 : static_cast<std::uint32_t>(now - moved);
    AlTimer* t;
    {
      ListScope scope;
      t = static_cast<AlTimer*>(olist_first());
    }
    if (!t || t->expiry > now) break;
    std::int32_t id = t->id;
    trace("expired, handle it", t);
    if (t->callback) {
      trace("executing callback", t);
      t->callback(t);
      if (!g_list) break;  // the callback ended the timers
    }
    // The callback may have killed this timer or others: look it up again.
    ListScope scope;
    t = static_cast<AlTimer*>(olist_find(&id));
    if (!t) continue;
    if (repeats(t->type)) {
      std::uint32_t due = due_after(t->expiry, t->interval);
      t = static_cast<AlTimer*>(olist_find(&id));  // a rebase moved the cursor
      t->expiry = due;
      if (olist_count() > 1) olist_resort();
    } else {
      trace("killed", t);
      olist_delete();
    }
  }
  g_in_expire = false;
}
