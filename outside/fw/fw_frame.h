// fw: frames, views and control bars.
//
// A FrameWindow lays out its control bars and its main pane (the child with
// id kIdFirstPane, normally a View): recalcLayout sends kMsgSizeParent to
// every child; each visible bar takes its room from the edge its alignment
// bits name and the pane gets what is left. The frame shows message texts
// in its status bar (kMsgSetMessageString, kMsgPopMessageString, menu
// selection, tool bar fly-by), translates its accelerators, routes commands
// and command-state updates to its active view, itself and the application,
// updates its bars' command states at idle time and runs the context-help
// mode. A bar either stays where its alignment puts it or, once the frame
// enables docking, lies in one of the frame's four dock bars (rows of bars
// on one side, each bar at its own offset in its row) or floats in a small
// frame of its own (fw_dock.cpp). Frames and views delete themselves after
// their window is gone; bars do not (their owner deletes them).
#pragma once

#include <vector>

#include "fw.h"
#include "fw_gdi.h"

namespace fw {

// Bar style bits (the style word of a bar's create call also carries them;
// they are taken out before the window is made).
constexpr DWORD kBarAlignLeft = 0x1000;
constexpr DWORD kBarAlignTop = 0x2000;
constexpr DWORD kBarAlignRight = 0x4000;
constexpr DWORD kBarAlignBottom = 0x8000;
constexpr DWORD kBarAlignAny = 0xF000;
constexpr DWORD kBarBorderLeft = 0x0100;
constexpr DWORD kBarBorderTop = 0x0200;
constexpr DWORD kBarBorderRight = 0x0400;
constexpr DWORD kBarBorderBottom = 0x0800;
constexpr DWORD kBarBorderAny = 0x0F00;
constexpr DWORD kBarBorder3d = 0x0080;
constexpr DWORD kBarFlyBy = 0x0020;
constexpr DWORD kBarToolTips = 0x0010;
constexpr DWORD kBarSizeDynamic = 0x0004;
constexpr DWORD kBarGripper = 0x00400000;
constexpr DWORD kBarFloating = 0x0001;  // set while the bar lies in a floating frame
constexpr DWORD kBarOrientHorz = kBarAlignTop | kBarAlignBottom;
constexpr DWORD kBarOrientVert = kBarAlignLeft | kBarAlignRight;
constexpr DWORD kBarTop = kBarAlignTop | kBarBorderBottom;
constexpr DWORD kBarBottom = kBarAlignBottom | kBarBorderTop;
constexpr DWORD kBarAll = 0x0040FFFF;  // every bit that belongs to the bar, not the window

// Status bar pane styles.
constexpr UINT kPaneNormal = 0;
constexpr UINT kPaneNoBorders = 0x0100;
constexpr UINT kPanePopOut = 0x0200;
constexpr UINT kPaneDisabled = 0x04000000;
constexpr UINT kPaneStretch = 0x08000000;

// Modes of a bar's dynamic layout (ControlBar::calcDynamicLayout).
constexpr DWORD kLayoutStretch = 0x01;   // span the frame's edge
constexpr DWORD kLayoutHorz = 0x02;      // the bar lies horizontally
constexpr DWORD kLayoutMruWidth = 0x04;  // wrap at the width last committed while floating
constexpr DWORD kLayoutHorzDock = 0x08;  // docked at the top or bottom
constexpr DWORD kLayoutVertDock = 0x10;  // docked at the left or right
constexpr DWORD kLayoutLengthY = 0x20;   // the length is the height wanted, not the width
constexpr DWORD kLayoutCommit = 0x40;    // the buttons take the layout
// The width that wraps nothing.
constexpr int kLayoutNoWrap = 32767;

// The frame's dock bars, one per side.
constexpr UINT kIdDockBarTop = 0xE81B;
constexpr UINT kIdDockBarLeft = 0xE81C;
constexpr UINT kIdDockBarRight = 0xE81D;
constexpr UINT kIdDockBarBottom = 0xE81E;

class FrameWindow;
class View;
class DockBar;
class FloatingFrame;

class ControlBar : public Window {
 public:
  ~ControlBar() override;  // leaves its dock bar or floating frame
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  DWORD barStyle() const { return barStyle_; }
  // Sets the bar bits; onBarStyleChange sees the old and new values.
  void setBarStyle(DWORD style);
  virtual void onBarStyleChange(DWORD oldStyle, DWORD newStyle);
  bool isHorizontal() const { return (barStyle_ & kBarOrientHorz) != 0; }
  FrameWindow* frame() const { return frame_; }
  // Extra room around the bar's contents, in pixels.
  void setBorders(const RECT& borders) { borders_ = borders; }

