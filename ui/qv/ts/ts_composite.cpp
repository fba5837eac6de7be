// Composite and constraint records: the children array, realize, compose
// and unrealize over the children, sensitivity passed down, and the
// constraint protocol with its chained class operations.
#include "ts_composite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ts_error.h"
#include "ts_focus.h"

namespace {
// Also the restart size in insertChild: a capacity of 0 cannot grow by doubling, so growth from
// there begins with this value.
constexpr Cardinal kFirstCapacity = 2;

// The children as they are now, for walks that may change the array.
std::vector<TsObjectRec*> snapshot(const TsCompositeRec* c) {
  // The list copies pointers, not objects. It withstands insertions, removals and reallocation of
  // the array during a walk, but an entry must still exist when its turn comes.
  std::vector<TsObjectRec*> list;
  list.reserve(c->numChildren);
  for (Cardinal i = 0; i < c->numChildren; ++i) list.push_back(c->children[i]);
  return list;
}
}  // namespace

// insertChild calls this before it raises the count, so with children [a, b] the answer is 2, the
// slot just past b. A null child, no parent or a parent that is not a composite answers 0; the
// cast is made only after isComposite agrees.
Cardinal tsAppendInsertPosition(TsObjectRec* child) {
  TsObjectRec* p = child ? child->parent : nullptr;
  return p && p->isComposite() ? static_cast<TsCompositeRec*>(p)->numChildren : 0;
}

// ---- The class operations ----
void TsCompositeClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  // A subclass record such as TsConstraintClassRec inherits this method, so the body can be
  // reached through that record too. The guard keeps the setup to the class that defines it; a
  // second run would replace the array and lose the first one.
  if (!tsDefinesOperation(this, typeid(TsCompositeClassRec))) return;
  auto* c = static_cast<TsCompositeRec*>(newObject);
  c->capacity = kFirstCapacity;
  c->children = new TsObjectRec*[kFirstCapacity]();
  // Whatever the argument list said, a new composite has no children.
  c->numChildren = 0;
}

// Frees the array only, not the child objects it points to. The fields are left as an empty
// composite: deleteChild then finds nothing, and insertChild would allocate afresh.
void TsCompositeClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsCompositeClassRec))) return;
  auto* c = static_cast<TsCompositeRec*>(object);
  delete[] c->children;
  c->children = nullptr;
  c->numChildren = 0;
  c->capacity = 0;
}

Boolean TsCompositeClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsCompositeClassRec))) return 0;
  auto* cur = static_cast<TsCompositeRec*>(current);
  auto* c = static_cast<TsCompositeRec*>(newObject);
  // The array, its size and its count belong to insertChild and
  // deleteChild: a count set from outside would send every walk over the
  // children past the end of the array.
  c->capacity = cur->capacity;
  // The pointer is copied, not the array, so both records name the same storage here and neither
  // may free it on the other's behalf.
  c->children = cur->children;
  c->numChildren = cur->numChildren;
  return 0;
}

// ---- The children array ----
void TsCompositeRec::insertChild(TsObjectRec* child) {
  // Capacities run 2, 4, 8 and so on. Growing frees the old array, so a pointer into children must
  // not be kept across an insertion.
  if (numChildren == capacity) {
    Cardinal grown = capacity ? capacity * 2 : kFirstCapacity;
    auto** array = new TsObjectRec*[grown]();
    // The count is tested first because children may be null when there is nothing to copy.
    if (numChildren) std::memcpy(array, children, numChildren * sizeof(TsObjectRec*));
    delete[] children;
    children = array;
    capacity = grown;
  }
  Cardinal position = insertPosition ? insertPosition(child) : numChildren;
  // The position procedure may answer anything; one past the end would leave a gap of empty slots,
  // so it is cut to an append.
  if (position > numChildren) position = numChildren;
  // The shift runs from the end so that no entry is overwritten before it is moved. Inserting x at
  // 1 in [a, b, c] moves c to 3 and b to 2, then x takes slot 1.
  for (Cardinal i = numChildren; i > position; --i) children[i] = children[i - 1];
  children[position] = child;
  ++numChildren;
  // The hook runs once the array and count are complete, and only for widgets, because
  // childInserted casts the child to TsWidgetRec without a check of its own.
  if (child->isSubclassOf(&tsWidgetClassRec)) childInserted(child);
}

