// The composites that place their children: the constraint composite
// and slider, the frame, the row-column and radio box, the scrolled
// window, the tab frame, the focus widget and the drawing area.
#pragma once

#include "ts_classes_base.h"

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
