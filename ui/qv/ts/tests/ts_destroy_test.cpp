// The two-phase destroy, with destroys nested inside destroy callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ts_test_classes.h"

using namespace tstest;

namespace {

int noteDestroy(TsObjectRec* w, TsPointer, TsPointer) {
  note("cb " + std::string(w->name));
  return 0;
}

// Destroys the objects named by client data (a null-ended array).
int destroyOthers(TsObjectRec* w, TsPointer client, TsPointer) {
  note("cb " + std::string(w->name));
  for (auto** o = static_cast<TsObjectRec**>(client); *o; ++o) (*o)->destroy();
  return 0;
}

struct HookProbe {
  std::vector<TsObjectRef> refs;
  std::size_t live = 0;
  int calls = 0;
};
void afterDestroy(void* data) {
  auto* p = static_cast<HookProbe*>(data);
  ++p->calls;
  note("hook");
  p->live = 0;
  for (const TsObjectRef& r : p->refs)
    if (r.get()) ++p->live;
}

class TsDestroyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    tsAddAfterDestroyHook(afterDestroy, &probe_);
  }
  void TearDown() override { tsRemoveAfterDestroyHook(afterDestroy, &probe_); }
  void watch(TsObjectRec* o) {
    o->addCallback(TsN_destroyCallback, new TsFunctionCallback(o, noteDestroy, nullptr));
    probe_.refs.emplace_back(o);
  }
  HookProbe probe_;
};

std::vector<std::string> matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : trace())
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

TEST_F(TsDestroyTest, ACallbackDestroysItsSiblingAndItsParent) {
  auto* top = static_cast<TestBoxRec*>(make(testBoxClass, "top", nullptr));
  auto* box = static_cast<TestBoxRec*>(make(testBoxClass, "box", top));
  TsObjectRec* left = make(testAClass, "left", box);
  TsObjectRec* right = make(testAClass, "right", box);
  TsObjectRec* popup = make(testShellClass, "popup", box);
  TsObjectRec* inPopup = make(testAClass, "inPopup", popup);
  for (TsObjectRec* o : {static_cast<TsObjectRec*>(box), right, popup, inPopup}) watch(o);
  static TsObjectRec* victims[3];
  victims[0] = right;
  victims[1] = box;
  victims[2] = nullptr;
  left->addCallback(TsN_destroyCallback, new TsFunctionCallback(left, destroyOthers, victims));
  probe_.refs.emplace_back(left);
  trace().clear();

  left->destroy();
  // left's callback ran first; right's request came next, then box's,
  // which reached popup and inPopup; each list ran once, children first.
  EXPECT_EQ(matching("cb "),
            (std::vector<std::string>{"cb left", "cb right", "cb inPopup", "cb popup", "cb box"}));
  // Only the top object of each request left its parent (box left top);
  // popup and inPopup went with box.
  EXPECT_EQ(matching("box.deleteChild"),
            (std::vector<std::string>{"box.deleteChild left", "box.deleteChild right",
                                      "box.deleteChild box"}));
  EXPECT_EQ(top->children.empty(), true);
  // The hooks ran after every record of the batch was deleted (and again
  // for the repetition that the nested requests asked for).
  EXPECT_EQ(probe_.calls, 2);
  EXPECT_EQ(probe_.live, 0u);
  EXPECT_EQ(trace().back(), "hook");
  top->destroy();
}

TEST_F(TsDestroyTest, NestedRequestsForMarkedObjectsDoNothing) {
  auto* box = static_cast<TestBoxRec*>(make(testBoxClass, "box", nullptr));
  TsObjectRec* child = make(testAClass, "child", box);
  static TsObjectRec* victims[3];
  victims[0] = child;  // already marked by its parent's request
  victims[1] = box;    // itself
  victims[2] = nullptr;
  child->addCallback(TsN_destroyCallback, new TsFunctionCallback(child, destroyOthers, victims));
  watch(box);
  trace().clear();
  box->destroy();
  EXPECT_EQ(matching("cb "), (std::vector<std::string>{"cb child", "cb box"}));
  // The child's class parts ran before its parent's.
  auto a = std::find(trace().begin(), trace().end(), "A.destroy child");
  auto b = std::find(trace().begin(), trace().end(), "Box.destroy box");
  ASSERT_NE(a, trace().end());
  ASSERT_NE(b, trace().end());
  EXPECT_LT(a, b);
  EXPECT_EQ(probe_.calls, 1);
}

