/*
 * Builds the widget tree and its two nested focus lists, and supplies the key walks expected over
 * them. Noting fields write what a list asks of them through note() into one shared log, which a
 * test clears before a step and compares whole afterwards. When the tab frame gains the focus, it
 * hands the shell over from the list that was current to the list of its selected page.
 */
#include "ts_focus_classes.h"

namespace tsftest {

std::vector<std::string> g_log;

// The name is copied into the line, so the log stays readable after the widget is destroyed.
void note(const TsObjectRec* w, const std::string& what) {
  g_log.push_back(std::string(w->name) + " " + what);
}

// The cast goes sideways from the record to its FieldState base, so w must be one of the Noting
// records; the tab frame and the boxes have no such state.
FieldState& state(TsWidgetRec* w) { return *dynamic_cast<FieldState*>(w); }

// With one page, selected 1 gives pages[0], while 0 or 2 gives null and focusChanged then leaves
// the lists alone.
TsFocusList* TabFrameRec::shellFocusList() {
  return selected >= 1 && selected <= pages.size() ? pages[selected - 1] : nullptr;
}

void TabFrameRec::focusChanged(int kind) {
  TsWidgetRec::focusChanged(kind);
  // Kind 8 is the gain of the focus; a loss (9) needs only the base handling.
  if (kind != 8 || beingDestroyed) return;
  TsFocusList* page = shellFocusList();
  TsWidgetRec* shell = shellWidget();
  if (!page || !shell) return;
  // The page list has the tab frame as its own skipped first entry, so this makes that entry
  // current and the next Tab goes on to p1.
  page->setFocus(this, false);
  // The list being left puts its button looks back and reports its marked changes, the final one
  // as last, before the page replaces it. If the page is already current, nothing is flushed.
  if (TsFocusList* other = shell->shellFocusList(); other != page) {
    if (other) {
      other->restoreDefaultButtons();
      other->flushChanged(true);
    }
    shell->setCurrentFocusList(page);
  }
}

tswtest::Class<FieldRec> fieldClass(&tsWidgetClassRec, "TestFieldClassRec", nullptr, 0);
tswtest::Class<PushButtonRec> pushButtonClass(&tsPushButtonClassRec, "TestPushButtonClassRec",
                                              nullptr, 0);
tswtest::Class<TextRec> textClass(&tsTextClassRec, "TestTextClassRec", nullptr, 0);
tswtest::Class<GridRec> gridClass(&tsGridWidgetClassRec, "TestGridClassRec", nullptr, 0);
tswtest::Class<TabFrameRec> tabFrameClass(&tsTabFrameClassRec, "TestTabFrameClassRec", nullptr, 0);

TsWidgetRec* Tree::makeWidget(const char* name, TsObjectRec* parent, TsObjectClassRec* cls, int x,
                              int y, int width, int height, std::vector<TsArg> more) {
  std::vector<TsArg> args{{TsN_x, x}, {TsN_y, y}, {TsN_width, width}, {TsN_height, height}};
  args.insert(args.end(), more.begin(), more.end());
  // Neither this cast nor the one in make() is checked: cls must create a record of the type the
  // caller asks for.
  auto* w = static_cast<TsWidgetRec*>(
      tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
  w->manageChild();
  return w;
}

Tree::Tree(const TreeClasses& classes) {
  TsArg geometry[] = {{TsN_x, 50}, {TsN_y, 60}, {TsN_width, 460}, {TsN_height, 190}};
  shell = static_cast<tswtest::ShellRec*>(
      tsCreateShell("S", classes.shell, &tswtest::shellClass, geometry, 4));
  // This has to precede the children and lists: addWidget makes the first sensitive widget
  // current, and an unmapped one does not count as sensitive.
  shell->topRealize();
  shell->map();
  auto* g1 = make<tswtest::BoxRec>("g1", shell, &tswtest::boxClass, 10, 10, 200, 90);
  f1 = make("f1", g1, &fieldClass, 5, 5, 80, 20);
  f2 = make<TextRec>("f2", g1, classes.text, 5, 30, 80, 20);
  f3 = make("f3", g1, &fieldClass, 5, 55, 80, 20);
  tab = make<TabFrameRec>("T", shell, &tabFrameClass, 220, 10, 220, 90);
  auto* page = make<tswtest::BoxRec>("P", tab, &tswtest::boxClass, 5, 5, 200, 70);
  p1 = make("p1", page, &fieldClass, 5, 5, 80, 20);
  p2 = make<GridRec>("p2", page, &gridClass, 5, 30, 80, 20);
  auto* g2 = make<tswtest::BoxRec>("g2", shell, &tswtest::boxClass, 10, 110, 300, 40);
  ok = make<PushButtonRec>("ok", g2, classes.button, 5, 5, 80, 25, {{TsN_showAsDefault, 1}});
  cancel = make<PushButtonRec>("cancel", g2, classes.button, 90, 5, 80, 25);

  shellList = std::make_unique<TsFocusList>(shell, true);
  // The order here is the Tab order, and f1, added first, becomes the current entry.
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{f1, f2, f3, tab, ok, cancel})
    shellList->addWidget(w, false);
  pageList = std::make_unique<TsFocusList>(shell, true, shellList.get());
  // Added as skipped, the tab frame still has shellList as its focusList(), yet gives Shift+Tab
  // from p1 an entry to step back to.
  pageList->addWidget(tab, true);
  pageList->addWidget(p1, false);
  pageList->addWidget(p2, false);
  tab->pages = {pageList.get()};
  tab->selected = 1;
  shell->currentList = shellList.get();
  shellList->restoreDefaultButtons();
  // Comes last, so that nothing noted during the building reaches a test's first comparison.
  g_log.clear();
}

Tree::~Tree() {
  // A test may already have destroyed the shell. The lists are members and outlive this body,
  // pageList then going before the shellList it is nested in.
  if (tsObjectIsLive(shell)) shell->destroy();
}

// Reads the name of each widget until one matches, so those before the match must still be alive.
// The shell and the boxes are not searched.
TsWidgetRec* Tree::byName(const std::string& name) const {
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{f1, f2, f3, tab, p1, p2, ok, cancel})
    if (name == w->name) return w;
  return nullptr;
}

