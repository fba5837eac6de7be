// Object and class records: the root instance record TsObjectRec, the root
// class record TsObjectClassRec, resource maps built once per class, the
// walk of a class operation over the superclass chain, creation and
// initialisation from arguments, the database and defaults, setting and
// reading values, the two-phase destroy, and the live-object registry.
//
// Instance records keep their resources as public fields; a class lists
// them with TS_RESOURCE (name, class, type, field, default type, default):
//
//   TS_RESOURCES_BEGIN
//   static const TsResource kMyResources[] = {
//       TS_RESOURCE(TsN_label, TsN_Label, TsN_String, MyRec, label, TsN_String, "")};
//   TS_RESOURCES_END
//
// Every instance class has a copy constructor that copies every field
// (TsObjectRec's own copies special-case the constraint record and the wide
// name), overrides clone() with TS_OBJECT_CLONE, and its class record
// overrides createInstance. A copy is a temporary record: its destructor
// frees only what TsObjectRec's destructor frees, never callback lists or
// other owned values (those are freed by the class destroy operations).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_quark.h"
#include "ts_resource.h"
#include "ts_types.h"
#include "xcscstring.h"

class TsObjectRec;
class TsObjectClassRec;
class TsRectObjRec;
struct TsWidgetGeometry;

// Offsets of resource fields inside instance records. The records are
// classes with virtual operations and single, non-virtual inheritance; the
// compilers lay such records out predictably and give offsetof for them.
#define TS_RESOURCES_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define TS_RESOURCES_END _Pragma("GCC diagnostic pop")
#define TS_RESOURCE(name, cls, type, Rec, field, defaultType, defaultValue)                    \
  TsResource {                                                                                 \
    name, cls, type, static_cast<Cardinal>(sizeof(Rec::field)),                                \
        static_cast<Cardinal>(offsetof(Rec, field)), defaultType, TsDefaultValue(defaultValue) \
  }

#define TS_OBJECT_CLONE(Rec) \
  TsObjectRec* clone() const override { return new Rec(*this); }

// The built form of one descriptor.
class TsrmResource : public TsRegisterable {
 public:
  explicit TsrmResource(const TsResource& descriptor);
  // Gives the field inside BASE its initial value: left as the argument
  // list set it (the flag is cleared), else from the database by name or
  // class, else from the class default.
  void initializeValue(void* base);
  // Stores an argument's value word into the field inside BASE.
  void storeArgument(void* base, TsArgVal value) const;
  // Copies the field inside BASE to the address OUT.
  void fetch(const void* base, void* out) const;
  void* field(void* base) const { return static_cast<char*>(base) + offset; }

  TsQuark name, resourceClass, type;
  Cardinal size, offset;
  TsQuark defaultType;
  TsArgVal defaultValue;
  TsrmConverter* converter;
  bool fromArgs = false;
};

// Resource name quark -> built resource, in insertion order; does not own
// the resources (the registry does).
class TsrmResourceMap : public TsLinkedMap<TsrmResource> {
 public:
  ~TsrmResourceMap() override { clear(); }
  TsrmResource* lookup(TsQuark name) const {
    auto* cell = find(reinterpret_cast<std::uintptr_t>(name));
    return cell ? cell->value : nullptr;
  }
  // Stores RESOURCE under its name: an entry of that name keeps its place.
  void store(TsrmResource* resource) {
    findOrCreate(reinterpret_cast<std::uintptr_t>(resource->name))->value = resource;
  }

 protected:
  TsrmResource* createValue(std::uintptr_t) override { return nullptr; }
  void freeValue(TsrmResource*) override {}
};

// A child's constraint record, made by its parent (constraint composites).
struct TsConstraints {
  virtual ~TsConstraints() = default;
};

// One class operation carried over the class chain.
class TsChainableOperation {
 public:
  virtual ~TsChainableOperation() = default;
  virtual Boolean apply(TsObjectRec* object, TsObjectClassRec* classRec) = 0;
};
// Applies OP to OBJECT's class chain, the root class first (any depth);
// answers the last application's result.
Boolean tsChainSuperclassFirst(TsObjectRec* object, TsChainableOperation& op);
// Applies OP to OBJECT's own class first, then each superclass.
Boolean tsChainSubclassFirst(TsObjectRec* object, TsChainableOperation& op);

