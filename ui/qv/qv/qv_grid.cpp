// The grid window's decisions over the kit model: events, deferral, flush,
// style adjustments, keys and current-cell navigation.
#include "qv_grid.h"

#include <algorithm>

#include "qv_gridcontrols.h"

namespace {
// Mouse messages and key flags the posted clicks use (the system's values).
constexpr std::uint32_t kLButtonDown = 0x0201, kLButtonUp = 0x0202, kLButtonDblClk = 0x0203;
constexpr unsigned kMkLButton = 0x1, kMkShift = 0x4, kMkControl = 0x8;
// WM_HSCROLL codes.
constexpr int kSbPageLeft = 2, kSbPageRight = 3, kSbEndScroll = 8;

// The controls whose edits count as a value change in ReportCellChange. A check box is not among
// them: it reports through onCellButtonClicked.
bool isValueControl(std::uint32_t control) {
  using namespace qvgridctl;
  return control == kEdit || control == kZoomEdit || control == kDate || control == kTime;
}
}  // namespace

// One slot per cell, so a later reason replaces the earlier one. Row heights are kept under column
// -1 and column widths under row -1, which keeps them apart from the events of real cells.
std::int32_t* QvCGridEventMap::set(std::int32_t row, std::int32_t column, std::int32_t reason) {
  std::int32_t& slot = map_[{row, column}];
  slot = reason;
  return &slot;
}

bool QvCGridEventMap::lookup(std::int32_t row, std::int32_t column, std::int32_t* reason) const {
  auto it = map_.find({row, column});
  if (it == map_.end()) return false;
  if (reason) *reason = it->second;
  return true;
}

QvGridLogic::QvGridLogic(QvGridWidget* w, std::uint32_t type) : widget(w), gridType(type) {
  reportedCells.reserve(13);
}

QvGridLogic::~QvGridLogic() = default;

void QvGridLogic::onInitialUpdate() {
  // The kit's own controls first (its static stays), then the grid's: its
  // edit replaces the kit's as the default.
  gkControlFactory().registerDefaults(*this);
  qvRegisterGridControls(*this);
}

// Reports a list choice in the current cell as reason 12. When deferring, only the cell and the
// reason are noted and the value is read at the flush; otherwise an edited control is stored
// first, so that the callback finds the new value in the cell.
void QvGridLogic::ReportListSelection() {
  GkIndex r = 0, c = 0;
  if (!currentCell(&r, &c)) return;
  GridEventRecord e = eventDefaults;
  e.row = r;
  e.column = c;
  e.reason = 12;
  if (defersNow()) {
    widget->markChanged();
    eventMap.set(r, c, 12);
    return;
  }
  if (GkControl* control = currentControl(); control && control->isModified()) control->store();
  SendGridEvent(e);
}

void QvGridLogic::onCellButtonClicked(GkIndex row, GkIndex column, GkControl*) {
  GkStyle s = composeStyle(row, column);
  // A style without an enabled value counts as enabled and one without a read-only value as
  // writable; a cell without a control of its own is ignored.
  if (!s.control || !s.enabled.value_or(true) || s.readOnly.value_or(false)) return;
  std::uint32_t id = *s.control;
  if (id != qvgridctl::kZoomEdit && id != qvgridctl::kCheckBox) return;
  GridEventRecord e = eventDefaults;
  e.row = row;
  e.column = column;
  e.reason = 11;
  if (id == qvgridctl::kZoomEdit || !defersNow()) {
    // At once, with the cell's value, also when the widget defers.
    if (widget) widget->commitChangedFields();
    e.text = valueOf(row, column);
    SendGridEvent(e);
    return;
  }
  // isCellChecked asks whether the cell is synchronized, not whether its box is ticked. For other
  // cells the clicks toggle the stored event: two clicks leave none, three leave one.
  if (!isCellChecked(row, column)) {
    // Deferred: a second click takes the first one's event back.
    widget->markChanged();
    if (eventMap.lookup(row, column, nullptr))
      eventMap.remove(row, column);
    else
      eventMap.set(row, column, 11);
    return;
  }
  // A synchronized cell ends the waiting: changed fields and stored events go out first, so this
  // click arrives after what preceded it.
  widget->commitChangedFields();
  FlushPendingEvents(1);
  SendGridEvent(e);
}

// --- events ---------------------------------------------------------------------

int QvGridLogic::SendGridEvent(GridEventRecord e) {
  // The one gate for grid events: without a widget, or with its events off, the answer is 0 and
  // nothing is sent.
  if (!widget || !widget->eventsOn()) return 0;
  // Reasons 3 to 6 are the selection events. They need no row height, so that field carries the
  // modifier keys: Shift with Ctrl gives 0x3000.
  if (e.reason >= 3 && e.reason <= 6) {
    unsigned m = modifierState();
    std::int32_t mask = 0;
    if (m & gkkey::kModShift) mask |= 0x1000;
    if (m & gkkey::kModCtrl) mask |= 0x2000;
    if (m & gkkey::kModAlt) mask |= 0x800;
    e.rowHeight = mask;
  }
  return widget->callCallback(e);
}