  // Docking: the sides (kBarAlign* bits) this bar may dock to; 0 none.
  void enableDocking(DWORD alignment) { dockStyle_ = alignment & kBarAlignAny; }
  DWORD dockStyle() const { return dockStyle_; }
  // The dock bar that holds this bar; null when floating or not docked.
  DockBar* dockBar() const { return dockBar_; }
  // The floating frame that holds this bar; null when it does not float.
  FloatingFrame* floatingFrame() const { return floating_; }
  bool isFloating() const { return floating_ != nullptr; }

  // The bar's size in the layout: STRETCH spans the edge, HORIZONTAL says how
  // the bar lies.
  virtual Size calcFixedLayout(bool stretch, bool horizontal);
  // The bar's size for LENGTH (-1: none) in MODE (kLayout* bits); bars with
  // kBarSizeDynamic are laid out through it by their dock bar and floating
  // frame. Here the fixed layout.
  virtual Size calcDynamicLayout(int length, DWORD mode);
  // Updates the states of the bar's commands through TARGET (idle time);
  // DISABLE disables the commands that no one handles.
  virtual void onUpdateCommands(FrameWindow* target, bool disable);
  // Painting of the non-client area: the borders of the style bits into the
  // window rectangle WINDOW (window coordinates), then the gripper into its
  // strip GRIPPER.
  virtual void drawBorders(Dc& dc, const Rect& window);
  virtual void drawGripper(Dc& dc, const Rect& gripper);

 protected:
  // Creates the window of CLASSNAME with the bar bits of STYLE kept apart.
  bool createBar(DWORD exStyle, const wchar_t* className, DWORD style, DWORD controlStyle,
                 FrameWindow* frame, UINT id);
  // Room taken by the borders and the gripper.
  RECT nonClientExtra() const;
  // SIZE with the frame's client width (horizontal) or height when STRETCH.
  Size stretchToFrame(Size size, bool stretch, bool horizontal) const;
  bool onSizeParent(Message& m);
  bool onIdleUpdate(Message& m);
  bool onNcCalcSize(Message& m);
  bool onNcPaint(Message& m);

  DWORD barStyle_ = 0;
  FrameWindow* frame_ = nullptr;
  RECT borders_{0, 0, 0, 0};

 private:
  friend class DockBar;
  friend class FloatingFrame;
  friend class FrameWindow;
  DWORD dockStyle_ = 0;
  DockBar* dockBar_ = nullptr;
  FloatingFrame* floating_ = nullptr;
};

// One side of a frame where bars dock: rows of bars, each bar at its offset
// along the row (a bar never overlaps the one before it). The dock bar
// spans its side and is as deep as its rows of visible bars.
class DockBar : public ControlBar {
 public:
  ~DockBar() override;  // its bars are docked nowhere from then on
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  bool create(FrameWindow* frame, UINT id);
  // Takes BAR into this side. DROP (screen coordinates, may be null): the
  // row under its top-left corner (left side: its left), at its offset;
  // without it, or beyond the rows, a new last row.
  void dock(ControlBar* bar, const RECT* drop);
  // Lets go of BAR; false when it was not here.
  bool remove(ControlBar* bar);
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The row of BAR, -1 when it is not here.
  int rowOf(const ControlBar* bar) const;
  const std::vector<ControlBar*> bars() const;
  // Moves BAR to OFFSET along its row (it still keeps clear of the bar
  // before it); the frame lays out again.
  void setOffset(ControlBar* bar, int offset);

