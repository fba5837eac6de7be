#include "ts_focus_classes.h"

namespace tsftest {

std::vector<std::string> g_log;

namespace {
void note(const TsObjectRec* w, const std::string& what) {
  g_log.push_back(std::string(w->name) + " " + what);
}
}  // namespace

void FieldRec::reportChange(bool isLast) {
  note(this, isLast ? "report last" : "report");
  if (onReport) onReport();
}
void FieldRec::activate() { note(this, "activate"); }
void FieldRec::setSelection(int first, int last) {
  note(this, "select " + std::to_string(first) + " " + std::to_string(last));
}
void FieldRec::takeFocus(bool forward) { note(this, forward ? "take forward" : "take backward"); }
void FieldRec::windowLostFocus() { note(this, "lost"); }

TsFocusList* TabFrameRec::shellFocusList() {
  return selected < pages.size() ? pages[selected] : nullptr;
}

void TabFrameRec::focusChanged(int kind) {
  TsWidgetRec::focusChanged(kind);
  if (kind != 8 || beingDestroyed) return;
  TsFocusList* page = shellFocusList();
  TsWidgetRec* shell = shellWidget();
  if (!page || !shell) return;
  page->setFocus(this, false);
  if (TsFocusList* other = shell->shellFocusList(); other != page) {
    if (other) {
      other->restoreDefaultButtons();
      other->flushChanged(true);
    }
    shell->setCurrentFocusList(page);
  }
}

TS_RESOURCES_BEGIN
static const TsResource kPushButtonResources[] = {
    TS_RESOURCE(TsN_showAsDefault, TsN_ShowAsDefault, TsN_Boolean, FieldRec, showAsDefault,
                TsN_Immediate, 0),
};
TS_RESOURCES_END

tswtest::Class<FieldRec> fieldClass(&tsWidgetClassRec, "TestFieldClassRec", nullptr, 0);
tswtest::Class<FieldRec> pushButtonClass(&tsWidgetClassRec, "TsPushButtonClassRec",
                                         kPushButtonResources, 1);
tswtest::Class<FieldRec> textClass(&tsWidgetClassRec, "TsTextClassRec", nullptr, 0);
tswtest::Class<FieldRec> gridClass(&tsWidgetClassRec, "TsGridWidgetClassRec", nullptr, 0);
tswtest::Class<TabFrameRec> tabFrameClass(&tswtest::boxClass, "TsTabFrameClassRec", nullptr, 0);

}  // namespace tsftest
