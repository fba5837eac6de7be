// The check box and radio button: what a click, the radio box and the
// shell's new values do to the box's value and to what the server hears.
#include <typeinfo>

#include "ts_buttons.h"
#include "ts_callback.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_composite.h"
#include "ts_controls.h"
#include "ts_fontset.h"
#include "ts_focus.h"
#include "ts_notify.h"
#include "xcscstring.h"

namespace {
// Keeps a check box's or radio button's value in step with the native button, the radio box's
// selection and the server. boxIsChecked is the current value, lastReported the one the server is
// taken to know. A click enters at buttonClicked, where a radio button first runs selectCallback,
// whose front node moves the radio box's selection; the two values then help decide whether
// reportChange runs at once or the focus list only notes a change. A value set by the shell, or a
// clear by the radio box, updates lastReported directly and skips reportChange.
constexpr std::uint32_t kRadioStyle = 0x44000009;     // child, clip siblings, BS_AUTORADIOBUTTON
constexpr std::uint32_t kCheckBoxStyle = 0x4400000B;  // child, clip siblings, BS_OWNERDRAW
constexpr std::uint32_t kGroupStyle = 0x00020000;     // WS_GROUP
TsControlWindows& controls() { return TsControlWindows::instance(); }
std::u16string labelText(const char* label) {
  XcsCString text;
  text.SetXcsString(label);
  return text.text();
}
}  // namespace

// ---- The window ----
void TsCheckBoxWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style = kCheckBoxStyle;
  if (isRadioButton) {
    style = kRadioStyle;
    auto* composite = dynamic_cast<TsCompositeRec*>(parent);
    // WS_GROUP starts a new group of controls, and Windows clears the other automatic radio
    // buttons of a group when the user checks one. The style goes only to a button created while
    // its composite has exactly one child.
    if (composite && composite->numChildren == 1) style |= kGroupStyle;
  }
  nativeWindow = controls().createControl(TsControlWindows::Kind::kPushButton, this, parentWindow,
                                          style, 0, x, y, static_cast<int>(width),
                                          static_cast<int>(height), 0, labelText(label));
  if (!nativeWindow) tsReportWindowFailure(this, "TsCheckBoxWidgetRec", "checkbox", __LINE__);
}

void TsCheckBoxWidgetRec::windowCreated() {
  showChecked();
  if (isRealized()) {
    if (fontSet && fontSet->font()) controls().setFont(nativeWindow, fontSet->font());
    controls().setText(nativeWindow, labelText(label));
  }
  applyEditable();
  TsLabelWidgetRec::windowCreated();
}

void TsCheckBoxWidgetRec::showChecked() {
  if (isRealized()) controls().buttonSetCheck(nativeWindow, boxIsChecked ? 1 : 0);
}

void TsCheckBoxWidgetRec::applyEditable() {
  if (!isRealized()) return;
  controls().buttonSetReadOnly(nativeWindow, !editable);
  setEnabled(sensitive && ancestorSensitive);
}

// Adds the editable condition, so that setEnabled(true) from elsewhere cannot enable an uneditable
// box; applyEditable can therefore pass sensitivity alone.
void TsCheckBoxWidgetRec::setEnabled(bool on) { TsLabelWidgetRec::setEnabled(on && editable); }

void TsCheckBoxWidgetRec::applyJustification() {
  if (!isRealized()) return;
  controls().setStyle(nativeWindow, tsApplyButtonAlign(controls().style(nativeWindow),
                                                       static_cast<int>(justification)));
}

void TsCheckBoxWidgetRec::computeTextExtent() {
  TsLabelWidgetRec::computeTextExtent();
  textHeight = tsCheckBoxTextHeight(textHeight);
}

void TsCheckBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsCheckBoxClassRec))) return;
  auto* w = static_cast<TsCheckBoxWidgetRec*>(newObject);
  // The initial value counts as known to the server, so the first click is compared with it.
  w->lastReported = w->boxIsChecked ? 1 : 0;
}

Boolean TsCheckBoxClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                      ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsCheckBoxClassRec))) return 0;
  auto* cur = static_cast<TsCheckBoxWidgetRec*>(current);
  auto* w = static_cast<TsCheckBoxWidgetRec*>(newObject);
  // Compared as truth values, since two different nonzero Booleans both mean checked.
  if ((cur->boxIsChecked != 0) != (w->boxIsChecked != 0)) {
    // The shell set the value: the server knows it.
    w->lastReported = w->boxIsChecked ? 1 : 0;
    if (w->isRadioButton) {
      // 1 tells of a check and 2 of a clear. The radio box's node acts on 1 alone, so a check by
      // the shell moves the selection, while a clear leaves selectedChild as it was.
      TsNotifyData data{w->boxIsChecked ? 1 : 2, 0};
      tsCallAll(w->selectCallback, &data);
      w->releaseFocusWhenCleared();
    }
    w->showChecked();
  }
  if ((cur->editable != 0) != (w->editable != 0)) w->applyEditable();
  return cur->justification != w->justification;
}

