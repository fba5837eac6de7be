// Polled timers behind a wall clock of the test's own: firing order,
// catch-up, callbacks that kill or re-enter, the clock set back, the rebase,
// refusals and the wait clipping.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "al_stream.h"
#include "al_timer.h"
#include "al_trace.h"
#include "qortest.h"

namespace {

// The test's wall clock: seconds and milliseconds.
AlTimeSpec g_clock{};
void fake_clock(AlTimeSpec* now) { *now = g_clock; }
void set_clock(std::int64_t sec, std::int64_t ms) { g_clock = {sec, ms * 1000000}; }

std::string g_traces;
void collect_trace(const char* text) { g_traces += text; }

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each callback appends "id;" to the log and may run an action of the test.
std::string g_fired;
std::function<void(AlTimer*)> g_action;
void on_fire(AlTimer* t) {
  g_fired += std::to_string(t->id) + ";";
  if (g_action) g_action(t);
}

constexpr std::int64_t kStart = 1700000000;  // start second of every scenario

struct TimerFixture : ::testing::Test {
  AlWallClock saved_clock = nullptr;
  AlTraceSink saved_sink = nullptr;
  unsigned long saved_mask = 0;
  void SetUp() override {
    saved_clock = al_set_wall_clock(fake_clock);
    saved_sink = al_set_debug_trace_sink(collect_trace);
    saved_mask = al_debug_mask();
    al_set_debug_mask(saved_mask | 0x80);
    set_clock(kStart, 0);
    timer_init();
    g_fired.clear();
    g_traces.clear();
    g_action = nullptr;
  }
  void TearDown() override {
    timer_exit();
    g_action = nullptr;
    al_set_debug_mask(saved_mask);
    al_set_debug_trace_sink(saved_sink);
    al_set_wall_clock(saved_clock);
  }
  // Ids are process-wide; the scenarios name timers by their order of
  // creation, so the log shows "a;b;" instead of raw ids.
  std::vector<int> ids;
  int make(std::uint32_t interval, int type) {
    int id = timer_create(7, interval, type, 0, on_fire);
    ids.push_back(id);
    return id;
  }
  std::string named(const std::string& raw) const {
    std::string out;
    std::size_t from = 0;
    for (auto end = raw.find(';'); end != std::string::npos; end = raw.find(';', from)) {
      int id = std::stoi(raw.substr(from, end - from));
      char name = '?';
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) name = static_cast<char>('a' + i);
      out += name;
      from = end + 1;
    }
    return out;
  }
  void poll_at_ms(std::int64_t ms) {
    set_clock(kStart + ms / 1000, ms % 1000);
    timer_expire();
  }
};

// Ids are counted per process from 1 and never reused, also across a new
// list: a fresh child process shows it.
QORTEST_CHILD(timer_ids) {
  timer_init();
  int first = timer_create(1, 10, AL_TIMER_ALARM, 0, nullptr);
  int second = timer_create(1, 10, AL_TIMER_ALARM, 0, nullptr);
  timer_kill(first);
  int third = timer_create(2, 10, AL_TIMER_ALARM, 0, nullptr);
  timer_exit();
  timer_init();
  int fourth = timer_create(1, 10, AL_TIMER_ALARM, 0, nullptr);
  timer_exit();
  return first == 1 && second == 2 && third == 3 && fourth == 4 ? 0 : 1;
}

struct FiringCase {
  const char* name;
  std::function<void(TimerFixture&)> script;
  const char* fired;  // timers by creation order: a, b, c ...
};

