// The focus traversal list over a window system whose focus moves like the
// real one (the window that gets it tells its widget, focusChanged 8, the
// one that loses it too, 9): a shell list with a nested tab-page list,
// walks by key, first and last field, default-button looks, change marks,
// and entries whose widgets go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_focus.h"
#include "ts_focus_classes.h"
#include "ts_widget_classes.h"

using tsftest::FieldRec;
using tsftest::g_log;
using tsftest::TabFrameRec;

namespace {

class FocusWindows : public tswtest::FakeWindows {
 public:
  void setFocus(void* window) override {
    if (window == focused) return;
    void* old = focused;
    focused = window;
    if (TsWidgetRec* w = widgetOf(old)) w->focusChanged(9);
    if (TsWidgetRec* w = widgetOf(window)) w->focusChanged(8);
  }
  void destroyWindow(void* window) override {
    tswtest::FakeWindows::destroyWindow(window);
    if (!known(focused)) focused = nullptr;
  }
  bool known(void* window) const {
    return window && std::find(windows.begin(), windows.end(), win(window)) != windows.end();
  }
  TsWidgetRec* widgetOf(void* window) const {
    return known(window) ? win(window)->widget : nullptr;
  }
  TsWidgetRec* focusedWidget() const { return widgetOf(focused); }
  void* focused = nullptr;
};

// The keys of the moves.
struct Key {
  std::uint32_t vk, mask;
};
Key keyOf(tsftest::Move move) {
  switch (move) {
    case tsftest::Move::kTab:
      return {0x09, 0};
    case tsftest::Move::kShiftTab:
      return {0x09, kTsShiftMask};
    case tsftest::Move::kDown:
      return {0x28, 0};
    case tsftest::Move::kUp:
      return {0x26, 0};
    case tsftest::Move::kLeft:
      return {0x25, 0};
    case tsftest::Move::kRight:
      return {0x27, 0};
  }
  return {0, 0};
}
const Key kTab = keyOf(tsftest::Move::kTab), kShiftTab = keyOf(tsftest::Move::kShiftTab),
          kDown = keyOf(tsftest::Move::kDown), kUp = keyOf(tsftest::Move::kUp),
          kLeft = keyOf(tsftest::Move::kLeft), kRight = keyOf(tsftest::Move::kRight);

}  // namespace

// The tree of tsftest::Tree over the focus-moving window system.
class TsFocusTest : public testing::Test {
 protected:
  TsFocusTest() { windows.active = shell->nativeWindow; }
  struct Display {
    Display() {
      TsLogCapture quiet;
      TsDisplay::instance().initialize();
    }
  };

  // The widget's window gets the focus, as a click would give it.
  void click(TsWidgetRec* w) {
    windows.setFocus(w->nativeWindow);
    ASSERT_EQ(windows.focusedWidget(), w);
  }
  static bool press(TsWidgetRec* w, Key k) {
    TsKeyPressedEventRec e(w, k.mask, k.vk);
    return w->handleKeyEvent(&e);
  }
  // The fields of the shell list.
  std::vector<TsWidgetRec*> fields() const { return {f1, f2, f3, ok, cancel}; }
  std::string focusedName() const {
    TsWidgetRec* w = windows.focusedWidget();
    return w ? w->name : "(none)";
  }

  FakeDevice device;
  FakeScreen screen{device};
  FocusWindows windows;
  Display display;
  tsftest::Tree tree{{&tswtest::shellClass, &tsftest::textClass, &tsftest::pushButtonClass}};
  tswtest::ShellRec* shell = tree.shell;
  FieldRec *f1 = tree.f1, *f3 = tree.f3, *p1 = tree.p1;
  tsftest::TextRec* f2 = tree.f2;
  tsftest::GridRec* p2 = tree.p2;
  tsftest::PushButtonRec *ok = tree.ok, *cancel = tree.cancel;
  TabFrameRec* tab = tree.tab;
  std::unique_ptr<TsFocusList>&shellList = tree.shellList, &pageList = tree.pageList;
};

