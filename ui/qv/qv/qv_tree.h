// The tree window of the toolkit's tree widget: a tree-view control whose
// items carry their TsTreeItem as item data. Selections, expansions,
// collapses and double clicks become the widget's item events; the
// selected item stays drop-highlighted, so that it shows while the tree
// lacks the focus; an item's popup menu is that of its image set, with the
// clicked item highlighted while the menu is open. Keys, focus, cursor and
// help go as in the other control windows. qvInstallTreeWindows plugs the
// tree windows (TsTreeWindows) into the toolkit.
#pragma once

#include <cstdint>

#include "fw_controls.h"
#include "qv_core.h"
#include "qv_treeclick.h"

class TsTreeWidgetRec;
struct TsTreeItem;

class QvCTree : public fw::TreeControl, public QvCCore {
 public:
  explicit QvCTree(TsWidgetRec* widget);
  bool seesCreationMessages() const override { return false; }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;

  // The item's TsTreeItem (its data), null when it cannot be read.
  TsTreeItem* GetItemData(HTREEITEM item) const;
  // The clock of the last expansion or collapse (a test may set its own).
  QvTreeToggleClock toggleClock;

 private:
  TsTreeWidgetRec* tree() const;
  bool onSelChanged(fw::Message& m);
  bool onItemExpanding(fw::Message& m);
  bool onItemExpanded(fw::Message& m);
  bool onDblClk(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onRightButtonDown(fw::Message& m);
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onHelp(fw::Message& m);

  HTREEITEM savedCaret_ = nullptr;
  // A node without children yet that the user is expanding: reported at
  // once (the control does not expand it), not again when it expands.
  HTREEITEM expandingEmpty_ = nullptr;
  bool rightButtonDown_ = false;
};

// The monotonic milliseconds the tree windows time toggles with.
std::int64_t qvTreeClockNow();

void qvInstallTreeWindows();
