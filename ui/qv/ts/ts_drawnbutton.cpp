// The drawn button: a native button showing a bitmap made from the shell's
// image; with toggle behaviour it stays pushed while "boxIsChecked" is set
// and takes part in its radio box's single selection.
#include <typeinfo>

#include "ts_buttons.h"
#include "ts_callback.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_controls.h"
#include "ts_display.h"
#include "ts_image.h"

namespace {
constexpr std::uint32_t kDrawnButtonStyle = 0x44000080;  // child, clip siblings, BS_BITMAP
constexpr int kButtonFaceColor = 15;                     // COLOR_BTNFACE
TsControlWindows& controls() { return TsControlWindows::instance(); }
}  // namespace

// Replaces the widget's bitmap and records the image's size for applyAutoSize(). The old bitmap is
// destroyed first, so the field must be null or hold a bitmap this widget owns. Without an image
// the bitmap stays null and the size is 0 by 0.
void TsDrawnButtonWidgetRec::makeBitmap() {
  TsImageRec::destroyBitmap(bitmap);
  bitmap = nullptr;
  auto* picture = static_cast<TsImageRec*>(image);
  hasImage = picture != nullptr;
  imageWidth = picture ? picture->width() : 0;
  imageHeight = picture ? picture->height() : 0;
  if (!picture) return;
  TsPixel face = TsColorTable::instance().systemColorPixel(kButtonFaceColor);
  bitmap = picture->createBitmap(&face);
}

// Works from the size makeBitmap() recorded, so it must run after it. A dimension that is not
// automatic is left alone; an automatic one also updates the preferred size that queryGeometry()
// reports.
void TsDrawnButtonWidgetRec::applyAutoSize() {
  if (autoWidth) {
    width = static_cast<std::uint32_t>(tsDrawnButtonAutoExtent(hasImage, imageWidth));
    preferredWidth = static_cast<std::int32_t>(width);
  }
  if (autoHeight) {
    height = static_cast<std::uint32_t>(tsDrawnButtonAutoExtent(hasImage, imageHeight));
    preferredHeight = static_cast<std::int32_t>(height);
  }
}

void TsDrawnButtonClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDrawnButtonClassRec))) return;
  auto* b = static_cast<TsDrawnButtonWidgetRec*>(newObject);
  // makeBitmap() destroys whatever this field holds, so it is cleared before the first call.
  b->bitmap = nullptr;
  b->pushed = b->toggleBehavior && b->boxIsChecked ? 1 : 0;
  b->makeBitmap();
  // A zero dimension means "take it from the image", and this must be noted before applyAutoSize()
  // overwrites the zero. With width 0 and height 40 only the width follows the image.
  b->autoWidth = b->width == 0;
  b->autoHeight = b->height == 0;
  b->applyAutoSize();
  // Covers dimensions given explicitly, which applyAutoSize() skips.
  b->preferredWidth = static_cast<std::int32_t>(b->width);
  b->preferredHeight = static_cast<std::int32_t>(b->height);
}

void TsDrawnButtonClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsDrawnButtonClassRec))) return;
  auto* b = static_cast<TsDrawnButtonWidgetRec*>(object);
  TsImageRec::destroyBitmap(b->bitmap);
  b->bitmap = nullptr;
}

Boolean TsDrawnButtonClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                         TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDrawnButtonClassRec))) return 0;
  auto* cur = static_cast<TsDrawnButtonWidgetRec*>(current);
  auto* b = static_cast<TsDrawnButtonWidgetRec*>(newObject);
  bool geometry = false, redisplay = false;
  // Setting the width to 0 turns automatic sizing back on, and applyAutoSize() below replaces the
  // zero; any other value turns it off and becomes the preferred width.
  if (cur->width != b->width) {
    b->autoWidth = b->width == 0;
    if (!b->autoWidth) b->preferredWidth = static_cast<std::int32_t>(b->width);
    geometry = true;
  }
  if (cur->height != b->height) {
    b->autoHeight = b->height == 0;
    if (!b->autoHeight) b->preferredHeight = static_cast<std::int32_t>(b->height);
    geometry = true;
  }
  if (cur->image != b->image) {
    // Setting "image" again is what makes a new bitmap; the copy shares the
    // old one, which goes now.
    cur->bitmap = nullptr;
    b->makeBitmap();
    // Without a window there is nothing to update; windowCreated() hands over the bitmap later.
    if (b->isRealized()) controls().buttonSetImage(b->nativeWindow, b->bitmap);
    if (b->sensitive && b->ancestorSensitive && !b->boxIsChecked) redisplay = true;
  }
  // Placed after the image step, so a dimension set to 0 together with a new image takes the new
  // image's size.
  if (geometry) b->applyAutoSize();
  // Compared as truth values, so a change from one nonzero value to another does not count.
  if ((cur->boxIsChecked != 0) != (b->boxIsChecked != 0)) {
    if (b->toggleBehavior) {
      b->shadowStyle = b->boxIsChecked ? 0 : 1;
      // Under any other kind of parent the cast gives null and the button toggles on its own. The
      // box is told 1 for checked and 2 for unchecked.
      if (auto* box = dynamic_cast<TsRadioBoxWidgetRec*>(b->parent)) {
        TsNotifyData data{b->boxIsChecked ? 1 : 2, 0};
        box->selectChild(b, &data);
      }
      // The flag is read again after selectChild(), so the pushed state follows it as the box left
      // it.
      b->pushed = b->boxIsChecked ? 1 : 0;
      b->showPushed();
    } else {
      b->boxIsChecked = cur->boxIsChecked;  // without toggle behaviour: undone
    }
  }
  return geometry || redisplay;
}

// Does nothing before the window exists; pushed keeps the state until windowCreated() applies it.
void TsDrawnButtonWidgetRec::showPushed() {
  if (isRealized()) controls().buttonSetPushed(nativeWindow, pushed != 0);
}

// Writes the fields directly instead of going through setValues(), so the radio box is not
// notified and no callback is called from here.
void TsDrawnButtonWidgetRec::release() {
  boxIsChecked = 0;
  pushed = 0;
  shadowStyle = 1;
  showPushed();
}

// The preferred size is filled in whatever the answer. With 80 by 24 preferred and 60 by 24
// current, a proposal of 80 by 24 gets Yes, while one naming only the width gets Almost. Once the
// current size is 80 by 24, a proposal of 100 by 24 gets No.
int TsDrawnButtonWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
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

// Neither the bitmap nor the pushed state is passed here; windowCreated() applies both. On failure
// nativeWindow is left null and the failure is reported.
void TsDrawnButtonWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = controls().createControl(TsControlWindows::Kind::kBitmapButton, this, parentWindow,
                                          kDrawnButtonStyle, 0, x, y, static_cast<int>(width),
                                          static_cast<int>(height), 0, u"");
  if (!nativeWindow) tsReportWindowFailure(this, "TsDrawnButtonWidgetRec", "dbutton", __LINE__);
}

// Brings the new window up to date with state gathered before it existed. The base class's step
// runs even when the widget is not realized.
void TsDrawnButtonWidgetRec::windowCreated() {
  if (isRealized()) {
    if (bitmap) controls().buttonSetImage(nativeWindow, bitmap);
    if (toggleBehavior) showPushed();
  }
  TsPaneWidgetRec::windowCreated();
}

// Leaves boxIsChecked and pushed alone itself; in this class a checked state changes through
// setValues() or release().
void TsDrawnButtonWidgetRec::activate() {
  flushChanges(false);
  TsNotifyData data{0, 1};
  tsCallAll(activateCallback, &data);
}
