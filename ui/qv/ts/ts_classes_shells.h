// The shells and main windows: the base widget, the graphics window,
// the main widget and pseudo window, the shell, message box, window
// manager and top-level shells, and the main frame.
#pragma once

#include "ts_classes_base.h"

// A shell's procedure that makes its pop-up children.
using TsCreatePopupChildProc = void (*)(TsObjectRec* shell);
// The main frame's insert position: a menu bar (not a pop-up menu) goes
// first, every other child last.
Cardinal tsMainFrameInsertPosition(TsObjectRec* child);

class TsBaseWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsBaseWidgetRec(const TsBaseWidgetRec&) = default;
  TS_OBJECT_CLONE(TsBaseWidgetRec)

  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t minRows = 0;
  std::uint32_t minColumns = 0;
  std::uint32_t maxRows = 0;
  std::uint32_t maxColumns = 0;
  std::int16_t fontWidth = 0;
  std::int16_t fontHeight = 0;
  TsFontSetRec* fontSet80 = nullptr;
  TsFontSetRec* fontSet132 = nullptr;
  void* colorTable = nullptr;
  std::int32_t flags = 0;
};
class TsBaseWidgetClassRec : public TsClassRecOf<TsBaseWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // The base grid over the cell model (ts_cellwidgets.h).
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsBaseWidgetClassRec tsBaseWidgetClassRec;

class TsGWinWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsGWinWidgetRec(const TsGWinWidgetRec&) = default;
  TS_OBJECT_CLONE(TsGWinWidgetRec)

  std::int32_t gridX = 0;
  std::int32_t gridY = 0;
  std::uint32_t gridWidth = 0;
  std::uint32_t gridHeight = 0;
  TsPixel gridColor = 0;
  std::uint32_t gridStyle = 0;
  std::uint32_t backgroundMode = 0;
  TsCallbackList callback = nullptr;
  TsCallbackList popupCallback = nullptr;
};
class TsGWinWidgetClassRec : public TsClassRecOf<TsGWinWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // The graphics window with its parts (ts_gwin.h).
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsGWinWidgetClassRec tsGWinWidgetClassRec;

class TsMainWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsMainWidgetRec(const TsMainWidgetRec&) = default;
  TS_OBJECT_CLONE(TsMainWidgetRec)

  TsCountedData commandStrings = {};  // transient: emptied once parsed
  TsLongArray cmdStateList = {};      // an owned copy
  char* objectName = nullptr;         // an owned copy
  std::int32_t moveFocus = 0;         // an order, 0 once carried out

  // Whether Alt+CHARACTER was taken as a menu mnemonic (here: never).
  virtual bool handleAltKey(char16_t character);
  // The current commandStrings into commandTable (added or replacing).
  void updateCmdStrings();
  // The command-state list to the child tool bars and menus.
  void propagateCmdStateList();
  // objectName as wide text (empty when unset).
  std::u16string getObjectName() const;
  // The command strings of COMMANDID, or null.
  const TsCommandString* findCommandString(std::uint32_t commandId) const;
  // Carries out the focus order CODE (Home 516: first field, End 517: last
  // field, any other: a traversal key of the shell's active list).
  void moveFocusBy(std::int32_t code);

  std::vector<TsCommandString> commandTable;  // in order of first appearance
};
class TsMainWidgetClassRec : public TsClassRecOf<TsMainWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsMainWidgetClassRec tsMainWidgetClassRec;

// A server window shown as a child window inside a main frame's client
// area (ts_pseudowin.cpp): it sizes itself to its children when its size is
// automatic, stretches its header bars to its width, is its shell's active
// pseudo window from its creation or raising, and passes Alt mnemonics to
// its menu bar.
class TsPseudoWindowWidgetRec : public TsMainWidgetRec {
 public:
  using TsMainWidgetRec::TsMainWidgetRec;
  TsPseudoWindowWidgetRec(const TsPseudoWindowWidgetRec&) = default;
  TS_OBJECT_CLONE(TsPseudoWindowWidgetRec)

  void realizeTree() override;
  void changeManaged() override;
  // Comes to the front: the shell's active pseudo window, top of the
  // z-order.
  void raise() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void createWindow(void* parentWindow) override;
  // The cursor of a pseudo window is its frame's.
  void setCursorShape(std::int32_t shape) override;
  bool handleAltKey(char16_t character) override;
  // The size to ask for; DECIDING (may be null) counts with its new values.
  TsLayoutSize preferredSize(TsRectObjRec* deciding);
  // Becomes the active pseudo window of its shell.
  void becomeActive();
  // The shell whose active pseudo window this is (itself when a shell).
  TsObjectRec* activeHolder() const;