void QvGridLogic::deferOrSend(std::int32_t row, std::int32_t column, std::int32_t reason,
                              const GridEventRecord& e) {
  if (defersNow()) {
    widget->markChanged();
    eventMap.set(row, column, reason);
    return;
  }
  SendGridEvent(e);
}

// True when the cell's synchronized attribute is exactly "ON"; a missing attribute means false.
bool QvGridLogic::isCellChecked(GkIndex row, GkIndex column) const {
  GkStyle s = composeStyle(row, column);
  const std::u16string* v = s.userAttribute(qvgridctl::kAttrSynchronized);
  return v && *v == u"ON";
}

void QvGridLogic::ReportCellChange(GkIndex row, GkIndex column) {
  // Marked in both modes; after a synchronized cell's flush, which clears
  // the current cell's mark.
  struct Mark {
    QvGridLogic* g;
    GkIndex r, c;
    ~Mark() { g->markReported(r, c); }
  } mark{this, row, column};
  GkStyle s = composeStyle(row, column);
  // A style without a control falls back to the grid's default control.
  if (!isValueControl(s.control.value_or(defaultControl()))) return;
  GridEventRecord e = eventDefaults;
  e.row = row;
  e.column = column;
  e.reason = 0;
  // In deferring mode a synchronized cell sends everything stored and then itself at once; other
  // cells only leave an entry for the next flush.
  if (defersNow() && isCellChecked(row, column)) {
    widget->commitChangedFields();
    FlushPendingEvents(1);
    SendGridEvent(e);
    return;
  }
  deferOrSend(row, column, 0, e);
}

void QvGridLogic::ReportColumnWidth(GkIndex column, int width) {
  GridEventRecord e = eventDefaults;
  e.column = column;
  e.columnWidth = width;
  e.reason = 8;
  deferOrSend(-1, column, 8, e);
}

void QvGridLogic::ReportRowHeight(GkIndex row, int height) {
  GridEventRecord e = eventDefaults;
  e.row = row;
  e.rowHeight = height;
  e.reason = 7;
  deferOrSend(row, -1, 7, e);
}

void QvGridLogic::FlushPendingEvents(int mode) {
  FlushCellEvents(mode);
  FlushSelectionEvents(mode);
}

void QvGridLogic::FlushCellEvents(int mode) {
  // The map is ordered by (row, column): the visit of every row from -1 to
  // the row count and every column from -1 to the column count, at the
  // cost of the stored events only.
  auto entries = eventMap.entries();
  // The loop walks its own copy. A callback that stores a new event puts it into the emptied map,
  // where it waits for the next flush and does not disturb this one.
  eventMap.removeAll();
  for (const auto& [cell, reason] : entries) {
    const auto [row, column] = cell;
    GkIndex cr = 0, cc = 0;
    if (currentCell(&cr, &cc)) {
      // Writes the text being edited into the model, so that valueOf below reads it, and drops the
      // mark so that the next edit is reported again.
      removeReported(cr, cc);
      storeCurrentCell();
    }
    GridEventRecord e = eventDefaults;
    e.kind = mode;
    e.row = row;
    e.column = column;
    e.reason = reason;
    // Sizes are read now, not when the event was stored: three drags of one row border give a
    // single event with the final height.
    if (reason == 7) e.rowHeight = rowHeight(row);
    if (reason == 8) e.columnWidth = colWidth(column);
    // Reasons 0 and 12, and reason 11 on a check box, carry the cell's text; the others go without
    // it.
    bool valueEvent = reason == 0 || reason == 12;
    if (reason == 11)
      valueEvent =
          composeStyle(row, column).control.value_or(defaultControl()) == qvgridctl::kCheckBox;
    if (valueEvent) {
      e.text = valueOf(row, column);
      if (defersNow()) {
        // While the widget defers, onMovedCurrentCell stays silent, so the move to the cell
        // (reason 14) is told here, just before its value.
        GridEventRecord moved = eventDefaults;
        moved.kind = mode;
        moved.row = row;
        moved.column = column;
        moved.reason = 14;
        SendGridEvent(moved);
      }
    }
    SendGridEvent(e);
  }
}

void QvGridLogic::FlushSelectionEvents(int mode) {
  if (!selectionPending) return;
  bool first = true;
  // Works on a copy, because a callback may change the selection during the loop.
  for (const GkRange& r : std::vector<GkRange>(selection())) {
    GridEventRecord e = eventDefaults;
    e.kind = mode;
    // A single full row is reason 5 and a single full column reason 6; anything else is reason 3
    // with its rectangle. Row 2 alone gives reason 5 with row 2, while rows 2 to 4 give reason 3
    // with top 2 and bottom 4.
    if (r.kind == kGkRows && r.top == r.bottom) {
      e.reason = 5;
      e.row = r.top;
    } else if (r.kind == kGkColumns && r.left == r.right) {
      e.reason = 6;
      e.column = r.left;
    } else {
      e.reason = 3;
      e.top = r.top;
      e.left = r.left;
      e.bottom = r.bottom;
      e.right = r.right;
    }
    // The first range carries 0 like a plain click, the following ones 2 like clicks that add with
    // Ctrl.
    e.selected = first ? 0 : 2;
    first = false;
    SendGridEvent(e);
  }
  selectionPending = false;
}

