// The focus widget (a composite that reports its focus through its own
// lists) and the drawing area (the main window's client area: it grows
// with its children, reports its size changes and sends the keys typed
// into it to the server).
#include <algorithm>
#include <cstring>

#include "ts_calldata.h"
#include "ts_classes_boxes.h"
#include "ts_classes_shells.h"
#include "ts_widgets.h"

namespace {
// Geometry requests and answers here name both size bits together, and queryGeometry grants a
// plain yes when the intended request names both as well.
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
constexpr int kFocusLost = 9;
}  // namespace

// ---- The focus widget ----
void TsWFocusClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsWFocusClassRec))) return;
  auto* f = static_cast<TsWFocusWidgetRec*>(newObject);
  f->hasFocus = f->showsFocus = 0;
}
void TsWFocusClassRec::destroy(TsObjectRec*) {}
Boolean TsWFocusClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList, Cardinal) {
  return 0;
}

// The flags change before the callbacks run, so a callback that reads them sees the new state. Any
// kind other than kFocusLost counts as gaining the focus.
void TsWFocusWidgetRec::focusChanged(int kind) {
  if (kind == kFocusLost) {
    hasFocus = showsFocus = 0;
    tsCallAll(focusOut, nullptr);
  } else {
    hasFocus = showsFocus = 1;
    tsCallAll(focusIn, nullptr);
  }
}

void TsWFocusWidgetRec::buttonEvent(TsEventRec* event) {
  // The widget does not set its own focus flags on a click. It tells the setFocusCallback list,
  // and the flags follow when focusChanged is called.
  if (event->kind == kTsButtonPressed && event->button() == 1)
    tsCallAll(setFocusCallback, reinterpret_cast<TsPointer>(1));
}

// ---- The drawing area ----
void TsDAreaClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDAreaClassRec))) return;
  auto* d = static_cast<TsDAreaWidgetRec*>(newObject);
  // A size of 0 at creation asks for automatic sizing in that direction. This must be noted before
  // the clamp to 1 below, which wipes out the 0; after it both flags would come out false.
  d->autoWidth = d->width == 0;
  d->autoHeight = d->height == 0;
  if (d->width < 1) d->width = 1;
  if (d->height < 1) d->height = 1;
  d->preferredWidth = static_cast<std::int32_t>(d->width);
  d->preferredHeight = static_cast<std::int32_t>(d->height);
  // The cast gives null for a parent that is not a shell, so such an area gets the border of 2 as
  // well. Directly inside a dialog shell borderWidth stays as it was.
  auto* shell = dynamic_cast<TsShellWidgetRec*>(d->parent);
  if (!shell || !shell->dialog) d->borderWidth = 2;
}

void TsDAreaClassRec::destroy(TsObjectRec*) {}

// This goes by the argument names, not by comparing old and new values, so setting the same width
// again still asks for a redisplay. A width of 0 turns automatic sizing on and leaves
// preferredWidth at its last value until preferredSize computes another.
Boolean TsDAreaClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec* newObject, ArgList args,
                                   Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsDAreaClassRec))) return 0;
  auto* d = static_cast<TsDAreaWidgetRec*>(newObject);
  bool redisplay = false;
  for (Cardinal i = 0; i < count; ++i) {
    if (std::strcmp(args[i].name, "width") == 0) {
      d->autoWidth = d->width == 0;
      if (d->width != 0) d->preferredWidth = static_cast<std::int32_t>(d->width);
      redisplay = true;
    } else if (std::strcmp(args[i].name, "height") == 0) {
      d->autoHeight = d->height == 0;
      if (d->height != 0) d->preferredHeight = static_cast<std::int32_t>(d->height);
      redisplay = true;
    }
  }
  return redisplay;
}

// Works out the size that fits the children and, for automatic directions, stores it as the
// preference that queryGeometry reports. DECIDING is the child whose geometry request is being
// judged, or null when changeManaged calls.
TsLayoutSize TsDAreaWidgetRec::preferredSize(TsRectObjRec* deciding) {
  std::vector<TsLayoutChild> kids;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* r = dynamic_cast<TsRectObjRec*>(children[i]);
    TsLayoutChild c;
    c.managed = r && r->isManaged();
    if (c.managed) {
      c.border = tsLayoutClamp(r->borderWidth);
      // The deciding child counts with its current fields; asking it for its preference would
      // ignore the geometry under decision. Its managed siblings are asked what they prefer.
      if (r == deciding) {
        c.x = tsLayoutClamp(r->x);
        c.y = tsLayoutClamp(r->y);
        c.width = tsLayoutClamp(r->width);
        c.height = tsLayoutClamp(r->height);
      } else {
        TsWidgetGeometry pref;
        r->topQueryGeometry(nullptr, &pref);
        c.x = tsLayoutClamp(pref.x);
        c.y = tsLayoutClamp(pref.y);
        c.width = tsLayoutClamp(pref.width);
        c.height = tsLayoutClamp(pref.height);
      }
    }
    // Unmanaged children and children that are not rectangles are added too, with managed false,
    // so the list keeps the index order of children.
    kids.push_back(c);
  }
  TsLayoutSize s = tsDAreaPreferred(kids, autoWidth != 0, autoHeight != 0,
                                    {tsLayoutClamp(width), tsLayoutClamp(height)},
                                    tsLayoutClamp(hspace), tsLayoutClamp(vspace));
  // Without children the stored preference stays, so an empty area keeps reporting its earlier
  // size. numChildren counts unmanaged children as well.
  if (autoWidth && numChildren) preferredWidth = s.width;
  if (autoHeight && numChildren) preferredHeight = s.height;
  return s;
}

