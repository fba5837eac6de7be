// The pseudo window: a server window inside a main frame's client area. It
// sizes itself to its children when its size is automatic, stretches its
// header bars to its width, is its shell's active pseudo window from its
// creation or raising, and passes Alt mnemonics to its own menu bar.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
// WS_CHILD | WS_CLIPSIBLINGS.
constexpr std::uint32_t kPseudoStyle = 0x44000000;
constexpr int kMinAutoWidth = 20, kMinAutoHeight = 30;

// The search starts at O itself, so a shell answers itself; null comes back when no ancestor is a
// shell.
TsShellWidgetRec* shellOf(TsObjectRec* o) {
  while (o && !o->isShell()) o = o->parent;
  return static_cast<TsShellWidgetRec*>(o);
}
}  // namespace

TsObjectRec* TsPseudoWindowWidgetRec::activeHolder() const {
  return shellOf(const_cast<TsPseudoWindowWidgetRec*>(this));
}

void TsPseudoWindowWidgetRec::becomeActive() {
  // Under a shell that is no main frame the cast gives null and nothing is recorded.
  if (auto* f = dynamic_cast<TsMFrameWidgetRec*>(activeHolder())) f->activePseudoWindow.reset(this);
}

TsLayoutSize TsPseudoWindowWidgetRec::preferredSize(TsRectObjRec* deciding) {
  TsLayoutSize s{std::max(1, tsLayoutClamp(width)), std::max(1, tsLayoutClamp(height))};
  // Without children, or with both sizes fixed, the present size is the answer and the preferred
  // fields stay as they are.
  if (!numChildren || (!autoWidth && !autoHeight)) return s;
  std::int64_t right = 0, bottom = 0;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* r = dynamic_cast<TsRectObjRec*>(children[i]);
    if (!r || !r->isManaged()) continue;
    std::int64_t x = r->x, y = r->y, w = r->width, h = r->height;
    // The child whose request is being decided counts with the geometry in its fields, the others
    // with the one they prefer. A null DECIDING, from changeManaged, asks them all.
    if (r != deciding) {
      TsWidgetGeometry pref;
      r->topQueryGeometry(nullptr, &pref);
      x = pref.x;
      y = pref.y;
      w = pref.width;
      h = pref.height;
    }
    // The far edges count, not the sum of the widths: children at x 10, 50 wide, and at x 40, 30
    // wide, give 70. The sums are made in 64 bits so that position plus size cannot overflow.
    right = std::max(right, x + w);
    bottom = std::max(bottom, y + h);
  }
  auto clamp = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, 0x7FFF)); };
  // A far edge of 70 gives 70, one of 12 gives the minimum of 20, and anything above 32767 is cut
  // to that. The preferred field is set along with the answer because queryGeometry reports from
  // it.
  if (autoWidth) s.width = preferredWidth = std::max(kMinAutoWidth, clamp(right));
  if (autoHeight) s.height = preferredHeight = std::max(kMinAutoHeight, clamp(bottom));
  return s;
}

void TsPseudoWindowWidgetRec::changeManaged() {
  if (autoWidth || autoHeight) {
    TsLayoutSize s = preferredSize(nullptr);
    // The parent is asked only when the size would change. The answer is not looked at: the header
    // bars below use whatever width holds afterwards.
    if (s.width != static_cast<int>(width) || s.height != static_cast<int>(height)) {
      TsWidgetGeometry request;
      request.requestMode = kBoth;
      request.width = static_cast<std::uint32_t>(s.width);
      request.height = static_cast<std::uint32_t>(s.height);
      makeGeometryRequest(&request, nullptr);
    }
  }
  // Header bars span the pseudo window from their x on.
  std::vector<TsObjectRec*> kids(children, children + numChildren);
  // The loop walks a copy of the child list, so a change to the children array during configure
  // does not disturb it.
  for (TsObjectRec* o : kids) {
    auto* bar = dynamic_cast<TsHeaderBarWidgetRec*>(o);
    if (!bar || !bar->isManaged()) continue;
    // In a pseudo window 400 wide, a bar at x 10 becomes 390 wide; a bar beyond the right edge
    // still gets 1.
    int w = std::max(1, tsLayoutClamp(width) - tsLayoutClamp(bar->x));
    bar->configure(bar->x, bar->y, static_cast<std::uint32_t>(w), bar->height, bar->borderWidth);
  }
}

int TsPseudoWindowWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                             TsWidgetGeometry* reply) {
  return tsAutoSizeGeometryManager(this, autoWidth || autoHeight, child, request, reply,
                                   [&] { return preferredSize(child); });
}

int TsPseudoWindowWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                           TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  // The order of the tests matters: an offer of exactly the preferred size is accepted even when
  // the window has that size already. Preferring 200 by 100, an offer of 200 by 100 gets yes; any
  // other offer gets no if that is the present size, and almost if it is not.
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsPseudoWindowWidgetRec::createWindow(void* parentWindow) {
  XcsCString text;
  text.SetXcsString(name ? name : "");
  nativeWindow = TsWindowSystem::instance().createKindWindow(
      this, TsWindowSystem::Kind::kPseudo, parentWindow, text.text(), kPseudoStyle, 0, x, y,
      static_cast<int>(width), static_cast<int>(height), 0);
  // A window that could not be made is reported and does not become the frame's active one.
  if (!nativeWindow) {
    tsReportCreateWindowFailed(this, "TsPseudoWindowWidgetRec", "pseudowindow", __LINE__);
    return;
  }
  becomeActive();
}

void TsPseudoWindowWidgetRec::realizeTree() {
  realize();
  // Children first to last, then the window shows with them in place.
  std::vector<TsObjectRec*> kids(children, children + numChildren);
  // Realizing one child may destroy a later one whose pointer is still in the copied list, so each
  // is checked for life before it is touched.
  for (TsObjectRec* c : kids)
    if (tsObjectIsLive(c) && c->isManaged()) c->realizeTree();
  if (isManaged() && mappedWhenManaged) map();
}

void TsPseudoWindowWidgetRec::raise() {
  // The frame's record is set first, so whatever the raise sets off already finds this window
  // active.
  becomeActive();
  TsWidgetRec::raise();
}

void TsPseudoWindowWidgetRec::setCursorShape(std::int32_t shape) {
  // The search for the shell starts at this object, so without this branch a pseudo window that is
  // itself a shell would call itself without end.
  if (isShell()) {
    TsMainWidgetRec::setCursorShape(shape);
    return;
  }
  if (auto* s = dynamic_cast<TsWidgetRec*>(activeHolder())) s->setCursorShape(shape);
}

bool TsPseudoWindowWidgetRec::handleAltKey(char16_t character) {
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* bar = dynamic_cast<TsBarMenuRec*>(children[i]);
    // A popup menu can pass the first cast too, so it is passed over. The first real bar decides
    // alone: if it is not realized or knows no such mnemonic, no later bar is asked.
    if (!bar || dynamic_cast<TsPopupMenuRec*>(bar)) continue;
    return bar->isRealized() && bar->openByMnemonic(character);
  }
  return false;
}

void TsPseudoWindowClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsPseudoWindowClassRec))) return;
  auto* w = static_cast<TsPseudoWindowWidgetRec*>(newObject);
  // A size of 0 asks for an automatic one, and this must be read before the size is raised to 1
  // below: 0 by 120 gives an automatic width and a fixed height.
  w->autoWidth = w->width == 0;
  w->autoHeight = w->height == 0;
  if (w->width < 1) w->width = 1;
  if (w->height < 1) w->height = 1;
  w->preferredWidth = static_cast<std::int32_t>(w->width);
  w->preferredHeight = static_cast<std::int32_t>(w->height);
}

void TsPseudoWindowClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsPseudoWindowClassRec))) return;
  auto* w = static_cast<TsPseudoWindowWidgetRec*>(object);
  // Any pseudo window of the frame that goes clears the frame's active one.
  if (auto* f = dynamic_cast<TsMFrameWidgetRec*>(w->activeHolder())) f->activePseudoWindow.reset();
}

Boolean TsPseudoWindowClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec* newObject,
                                          ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsPseudoWindowClassRec))) return 0;
  auto* w = static_cast<TsPseudoWindowWidgetRec*>(newObject);
  bool given = false;
  for (Cardinal i = 0; i < count; ++i) {
    // The name in the argument list counts, so a width of 0 turns the automatic width on again at
    // any time. The preferred width then keeps its old value until preferredSize works out a new
    // one.
    if (std::strcmp(args[i].name, "width") == 0) {
      w->autoWidth = w->width == 0;
      if (w->width != 0) w->preferredWidth = static_cast<std::int32_t>(w->width);
      given = true;
    } else if (std::strcmp(args[i].name, "height") == 0) {
      w->autoHeight = w->height == 0;
      if (w->height != 0) w->preferredHeight = static_cast<std::int32_t>(w->height);
      given = true;
    }
  }
  // This runs once after the whole list, so a width and a height given together lead to one
  // layout. With both sizes fixed it just stretches the header bars anew.
  if (given) w->changeManaged();
  return given ? 1 : 0;
}
