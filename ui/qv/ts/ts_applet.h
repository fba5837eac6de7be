// The launcher of the application object: starts the program its owner
// describes, watches it from a thread of its own and hands the program's
// end back to the GUI thread through a thread synchronizer.
#pragma once

#include <cstdint>
#include <string>

#include "ts_eventsrc.h"

class TsApplicationObjectRec;
class TsAppletSynchronizer;

class TsApplet {
 public:
  explicit TsApplet(TsApplicationObjectRec* owner) : owner_(owner) {}
  // Closes the process handle and the watcher's handle, stops the watcher
  // and deactivates the pending synchronizer; the program keeps running.
  ~TsApplet();
  TsApplet(const TsApplet&) = delete;
  TsApplet& operator=(const TsApplet&) = delete;

  // Starts the program the owner's resources describe; sets "reason",
  // keeps the process handle, starts the watcher or posts the
  // synchronizer. Answers whether the start succeeded.
  bool start();
  // When the process has ended: collects its exit code and reports the
  // end. Otherwise nothing.
  void checkFinished();
  // The synchronizer's run: the job no longer waits.
  void forgetSynchronizer(TsAppletSynchronizer* job) {
    if (pending_ == job) pending_ = nullptr;
  }

  TsApplicationObjectRec* owner() const { return owner_; }
  bool watching() const { return process_ != nullptr; }

  // The platform's part of a start (ts_applet_win32.cpp): steps 1 to 10,
  // leaving the process handle in process_ (none when the start gave none).
  bool startProcess();
  bool startDocument(const std::u16string& commandLine, const std::u16string& program,
                     const std::u16string& parameters);
  bool startThroughShell(std::u16string program, std::u16string parameters);
  // Starts the watcher on a duplicate of the process handle and a stop
  // event of its own; false when it could not be started.
  bool startWatcher(TsAppletSynchronizer* job);
  // Stops and forgets the watcher (its thread ends by itself).
  void releaseWatcher();
  void closeProcess();
  // The exit code of the ended process; false while it still runs.
  bool processEnded(std::uint32_t* exitCode);

 private:
  TsApplicationObjectRec* owner_;
  void* process_ = nullptr;
  void* thread_ = nullptr;
  void* stop_ = nullptr;
  TsAppletSynchronizer* pending_ = nullptr;
};

// The job the watcher posts when its process has ended (or when it was
// stopped); run on the GUI thread only while still active.
class TsAppletSynchronizer : public TsThreadSynchronizer {
 public:
  TsAppletSynchronizer(TsApplet* applet, void* process) : applet(applet), process(process) {}
  void run() override;

  TsApplet* applet;
  void* process;
};

// The launcher's process-wide state for tests: how many watcher threads
// are running now.
int tsAppletWatchersRunning();
