// The widget record: the toolkit object that owns a native window. It
// realizes (creates its window through the window system), maps, stacks,
// enables, carries two cursors, takes the keyboard focus and is the entry
// point of key events with their classification into keypresses and
// traversal keys.
//
// The widget reaches its window only through TsWindowSystem, which the
// native window layer installs; the window object is opaque here (its
// QvCCore). Without a window system nothing can be created.
#pragma once

#include <cstdint>
#include <string>

#include "ts_event.h"
#include "ts_rectobj.h"

class QvCCore;  // the native window layer's core of a window
class TsCursorRec;
class TsWidgetRec;

// What a widget asks of its native window. WINDOW is the window object (its
// core) as the widget holds it.
class TsWindowSystem {
 public:
  enum class Stack { kTop, kBottom, kTopmost, kNotTopmost, kAfter };
  virtual ~TsWindowSystem() = default;
  // Makes the generic widget window: a child window of PARENT (null: none)
  // whose core points back to WIDGET. Answers null on failure.
  virtual void* createWidgetWindow(TsWidgetRec* widget, void* parent, const std::u16string& name,
                                   std::uint32_t style, int x, int y, int width, int height,
                                   int id);
  // Destroys WINDOW when it still exists.
  virtual void destroyWindow(void* window);
  // Clears the back pointer of WINDOW's core.
  virtual void clearWidget(void* window);
  virtual void setDefaultCursor(void* window, void* cursor);
  virtual void setOverrideCursor(void* window, void* cursor);
  // Shows normally or hides.
  virtual void show(void* window, bool visible);
  virtual bool isVisible(void* window);
  virtual void invalidate(void* window);
  // Repaints the non-client frame of WINDOW (its border).
  virtual void redrawFrame(void* window);
  // Position and size, no z-order change, no activation, frame changed.
  virtual void setGeometry(void* window, int x, int y, int width, int height);
  virtual void enable(void* window, bool on);
  // Z-order without moving, sizing or activating; kAfter puts WINDOW
  // directly below RELATIVE.
  virtual void stack(void* window, Stack how, void* relative);
  virtual void circulateChildren(void* window, bool up);
  // Puts WINDOW directly above SIBLING (after the window that precedes it);
  // false, doing nothing, when SIBLING is the topmost.
  virtual bool stackAbove(void* window, void* sibling);
  // WINDOW's parent window (null: none, or not one of this layer's).
  virtual void* parentWindow(void* window);
  // Stores the address of NAME in the window's user data.
  virtual void setUserData(void* window, const char* name);
  virtual bool isActive(void* window);
  virtual void setFocus(void* window);
  // The system's handle of WINDOW (null: none), for drawing into it.
  virtual void* handle(void* window);

  // ---- The windows of the widget kinds ----
  // The native window kinds the widget classes make: the plain window of
  // createWidgetWindow, the colour cell, a static text or frame edge, a
  // group box, the frame's document view, and the drawn windows.
  enum class Kind {
    kPlain,
    kColorCell,
    kStatic,
    kGroupBox,
    kView,
    // The drawn windows: a drawing surface, a graphics window, the invisible
    // window of tooltips and status texts, a scrolled window's clipping window.
    kDrawing,
    kGraphics,
    kPseudo,
    kScrolled,
    // The browse button's drawn triangle.
    kBrowseButton,
  };
  // Makes a window of KIND as createWidgetWindow does, with window TEXT
  // and the extended style EXSTYLE. Null on failure (the default makes none).
  virtual void* createKindWindow(TsWidgetRec* widget, Kind kind, void* parent,
                                 const std::u16string& text, std::uint32_t style,
                                 std::uint32_t exStyle, int x, int y, int width, int height,
                                 int id);
  virtual void setText(void* window, const std::u16string& text);
  // Gives WINDOW the Windows font FONT (a font set's font()).
  virtual void setFont(void* window, void* font);
  // Replaces the style bits under MASK by BITS.
  virtual void replaceStyle(void* window, std::uint32_t mask, std::uint32_t bits);
  // The same for the extended style bits.
  virtual void replaceExStyle(void* window, std::uint32_t mask, std::uint32_t bits);
  // The input method's composition window of WINDOW at client pixel (X, Y),
  // or back where the input method puts it by default.
  virtual void placeComposition(void* window, int x, int y);
  virtual void resetComposition(void* window);
  // The text colour of a static text: a Windows colour (red in the low
  // byte), or kSystemTextColor for the system's window-text colour.
  static constexpr std::uint32_t kSystemTextColor = 0xFFFFFFFF;
  virtual void setTextColor(void* window, std::uint32_t colorRef);