// Each row stands alone, since the test first clicks its starting widget and clears the log. An
// empty log is an expectation too: p2 notes "lost" when the focus moves to p1, but nothing when
// Tab leaves the page for ok.
const std::vector<Walk>& walkTable() {
  static const std::vector<Walk> table = {
      // Tab forward through the shell list into the tab frame, its page,
      // out of the page into the shell list again, round to the start.
      {"f1", Move::kTab, "f2", {"f2 select 0 -1"}},
      {"f2", Move::kTab, "f3", {}},
      {"f3", Move::kTab, "T", {}},
      {"T", Move::kTab, "p1", {}},
      {"p1", Move::kTab, "p2", {"p2 take forward"}},
      {"p2", Move::kTab, "ok", {}},
      {"ok", Move::kTab, "cancel", {}},
      {"cancel", Move::kTab, "f1", {}},
      // Shift+Tab backward: onto the tab frame means the page's last field;
      // the page's first entry (the tab frame) hands back to the shell list.
      {"f1", Move::kShiftTab, "cancel", {}},
      {"ok", Move::kShiftTab, "p2", {"p2 take backward"}},
      {"p2", Move::kShiftTab, "p1", {"p2 lost"}},
      {"p1", Move::kShiftTab, "T", {}},
      {"T", Move::kShiftTab, "f3", {}},
      // Arrows only among the current widget's siblings, round inside the
      // group.
      {"f1", Move::kDown, "f2", {"f2 select 0 -1"}},
      {"f2", Move::kRight, "f3", {}},
      {"f3", Move::kDown, "f1", {}},
      {"f1", Move::kUp, "f3", {}},
      {"f3", Move::kLeft, "f2", {"f2 select 0 -1"}},
      {"p1", Move::kDown, "p2", {"p2 take forward"}},
      {"p2", Move::kDown, "p1", {"p2 lost"}},
      {"p1", Move::kUp, "p2", {"p2 take backward"}},
      {"ok", Move::kRight, "cancel", {}},
      {"cancel", Move::kDown, "ok", {}},
      {"ok", Move::kLeft, "cancel", {}},
  };
  return table;
}

const char* moveName(Move move) {
  switch (move) {
    case Move::kTab:
      return "Tab";
    case Move::kShiftTab:
      return "Shift+Tab";
    case Move::kDown:
      return "Down";
    case Move::kUp:
      return "Up";
    case Move::kLeft:
      return "Left";
    case Move::kRight:
      return "Right";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace tsftest
