// The constraint composite, which keeps the geometry it wants for each
// child and lays them out along one axis, and the slider on it: a track bar
// with labels that mirror its minimum, value and maximum, some of them
// following the thumb.
#include <algorithm>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include "ts_callback.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_error.h"
#include "ts_names.h"
#include "ts_scrollvalue.h"
#include "ts_sliderlayout.h"
#include "ts_widgets.h"

namespace {
// The fields that make up a complete geometry. Sibling, stack mode and the query-only flag stay
// outside, so masking with this keeps them apart from position and size.
constexpr std::uint32_t kAllFive = TsWidgetGeometry::kX | TsWidgetGeometry::kY |
                                   TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight |
                                   TsWidgetGeometry::kBorderWidth;
// Compares the request mode as well as the numbers, so a child that repeats an offered compromise
// with other mode bits is treated as making a new request.
bool sameGeometry(const TsWidgetGeometry& a, const TsWidgetGeometry& b) {
  return a.requestMode == b.requestMode && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.borderWidth == b.borderWidth && a.sibling == b.sibling &&
         a.stackMode == b.stackMode;
}
// Tells whether the child already has the geometry wanted for it. The border counts too, so a
// changed border alone makes the two differ.
bool equalsConstraint(const TsRectObjRec* c, const TsSConstraintConstraints* k) {
  return c->x == k->x && c->y == k->y && c->width == k->width && c->height == k->height &&
         c->borderWidth == k->borderWidth;
}
// The sizes a layout takes: within what a window can be.
int sane(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFF)); }

// CLIENT is the slider that acceptChild registered with the callback, not the track bar that fires
// it.
int onTrackValueProc(TsObjectRec*, TsPointer client, TsPointer call) {
  static_cast<TsSliderWidgetRec*>(client)->onTrackValue(static_cast<const TsScrollCallData*>(call));
  return 0;
}
// The position travels in the pointer value itself, so CALL must not be dereferenced here.
int onTrackPositionProc(TsObjectRec*, TsPointer client, TsPointer call) {
  static_cast<TsSliderWidgetRec*>(client)->onTrackPosition(
      static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(call)));
  return 0;
}
}  // namespace

// ---- The constraint composite ----
TsSConstraintConstraints* TsSConstraintWidgetRec::constraintsOf(TsObjectRec* child) {
  // Null for a null child as well as for one whose constraint record is of another type. Callers
  // pass the result of a failed cast straight in and skip the child on null.
  return child ? dynamic_cast<TsSConstraintConstraints*>(child->constraints) : nullptr;
}

// acceptChild both decides and inserts. When it answers false the child has not been added, and
// the refusal goes to the error stream instead of to the caller.
void TsSConstraintWidgetRec::insertChild(TsObjectRec* child) {
  if (!acceptChild(child)) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(1, "TsSConstraintWidgetRec", "insertChild(TsObjectRec * )", "sconstr", __LINE__);
    e << "Cannot add (another) child of class " << child->objectClass->className() << " to "
      << objectClass->className() << " widget";
    e.flush();
    return;
  }
  // Runs after each accepted child, whichever class it has, and is skipped while there is no focus
  // child or it is not realized.
  if (TsWidgetRec* focus = focusChild(); focus && focus->isRealized())
    focus->setKeyboardFocus(false);
}

// The base accepts every child. An override has to do the insertion itself before it answers true,
// and must leave the child out when it answers false.
bool TsSConstraintWidgetRec::acceptChild(TsObjectRec* child) {
  TsConstraintRec::insertChild(child);
  return true;
}
void TsSConstraintWidgetRec::removeChild(TsObjectRec* child) {
  TsConstraintRec::deleteChild(child);
}
// Leaves both outputs untouched. preferredGeometry passes zeros in, so without an override an
// automatic dimension ends up as 1 or the minimum size.
void TsSConstraintWidgetRec::contentSize(std::uint32_t*, std::uint32_t*, TsRectObjRec*) {}
void TsSConstraintWidgetRec::layoutChildren(std::uint32_t, std::uint32_t, TsRectObjRec*) {}