TEST_F(TsFocusTest, ListsAreBuiltAsTheShellAndTheTabFrameMakeThem) {
  EXPECT_EQ(f1->focusList(), shellList.get());
  EXPECT_EQ(tab->focusList(), shellList.get());  // its page's skipped entry points nowhere
  EXPECT_EQ(p1->focusList(), pageList.get());
  EXPECT_TRUE(f1->inActiveFocusList());
  // The first sensitive widget added became current.
  EXPECT_EQ(shellList->currentWidget(), f1);
  EXPECT_EQ(pageList->currentWidget(), tab);
  EXPECT_TRUE(pageList->firstEntry()->skip);
  EXPECT_EQ(shellList->findDefaultButton(), ok);
  EXPECT_TRUE(ok->look);
  EXPECT_FALSE(cancel->look);
  // Not sensitive yet (not mapped): not made current.
  TsFocusList later(shell, false);
  auto* unmapped =
      static_cast<FieldRec*>(tsCreateObject("u", &tsftest::fieldClass, shell, nullptr, 0));
  later.addWidget(unmapped, false);
  EXPECT_EQ(later.currentEntry(), nullptr);
  EXPECT_FALSE(unmapped->inActiveFocusList());
}

TEST_F(TsFocusTest, KeysWalkTheListsAndHandOverBetweenThem) {
  for (const tsftest::Walk& r : tsftest::walkTable()) {
    TsWidgetRec *from = tree.byName(r.from), *to = tree.byName(r.to);
    std::string what = std::string(r.from) + " " + tsftest::moveName(r.move);
    click(from);
    g_log.clear();
    EXPECT_TRUE(press(from, keyOf(r.move))) << what;
    EXPECT_EQ(focusedName(), r.to) << what;
    EXPECT_EQ(g_log, r.log) << what;
    // The default look: on the focused push button, else on the default.
    EXPECT_EQ(ok->look, to != cancel) << what;
    EXPECT_EQ(cancel->look, to == cancel) << what;
    // The list that holds the focus is the shell's current list.
    TsFocusList* holder = to->focusList();
    if (to == tab) holder = pageList.get();  // the tab frame makes its page current
    EXPECT_EQ(shell->currentList, holder) << what;
  }
}

TEST_F(TsFocusTest, WalksPassOverWhatCannotTakeTheFocus) {
  auto insensitive = [](tsftest::TextRec* w) {
    TsArg off{TsN_sensitive, 0};
    w->setValues(&off, 1);
  };
  auto unmapped = [](tsftest::TextRec* w) { w->unmap(); };
  auto unrealized = [](tsftest::TextRec* w) { w->topUnrealize(); };
  auto noTab = [](tsftest::TextRec* w) { w->tab = false; };
  struct Spoil {
    const char* what;
    void (*spoil)(tsftest::TextRec*);
    bool arrowsSkip;  // arrows do not ask for the Tab focus
  } spoils[] = {
      {"insensitive", insensitive, true},
      {"unmapped", unmapped, true},
      {"unrealized", unrealized, true},
      {"no tab focus", noTab, false},
  };
  for (const Spoil& s : spoils) {
    s.spoil(f2);
    click(f1);
    press(f1, kTab);
    EXPECT_EQ(focusedName(), "f3") << s.what;
    press(f3, kShiftTab);
    EXPECT_EQ(focusedName(), "f1") << s.what;
    press(f1, kDown);
    EXPECT_EQ(focusedName(), s.arrowsSkip ? "f3" : "f2") << s.what;
    // Restore f2 for the next row.
    if (!f2->isRealized()) {
      f2->manageChild();
      f2->topRealize();
      f2->map();
    }
    TsArg on{TsN_sensitive, 1};
    f2->setValues(&on, 1);
    f2->map();
    f2->tab = true;
  }
}

TEST_F(TsFocusTest, TheFocusStaysWhenNothingElseQualifies) {
  // The only field that takes the Tab focus is the current one.
  for (TsWidgetRec* w : fields()) tsftest::state(w).tab = w == f3;
  TsArg off{TsN_sensitive, 0};
  tab->setValues(&off, 1);
  click(f3);
  press(f3, kTab);
  EXPECT_EQ(focusedName(), "f3");
  press(f3, kShiftTab);
  EXPECT_EQ(focusedName(), "f3");
  // No sibling of p1 qualifies: the arrows leave the focus on it.
  p2->unmap();
  click(p1);
  for (Key k : {kDown, kRight, kUp, kLeft}) {
    press(p1, k);
    EXPECT_EQ(focusedName(), "p1") << k.vk;
  }
  // Codes that do not traverse, and a list without current entry.
  for (std::uint32_t code : {0u, 1u, 0x204u, 0x205u, 0x20Bu, 0x20Du, 0xFFFFFFFFu}) {
    pageList->traverse(code);
    EXPECT_EQ(focusedName(), "p1") << code;
  }
  pageList->removeWidget(p1);
  EXPECT_EQ(pageList->currentEntry(), nullptr);
  EXPECT_EQ(p1->focusList(), nullptr);
  pageList->traverse(kTsTraverseTab);
  EXPECT_EQ(focusedName(), "p1");
  pageList->removeWidget(p1);  // not in the list: nothing
}

