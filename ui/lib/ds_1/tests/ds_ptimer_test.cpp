// The shell's timers behind a clock of the test's own: what fires when, as
// the frames on the server stream, the duplicate and unknown reports, and
// the timers of a destroyed process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ds_lhash.h"
#include "ds_ptimer.h"
#include "ds_vocab_ids.h"
#include "proto_fixture.h"

namespace {

using prototest::Bytes;
using prototest::Frame;

std::uint64_t g_ms = 0;
std::uint64_t fake_clock() { return g_ms; }

// The clock starts far from 0, so that nothing hides behind a zero base.
constexpr std::uint64_t kEpoch = 123456789;

Bytes timer_event(std::uint32_t process, std::uint32_t timer) {
  return Frame().marker().u16(4).u16(DsNtimerEvent).u32(process).u32(timer).b;
}
Bytes timer_signal(std::uint32_t process) {
  return Frame().marker().u16(6).u16(DsNtimerSignal).u32(process).u32(0).b;
}
Bytes cat(std::initializer_list<Bytes> frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

class TimerTest : public prototest::ProtoTest {
 protected:
  void SetUp() override {
    ProtoTest::SetUp();
    old_clock_ = DsSetTimerClock(fake_clock);
    g_ms = kEpoch;
    DsInitTimers();  // the first call takes the start; later calls keep it
    for (int p = 1; p <= 9; ++p) DsRemoveProcessTimers(p);
    ASSERT_EQ(DsActiveTimers(), 0);
    start_ = g_ms;
  }
  void TearDown() override {
    for (int p = 1; p <= 9; ++p) DsRemoveProcessTimers(p);
    DsSetTimerClock(old_clock_);
    ProtoTest::TearDown();
  }
  // Runs a firing pass at AT ms after the test's start.
  void pass_at(std::uint64_t at) {
    g_ms = start_ + at;
    DsCheckTimers();
  }
  void at(std::uint64_t ms) { g_ms = start_ + ms; }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : my_reports_) out.push_back(r.function + ": " + r.message);
    return out;
  }
  std::uint64_t start_ = 0;
  DsTimerClock old_clock_ = nullptr;
};

// One step of a scenario: set a timer, kill one, or run a pass; a pass
// says which frames it sends.
struct Step {
  enum Op { Set, Kill, Pass } op;
  std::uint64_t at;  // ms after the start
  int process, timer;
  std::uint32_t interval;
  int kind;
  Bytes frames;  // Pass: what this pass sends
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  int active_after;
  std::int32_t timeout_after;  // DsTimerTimeout after the last pass
};

