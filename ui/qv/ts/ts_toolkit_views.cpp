// The toolkit object's services of the character-cell screen (a base window
// with stacked character windows) and of the graphics window with its
// graphic parts: the class guard, then the view's operation or a small piece
// of field arithmetic. A failed guard is silent.
#include "ts_classes_objects.h"
#include "ts_classes_shells.h"
#include "ts_gpart.h"
#include "ts_toolkit.h"

// Paints a realized graphics window now (ts_toolkit_win32.cpp; natively
// nothing is drawn).
void tsPaintGraphicsWindow(TsObjectRec* object, TsGWinView* view, bool full);

namespace {
// A character window: its record and its behaviour beside it.
struct CWin {
  // Both pointers are found by separate casts from one object, the record side holding position,
  // size, cursor and attributes, the view side the operations. Neither is owned here, so a CWin is
  // good for the length of one call and is not meant to be stored.
  TsCWinWidgetRec* rec = nullptr;
  TsCWinView* view = nullptr;
  // True needs both halves, which lets callers write `if (CWin w = cwin(object))` and then use rec
  // and view without further null tests.
  explicit operator bool() const { return rec && view; }
  // Inclusive, in the base window's rows: a window at row 3 with 5 rows ends at row 7. With zero
  // rows the result is row - 1, which describes an empty range.
  int lastRow() const { return rec->row + static_cast<int>(rec->rows) - 1; }
  int lastColumn() const { return rec->column + static_cast<int>(rec->columns) - 1; }
};
// Guard first, then cast. Callers that need just the fields, such as the attribute and size
// services, stop here; those that need the view go through cwin.
TsCWinWidgetRec* cwinRec(TsObjectRec* object) {
  if (!tsPassesGuard(object, tsGuardClass(TsGuardKind::kCharacterWindow))) return nullptr;
  return dynamic_cast<TsCWinWidgetRec*>(object);
}
// An object that fails the guard gives an empty CWin. One that passes but has no view side gives a
// half-filled one, which also tests false.
CWin cwin(TsObjectRec* object) {
  TsCWinWidgetRec* rec = cwinRec(object);
  if (!rec) return {};
  return CWin{rec, dynamic_cast<TsCWinView*>(object)};
}
TsBaseView* base(TsObjectRec* object) {
  if (!tsPassesGuard(object, tsGuardClass(TsGuardKind::kBaseWindow))) return nullptr;
  return dynamic_cast<TsBaseView*>(object);
}
// Entry check for the graphics services: they test its result before they touch the window or the
// part.
TsGWinView* gwin(TsObjectRec* object) {
  if (!tsPassesGuard(object, tsGuardClass(TsGuardKind::kGraphicsWindow))) return nullptr;
  return dynamic_cast<TsGWinView*>(object);
}
// A character window whose view sits on a base window.
CWin placed(TsObjectRec* object) {
  // Used by the stacking and mapping services, which follow view->base without testing it. Drawing
  // into the window's own cells needs no base, so those services call cwin instead.
  CWin w = cwin(object);
  return w && w.view->base ? w : CWin{};
}

// The area is passed as first row, last row, first column, last column, all inclusive and in base
// coordinates. The view must have a base, so W has to come from placed.
void redrawWindowArea(const CWin& w) {
  w.view->base->redrawCells(w.rec->row, w.lastRow(), w.rec->column, w.lastColumn());
}

// Showing and hiding are the same step, a toggle of one attribute bit in the cell under the
// cursor. It touches the record's current position, so the cursor must not have been moved between
// the two without the view knowing.
void setCursor(const CWin& w, bool on) {
  TsCWinView* v = w.view;
  // Asking for the state already in force must do nothing, because a second toggle would turn the
  // cell back.
  if (v->cursorOn == on) return;
  // The wish is stored before the position is checked, so it is remembered even when the cursor
  // lies outside the cells and nothing is toggled.
  v->cursorOn = on;
  const std::int32_t r = w.rec->curRow, c = w.rec->curColumn;
  // The sizes are widened to 64 bits before 1 is subtracted, so zero rows give -1 rather than
  // wrapping round, and any cursor row counts as outside. With 24 rows, rows 0 to 23 pass.
  if (r < 0 || c < 0 || r > static_cast<std::int64_t>(w.rec->rows) - 1 ||
      c > static_cast<std::int64_t>(w.rec->columns) - 1)
    return;
  v->toggleCellAttribute(r, c, v->cursorStyle ? 8 : 4);
  v->changed = true;
  // A window without a base still gets its cell toggled and is marked changed; there is just no
  // stack to raise it in.
  if (v->base) v->base->raiseWindow(v);
}

// The masks used by the callers are full-width unsigned values, so the result is narrowed here, in
// one place, to the 16 bits of the field.
void setAttr(TsCWinWidgetRec* rec, unsigned value) {
  rec->attr = static_cast<std::uint16_t>(value);
}
// Takes bits 8 to 15: 0x1234 gives 0x12. The conversion to unsigned comes before the shift so that
// a negative value is shifted as a plain bit pattern; -1 gives 0xFF.
unsigned highByte(int value) { return (static_cast<unsigned>(value) >> 8) & 0xFF; }

// Walks from P back through the previous links, P included. The front of the list is the top of
// the stack, since raising prepends, so this marks P and the parts above it. A null P marks
// nothing.
void markUpToFirst(TsGPartRec* p) {
  for (; p; p = p->previous) p->flags |= kTsPartRedraw;
}
// The window and part when the guard holds and PART is one of its
// top-level parts (with REFERENCE, when given, another one).
TsGWinView* relinkable(TsObjectRec* window, TsGPartRec* part, TsGPartRec* reference) {
  // The membership tests come before any relinking: a group's member or another window's part is
  // in a different list, and unlinking it from this one would damage both. PART as its own
  // reference is refused because, once unlinked, it could no longer mark a place in the list.
  TsGWinView* g = gwin(window);
  if (!g || !part || !g->parts.holds(part)) return nullptr;
  if (reference && (reference == part || !g->parts.holds(reference))) return nullptr;
  return g;
}
// Narrows a part to an OLE site; a part of any other kind gives null, and the ole services then do
// nothing. PART must still be alive, because the cast reads it.
TsOleSiteGPartRec* oleSite(TsObjectRec* window, TsGPartRec* part) {
  if (!gwin(window) || !part) return nullptr;
  return dynamic_cast<TsOleSiteGPartRec*>(part);
}
}  // namespace

