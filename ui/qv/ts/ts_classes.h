// The class records of every kind of toolkit object that the widget layers
// build: each instance record with the fields its resources live in, and a
// class record type that creates it. The records themselves, their
// resource lists and the table of all of them are in ts_classtable.cpp.
//
// These declare only what the resources need, so that every class can be
// created, set and read before its behaviour exists; the widget layers add
// the behaviour to these types (class operations that begin with
// tsDefinesOperation, object operations, further fields).
//
// Fields keep their resource's name, except where the name is taken in C++
// or by an inherited operation: stdinName, stdoutName, stderrName
// (application object), enumText (grid), titleText (message box, window
// manager shell, tool bar), iconNameText (top-level shell), shellName (the
// shell's "name" resource; the object's own name is TsObjectRec::name) and
// extendedEventsFlag (the shell's; the widget's extendedEvents() asks it).
// A resource that a class lists again over its superclass's lives in the
// superclass's field and only takes the subclass's default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <string>
#include <vector>

#include "ts_cmdstrings.h"
#include "ts_datetext.h"
#include "ts_textcalc.h"
#include "ts_composite.h"
#include "ts_layout.h"
#include "ts_shell.h"
#include "ts_views.h"

struct TsFontSetRec;
class TsGCRec;
class CkChart;
class CGraphSerieManager;
class TsGraphAxis;

// The call data of a list box's selection callbacks.
struct TsListSelectionData {
  std::int32_t itemId;
  std::int32_t count;
  std::int32_t reason;  // 0 a selection change, 2 a double click
  std::int32_t last;
};

// A shell's procedure that makes its pop-up children.
using TsCreatePopupChildProc = void (*)(TsObjectRec* shell);
// The main frame's insert position: a menu bar (not a pop-up menu) goes
// first, every other child last.
Cardinal tsMainFrameInsertPosition(TsObjectRec* child);

// A class record type over BASE whose records create REC objects.
template <typename Rec, typename Base>
class TsClassRecOf : public Base {
 public:
  using Base::Base;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new Rec(name, this, parent);
  }
};

// The geometry a constraint composite wants each child to have.
struct TsSConstraintConstraints : TsConstraints {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0, borderWidth = 0;
};
// The slider's record of each child.
struct TsSliderConstraints : TsSConstraintConstraints {
  char* mirror = nullptr;  // constraint resource
  int mirrorKind = 0, mirrorOrientation = 0;
};

class TsApplicationObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsApplicationObjectRec(const TsApplicationObjectRec&) = default;
  TS_OBJECT_CLONE(TsApplicationObjectRec)

  char* appName = nullptr;
  char* commandLine = nullptr;
  char* directory = nullptr;
  char* stdinName = nullptr;
  char* stdoutName = nullptr;
  char* stderrName = nullptr;
  char* label = nullptr;
  Boolean status = 0;
  std::int32_t reason = 0;
  std::int32_t exitCode = 0;
  TsCallbackList callback = nullptr;
};
class TsApplicationObjectClassRec : public TsClassRecOf<TsApplicationObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsApplicationObjectClassRec tsApplicationObjectClassRec;

class TsCWinWidgetRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsCWinWidgetRec(const TsCWinWidgetRec&) = default;
  TS_OBJECT_CLONE(TsCWinWidgetRec)

  std::int32_t process = 0;
  std::int32_t object = 0;
  TsObjectRec* context = nullptr;
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::int32_t curRow = 0;
  std::int32_t curColumn = 0;
  std::uint16_t attr = 0;
  char* string = nullptr;
  TsCallbackList callback = nullptr;
};
class TsCWinWidgetClassRec : public TsClassRecOf<TsCWinWidgetRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  // Character windows over the cell model (ts_cellwidgets.h).
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsCWinWidgetClassRec tsCWinWidgetClassRec;

class TsClipboardObjectRec : public TsObjectRec, public TsClipboardObjectOps {
 public:
  using TsObjectRec::TsObjectRec;
  TsClipboardObjectRec(const TsClipboardObjectRec&) = default;
  TS_OBJECT_CLONE(TsClipboardObjectRec)

  // ---- Transfers (ts_clipobj.cpp; the clipboard in ts_clipobj_win32.cpp) ----
  // Reads the clipboard in "format"; sets "error" and answers it.
  int transferFromWinClipboard() override;
  // Puts the held text on the clipboard when "format" is 3.
  void transferToWinClipboard();
  // Reads the clipboard's picture into "data" as GIF (opening the
  // clipboard itself when OPEN).
  void readPicture(bool open);
  // Runs the one-shot "clipDataType" command and resets it.
  void runClipDataType();
  // Frees the held picture ("size" 0, "error" -1) or the held text.
  void discardPicture();
  void discardText();
  // Replaces the held text by a copy of the LENGTH bytes at TEXT (with a
  // NUL after them); false when the memory is refused.
  bool holdText(const char* text, std::size_t length);

  Cardinal clipDataType = 0;
  TsCountedData data = {};
  TsCountedData fieldData = {};
  Cardinal size = 0;
  std::int32_t error = 0;
  std::int32_t format = 0;
  std::int32_t action = 0;
};
class TsClipboardObjectClassRec : public TsClassRecOf<TsClipboardObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsClipboardObjectClassRec tsClipboardObjectClassRec;

class TsFileHandle;
class TsFileObjectRec : public TsObjectRec, public TsFileObjectOps {
 public:
  using TsObjectRec::TsObjectRec;
  TsFileObjectRec(const TsFileObjectRec&) = default;
  TS_OBJECT_CLONE(TsFileObjectRec)

  char* fileName = nullptr;
  Cardinal createMode = 0;
  TsCountedData data = {};
  Cardinal size = 0;
  Cardinal readSize = 0;
  std::int32_t error = 0;
  Boolean appendMode = 0;
  char* defaultFileExtension = nullptr;
  char* dialogTitle = nullptr;
  std::int32_t dialogType = 0;
  char* directory = nullptr;
  char* fileFilter = nullptr;
  std::int32_t fileCount = 0;
  std::int32_t fileIndex = 0;
  std::int32_t flags = 0;
  TsCountedData stringArray = {};
  std::int32_t reason = 0;
  std::int32_t fileFilterIndex = 0;

  // Behaviour (ts_fileobject.cpp; the dialogs in ts_fileobj_win32.cpp).
  Boolean showDirectoryDialog() override;
  Boolean showFileDialog() override;
  // Opens expandPath("fileName") by "createMode" and positions.
  void openFile();
  void reopenFile();
  void position();
  // The "size" a get computes.
  Cardinal computeSize();
  // Sets "error" to the negation of a system error code (0 keeps it).
  void failWith(unsigned long code);

  char* readBuffer = nullptr;
  Boolean deleteOnClose = 0;
  Boolean isOpen = 0;
  std::vector<std::u16string>* selection = nullptr;
  TsObjectRec* ownerShell = nullptr;
  TsFileHandle* file = nullptr;
  // The path opened with delete-on-close: the one deleted at destroy.
  std::u16string* deletePath = nullptr;
};
class TsFileObjectClassRec : public TsClassRecOf<TsFileObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsFileObjectClassRec tsFileObjectClassRec;

class TsHelpObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsHelpObjectRec(const TsHelpObjectRec&) = default;
  TS_OBJECT_CLONE(TsHelpObjectRec)

  char* fileName = nullptr;
  Cardinal context = 0;
  Cardinal helpType = 0;

  // Shows the help the resources describe (ts_helpobj.cpp).
  void startHelpViewer();
};
class TsHelpObjectClassRec : public TsClassRecOf<TsHelpObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsHelpObjectClassRec tsHelpObjectClassRec;

class TsOleObjectRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsOleObjectRec(const TsOleObjectRec&) = default;
  TS_OBJECT_CLONE(TsOleObjectRec)

  TsCallbackList callback = nullptr;
};
class TsOleObjectClassRec : public TsClassRecOf<TsOleObjectRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsOleObjectClassRec tsOleObjectClassRec;

class TsOleAutomationRec : public TsOleObjectRec {
 public:
  using TsOleObjectRec::TsOleObjectRec;
  TsOleAutomationRec(const TsOleAutomationRec&) = default;
  TS_OBJECT_CLONE(TsOleAutomationRec)

  char* dllName = nullptr;
  char* functionCall = nullptr;
  TsCountedData functionCallVoid = {};
  char* returnString = nullptr;
  TsCountedData returnCall = {};
  std::int32_t error = 0;
  Boolean binaryMode = 0;
  Boolean extendedEvents = 0;
  std::int32_t reason = 0;
  TsCallbackList extEventCallback = nullptr;
};
class TsOleAutomationClassRec : public TsClassRecOf<TsOleAutomationRec, TsOleObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsOleAutomationClassRec tsOleAutomationClassRec;

class TsOleClassFactoryRec : public TsOleObjectRec {
 public:
  using TsOleObjectRec::TsOleObjectRec;
  TsOleClassFactoryRec(const TsOleClassFactoryRec&) = default;
  TS_OBJECT_CLONE(TsOleClassFactoryRec)

  char* classId = nullptr;
  char* progId = nullptr;
  Boolean multiInstance = 0;
};
class TsOleClassFactoryClassRec : public TsClassRecOf<TsOleClassFactoryRec, TsOleObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsOleClassFactoryClassRec tsOleClassFactoryClassRec;

class TsOleServerRec : public TsObjectRec {
 public:
  using TsObjectRec::TsObjectRec;
  TsOleServerRec(const TsOleServerRec&) = default;
  TS_OBJECT_CLONE(TsOleServerRec)

  std::int32_t process = 0;
  std::int32_t object = 0;
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  char* progId = nullptr;
  char* shellName = nullptr;
  char* classId = nullptr;
  char* appName = nullptr;
  char* docName = nullptr;
  std::int32_t oleNotify = 0;
  Boolean modified = 0;
  TsCountedData nativeData = {};
  TsCountedData objectList = {};
  std::int32_t error = 0;
  TsCallbackList callback = nullptr;
};
class TsOleServerClassRec : public TsClassRecOf<TsOleServerRec, TsObjectClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsOleServerClassRec tsOleServerClassRec;

class TsMenuData;
class TsMFrameWidgetRec;
// A menu of the server: the menu bar of a main frame (frame mode), the bar
// of a pseudo window (bar mode), or (TsPopupMenuRec) a popup menu that
// other widgets show. The blob is its one state; the native menu is built
// again from it after every change (ts_barmenu.cpp).
class TsBarMenuRec : public TsWidgetRec, public TsBarMenuOps {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsBarMenuRec(const TsBarMenuRec&) = default;
  TS_OBJECT_CLONE(TsBarMenuRec)

  // ---- Widget operations ----
  void realize() override;
  bool isRealized() const override;
  void map() override;
  void unmap() override {}
  bool takesTabFocus() override { return false; }
  void lower() override {}
  void raise() override {}
  void createWindow(void* parentWindow) override;
  void callMenuCallback(int value) override { callCallback(value); }
  void callMenuHelp(int value) override { runHelpCallbacks(value); }

  // ---- The server's menu changes ----
  void applyItemStates(const std::int32_t* pairs, int pairCount, Boolean byIndex) override;
  void insertMenuData(const void* data, int length, int position, int where,
                      int byIndex) override;
  void* nativeMenu() override { return menuHandle; }

  // ---- Operations this class adds ----
  virtual void setOwner(TsMFrameWidgetRec* frame);
  virtual void clearOwner();
  // Destroys the native menu and builds it again (realized menus only).
  virtual void refresh();
  // The chosen command VALUE (command id - 0x8000): pending changes are
  // committed, queued type-ahead discarded, then "callback" runs.
  void callCallback(int value);
  // "helpEvent" with VALUE, 0x3000 and above given as 0.
  void runHelpCallbacks(int value);
  // After a change of the blob: at once, or when the owner's menu loop ends.
  void requestRefresh();
  // Opens the top-level menu of access key KEY (bar mode with a window).
  bool openByMnemonic(char16_t key);
  // The "menuData" resource shows the blob as it is now.
  void syncResource();
  TsMFrameWidgetRec* ownerFrame() const;

  TsCountedData menuData = {};
  TsCallbackList callback = nullptr;
  TsLongArray cmdStateList = {};
  TsMenuData* blob = nullptr;  // owned
  void* menuHandle = nullptr;  // the native menu, owned
  TsObjectRef owner;
  Boolean barMode = 0;
};
class TsBarMenuClassRec : public TsClassRecOf<TsBarMenuRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsBarMenuClassRec tsBarMenuClassRec;

class TsPopupMenuRec : public TsBarMenuRec {
 public:
  using TsBarMenuRec::TsBarMenuRec;
  TsPopupMenuRec(const TsPopupMenuRec&) = default;
  TS_OBJECT_CLONE(TsPopupMenuRec)

  void realize() override;
  void map() override {}
  void createWindow(void*) override {}
  void clearOwner() override {}
  void refresh() override;
};
class TsPopupMenuClassRec : public TsClassRecOf<TsPopupMenuRec, TsBarMenuClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsPopupMenuClassRec tsPopupMenuClassRec;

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

class TsSConstraintWidgetRec : public TsConstraintRec {
 public:
  using TsConstraintRec::TsConstraintRec;
  TsSConstraintWidgetRec(const TsSConstraintWidgetRec&) = default;
  TS_OBJECT_CLONE(TsSConstraintWidgetRec)

  std::uint32_t size = 0;
  std::uint32_t orientation = 0;
  std::uint32_t minWidth = 0;
  std::uint32_t minHeight = 0;

  std::int32_t preferredX = 0, preferredY = 0;
  std::uint32_t preferredWidth = 0, preferredHeight = 0, preferredBorderWidth = 0;
  Boolean autoWidth = 0, autoHeight = 0;
  Boolean inLayout = 0, relayoutPending = 0;
  Boolean requestCacheValid = 0;
  TsRectObjRec* cachedChild = nullptr;
  TsWidgetGeometry cachedRequest{}, parentRequest{};
  int parentAnswer = kTsGeometryYes;

  // (The plain composite keeps no records for its children: it lays out
  // nothing. Its subclass's records derive from TsSConstraintConstraints.)
  // A child the composite does not accept is refused with a warning.
  void insertChild(TsObjectRec* child) override;
  void deleteChild(TsObjectRec* child) override { removeChild(child); }
  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override { relayout(width, height); }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;

