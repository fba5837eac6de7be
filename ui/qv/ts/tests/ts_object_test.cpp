// Creation from arguments, the database and defaults; class chains;
// callbacks; the object's error reports; pop-up children.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_test_classes.h"

using namespace tstest;

namespace {

// Lets resources be converted without a real display. A colour's pixel is its own rgb value, and
// an indexed colour is 0xC0 plus the index, so the 0xC4 expected below for "black" is index 4.
const TsrmDisplayHooks kHooks = {
    [] { return true; },
    [](std::uint32_t rgb, TsPixel* p) {
      *p = rgb;
      return true;
    },
    [](int index) { return static_cast<TsPixel>(0xC0 + index); },
    [](bool) { return static_cast<TsFontSetRec*>(nullptr); },
};

class TsObjectTest : public ::testing::Test {
 protected:
  // The trace is shared by all the tests, so it is emptied before each one.
  void SetUp() override {
    trace().clear();
    TsrmSetDisplayHooks(&kHooks);
  }
  void TearDown() override {
    TsrmSetDisplayHooks(nullptr);
    // Only objects passed through keep() are destroyed here, each once. Children and pop-ups of a
    // kept object are left to their parent's destroy.
    for (TsObjectRec* o : made_) o->destroy();
  }
  // Hands the pointer back so that it can wrap a creation. A test that destroys a kept object
  // itself must first take it out of the list.
  TsObjectRec* keep(TsObjectRec* o) {
    made_.push_back(o);
    return o;
  }
  std::vector<TsObjectRec*> made_;
};

// Follows the links from the first cell, so the names come out in the order of the map's
// positions.
std::vector<std::string> mapNames(TsObjectClassRec& c) {
  std::vector<std::string> names;
  for (auto* cell = c.resourceMap().first(); cell; cell = cell->link)
    names.push_back(cell->value->name);
  return names;
}

TEST_F(TsObjectTest, ResourceMapsKeepInheritedPositions) {
  std::vector<std::string> expect = {"destroyCallback",
                                     "rightToLeft",
                                     "x",
                                     "y",
                                     "width",
                                     "height",
                                     "borderWidth",
                                     "label",
                                     "foreground",
                                     "activateCallback",
                                     "range",
                                     "boxWidth",
                                     "qvTestDbValue",
                                     "space",
                                     "mode"};
  // Inherited resources come first and a subclass's new ones follow. An overridden one keeps its
  // inherited position: boxWidth stands before space although the class has its own descriptor for
  // it.
  EXPECT_EQ(mapNames(testCClass), expect);
  // The overriding descriptors are the subclasses' own.
  TsrmResource* label = testCClass.resourceMap().lookup(TsN_label);
  EXPECT_STREQ(reinterpret_cast<const char*>(label->defaultValue), "beta");
  // The same name gives a different descriptor for each class, so the override has not changed the
  // base class's own default.
  EXPECT_EQ(testCClass.resourceMap().lookup(TsN_boxWidth)->defaultType, TsN_Immediate);
  EXPECT_EQ(testAClass.resourceMap().lookup(TsN_boxWidth)->defaultType, TsN_String);
  EXPECT_STREQ(testCClass.className(), "TestCClassRec");
  EXPECT_STREQ(tsObjectClassRec.className(), "tsObjectClass");
  // The maps are built once: later objects make no further descriptors.
  std::size_t built = TsRegisterable::count();
  keep(make(testCClass, TsN_label, nullptr));  // a built-in name: no copy either
  EXPECT_EQ(TsRegisterable::count(), built);
  EXPECT_TRUE(testCClass.classPartInitialized());
  EXPECT_TRUE(testCClass.isSubclassOf(&tsRectObjClassRec));
  EXPECT_FALSE(testAClass.isSubclassOf(&testCClass));
}

TEST_F(TsObjectTest, CreationTakesArgumentsThenDatabaseThenDefaults) {
  // The database is shared and keeps this entry after the test, which is why it is set again at
  // the end.
  TsrmDataBase::instance().set(tsQuark("qvTestDbValue"), "42");
  char text[] = "from the arguments";
  Range16 r{{1, 2, 3, 4}};
  // The label and the range are both passed as addresses, but the label field keeps the pointer
  // while the range's contents land in the field. The unknown resource name does not disturb the
  // arguments around it, and the negative number arrives with its sign.
  auto* c = static_cast<TestCRec*>(keep(make(testCClass, "c1", nullptr,
                                             {{"label", reinterpret_cast<TsArgVal>(text)},
                                              {"range", reinterpret_cast<TsArgVal>(&r)},
                                              {"noSuchResource", 5},
                                              {"space", -2}})));
  EXPECT_EQ(c->label, text);  // a String argument is shared
  EXPECT_EQ(c->range.v[3], 4u);
  EXPECT_EQ(c->space, -2);
  EXPECT_EQ(c->dbValue, 42u);       // the database's text, converted
  EXPECT_EQ(c->boxWidth, 99u);      // C's own default
  EXPECT_EQ(c->foreground, 0xC4u);  // "black" through the display
  EXPECT_EQ(c->mode, 3);
  EXPECT_EQ(c->rightToLeft, 0);
  EXPECT_EQ(trace(), (std::vector<std::string>{"A.initialize", "B.initialize", "C.initialize"}));
  // B's initialize saw the request as it was after arguments and defaults,
  // and the new object as A's initialize left it.
  EXPECT_EQ(c->requestSawA, 0);
  EXPECT_EQ(c->newSawA, 5);

  // The argument flags are clear again: the next object takes the defaults.
  auto* d = static_cast<TestCRec*>(keep(make(testCClass, "c2", nullptr)));
  EXPECT_STREQ(d->label, "beta");
  EXPECT_EQ(d->space, 7);
  EXPECT_EQ(d->range.v[0], 0u);
  // An object of the base class gets "alpha" and 12, not the "beta" and 99 of the subclass.
  auto* a = static_cast<TestARec*>(keep(make(testAClass, "a1", nullptr)));
  EXPECT_STREQ(a->label, "alpha");
  EXPECT_EQ(a->boxWidth, 12u);
  // An entry without text converts to nothing: the field keeps zero.
  TsrmDataBase::instance().set(tsQuark("qvTestDbValue"), nullptr);
  {
    TsLogCapture capture;
    auto* e = static_cast<TestARec*>(keep(make(testAClass, "a2", nullptr)));
    EXPECT_EQ(e->dbValue, 0u);
    ASSERT_EQ(TsLogCapture::lines().size(), 1u);
    // The two spaces mark the place where the missing text would have been printed.
    EXPECT_EQ(TsLogCapture::lines()[0].text, "Cannot convert  from String to Dimension");
  }
  // Left without text, the entry would make later objects report a failed conversion, and tests
  // that count reports would then find one too many.
  TsrmDataBase::instance().set(tsQuark("qvTestDbValue"), "1");
}

// Initialization and setting values run from the root class, level 0, to the deepest one, and
// destruction runs the other way, so each level finds its base levels still intact.
TEST_F(TsObjectTest, DeepChainsRunRootFirst) {
  TsObjectRec* o = keep(make(*deepClass(kDeepLevels - 1), "deep", nullptr));
  std::vector<std::string> expect;
  for (int i = 0; i < kDeepLevels; ++i) expect.push_back("init " + std::to_string(i));
  EXPECT_EQ(trace(), expect);
  trace().clear();
  // Even with no arguments, every level's set-values step is run.
  o->setValues(nullptr, 0);
  expect.clear();
  for (int i = 0; i < kDeepLevels; ++i) expect.push_back("set " + std::to_string(i));
  EXPECT_EQ(trace(), expect);
  trace().clear();
  // The object is destroyed by hand next, so it must be off the list or TearDown would destroy it
  // again.
  made_.clear();
  o->destroy();
  expect.clear();
  for (int i = kDeepLevels - 1; i >= 0; --i) expect.push_back("destroy " + std::to_string(i));
  EXPECT_EQ(trace(), expect);
}

int g_order = 0;
// The number returned counts the calls, so the result of a whole run tells which callback's answer
// was passed on.
int noteCall(TsObjectRec*, TsPointer client, TsPointer) {
  note("called " + std::string(static_cast<const char*>(client)));
  return ++g_order;
}

// The two methods return fixed numbers, 7 and 8, which differ from the counter's values in this
// test, so a result can be traced to its callback.
class Listener : public TestARec {
 public:
  using TestARec::TestARec;
  int heard(TsPointer data) {
    note(std::string("member ") + (data ? "data" : "null"));
    return 7;
  }
  int heardChild(TsObjectRec* child, TsPointer) {
    note(std::string("child ") + child->name);
    return 8;
  }
};

TEST_F(TsObjectTest, CallbacksRunNewestFirstAndAreRemovedByKindAndEquals) {
  TsObjectRec* o = keep(make(testAClass, "button", nullptr));
  TsObjectRec* other = keep(make(testAClass, "other", nullptr));
  static char a[] = "A", b[] = "B";
  trace().clear();
  o->addCallback(TsN_activateCallback, new TsFunctionCallback(o, noteCall, a));
  o->addCallback(TsN_activateCallback, new TsFunctionCallback(o, noteCall, b));
  // The counter is shared, so it is reset before results are compared.
  g_order = 0;
  TsCallbackList* list = o->getCallbackList(TsN_activateCallback);
  ASSERT_NE(list, nullptr);
  // B was added last and runs first, returning 1; A follows and returns 2, which is the result of
  // the run.
  EXPECT_EQ(tsCallAll(*list, nullptr), 2);  // the last one's result
  EXPECT_EQ(trace(), (std::vector<std::string>{"called B", "called A"}));

  // A pattern with another widget but the same function and data matches.
  TsFunctionCallback patternA(other, noteCall, a);
  // The pattern is a local that is only compared, while added callbacks are allocated and handed
  // over. The second removal fails because the single matching entry is already gone.
  EXPECT_TRUE(o->removeCallback(TsN_activateCallback, patternA));
  EXPECT_FALSE(o->removeCallback(TsN_activateCallback, patternA));
  // A member callback is never compared with a function callback.
  Listener listener("listener", &testAClass, nullptr);
  TsMemberCallback member(&listener, &Listener::heard);
  EXPECT_FALSE(o->removeCallback(TsN_activateCallback, member));
  o->addCallback(TsN_activateCallback, new TsMemberCallback(&listener, &Listener::heard));
  o->addCallback(TsN_activateCallback,
                 new TsMemberCallbackWithChild(&listener, o, &Listener::heardChild));
  trace().clear();
  static char data[] = "x";
  // The child callback returns 8, the member one 7, and B, the oldest, 3. The last answer is the
  // one returned.
  EXPECT_EQ(tsCallAll(*list, data), 3);  // "called B" counted on to 3
  EXPECT_EQ(trace(), (std::vector<std::string>{"child button", "member data", "called B"}));
  EXPECT_TRUE(o->removeCallback(TsN_activateCallback, member));
  // Here the child does count in the comparison, unlike the widget of a function callback: the
  // same listener and method with another child do not match.
  EXPECT_FALSE(o->removeCallback(
      TsN_activateCallback, TsMemberCallbackWithChild(&listener, other, &Listener::heardChild)));
  EXPECT_TRUE(o->removeCallback(TsN_activateCallback,
                                TsMemberCallbackWithChild(&listener, o, &Listener::heardChild)));
  // Distinct kinds from one counter.
  EXPECT_NE(TsFunctionCallback(o, noteCall, a).kind(), member.kind());
  // Null in place of a list runs nothing and gives 0.
  EXPECT_EQ(tsCallAll(nullptr, nullptr), 0);
}

int addsToItsOwnList(TsObjectRec* w, TsPointer, TsPointer) {
  note("adder");
  // Static because the new callback keeps the pointer after this function has returned.
  static char late[] = "late";
  w->addCallback(TsN_activateCallback, new TsFunctionCallback(w, noteCall, late));
  return 0;
}

TEST_F(TsObjectTest, ACallbackAddedDuringARunWaitsForTheNext) {
  TsObjectRec* o = keep(make(testAClass, "adder", nullptr));
  o->addCallback(TsN_activateCallback, new TsFunctionCallback(o, addsToItsOwnList, nullptr));
  trace().clear();
  o->callCallbacks(TsN_activateCallback);
  // New callbacks go to the head of the list, ahead of the one now running. Had the new one run at
  // once, "called late" would follow in the trace.
  EXPECT_EQ(trace(), (std::vector<std::string>{"adder"}));
}

TEST_F(TsObjectTest, UnknownCallbackNamesAreReported) {
  TsLogCapture capture;
  // Created with the capture already on, so the count of three below also shows that creation
  // itself reported nothing.
  TsObjectRec* o = keep(make(testAClass, "field", nullptr));
  EXPECT_EQ(o->getCallbackList(TsN_label), nullptr);  // a String, not a Callback
  EXPECT_FALSE(
      o->removeCallback(tsQuark("noSuchCallback"), TsFunctionCallback(o, noteCall, nullptr)));
  o->addCallback(TsN_label, new TsFunctionCallback(o, noteCall, nullptr));  // deleted, not kept
  auto& l = TsLogCapture::lines();
  // One report for each of the three calls: looking up, removing and adding all report a name that
  // is no callback.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text,
            "cannot find callback \"label\" for object \"field\" of object class "
            "\"TestAClassRec\"");
  EXPECT_EQ(l[0].function, "TsObjectRec::getCallbackList(TsQuark )");
  EXPECT_EQ(l[0].file, "object");
  EXPECT_EQ(l[1].text,
            "cannot find callback \"noSuchCallback\" for object \"field\" of object class "
            "\"TestAClassRec\"");
}

