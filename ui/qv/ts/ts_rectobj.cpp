// Rectangle objects and geometry negotiation.
#include "ts_rectobj.h"

#include "ts_error.h"

// Sets the geometry directly, without asking the parent. All fields are stored before the hooks
// run, so both see the final values; a pure move or border change skips resize().
void TsRectObjRec::configure(int nx, int ny, unsigned w, unsigned h, unsigned bw) {
  bool moved = nx != x || ny != y || bw != borderWidth;
  bool sized = w != width || h != height;
  x = nx;
  y = ny;
  width = w;
  height = h;
  borderWidth = bw;
  if (moved || sized) updateWindowGeometry();
  if (sized) resize();
}

// The default accepts whatever the parent offered. A reply with requestMode 0 therefore empties
// the request, which ends the loop in afterSetValues.
void TsRectObjRec::setValuesAlmost(TsObjectRec*, TsWidgetGeometry* request,
                                   TsWidgetGeometry* reply) {
  *request = *reply;
}

void TsRectObjRec::resize() {}

int TsRectObjRec::queryGeometry(const TsWidgetGeometry*, TsWidgetGeometry* preferred) {
  preferred->requestMode = 0;
  return kTsGeometryYes;
}

// An object without a parent gets an error report but still a Yes, so makeGeometryRequest goes on
// to store the requested values.
int TsRectObjRec::parentGeometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                        TsWidgetGeometry* reply) {
  if (parent) return parent->geometryManager(child, request, reply);
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsRectObjRec",
               "parentGeometryManager(TsRectObjRec & , const TsWidgetGeometry & , "
               "TsWidgetGeometry & )",
               "rectobj", __LINE__);
  e << "non-shell object \"" << name << "\" of object class \"" << objectClass->className()
    << "\" does not have a parent";
  e.flush();
  return kTsGeometryYes;
}

// Empty hooks: a plain rectangle object has no window to move, realize or map, and subclasses
// override what they need.
void TsRectObjRec::updateWindowGeometry() {}
void TsRectObjRec::realizeIfParentRealized() {}
void TsRectObjRec::mapIfParentRealized() {}
void TsRectObjRec::unmapIfRealized() {}
void TsRectObjRec::afterUnmanage() {}

// The order matters: the child is realized first, then marked managed so that the parent's
// changeManaged() already counts it, and mapped only after the parent had its chance to lay it
// out.
void TsRectObjRec::manageChild() {
  if (!parent || parent->beingDestroyed || beingDestroyed || managed) return;
  realizeIfParentRealized();
  managed = 1;
  if (parent->isRealized()) parent->changeManaged();
  mapIfParentRealized();
}

// Mirrors manageChild: the window is unmapped before the parent lays out the remaining children,
// and managed is already 0 when changeManaged() runs.
void TsRectObjRec::unmanageChild() {
  if (!parent || parent->beingDestroyed || !managed) return;
  unmapIfRealized();
  managed = 0;
  if (parent->isRealized()) parent->changeManaged();
  afterUnmanage();
}

void TsRectObjRec::setPosition(int nx, int ny) {
  bool moved = nx != x || ny != y;
  x = nx;
  y = ny;
  if (moved) updateWindowGeometry();
}

void TsRectObjRec::setSize(unsigned w, unsigned h, unsigned bw) {
  bool sized = w != width || h != height;
  // A border change alone updates the window but does not call resize(), since width and height
  // stay the same.
  bool changed = sized || bw != borderWidth;
  width = w;
  height = h;
  borderWidth = bw;
  if (changed) updateWindowGeometry();
  if (sized) resize();
}

namespace {
// Stores the fields REQUEST names into OBJECT.
void storeRequested(TsRectObjRec* o, const TsWidgetGeometry& r) {
  if (r.requestMode & TsWidgetGeometry::kX) o->x = r.x;
  if (r.requestMode & TsWidgetGeometry::kY) o->y = r.y;
  if (r.requestMode & TsWidgetGeometry::kWidth) o->width = r.width;
  if (r.requestMode & TsWidgetGeometry::kHeight) o->height = r.height;
  if (r.requestMode & TsWidgetGeometry::kBorderWidth) o->borderWidth = r.borderWidth;
}

// Whether every field REQUEST names already has its value.
bool alreadyThere(const TsRectObjRec* o, const TsWidgetGeometry& r) {
  std::uint32_t m = r.requestMode;
  // A field whose bit is not set passes unseen, so an empty request counts as already fulfilled.
  return (!(m & TsWidgetGeometry::kX) || o->x == r.x) &&
         (!(m & TsWidgetGeometry::kY) || o->y == r.y) &&
         (!(m & TsWidgetGeometry::kWidth) || o->width == r.width) &&
         (!(m & TsWidgetGeometry::kHeight) || o->height == r.height) &&
         (!(m & TsWidgetGeometry::kBorderWidth) || o->borderWidth == r.borderWidth);
}
}  // namespace