const Scenario kScenarios[] = {
    {"a one-shot signal fires once after its interval",
     {{Step::Set, 0, 1, 5, 1000, DS_TIMER_SIGNAL_ONCE, {}},
      {Step::Pass, 999, 0, 0, 0, 0, {}},
      {Step::Pass, 1000, 0, 0, 0, 0, timer_signal(1)},
      {Step::Pass, 5000, 0, 0, 0, 0, {}}},
     0,
     -1},
    {"a repeating event catches up once per elapsed interval",
     {{Step::Set, 0, 2, 9, 100, DS_TIMER_EVENT, {}},
      {Step::Pass, 350, 0, 0, 0, 0, cat({timer_event(2, 9), timer_event(2, 9), timer_event(2, 9)})},
      {Step::Pass, 399, 0, 0, 0, 0, {}},
      {Step::Pass, 400, 0, 0, 0, 0, timer_event(2, 9)}},
     1,
     100},
    {"a repeating signal and a one-shot event of one process",
     {{Step::Set, 0, 3, 1, 200, DS_TIMER_SIGNAL, {}},
      {Step::Set, 0, 3, 2, 300, DS_TIMER_EVENT_ONCE, {}},
      {Step::Pass, 450, 0, 0, 0, 0, cat({timer_signal(3), timer_signal(3), timer_event(3, 2)})},
      {Step::Pass, 650, 0, 0, 0, 0, timer_signal(3)}},
     1,
     150},
    {"interval 0 fires once per pass, not without end",
     {{Step::Set, 0, 4, 3, 0, DS_TIMER_EVENT, {}},
      {Step::Pass, 0, 0, 0, 0, 0, timer_event(4, 3)},
      {Step::Pass, 0, 0, 0, 0, 0, timer_event(4, 3)},
      {Step::Pass, 10, 0, 0, 0, 0, timer_event(4, 3)}},
     1,
     0},
    {"processes fire in table order, each timer by its own due time",
     {{Step::Set, 0, 2, 1, 50, DS_TIMER_EVENT_ONCE, {}},
      {Step::Set, 0, 1, 1, 70, DS_TIMER_SIGNAL_ONCE, {}},
      {Step::Set, 0, 1, 2, 500, DS_TIMER_EVENT, {}},
      {Step::Pass, 49, 0, 0, 0, 0, {}},
      {Step::Pass, 100, 0, 0, 0, 0, cat({timer_signal(1), timer_event(2, 1)})}},
     1,
     400},
    {"a one-shot event of id 0 goes once fired; the signalling timer stays",
     {{Step::Set, 0, 6, 5, 100, DS_TIMER_SIGNAL, {}},
      {Step::Set, 0, 6, 0, 50, DS_TIMER_EVENT_ONCE, {}},
      {Step::Pass, 60, 0, 0, 0, 0, timer_event(6, 0)},
      {Step::Pass, 100, 0, 0, 0, 0, timer_signal(6)},
      {Step::Pass, 150, 0, 0, 0, 0, {}}},
     1,
     50},
    {"a killed timer sends nothing",
     {{Step::Set, 0, 5, 8, 100, DS_TIMER_EVENT, {}},
      {Step::Set, 0, 5, 9, 100, DS_TIMER_SIGNAL, {}},
      {Step::Kill, 50, 5, 8, 0, 0, {}},
      {Step::Kill, 50, 5, 0, 0, 0, {}},  // id 0: the signalling timer
      {Step::Pass, 500, 0, 0, 0, 0, {}}},
     0,
     -1},
};

TEST_F(TimerTest, Scenarios) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    for (int p = 1; p <= 9; ++p) DsRemoveProcessTimers(p);
    start_ = g_ms = start_ + 100000;
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      clear_output();
      at(step.at);
      if (step.op == Step::Set)
        DsSetTimer(step.process, step.timer, step.interval, step.kind);
      else if (step.op == Step::Kill)
        DsKillTimer(step.process, step.timer);
      else
        pass_at(step.at);
      EXPECT_EQ(prototest::hex(flushed()), prototest::hex(step.frames));
    }
    EXPECT_EQ(DsActiveTimers(), s.active_after);
    EXPECT_EQ(DsTimerTimeout(), s.timeout_after);
    EXPECT_TRUE(my_reports_.empty());
  }
}