  Boolean autoWidth = 0, autoHeight = 0;
  std::int32_t preferredWidth = 1, preferredHeight = 1;
};
class TsPseudoWindowClassRec : public TsClassRecOf<TsPseudoWindowWidgetRec, TsMainWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsPseudoWindowClassRec tsPseudoWindowClassRec;

class TsShellWidgetRec : public TsMainWidgetRec {
 public:
  using TsMainWidgetRec::TsMainWidgetRec;
  TsShellWidgetRec(const TsShellWidgetRec&) = default;
  TS_OBJECT_CLONE(TsShellWidgetRec)

  // The focus list that holds the focus in this shell (its own or a tab
  // page's); the focus lists switch it.
  TsFocusList* shellFocusList() override { return activeFocusList; }
  void setCurrentFocusList(TsFocusList* list) override { activeFocusList = list; }
  TsFocusList* activeFocusList = nullptr;

  // ---- Object and widget operations with their shell behaviour ----
  // A shell is a pop-up child of its parent.
  void insertIntoParent() override;
  void removeFromParent() override;
  void setNextPopup(TsObjectRec* next) override { nextPopupField = next; }
  TsObjectRec* nextPopup() const override { return nextPopupField; }
  TsObjectRec** nextPopupLink() override { return &nextPopupField; }
  bool isShell() const override { return true; }
  bool isManaged() const override { return true; }
  void changeManaged() override;
  void map() override;
  void unmap() override;
  void setKeyboardFocus(bool showFocus) override;
  void raise() override;
  // The server's flush: every marked field reports, then the keypress
  // callbacks get character 1 (the flush is complete).
  void commitPendingChanges() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override { layoutChild(); }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  int parentGeometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                            TsWidgetGeometry* reply) override;
  void focusChanged(int kind) override;
  void createWindow(void* parentWindow) override;
  void applyWindowGeometry() override;
  bool takesTabFocus() override { return sensitive && ancestorSensitive && visible; }
  // The insets and limits the frame window and the display manager read.
  int shellValue1() const override { return insets.left; }
  int shellValue2() const override { return insets.top; }
  int shellValue3() const override { return insets.right; }
  int shellValue4() const override { return insets.bottom; }
  void setShellValue1(int v) override { insets.left = v; }
  void setShellValue2(int v) override { insets.top = v; }
  void setShellValue3(int v) override { insets.right = v; }
  void setShellValue4(int v) override { insets.bottom = v; }
  int shellLimit1() const override { return getMinWidth(); }
  int shellLimit2() const override { return getMinHeight(); }
  int shellLimit3() const override { return getMaxWidth(); }
  int shellLimit4() const override { return getMaxHeight(); }
  // Type-ahead: focus moves replay or discard it, a server order forces
  // the next focus callback.
  bool asksFocusNotifications() const override { return typeAhead.active; }
  void focusNotification(bool discard) override { endTypeAhead(discard); }
  bool focusCallbacksForced() const override { return serverFocusRequest != 0; }
  void clearFocusCallbacksForced() override { serverFocusRequest = 0; }
  bool shellExtendedEvents() const override { return extendedEventsFlag != 0; }
  // What the frame window reports.
  void notifyMove(int x, int y) override;
  void notifyResize(int width, int height) override;
  void setWindowState(int state) override;
  void requestClose() override;
  void frameLayoutDone() override { afterLayout(); }
  void trackLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) override;

  // ---- Operations this class adds ----
  virtual int getMinWidth() const { return -1; }
  virtual int getMinHeight() const { return -1; }
  virtual int getMaxWidth() const { return -1; }
  virtual int getMaxHeight() const { return -1; }
  virtual void startTypeAhead() {}
  // Replays the queued keys into the focus widget, or with DISCARD drops
  // them; buffering ends either way.
  virtual void endTypeAhead(bool) {}
  virtual void afterLayout() {}
  // The shell that owns this one's window (the parent's shell here).
  virtual TsShellWidgetRec* ownerShellForWindow();

  // ---- Non-virtual operations ----
  void setActiveFocusList(TsFocusList* list);
  void forgetFocusList(TsFocusList* list);
  // The window's frame from the shell's own parent window (null: none).
  void createFrame(void* parentWindow, TsShellWidgetRec* owner);
  // The size the shell wants: the requested one, automatic dimensions from
  // the first managed child's preferred size (CHILD, when given, with
  // CHILDWIDTH x CHILDHEIGHT).
  void wantedSize(std::uint32_t* width, std::uint32_t* height, TsRectObjRec* child = nullptr,
                  std::uint32_t childWidth = 0, std::uint32_t childHeight = 0);
  TsRectObjRec* firstManagedChild() const;
  void layoutChild();
  void applyShowState();
  void reactivateOwner() override;
  // The frame window is gone: the widget goes with it.
  void windowDestroyed();
  // The server orders a focus move: the flag, and the type-ahead starts.
  void beginServerFocus();
  void discardTypeAhead() { endTypeAhead(true); }

  // ---- Fields ----
  std::uint32_t requestedWidth = 0, requestedHeight = 0;
  Boolean autoWidth = 0, autoHeight = 0;
  TsInsets insets;
  TsTypeAheadBuffer typeAhead;
  TsObjectRec* nextPopupField = nullptr;
  Boolean serverFocusRequest = 0;
  Boolean ownerDisabled = 0;  // this modal shell disabled its owner's window
  TsObjectRef ownerShell;     // the shell whose window owns this one's

  Boolean allowShellResize = 0;
  Boolean overrideRedirect = 0;
  Boolean saveUnder = 0;
  Boolean iconic = 0;
  Boolean dialog = 0;
  Boolean helpButton = 0;
  Boolean resizeable = 0;
  Boolean modal = 0;
  Boolean insideParent = 0;
  Boolean close = 0;
  Boolean pageMode = 0;
  Boolean extendedEventsFlag = 0;
  TsCreatePopupChildProc createPopupChildProc = nullptr;
  Boolean startHelpMode = 0;
  std::int32_t company = 0;
  char* table = nullptr;
  char* shellName = nullptr;
  std::uint32_t boxWidth = 0;
  std::uint32_t boxHeight = 0;
  std::uint32_t showState = 0;
  TsCallbackList popdownCallback = nullptr;
  TsCallbackList popupCallback = nullptr;
  TsCallbackList closeCallback = nullptr;
  TsCallbackList positionCallback = nullptr;
};
class TsShellClassRec : public TsClassRecOf<TsShellWidgetRec, TsMainWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsShellClassRec tsShellClassRec;

