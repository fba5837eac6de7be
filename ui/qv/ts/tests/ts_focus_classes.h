// Widget classes of the focus-list tests: a field that notes what the
// focus list asks of it (reports, selections, grid calls, activation) and
// keeps its default look, under the class names the list recognises (push
// button with its showAsDefault resource, text field, grid), and a tab
// frame whose pages are focus lists nested in its own. The tab frame does
// what a tab frame does when it gains the focus: its selected page's list
// makes it current and becomes the shell's current list.
#pragma once

#include <functional>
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

}  // namespace tsftest
