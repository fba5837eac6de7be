// The frame window of a shell widget and the view of a drawing area.
//
// QvCFrameWnd is a framework frame with the core mixin. It turns moves and
// sizes into the widget's notifications (one resize at the end of a
// size/move loop, not one per step), hands the close request to the widget
// instead of closing, tells the widget after each layout, adds the frame's
// borders to the widget's track limits, and shows and hides the frames it
// owns with itself. It also tells the shell where its menu loops begin and
// end (a menu-bar rebuild asked for while a menu is open waits for the
// end), hands the server's menu commands (0x8000 to 0xAFFF) and their help to the
// shell, answers tooltips and status texts from the shell's command
// strings, realises the shared palette, keeps the notification-area icon
// in step with activation and enters the context-help mode on request.
//
// QvCView is the drawing area's window: the frame's main pane and active
// view, with a message filter (the shell's type-ahead buffer) that may keep
// messages before the view handles them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fw_frame.h"
#include "qv_core.h"

// What the frame reaches outside this layer: the logo window of the client
// program (the About command) and its notification-area icon. The client
// installs them with its logo window; empty members do nothing.
struct QvFrameHooks {
  std::function<void()> showLogoCentered;
  // 1: the icon of an active client (icon 0), 0: the other one (icon 1).
  std::function<void(int)> setTrayState;
};
QvFrameHooks& qvFrameHooks();

// A window that writes the shortcut file of its records (the grid with
// control id 1234 answers the frame's command 0xAFF8).
class QvShortcutWriter {
 public:
  virtual ~QvShortcutWriter() = default;
  virtual bool WriteShortcutFile() = 0;
};

// The server commands of menus travel as id + 0x8000.
inline constexpr UINT kQvFirstServerCommand = 0x8000;
inline constexpr UINT kQvLastServerCommand = 0xAFFF;
inline constexpr UINT kQvCommandAbout = 0xAFFF;
inline constexpr UINT kQvCommandShortcut = 0xAFF8;
inline constexpr int kQvShortcutGridId = 1234;
inline constexpr UINT kQvFrameAccelerators = 140;
// The global atom whose references tell whether an option menu is open.
inline constexpr const wchar_t* kQvOptionMenuAtom = L"option menu atom";

class QvCFrameWnd : public fw::FrameWindow, public QvCCore {
 public:
  explicit QvCFrameWnd(TsWidgetRec* widget) : QvCCore(widget, true) {}
  ~QvCFrameWnd() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // The frame's window, without the client edge the framework adds.
  bool preCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT windowProc(fw::Message& m) override;
  void recalcLayout() override;
  // Keyboard messages first show the focus rectangles, then the
  // framework's accelerators.
  bool preTranslateMessage(MSG& msg) override;
  // 57345: the idle status text; else the status text of the command in
  // the shell's command strings; else the framework's.
  fw::String getMessageString(UINT id) override;

  // Ownership of secondary frames: shown and hidden with this one.
  void SetOwnerFrame(QvCFrameWnd* owner);
  QvCFrameWnd* GetOwnerFrame() const { return owner_; }
  void AddOwnedFrame(QvCFrameWnd* frame);
  void RemoveOwnedFrame(QvCFrameWnd* frame);
  const std::vector<QvCFrameWnd*>& ownedFrames() const { return owned_; }

  // Enters the context-help mode now when this frame is the active window,
  // else on its next activation.
  void OnContextHelpRequest();
  bool contextHelpPending() const { return contextHelpRequested_; }
  // The text the status bar shows as its idle message (the status bar sets
  // the text last put into its message pane).
  // One text with the frame window's idle message.
  void SetIdleStatusText(const std::wstring& text) { setIdleMessage(text.c_str()); }
  const std::wstring& GetIdleStatusText() const { return idleMessage(); }

 protected:
  bool onCreate(fw::Message& m);
  bool onMove(fw::Message& m);
  bool onSize(fw::Message& m);
  bool onEnterSizeMove(fw::Message& m);
  bool onExitSizeMove(fw::Message& m);
  bool onEnterMenuLoop(fw::Message& m);
  bool onExitMenuLoop(fw::Message& m);
  bool onClose(fw::Message& m);
  bool onDestroy(fw::Message& m);
  bool onNcDestroy(fw::Message& m);
  bool onGetMinMaxInfo(fw::Message& m);
  bool onPaletteMessage(fw::Message& m);
  bool onServerCommand(fw::Message& m);
  bool onToolTipNeedText(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onShowWindow(fw::Message& m);
  bool onSetFocus(fw::Message& m);
  bool onKillFocus(fw::Message& m);
  bool onActivate(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);

 private:
  // The shell's command strings entry of ID (tooltip or status text).
  std::u16string commandText(UINT id, bool toolTip) const;

  bool inSizeMove_ = false;
  bool sizePending_ = false;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool contextHelpRequested_ = false;
  QvCFrameWnd* owner_ = nullptr;
  std::vector<QvCFrameWnd*> owned_;
};

// What may keep a view's messages before the view handles them (the
// shell's type-ahead buffer while it is active).
class QvMessageFilter {
 public:
  virtual ~QvMessageFilter() = default;
  virtual bool isActive() const = 0;
  // True when the filter keeps MESSAGE: the view does not handle it.
  virtual bool consume(const MSG& message) = 0;
};

// The drawing area's window: the frame's main pane (control id 0xE900,
// which the frame's layout gives the room its bars leave) and, while it
// exists, the frame's active view.
class QvCView : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  void SetMessageFilter(QvMessageFilter* filter) { filter_ = filter; }
  QvMessageFilter* messageFilter() const { return filter_; }
  bool onWndMsg(fw::Message& m) override;
  // Keys go to the shell's type-ahead buffer first (qv_shell.cpp).
  LRESULT windowProc(fw::Message& m) override;

 protected:
  bool onViewCreate(fw::Message& m);
  // The frame's layout sized the view: the widget takes the client size.
  bool onSize(fw::Message& m);
  bool onMouseActivate(fw::Message& m);
  bool onViewDestroy(fw::Message& m);

 private:
  fw::FrameWindow* parentFrame() const;
  QvMessageFilter* filter_ = nullptr;
};