void QvGridLogic::SetDateControlValue(const std::u16string& date) {
  if (GkControl* c = control(qvgridctl::kDate)) c->setValue(date + u":00:00:00");
}

// An empty rectangle at the cell's top left corner; the cell's size is not in it.
GkRect QvGridLogic::GetCellOrigin(GkIndex row, GkIndex column) const {
  GkRect r = cellRect(row, column);
  return {r.left, r.top, r.left, r.top};
}

// --- what the kit asks -------------------------------------------------------------

void QvGridLogic::onComposeStyle(GkIndex row, GkIndex column, GkStyle& s) {
  using namespace qvgridctl;
  std::uint32_t ctl = s.control.value_or(defaultControl());
  if (ctl == kCheckBox || ctl == kFilterBitmap) {
    s.hAlign = kGkAlignCentre;
    s.vAlign = kGkAlignCentre;
    if (ctl == kCheckBox) s.interior = GkColor::sys(qvsyscolor::kButtonFace);
  }
  // Handled before the header and read-only rules, so a static cell looks the same anywhere. Being
  // disabled, it is also refused by canTakeCurrentCell.
  if (ctl == kStatic) {
    s.textColor = GkColor::sys(qvsyscolor::kWindowText);
    s.interior = GkColor::sys(qvsyscolor::kButtonFace);
    s.enabled = false;
    return;
  }
  if (row != 0 && column != 0) {
    const std::u16string* displayOnly = s.userAttribute(kAttrDisplayOnly);
    if ((displayOnly && !displayOnly->empty()) || s.readOnly.value_or(false)) {
      s.textColor = GkColor::sys(qvsyscolor::kWindowText);
      s.interior = GkColor::sys(qvsyscolor::kButtonFace);
      // Among the display-only cells just the drop-down list is disabled here. The others keep
      // their enabled flag, so clickReports does not answer a click on them with reason 13.
      if (ctl == kDropDownList) s.enabled = false;
      return;
    }
  }
  if (!s.enabled.value_or(true)) {
    s.textColor = GkColor::sys(qvsyscolor::kGrayText);
    s.interior = GkColor::sys(qvsyscolor::kButtonFace);
  }
}

void QvGridLogic::onMovedCurrentCell(GkIndex row, GkIndex column) {
  // A cell that becomes current has reported no change yet.
  removeReported(row, column);
  // Headers, whole-record grids and deferring widgets send no move. reportCurrentCell silences a
  // single move: the last line of this method switches it on again.
  if (reportCurrentCell && row != 0 && column != 0 && !wholeRecord() && !defersNow()) {
    // The cause is used up by the event. HandleEnterKey sets 1, which gives reason 1; a click sets
    // 3, which gives reason 14 like any other cause.
    int cause = moveCause;
    moveCause = 0;
    GridEventRecord e = eventDefaults;
    e.row = row;
    e.column = column;
    e.reason = cause == 1 ? 1 : 14;
    if (cause == 1) e.selected = ctrlSelect ? 2 : 0;
    SendGridEvent(e);
  }
  reportCurrentCell = true;
}

void QvGridLogic::onLeftClick(GkIndex row, GkIndex column, unsigned flags) {
  unsigned m = modifierState();
  // AltGr arrives as Ctrl plus Alt, so Ctrl counts only without Alt.
  ctrlSelect = (m & gkkey::kModCtrl) && !(m & gkkey::kModAlt);
  if (!clickReports(row, column, flags)) return;
  moveCause = 3;
  // A click ends a running type-ahead: the buffered keys are replayed before the kit handles the
  // click.
  ResumeTypeAhead();
  if ((flags & kGkClickShift) && (flags & kGkClickPressed)) onMovedCurrentCell(row, column);
  setLastClick(row, column);
  GkGridCore::onLeftClick(row, column, flags);
}