void TsDAreaWidgetRec::changeManaged() {
  if (!autoWidth && !autoHeight) return;
  TsLayoutSize s = preferredSize(nullptr);
  // An unchanged size ends here, which spares the parent a pointless request.
  if (s.width == static_cast<int>(width) && s.height == static_cast<int>(height)) return;
  TsWidgetGeometry request;
  request.requestMode = kBoth;
  request.width = static_cast<std::uint32_t>(s.width);
  request.height = static_cast<std::uint32_t>(s.height);
  // The parent's answer is not looked at. If the request is refused, the wanted size is still held
  // in preferredWidth and preferredHeight, where a later queryGeometry finds it.
  makeGeometryRequest(&request, nullptr);
}

int TsDAreaWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                      TsWidgetGeometry* reply) {
  // One automatic direction is enough to count as automatic here. The size is handed over as a
  // function, so preferredSize runs when the helper calls it and reads the child's fields as they
  // are at that moment.
  return tsAutoSizeGeometryManager(this, autoWidth || autoHeight, child, request, reply,
                                   [&] { return preferredSize(child); });
}

int TsDAreaWidgetRec::queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  // Yes means that the intended size is the preferred one, no that the area already has its
  // preferred size, almost that PREFERRED holds a counter-offer. With 200x100 preferred and
  // 150x100 current, an intended request naming just width 200 lacks the height bit and gets
  // almost.
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsDAreaWidgetRec::resize() {
  // In a fixed direction the size given from outside becomes the new preference; in an automatic
  // one the preference still comes from the children. This precedes the realized test so that
  // sizes set before the window exists count too.
  if (!autoWidth) preferredWidth = static_cast<std::int32_t>(width);
  if (!autoHeight) preferredHeight = static_cast<std::int32_t>(height);
  if (!isRealized()) return;
  flushChanges(false);
  // The call data lives on the stack, so a callback must copy the sizes and not keep the pointer.
  TsResizeCallData size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  tsCallAll(resizeCallback, &size);
}

bool TsDAreaWidgetRec::typeAheadActive() {
  auto* shell = dynamic_cast<TsShellWidgetRec*>(getShell());
  return shell && shell->typeAhead.active;
}

// False means that the event is no key event. Key events answer true even when they are swallowed
// and no callback hears of them.
bool TsDAreaWidgetRec::handleKeyEvent(TsEventRec* event) {
  if (event->kind != kTsKeyPressed && event->kind != kTsCharacter) return false;
  if (typeAheadActive()) {
    // Key presses are swallowed silently and characters beep, so a key that produces both events
    // does not beep twice.
    if (event->kind == kTsCharacter) TsWindowSystem::instance().beep();
    return true;
  }
  if (event->kind == kTsKeyPressed) {
    TsWidgetRec* shell = shellWidget();
    // The lambda captures nothing, so it converts to a plain function pointer and the shell
    // travels beside it as the void pointer. Without a shell both stay null.
    bool (*mnemonic)(void*, std::uint32_t) = nullptr;
    if (shell)
      mnemonic = [](void* s, std::uint32_t vk) {
        return static_cast<TsWidgetRec*>(s)->isMnemonic(vk);
      };
    TsKeyClass k = tsClassifyKey(event->keyCode(), event->state(), mnemonic, shell);
    // The code is stored before the callbacks run, because keypressEvent receives this same event
    // object.
    event->setServerKeyCode(k.serverKeyCode);
    if (k.result != kTsKeyKeypress && k.result != kTsKeyTraversal) return true;
  }
  // Character events come straight here without being classified. Pending changes are flushed
  // before the callbacks hear of the key.
  flushChanges(false);
  tsCallAll(keypressEvent, event);
  return true;
}

void TsDAreaWidgetRec::createWindow(void* parentWindow) {
  // width and height leave out the border, so the window is made larger by one border on both
  // sides: width 100 with border 2 gives 104.
  int b = tsLayoutClamp(borderWidth);
  std::uint32_t style =
      kTsWidgetWindowStyle | kTsWsVisible | kTsWsClipChildren | (b != 0 ? kTsWsBorder : 0u);
  nativeWindow = TsWindowSystem::instance().createKindWindow(
      this, TsWindowSystem::Kind::kView, parentWindow, getWideName(), style, 0, 0, 0,
      tsLayoutClamp(width) + 2 * b, tsLayoutClamp(height) + 2 * b, kTsViewControlId);
  // A failure is reported and nothing more; nativeWindow stays null.
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsDAreaWidgetRec", "darea", __LINE__);
}
