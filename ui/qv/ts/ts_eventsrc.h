// The event sources besides window messages, all served on the GUI thread:
// work procedures (background steps of the idle loop, newest first), one-shot
// time-outs over system timers, input sources with the dispatch function
// the connection layer calls, and the thread synchronizer through which other
// threads hand jobs to the GUI thread.
//
// Ids are the records' addresses. Removal looks an id up in its list and
// deletes only a record it finds, so a null or stale id does nothing.
#pragma once

#include <cstdint>

#include "ts_types.h"

// ---- Work procedures ----
using TsWorkProc = Boolean (*)(TsPointer clientData);

class TsWorkProcs {
 public:
  // Links the record at the head of the process-wide list.
  TsWorkProcs(TsWorkProc procedure, TsPointer clientData);
  virtual ~TsWorkProcs();  // unlinks (when linked)
  TsWorkProcs(const TsWorkProcs&) = delete;
  TsWorkProcs& operator=(const TsWorkProcs&) = delete;

  // Deletes the record ID names when it is in the list; null or an id no
  // longer linked does nothing.
  static void remove(TsWorkProcs* id);
  static bool isLinked(const TsWorkProcs* id);

  TsWorkProcs* next = nullptr;
  TsWorkProc procedure;
  TsPointer clientData;
};
using TsWorkProcId = TsWorkProcs*;

// Runs the newest work procedure once; one that answers true is removed.
// False when there was none.
Boolean TsRunWorkProc();

// ---- Time-outs ----
class TsTimeOut;
using TsTimeOutId = TsTimeOut*;
using TsTimerCallbackProc = void (*)(TsPointer clientData, TsTimeOutId id);

// The one-shot system timers behind the time-outs. START answers a timer
// identifier (0: none could be made) for a timer that, once INTERVAL
// milliseconds passed, calls tsTimeOutExpired with it on the GUI thread;
// STOP stops one and answers whether it could.
struct TsTimerBackend {
  std::uintptr_t (*start)(unsigned long interval);
  bool (*stop)(std::uintptr_t timer);
};
// Installs BACKEND (not owned; null: the platform's, SetTimer without a
// window on Windows, none natively).
void tsSetTimerBackend(const TsTimerBackend* backend);
// What the system timer calls: the time-out of TIMER runs once and is
// destroyed; an unknown timer does nothing.
void tsTimeOutExpired(std::uintptr_t timer);

class TsTimeOut {
 public:
  // Use create(); the record links itself and starts its timer.
  TsTimeOut(unsigned long interval, TsTimerCallbackProc procedure, TsPointer clientData);
  virtual ~TsTimeOut();  // stops the timer, unlinks
  TsTimeOut(const TsTimeOut&) = delete;
  TsTimeOut& operator=(const TsTimeOut&) = delete;

  // A new time-out, or null when no timer could be made (reported "Failed
  // to create a timer"; nothing stays behind).
  static TsTimeOutId create(unsigned long interval, TsTimerCallbackProc procedure,
                            TsPointer clientData);
  // Deletes the time-out ID names when it is pending; else nothing.
  static void remove(TsTimeOutId id);
  static bool isPending(const TsTimeOut* id);

  unsigned long interval;
  TsTimerCallbackProc procedure;
  TsPointer clientData;
  std::uintptr_t timerId = 0;
  TsTimeOut* next = nullptr;
};

// ---- Input sources ----
class TsInputIdRec;
using TsInputId = TsInputIdRec*;
using TsInputCallbackProc = void (*)(TsPointer clientData, std::int32_t* source, TsInputId id);
// What the connection layer calls: (source, event kind, code, input id);
// kind 1 with code 0 means input is waiting. Always 0.
using TsInputDispatchProc = int (*)(std::int32_t source, int kind, int code, TsPointer id);

class TsInputIdRec {
 public:
  TsInputIdRec(std::int32_t source, std::int32_t condition, TsInputCallbackProc procedure,
               TsPointer clientData);
  virtual ~TsInputIdRec();
  TsInputIdRec(const TsInputIdRec&) = delete;
  TsInputIdRec& operator=(const TsInputIdRec&) = delete;
  virtual TsInputDispatchProc dispatcher() const;

  // Deletes the record ID names when it is registered; else nothing.
  static void remove(TsInputId id);
  static bool isRegistered(const TsInputIdRec* id);

  std::int32_t source;
  std::int32_t condition;  // 1: readable
  TsPointer clientData;
  TsInputCallbackProc procedure;
  TsInputIdRec* next = nullptr;  // the registry of live records
};
// The dispatch function: calls the record's procedure only for kind 1,
// code 0 and condition 1, with the address of a copy of SOURCE; an id that
// is not registered does nothing.
int tsDispatchInput(std::int32_t source, int kind, int code, TsPointer id);

// ---- The thread synchronizer ----
class TsThreadSynchronizer {
 public:
  TsThreadSynchronizer() = default;
  virtual ~TsThreadSynchronizer() = default;
  TsThreadSynchronizer(const TsThreadSynchronizer&) = delete;
  TsThreadSynchronizer& operator=(const TsThreadSynchronizer&) = delete;
  virtual void run() = 0;

  // Any thread: queues JOB (owned from now on) behind the others and wakes
  // the GUI thread.
  static void post(TsThreadSynchronizer* job);
  // GUI thread: runs every queued job in posting order and deletes it; a job
  // whose active flag was cleared is deleted without running. An empty
  // list takes no lock.
  static void runPending();
  // The window the wake-up message goes to (the application's main window).
  static void setMainWindow(void* window);
  static void* mainWindow();
  // Whether any job is queued (tests).
  static bool pending();

  TsThreadSynchronizer* previous = nullptr;
  TsThreadSynchronizer* next = nullptr;
  volatile std::uint8_t active = 1;
};

// The wake-up message of the GUI thread's loop.
inline constexpr unsigned kTsWakeUpMessage = 874;
