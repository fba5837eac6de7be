// Work procedures, time-outs over a timer backend of the test's own, input
// dispatch and the thread synchronizer's job list (both builds).
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ts_capture.h"
#include "ts_eventsrc.h"
#include "ts_test_classes.h"

namespace {

// Callbacks write what they saw to namespace-level vectors and counters, and the tests compare
// these with the expected order. No message loop runs: the tests themselves call the run, expiry,
// dispatch and pending-job entry points, so the moment at which a callback may run is known. The
// recorders outlive a single test, so a test or its fixture clears those it reads before it
// starts. Timer tests also put a fake backend in place first, so expiry is simulated by passing
// its timer numbers back.
std::vector<std::string> g_ran;

struct Step {
  std::string name;
  int untilDone;  // answers true on this call (counted from 1)
  int calls = 0;
};
// The count is raised before the comparison, so untilDone 1 finishes on the first call, while 3
// answers 0, 0, then 1. The count lives in the caller's Step, which must therefore outlive its
// registration.
Boolean runStep(TsPointer data) {
  auto* s = static_cast<Step*>(data);
  g_ran.push_back(s->name);
  return ++s->calls >= s->untilDone ? 1 : 0;
}

TEST(TsWorkProcs, NewestRunsOneStepPerCallUntilDone) {
  g_ran.clear();
  Step a{"A", 1}, b{"B", 3};
  TsWorkProcId ida = new TsWorkProcs(runStep, &a);
  TsWorkProcId idb = new TsWorkProcs(runStep, &b);
  // B was added last, so it takes calls one to three; A gets the fourth, and the fifth call finds
  // nothing to run.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(TsRunWorkProc());
  EXPECT_FALSE(TsRunWorkProc());
  EXPECT_EQ(g_ran, (std::vector<std::string>{"B", "B", "B", "A"}));
  // Both finished: their ids are stale and removing them does nothing.
  TsWorkProcs::remove(ida);
  TsWorkProcs::remove(idb);
  TsWorkProcs::remove(nullptr);
}

TEST(TsWorkProcs, RemovedByAnotherComponentIsGone) {
  g_ran.clear();
  Step a{"A", 1}, b{"B", 100};
  new TsWorkProcs(runStep, &a);
  TsWorkProcId idb = new TsWorkProcs(runStep, &b);
  // B answers 0 here, so it is still registered when it is removed. Only A is left for the next
  // call.
  TsRunWorkProc();
  TsWorkProcs::remove(idb);
  EXPECT_FALSE(TsWorkProcs::isLinked(idb));
  TsRunWorkProc();
  EXPECT_FALSE(TsRunWorkProc());
  EXPECT_EQ(g_ran, (std::vector<std::string>{"B", "A"}));
}

TsObjectRec* g_doomed = nullptr;
bool g_liveInside = false;
// Samples liveness straight after destroy(), while the procedure is still running; the test
// samples it again after the return to show that destruction was deferred.
Boolean destroyDoomed(TsPointer) {
  g_doomed->destroy();
  g_liveInside = tsObjectIsLive(g_doomed);
  return 1;
}

TEST(TsWorkProcs, DestroysWaitUntilTheProcedureReturns) {
  g_doomed = tstest::make(tstest::testAClass, "doomed", nullptr);
  new TsWorkProcs(destroyDoomed, nullptr);
  TsRunWorkProc();
  EXPECT_TRUE(g_liveInside);
  EXPECT_FALSE(tsObjectIsLive(g_doomed));
}

// A timer backend that hands out numbers and records what runs.
struct FakeTimers {
  // Not reset between tests, so a number is not reused and a later timer has a higher key. The
  // first timer ever started gets 101.
  static inline std::uintptr_t next = 100;
  static inline std::map<std::uintptr_t, unsigned long> running;
  static inline bool failStart = false, failStop = false;
  static std::uintptr_t start(unsigned long interval) {
    // Zero reports failure, which is why real timer numbers must be nonzero.
    if (failStart) return 0;
    running[++next] = interval;
    return next;
  }
  static bool stop(std::uintptr_t timer) {
    if (failStop) return false;
    // erase() returns how many entries went, so stopping an unknown or already stopped timer
    // answers false.
    return running.erase(timer) == 1;
  }
};
const TsTimerBackend kFakeTimers = {FakeTimers::start, FakeTimers::stop};

std::vector<TsTimeOutId> g_fired;
void onTimeOut(TsPointer data, TsTimeOutId id) {
  g_fired.push_back(id);
  // Also catches the wrong time-out firing: one created with null data fails here.
  EXPECT_EQ(data, reinterpret_cast<TsPointer>(7));
}

class TsTimeOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsSetTimerBackend(&kFakeTimers);
    FakeTimers::running.clear();
    FakeTimers::failStart = FakeTimers::failStop = false;
    g_fired.clear();
  }
  void TearDown() override { tsSetTimerBackend(nullptr); }
};

