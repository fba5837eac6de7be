// Widget classes of the focus-list tests: a field that notes what the
// focus list asks of it (reports, selections, grid calls, activation) and
// keeps its default look, under the class names the list recognises (push
// button with its showAsDefault resource, text field, grid), and a tab
// frame whose pages are focus lists nested in its own. The tab frame does
// what a tab frame does when it gains the focus: its selected page's list
// makes it current and becomes the shell's current list.
//
// Both the native and the window tests build the same tree of them and
// walk it by the same table of keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ts_focus.h"
#include "ts_widget_classes.h"

namespace tsftest {

// What the fields were asked, one line each ("p1 report last", ...).
extern std::vector<std::string> g_log;

class FieldRec : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  FieldRec(const FieldRec&) = default;
  TS_OBJECT_CLONE(FieldRec)
  bool takesTabFocus() override { return tab; }
  void reportChange(bool isLast) override;
  void setDefaultLook(bool on) override { look = on; }
  void activate() override;
  void setSelection(int first, int last) override;
  void takeFocus(bool forward) override;
  void windowLostFocus() override;

  bool tab = true;
  bool look = false;
  std::function<void()> onReport;  // run after the report is noted
  Boolean showAsDefault = 0;       // resource of the push buttons
};

class TabFrameRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  TabFrameRec(const TabFrameRec&) = default;
  TS_OBJECT_CLONE(TabFrameRec)
  TsFocusList* shellFocusList() override;
  void focusChanged(int kind) override;

  std::vector<TsFocusList*> pages;  // not owned
  std::size_t selected = 0;
};

extern tswtest::Class<FieldRec> fieldClass;        // "TestFieldClassRec"
extern tswtest::Class<FieldRec> pushButtonClass;   // "TsPushButtonClassRec"
extern tswtest::Class<FieldRec> textClass;         // "TsTextClassRec"
extern tswtest::Class<FieldRec> gridClass;         // "TsGridWidgetClassRec"
extern tswtest::Class<TabFrameRec> tabFrameClass;  // "TsTabFrameClassRec"

// The tree of the tests, with every widget at a place of its own:
//   g1: f1 (field), f2 (text), f3 (field)
//   T (tab frame) with one page, the box P: p1 (field), p2 (grid)
//   g2: ok (push button shown as default), cancel (push button)
// The shell's list is f1 f2 f3 T ok cancel; the page's list, nested in it,
// is T (skipped) p1 p2. The shell is realized and mapped before its
// children are made, the default looks restored, the log cleared.
struct TreeClasses {
  TsObjectClassRec* shell;   // derived from tswtest::shellClass
  TsObjectClassRec* text;    // from textClass
  TsObjectClassRec* button;  // from pushButtonClass
};
struct Tree {
  explicit Tree(const TreeClasses& classes);
  ~Tree();  // destroys the shell
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  // Makes a managed widget of CLS under PARENT at the rectangle.
  template <typename Rec = FieldRec>
  static Rec* make(const char* name, TsObjectRec* parent, TsObjectClassRec* cls, int x, int y,
                   int width, int height, std::vector<TsArg> more = {}) {
    return static_cast<Rec*>(makeWidget(name, parent, cls, x, y, width, height, more));
  }
  static TsWidgetRec* makeWidget(const char* name, TsObjectRec* parent, TsObjectClassRec* cls,
                                 int x, int y, int width, int height, std::vector<TsArg> more);
  // The widget of that name (null: none).
  TsWidgetRec* byName(const std::string& name) const;

  tswtest::ShellRec* shell;
  FieldRec *f1, *f2, *f3, *p1, *p2, *ok, *cancel;
  TabFrameRec* tab;
  std::unique_ptr<TsFocusList> shellList, pageList;
};

// One move of the walk table: the focus on FROM, the key, the focus then on
// TO, and what the fields were asked meanwhile.
enum class Move { kTab, kShiftTab, kDown, kUp, kLeft, kRight };
struct Walk {
  const char* from;
  Move move;
  const char* to;
  std::vector<std::string> log;
};
const std::vector<Walk>& walkTable();
const char* moveName(Move move);

}  // namespace tsftest
