// The check box and radio button widgets: what a click does to the value
// and to what the server hears, over page mode, "synchronized" and whether
// the value changed; the deferred report at the focus list's flush; the
// radio button's select callback deciding the value; the shell's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_harness.h"
#include "ts_names.h"
#include "ts_notify.h"
#include "ts_toolkit.h"
#include "ts_widget_classes.h"

namespace {

// A focus list that notes its flushes among the callbacks.
struct NotingList : TsFocusList {
  NotingList(std::vector<std::string>* log, bool pageMode)
      : TsFocusList(nullptr, pageMode), log(log) {}
  void flushChanged(bool markLast) override {
    log->push_back(markLast ? "flush true" : "flush false");
    TsFocusList::flushChanged(markLast);
  }
  std::vector<std::string>* log;
};

// A shell that notes when it takes the keyboard focus itself.
class FocusShell : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  FocusShell(const FocusShell&) = default;
  TS_OBJECT_CLONE(FocusShell)
  void setKeyboardFocus(bool showFocus) override {
    notes.push_back(showFocus ? "shell focus shown" : "shell focus");
  }
};
tswtest::Class<FocusShell> focusShellClass(&tswtest::shellClass, "TestFocusShellClassRec", nullptr,
                                           0);

class TsCheckBoxTest : public testing::Test {
 protected:
  TsCheckBoxTest() {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 400}, {TsN_height, 300}};
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
  }
  ~TsCheckBoxTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  TsCheckBoxWidgetRec* box(const char* name, std::vector<TsArg> args = {},
                           TsObjectRec* parent = nullptr) {
    args.push_back({TsN_width, 100});
    args.push_back({TsN_height, 20});
    auto* b = static_cast<TsCheckBoxWidgetRec*>(
        tsCreateObject(name, &tsCheckBoxClassRec, parent ? parent : shell, args.data(),
                       static_cast<Cardinal>(args.size())));
    b->manageChild();
    return b;
  }

  TsLogCapture capture;
  tswtest::ShellRec* shell = nullptr;
  TsCallbackRecorder calls;
};

