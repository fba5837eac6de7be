// The menu button's window: an owner-drawn push button showing its text and
// a small downward triangle; a left press, Enter or Space drops the
// widget's popup menu below it, and the commands chosen there go to the
// widget's popup callbacks. Drawn with the visual-styles theme when the
// application is themed, with its own 3-D border otherwise; it tracks its
// hot and pressed looks and honours the widget's reading order and margins.
#pragma once

#include "fw_controls.h"
#include "qv_core.h"

class QvCMenuButton : public fw::Button, public QvCCore {
 public:
  explicit QvCMenuButton(TsWidgetRec* widget) : QvCCore(widget, true) {}
  // Made by Create: the button's handlers see no creation message.
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

  // The button of WIDGET in PARENT: reading order and margins copied from
  // the widget. Null on failure.
  static QvCMenuButton* Create(TsWidgetRec* widget, HWND parent, DWORD style, const RECT& r);
  // Stores the look and redraws at once.
  void SetDefaultLook(bool on);
  // Drops the popup menu (nothing without one) and returns to the normal
  // look.
  void TrackMenu();

  bool pressed() const { return pressed_; }
  bool hot() const { return hot_; }
  bool defaultLook() const { return defaultLook_; }
  bool rightToLeft() const { return rightToLeft_; }

 private:
  bool onLButtonDown(fw::Message& m);
  bool onLButtonUp(fw::Message& m);
  bool onMouseMove(fw::Message& m);
  bool onMouseLeave(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onDrawItem(fw::Message& m);
  bool onCommand(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  void redrawNow();
  void draw(const DRAWITEMSTRUCT& d);

  bool pressed_ = false;
  bool defaultLook_ = false;
  bool hot_ = false;
  bool rightToLeft_ = false;
  int marginLeft_ = 6, marginTop_ = 4, marginRight_ = 6, marginBottom_ = 4;
};

// Installs the menus of the toolkit with this layer's menu button windows.
void qvInstallMenuWindows();
