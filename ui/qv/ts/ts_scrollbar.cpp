// The scroll bar and the track bar: an integer value between a minimum and
// a maximum (either way round) that the user moves in line and page steps
// or by dragging the thumb, each move reported with its reason; the track
// bar also draws ticks and reports where its thumb is.
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_error.h"
#include "ts_scrollctl.h"
#include "ts_scrollvalue.h"
#include "ts_widgets.h"

namespace {
TsScrollControls& controls() { return TsScrollControls::instance(); }
TsWindowSystem& ws() { return TsWindowSystem::instance(); }

constexpr std::uint32_t kBarStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS
constexpr std::uint32_t kScrollVertical = 0x1;   // SBS_VERT
constexpr std::uint32_t kTrackVertical = 0x2;    // TBS_VERT
constexpr std::uint32_t kShiftTabCode = 524;
constexpr std::int32_t kTrackThickness = 42;

// Copies the fields, so the tsScroll functions can work out new values without touching the
// widget; the callers write back what they accept.
TsScrollValues valuesOf(const TsScrollbarWidgetRec* w) {
  TsScrollValues v;
  v.minimum = w->minimum, v.maximum = w->maximum, v.sliderValue = w->sliderValue;
  v.sliderSize = w->sliderSize, v.increment = w->increment, v.pageIncrement = w->pageIncrement;
  return v;
}
// The magnitude of v. INT32_MIN has no positive counterpart in 32 bits and negating it would
// overflow, so it gives INT32_MAX.
std::int32_t positive(std::int32_t v) { return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v); }
// A widget counts as active only when it and its ancestors are sensitive.
bool active(const TsWidgetRec* w) { return w->sensitive && w->ancestorSensitive; }
}  // namespace

bool TsScrollbarWidgetRec::inSlider() const {
  return parent && dynamic_cast<TsSliderWidgetRec*>(parent) != nullptr;
}

// Has the values corrected against the minimum and maximum, reports an attribute that is out of
// range, and derives the range the native control works with. It runs before anything is sent to
// the window.
void TsScrollbarWidgetRec::adjustRange() {
  TsScrollValues v = valuesOf(this);
  TsScrollRange r = tsAdjustScrollRange(&v);
  if (r.outOfRange) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "TsScrollBarWidgetRec", "adjustRange()", "scrollbar", __LINE__);
    e << "Attribute: " << r.outOfRange << " out of range.";
    e.flush();
  }
  // The corrected values are stored before the notification below, so a callback that reads the
  // widget sees them.
  increment = v.increment;
  pageIncrement = v.pageIncrement;
  sliderValue = v.sliderValue;
  rangeStart = r.rangeStart;
  rangeEnd = r.rangeEnd;
  rangeSpan = r.rangeSpan;
  if (r.clamped) notifyScroll(kTsScrollRangeChanged);
}

// The call data lives on the stack, so a callback must copy what it wants to keep.
void TsScrollbarWidgetRec::notifyScroll(std::int32_t reason) {
  flushChanges(false);
  TsScrollCallData data{reason, sliderValue};
  tsCallAll(scrollbarCallback, &data);
}

// Like applyPosition and applyPage, this does nothing until the widget is realized; windowCreated
// calls all three, so values set earlier still reach the control.
void TsScrollbarWidgetRec::applyRange() {
  if (isRealized()) setNativeRange();
}
void TsScrollbarWidgetRec::setNativeRange() { controls().setScrollRange(nativeWindow, rangeSpan); }
// The control does not hold sliderValue itself but a position derived from it and rangeStart.
void TsScrollbarWidgetRec::applyPosition() {
  if (isRealized()) setNativePosition(tsScrollNativePosition(sliderValue, rangeStart));
}
void TsScrollbarWidgetRec::setNativePosition(std::int64_t position) {
  controls().setScrollPosition(nativeWindow, position);
}
// The page size is unsigned, so a negative sliderSize is passed as its magnitude: -5 is sent as 5.
void TsScrollbarWidgetRec::applyPage() {
  if (isRealized())
    controls().setScrollPage(nativeWindow, static_cast<std::uint32_t>(positive(sliderSize)));
}