// A function applied to each object of a subtree.
class TsSubtreeFunction {
 public:
  virtual ~TsSubtreeFunction() = default;
  virtual Boolean operator()(TsObjectRec* object) = 0;
};

class TsObjectClassRec {
 public:
  TsObjectClassRec(TsObjectClassRec* superclass, const char* name, const TsResource* resources,
                   Cardinal resourceCount, const TsResource* constraints = nullptr,
                   Cardinal constraintCount = 0);
  TsObjectClassRec(const TsObjectClassRec&) = delete;
  TsObjectClassRec& operator=(const TsObjectClassRec&) = delete;
  virtual ~TsObjectClassRec();

  // The class operations, in slot order. The root's versions do nothing.
  virtual TsObjectRec* createInstance(const char* name, TsObjectRec* parent);
  virtual void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                          Cardinal count);
  virtual void destroy(TsObjectRec* object);
  virtual Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                            ArgList args, Cardinal count);
  virtual void getValuesHook(TsObjectRec* object, ArgList args, Cardinal count);
  virtual void constraintInitialize(TsObjectRec* parent, TsObjectRec* request,
                                    TsObjectRec* newObject, ArgList args, Cardinal count);
  virtual void constraintDestroy(TsObjectRec* parent, TsObjectRec* child);
  virtual Boolean constraintSetValues(TsObjectRec* parent, TsObjectRec* request,
                                      TsObjectRec* current, TsObjectRec* newObject, ArgList args,
                                      Cardinal count);
  virtual void constraintGetValuesHook(TsObjectRec* parent, TsObjectRec* child, ArgList args,
                                       Cardinal count);

  TsObjectClassRec* superclass() const { return superclass_; }
  TsQuark className() const { return className_; }
  // The class's own resource list and constraint resource list.
  const TsResource* resources() const { return resources_; }
  Cardinal resourceCount() const { return resourceCount_; }
  const TsResource* constraintResources() const { return constraints_; }
  Cardinal constraintCount() const { return constraintCount_; }
  // The maps, built on first use (the superclass's first).
  TsrmResourceMap& resourceMap();
  TsrmResourceMap& constraintMap();
  bool classPartInitialized() const { return initialized_; }
  void initializeClassPart();
  // Whether this record is RECORD or derives from it.
  bool isSubclassOf(const TsObjectClassRec* record) const;

  // Live class records (the after-destroy hooks go with the last).
  static int liveCount();

 private:
  TsObjectClassRec* superclass_;
  TsQuark className_;
  const TsResource* resources_;
  Cardinal resourceCount_;
  TsrmResourceMap resourceMap_;
  const TsResource* constraints_;
  Cardinal constraintCount_;
  TsrmResourceMap constraintMap_;
  bool initialized_ = false;
};

// Class operations run once per record of the chain. A record type that
// inherits an operation from its superclass's record type (or a record
// whose type is its superclass's) would run that version a second time; an
// operation that does work therefore begins with
//   if (!tsDefinesOperation(this, typeid(ThisRecordType))) return;
// which holds only for the record of that exact type nearest the root.
bool tsDefinesOperation(const TsObjectClassRec* record, const std::type_info& definingType);

// The root class record, "tsObjectClass".
extern TsObjectClassRec tsObjectClassRec;

class TsObjectRec {
 public:
  TsObjectRec(const char* name, TsObjectClassRec* objectClass, TsObjectRec* parent);
  TsObjectRec(const TsObjectRec& other);
  TsObjectRec& operator=(const TsObjectRec&) = delete;
  virtual ~TsObjectRec();

