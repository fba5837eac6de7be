// fw: the window framework of the client, plain Win32 underneath, Unicode.
//
// The contract in short:
// - CommandTarget: an object with a message map. A map is a static table of
//   entries (plain messages, commands and command ranges, notifications and
//   notification ranges, registered messages, reflected child messages and
//   command-state updates) chained to the base class's map; a handler
//   returns true when it handled the message.
// - Window: one object per window handle of this thread (fromHandle). The
//   object is attached while the window is created (so it sees WM_NCCREATE
//   and WM_CREATE, also for the system's control classes), subclasses the
//   window's procedure, and lets go of the handle after WM_NCDESTROY; then,
//   once no message of the window is being handled any more, postNcDestroy
//   runs (a self-deleting class deletes itself there). Notifications of child
//   controls (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, owner draw, scroll) are
//   first offered to the child's object (reflection), then to the parent's
//   own map. No C++ exception leaves a window procedure or a thread: what a
//   handler throws goes to the error reporter (setErrorReporter).
// - UiThread and Application: the message loop with pre-translation and the
//   idle loop (onIdle with its idle count), main and active window; a
//   UiThread is created suspended, resumed, and ends with WM_QUIT.
//   Application is the process's one application object (currentApp).
// - The frame, view, bars and dialogs are in fw_frame.h and fw_dialog.h, the
//   control wrappers in fw_controls.h, GDI and menus in fw_gdi.h.
#pragma once

#ifndef UNICODE
#error "fw is a Unicode framework: build with UNICODE and _UNICODE"
#endif

#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace fw {

namespace detail {
class CreateScope;
}

// ---- Strings, collections ----------------------------------------------------

using String = std::wstring;
template <typename T>
using Array = std::vector<T>;
template <typename T>
using List = std::list<T>;
template <typename V>
using Map32 = std::unordered_map<std::uint32_t, V>;

// The text of string resource ID of the resource module; empty when none.
String loadString(UINT id);
// The part of a resource text before its first '\n' (the status-bar
// message) or behind it (the tooltip); the whole text when it has none.
String messagePart(const String& text);
String tipPart(const String& text);
// Text of the local code page to and from String.
std::string narrow(const String& text);
String widen(const std::string& text);
// printf-style formatting into a String (the text is cut at 4096 characters).
String format(const wchar_t* fmt, ...);

// ---- Exceptions ----------------------------------------------------------------

// The one small hierarchy of the framework's exceptions. They never leave a
// window procedure or a thread entry (the framework catches them there).
class Error : public std::exception {
 public:
  explicit Error(const char* what) : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};
class MemoryError : public Error {
 public:
  MemoryError() : Error("out of memory") {}
};
class ResourceError : public Error {
 public:
  ResourceError() : Error("a resource could not be found, loaded or registered") {}
};
class InvalidArgumentError : public Error {
 public:
  InvalidArgumentError() : Error("invalid argument") {}
};
class OleError : public Error {
 public:
  explicit OleError(HRESULT code) : Error("OLE call failed"), code_(code) {}
  HRESULT code() const { return code_; }

 private:
  HRESULT code_;
};
class DispatchError : public OleError {
 public:
  DispatchError(HRESULT code, String description)
      : OleError(code), description_(std::move(description)) {}
  const String& description() const { return description_; }

 private:
  String description_;
};

// Where exceptions caught at a window procedure, a thread entry or a
// callback are reported: WHERE names the place, WHAT is the exception's text.
// The default writes to the debugger output.
using ErrorReporter = void (*)(const char* where, const char* what);
void setErrorReporter(ErrorReporter reporter);
void reportError(const char* where, const char* what);

// ---- Framework messages and ids ------------------------------------------------

// Messages the framework sends between its windows.
constexpr UINT kMsgSizeParent = 0x0361;          // lParam: SizeParentParams*
constexpr UINT kMsgSetMessageString = 0x0362;    // wParam id, or lParam text when id 0
constexpr UINT kMsgIdleUpdateCommands = 0x0363;  // wParam: disable buttons without handler
constexpr UINT kMsgHelpHitTest = 0x0366;         // lParam: client point; answer: help id
constexpr UINT kMsgPopMessageString = 0x0375;    // wParam: id to show, 0 the idle message

