// The control windows of the form's widgets: each is a framework control
// carrying a QvCCore as its second base, so that keys, focus, help and
// cursors reach the widget as in every window of this layer. The control
// windows the toolkit's widgets ask for (TsControlWindows) are installed
// with the window system.
#pragma once

#include "fw_controls.h"
#include "fw_frame.h"
#include "qv_core.h"
#include "qv_links.h"

// The button control of push buttons, check boxes and radio buttons. A
// push button: a click (reflected BN_CLICKED) or Enter without Shift, Ctrl
// or Alt activates the button widget. A radio button passes the control's
// check state to the widget after a click. A check box is owner-drawn: a
// 13-pixel box and its text, themed or classic, hot while the pointer is
// over it; a click or double click toggles it unless it is read-only.
// Other characters, Tab included, become character events; the button is
// repainted when the focus comes or goes.
class QvCButton : public fw::Button, public QvCCore {
 public:
  explicit QvCButton(TsWidgetRec* widget) : QvCCore(widget, true) {}
  // Its handlers answer nothing of the window's creation.
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

  // A read-only box ignores clicks; stored and repainted.
  void SetReadOnly(bool flag);
  // The check state (0, 1 or 2) for the control and the drawn box.
  void SetCheck(int state);
  void DrawItem(const DRAWITEMSTRUCT& d);
  bool readOnly() const { return readOnly_; }
  bool hot() const { return hot_; }

 private:
  bool onClicked(fw::Message& m);
  bool onDoubleClicked(fw::Message& m);
  bool onDrawItem(fw::Message& m);
  bool onGetCheck(fw::Message& m);
  bool onEraseBackground(fw::Message& m);
  bool onMouseMove(fw::Message& m);
  bool onMouseLeave(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool isPushStyle() const;
  bool isOwnerDrawn() const;
  void activate();
  // The owner-drawn box's click: toggled unless read-only, repainted.
  void toggleDrawnBox();

  bool readOnly_ = false;
  bool focusDrawn_ = false;  // the focus rectangle is on the screen
  bool checked_ = false;     // the owner-drawn box's state
  bool hot_ = false;         // the pointer is over the owner-drawn box
};

// The drawn button: a button control showing the widget's bitmap (owner
// drawn on the themed push-button background when the application is
// themed). A click, or Enter whatever the modifiers, activates it; other
// characters, Tab included, become character events.
class QvCBitmapButton : public fw::Button, public QvCCore {
 public:
  explicit QvCBitmapButton(TsWidgetRec* widget) : QvCCore(widget, true) {}
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;
  void DrawItem(const DRAWITEMSTRUCT& d);

 private:
  bool onClicked(fw::Message& m);
  bool onDrawItem(fw::Message& m);
  bool onMouseMove(fw::Message& m);
  bool onMouseLeave(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  void activate();
  bool isOwnerDrawn() const { return (fw::Button::style() & 0xF) == BS_OWNERDRAW; }
  bool hot_ = false;
};

// The browse button: a triangle pointing right in the button-text colour
// (grey when disabled); the left button's press activates it at once,
// without capture; the pointer is always the program's cursor 131.
class QvCBrowseButton : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

 private:
  bool onPaint(fw::Message& m);
  bool onLeftButtonDown(fw::Message& m);
  bool onBrowseCursor(fw::Message& m);
  bool onBrowseHelp(fw::Message& m);
};

// A list box: reflected selection changes and double clicks go to the
// list box widget with the item they concern; keys reach both the widget
// and the control; focus changes are reported whatever window gains the
// focus; cursor, help, the popup menu and its commands are the common
// control handlers (qv_ctlhandlers.h).
class QvCListBox : public fw::ListBox, public QvCCore {
 public:
  explicit QvCListBox(TsWidgetRec* widget) : QvCCore(widget, false) {}
  // Its handlers answer nothing of the window's creation.
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;
  // The item reported with a selection change: the data of the last
  // selected entry of a multiple-selection list (0 when none), else that
  // of the current entry (-1 when none).
  std::int32_t reportedItem() const;
  // The record-link text of MODE of the current entry: its data as the
  // value, the widget's drag names as the link names, the server's host.
  bool GetLinkText(int mode, std::u16string* text) const;

 private:
  bool onSelChange(fw::Message& m);
  bool onDblClk(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
};

class CXWndAnimate;

// The status bar of a frame: the message pane, the animation pane (its
// width that of five spaces), text panes sized in average characters (the
// width of the 52 letters divided by 53) and the key indicators. The
// message pane's text is also the frame's idle message; the busy animation
// runs in the animation pane.
class QvCStatusBar : public fw::StatusBar, public QvCCore {
 public:
  explicit QvCStatusBar(TsWidgetRec* widget) : QvCCore(widget, false) {}
  ~QvCStatusBar() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;

  // FLAGS and WIDTHS as TsControlWindows::createStatusBar says.
  bool CreateBar(fw::FrameWindow* frame, std::uint32_t flags, std::uint32_t count,
                 const std::int32_t* widths);
  // INDEX 0 the message pane (its text also the frame's idle message), 1
  // to n the text panes.
  bool SetPaneText(std::uint32_t index, const std::u16string& text);
  std::u16string GetPaneText(std::uint32_t index) const;
  // The native pane of widget pane INDEX.
  int nativePane(std::uint32_t index) const {
    return static_cast<int>(index == 0 || !animationPane_ ? index : index + 1);
  }
  int characterWidth() const { return characterWidth_; }
  // Starts (ON) the busy animation, made on first use, or asks it to stop
  // at the end of its cycle. Nothing on a bar without animation pane.
  bool Animate(bool on);
  // Makes the animation window in the pane of index PANEINDEX.
  bool CreateAnimation(int paneIndex);
  CXWndAnimate* animation() const { return animation_; }

 private:
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onSizeBar(fw::Message& m);
  // The animation's place in pane PANEINDEX: centred for its images.
  RECT animationRect(int paneIndex) const;
  int characterWidth_ = 0;
  bool animationPane_ = false;
  CXWndAnimate* animation_ = nullptr;  // owned
};

// Installs the control windows of this layer for the toolkit's widgets.
void qvInstallControlWindows();