  // ---- Virtual operations, in slot order ----
  virtual TsObjectRec* clone() const;
  virtual void callWithCopy(TsCallback& callback);
  virtual void insertIntoParent();
  virtual void removeFromParent();
  virtual void markBeingDestroyed();
  virtual Boolean applyToSubtree(TsSubtreeFunction& function);
  virtual void destroyNow();
  virtual void destroySubtreeParts();
  virtual void setNextPopup(TsObjectRec* next);
  virtual TsObjectRec* nextPopup() const;
  virtual TsObjectRec** nextPopupLink();
  virtual bool isShell() const;
  virtual void insertChild(TsObjectRec* child);
  virtual void deleteChild(TsObjectRec* child);
  virtual void topRealize();
  virtual void realizeTree();
  virtual void composeManaged();
  virtual void changeManaged();
  virtual void topUnrealize();
  virtual void unrealize();
  virtual void map();
  virtual void unmap();
  virtual void manageChild();
  virtual void unmanageChild();
  virtual void redraw();
  virtual bool isSensitive() const;
  virtual void setKeyboardFocus(bool showFocus);
  virtual void setSensitive(Boolean value);
  virtual void setAncestorSensitive(Boolean value);
  virtual void reconfigureWithStacking(int x, int y, unsigned width, unsigned height,
                                       unsigned borderWidth, int stackMode, TsObjectRec* sibling);
  virtual void setPosition(int x, int y);
  virtual void setSize(unsigned width, unsigned height, unsigned borderWidth);
  virtual void lower();
  virtual void raise();
  virtual void circulateChildren(bool up);
  virtual void restackChildren(TsObjectRec** list, Cardinal count);
  virtual void setTopmost(bool on);
  virtual void commitPendingChanges();
  virtual void* window() const;
  virtual bool isWidget() const;
  virtual bool isRealized() const;
  virtual bool isManaged() const;
  virtual bool isComposite() const;
  virtual void addChildOffset(int* x, int* y) const;
  virtual std::u16string itemText(int index) const;
  virtual void afterSetValues(TsObjectRec* current, Boolean redisplay);
  virtual int topQueryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred);
  virtual int makeGeometryRequest(const TsWidgetGeometry* request, TsWidgetGeometry* reply);
  virtual int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                              TsWidgetGeometry* reply);
  virtual void setConstraintResources(TsObjectRec* child, ArgList args, Cardinal count);
  virtual void topInitializeConstraints(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                                        Cardinal count);
  virtual void topDestroyConstraints(TsObjectRec* child);
  virtual Boolean topSetConstraintValues(TsObjectRec* request, TsObjectRec* current,
                                         TsObjectRec* newObject, ArgList args, Cardinal count);
  virtual void topGetConstraintValuesHook(TsObjectRec* child, ArgList args, Cardinal count);
  virtual TsConstraints* createConstraints();
  virtual TsConstraints* copyConstraints(const TsConstraints* record);

  // ---- Non-virtual operations ----
  // Initialises the new object from ARGS (creation steps after the
  // constructor).
  void initializeFromArgs(ArgList args, Cardinal count);
  std::u16string getWideName();
  TsObjectRec* getShell();
  void* nearestWindow() const;
  void translateToShell(int x, int y, int* outX, int* outY) const;
  TsCallbackList* getCallbackList(TsQuark name);
  void addCallback(TsQuark name, TsCallback* callback);
  bool removeCallback(TsQuark name, const TsCallback& callback);
  void callCallbacks(TsQuark name);
  void deletePopup(TsObjectRec* child);
  bool isSubclassOf(const TsObjectClassRec* record) const {
    return objectClass->isSubclassOf(record);
  }
  // Setting and reading values by resource name.
  void setValues(ArgList args, Cardinal count);
  void getValues(ArgList args, Cardinal count);
  // Requests destruction of the object and its subtree.
  void destroy();

  // The steps that run inside the temporary copies (callbacks of
  // ts_callback.h).
  void initializeWithRequest(TsObjectRec* request, ArgList args, Cardinal count);
  void setValuesWithCurrent(TsObjectRec* current, ArgList args, Cardinal count);
  void setValuesWithRequest(TsObjectRec* current, TsObjectRec* request, ArgList args,
                            Cardinal count);

  // Reports MESSAGE as an error of this object (class "TsObjectRec",
  // source "object"): the text, " object \"name\" of object class \"cls\"".
  void objectError(const char* method, const char* message) const;

  // The serial number that tells this record from a later one at the same
  // address (0 for temporary copies).
  std::uint64_t serial() const { return serial_; }

  // ---- Fields ----
  TsQuark name;
  TsObjectClassRec* objectClass;
  TsObjectRec* parent;
  TsObjectRec* firstPopup = nullptr;
  Cardinal popupCount = 0;
  Boolean beingDestroyed = 0;
  Boolean destroyCallbacksDone = 0;
  TsConstraints* constraints = nullptr;
  XcsCString wideName;
  TsCallbackList destroyCallback = nullptr;  // resource
  Boolean rightToLeft = 0;                   // resource

 private:
  std::uint64_t serial_ = 0;
};