TEST_F(TsCheckBoxTest, ClickOverPageModeSynchronizedAndChange) {
  struct Row {
    const char* what;
    bool pageMode, synchronized;
    std::vector<int> clicks;  // the values the native button passes
    std::vector<std::string> calls;
    bool marked, checked, lastReported;
  };
  const Row rows[] = {
      // The shell's other changed fields report before the box.
      {"page, synchronized, changed",
       true,
       true,
       {1},
       {"flush false", "c setFocusCallback", "c callback {1,1}"},
       false,
       true,
       true},
      {"page, synchronized, unchanged", true, true, {2}, {}, false, false, false},
      // Deferred to the next flush of the focus list.
      {"page, deferred, changed", true, false, {1}, {}, true, true, false},
      {"page, deferred, clicked twice", true, false, {1, 2}, {}, false, false, false},
      {"page, deferred, unchanged", true, false, {2}, {}, false, false, false},
      // Outside page mode every click reports at once, changed or not.
      {"no page, synchronized", false, true, {1}, {"c callback {1,1}"}, false, true, true},
      {"no page, unchanged", false, false, {2}, {"c callback {2,1}"}, false, false, false},
      {"no page, twice",
       false,
       false,
       {1, 2},
       {"c callback {1,1}", "c callback {2,1}"},
       false,
       false,
       false},
      {"indeterminate reads as unchecked", false, false, {0}, {"c callback {2,1}"}, false, false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    NotingList pages(&calls.entries, row.pageMode);
    shell->currentList = &pages;
    TsCheckBoxWidgetRec* c = box("c", {{TsN_synchronized, row.synchronized}});
    pages.addWidget(c, false);
    calls.attach(c, TsN_callback, TsCallbackRecorder::notify);
    calls.attach(c, TsN_setFocusCallback);
    calls.entries.clear();
    for (int v : row.clicks) c->buttonClicked(v);
    EXPECT_EQ(calls.entries, row.calls);
    EXPECT_EQ(pages.isChanged(c), row.marked);
    EXPECT_EQ(c->boxIsChecked != 0, row.checked);
    EXPECT_EQ(c->lastReported != 0, row.lastReported);
    c->destroy();
    shell->currentList = nullptr;
  }
}

TEST_F(TsCheckBoxTest, DeferredValueReportsAtTheFlush) {
  NotingList pages(&calls.entries, true);
  shell->currentList = &pages;
  TsCheckBoxWidgetRec* c = box("c");
  pages.addWidget(c, false);
  calls.attach(c, TsN_callback, TsCallbackRecorder::notify);
  c->buttonClicked(1);
  ASSERT_TRUE(calls.entries.empty());
  pages.flushChanged(true);
  ASSERT_FALSE(calls.entries.empty());
  EXPECT_EQ(calls.entries.back(), "c callback {1,1}");
  EXPECT_EQ(c->lastReported, 1);
  EXPECT_FALSE(pages.isChanged(c));
  shell->currentList = nullptr;
}

TEST_F(TsCheckBoxTest, RadioSelectCallbackDecides) {
  struct Row {
    const char* what;
    int answer;  // what the select callback leaves; 0: leaves the 1
    bool checked;
    std::string report;
  };
  const Row rows[] = {{"accepted", 0, true, "r callback {1,1}"},
                      {"vetoed", 2, false, "r callback {2,1}"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsCheckBoxWidgetRec* r = box("r", {{TsN_isRadioButton, 1}});
    int answer = row.answer;
    calls.attach(r, TsN_selectCallback, [answer](TsPointer data) {
      auto* n = static_cast<TsNotifyData*>(data);
      std::string seen = "{" + std::to_string(n->value) + "," + std::to_string(n->detail) + "}";
      if (answer) n->value = answer;
      return seen;
    });
    calls.attach(r, TsN_callback, TsCallbackRecorder::notify);
    calls.entries.clear();
    r->buttonClicked(1);
    EXPECT_EQ(calls.entries, (std::vector<std::string>{"r selectCallback {1,0}", row.report}));
    EXPECT_EQ(r->boxIsChecked != 0, row.checked);
    r->destroy();
  }
}

TEST_F(TsCheckBoxTest, ShellValuesAndTheRadioBox) {
  TsCheckBoxWidgetRec* c = box("c", {{TsN_boxIsChecked, 1}});
  EXPECT_EQ(c->lastReported, 1) << "the server made it checked";
  TsCheckBoxWidgetRec* r = box("r", {{TsN_isRadioButton, 1}});
  calls.attach(c, TsN_selectCallback, TsCallbackRecorder::notify);
  calls.attach(r, TsN_selectCallback, TsCallbackRecorder::notify);
  TsArg off{TsN_boxIsChecked, 0};
  c->setValues(&off, 1);
  EXPECT_EQ(c->lastReported, 0);
  TsArg on{TsN_boxIsChecked, 1};
  r->setValues(&on, 1);
  r->setValues(&off, 1);
  // Only a radio button tells its select callback.
  EXPECT_EQ(calls.entries,
            (std::vector<std::string>{"r selectCallback {1,0}", "r selectCallback {2,0}"}));

  // The radio box clearing a deferred, changed button: the mark goes.
  TsFocusList pages(nullptr, true);
  shell->currentList = &pages;
  pages.addWidget(r, false);
  r->buttonClicked(1);
  ASSERT_TRUE(pages.isChanged(r));
  r->setRadioState(false);
  EXPECT_FALSE(pages.isChanged(r));
  EXPECT_EQ(r->boxIsChecked, 0);
  EXPECT_EQ(r->lastReported, 0);
  // A read-only box takes no focus, even when shown.
  c->visible = 1;
  EXPECT_TRUE(c->takesTabFocus());
  TsArg readOnly{TsN_editable, 0};
  c->setValues(&readOnly, 1);
  EXPECT_FALSE(c->takesTabFocus());
  shell->currentList = nullptr;
}

// The checked radio buttons of the radio box, by name.
std::string checkedOf(const std::vector<TsCheckBoxWidgetRec*>& buttons) {
  std::string names;
  for (const TsCheckBoxWidgetRec* b : buttons)
    if (b->boxIsChecked) names += b->name;
  return names;
}

TEST_F(TsCheckBoxTest, RadioBoxKeepsOneSelection) {
  // Checked children inserted in any order: the last one stays checked.
  struct Row {
    std::vector<bool> checked;  // a, b, c as created
    std::string left;
  };
  const Row rows[] = {{{false, false, false}, ""},
                      {{true, false, false}, "a"},
                      {{false, true, true}, "c"},
                      {{true, true, true}, "c"}};
  for (const Row& row : rows) {
    auto* group = static_cast<TsRadioBoxWidgetRec*>(
        tsCreateObject("group", &tsRadioBoxClassRec, shell, nullptr, 0));
    std::vector<TsCheckBoxWidgetRec*> buttons;
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
      buttons.push_back(box(names[i], {{TsN_isRadioButton, 1}, {TsN_boxIsChecked, row.checked[i]}},
                            group));
    EXPECT_EQ(checkedOf(buttons), row.left);
    group->destroy();
  }

  auto* group = static_cast<TsRadioBoxWidgetRec*>(
      tsCreateObject("group", &tsRadioBoxClassRec, shell, nullptr, 0));
  std::vector<TsCheckBoxWidgetRec*> buttons = {box("a", {{TsN_isRadioButton, 1}}, group),
                                               box("b", {{TsN_isRadioButton, 1}}, group),
                                               box("c", {{TsN_isRadioButton, 1}}, group)};
  calls.attach(buttons[1], TsN_callback, TsCallbackRecorder::notify);
  // The user's clicks and the shell's values move the one selection.
  buttons[0]->buttonClicked(1);
  EXPECT_EQ(checkedOf(buttons), "a");
  buttons[1]->buttonClicked(1);
  EXPECT_EQ(checkedOf(buttons), "b");
  EXPECT_EQ(buttons[0]->lastReported, 0) << "cleared by the radio box, not reported";
  EXPECT_EQ(calls.entries, (std::vector<std::string>{"b callback {1,1}"}));
  TsArg on{TsN_boxIsChecked, 1};
  buttons[2]->setValues(&on, 1);
  EXPECT_EQ(checkedOf(buttons), "c");
  // A second click on the selection keeps it.
  buttons[2]->buttonClicked(1);
  EXPECT_EQ(checkedOf(buttons), "c");
  // The focus moving to an unchecked radio button selects it, unreported.
  buttons[1]->setKeyboardFocus(false);
  EXPECT_EQ(checkedOf(buttons), "b");
  EXPECT_EQ(buttons[1]->lastReported, 1);
  EXPECT_EQ(calls.entries, (std::vector<std::string>{"b callback {1,1}"}));
  buttons[2]->setValues(&on, 1);
  EXPECT_EQ(checkedOf(buttons), "c");

  // Deleting the selected button leaves none; the next click selects.
  buttons[2]->destroy();
  buttons.pop_back();
  EXPECT_EQ(group->selectedChild, nullptr);
  EXPECT_EQ(checkedOf(buttons), "");
  buttons[0]->buttonClicked(1);
  EXPECT_EQ(checkedOf(buttons), "a");
  EXPECT_EQ(group->selectedChild, buttons[0]);
  group->destroy();
}

}  // namespace

TEST(TsCheckBoxFocus, AClearedRadioButtonHandsTheFocusToItsShell) {
  TsDisplay::instance().initialize();
  TsFontSetRec::createDefaultFontSets();
  auto* shell = static_cast<FocusShell*>(
      tsCreateShell("shell", &focusShellClass, &focusShellClass, nullptr, 0));
  auto* group = tsCreateObject("group", &tsRadioBoxClassRec, shell, nullptr, 0);
  TsArg radio[] = {{TsN_isRadioButton, 1}, {TsN_boxIsChecked, 1}};
  auto* a = static_cast<TsCheckBoxWidgetRec*>(tsCreateObject("a", &tsCheckBoxClassRec, group,
                                                             radio, 2));
  auto* b = static_cast<TsCheckBoxWidgetRec*>(tsCreateObject("b", &tsCheckBoxClassRec, group,
                                                             radio, 1));
  // Cleared by the radio box while it has the shell's focus.
  shell->focusWidget = a;
  b->buttonClicked(1);
  EXPECT_EQ(a->boxIsChecked, 0);
  EXPECT_EQ(shell->notes, (std::vector<std::string>{"shell focus shown"}));
  // Cleared by the shell's value; a button without the focus hands nothing.
  shell->notes.clear();
  shell->focusWidget = b;
  TsArg off{TsN_boxIsChecked, 0};
  a->setValues(&off, 1);
  EXPECT_TRUE(shell->notes.empty());
  b->setValues(&off, 1);
  EXPECT_EQ(shell->notes, (std::vector<std::string>{"shell focus shown"}));
  shell->destroy();
}