// Resets the wanted geometry of the managed children to what each of them prefers, so that a
// layout starts from their wishes and not from the previous layout's result. EXCEPT is left alone
// because its constraint holds the geometry being negotiated.
void TsSConstraintWidgetRec::refreshConstraints(TsRectObjRec* except) {
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    TsSConstraintConstraints* k = constraintsOf(c);
    if (!c || !k || c == except || !c->isManaged()) continue;
    TsWidgetGeometry none{}, answer{};
    // Filled in beforehand so that a field the query does not set falls back to the child's
    // present value.
    answer.x = c->x, answer.y = c->y, answer.width = c->width, answer.height = c->height;
    answer.borderWidth = c->borderWidth;
    c->topQueryGeometry(&none, &answer);
    k->x = answer.x, k->y = answer.y, k->width = answer.width, k->height = answer.height;
    k->borderWidth = answer.borderWidth;
  }
  // The cached compromise relied on the constraints as they were. geometryManager sets the flag
  // again when it offers a new one after the layout.
  requestCacheValid = 0;
}

// Turns the wanted geometry into the real one. CHILD, whose own request is being granted, just
// gets its record fields written; its siblings go through configure, except those already in
// place.
void TsSConstraintWidgetRec::applyConstraints(TsRectObjRec* child) {
  if (TsSConstraintConstraints* k = constraintsOf(child)) {
    child->x = k->x, child->y = k->y, child->width = k->width, child->height = k->height;
    child->borderWidth = k->borderWidth;
  }
  // Marks the span in which the configure calls below come from this composite's own layout.
  inLayout = 1;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    TsSConstraintConstraints* k = constraintsOf(c);
    if (!c || !k || c == child || !c->isManaged() || equalsConstraint(c, k)) continue;
    c->configure(k->x, k->y, k->width, k->height, k->borderWidth);
  }
  inLayout = 0;
}

// What this composite would ask of its parent: the fixed preferred size, or the content size on an
// automatic axis. With an automatic axis it also refreshes the constraints of all managed children
// but CHILD, whose candidate size is thereby measured.
TsWidgetGeometry TsSConstraintWidgetRec::preferredGeometry(TsRectObjRec* child) {
  TsWidgetGeometry g{};
  g.requestMode = kAllFive;
  g.x = preferredX, g.y = preferredY, g.width = preferredWidth, g.height = preferredHeight;
  g.borderWidth = preferredBorderWidth;
  if (autoWidth || autoHeight) {
    refreshConstraints(child);
    std::uint32_t w = 0, h = 0;
    contentSize(&w, &h, child);
    g.width = autoWidth ? w : preferredWidth;
    g.height = autoHeight ? h : preferredHeight;
    if (g.width == 0) g.width = 1;
    if (g.height == 0) g.height = 1;
  }
  // The minimum comes last and also overrides a fixed size: a preferred width of 30 with minWidth
  // 50 gives 50, and empty automatic content with minWidth 0 gives 1.
  g.width = std::max(g.width, minWidth);
  g.height = std::max(g.height, minHeight);
  return g;
}

// The order matters: wishes are collected, the layout overwrites them with its result, and only
// then are the children moved. The parent is not asked, so W and H must be a size already settled.
void TsSConstraintWidgetRec::relayout(std::uint32_t w, std::uint32_t h) {
  refreshConstraints(nullptr);
  layoutChildren(w, h, nullptr);
  applyConstraints(nullptr);
}