// Common path of the six scroll methods below. When tsScrollStepValue returns false, nothing is
// stored and no callback runs.
void TsScrollbarWidgetRec::step(int which) {
  std::int32_t value = sliderValue, reason = 0;
  if (!tsScrollStepValue(valuesOf(this), static_cast<TsScrollStep>(which), &value, &reason)) return;
  sliderValue = value;
  // The callbacks run before the thumb is moved. applyPosition reads sliderValue afresh, so a
  // value that a callback puts there is the one shown.
  notifyScroll(reason);
  applyPosition();
}
void TsScrollbarWidgetRec::scrollLineBack() { step(static_cast<int>(TsScrollStep::kLineBack)); }
void TsScrollbarWidgetRec::scrollLineForward() {
  step(static_cast<int>(TsScrollStep::kLineForward));
}
void TsScrollbarWidgetRec::scrollPageBack() { step(static_cast<int>(TsScrollStep::kPageBack)); }
void TsScrollbarWidgetRec::scrollPageForward() {
  step(static_cast<int>(TsScrollStep::kPageForward));
}
void TsScrollbarWidgetRec::scrollToMinimum() { step(static_cast<int>(TsScrollStep::kToMinimum)); }
void TsScrollbarWidgetRec::scrollToMaximum() { step(static_cast<int>(TsScrollStep::kToMaximum)); }

// The way back from a native position to a value, used for dragging. It follows the same order as
// step: store, notify, then place the thumb.
void TsScrollbarWidgetRec::scrollToPosition(std::int64_t position) {
  std::int32_t value = 0;
  if (!tsScrollPositionValue(valuesOf(this), position, &value)) return;
  sliderValue = value;
  notifyScroll(kTsScrollDragged);
  applyPosition();
}

void TsScrollbarWidgetRec::scrollEnded() { notifyScroll(kTsScrollEnded); }

bool TsScrollbarWidgetRec::acceptsTraversal(std::uint32_t code) {
  return code == 9 || code == kShiftTabCode;
}

// Fills only the dimensions that are 0. The length along the orientation comes from size, the
// other from the thumb thickness: with orientation 0, size 200 and thickness 17, 0 by 0 becomes
// 200 by 17, while 0 by 30 becomes 200 by 30.
void TsScrollbarWidgetRec::fillAutomaticSize(std::uint32_t* w, std::uint32_t* h) const {
  auto thickness = static_cast<std::uint32_t>(thumbThickness > 0 ? thumbThickness : 0);
  if (*w == 0) *w = orientation == 0 ? size : thickness;
  if (*h == 0) *h = orientation == 0 ? thickness : size;
}

// Keeps size equal to the length along the orientation when the bar is resized from outside. The
// comparison needs the old width and height, so it comes before the base class call.
void TsScrollbarWidgetRec::configure(int nx, int ny, unsigned w, unsigned h, unsigned b) {
  if (orientation == 0 && w != width) size = w;
  if (orientation != 0 && h != height) size = h;
  TsPaneWidgetRec::configure(nx, ny, w, h, b);
}

// The preferred size starts from the explicit one and not from the current one, so a bar that was
// stretched still asks for its own size. Inside a slider a zero dimension is left as it is.
int TsScrollbarWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                        TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  std::uint32_t w = explicitWidth, h = explicitHeight;
  fillAutomaticSize(&w, &h);
  if (!inSlider()) w = std::max(w, 1u), h = std::max(h, 1u);
  preferred->width = w;
  preferred->height = h;
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  if ((intended->requestMode & both) == both && intended->width == w && intended->height == h)
    return kTsGeometryYes;
  if (w == width && h == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsScrollbarWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style = kBarStyle | (orientation == 1 ? kScrollVertical : 0);
  nativeWindow = controls().create(TsScrollControls::Kind::kScrollBar, this, parentWindow, style, x,
                                   y, static_cast<int>(width), static_cast<int>(height), 0);
  if (!nativeWindow)
    tsReportCreateWindowFailed(this, "TsScrollbarWidgetRec", "scrollbar", __LINE__);
}