// Creates an object of CLASSREC under PARENT and initialises it from ARGS.
TsObjectRec* tsCreateObject(const char* name, TsObjectClassRec* classRec, TsObjectRec* parent,
                            ArgList args, Cardinal count);
// Creates a shell (no parent) when CLASSREC derives from SHELLCLASS; else
// reports "Non-shell class for widget" and answers null.
TsObjectRec* tsCreateShell(const char* name, TsObjectClassRec* classRec,
                           const TsObjectClassRec* shellClass, ArgList args, Cardinal count);

// ---- Destroy protocol ----
// A deferred action guarded by a nesting count.
class TsPostponer {
 public:
  explicit TsPostponer(void (*action)()) : action_(action) {}
  void hold() { ++count_; }
  void release();
  void request() {
    ++count_;
    pending_ = true;
    release();
  }
  int count() const { return count_; }

 private:
  void (*action_)();
  int count_ = 0;
  bool pending_ = false;
};

// After-destroy hooks: run after every second destroy phase, newest first.
using TsAfterDestroyProc = void (*)(void* data);
void tsAddAfterDestroyHook(TsAfterDestroyProc function, void* data);
void tsRemoveAfterDestroyHook(TsAfterDestroyProc function, void* data);
// Appends OBJECT to the deletion list (the root class's destroy does it).
void tsQueueDeletion(TsObjectRec* object);
// Whether a second destroy phase is running or held.
bool tsDestroyInProgress();
// Holds the second destroy phase (nesting); the outermost release runs it
// when destroys were requested meanwhile. Callback runs and event dispatch
// hold it while they use records that a destroy would delete.
void tsHoldDestroy();
void tsReleaseDestroy();
// Holds the second destroy phase for a scope: event sources, focus walks
// and window message handling use records that a destroy from a callback
// they run would delete.
struct TsDestroyHold {
  TsDestroyHold() { tsHoldDestroy(); }
  ~TsDestroyHold() { tsReleaseDestroy(); }
  TsDestroyHold(const TsDestroyHold&) = delete;
  TsDestroyHold& operator=(const TsDestroyHold&) = delete;
};

// ---- Live objects ----
// A pointer to an object that its holder does not own (a menu's owner, a
// radio group, an "in line with" target). get() answers the object while it
// lives and is not being destroyed, null once it is marked or deleted; a
// later object at the same address is not mistaken for it.
class TsObjectRef {
 public:
  TsObjectRef() = default;
  explicit TsObjectRef(TsObjectRec* object);
  TsObjectRec* get() const;
  // The object while its record exists, also while it is being destroyed
  // (so that a holder can take its callbacks back); null once deleted.
  TsObjectRec* record() const;
  void reset(TsObjectRec* object = nullptr) { *this = TsObjectRef(object); }
  bool empty() const { return object_ == nullptr; }
  // Whether this points at OBJECT (a live record) and not at an earlier one
  // at the same address.
  bool refersTo(const TsObjectRec* object) const {
    return object && object == object_ && object->serial() == serial_;
  }

 private:
  TsObjectRec* object_ = nullptr;
  std::uint64_t serial_ = 0;
};
// Whether OBJECT is a live (not yet deleted) record.
bool tsObjectIsLive(const TsObjectRec* object);
std::size_t tsLiveObjectCount();