  // ---- Operations this class adds, in slot order ----
  virtual void contentSize(std::uint32_t* width, std::uint32_t* height, TsRectObjRec* child);
  virtual void layoutChildren(std::uint32_t width, std::uint32_t height, TsRectObjRec* child);
  virtual bool acceptChild(TsObjectRec* child);
  virtual void removeChild(TsObjectRec* child);
  virtual TsWidgetRec* focusChild() { return nullptr; }

  // ---- Non-virtual operations ----
  static TsSConstraintConstraints* constraintsOf(TsObjectRec* child);
  void refreshConstraints(TsRectObjRec* except);
  void applyConstraints(TsRectObjRec* child);
  TsWidgetGeometry preferredGeometry(TsRectObjRec* child);
  void relayout(std::uint32_t width, std::uint32_t height);
};
class TsSConstraintClassRec : public TsClassRecOf<TsSConstraintWidgetRec, TsConstraintClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsSConstraintClassRec tsSConstraintClassRec;

class TsTrackbarWidgetRec;
struct TsScrollCallData;
class TsSliderWidgetRec : public TsSConstraintWidgetRec {
 public:
  using TsSConstraintWidgetRec::TsSConstraintWidgetRec;
  TsSliderWidgetRec(const TsSliderWidgetRec&) = default;
  TS_OBJECT_CLONE(TsSliderWidgetRec)
  // Its children's records carry the constraint resources.
  TsConstraints* createConstraints() override { return new TsSliderConstraints(); }
  TsConstraints* copyConstraints(const TsConstraints* record) override {
    return record ? new TsSliderConstraints(*static_cast<const TsSliderConstraints*>(record))
                  : nullptr;
  }

  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t sliderValue = 0;
  TsCallbackList scrollbarCallback = nullptr;

  TsTrackbarWidgetRec* trackChild = nullptr;  // its one track bar
  std::int32_t lastThumbPosition = 0;
  // How many layouts ran (for the geometry cache's tests).
  std::uint32_t layoutPasses = 0;

  void contentSize(std::uint32_t* width, std::uint32_t* height, TsRectObjRec* child) override;
  void layoutChildren(std::uint32_t width, std::uint32_t height, TsRectObjRec* child) override;
  // Labels, and one track bar.
  bool acceptChild(TsObjectRec* child) override;
  void removeChild(TsObjectRec* child) override;
  TsWidgetRec* focusChild() override;

  // Writes VALUE as decimal text into the labels mirroring KIND.
  void updateMirrors(int kind, std::int32_t value);
  // The track bar's value and thumb place.
  void onTrackValue(const TsScrollCallData* data);
  void onTrackPosition(std::int32_t offset);
  bool isTracking(TsObjectRec* child) const;
};
class TsSliderClassRec : public TsClassRecOf<TsSliderWidgetRec, TsSConstraintClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void constraintInitialize(TsObjectRec* parent, TsObjectRec* request, TsObjectRec* newObject,
                            ArgList args, Cardinal count) override;
  void constraintDestroy(TsObjectRec* parent, TsObjectRec* child) override;
  Boolean constraintSetValues(TsObjectRec* parent, TsObjectRec* request, TsObjectRec* current,
                              TsObjectRec* newObject, ArgList args, Cardinal count) override;
};
extern TsSliderClassRec tsSliderClassRec;

class TsFrameWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsFrameWidgetRec(const TsFrameWidgetRec&) = default;
  TS_OBJECT_CLONE(TsFrameWidgetRec)

  std::uint32_t shadowStyle = 0;
  char* label = nullptr;  // an owned copy after initialize
  TsFontSetRec* fontSet = nullptr;

  // One child at most: a second one is refused with a warning.
  void insertChild(TsObjectRec* child) override;
  // A composite only while it has no child.
  bool isComposite() const override { return numChildren == 0; }
  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override { layoutChild(); }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  // A group box (shadowStyle 8) or a static edge around the child.
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void measureLabel();
  void preferredSize();
  void layoutChild();
  void applyFont();
  void applyLabel();
  bool isGroupBox() const { return shadowStyle == 8; }

  std::int32_t preferredWidth = 1, preferredHeight = 1;
  std::int32_t labelWidth = 0, labelHeight = 0;
  Boolean autoWidth = 0, autoHeight = 0;
};
class TsFrameClassRec : public TsClassRecOf<TsFrameWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsFrameClassRec tsFrameClassRec;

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

class TsRowColWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsRowColWidgetRec(const TsRowColWidgetRec&) = default;
  TS_OBJECT_CLONE(TsRowColWidgetRec)

  std::uint32_t vspace = 0;
  std::uint32_t hspace = 0;
  std::uint32_t fixedDimension = 0;
  std::uint32_t packing = 0;
  std::uint32_t justification = 0;
  std::int16_t numRows = 0;
  std::int16_t numColumns = 0;

  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  // The preferred size from the children (sets preferredWidth/Height of
  // the automatic dimensions); the answer is the size to ask for.
  TsLayoutSize preferredSize();
  // Places the children; DECIDING (may be null) is the child whose request
  // is being decided: it gets its values stored, not configured.
  void layout(TsRectObjRec* deciding);
  TsRowColParams params() const;
  std::vector<TsLayoutChild> layoutChildren(TsRectObjRec* deciding);

  std::int32_t preferredWidth = 1, preferredHeight = 1;
  Boolean autoWidth = 0, autoHeight = 0;
};
class TsRowColClassRec : public TsClassRecOf<TsRowColWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsRowColClassRec tsRowColClassRec;

class TsRadioBoxWidgetRec : public TsRowColWidgetRec {
 public:
  using TsRowColWidgetRec::TsRowColWidgetRec;
  TsRadioBoxWidgetRec(const TsRadioBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsRadioBoxWidgetRec)

  // ---- The single selection among the radio buttons (ts_checkbox.cpp) ----
  // A radio button child gets a node first in its "selectCallback" that
  // selects it; a checked check box child becomes the selection.
  void insertChild(TsObjectRec* child) override;
  // Deleting the selected child leaves no selection.
  void deleteChild(TsObjectRec* child) override;
  // CALLDATA's first integer 1 makes CHILD the selection and clears the
  // previous one; any other value does nothing.
  int selectChild(TsObjectRec* child, TsPointer callData);

  TsObjectRec* selectedChild = nullptr;
};
class TsRadioBoxClassRec : public TsClassRecOf<TsRadioBoxWidgetRec, TsRowColClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsRadioBoxClassRec tsRadioBoxClassRec;

class TsScrollWinWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsScrollWinWidgetRec(const TsScrollWinWidgetRec&) = default;
  TS_OBJECT_CLONE(TsScrollWinWidgetRec)

  Boolean hasHorizontalScrollbar = 0;
  Boolean hasVerticalScrollbar = 0;
  std::uint32_t space = 0;
  std::int32_t childXPos = 0;
  std::int32_t childYPos = 0;
  std::int32_t increment = 0;
  std::int32_t pageIncrement = 0;

  // The size of the area that shows the child (0: not known yet).
  std::int32_t visibleWidth = 0, visibleHeight = 0;
  // The managed child shown (not owned), and the bars shown.
  TsRectObjRec* child = nullptr;
  Boolean verticalShown = 0, horizontalShown = 0;

  // Moves the one child to X, Y, clamped so that it leaves no gap on the
  // right or below (and never starts right of or below the area), and keeps
  // the position in childXPos and childYPos.
  void scrollChildTo(int x, int y);

  // One child at most: a second one is refused with its message.
  void insertChild(TsObjectRec* child) override;
  bool isComposite() const override { return numChildren == 0; }
  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override { layout(); }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void realize() override;
  void createWindow(void* parentWindow) override;

  // ---- Non-virtual operations ----
  // The viewport's size from the window (with a child).
  void readViewport();
  // Decides which bars show and sets their ranges; a change moves the
  // child and the bars' positions.
  void updateScrollBars();
  void setNativePositions();
  // Viewport, child position, bars and positions after creation, realize
  // and resize.
  void layout();
};
class TsScrollWinClassRec : public TsClassRecOf<TsScrollWinWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsScrollWinClassRec tsScrollWinClassRec;

class TsFocusList;
class TsTabFrameWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsTabFrameWidgetRec(const TsTabFrameWidgetRec&) = default;
  TS_OBJECT_CLONE(TsTabFrameWidgetRec)

  Boolean fixedWidth = 0;
  Boolean multiLine = 0;
  Cardinal selected = 0;
  char* string = nullptr;
  TsFontSetRec* fontSet = nullptr;
  TsCallbackList callback = nullptr;
  Boolean highlightSelection = 0;
  TsLongArray stateList = {};

  // One entry per tab: its child (not owned) and the page's focus list
  // (owned), and whether the tab is enabled.
  struct Page {
    TsWidgetRec* child = nullptr;
    TsFocusList* list = nullptr;
    bool enabled = true;
  };
  std::int32_t preferredWidth = 1, preferredHeight = 1;
  std::int32_t pageWidth = 0, pageHeight = 0;  // every page child's size
  std::int32_t pageX = 0, pageY = 0;           // the display area's offset
  std::vector<Page> pages;
  TsFocusList* currentPageList = nullptr;

  bool takesTabFocus() override { return sensitive && ancestorSensitive && visible; }
  // Only Tab and Shift+Tab leave the tab control; the arrows stay with it.
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  // The current page's list, where the commits go.
  TsFocusList* shellFocusList() override;
  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override { layoutPages(); }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  // Realized with its pages, of which only the selected one shows.
  void realizeTree() override;
  void focusChanged(int kind) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // A child belongs to the page "selected" names at its insertion.
  void childInserted(TsObjectRec* child) override;
  void childDeleted(TsObjectRec* child) override;

  // The user selected the enabled tab PAGE (from 1): the page left commits
  // its changes, the new page's list becomes current, "callback" runs.
  void setSelectedPage(Cardinal page);
  void activateSelectedPage(bool makeCurrent);
  // The state list onto the tabs (reported when odd or naming a tab
  // outside the pages); a disabled selected tab gives way to the first
  // enabled one.
  void updateButtonState();

  // ---- Non-virtual operations ----
  void computePreferredSize();
  void layoutPages();
  // Pages for the labels of "string", keeping the existing ones.
  void resizePages();
  // The tabs of the labels into the window.
  void insertTabs();
  // Shows the selected page's child and hides the others.
  void showSelectedPage();
  void destroyPageLists();
};
class TsTabFrameClassRec : public TsClassRecOf<TsTabFrameWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsTabFrameClassRec tsTabFrameClassRec;

class TsWFocusWidgetRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsWFocusWidgetRec(const TsWFocusWidgetRec&) = default;
  TS_OBJECT_CLONE(TsWFocusWidgetRec)

  TsCallbackList focusIn = nullptr;
  TsCallbackList focusOut = nullptr;
  // (Its setFocusCallback resource lives in the widget's field of that
  // name; the focus list never runs it for this class.)

  // Focus in and out run focusIn and focusOut, not the focus list.
  void focusChanged(int kind) override;
  // Button 1 pressed runs the own setFocusCallback list with 1.
  void buttonEvent(TsEventRec* event) override;

  Boolean hasFocus = 0, showsFocus = 0;
};
class TsWFocusClassRec : public TsClassRecOf<TsWFocusWidgetRec, TsCompositeClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsWFocusClassRec tsWFocusClassRec;

class TsDAreaWidgetRec : public TsWFocusWidgetRec {
 public:
  using TsWFocusWidgetRec::TsWFocusWidgetRec;
  TsDAreaWidgetRec(const TsDAreaWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDAreaWidgetRec)

  std::uint32_t vspace = 0;
  std::uint32_t hspace = 0;
  std::uint32_t resizePolicy = 0;
  TsCallbackList resizeCallback = nullptr;
  TsCallbackList specialAction = nullptr;

  void changeManaged() override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  void resize() override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  bool handleKeyEvent(TsEventRec* event) override;
  // The frame's document view (its active view when the parent window is a
  // frame).
  void createWindow(void* parentWindow) override;
  // The frame window places the view: nothing to do here.
  void applyWindowGeometry() override {}
  // The size to ask for; DECIDING (may be null) counts with its new values.
  TsLayoutSize preferredSize(TsRectObjRec* deciding);
  // Whether the shell's type-ahead buffer holds keys (characters beep).
  bool typeAheadActive();

  std::int32_t preferredWidth = 1, preferredHeight = 1;
  Boolean autoWidth = 0, autoHeight = 0;
};
class TsDAreaClassRec : public TsClassRecOf<TsDAreaWidgetRec, TsWFocusClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsDAreaClassRec tsDAreaClassRec;

class TsDateTimeWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsDateTimeWidgetRec(const TsDateTimeWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDateTimeWidgetRec)

  std::int32_t dateTimeStyle = 0;
  std::int32_t dateTimeOptions = 0;
  char* dateTimeFormat = nullptr;
  char* string = nullptr;
  char* today = nullptr;
  TsFontSetRec* fontSet = nullptr;
  TsCallbackList callback = nullptr;
  TsCallbackList extEventCallback = nullptr;
  Boolean synchronized = 0;
  char* dragNames = nullptr;
  TsLongArray dbFieldValue = {};
  char* label = nullptr;
  Cardinal offset = 0;

  // ---- Operations with their date-time field behaviour (ts_datetime.cpp) ----
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void reportChange(bool isLast) override;
  bool acceptsKeypress(TsEventRec* event) override;
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  void focusChanged(int kind) override;
  bool handleKeyEvent(TsEventRec* event) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  std::u16string getLinkText(int mode) override;
  // Nothing while the user types or the calendar is open.
  void setKeyboardFocus(bool showFocus) override;

  // The picture shown: "dateTimeFormat", else the locale's of the style.
  std::u16string effectivePicture() const;
  std::string getDateOrder() const;
  // The picker tells every change by the user; while ready the field's
  // focus-list entry is marked changed.
  void markFocusEntryChanged();
  // Whether the user changed the value since it was last set or read
  // (typed entry ended first).
  bool valueChanged();
  // The value text the picker holds ("il:legal" once after an illegal
  // entry); the field's "string" becomes it.
  std::string readValue();
  void applyFormat();
  void applyValue();
  void applyToday();
  void computeSize();

  std::int32_t preferredWidth = 0, preferredHeight = 0;
  Boolean ready = 1;
  bool hasToday = false;
  TsDateTime todayValue;
  TsDateTime lastValue;
  bool lastNull = true;
};
class TsDateTimeClassRec : public TsClassRecOf<TsDateTimeWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsDateTimeClassRec tsDateTimeClassRec;

class TsGraphWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsGraphWidgetRec(const TsGraphWidgetRec&) = default;
  TS_OBJECT_CLONE(TsGraphWidgetRec)

  // ---- Operations with their graph behaviour (ts_graph.cpp) ----
  bool takesTabFocus() override { return false; }  // the chart never takes the focus
  void createWindow(void* parentWindow) override;
  void windowCreated() override;

  // ---- Non-virtual operations ----
  CkChart* chart() const;
  void DoNumSets();
  void DoNumPoints();
  void DoGraphType();
  void DoGraphStyle();
  void DoGraphData();
  void applyGridStyle();
  void applyTitles(bool graph, bool bottom, bool left);
  // KIND: 0 labelText, 1 yLabelText, 2 zLabelText, 3 legendText.
  void applyLabels(const TsCountedData& list, int kind);
  void applyLegend();
  void applyBarWidth();
  // The clamps of the presentation values that differ from OLD (all of
  // them when OLD is null).
  void applyClamps(const TsGraphWidgetRec* old);
  void applyDrawMode();
  void deleteManager();

  // ---- Fields ----
  CGraphSerieManager* serieManager = nullptr;  // owned
  TsGraphAxis* valueAxis = nullptr;            // owned, the left axis
  TsGraphAxis* categoryAxis = nullptr;         // owned, the bottom axis
  Boolean barWidthPending = 0;
  Cardinal numSets = 0;
  Cardinal thisSet = 0;
  Cardinal numPoints = 0;
  Cardinal thisPoint = 0;
  TsLongArray graphData = {};
  TsLongArray extraData = {};
  Cardinal graphType = 0;
  Cardinal graphStyle = 0;
  Cardinal drawMode = 0;
  Cardinal gridStyle = 0;
  Cardinal gridLineStyle = 0;
  char* graphTitle = nullptr;
  char* bottomTitle = nullptr;
  char* leftTitle = nullptr;
  char* rightTitle = nullptr;
  Cardinal leftTitleStyle = 0;
  Cardinal rightTitleStyle = 0;
  Cardinal labels = 0;
  Cardinal labelStyle = 0;
  Cardinal labelEvery = 0;
  TsCountedData labelText = {};
  TsCountedData yLabelText = {};
  TsCountedData zLabelText = {};
  Cardinal tickFreq = 0;
  Cardinal tickStyle = 0;
  Cardinal legendPos = 0;
  Cardinal legendSize = 0;
  Cardinal legendStyle = 0;
  TsCountedData legendText = {};
  Cardinal lineStats = 0;
  Cardinal backgroundStyle = 0;
  Cardinal backgroundColor = 0;
  Cardinal backgroundUse = 0;
  Cardinal foregroundColor = 0;
  Cardinal foregroundUse = 0;
  std::uint32_t rotation = 0;
  std::uint32_t elevation = 0;
  std::uint32_t perspective = 0;
  Cardinal true3D = 0;
  TsCallbackList callback = nullptr;
};
class TsGraphWidgetClassRec : public TsClassRecOf<TsGraphWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsGraphWidgetClassRec tsGraphWidgetClassRec;

class TsGridWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsGridWidgetRec(const TsGridWidgetRec&) = default;
  TS_OBJECT_CLONE(TsGridWidgetRec)

  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  Boolean freezeColumns = 0;
  Boolean colHeader = 0;
  Boolean rowHeader = 0;
  std::uint32_t gridType = 0;
  Cardinal gridEnableSelection = 0;
  Boolean gridFooter = 0;
  char* dragNames = nullptr;
  TsCountedData objectList = {};
  std::int32_t anchor = 0;
  TsLongArray selectionArray = {};
  char* today = nullptr;
  char* filter = nullptr;
  std::int32_t protocol = 0;
  std::int32_t moveFocus = 0;
  Cardinal row = 0;
  Cardinal column = 0;
  TsRange range = {};
  TsLongArray colWidth = {};
  TsLongArray rowHeight = {};
  std::uint32_t control = 0;
  TsCountedData stringArray = {};
  Boolean editable = 0;
  char* enumText = nullptr;
  TsFontSetRec* fontSet = nullptr;
  std::uint32_t justification = 0;
  Cardinal maxLength = 0;
  Cardinal gridSetState = 0;
  TsPixel foreground = 0;
  TsObjectRec* menu = nullptr;
  TsCallbackList callback = nullptr;
  TsCallbackList extEventCallback = nullptr;
  TsCallbackList getObjectCallback = nullptr;
  Boolean synchronized = 0;
  TsCallbackList popupCallback = nullptr;
  TsCountedData enumArray = {};
  TsLongArray dbFieldType = {};
  TsLongArray dbFieldValue = {};
  char* dateTimeFormat = nullptr;
};
class TsGridWidgetClassRec : public TsClassRecOf<TsGridWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsGridWidgetClassRec tsGridWidgetClassRec;

class TsHeaderBarWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsHeaderBarWidgetRec(const TsHeaderBarWidgetRec&) = default;
  TS_OBJECT_CLONE(TsHeaderBarWidgetRec)

  // ---- Operations with their header bar behaviour ----
  void map() override;
  void unmap() override;
  bool takesTabFocus() override { return false; }
  void lower() override {}
  void raise() override {}
  void resize() override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void unmapIfRealized() override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void applyWindowGeometry() override {}

  // ---- Non-virtual operations ----
  // The bar's height: the font set's line height + 6 (6 without font set).
  int barHeight() const;
  // Hides the bar; ENDCHANGE: the main frame's bar change ends here too.
  void hide(bool endChange);
  void applyText();
  void applyForeground();
  void applyBackground();
  void applyJustification();

  // ---- Fields ----
  char* text = nullptr;  // owned copy, never null after initialize
  TsFontSetRec* fontSet = nullptr;
  std::uint32_t justification = 0;  // 0 centre, 2 right, anything else left
  Cardinal foregroundColor = 0;     // 0xRRGGBB
  Cardinal backgroundColor = 0;     // 0xRRGGBB
  // In a pseudo window: the bar has a window of its own that the pseudo
  // window places; otherwise the main frame docks it.
  Boolean barMode = 0;
};
class TsHeaderBarClassRec : public TsClassRecOf<TsHeaderBarWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsHeaderBarClassRec tsHeaderBarClassRec;

class TsListBoxWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsListBoxWidgetRec(const TsListBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsListBoxWidgetRec)

  // ---- Operations with their list box behaviour ----
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void reportChange(bool isLast) override;
  bool acceptsKeypress(TsEventRec* event) override;
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  void focusChanged(int kind) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void applyWindowGeometry() override;
  // The native list's record-link text of its current item.
  std::u16string getLinkText(int mode) override;

  // ---- Operations this class adds, in slot order ----
  // From the native list box: REASON 0 a selection change, 2 a double click.
  virtual void selectionChanged(std::int32_t itemId, int reason);
  // Fills the native list from the item list.
  virtual void createItemList();
  virtual void computeHeight();
  virtual void computeWidth();
  virtual void applyFont();
  virtual void setItemData(int index, std::int32_t id);
  // The index of the added XCS TEXT; -1 without window.
  virtual int addItem(const char* text);
  virtual void clearItems();
  // -1 without window; also stored in selectionCount.
  virtual int getSelectionCount();
  // The selected item's id (single selection); -1 otherwise.
  virtual std::int32_t getSelectedId();
  virtual void applySelectedId();
  virtual void computeScrollBar();
  virtual void rememberSelectedId();
  virtual void forgetSelectedId();

  // ---- Non-virtual operations ----
  void measureItems();
  void computeListHeight();
  void computeLineMetrics();
  void applySelectionArray();
  // The popup menu's command value (id - 0x8000) to the popup callbacks.
  void callPopupCallback(std::int32_t value);
  std::u16string getDragNames() const;
  bool multiSelection() const { return allowMultiSelection != 0; }

  // ---- Fields ----
  Boolean autoWidth = 0;
  std::uint32_t preferredWidth = 0;
  Boolean autoHeight = 1;
  std::uint32_t preferredHeight = 0;
  std::int32_t lineHeight = 0;
  std::int32_t widestText = 0;
  std::int32_t columnsWidth = 0;
  std::int32_t listHeight = 0;
  std::int32_t scrollBarWidth = 0;
  std::int32_t textMargin = 5;
  std::uint32_t maxVisibleRows = 0;
  TsListSelectionData selectionData = {};
  std::int32_t lastReportedId = -2;
  // Resources.
  std::uint32_t minWidth = 0;
  TsFontSetRec* fontSet = nullptr;
  TsCountedData stringArray = {};
  std::uint32_t selectionCount = 0;
  std::uint32_t selectedId = 0;
  std::uint32_t minWindowSize = 0;
  std::uint32_t maxWindowSize = 0;
  std::uint32_t columns = 0;
  std::uint32_t shadowThickness = 0;
  TsCallbackList selectionCallback = nullptr;
  Boolean allowMultiSelection = 0;
  TsLongArray selectionArray = {};
  Boolean selected = 0;
  std::uint32_t itemCount = 0;
  Boolean synchronized = 0;
  char* dragNames = nullptr;
  TsObjectRec* menu = nullptr;
  TsCallbackList popupCallback = nullptr;
};
class TsListBoxClassRec : public TsClassRecOf<TsListBoxWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsListBoxClassRec tsListBoxClassRec;

class TsDDListBoxWidgetRec : public TsListBoxWidgetRec {
 public:
  using TsListBoxWidgetRec::TsListBoxWidgetRec;
  TsDDListBoxWidgetRec(const TsDDListBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDDListBoxWidgetRec)
};
class TsDDListBoxClassRec : public TsClassRecOf<TsDDListBoxWidgetRec, TsListBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsDDListBoxClassRec tsDDListBoxClassRec;

class TsDDComboBoxWidgetRec : public TsDDListBoxWidgetRec {
 public:
  using TsDDListBoxWidgetRec::TsDDListBoxWidgetRec;
  TsDDComboBoxWidgetRec(const TsDDComboBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDDComboBoxWidgetRec)

  char* text = nullptr;
  Cardinal maxLength = 0;
};
class TsDDComboBoxClassRec : public TsClassRecOf<TsDDComboBoxWidgetRec, TsDDListBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsDDComboBoxClassRec tsDDComboBoxClassRec;

class TsComboBoxWidgetRec : public TsDDComboBoxWidgetRec {
 public:
  using TsDDComboBoxWidgetRec::TsDDComboBoxWidgetRec;
  TsComboBoxWidgetRec(const TsComboBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsComboBoxWidgetRec)
};
class TsComboBoxClassRec : public TsClassRecOf<TsComboBoxWidgetRec, TsDDComboBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsComboBoxClassRec tsComboBoxClassRec;

class TsNavigatorWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsNavigatorWidgetRec(const TsNavigatorWidgetRec&) = default;
  TS_OBJECT_CLONE(TsNavigatorWidgetRec)

  std::int32_t company = 0;
  char* query = nullptr;
  char* session = nullptr;
  TsCallbackList callback = nullptr;
};
class TsNavigatorWidgetClassRec : public TsClassRecOf<TsNavigatorWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsNavigatorWidgetClassRec tsNavigatorWidgetClassRec;

class TsPaneWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsPaneWidgetRec(const TsPaneWidgetRec&) = default;
  TS_OBJECT_CLONE(TsPaneWidgetRec)

  std::uint32_t shadowThickness = 0;
  std::uint32_t shadowStyle = 0;
  TsPixel topShadowColor = 0;
  TsPixel bottomShadowColor = 0;
  Boolean paletteChanged = 0;

  // A space typed on a pane-based button is left to the native control.
  bool acceptsKeypress(TsEventRec* event) override;
  // The colour cell: its window text is the widget's name.
  void createWindow(void* parentWindow) override;
  // Whether the display of the widget's window is not palette-based (false
  // without a window).
  bool paletteTest();

  TsGCRec* topShadowGC = nullptr;     // owned (shared by the copies)
  TsGCRec* bottomShadowGC = nullptr;  // owned
};
class TsPaneClassRec : public TsClassRecOf<TsPaneWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsPaneClassRec tsPaneClassRec;

class TsBrowseButtonWidgetRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  TsBrowseButtonWidgetRec(const TsBrowseButtonWidgetRec&) = default;
  TS_OBJECT_CLONE(TsBrowseButtonWidgetRec)

  TsCallbackList activateCallback = nullptr;
};
class TsBrowseButtonClassRec : public TsClassRecOf<TsBrowseButtonWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsBrowseButtonClassRec tsBrowseButtonClassRec;

class TsDrawnButtonWidgetRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  TsDrawnButtonWidgetRec(const TsDrawnButtonWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDrawnButtonWidgetRec)

  TsCallbackList activateCallback = nullptr;
  void* image = nullptr;
  Boolean toggleBehavior = 0;
  Boolean boxIsChecked = 0;
};
class TsDrawnButtonClassRec : public TsClassRecOf<TsDrawnButtonWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsDrawnButtonClassRec tsDrawnButtonClassRec;

class TsLabelWidgetRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  TsLabelWidgetRec(const TsLabelWidgetRec&) = default;
  TS_OBJECT_CLONE(TsLabelWidgetRec)

  char* label = nullptr;
  TsFontSetRec* fontSet = nullptr;
  std::uint32_t justification = 0;
  Boolean wordWrap = 0;
  std::uint32_t marginBottom = 0;
  std::uint32_t marginLeft = 0;
  std::uint32_t marginRight = 0;
  std::uint32_t marginTop = 0;
  Cardinal foregroundColor = 0;

  // Labels are never a traversal stop.
  bool takesTabFocus() override { return false; }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // The window's alignment bits from justification.
  virtual void applyJustification();
  // textWidth and textHeight from label and fontSet.
  virtual void computeTextExtent();
  // The text colour of the window from foregroundColor.
  void applyForeground();
  // The static style bits of JUSTIFICATION and WORDWRAP.
  static std::uint32_t alignmentStyle(std::uint32_t justification, bool wordWrap);

  std::int32_t preferredWidth = 0, preferredHeight = 0;
  Boolean autoWidth = 0, autoHeight = 0;
  std::int32_t textWidth = 0, textHeight = 0;
};
class TsLabelClassRec : public TsClassRecOf<TsLabelWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsLabelClassRec tsLabelClassRec;

