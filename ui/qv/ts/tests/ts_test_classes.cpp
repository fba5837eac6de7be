/*
 * Appends short strings to one shared trace when the toolkit calls certain class and record
 * operations, so that a test can compare the order of those calls. The class objects form the
 * chain A, B, C, with a side branch of Box and Shell under A, and a subclass's resource table may
 * replace an inherited default. The box and shell records also keep child and pop-up lists and
 * answer geometry requests from a script. Nothing here clears the trace, so entries pile up until
 * a caller empties it.
 */
#include "ts_test_classes.h"

#include <algorithm>
#include <memory>

namespace tstest {

// A function-local static is built on first use, so noting works even while global class objects
// are still being constructed.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}
void note(const std::string& entry) { trace().push_back(entry); }

void TestARec::afterSetValues(TsObjectRec* current, Boolean redisplay) {
  lastRedisplay = redisplay;
  note("afterSetValues");
  TsRectObjRec::afterSetValues(current, redisplay);
}
void TestARec::resize() { ++resizes; }
void TestARec::updateWindowGeometry() { ++windowMoves; }

// A writes 5 into the new record only. B then copies what it finds in the request and in the new
// record, which shows whether the two are separate. The casts rely on the tag matching the record
// type.
template <typename Rec, typename Base>
void TracedClass<Rec, Base>::initialize(TsObjectRec* request, TsObjectRec* n, ArgList, Cardinal) {
  note(tag_ + ".initialize");
  if (tag_ == "A") static_cast<TestARec*>(n)->seenByA = 5;
  if (tag_ == "B") {
    static_cast<TestBRec*>(n)->requestSawA = static_cast<TestARec*>(request)->seenByA;
    static_cast<TestBRec*>(n)->newSawA = static_cast<TestARec*>(n)->seenByA;
  }
}

template <typename Rec, typename Base>
Boolean TracedClass<Rec, Base>::setValues(TsObjectRec* cur, TsObjectRec* req, TsObjectRec* n,
                                          ArgList, Cardinal) {
  auto* c = static_cast<TestARec*>(cur);
  auto* r = static_cast<TestARec*>(req);
  auto* o = static_cast<TestARec*>(n);
  note(tag_ + ".setValues " + std::to_string(c->boxWidth) + "/" + std::to_string(r->boxWidth) +
       "/" + std::to_string(o->boxWidth));
  // The note above comes before this clamp: with a new width of 150, A's entry ends in "/150",
  // while an operation that runs later sees 100.
  if (tag_ == "A" && o->boxWidth > 100) o->boxWidth = 100;  // adjusts new, not request
  return answer;
}

template <typename Rec, typename Base>
void TracedClass<Rec, Base>::destroy(TsObjectRec* o) {
  note(tag_ + ".destroy " + o->name);
}

// ---- The chain A < B < C ----
TS_RESOURCES_BEGIN
static const TsResource kA[] = {
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TestARec, label, TsN_String, "alpha"),
    TS_RESOURCE(TsN_foreground, TsN_Foreground, TsN_Color, TestARec, foreground, TsN_String,
                "black"),
    TS_RESOURCE(TsN_activateCallback, TsN_Callback, TsN_Callback, TestARec, activateCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_range, TsN_Range, TsN_Range, TestARec, range, TsN_Immediate, 0),
    TS_RESOURCE(TsN_boxWidth, TsN_BoxWidth, TsN_Dimension, TestARec, boxWidth, TsN_String, "12"),
    TS_RESOURCE("qvTestDbValue", "QvTestDbValue", TsN_Dimension, TestARec, dbValue, TsN_String,
                "1"),
};
static const TsResource kB[] = {
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TestBRec, label, TsN_String, "beta"),
    TS_RESOURCE(TsN_space, TsN_Space, TsN_Short, TestBRec, space, TsN_Immediate, 7),
};
// Replaces the inherited boxWidth default, the string "12" that needs converting, with an
// immediate 99.
static const TsResource kC[] = {
    TS_RESOURCE(TsN_boxWidth, TsN_BoxWidth, TsN_Dimension, TestCRec, boxWidth, TsN_Immediate, 99),
    TS_RESOURCE(TsN_mode, TsN_Mode, TsN_Int, TestCRec, mode, TsN_Immediate, 3),
};
TS_RESOURCES_END

