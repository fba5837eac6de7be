// The grid widget's link with its grid window.
#include "qv_gridlink.h"

#include "ts_classes_shells.h"
#include "ts_focus.h"
#include "xcscstring.h"
#include "ts_widget.h"

// Copies the event into the toolkit's call record and returns the widget's answer; after
// detachWidget there is no widget and the answer is 0.
int QvGridLink::callCallback(const GridEventRecord& e) {
  if (!widget_) return 0;
  TsGridCallData d{};
  d.row = e.row;
  d.column = e.column;
  d.columnWidth = e.columnWidth;
  d.rowHeight = e.rowHeight;
  d.top = e.top;
  d.left = e.left;
  d.bottom = e.bottom;
  d.right = e.right;
  d.selectionMark = static_cast<std::int16_t>(e.selected);
  d.reason = static_cast<std::int16_t>(e.reason);
  // Only the low byte of the kind is passed on: 0x0102 would arrive as 2.
  d.sendNow = static_cast<std::uint8_t>(e.kind & 0xFF);
  d.text = nullptr;
  // The text travels beside the record, as a pointer into the event, and is null when the event
  // carries none.
  return widget_->callCallback(&d, e.text ? &*e.text : nullptr);
}

bool QvGridLink::defers() const {
  return widget_ && widget_->focusList() && widget_->inActiveFocusList();
}

void QvGridLink::markChanged() {
  if (widget_ && widget_->focusList()) widget_->focusList()->markChanged(widget_, true);
}

void QvGridLink::commitChangedFields() {
  if (widget_ && widget_->focusList()) widget_->focusList()->flushChanged(false);
}

// The change is dropped from both the event map, whose count decides hasUnsentChanges, and the
// grid's reported cells.
void QvGridLink::forgetUnsentChange(GkIndex row, GkIndex column) {
  grid_->eventMap.remove(row, column);
  grid_->removeReported(row, column);
}

void QvGridLink::cellOrigin(GkIndex row, GkIndex column, int* x, int* y) {
  GkRect r = grid_->GetCellOrigin(row, column);
  *x = r.left;
  *y = r.top;
}

void QvGridLink::takeFocus() {
  if (widget_ && widget_->nativeWindow) TsWindowSystem::instance().setFocus(widget_->nativeWindow);
}

bool QvGridLink::shellActive() {
  TsWidgetRec* shell = widget_ ? widget_->shellWidget() : nullptr;
  return shell && shell->nativeWindow && TsWindowSystem::instance().isActive(shell->nativeWindow);
}

// False leaves the caller's info untouched. On success without a shell, session and company keep
// the caller's values, so hasShell must be tested before they are read.
bool QvGridLink::exportInfo(QvGridExportInfo* info) {
  if (!widget_ || !widget_->dragNames) return false;
  info->dragNames = widget_->splitDragNames();
  info->queryFilter = widget_->getFilterText(1);
  info->linkFilter = widget_->getFilterText(0);
  // A widget without a shell and a shell of another type both give null here.
  auto* shell = dynamic_cast<TsShellWidgetRec*>(widget_->shellWidget());
  info->hasShell = shell != nullptr;
  if (shell) {
    XcsCString name;
    name.SetXcsString(shell->shellName ? shell->shellName : "");
    info->session = name.text();
    info->company = shell->company;
  }
  return true;
}
