// Composites and constraint composites over the recording window system:
// the children array and its insert positions, realize, compose and
// unrealize order, sensitivity passed down, the focus list hooks, and
// constraint records set and read through the parent with the chained
// class operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_widget_classes.h"

using tswtest::FakeWindows;

namespace {

std::vector<std::string> g_trace;

// A composite that notes its changeManaged calls.
class NotingCompositeRec : public TsCompositeRec {
 public:
  using TsCompositeRec::TsCompositeRec;
  NotingCompositeRec(const NotingCompositeRec&) = default;
  TS_OBJECT_CLONE(NotingCompositeRec)
  void changeManaged() override { g_trace.push_back(std::string("changeManaged ") + name); }
};
TsClassRecOf<NotingCompositeRec, TsCompositeClassRec> notingClass(&tsCompositeClassRec,
                                                                  "TestNotingClassRec", nullptr, 0);

// A child that notes realize, unrealize and compose.
class NotingWidgetRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  NotingWidgetRec(const NotingWidgetRec&) = default;
  TS_OBJECT_CLONE(NotingWidgetRec)
  void realize() override {
    g_trace.push_back(std::string("realize ") + name);
    TsWidgetRec::realize();
  }
  void unrealize() override {
    g_trace.push_back(std::string("unrealize ") + name);
    TsWidgetRec::unrealize();
  }
  void composeManaged() override { g_trace.push_back(std::string("compose ") + name); }
};
TsClassRecOf<NotingWidgetRec, TsWidgetClassRec> notingWidgetClass(&tsWidgetClassRec,
                                                                  "TestNotingWidgetClassRec",
                                                                  nullptr, 0);

// Two levels of constraint classes whose constraint operations note their
// order, over a record of the test's own with one constraint resource.
struct WeightConstraints : TsConstraints {
  std::int32_t weight = 0;
};
class WeightedRec : public TsConstraintRec {
 public:
  using TsConstraintRec::TsConstraintRec;
  WeightedRec(const WeightedRec&) = default;
  TS_OBJECT_CLONE(WeightedRec)
  TsConstraints* createConstraints() override { return new WeightConstraints(); }
  TsConstraints* copyConstraints(const TsConstraints* r) override {
    return r ? new WeightConstraints(*static_cast<const WeightConstraints*>(r)) : nullptr;
  }
};

template <typename Self, typename Base>
class NotingConstraintClass : public Base {
 public:
  using Base::Base;
  TsObjectRec* createInstance(const char* name, TsObjectRec* parent) override {
    return new WeightedRec(name, this, parent);
  }
  void constraintInitialize(TsObjectRec* parent, TsObjectRec* request, TsObjectRec* child, ArgList,
                            Cardinal) override {
    if (!tsDefinesOperation(this, typeid(Self))) return;
    g_trace.push_back(std::string(Self::kTag) + ".initialize " + parent->name + " " + child->name +
                      (request != child ? " copy" : ""));
  }
  void constraintDestroy(TsObjectRec*, TsObjectRec* child) override {
    if (!tsDefinesOperation(this, typeid(Self))) return;
    g_trace.push_back(std::string(Self::kTag) + ".destroy " + child->name);
  }
  Boolean constraintSetValues(TsObjectRec*, TsObjectRec* request, TsObjectRec* current,
                              TsObjectRec* child, ArgList, Cardinal) override {
    if (!tsDefinesOperation(this, typeid(Self))) return 0;
    auto weight = [](TsObjectRec* o) {
      return std::to_string(static_cast<WeightConstraints*>(o->constraints)->weight);
    };
    g_trace.push_back(std::string(Self::kTag) + ".setValues " + weight(current) + "->" +
                      weight(child) + " request " + weight(request));
    return answer;
  }
  void constraintGetValuesHook(TsObjectRec*, TsObjectRec* child, ArgList, Cardinal) override {
    if (!tsDefinesOperation(this, typeid(Self))) return;
    g_trace.push_back(std::string(Self::kTag) + ".getValuesHook " + child->name);
  }
  Boolean answer = 0;
};
class OuterConstraintClass
    : public NotingConstraintClass<OuterConstraintClass, TsConstraintClassRec> {
 public:
  using NotingConstraintClass::NotingConstraintClass;
  static constexpr const char* kTag = "outer";
};
class InnerConstraintClass
    : public NotingConstraintClass<InnerConstraintClass, OuterConstraintClass> {
 public:
  using NotingConstraintClass::NotingConstraintClass;
  static constexpr const char* kTag = "inner";
};