class TsCheckBoxWidgetRec : public TsLabelWidgetRec {
 public:
  using TsLabelWidgetRec::TsLabelWidgetRec;
  TsCheckBoxWidgetRec(const TsCheckBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsCheckBoxWidgetRec)

  TsCallbackList callback = nullptr;
  TsCallbackList selectCallback = nullptr;
  char* acceleratorString = nullptr;
  Boolean boxIsChecked = 0;
  Boolean editable = 0;
  Boolean isRadioButton = 0;
  Boolean synchronized = 0;
  // The value the server last heard ("boxIsChecked" when it was told).
  Boolean lastReported = 0;

  // ---- Check box and radio button behaviour (ts_checkbox.cpp) ----
  bool takesTabFocus() override {
    return sensitive && ancestorSensitive && editable && visible;
  }
  void reportChange(bool isLast) override;
  void focusChanged(int kind) override;
  // An unchecked radio button given the focus becomes checked: the server
  // is taken to know it, its "selectCallback" hears {1, 0}.
  void setKeyboardFocus(bool showFocus) override;
  // The user clicked the box: VALUE 1 now checked, 2 now unchecked, 0
  // indeterminate. A radio button lets its "selectCallback" decide.
  void buttonClicked(std::int32_t value);
  // The radio box sets or clears this radio button: the server is taken to
  // know the value and the focus-list mark goes.
  void setRadioState(bool checked);
};
class TsCheckBoxClassRec : public TsClassRecOf<TsCheckBoxWidgetRec, TsLabelClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsCheckBoxClassRec tsCheckBoxClassRec;

class TsPushButtonWidgetRec : public TsLabelWidgetRec {
 public:
  using TsLabelWidgetRec::TsLabelWidgetRec;
  TsPushButtonWidgetRec(const TsPushButtonWidgetRec&) = default;
  TS_OBJECT_CLONE(TsPushButtonWidgetRec)

  // A push button takes the focus as every widget does (a label does not).
  bool takesTabFocus() override { return TsWidgetRec::takesTabFocus(); }
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // The default-button look (on) or the normal look, when the window exists.
  void setDefaultLook(bool on) override;
  // The button was pressed: the shell's changed fields report, then the
  // activate callbacks run with {0, 1}.
  void activate() override;

  TsCallbackList activateCallback = nullptr;
  Boolean showAsDefault = 0;
};
class TsPushButtonClassRec : public TsClassRecOf<TsPushButtonWidgetRec, TsLabelClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsPushButtonClassRec tsPushButtonClassRec;

class TsMenuButtonWidgetRec : public TsPushButtonWidgetRec {
 public:
  using TsPushButtonWidgetRec::TsPushButtonWidgetRec;
  TsMenuButtonWidgetRec(const TsMenuButtonWidgetRec&) = default;
  TS_OBJECT_CLONE(TsMenuButtonWidgetRec)

  // ---- Operations with their menu button behaviour (ts_mbutton.cpp) ----
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void setDefaultLook(bool on) override;
  // Drops the popup menu below the button.
  void activate() override;
  // The label's extent and the room of the drop-down triangle.
  void computeTextExtent() override;
  // A command chosen in the popup menu (its value, the id - 0x8000):
  // pending changes are committed, then "popupCallback" runs.
  void callPopupCallback(std::int32_t value);
  // The native menu of the popup menu the button shows; null without one,
  // and once the shell destroyed it.
  void* popupMenuHandle() const;
  // Realizes the popup menu when it is not yet.
  void realizeMenu();

  TsObjectRec* menu = nullptr;
  TsCallbackList popupCallback = nullptr;
  TsObjectRef menuRef;  // "menu" as a live reference
};
class TsMenuButtonClassRec : public TsClassRecOf<TsMenuButtonWidgetRec, TsPushButtonClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsMenuButtonClassRec tsMenuButtonClassRec;

class TsScrollbarWidgetRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  TsScrollbarWidgetRec(const TsScrollbarWidgetRec&) = default;
  TS_OBJECT_CLONE(TsScrollbarWidgetRec)

  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t sliderValue = 0;
  std::int32_t sliderSize = 0;
  std::int32_t increment = 0;
  std::int32_t pageIncrement = 0;
  TsCallbackList scrollbarCallback = nullptr;
  std::uint32_t orientation = 0;
  std::uint32_t size = 0;

  // The width and height as the server gave them (0: not given), the
  // range as the native control runs it (0 to rangeSpan), the bar's
  // thickness across its orientation.
  std::uint32_t explicitWidth = 0, explicitHeight = 0;
  std::int32_t rangeStart = 0, rangeEnd = 0;
  std::int64_t rangeSpan = 0;
  std::int32_t thumbThickness = 0;

  bool takesTabFocus() override { return false; }
  // Only Tab and Shift+Tab leave the bar; the other keys stay with it.
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  void configure(int x, int y, unsigned width, unsigned height, unsigned borderWidth) override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;

  // Checks the numbers (the first one outside -32767 to 32767 is reported
  // and kept), makes the steps positive, clamps the value into the range
  // and derives the range fields; a clamped value is reported with
  // reason 6.
  void adjustRange();
  // Commits the pending field changes, then runs scrollbarCallback with
  // {REASON, value}.
  virtual void notifyScroll(std::int32_t reason);
  void applyRange();
  virtual void setNativeRange();
  void applyPosition();
  virtual void setNativePosition(std::int64_t position);
  virtual void applyPage();
  // The native window's scroll codes.
  void scrollLineBack();
  void scrollLineForward();
  void scrollPageBack();
  void scrollPageForward();
  void scrollToMinimum();
  void scrollToMaximum();
  // The thumb at native POSITION (dragged or released).
  void scrollToPosition(std::int64_t position);
  void scrollEnded();
  // The width or height a 0 takes (step 4 of the bar's initialize).
  void fillAutomaticSize(std::uint32_t* w, std::uint32_t* h) const;
  bool inSlider() const;

 private:
  void step(int which);
};
class TsScrollbarClassRec : public TsClassRecOf<TsScrollbarWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsScrollbarClassRec tsScrollbarClassRec;

class TsTrackbarWidgetRec : public TsScrollbarWidgetRec {
 public:
  using TsScrollbarWidgetRec::TsScrollbarWidgetRec;
  TsTrackbarWidgetRec(const TsTrackbarWidgetRec&) = default;
  TS_OBJECT_CLONE(TsTrackbarWidgetRec)

  TsCallbackList positionCallback = nullptr;
  std::int32_t tickStyle = 0;
  std::int32_t tickFreq = 0;

  bool takesTabFocus() override { return sensitive && ancestorSensitive && visible; }
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void notifyScroll(std::int32_t reason) override;
  void setNativeRange() override;
  void setNativePosition(std::int64_t position) override;
  void applyPage() override {}
  void applyTickStyle();
  void applyTickFreq();
  // Runs positionCallback with the thumb centre's pixel offset.
  void reportPosition();
};
class TsTrackbarClassRec : public TsClassRecOf<TsTrackbarWidgetRec, TsScrollbarClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsTrackbarClassRec tsTrackbarClassRec;