// Yes needs an intended geometry that names all five fields. With a present size of 100x20 and a
// preferred one of 120x20, a request naming just width 120 gets Almost.
int TsSConstraintWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                          TsWidgetGeometry* preferred) {
  *preferred = preferredGeometry(nullptr);
  if (preferred->width == 0) preferred->width = 1;
  if (preferred->height == 0) preferred->height = 1;
  if ((intended->requestMode & kAllFive) == kAllFive && intended->x == preferred->x &&
      intended->y == preferred->y && intended->width == preferred->width &&
      intended->height == preferred->height && intended->borderWidth == preferred->borderWidth)
    return kTsGeometryYes;
  if (preferred->x == x && preferred->y == y && preferred->width == width &&
      preferred->height == height && preferred->borderWidth == borderWidth)
    return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// Asks the parent for the size the new set of children needs. Request and reply share one record,
// so a compromise becomes the next round's request.
void TsSConstraintWidgetRec::changeManaged() {
  TsWidgetGeometry request = preferredGeometry(nullptr);
  // A parent that keeps offering compromises is asked a bounded number of
  // times; then its answer counts as No.
  for (int round = 0; round < kTsGeometryMaxRounds; ++round)
    if (makeGeometryRequest(&request, &request) != kTsGeometryAlmost) break;
  // Whatever the parent answered, the children are laid out in the width and height this widget
  // has now.
  refreshConstraints(nullptr);
  layoutChildren(width, height, nullptr);
  applyConstraints(nullptr);
}

// Negotiates between one child and the parent. The child's constraint holds the candidate geometry
// throughout, and parentRequest and parentAnswer are members so that a child accepting a
// compromise can resume where the previous call stopped.
int TsSConstraintWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                            TsWidgetGeometry* reply) {
  TsSConstraintConstraints* k = constraintsOf(child);
  if (!k) return kTsGeometryNo;
  const std::uint32_t m = request->requestMode;
  const bool queryOnly = (m & TsWidgetGeometry::kQueryOnly) != 0;
  // Refreshes the siblings but not the child, so the layout sees the candidate. It may still
  // overwrite that candidate, which is what asked() then checks.
  auto layOut = [&](std::uint32_t w, std::uint32_t h) {
    refreshConstraints(child);
    layoutChildren(w, h, child);
  };
  // Tests just the fields the child named. If it asked for width 50 and the layout gives width 50
  // but also moves y to 10, the request still counts as met.
  auto asked = [&] {
    return (!(m & TsWidgetGeometry::kX) || request->x == k->x) &&
           (!(m & TsWidgetGeometry::kY) || request->y == k->y) &&
           (!(m & TsWidgetGeometry::kWidth) || request->width == k->width) &&
           (!(m & TsWidgetGeometry::kHeight) || request->height == k->height) &&
           (!(m & TsWidgetGeometry::kBorderWidth) || request->borderWidth == k->borderWidth);
  };
  // Offers the laid-out geometry and remembers the offer. Without a reply record nothing is
  // cached, and a repeat is laid out afresh.
  auto almost = [&] {
    if (reply) {
      *reply = *request;
      // All five fields are now named, while stacking and query-only bits of the original request
      // survive.
      reply->requestMode = (m & ~kAllFive) | kAllFive;
      reply->x = k->x, reply->y = k->y, reply->width = k->width, reply->height = k->height;
      reply->borderWidth = k->borderWidth;
      cachedRequest = *reply;
      cachedChild = child;
      requestCacheValid = 1;
    }
    return kTsGeometryAlmost;
  };
  // 1. The child takes the compromise it was offered: no new layout.
  bool cached = requestCacheValid && cachedChild == child && sameGeometry(*request, cachedRequest);
  // On a cache hit the constraints and the parent's answer still stand from the earlier call, so
  // all of this is skipped.
  if (!cached) {
    // 2. The geometry asked, laid out in what the parent would give.
    k->x = (m & TsWidgetGeometry::kX) ? request->x : child->x;
    // A field the child did not name keeps its present value as the candidate.
    k->y = (m & TsWidgetGeometry::kY) ? request->y : child->y;
    k->width = (m & TsWidgetGeometry::kWidth) ? request->width : child->width;
    k->height = (m & TsWidgetGeometry::kHeight) ? request->height : child->height;
    k->borderWidth =
        (m & TsWidgetGeometry::kBorderWidth) ? request->borderWidth : child->borderWidth;
    // The candidate must be in the constraint by now, since the content size is measured from it.
    parentRequest = preferredGeometry(child);
    // Only a question for now: the child may yet get a compromise or a No, and then the parent
    // should not have changed.
    parentRequest.requestMode = kAllFive | TsWidgetGeometry::kQueryOnly;
    TsWidgetGeometry answer = parentRequest;
    parentAnswer = makeGeometryRequest(&parentRequest, &answer);
    if (parentAnswer == kTsGeometryNo) {
      // The parent gives nothing, so the children have to share the present size.
      layOut(width, height);
    } else {
      if (parentAnswer == kTsGeometryAlmost) parentRequest = answer;
      layOut(parentRequest.width, parentRequest.height);
      // Recorded as Almost even if the parent said Yes to the question, so that the loop in step 4
      // runs and makes the real request.
      parentAnswer = kTsGeometryAlmost;
      parentRequest.requestMode &= ~TsWidgetGeometry::kQueryOnly;
    }
  }
  // 3. The answer.
  const bool stacking = (m & (TsWidgetGeometry::kSibling | TsWidgetGeometry::kStackMode)) != 0;
  // The layout leaves the child exactly where it is, so there is nothing to grant. A stacking
  // request passes, because it can be meaningful without any change of geometry.
  if (equalsConstraint(child, k) && !stacking) {
    requestCacheValid = 0;
    return kTsGeometryNo;
  }
  if (!asked()) return almost();
  // The child merely asked: it learns that the request would be granted, and no geometry is
  // applied.
  if (queryOnly) {
    requestCacheValid = 0;
    return kTsGeometryYes;
  }
  // 4. A real request granted: the parent is asked for real.
  for (int round = 0; parentAnswer == kTsGeometryAlmost; ++round) {
    if (round >= kTsGeometryMaxRounds) {
      parentAnswer = kTsGeometryNo;  // a parent that never settles
      layOut(width, height);
      break;
    }
    // A separate copy takes the answer, so parentRequest stays the size the current layout was
    // made for.
    TsWidgetGeometry answer = parentRequest;
    parentAnswer = makeGeometryRequest(&parentRequest, &answer);
    // The layout in the constraints was made for just this size and can be applied as it is.
    if (parentAnswer == kTsGeometryYes) break;
    if (parentAnswer == kTsGeometryNo) {
      layOut(width, height);
    } else {
      // The counteroffer becomes the next request, laid out before it is asked for, so a Yes needs
      // no further layout.
      parentRequest = answer;
      layOut(parentRequest.width, parentRequest.height);
    }
    // The new layout may have taken the child back to its present geometry, or away from what it
    // asked, so both tests of step 3 are repeated after each round.
    if (equalsConstraint(child, k)) {
      requestCacheValid = 0;
      return kTsGeometryNo;
    }
    if (!asked()) return almost();
  }
  applyConstraints(child);
  requestCacheValid = 0;
  return kTsGeometryYes;
}

void TsSConstraintClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  // Does nothing unless the operation is defined for this class record.
  if (!tsDefinesOperation(this, typeid(TsSConstraintClassRec))) return;
  auto* w = static_cast<TsSConstraintWidgetRec*>(newObject);
  w->requestCacheValid = 0;
  w->inLayout = 0;
  // SIZE is the length along the orientation and wins over the plain dimension: horizontal with
  // size 200 and width 0 gives width 200, which is then fixed, not automatic.
  if (w->size != 0) (w->orientation == 0 ? w->width : w->height) = w->size;
  w->preferredWidth = w->width;
  w->preferredHeight = w->height;
  // A dimension still zero here means the content decides it.
  w->autoWidth = w->width == 0;
  w->autoHeight = w->height == 0;
  w->preferredX = w->x, w->preferredY = w->y, w->preferredBorderWidth = w->borderWidth;
  if (w->size == 0) w->size = w->orientation == 0 ? w->width : w->height;
  // A subclass is left to do this in its own initialize, because contentSize is virtual and would
  // run before the subclass's fields are set.
  if (typeid(*w) == typeid(TsSConstraintWidgetRec)) {
    TsWidgetGeometry g = w->preferredGeometry(nullptr);
    w->x = g.x, w->y = g.y, w->width = g.width, w->height = g.height;
    w->borderWidth = g.borderWidth;
  }
}

