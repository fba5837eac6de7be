// The pane and the kinds built on it: browse, drawn, label, check box,
// push and menu buttons, the scroll bar and the track bar.
#pragma once

#include "ts_classes_base.h"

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
  std::int32_t naturalWidth = 5, naturalHeight = 10;
  std::int32_t preferredWidth = 0, preferredHeight = 0;

  // ---- Behaviour (ts_browsebutton.cpp) ----
  // Never a focus stop: it only reports a press.
  bool takesTabFocus() override { return false; }
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void createWindow(void* parentWindow) override;
  // The left button went down on it: the shell's changed fields report,
  // then "activateCallback" runs with {0, 1}.
  void activate() override;
};
class TsBrowseButtonClassRec : public TsClassRecOf<TsBrowseButtonWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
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

  // ---- Behaviour (ts_drawnbutton.cpp) ----
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // The native button's click or Enter: the shell's changed fields report,
  // then "activateCallback" runs with {0, 1}.
  void activate() override;
  // Makes the bitmap from "image" again, noting the image's size with it;
  // nothing of the image is read afterwards (the shell may re-make or
  // destroy it).
  void makeBitmap();
  // The automatic extents from the size noted with the bitmap.
  void applyAutoSize();
  // Shows "pushed" in the window.
  void showPushed();
  // The radio box released this button.
  void release();

  Boolean autoWidth = 0, autoHeight = 0;
  std::int32_t preferredWidth = 0, preferredHeight = 0;
  std::int32_t pushed = 0;
  void* bitmap = nullptr;  // owned; shared by the set-values copies
  bool hasImage = false;   // the size below is the image's
  int imageWidth = 0, imageHeight = 0;
};
class TsDrawnButtonClassRec : public TsClassRecOf<TsDrawnButtonWidgetRec, TsPaneClassRec> {
 public:
  using TsClassRecOf::TsClassRecOf;
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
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
  // Tab stops at sensitive, editable, visible boxes; of a radio group only
  // at the checked button (the arrow keys reach the others).
  bool takesTabFocus() override {
    return sensitive && ancestorSensitive && editable && visible &&
           !(isRadioButton && !boxIsChecked);
  }
  // The native button: a radio button (the first of its parent's children
  // starts a group) or the owner-drawn check box.
  void createWindow(void* parentWindow) override;
  void windowCreated() override;
  // The window is enabled only while the box is editable.
  void setEnabled(bool on) override;
  void applyJustification() override;
  // The label's extent, at least as high as the box.
  void computeTextExtent() override;
  // Shows "boxIsChecked" in the window.
  void showChecked();
  // The read-only look and the enabled state from "editable".
  void applyEditable();
  // A cleared radio button that is its shell's focus widget hands the
  // keyboard focus to the shell.
  void releaseFocusWhenCleared();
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
