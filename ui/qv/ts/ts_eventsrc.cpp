// Work procedures, time-outs, input sources and the thread synchronizer.
#include "ts_eventsrc.h"

#include <atomic>
#include <mutex>

#include "ts_error.h"
#include "ts_object.h"

// The platform's side (ts_eventsrc_win32.cpp, ts_eventsrc_posix.cpp).
const TsTimerBackend& tsPlatformTimerBackend();
void tsPostWakeUp(void* window);

namespace {
TsWorkProcs* g_workProcs = nullptr;
TsTimeOut* g_timeOuts = nullptr;
TsInputIdRec* g_inputs = nullptr;
const TsTimerBackend* g_timerBackend = nullptr;

const TsTimerBackend& timers() {
  return g_timerBackend ? *g_timerBackend : tsPlatformTimerBackend();
}

// Unlinks RECORD from the singly linked list at HEAD; false when absent.
template <typename T>
bool unlink(T*& head, T* record) {
  for (T** link = &head; *link; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      return true;
    }
  }
  return false;
}
template <typename T>
bool contains(const T* head, const T* record) {
  for (const T* r = head; r; r = r->next)
    if (r == record) return true;
  return false;
}

// The job list: a ring whose head is the oldest job; the lock guards the
// head and the links of queued jobs.
std::mutex g_jobLock;
std::atomic<TsThreadSynchronizer*> g_jobs{nullptr};
void* g_mainWindow = nullptr;

constexpr const char kTimeOutClass[] = "TsTimeOut";
constexpr const char kTimeOutSource[] = "timeout";
}  // namespace

// ---- Work procedures ----
TsWorkProcs::TsWorkProcs(TsWorkProc p, TsPointer data) : procedure(p), clientData(data) {
  next = g_workProcs;
  g_workProcs = this;
}

TsWorkProcs::~TsWorkProcs() { unlink(g_workProcs, this); }

void TsWorkProcs::remove(TsWorkProcs* id) {
  if (id && contains(g_workProcs, id)) delete id;
}

bool TsWorkProcs::isLinked(const TsWorkProcs* id) { return id && contains(g_workProcs, id); }

Boolean TsRunWorkProc() {
  TsWorkProcs* head = g_workProcs;
  if (!head) return 0;
  TsDestroyHold hold;
  if (head->procedure(head->clientData)) TsWorkProcs::remove(head);
  return 1;
}

// ---- Time-outs ----
void tsSetTimerBackend(const TsTimerBackend* backend) { g_timerBackend = backend; }

TsTimeOut::TsTimeOut(unsigned long i, TsTimerCallbackProc p, TsPointer data)
    : interval(i), procedure(p), clientData(data) {
  next = g_timeOuts;
  g_timeOuts = this;
  timerId = timers().start(interval);
  if (!timerId)
    tsReport(0, kTimeOutClass, "TsTimeOut(unsigned long , TsTimerCallbackProc , TsPointer )",
             kTimeOutSource, __LINE__, "Failed to create a timer");
}

TsTimeOut::~TsTimeOut() {
  if (timerId && !timers().stop(timerId))
    tsReport(0, kTimeOutClass, "~TsTimeOut()", kTimeOutSource, __LINE__,
             "Failed to delete a timer");
  unlink(g_timeOuts, this);
}

TsTimeOutId TsTimeOut::create(unsigned long interval, TsTimerCallbackProc procedure,
                              TsPointer clientData) {
  auto* t = new TsTimeOut(interval, procedure, clientData);
  if (t->timerId) return t;
  // A time-out without a timer would never fire: the caller gets no id and
  // arms again later instead of waiting for it.
  delete t;
  return nullptr;
}

void TsTimeOut::remove(TsTimeOutId id) {
  if (id && contains(g_timeOuts, id)) delete id;
}

bool TsTimeOut::isPending(const TsTimeOut* id) { return id && contains(g_timeOuts, id); }

void tsTimeOutExpired(std::uintptr_t timer) {
  if (!timer) return;
  TsTimeOut* t = g_timeOuts;
  while (t && t->timerId != timer) t = t->next;
  if (!t) return;
  // One shot: the system timer stops before the procedure runs, and the
  // record leaves the list, so that a nested message loop inside the
  // procedure neither fires it again nor lets a removal delete it twice.
  if (!timers().stop(timer))
    tsReport(0, kTimeOutClass, "~TsTimeOut()", kTimeOutSource, __LINE__,
             "Failed to delete a timer");
  t->timerId = 0;
  unlink(g_timeOuts, t);
  {
    TsDestroyHold hold;
    t->procedure(t->clientData, t);
  }
  delete t;
}

// ---- Input sources ----
TsInputIdRec::TsInputIdRec(std::int32_t s, std::int32_t c, TsInputCallbackProc p, TsPointer data)
    : source(s), condition(c), clientData(data), procedure(p) {
  next = g_inputs;
  g_inputs = this;
}

TsInputIdRec::~TsInputIdRec() { unlink(g_inputs, this); }

TsInputDispatchProc TsInputIdRec::dispatcher() const { return tsDispatchInput; }

void TsInputIdRec::remove(TsInputId id) {
  if (id && contains(g_inputs, id)) delete id;
}

bool TsInputIdRec::isRegistered(const TsInputIdRec* id) { return id && contains(g_inputs, id); }

int tsDispatchInput(std::int32_t source, int kind, int code, TsPointer id) {
  auto* record = static_cast<TsInputIdRec*>(id);
  if (code != 0 || kind != 1 || !TsInputIdRec::isRegistered(record) || record->condition != 1)
    return 0;
  std::int32_t value = source;
  TsDestroyHold hold;
  record->procedure(record->clientData, &value, record);
  return 0;
}

// ---- The thread synchronizer ----
void TsThreadSynchronizer::post(TsThreadSynchronizer* job) {
  if (!job) return;
  void* window;
  {
    std::lock_guard<std::mutex> lock(g_jobLock);
    TsThreadSynchronizer* head = g_jobs.load(std::memory_order_relaxed);
    if (!head) {
      job->previous = job->next = job;
      g_jobs.store(job, std::memory_order_release);
    } else {
      TsThreadSynchronizer* last = head->previous;
      job->previous = last;
      job->next = head;
      last->next = job;
      head->previous = job;
    }
    window = g_mainWindow;
  }
  tsPostWakeUp(window);
}

void TsThreadSynchronizer::runPending() {
  if (!g_jobs.load(std::memory_order_acquire)) return;
  TsThreadSynchronizer* ring;
  {
    std::lock_guard<std::mutex> lock(g_jobLock);
    ring = g_jobs.exchange(nullptr, std::memory_order_acq_rel);
  }
  while (ring) {
    TsThreadSynchronizer* job = ring;
    if (job->next == job) {
      ring = nullptr;
    } else {
      ring = job->next;
      job->previous->next = job->next;
      job->next->previous = job->previous;
    }
    job->previous = job->next = nullptr;
    if (job->active) {
      TsDestroyHold hold;
      job->run();
    }
    delete job;
  }
}

void TsThreadSynchronizer::setMainWindow(void* window) {
  std::lock_guard<std::mutex> lock(g_jobLock);
  g_mainWindow = window;
}

void* TsThreadSynchronizer::mainWindow() {
  std::lock_guard<std::mutex> lock(g_jobLock);
  return g_mainWindow;
}

bool TsThreadSynchronizer::pending() { return g_jobs.load(std::memory_order_acquire) != nullptr; }
