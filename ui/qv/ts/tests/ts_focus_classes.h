// Widget classes of the focus-list tests: fields that note what the focus
// list asks of them (reports, selections, grid calls, activation) and keep
// their default look, over the toolkit's own records of the kinds the list
// recognises (push button with its showAsDefault resource, text field,
// grid) and over the plain widget; and a tab frame over the toolkit's,
// whose pages are focus lists nested in its own. The tab frame does what a
// tab frame does when it gains the focus: its selected page's list makes
// it current and becomes the shell's current list.
//
// Both the native and the window tests build the same tree of them and
// walk it by the same table of keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ts_classes.h"
#include "ts_focus.h"
#include "ts_widget_classes.h"

namespace tsftest {

// What the fields were asked, one line each ("p1 report last", ...).
extern std::vector<std::string> g_log;

// What a noting field keeps besides its record.
struct FieldState {
  virtual ~FieldState() = default;
  bool tab = true;                 // takesTabFocus
  bool look = false;               // the default look
  std::function<void()> onReport;  // run after the report is noted
};
void note(const TsObjectRec* w, const std::string& what);

// A field over the record BASE.
template <typename Base>
class Noting : public Base, public FieldState {
 public:
  using Base::Base;
  Noting(const Noting&) = default;
  TS_OBJECT_CLONE(Noting)
  bool takesTabFocus() override { return tab; }
  void reportChange(bool isLast) override {
    note(this, isLast ? "report last" : "report");
    if (onReport) onReport();
  }
  void setDefaultLook(bool on) override { look = on; }
  void activate() override { note(this, "activate"); }
  void setSelection(int first, int last) override {
    note(this, "select " + std::to_string(first) + " " + std::to_string(last));
  }
  void takeFocus(bool forward) override { note(this, forward ? "take forward" : "take backward"); }
  void windowLostFocus() override { note(this, "lost"); }
};
using FieldRec = Noting<TsWidgetRec>;
// A text field in the window system's plain widget window, without the
// field's window steps, that lets every traversal key move (the walks test
// the lists, not the field's own key table): the focus tests need no edit
// control.
class TextRec : public Noting<TsTextWidgetRec> {
 public:
  using Noting::Noting;
  TextRec(const TextRec&) = default;
  TS_OBJECT_CLONE(TextRec)
  void createWindow(void* parent) override { TsWidgetRec::createWindow(parent); }
  void windowCreated() override { TsWidgetRec::windowCreated(); }
  bool acceptsTraversal(std::uint32_t code) override { return TsWidgetRec::acceptsTraversal(code); }
};
// A grid in the window system's plain widget window, without the grid's
// window steps and key rules, likewise (the grid window's own keys are the
// grid window's tests).
class GridRec : public Noting<TsGridWidgetRec> {
 public:
  using Noting::Noting;
  GridRec(const GridRec&) = default;
  TS_OBJECT_CLONE(GridRec)
  void createWindow(void* parent) override { TsWidgetRec::createWindow(parent); }
  void windowCreated() override { TsWidgetRec::windowCreated(); }
  bool acceptsKeypress(TsEventRec* event) override { return TsWidgetRec::acceptsKeypress(event); }
  bool acceptsTraversal(std::uint32_t code) override { return TsWidgetRec::acceptsTraversal(code); }
};
// A push button in the window system's plain widget window: the focus
// tests need no button control.
class PushButtonRec : public Noting<TsPushButtonWidgetRec> {
 public:
  using Noting::Noting;
  PushButtonRec(const PushButtonRec&) = default;
  TS_OBJECT_CLONE(PushButtonRec)
  void createWindow(void* parent) override { TsWidgetRec::createWindow(parent); }
};
// The state of a noting field.
FieldState& state(TsWidgetRec* w);

class TabFrameRec : public TsTabFrameWidgetRec {
 public:
  using TsTabFrameWidgetRec::TsTabFrameWidgetRec;
  TabFrameRec(const TabFrameRec&) = default;
  TS_OBJECT_CLONE(TabFrameRec)
  // A tab frame takes part in walks (the composite does not).
  bool isSensitive() const override { return TsWidgetRec::isSensitive(); }
  // The list of the selected page (selected counts from 1).
  TsFocusList* shellFocusList() override;
  void focusChanged(int kind) override;
  // The lists are the test's own: the toolkit's page lists, its focus
  // answers and its keys are left out.
  bool takesTabFocus() override { return true; }
  bool acceptsTraversal(std::uint32_t) override { return true; }
  void childInserted(TsObjectRec* child) override { TsCompositeRec::childInserted(child); }
  void childDeleted(TsObjectRec* child) override { TsCompositeRec::childDeleted(child); }
  // A plain widget window of the recording window system.
  void createWindow(void* parentWindow) override { TsWidgetRec::createWindow(parentWindow); }
  void windowCreated() override { TsWidgetRec::windowCreated(); }
  void realizeTree() override { TsCompositeRec::realizeTree(); }
  void changeManaged() override {}

  std::vector<TsFocusList*> pages;  // not owned
};

// The classes, each derived from the toolkit's record of its kind.
extern tswtest::Class<FieldRec> fieldClass;
extern tswtest::Class<PushButtonRec> pushButtonClass;
extern tswtest::Class<TextRec> textClass;
extern tswtest::Class<GridRec> gridClass;
extern tswtest::Class<TabFrameRec> tabFrameClass;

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
  FieldRec *f1, *f3, *p1;
  TextRec* f2;
  GridRec* p2;
  PushButtonRec *ok, *cancel;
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
