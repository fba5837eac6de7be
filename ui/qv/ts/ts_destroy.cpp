// The two-phase destroy: marking and queueing, then destroy callbacks,
// class destroy operations, removal from the parent, deletion of the
// records, and the after-destroy hooks (native windows go last).
#include "ts_object.h"

namespace {

// A first-in first-out list of objects.
struct ObjectQueue {
  struct Node {
    Node* next;
    TsObjectRec* object;
  };
  Node* first = nullptr;
  Node* last = nullptr;

  void append(TsObjectRec* object) {
    Node* n = new Node{nullptr, object};
    if (last)
      last->next = n;
    else
      first = n;
    last = n;
  }
  // Detaches the whole list.
  Node* take() {
    Node* n = first;
    first = last = nullptr;
    return n;
  }
};

ObjectQueue g_destroy;
ObjectQueue g_deletion;

struct Hook {
  Hook* next;
  TsAfterDestroyProc function;
  void* data;
};
Hook* g_hooks = nullptr;

void secondPhase() {
  while (ObjectQueue::Node* n = g_destroy.take()) {
    while (n) {
      ObjectQueue::Node* next = n->next;
      n->object->destroyNow();
      delete n;
      n = next;
    }
  }
  while (ObjectQueue::Node* n = g_deletion.take()) {
    while (n) {
      ObjectQueue::Node* next = n->next;
      delete n->object;
      delete n;
      n = next;
    }
  }
  for (Hook* h = g_hooks; h; h = h->next) h->function(h->data);
}

TsPostponer g_postponer(secondPhase);

class Mark : public TsSubtreeFunction {
 public:
  Boolean operator()(TsObjectRec* o) override {
    if (!o->beingDestroyed) o->markBeingDestroyed();
    return 0;
  }
};

class RunDestroyCallbacks : public TsSubtreeFunction {
 public:
  Boolean operator()(TsObjectRec* o) override {
    if (!o->destroyCallbacksDone) {
      o->destroyCallbacksDone = 1;
      tsCallAll(o->destroyCallback, nullptr);
    }
    return 0;
  }
};

class ChainedDestroy : public TsChainableOperation {
 public:
  Boolean apply(TsObjectRec* object, TsObjectClassRec* c) override {
    c->destroy(object);
    return 0;
  }
};

class DestroyParts : public TsSubtreeFunction {
 public:
  Boolean operator()(TsObjectRec* o) override {
    if (o->parent) o->parent->topDestroyConstraints(o);
    ChainedDestroy op;
    tsChainSubclassFirst(o, op);
    return 0;
  }
};

}  // namespace

void TsPostponer::release() {
  if (count_ == 1 && pending_) {
    while (pending_) {
      pending_ = false;
      action_();
    }
  }
  --count_;
}

void TsObjectRec::destroy() {
  if (beingDestroyed) return;
  Mark mark;
  applyToSubtree(mark);
  g_destroy.append(this);
  g_postponer.request();
}

void TsObjectRec::destroyNow() {
  // The byte is set before the callbacks run, so that a destroy callback
  // that reaches the same object again does not run its list twice.
  RunDestroyCallbacks callbacks;
  applyToSubtree(callbacks);
  destroySubtreeParts();
  if (parent) removeFromParent();
}

void TsObjectRec::destroySubtreeParts() {
  DestroyParts parts;
  applyToSubtree(parts);
}

void TsObjectClassRec::destroy(TsObjectRec* object) {
  // The root class runs last: free every callback list of the object,
  // forget its pop-up children, queue the record for deletion.
  if (!tsDefinesOperation(this, typeid(TsObjectClassRec))) return;
  for (auto* c = object->objectClass->resourceMap().first(); c; c = c->link)
    if (c->value->type == TsN_Callback)
      tsDeleteAll(static_cast<TsCallbackList*>(c->value->field(object)));
  object->firstPopup = nullptr;
  object->popupCount = 0;
  tsQueueDeletion(object);
}

void tsQueueDeletion(TsObjectRec* object) { g_deletion.append(object); }

bool tsDestroyInProgress() { return g_postponer.count() > 0; }
void tsHoldDestroy() { g_postponer.hold(); }
void tsReleaseDestroy() { g_postponer.release(); }

void tsAddAfterDestroyHook(TsAfterDestroyProc function, void* data) {
  g_hooks = new Hook{g_hooks, function, data};
}

void tsRemoveAfterDestroyHook(TsAfterDestroyProc function, void* data) {
  for (Hook** link = &g_hooks; *link; link = &(*link)->next) {
    if ((*link)->function == function && (*link)->data == data) {
      Hook* h = *link;
      *link = h->next;
      delete h;
      return;
    }
  }
}

void tsFreeAfterDestroyHooks() {
  while (Hook* h = g_hooks) {
    g_hooks = h->next;
    delete h;
  }
}