TEST_F(TimerTest, DuplicateAndUnknownTimers) {
  DsSetTimer(1, 5, 100, DS_TIMER_EVENT);
  DsSetTimer(1, 5, 200, DS_TIMER_EVENT_ONCE);  // the id exists
  DsSetTimer(1, 6, 1000, DS_TIMER_SIGNAL_ONCE);
  DsSetTimer(1, 7, 100, DS_TIMER_SIGNAL);  // a second signalling timer
  DsSetTimer(2, 5, 100, DS_TIMER_EVENT);   // another process: fine
  DsKillTimer(2, 0);                       // no signalling timer
  DsKillTimer(3, 1);                       // no such process
  DsKillTimer(1, 99);
  DsSetTimer(1, 8, 100, 5);  // no such kind
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "DsSetTimer: dublicate timer id 5 in process 1\n",
                            "DsSetTimer: dublicate timer id 7 in process 1\n",
                            "DsKillTimer: unknown timer id 0 in process 2\n",
                            "DsKillTimer: unknown timer id 1 in process 3\n",
                            "DsKillTimer: unknown timer id 99 in process 1\n",
                            "DsSetTimer: Internal error\n",
                        }));
  ASSERT_GE(my_reports_.size(), 3u);
  EXPECT_EQ(my_reports_[0].keyword, "DS_DUBLICATETIMERS");
  EXPECT_EQ(my_reports_[2].keyword, "DS_UNKNOWNTIMER");
  EXPECT_EQ(DsActiveTimers(), 3);
  // Killing the signalling timer by id 0 makes room for another.
  DsKillTimer(1, 0);
  DsSetTimer(1, 7, 100, DS_TIMER_SIGNAL);
  EXPECT_EQ(my_reports_.size(), 6u);
  EXPECT_EQ(DsFindTimerRecord(1)->signal_timer->links.key, 7u);
}

TEST_F(TimerTest, NextDueOfAProcessAndOfAll) {
  DsCheckTimers();
  EXPECT_EQ(DsTimerTimeout(), -1);
  EXPECT_EQ(DsNextTimerDue(), DS_TIMER_NONE);
  DsSetTimer(1, 1, 300, DS_TIMER_EVENT);
  DsSetTimer(2, 1, 200, DS_TIMER_EVENT);
  DsSetTimer(2, 2, 250, DS_TIMER_EVENT);
  pass_at(0);
  EXPECT_EQ(DsTimerTimeout(), 200);
  EXPECT_EQ(DsNextTimerDue() - DsTimerPassTime(), 200u);
  DsKillTimer(2, 1);
  DsKillTimer(2, 2);
  EXPECT_EQ(DsFindTimerRecord(2)->next_due, UINT64_MAX);  // no timers left: none
  pass_at(10);
  EXPECT_EQ(DsTimerTimeout(), 290);
}

TEST_F(TimerTest, TimeBaseDoesNotWrap) {
  // Past 2^32 ms (about 49.7 days) since the start the timers still fire
  // on time, neither at once nor never.
  const std::uint64_t wrap = 1ULL << 32;
  start_ = g_ms = kEpoch + wrap - 50;  // the start was taken at kEpoch
  DsSetTimer(1, 1, 100, DS_TIMER_EVENT_ONCE);
  pass_at(10);  // a 32-bit base would have wrapped past the due time here
  EXPECT_TRUE(flushed().empty());
  pass_at(99);
  EXPECT_TRUE(flushed().empty());
  EXPECT_EQ(DsTimerTimeout(), 1);
  pass_at(100);
  EXPECT_EQ(prototest::hex(flushed()), prototest::hex(timer_event(1, 1)));
}

// The process table that owns the timers, as the display manager keeps
// it: entries by process id whose free function removes their timers.
struct ProcessEntry {
  DsHashLinks links;
  char name[17];
};
void release_process(void* element) {
  auto* entry = static_cast<ProcessEntry*>(element);
  DsRemoveProcessTimers(static_cast<int>(entry->links.key));
  delete entry;
}

TEST_F(TimerTest, DestroyedProcessTakesItsTimers) {
  DsHashTable* processes = DsCreateHashTable(29, release_process);
  ProcessEntry* entries[3];
  for (int p = 1; p <= 3; ++p) {
    entries[p - 1] = new ProcessEntry{{static_cast<std::uint32_t>(p), nullptr, nullptr}, "p"};
    DsInsertHashElement(processes, entries[p - 1]);
    DsSetTimer(p, 1, 100, DS_TIMER_EVENT);
    DsSetTimer(p, 2, 100, DS_TIMER_SIGNAL);
  }
  DsSetTimer(2, 3, 100, DS_TIMER_EVENT_ONCE);
  EXPECT_EQ(DsActiveTimers(), 7);
  DsRemoveAndFreeHashElement(processes, entries[1]);  // process 2 goes, with a pending timer
  EXPECT_EQ(DsActiveTimers(), 4);
  EXPECT_EQ(DsFindTimerRecord(2), nullptr);
  pass_at(100);
  EXPECT_EQ(prototest::hex(flushed()), prototest::hex(cat({timer_event(1, 1), timer_signal(1),
                                                           timer_event(3, 1), timer_signal(3)})));
  DsDestroyHashTable(processes);
  EXPECT_EQ(DsActiveTimers(), 0);
  clear_output();
  pass_at(1000);
  EXPECT_TRUE(flushed().empty());
}