class TsStatusBarWidgetRec : public TsWidgetRec, public TsStatusBarOps {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsStatusBarWidgetRec(const TsStatusBarWidgetRec&) = default;
  TS_OBJECT_CLONE(TsStatusBarWidgetRec)

  // ---- Operations with their status bar behaviour ----
  void map() override;
  void unmap() override;
  bool takesTabFocus() override { return false; }
  void lower() override {}
  void raise() override {}
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void applyWindowGeometry() override {}

  // The text of PANE (0 the message pane, 1 to n the text panes) in XCS,
  // valid until the next call; null for a pane out of range (reported) or
  // without window. The text is cut at a character boundary to fit the
  // buffer.
  const char* getStatusText(int pane) override;
  // Shows the pane texts in the window, in the order they were first set.
  void applyPaneTexts();
  // Shows or hides the bar in its main frame (with a window only).
  void showAsBar(bool show);
  Cardinal textPaneCount() const { return statusLength.values ? statusLength.count : 0; }

  // ---- Fields ----
  struct PaneText {
    Cardinal pane;
    std::u16string text;
  };
  std::vector<PaneText> paneTexts;
  char* textBuffer = nullptr;  // kTextBufferSize bytes, made on first use
  static constexpr std::size_t kTextBufferSize = 8192;
  // Resources.
  std::uint32_t statusInd = 0;
  TsLongArray statusLength = {};
  char* statusText = nullptr;
  Cardinal statusPane = 0;
  Boolean busySaving = 0;
};
class TsStatusBarClassRec : public TsClassRecOf<TsStatusBarWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsStatusBarClassRec tsStatusBarClassRec;

class TsTextWidgetRec : public TsWidgetRec, public TsTextWidgetOps {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsTextWidgetRec(const TsTextWidgetRec&) = default;
  TS_OBJECT_CLONE(TsTextWidgetRec)

  char* text = nullptr;
  TsCountedData fieldData = {};
  Cardinal size = 0;
  Boolean editable = 0;
  Cardinal maxLength = 0;
  TsFontSetRec* fontSet = nullptr;
  std::uint32_t shadowThickness = 0;
  TsCallbackList callback = nullptr;
  TsCallbackList extEventCallback = nullptr;
  Cardinal rows = 0;
  Cardinal columns = 0;
  std::uint32_t justification = 0;
  Boolean passwordField = 0;
  Boolean multiLine = 0;
  TsLongArray selectionArray = {};
  std::uint32_t editMode = 0;
  Cardinal offset = 0;
  Boolean convertSoftReturn = 0;
  Boolean wordWrap = 0;
  Boolean synchronized = 0;
  char* dragNames = nullptr;
  TsObjectRec* menu = nullptr;
  TsCallbackList popupCallback = nullptr;
  Boolean urlDetection = 0;
  std::int32_t flags = 0;
  Cardinal foregroundColor = 0;
  Cardinal backgroundColor = 0;
  TsLongArray dbFieldType = {};
  TsLongArray dbFieldValue = {};

  // ---- Operations with their text field behaviour (ts_text.cpp) ----
  bool takesTabFocus() override;
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void reportChange(bool isLast) override;
  bool acceptsKeypress(TsEventRec* event) override;
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  void focusChanged(int kind) override;
  bool handleKeyEvent(TsEventRec* event) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void setEnabled(bool on) override;
  // Selects the server's characters START to END (0, -1: all).
  void setSelection(int start, int end) override;
  // The record link of the first dbFieldValue under dragNames.
  std::u16string getLinkText(int mode) override;

  // ---- What the edit window calls ----
  // The control's content changed: the first user change after the value
  // was read marks the field changed in its focus list.
  void contentChanged();
  // Whether a single-line field takes the typed character C (false when
  // the text would grow beyond maxLength XCS bytes).
  bool acceptsTypedCharacter(char16_t c);
  // The command value (command id - 0x8000) chosen from the context menu.
  void callPopupCallback(std::int32_t value);
  // dragNames as wide text; the first dbFieldType and dbFieldValue (-1:
  // none).
  std::u16string getDragNames();
  std::int32_t firstDbFieldType() const;
  std::int32_t firstDbFieldValue() const;

  // ---- The value round trip ----
  // The control's value in XCS; FAILED tells that a character had no XCS
  // form (the result carries the replacement).
  std::string readValue(bool* failed);
  // The selection in the server's offsets ({0, 0} without window).
  TsTextRange readSelection();
  void applyText();
  void applyFieldData();
  void applyLimit();
  void applyEditable();
  void applyFont();
  void applyBackground();
  void applyForeground(bool fromSetValues);
  void applyEffects();
  void computeSize();
  std::int32_t insertionOffset() const { return static_cast<std::int32_t>(offset); }
  bool isRichText() const;

  Boolean fieldDataCurrent = 0;
  Boolean changeArmed = 1;
  Boolean selectAllPending = 0;
  std::int32_t preferredWidth = 0, preferredHeight = 0;
  TsObjectRef menuRef;

  // Shows XCS in the window in place of its content.
  void replaceWindowText(const char* xcs);

 private:
  void insertAtOffset(const std::u16string& text);
  std::vector<TsTextLine> controlLines();
};
class TsTextClassRec : public TsClassRecOf<TsTextWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsTextClassRec tsTextClassRec;

class TsToolBarWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsToolBarWidgetRec(const TsToolBarWidgetRec&) = default;
  TS_OBJECT_CLONE(TsToolBarWidgetRec)

  Boolean dockable = 0;
  std::uint32_t gravity = 0;
  char* titleText = nullptr;
  TsPointerArray imageList = {};
  TsCountedData stringArray = {};
  TsLongArray commandList = {};
  TsLongArray typeList = {};
  TsLongArray stateList = {};
  TsLongArray cmdStateList = {};
  std::uint32_t button = 0;
  std::uint32_t buttonState = 0;
  std::uint32_t maxWidth = 0;
  TsCallbackList selectCallback = nullptr;
  TsObjectRec* inLineWith = nullptr;
};
class TsToolBarClassRec : public TsClassRecOf<TsToolBarWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsToolBarClassRec tsToolBarClassRec;

class TsTreeWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsTreeWidgetRec(const TsTreeWidgetRec&) = default;
  TS_OBJECT_CLONE(TsTreeWidgetRec)

  TsCallbackList callback = nullptr;
  TsCountedData treeData = {};
  TsLongArray commandList = {};
  std::uint32_t selectedId = 0;
  std::int32_t mode = 0;
  std::int32_t eventReasonMask = 0;
  TsObjectRec* menu = nullptr;
  std::uint32_t context = 0;
  TsCallbackList popupCallback = nullptr;
};
class TsTreeClassRec : public TsClassRecOf<TsTreeWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
};
extern TsTreeClassRec tsTreeClassRec;
// Every class record, in class-tree order (each superclass before its
// subclasses), the root first.
inline constexpr int kTsClassCount = 56;
extern TsObjectClassRec* const kTsClassRecords[kTsClassCount];
