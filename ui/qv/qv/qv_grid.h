// The grid window's decisions over the grid kit's model: which user actions
// become grid events, when they are deferred and how they are flushed,
// how cell styles are adjusted for drawing, what keys do, and where Enter
// and Tab move the current cell. QvGridLogic is portable; the window
// QvCGrid (qv_grid_win32.h) derives from it and gives it the platform: key
// events to the widget, the modifier state, posted clicks, the message
// queue and the wheel setting.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gridkit.h"
#include "ts_shell.h"

// One grid event: 13 values; -1 (and a null text) is "not set".
struct GridEventRecord {
  std::int32_t row = -1, column = -1, columnWidth = -1, rowHeight = -1;
  std::int32_t top = -1, left = -1, bottom = -1, right = -1;
  std::int32_t selected = -1, reason = -1;
  std::int32_t kind = 1;  // low byte: the send flag (a flush's mode)
  std::optional<std::u16string> text;
  std::optional<std::string> convertedText;  // filled in by the widget
  bool operator==(const GridEventRecord&) const = default;
};

// What the grid's export (shortcut files, record links) reads of its
// widget.
struct QvGridExportInfo {
  std::vector<std::u16string> dragNames;  // entry i: column i's "table.field"
  std::u16string queryFilter, linkFilter;  // the filter texts of kinds 1 and 0
  bool hasShell = false;
  std::u16string session;  // the shell's name
  std::int32_t company = 0;
};

// What the grid needs of its widget (the grid widget implements it).
class QvGridWidget {
 public:
  virtual ~QvGridWidget() = default;
  // Event reporting is on (the widget switches it off while it changes the
  // grid itself).
  virtual bool eventsOn() const = 0;
  // The widget's callback operation; its result.
  virtual int callCallback(const GridEventRecord& event) = 0;
  // The widget's focus list defers changes; mark the widget's entry
  // changed; commit the changed fields of the focus list.
  virtual bool defers() const = 0;
  virtual void markChanged() = 0;
  virtual void commitChangedFields() = 0;
  // The resources "protocol" and "gridFooter".
  virtual std::int32_t protocol() const = 0;
  virtual bool gridFooter() const = 0;
  // The widget is changing the selection itself.
  virtual bool changingSelection() const { return false; }
  // The popup menu command ID (menu identifier minus 0x8000).
  virtual void popupCommand(int /*id*/) {}
  // The menu of the widget's popup-menu widget (the system's menu handle);
  // null when it has none.
  virtual void* popupMenu() const { return nullptr; }
  // What the export reads; false when the widget has no drag names (then
  // nothing is exported).
  virtual bool exportInfo(QvGridExportInfo* /*info*/) { return false; }
};

// The deferred cell events: a reason under a (row, column) pair, -1 for
// the size events' other half. The pair is the key, so every cell and
// line has its own entry whatever its numbers.
class QvCGridEventMap {
 public:
  void remove(std::int32_t row, std::int32_t column) { map_.erase({row, column}); }
  std::int32_t* set(std::int32_t row, std::int32_t column, std::int32_t reason);
  bool lookup(std::int32_t row, std::int32_t column, std::int32_t* reason) const;
  std::size_t count() const { return map_.size(); }
  void removeAll() { map_.clear(); }
  // In visiting order: rows from -1 up, inside them columns from -1 up.
  const std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t>& entries() const {
    return map_;
  }

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> map_;
};

// Control ids the grid's rules name.
namespace qvgridctl {
inline constexpr std::uint32_t kEdit = 52512, kStatic = 52513, kZoomEdit = 173, kDate = 101,
                               kTime = 102, kDropDownList = 171, kCheckBox = 174,
                               kFilterBitmap = 185;
// User attributes: "Synchronization style for grid", "Display only cell",
// the cell's tooltip.
inline constexpr std::uint32_t kAttrSynchronized = 172, kAttrDisplayOnly = 61209,
                               kAttrTooltip = 51022;
}  // namespace qvgridctl

// Server key codes of the moves.
namespace qvgridkey {
inline constexpr std::uint32_t kTab = 9, kBackTab = 524, kDown = 512, kUp = 513;
}

// System colour indexes the style rules use.
namespace qvsyscolor {
inline constexpr int kWindowText = 8, kButtonFace = 15, kGrayText = 17;
}

class QvGridLogic : public GkGridCore {
 public:
  // WIDGET may be null (no events); GRIDTYPE: 1 and 4 whole-record, 3 and
  // 4 transposed.
  QvGridLogic(QvGridWidget* widget, std::uint32_t gridType);
  ~QvGridLogic() override;