// Asks the parent only when the object is managed and its parent is realized (a shell looks at its
// own state); otherwise the request is stored at once. Does not call resize(), so a caller that
// changes the size has to do it, as afterSetValues does.
int TsRectObjRec::makeGeometryRequest(const TsWidgetGeometry* request, TsWidgetGeometry* reply) {
  TsWidgetGeometry local;
  if (!reply) reply = &local;
  bool realized = isShell() ? isRealized() : (parent && parent->isRealized());
  if (managed && realized) {
    if (beingDestroyed) return kTsGeometryNo;
    if (alreadyThere(this, *request)) return kTsGeometryYes;
    int result = parentGeometryManager(this, request, reply);
    // Done means the manager has already applied the geometry, so nothing is stored here and the
    // caller simply sees Yes.
    if (result == kTsGeometryDone) return kTsGeometryYes;
    if (result == kTsGeometryYes) {
      // Granted: the object takes the requested geometry (a manager that
      // stored it itself loses nothing) and its window follows.
      if (!(request->requestMode & TsWidgetGeometry::kQueryOnly)) {
        storeRequested(this, *request);
        updateWindowGeometry();
      }
      return kTsGeometryYes;
    }
    // No or Almost leaves the object unchanged; with Almost, the compromise is in the reply.
    return result;
  }
  if (request->requestMode & TsWidgetGeometry::kQueryOnly) return kTsGeometryYes;
  storeRequested(this, *request);
  updateWindowGeometry();
  return kTsGeometryYes;
}

int TsRectObjRec::topQueryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  TsWidgetGeometry empty;
  empty.requestMode = 0;
  preferred->requestMode = 0;
  int result = queryGeometry(intended ? intended : &empty, preferred);
  // Fields without a preference get the current values, but their bits stay clear, so the caller
  // can still tell a preference from a filled-in value.
  std::uint32_t m = preferred->requestMode;
  if (!(m & TsWidgetGeometry::kX)) preferred->x = x;
  if (!(m & TsWidgetGeometry::kY)) preferred->y = y;
  if (!(m & TsWidgetGeometry::kWidth)) preferred->width = width;
  if (!(m & TsWidgetGeometry::kHeight)) preferred->height = height;
  if (!(m & TsWidgetGeometry::kBorderWidth)) preferred->borderWidth = borderWidth;
  if (!(m & TsWidgetGeometry::kStackMode)) preferred->stackMode = 5;
  return result;
}

// Turns changed fields into a geometry request. If x went from 10 to 20 and width from 100 to 150,
// the fields go back to 10 and 100 and the request holds 20 and 150 with mode 0x05.
void TsRectObjRec::afterSetValues(TsObjectRec* currentObject, Boolean) {
  auto* current = static_cast<TsRectObjRec*>(currentObject);
  TsWidgetGeometry request, reply;
  request.requestMode = 0;
  // Ask for each changed field; the object keeps its old value until the
  // negotiation grants the new one.
  auto ask = [&](std::uint32_t bit, auto& field, auto old, auto& slot) {
    if (field == old) return;
    request.requestMode |= bit;
    slot = field;
    field = old;
  };
  ask(TsWidgetGeometry::kX, x, current->x, request.x);
  ask(TsWidgetGeometry::kY, y, current->y, request.y);
  ask(TsWidgetGeometry::kWidth, width, current->width, request.width);
  ask(TsWidgetGeometry::kHeight, height, current->height, request.height);
  ask(TsWidgetGeometry::kBorderWidth, borderWidth, current->borderWidth, request.borderWidth);
  for (int round = 1; request.requestMode; ++round) {
    reply = TsWidgetGeometry();
    int result = makeGeometryRequest(&request, &reply);
    if (result == kTsGeometryYes) {
      // CURRENT still holds the old size, so a difference here means the negotiation changed it.
      if (width != current->width || height != current->height) resize();
      return;
    }
    if (result == kTsGeometryDone) return;
    // The last round allowed is a refusal, whatever the parent answered.
    bool last = round >= kTsGeometryMaxRounds;
    // Rounds 1 to 3 can retry with the parent's compromise. A No, or any answer but Yes or Done in
    // round 4, clears the reply's mode, which tells setValuesAlmost that nothing is on offer.
    if (last || result != kTsGeometryAlmost) reply.requestMode = 0;
    setValuesAlmost(current, &request, &reply);
    // Needed because an override of setValuesAlmost may leave a non-empty request, which would
    // otherwise start another round.
    if (last) return;
  }
}
