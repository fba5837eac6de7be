// Setting and reading values by resource name.
#include "ts_object.h"

namespace {

// Sets and reads an object's resources by name, then lets its classes and its parent take part.
// Setting passes through setValues(), setValuesWithCurrent() and setValuesWithRequest(), where the
// first two each hand a step object to callWithCopy(). The chained operations carry the same
// arguments to each class they are applied to.
class ChainedSetValues : public TsChainableOperation {
 public:
  ChainedSetValues(TsObjectRec* current, TsObjectRec* request, ArgList args, Cardinal count)
      : current_(current), request_(request), args_(args), count_(count) {}
  Boolean apply(TsObjectRec* object, TsObjectClassRec* c) override {
    // The flag is only ever raised, so one class asking for a redisplay is enough and a later one
    // cannot withdraw it.
    if (c->setValues(current_, request_, object, args_, count_)) redisplay = 1;
    return redisplay;
  }
  Boolean redisplay = 0;

 private:
  TsObjectRec *current_, *request_;
  ArgList args_;
  Cardinal count_;
};

class ChainedGetValuesHook : public TsChainableOperation {
 public:
  ChainedGetValuesHook(ArgList args, Cardinal count) : args_(args), count_(count) {}
  Boolean apply(TsObjectRec* object, TsObjectClassRec* c) override {
    c->getValuesHook(object, args_, count_);
    return 0;
  }

 private:
  ArgList args_;
  Cardinal count_;
};

}  // namespace

void TsObjectRec::setValues(ArgList args, Cardinal count) {
  TsSetValuesCurrentCallback step(this, args, count);
  callWithCopy(step);
}

void TsObjectRec::setValuesWithCurrent(TsObjectRec* current, ArgList args, Cardinal count) {
  TsrmResourceMap& map = objectClass->resourceMap();
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    // A name the map does not know is skipped here but stays in args, where the class and
    // constraint steps still see it.
    if (TsrmResource* r = map.lookup(tsQuark(args[i].name))) r->storeArgument(this, args[i].value);
  }
  // Has to follow the loop, so that this object already holds the new values when it is copied.
  TsSetValuesRequestCallback step(this, current, args, count);
  callWithCopy(step);
}

void TsObjectRec::setValuesWithRequest(TsObjectRec* current, TsObjectRec* request, ArgList args,
                                       Cardinal count) {
  ChainedSetValues op(current, request, args, count);
  tsChainSuperclassFirst(this, op);
  Boolean redisplay = op.redisplay;
  // The parent can add a redisplay but not cancel one.
  if (parent && parent->topSetConstraintValues(request, current, this, args, count)) redisplay = 1;
  afterSetValues(current, redisplay);
}

void TsObjectRec::getValues(ArgList args, Cardinal count) {
  TsrmResourceMap& map = objectClass->resourceMap();
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    if (TsrmResource* r = map.lookup(tsQuark(args[i].name)))
      r->fetch(this, reinterpret_cast<void*>(args[i].value));
  }
  // Runs after the plain fetches, so a hook sees the caller's addresses already filled for the
  // known names.
  ChainedGetValuesHook op(args, count);
  tsChainSuperclassFirst(this, op);
  if (parent) parent->topGetConstraintValuesHook(this, args, count);
}
