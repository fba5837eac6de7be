// The root instance record: construction and copies, the root's virtual
// operations, creation and initialisation, pop-up children, callbacks by
// name.
#include <memory>

#include "ts_error.h"
#include "ts_object.h"

// Builds the base record that object classes extend and supplies the behaviour used where a class
// overrides nothing. Creation runs from the class record's createInstance through storing
// arguments and defaults to the chained class initialisation, which works against a temporary copy
// of the record and ends by inserting the object into its parent. Most root operations either do
// nothing or report an error, so composites, widgets and shells have to override those that apply
// to them. Lookups of shell, window and realized state climb the parent links, and callbacks are
// found by name through the class's resource map.
void tsLiveAdd(TsObjectRec* object, std::uint64_t* serial);  // ts_live.cpp
void tsLiveRemove(const TsObjectRec* object);

namespace {
constexpr const char kClass[] = "TsObjectRec";
constexpr const char kSource[] = "object";
}  // namespace

// A null name becomes the quark of the empty string. The parent decides whether the child gets a
// constraint record, but the child is not inserted here: that waits until initializeWithRequest
// has run the class operations.
TsObjectRec::TsObjectRec(const char* n, TsObjectClassRec* c, TsObjectRec* p)
    : name(tsQuark(n ? n : "")), objectClass(c), parent(p) {
  constraints = parent ? parent->createConstraints() : nullptr;
  tsLiveAdd(this, &serial_);
}

// Makes a temporary record. serial_ keeps its default of 0 because the copy is not registered as
// live, and wideName starts empty. The destroyCallback list pointer is shared with the original,
// while the constraint record is duplicated through the parent because each record deletes its
// own.
TsObjectRec::TsObjectRec(const TsObjectRec& o)
    : name(o.name),
      objectClass(o.objectClass),
      parent(o.parent),
      firstPopup(o.firstPopup),
      popupCount(o.popupCount),
      beingDestroyed(o.beingDestroyed),
      destroyCallbacksDone(o.destroyCallbacksDone),
      destroyCallback(o.destroyCallback),
      rightToLeft(o.rightToLeft) {
  constraints = parent ? parent->copyConstraints(o.constraints) : nullptr;
}

TsObjectRec::~TsObjectRec() {
  delete constraints;
  // Only registered records have a nonzero serial, so deleting a temporary copy leaves the live
  // registry alone.
  if (serial_) tsLiveRemove(this);
}

void TsObjectRec::objectError(const char* method, const char* message) const {
  TsErrorStream& e = TsErrorStream::instance();
  // __LINE__ is this line for every caller, so METHOD is what identifies the failing operation in
  // the report.
  e.setContext(0, kClass, method, kSource, __LINE__);
  e << message << " object \"" << name << "\" of object class \"" << objectClass->className()
    << "\"";
  e.flush();
}

// ---- The root's virtual operations ----
TsObjectRec* TsObjectRec::clone() const { return new TsObjectRec(*this); }

// clone() is virtual, so the copy has the full derived type. It is deleted on return, so CALLBACK
// must not keep the pointer.
void TsObjectRec::callWithCopy(TsCallback& callback) {
  std::unique_ptr<TsObjectRec> copy(clone());
  callback.call(copy.get());
}

void TsObjectRec::insertIntoParent() {
  if (parent) parent->insertChild(this);
}

void TsObjectRec::removeFromParent() {
  if (!parent) return;
  // Unmanaging comes first, while the parent still has this object as a child.
  if (isManaged()) unmanageChild();
  parent->deleteChild(this);
}

void TsObjectRec::markBeingDestroyed() { beingDestroyed = 1; }

// Visits the pop-ups before the object itself, so a function that deletes objects reaches the
// owner last. Results from the pop-ups are dropped; only the one for this object is returned.
Boolean TsObjectRec::applyToSubtree(TsSubtreeFunction& function) {
  for (TsObjectRec* p = firstPopup; p;) {
    // Read before the call, since FUNCTION may delete p or change its link.
    TsObjectRec* next = p->nextPopup();
    p->applyToSubtree(function);
    p = next;
  }
  return function(this);
}