TEST_F(TsTimeOutTest, FiresOnceAndIsGone) {
  TsTimeOutId id = TsTimeOut::create(0, onTimeOut, reinterpret_cast<TsPointer>(7));
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(FakeTimers::running.size(), 1u);
  // Taken before expiry, because firing empties the map and the number is needed again for the
  // second delivery.
  std::uintptr_t timer = FakeTimers::running.begin()->first;
  EXPECT_EQ(FakeTimers::running.begin()->second, 0u);
  tsTimeOutExpired(timer);
  tsTimeOutExpired(timer);  // a second delivery of the same timer
  EXPECT_EQ(g_fired, (std::vector<TsTimeOutId>{id}));
  EXPECT_TRUE(FakeTimers::running.empty());
  EXPECT_FALSE(TsTimeOut::isPending(id));
  TsTimeOut::remove(id);  // stale: nothing happens
  TsTimeOut::remove(nullptr);
  // Neither zero nor a number that was not handed out may reach a callback.
  tsTimeOutExpired(0);
  tsTimeOutExpired(999999);
}

TEST_F(TsTimeOutTest, RemovedBeforeItFiresStopsItsTimer) {
  TsTimeOutId first = TsTimeOut::create(50, onTimeOut, nullptr);
  TsTimeOutId second = TsTimeOut::create(60, onTimeOut, reinterpret_cast<TsPointer>(7));
  ASSERT_EQ(FakeTimers::running.size(), 2u);
  // The map is ordered by timer number and numbers grow, so the last entry belongs to the second
  // time-out.
  std::uintptr_t secondTimer = FakeTimers::running.rbegin()->first;
  TsTimeOut::remove(first);
  EXPECT_EQ(FakeTimers::running.size(), 1u);
  tsTimeOutExpired(secondTimer);
  EXPECT_EQ(g_fired, (std::vector<TsTimeOutId>{second}));
}

TEST_F(TsTimeOutTest, FailuresAreReportedAndAFailedTimerGivesNoId) {
  TsLogCapture capture;
  FakeTimers::failStart = true;
  EXPECT_EQ(TsTimeOut::create(10, onTimeOut, nullptr), nullptr);
  FakeTimers::failStart = false;
  TsTimeOutId id = TsTimeOut::create(10, onTimeOut, nullptr);
  // The id must stop being pending even though its timer could not be stopped. The entry left in
  // the running map is cleared by the next SetUp.
  FakeTimers::failStop = true;
  TsTimeOut::remove(id);
  FakeTimers::failStop = false;
  EXPECT_FALSE(TsTimeOut::isPending(id));
  const auto& l = TsLogCapture::lines();
  // One line for the failed create and one for the failed stop; the successful create in between
  // logs nothing.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].function,
            "TsTimeOut::TsTimeOut(unsigned long , TsTimerCallbackProc , TsPointer )");
  EXPECT_EQ(l[0].text, "Failed to create a timer");
  EXPECT_EQ(l[0].file, "timeout");
  EXPECT_EQ(l[1].function, "TsTimeOut::~TsTimeOut()");
  EXPECT_EQ(l[1].text, "Failed to delete a timer");
  EXPECT_EQ(l[1].flags, TsLogCapture::kErrorFlags);
}

std::vector<std::int32_t> g_inputs;
// Adds the source value to the client data, so one number shows that both arrived: source 3 with
// data 100 gives 103.
void onInput(TsPointer data, std::int32_t* source, TsInputId) {
  g_inputs.push_back(*source + static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(data)));
}