// Sends or prepares the event of a button press and tells whether the kit may handle the click.
// False comes only from a disabled body cell in a grid without multiple selection.
bool QvGridLogic::clickReports(GkIndex row, GkIndex column, unsigned flags) {
  // A header click still waiting from an earlier press is dropped.
  pendingClick.reset();
  if (!(flags & kGkClickPressed)) return true;
  unsigned options = selectionOptions();
  bool multi = options & kGkSelectMulti, ctrl = flags & kGkClickCtrl;
  bool body = row > 0 && column > 0;
  bool enabled = composeStyle(row, column).enabled.value_or(true);
  GridEventRecord e = eventDefaults;
  auto report = [&](const GridEventRecord& ev) {
    if (defersNow())
      widget->markChanged();
    else
      SendGridEvent(ev);
  };
  if (!multi) {
    if (!wholeRecord() && body && !enabled) {
      // A click on a cell that takes no input: reason 13, and the kit's own
      // click handling is skipped.
      e.reason = 13;
      // Sent directly even when the widget defers, unlike the cases that go through report.
      SendGridEvent(e);
      return false;
    }
  } else if (ctrl && row > 0 && column <= frozenCols() && (options & kGkSelectRows) &&
             isRowSelected(row)) {
    // A Ctrl click on a selected row takes it out of the selection, which selected = 1 tells; the
    // next branch does the same for columns.
    e.reason = 5;
    e.row = row;
    e.selected = 1;
    report(e);
    rangesPruned = false;
    return true;
  } else if (ctrl && column > 0 && row <= frozenRows() && (options & kGkSelectColumns) &&
             std::any_of(selection().begin(), selection().end(), [&](const GkRange& r) {
               return (r.kind == kGkColumns && column >= r.left && column <= r.right) ||
                      r.kind == kGkTable;
             })) {
    e.reason = 6;
    e.column = column;
    e.selected = 1;
    report(e);
    rangesPruned = false;
    return true;
  }
  if (body && !wholeRecord() && !enabled && selection().empty() && edgeSelect) {
    e.reason = 13;
    report(e);
  }
  // 2 adds to the selection and 0 starts a new one. After pruneSelection removed ranges, a Ctrl
  // click counts as a new start too.
  std::int32_t selected = ctrl && !rangesPruned ? 2 : 0;
  // A header press may grow into a drag, so its event is only kept in pendingClick until
  // FinishClick.
  if (row == 0 && column > 0 && (options & kGkSelectColumns)) {
    e.reason = 6;
    e.column = column;
    e.selected = selected;
    pendingClick = e;
  } else if (column == 0 && row > 0 && (options & kGkSelectRows)) {
    e.reason = 5;
    e.row = row;
    e.selected = selected;
    pendingClick = e;
  }
  rangesPruned = false;
  return true;
}

void QvGridLogic::FinishClick() {
  if (!pendingClick) return;
  GridEventRecord e = *pendingClick;
  pendingClick.reset();
  // EndMouseSelection has to run before this: when it found a dragged range it has already dealt
  // with the selection as reason 3, and the header click must not be told as well.
  if (selectionMoved) {
    selectionMoved = false;
    return;
  }
  if (defersNow())
    widget->markChanged();
  else
    SendGridEvent(e);
}

void QvGridLogic::onDoubleClick(GkIndex row, GkIndex column, unsigned) {
  // Field changes go out first, so the callback of the double click does not work with old values.
  if (widget) widget->commitChangedFields();
  GridEventRecord e = eventDefaults;
  e.row = row;
  e.column = column;
  e.reason = 2;
  e.selected = ctrlSelect ? 2 : 0;
  SendGridEvent(e);
}

void QvGridLogic::onCellModified(GkIndex row, GkIndex column) {
  // Only the first edit since the cell became current is reported; onMovedCurrentCell and the
  // flush clear the mark.
  if (!isReported(row, column)) ReportCellChange(row, column);
}

void QvGridLogic::onMovedRows(GkIndex first, GkIndex last, GkIndex dest) {
  // Rows dropped where they were give no event. Otherwise, moving rows 2 and 3 to 6 gives row 6,
  // top 2 and bottom 3; onMovedCols does the same with column, left and right.
  if (dest == first) return;
  if (widget) widget->commitChangedFields();
  GridEventRecord e = eventDefaults;
  e.row = dest;
  e.top = first;
  e.bottom = last;
  e.reason = 9;
  SendGridEvent(e);
}

void QvGridLogic::onMovedCols(GkIndex first, GkIndex last, GkIndex dest) {
  if (dest == first) return;
  if (widget) widget->commitChangedFields();
  GridEventRecord e = eventDefaults;
  e.column = dest;
  e.left = first;
  e.right = last;
  e.reason = 10;
  SendGridEvent(e);
}

void QvGridLogic::storeRowHeight(GkIndex row, int height) {
  // Compared before the base stores the new height, or the two would be equal and no change would
  // be seen. storeColWidth keeps the same order.
  if (height != rowHeight(row)) ReportRowHeight(row, height);
  GkGridCore::storeRowHeight(row, height);
}

void QvGridLogic::storeColWidth(GkIndex column, int width) {
  if (width != colWidth(column)) ReportColumnWidth(column, width);
  GkGridCore::storeColWidth(column, width);
}

void QvGridLogic::onStartSelection(GkIndex row, GkIndex column) {
  // Single selection only: this arms selectionPending, which lets canChangeSelection accept the
  // continued selection and onChangedSelection send its event.
  if (!(selectionOptions() & kGkSelectMulti)) {
    pendingSelection.top = row;
    pendingSelection.left = column;
    selectionPending = true;
  }
}

void QvGridLogic::onChangedSelection(const GkRange* range, bool dragging) {
  if (!range) return;
  // True while the widget itself is setting the selection, which must not come back to it as an
  // event of the user.
  bool changing = widget && widget->changingSelection();
  if (selectionOptions() & kGkSelectMulti) {
    // With multiple selection nothing is sent from here: the range is noted, and EndMouseSelection
    // or OnKeyUp reports it when the mouse or the Shift key is released.
    selectionPending = true;
    if (!changing && !(*range == pendingSelection)) {
      selecting = true;
      pendingSelection = *range;
    }
    // Waits for the end of the drag, because the new range is still changing until then.
    if (!dragging && selection().size() >= 2) pruneSelection(*range);
    return;
  }
  pendingSelection = *range;
  if (range->kind == kGkRows || range->kind == kGkColumns) {
    if (selectionPending && !changing && (selectionOptions() & kGkSelectRows)) {
      GridEventRecord e = eventDefaults;
      if (range->kind == kGkRows) {
        e.reason = 5;
        e.row = range->top;
      } else {
        e.reason = 6;
        e.column = range->left;
      }
      SendGridEvent(e);
    }
  }
  (void)dragging;
  // Disarmed after one change, so a single selection is reported once.
  selectionPending = false;
}

