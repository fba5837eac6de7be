// Class records: resource maps built once per class and the class chain
// walks (the records themselves are in ts_classtable.cpp).
#include <cstring>

#include "ts_object.h"

namespace {
// Turns each class's static resource descriptors into maps and offers the walks that apply an
// operation along a class chain. On first use a class has its superclass build its maps, takes
// over those entries and adds its own. initializeValue then settles one field of an instance: a
// value from the arguments stays, otherwise the resource database is asked, and the default comes
// last. The base class operations do nothing, so a walk can call them on a record that overrides
// none. The count below covers the live class records; when it falls to zero,
// tsFreeAfterDestroyHooks runs.
int g_live_class_records = 0;
// Chains longer than this are walked in parts.
constexpr int kChainChunk = 10;
}  // namespace

void tsFreeAfterDestroyHooks();  // ts_destroy.cpp

// The converter is chosen once, from the default's type to the resource's type, and
// initializeValue passes it on for defaults only.
TsrmResource::TsrmResource(const TsResource& d)
    : name(tsQuark(d.name)),
      resourceClass(tsQuark(d.resourceClass)),
      type(tsQuark(d.type)),
      size(d.size),
      offset(d.offset),
      defaultType(tsQuark(d.defaultType)),
      defaultValue(d.defaultValue.word()),
      converter(typeBase().forResource(defaultType, type)) {}

void TsrmResource::storeArgument(void* base, TsArgVal value) const {
  tsStoreValue(field(base), size, value);
}

void TsrmResource::fetch(const void* base, void* out) const {
  tsFetchValue(static_cast<const char*>(base) + offset, size, out);
}

void TsrmResource::initializeValue(void* base) {
  // The field keeps what it holds. The flag sits in the class's resource and not in the instance,
  // so it is cleared here for the next object.
  if (fromArgs) {
    fromArgs = false;
    return;
  }
  TsQuark sourceType = nullptr;
  TsrmValue source{};
  TsrmConverter* use = nullptr;
  if (!TsrmDataBase::instance().lookup(name, resourceClass, &sourceType, &source)) {
    sourceType = defaultType;
    source.addr = reinterpret_cast<TsPointer>(defaultValue);
    // A string default is measured without its terminating null, so "abc" gives 3; a null string
    // or any other type gives 4.
    source.size = defaultType == TsN_String && defaultValue
                      ? static_cast<Cardinal>(std::strlen(static_cast<const char*>(source.addr)))
                      : 4;
    // Stays null for a database value, whose source type is known only after the lookup.
    use = converter;
  }
  TsrmValue to{size, field(base)};
  typeBase().convert(sourceType, type, &source, &to, use);
}

// Keeps the descriptor arrays by pointer, so they must last until the maps are built. The
// superclass is not looked into yet.
TsObjectClassRec::TsObjectClassRec(TsObjectClassRec* superclass, const char* name,
                                   const TsResource* resources, Cardinal resourceCount,
                                   const TsResource* constraints, Cardinal constraintCount)
    : superclass_(superclass),
      className_(tsQuark(name)),
      resources_(resources),
      resourceCount_(resourceCount),
      constraints_(constraints),
      constraintCount_(constraintCount) {
  ++g_live_class_records;
}

TsObjectClassRec::~TsObjectClassRec() {
  if (--g_live_class_records == 0) tsFreeAfterDestroyHooks();
}

int TsObjectClassRec::liveCount() { return g_live_class_records; }

namespace {
// The inherited entries in their order, then the own descriptors: a name
// already present keeps its place and takes the new descriptor.
void buildMap(TsrmResourceMap& map, const TsrmResourceMap* inherited, const TsResource* own,
              Cardinal count) {
  if (inherited)
    for (auto* c = inherited->first(); c; c = c->link) map.store(c->value);
  // With a, b, c inherited and b, d listed here, the map runs a, b, c, d and b has the new
  // descriptor.
  for (Cardinal i = 0; i < count; ++i) map.store(new TsrmResource(own[i]));
}
}  // namespace

