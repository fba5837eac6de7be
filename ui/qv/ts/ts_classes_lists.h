// The list box and its drop-down and combo kinds.
#pragma once

#include "ts_classes_base.h"

// The call data of a list box's selection callbacks.
struct TsListSelectionData {
  std::int32_t itemId;
  std::int32_t count;
  std::int32_t reason;  // 0 a selection change, 2 a double click
  std::int32_t last;
};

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

// The drop-down list box: the list box's items in a native combo box whose
// list drops down below a closed field; single selection, no typing.
class TsDDListBoxWidgetRec : public TsListBoxWidgetRec {
 public:
  using TsListBoxWidgetRec::TsListBoxWidgetRec;
  TsDDListBoxWidgetRec(const TsDDListBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDDListBoxWidgetRec)

  std::u16string getLinkText(int mode) override;
  bool acceptsKeypress(TsEventRec* event) override;
  void createWindow(void* parentWindow) override;
  // Moves and sizes the window to the widget with the dropped list's
  // height, unless a rebuilt list is dropped down at the moment.
  void applyWindowGeometry() override;
  void createItemList() override;
  void computeHeight() override;
  void computeWidth() override;
  void setItemData(int index, std::int32_t id) override;
  int addItem(const char* text) override;
  void clearItems() override;
  int getSelectionCount() override;
  std::int32_t getSelectedId() override;
  void applySelectedId() override;
  void computeScrollBar() override;
  // ---- Operations this class adds ----
  // The geometry held back while the list was dropped down, applied when
  // it closes up.
  virtual void applyDeferredGeometry();
  // Makes INDEX the current item, or none when SELECT is false.
  virtual void setCurrentIndex(int index, bool select);

  // Sizes the closed field and the dropped list from the line metrics and
  // the screen's height.
  void computeDropSizes();

  std::int32_t dropHeight = 0;
  std::int32_t listFrame = 1;
  Boolean geometryDeferred = 0;
};
class TsDDListBoxClassRec : public TsClassRecOf<TsDDListBoxWidgetRec, TsListBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};
extern TsDDListBoxClassRec tsDDListBoxClassRec;

// The drop-down combo box: the drop-down list with an edit field whose
// typed text is a value of its own, reported like a selection with reason
// 1 and item id -1.
class TsDDComboBoxWidgetRec : public TsDDListBoxWidgetRec {
 public:
  using TsDDListBoxWidgetRec::TsDDListBoxWidgetRec;
  TsDDComboBoxWidgetRec(const TsDDComboBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsDDComboBoxWidgetRec)

  void reportChange(bool isLast) override;
  bool acceptsKeypress(TsEventRec* event) override;
  void focusChanged(int kind) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // REASON 1: the user (or the program) changed the text; ITEMID is -1.
  void selectionChanged(std::int32_t itemId, int reason) override;
  void createItemList() override;
  // The font set's font with the edit field's margins kept.
  void applyFont() override;
  void computeScrollBar() override;

  // Writes the text into the window without taking it as a user edit.
  void applyText();
  // Replaces the text with the window's.
  void readText();
  // Sets the edit field's limit to maxLength.
  void applyMaxLength();

  char* text = nullptr;
  Cardinal maxLength = 0;
  Boolean textApplied = 1;
  Boolean textEdited = 0;
};
class TsDDComboBoxClassRec : public TsClassRecOf<TsDDComboBoxWidgetRec, TsDDListBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
  void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) override;
};
extern TsDDComboBoxClassRec tsDDComboBoxClassRec;

// The combo box: an edit field with the list always shown below it.
class TsComboBoxWidgetRec : public TsDDComboBoxWidgetRec {
 public:
  using TsDDComboBoxWidgetRec::TsDDComboBoxWidgetRec;
  TsComboBoxWidgetRec(const TsComboBoxWidgetRec&) = default;
  TS_OBJECT_CLONE(TsComboBoxWidgetRec)

  void createWindow(void* parentWindow) override;
  void applyWindowGeometry() override;
  void computeHeight() override;
  void computeScrollBar() override;
};
class TsComboBoxClassRec : public TsClassRecOf<TsComboBoxWidgetRec, TsDDComboBoxClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
};
extern TsComboBoxClassRec tsComboBoxClassRec;
