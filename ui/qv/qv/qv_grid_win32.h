// QvCGrid, the native window of the grid widget: the kit's grid window
// with the grid's decisions (QvGridLogic) and the layer's core (QvCCore).
// The window gives the decisions their platform: key events to the widget,
// the modifier state, posted clicks, the message queue and the wheel
// setting; and it answers the messages of its own: focus, keys, wheel,
// cursor, help, palette, popup menu and commands.
#pragma once

#include "gridkit_win32.h"
#include "qv_core.h"
#include "qv_grid.h"

#include <memory>

class QvGridLink;

// The control identifier the widget creates the grid with; the frame and
// the menu bar find the grid by it.
inline constexpr UINT kQvGridControlId = 1234;

class QvCGrid : public QvGridLogic, public GkGridWnd, public QvCCore {
 public:
  // WIDGET is the toolkit widget (key events, focus and help); EVENTS is
  // the widget's grid side (grid events, deferral, resources).
  QvCGrid(TsWidgetRec* widget, QvGridWidget* events, std::uint32_t gridType);
  ~QvCGrid() override;
  void postNcDestroy() override { delete this; }

  // Creates the window as the widget does: a child with clipped siblings,
  // a horizontal scroll bar and, for grid type 0, a vertical one, with
  // control identifier 1234.
  bool createWindow(HWND parent, const RECT& rect, bool visible = true);

  LRESULT windowProc(fw::Message& m) override;
  // The widget's grid side (null: none).
  QvGridWidget* events() const { return QvGridLogic::widget; }

  // The platform of the decisions.
  int sendKeyEvent(int kind, std::uint32_t key) override;
  unsigned modifierState() const override;
  void postMouse(std::uint32_t message, unsigned mkFlags, int x, int y) override;
  void removeQueuedKeys() override;
  bool replayMessage(const TsQueuedMessage& message) override;
  void hscroll(int code) override;
  int wheelScrollLines() override;

  // The grid widget's link when the window is the widget's (owned).
  std::unique_ptr<QvGridLink> link;

 protected:
  void beforePaint(HDC dc) override;

 private:
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  void helpAt(POINT client, int mode);
};

// Installs the grid widget's windows: QvCGrid windows linked to their widget.
void qvInstallGridWindows();