  // --- events ---------------------------------------------------------------
  void FlushPendingEvents(int mode);
  void FlushCellEvents(int mode);
  void FlushSelectionEvents(int mode);
  // The widget's callback result; nothing without widget or reporting.
  int SendGridEvent(GridEventRecord event);
  void ReportCellChange(GkIndex row, GkIndex column);
  void ReportColumnWidth(GkIndex column, int width);
  void ReportRowHeight(GkIndex row, int height);
  bool isCellChecked(GkIndex row, GkIndex column) const;
  // The drop-down list of the current cell changed its selection: reason
  // 12, deferred in the event map while the widget defers.
  void ReportListSelection();

  // --- accessors for the widget ----------------------------------------------
  void setSelectionPending(bool on) { selectionPending = on; }
  bool getSelectionPending() const { return selectionPending; }
  void setReportCurrentCell(bool on) { reportCurrentCell = on; }
  bool getReportCurrentCell() const { return reportCurrentCell; }
  void setTypeAhead(TsTypeAheadBuffer* buffer) { typeAhead = buffer; }
  bool typeAheadActive() const { return widget && typeAhead && typeAhead->active; }
  void markReported(GkIndex row, GkIndex column) { reportedCells.insert(key(row, column)); }
  bool isReported(GkIndex row, GkIndex column) const {
    return reportedCells.count(key(row, column)) != 0;
  }
  void removeReported(GkIndex row, GkIndex column) { reportedCells.erase(key(row, column)); }
  bool anyReported() const { return !reportedCells.empty(); }
  void setLastClick(GkIndex row, GkIndex column) {
    lastClickRow = row;
    lastClickColumn = column;
  }
  void resetLastClick() { setLastClick(-1, -1); }
  void SetDateControlValue(const std::u16string& date);

  // --- keys and navigation ---------------------------------------------------
  // The grid's key processing; see the source for the rules.
  bool ProcessGridKey(void* sender, std::uint32_t message, std::uint32_t key, unsigned repeat,
                      unsigned flags);
  bool HandleEnterKey(std::uint32_t key);
  // Whether (ROW, COLUMN) can take the current cell in a VERTICAL (or a
  // horizontal) move.
  bool canTakeCurrentCell(GkIndex row, GkIndex column, bool vertical) const;
  bool StepCell(GkIndex& row, GkIndex& column, int direction);  // 0 up, 1 left, 2 down, 3 right
  bool WrapCell(int direction, GkIndex& row, GkIndex& column);  // 1 up .. 4 right
  void StartTypeAhead();
  void ResumeTypeAhead();
  void MoveByKey(std::uint32_t serverKey);
  void GoToRow(GkIndex row);
  void GoToColumn(GkIndex column);
  void MoveToNextCell();
  // The type-ahead filter every other message meets first: while the grid
  // has a widget and type-ahead is active, the buffer may keep MESSAGE
  // (true: handled no further).
  bool FilterMessage(const TsQueuedMessage& message) {
    return typeAheadActive() && typeAhead->queue(message);
  }
  // The release of a key (Shift ends a keyboard header selection).
  void OnKeyUp(std::uint32_t key);
  // The left button's release ends a mouse selection: in multi-range mode
  // a selection that moved off its anchor is reported (reason 3, or the
  // changed mark while the widget defers). True when it reported.
  bool EndMouseSelection();
  // The end of a click (after the button's release and EndMouseSelection):
  // the header report the click's press prepared, unless the selection
  // moved (then it is skipped once).
  void FinishClick();
  // The wheel: one message, one step, whatever its DELTA; MKFLAGS as the
  // message gives them (MK_SHIFT 4).
  void OnWheel(int delta, unsigned mkFlags);
  // Whether the popup menu may show, and for which row: by keyboard from
  // the selection's top row, by mouse on HIT.
  bool PopupMenuRow(bool byKeyboard, const GkHit& hit, GkIndex* row) const;
  bool isRowSelected(GkIndex row) const;
  GkRect GetCellOrigin(GkIndex row, GkIndex column) const;

  bool transposed() const { return gridType == 3 || gridType == 4; }
  bool wholeRecord() const { return gridType == 1 || gridType == 4; }