class TsMessageBoxWidgetRec : public TsShellWidgetRec {
 public:
  using TsShellWidgetRec::TsShellWidgetRec;
  TsMessageBoxWidgetRec(const TsMessageBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsMessageBoxWidgetRec)

  char* titleText = nullptr;
  char* string = nullptr;
  TsLongArray buttons = {};
  std::int32_t defaultButton = 0;
  char* buttonNames = nullptr;
  std::int32_t pixmap = 0;
  void* image = nullptr;
  TsCallbackList selectCallback = nullptr;
  // Made by initialize: the message as the dialog shows it, and the code
  // Escape and the close box report (0: the box cannot be cancelled).
  // "buttons" is then the widget's own expanded list.
  std::u16string messageText;
  std::int32_t cancelCode = 0;
  Boolean ownsButtons = 0;
  // The bitmap made from "image" (owned) and the window the box was made
  // for (its owner is disabled while the box is shown).
  void* symbolBitmap = nullptr;
  void* parentWindow = nullptr;

  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void map() override;
  // A button's code from the dialog: "selectCallback" with it.
  void callSelectCallback(int code);
  // The help button, the Help command and F1: the widget's help event.
  void askHelp();
};
class TsMessageBoxClassRec : public TsClassRecOf<TsMessageBoxWidgetRec, TsShellClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  // A message box is not changed after creation: the new values are
  // dropped and no redisplay is asked for.
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsMessageBoxClassRec tsMessageBoxClassRec;

class TsWMShellWidgetRec : public TsShellWidgetRec {
 public:
  using TsShellWidgetRec::TsShellWidgetRec;
  TsWMShellWidgetRec(const TsWMShellWidgetRec&) = default;
  TS_OBJECT_CLONE(TsWMShellWidgetRec)

  // The transient shells' subtrees first, then the children and pop-ups.
  Boolean applyToSubtree(TsSubtreeFunction& function) override;
  // "title", else the icon name.
  std::string title() override;
  // The origin of the client area on the screen.
  void addChildOffset(int* x, int* y) const override;
  // The owner is the owner shell: its window owns this one's, and this
  // shell is one of its transients.
  void createWindow(void* parentWindow) override;
  TsShellWidgetRec* ownerShellForWindow() override;
  int getMinWidth() const override { return static_cast<std::int32_t>(minWidth); }
  int getMinHeight() const override { return static_cast<std::int32_t>(minHeight); }
  int getMaxWidth() const override { return static_cast<std::int32_t>(maxWidth); }
  int getMaxHeight() const override { return static_cast<std::int32_t>(maxHeight); }

  // None unless "transient"; then "widgetGroup" (none when it holds -1 or
  // an object that is gone), else the root of the widget tree.
  TsObjectRec* getOwnerShell();
  void addTransient(TsWMShellWidgetRec* shell);
  void removeTransient(TsWMShellWidgetRec* shell);

