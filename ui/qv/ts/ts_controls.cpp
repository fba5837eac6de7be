// The control windows that create nothing, and the installed ones.
#include "ts_controls.h"

#include "ts_error.h"
#include "ts_widget.h"

namespace {
// The base class doubles as the implementation that does nothing: its methods ignore the window
// they are given and answer null, zero, -1, false or an empty string. This one object stands in
// until install() gets another, and callers reach whichever is current through instance(). So
// instance() has an object to answer from the start, and a caller needs no test for a missing
// native layer.
TsControlWindows g_noControls;
TsControlWindows* g_controls = &g_noControls;
}  // namespace

void* TsControlWindows::createControl(Kind, TsWidgetRec*, void*, std::uint32_t, std::uint32_t, int,
                                      int, int, int, int, const std::u16string&) {
  return nullptr;
}
std::uint32_t TsControlWindows::style(void*) { return 0; }
void TsControlWindows::setStyle(void*, std::uint32_t) {}
void TsControlWindows::setText(void*, const std::u16string&) {}
std::u16string TsControlWindows::text(void*) { return {}; }
void TsControlWindows::setFont(void*, void*) {}
void TsControlWindows::buttonSetCheck(void*, int) {}
void TsControlWindows::buttonSetReadOnly(void*, bool) {}
void TsControlWindows::buttonSetImage(void*, void*) {}
void TsControlWindows::buttonSetPushed(void*, bool) {}
void TsControlWindows::listReset(void*) {}
// -1 is the list's answer for no item, so a caller can tell it from index 0, the first item.
int TsControlWindows::listAdd(void*, const std::u16string&) { return -1; }
void TsControlWindows::listSetData(void*, int, std::int32_t) {}
std::int32_t TsControlWindows::listData(void*, int) { return -1; }
int TsControlWindows::listCount(void*) { return -1; }
void TsControlWindows::listSetSelected(void*, int, bool) {}
bool TsControlWindows::listSelected(void*, int) { return false; }
int TsControlWindows::listSelectedCount(void*) { return -1; }
void TsControlWindows::listSetCurrent(void*, int) {}
int TsControlWindows::listCurrent(void*) { return -1; }
bool TsControlWindows::comboDroppedDown(void*) { return false; }
void TsControlWindows::comboSetEditLimit(void*, std::uint32_t) {}
void TsControlWindows::comboSetFont(void*, void*, bool) {}
// There is no system to ask here, so layout code gets a fixed 16 instead of a zero width.
int TsControlWindows::scrollBarWidth() { return 16; }
// TEXT is written without a test and must not be null; it is emptied so that no older link text
// stays in it.
bool TsControlWindows::listLinkText(void*, int, std::u16string* text) {
  text->clear();
  return false;
}
void* TsControlWindows::createStatusBar(TsWidgetRec*, void*, std::uint32_t, const std::int32_t*,
                                        std::uint32_t) {
  return nullptr;
}
bool TsControlWindows::setStatusText(void*, std::uint32_t, const std::u16string&) { return false; }
std::u16string TsControlWindows::statusText(void*, std::uint32_t) { return {}; }
bool TsControlWindows::animateStatusBar(void*, bool) { return false; }
void TsControlWindows::showBar(void*, bool) {}

TsControlWindows& TsControlWindows::instance() { return *g_controls; }
// Only the pointer is kept, so CONTROLS must live until another install() replaces it. Null brings
// back g_noControls, which keeps g_controls from ever being null.
void TsControlWindows::install(TsControlWindows* controls) {
  g_controls = controls ? controls : &g_noControls;
}

// CLASSNAME goes into the error context, while the message names the class of the widget itself.
// WIDGET and its objectClass are both read without a test.
void tsReportWindowFailure(const TsWidgetRec* widget, const char* className, const char* source,
                           int line) {
  TsErrorStream& e = TsErrorStream::instance();
  // The context is set before the text is streamed, and flush() comes last to end the message.
  e.setContext(0, className, "createWindow()", source, line);
  e << "Create window failed for widget \"" << widget->name << "\" of widget class \""
    << widget->objectClass->className() << "\"";
  e.flush();
}