Boolean TsSConstraintClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                         ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsSConstraintClassRec))) return 0;
  auto* cur = static_cast<TsSConstraintWidgetRec*>(current);
  auto* w = static_cast<TsSConstraintWidgetRec*>(newObject);
  if (w->size != cur->size && w->size != 0) (w->orientation == 0 ? w->width : w->height) = w->size;
  // Setting the width to 0 makes it automatic and keeps the old preferred value; any other new
  // width fixes it. The height works alike.
  if (w->width != cur->width) {
    w->autoWidth = w->width == 0;
    if (w->width != 0) w->preferredWidth = w->width;
  }
  if (w->height != cur->height) {
    w->autoHeight = w->height == 0;
    if (w->height != 0) w->preferredHeight = w->height;
  }
  if (w->x != cur->x) w->preferredX = w->x;
  if (w->y != cur->y) w->preferredY = w->y;
  if (w->borderWidth != cur->borderWidth) w->preferredBorderWidth = w->borderWidth;
  if (typeid(*w) == typeid(TsSConstraintWidgetRec)) {
    TsWidgetGeometry g = w->preferredGeometry(nullptr);
    w->x = g.x, w->y = g.y, w->width = g.width, w->height = g.height;
    w->borderWidth = g.borderWidth;
  }
  // Starts with nothing pending; the slider's setValues raises the flag again when the orientation
  // changes.
  w->relayoutPending = 0;
  return 0;
}

// ---- The slider ----
bool TsSliderWidgetRec::isTracking(TsObjectRec* child) const {
  // Without a managed track bar there is no thumb to follow, and the track bar does not follow
  // itself.
  if (!trackChild || !trackChild->isManaged() || child == trackChild) return false;
  auto* k = dynamic_cast<TsSliderConstraints*>(child->constraints);
  return k && tsFollowsThumb(k->mirrorOrientation, orientation == 0);
}

namespace {
// The managed children's constraint geometry as the layout takes it.
struct Row {
  // Both vectors run in parallel: entry i of each is the same child. Children without constraints
  // are left out, so i is not an index into the widget's own child list.
  std::vector<TsRectObjRec*> objects;
  std::vector<TsSliderChild> children;
};
Row rowOf(TsSliderWidgetRec* s) {
  Row r;
  for (Cardinal i = 0; i < s->numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(s->children[i]);
    TsSConstraintConstraints* k = TsSConstraintWidgetRec::constraintsOf(c);
    if (!c || !k) continue;
    TsSliderChild e;
    // Unmanaged children stay in the row, marked as such, and layoutChildren skips them when
    // writing back.
    e.managed = c->isManaged();
    e.track = c == s->trackChild;
    e.tracking = s->isTracking(c);
    // Takes the wanted sizes, not the present ones, and caps them: 40000 becomes 32767.
    e.x = k->x, e.y = k->y, e.width = sane(k->width), e.height = sane(k->height);
    e.border = sane(k->borderWidth);
    r.objects.push_back(c);
    r.children.push_back(e);
  }
  return r;
}
}  // namespace