// ---- Base window ----
void TsToolkit::baseRedraw(TsObjectRec* object, int mode) {
  if (TsBaseView* b = base(object)) b->redrawAll(mode);
}
// Answers the object number of the window at the head of the stack, whether or not it is mapped.
// Zero stands for a failed guard and for an empty stack alike.
int TsToolkit::baseTopWindowObject(TsObjectRec* object) {
  TsBaseView* b = base(object);
  if (!b || !b->top) return 0;
  // The stack links views, while the number is in the record, so this casts across from one side
  // of the object to the other.
  auto* top = dynamic_cast<TsCWinWidgetRec*>(b->top);
  return top ? top->object : 0;
}
// OBJECT must be a base window even when WINDOW names the character window to read; with WINDOW
// null the base's own grid is read. A null buffer or a size of zero or less skips the copy but
// still answers the dimensions, so a caller can ask for them first. A failed guard leaves all
// outputs untouched.
void TsToolkit::cwinReadCells(TsObjectRec* object, TsObjectRec* window, char* buffer, int size,
                              int* rows, int* columns) {
  TsBaseView* b = base(object);
  if (!b) return;
  std::uint32_t r, c;
  if (window) {
    CWin w = cwin(window);
    if (!w) return;
    if (buffer && size > 0) w.view->dumpCells(buffer, size);
    r = w.rec->rows;
    c = w.rec->columns;
  } else {
    // The static cast relies on base having already passed the object through the base window
    // guard.
    auto* rec = static_cast<TsBaseWidgetRec*>(object);
    if (buffer && size > 0) b->serializeGrid(buffer, size);
    r = rec->rows;
    c = rec->columns;
  }
  if (rows) *rows = static_cast<int>(r);
  if (columns) *columns = static_cast<int>(c);
}

