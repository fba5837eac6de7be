// The status bar: a message pane, text panes sized in characters and the
// key indicators of the main frame's bottom bar, with one-shot pane writes
// and a pane read-back.
#include <algorithm>
#include <typeinfo>

#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_controls.h"
#include "ts_error.h"
#include "xcscstring.h"

namespace {
constexpr const char kClass[] = "TsStatusBarWidgetRec";
constexpr const char kSource[] = "statusbar";
constexpr std::uint32_t kAnimationPane = 0x10;

TsControlWindows& controls() { return TsControlWindows::instance(); }

void report(const char* method, int line, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, kClass, method, kSource, line);
  e << text;
  e.flush();
}

}  // namespace

void TsStatusBarWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = controls().createStatusBar(this, parentWindow, statusInd, statusLength.values,
                                            textPaneCount());
  if (!nativeWindow) tsReportWindowFailure(this, kClass, kSource, __LINE__);
}

void TsStatusBarWidgetRec::windowCreated() {
  applyPaneTexts();
  // A busy state set before the window runs now.
  if (busySaving && (statusInd & kAnimationPane)) controls().animateStatusBar(nativeWindow, true);
  TsWidgetRec::windowCreated();
}

void TsStatusBarWidgetRec::applyPaneTexts() {
  if (!isRealized()) return;
  for (const PaneText& p : paneTexts) controls().setStatusText(nativeWindow, p.pane, p.text);
}

// The main frame keeps its drawing area's size while the bar comes or
// goes: the frame grows or shrinks by the bar.
void TsStatusBarWidgetRec::showAsBar(bool show) {
  if (!isRealized()) return;
  TsMFrameWidgetRec* frame = TsMFrameWidgetRec::owning(this);
  if (frame) frame->beginBarChange();
  controls().showBar(nativeWindow, show);
  if (frame) frame->endBarChange();
}

void TsStatusBarWidgetRec::map() { showAsBar(true); }

void TsStatusBarWidgetRec::unmap() { showAsBar(false); }

const char* TsStatusBarWidgetRec::getStatusText(int pane) {
  if (pane < 0 || static_cast<Cardinal>(pane) > textPaneCount()) {
    report("getStatusText()", __LINE__, "DsNstatusPane value out of range");
    return nullptr;
  }
  if (!isRealized()) return nullptr;
  if (!textBuffer) textBuffer = new char[kTextBufferSize];
  XcsCString text(controls().statusText(nativeWindow, static_cast<Cardinal>(pane)));
  textBuffer[0] = 0;
  // Bounded by the buffer; a text too long is cut before the character
  // that does not fit.
  text.GetXcsString(textBuffer, kTextBufferSize);
  return textBuffer;
}

void TsStatusBarClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsStatusBarClassRec))) return;
  auto* w = static_cast<TsStatusBarWidgetRec*>(newObject);
  w->paneTexts.clear();
  w->textBuffer = nullptr;
  w->statusLength = tsCopyLongArray(w->statusLength);
}

void TsStatusBarClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsStatusBarClassRec))) return;
  auto* w = static_cast<TsStatusBarWidgetRec*>(object);
  w->paneTexts.clear();
  delete[] w->textBuffer;
  w->textBuffer = nullptr;
  delete[] w->statusLength.values;
  w->statusLength = {0, nullptr};
}

Boolean TsStatusBarClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsStatusBarClassRec))) return 0;
  auto* cur = static_cast<TsStatusBarWidgetRec*>(current);
  auto* w = static_cast<TsStatusBarWidgetRec*>(newObject);
  // The pane layout is fixed at creation: the lengths keep their copy.
  if (w->statusLength.values != cur->statusLength.values) w->statusLength = cur->statusLength;
  if (w->statusText != cur->statusText) {
    if (w->statusPane > w->textPaneCount()) {
      report("setValues()", __LINE__, "DsNstatusPane value out of range");
    } else {
      XcsCString text;
      text.SetXcsString(w->statusText);
      auto same = std::find_if(w->paneTexts.begin(), w->paneTexts.end(),
                               [&](const auto& p) { return p.pane == w->statusPane; });
      if (same != w->paneTexts.end())
        same->text = text.text();
      else
        w->paneTexts.push_back({w->statusPane, text.text()});
      w->applyPaneTexts();
    }
    w->statusPane = 0;
    w->statusText = nullptr;
  }
  if (w->busySaving != cur->busySaving) {
    if (!(w->statusInd & kAnimationPane))
      report("setValues()", __LINE__,
             "Create DSSAVE indicator pane in QvCStatusbar when using DsNbusySaving");
    else if (w->isRealized())
      controls().animateStatusBar(w->nativeWindow, w->busySaving != 0);
  }
  return 0;
}