TS_RESOURCES_BEGIN
constexpr TsResource kWeight[] = {
    TS_RESOURCE("weight", "Weight", TsN_Int, WeightConstraints, weight, TsN_Immediate, 5)};
TS_RESOURCES_END
OuterConstraintClass outerClass(&tsConstraintClassRec, "TestOuterClassRec", nullptr, 0, kWeight, 1);
InnerConstraintClass innerClass(&outerClass, "TestInnerClassRec", nullptr, 0);

Cardinal g_position = 0;
Cardinal fixedPosition(TsObjectRec*) { return g_position; }

std::vector<std::string> namesOf(const TsCompositeRec* c) {
  std::vector<std::string> names;
  for (Cardinal i = 0; i < c->numChildren; ++i) names.push_back(c->children[i]->name);
  return names;
}

}  // namespace

class TsCompositeTest : public testing::Test {
 protected:
  TsCompositeTest() : screen(device) {
    TsLogCapture quiet;
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    g_trace.clear();
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, nullptr, 0));
  }
  ~TsCompositeTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  template <typename Rec = TsCompositeRec>
  Rec* make(const char* name, TsObjectClassRec* cls, TsObjectRec* parent,
            std::vector<TsArg> args = {}) {
    return static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
  }
  TsWidgetRec* widget(const char* name, TsObjectRec* parent, std::vector<TsArg> args = {}) {
    return make<TsWidgetRec>(name, &notingWidgetClass, parent, args);
  }

  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  tswtest::ShellRec* shell = nullptr;
};

TEST_F(TsCompositeTest, ChildrenArrayGrowsAndInsertsAtItsPosition) {
  struct Case {
    const char* what;
    bool fixed;         // the test's procedure instead of the default
    Cardinal position;  // what it answers
    const char* order;  // the children's names after five, in order
  };
  const Case cases[] = {
      {"append (default)", false, 0, "abcde"},
      {"first", true, 0, "edcba"},
      {"beyond the count appends", true, 1000, "abcde"},
      {"second", true, 1, "aedcb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TsArg> args;
    if (c.fixed) args.push_back({TsN_insertPosition, reinterpret_cast<TsArgVal>(&fixedPosition)});
    g_position = c.position;
    auto* box = make("box", &tsCompositeClassRec, shell, args);
    EXPECT_EQ(box->capacity, 2u);
    EXPECT_EQ(box->numChildren, 0u);
    for (const char* n : {"a", "b", "c", "d", "e"}) widget(n, box);
    std::string order;
    for (const std::string& n : namesOf(box)) order += n;
    EXPECT_EQ(order, c.order);
    box->destroy();
  }
  // Growth: two slots, four from the third child, eight from the fifth,
  // sixteen from the ninth.
  auto* box = make("box", &tsCompositeClassRec, shell);
  std::vector<Cardinal> capacities;
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) {
    names.push_back("c" + std::to_string(i));
    widget(names.back().c_str(), box);
    capacities.push_back(box->capacity);
  }
  EXPECT_EQ(capacities,
            (std::vector<Cardinal>{2, 2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16}));
  EXPECT_EQ(namesOf(box), names);
  // Read through the resources.
  Cardinal count = 0;
  TsObjectRec** array = nullptr;
  TsArg read[] = {{TsN_numChildren, reinterpret_cast<TsArgVal>(&count)},
                  {TsN_children, reinterpret_cast<TsArgVal>(&array)}};
  box->getValues(read, 2);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(array, box->children);
  // Deleting: the later children move down; a stranger changes nothing.
  TsObjectRec* third = box->children[2];
  box->deleteChild(third);
  EXPECT_EQ(box->numChildren, 15u);
  EXPECT_STREQ(box->children[2]->name, "c3");
  EXPECT_EQ(box->children[15], nullptr);
  box->deleteChild(third);
  box->deleteChild(shell);
  EXPECT_EQ(box->numChildren, 15u);
  box->insertChild(third);  // back, at the end
  EXPECT_EQ(box->children[15], third);
  // Destroying a child takes it out; destroying the box frees the array.
  box->children[0]->destroy();
  EXPECT_EQ(box->numChildren, 15u);
  EXPECT_STREQ(box->children[0]->name, "c1");
  box->destroy();
}

