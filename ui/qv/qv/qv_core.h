// The native window layer's core: every window of a toolkit widget is a
// framework window that carries a QvCCore as its second base. The core
// points back to the widget and holds the window's two cursors; it turns
// the window's key, mouse, focus, help and tooltip messages into toolkit
// events and widget calls.
//
// QvCWnd is the plain window of a widget (the window of every widget class
// that chooses no other) and the base of the windows the client draws.
// qvInstallWindowSystem() lets the toolkit's widgets create and drive such
// windows.
#pragma once

#ifndef UNICODE
#error "the native window layer is built for Unicode"
#endif

#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <functional>
#include <string>

#include "fw.h"
#include "fw_controls.h"
#include "ts_fontset.h"
#include "ts_widget.h"

class QvCCore {
 public:
  QvCCore(TsWidgetRec* widget, bool inheritCursor);
  virtual ~QvCCore();
  QvCCore(const QvCCore&) = delete;
  QvCCore& operator=(const QvCCore&) = delete;

  // Store a cursor and refresh the shape under the pointer at once.
  void SetOverrideCursor(HCURSOR cursor);
  void SetDefaultCursor(HCURSOR cursor);
  // The cursor rule for a WM_SETCURSOR of this window; true when a cursor
  // was set. Remembers the message and this core for later refreshes.
  bool OnSetCursor(const MSG& message);
  // The cursor rule for a WM_SETCURSOR M that WINDOW (this core's window)
  // receives: only for the pointer over WINDOW itself; true when a cursor
  // was set.
  bool OnSetCursorMessage(HWND window, const fw::Message& m);
  // M as a MSG, with the time and pointer position of the message being
  // handled.
  static MSG AsMsg(const fw::Message& m);
  // Builds a key (5 pressed, 6 released) or character (7) event and passes
  // it to the widget; the widget's answer, 0 without widget. Alt+F4 is not
  // passed on.
  LRESULT SendKeyEvent(int kind, UINT key);
  // Help-mode hit test of WINDOW at the client point in LPARAM; always 1.
  LRESULT OnHelpHitTest(HWND window, LPARAM lParam);
  // WM_HELP: the help callbacks (-1, -1, -1, MODE) when no modifier is held.
  LRESULT OnHelp(int mode);
  // A tooltip's text request for a tool window; true when answered.
  bool OnToolTipNeedText(HWND ownWindow, NMHDR* notification, LRESULT* result);
  std::u16string GetToolTipText() const;
  // Window name of a creation from the widget's wide name.
  void SetWindowName(CREATESTRUCTW& cs);

  QvCCore* GetParentCore() const;
  HCURSOR FindOverrideCursor() const;
  HCURSOR FindDefaultCursor() const;
  static HWND ChildFromPoint(HWND window, int x, int y);
  static bool IsHelpKeyFree();

  // Mouse input of the drawing windows (their handlers call these).
  void OnButtonDown(HWND window, int button, WPARAM wParam, LPARAM lParam);
  void OnButtonUp(HWND window, int button, WPARAM wParam, LPARAM lParam);
  void OnButtonDblClk(HWND window, int button, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam);
  void OnMouseWheel(HWND window, WPARAM wParam);

  // The core of a window of this layer, null for other windows.
  static QvCCore* fromHandle(HWND hwnd);
  // The framework window that carries this core.
  fw::Window* nativeWindow() { return dynamic_cast<fw::Window*>(this); }
  HWND coreHandle() {
    fw::Window* w = nativeWindow();
    return w ? w->handle() : nullptr;
  }
  static bool isLive(const QvCCore* core);
  static QvCCore* currentCursorCore();
  // The lines per wheel notch, read once.
  static UINT wheelScrollLines();

  TsWidgetRec* widget;
  HCURSOR overrideCursor = nullptr;
  HCURSOR defaultCursor = nullptr;
  bool inheritCursor;

 private:
  std::wstring windowName_;  // the name a creation points at
};

// The modifier mask now (Shift 1, Ctrl 4, Alt 8) and the mouse state of a
// message's MK_ flags (Shift 1, Ctrl 4, buttons 0x100, 0x200, 0x400).
std::uint32_t qvModifierMask();
std::uint32_t qvMouseState(WPARAM wParam);

// Whether the window itself carries WS_VISIBLE (read from the window's own
// data, without a round trip to the window server). A window that is not
// shown has nothing on the screen to repaint and is painted whole when it is
// shown; invalidating it, or asking a control to redraw after a change, only
// costs round trips (several for each control of a form being built).
inline bool qvShownItself(HWND h) {
  return h && (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}
inline void qvInvalidateShown(HWND h) {
  if (qvShownItself(h)) InvalidateRect(h, nullptr, TRUE);
}
// Sets the window's text unless it shows that text already (a static or a
// button repaints for each setting, which costs round trips even while
// hidden).
inline void qvSetWindowText(HWND h, const std::wstring& text) {
  if (!h) return;
  if (GetWindowTextLengthW(h) == static_cast<int>(text.size())) {
    std::wstring now(text.size() + 1, L'\0');
    int n = GetWindowTextW(h, now.data(), static_cast<int>(now.size()));
    if (n == static_cast<int>(text.size()) && now.compare(0, text.size(), text) == 0) return;
  }
  SetWindowTextW(h, text.c_str());
}
// WM_SETFONT, redrawn only when the window is shown.
inline void qvSetFont(HWND h, HFONT font) {
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), qvShownItself(h));
}