// The last parameter is not needed: the constraint of a negotiating child already holds its
// candidate size.
void TsSliderWidgetRec::contentSize(std::uint32_t* w, std::uint32_t* h, TsRectObjRec*) {
  Row r = rowOf(this);
  int cw = 0, ch = 0;
  tsSliderContentSize(orientation == 0, r.children, &cw, &ch);
  *w = static_cast<std::uint32_t>(std::max(cw, 0));
  *h = static_cast<std::uint32_t>(std::max(ch, 0));
}

// Computes on a copy of the constraints and writes position and size back, not the border. No
// window moves until applyConstraints. The last thumb position goes in so that following labels
// land beside the thumb.
void TsSliderWidgetRec::layoutChildren(std::uint32_t w, std::uint32_t h, TsRectObjRec*) {
  ++layoutPasses;
  Row r = rowOf(this);
  tsSliderLayout(orientation == 0, sane(w), sane(h), lastThumbPosition, r.children);
  for (std::size_t i = 0; i < r.objects.size(); ++i) {
    if (!r.children[i].managed) continue;
    TsSConstraintConstraints* k = constraintsOf(r.objects[i]);
    k->x = r.children[i].x, k->y = r.children[i].y;
    // A negative result would wrap to a huge unsigned size, so it becomes 0.
    k->width = static_cast<std::uint32_t>(std::max(r.children[i].width, 0));
    k->height = static_cast<std::uint32_t>(std::max(r.children[i].height, 0));
  }
}

TsWidgetRec* TsSliderWidgetRec::focusChild() { return trackChild; }

// Takes any number of labels but a single track bar; anything else is refused before insertion and
// reported by insertChild.
bool TsSliderWidgetRec::acceptChild(TsObjectRec* child) {
  if (child->isSubclassOf(&tsLabelClassRec)) {
    TsConstraintRec::insertChild(child);
    if (auto* k = dynamic_cast<TsSliderConstraints*>(child->constraints)) {
      // With a range of 0 to 10 and value 4, kind 1 shows 0, kind 3 shows 10 and kind 2 shows 4.
      // Kind 0 also picks the value here, but updateMirrors ignores it.
      std::int32_t value = k->mirrorKind == 1   ? minimum
                           : k->mirrorKind == 3 ? maximum
                                                : sliderValue;
      updateMirrors(k->mirrorKind, value);
    }
    return true;
  }
  if (!child->isSubclassOf(&tsTrackbarClassRec) || trackChild) return false;
  TsConstraintRec::insertChild(child);
  auto* track = static_cast<TsTrackbarWidgetRec*>(child);
  // Set before the callbacks are added, as onTrackPosition returns at once without a track bar.
  trackChild = track;
  lastThumbPosition = 0;
  tsAddToList(&track->scrollbarCallback, new TsFunctionCallback(track, onTrackValueProc, this));
  tsAddToList(&track->positionCallback, new TsFunctionCallback(track, onTrackPositionProc, this));
  // The slider's settings go to the track bar and are then read back, since the track bar has the
  // last word. Labels are rewritten just for the values that came back different.
  TsArg set[] = {{TsN_minimum, minimum},
                 {TsN_maximum, maximum},
                 {TsN_sliderValue, sliderValue},
                 {TsN_orientation, static_cast<TsArgVal>(orientation)}};
  track->setValues(set, 4);
  std::int32_t min = track->minimum, max = track->maximum, value = track->sliderValue;
  orientation = track->orientation;
  if (min != minimum) minimum = min, updateMirrors(1, min);
  if (value != sliderValue) sliderValue = value, updateMirrors(2, value);
  if (max != maximum) maximum = max, updateMirrors(3, max);
  return true;
}

void TsSliderWidgetRec::removeChild(TsObjectRec* child) {
  // Cleared before the removal so that nothing reaches the leaving track bar through it, and so
  // that another one can be accepted later.
  if (child == trackChild) trackChild = nullptr;
  TsSConstraintWidgetRec::removeChild(child);
}

