// The shell's timers.
#include "ds_ptimer.h"

#include <climits>

#include "al_alloc.h"
#include "al_timer.h"
#include "ds_error.h"
#include "ds_send.h"
#include "ds_vocab_ids.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_timer";
constexpr const char* kTag = "ui/lib/ds_1/ds_timer";
// The largest value, so that plain less-than comparisons find the earliest due time without a
// special case for none.
constexpr std::uint64_t kNone = UINT64_MAX;
constexpr int kRecordBuckets = 11;
constexpr int kTimerBuckets = 5;

DsHashTable* g_table = nullptr;  // DsTimerRecord by process id
DsTimerClock g_clock = nullptr;
std::uint64_t g_start = 0;
int g_active = 0;
// The earliest due time over the records. Killing a timer does not raise it, so it may be too
// early until the next pass works it out again; a pass that finds nothing due fires nothing.
std::uint64_t g_next_due = kNone;
std::uint64_t g_pass_now = 0;

// The performance counter in milliseconds, never going back (the counter's
// absence leaves the wall clock, which may).
std::uint64_t system_clock() {
  static std::uint64_t last = 0;
  AlTimeSpec now;
  al_gettime_hr(&now);
  auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
            static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  if (ms > last) last = ms;
  return last;
}

// Counted from g_start; a clock that reads below it, as may happen after DsSetTimerClock, gives 0
// instead of wrapping to a huge time.
std::uint64_t now_ms() {
  std::uint64_t t = g_clock ? g_clock() : system_clock();
  return t > g_start ? t - g_start : 0;
}

// Keeps the low 32 bits, so the value wraps: 0x100000005 becomes 5. A time whose low half happens
// to be 0xFFFFFFFF is given as 0xFFFFFFFE, as the former means none.
std::uint32_t outside(std::uint64_t t) {
  if (t == kNone) return DS_TIMER_NONE;
  auto low = static_cast<std::uint32_t>(t);
  return low == DS_TIMER_NONE ? DS_TIMER_NONE - 1 : low;
}

bool signals(int kind) { return kind == DS_TIMER_SIGNAL || kind == DS_TIMER_SIGNAL_ONCE; }
bool once(int kind) { return kind == DS_TIMER_EVENT_ONCE || kind == DS_TIMER_SIGNAL_ONCE; }

// Both ways of removing a timer, singly or with its whole record, end here, which keeps g_active
// in step with DsSetTimer's increment.
void free_timer(void* element) {
  --g_active;
  mal_free(element, kTag);
}

void free_record(void* element) {
  auto* record = static_cast<DsTimerRecord*>(element);
  // The timer table lies inside the record, so its timers and buckets must go before the record's
  // memory does.
  DsReleaseHashTable(&record->timers);
  mal_free(record, kTag);
}

DsTimerRecord* find_or_create(int process) {
  if (auto* r = DsFindTimerRecord(process)) return r;
  auto* r = static_cast<DsTimerRecord*>(
      mal_malloc(sizeof(DsTimerRecord), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!r) return nullptr;
  if (!DsInitHashTable(&r->timers, kTimerBuckets, offsetof(DsHashLinks, key),
                       offsetof(DsHashLinks, next), offsetof(DsHashLinks, previous), free_timer)) {
    mal_free(r, kTag);
    return nullptr;
  }
  r->links.key = static_cast<std::uint32_t>(process);
  r->next_due = kNone;
  DsInsertHashElement(g_table, r);
  return r;
}

// Takes timer T out of record R and frees it.
void kill(DsTimerRecord* r, DsTimer* t) {
  // The record's pointer does not own the timer and must be cleared before the timer is freed.
  if (r->signal_timer == t) r->signal_timer = nullptr;
  DsRemoveAndFreeHashElement(&r->timers, t);
  if (r->timers.count == 0) r->next_due = kNone;
}

void fire(int process, const DsTimer* t) {
  if (signals(t->kind)) {
    DsSendSignal(DsNtimerSignal, process, 0);
  } else {
    DsEvent event{};
    event.type = DsNtimerEvent;
    event.process = process;
    event.object = static_cast<std::int32_t>(t->links.key);
    DsSendEvent(&event, 1);
  }
}

void check_timer(void* element, void* argument) {
  auto* t = static_cast<DsTimer*>(element);
  auto* r = static_cast<DsTimerRecord*>(argument);
  int process = static_cast<int>(r->links.key);
  if (g_pass_now >= t->due) {
    // Copied now, because sending may free the timer and the check afterwards must not read it.
    auto id = static_cast<std::uint32_t>(t->links.key);
    // Catches up: due at 1000 with interval 100 and a pass at 1250, the timer fires for 1000, 1100
    // and 1200 and is next due at 1300.
    do {
      fire(process, t);
      // Sending may have ended the process or this timer: then stop here.
      if (DsFindTimerRecord(process) != r || DsFindHashElement(&r->timers, id) != t) return;
      if (once(t->kind)) {
        // By the timer itself, not by its id: id 0 would name the
        // signalling timer.
        kill(r, t);
        return;
      }
      // A timer of interval 0 stays due: it fires once in every pass.
      if (t->interval == 0) break;
      t->due += t->interval;
    } while (t->due <= g_pass_now);
  }
  // check_record reset the record's time before the walk; a timer that gets here can lower it
  // again, which leaves the earliest.
  if (t->due < r->next_due) r->next_due = t->due;
}

void check_record(void* element, void*) {
  auto* r = static_cast<DsTimerRecord*>(element);
  if (r->timers.count > 0 && g_pass_now >= r->next_due) {
    // Kept apart from the record, which may be freed during the walk; the check after it needs the
    // id.
    int process = static_cast<int>(r->links.key);
    r->next_due = kNone;
    DsForEachHashElement(&r->timers, check_timer, r);
    if (DsFindTimerRecord(process) != r) return;  // the process went meanwhile
  }
  if (r->timers.count > 0 && r->next_due < g_next_due) g_next_due = r->next_due;
}

}  // namespace

