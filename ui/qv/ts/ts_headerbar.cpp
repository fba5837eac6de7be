// The header bar: a one-line coloured title bar with a text, a font and an
// alignment. In a pseudo window it has a window of its own that the pseudo
// window places (bar mode); otherwise the main frame docks it as a control
// bar.
#include "ts_headerbar.h"

#include <typeinfo>

#include "ts_barshow.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_fontset.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Drives a one-line title bar through the replaceable TsHeaderBarWindows interface. createWindow
// asks the installed implementation for a window, windowCreated then pushes the text, font,
// colours and alignment into it, and setValues later sends just the resources that changed. The
// apply methods do nothing until the widget is realized, so earlier changes stay in the fields and
// reach the window in windowCreated. barMode, set in initialize from the parent's class, decides
// whether resize and queryGeometry deal with geometry at all.
constexpr const char kClass[] = "TsHeaderBarWidgetRec";
constexpr const char kSource[] = "headerbar";
// WS_CHILD with top alignment and a bottom border.
constexpr std::uint32_t kHeaderBarStyle = 0x40002800;
constexpr int kHeightExtra = 6;

// g_windows starts at this object and returns to it on install(nullptr), so instance() can
// dereference the pointer without a null test.
TsHeaderBarWindows g_noWindows;
TsHeaderBarWindows* g_windows = &g_noWindows;

TsHeaderBarWindows& bars() { return TsHeaderBarWindows::instance(); }

std::u16string wideText(const char* xcs) {
  XcsCString s;
  s.SetXcsString(xcs ? xcs : "");
  return s.text();
}
}  // namespace

// ---- The windows that create nothing ----
void* TsHeaderBarWindows::create(TsWidgetRec*, void*, std::uint32_t, int) { return nullptr; }
void TsHeaderBarWindows::setTitle(void*, const std::u16string&) {}
void TsHeaderBarWindows::setTextColor(void*, std::uint32_t) {}
void TsHeaderBarWindows::setBackgroundColor(void*, std::uint32_t) {}
void TsHeaderBarWindows::setAlignment(void*, int) {}
void TsHeaderBarWindows::setFont(void*, void*) {}
void TsHeaderBarWindows::show(void*, bool) {}
void TsHeaderBarWindows::moveTo(void*, int, int) {}
bool TsHeaderBarWindows::windowSize(void*, int*, int*) { return false; }
bool TsHeaderBarWindows::clientSize(void*, int*, int*) { return false; }

TsHeaderBarWindows& TsHeaderBarWindows::instance() { return *g_windows; }
// Just the pointer is kept, so the object must outlive its installation. Bars created earlier hold
// window pointers from the previous implementation, and later calls hand those to the new one;
// install it before a bar creates its window.
void TsHeaderBarWindows::install(TsHeaderBarWindows* windows) {
  g_windows = windows ? windows : &g_noWindows;
}

// ---- The widget ----
int TsHeaderBarWidgetRec::barHeight() const {
  // A font 20 pixels high gives a bar of 26; without a font set the bar is the extra 6 pixels
  // alone.
  return (fontSet ? fontSet->description().height : 0) + kHeightExtra;
}

void TsHeaderBarWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = bars().create(this, parentWindow, kHeaderBarStyle, barHeight());
  if (!nativeWindow) tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
}

void TsHeaderBarWidgetRec::windowCreated() {
  // The whole state is sent here because the apply calls made before realization were skipped. The
  // base class runs last, when the bar already has its content.
  if (isRealized()) {
    applyText();
    if (fontSet) bars().setFont(nativeWindow, fontSet->font());
    applyForeground();
    applyBackground();
    applyJustification();
  }
  TsWidgetRec::windowCreated();
}

void TsHeaderBarWidgetRec::applyText() {
  if (isRealized()) bars().setTitle(nativeWindow, wideText(text));
}

void TsHeaderBarWidgetRec::applyForeground() {
  if (isRealized()) bars().setTextColor(nativeWindow, tsServerColorToColorRef(foregroundColor));
}

void TsHeaderBarWidgetRec::applyBackground() {
  if (isRealized())
    bars().setBackgroundColor(nativeWindow, tsServerColorToColorRef(backgroundColor));
}