  // --- kit operations the grid answers ---------------------------------------
  void onComposeStyle(GkIndex row, GkIndex column, GkStyle& style) override;
  void onMovedCurrentCell(GkIndex row, GkIndex column) override;
  bool findNextCell(int direction, GkIndex& row, GkIndex& column) override;
  bool processKeys(void* sender, std::uint32_t message, std::uint32_t key, unsigned repeat,
                   unsigned flags) override;
  void onLeftClick(GkIndex row, GkIndex column, unsigned flags) override;
  void onDoubleClick(GkIndex row, GkIndex column, unsigned flags) override;
  void onCellModified(GkIndex row, GkIndex column) override;
  void onMovedRows(GkIndex first, GkIndex last, GkIndex dest) override;
  void onMovedCols(GkIndex first, GkIndex last, GkIndex dest) override;
  bool canTrackRowHeight(GkIndex /*row*/, int height) override { return height > 14; }
  bool canTrackColWidth(GkIndex /*column*/, int width) override { return width != 0; }
  void storeRowHeight(GkIndex row, int height) override;
  void storeColWidth(GkIndex column, int width) override;
  void onStartSelection(GkIndex row, GkIndex column) override;
  void onChangedSelection(const GkRange* range, bool dragging) override;
  bool canChangeSelection(const GkRange* range, bool continuing) override;
  void onInitialUpdate() override;
  // A click on a cell's button: the zoom edit and the check box report
  // reason 11 (see the source for deferral).
  void onCellButtonClicked(GkIndex row, GkIndex column, GkControl* control) override;

  // --- the platform (the window overrides these) ----------------------------
  // A key-pressed (5), released (6) or character (7) event to the widget;
  // its answer (non-zero: taken).
  virtual int sendKeyEvent(int /*kind*/, std::uint32_t /*key*/) { return 0; }
  // Shift 1, Ctrl 4, Alt 8 now.
  virtual unsigned modifierState() const { return 0; }
  // Posts a mouse MESSAGE with the MK_ flags at a client point.
  virtual void postMouse(std::uint32_t /*message*/, unsigned /*mkFlags*/, int /*x*/, int /*y*/) {}
  // Removes the keyboard messages still queued for the focus window.
  virtual void removeQueuedKeys() {}
  // Sends a replayed type-ahead message to the grid; false when the
  // replay must stop (the grid went away).
  virtual bool replayMessage(const TsQueuedMessage& message);
  // Scrolls sideways as WM_HSCROLL with CODE would.
  virtual void hscroll(int /*code*/) {}
  // The system's wheel scroll lines (-1 or 0xFFFFFFFF: one screen).
  virtual int wheelScrollLines() { return 3; }

  // --- members ----------------------------------------------------------------
  QvGridWidget* widget;
  GkRange pendingSelection{};
  bool selecting = false;
  const std::uint32_t gridType;
  const GridEventRecord eventDefaults{};
  bool edgeSelect = false, ctrlSelect = false, rangesPruned = false;
  bool selectionMoved = false;
  int moveCause = 0;  // 0 none, 1 keyboard navigation, 3 a click in a cell
  QvCGridEventMap eventMap;
  bool arrowCursor = false;
  GkIndex lastClickRow = -1, lastClickColumn = -1;
  bool selectionPending = false;
  // A header click's report, sent when the click ends.
  std::optional<GridEventRecord> pendingClick;
  bool reportCurrentCell = true;
  GkIndex typeAheadRow = -1, typeAheadColumn = -1;
  TsTypeAheadBuffer* typeAhead = nullptr;
  std::unordered_set<std::uint64_t, GkCellHash> reportedCells;

  // A navigation search tests at most this many cells (a grid of huge
  // counts with nothing that can take the current cell ends the search).
  static constexpr std::int64_t kSearchBudget = 1 << 20;

 protected:
  static std::uint64_t key(GkIndex row, GkIndex column) {
    return std::uint64_t(std::uint32_t(row)) << 32 | std::uint32_t(column);
  }
  bool defersNow() const { return widget && widget->defers(); }
  void deferOrSend(std::int32_t row, std::int32_t column, std::int32_t reason,
                   const GridEventRecord& event);
  void clickCell(GkIndex row, GkIndex column, unsigned mkFlags, bool doubleClick);
  bool offer(int kind, std::uint32_t key) { return sendKeyEvent(kind, key) != 0; }
  bool kit(void* sender, std::uint32_t message, std::uint32_t key, unsigned repeat,
           unsigned flags) {
    return GkGridCore::processKeys(sender, message, key, repeat, flags);
  }
  void beginSearch() { budget_ = kSearchBudget; }
  void pruneSelection(const GkRange& added);
  // The press of a click: its immediate reports and the header report it
  // prepares; false when the kit's own click handling is skipped.
  bool clickReports(GkIndex row, GkIndex column, unsigned flags);
  std::int64_t budget_ = kSearchBudget;
};
