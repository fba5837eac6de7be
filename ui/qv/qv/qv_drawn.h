// The windows the client draws itself, on the plain widget window:
// - QvCDrawWnd, the drawing surface of the character-cell base widget: its
//   widget paints the update region, mouse input becomes button and motion
//   events;
// - QvCGWnd, the graphics window of graphic parts: a border ring in the
//   widget's border colour, help and popup menus per part, and a rectangle
//   that only its widget moves;
// - QvCPseudoWnd, an invisible window that answers tooltips and status
//   texts from its widget's command strings;
// - QvCScrollWnd, the clipping window of a scrolled window, whose scroll
//   bars move the child.
// (The colour cell QvCColorWnd is in qv_core.h.)
#pragma once

#include "qv_core.h"

class QvCDrawWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  // The paint context while the widget paints (null otherwise).
  HDC paintDc() const { return paintDc_; }

 protected:
  bool onPaint(fw::Message& m);
  bool onButton(fw::Message& m);
  bool onMouseMove(fw::Message& m);
  bool onMouseWheel(fw::Message& m);

 private:
  HDC paintDc_ = nullptr;
};

class QvCGWnd : public QvCDrawWnd {
 public:
  using QvCDrawWnd::QvCDrawWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // The widget's geometry in parent coordinates: where the window stays
  // whoever else moves or sizes it.
  void SetFixedRect(const RECT& rect) {
    fixed_ = rect;
    fixedSet_ = true;
  }
  const RECT& fixedRect() const { return fixed_; }

 protected:
  bool onEraseBackground(fw::Message& m);
  bool onNcCalcSize(fw::Message& m);
  bool onNcPaint(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onRButtonUp(fw::Message& m);
  bool onPartCommand(fw::Message& m);
  bool onWindowPosChanging(fw::Message& m);
  // The help of the graphic part at the client point, else the window's.
  LRESULT partHelp(LPARAM point);

 private:
  RECT fixed_{0, 0, 0, 0};
  bool fixedSet_ = false;
};

class QvCPseudoWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

 protected:
  bool onPseudoToolTip(fw::Message& m);
  bool onSetMessageString(fw::Message& m);
  bool onPopMessageString(fw::Message& m);
};

class QvCScrollWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // One step of scroll bar BAR (0 horizontal, 1 vertical) for request CODE
  // with the message's POSITION: the bar takes the new position and the
  // child moves the other way.
  void ScrollStep(int bar, int code, int position);

 protected:
  bool onScroll(fw::Message& m);
};