// VALUE 1 checks the box and any other value clears it. For a radio button the argument is
// dropped: the callbacks receive 1, and what they leave in data.value decides, so a callback that
// stores 0 ends with boxIsChecked 0.
void TsCheckBoxWidgetRec::buttonClicked(std::int32_t value) {
  if (isRadioButton) {
    // The callbacks may veto the check by changing the value.
    TsNotifyData data{1, 0};
    tsCallAll(selectCallback, &data);
    value = data.value;
  }
  boxIsChecked = value == 1 ? 1 : 0;
  // A radio button's callbacks may have vetoed the check the native
  // button already shows.
  if (isRadioButton) showChecked();
  bool checked = boxIsChecked != 0;
  // Mark and Unmark only tell the focus list whether this box has a change waiting. lastReported
  // stays as it is, so later clicks are still compared with the value last reported.
  switch (tsCheckBoxClick(inActiveFocusList(), synchronized != 0, checked, lastReported != 0)) {
    case TsCheckClick::Report:
      reportChange(true);
      break;
    case TsCheckClick::CommitAndReport:
      flushChanges(false);
      reportChange(true);
      break;
    case TsCheckClick::Nothing:
      break;
    case TsCheckClick::Mark:
      if (TsFocusList* list = focusList()) list->markChanged(this, true);
      break;
    case TsCheckClick::Unmark:
      if (TsFocusList* list = focusList()) list->markChanged(this, false);
      break;
  }
}

// lastReported is stored before "callback" runs, so a callback that leads back into this box
// already finds the new value there. In an active focus list setFocusCallback runs ahead of both.
void TsCheckBoxWidgetRec::reportChange(bool isLast) {
  if (inActiveFocusList()) tsCallAll(setFocusCallback, nullptr);
  lastReported = boxIsChecked ? 1 : 0;
  TsNotifyData data{tsCheckValue(boxIsChecked != 0), isLast ? 1u : 0u};
  tsCallAll(callback, &data);
}

void TsCheckBoxWidgetRec::focusChanged(int kind) {
  if (kind == 9 && synchronized && inActiveFocusList()) flushChanges(true);
  TsWidgetRec::focusChanged(kind);
}

// An unchecked radio button becomes checked by taking the focus. Both values are 1 before
// selectCallback runs, and reportChange is not called. Unlike after a click, data.value is not
// read back, so the callbacks cannot veto this check.
void TsCheckBoxWidgetRec::setKeyboardFocus(bool showFocus) {
  if (isRadioButton && !boxIsChecked) {
    boxIsChecked = 1;
    lastReported = 1;
    TsNotifyData data{1, 0};
    tsCallAll(selectCallback, &data);
    showChecked();
  }
  TsLabelWidgetRec::setKeyboardFocus(showFocus);
}

// A radio button cleared while it is its shell's focus widget: the shell
// takes the keyboard focus, so that no unchecked radio button keeps it.
void TsCheckBoxWidgetRec::releaseFocusWhenCleared() {
  // boxIsChecked must already hold the new value here, which is why setValues and setRadioState
  // store it before they call.
  if (!isRadioButton || boxIsChecked) return;
  TsWidgetRec* shell = shellWidget();
  if (shell && shell != this && shell->focusWidget == this) shell->setKeyboardFocus(true);
}

// Runs neither selectCallback nor "callback" itself, so clearing the previous button does not set
// off another selection. With lastReported equal to the new state nothing is left to report, and
// the change mark is dropped.
void TsCheckBoxWidgetRec::setRadioState(bool checked) {
  boxIsChecked = checked ? 1 : 0;
  releaseFocusWhenCleared();
  lastReported = boxIsChecked;
  if (TsFocusList* list = focusList()) list->markChanged(this, false);
  showChecked();
}

// ---- The radio box ----

namespace {
// Null gives null, so selectChild can pass an empty selectedChild.
TsCheckBoxWidgetRec* asCheckBox(TsObjectRec* object) {
  return object && object->isSubclassOf(&tsCheckBoxClassRec)
             ? static_cast<TsCheckBoxWidgetRec*>(object)
             : nullptr;
}
}  // namespace

void TsRadioBoxWidgetRec::insertChild(TsObjectRec* child) {
  if (TsCheckBoxWidgetRec* box = asCheckBox(child)) {
    if (box->isRadioButton) {
      // First, so that the selection moves before the shell's callbacks
      // see the click.
      TsCallback* node =
          new TsMemberCallbackWithChild(this, child, &TsRadioBoxWidgetRec::selectChild);
      node->next = box->selectCallback;
      box->selectCallback = node;
    }
    // Applies to plain check boxes too. If two checked children are inserted, the second becomes
    // the selection and the first is cleared.
    if (box->boxIsChecked) {
      TsNotifyData data{1, 0};
      selectChild(child, &data);
    }
  }
  TsRowColWidgetRec::insertChild(child);
}

void TsRadioBoxWidgetRec::deleteChild(TsObjectRec* child) {
  // Keeps selectChild from later reaching through a pointer to the deleted child.
  if (child == selectedChild) selectedChild = nullptr;
  TsRowColWidgetRec::deleteChild(child);
}

int TsRadioBoxWidgetRec::selectChild(TsObjectRec* child, TsPointer callData) {
  const auto* data = static_cast<const TsNotifyData*>(callData);
  // A repeated check of the selected child stops here; going on would first clear the very child
  // being checked.
  if (!data || data->value != 1 || child == selectedChild) return 0;
  if (TsCheckBoxWidgetRec* previous = asCheckBox(selectedChild)) previous->setRadioState(false);
  if (auto* drawn = dynamic_cast<TsDrawnButtonWidgetRec*>(selectedChild)) drawn->release();
  selectedChild = child;
  if (TsCheckBoxWidgetRec* box = asCheckBox(child)) {
    // Set directly and not through setRadioState, which would overwrite lastReported before
    // buttonClicked compares the new value with it.
    box->boxIsChecked = 1;
    box->showChecked();
  }
  return 0;
}