void QvGridLogic::pruneSelection(const GkRange& added) {
  // The new range is the list's last. A row (column) range keeps only
  // row (column) ranges; any other range drops the list's first.
  bool pruned = false;
  if (added.kind == kGkRows || added.kind == kGkColumns) {
    // Runs from the back so that a removal does not shift the entries still to be visited. With
    // column 2 and row 4 selected, adding row 5 removes column 2 and keeps both rows.
    for (std::size_t i = selection().size(); i-- > 0;)
      if (selection()[i].kind != added.kind) pruned |= removeSelectedRange(i);
  } else {
    pruned = removeSelectedRange(0);
  }
  if (pruned) rangesPruned = true;
}

bool QvGridLogic::canChangeSelection(const GkRange*, bool continuing) {
  if (!continuing) return true;
  return (selectionOptions() & kGkSelectMulti) || selectionPending;
}

// --- keys ----------------------------------------------------------------------

bool QvGridLogic::processKeys(void* sender, std::uint32_t message, std::uint32_t key,
                              unsigned repeat, unsigned flags) {
  return ProcessGridKey(sender, message, key, repeat, flags);
}

// Imitates the mouse with posted messages, so the click is handled later and takes the same way as
// a real one. It hits the middle: a cell from 100 to 180 and 40 to 60 is clicked at (140, 50).
void QvGridLogic::clickCell(GkIndex row, GkIndex column, unsigned mk, bool doubleClick) {
  GkRect r = cellRect(row, column);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  postMouse(kLButtonDown, mk | kMkLButton, x, y);
  postMouse(kLButtonUp, mk, x, y);
  if (doubleClick) {
    postMouse(kLButtonDblClk, mk | kMkLButton, x, y);
    postMouse(kLButtonUp, mk, x, y);
  }
}

// Decides who gets a key: the grid's own navigation, the toolkit (event 5 for a key down, 7 for a
// character) or the kit. False keeps the key from the kit; otherwise the kit's answer is returned.
// offer() is true when the toolkit took the key.
bool QvGridLogic::ProcessGridKey(void* sender, std::uint32_t message, std::uint32_t key,
                                 unsigned repeat, unsigned flags) {
  using namespace gkkey;
  // While the type-ahead is active the grid does not act on keys; they are handled on replay.
  if (typeAhead && typeAhead->active) return false;
  beginSearch();
  unsigned m = modifierState();
  bool shift = m & kModShift, alt = m & kModAlt, ctrl = (m & kModCtrl) && !alt;
  unsigned mk = (shift ? kMkShift : 0) | (ctrl ? kMkControl : 0);
  GkIndex row = 0, column = 0;
  bool current = currentCell(&row, &column);

  if (message == kKeyDown) {
    switch (key) {
      case kTab:
        if (ctrl) {
          sendKeyEvent(5, kTab);
          return false;
        }
        [[fallthrough]];
      case kReturn:
        // True means that the key is dealt with, even when no cell was found.
        if (HandleEnterKey(key)) return false;
        return kit(sender, message, key, repeat, flags);
      case kEscape:
        return false;
      case kSpace: {
        GkIndex r = 0, c = 0;
        if (current) {
          r = row;
          c = column;
          // From cell (4, 3) Shift+Space clicks the row header (4, 0) and Ctrl+Space the column
          // header (0, 3). Without a current cell the corner (0, 0) is clicked.
          if (row > 0 && column > 0) {
            if (shift)
              c = 0;
            else if (ctrl)
              r = 0;
          }
        }
        clickCell(r, c, mk, false);
        return false;
      }
      case kLeft:
        // In a transposed grid the records lie side by side, so Left in the first column is
        // offered to the toolkit as Up, and Right in the last one as Down.
        if (transposed() && current && column == 1) {
          if (offer(5, kUp)) return false;
        }
        return kit(sender, message, key, repeat, flags);
      case kRight:
        if (transposed() && current && column == colCount()) {
          if (offer(5, kDown)) return false;
        }
        return kit(sender, message, key, repeat, flags);
      case kUp:
      case kDown: {
        if (transposed()) return kit(sender, message, key, repeat, flags);
        if (shift) {
          if (!(selectionOptions() & kGkSelectMulti)) return false;
          edgeSelect = true;
          return kit(sender, message, key, repeat, flags);
        }
        bool footer = widget && widget->gridFooter();
        // The first visible row for Up, the last data row for Down: with 10 rows of which the last
        // is a footer, the lower edge is row 9.
        GkIndex edge = key == kUp ? topRow() : rowCount() - (footer ? 1 : 0);
        bool atEdge = current && (key == kUp ? row == edge : row >= edge);
        if (key == kDown && current && footer && !atEdge) {
          // The next row that takes the current cell may be the footer.
          GkIndex r = row + 1, c = column;
          if (!findNextCell(3, r, c) || r > edge) atEdge = true;
        }
        if (atEdge) {
          // At an edge the toolkit is asked first; the kit moves the cell only when the toolkit
          // did not take the key.
          if (offer(5, key)) return false;
          // The footer never takes the current cell by Down.
          if (key == kDown && footer) return false;
        }
        return kit(sender, message, key, repeat, flags);
      }
      default:
        if (offer(5, key)) return false;
        return kit(sender, message, key, repeat, flags);
    }
  }
  if (message == kChar) {
    if (key == kReturn && current && (row == 0 || column == 0) && !ctrl)
      clickCell(row, column, mk, true);
    // These codes are sent without asking: whatever the toolkit does with them, the kit does not
    // get them.
    if (key == 22 || key == 26) {
      sendKeyEvent(7, key);
      return false;
    }
    if (key == 24) {
      // The change is reported before the key event, so the toolkit knows of it when the key
      // arrives.
      if (current) ReportCellChange(row, column);
      sendKeyEvent(7, key);
      return false;
    }
    // The key-down branch has already turned Space into a click; the character that follows must
    // not be typed into the cell.
    if (key == kSpace) return false;
    if (offer(7, key)) {
      if (key == 14 && ctrl && !shift) StartTypeAhead();
      return false;
    }
    return kit(sender, message, key, repeat, flags);
  }
  if (message == kSysKeyDown) {
    if (offer(5, key)) return false;
    return kit(sender, message, key, repeat, flags);
  }
  return kit(sender, message, key, repeat, flags);
}

