// The main widget: the base of every widget that stands for a server
// window. It keeps the window's command strings (status and tool-tip texts
// per command), hands the command-state list to its tool bars and menus
// and carries out the focus moves the server orders.
#include <cstring>

#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_widgets.h"

namespace {
void report(const char* method, int line, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsMainWidgetRec", method, "mwidget", line);
  e << text;
  e.flush();
}

constexpr std::int32_t kMoveFirst = 516, kMoveLast = 517;
}  // namespace

// Swaps the caller's pointers for copies the widget owns, which destroy() and setValues() later
// free.
void TsMainWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMainWidgetClassRec))) return;
  auto* m = static_cast<TsMainWidgetRec*>(newObject);
  m->commandTable.clear();
  if (m->objectName) m->objectName = tsDupString(m->objectName);
  m->cmdStateList = tsCopyLongArray(m->cmdStateList);
  if (m->commandStrings.count != 0) m->updateCmdStrings();
  // The strings now live in commandTable. Emptying the field drops the caller's pointer and lets
  // setValues() notice the next list.
  m->commandStrings = {};
}

void TsMainWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsMainWidgetClassRec))) return;
  auto* m = static_cast<TsMainWidgetRec*>(object);
  m->commandTable.clear();
  delete[] m->cmdStateList.values;
  m->cmdStateList = {};
  tsFreeString(m->objectName);
  m->objectName = nullptr;
}

// Compares the new record with the current one and acts only on fields that differ. Strings and
// arrays are compared by pointer, not by content, so an equal text at another address counts as a
// change.
Boolean TsMainWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMainWidgetClassRec))) return 0;
  auto* cur = static_cast<TsMainWidgetRec*>(current);
  auto* m = static_cast<TsMainWidgetRec*>(newObject);
  if (m->objectName != cur->objectName) {
    // The new name is copied before the old one is freed, and the current record's pointer is
    // cleared because its text is gone.
    m->objectName = m->objectName ? tsDupString(m->objectName) : nullptr;
    tsFreeString(cur->objectName);
    cur->objectName = nullptr;
  }
  if (m->commandStrings.count != cur->commandStrings.count &&
      m->commandStrings.data != cur->commandStrings.data) {
    m->updateCmdStrings();
    m->commandStrings = {};
  }
  // An unchanged pointer means the array is already the widget's own and must be neither freed nor
  // copied again.
  if (m->cmdStateList.values != cur->cmdStateList.values) {
    delete[] cur->cmdStateList.values;
    cur->cmdStateList = {};
    m->cmdStateList = tsCopyLongArray(m->cmdStateList);
    m->propagateCmdStateList();
  }
  if (m->moveFocus != cur->moveFocus) {
    std::int32_t code = m->moveFocus;
    // The order is carried out once and not stored: with the field back at 0, a second 516 in a
    // row still differs from the current value and moves the focus again.
    m->moveFocus = 0;
    if (code != 0) m->moveFocusBy(code);
  }
  return 0;
}

bool TsMainWidgetRec::handleAltKey(char16_t) { return false; }

// Decodes into a local list first, so a bad version leaves commandTable as it was. Other results
// merge whatever entries were decoded into the existing table.
void TsMainWidgetRec::updateCmdStrings() {
  std::vector<TsCommandString> entries;
  std::u16string name = getObjectName();
  auto result =
      tsDecodeCommandStrings(static_cast<const unsigned char*>(commandStrings.data),
                             commandStrings.count, objectName ? &name : nullptr, &entries);
  if (result == TsCommandStringsResult::kBadVersion) {
    report("updateCmdStrings()", __LINE__, "illegal version in TsNcommandStrings resource");
    return;
  }
  for (TsCommandString& e : entries) tsMergeCommandString(&commandTable, std::move(e));
}

void TsMainWidgetRec::propagateCmdStateList() {
  // An odd count, say 5, is reported and no child receives the list.
  if (cmdStateList.count % 2 != 0) {
    report("propagateCmdStateList()", __LINE__, "odd number of entries in CmdStateList");
    return;
  }
  for (Cardinal i = 0; i < numChildren; ++i) {
    TsObjectRec* c = children[i];
    if (!c->isSubclassOf(&tsToolBarClassRec) && !c->isSubclassOf(&tsBarMenuClassRec)) continue;
    // Passes the address of this widget's own list, not a copy.
    TsArg arg{"cmdStateList", reinterpret_cast<TsArgVal>(&cmdStateList)};
    c->setValues(&arg, 1);
  }
}

std::u16string TsMainWidgetRec::getObjectName() const {
  if (!objectName) return {};
  XcsCString s;
  s.SetXcsString(objectName);
  return s.text();
}

const TsCommandString* TsMainWidgetRec::findCommandString(std::uint32_t commandId) const {
  return tsFindCommandString(commandTable, commandId);
}

// Code 516 goes to the first entry of the widget's own focus list and 517 to the last; any other
// code is handed to the shell's list to traverse. A shell uses its shell focus list as its own.
void TsMainWidgetRec::moveFocusBy(std::int32_t code) {
  TsWidgetRec* shell = shellWidget();
  if (auto* s = dynamic_cast<TsShellWidgetRec*>(shell)) s->beginServerFocus();
  TsFocusList* own = isShell() ? shellFocusList() : focusList();
  if (code == kMoveFirst) {
    // With no list, or none of its entries taking the focus, the widget takes the keyboard focus
    // itself. Code 517 has no such fallback.
    if (!own || !own->focusFirst()) setKeyboardFocus(true);
  } else if (code == kMoveLast) {
    if (own) own->focusLast();
  } else if (shell) {
    if (TsFocusList* active = shell == this ? shellFocusList() : shell->shellFocusList())
      active->traverse(static_cast<std::uint32_t>(code));
  }
}