TEST_F(TsCompositeTest, SetValuesCannotChangeTheArrayOrTheCount) {
  auto* box = make("box", &tsCompositeClassRec, shell,
                   {{TsN_numChildren, 7}, {TsN_children, reinterpret_cast<TsArgVal>(this)}});
  EXPECT_EQ(box->numChildren, 0u);
  EXPECT_NE(box->children, reinterpret_cast<TsObjectRec**>(this));
  widget("a", box);
  widget("b", box);
  widget("c", box);
  TsObjectRec** array = box->children;
  TsObjectRec* other[1] = {shell};
  TsArg set[] = {{TsN_numChildren, 1000},
                 {TsN_children, reinterpret_cast<TsArgVal>(other)},
                 {TsN_background, 5}};
  box->setValues(set, 3);
  EXPECT_EQ(box->numChildren, 3u);
  EXPECT_EQ(box->children, array);
  EXPECT_EQ(box->capacity, 4u);
  EXPECT_EQ(box->background, 5u);  // the rest of the list applies
  EXPECT_EQ(namesOf(box), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TsCompositeTest, RealizesManagedChildrenLastToFirstAndComposesThem) {
  auto* outer = make<NotingCompositeRec>("outer", &notingClass, shell);
  auto* inner = make<NotingCompositeRec>("inner", &notingClass, outer);
  TsWidgetRec* a = widget("a", outer);
  TsWidgetRec* b = widget("b", inner);
  TsWidgetRec* c = widget("c", outer);
  TsWidgetRec* unmanaged = widget("unmanaged", outer);
  for (TsObjectRec* o : std::initializer_list<TsObjectRec*>{outer, inner, a, b, c})
    o->manageChild();
  shell->topRealize();
  g_trace.clear();
  windows.calls.clear();
  outer->topRealize();
  // Compose runs over the managed children in order, each composite's
  // changeManaged after its children's. Realize: each composite itself,
  // then its managed children from the last to the first; the unmanaged
  // one not at all.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"compose b", "changeManaged inner", "compose a",
                                               "compose c", "changeManaged outer", "realize c",
                                               "realize a", "realize b"}));
  std::vector<std::string> created;
  for (const std::string& call : windows.calls)
    if (call.rfind("create ", 0) == 0) created.push_back(call.substr(7));
  EXPECT_EQ(created, (std::vector<std::string>{"outer", "c", "a", "inner", "b"}));
  EXPECT_FALSE(unmanaged->isRealized());
  // Managed and mapped when managed: shown. Each went to the top as it
  // was realized, so the first child is on top.
  for (TsWidgetRec* w :
       {static_cast<TsWidgetRec*>(outer), static_cast<TsWidgetRec*>(inner), a, b, c})
    EXPECT_TRUE(FakeWindows::win(w->nativeWindow)->visible) << w->name;
  auto order = windows.zorder(FakeWindows::win(outer->nativeWindow));
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->widget, inner);
  EXPECT_EQ(order[1]->widget, a);
  EXPECT_EQ(order[2]->widget, c);
  // A composite without managed children composes nothing and runs no
  // changeManaged.
  auto* empty = make<NotingCompositeRec>("empty", &notingClass, shell);
  widget("idle", empty);
  g_trace.clear();
  empty->composeManaged();
  EXPECT_TRUE(g_trace.empty());
  // Unrealize: the managed children in order, a composite's own children
  // before it goes on.
  g_trace.clear();
  outer->unrealize();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"unrealize b", "unrealize a", "unrealize c"}));
}