void QvGridLogic::OnKeyUp(std::uint32_t key) {
  if (key == gkkey::kUp || key == gkkey::kDown) edgeSelect = false;
  // Releasing Shift ends a selection made with the keyboard. A range of several cells is reported
  // by EndMouseSelection, a single header by the rest of this method.
  if (key != gkkey::kShift || !selecting) return;
  if (EndMouseSelection()) return;
  // A header selection made with the keyboard.
  GkIndex r = 0, c = 0;
  if (!currentCell(&r, &c) || (r != 0 && c != 0)) return;
  GridEventRecord e = eventDefaults;
  e.selected = 0;
  if (c == 0) {
    e.reason = 5;
    e.row = r;
  } else {
    e.reason = 6;
    e.column = c;
  }
  SendGridEvent(e);
}

// Reports the range gathered in pendingSelection as reason 3 when it spans more than one row or
// column, and answers whether it did span that much. The result also stays in selectionMoved,
// which FinishClick reads.
bool QvGridLogic::EndMouseSelection() {
  selectionMoved = false;
  if (!(selectionOptions() & kGkSelectMulti) || !selecting) return false;
  const GkRange& p = pendingSelection;
  selectionMoved = p.top != p.bottom || p.left != p.right;
  if (!selectionMoved) {
    selecting = false;
    return false;
  }
  if (defersNow()) {
    widget->markChanged();
  } else {
    GridEventRecord e = eventDefaults;
    e.reason = 3;
    e.top = p.top;
    e.left = p.left;
    e.bottom = p.bottom;
    e.right = p.right;
    e.selected = ctrlSelect ? 2 : 0;
    SendGridEvent(e);
  }
  selecting = false;
  return true;
}

// Moves on by Tab or Enter, backwards with Shift, and down or up instead of sideways in a
// transposed grid. It looks for a free cell in the same line, then in the next lines, and finally
// leaves the grid. False means only that there is no current cell.
bool QvGridLogic::HandleEnterKey(std::uint32_t key) {
  GkIndex row = 0, column = 0;
  if (!currentCell(&row, &column)) return false;
  bool shift = modifierState() & gkkey::kModShift;
  int direction;  // 1 up .. 4 right
  std::uint32_t code;
  if (shift) {
    direction = transposed() ? 1 : 2;
    code = qvgridkey::kBackTab;
  } else {
    direction = transposed() ? 3 : 4;
    code = qvgridkey::kTab;
  }
  GkIndex r = row, c = column;
  beginSearch();
  // StepCell counts its directions from 0 and WrapCell from 1, hence the difference of one.
  bool found = StepCell(r, c, direction - 1);
  if (!found) {
    // A failed step may have moved r and c, so the wrap starts again from the current cell.
    r = row;
    c = column;
    found = WrapCell(direction, r, c);
  }
  if (!found) {
    if (key == gkkey::kReturn && wholeRecord()) {
      setCurrentCell(row, column, kGkSetAgain);
      return true;
    }
    // No cell is left: typed keys are buffered, stored events go out, and only then does the
    // toolkit get the Tab that leaves the grid.
    StartTypeAhead();
    FlushPendingEvents(1);
    sendKeyEvent(5, gkkey::kTab);
    return true;
  }
  // Here the grid only asks for the move: reason 1 names the cell found, with the key code in
  // columnWidth, and keys are buffered meanwhile. With protocol 0 it moves by itself.
  if (widget && widget->protocol() != 0) {
    StartTypeAhead();
    GridEventRecord e = eventDefaults;
    e.row = r;
    e.column = c;
    e.columnWidth = std::int32_t(code);
    e.selected = 0;
    e.reason = 1;
    SendGridEvent(e);
    return true;
  }
  // Must be set before the move, because onMovedCurrentCell reads it to send reason 1.
  moveCause = 1;
  setCurrentCell(r, c, kGkMakeCurrent);
  removeQueuedKeys();
  return true;
}