TEST_F(TsDestroyTest, ReferencesForgetDestroyedObjects) {
  TsObjectRec* target = make(testAClass, "target", nullptr);
  TsObjectRef ref(target);
  EXPECT_EQ(ref.get(), target);
  std::size_t live = tsLiveObjectCount();
  // Marked (being destroyed inside a callback) already counts as gone.
  static TsObjectRef* seen;
  seen = &ref;
  target->addCallback(TsN_destroyCallback, new TsFunctionCallback(
                                               target,
                                               [](TsObjectRec*, TsPointer, TsPointer) {
                                                 note(seen->get() ? "still there" : "gone");
                                                 // The record itself answers until it is
                                                 // deleted, to take callbacks back.
                                                 if (seen->record()) note("record");
                                                 return 0;
                                               },
                                               nullptr));
  target->destroy();
  EXPECT_EQ(matching("gone").size(), 1u);
  EXPECT_EQ(matching("record").size(), 1u);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(ref.record(), nullptr);
  EXPECT_FALSE(tsObjectIsLive(target));
  EXPECT_EQ(tsLiveObjectCount(), live - 1);
  // A new record, even at the same address, is not the old one.
  TsObjectRec* next = make(testAClass, "next", nullptr);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(TsObjectRef(next).get(), next);
  next->destroy();
  EXPECT_EQ(TsObjectRef().get(), nullptr);
}

int destroyOwnWidget(TsObjectRec* w, TsPointer, TsPointer) {
  note("destroying " + std::string(w->name));
  w->destroy();
  note(tsObjectIsLive(w) ? "record kept during the run" : "record deleted");
  return 0;
}

int removeSelf(TsObjectRec* w, TsPointer, TsPointer) {
  note("removing myself");
  w->removeCallback(TsN_activateCallback, TsFunctionCallback(w, removeSelf, nullptr));
  return 0;
}

int noteActivate(TsObjectRec* w, TsPointer, TsPointer) {
  note("activate " + std::string(w->name));
  return 0;
}

TEST_F(TsDestroyTest, ACallbackThatDestroysItsOwnWidgetFinishesTheRun) {
  TsObjectRec* button = make(testAClass, "button", nullptr);
  watch(button);
  button->addCallback(TsN_activateCallback, new TsFunctionCallback(button, noteActivate, nullptr));
  button->addCallback(TsN_activateCallback, new TsFunctionCallback(button, removeSelf, nullptr));
  button->addCallback(TsN_activateCallback,
                      new TsFunctionCallback(button, destroyOwnWidget, nullptr));
  TsObjectRef ref(button);
  trace().clear();
  button->callCallbacks(TsN_activateCallback);
  EXPECT_EQ(trace(), (std::vector<std::string>{"destroying button", "record kept during the run",
                                               "removing myself", "activate button", "cb button",
                                               "A.destroy button", "hook"}));
  EXPECT_FALSE(tsObjectIsLive(ref.get()));
  EXPECT_EQ(probe_.live, 0u);
}

TEST(TsPostponer, RunsOnlyAtTheOutermostReleaseAndRepeatsForNewRequests) {
  static TsPostponer* p;
  static int runs;
  runs = 0;
  TsPostponer postponer([] {
    if (++runs == 1) p->request();  // a request while running: runs again
  });
  p = &postponer;
  postponer.hold();
  postponer.request();
  EXPECT_EQ(runs, 0);
  postponer.release();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(postponer.count(), 0);
}

}  // namespace