TEST_F(TsFocusTest, FirstAndLastField) {
  struct Row {
    const char* what;
    std::vector<TsWidgetRec*> insensitive;
    bool last;
    TsWidgetRec* start;
    const char* focused;
  } rows[] = {
      {"first", {}, false, ok, "f1"},
      {"first after an insensitive one", {f1}, false, ok, "f2"},
      {"first field is in the page", {f1, f2, f3}, false, ok, "p1"},
      {"last", {}, true, f1, "cancel"},
      {"last passes over the tab frame", {ok, cancel}, true, f1, "f3"},
  };
  for (const Row& r : rows) {
    for (TsWidgetRec* w : fields()) {
      TsArg v{TsN_sensitive, 1};
      w->setValues(&v, 1);
    }
    for (TsWidgetRec* w : r.insensitive) {
      TsArg v{TsN_sensitive, 0};
      w->setValues(&v, 1);
    }
    click(r.start);
    EXPECT_TRUE(r.last ? shellList->focusLast() : shellList->focusFirst()) << r.what;
    EXPECT_EQ(focusedName(), r.focused) << r.what;
  }
}

TEST_F(TsFocusTest, FirstAndLastFieldWhenNothingQualifies) {
  // No field takes the Tab focus: focusFirst leaves the first entry current
  // and answers false, with no focus change.
  for (TsWidgetRec* w : fields()) tsftest::state(w).tab = false;
  p1->tab = p2->tab = false;
  TsArg off{TsN_sensitive, 0};
  tab->setValues(&off, 1);
  click(f3);
  EXPECT_TRUE(shellList->focusFirst());  // the first entry itself, being sensitive
  EXPECT_EQ(focusedName(), "f1");
  f1->setValues(&off, 1);
  click(f3);
  EXPECT_FALSE(shellList->focusFirst());
  EXPECT_EQ(shellList->currentWidget(), f1);
  EXPECT_EQ(focusedName(), "f3");
  // focusLast inside the page: the page's own entries do not qualify, the
  // tab frame (its first entry) is insensitive. The backward walk from the
  // first entry stays in the page and comes back to it; being insensitive,
  // the shell takes the focus instead. The walk does not go on in the
  // shell list.
  EXPECT_FALSE(pageList->focusLast());
  EXPECT_EQ(focusedName(), "S");
  EXPECT_EQ(pageList->localOnly, 0);
}

TEST_F(TsFocusTest, DefaultButtonAndEnter) {
  f1->addCallback(TsN_keypressEvent, new TsFunctionCallback(
                                         f1,
                                         [](TsObjectRec* o, TsPointer, TsPointer) {
                                           g_log.push_back(std::string(o->name) + " keypress");
                                           return 0;
                                         },
                                         nullptr));
  click(f1);
  g_log.clear();
  TsCharEventRec enter(f1, 0, 13);
  EXPECT_TRUE(f1->handleKeyEvent(&enter));
  EXPECT_EQ(g_log, (std::vector<std::string>{"ok activate"}));
  // Without a default button Enter is a keypress: the changes go first.
  TsArg noDefault{TsN_showAsDefault, 0};
  ok->setValues(&noDefault, 1);
  EXPECT_EQ(shellList->findDefaultButton(), nullptr);
  shellList->markChanged(f3, true);
  g_log.clear();
  EXPECT_TRUE(f1->handleKeyEvent(&enter));
  EXPECT_EQ(g_log, (std::vector<std::string>{"f3 report", "f1 keypress"}));
  // The default moves to cancel; restoring gives every button its own look.
  TsArg yes{TsN_showAsDefault, 1};
  cancel->setValues(&yes, 1);
  ok->look = true;
  shellList->restoreDefaultButtons();
  EXPECT_FALSE(ok->look);
  EXPECT_TRUE(cancel->look);
  g_log.clear();
  EXPECT_TRUE(shellList->activateDefaultButton());
  EXPECT_EQ(g_log, (std::vector<std::string>{"cancel activate"}));
  // A class without the resource is never a default button.
  EXPECT_FALSE(tsShowAsDefault(f1));
  EXPECT_FALSE(pageList->activateDefaultButton());
}