constexpr UINT kIdIdleMessage = 57345;  // string id of the status bar's idle text
constexpr UINT kIdHelp = 0xE146;        // the Help command
constexpr UINT kIdToolBar = 0xE800;
constexpr UINT kIdStatusBar = 0xE801;
constexpr UINT kIdFirstPane = 0xE900;  // the frame's main pane (its view)
constexpr UINT kIdIndicatorCaps = 0xE701;
constexpr UINT kIdIndicatorNum = 0xE702;
constexpr UINT kIdIndicatorScroll = 0xE703;
constexpr UINT kIdIndicatorKana = 0xE706;

// The layout request that a frame sends to its bars (kMsgSizeParent): each
// bar takes its room from an edge of RECT and moves itself through HDWP.
struct SizeParentParams {
  RECT rect;     // the room left for the bars and, at the end, the pane
  HDWP hdwp;     // deferred moves of this layout pass (may be null)
  bool stretch;  // bars span the whole edge
  SIZE used;     // room taken so far (width by left/right, height by top/bottom bars)
};

// ---- Messages and maps ----------------------------------------------------------

// One message as a handler sees it; RESULT is what the window procedure
// answers when the handler says it handled the message.
struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool reflected = false;  // offered to a child by its parent
};

class CommandTarget;
class CommandState;

enum class EntryKind : std::uint8_t {
  kMessage,         // msg
  kRegistered,      // *registered
  kCommand,         // WM_COMMAND, code, id range
  kNotify,          // WM_NOTIFY, code, id range
  kReflectCommand,  // reflected WM_COMMAND with code
  kReflectNotify,   // reflected WM_NOTIFY with code
  kReflectMessage,  // reflected msg (kCtlColorAny: every WM_CTLCOLOR*)
  kUpdateCommand,   // command-state update, id range
};

constexpr UINT kCtlColorAny = 0xFFFF0001;  // message key of all WM_CTLCOLOR* messages

using MessageThunk = bool (*)(CommandTarget& self, Message& m);
using UpdateThunk = void (*)(CommandTarget& self, CommandState& state);

struct MapEntry {
  EntryKind kind;
  UINT msg = 0;   // the message, or the notification code
  UINT code = 0;  // command notification code
  UINT_PTR firstId = 0;
  UINT_PTR lastId = 0;
  const UINT* registered = nullptr;
  MessageThunk handler = nullptr;
  UpdateThunk update = nullptr;
};

struct MessageMap {
  const MessageMap* (*base)();  // the base class's map, null at the root
  std::span<const MapEntry> entries;
};

namespace detail {
template <typename T>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};
template <auto F>
bool callHandler(CommandTarget& self, Message& m) {
  using C = typename MemberOf<decltype(F)>::type;
  return (static_cast<C&>(self).*F)(m);
}
template <auto F>
void callUpdate(CommandTarget& self, CommandState& s) {
  using C = typename MemberOf<decltype(F)>::type;
  (static_cast<C&>(self).*F)(s);
}
}  // namespace detail