void TsCompositeRec::deleteChild(TsObjectRec* child) {
  Cardinal i = 0;
  while (i < numChildren && children[i] != child) ++i;
  if (i == numChildren) return;
  for (; i + 1 < numChildren; ++i) children[i] = children[i + 1];
  // The shift leaves a stale duplicate in the last slot, which is cleared as the count drops:
  // removing a from [a, b, c] gives [b, c, null] with a count of 2. The capacity stays as it was.
  children[--numChildren] = nullptr;
  if (child->isSubclassOf(&tsWidgetClassRec)) childDeleted(child);
}

void TsCompositeRec::childInserted(TsObjectRec* child) {
  if (TsFocusList* list = focusList()) list->addWidget(static_cast<TsWidgetRec*>(child), false);
}

void TsCompositeRec::childDeleted(TsObjectRec* child) {
  auto* w = static_cast<TsWidgetRec*>(child);
  // The list is looked up through the child, not through this composite as in childInserted, so
  // the widget leaves the list it reports itself.
  if (TsFocusList* list = w->focusList()) list->removeWidget(w);
}

Boolean TsCompositeRec::applyToSubtree(TsSubtreeFunction& function) {
  // The function may take children out of the array (a destroy does):
  // the walk goes over the children as they were.
  for (TsObjectRec* child : snapshot(this)) child->applyToSubtree(function);
  for (TsObjectRec* p = firstPopup; p;) {
    // The link is read before the call, since the function may destroy p.
    TsObjectRec* next = p->nextPopup();
    p->applyToSubtree(function);
    p = next;
  }
  // Only the result for this composite is returned; those of the children and pop-ups are dropped.
  // Coming last, the call may destroy this object, as no member is touched afterwards.
  return function(this);
}

// ---- Realize, compose, unrealize ----
void TsCompositeRec::realizeTree() {
  // This composite is realized before its children, and mapped only after them, so it does not
  // appear before its managed children are realized. For [a, b, c], all managed, the order is
  // this, c, b, a, then map.
  realize();
  std::vector<TsObjectRec*> list = snapshot(this);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->isManaged()) (*it)->realizeTree();
  if (isManaged() && mappedWhenManaged) map();
}

void TsCompositeRec::composeManaged() {
  bool any = false;
  for (TsObjectRec* child : snapshot(this))
    if (child->isManaged()) {
      // Descending first means that each managed child has composed its own subtree before this
      // composite's changeManaged runs. That call is made once for the whole set, not once per
      // child, and not at all when no child is managed.
      child->composeManaged();
      any = true;
    }
  if (any) changeManaged();
}

void TsCompositeRec::unrealize() {
  if (!isRealized()) return;
  // Children go before the composite itself, the reverse of realizeTree. The base version is
  // called last because isRealized must still hold while they are handled.
  for (TsObjectRec* child : snapshot(this))
    if (child->isManaged()) child->unrealize();
  TsWidgetRec::unrealize();
}

// ---- Sensitivity ----
void TsCompositeRec::setSensitive(Boolean value) {
  TsObjectRec::setSensitive(value);
  // A child's ancestor flag stands for this composite's own flag and its ancestors' flag together.
  // While an ancestor is insensitive, switching this one on or off cannot change the combined
  // result, so nothing is passed down.
  if (ancestorSensitive)
    for (TsObjectRec* child : snapshot(this)) child->setAncestorSensitive(value);
}

void TsCompositeRec::setAncestorSensitive(Boolean value) {
  TsObjectRec::setAncestorSensitive(value);
  // The mirror of setSensitive: if this composite is itself insensitive, its children stay
  // insensitive whatever happens above, and the walk is skipped.
  if (sensitive)
    for (TsObjectRec* child : snapshot(this)) child->setAncestorSensitive(value);
}

void TsCompositeRec::focusChanged(int kind) {
  if (kind != 8 || beingDestroyed) return;
  // The focus goes back to the widget of the shell that had it last.
  TsWidgetRec* shell = shellWidget();
  if (!shell) return;
  (shell->focusWidget ? shell->focusWidget : shell)->setKeyboardFocus(false);
}

