// The scroll bar and track bar windows of the toolkit's scroll bar and
// track bar widgets: each turns its control's scroll codes into the
// widget's scroll operations. The scroll controls the toolkit's widgets
// ask for (TsScrollControls) are installed with the window system.
#pragma once

#include "fw_controls.h"
#include "qv_core.h"

// A scroll bar control; it handles no keys, focus or cursor messages.
class QvCScrollBar : public fw::ScrollBar, public QvCCore {
 public:
  explicit QvCScrollBar(TsWidgetRec* widget) : QvCCore(widget, true) {}
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

 private:
  bool onScroll(fw::Message& m);
  bool onHelp(fw::Message& m);
};

// A track bar control: its scroll codes as the scroll bar's; keys reach
// the widget and still move the thumb; focus changes are reported.
class QvCSliderCtrl : public fw::Slider, public QvCCore {
 public:
  explicit QvCSliderCtrl(TsWidgetRec* widget) : QvCCore(widget, true) {}
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

 private:
  bool onScroll(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
};

// Runs scroll CODE (0 to 8; any other does nothing) of a scroll bar or
// track bar widget with the thumb at native POSITION.
void qvRunScrollCode(TsWidgetRec* widget, int code, std::int64_t position);

// Installs the scroll controls of this layer for the toolkit's widgets.
void qvInstallScrollControls();
