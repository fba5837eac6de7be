// The grid widget's link with its grid window: the window's decisions see
// the widget through QvGridWidget (events, deferral, resources), the widget
// sees the window through TsGridWindow (the kit's model, the change map,
// navigation, type-ahead). Portable; a platform window derives from it for
// the focus and the active-window test.
#pragma once

#include "qv_grid.h"
#include "ts_classes_views.h"
#include "ts_grid.h"

class QvGridLink : public QvGridWidget, public TsGridWindow {
 public:
  explicit QvGridLink(TsGridWidgetRec* widget) : widget_(widget) {}
  // The grid window the link serves (not owned).
  void attach(QvGridLogic* grid) { grid_ = grid; }
  QvGridLogic* logic() const { return grid_; }
  TsGridWidgetRec* widget() const { return widget_; }

  // ---- QvGridWidget ----
  bool eventsOn() const override { return widget_ && widget_->notifyEnabled; }
  int callCallback(const GridEventRecord& event) override;
  bool defers() const override;
  void markChanged() override;
  void commitChangedFields() override;
  std::int32_t protocol() const override { return widget_ ? widget_->protocol : 0; }
  bool gridFooter() const override { return widget_ && widget_->gridFooter; }
  bool changingSelection() const override { return widget_ && widget_->inSetValues; }
  bool exportInfo(QvGridExportInfo* info) override;

  // ---- TsGridWindow ----
  GkGridCore& grid() override { return *grid_; }
  bool hasUnsentChanges() const override { return grid_->eventMap.count() != 0; }
  void forgetUnsentChange(GkIndex row, GkIndex column) override;
  void setTypeAhead(TsTypeAheadBuffer* buffer) override { grid_->setTypeAhead(buffer); }
  void replayTypeAhead() override { grid_->ResumeTypeAhead(); }
  void goToRow(GkIndex row) override { grid_->GoToRow(row); }
  void goToColumn(GkIndex column) override { grid_->GoToColumn(column); }
  void moveByKey(std::uint32_t key) override { grid_->MoveByKey(key); }
  void moveToNextCell() override { grid_->MoveToNextCell(); }
  void cellOrigin(GkIndex row, GkIndex column, int* x, int* y) override;
  void reportChange(bool isLast) override { grid_->FlushPendingEvents(isLast ? 1 : 0); }
  void takeFocus() override;
  bool shellActive() override;
  void detachWidget() override { widget_ = nullptr; }

 private:
  TsGridWidgetRec* widget_;
  QvGridLogic* grid_ = nullptr;
};
