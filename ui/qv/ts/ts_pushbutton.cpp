// The push button: a label in a native push-button window that shows the
// default-button look and reports its activation.
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_buttons.h"
#include "ts_controls.h"
#include "ts_error.h"
#include "ts_fontset.h"
#include "xcscstring.h"

namespace {
constexpr std::uint32_t kPushButtonStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS, push style 0
constexpr std::uint32_t kDefaultLookBit = 0x1;          // BS_DEFPUSHBUTTON
}  // namespace

void TsPushButtonWidgetRec::createWindow(void* parentWindow) {
  // Made with its label: setting it afterwards would cost the window's
  // text and a repaint once more.
  XcsCString text;
  // The XcsCString owns the text passed to createControl, so it has to stay alive until that call
  // returns.
  text.SetXcsString(label);
  nativeWindow = TsControlWindows::instance().createControl(
      TsControlWindows::Kind::kPushButton, this, parentWindow, kPushButtonStyle, 0, x, y,
      static_cast<int>(width), static_cast<int>(height), 0, text.text());
  if (!nativeWindow) tsReportWindowFailure(this, "TsPushButtonWidgetRec", "pbutton", __LINE__);
}

// The default look goes on first, then font and label, and the base class's step runs last, on a
// window that is already set up.
void TsPushButtonWidgetRec::windowCreated() {
  setDefaultLook(showAsDefault);
  TsControlWindows& controls = TsControlWindows::instance();
  if (isRealized()) {
    if (fontSet && fontSet->font()) controls.setFont(nativeWindow, fontSet->font());
    XcsCString text;
    text.SetXcsString(label);
    controls.setText(nativeWindow, text.text());
  }
  TsWidgetRec::windowCreated();
}

// Touches only the one style bit and keeps the rest: 0x44000000 becomes 0x44000001 when on, and
// goes back when off. Without a realized window it does nothing, and windowCreated applies
// showAsDefault later.
void TsPushButtonWidgetRec::setDefaultLook(bool on) {
  if (!isRealized()) return;
  TsControlWindows& controls = TsControlWindows::instance();
  std::uint32_t style = controls.style(nativeWindow);
  controls.setStyle(nativeWindow, on ? style | kDefaultLookBit : style & ~kDefaultLookBit);
}

void TsPushButtonWidgetRec::activate() {
  flushChanges(false);
  // The data lives on this stack frame, so a callback must not keep the pointer after it returns.
  TsNotifyData data{0, 1};
  tsCallAll(activateCallback, &data);
}

Boolean TsPushButtonClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsPushButtonClassRec))) return 0;
  auto* cur = static_cast<TsPushButtonWidgetRec*>(current);
  auto* w = static_cast<TsPushButtonWidgetRec*>(newObject);
  // Both sides are reduced to true or false, so a change from 1 to 2 does not count.
  bool changed = (w->showAsDefault != 0) != (cur->showAsDefault != 0);
  if (changed) w->setDefaultLook(w->showAsDefault);
  bool wasActive = cur->sensitive && cur->ancestorSensitive;
  bool isActive = w->sensitive && w->ancestorSensitive;
  // The last test matters when the button itself is insensitive: wasActive and isActive are then
  // both false, yet a changed ancestorSensitive still answers true.
  return changed || wasActive != isActive || cur->ancestorSensitive != w->ancestorSensitive;
}
