// Callbacks: the callback objects that hang on an object's callback lists,
// their kind numbers and equality, and the list operations.
//
// A list is the head pointer held in a Callback resource field of an
// object, linked through next; the object owns the callbacks on it. The
// newest callback is at the head and runs first.
#pragma once

#include <cstdint>

#include "ts_types.h"

class TsObjectRec;

// The next kind number of the one process-wide counter (from 0).
std::uint32_t tsNextCallbackKind();

class TsCallback {
 public:
  explicit TsCallback(const std::uint32_t* kind) : kind_(kind) {}
  TsCallback(const TsCallback&) = delete;
  TsCallback& operator=(const TsCallback&) = delete;
  virtual ~TsCallback() = default;
  virtual int call(TsPointer callData) = 0;
  // Asked only after the kinds were found equal.
  virtual bool equals(const TsCallback& other) const = 0;

  // Same kind number and equals.
  bool same(const TsCallback& other) const { return *kind_ == *other.kind_ && equals(other); }
  std::uint32_t kind() const { return *kind_; }

  TsCallback* next = nullptr;

 private:
  const std::uint32_t* kind_;
};
using TsCallbackList = TsCallback*;

// A function of (widget, client data, call data); equal by function and
// client data (the widget is not compared).
using TsCallbackProc = int (*)(TsObjectRec* widget, TsPointer clientData, TsPointer callData);
class TsFunctionCallback : public TsCallback {
 public:
  TsFunctionCallback(TsObjectRec* widget, TsCallbackProc function, TsPointer clientData);
  int call(TsPointer callData) override;
  bool equals(const TsCallback& other) const override;
  static const std::uint32_t* kindNumber();

  TsObjectRec* widget;
  TsCallbackProc function;
  TsPointer clientData;
};

// A member function of an object taking the call data.
using TsMemberProc = int (TsObjectRec::*)(TsPointer callData);
class TsMemberCallback : public TsCallback {
 public:
  template <typename T>
  TsMemberCallback(T* object, int (T::*member)(TsPointer))
      : TsMemberCallback(static_cast<TsObjectRec*>(object), static_cast<TsMemberProc>(member)) {}
  TsMemberCallback(TsObjectRec* object, TsMemberProc member);
  int call(TsPointer callData) override;
  bool equals(const TsCallback& other) const override;
  static const std::uint32_t* kindNumber();

  TsObjectRec* object;
  TsMemberProc member;
};

// A member function of an object taking (child, call data).
using TsMemberChildProc = int (TsObjectRec::*)(TsObjectRec* child, TsPointer callData);
class TsMemberCallbackWithChild : public TsCallback {
 public:
  template <typename T>
  TsMemberCallbackWithChild(T* object, TsObjectRec* child,
                            int (T::*member)(TsObjectRec*, TsPointer))
      : TsMemberCallbackWithChild(static_cast<TsObjectRec*>(object), child,
                                  static_cast<TsMemberChildProc>(member)) {}
  TsMemberCallbackWithChild(TsObjectRec* object, TsObjectRec* child, TsMemberChildProc member);
  int call(TsPointer callData) override;
  bool equals(const TsCallback& other) const override;
  static const std::uint32_t* kindNumber();

  TsObjectRec* object;
  TsObjectRec* child;
  TsMemberChildProc member;
};

// The internal callbacks that carry a call through a temporary copy of an
// object (the copy arrives as the call data); never on a list, never equal.
class TsCopyStepCallback : public TsCallback {
 public:
  TsCopyStepCallback(const std::uint32_t* kind, TsObjectRec* object, ArgList args, Cardinal count)
      : TsCallback(kind), object_(object), args_(args), count_(count) {}
  bool equals(const TsCallback&) const override { return false; }

 protected:
  TsObjectRec* object_;
  ArgList args_;
  Cardinal count_;
};

class TsInitObjectRecCallback : public TsCopyStepCallback {
 public:
  TsInitObjectRecCallback(TsObjectRec* object, ArgList args, Cardinal count)
      : TsCopyStepCallback(kindNumber(), object, args, count) {}
  int call(TsPointer request) override;
  static const std::uint32_t* kindNumber();
};

class TsSetValuesCurrentCallback : public TsCopyStepCallback {
 public:
  TsSetValuesCurrentCallback(TsObjectRec* object, ArgList args, Cardinal count)
      : TsCopyStepCallback(kindNumber(), object, args, count) {}
  int call(TsPointer current) override;
  static const std::uint32_t* kindNumber();
};

class TsSetValuesRequestCallback : public TsCopyStepCallback {
 public:
  TsSetValuesRequestCallback(TsObjectRec* object, TsObjectRec* current, ArgList args,
                             Cardinal count)
      : TsCopyStepCallback(kindNumber(), object, args, count), current_(current) {}
  int call(TsPointer request) override;
  static const std::uint32_t* kindNumber();

 private:
  TsObjectRec* current_;
};

// Calls every callback from the head with CALLDATA, going along the list as
// it is when each is reached; the last one's result, 0 for an empty list.
// Destroys requested by the callbacks run when the outermost run is over,
// and callbacks removed during a run are deleted then.
int tsCallAll(TsCallbackList list, TsPointer callData);
// Deletes every callback of *LIST, from the head; the list is empty after.
void tsDeleteAll(TsCallbackList* list);
// Puts CALLBACK at the head of *LIST.
void tsAddToList(TsCallbackList* list, TsCallback* callback);
// Removes and deletes the first callback of *LIST that is the same as
// PATTERN; true when one was removed.
bool tsRemoveFromList(TsCallbackList* list, const TsCallback& pattern);