  // ---- What the test display cannot vary (tests replace these) ----
  // Whether a monitor that WINDOW's device context reaches is not
  // palette-based (the first decides when every display shares one format).
  virtual bool nonPaletteDisplay(void* window);
  // The height of the primary screen in pixels.
  virtual int screenHeight();
  // The system's default beep.
  virtual void beep();

  static TsWindowSystem& instance();
  // Installs SYSTEM (not owned; null: the one that creates nothing).
  static void install(TsWindowSystem* system);
};

class TsFocusList;  // the focus traversal list (ts_focus.h)

// Key classification results.
enum : int { kTsKeyIgnored = 0, kTsKeyKeypress = 1, kTsKeyTraversal = 2 };
struct TsKeyClass {
  int result;
  std::uint32_t serverKeyCode;
};
// Classifies virtual key VK with MODIFIERS (Shift 1, Ctrl 4, Alt 8);
// MNEMONIC tells whether the shell uses an Alt+key itself (asked only for
// Alt without Ctrl).
TsKeyClass tsClassifyKey(std::uint32_t vk, std::uint32_t modifiers,
                         bool (*mnemonic)(void*, std::uint32_t), void* context);

// Window styles and the control id of the generic widget window.
inline constexpr std::uint32_t kTsWidgetWindowStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS
inline constexpr int kTsWidgetWindowId = 8;

class TsWidgetRec : public TsRectObjRec {
 public:
  TsWidgetRec(const char* name, TsObjectClassRec* objectClass, TsObjectRec* parent)
      : TsRectObjRec(name, objectClass, parent) {}
  TsWidgetRec(const TsWidgetRec&) = default;
  TS_OBJECT_CLONE(TsWidgetRec)

  // ---- Object and rectangle operations with their widget behaviour ----
  void destroySubtreeParts() override;
  void topRealize() override;
  void realizeTree() override;
  void topUnrealize() override;
  void unrealize() override;
  void map() override;
  void unmap() override;
  void redraw() override;
  bool isSensitive() const override;
  void setKeyboardFocus(bool showFocus) override;
  void reconfigureWithStacking(int x, int y, unsigned width, unsigned height, unsigned borderWidth,
                               int stackMode, TsObjectRec* sibling) override;
  void lower() override;
  void raise() override;
  void circulateChildren(bool up) override;
  void restackChildren(TsObjectRec** list, Cardinal count) override;
  void setTopmost(bool on) override;
  void* window() const override { return nativeWindow; }
  bool isWidget() const override { return true; }
  bool isRealized() const override { return nativeWindow != nullptr; }
  void addChildOffset(int* x, int* y) const override;
  void afterSetValues(TsObjectRec* current, Boolean redisplay) override;
  void updateWindowGeometry() override;
  void realizeIfParentRealized() override;
  void mapIfParentRealized() override;
  void unmapIfRealized() override;

  // ---- Operations this class adds, in slot order ----
  virtual std::string title();
  virtual std::string iconName();
  virtual int shellValue1() const { return 0; }
  virtual int shellValue2() const { return 0; }
  virtual int shellValue3() const { return 0; }
  virtual int shellValue4() const { return 0; }
  virtual void setShellValue1(int) {}
  virtual void setShellValue2(int) {}
  virtual void setShellValue3(int) {}
  virtual void setShellValue4(int) {}
  virtual int shellLimit1() const { return -1; }
  virtual int shellLimit2() const { return -1; }
  virtual int shellLimit3() const { return -1; }
  virtual int shellLimit4() const { return -1; }
  virtual std::u16string toolTipText();
  virtual bool takesTabFocus() { return true; }
  virtual void reportChange(bool isLast);
  virtual void flushChanges(bool flag);
  virtual TsFocusList* shellFocusList();
  virtual void realize();
  virtual bool acceptsKeypress(TsEventRec* event);
  virtual bool acceptsTraversal(std::uint32_t serverKeyCode);
  virtual void queueWindowDestroy(void* window);
  virtual void setFocusWidget(TsWidgetRec* widget);
  virtual TsWidgetRec* claimShellFocus(TsWidgetRec* widget);
  virtual void expose(int x, int y, int width, int height);
  virtual void focusChanged(int kind);
  virtual void callHelpCallbacks(int a, int b, int c, int d);
  virtual void motionEvent(TsEventRec* event);
  virtual void buttonEvent(TsEventRec* event);
  virtual bool handleKeyEvent(TsEventRec* event);
  virtual QvCCore* windowCore() const;
  virtual bool extendedEvents();
  virtual TsFocusList* focusList() const { return focusList_; }
  virtual void setFocusList(TsFocusList* list) { focusList_ = list; }
  virtual bool inActiveFocusList() const;
  virtual void createWindow(void* parentWindow);
  virtual void windowCreated();
  virtual void applyWindowGeometry();
  virtual void setCursorShape(std::int32_t shape);
  virtual void setEnabled(bool on);
  // The record-link text of MODE (0 full link, 1 names=value, 2 value) that
  // the window offers for drag and drop and the clipboard; empty without
  // window or link.
  virtual std::u16string getLinkText(int mode);