// ---- Character window ----
void TsToolkit::cwinMap(TsObjectRec* object) {
  CWin w = placed(object);
  if (!w || w.view->mapped) return;
  w.view->mapped = true;
  // A window with no changes is just marked as mapped. Otherwise the base's size is worked out
  // before the redraw, so that the cells are drawn against the new size.
  if (w.view->changed) {
    w.view->base->recomputeSize();
    redrawWindowArea(w);
  }
}
void TsToolkit::cwinUnmap(TsObjectRec* object) {
  CWin w = placed(object);
  if (!w || !w.view->mapped) return;
  // The flag is cleared before the base recomputes and redraws, so both steps run with this window
  // already counted as unmapped. The record still holds its place, which is the area to redraw.
  w.view->mapped = false;
  w.view->base->recomputeSize();
  redrawWindowArea(w);
}
void TsToolkit::cwinRefresh(TsObjectRec* object) {
  CWin w = placed(object);
  if (!w) return;
  // When refreshStacking answers true, the window's own redraw is skipped. The caret is updated
  // last in both cases, after any drawing.
  bool whole = w.view->base->refreshStacking();
  if (!whole && w.view->mapped && w.view->changed) redrawWindowArea(w);
  w.view->base->updateCaret();
}
void TsToolkit::cwinRaise(TsObjectRec* object) {
  CWin w = placed(object);
  // A window already on top is left alone, without a redraw. Otherwise it must leave the stack
  // before it is pushed, or it would be linked twice.
  if (!w || w.view->base->top == w.view) return;
  w.view->base->unlinkWindow(w.view);
  w.view->base->pushWindowOnTop(w.view);
  if (w.view->mapped && w.view->changed) redrawWindowArea(w);
}
void TsToolkit::cwinLower(TsObjectRec* object) {
  CWin w = placed(object);
  // The mirror of cwinRaise: the bottom window stays as it is, and another is unlinked before it
  // is appended. The redraw covers the lowered window's own area, where the stacking has changed.
  if (!w || w.view->base->bottom == w.view) return;
  w.view->base->unlinkWindow(w.view);
  w.view->base->appendWindowAtBottom(w.view);
  if (w.view->mapped && w.view->changed) redrawWindowArea(w);
}
void TsToolkit::cwinUpdate(TsObjectRec* object) {
  CWin w = placed(object);
  if (!w) return;
  // The mark outlasts this call: mapping, refreshing, raising and lowering redraw a window when it
  // is set. It is set before the raise so that the base finds the window already changed.
  w.view->changed = true;
  w.view->base->raiseWindow(w.view);
}
void TsToolkit::cwinPutString(TsObjectRec* object, int row, int column, const char* text,
                              int attributes) {
  if (CWin w = cwin(object)) w.view->putStringAt(row, column, text, attributes);
}
void TsToolkit::cwinWriteText(TsObjectRec* object, const char* text, int length) {
  if (CWin w = cwin(object)) w.view->writeText(text, length);
}
void TsToolkit::cwinFillArea(TsObjectRec* object, int a, int b, int c, int d, int e) {
  if (CWin w = cwin(object)) w.view->fillArea(a, b, c, d, e);
}
// The column comes before the row here, unlike in cwinPutString and cwinErase.
void TsToolkit::cwinDrawBox(TsObjectRec* object, int column, int row, int width, int height,
                            int style) {
  if (CWin w = cwin(object)) w.view->drawBox(column, row, width, height, style);
}
void TsToolkit::cwinDrawBorder(TsObjectRec* object, int value) {
  if (CWin w = cwin(object)) w.view->drawBorder(value);
}
void TsToolkit::cwinSetBorderAttributes(TsObjectRec* object, int attributes) {
  if (CWin w = cwin(object)) w.view->setBorderAttributes(attributes);
}
// Turns a start and a count into the inclusive bounds eraseCells takes: row 2 with 3 rows becomes
// rows 2 to 4. A count of zero puts the last row before the first.
void TsToolkit::cwinErase(TsObjectRec* object, int row, int column, int rows, int columns) {
  if (CWin w = cwin(object)) w.view->eraseCells(row, row + rows - 1, column, column + columns - 1);
}
void TsToolkit::cwinScrollOn(TsObjectRec* object) {
  if (CWin w = cwin(object)) w.view->scrollMode = true;
}
void TsToolkit::cwinScrollOff(TsObjectRec* object) {
  if (CWin w = cwin(object)) w.view->scrollMode = false;
}
// Replaces bits 4 to 7 with the low four bits of VALUE and keeps the rest: 0x1234 with 0xA becomes
// 0x12A4. This changes the record's attribute, not cells already written.
void TsToolkit::cwinSetAttributeHigh(TsObjectRec* object, int value) {
  if (TsCWinWidgetRec* r = cwinRec(object))
    setAttr(r, (r->attr & ~0xF0u) | ((static_cast<unsigned>(value) & 0xF) << 4));
}
void TsToolkit::cwinSetColor(TsObjectRec* object, int color) {
  if (CWin w = cwin(object)) w.view->setColor(color);
}
void TsToolkit::cwinHideCursor(TsObjectRec* object) {
  if (CWin w = cwin(object)) setCursor(w, false);
}
void TsToolkit::cwinShowCursor(TsObjectRec* object) {
  if (CWin w = cwin(object)) setCursor(w, true);
}
void TsToolkit::cwinSetCursorStyle(TsObjectRec* object, int style) {
  if (CWin w = cwin(object)) w.view->setCursorStyle(style);
}
void TsToolkit::cwinSetCursorPosition(TsObjectRec* object, int row, int column) {
  if (CWin w = cwin(object)) w.view->setCursorPosition(row, column);
}
void TsToolkit::cwinSetMark(TsObjectRec* object) {
  if (CWin w = cwin(object)) w.view->mark = true;
}
// The row is read from the record and passed back, so the move goes through the same view
// operation as cwinSetCursorPosition.
void TsToolkit::cwinSetCursorColumn(TsObjectRec* object, int column) {
  if (CWin w = cwin(object)) w.view->setCursorPosition(w.rec->curRow, column);
}
// The cell under the cursor is included: in 80 columns with the cursor at column 10, columns 10 to
// 79 are erased.
void TsToolkit::cwinClearToLineEnd(TsObjectRec* object) {
  if (CWin w = cwin(object))
    w.view->eraseCells(w.rec->curRow, w.rec->curRow, w.rec->curColumn,
                       static_cast<int>(w.rec->columns) - 1);
}
// The bits arrive in the high byte of VALUE and land in the low byte of the attribute: 0x0400 sets
// bit 0x04. Bits already set stay set.
void TsToolkit::cwinSetAttributes(TsObjectRec* object, int value) {
  if (TsCWinWidgetRec* r = cwinRec(object)) setAttr(r, r->attr | highByte(value));
}
// The counterpart of cwinSetAttributes, with the same shift: 0x0400 takes bit 0x04 away. The
// complement leaves the upper byte of the attribute alone.
void TsToolkit::cwinClearAttributes(TsObjectRec* object, int value) {
  if (TsCWinWidgetRec* r = cwinRec(object)) setAttr(r, r->attr & ~highByte(value));
}
// Swaps the whole low byte rather than adding to it, and keeps the high one: 0x1234 with a VALUE
// of 0x5600 becomes 0x1256.
void TsToolkit::cwinReplaceAttributes(TsObjectRec* object, int value) {
  if (TsCWinWidgetRec* r = cwinRec(object)) setAttr(r, (r->attr & 0xFF00u) | highByte(value));
}
// Replaces bits 0 to 3, the other half of the byte that cwinSetAttributeHigh works on: 0x1234 with
// 0xA becomes 0x123A.
void TsToolkit::cwinSetAttributeLow(TsObjectRec* object, int value) {
  if (TsCWinWidgetRec* r = cwinRec(object))
    setAttr(r, (r->attr & ~0xFu) | (static_cast<unsigned>(value) & 0xF));
}
void TsToolkit::cwinClearToEnd(TsObjectRec* object) {
  CWin w = cwin(object);
  if (!w) return;
  const int lastColumn = static_cast<int>(w.rec->columns) - 1;
  // Two steps, since the cursor's line is cleared from the cursor on but the lines below it from
  // column 0. With the cursor on the last of 24 rows the second range is 24 to 23, which is empty.
  w.view->eraseCells(w.rec->curRow, w.rec->curRow, w.rec->curColumn, lastColumn);
  w.view->clearCells(w.rec->curRow + 1, static_cast<int>(w.rec->rows) - 1, 0, lastColumn);
}
void TsToolkit::cwinModifyCellAttributes(TsObjectRec* object, int row, int column, int count,
                                         int operation, int value) {
  if (CWin w = cwin(object)) w.view->modifyCellAttributes(row, column, count, operation, value);
}
void TsToolkit::cwinCopyOverlap(TsObjectRec* object, TsObjectRec* other) {
  CWin w = cwin(object), o = cwin(other);
  if (w && o) w.view->copyOverlap(o.view);
}
void TsToolkit::cwinMove(TsObjectRec* object, int row, int column) {
  CWin w = cwin(object);
  if (!w) return;
  // The old place is saved before moveTo, since the base needs it to redraw the cells the window
  // has left. Without a base, or when moveTo answers false, there is no redraw.
  const int oldRow = w.rec->row, oldColumn = w.rec->column;
  if (w.view->moveTo(row, column) && w.view->base)
    w.view->base->redrawMovedWindow(w.view, oldRow, oldColumn);
}
void TsToolkit::cwinResize(TsObjectRec* object, int rows, int columns) {
  if (CWin w = cwin(object)) w.view->resizeWindow(rows, columns);
}
// Either output may be null. A failed guard writes neither, so callers should set their own
// defaults first.
void TsToolkit::cwinCursorPosition(TsObjectRec* object, int* row, int* column) {
  TsCWinWidgetRec* r = cwinRec(object);
  if (!r) return;
  if (row) *row = r->curRow;
  if (column) *column = r->curColumn;
}
void TsToolkit::cwinSize(TsObjectRec* object, int* rows, int* columns) {
  TsCWinWidgetRec* r = cwinRec(object);
  if (!r) return;
  if (rows) *rows = static_cast<int>(r->rows);
  if (columns) *columns = static_cast<int>(r->columns);
}

