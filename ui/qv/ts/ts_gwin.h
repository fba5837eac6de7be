// The graphics window: a composite whose content is graphic parts it draws
// itself. It keeps the parts in one stacking order, queues snapshots of
// changed parts for erasure, repaints only what changed since the last
// drawing pass and draws a grid under the parts.
//
// Portable: drawing goes through a TsGCanvas (ts_gpart.h); the window's
// device context and its native window are the platform's.
#pragma once

#include "ts_calldata.h"
#include "ts_classes_shells.h"
#include "ts_gpart.h"
#include "ts_views.h"

class TsGWinWidget : public TsGWinWidgetRec, public TsGWinView {
 public:
  using TsGWinWidgetRec::TsGWinWidgetRec;
  // A working copy holds no parts.
  TsGWinWidget(const TsGWinWidget& other) : TsGWinWidgetRec(other), TsGWinView() {}
  // Releases and deletes every part and snapshot.
  ~TsGWinWidget() override;
  TS_OBJECT_CLONE(TsGWinWidget)

  // Positions: 0 first (top), 1 last (bottom), 2 directly below REFERENCE,
  // 3 directly above it. A reference that is not one of this window's
  // top-level parts places the part first. Null for an unknown type code.
  TsGPartRec* createPart(int id, int type, int position, TsGPartRec* reference) override;
  void deletePart(TsGPartRec* part) override;
  void deleteAllParts() override;
  // Ids naming no part, the composite itself or a composite holding it are
  // skipped: no part becomes its own member.
  void setGroupMembers(TsGPartRec* composite, int count, const int* ids) override;
  void ungroupPart(TsGPartRec* composite) override;
  TsGPartRec* findPartAt(int x, int y) override;
  // The number of top-level parts meeting the rectangle; the ids of the
  // first MAXIMUM of them (top to bottom) go to IDS.
  int findPartsInRect(int x, int y, int width, int height, int maximum, int* ids);
  void findPartsInRect(int x, int y, int width, int height, int maximum, int* ids,
                       int* count) override;
  void addToUpdateRect(int x, int y, int width, int height);
  // The drawing pass into CANVAS (null: nothing is drawn, the bookkeeping
  // still runs).
  void drawContents(TsGCanvas* canvas, bool full);
  // A pass on device context DC of the window.
  void paint(void* dc, bool full) override;
  void callPopupCallback(int command) override;

  // The widget's side.
  void expose(int x, int y, int width, int height) override;
  // A child window (clipping siblings and children) of the widget's size
  // plus its border on each side, which only the widget moves.
  void createWindow(void* parentWindow) override;
  void applyWindowGeometry() override;
  void buttonEvent(TsEventRec* event) override;
  void motionEvent(TsEventRec* event) override;
  // The window keeps its size and position: it prefers what it has.
  int queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) override;
  // A child gets what it asks for (nothing for a query only).
  int geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                      TsWidgetGeometry* reply) override;

  bool eraseAllPending = false;  // a grid value changed: erase everything first
  bool resizePending = false;    // moved or sized: the next expose is full

 private:
  // Step 1 of grouping and ungrouping: the members go back to the top of
  // the window's parts, in their order.
  void freeMembers(TsGPartRec* composite);
  // Detaches PART from the list that holds it.
  void detach(TsGPartRec* part);
  TsGRect takeUpdateRect();
  void drawGrid(TsGCanvas* canvas, const TsGRect& update, const TsGRect& client);
  void runCallback(TsEventRec* event);
};