TEST_F(TsFocusTest, FlushReportsMarkedEntriesInListOrder) {
  struct Row {
    std::vector<TsWidgetRec*> marks;
    bool markLast;
    std::vector<std::string> log;
  } rows[] = {
      {{f3, f1, ok}, true, {"f1 report", "f3 report", "ok report last"}},
      {{f3, f1, ok}, false, {"f1 report", "f3 report", "ok report"}},
      {{f2}, true, {"f2 report last"}},
      {{}, true, {}},
  };
  for (const Row& r : rows) {
    for (TsWidgetRec* w : r.marks) shellList->markChanged(w, true);
    shellList->markChanged(cancel, true);
    shellList->markChanged(cancel, false);
    g_log.clear();
    shellList->flushChanged(r.markLast);
    EXPECT_EQ(g_log, r.log);
    for (TsWidgetRec* w : r.marks) EXPECT_FALSE(shellList->isChanged(w));
    g_log.clear();
    shellList->flushChanged(r.markLast);
    EXPECT_TRUE(g_log.empty());
  }
  // Leaving a page for the shell list reports the page's changes, the last
  // one as last.
  click(p1);
  pageList->markChanged(p1, true);
  pageList->markChanged(p2, true);
  shellList->markChanged(f1, true);
  g_log.clear();
  press(p1, kTab);
  press(p2, kTab);
  EXPECT_EQ(focusedName(), "ok");
  EXPECT_EQ(g_log, (std::vector<std::string>{"p2 take forward", "p1 report", "p2 report last"}));
  EXPECT_TRUE(shellList->isChanged(f1));
}

TEST_F(TsFocusTest, AReportThatChangesTheListCrashesNothing) {
  // f1's report takes f2 out of the list and destroys f3; both were marked.
  // Neither reports, ok still does (as the last), nothing is reached after
  // it went.
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{f1, f2, f3, ok})
    shellList->markChanged(w, true);
  f1->onReport = [this] {
    shellList->removeWidget(f2);
    f3->destroy();
  };
  shellList->flushChanged(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"f1 report", "ok report last"}));
  EXPECT_EQ(shellList->findEntry(f2), nullptr);
  EXPECT_FALSE(tsObjectIsLive(f3));
  f1->onReport = nullptr;
}

TEST_F(TsFocusTest, EntriesOfWidgetsThatGoAway) {
  // The current widget destroyed: no current entry, traversal does
  // nothing until a widget gets the focus again.
  click(f2);
  f2->destroy();
  EXPECT_EQ(shellList->currentEntry(), nullptr);
  shellList->traverse(kTsTraverseTab);
  click(f1);
  press(f1, kTab);
  EXPECT_EQ(focusedName(), "f3");
  // The tab frame destroyed: its page list keeps a skipped entry that
  // takes part in nothing, and the page fields went with it.
  TsFocusList* page = pageList.get();
  tab->destroy();
  ASSERT_NE(page->firstEntry(), nullptr);
  EXPECT_EQ(page->firstEntry()->next, nullptr);
  EXPECT_EQ(page->firstEntry()->live(), nullptr);
  EXPECT_FALSE(page->focusFirst());
  EXPECT_FALSE(page->focusLast());
  press(f3, kTab);
  EXPECT_EQ(focusedName(), "ok");
  // A list deleted while its widgets live: they point nowhere, and the
  // shell forgets it as its current list.
  shell->currentList = shellList.get();
  shellList.reset();
  EXPECT_EQ(f1->focusList(), nullptr);
  EXPECT_EQ(ok->focusList(), nullptr);
  EXPECT_EQ(shell->currentList, nullptr);
  EXPECT_FALSE(f1->inActiveFocusList());
}