// The root keeps no sibling link, so a class whose objects serve as pop-ups must override these
// three together.
void TsObjectRec::setNextPopup(TsObjectRec*) {}
TsObjectRec* TsObjectRec::nextPopup() const { return nullptr; }
TsObjectRec** TsObjectRec::nextPopupLink() { return nullptr; }
bool TsObjectRec::isShell() const { return false; }

void TsObjectRec::insertChild(TsObjectRec*) {
  objectError("insertChild(TsObjectRec & )", "cannot insert children in non-composite");
}
void TsObjectRec::deleteChild(TsObjectRec*) {
  objectError("deleteChild(TsObjectRec & )", "cannot delete children from non-composite");
}
void TsObjectRec::topRealize() { objectError("topRealize()", "cannot realize non-widget"); }
void TsObjectRec::realizeTree() {}
void TsObjectRec::composeManaged() {}
void TsObjectRec::changeManaged() {
  objectError("changeManaged()", "cannot manage children of non-composite");
}
void TsObjectRec::topUnrealize() { objectError("topUnrealize()", "cannot unrealize non-widget"); }
void TsObjectRec::unrealize() {}
void TsObjectRec::map() { objectError("map()", "cannot map non-widget"); }
void TsObjectRec::unmap() { objectError("unmap()", "cannot unmap non-widget"); }
void TsObjectRec::manageChild() { objectError("manageChild()", "cannot manage non-rectobj"); }
void TsObjectRec::unmanageChild() { objectError("unmanageChild()", "cannot unmanage non-rectobj"); }
void TsObjectRec::redraw() {}
bool TsObjectRec::isSensitive() const { return false; }
void TsObjectRec::setKeyboardFocus(bool) {
  objectError("setKeyboardFocus(TsObjectRec & )", "cannot set keyboard focus on non-widget");
}

// Goes through setValues because the root record has no such field; the class's resource decides
// where the value is stored.
void TsObjectRec::setSensitive(Boolean value) {
  TsArg arg{TsN_sensitive, value};
  setValues(&arg, 1);
}

void TsObjectRec::setAncestorSensitive(Boolean value) {
  TsArg arg{TsN_ancestorSensitive, value};
  setValues(&arg, 1);
}

// These requests are ignored without a report, so callers may send them to an object that has no
// geometry or window.
void TsObjectRec::reconfigureWithStacking(int, int, unsigned, unsigned, unsigned, int,
                                          TsObjectRec*) {}
void TsObjectRec::setPosition(int, int) {}
void TsObjectRec::setSize(unsigned, unsigned, unsigned) {}
void TsObjectRec::lower() {}
void TsObjectRec::raise() {}
void TsObjectRec::circulateChildren(bool) {}
void TsObjectRec::restackChildren(TsObjectRec**, Cardinal) {}
void TsObjectRec::setTopmost(bool) {}
void TsObjectRec::commitPendingChanges() {}
void* TsObjectRec::window() const { return nullptr; }
bool TsObjectRec::isWidget() const { return false; }

bool TsObjectRec::isRealized() const {
  // The nearest widget decides; widgets answer for themselves.
  for (const TsObjectRec* o = parent; o; o = o->parent)
    if (o->isWidget()) return o->isRealized();
  return false;
}

bool TsObjectRec::isManaged() const { return false; }
bool TsObjectRec::isComposite() const { return false; }
void TsObjectRec::addChildOffset(int*, int*) const {}
std::u16string TsObjectRec::itemText(int) const { return std::u16string(); }
void TsObjectRec::afterSetValues(TsObjectRec*, Boolean) {}

int TsObjectRec::topQueryGeometry(const TsWidgetGeometry*, TsWidgetGeometry*) {
  objectError("topQueryGeometry(const TsWidgetGeometry & , TsWidgetGeometry & )",
              "cannot answer query for non-rectobj");
  return 0;
}