const FiringCase kFiringCases[] = {
    {"equal expiry fires in creation order",
     [](TimerFixture& f) {
       f.make(100, AL_TIMER_ALARM);
       f.make(100, AL_TIMER_ALARM);
       f.make(50, AL_TIMER_ALARM);
       f.make(100, AL_TIMER_ALARM_SIGNAL);
       f.poll_at_ms(100);
       EXPECT_EQ(timer_pending(), 0);
     },
     "cabd"},
    {"repeating timer catches up once per missed interval",
     [](TimerFixture& f) {
       f.make(100, AL_TIMER_REPEATING);
       f.poll_at_ms(350);
       EXPECT_EQ(timer_first_expiry(), 400u);
       EXPECT_EQ(timer_next_timeout(), 50);
     },
     "aaa"},
    {"a rescheduled timer goes after equal ones",
     [](TimerFixture& f) {
       f.make(100, AL_TIMER_REPEATING);
       f.make(200, AL_TIMER_ALARM);
       f.poll_at_ms(200);
     },
     "aba"},
    {"nothing fires before its time",
     [](TimerFixture& f) {
       f.make(100, AL_TIMER_ALARM);
       f.poll_at_ms(99);
       EXPECT_EQ(timer_next_timeout(), 1);
     },
     ""},
    {"a callback that kills its own repeating timer",
     [](TimerFixture& f) {
       g_action = [](AlTimer* t) { timer_kill(t->id); };
       f.make(100, AL_TIMER_REPEATING);
       f.poll_at_ms(350);
       EXPECT_EQ(timer_pending(), 0);
     },
     "a"},
    {"a callback that kills a later due timer",
     [](TimerFixture& f) {
       int second = 0;
       g_action = [&second](AlTimer*) { timer_kill(second); };
       f.make(100, AL_TIMER_ALARM);
       second = f.make(100, AL_TIMER_ALARM);
       f.make(100, AL_TIMER_ALARM);
       f.poll_at_ms(100);
     },
     "ac"},
    {"a callback that creates a due timer runs it in the same pass",
     [](TimerFixture& f) {
       g_action = [&f](AlTimer* t) {
         if (t->interval == 100) f.make(0, AL_TIMER_ALARM);
       };
       f.make(100, AL_TIMER_ALARM);
       f.poll_at_ms(100);
     },
     "ab"},
    {"a nested timer_expire returns at once",
     [](TimerFixture& f) {
       g_action = [](AlTimer*) {
         EXPECT_EQ(timer_pending(), 0);  // no wait may poll the timers now
         timer_expire();
       };
       f.make(100, AL_TIMER_REPEATING);
       f.make(100, AL_TIMER_ALARM);
       f.poll_at_ms(200);
       EXPECT_EQ(timer_pending(), 1);
     },
     "aba"},
    {"the clock set back an hour stands still and is traced once",
     [](TimerFixture& f) {
       set_clock(kStart + 10, 0);
       f.make(1000, AL_TIMER_ALARM);  // due at 11 s on the timer clock
       set_clock(kStart + 10 - 3600, 500);
       timer_expire();
       timer_expire();
       EXPECT_EQ(g_fired, "");
       EXPECT_EQ(count_of(g_traces, "Timer, detected system time shift, adjusting startup time.\n"),
                 1);
       EXPECT_EQ(timer_next_timeout(), 500);  // the clock stood still at 10.5 s
       set_clock(kStart + 11 - 3600, 0);
       timer_expire();
     },
     "a"},
    {"the rebase keeps relative due times",
     [](TimerFixture& f) {
       const std::int64_t run = 4000000;  // seconds
       set_clock(kStart + run, 0);
       f.make(10000, AL_TIMER_ALARM);
       f.make(3000000, AL_TIMER_ALARM);
       set_clock(kStart + run + 1, 0);
       EXPECT_EQ(timer_next_timeout(), 9000);
       EXPECT_EQ(count_of(g_traces, ": reset ("), 0);
       set_clock(kStart + run + 2, 0);  // the first reading past the limit rebases
       EXPECT_EQ(timer_next_timeout(), 8000);
       EXPECT_EQ(count_of(g_traces, ": reset ("), 2);
       EXPECT_LT(timer_first_expiry(), 10000u);
       set_clock(kStart + run + 9, 999);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + run + 10, 0);
       timer_expire();
       EXPECT_EQ(f.named(g_fired), "a");
       set_clock(kStart + run + 3000, 0);
       timer_expire();
     },
     "ab"},
    {"a long spell without readings does not wrap the clock",
     [](TimerFixture& f) {
       // No reading for 60 days, then a timer: the reading itself must not wrap
       // the 32-bit clock, or the new timer would seem due at once or never.
       set_clock(kStart + 60 * 86400, 0);
       f.make(5000, AL_TIMER_ALARM);
       EXPECT_EQ(timer_next_timeout(), 5000);
       set_clock(kStart + 60 * 86400 + 4, 999);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + 60 * 86400 + 5, 0);
       timer_expire();
     },
     "a"},
    {"a long spell right after a due rebase does not wrap the clock",
     [](TimerFixture& f) {
       // The last reading is past the rebase limit; the next comes 60 days
       // later. The rebase to the last reading alone would leave the new
       // reading beyond the 32-bit clock.
       set_clock(kStart + 4200000, 0);
       timer_expire();
       set_clock(kStart + 4200000 + 60 * 86400, 0);
       f.make(5000, AL_TIMER_ALARM);
       EXPECT_EQ(timer_next_timeout(), 5000);
       set_clock(kStart + 4200000 + 60 * 86400 + 4, 999);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + 4200000 + 60 * 86400 + 5, 0);
       timer_expire();
     },
     "a"},
    {"the clock set back close to the rebase limit",
     [](TimerFixture& f) {
       // The shift is no run time: it must neither rebase early nor move the
       // start past now.
       set_clock(kStart + 3999990, 0);
       f.make(10000, AL_TIMER_ALARM);
       set_clock(kStart + 3999990 - 3600, 0);
       EXPECT_EQ(timer_next_timeout(), 10000);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + 3999990 - 3600 + 9, 999);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + 3999990 - 3600 + 10, 0);
       timer_expire();
     },
     "a"},
    {"a rebase inside a callback moves the pass along",
     [](TimerFixture& f) {
       // The pass reads the clock just past the rebase limit without
       // rebasing; the callback's new timer reads it again and rebases.
       // The other timers must not then look due.
       g_action = [&f](AlTimer* t) {
         if (t->interval == 2000) f.make(10000, AL_TIMER_ALARM);
       };
       set_clock(kStart + 3999999, 0);
       f.make(2000, AL_TIMER_ALARM);
       f.make(3000000, AL_TIMER_ALARM);
       set_clock(kStart + 4000001, 0);
       timer_expire();
       EXPECT_EQ(f.named(g_fired), "a");
       set_clock(kStart + 4000011, 0);
       timer_expire();
     },
     "ac"},
    {"a long interval late in a rebase period keeps its length",
     [](TimerFixture& f) {
       // 3,900,000 s of run time plus almost six days is past the 32-bit
       // clock: the due time must not be held at the clock's end.
       set_clock(kStart + 3900000, 0);
       f.make(500000000, AL_TIMER_ALARM);
       EXPECT_EQ(timer_next_timeout(), 500000000);
       set_clock(kStart + 3900000 + 499999, 999);
       timer_expire();
       EXPECT_EQ(g_fired, "");
       set_clock(kStart + 3900000 + 500000, 0);
       timer_expire();
     },
     "a"},
    {"a long repeating interval across the rebase fires once per interval",
     [](TimerFixture& f) {
       f.make(400000000, AL_TIMER_REPEATING);  // 400,000 s
       for (std::int64_t k = 1; k <= 11; ++k) {
         SCOPED_TRACE(k);
         f.poll_at_ms(k * 400000000);
         EXPECT_EQ(timer_next_timeout(), 400000000);
       }
     },
     "aaaaaaaaaaa"},
    {"ids count from 1 and are never reused (in a fresh process)",
     [](TimerFixture&) { EXPECT_EQ(qortest::run_child("timer_ids"), 0); }, ""},
};

