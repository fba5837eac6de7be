// Small classes of the tests' own on the real toolkit records:
//   TestARec < TestBRec < TestCRec   a three-level chain under the rectangle
//                                    object, B and C overriding descriptors
//   TestBoxRec, TestShellRec         a composite with a scripted geometry
//                                    manager, and a pop-up shell
//   a 12-level chain of plain object classes
// Every class operation appends "<class>.<operation>" to one trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ts_object.h"
#include "ts_rectobj.h"

namespace tstest {

std::vector<std::string>& trace();
void note(const std::string& entry);

struct Range16 {
  std::uint32_t v[4];
};

class TestARec : public TsRectObjRec {
 public:
  using TsRectObjRec::TsRectObjRec;
  TestARec(const TestARec&) = default;
  TS_OBJECT_CLONE(TestARec)
  void afterSetValues(TsObjectRec* current, Boolean redisplay) override;
  void resize() override;
  void updateWindowGeometry() override;

  char* label = nullptr;
  TsPixel foreground = 0;
  TsCallbackList activateCallback = nullptr;
  Range16 range{};
  std::uint32_t boxWidth = 0;
  std::uint32_t dbValue = 0;
  std::int32_t seenByA = 0;  // set by A's initialize (not a resource)
  Boolean lastRedisplay = 0;
  int resizes = 0, windowMoves = 0;
};

class TestBRec : public TestARec {
 public:
  using TestARec::TestARec;
  TestBRec(const TestBRec&) = default;
  TS_OBJECT_CLONE(TestBRec)
  std::int16_t space = 0;
  std::int32_t requestSawA = -1, newSawA = -1;  // what B's initialize saw
};

class TestCRec : public TestBRec {
 public:
  using TestBRec::TestBRec;
  TestCRec(const TestCRec&) = default;
  TS_OBJECT_CLONE(TestCRec)
  std::int32_t mode = 0;
};

// A class record that traces its operations under TAG.
template <typename Rec, typename Base>
class TracedClass : public Base {
 public:
  TracedClass(TsObjectClassRec* super, const char* name, const TsResource* r, Cardinal n,
              const char* tag)
      : Base(super, name, r, n), tag_(tag) {}
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new Rec(name, this, parent);
  }
  void initialize(TsObjectRec* request, TsObjectRec* n, ArgList a, Cardinal c) override;
  Boolean setValues(TsObjectRec* cur, TsObjectRec* req, TsObjectRec* n, ArgList a,
                    Cardinal c) override;
  void getValuesHook(TsObjectRec*, ArgList, Cardinal) override { note(tag_ + ".getValuesHook"); }
  void destroy(TsObjectRec* o) override;
  Boolean answer = 0;  // what setValues answers

 private:
  std::string tag_;
};

using TestAClass = TracedClass<TestARec, TsRectObjClassRec>;
using TestBClass = TracedClass<TestBRec, TsRectObjClassRec>;
using TestCClass = TracedClass<TestCRec, TsRectObjClassRec>;
extern TestAClass testAClass;
extern TestBClass testBClass;
extern TestCClass testCClass;

// A composite: children in order, a scripted geometry manager, a realized
// flag, constraint hooks that note the order of their records.
class TestBoxRec : public TestARec {
 public:
  using TestARec::TestARec;
  TestBoxRec(const TestBoxRec&) = default;
  TS_OBJECT_CLONE(TestBoxRec)
  void insertChild(TsObjectRec* child) override;
  void deleteChild(TsObjectRec* child) override;
  void changeManaged() override { ++changeManagedCalls; }
  bool isWidget() const override { return true; }
  bool isRealized() const override { return realized; }
  bool isComposite() const override { return true; }
  void addChildOffset(int* px, int* py) const override {
    *px += x + static_cast<int>(borderWidth);
    *py += y + static_cast<int>(borderWidth);
  }
  Boolean applyToSubtree(TsSubtreeFunction& function) override;
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;
  Boolean topSetConstraintValues(TsObjectRec* request, TsObjectRec* current, TsObjectRec* newObject,
                                 ArgList, Cardinal) override;
  void topGetConstraintValuesHook(TsObjectRec*, ArgList, Cardinal) override {
    note("box.topGetConstraintValuesHook");
  }
  void topDestroyConstraints(TsObjectRec* child) override;

  std::vector<TsObjectRec*> children;
  bool realized = false;
  int changeManagedCalls = 0;
  // The geometry manager's answers in turn (the last one repeats), and the
  // compromise it offers with Almost.
  std::vector<int> answers;
  TsWidgetGeometry offer;
  int managerCalls = 0;
  Boolean constraintAnswer = 0;
  // What the constraint hook received.
  TsObjectRec* sawRequest = nullptr;
  TsObjectRec* sawCurrent = nullptr;
  std::uint32_t requestBoxWidth = 0, currentBoxWidth = 0;
};
using TestBoxClass = TracedClass<TestBoxRec, TsRectObjClassRec>;
extern TestBoxClass testBoxClass;

// A pop-up shell: on its parent's pop-up list rather than among its
// children.
class TestShellRec : public TestBoxRec {
 public:
  using TestBoxRec::TestBoxRec;
  TestShellRec(const TestShellRec&) = default;
  TS_OBJECT_CLONE(TestShellRec)
  bool isShell() const override { return true; }
  void insertIntoParent() override;
  void removeFromParent() override;
  void setNextPopup(TsObjectRec* next) override { nextPopup_ = next; }
  TsObjectRec* nextPopup() const override { return nextPopup_; }
  TsObjectRec** nextPopupLink() override { return &nextPopup_; }

 private:
  TsObjectRec* nextPopup_ = nullptr;
};
using TestShellClass = TracedClass<TestShellRec, TsRectObjClassRec>;
extern TestShellClass testShellClass;

// The deep chain: level I's record has level I-1 as superclass.
constexpr int kDeepLevels = 12;
TsObjectClassRec* deepClass(int level);

// Creates an object of CLS named NAME under PARENT from pairs ended by a
// null name.
TsObjectRec* make(TsObjectClassRec& cls, const char* name, TsObjectRec* parent,
                  std::initializer_list<TsArg> args = {});

}  // namespace tstest