void TsSliderWidgetRec::updateMirrors(int kind, std::int32_t value) {
  if (kind == 0) return;
  // Enough for the longest 32-bit value: -2147483648 takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* k = dynamic_cast<TsSliderConstraints*>(children[i]->constraints);
    if (!k || k->mirrorKind != kind) continue;
    // The text lives in this stack frame, so the pointer is good only for the duration of the
    // setValues call.
    TsArg arg{TsN_label, reinterpret_cast<TsArgVal>(text)};
    children[i]->setValues(&arg, 1);
  }
}

void TsSliderWidgetRec::onTrackValue(const TsScrollCallData* data) {
  if (!data) return;
  // An unchanged value spares the labels the update, but the slider's own callbacks below still
  // run.
  if (data->value != sliderValue) {
    sliderValue = data->value;
    updateMirrors(2, sliderValue);
  }
  flushChanges(false);
  tsCallAll(scrollbarCallback, const_cast<TsScrollCallData*>(data));
}

// The short path while the thumb moves: just the labels that follow it are shifted along the
// track, without a full layout or a request to the parent.
void TsSliderWidgetRec::onTrackPosition(std::int32_t p) {
  if (p == lastThumbPosition || !trackChild) return;
  lastThumbPosition = p;
  const bool horizontal = orientation == 0;
  auto mainPos = [&](const TsRectObjRec* c) { return horizontal ? c->x : c->y; };
  auto mainSize = [&](const TsRectObjRec* c) { return sane(horizontal ? c->width : c->height); };
  // S and E bound the track inside its border and P is the thumb between them: a track at 20 with
  // border 2 and length 100 gives S 22 and E 122, and p 30 gives P 52.
  int S = mainPos(trackChild) + sane(trackChild->borderWidth), E = S + mainSize(trackChild);
  int P = S + p;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    TsSConstraintConstraints* k = constraintsOf(c);
    if (!c || !k || !c->isManaged() || !isTracking(c)) continue;
    // The label keeps its present size; the constraint is brought in line with it and with the new
    // position, so that the two agree afterwards.
    k->width = c->width, k->height = c->height;
    int at = tsPlaceAlongTrack(mainSize(c), sane(c->borderWidth), S, E, P);
    if (horizontal)
      k->x = at;
    else
      k->y = at;
    if (at != mainPos(c)) {
      if (horizontal)
        c->configure(at, c->y, c->width, c->height, c->borderWidth);
      else
        c->configure(c->x, at, c->width, c->height, c->borderWidth);
    }
  }
}

void TsSliderClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsSliderClassRec))) return;
  auto* s = static_cast<TsSliderWidgetRec*>(newObject);
  s->trackChild = nullptr;
  s->lastThumbPosition = 0;
  // The step the base initialize left out for subclasses, run now that the slider's own fields are
  // set. A further subclass again has to do it itself.
  if (typeid(*s) == typeid(TsSliderWidgetRec)) {
    TsWidgetGeometry g = s->preferredGeometry(nullptr);
    s->x = g.x, s->y = g.y, s->width = g.width, s->height = g.height;
    s->borderWidth = g.borderWidth;
  }
}