// ---- The constraint protocol ----
namespace {
const char kConstraintClass[] = "TsConstraintRec";
const char kConstraintSource[] = "constrnt";

// The four operation classes carry one protocol call's arguments along the class chain, and apply
// hands them to a single class record. They own none of the pointers and live on the stack of the
// top... method that starts the chain.
class TsChainedInitializeConstraints : public TsChainableOperation {
 public:
  TsChainedInitializeConstraints(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                                 Cardinal count)
      : request_(request), new_(newObject), args_(args), count_(count) {}
  Boolean apply(TsObjectRec* parent, TsObjectClassRec* c) override {
    c->constraintInitialize(parent, request_, new_, args_, count_);
    return 0;
  }

 private:
  TsObjectRec *request_, *new_;
  ArgList args_;
  Cardinal count_;
};

class TsChainedDestroyConstraints : public TsChainableOperation {
 public:
  explicit TsChainedDestroyConstraints(TsObjectRec* child) : child_(child) {}
  Boolean apply(TsObjectRec* parent, TsObjectClassRec* c) override {
    c->constraintDestroy(parent, child_);
    return 0;
  }

 private:
  TsObjectRec* child_;
};

class TsChainedSetConstraintValues : public TsChainableOperation {
 public:
  TsChainedSetConstraintValues(TsObjectRec* request, TsObjectRec* current, TsObjectRec* newObject,
                               ArgList args, Cardinal count)
      : request_(request), current_(current), new_(newObject), args_(args), count_(count) {}
  Boolean apply(TsObjectRec* parent, TsObjectClassRec* c) override {
    // The flag is only ever raised: a class that answers 0 after another answered 1 does not
    // cancel the redisplay.
    if (c->constraintSetValues(parent, request_, current_, new_, args_, count_)) redisplay = 1;
    return redisplay;
  }
  Boolean redisplay = 0;

 private:
  TsObjectRec *request_, *current_, *new_;
  ArgList args_;
  Cardinal count_;
};

class TsChainedGetConstraintValuesHook : public TsChainableOperation {
 public:
  TsChainedGetConstraintValuesHook(TsObjectRec* child, ArgList args, Cardinal count)
      : child_(child), args_(args), count_(count) {}
  Boolean apply(TsObjectRec* parent, TsObjectClassRec* c) override {
    c->constraintGetValuesHook(parent, child_, args_, count_);
    return 0;
  }

 private:
  TsObjectRec* child_;
  ArgList args_;
  Cardinal count_;
};
}  // namespace

// Only reports. Each caller must still return before it touches child->constraints, which is null
// in this case.
void TsConstraintRec::reportMissingRecord(const char* method, const TsObjectRec* child,
                                          int line) const {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, kConstraintClass, method, kConstraintSource, line);
  e << "Widget " << child->name << " has no constraint resources "
    << "although it is a child of a " << objectClass->className() << " widget";
  e.flush();
}

void TsConstraintRec::setConstraintResources(TsObjectRec* child, ArgList args, Cardinal count) {
  TsrmResourceMap& map = objectClass->constraintMap();
  if (!child->constraints) {
    reportMissingRecord("setConstraintResources(const TsObjectRec & , ArgList , Cardinal )", child,
                        __LINE__);
    return;
  }
  for (Cardinal i = 0; i < count; ++i) {
    // Entries without a name are skipped. Names not found in the constraint map are passed over
    // silently, because the same list also carries the child's own resources.
    if (!args[i].name) continue;
    if (TsrmResource* r = map.lookup(tsQuark(args[i].name))) {
      r->storeArgument(child->constraints, args[i].value);
      // The mark is set on the resource in the class's map, not on the child, and must be in place
      // before the loop below calls initializeValue on every entry, those just stored included.
      r->fromArgs = true;
    }
  }
  for (auto* c = map.first(); c; c = c->link) c->value->initializeValue(child->constraints);
}

void TsConstraintRec::topInitializeConstraints(TsObjectRec* request, TsObjectRec* newObject,
                                               ArgList args, Cardinal count) {
  // No record is demanded here, unlike in the set and get steps, so a constraintInitialize must
  // not assume that the child has one.
  TsChainedInitializeConstraints op(request, newObject, args, count);
  tsChainSuperclassFirst(this, op);
}

