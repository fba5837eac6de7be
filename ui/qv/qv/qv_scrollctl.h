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

// A tab control: disabled tabs are never selected, also when the arrow
// keys move across them; the selected page goes to the widget; the tabs
// are drawn themed or in system colours, the selected one highlighted
// when asked, the one under the mouse hot.
class QvCTabCtrl : public fw::TabControl, public QvCCore {
 public:
  QvCTabCtrl(TsWidgetRec* widget, bool highlight)
      : QvCCore(widget, true), highlightSelected(highlight) {}
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

  bool highlightSelected;
  int previousTab = -1;
  int arrowDirection = 0;  // 0 none, 1 Right, 2 Left (while the control takes an arrow)
  int hotTab = -1;
  bool trackingLeave = false;
  // What the last drawing of a tab chose (-1: none yet): the theme part
  // (0 drawn classic), and how many times the window was invalidated for
  // a hot tab.
  int lastPart = -1;
  int hotRepaints = 0;

 private:
  bool onSelChanging(fw::Message& m);
  bool onSelChange(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onSysKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onMouseMove(fw::Message& m);
  bool onMouseLeave(fw::Message& m);
  bool onDrawItem(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  void drawTab(const DRAWITEMSTRUCT& d);
};

// Runs scroll CODE (0 to 8; any other does nothing) of a scroll bar or
// track bar widget with the thumb at native POSITION.
void qvRunScrollCode(TsWidgetRec* widget, int code, std::int64_t position);

// Installs the scroll controls of this layer for the toolkit's widgets.
void qvInstallScrollControls();