TEST_F(TimerFixture, FiringOrder) {
  for (const FiringCase& c : kFiringCases) {
    SCOPED_TRACE(c.name);
    timer_exit();
    set_clock(kStart, 0);
    timer_init();
    ids.clear();
    g_fired.clear();
    g_traces.clear();
    g_action = nullptr;
    c.script(*this);
    EXPECT_EQ(named(g_fired), c.fired);
  }
}

TEST_F(TimerFixture, TracesNameTheTypes) {
  make(10, AL_TIMER_REPEATING);
  make(10, AL_TIMER_ALARM_SIGNAL);
  poll_at_ms(10);
  timer_kill(ids[0]);
  EXPECT_NE(g_traces.find("Timer " + std::to_string(ids[0]) +
                          ": created (type: Repeating Timer, interval: 10, process 7)\n"),
            std::string::npos);
  EXPECT_NE(g_traces.find("Timer " + std::to_string(ids[1]) +
                          ": executing callback (type: Alarm Signal, interval: 10, process 7)\n"),
            std::string::npos);
  EXPECT_NE(g_traces.find("Timer " + std::to_string(ids[1]) +
                          ": killed (type: Alarm Signal, interval: 10, process 7)\n"),
            std::string::npos);
  EXPECT_NE(g_traces.find("Timer " + std::to_string(ids[0]) +
                          ": killed (type: Repeating Timer, interval: 10, process 7)\n"),
            std::string::npos);
}

TEST_F(TimerFixture, NextTimeoutTracesTheSignedDifference) {
  make(100, AL_TIMER_ALARM);
  struct Case {
    std::int64_t at_ms;
    std::int32_t timeout;
    const char* trace;
  };
  const Case cases[] = {
      {40, 60, "alarm_time - current_time 60\n"},
      {130, 0, "alarm_time - current_time -30\n"},  // overdue: no wait, the lateness traced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at_ms);
    set_clock(kStart + c.at_ms / 1000, c.at_ms % 1000);
    g_traces.clear();
    EXPECT_EQ(timer_next_timeout(), c.timeout);
    EXPECT_EQ(g_traces, c.trace);
  }
}