void TsConstraintRec::topDestroyConstraints(TsObjectRec* child) {
  TsChainedDestroyConstraints op(child);
  // Teardown runs opposite to initialization, so a subclass can release what it added while its
  // superclass's part still stands.
  tsChainSubclassFirst(this, op);
}

Boolean TsConstraintRec::topSetConstraintValues(TsObjectRec* request, TsObjectRec* current,
                                                TsObjectRec* newObject, ArgList args,
                                                Cardinal count) {
  if (!newObject->constraints) {
    reportMissingRecord(
        "topSetConstraintValues(const TsObjectRec & , const TsObjectRec & , TsObjectRec & , "
        "ArgList, Cardinal )",
        newObject, __LINE__);
    return 0;
  }
  // The new values are stored before the chain runs, so each constraintSetValues sees them in
  // newObject's record and can compare them with current. Without a record, neither step happens
  // and the answer is 0.
  TsrmResourceMap& map = objectClass->constraintMap();
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    if (TsrmResource* r = map.lookup(tsQuark(args[i].name)))
      r->storeArgument(newObject->constraints, args[i].value);
  }
  TsChainedSetConstraintValues op(request, current, newObject, args, count);
  tsChainSuperclassFirst(this, op);
  return op.redisplay;
}

void TsConstraintRec::topGetConstraintValuesHook(TsObjectRec* child, ArgList args, Cardinal count) {
  if (!child->constraints) {
    reportMissingRecord("topGetConstraintValuesHook(TsObjectRec & , ArgList , Cardinal )", child,
                        __LINE__);
    return;
  }
  TsrmResourceMap& map = objectClass->constraintMap();
  // For a get, each value is the address of the caller's storage, which fetch fills. The hooks run
  // afterwards and receive the same list.
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    if (TsrmResource* r = map.lookup(tsQuark(args[i].name)))
      r->fetch(child->constraints, reinterpret_cast<void*>(args[i].value));
  }
  TsChainedGetConstraintValuesHook op(child, args, count);
  tsChainSuperclassFirst(this, op);
}

int tsAutoSizeGeometryManager(TsRectObjRec* self, bool autoSized, TsRectObjRec* child,
                              const TsWidgetGeometry* request, TsWidgetGeometry* reply,
                              const std::function<TsLayoutSize()>& preferred) {
  constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // Kept before the child is altered, for restore and for the reply, which needs the old position
  // when the request names none.
  const std::int32_t keptX = child->x, keptY = child->y;
  const std::uint32_t keptW = child->width, keptH = child->height, keptB = child->borderWidth;
  std::uint32_t m = request->requestMode;
  if (m & TsWidgetGeometry::kX) child->x = request->x;
  if (m & TsWidgetGeometry::kY) child->y = request->y;
  if (m & TsWidgetGeometry::kWidth) child->width = request->width;
  if (m & TsWidgetGeometry::kHeight) child->height = request->height;
  if (m & TsWidgetGeometry::kBorderWidth) child->borderWidth = request->borderWidth;
  if (!autoSized) return kTsGeometryYes;
  bool queryOnly = (m & TsWidgetGeometry::kQueryOnly) != 0;
  auto restore = [&] {
    child->x = keptX;
    child->y = keptY;
    child->width = keptW;
    child->height = keptH;
    child->borderWidth = keptB;
  };
  // The child already carries the requested values, because preferred takes no arguments and can
  // learn of the request only through the child's fields.
  TsLayoutSize s = preferred();
  bool almost = false;
  // If the current size already suits, the parent is not asked at all.
  if (s.width != static_cast<int>(self->width) || s.height != static_cast<int>(self->height)) {
    TsWidgetGeometry ask, answer;
    ask.requestMode = kBoth | (queryOnly ? TsWidgetGeometry::kQueryOnly : 0u);
    ask.width = static_cast<std::uint32_t>(s.width);
    ask.height = static_cast<std::uint32_t>(s.height);
    int result = self->makeGeometryRequest(&ask, &answer);
    // The first request counts as round 1, so the limit is the total number of requests: a limit
    // of 3 would mean the first and at most two more.
    for (int round = 1; result == kTsGeometryAlmost; ++round) {
      almost = true;
      if (round >= kTsGeometryMaxRounds) break;
      ask = answer;
      result = self->makeGeometryRequest(&ask, &answer);
    }
  }
  // One Almost is enough, even if a later round was granted, since the parent did not accept the
  // size that the child's request called for. The caller then has to ask again with the reply.
  if (almost) {
    if (reply) {
      reply->requestMode = kBoth;
      int rx = tsLayoutClamp((m & TsWidgetGeometry::kX) ? request->x : keptX);
      int ry = tsLayoutClamp((m & TsWidgetGeometry::kY) ? request->y : keptY);
      // Measured against self's width as it stands after the rounds above, not against the size
      // first preferred.
      int availableW = tsLayoutClamp(self->width) - rx;
      int availableH = tsLayoutClamp(self->height) - ry;
      int rw = tsLayoutClamp(request->width), rh = tsLayoutClamp(request->height);
      // With 80 requested and 50 available the reply is 50. A child placed beyond the edge, say
      // with -50 available, gets 1, so the unsigned field never receives zero or a negative
      // number.
      reply->width = static_cast<std::uint32_t>(std::max(1, std::min(rw, availableW)));
      reply->height = static_cast<std::uint32_t>(std::max(1, std::min(rh, availableH)));
    }
    restore();
    return kTsGeometryAlmost;
  }
  if (queryOnly) restore();
  return kTsGeometryYes;
}

