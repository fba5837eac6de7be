// The data widgets: date and time, graph, grid, header bar, navigator,
// status bar, text, tool bar and tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ts_classes_base.h"
#include "ts_grid.h"
#include "ts_toollist.h"

class TsTreeModel;
struct TsTreeItem;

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

  // ---- Operations with their grid behaviour (ts_grid.cpp) ----
  void reportChange(bool isLast) override;
  bool acceptsKeypress(TsEventRec* event) override;
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void takeFocus(bool forward) override;

  // ---- What the grid window calls ----
  // The grid event DATA with the wide TEXT (null: none) to the callbacks:
  // "callback", or with extended events "extEventCallback" with the text
  // in XCS. Nothing while events are off.
  int callCallback(TsGridCallData* data, const std::u16string* text);
  void callPopupCallback(TsPointer detail);
  // Entry 0 empty, entry i the i-th comma-separated part of "dragNames";
  // none without "dragNames".
  std::vector<std::u16string> splitDragNames() const;
  std::u16string getFilterText(int kind);
  bool isCellSynchronized(GkIndex row, GkIndex column);

  // ---- Non-virtual operations ----
  TsGridWindow* gridWindow() const;
  GkGridCore* kit() const;
  bool setWorkingSelection();
  void clearWorkingSelection();
  void restoreWorkingSelection();
  void setRowCount();
  void setColumnCount();
  void applyStyle(const GkStyle& style);
  void applyControl();
  void applyCellJustification();
  void applyEditable();
  void applyEnum();
  void setEnumArray();
  void applyMaxLength();
  void applyColour(bool foregroundColour);
  void applyFont();
  void applyRowHeights();
  void applyColumnWidths();
  void applyFreeze();
  void applyFooter();
  void applyFieldTypes();
  void applyFilter();
  void applyToday();
  void applyStateCommand();
  void setData(const std::vector<std::string>& texts);
  void carryOutPending();
  // Whether the current cell lies in the working range; moving it off to
  // (0, 0) and back.
  bool currentInRange(GkIndex* row = nullptr, GkIndex* column = nullptr) const;
  void readStringArray(void* out);

  // ---- Own fields ----
  // The item-id arrays of the drop-down lists, one per setEnumArray (the
  // styles hold their addresses).
  std::shared_ptr<std::vector<std::unique_ptr<std::vector<std::u16string>>>> itemIds;
  bool hasRange = false;
  GkRange workRange{};
  char* valueBuffer = nullptr;  // owned
  std::uint32_t valueSize = 0, valueCapacity = 0;
  bool valueConversionFailed = false;
  // Owned: the last rowHeight and colWidth answers, one each, so that a
  // get of both answers both.
  TsLongArray queriedHeights = {}, queriedWidths = {};
  int lastKind = 0;
  Cardinal lastRow = Cardinal(-1), lastColumn = Cardinal(-1);
  TsRange lastRange = {{~0u, ~0u, ~0u, ~0u}};
  int selectionKind = 0;
  bool notifyEnabled = true;
  bool pendingCurrent = false;
  GkIndex pendingRow = 0, pendingColumn = 0;
  bool pendingMove = false;
  GkIndex moveRow = 0, moveColumn = 0;
  int moveKind = 0;
  std::int32_t moveKey = 0;
  bool suspended = false;
  bool inSetValues = false;
};
class TsGridWidgetClassRec : public TsClassRecOf<TsGridWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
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

class TsNavigatorWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsNavigatorWidgetRec(const TsNavigatorWidgetRec&) = default;
  TS_OBJECT_CLONE(TsNavigatorWidgetRec)

  std::int32_t company = 0;
  char* query = nullptr;
  char* session = nullptr;
  TsCallbackList callback = nullptr;

  // The navigator control (ts_navigator.h).
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // The widget never disables its control.
  void setEnabled(bool on) override;
  // The control's event: "company" the code, "session" and "query" its
  // two texts; "callback" runs.
  void navigatorEvent(std::int16_t code, const std::u16string& text1, const std::u16string& text2);
};
class TsNavigatorWidgetClassRec : public TsClassRecOf<TsNavigatorWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsNavigatorWidgetClassRec tsNavigatorWidgetClassRec;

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

  // ---- Operations with their tool bar behaviour (ts_toolbar.cpp) ----
  void map() override;
  void unmap() override;
  bool takesTabFocus() override { return false; }
  void lower() override {}
  void raise() override {}
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void unmapIfRealized() override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  void applyWindowGeometry() override {}

  // ---- Non-virtual operations ----
  // Button N's state (0x01 enabled, 0x02 checked); a number outside the
  // bar is reported and answers 0.
  int buttonStateOf(int button);
  // A click on the button of COMMANDID; DETAIL 0 normal, 1 now checked, 2
  // now unchecked.
  void callSelectCallback(std::uint32_t commandId, std::uint32_t detail);
  // Applies the state entries not yet applied (only with a window).
  void applyStateEntries();
  void applyTitle();
  void hide(bool endChange);
  // The tool bar this one follows while it lives; null otherwise.
  TsToolBarWidgetRec* followed() const;

  // ---- Fields ----
  std::vector<void*> bitmaps;  // one per image, owned (null for none)
  std::vector<std::u16string> texts;
  TsToolLists lists;
  TsToolStates states;
  TsObjectRef inLineRef;
  Boolean barMode = 0;
};
class TsToolBarClassRec : public TsClassRecOf<TsToolBarWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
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

  // ---- Operations with their tree behaviour (ts_tree.cpp) ----
  bool acceptsKeypress(TsEventRec* event) override;
  bool acceptsTraversal(std::uint32_t serverKeyCode) override;
  bool handleKeyEvent(TsEventRec* event) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;

  // Merges "treeData" into the items (reported and ignored when bad).
  void readTreeData();
  // Runs "commandList" on the items (with a window).
  void applyCommandList();
  // The item of "selectedId" becomes the native selection (with a window).
  void selectItem();
  // An event of ITEM by the user: 0 activated, 1 expanded, 2 collapsed, 3
  // selected; "callback" runs with {id, 1, reason} when the mask allows.
  void notifyItemEvent(TsTreeItem* item, int reason);
  // The native tree expanded or collapsed ITEM itself.
  void itemToggled(TsTreeItem* item, bool expanded);
  // The popup menu of ITEM's image set while it is live (null otherwise).
  TsObjectRec* popupMenuOf(const TsTreeItem* item) const;
  // A popup command's VALUE (native id - 0x8000) after the changes are
  // committed.
  void callPopupCallback(std::int32_t value);
  // The item whose id is ID's low 16 bits, or null.
  TsTreeItem* findItem(std::uint32_t id) const;
  // The item model (owned, made by initialize) and the native image list.
  TsTreeModel* items = nullptr;
  void* imageList = nullptr;
};
class TsTreeClassRec : public TsClassRecOf<TsTreeWidgetRec, TsWidgetClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsTreeClassRec tsTreeClassRec;