// Copies TEXT into the notification's own 80-character buffer (the locale's
// multibyte text for the A form).
void QvCopyToolTipText(const std::u16string& text, NMHDR* notification);

// The toolkit pixel of a system colour in the shared colour table, and the
// shared palette selected into DC (realised once after it changed).
TsPixel QvSysColorPixel(int index);
void QvSelectSharedPalette(HDC dc);

class QvCWnd : public fw::Window, public QvCCore {
 public:
  explicit QvCWnd(TsWidgetRec* widget) : QvCCore(widget, true) {}
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  bool preCreateWindow(CREATESTRUCTW& cs) override;
  void postNcDestroy() override { delete this; }
  // Message handling holds the toolkit's destroy phase: a callback may
  // destroy the widget while its window is still handling the message.
  LRESULT windowProc(fw::Message& m) override;

 protected:
  bool onCreate(fw::Message& m);
  bool onSetFocus(fw::Message& m);
  bool onKillFocus(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onToolTip(fw::Message& m);
  bool onEraseBackground(fw::Message& m);
  bool onSizeParent(fw::Message& m);
  // The WM_HELP mode of this class (0; 1 for some controls).
  virtual int helpMode() const { return 0; }
};

// Creates a QvCWnd for WIDGET: STYLE, the rectangle, PARENT (null: none),
// control ID, the widget's name. Null (the object deleted) on failure.
QvCWnd* qvCreateWidgetWindow(TsWidgetRec* widget, HWND parent, const std::u16string& name,
                             DWORD style, const RECT& rect, UINT id);

// Installs the window system of this layer for the toolkit's widgets, and
// the control windows of qv_controls.h.
void qvInstallWindowSystem();
// Installs the shells' frame windows (qv_shell.cpp); qvInstallWindowSystem
// does it.
void qvInstallShellWindows();

// ---- The windows of the widget kinds ----
// A static text or frame edge of a widget; its text colour comes from the
// widget (its parent reflects WM_CTLCOLORSTATIC to it).
class QvCStatic : public fw::Static, public QvCCore {
 public:
  explicit QvCStatic(TsWidgetRec* widget) : QvCCore(widget, true) {}
  // Its handlers answer nothing of the window's creation.
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  // A Windows colour, or TsWindowSystem::kSystemTextColor.
  void setTextColor(COLORREF color) { textColor_ = color; }
  COLORREF textColor() const { return textColor_; }

 protected:
  bool onCtlColor(fw::Message& m);

 private:
  COLORREF textColor_ = TsWindowSystem::kSystemTextColor;
};

// The frame's group box: a button control of the widget.
class QvCGroupBox : public fw::Button, public QvCCore {
 public:
  explicit QvCGroupBox(TsWidgetRec* widget) : QvCCore(widget, true) {}
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override {
    TsDestroyHold hold;
    return fw::Button::windowProc(m);
  }
};

// The colour cell: its client area in the widget's background inside a
// black border of the widget's border width, painted as its background.
class QvCColorWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

 protected:
  bool onColorErase(fw::Message& m);
};

// The drawing area's window QvCView and the shell's frame are in qv_frame.h.

// ---- What the test display cannot vary ----
// Tests install their own answers; an empty function asks the system.
struct QvDisplaySeams {
  std::function<bool(HWND)> nonPaletteDisplay;
  std::function<int()> screenHeight;
  std::function<void()> beep;
  // The beep of a message box being shown, by its type (0x10, 0x30, 0x40, 0).
  std::function<void(unsigned)> messageBeep;
  // Whether shells are shown without taking the activation (the test
  // display has no window manager to hand it over).
  std::function<bool()> showWithoutActivation;
};
QvDisplaySeams& qvSeams();
// What the application hands the toolkit at its start (null members: none).
struct QvToolkitSettings {
  // The ten font texts of the resource database (fontName80 ... fontItalic132).
  const char* const* databaseFonts;
  // The face settings of the default font sets.
  const TsApplicationFontSettings* fonts;
  // Brings the message window forward for the character-set layer's errors.
  int (*raiseMessageWindow)();
  // The main (logo) window, its hooks, and where wake-up messages go.
  const struct QvLogoHooks* logo;
  HWND mainWindow;
};
// The toolkit's start in the client: this layer's window system installed,
// the settings handed in, TsToolkitStart (the colour table first, then the
// toolkit object), then the locale step TsSetLocale (the character-set
// layer's locale, the display, the default font sets); answers the locale
// step's result.
bool QvStartToolkit(const QvToolkitSettings& settings);