TEST_F(TsObjectTest, StructuralOperationsOnTheWrongKindReport) {
  TsLogCapture capture;
  TsObjectRec* o = keep(make(tsObjectClassRec, "plain", nullptr));
  // Each row calls one operation on a bare object through a captureless lambda, which converts to
  // a plain function pointer, and gives the signature and the start of the message expected in the
  // report.
  struct Case {
    void (*call)(TsObjectRec*);
    const char* method;
    const char* text;
  } cases[] = {
      {[](TsObjectRec* p) { p->insertChild(p); }, "insertChild(TsObjectRec & )",
       "cannot insert children in non-composite"},
      {[](TsObjectRec* p) { p->deleteChild(p); }, "deleteChild(TsObjectRec & )",
       "cannot delete children from non-composite"},
      {[](TsObjectRec* p) { p->topRealize(); }, "topRealize()", "cannot realize non-widget"},
      {[](TsObjectRec* p) { p->changeManaged(); }, "changeManaged()",
       "cannot manage children of non-composite"},
      {[](TsObjectRec* p) { p->topUnrealize(); }, "topUnrealize()", "cannot unrealize non-widget"},
      {[](TsObjectRec* p) { p->map(); }, "map()", "cannot map non-widget"},
      {[](TsObjectRec* p) { p->unmap(); }, "unmap()", "cannot unmap non-widget"},
      {[](TsObjectRec* p) { p->manageChild(); }, "manageChild()", "cannot manage non-rectobj"},
      {[](TsObjectRec* p) { p->unmanageChild(); }, "unmanageChild()",
       "cannot unmanage non-rectobj"},
      {[](TsObjectRec* p) { p->setKeyboardFocus(true); }, "setKeyboardFocus(TsObjectRec & )",
       "cannot set keyboard focus on non-widget"},
      {[](TsObjectRec* p) { p->topQueryGeometry(nullptr, nullptr); },
       "topQueryGeometry(const TsWidgetGeometry & , TsWidgetGeometry & )",
       "cannot answer query for non-rectobj"},
      {[](TsObjectRec* p) { p->makeGeometryRequest(nullptr, nullptr); },
       "makeGeometryRequest(const TsWidgetGeometry & , TsWidgetGeometry & )",
       "cannot make a geometry request for non-rectobj"},
      {[](TsObjectRec* p) { p->geometryManager(nullptr, nullptr, nullptr); },
       "geometryManager(TsRectObjRec & , const TsWidgetGeometry & , TsWidgetGeometry )",
       "do not have a geometry manager for non-composite"},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so that exactly one report must come from this row's call.
    TsLogCapture::lines().clear();
    c.call(o);
    ASSERT_EQ(TsLogCapture::lines().size(), 1u) << c.method;
    const TsLogLine& l = TsLogCapture::lines()[0];
    EXPECT_EQ(l.function, std::string("TsObjectRec::") + c.method);
    // The row holds only the first part of the message; the object's name and class are added
    // here, as they are the same for every operation.
    EXPECT_EQ(l.text, std::string(c.text) + " object \"plain\" of object class \"tsObjectClass\"");
    EXPECT_EQ(l.flags, TsLogCapture::kErrorFlags);
  }
}

