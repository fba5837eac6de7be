// The browse button: a small drawn button beside a field that reports a
// press of the left mouse button and never takes the keyboard focus.
#include <typeinfo>

#include "ts_buttons.h"
#include "ts_callback.h"
#include "ts_classes_buttons.h"
#include "ts_controls.h"

void TsBrowseButtonClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBrowseButtonClassRec))) return;
  auto* b = static_cast<TsBrowseButtonWidgetRec*>(newObject);
  // A size of 0 takes the natural one, so 0 by 0 becomes 5 by 10, while 8 by 0 becomes 8 by 10.
  // The preferred size starts out equal to it.
  b->width = static_cast<std::uint32_t>(tsBrowseButtonWidth(static_cast<int>(b->width)));
  b->height = static_cast<std::uint32_t>(tsBrowseButtonHeight(static_cast<int>(b->height)));
  b->preferredWidth = static_cast<std::int32_t>(b->width);
  b->preferredHeight = static_cast<std::int32_t>(b->height);
}

Boolean TsBrowseButtonClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                          TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBrowseButtonClassRec))) return 0;
  auto* cur = static_cast<TsBrowseButtonWidgetRec*>(current);
  auto* b = static_cast<TsBrowseButtonWidgetRec*>(newObject);
  // Only a changed extent renews its preference. A height going from 12 to 0 makes preferredHeight
  // 10; the height field itself is not altered here.
  if (cur->height != b->height)
    b->preferredHeight = tsBrowseButtonHeight(static_cast<int>(b->height));
  if (cur->width != b->width) b->preferredWidth = tsBrowseButtonWidth(static_cast<int>(b->width));
  return 1;
}

// With a preferred size of 5 by 10, an intended 5 by 10 with both mode bits set answers yes.
// Otherwise the answer is no if the button already has that size, and almost if it differs.
// PREFERRED is filled in every case.
int TsBrowseButtonWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                           TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsBrowseButtonWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = TsWindowSystem::instance().createKindWindow(
      this, TsWindowSystem::Kind::kBrowseButton, parentWindow, u"", kTsWidgetWindowStyle, 0, x, y,
      static_cast<int>(width), static_cast<int>(height), 0);
  // A failed creation is reported and leaves nativeWindow null.
  if (!nativeWindow) tsReportWindowFailure(this, "TsBrowseButtonWidgetRec", "bbutton", __LINE__);
}

void TsBrowseButtonWidgetRec::activate() {
  // Pending changes are flushed before the callbacks hear of the press.
  flushChanges(false);
  // Value 0 with the send-now flag set. The record is on the stack, so callbacks must not keep its
  // address.
  TsNotifyData data{0, 1};
  // Last step on purpose: a destroy requested by a callback is held only until the run ends, so
  // the button should not be touched afterwards.
  tsCallAll(activateCallback, &data);
}