  char* titleText = nullptr;
  std::uint32_t minWidth = 0;
  std::uint32_t minHeight = 0;
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  std::uint32_t baseWidth = 0;
  std::uint32_t baseHeight = 0;
  std::uint32_t widthInc = 0;
  std::uint32_t heightInc = 0;
  Boolean transient = 0;
  TsObjectRec* widgetGroup = nullptr;
  // The transient shells owned by this one (capacity 2, doubling).
  std::vector<TsObjectRef> transients;
  TsObjectRef transientOwner;  // the shell whose transients hold this one
};
class TsWMShellClassRec : public TsClassRecOf<TsWMShellWidgetRec, TsShellClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsWMShellClassRec tsWMShellClassRec;

class TsTopLevelShellWidgetRec : public TsWMShellWidgetRec {
 public:
  using TsWMShellWidgetRec::TsWMShellWidgetRec;
  TsTopLevelShellWidgetRec(const TsTopLevelShellWidgetRec&) = default;
  TS_OBJECT_CLONE(TsTopLevelShellWidgetRec)

  // "iconName", else the widget's name.
  std::string iconName() override;

  char* iconNameText = nullptr;
};
class TsTopLevelShellClassRec : public TsClassRecOf<TsTopLevelShellWidgetRec, TsWMShellClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsTopLevelShellClassRec tsTopLevelShellClassRec;

// The shell of a server main window: bars stacked from the top of its
// client area and one drawing area in the room the frame window leaves.
class TsMFrameWidgetRec : public TsTopLevelShellWidgetRec {
 public:
  using TsTopLevelShellWidgetRec::TsTopLevelShellWidgetRec;
  TsMFrameWidgetRec(const TsMFrameWidgetRec&) = default;
  TS_OBJECT_CLONE(TsMFrameWidgetRec)

  // ---- Operations with their main frame behaviour ----
  void insertChild(TsObjectRec* child) override;
  void deleteChild(TsObjectRec* child) override;
  // Realize the frame, the drawing area, the status bars, then the other
  // managed children; the drawing area keeps its size; map.
  void realizeTree() override;
  void changeManaged() override;
  // The show state, then the window kept on its monitor's work area.
  void map() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override;
  int getMinWidth() const override { return frameMinWidth; }
  int getMinHeight() const override { return frameMinHeight; }
  int getMaxWidth() const override { return frameMaxWidth; }
  int getMaxHeight() const override { return frameMaxHeight; }
  void startTypeAhead() override;
  void endTypeAhead(bool discard) override;
  void afterLayout() override { resize(); }

  // ---- Operations this class adds ----
  // Around a control bar's showing or hiding: the drawing area keeps its
  // size, the frame grows or shrinks.
  virtual void beginBarChange();
  virtual void endBarChange();
  // The main frame that docks BAR as one of its control bars: BAR's
  // nearest shell when that is a main frame, else null.
  static TsMFrameWidgetRec* owning(TsObjectRec* bar);

  // ---- Non-virtual operations ----
  void saveGeometry();
  void restoreGeometry();
  void updateLimits();
  // The children's needed size; CHILD (may be null) counts with its fields.
  TsLayoutSize neededSize(TsRectObjRec* child);
  // The bars from the top; CHILD (may be null) only gets its fields set.
  void layoutBars(TsRectObjRec* child);
  // The drawing area's size as the frame window laid it out (its window).
  bool displayedAreaSize(int* width, int* height) const;
  TsRectObjRec* area() const;
  // Menu loops of the frame window (a menu-bar rebuild waits for the end).
  void enterMenuLoop() override { ++menuLoopDepth; }
  void exitMenuLoop() override;
  // Alt mnemonics go to the active pseudo window; the frame's cursor is the
  // larger of its own and the active pseudo window's.
  bool handleAltKey(char16_t character) override;
  bool isMnemonic(std::uint32_t vk) override;
  void setCursorShape(std::int32_t shape) override;
  // The menu bar's commands and their help go to the menu.
  void callMenuCallback(int value) override;
  void callMenuHelp(int value) override;
  // Shows the menu's native menu (none: no menu bar) in the frame window;
  // the client area keeps its size, the frame grows by the menu's lines.
  void installMenu();
  // Registers the frame with its "menu" (a bar menu) and unregisters it
  // from OLDMENU.
  void adoptMenu(TsObjectRec* oldMenu);

  TsObjectRec* menu = nullptr;  // resource
  TsObjectRef drawingArea;
  std::int32_t savedFrame[4] = {0, 0, 0, 0};  // x, y, width, height
  std::int32_t savedArea[4] = {0, 0, 0, 0};
  Boolean geometrySaved = 0;
  std::int32_t frameMaxWidth = -1, frameMinWidth = -1, frameMaxHeight = -1, frameMinHeight = -1;
  TsObjectRef activePseudoWindow;
  std::int32_t menuLoopDepth = 0;
  Boolean menuUpdatePending = 0;
};
class TsMFrameClassRec : public TsClassRecOf<TsMFrameWidgetRec, TsTopLevelShellClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsMFrameClassRec tsMFrameClassRec;