TEST_F(TsObjectTest, ShellsPopupsAndOffsets) {
  TsLogCapture capture;
  // The box has offsets of its own, 10 and 20, so a translation that wrongly went on past the
  // shell would show in the result.
  auto* box = static_cast<TestBoxRec*>(
      keep(make(testBoxClass, "box", nullptr, {{"x", 10}, {"y", 20}, {"borderWidth", 1}})));
  auto* s1 = static_cast<TestShellRec*>(make(testShellClass, "s1", box));
  auto* s2 = static_cast<TestShellRec*>(make(testShellClass, "s2", box, {{"x", 100}}));
  // Shells created under a parent go on its pop-up list and not among its children.
  EXPECT_TRUE(box->children.empty());
  EXPECT_EQ(box->firstPopup, s2);  // pushed at the head
  EXPECT_EQ(box->popupCount, 2u);
  EXPECT_EQ(s2->getShell(), s2);
  auto* child = make(testAClass, "inner", s2, {{"x", 3}});
  EXPECT_EQ(child->getShell(), s2);
  int x = 0, y = 0;
  child->translateToShell(1, 2, &x, &y);  // the shell's own offset only
  // 1 plus the shell's x of 100 gives 101. Neither the child's own 3 nor the box's 10 is added,
  // and y stays 2 because the shell has no y offset.
  EXPECT_EQ(x, 101);
  EXPECT_EQ(y, 2);

  // Takes out the entry at the tail, so the head stays s2 and only the count drops.
  box->deletePopup(s1);
  EXPECT_EQ(box->popupCount, 1u);
  EXPECT_EQ(box->firstPopup, s2);
  box->deletePopup(s1);  // no longer there: a warning
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  EXPECT_EQ(TsLogCapture::lines()[0].text, "child not found");
  EXPECT_EQ(TsLogCapture::lines()[0].flags, TsLogCapture::kWarningFlags);
  EXPECT_EQ(TsLogCapture::lines()[0].function, "TsObjectRec::deletePopup(TsObjectRec & )");
  // s1 is off the list; put it back so the box's destroy reaches it.
  s1->insertIntoParent();
  EXPECT_EQ(box->popupCount, 2u);
}