TEST_F(TsCompositeTest, SensitivityPassesDownWhileTheCompositeItselfPasses) {
  auto* top = make("top", &tsCompositeClassRec, shell);
  TsWidgetRec* leaf = widget("leaf", top);
  auto* open = make("open", &tsCompositeClassRec, top);
  TsWidgetRec* deep = widget("deep", open);
  auto* closed = make("closed", &tsCompositeClassRec, top);
  TsWidgetRec* hidden = widget("hidden", closed);
  TsArg off{TsN_sensitive, 0};
  closed->setValues(&off, 1);  // insensitive after its child was made
  ASSERT_EQ(hidden->ancestorSensitive, 1);

  top->setSensitive(0);
  EXPECT_EQ(top->sensitive, 0);
  EXPECT_EQ(leaf->ancestorSensitive, 0);
  EXPECT_EQ(open->ancestorSensitive, 0);
  EXPECT_EQ(deep->ancestorSensitive, 0);  // through a sensitive composite
  EXPECT_EQ(closed->ancestorSensitive, 0);
  EXPECT_EQ(hidden->ancestorSensitive, 1);  // not through an insensitive one
  EXPECT_FALSE(top->isSensitive());         // a composite never is

  // A composite whose own ancestors are insensitive keeps its children as
  // they are when its own sensitivity changes.
  open->setSensitive(0);
  open->setSensitive(1);
  EXPECT_EQ(deep->ancestorSensitive, 0);
  top->setSensitive(1);
  EXPECT_EQ(leaf->ancestorSensitive, 1);
  EXPECT_EQ(deep->ancestorSensitive, 1);
  EXPECT_EQ(hidden->ancestorSensitive, 1);
  // New children take the composite's state at their initialisation.
  closed->setSensitive(0);
  EXPECT_EQ(widget("late", closed)->ancestorSensitive, 0);
}

TEST_F(TsCompositeTest, WidgetChildrenJoinAndLeaveTheFocusList) {
  auto* box = make("box", &tsCompositeClassRec, shell);
  tswtest::FocusList list;
  box->setFocusList(&list);
  TsWidgetRec* a = widget("a", box);
  TsObjectRec* plain = make<TsObjectRec>("plain", &tsObjectClassRec, box);
  TsWidgetRec* b = widget("b", box);
  EXPECT_EQ(list.notes, (std::vector<std::string>{"add a", "add b"}));
  a->setFocusList(&list);  // what the list's addWidget does
  list.notes.clear();
  box->deleteChild(a);
  box->deleteChild(plain);
  box->deleteChild(b);  // no list of its own: nothing to leave
  EXPECT_EQ(list.notes, (std::vector<std::string>{"remove a"}));
  box->setFocusList(nullptr);
  a->setFocusList(nullptr);
  for (TsObjectRec* o : {static_cast<TsObjectRec*>(a), plain, static_cast<TsObjectRec*>(b)})
    o->destroy();
}

