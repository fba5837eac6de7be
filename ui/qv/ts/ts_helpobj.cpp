// The help object: shows a help file through WinHelp or HTML Help whenever
// its file, context or help type is set, and quits WinHelp at destroy when
// it was the last to use it.
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_error.h"
#include "ts_eventsrc.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

// Starts help as a side effect of setting resources: initialize runs startHelpViewer, and
// setValues runs it again when the file, context or help type differs. The viewer turns the help
// type into an engine and command, expands the file name and goes through calls(), which prefers
// the installed table to the system's. gWinHelpUser remembers the object whose command last took
// WinHelp, so that destroy knows whether to quit it.
const char kClass[] = "TsHelpObjectRec";
const TsHelpEngineCalls* gCalls = nullptr;
// Not owned; destroy clears it when its object goes, so it does not dangle.
TsHelpObjectRec* gWinHelpUser = nullptr;

const TsHelpEngineCalls* calls() { return gCalls ? gCalls : tsSystemHelpEngineCalls(); }

}  // namespace

void tsSetHelpEngineCalls(const TsHelpEngineCalls* c) { gCalls = c; }
TsHelpObjectRec* tsCurrentWinHelpUser() { return gWinHelpUser; }

void TsHelpObjectRec::startHelpViewer() {
  void* window = TsThreadSynchronizer::mainWindow();
  // Without a file name or a main window nothing is called, not even for the quit type, and
  // gWinHelpUser keeps its value.
  if (!fileName || !*fileName || !window) return;
  const TsHelpCommand command = tsHelpCommand(helpType);
  XcsCString wide(fileName);
  const std::u16string file = tsExpandPath(wide.text(), tsRuntimePathLookup(), false);
  if (command.engine == TsHelpEngine::kHtmlHelp) {
    if (!calls()->htmlHelp(window, file.c_str(), command.command, context)) {
      const std::string text = tsHtmlHelpFailureText(fileName, command.command, context);
      tsReport(0, kClass, "StartHelpViewer()", __FILE__, __LINE__, text.c_str());
    }
    return;
  }
  // A popup passes neither test, so an earlier user stays recorded and still quits WinHelp at its
  // destroy.
  if (tsHelpTakesUser(command.command)) gWinHelpUser = this;
  if (tsHelpQuits(command.command)) gWinHelpUser = nullptr;
  calls()->winHelp(window, file.c_str(), command.command, context);
}

void TsHelpObjectClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsHelpObjectClassRec))) return;
  auto* h = static_cast<TsHelpObjectRec*>(newObject);
  h->fileName = h->fileName ? tsDupString(h->fileName) : nullptr;
  h->startHelpViewer();
}

Boolean TsHelpObjectClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsHelpObjectClassRec))) return 0;
  auto* cur = static_cast<TsHelpObjectRec*>(current);
  auto* h = static_cast<TsHelpObjectRec*>(newObject);
  // Compares pointers: the same name in another buffer counts as a change and shows the help
  // again.
  const bool fileChanged = h->fileName != cur->fileName;
  if (fileChanged) {
    h->fileName = h->fileName ? tsDupString(h->fileName) : nullptr;
    tsFreeString(cur->fileName);
    cur->fileName = nullptr;
  }
  if (fileChanged || h->context != cur->context || h->helpType != cur->helpType)
    h->startHelpViewer();
  return 0;
}

void TsHelpObjectClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsHelpObjectClassRec))) return;
  auto* h = static_cast<TsHelpObjectRec*>(object);
  if (gWinHelpUser == h) {
    gWinHelpUser = nullptr;
    // Command 2 is the quit command that tsHelpQuits recognises, and it is sent without a file.
    if (void* window = TsThreadSynchronizer::mainWindow()) calls()->winHelp(window, nullptr, 2, 0);
  }
  tsFreeString(h->fileName);
  h->fileName = nullptr;
}