// ---- Graphics window and parts ----
void TsToolkit::gwinDeleteAllParts(TsObjectRec* window) {
  if (TsGWinView* g = gwin(window)) g->deleteAllParts();
}
void TsToolkit::gwinPaintNow(TsObjectRec* window) {
  // An unrealized window is passed over without a trace: nothing is queued for later.
  if (TsGWinView* g = gwin(window))
    if (window->isRealized()) tsPaintGraphicsWindow(window, g, true);
}
// Grows one bounding rectangle for the window rather than keeping a list of areas. Areas starting
// at x 40 and then x 10 leave updateLeft at 10, and the larger right edge wins.
void TsToolkit::gwinAddUpdateArea(TsObjectRec* window, int x, int y, int width, int height) {
  TsGWinView* g = gwin(window);
  if (!g) return;
  const TsGRect r = tsGRectOf(x, y, width, height);
  const std::int32_t right = r.right, bottom = r.bottom;
  // While the flag is set the four stored edges mean nothing, so the first area replaces them;
  // merging with them could stretch the rectangle to stale coordinates.
  if (g->updateEmpty) {
    g->updateLeft = x;
    g->updateTop = y;
    g->updateRight = right;
    g->updateBottom = bottom;
    g->updateEmpty = false;
    return;
  }
  if (x < g->updateLeft) g->updateLeft = x;
  if (y < g->updateTop) g->updateTop = y;
  if (right > g->updateRight) g->updateRight = right;
  if (bottom > g->updateBottom) g->updateBottom = bottom;
}
void TsToolkit::gpartOrigin(TsObjectRec* window, TsGPartRec* part, int* x, int* y) {
  if (gwin(window) && part) part->getPosition(x, y);
}
TsGPartRec* TsToolkit::gwinFindPart(TsObjectRec* window, int id) {
  TsGWinView* g = gwin(window);
  return g ? g->parts.findPart(id) : nullptr;
}
TsGPartRec* TsToolkit::gwinFirstPart(TsObjectRec* window) {
  TsGWinView* g = gwin(window);
  return g ? g->parts.first : nullptr;
}
TsGPartRec* TsToolkit::gwinLastPart(TsObjectRec* window) {
  TsGWinView* g = gwin(window);
  return g ? g->parts.last : nullptr;
}
// Follows the list the part is in, towards the bottom of the stack. For a member of a group that
// is the group's list, so the walk ends with the group's last member.
TsGPartRec* TsToolkit::gpartNext(TsObjectRec* window, TsGPartRec* part) {
  return gwin(window) && part ? part->next : nullptr;
}
TsGPartRec* TsToolkit::gpartPrevious(TsObjectRec* window, TsGPartRec* part) {
  return gwin(window) && part ? part->previous : nullptr;
}
TsGPartRec* TsToolkit::gwinCreatePart(TsObjectRec* window, int type, TsArgVal first,
                                      TsArgVal second, TsGPartRec* header) {
  TsGWinView* g = gwin(window);
  // The two values are the new part's id and its position.
  return g ? g->createPart(static_cast<int>(first), type, static_cast<int>(second), header)
           : nullptr;
}
TsGPartRec* TsToolkit::gwinFindPartAt(TsObjectRec* window, int x, int y) {
  TsGWinView* g = gwin(window);
  return g ? g->findPartAt(x, y) : nullptr;
}
void TsToolkit::gwinFindPartsInRect(TsObjectRec* window, int x, int y, int width, int height,
                                    int maximum, int* ids, int* count) {
  // Cleared before the guard, so a failed call reads as nothing found. COUNT is required: without
  // it the search is not made, even if IDS is given.
  if (count) *count = 0;
  TsGWinView* g = gwin(window);
  if (!g || !count) return;
  // The count is answered even where no id can be stored.
  g->findPartsInRect(x, y, width, height, ids && maximum > 0 ? maximum : 0, ids, count);
}
void TsToolkit::gwinRaisePart(TsObjectRec* window, TsGPartRec* part) {
  TsGWinView* g = relinkable(window, part, nullptr);
  if (!g) return;
  g->parts.unlink(part);
  g->parts.prepend(part);
  // The part is now first in the list, so marking it alone equals what markUpToFirst would do.
  part->flags |= kTsPartRedraw;
}
void TsToolkit::gwinLowerPart(TsObjectRec* window, TsGPartRec* part) {
  TsGWinView* g = relinkable(window, part, nullptr);
  if (!g) return;
  g->parts.unlink(part);
  g->parts.append(part);
  // The part is now last, so the walk back marks the whole list: lowering A in A, B, C gives B, C,
  // A with all three marked.
  markUpToFirst(part);
}
void TsToolkit::gwinPlacePartAbove(TsObjectRec* window, TsGPartRec* part, TsGPartRec* reference) {
  // relinkable accepts a null reference, for raising and lowering, so its absence must be refused
  // here before insertBefore needs it.
  TsGWinView* g = reference ? relinkable(window, part, reference) : nullptr;
  if (!g) return;
  g->parts.unlink(part);
  g->parts.insertBefore(part, reference);
  // Marks the part in its new place and those above it: moving C above B in A, B, C gives A, C, B
  // and marks C and A.
  markUpToFirst(part);
}
void TsToolkit::gwinPlacePartBelow(TsObjectRec* window, TsGPartRec* part, TsGPartRec* reference) {
  TsGWinView* g = reference ? relinkable(window, part, reference) : nullptr;
  if (!g) return;
  g->parts.unlink(part);
  g->parts.insertAfter(part, reference);
  // Moving A below B in A, B, C gives B, A, C and marks A and B, while C beneath them keeps its
  // flags.
  markUpToFirst(part);
}
int TsToolkit::gpartId(TsObjectRec* window, TsGPartRec* part) {
  return gwin(window) && part ? part->id : -1;
}
int TsToolkit::gpartType(TsObjectRec* window, TsGPartRec* part) {
  return gwin(window) && part ? part->type : -1;
}
// As with the other part setters, the window's erase list goes along with the change, giving the
// part somewhere to queue an area that needs erasing.
void TsToolkit::gpartSetText(TsObjectRec* window, TsGPartRec* part, const char* text) {
  if (TsGWinView* g = gwin(window); g && part) part->setText(text, &g->eraseList);
}
// A failed guard or a null part answers a null text, so the caller never reads a leftover pointer.
void TsToolkit::gpartGetText(TsObjectRec* window, TsGPartRec* part, const char** text) {
  if (gwin(window) && part)
    part->getText(text);
  else if (text)
    *text = nullptr;
}
void TsToolkit::gpartSetAlignment(TsObjectRec* window, TsGPartRec* part, int value) {
  if (TsGWinView* g = gwin(window); g && part) part->setAlignment(value, &g->eraseList);
}
void TsToolkit::gpartGetAlignment(TsObjectRec* window, TsGPartRec* part, int* value) {
  if (gwin(window) && part)
    part->getAlignment(value);
  else if (value)
    *value = 0;
}
void TsToolkit::gwinDeletePart(TsObjectRec* window, TsGPartRec* part) {
  if (TsGWinView* g = gwin(window); g && part) g->deletePart(part);
}
void TsToolkit::gwinUngroupPart(TsObjectRec* window, TsGPartRec* part) {
  if (TsGWinView* g = gwin(window); g && part) g->ungroupPart(part);
}
void TsToolkit::gpartSetState(TsObjectRec* window, TsGPartRec* part, int state) {
  TsGWinView* g = gwin(window);
  if (!g || !part) return;
  part->setState(state, &g->eraseList);
}
void TsToolkit::gpartGetState(TsObjectRec* window, TsGPartRec* part, int* state) {
  if (!state) return;
  *state = 0;
  if (!gwin(window) || !part) return;
  *state = part->getState();
}
void TsToolkit::gpartResize(TsObjectRec* window, TsGPartRec* part, int width, int height) {
  if (TsGWinView* g = gwin(window); g && part) part->resizeTo(width, height, &g->eraseList);
}
void TsToolkit::gwinSetGroupMembers(TsObjectRec* window, TsGPartRec* part, int count,
                                    const int* ids) {
  if (TsGWinView* g = gwin(window); g && part) g->setGroupMembers(part, count, ids);
}
// Places the part by its bounds, the values gpartGeometry reports, whereas gpartMoveTo places it
// by its position, the one gpartOrigin reports.
void TsToolkit::gpartMoveBoxTo(TsObjectRec* window, TsGPartRec* part, int x, int y) {
  if (TsGWinView* g = gwin(window); g && part) part->moveBoundsTo(x, y, &g->eraseList);
}
// Writes at most CAPACITY ids; the count is the number written.
void TsToolkit::gpartGetMembers(TsObjectRec* window, TsGPartRec* part, int capacity, int* count,
                                int* ids) {
  // Stays 0 for a failed guard, a part without a member list, a null IDS or a capacity of zero or
  // less. With five members and a capacity of 3, three ids are stored and the count is 3, so a
  // full array may mean there are more.
  int n = 0;
  TsGPartList* members = gwin(window) && part ? part->members() : nullptr;
  if (members && ids)
    for (TsGPartRec* m = members->first; m && n < capacity; m = m->next) ids[n++] = m->id;
  if (count) *count = n;
}
// RECORD must have room for four values; they are all set to zero when the guard fails or there is
// no part.
void TsToolkit::gpartGeometry(TsObjectRec* window, TsGPartRec* part, std::int32_t* record) {
  if (!record) return;
  if (gwin(window) && part)
    part->getBounds(&record[0], &record[1], &record[2], &record[3]);
  else
    record[0] = record[1] = record[2] = record[3] = 0;
}
void TsToolkit::gpartGetPoints(TsObjectRec* window, TsGPartRec* part, int* count,
                               const TsPoint** points) {
  if (gwin(window) && part) {
    part->getPoints(count, points);
    return;
  }
  if (count) *count = 0;
  if (points) *points = nullptr;
}
void TsToolkit::gpartMoveTo(TsObjectRec* window, TsGPartRec* part, int x, int y) {
  if (TsGWinView* g = gwin(window); g && part) part->moveToPosition(x, y, &g->eraseList);
}
void TsToolkit::gpartSetImage(TsObjectRec* window, TsGPartRec* part, int width, int height,
                              TsImageRec* image) {
  TsGWinView* g = gwin(window);
  if (!g || !part) return;
  part->setImage(width, height, image, &g->eraseList);
}
// Only an image part has a picture to let go of.
void TsToolkit::gpartClearImage(TsObjectRec* window, TsGPartRec* part) {
  TsGWinView* g = gwin(window);
  // The cast accepts a null part and gives null for it, so this one test covers a missing part as
  // well as one of another kind.
  if (auto* image = dynamic_cast<TsImageGPartRec*>(part); g && image)
    image->clearImage(&g->eraseList);
}
void TsToolkit::gpartSetPoints(TsObjectRec* window, TsGPartRec* part, int count,
                               const TsPoint* points) {
  if (TsGWinView* g = gwin(window); g && part) part->setPoints(count, points, &g->eraseList);
}
void TsToolkit::gpartSetGC(TsObjectRec* window, TsGPartRec* part, const TsGCRec* gc) {
  if (TsGWinView* g = gwin(window); g && part && gc) part->setGCValues(gc, &g->eraseList);
}
void TsToolkit::gpartGetGC(TsObjectRec* window, TsGPartRec* part, TsGCRec* gc) {
  if (gwin(window) && part && gc) part->getGCValues(gc);
}
Boolean TsToolkit::gpartHasParent(TsObjectRec* window, TsGPartRec* part) {
  return gwin(window) && part && part->parent ? 1 : 0;
}
// Nothing is painted here: the part is queued on the window's erase list and the call returns.
void TsToolkit::gpartRedraw(TsObjectRec* window, TsGPartRec* part) {
  if (TsGWinView* g = gwin(window); g && part) part->queueErase(&g->eraseList);
}
TsObjectRec* TsToolkit::isGraphicsWindow(TsObjectRec* object) {
  return tsPassesGuard(object, tsGuardClass(TsGuardKind::kGraphicsWindow)) ? object : nullptr;
}
void TsToolkit::oleCreateFromProgId(TsObjectRec* window, TsGPartRec* part, const char* programId) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->createFromProgId(programId);
}
void TsToolkit::oleCreateFromData(TsObjectRec* window, TsGPartRec* part, const void* data,
                                  int length) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->createFromData(data, length);
}
void TsToolkit::oleCreateFromFileName(TsObjectRec* window, TsGPartRec* part, const char* fileName) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->createFromFileName(fileName);
}
void TsToolkit::oleDoVerb(TsObjectRec* window, TsGPartRec* part, int verb) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->doVerb(verb);
}
void TsToolkit::oleSetHostNames(TsObjectRec* window, TsGPartRec* part, const char* application,
                                const char* object) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->setHostNames(application, object);
}
void TsToolkit::oleSetCallback(TsObjectRec* window, TsGPartRec* part, TsCallbackProc procedure,
                               TsPointer clientData) {
  TsOleSiteGPartRec* p = oleSite(window, part);
  if (!p) return;
  // The part owns its callback object, so the former one is freed before it is replaced. Deleting
  // null is harmless, which covers the first call.
  delete p->callback;
  // The window is the callback's widget: the procedure can tell a window
  // on its way out (whose parts close their objects) from a live one.
  p->callback = new TsFunctionCallback(window, procedure, clientData);
}
void TsToolkit::oleIsEmpty(TsObjectRec* window, TsGPartRec* part, int* value) {
  TsOleSiteGPartRec* p = oleSite(window, part);
  // Answers -1 for an empty site and 0 for one that holds an object. If the part is not an OLE
  // site, VALUE keeps what it had.
  if (p && value) *value = p->isCreated() ? 0 : -1;
}
void TsToolkit::oleSetData(TsObjectRec* window, TsGPartRec* part, int format, const void* data,
                           int length) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->setData(format, data, length);
}
void TsToolkit::oleGetData(TsObjectRec* window, TsGPartRec* part, int format, void** data,
                           int* length) {
  if (TsOleSiteGPartRec* p = oleSite(window, part)) p->getData(format, data, length);
}
void TsToolkit::gpartSetPopupMenu(TsObjectRec* window, TsGPartRec* part, TsObjectRec* menu) {
  if (!gwin(window) || !part) return;
  // The part owns the TsObjectRef, not the menu pointer handed in, and frees the old reference
  // before taking the new. A null MENU just removes the popup.
  delete part->popupMenu;
  part->popupMenu = menu ? new TsObjectRef(menu) : nullptr;
}