// Map entries; F is a member function bool (C::*)(Message&), or for
// onUpdateCommand void (C::*)(CommandState&).
template <auto F>
constexpr MapEntry onMessage(UINT msg) {
  return {EntryKind::kMessage, msg, 0, 0, 0, nullptr, &detail::callHandler<F>, nullptr};
}
// A registered message: *ID is read when messages are matched (0: none yet).
template <auto F>
constexpr MapEntry onRegistered(const UINT* id) {
  return {EntryKind::kRegistered, 0, 0, 0, 0, id, &detail::callHandler<F>, nullptr};
}
// A command from a menu, an accelerator or a control (code 0, BN_CLICKED).
template <auto F>
constexpr MapEntry onCommand(UINT id, UINT code = 0) {
  return {EntryKind::kCommand, WM_COMMAND, code, id, id, nullptr, &detail::callHandler<F>, nullptr};
}
template <auto F>
constexpr MapEntry onCommandRange(UINT first, UINT last, UINT code = 0) {
  return {EntryKind::kCommand,     WM_COMMAND, code, first, last, nullptr,
          &detail::callHandler<F>, nullptr};
}
// A WM_NOTIFY from a child with notification CODE and an id in the range
// (all ids by default; tool ids of tooltips may be window handles).
template <auto F>
constexpr MapEntry onNotify(UINT code, UINT_PTR first = 0, UINT_PTR last = UINTPTR_MAX) {
  return {EntryKind::kNotify, code, 0, first, last, nullptr, &detail::callHandler<F>, nullptr};
}
// Entries of the child: its own notifications, reflected by the parent.
template <auto F>
constexpr MapEntry onReflectCommand(UINT code) {
  return {EntryKind::kReflectCommand, WM_COMMAND, code, 0, 0, nullptr,
          &detail::callHandler<F>,    nullptr};
}
template <auto F>
constexpr MapEntry onReflectNotify(UINT code) {
  return {EntryKind::kReflectNotify, code, 0, 0, 0, nullptr, &detail::callHandler<F>, nullptr};
}
template <auto F>
constexpr MapEntry onReflectMessage(UINT msg) {
  return {EntryKind::kReflectMessage, msg, 0, 0, 0, nullptr, &detail::callHandler<F>, nullptr};
}
template <auto F>
constexpr MapEntry onUpdateCommand(UINT first, UINT last) {
  return {EntryKind::kUpdateCommand, 0, 0, first, last, nullptr, nullptr, &detail::callUpdate<F>};
}

// The enable, check and text state of one command, asked for during the idle
// update (tool bar buttons) and before a popup menu opens (menu items).
class CommandState {
 public:
  UINT id = 0;
  UINT index = 0;                   // button or item index
  HMENU menu = nullptr;             // the menu of a menu item, else null
  class ControlBar* bar = nullptr;  // the bar of a button, else null
  bool handled = false;             // an update handler ran

  virtual ~CommandState() = default;
  virtual void enable(bool on) = 0;
  virtual void check(int state) = 0;  // 0 off, 1 on, 2 indeterminate
  virtual void setText(const wchar_t* text) = 0;
};

// ---- Command targets --------------------------------------------------------------

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  // This class's map; every class with a map overrides both.
  virtual const MessageMap* messageMap() const { return staticMap(); }
  static const MessageMap* staticMap();

  // Runs the command handler of ID (notification CODE) from this target's map
  // chain; true when one handled it.
  virtual bool routeCommand(UINT id, UINT code, Message& m);
  // Runs the update handler of STATE.id; true when one ran.
  virtual bool routeUpdate(CommandState& state);
  // True when the map chain has a command handler for ID.
  virtual bool hasCommandHandler(UINT id);

 protected:
  // The first entry of the map chain that matches; null when none.
  const MapEntry* findEntry(EntryKind kind, UINT msg, UINT code, UINT_PTR id) const;
};

// ---- Windows --------------------------------------------------------------------------