bool QvGridLogic::canTakeCurrentCell(GkIndex row, GkIndex column, bool vertical) const {
  if (row < 0 || column < 0 || row > rowCount() || column > colCount()) return false;
  // A hidden row or column never shows a current cell, whichever way the
  // move goes.
  (void)vertical;
  if (rowHeight(row) == 0 || colWidth(column) == 0) return false;
  // Of a covered range only the top left cell can be current.
  if (const GkRange* c = coveredRange(row, column))
    if (c->top != row || c->left != column) return false;
  GkStyle s = composeStyle(row, column);
  // A style without an enabled value is refused here.
  if (!s.enabled.value_or(false)) return false;
  if (row != 0 && column != 0 && s.readOnly.value_or(false)) return false;
  return true;
}

// Tests the given cell itself first, then walks straight on in the given direction (1 up, 2 left,
// 3 down, 4 right). Each test costs one unit of budget_, which bounds a search through a huge
// grid. Going up or left stops at 1, so the walk does not enter the headers. Row and column may
// have changed even when the answer is false.
bool QvGridLogic::findNextCell(int direction, GkIndex& row, GkIndex& column) {
  bool vertical = direction == 1 || direction == 3;
  for (;;) {
    if (--budget_ < 0) return false;
    if (canTakeCurrentCell(row, column, vertical)) return true;
    switch (direction) {
      case 1:
        if (row <= 1) return false;
        --row;
        break;
      case 2:
        if (column <= 1) return false;
        --column;
        break;
      case 3:
        if (row >= rowCount()) return false;
        ++row;
        break;
      default:
        if (column >= colCount()) return false;
        ++column;
        break;
    }
  }
}

// Takes one step before searching, so the starting cell is never the answer. Its directions 0 to 3
// are findNextCell's 1 to 4.
bool QvGridLogic::StepCell(GkIndex& row, GkIndex& column, int direction) {
  switch (direction) {
    case 0:
      if (row < 2) return false;
      --row;
      return findNextCell(1, row, column);
    case 1:
      if (column < 2) return false;
      --column;
      return findNextCell(2, row, column);
    case 2:
      if (row >= rowCount()) return false;
      ++row;
      return findNextCell(3, row, column);
    case 3:
      if (column >= colCount()) return false;
      ++column;
      return findNextCell(4, row, column);
  }
  return false;
}

bool QvGridLogic::WrapCell(int direction, GkIndex& row, GkIndex& column) {
  GkIndex rows = rowCount(), cols = colCount();
  // Takes copies, so the caller's row and column change only on success.
  auto tryAt = [&](GkIndex r, GkIndex c, int d) {
    if (!findNextCell(d, r, c)) return false;
    row = r;
    column = c;
    return true;
  };
  switch (direction) {
    case 1:
      for (GkIndex c = std::min(column, cols + 1) - 1; c >= 1 && budget_ > 0; --c)
        if (tryAt(rows, c, 1)) return true;
      return false;
    case 2:
      for (GkIndex r = std::min(row, rows + 1) - 1; r >= 1 && budget_ > 0; --r)
        if (tryAt(r, cols, 2)) return true;
      return false;
    case 3:
      for (GkIndex c = std::max(column, 0); c < cols && budget_ > 0; ++c)
        if (tryAt(1, c + 1, 3)) return true;
      return false;
    case 4:
      // From row 2 of 3 the search goes on at (3, 1); from row 3 the loop does not run. A wrap
      // never returns from the last line to the first.
      for (GkIndex r = std::max(row, 0); r < rows && budget_ > 0; ++r)
        if (tryAt(r + 1, 1, 4)) return true;
      return false;
  }
  return false;
}

void QvGridLogic::StartTypeAhead() {
  if (!widget || !typeAhead) return;
  // From here on keys are buffered. The current cell is remembered, or -1 when there is none, so
  // that MoveByKey can start from it, and is then moved to the corner (0, 0).
  typeAhead->active = true;
  GkIndex r = -1, c = -1;
  if (!currentCell(&r, &c)) r = c = -1;
  typeAheadRow = r;
  typeAheadColumn = c;
  setCurrentCell(0, 0, 0);
}

bool QvGridLogic::replayMessage(const TsQueuedMessage& m) {
  ProcessGridKey(this, m.message, std::uint32_t(m.wParam), 1, 0);
  return true;
}

void QvGridLogic::ResumeTypeAhead() {
  if (!typeAhead || !typeAhead->active) return;
  typeAhead->replay(this, [&](void*, const TsQueuedMessage& m) { return replayMessage(m); });
}