void TsHeaderBarWidgetRec::applyJustification() {
  if (!isRealized()) return;
  // The two scales differ: the resource has 0 for centre and 2 for right, setAlignment has 1 for
  // centre and 2 for right. So 0 becomes 1, 2 stays 2, and every other value becomes 0, left.
  int alignment = justification == 0 ? 1 : justification == 2 ? 2 : 0;
  bars().setAlignment(nativeWindow, alignment);
}

void TsHeaderBarWidgetRec::map() { tsMapBar(this, bars()); }

void TsHeaderBarWidgetRec::hide(bool endChange) { tsHideBar(this, bars(), endChange, true); }

void TsHeaderBarWidgetRec::unmap() { hide(true); }

// Hidden on its way out of the managed set: the frame's change of its
// managed set restores the geometry saved here (a bar deeper down ends the
// change itself, its own parent's change is not the frame's).
void TsHeaderBarWidgetRec::unmapIfRealized() { hide(false); }

void TsHeaderBarWidgetRec::resize() {
  // A docked bar is left alone, since the frame lays it out; just a bar in a pseudo window follows
  // the widget's geometry.
  if (barMode && isRealized())
    TsWindowSystem::instance().setGeometry(nativeWindow, x, y, static_cast<int>(width),
                                           static_cast<int>(height));
}

int TsHeaderBarWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                        TsWidgetGeometry* preferred) {
  if (!barMode) {
    // An empty mask with a yes states no wish of its own: the docked bar accepts whatever is
    // proposed.
    preferred->requestMode = 0;
    return kTsGeometryYes;
  }
  preferred->requestMode = TsWidgetGeometry::kX | TsWidgetGeometry::kY | TsWidgetGeometry::kWidth |
                           TsWidgetGeometry::kHeight;
  int w = 0, h = 0;
  // The real client size wins when there is a window. Without one the call answers false and the
  // estimate below serves: the current position, a width of 1 and the height derived from the
  // font.
  if (bars().clientSize(nativeWindow, &w, &h)) {
    preferred->x = 0;
    preferred->y = 0;
    preferred->width = static_cast<std::uint32_t>(w);
    preferred->height = static_cast<std::uint32_t>(h);
  } else {
    preferred->x = x;
    preferred->y = y;
    preferred->width = 1;
    preferred->height = static_cast<std::uint32_t>(barHeight());
  }
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // Yes needs both sizes proposed and equal to the preferred ones. With 300x26 preferred and
  // 300x20 current, a proposal of 300x20 is answered with almost; had the current size been
  // 300x26, the same proposal would get no.
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsHeaderBarClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsHeaderBarClassRec))) return;
  auto* w = static_cast<TsHeaderBarWidgetRec*>(newObject);
  w->barMode = w->parent && w->parent->isSubclassOf(&tsPseudoWindowClassRec);
  if (!w->barMode) w->width = w->height = 0;  // the frame docks the bar
  // The widget owns a copy, with null turned into an empty string, so setValues and destroy can
  // free it without touching the caller's text.
  w->text = tsDupString(w->text ? w->text : "");
}

void TsHeaderBarClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsHeaderBarClassRec))) return;
  auto* w = static_cast<TsHeaderBarWidgetRec*>(object);
  tsFreeString(w->text);
  w->text = nullptr;
}

Boolean TsHeaderBarClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsHeaderBarClassRec))) return 0;
  auto* cur = static_cast<TsHeaderBarWidgetRec*>(current);
  auto* w = static_cast<TsHeaderBarWidgetRec*>(newObject);
  // Pointers are compared, not characters, so equal text in another buffer is still copied and
  // sent. The copy is made before the old string is freed, because the new pointer may lead into
  // the old string.
  if (w->text != cur->text) {
    w->text = tsDupString(w->text ? w->text : "");
    tsFreeString(cur->text);
    cur->text = nullptr;
    w->applyText();
  }
  if (!w->fontSet) w->fontSet = cur->fontSet;  // a bar keeps a font
  // Differing font sets imply a non-null one here: a null was replaced by the current set just
  // above, which makes the two equal.
  if (w->fontSet != cur->fontSet && w->isRealized())
    bars().setFont(w->nativeWindow, w->fontSet->font());
  if (w->foregroundColor != cur->foregroundColor) w->applyForeground();
  if (w->backgroundColor != cur->backgroundColor) w->applyBackground();
  if (w->justification != cur->justification) w->applyJustification();
  // No redisplay is requested, as the changes have already gone to the native window.
  return 0;
}