class Window : public CommandTarget {
 public:
  Window();
  ~Window() override;  // destroys a window that still exists
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  HWND handle() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }

  // The object of HWND in this thread's map; null for a window of no object.
  static Window* fromHandle(HWND hwnd);
  // Number of windows in this thread's map.
  static std::size_t mapSize();

  // Creates the window with this object attached from its first message
  // (or, for a class that says it needs none of them, once the window
  // exists). PARENT may be null (top level); for child windows ID is the
  // control id.
  bool createEx(DWORD exStyle, const wchar_t* className, const wchar_t* name, DWORD style,
                const RECT& rect, HWND parent, UINT_PTR idOrMenu, void* param = nullptr);
  bool create(const wchar_t* className, const wchar_t* name, DWORD style, const RECT& rect,
              Window* parent, UINT id);
  // Attaches this object to an existing window and puts its procedure in
  // front of the window's own.
  bool subclassWindow(HWND hwnd);
  bool subclassDlgItem(UINT id, Window* parent);
  // Gives the window back its own procedure and lets go of it.
  HWND unsubclassWindow();
  bool destroyWindow();

  // Registers (once per distinct set of values) a window class with the
  // default window procedure and returns its name; a failure raises
  // ResourceError.
  static const wchar_t* registerClass(UINT style, HCURSOR cursor = nullptr,
                                      HBRUSH background = nullptr, HICON icon = nullptr);

  // Steps a derived class may override.
  virtual bool preCreateWindow(CREATESTRUCTW& cs);
  // Whether the object must see the messages of its window's creation
  // (WM_NCCREATE, WM_CREATE, the first sizes). Those need a creation hook of
  // the thread, which costs several round trips to the window server for
  // each window made; a class whose handlers answer none of them says false
  // and is attached right after the creation call returns.
  virtual bool seesCreationMessages() const { return true; }
  virtual void postNcDestroy();  // default: nothing (the owner deletes the object)
  virtual bool preTranslateMessage(MSG& msg);
  virtual LRESULT windowProc(Message& m);
  // Reflection, notifications and the map; true when handled.
  virtual bool onWndMsg(Message& m);
  // A notification of this window offered back by its parent.
  virtual bool onChildNotify(Message& m);
  // The window's own procedure (the one it had before the object).
  LRESULT callDefault(Message& m);
  LRESULT callDefault(UINT msg, WPARAM wParam, LPARAM lParam);

  // Tooltips for the child windows of this window: the tooltip control asks
  // this window for the texts (TTN_NEEDTEXT with TTF_IDISHWND). The default
  // answer is the tip part of the string resource of the child's id. A
  // mouse message goes to the nearest window with tooltips that has a child
  // under the pointer. The tooltip control is made when it is first needed
  // (a form of many windows with tooltips would otherwise make one hidden
  // top-level window for each of them up front).
  bool enableToolTips(bool on = true);
  // The tooltip control, made now if tooltips are on and it does not exist
  // yet; null when they are off or it could not be made.
  HWND toolTipControl();
  // Hands a mouse message of a descendant to the tooltip control; false
  // when the message is not over one of the window's children.
  bool relayToolTipEvent(const MSG& msg);

  // Plain wrappers.
  LRESULT sendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return SendMessageW(hwnd_, msg, w, l);
  }
  bool postMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return PostMessageW(hwnd_, msg, w, l) != 0;
  }
  bool show(int cmd) const { return ShowWindow(hwnd_, cmd) != 0; }
  bool isVisible() const { return IsWindowVisible(hwnd_) != 0; }
  bool move(const RECT& r, bool repaint = true) const;
  RECT clientRect() const;
  RECT windowRect() const;  // screen coordinates
  String text() const;
  void setText(const wchar_t* text) const { SetWindowTextW(hwnd_, text); }
  UINT id() const { return static_cast<UINT>(GetDlgCtrlID(hwnd_)); }
  HWND parentHandle() const { return GetParent(hwnd_); }
  Window* parent() const { return fromHandle(GetParent(hwnd_)); }
  HWND item(UINT id) const { return GetDlgItem(hwnd_, static_cast<int>(id)); }
  DWORD style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)); }
  DWORD exStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)); }
  void invalidate(bool erase = true) const { InvalidateRect(hwnd_, nullptr, erase); }
  void setFont(HFONT font, bool redraw = true) const {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
  }
  HFONT font() const { return reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)); }

 protected:
  // Handlers of the base map.
  bool onCommandMessage(Message& m);
  bool onNotifyMessage(Message& m);
  // Offers M to the object of CHILD; true when it handled M.
  static bool reflectToChild(HWND child, Message& m);
  // The default tooltip text of TTN_NEEDTEXT A or W.
  bool onToolTipNeedText(Message& m);

 private:
  friend LRESULT CALLBACK routerProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK createHookProc(int, WPARAM, LPARAM);
  friend class detail::CreateScope;
  void attach(HWND hwnd, bool subclass);
  void afterNcDestroy();

  HWND hwnd_ = nullptr;
  WNDPROC previous_ = nullptr;  // the window's own procedure
  HWND tooltip_ = nullptr;
  bool toolTipsOn_ = false;
  std::vector<HWND> tools_;   // children registered with the tooltip control
  int depth_ = 0;             // messages of this window being handled
  bool ncDestroyed_ = false;  // postNcDestroy is due when depth_ returns to 0
  bool creating_ = false;     // inside createEx: a failed creation keeps the object
};

