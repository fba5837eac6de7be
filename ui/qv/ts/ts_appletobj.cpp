// The application object: a program of the client machine that the server
// starts by setting "status" true, whose end comes back through the
// object's callbacks with the exit code and a reason code. The launcher
// (ts_applet.h) does the starting and watching.
#include "ts_applet.h"
#include "ts_calldata.h"
#include "ts_classes_objects.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_widgets.h"

namespace {

// Carries an application object from its start to its reported end, with the owner's status,
// exitCode and reason as the shared state. Setting status true, at creation or in setValues, calls
// TsApplet::start, which launches the program and gives a synchronizer job to a watcher. The end
// is noticed when that job runs or when a getValues poll calls checkFinished, and both make the
// callbacks only while status is true. The texts in this table are the object's own copies:
// initialize, setValues and destroy walk it to copy, replace and free them.
constexpr char* TsApplicationObjectRec::*kTexts[] = {
    &TsApplicationObjectRec::appName,    &TsApplicationObjectRec::commandLine,
    &TsApplicationObjectRec::directory,  &TsApplicationObjectRec::stdinName,
    &TsApplicationObjectRec::stdoutName, &TsApplicationObjectRec::stderrName,
    &TsApplicationObjectRec::label};

}  // namespace

TsApplet::~TsApplet() {
  // Deactivated first: the stopped watcher still posts its job, which the
  // GUI thread then deletes unrun.
  if (pending_) pending_->active = 0;
  pending_ = nullptr;
  releaseWatcher();
  closeProcess();
}

bool TsApplet::start() {
  // What an earlier start left: a watcher that has seen its end, or the
  // handle of a program that ran unwatched.
  releaseWatcher();
  closeProcess();
  if (pending_) pending_->active = 0;
  pending_ = nullptr;
  bool started = startProcess();
  // The job is made even when the start failed or gave no process handle. A watcher that starts
  // takes it over; otherwise it is posted below, so it is handed on once either way.
  auto* job = new TsAppletSynchronizer(this, process_);
  pending_ = job;
  if (started && process_) {
    if (startWatcher(job)) {
      owner_->reason = 6;
      return true;
    }
    owner_->reason = 5;
    started = false;
  }
  TsThreadSynchronizer::post(job);
  return started;
}

void TsApplet::checkFinished() {
  std::uint32_t code = 0;
  if (!processEnded(&code)) return;
  owner_->reason = 6;
  closeProcess();
  releaseWatcher();
  // The pending job is deactivated before the callbacks run, so the same end is not reported
  // twice. With the watcher and the handle released as well, a callback that sets status true
  // again starts from a cleared applet.
  if (pending_) pending_->active = 0;
  pending_ = nullptr;
  owner_->reportEnd(static_cast<std::int32_t>(code));
}

void TsApplicationObjectRec::reportEnd(std::int32_t code) {
  // A true status marks an end still to be reported. checkFinished sets reason 6 beforehand, so
  // status is cleared before the callbacks and a repeated call returns here.
  if (!status) return;
  exitCode = code;
  if (reason != 5) status = 0;
  TsTerminationCallData data = {code, reason};
  tsCallAll(callback, &data);
}

void TsAppletSynchronizer::run() {
  applet->forgetSynchronizer(this);
  TsApplicationObjectRec* a = applet->owner();
  if (a->reason == 6) {
    applet->checkFinished();
  } else if (a->status) {
    // Reached without a watched process, so there is no exit code to read: a program that started
    // but gave no handle still has status 1 here and is reported with -1.
    a->exitCode = -1;
    if (a->reason != 5) a->status = 0;
    TsTerminationCallData data = {-1, a->reason};
    tsCallAll(a->callback, &data);
  }
}

void TsApplicationObjectClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList,
                                             Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsApplicationObjectClassRec))) return;
  auto* a = static_cast<TsApplicationObjectRec*>(newObject);
  a->applet = new TsApplet(a);
  a->ownerShell = nullptr;
  // The nearest shell wins; the walk ends at the first ancestor that is not a widget, which leaves
  // ownerShell null.
  for (TsObjectRec* p = a->parent; p && p->isWidget(); p = p->parent)
    if (p->isShell()) {
      a->ownerShell = p;
      break;
    }
  for (auto text : kTexts) a->*text = a->*text ? tsDupString(a->*text) : nullptr;
  if (a->status && !a->applet->start()) a->status = 0;
}

Boolean TsApplicationObjectClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                               TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsApplicationObjectClassRec))) return 0;
  auto* cur = static_cast<TsApplicationObjectRec*>(current);
  auto* a = static_cast<TsApplicationObjectRec*>(newObject);
  for (auto text : kTexts) {
    if (a->*text == cur->*text) continue;
    // The new text is copied before the old one is freed, since it may point into it. An unchanged
    // pointer was skipped above and stays shared by both records.
    a->*text = a->*text ? tsDupString(a->*text) : nullptr;
    tsFreeString(cur->*text);
    cur->*text = nullptr;
  }
  if (a->status && !cur->status) {
    if (!a->applet->start()) a->status = 0;
  } else if (!a->status && cur->status) {
    // A running program cannot be stopped by the server.
    a->status = 1;
  }
  return 0;
}

void TsApplicationObjectClassRec::getValuesHook(TsObjectRec* object, ArgList args,
                                                Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsApplicationObjectClassRec))) return;
  auto* a = static_cast<TsApplicationObjectRec*>(object);
  const TsQuark statusName = tsQuark(TsN_status), exitCodeName = tsQuark(TsN_exitCode),
                reasonName = tsQuark(TsN_reason);
  bool polled = false;
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name || !args[i].value) continue;
    const TsQuark q = tsQuark(args[i].name);
    if (q != statusName && q != exitCodeName && q != reasonName) continue;
    // One poll serves the whole request, so status, exitCode and reason asked for together
    // describe the same moment. The poll can itself run the termination callbacks.
    if (!polled) {
      polled = true;
      if (a->status && a->applet) a->applet->checkFinished();
    }
    if (q == statusName)
      *reinterpret_cast<Boolean*>(args[i].value) = a->status;
    else if (q == exitCodeName)
      *reinterpret_cast<std::int32_t*>(args[i].value) = a->exitCode;
    else
      *reinterpret_cast<std::int32_t*>(args[i].value) = a->reason;
  }
}

void TsApplicationObjectClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsApplicationObjectClassRec))) return;
  auto* a = static_cast<TsApplicationObjectRec*>(object);
  for (auto text : kTexts) {
    tsFreeString(a->*text);
    a->*text = nullptr;
  }
  delete a->applet;
  a->applet = nullptr;
}