DsTimerClock DsSetTimerClock(DsTimerClock clock) {
  DsTimerClock old = g_clock;
  g_clock = clock;
  return old;
}

void DsInitTimers() {
  al_elapsed_ms();
  // Once for the program: a later call (another connect attempt) keeps the
  // table and the time base its timers are due on.
  if (g_table) return;
  g_table = DsCreateHashTable(kRecordBuckets, free_record);
  g_next_due = kNone;
  g_start = 0;
  g_start = g_clock ? g_clock() : system_clock();
}

DsTimerRecord* DsFindTimerRecord(int process) {
  return static_cast<DsTimerRecord*>(
      DsFindHashElement(g_table, static_cast<std::uint32_t>(process)));
}

void DsSetTimer(int process, int timer_id, std::uint32_t interval, int kind) {
  if (!g_table) return;
  if (kind < DS_TIMER_EVENT || kind > DS_TIMER_SIGNAL_ONCE) {
    DsError(kSource, __LINE__, "DsSetTimer", DsCatalogText(DS_INTERR));
    return;
  }
  DsTimerRecord* r = find_or_create(process);
  if (!r) return;
  if (DsFindHashElement(&r->timers, static_cast<std::uint32_t>(timer_id)) ||
      (signals(kind) && r->signal_timer)) {
    DsError(kSource, __LINE__, "DsSetTimer",
            DsFormatMessage(DsCatalogText(DS_DUBLICATETIMERS), timer_id, process));
    return;
  }
  auto* t = static_cast<DsTimer*>(
      mal_malloc(sizeof(DsTimer), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!t) return;
  t->links.key = static_cast<std::uint32_t>(timer_id);
  t->kind = kind;
  t->interval = interval;
  t->due = now_ms() + interval;
  DsInsertHashElement(&r->timers, t);
  if (signals(kind)) r->signal_timer = t;
  // Both levels must be lowered: a pass skips a record whose own time has not come, and
  // DsTimerTimeout looks at the overall time only.
  if (t->due < r->next_due) r->next_due = t->due;
  if (t->due < g_next_due) g_next_due = t->due;
  ++g_active;
}

void DsKillTimer(int process, int timer_id) {
  DsTimerRecord* r = g_table ? DsFindTimerRecord(process) : nullptr;
  DsTimer* t = nullptr;
  if (r)
    t = timer_id == 0 ? r->signal_timer
                      : static_cast<DsTimer*>(
                            DsFindHashElement(&r->timers, static_cast<std::uint32_t>(timer_id)));
  if (!t) {
    DsError(kSource, __LINE__, "DsKillTimer",
            DsFormatMessage(DsCatalogText(DS_UNKNOWNTIMER), timer_id, process));
    return;
  }
  kill(r, t);
}

// Needs no loop over the timers: freeing the record releases its table, and nothing is reported
// when there is no record.
void DsRemoveProcessTimers(int process) {
  if (DsTimerRecord* r = g_table ? DsFindTimerRecord(process) : nullptr)
    DsRemoveAndFreeHashElement(g_table, r);
}

void DsCheckTimers() {
  if (!g_table) return;
  // Read once for the whole pass, so that slow sending cannot make ever more timers due and keep
  // the pass from ending.
  g_pass_now = now_ms();
  g_next_due = kNone;
  DsForEachHashElement(g_table, check_record, nullptr);
}

int DsActiveTimers() { return g_active; }

std::int32_t DsTimerTimeout() {
  if (g_next_due == kNone) return -1;
  if (g_next_due <= g_pass_now) return 0;
  // With the next timer at 1300 and the last pass at 1250 this gives 50; waits longer than an
  // int32_t holds are cut, and the caller then just passes early.
  std::uint64_t left = g_next_due - g_pass_now;
  return left > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(left);
}

std::uint32_t DsNextTimerDue() { return outside(g_next_due); }
std::uint32_t DsTimerPassTime() { return outside(g_pass_now); }