// ---- Threads and the application --------------------------------------------------

class UiThread : public CommandTarget {
 public:
  UiThread();
  ~UiThread() override;  // closes the thread handle (the thread must have ended)
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // The UiThread object of the calling thread (the application on the
  // thread that runs it); null on other threads.
  static UiThread* current();

  // Starts the thread suspended (or running), PRIORITY as SetThreadPriority.
  bool createThread(bool suspended = true, int priority = THREAD_PRIORITY_NORMAL);
  DWORD resume();
  HANDLE handle() const { return thread_; }
  DWORD threadId() const { return threadId_; }
  bool postThreadMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
  // Posts WM_QUIT to the thread.
  bool postQuit(int code = 0) const { return postThreadMessage(WM_QUIT, code, 0); }
  // Waits up to MS for the thread to end; true when it ended.
  bool waitForEnd(DWORD ms) const;
  // The thread's exit code once it ended.
  DWORD exitCode() const;

  // The steps of a thread: initInstance (false ends the thread after
  // exitInstance), run (the message loop, ending with exitInstance).
  virtual bool initInstance() { return true; }
  virtual int exitInstance();
  virtual int run();
  // One message: false when it was WM_QUIT.
  virtual bool pumpMessage();
  // Offers MSG to the windows from its target up to the main window; true
  // when one consumed it.
  virtual bool preTranslateMessage(MSG& msg);
  // Idle work while the queue is empty; COUNT counts the calls since the
  // last message that was not an idle message; true asks for another call.
  // The base updates the command states of the thread's visible frames and
  // its main window on count 0 and asks for no further call from count 1.
  virtual bool onIdle(long count);
  virtual bool isIdleMessage(const MSG& msg);

  Window* mainWindow() const { return mainWindow_; }
  void setMainWindow(Window* w) { mainWindow_ = w; }
  Window* activeWindow() const { return activeWindow_; }
  void setActiveWindow(Window* w) { activeWindow_ = w; }
  // The active window when there is one, else the main window.
  virtual Window* getMainWindow() { return activeWindow_ ? activeWindow_ : mainWindow_; }

  // The message being handled by the loop.
  const MSG& currentMessage() const { return msg_; }

 protected:
  // Makes this object the calling thread's UiThread (the application does so
  // for the thread that runs it).
  void bindToCurrentThread();

 private:
  static unsigned __stdcall threadEntry(void* self);
  int runThread();

  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  Window* mainWindow_ = nullptr;
  Window* activeWindow_ = nullptr;
  MSG msg_{};
  POINT lastMouse_{-1, -1};
  UINT lastMouseMsg_ = 0;
};

class Application : public UiThread {
 public:
  // The one application object; the constructor makes it current.
  Application();
  ~Application() override;

  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // The start of the program: initInstance, then the message loop; the
  // result is the program's exit code. A failed initInstance runs
  // exitInstance and returns its code without a message loop.
  int runMain(HINSTANCE instance, int showCommand);

  HINSTANCE instance() const { return instance_; }
  int showCommand() const { return show_; }
  // Help: the Help command (kIdHelp) calls winHelp; the base does nothing.
  virtual void winHelp(DWORD_PTR data, UINT command);

 protected:
  bool onHelp(Message& m);

 private:
  HINSTANCE instance_ = nullptr;
  int show_ = SW_SHOWNORMAL;
};

namespace detail {
// Frees the calling thread's handle map and frame list (at the end of a UiThread).
void releaseThreadState();
// The frames of the calling thread, which get the idle update.
std::vector<HWND>& threadFrames();
}  // namespace detail

// The application object, or null before it is built.
Application* currentApp();
// The module whose resources the framework loads (the program by default).
HINSTANCE resourceHandle();
void setResourceHandle(HINSTANCE module);

}  // namespace fw