TestAClass testAClass(&tsRectObjClassRec, "TestAClassRec", kA, 6, "A");
// The counts are written by hand and must match the tables. A superclass stands before its
// subclasses so that it is constructed first.
TestBClass testBClass(&testAClass, "TestBClassRec", kB, 2, "B");
TestCClass testCClass(&testBClass, "TestCClassRec", kC, 2, "C");
TestBoxClass testBoxClass(&testAClass, "TestBoxClassRec", nullptr, 0, "Box");
TestShellClass testShellClass(&testBoxClass, "TestShellClassRec", nullptr, 0, "Shell");

// ---- The composite and the shell ----
void TestBoxRec::insertChild(TsObjectRec* child) { children.push_back(child); }

void TestBoxRec::deleteChild(TsObjectRec* child) {
  note("box.deleteChild " + std::string(child->name));
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

Boolean TestBoxRec::applyToSubtree(TsSubtreeFunction& function) {
  // Children first (a copy of the list: the function may change it).
  std::vector<TsObjectRec*> kids = children;
  for (TsObjectRec* c : kids) c->applyToSubtree(function);
  // The children's answers are dropped; the caller gets the box's own.
  return TsObjectRec::applyToSubtree(function);
}

int TestBoxRec::geometryManager(TsRectObjRec*, const TsWidgetGeometry*, TsWidgetGeometry* reply) {
  // With two scripted answers, calls 0, 1 and 2 get entries 0, 1 and 1. An empty script answers
  // yes.
  int answer = answers.empty() ? kTsGeometryYes
                               : answers[std::min<std::size_t>(managerCalls, answers.size() - 1)];
  ++managerCalls;
  if (answer == kTsGeometryAlmost) *reply = offer;
  return answer;
}

Boolean TestBoxRec::topSetConstraintValues(TsObjectRec* request, TsObjectRec* current, TsObjectRec*,
                                           ArgList, Cardinal) {
  note("box.topSetConstraintValues");
  sawRequest = request;
  sawCurrent = current;
  // The records exist only during the call: keep what they held.
  requestBoxWidth = static_cast<TestARec*>(request)->boxWidth;
  currentBoxWidth = static_cast<TestARec*>(current)->boxWidth;
  return constraintAnswer;
}

void TestBoxRec::topDestroyConstraints(TsObjectRec* child) {
  note("box.topDestroyConstraints " + std::string(child->name));
}

void TestShellRec::insertIntoParent() {
  // The old head must be saved before the parent's head is overwritten, or the rest of the list is
  // lost.
  nextPopup_ = parent->firstPopup;
  parent->firstPopup = this;
  ++parent->popupCount;
}

void TestShellRec::removeFromParent() { parent->deletePopup(this); }

// ---- The deep chain ----
class DeepClass : public TsObjectClassRec {
 public:
  DeepClass(TsObjectClassRec* super, int level)
      : TsObjectClassRec(super, ("Deep" + std::to_string(level)).c_str(), nullptr, 0),
        level_(level) {}
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new TsObjectRec(name, this, parent);
  }
  void initialize(TsObjectRec*, TsObjectRec*, ArgList, Cardinal) override {
    note("init " + std::to_string(level_));
  }
  Boolean setValues(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList, Cardinal) override {
    note("set " + std::to_string(level_));
    return 0;
  }
  void destroy(TsObjectRec*) override { note("destroy " + std::to_string(level_)); }

 private:
  int level_;
};

TsObjectClassRec* deepClass(int level) {
  // Built once, on the first call, with level 0 directly on the plain object class. The unique_ptr
  // keeps a class object at a fixed address while the vector grows, since the next level points to
  // it. LEVEL must be 0 to 11.
  static std::vector<std::unique_ptr<DeepClass>> chain = [] {
    std::vector<std::unique_ptr<DeepClass>> c;
    TsObjectClassRec* super = &tsObjectClassRec;
    for (int i = 0; i < kDeepLevels; ++i) {
      c.push_back(std::make_unique<DeepClass>(super, i));
      super = c.back().get();
    }
    return c;
  }();
  return chain[static_cast<std::size_t>(level)].get();
}

TsObjectRec* make(TsObjectClassRec& cls, const char* name, TsObjectRec* parent,
                  std::initializer_list<TsArg> args) {
  // An initializer list is read-only, so the arguments are copied into a writable array. Its size
  // gives the count, so no closing entry is needed.
  std::vector<TsArg> list(args);
  return tsCreateObject(name, &cls, parent, list.data(), static_cast<Cardinal>(list.size()));
}

}  // namespace tstest
