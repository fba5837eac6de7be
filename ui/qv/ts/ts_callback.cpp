// Callback objects and callback lists.
#include "ts_callback.h"

#include <vector>

#include "ts_object.h"

namespace {
std::uint32_t g_next_kind = 0;

// The six kinds of the toolkit's own classes, numbered at static
// construction in this order.
[[maybe_unused]] const bool g_kinds_numbered = [] {
  TsFunctionCallback::kindNumber();
  TsMemberCallback::kindNumber();
  TsMemberCallbackWithChild::kindNumber();
  TsInitObjectRecCallback::kindNumber();
  TsSetValuesCurrentCallback::kindNumber();
  TsSetValuesRequestCallback::kindNumber();
  return true;
}();
}  // namespace

std::uint32_t tsNextCallbackKind() { return g_next_kind++; }

#define TS_CALLBACK_KIND(Class)                             \
  const std::uint32_t* Class::kindNumber() {                \
    static const std::uint32_t kind = tsNextCallbackKind(); \
    return &kind;                                           \
  }
TS_CALLBACK_KIND(TsFunctionCallback)
TS_CALLBACK_KIND(TsMemberCallback)
TS_CALLBACK_KIND(TsMemberCallbackWithChild)
TS_CALLBACK_KIND(TsInitObjectRecCallback)
TS_CALLBACK_KIND(TsSetValuesCurrentCallback)
TS_CALLBACK_KIND(TsSetValuesRequestCallback)
#undef TS_CALLBACK_KIND

TsFunctionCallback::TsFunctionCallback(TsObjectRec* w, TsCallbackProc f, TsPointer c)
    : TsCallback(kindNumber()), widget(w), function(f), clientData(c) {}

int TsFunctionCallback::call(TsPointer callData) {
  return function ? function(widget, clientData, callData) : 0;
}

bool TsFunctionCallback::equals(const TsCallback& other) const {
  const auto& o = static_cast<const TsFunctionCallback&>(other);
  return function == o.function && clientData == o.clientData;
}

TsMemberCallback::TsMemberCallback(TsObjectRec* o, TsMemberProc m)
    : TsCallback(kindNumber()), object(o), member(m) {}

int TsMemberCallback::call(TsPointer callData) { return (object->*member)(callData); }

bool TsMemberCallback::equals(const TsCallback& other) const {
  const auto& o = static_cast<const TsMemberCallback&>(other);
  return object == o.object && member == o.member;
}

TsMemberCallbackWithChild::TsMemberCallbackWithChild(TsObjectRec* o, TsObjectRec* c,
                                                     TsMemberChildProc m)
    : TsCallback(kindNumber()), object(o), child(c), member(m) {}

int TsMemberCallbackWithChild::call(TsPointer callData) {
  return (object->*member)(child, callData);
}

bool TsMemberCallbackWithChild::equals(const TsCallback& other) const {
  const auto& o = static_cast<const TsMemberCallbackWithChild&>(other);
  return object == o.object && child == o.child && member == o.member;
}

int TsInitObjectRecCallback::call(TsPointer request) {
  object_->initializeWithRequest(static_cast<TsObjectRec*>(request), args_, count_);
  return 0;
}

int TsSetValuesCurrentCallback::call(TsPointer current) {
  object_->setValuesWithCurrent(static_cast<TsObjectRec*>(current), args_, count_);
  return 0;
}

int TsSetValuesRequestCallback::call(TsPointer request) {
  object_->setValuesWithRequest(current_, static_cast<TsObjectRec*>(request), args_, count_);
  return 0;
}

namespace {
// Runs of tsCallAll in progress, and the callbacks taken off a list during
// them: those stay allocated (and keep their next link) until the last run
// ends, so a run never steps through a deleted callback.
int g_runs = 0;
std::vector<TsCallback*>& removedDuringRuns() {
  static auto* removed = new std::vector<TsCallback*>();
  return *removed;
}
void dispose(TsCallback* c) {
  if (g_runs > 0)
    removedDuringRuns().push_back(c);
  else
    delete c;
}
}  // namespace

int tsCallAll(TsCallbackList list, TsPointer callData) {
  // A destroy that a callback requests waits until the run is over: the
  // list and its callbacks belong to an object that the second phase would
  // delete under the run.
  tsHoldDestroy();
  ++g_runs;
  int result = 0;
  for (TsCallback* c = list; c; c = c->next) result = c->call(callData);
  if (--g_runs == 0) {
    std::vector<TsCallback*> removed;
    removed.swap(removedDuringRuns());
    for (TsCallback* c : removed) delete c;
  }
  tsReleaseDestroy();
  return result;
}

void tsDeleteAll(TsCallbackList* list) {
  while (TsCallback* c = *list) {
    *list = c->next;
    dispose(c);
  }
}

void tsAddToList(TsCallbackList* list, TsCallback* callback) {
  callback->next = *list;
  *list = callback;
}

bool tsRemoveFromList(TsCallbackList* list, const TsCallback& pattern) {
  for (TsCallback** link = list; *link; link = &(*link)->next) {
    if ((*link)->same(pattern)) {
      TsCallback* found = *link;
      *link = found->next;
      dispose(found);
      return true;
    }
  }
  return false;
}