// The range is sent first, since the position is relative to its start.
void TsScrollbarWidgetRec::windowCreated() {
  applyRange();
  applyPosition();
  applyPage();
  TsPaneWidgetRec::windowCreated();
}

void TsScrollbarClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsScrollbarClassRec))) return;
  auto* w = static_cast<TsScrollbarWidgetRec*>(newObject);
  // A nonzero size overrides the width or height along the orientation, and the result is then
  // saved as explicit.
  if (w->size != 0) (w->orientation == 0 ? w->width : w->height) = w->size;
  w->adjustRange();
  if (w->thumbThickness == 0) w->thumbThickness = controls().verticalThumbHeight();
  // Saved before the automatic sizes are filled in, so that a 0 here goes on meaning automatic.
  // With orientation 0, size 0, width 150, height 0 and thickness 17, the explicit size is 150 by
  // 0, the actual one 150 by 17, and size becomes 150.
  w->explicitWidth = w->width;
  w->explicitHeight = w->height;
  w->fillAutomaticSize(&w->width, &w->height);
  if (w->size == 0) w->size = w->orientation == 0 ? w->width : w->height;
  if (!w->inSlider()) w->width = std::max(w->width, 1u), w->height = std::max(w->height, 1u);
}

Boolean TsScrollbarClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsScrollbarClassRec))) return 0;
  auto* cur = static_cast<TsScrollbarWidgetRec*>(current);
  auto* w = static_cast<TsScrollbarWidgetRec*>(newObject);
  bool redisplay = false, rangeRan = false, orientationRan = false;
  // A change of increment or pageIncrement alone does not come through here, which is why both are
  // made positive separately below.
  if (cur->maximum != w->maximum || cur->minimum != w->minimum ||
      cur->sliderSize != w->sliderSize || cur->sliderValue != w->sliderValue) {
    w->adjustRange();
    if (w->thumbThickness == 0) w->thumbThickness = controls().verticalThumbHeight();
    w->applyRange();
    w->applyPage();
    redisplay = rangeRan = true;
  }
  w->increment = positive(w->increment);
  w->pageIncrement = positive(w->pageIncrement);
  bool slider = w->inSlider();
  if (!slider) {
    // The order matters: a new size first becomes the width or height, which is then seen as
    // changed and saved as explicit. After that the size is rebuilt from the explicit values, so
    // that automatic dimensions are computed again.
    if (cur->size != w->size) (w->orientation == 0 ? w->width : w->height) = w->size;
    if (cur->width != w->width) w->explicitWidth = w->width;
    if (cur->height != w->height) w->explicitHeight = w->height;
    w->width = w->explicitWidth;
    w->height = w->explicitHeight;
    w->fillAutomaticSize(&w->width, &w->height);
  }
  if (cur->orientation != w->orientation) {
    if (w->isRealized()) {
      // The scroll bar and the track bar mark the vertical direction with different style bits.
      // The bit is the mask, and it is set only for orientation 1.
      std::uint32_t bit = dynamic_cast<TsTrackbarWidgetRec*>(w) ? kTrackVertical : kScrollVertical;
      ws().replaceStyle(w->nativeWindow, bit, w->orientation == 1 ? bit : 0);
    }
    redisplay = orientationRan = true;
  }
  // rangeRan also covers a changed sliderValue, so a value set by the program moves the thumb
  // here.
  if (cur->minimum != w->minimum || cur->maximum != w->maximum || rangeRan || orientationRan) {
    w->applyPosition();
    redisplay = true;
  }
  if (active(cur) != active(w)) redisplay = true;
  if (!slider) w->width = std::max(w->width, 1u), w->height = std::max(w->height, 1u);
  return redisplay;
}

