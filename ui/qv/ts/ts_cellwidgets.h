// The character-cell screen's widgets: the base window and the character
// windows as toolkit objects, their records' resources kept in step with
// the cell model (ts_cells.h) behind the views the toolkit's services use.
// Portable; the base's native window and painter are added by the window
// layer through the host functions.
#pragma once

#include "ts_cells.h"
#include "ts_classes_objects.h"
#include "ts_classes_shells.h"
#include "ts_views.h"

class TsEventRec;

class TsBaseWidget : public TsBaseWidgetRec, public TsBaseView, public TsCellHost {
 public:
  using TsBaseWidgetRec::TsBaseWidgetRec;
  // Working copies share nothing of the model.
  TsBaseWidget(const TsBaseWidget& other) : TsBaseWidgetRec(other), TsBaseView(), TsCellHost() {}
  TS_OBJECT_CLONE(TsBaseWidget)

  // The views' operations.
  void recomputeSize() override;
  void redrawCells(int firstRow, int lastRow, int firstColumn, int lastColumn) override;
  bool refreshStacking() override;
  void updateCaret() override;
  void pushWindowOnTop(TsCWinView* window) override;
  void appendWindowAtBottom(TsCWinView* window) override;
  void unlinkWindow(TsCWinView* window) override;
  void raiseWindow(TsCWinView* window) override;
  void redrawMovedWindow(TsCWinView* window, int oldRow, int oldColumn) override;
  void redrawAll(int mode) override;
  void serializeGrid(char* buffer, int size) override;

  // The host's pointer and focus steps: the window's "callback" list and
  // the base's "setFocusCallback" list, with the event being handled.
  void pointer(TsCellWin* window, const TsCellPointerData& data) override;
  void setFocus() override;
  // The cell metrics of the 80- or 132-column font set (8 x 16 while the
  // set has no metrics), the widget's size, the size request to the
  // parent, the painter of the window.
  void fontMetrics(bool wide, int* width, int* height, int* ascent) override;
  bool pixelSize(int* width, int* height) override;
  void requestSize(int width, int height) override;
  TsCellPainter* beginPaint() override;
  void placeComposition(int x, int y) override;
  void resetComposition() override;
  void endPaint(TsCellPainter* painter) override;

  // ---- The widget's window ----
  // A drawing window, child of PARENT, with the widget's name.
  void createWindow(void* parentWindow) override;
  // Painting resumes; the exposed cells are painted again.
  void expose(int x, int y, int width, int height) override;
  void buttonEvent(TsEventRec* event) override;
  void motionEvent(TsEventRec* event) override;
  // Keys classified as keypress or traversal, and characters, run the
  // "keypressEvent" list and are consumed.
  bool handleKeyEvent(TsEventRec* event) override;

  // Pointer input in pixels, with its event.
  void pointerEvent(TsEventRec* event, int kind, int button, unsigned state, int x, int y);

  // The records' values into the model and back, around each operation.
  void pullWindows();
  void pushWindows();

  TsCellBase* grid = nullptr;  // owned; null in working copies
  TsEventRec* currentEvent = nullptr;
};

class TsCWinWidget : public TsCWinWidgetRec, public TsCWinView {
 public:
  using TsCWinWidgetRec::TsCWinWidgetRec;
  TsCWinWidget(const TsCWinWidget& other) : TsCWinWidgetRec(other), TsCWinView() {}
  TS_OBJECT_CLONE(TsCWinWidget)

  void putStringAt(int row, int column, const char* text, int attributes) override;
  void writeText(const char* text, int length) override;
  void fillArea(int a, int b, int c, int d, int e) override;
  void drawBox(int column, int row, int width, int height, int style) override;
  void drawBorder(int value) override;
  void setBorderAttributes(int attributes) override;
  void eraseCells(int firstRow, int lastRow, int firstColumn, int lastColumn) override;
  void clearCells(int firstRow, int lastRow, int firstColumn, int lastColumn) override;
  void setColor(int color) override;
  void setCursorStyle(int style) override;
  void setCursorPosition(int row, int column) override;
  void toggleCellAttribute(int row, int column, int bits) override;
  void modifyCellAttributes(int row, int column, int count, int operation, int value) override;
  void copyOverlap(TsCWinView* other) override;
  bool moveTo(int row, int column) override;
  void resizeWindow(int rows, int columns) override;
  void dumpCells(char* buffer, int size) override;

  // The record's and view's values into the model, and back.
  void pull();
  void push();

  TsCellWin* cells = nullptr;  // owned; null in working copies
};

// A painter on the base's window (null without one) and its end: GDI on
// Windows (ts_cellwidgets_win32.cpp), none elsewhere.
TsCellPainter* tsCellPainterFor(TsBaseWidget* base);
void tsCellPainterDone(TsCellPainter* painter);

// The model's window behind a view, or null.
TsCellWin* tsCellWinOf(TsCWinView* view);