  Size calcFixedLayout(bool stretch, bool horizontal) override;
  // Commands and notifications of the docked bars go on to the frame.
  bool onWndMsg(Message& m) override;
  void postNcDestroy() override;  // the frame made it: deletes it

 private:
  struct Slot {
    ControlBar* bar;
    int offset;
  };
  // Places the visible bars (when PLACE) and answers the depth of the rows.
  int layoutRows(bool place);
  std::vector<std::vector<Slot>> rows_;
};

// The small frame in which a bar floats: a tool window owned by the frame,
// its client area the bar's size.
class FloatingFrame : public Window {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  bool create(FrameWindow* frame, ControlBar* bar, POINT at);
  ControlBar* bar() const { return bar_; }
  // Sizes the window to the bar's floating layout.
  void fitToBar();
  // Centres the window on the frame's window.
  void centerOnFrame();
  void postNcDestroy() override;  // deletes the floating frame
  // Commands and notifications of the bar go on to the frame.
  bool onWndMsg(Message& m) override;

 protected:
  bool onClose(Message& m);
  // The frame of a bar of dynamic size is sized by the user: the bar's
  // rows for the width (or, at the top or bottom edge, the height) asked,
  // committed, and the frame fitted to them.
  bool onSizing(Message& m);
  bool onGetMinMaxInfo(Message& m);

 private:
  friend class ControlBar;
  friend class FrameWindow;
  FrameWindow* frame_ = nullptr;
  ControlBar* bar_ = nullptr;
};

class ToolBar : public ControlBar {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // A tool bar with CONTROLSTYLE (TBSTYLE_*), STYLE (window and bar bits),
  // BORDERS and ID as child of FRAME.
  bool createEx(FrameWindow* frame, DWORD controlStyle = TBSTYLE_FLAT,
                DWORD style = WS_CHILD | WS_VISIBLE | kBarTop, const RECT& borders = {},
                UINT id = kIdToolBar);
  // Buttons for IDS (0 a separator), images in order; without IDS COUNT
  // empty buttons.
  bool setButtons(const UINT* ids, int count);
  int buttonCount() const { return static_cast<int>(sendMessage(TB_BUTTONCOUNT)); }
  int commandToIndex(UINT id) const { return static_cast<int>(sendMessage(TB_COMMANDTOINDEX, id)); }
  bool setButtonInfo(int index, UINT id, UINT style, int image) const;
  bool buttonInfo(int index, UINT* id, UINT* style, int* image) const;
  bool setButtonText(int index, const wchar_t* text) const;
  String buttonText(int index) const;
  bool itemRect(int index, RECT* r) const {
    return sendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(r)) !=
           0;
  }
  // TBSTATE_* of the button with command ID.
  UINT buttonState(UINT id) const { return static_cast<UINT>(sendMessage(TB_GETSTATE, id)); }
  bool setButtonState(UINT id, UINT state) const {
    return sendMessage(TB_SETSTATE, id, MAKELPARAM(state, 0)) != 0;
  }
  // Adds COUNT images from BITMAP; the index of the first, -1 on failure.
  int addBitmap(HBITMAP bitmap, int count) const;
  void setSizes(SIZE button, SIZE image) const;

  // The fixed layout: one row when HORIZONTAL, else one column; the
  // buttons take it.
  Size calcFixedLayout(bool stretch, bool horizontal) override;
  // Rows of buttons wrapped at a width: the most-recently-used one
  // (kLayoutMruWidth), unlimited when docked horizontally, none (a column)
  // when docked vertically, else LENGTH, searched down to the narrowest
  // width that gives no more rows; with kLayoutLengthY the narrowest width
  // whose rows fit into the height LENGTH. A docked layout asked without a
  // length, MRU width or commit is the fixed one. A committed layout, and a
  // docked one, is given to the buttons (their wrap states); committed while
  // floating, its width becomes the most-recently-used one.
  Size calcDynamicLayout(int length, DWORD mode) override;
  // The width a floating layout last committed (contents, without borders).
  int mruWidth() const { return mruWidth_; }
  // The sizes the control answered to the last TB_SETBUTTONSIZE or
  // TB_SETBITMAPSIZE.
  Size buttonSize() const { return buttonSize_; }
  Size imageSize() const { return imageSize_; }
  // The smallest button width of the last TB_SETBUTTONWIDTH, 0 before one.
  int minButtonWidth() const { return minButtonWidth_; }
  void onUpdateCommands(FrameWindow* target, bool disable) override;