// Carries out a move given by its key code. It starts from the cell remembered by StartTypeAhead
// while the buffer is active, else from the current one.
void QvGridLogic::MoveByKey(std::uint32_t code) {
  GkIndex row = -1, column = -1;
  if (typeAheadActive()) {
    row = typeAheadRow;
    column = typeAheadColumn;
    // From the header row the search starts in front of the first body row, so that Tab looks at
    // (1, 1) first.
    if (row == 0 && !transposed()) {
      row = 1;
      column = 0;
    }
  } else if (!currentCell(&row, &column)) {
    row = column = -1;
  }
  int direction;  // 0 up .. 3 right
  switch (code) {
    case qvgridkey::kTab:
      direction = transposed() ? 2 : 3;
      break;
    case qvgridkey::kDown:
      direction = 2;
      break;
    case qvgridkey::kBackTab:
      direction = transposed() ? 0 : 1;
      break;
    case qvgridkey::kUp:
      direction = 0;
      break;
    default:
      direction = 3;
      break;
  }
  if (row >= 0 && column >= 0) {
    beginSearch();
    GkIndex r = row, c = column;
    bool found = StepCell(r, c, direction);
    if (!found) {
      r = row;
      c = column;
      found = WrapCell(direction + 1, r, c);
    }
    if (found) setCurrentCell(r, c, kGkMakeCurrent);
  }
  // Runs after the new cell is set, so that the buffered keys go to it, and also when no cell was
  // found, so that the keys are not left waiting.
  ResumeTypeAhead();
}

void QvGridLogic::GoToRow(GkIndex row) {
  if (!typeAheadActive()) StartTypeAhead();
  // Column 0 with a step to the right finds the first usable cell of the row. There is no wrap: a
  // row without one leaves the current cell alone. GoToColumn does the same downwards.
  GkIndex r = row, c = 0;
  beginSearch();
  if (StepCell(r, c, 3)) setCurrentCell(r, c, kGkMakeCurrent);
  ResumeTypeAhead();
}

void QvGridLogic::GoToColumn(GkIndex column) {
  if (!typeAheadActive()) StartTypeAhead();
  GkIndex r = 0, c = column;
  beginSearch();
  if (StepCell(r, c, 2)) setCurrentCell(r, c, kGkMakeCurrent);
  ResumeTypeAhead();
}

// Searches backwards from the far end of the grid. With 10 rows and 4 columns it starts at (10,
// 5), looks at (10, 4), (10, 3) and so on, and then goes up row by row; a transposed grid goes up
// the last column and then to the left.
void QvGridLogic::MoveToNextCell() {
  if (!typeAheadActive()) StartTypeAhead();
  beginSearch();
  GkIndex rows = rowCount(), cols = colCount();
  bool found;
  GkIndex r, c;
  if (transposed()) {
    r = rows == kGkMaxCount ? rows : rows + 1;
    c = cols;
    GkIndex r0 = r, c0 = c;
    found = StepCell(r, c, 0);
    if (!found) {
      r = r0;
      c = c0;
      found = WrapCell(1, r, c);
    }
  } else {
    r = rows;
    // The extra step past the end is left out at the largest count, where the sum would exceed it.
    c = cols == kGkMaxCount ? cols : cols + 1;
    GkIndex r0 = r, c0 = c;
    found = StepCell(r, c, 1);
    if (!found) {
      r = r0;
      c = c0;
      found = WrapCell(2, r, c);
    }
  }
  if (found) setCurrentCell(r, c, kGkMakeCurrent);
  ResumeTypeAhead();
}

// --- wheel and popup menu ----------------------------------------------------------

void QvGridLogic::OnWheel(int delta, unsigned mkFlags) {
  if (mkFlags & kMkShift) {
    hscroll(delta > 0 ? kSbPageLeft : kSbPageRight);
    hscroll(kSbEndScroll);
    return;
  }
  int lines = wheelScrollLines();
  std::uint32_t k;
  // -1 is the system's setting to scroll by pages. Any other number gives one Up or Down key per
  // call, sent to the toolkit, whatever the number of lines.
  if (lines == -1)
    k = delta > 0 ? gkkey::kPrior : gkkey::kNext;
  else
    k = delta > 0 ? gkkey::kUp : gkkey::kDown;
  sendKeyEvent(5, k);
}

// Row, table and cell ranges count when they reach the row; column ranges do not, although they
// cross it. A cell range is tested at its own left column, so where it lies sideways does not
// matter.
bool QvGridLogic::isRowSelected(GkIndex row) const {
  for (const GkRange& r : selection())
    if (r.kind != kGkColumns && r.contains(row, r.kind == kGkCells ? r.left : 0)) return true;
  return false;
}

bool QvGridLogic::PopupMenuRow(bool byKeyboard, const GkHit& hit, GkIndex* row) const {
  // The menu belongs to rows: a last selection that does not lie in column 0 gives none. The
  // keyboard takes the row from that selection, the mouse from the cell that was hit, and either
  // row must be selected.
  if (pendingSelection.left != 0 || pendingSelection.right != 0) return false;
  GkIndex r;
  if (byKeyboard) {
    if (pendingSelection.top == 0) return false;
    r = pendingSelection.top;
  } else {
    if (hit.kind != kGkHitCell) return false;
    r = hit.row;
  }
  if (!isRowSelected(r)) return false;
  if (row) *row = r;
  return true;
}