TEST(TsInput, DispatchActsOnlyOnReadableWaitingInput) {
  TsInputId readable = new TsInputIdRec(0, 1, onInput, reinterpret_cast<TsPointer>(100));
  TsInputId never = new TsInputIdRec(0, 0, onInput, reinterpret_cast<TsPointer>(200));
  // Fetched while the id is valid, since it is called again after the removal. The same procedure
  // serves both ids, as the id is an argument.
  TsInputDispatchProc dispatch = readable->dispatcher();
  struct Row {
    TsInputId id;
    int kind, code;
    bool calls;
  };
  // Kind 1 with code 0 on the readable id is the only row that calls back; the others change one
  // condition each.
  for (Row r : {Row{readable, 1, 0, true}, Row{readable, 2, 0, false}, Row{readable, 1, 5, false},
                Row{never, 1, 0, false}}) {
    g_inputs.clear();
    EXPECT_EQ(dispatch(3, r.kind, r.code, r.id), 0);
    EXPECT_EQ(g_inputs.size(), r.calls ? 1u : 0u) << r.kind << " " << r.code;
  }
  EXPECT_EQ(g_inputs, (std::vector<std::int32_t>{}));
  dispatch(3, 1, 0, readable);
  EXPECT_EQ(g_inputs, (std::vector<std::int32_t>{103}));
  TsInputIdRec::remove(readable);
  TsInputIdRec::remove(never);
  g_inputs.clear();
  EXPECT_EQ(dispatch(3, 1, 0, readable), 0);  // removed: nothing runs
  TsInputIdRec::remove(readable);
  EXPECT_TRUE(g_inputs.empty());
}

// ---- The thread synchronizer ----
std::vector<std::string> g_jobs;
int g_deleted = 0;
struct Job : TsThreadSynchronizer {
  explicit Job(std::string n) : name(std::move(n)) {}
  // Counts deletions, so the test can show that the pending run disposes of jobs, including those
  // it skips.
  ~Job() override { ++g_deleted; }
  void run() override { g_jobs.push_back(name); }
  std::string name;
};

TEST(TsThreadSynchronizer, JobsFromTwoThreadsRunInPostingOrder) {
  g_jobs.clear();
  g_deleted = 0;
  TsThreadSynchronizer::runPending();  // empty: nothing
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;
  auto poster = [&](int mine, std::vector<std::string> names) {
    for (const std::string& n : names) {
      std::unique_lock<std::mutex> lock(m);
      // Even turns belong to the first thread and odd ones to the second. Posting and advancing
      // the turn under one lock fixes the order: J1 at turn 0, J2 at turn 1, up to J5 at turn 4.
      cv.wait(lock, [&] { return turn % 2 == mine; });
      TsThreadSynchronizer::post(new Job(n));
      ++turn;
      cv.notify_all();
    }
  };
  std::thread a(poster, 0, std::vector<std::string>{"J1", "J3", "J5"});
  std::thread b(poster, 1, std::vector<std::string>{"J2", "J4"});
  a.join();
  b.join();
  Job* cancelled = new Job("cancelled");
  TsThreadSynchronizer::post(cancelled);
  // The pointer is still valid because nothing deletes the job before runPending, which this
  // thread calls itself.
  cancelled->active = 0;  // its owner went away
  EXPECT_TRUE(TsThreadSynchronizer::pending());
  TsThreadSynchronizer::runPending();
  EXPECT_EQ(g_jobs, (std::vector<std::string>{"J1", "J2", "J3", "J4", "J5"}));
  // Five jobs that ran plus the cancelled one, which is deleted without running.
  EXPECT_EQ(g_deleted, 6);
  EXPECT_FALSE(TsThreadSynchronizer::pending());
}

// A job that posts another: the new one waits for the next pass.
struct Reposting : TsThreadSynchronizer {
  void run() override {
    g_jobs.push_back("first");
    TsThreadSynchronizer::post(new Job("second"));
  }
};

TEST(TsThreadSynchronizer, JobsPostedWhileRunningWaitForTheNextPass) {
  g_jobs.clear();
  TsThreadSynchronizer::post(new Reposting);
  // Must end with only the first job run; a pass that also took newly posted jobs could go on
  // forever if a job kept reposting.
  TsThreadSynchronizer::runPending();
  EXPECT_EQ(g_jobs, (std::vector<std::string>{"first"}));
  TsThreadSynchronizer::runPending();
  EXPECT_EQ(g_jobs, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