 protected:
  // The layout of calcDynamicLayout, without the shortcut to the fixed one;
  // HORZDOCKWIDTH is the wrap width when docked horizontally.
  Size calcLayout(int length, DWORD mode, int horzDockWidth = kLayoutNoWrap);
  bool onHotItemChange(Message& m);
  // The size messages, the setting change and the font go to the control
  // with TBSTYLE_FLAT and TBSTYLE_TRANSPARENT set while it handles them, so
  // that it measures as a flat bar; the sizes it answers are kept.
  bool onFlatSizeMessage(Message& m);
  bool onSetButtonWidth(Message& m);

 private:
  int mruWidth_ = kLayoutNoWrap;
  Size buttonSize_;
  Size imageSize_;
  int minButtonWidth_ = 0;
};

class StatusBar : public ControlBar {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  bool create(FrameWindow* frame, DWORD style = WS_CHILD | WS_VISIBLE | kBarBottom,
              UINT id = kIdStatusBar);
  // One pane per id: 0 a pane without text, another id the pane whose text
  // is the string resource of the id (its width fits that text); the key
  // indicators show their text while their key is locked.
  bool setIndicators(const UINT* ids, int count);
  int paneCount() const { return static_cast<int>(panes_.size()); }
  int commandToIndex(UINT id) const;
  bool setPaneInfo(int index, UINT id, UINT style, int width);
  bool paneInfo(int index, UINT* id, UINT* style, int* width) const;
  bool setPaneText(int index, const wchar_t* text, bool update = true);
  String paneText(int index) const;
  bool itemRect(int index, RECT* r) const {
    return sendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(r)) != 0;
  }

  Size calcFixedLayout(bool stretch, bool horizontal) override;
  void onUpdateCommands(FrameWindow* target, bool disable) override;

 protected:
  bool onSize(Message& m);
  bool onSetFont(Message& m);
  // Gives the control the pane edges and texts.
  void applyPanes();
  void measureHeight();

 private:
  struct Pane {
    UINT id;
    UINT style;
    int width;
    String text;
  };
  std::vector<Pane> panes_;
  int height_ = 0;
};

// A bar made from a dialog template, its controls' commands routed to the frame.
class DialogBar : public ControlBar {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // From dialog resource TEMPLATEID, or from TMPL in memory (kept by the caller
  // while the call runs); the template is a child window's (WS_CHILD) and
  // its size is the bar's size.
  bool create(FrameWindow* frame, UINT templateId, DWORD style, UINT id);
  bool create(FrameWindow* frame, const DLGTEMPLATE* tmpl, DWORD style, UINT id);

  Size calcFixedLayout(bool stretch, bool horizontal) override;
  bool routeCommand(UINT id, UINT code, Message& m) override;

 private:
  bool createFrom(FrameWindow* frame, UINT templateId, const DLGTEMPLATE* tmpl, DWORD style,
                  UINT id);
  Size size_;
};

class FrameWindow : public Window {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // A top-level frame; OWNER (may be null) owns it; MENUID loads its menu.
  bool create(const wchar_t* title, DWORD style, const RECT& r, HWND owner = nullptr,
              UINT menuId = 0);
  bool preCreateWindow(CREATESTRUCTW& cs) override;  // adds WS_EX_CLIENTEDGE
  void postNcDestroy() override;                     // deletes the frame
  bool preTranslateMessage(MSG& msg) override;       // accelerators

  bool loadAccelerators(UINT id);
  HACCEL accelerators() const { return accel_; }