TEST_F(TsCompositeTest, FocusOnTheCompositeGoesBackToTheShellsFocusWidget) {
  auto* box = make("box", &tsCompositeClassRec, shell);
  TsWidgetRec* field = widget("field", box);
  box->manageChild();
  field->manageChild();
  shell->topRealize();
  shell->map();
  box->topRealize();
  windows.active = shell->nativeWindow;
  windows.calls.clear();
  box->focusChanged(8);  // no focus widget yet: the shell takes it
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"setFocus shell"}));
  shell->setFocusWidget(field);
  windows.calls.clear();
  box->focusChanged(8);
  box->focusChanged(7);  // other kinds: nothing
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"setFocus field"}));
  EXPECT_EQ(shell->focusWidget, field);
}

TEST_F(TsCompositeTest, SubtreeWalkVisitsChildrenInOrderThenTheComposite) {
  class Names : public TsSubtreeFunction {
   public:
    Boolean operator()(TsObjectRec* o) override {
      seen.push_back(o->name);
      return 0;
    }
    std::vector<std::string> seen;
  } names;
  auto* box = make("box", &tsCompositeClassRec, shell);
  auto* sub = make("sub", &tsCompositeClassRec, box);
  widget("x", sub);
  widget("y", box);
  box->applyToSubtree(names);
  EXPECT_EQ(names.seen, (std::vector<std::string>{"x", "sub", "y", "box"}));
}

namespace {
// A slider that takes any child: its constraint records are all the test
// looks at.
class OpenSliderRec : public TsSliderWidgetRec {
 public:
  using TsSliderWidgetRec::TsSliderWidgetRec;
  OpenSliderRec(const OpenSliderRec&) = default;
  TS_OBJECT_CLONE(OpenSliderRec)
  bool acceptChild(TsObjectRec* child) override {
    return TsSConstraintWidgetRec::acceptChild(child);
  }
};
tswtest::Class<OpenSliderRec> openSliderClass(&tsSliderClassRec, "TestOpenSliderClassRec",
                                              nullptr, 0);
}  // namespace

TEST_F(TsCompositeTest, ConstraintRecordsSetAndReadThroughTheParent) {
  TsLogCapture capture;
  char left[] = "left", right[] = "right";
  auto* slider = make<TsSliderWidgetRec>("slider", &openSliderClass, shell);
  TsWidgetRec* given = widget("given", slider, {{"mirror", reinterpret_cast<TsArgVal>(left)}});
  TsWidgetRec* plain = widget("plain", slider);
  auto mirror = [](TsObjectRec* o) {
    return static_cast<TsSliderConstraints*>(o->constraints)->mirror;
  };
  // The slider keeps its own copy of the text.
  EXPECT_STREQ(mirror(given), left);
  EXPECT_NE(mirror(given), left);
  EXPECT_EQ(mirror(plain), nullptr);
  // Set through the child: the parent stores it; the child's own map does
  // not know the name and leaves its own fields alone.
  TsArg set{"mirror", reinterpret_cast<TsArgVal>(right)};
  plain->setValues(&set, 1);
  EXPECT_STREQ(mirror(plain), right);
  EXPECT_EQ(plain->objectClass->resourceMap().lookup(tsQuark("mirror")), nullptr);
  char* out = nullptr;
  TsArg get{"mirror", reinterpret_cast<TsArgVal>(&out)};
  given->getValues(&get, 1);
  EXPECT_STREQ(out, left);
  EXPECT_TRUE(capture.lines().empty()) << capture.texts()[0];
  // The parent's own resources are its own, not constraints.
  std::int32_t maximum = 0;
  TsArg max{"maximum", reinterpret_cast<TsArgVal>(&maximum)};
  slider->getValues(&max, 1);
  EXPECT_EQ(maximum, 100);
}