TEST_F(TsFocusTest, NestedPagesMakeEveryEnclosingListCurrent) {
  // A second tab frame on the page, with a page of its own: q1.
  auto* inner =
      tsftest::Tree::make<TabFrameRec>("T2", p1->parent, &tsftest::tabFrameClass, 100, 5, 90, 60);
  auto* innerPage =
      tsftest::Tree::make<tswtest::BoxRec>("Q", inner, &tswtest::boxClass, 5, 5, 80, 50);
  auto* q1 = tsftest::Tree::make("q1", innerPage, &tsftest::fieldClass, 5, 5, 60, 20);
  pageList->addWidget(inner, false);
  TsFocusList innerList(shell, true, pageList.get());
  innerList.addWidget(inner, true);
  innerList.addWidget(q1, false);
  inner->pages = {&innerList};
  click(ok);
  click(q1);
  EXPECT_EQ(shell->currentList, &innerList);
  EXPECT_EQ(pageList->currentWidget(), inner);
  EXPECT_EQ(shellList->currentWidget(), tab);
  EXPECT_TRUE(ok->look);
  // Tab at the end of the inner page goes on past both tab frames.
  press(q1, kTab);
  EXPECT_EQ(focusedName(), "ok");
  // Shift+Tab from ok: the page's last field; its last entry, the inner
  // tab frame, is passed over.
  press(ok, kShiftTab);
  EXPECT_EQ(focusedName(), "p2");
}

TEST_F(TsFocusTest, TheToolkitsOwnRecordsAreTheKindsTheListKnows) {
  auto* realShell = static_cast<TsShellWidgetRec*>(
      tsCreateShell("R", &tsShellClassRec, &tsShellClassRec, nullptr, 0));
  struct Row {
    TsObjectClassRec* cls;
    bool push, tab, text, grid;
  } rows[] = {
      {&tsPushButtonClassRec, true, false, false, false},
      {&tsMenuButtonClassRec, true, false, false, false},  // treated as a push button
      {&tsTabFrameClassRec, false, true, false, false},
      {&tsTextClassRec, false, false, true, false},
      {&tsGridWidgetClassRec, false, false, false, true},
      {&tsLabelClassRec, false, false, false, false},
      {&tsCheckBoxClassRec, false, false, false, false},
      {&tsWidgetClassRec, false, false, false, false},
  };
  for (const Row& r : rows) {
    TsObjectRec* o = tsCreateObject("o", r.cls, realShell, nullptr, 0);
    SCOPED_TRACE(r.cls->className());
    EXPECT_EQ(tsIsPushButton(o), r.push);
    EXPECT_EQ(tsIsTabFrame(o), r.tab);
    EXPECT_EQ(tsIsTextWidget(o), r.text);
    EXPECT_EQ(tsIsGridWidget(o), r.grid);
    EXPECT_FALSE(tsShowAsDefault(o));
  }
  // The push button's own resource makes the default button.
  TsArg yes{TsN_showAsDefault, 1};
  auto* button =
      static_cast<TsWidgetRec*>(tsCreateObject("b", &tsPushButtonClassRec, realShell, &yes, 1));
  auto* text =
      static_cast<TsWidgetRec*>(tsCreateObject("t", &tsTextClassRec, realShell, nullptr, 0));
  auto* frame =
      static_cast<TsWidgetRec*>(tsCreateObject("f", &tsTabFrameClassRec, realShell, nullptr, 0));
  EXPECT_TRUE(tsShowAsDefault(button));
  // The shell keeps the list that last took the focus.
  auto own = std::make_unique<TsFocusList>(realShell, true);
  own->addWidget(button, false);
  own->addWidget(frame, false);
  EXPECT_EQ(own->findDefaultButton(), button);
  auto page = std::make_unique<TsFocusList>(realShell, true, own.get());
  page->addWidget(frame, true);
  page->addWidget(text, false);
  own->setFocus(button, true);
  EXPECT_EQ(realShell->shellFocusList(), own.get());
  page->setFocus(text, true);
  EXPECT_EQ(realShell->shellFocusList(), page.get());
  EXPECT_EQ(own->currentWidget(), frame);
  page.reset();
  EXPECT_EQ(realShell->shellFocusList(), nullptr);
  EXPECT_EQ(text->focusList(), nullptr);
  realShell->destroy();
  EXPECT_EQ(own->currentWidget(), nullptr);
}
