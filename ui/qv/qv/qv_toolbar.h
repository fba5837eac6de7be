// The docking bars of the client's frames: QvCBar, the common base that
// docks, floats and reads back its position, and QvCToolBar, buttons with
// bitmaps and texts that report their clicks to the tool bar widget.
#pragma once

#include <vector>

#include "fw_frame.h"
#include "qv_core.h"
#include "ts_toolbar.h"

class QvCBar : public fw::ToolBar, public QvCCore {
 public:
  explicit QvCBar(TsWidgetRec* widget) : QvCCore(widget, false) {}
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;

  // Position codes: 0 top, 1 bottom, 2 left, 3 right, 4 and 5 floating.
  bool CreateBar(fw::Window* frame, DWORD style, int buttonCount, bool textMode, int position,
                 bool visible, QvCBar* followBar, bool rightAnchored = false);
  // Applies the stored position: hidden, floating (centred) or docked on
  // its side, after its follow bar when that one shares frame, position
  // and visibility.
  void DockBar();
  // 5 not visible, 4 floating, else the side of its dock bar.
  int GetBarPosition() const;
  // Places the bar at (X, Y) of its parent in its laid-out size and shows
  // it; with a follow bar that shares its parent and stored position, right
  // after that bar instead.
  void SetBarPosition(int x, int y);
  void SetWindowText(const wchar_t* text);
  // The gripper's strip is filled with the button face before it is drawn.
  void drawGripper(fw::Dc& dc, const fw::Rect& gripper) override;
  // In text mode the full layout always, wrapped at the frame's client
  // width when docked horizontally, with the buttons' sizing fitted to the
  // orientation (fitTextButtons).
  fw::Size calcDynamicLayout(int length, DWORD mode) override;
  // A new bar style lays the buttons out again and commits it: floating
  // with dynamic size in the rows of the most-recently-used width, else as
  // docked horizontally or vertically.
  void onBarStyleChange(DWORD oldStyle, DWORD newStyle) override;

  int buttonWidth() const { return buttonWidth_; }
  void setButtonWidth(int width) { buttonWidth_ = width; }
  bool textMode() const { return textMode_; }
  int position() const { return position_; }
  bool visibleFlag() const { return visible_; }
  // Whether the bar's right end lies at its dock row's right end (the user
  // moved it there); the frame keeps such a bar there when it is resized.
  bool rightAnchored() const { return rightAnchored_; }
  // Moves a right-anchored bar docked at the top or bottom so that its
  // right edge lies 2 pixels inside its dock bar's.
  void KeepAtRightEnd();

 protected:
  bool onMouseMove(fw::Message& m);
  // Text mode: laid out horizontally, a button narrower than the button
  // width sizes itself to its text (TBSTYLE_AUTOSIZE) and the others do not;
  // laid out vertically none does.
  void fitTextButtons(bool horizontal);
  fw::FrameWindow* frameWnd() const { return dynamic_cast<fw::FrameWindow*>(frameParent_); }
  fw::Window* frameParent_ = nullptr;
  int buttonWidth_ = 100;
  bool textMode_ = false;
  int position_ = 0;
  bool visible_ = false;
  QvCBar* followBar_ = nullptr;
  bool rightAnchored_ = false;
};

class QvCToolBar : public QvCBar {
 public:
  explicit QvCToolBar(TsWidgetRec* widget) : QvCBar(widget) {}
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  bool CreateDockedToolBar(fw::Window* frame, const std::vector<TsToolRecord>& entries,
                           int position, bool visible, bool textMode, QvCBar* followBar);
  bool CreateToolBar(fw::Window* parent, const std::vector<TsToolRecord>& entries, int position,
                     bool textMode, QvCBar* followBar);
  void LoadButtons(const std::vector<TsToolRecord>& entries);
  // Makes button INDEX of ENTRY (entry number ENTRYNUMBER) with image IMAGE
  // as LoadButtons does; false when the bitmap could not be added.
  bool AddButton(const TsToolRecord& entry, int entryNumber, int index, int image);
  void CalcButtonSizes(const std::vector<TsToolRecord>& entries);
  // N counts from 1 through the buttons that got an image; false outside.
  bool SetButtonState(std::uint32_t n, std::uint32_t flags);
  bool GetButtonState(std::uint32_t n, std::uint32_t* flags) const;

  // The frame's idle update keeps the states the widget gave.
  void onUpdateCommands(fw::FrameWindow*, bool) override {}
  fw::Size calcFixedLayout(bool stretch, bool horizontal) override;

 private:
  bool onClicked(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  std::vector<int> imageList_;  // the entries that received a button image
};

// Installs the tool bar windows of this layer for the toolkit's widgets.
void qvInstallToolBarWindows();