TEST_F(TimerFixture, CreateRefusesTimersThatCouldNotWork) {
  struct Case {
    std::uint32_t interval;
    int type;
    bool accepted;
  };
  const Case cases[] = {
      {0, AL_TIMER_REPEATING, false},
      {0, AL_TIMER_REPEATING_SIGNAL, false},
      {0, AL_TIMER_ALARM, true},
      {0, AL_TIMER_ALARM_SIGNAL, true},
      {100, 0, false},
      {100, 5, false},
      {100, -1, false},
      {1, AL_TIMER_REPEATING, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << " type " << c.type);
    int id = timer_create(1, c.interval, c.type, 0, nullptr);
    EXPECT_EQ(id > 0, c.accepted);
    timer_kill(id);
  }
  timer_exit();
  EXPECT_EQ(timer_create(1, 100, AL_TIMER_ALARM, 0, nullptr), -1);  // no list
}

TEST_F(TimerFixture, KillByProcess) {
  for (int process : {1, 2})
    for (int type = AL_TIMER_REPEATING; type <= AL_TIMER_ALARM_SIGNAL; ++type)
      timer_create(process, 100 + type, type, process * 10 + type, on_fire);
  timer_kill_process_signals(1);
  timer_kill_process(2);
  poll_at_ms(200);
  // Only process 1's two timer types are left to fire.
  EXPECT_EQ(count_of(g_traces, "expired, handle it"), 2);
  EXPECT_EQ(
      count_of(g_traces, "expired, handle it (type: Repeating Timer, interval: 101, process 1)"),
      1);
  EXPECT_EQ(count_of(g_traces, "expired, handle it (type: Alarm Timer, interval: 102, process 1)"),
            1);
  timer_kill(123456);  // unknown: nothing
  EXPECT_EQ(timer_pending(), 1);
}

TEST_F(TimerFixture, ClipWait) {
  struct Case {
    std::uint32_t due_in_ms;  // 0: no timer
    std::int32_t wait_us;
    std::int32_t clipped_us;
  };
  const Case cases[] = {
      {0, -1, -1},
      {0, 2000, 2000},
      {5000, -1, 5000000},
      {5000, 9000000, 5000000},
      {5000, 1000, 1000},
      {5000, 0, 0},
      // 40 minutes ahead is more microseconds than 32 bits hold: a long
      // wait, not a negative one that would mean no limit.
      {40 * 60 * 1000, -1, INT32_MAX},
      {0xF0000000u, -1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "due " << c.due_in_ms << " wait " << c.wait_us);
    int id = c.due_in_ms ? timer_create(1, c.due_in_ms, AL_TIMER_ALARM, 0, nullptr) : 0;
    EXPECT_EQ(timer_clip_wait(c.wait_us), c.clipped_us);
    timer_kill(id);
  }
  EXPECT_EQ(timer_next_timeout(), 0);  // empty list
}

TEST_F(TimerFixture, UserValueReachesTheCallback) {
  std::intptr_t seen = 0;
  g_action = [&seen](AlTimer* t) { seen = t->user_value; };
  timer_create(3, 5, AL_TIMER_ALARM, 4242, on_fire);
  poll_at_ms(5);
  EXPECT_EQ(seen, 4242);
}

TEST(TimeSources, ElapsedAndWallClock) {
  AlWallClock saved = al_set_wall_clock(fake_clock);
  set_clock(kStart, 250);
  g_clock.tv_nsec += 123456;  // below the millisecond: dropped
  AlTimeSpec now;
  EXPECT_EQ(al_gettime(&now), 0);
  EXPECT_EQ(now.tv_sec, kStart);
  EXPECT_EQ(now.tv_nsec, 250000000);
  EXPECT_EQ(al_elapsed_ms(), 0);
  set_clock(kStart + 2, 100);
  EXPECT_EQ(al_elapsed_ms(), 1850);
  al_set_wall_clock(saved);
}

TEST(TimeSources, HighResolutionTimeGoesForward) {
  AlTimeSpec a, b;
  EXPECT_EQ(al_gettime_hr(&a), 0);
  EXPECT_EQ(al_gettime_hr(&b), 0);
  EXPECT_GE(b.tv_sec * 1000000000 + b.tv_nsec, a.tv_sec * 1000000000 + a.tv_nsec);
  EXPECT_GE(a.tv_nsec, 0);
  EXPECT_LT(a.tv_nsec, 1000000000);
}

}  // namespace