// ---- The track bar ----
void TsTrackbarWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style =
      kBarStyle | (orientation == 1 ? kTrackVertical : 0) | tsTickStyleBits(tickStyle);
  nativeWindow = controls().create(TsScrollControls::Kind::kTrackBar, this, parentWindow, style, x,
                                   y, static_cast<int>(width), static_cast<int>(height), 0);
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsTrackbarWidgetRec", "trackbar", __LINE__);
}

// The same steps as for the scroll bar, followed by the ticks and a first report of the thumb's
// place, so that callbacks know it before the user moves anything.
void TsTrackbarWidgetRec::windowCreated() {
  applyRange();
  applyPosition();
  applyPage();
  TsPaneWidgetRec::windowCreated();
  applyTickFreq();
  applyTickStyle();
  reportPosition();
}

// The scroll callbacks run first, so the position reported afterwards includes a value they may
// have changed.
void TsTrackbarWidgetRec::notifyScroll(std::int32_t reason) {
  TsScrollbarWidgetRec::notifyScroll(reason);
  reportPosition();
}

void TsTrackbarWidgetRec::setNativeRange() { controls().setTrackRange(nativeWindow, rangeSpan); }
void TsTrackbarWidgetRec::setNativePosition(std::int64_t position) {
  controls().setTrackPosition(nativeWindow, position);
}

void TsTrackbarWidgetRec::applyTickStyle() {
  if (isRealized()) ws().replaceStyle(nativeWindow, kTsTickStyleMask, tsTickStyleBits(tickStyle));
}

void TsTrackbarWidgetRec::applyTickFreq() {
  // A frequency below 1 is sent as 0.
  if (isRealized()) controls().setTickFrequency(nativeWindow, tickFreq < 1 ? 0 : tickFreq);
}

// The offset is worked out along the orientation: from the height when it is 1, otherwise from the
// width. Callbacks receive the number itself in the pointer argument and must not dereference it.
void TsTrackbarWidgetRec::reportPosition() {
  std::int32_t length = static_cast<std::int32_t>(orientation == 1 ? height : width);
  std::int32_t offset = tsTrackThumbOffset(length, sliderValue, minimum, rangeSpan);
  tsCallAll(positionCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(offset)));
}

void TsTrackbarClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTrackbarClassRec))) return;
  // Replaces whatever thickness was set before; the track bar does not use the scroll bar's thumb
  // height.
  static_cast<TsTrackbarWidgetRec*>(newObject)->thumbThickness = kTrackThickness;
}

Boolean TsTrackbarClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                      ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTrackbarClassRec))) return 0;
  auto* cur = static_cast<TsTrackbarWidgetRec*>(current);
  auto* w = static_cast<TsTrackbarWidgetRec*>(newObject);
  bool styleChanged = cur->tickStyle != w->tickStyle;
  bool freqChanged = cur->tickFreq != w->tickFreq;
  bool valuesChanged = cur->minimum != w->minimum || cur->maximum != w->maximum ||
                       cur->sliderValue != w->sliderValue;
  if (styleChanged) w->applyTickStyle();
  // The tick frequency is sent again when the range or the value changes, even if the frequency
  // itself is the same.
  if (freqChanged || valuesChanged) w->applyTickFreq();
  if (cur->ancestorSensitive != w->ancestorSensitive) {
    w->sensitive = w->ancestorSensitive;
    if (w->isRealized()) ws().enable(w->nativeWindow, w->sensitive != 0);
  }
  // A change of sensitivity alone neither reports the position nor asks for a redisplay here.
  if (styleChanged || freqChanged || valuesChanged) {
    w->reportPosition();
    return 1;
  }
  return 0;
}