int TsObjectRec::makeGeometryRequest(const TsWidgetGeometry*, TsWidgetGeometry*) {
  objectError("makeGeometryRequest(const TsWidgetGeometry & , TsWidgetGeometry & )",
              "cannot make a geometry request for non-rectobj");
  return 0;
}

int TsObjectRec::geometryManager(TsRectObjRec*, const TsWidgetGeometry*, TsWidgetGeometry*) {
  objectError("geometryManager(TsRectObjRec & , const TsWidgetGeometry & , TsWidgetGeometry )",
              "do not have a geometry manager for non-composite");
  return 0;
}

// The constraint hooks are silent so that a child can call its parent without first asking whether
// it keeps constraints.
void TsObjectRec::setConstraintResources(TsObjectRec*, ArgList, Cardinal) {}
void TsObjectRec::topInitializeConstraints(TsObjectRec*, TsObjectRec*, ArgList, Cardinal) {}
void TsObjectRec::topDestroyConstraints(TsObjectRec*) {}
Boolean TsObjectRec::topSetConstraintValues(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList,
                                            Cardinal) {
  return 0;
}
void TsObjectRec::topGetConstraintValuesHook(TsObjectRec*, ArgList, Cardinal) {}
TsConstraints* TsObjectRec::createConstraints() { return nullptr; }
TsConstraints* TsObjectRec::copyConstraints(const TsConstraints*) { return nullptr; }

// ---- Creation and initialisation ----
namespace {
// Carries the initialize arguments along the class chain. It borrows the request and the argument
// list, so it must not outlive the call that made it. The result of 0 is not used.
class ChainedInitialize : public TsChainableOperation {
 public:
  ChainedInitialize(TsObjectRec* request, ArgList args, Cardinal count)
      : request_(request), args_(args), count_(count) {}
  Boolean apply(TsObjectRec* object, TsObjectClassRec* c) override {
    c->initialize(request_, object, args_, count_);
    return 0;
  }

 private:
  TsObjectRec* request_;
  ArgList args_;
  Cardinal count_;
};
}  // namespace

// Arguments are stored first, then defaults fill the rest. Entries with a null or unknown name are
// skipped, and if a name occurs twice the later value wins.
void TsObjectRec::initializeFromArgs(ArgList args, Cardinal count) {
  TsrmResourceMap& map = objectClass->resourceMap();
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsrmResource* r = map.lookup(tsQuark(args[i].name));
    if (!r) continue;
    r->storeArgument(this, args[i].value);
    // The flag sits in the resource shared by the whole class, not in the object. The loop below
    // must therefore follow at once: initializeValue sees the flag, leaves the field alone and
    // clears it for the next object.
    r->fromArgs = true;
  }
  for (auto* c = map.first(); c; c = c->link) c->value->initializeValue(this);
  if (parent) parent->setConstraintResources(this, args, count);
  TsInitObjectRecCallback init(this, args, count);
  // The copy is taken once all resources have values and before any class initialize runs, so it
  // preserves the requested values while the new object is adjusted.
  callWithCopy(init);
}

void TsObjectRec::initializeWithRequest(TsObjectRec* request, ArgList args, Cardinal count) {
  ChainedInitialize op(request, args, count);
  // Superclass first, so each class's initialize can rely on the fields its superclasses have set
  // up.
  tsChainSuperclassFirst(this, op);
  if (parent) {
    parent->topInitializeConstraints(request, this, args, count);
    // Insertion is last, so the parent receives a child whose class parts and constraints are
    // already initialised.
    insertIntoParent();
  }
}

TsObjectRec* tsCreateObject(const char* name, TsObjectClassRec* classRec, TsObjectRec* parent,
                            ArgList args, Cardinal count) {
  TsObjectRec* object = classRec->createInstance(name, parent);
  // createInstance may answer null; that null is passed on to the caller without initialisation.
  if (object) object->initializeFromArgs(args, count);
  return object;
}