  // ---- The shell's side (shells override; plain widgets answer no) ----
  // Whether the shell uses Alt+VK itself (its mnemonics).
  virtual bool isMnemonic(std::uint32_t vk);
  virtual void beforeTraversal() {}
  virtual void focusNotification(bool) {}
  virtual bool asksFocusNotifications() const { return false; }
  // The flag that forces the next setFocusCallback run.
  virtual bool focusCallbacksForced() const { return false; }
  virtual void clearFocusCallbacksForced() {}
  virtual bool shellExtendedEvents() const { return false; }

  // ---- What a shell's frame window reports (shells override) ----
  // The frame moved to X, Y (screen) or took the client size WIDTH x HEIGHT.
  virtual void notifyMove(int, int) {}
  virtual void notifyResize(int, int) {}
  // 0 restored, 1 minimized, 2 maximized.
  virtual void setWindowState(int) {}
  // The user asked to close the frame; the shell decides.
  virtual void requestClose() {}
  // The frame laid its bars and pane out: the shell lays out its children.
  virtual void frameLayoutDone() {}
  // Minimum and maximum client sizes (-1: none) for the frame's tracking.
  virtual void trackLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) {
    *minWidth = *minHeight = *maxWidth = *maxHeight = -1;
  }
  // The shell's record of its current focus list, the one that last took
  // the focus (shellFocusList answers it); the focus list switches it.
  virtual void setCurrentFocusList(TsFocusList*) {}
  // A menu loop of the frame window begins or ends: the main frame counts
  // them, and when the count is back at 0 it carries out the menu-bar
  // rebuild that was asked for while a menu was open.
  virtual void enterMenuLoop() {}
  virtual void exitMenuLoop() {}
  // A command of the frame's menu (the server's command number, the native
  // id - 0x8000): its menu bar runs the item's callback; and the help of
  // such a menu item.
  virtual void callMenuCallback(int) {}
  virtual void callMenuHelp(int) {}
  // The frame window goes: a modal shell gives activation back to its owner.
  virtual void reactivateOwner() {}

  // ---- What the focus list asks of the kinds it recognises by class ----
  // (push buttons, text fields, grids); the plain widget does nothing.
  // Push buttons: show or hide the default-button look; the button was
  // pressed.
  virtual void setDefaultLook(bool) {}
  virtual void activate() {}
  // Text fields: select the characters FIRST to LAST (0, -1: all).
  virtual void setSelection(int, int) {}
  // Grids: traversal selected the grid, moving forward or backward; its
  // window lost the focus to another entry of the list.
  virtual void takeFocus(bool) {}
  virtual void windowLostFocus() {}

  // ---- Non-virtual operations ----
  void updateDefaultCursor();
  void applyDefaultCursor();
  void applyOverrideCursor();
  // The widget's shell as a widget (itself when it is a shell).
  TsWidgetRec* shellWidget();

  // ---- Fields ----
  void* nativeWindow = nullptr;
  TsWidgetRec* focusWidget = nullptr;
  TsCursorRec* defaultCursor = nullptr;
  TsCursorRec* overrideCursor = nullptr;
  // Resources.
  Boolean mappedWhenManaged = 1;
  Boolean sensitive = 1;
  Boolean ancestorSensitive = 1;
  Boolean visible = 0;
  Boolean enabled = 1;
  TsPixel borderColor = 0;
  TsPixel background = 0;
  std::int32_t cursorShape = 0;
  std::int32_t superCursorShape = 0;
  char* toolTip = nullptr;
  TsCallbackList setFocusCallback = nullptr;
  TsCallbackList changeFocusCallback = nullptr;
  TsCallbackList keypressEvent = nullptr;
  TsCallbackList helpEvent = nullptr;

 private:
  TsFocusList* focusList_ = nullptr;
};

class TsWidgetClassRec : public TsRectObjClassRec {
 public:
  TsWidgetClassRec(TsObjectClassRec* superclass, const char* name, const TsResource* resources,
                   Cardinal resourceCount, const TsResource* constraints = nullptr,
                   Cardinal constraintCount = 0);
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new TsWidgetRec(name, this, parent);
  }
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};

// "TsWidgetClassRec", subclass of "TsRectObjClassRec"; tsWidgetClass
// points to it for the subclass tests of the other layers.
extern TsWidgetClassRec tsWidgetClassRec;
extern TsWidgetClassRec* const tsWidgetClass;

// Windows waiting for the widget layer's after-destroy hook (tests).
std::size_t tsPendingWindowDestroys();