TEST_F(TsCompositeTest, ConstraintOperationsRunOverTheParentsClassChain) {
  auto* parent = make<WeightedRec>("parent", &innerClass, shell);
  auto* child = widget("child", parent, {{"weight", 9}});
  EXPECT_EQ(static_cast<WeightConstraints*>(child->constraints)->weight, 9);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"outer.initialize parent child copy",
                                               "inner.initialize parent child copy"}));
  auto* defaulted = widget("defaulted", parent);
  EXPECT_EQ(static_cast<WeightConstraints*>(defaulted->constraints)->weight, 5);

  // Set values: the answers are ORed into the redisplay.
  g_trace.clear();
  innerClass.answer = 1;
  TsArg set{"weight", 12};
  child->setValues(&set, 1);
  EXPECT_EQ(static_cast<WeightConstraints*>(child->constraints)->weight, 12);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"outer.setValues 9->12 request 9",
                                               "inner.setValues 9->12 request 9"}));
  EXPECT_EQ(parent->topSetConstraintValues(child, child, child, nullptr, 0), 1);
  innerClass.answer = 0;
  EXPECT_EQ(parent->topSetConstraintValues(child, child, child, nullptr, 0), 0);

  g_trace.clear();
  std::int32_t weight = 0;
  TsArg get{"weight", reinterpret_cast<TsArgVal>(&weight)};
  child->getValues(&get, 1);
  EXPECT_EQ(weight, 12);
  EXPECT_EQ(g_trace,
            (std::vector<std::string>{"outer.getValuesHook child", "inner.getValuesHook child"}));
  // Destroy: the parent's own class first.
  g_trace.clear();
  child->destroy();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"inner.destroy child", "outer.destroy child"}));
}

TEST_F(TsCompositeTest, ChildWithoutConstraintRecordIsReportedAndKeepsItsOwnValues) {
  TsLogCapture capture;
  // The plain constraint composites make no records for their children.
  auto* parent = make("parent", &tsSConstraintClassRec, shell);
  TsWidgetRec* child = widget("child", parent, {{TsN_rightToLeft, 1}});
  EXPECT_EQ(child->rightToLeft, 1);
  TsArg set{TsN_mappedWhenManaged, 0};
  child->setValues(&set, 1);
  EXPECT_EQ(child->mappedWhenManaged, 0);
  Boolean value = 7;
  TsArg get{TsN_rightToLeft, reinterpret_cast<TsArgVal>(&value)};
  child->getValues(&get, 1);
  EXPECT_EQ(value, 1);
  const std::string text =
      "Widget child has no constraint resources although it is a child of a "
      "TsSConstraintClassRec widget";
  ASSERT_EQ(capture.lines().size(), 3u);
  const char* methods[] = {
      "TsConstraintRec::setConstraintResources(const TsObjectRec & , ArgList , Cardinal )",
      ("TsConstraintRec::topSetConstraintValues(const TsObjectRec & , const TsObjectRec & , "
       "TsObjectRec & , ArgList, Cardinal )"),
      "TsConstraintRec::topGetConstraintValuesHook(TsObjectRec & , ArgList , Cardinal )"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(capture.lines()[i].text, text);
    EXPECT_EQ(capture.lines()[i].function, methods[i]);
    EXPECT_EQ(capture.lines()[i].file, "constrnt");
    EXPECT_EQ(capture.lines()[i].flags, TsLogCapture::kErrorFlags);
  }
}

TEST(TsMainFrame, MenuBarsGoFirstEverythingElseLast) {
  TsLogCapture quiet;
  auto* frame =
      static_cast<TsCompositeRec*>(tsCreateObject("frame", &tsMFrameClassRec, nullptr, nullptr, 0));
  EXPECT_EQ(frame->insertPosition, &tsMainFrameInsertPosition);
  tsCreateObject("first", &tsWidgetClassRec, frame, nullptr, 0);
  tsCreateObject("popup", &tsPopupMenuClassRec, frame, nullptr, 0);
  tsCreateObject("bar", &tsBarMenuClassRec, frame, nullptr, 0);
  tsCreateObject("last", &tsWidgetClassRec, frame, nullptr, 0);
  EXPECT_EQ(namesOf(frame), (std::vector<std::string>{"bar", "first", "popup", "last"}));
  frame->destroy();
}