TEST_F(TsObjectTest, CreateShellNeedsAShellClass) {
  TsLogCapture capture;
  // A box class is not derived from the shell class, so no object is made and there is nothing to
  // destroy.
  EXPECT_EQ(tsCreateShell("w", &testBoxClass, &testShellClass, nullptr, 0), nullptr);
  // A class with the shell's name that does not derive from its record.
  TsRectObjClassRec lookalike(&tsRectObjClassRec, "TestShellClassRec", nullptr, 0);
  // Sharing the name is not enough: the class must really descend from the given shell class.
  EXPECT_EQ(tsCreateShell("w", &lookalike, &testShellClass, nullptr, 0), nullptr);
  ASSERT_EQ(TsLogCapture::lines().size(), 2u);
  EXPECT_EQ(TsLogCapture::lines()[0].text, "Non-shell class for widget");
  EXPECT_EQ(TsLogCapture::lines()[0].function,
            "TsObjectRec::createShell(ConstString , const TsObjectClassRec , ArgList , Cardinal ");
  // The shell class counts as its own descendant, so it may be passed for both. Having no parent,
  // the shell must be kept here to be destroyed.
  TsObjectRec* shell = keep(tsCreateShell("top", &testShellClass, &testShellClass, nullptr, 0));
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->parent, nullptr);
  EXPECT_EQ(shell->getWideName(), u"top");
}

}  // namespace