int tsFixedPlaceGeometryManager(TsRectObjRec* self, TsRectObjRec* child,
                                const TsWidgetGeometry* request, int placeX, int placeY,
                                bool takePosition, const std::function<TsLayoutSize()>& preferred,
                                const std::function<void()>& layout) {
  constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  const std::int32_t kx = child->x, ky = child->y;
  const std::uint32_t kw = child->width, kh = child->height, kb = child->borderWidth;
  auto restore = [&] {
    child->x = kx;
    child->y = ky;
    child->width = kw;
    child->height = kh;
    child->borderWidth = kb;
  };
  std::uint32_t m = request->requestMode;
  // Both position checks come before any write to the child, so a refusal needs no restore. With
  // placeX 4, a request for x 4 passes and one for x 10 is answered No.
  if ((m & TsWidgetGeometry::kX) && request->x != placeX) return kTsGeometryNo;
  if ((m & TsWidgetGeometry::kY) && request->y != placeY) return kTsGeometryNo;
  // When takePosition is false, a request naming the fixed place is still accepted, but the
  // child's own coordinates are left alone.
  if (takePosition && (m & TsWidgetGeometry::kX)) child->x = request->x;
  if (takePosition && (m & TsWidgetGeometry::kY)) child->y = request->y;
  if (m & TsWidgetGeometry::kWidth) child->width = request->width;
  if (m & TsWidgetGeometry::kHeight) child->height = request->height;
  if (m & TsWidgetGeometry::kBorderWidth) child->borderWidth = request->borderWidth;
  bool queryOnly = (m & TsWidgetGeometry::kQueryOnly) != 0;
  TsLayoutSize s = preferred();
  if (s.width != static_cast<std::int32_t>(self->width) ||
      s.height != static_cast<std::int32_t>(self->height)) {
    TsWidgetGeometry ask;
    ask.requestMode = kBoth | (queryOnly ? TsWidgetGeometry::kQueryOnly : 0u);
    ask.width = static_cast<std::uint32_t>(s.width);
    ask.height = static_cast<std::uint32_t>(s.height);
    // No answer record is passed: this manager asks once and does not negotiate, so a compromise
    // has no use here.
    int answer = self->makeGeometryRequest(&ask, nullptr);
    if (answer != kTsGeometryYes || queryOnly) {
      restore();
      // Almost becomes No because the function has no reply in which to offer a compromise. A
      // granted query passes through as Yes, with the child already put back.
      return answer == kTsGeometryAlmost ? kTsGeometryNo : answer;
    }
    layout();
    return kTsGeometryYes;
  }
  // Reached when self already has the preferred size: the request is granted without asking the
  // parent or calling layout.
  if (queryOnly) restore();
  return kTsGeometryYes;
}
