// Composite and constraint records. A composite holds its child objects in
// an array that only grows (two slots at first, doubling when full) and
// inserts each new child where its insert-position procedure says; it
// realizes its managed children from the last to the first, composes and
// unrealizes them, and passes sensitivity down. A constraint composite
// keeps a record of extra values for each child (the child's constraints),
// which callers set and read together with the child's own resources; the
// concrete constraint composites make the records (createConstraints,
// copyConstraints) and declare their fields as constraint resources.
#pragma once

#include <functional>

#include "ts_layout.h"
#include "ts_widget.h"

// Answers the index at which CHILD goes into its parent's children array.
using TsInsertPositionProc = Cardinal (*)(TsObjectRec* child);
// The composite's default: the parent's current number of children (new
// children go last).
Cardinal tsAppendInsertPosition(TsObjectRec* child);

class TsCompositeRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  TsCompositeRec(const TsCompositeRec&) = default;
  TS_OBJECT_CLONE(TsCompositeRec)

  // ---- Object operations with their composite behaviour ----
  // Puts CHILD into the array at its insert position (outside 0 to
  // numChildren: last), growing the array when it is full.
  void insertChild(TsObjectRec* child) override;
  // Takes CHILD out of the array, the later children moving down; a child
  // that is not there: nothing.
  void deleteChild(TsObjectRec* child) override;
  // Every child's subtree in array order, the pop-up children's, then this.
  Boolean applyToSubtree(TsSubtreeFunction& function) override;
  void realizeTree() override;
  void composeManaged() override;
  void changeManaged() override {}
  void unrealize() override;
  bool isComposite() const override { return true; }
  // A composite is never a traversal target itself.
  bool isSensitive() const override { return false; }
  void setSensitive(Boolean value) override;
  void setAncestorSensitive(Boolean value) override;
  void focusChanged(int kind) override;

  // ---- Operations this class adds, in slot order ----
  // A widget child was inserted: it joins the composite's focus list.
  virtual void childInserted(TsObjectRec* child);
  // A widget child was deleted: it leaves its focus list.
  virtual void childDeleted(TsObjectRec* child);

  // ---- Fields ----
  Cardinal capacity = 0;  // slots of the children array
  // Resources. The count and the array change only through insertChild and
  // deleteChild: set values puts the current ones back.
  TsObjectRec** children = nullptr;
  Cardinal numChildren = 0;
  TsInsertPositionProc insertPosition = nullptr;
};

class TsCompositeClassRec : public TsWidgetClassRec {
 public:
  using TsWidgetClassRec::TsWidgetClassRec;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new TsCompositeRec(name, this, parent);
  }
  void initialize(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                  Cardinal count) override;
  void destroy(TsObjectRec* object) override;
  Boolean setValues(TsObjectRec* current, TsObjectRec* request, TsObjectRec* newObject,
                    ArgList args, Cardinal count) override;
};

// "TsCompositeClassRec", subclass of "TsWidgetClassRec".
extern TsCompositeClassRec tsCompositeClassRec;

class TsConstraintRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  TsConstraintRec(const TsConstraintRec&) = default;
  TS_OBJECT_CLONE(TsConstraintRec)

  // ---- The constraint protocol, called on the parent for one child ----
  // While CHILD initialises: ARGS that name constraint resources go into
  // its record, then every constraint resource gets its initial value.
  void setConstraintResources(TsObjectRec* child, ArgList args, Cardinal count) override;
  // The class chain's constraintInitialize, the root first.
  void topInitializeConstraints(TsObjectRec* request, TsObjectRec* newObject, ArgList args,
                                Cardinal count) override;
  // The class chain's constraintDestroy, this class first.
  void topDestroyConstraints(TsObjectRec* child) override;
  // ARGS that name constraint resources go into NEW's record, then the
  // class chain's constraintSetValues, the root first; answers whether
  // any asked for a redisplay.
  Boolean topSetConstraintValues(TsObjectRec* request, TsObjectRec* current, TsObjectRec* newObject,
                                 ArgList args, Cardinal count) override;
  // ARGS that name constraint resources receive CHILD's values, then the
  // class chain's constraintGetValuesHook, the root first.
  void topGetConstraintValuesHook(TsObjectRec* child, ArgList args, Cardinal count) override;

 private:
  // Reports that CHILD has no constraint record; METHOD names the step.
  void reportMissingRecord(const char* method, const TsObjectRec* child, int line) const;
};

class TsConstraintClassRec : public TsCompositeClassRec {
 public:
  using TsCompositeClassRec::TsCompositeClassRec;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new TsConstraintRec(name, this, parent);
  }
};

// "TsConstraintClassRec", subclass of "TsCompositeClassRec".
extern TsConstraintClassRec tsConstraintClassRec;

// The geometry manager of a composite that sizes itself to its children.
// CHILD takes what REQUEST asks; a SELF that does not size itself
// (AUTO_SIZED false) answers Yes there. Otherwise SELF asks its own parent
// for the size PREFERRED answers with the child's new values, re-asking
// with the parent's compromise while it answers Almost, a bounded number
// of times (a parent whose compromise keeps changing cannot hold the GUI
// thread). A parent that answered Almost: the child's values go back,
// REPLY (when given) holds the requested size cut to what fits inside
// SELF from the child's position, and the answer is Almost. A query-only
// request puts the child's values back in any case.
int tsAutoSizeGeometryManager(TsRectObjRec* self, bool autoSized, TsRectObjRec* child,
                              const TsWidgetGeometry* request, TsWidgetGeometry* reply,
                              const std::function<TsLayoutSize()>& preferred);

// The geometry manager of a composite that keeps its one child at a fixed
// place (PLACE_X, PLACE_Y) and sizes itself around it. A request to move
// the child elsewhere is refused (No); TAKE_POSITION says whether a
// request naming the fixed place also sets the child's position. The
// child takes the requested size, PREFERRED answers SELF's size around
// it, and SELF asks its own parent for that: refused or only a
// compromise, or a query only, puts the child's values back (a compromise
// answers No); granted, LAYOUT places the child again.
int tsFixedPlaceGeometryManager(TsRectObjRec* self, TsRectObjRec* child,
                                const TsWidgetGeometry* request, int placeX, int placeY,
                                bool takePosition, const std::function<TsLayoutSize()>& preferred,
                                const std::function<void()>& layout);
