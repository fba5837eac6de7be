// QvCGrid, the native window of the grid widget: the kit's grid window
// with the grid's decisions (QvGridLogic) and the layer's core (QvCCore).
// The window gives the decisions their platform: key events to the widget,
// the modifier state, posted clicks, the message queue and the wheel
// setting; and it answers the messages of its own: focus, keys, wheel,
// cursor, help, palette, popup menu and commands.
#pragma once

#include "gridkit_win32.h"
#include "qv_core.h"
#include "qv_frame.h"
#include "qv_grid.h"
#include "qv_gridexport.h"

#include <functional>
#include <memory>
#include <string>

class QvGridLink;
class QvCGridDateTime;

// The control identifier the widget creates the grid with; the frame and
// the menu bar find the grid by it.
inline constexpr UINT kQvGridControlId = 1234;
// A press on a selected row starts a drag once the pointer is more than
// this many pixels away from the press in x or in y.
inline constexpr int kQvDragThreshold = 3;

// What the grid's export takes from the application; empty functions take
// the defaults: the host of record links (qvLinkHostName) with no
// environment or shell, the user's desktop folder, shortcut writing on,
// the runtime's temporary directory.
struct QvGridExportHooks {
  std::function<QvShortcutConnection()> connection;
  std::function<std::wstring()> desktopDirectory;
  std::function<bool()> shortcutsEnabled;
  std::function<std::wstring()> tempDirectory;
};
QvGridExportHooks& qvGridExportHooks();

class QvCGrid : public QvGridLogic, public GkGridWnd, public QvCCore, public QvShortcutWriter {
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

  // ---- the cell controls' windows (qv_gridcontrols_win32.cpp) ----
  // After the controls' registration: the live pickers of the date and
  // time cells.
  void onInitialUpdate() override;
  // The live picker of the date (true) or time cell control (null: none).
  QvCGridDateTime* dateWindow(bool date) const;
  // The focus left a control window of the grid for a window elsewhere.
  void ControlFocusLeft();

  // ---- the export of selected rows (qv_gridexport_win32.cpp) ----
  // Command 0xAFF8: the shortcut file of the selection on the desktop, as
  // a new file (an existing one is never replaced); false when nothing
  // was written.
  bool WriteShortcutFile() override;
  // The session name, a new GUID, ".qvl".
  std::u16string BuildShortcutFileName();
  // The shortcut file's text of SELECTION; empty without drag names.
  std::u16string BuildShortcutText(const std::vector<GkRange>& selection);
  // The record link of SELECTION as the internal multibyte text in
  // moveable global memory (null: none).
  HGLOBAL BuildRecordLink(const std::vector<GkRange>& selection);
  // Writes queryText as UTF-16 to the temporary directory under NAME; the
  // full path, empty on failure.
  std::wstring WriteTempShortcutFile(const std::u16string& name);
  // The dropped-file list of the drag's shortcut file into *HANDLE (a
  // caller's block, which must hold the list, or null for a new one).
  bool RenderDropFiles(HGLOBAL* handle);
  // Prepares a drag of SELECTION: its shortcut name and text; false when
  // the text is empty (nothing is dragged).
  bool PrepareDrag(const std::vector<GkRange>& selection);
  std::u16string queryText, shortcutName;
  std::wstring tempShortcutPath;

  // ---- the drag of selected rows (qv_griddrag_win32.cpp) ----
  // The drag of SELECTION pressed at CLICK (client point): nothing until
  // the pointer leaves the drag box with the button held, then the OLE
  // drag (copy) of the record link and the dropped shortcut file. The drop
  // effect; DROPEFFECT_NONE when nothing was dropped.
  DWORD StartDrag(const std::vector<GkRange>& selection, POINT click);

 protected:
  void beforePaint(HDC dc) override;
  void drawControl(HDC dc, GkControl* control, const RECT& rect, const GkStyle& style,
                   bool pressed) override;
  // The drop-down list's open list ignores visual styles.
  void dropListMade(HWND list) override;

 private:
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  void helpAt(POINT client, int mode);
  // Whole-record grids: a press, release or double click on a cell acts on
  // its row's header cell (M's point is moved to that cell's centre).
  void mapToRecord(fw::Message& m);
  // The press of the left button before the kit's handling (POINTER is
  // the press's own point, before any mapping): on a selected row without
  // Ctrl a drag; false when the press is consumed.
  bool onLeftButtonDown(fw::Message& m, POINT pointer);
  void detachDrag();
  class DragData;
  DragData* dragData_ = nullptr;  // the running drag's data object
  // The focus comes from or goes to a control window of the grid.
  bool ownWindow(HWND window) const;
  std::unique_ptr<QvCGridDateTime> dateWindow_, timeWindow_;
};

// Installs the grid widget's windows: QvCGrid windows linked to their
// widget; the date and time cells take the user's locale.
void qvInstallGridWindows();
// The date and time cells' names and default pictures from the user's
// locale.
void qvLoadGridDateLocale();