  // Lays out the bars and the main pane.
  virtual void recalcLayout();
  // Lays out the children with ids FIRST..LAST in the client area; the child
  // PANEID takes the rest. With CLIENTRECT, only computes the rest.
  void repositionBars(UINT first, UINT last, UINT paneId, bool stretch = true,
                      RECT* clientRect = nullptr);
  // The bars of this frame: its children that are ControlBar objects, the
  // bars in its dock bars and the floating ones.
  std::vector<ControlBar*> controlBars() const;
  // Shows or hides BAR; DELAY leaves the new layout to the idle update.
  // A floating bar shows or hides with its floating frame.
  void showControlBar(ControlBar* bar, bool show, bool delay);

  // Docking: makes the dock bars of the sides in ALIGNMENT (kBarAlign*
  // bits); the bars docked later lie inside them.
  void enableDocking(DWORD alignment);
  DockBar* dockBar(UINT id) const;
  // Docks BAR into dock bar ID (0: the first side of top, bottom, left and
  // right that both the bar and the frame allow) at DROP (screen
  // coordinates, may be null). A floating bar leaves its floating frame.
  // False when there is no such dock bar.
  bool dockControlBar(ControlBar* bar, UINT id = 0, const RECT* drop = nullptr);
  // Floats BAR in a floating frame whose top-left is AT (screen); ALIGN
  // (kBarAlignTop or kBarAlignLeft...) gives its orientation. The frame, or
  // null on failure.
  FloatingFrame* floatControlBar(ControlBar* bar, POINT at, DWORD align);

  // Message texts: the text of ID (getMessageString) or TEXT in the status bar.
  void setMessageString(UINT id);
  void setMessageText(const wchar_t* text);
  // The status-bar text of command or string ID (kIdIdleMessage: the idle
  // text, the one set with setIdleMessage when there is one).
  virtual String getMessageString(UINT id);
  // The text shown when no other message is (an empty text: the string
  // resource kIdIdleMessage again).
  void setIdleMessage(const wchar_t* text) { idleMessage_ = text ? text : L""; }
  const String& idleMessage() const { return idleMessage_; }
  StatusBar* messageBar() const;

  // The view that gets commands first and the focus with the frame: a View
  // or another pane window that takes that part.
  Window* activeView() const { return activeView_; }
  void setActiveView(Window* view) { activeView_ = view; }

  // Minimum and maximum tracking sizes of the window (-1: the system's).
  void setTrackLimits(SIZE minSize, SIZE maxSize) {
    minTrack_ = minSize;
    maxTrack_ = maxSize;
  }

  // The context-help mode: the next click on a window of this frame asks that
  // window for its help id (kMsgHelpHitTest) and passes it to the
  // application's winHelp; Escape, a right click or losing the capture end
  // the mode. The result is the help id, 0 when cancelled.
  DWORD_PTR enterContextHelp();
  bool inContextHelp() const { return inHelpMode_; }

  // Command routing: the active view, the frame, the application.
  bool routeCommand(UINT id, UINT code, Message& m) override;
  bool routeUpdate(CommandState& state) override;
  bool hasCommandHandler(UINT id) override;

 protected:
  bool onSize(Message& m);
  bool onSetMessageStringMsg(Message& m);
  bool onPopMessageString(Message& m);
  bool onMenuSelect(Message& m);
  bool onInitMenuPopup(Message& m);
  bool onIdleUpdate(Message& m);
  bool onSetFocus(Message& m);
  bool onSysCommand(Message& m);
  bool onGetMinMaxInfo(Message& m);
  bool onNcDestroy(Message& m);

 private:
  HACCEL accel_ = nullptr;
  String idleMessage_;
  Window* activeView_ = nullptr;
  UINT lastMessageId_ = 0;
  bool layoutPending_ = false;
  bool inHelpMode_ = false;
  SIZE minTrack_{-1, -1};
  SIZE maxTrack_{-1, -1};

  // Takes BAR out of its dock bar or floating frame.
  void detachBar(ControlBar* bar);
};

class View : public Window {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // The main pane of FRAME (id kIdFirstPane) or another child view.
  bool create(FrameWindow* frame, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = kIdFirstPane);
  void postNcDestroy() override;  // deletes the view
  FrameWindow* frame() const;
  virtual void onDraw(Dc& dc);

 protected:
  bool onPaint(Message& m);
  bool onMouseActivate(Message& m);
  bool onDestroy(Message& m);
};

}  // namespace fw