// A server stream whose every write destroys the writing process's
// timers, as if the client dropped the process while a timer fired.
int g_process_to_drop = 0;
long dropping_write(std::intptr_t handle, const void* data, long length) {
  auto* wire = reinterpret_cast<Bytes*>(handle);
  const auto* p = static_cast<const std::uint8_t*>(data);
  wire->insert(wire->end(), p, p + length);
  if (g_process_to_drop) DsRemoveProcessTimers(g_process_to_drop);
  return length;
}

TEST_F(TimerTest, ProcessDroppedWhileItsTimerFires) {
  Bytes wire;
  STREAM* out = screate(reinterpret_cast<std::intptr_t>(&wire), "w", 0, -1, nullptr, dropping_write,
                        nullptr, nullptr, nullptr);
  ASSERT_NE(out, nullptr);
  DsSetServerStreams(in_, out);
  DsSetTimer(1, 1, 100, DS_TIMER_EVENT);
  DsSetTimer(1, 2, 100, DS_TIMER_SIGNAL);
  DsSetTimer(2, 1, 100, DS_TIMER_EVENT);
  g_process_to_drop = 1;
  pass_at(350);  // catching up would fire process 1 six times
  g_process_to_drop = 0;
  DsSetServerStreams(in_, out_);
  sclose(out);
  EXPECT_EQ(prototest::hex(wire), prototest::hex(cat({timer_event(1, 1), timer_event(2, 1),
                                                      timer_event(2, 1), timer_event(2, 1)})));
  EXPECT_EQ(DsFindTimerRecord(1), nullptr);
  EXPECT_EQ(DsActiveTimers(), 1);
}

#ifdef QOR_PEER_DIR
// The frames of all four kinds as the fake shell's decoder reads them.
TEST_F(TimerTest, FramesAsTheShellReadsThem) {
  DsSetTimer(7, 11, 10, DS_TIMER_EVENT);
  DsSetTimer(8, 12, 10, DS_TIMER_SIGNAL);
  DsSetTimer(9, 13, 10, DS_TIMER_EVENT_ONCE);
  DsSetTimer(6, 14, 10, DS_TIMER_SIGNAL_ONCE);
  pass_at(10);
  const Bytes wire = flushed();
  ASSERT_FALSE(wire.empty());
  std::string hex;
  char two[3];
  for (std::uint8_t b : wire) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  std::string command = std::string("printf '%s\\n' ") + hex + " | PYTHONDONTWRITEBYTECODE=1 " +
                        QOR_PYTHON + " " + QOR_PEER_DIR + "/dspeer.py decode";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) decoded += line;
  EXPECT_EQ(pclose(pipe), 0);
  // Table order: processes 6, 7, 8, 9 (their buckets of 11).
  EXPECT_EQ(decoded,
            "{\"kind\":6,\"type\":8,\"process\":6,\"value\":0}\n"
            "{\"kind\":4,\"type\":16,\"process\":7,\"object\":11,\"fields\":{}}\n"
            "{\"kind\":6,\"type\":8,\"process\":8,\"value\":0}\n"
            "{\"kind\":4,\"type\":16,\"process\":9,\"object\":13,\"fields\":{}}\n");
}
#endif

}  // namespace