void TsObjectClassRec::initializeClassPart() {
  if (initialized_) return;
  initialized_ = true;
  // The superclass goes first, because its finished maps are read below.
  if (superclass_) superclass_->initializeClassPart();
  buildMap(resourceMap_, superclass_ ? &superclass_->resourceMap_ : nullptr, resources_,
           resourceCount_);
  buildMap(constraintMap_, superclass_ ? &superclass_->constraintMap_ : nullptr, constraints_,
           constraintCount_);
}

TsrmResourceMap& TsObjectClassRec::resourceMap() {
  initializeClassPart();
  return resourceMap_;
}

TsrmResourceMap& TsObjectClassRec::constraintMap() {
  initializeClassPart();
  return constraintMap_;
}

// Keeps an inherited operation from running again for each subclass record in a walk. A radio box
// record inherits the row-column initialize: asked about TsRowColClassRec, it answers false, and
// the row-column record answers true. Where a record and its superclass share the type, only the
// upper one answers true.
bool tsDefinesOperation(const TsObjectClassRec* record, const std::type_info& definingType) {
  if (typeid(*record) != definingType) return false;
  const TsObjectClassRec* super = record->superclass();
  return !super || typeid(*super) != definingType;
}

bool TsObjectClassRec::isSubclassOf(const TsObjectClassRec* record) const {
  // Starts at the record itself, so a class counts as its own subclass.
  for (const TsObjectClassRec* c = this; c; c = c->superclass_)
    if (c == record) return true;
  return false;
}

TsObjectRec* TsObjectClassRec::createInstance(const char* name, TsObjectRec* parent) {
  return new TsObjectRec(name, this, parent);
}
void TsObjectClassRec::initialize(TsObjectRec*, TsObjectRec*, ArgList, Cardinal) {}
Boolean TsObjectClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList, Cardinal) {
  return 0;
}
void TsObjectClassRec::getValuesHook(TsObjectRec*, ArgList, Cardinal) {}
void TsObjectClassRec::constraintInitialize(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList,
                                            Cardinal) {}
void TsObjectClassRec::constraintDestroy(TsObjectRec*, TsObjectRec*) {}
Boolean TsObjectClassRec::constraintSetValues(TsObjectRec*, TsObjectRec*, TsObjectRec*,
                                              TsObjectRec*, ArgList, Cardinal) {
  return 0;
}
void TsObjectClassRec::constraintGetValuesHook(TsObjectRec*, TsObjectRec*, ArgList, Cardinal) {}

namespace {
// Applies OP to the chain from FROM up to the root, root first: the first
// ten records are kept, the remainder beyond them is walked first.
Boolean walkRootFirst(TsObjectRec* object, TsObjectClassRec* from, TsChainableOperation& op) {
  TsObjectClassRec* chain[kChainChunk];
  int n = 0;
  TsObjectClassRec* c = from;
  for (; c && n < kChainChunk; c = c->superclass()) chain[n++] = c;
  Boolean result = 0;
  // For a chain of 23 records this call keeps the 10 nearest the object's class, the next call 10
  // more and the last one 3. Those 3 are applied first, then the 10 above, then these.
  if (c) result = walkRootFirst(object, c, op);
  while (n > 0) result = op.apply(object, chain[--n]);
  // The answer of the record applied last, the one the walk started from.
  return result;
}
}  // namespace

Boolean tsChainSuperclassFirst(TsObjectRec* object, TsChainableOperation& op) {
  return walkRootFirst(object, object->objectClass, op);
}

// Later answers replace earlier ones, so the root's answer is returned.
Boolean tsChainSubclassFirst(TsObjectRec* object, TsChainableOperation& op) {
  Boolean result = 0;
  for (TsObjectClassRec* c = object->objectClass; c; c = c->superclass())
    result = op.apply(object, c);
  return result;
}