Boolean TsSliderClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                    ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsSliderClassRec))) return 0;
  auto* cur = static_cast<TsSliderWidgetRec*>(current);
  auto* s = static_cast<TsSliderWidgetRec*>(newObject);
  // Changes pass through the track bar first. If only the maximum drops, from 100 to 50 with the
  // value at 80, just the maximum is sent, and whatever value the track bar then holds is copied
  // back.
  if (TsTrackbarWidgetRec* t = s->trackChild) {
    std::vector<TsArg> set;
    if (s->minimum != cur->minimum) set.push_back({TsN_minimum, s->minimum});
    if (s->maximum != cur->maximum) set.push_back({TsN_maximum, s->maximum});
    if (s->sliderValue != cur->sliderValue) set.push_back({TsN_sliderValue, s->sliderValue});
    if (s->orientation != cur->orientation)
      set.push_back({TsN_orientation, static_cast<TsArgVal>(s->orientation)});
    if (!set.empty()) t->setValues(set.data(), static_cast<Cardinal>(set.size()));
    s->minimum = t->minimum, s->maximum = t->maximum, s->sliderValue = t->sliderValue;
    s->orientation = t->orientation;
  }
  // Compared after the copy back, so the labels show what the track bar accepted, including values
  // it changed by itself.
  if (s->minimum != cur->minimum) s->updateMirrors(1, s->minimum);
  if (s->sliderValue != cur->sliderValue) s->updateMirrors(2, s->sliderValue);
  if (s->maximum != cur->maximum) s->updateMirrors(3, s->maximum);
  if (typeid(*s) == typeid(TsSliderWidgetRec)) {
    TsWidgetGeometry g = s->preferredGeometry(nullptr);
    s->x = g.x, s->y = g.y, s->width = g.width, s->height = g.height;
    s->borderWidth = g.borderWidth;
  }
  // Turning the axis moves the children even when the slider's size stays the same.
  if (s->orientation != cur->orientation) s->relayoutPending = 1;
  if (s->relayoutPending) {
    s->relayoutPending = 0;
    // Uses the size from before this change, as the new record may by now hold the size wished for
    // instead.
    s->relayout(cur->width, cur->height);
  }
  return 0;
}

void TsSliderClassRec::constraintInitialize(TsObjectRec*, TsObjectRec*, TsObjectRec* newObject,
                                            ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsSliderClassRec))) return;
  auto* k = dynamic_cast<TsSliderConstraints*>(newObject->constraints);
  if (!k) return;
  // The record arrives with the caller's pointer. The slider keeps its own copy, which
  // constraintDestroy or a later change frees.
  k->mirror = k->mirror ? tsDupString(k->mirror) : nullptr;
  TsMirror m = tsMirrorOf(k->mirror);
  k->mirrorKind = m.kind;
  k->mirrorOrientation = m.orientation;
}

void TsSliderClassRec::constraintDestroy(TsObjectRec*, TsObjectRec* child) {
  if (!tsDefinesOperation(this, typeid(TsSliderClassRec))) return;
  auto* k = dynamic_cast<TsSliderConstraints*>(child->constraints);
  if (!k) return;
  tsFreeString(k->mirror);
  k->mirror = nullptr;
}

Boolean TsSliderClassRec::constraintSetValues(TsObjectRec* parent, TsObjectRec*,
                                              TsObjectRec* current, TsObjectRec* newObject, ArgList,
                                              Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsSliderClassRec))) return 0;
  auto* k = dynamic_cast<TsSliderConstraints*>(newObject->constraints);
  auto* was = current ? dynamic_cast<TsSliderConstraints*>(current->constraints) : nullptr;
  // Compares pointers, not text: the same pointer means the mirror was not set, while an equal
  // string at another address is taken as a change.
  if (!k || !was || k->mirror == was->mirror) return 0;
  auto* s = static_cast<TsSliderWidgetRec*>(parent);
  tsFreeString(was->mirror);
  was->mirror = nullptr;
  k->mirror = k->mirror ? tsDupString(k->mirror) : nullptr;
  TsMirror m = tsMirrorOf(k->mirror);
  // Has to be worked out before the stored kind and orientation are overwritten below.
  bool kindChanged = m.kind != k->mirrorKind,
       orientationChanged = m.orientation != k->mirrorOrientation;
  // Stored before updateMirrors runs, because that finds its labels by this field.
  k->mirrorKind = m.kind;
  k->mirrorOrientation = m.orientation;
  if (kindChanged)
    s->updateMirrors(m.kind, m.kind == 1 ? s->minimum : m.kind == 3 ? s->maximum : s->sliderValue);
  // Whether the label follows the thumb may have changed, which affects the content size too, so
  // the parent is asked again and all children are laid out.
  if (orientationChanged) s->changeManaged();
  return 0;
}