TsObjectRec* tsCreateShell(const char* name, TsObjectClassRec* classRec,
                           const TsObjectClassRec* shellClass, ArgList args, Cardinal count) {
  if (!classRec || !shellClass || !classRec->isSubclassOf(shellClass)) {
    tsReport(0, kClass, "createShell(ConstString , const TsObjectClassRec , ArgList , Cardinal ",
             kSource, __LINE__, "Non-shell class for widget");
    return nullptr;
  }
  return tsCreateObject(name, classRec, nullptr, args, count);
}

// ---- Non-virtual operations ----
std::u16string TsObjectRec::getWideName() {
  // Converted on first request and then kept, so a later change of name does not show once the
  // text is nonempty.
  if (wideName.text().empty()) wideName.SetXcsString(name);
  return wideName.text();
}

TsObjectRec* TsObjectRec::getShell() {
  for (TsObjectRec* o = this; o; o = o->parent)
    if (o->isShell()) return o;
  return nullptr;
}

// The search stops at the first widget, starting with this object, and answers its window even if
// that is null.
void* TsObjectRec::nearestWindow() const {
  for (const TsObjectRec* o = this; o; o = o->parent)
    if (o->isWidget()) return o->window();
  return nullptr;
}

// Sums the offsets from this object up to and including the shell. If the object adds 10 and its
// shell adds 3, an x of 5 comes out as 18. Either output pointer may be null.
void TsObjectRec::translateToShell(int x, int y, int* outX, int* outY) const {
  for (const TsObjectRec* o = this; o; o = o->parent) {
    o->addChildOffset(&x, &y);
    if (o->isShell()) break;
  }
  if (outX) *outX = x;
  if (outY) *outY = y;
}

TsCallbackList* TsObjectRec::getCallbackList(TsQuark callbackName) {
  TsrmResource* r = objectClass->resourceMap().lookup(callbackName);
  // The type check guards the cast: another resource's field is not a callback list. The result
  // points into this record, so changes to the list take effect in place.
  if (r && r->type == TsN_Callback) return static_cast<TsCallbackList*>(r->field(this));
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, kClass, "getCallbackList(TsQuark )", kSource, __LINE__);
  e << "cannot find callback \"" << callbackName << "\" for object \"" << name
    << "\" of object class \"" << objectClass->className() << "\"";
  e.flush();
  return nullptr;
}

// CALLBACK must be allocated with new, and the caller must not use it afterwards, since an unknown
// name deletes it.
void TsObjectRec::addCallback(TsQuark callbackName, TsCallback* callback) {
  if (TsCallbackList* list = getCallbackList(callbackName)) {
    tsAddToList(list, callback);
  } else {
    delete callback;  // a list that does not exist cannot own it
  }
}

bool TsObjectRec::removeCallback(TsQuark callbackName, const TsCallback& callback) {
  TsCallbackList* list = getCallbackList(callbackName);
  return list && tsRemoveFromList(list, callback);
}

void TsObjectRec::callCallbacks(TsQuark callbackName) {
  if (TsCallbackList* list = getCallbackList(callbackName)) tsCallAll(*list, nullptr);
}

// Walks the addresses of the links, so the first pop-up needs no special case. With A, B and C
// listed, removing B moves link from firstPopup to A's link, which then receives C. The child is
// only unlinked, not deleted.
void TsObjectRec::deletePopup(TsObjectRec* child) {
  for (TsObjectRec** link = &firstPopup; *link;) {
    if (*link == child) {
      *link = child->nextPopup();
      --popupCount;
      return;
    }
    link = (*link)->nextPopupLink();
    // A pop-up without a link field ends the list, and the child counts as not found.
    if (!link) break;
  }
  tsReport(1, kClass, "deletePopup(TsObjectRec & )", kSource, __LINE__, "child not found");
}
