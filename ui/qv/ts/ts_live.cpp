// The registry of live object records, for pointers that do not own their
// target.
#include <unordered_map>

#include "ts_object.h"

namespace {
// Raised before use, so the first record gets 1 and 0 stays the serial of a null reference.
std::uint64_t g_next_serial = 0;

std::unordered_map<const TsObjectRec*, std::uint64_t>& live() {
  // Never freed, so records destroyed during static destruction can still unregister.
  static auto* objects = new std::unordered_map<const TsObjectRec*, std::uint64_t>();
  return *objects;
}
}  // namespace

void tsLiveAdd(TsObjectRec* object, std::uint64_t* serial) {
  *serial = ++g_next_serial;
  live()[object] = *serial;
}

void tsLiveRemove(const TsObjectRec* object) { live().erase(object); }

bool tsObjectIsLive(const TsObjectRec* object) { return object && live().count(object) != 0; }

std::size_t tsLiveObjectCount() { return live().size(); }

TsObjectRef::TsObjectRef(TsObjectRec* object)
    : object_(object), serial_(object ? object->serial() : 0) {}

TsObjectRec* TsObjectRef::record() const {
  if (!object_) return nullptr;
  auto it = live().find(object_);
  // A new record at a reused address has another serial, so an old reference to that address
  // answers null.
  return it == live().end() || it->second != serial_ ? nullptr : object_;
}

TsObjectRec* TsObjectRef::get() const {
  // The flag is read only after the lookup has shown the record live.
  TsObjectRec* o = record();
  return o && !o->beingDestroyed ? o : nullptr;
}
