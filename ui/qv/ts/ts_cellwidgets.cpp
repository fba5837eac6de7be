// The character-cell widgets over the cell model.
#include "ts_cellwidgets.h"

#include <algorithm>
#include <cstring>

#include "ts_calldata.h"
#include "ts_classes_objects.h"
#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_event.h"
#include "ts_fontset.h"
#include "ts_layout.h"
#include "ts_quark.h"
#include "ts_rectobj.h"
#include "ts_widgets.h"

// Joins the toolkit's widget records to the character-cell model, so that a change made on either
// side reaches the other. Operations on the model copy the records' values in, run one step on the
// grid or window, and copy the results back. The class operations build and delete the model
// objects and turn changed resources into model operations. Native events enter through the base
// widget, which passes them to the grid and remembers the pointer event while callbacks run. A
// widget without its model object, such as a working copy, lets these calls pass without effect.
TsCellWin* tsCellWinOf(TsCWinView* view) {
  auto* w = dynamic_cast<TsCWinWidget*>(view);
  return w ? w->cells : nullptr;
}

namespace {
// Yields null for a null view, for a view without a base and for a base of another class, so
// callers need a single test.
TsBaseWidget* baseOf(TsCWinView* view) {
  return dynamic_cast<TsBaseWidget*>(view ? view->base : nullptr);
}

// Runs STEP on the model with the records' values in and out.
template <typename Step>
void withBase(TsBaseWidget* b, Step step) {
  // The pull must come first: the push afterwards writes the model's values over the records, and
  // a value set in a record but not yet pulled would be lost.
  if (!b || !b->grid) return;
  b->pullWindows();
  step(*b->grid);
  b->pushWindows();
}
// The window gets its own pull and push besides the base's, because the base reaches just the
// windows in its stacking list. For a stacked window the values are copied twice, which changes
// nothing. The base's pull keeps the other windows' pending values from being overwritten by its
// closing push.
template <typename Step>
void withWindow(TsCWinWidget* w, Step step) {
  if (!w->cells) return;
  if (TsBaseWidget* b = baseOf(w)) b->pullWindows();
  w->pull();
  step(*w->cells);
  w->push();
  if (TsBaseWidget* b = baseOf(w)) b->pushWindows();
}
}  // namespace

// ---- Window ----
void TsCWinWidget::pull() {
  // Place, size and cursor cell are left out on purpose: the model owns them. Writing row in the
  // record therefore moves nothing, and the next push puts the model's row back; moveTo,
  // resizeWindow and setCursorPosition are the ways to change them.
  TsCellWin& c = *cells;
  c.attr = attr;
  c.mapped = mapped;
  c.displayed = changed;
  c.scrollMode = scrollMode;
  c.cursorVisible = cursorOn;
  c.cursorStyle = cursorStyle;
  c.objectId = object;
}
void TsCWinWidget::push() {
  // Copies more than pull takes in, adding place, size and cursor cell, so the record shows what
  // the model settled on. The object id travels inward alone and is not copied back.
  const TsCellWin& c = *cells;
  row = c.row;
  column = c.column;
  rows = static_cast<std::uint32_t>(c.nRows);
  columns = static_cast<std::uint32_t>(c.nColumns);
  curRow = c.curRow;
  curColumn = c.curColumn;
  attr = c.attr;
  mapped = c.mapped;
  changed = c.displayed;
  scrollMode = c.scrollMode;
  cursorOn = c.cursorVisible;
  cursorStyle = c.cursorStyle;
}

void TsCWinWidget::putStringAt(int r, int c, const char* text, int a) {
  if (text) withWindow(this, [&](TsCellWin& w) { w.putStringAt(r, c, text, a); });
}
void TsCWinWidget::writeText(const char* text, int length) {
  // Zero and negative lengths stop here, before the cast to an unsigned size would turn -1 into an
  // enormous count.
  if (text && length > 0)
    withWindow(this, [&](TsCellWin& w) { w.writeText(text, static_cast<std::size_t>(length)); });
}
void TsCWinWidget::fillArea(int a, int b, int c, int d, int e) {
  withWindow(this, [&](TsCellWin& w) { w.fillArea(a, b, c, d, e); });
}
void TsCWinWidget::drawBox(int c, int r, int width, int height, int style) {
  withWindow(this, [&](TsCellWin& w) { w.drawBox(c, r, width, height, style); });
}
void TsCWinWidget::drawBorder(int value) {
  withWindow(this, [&](TsCellWin& w) { w.drawBorder(value); });
}
void TsCWinWidget::setBorderAttributes(int value) {
  withWindow(this, [&](TsCellWin& w) { w.setBorderAttributes(value); });
}
void TsCWinWidget::eraseCells(int r0, int r1, int c0, int c1) {
  withWindow(this, [&](TsCellWin& w) { w.eraseCells(r0, r1, c0, c1); });
}
void TsCWinWidget::clearCells(int r0, int r1, int c0, int c1) {
  withWindow(this, [&](TsCellWin& w) { w.clearCells(r0, r1, c0, c1); });
}
void TsCWinWidget::setColor(int color) {
  withWindow(this, [&](TsCellWin& w) { w.setColor(color); });
}
void TsCWinWidget::setCursorStyle(int style) {
  withWindow(this, [&](TsCellWin& w) { w.setCursorStyle(style); });
}
void TsCWinWidget::setCursorPosition(int r, int c) {
  withWindow(this, [&](TsCellWin& w) { w.setCursorPosition(r, c); });
}
void TsCWinWidget::toggleCellAttribute(int r, int c, int bits) {
  withWindow(this,
             [&](TsCellWin& w) { w.toggleCellAttribute(r, c, static_cast<std::uint16_t>(bits)); });
}
void TsCWinWidget::modifyCellAttributes(int r, int c, int count, int operation, int value) {
  withWindow(this, [&](TsCellWin& w) { w.modifyCellAttributes(r, c, count, operation, value); });
}
void TsCWinWidget::copyOverlap(TsCWinView* other) {
  // A null view, or one without cells, leaves this window untouched.
  TsCellWin* o = tsCellWinOf(other);
  if (o) withWindow(this, [&](TsCellWin& w) { w.copyOverlap(o); });
}
bool TsCWinWidget::moveTo(int r, int c) {
  // Stays false when the window has no cells, since the step is then not run. setValues relies on
  // the result to decide whether to redraw.
  bool moved = false;
  withWindow(this, [&](TsCellWin& w) { moved = w.moveTo(r, c); });
  return moved;
}
void TsCWinWidget::resizeWindow(int r, int c) {
  withWindow(this, [&](TsCellWin& w) { w.resizeWindow(r, c); });
}
void TsCWinWidget::dumpCells(char* buffer, int size) {
  // A missing or empty buffer is left alone, while a window without a base gives an empty string.
  // The model is read as it stands, with no pull beforehand.
  if (!cells || !buffer || size <= 0) return;
  if (TsCellBase* b = cells->base())
    b->dumpCells(cells, buffer, static_cast<std::size_t>(size), nullptr, nullptr);
  else
    buffer[0] = 0;
}

// ---- Base ----
void TsBaseWidget::pullWindows() {
  // Windows without an owner are skipped. The cast is unchecked, so owner must hold the
  // TsCWinWidget pointer that the window's initialize stores there.
  if (!grid) return;
  // The stacking list is the model's; each window's values come from its
  // record.
  for (TsCellWin* w = grid->topWindow(); w; w = w->below())
    if (auto* widget = static_cast<TsCWinWidget*>(w->owner)) widget->pull();
}
void TsBaseWidget::pushWindows() {
  if (!grid) return;
  for (TsCellWin* w = grid->topWindow(); w; w = w->below())
    if (auto* widget = static_cast<TsCWinWidget*>(w->owner)) widget->push();
  // Both ends are read afresh from the model, since the step just run may have restacked or
  // unlinked windows. With an empty list both become null.
  top = grid->topWindow() ? static_cast<TsCWinWidget*>(grid->topWindow()->owner) : nullptr;
  bottom = grid->bottomWindow() ? static_cast<TsCWinWidget*>(grid->bottomWindow()->owner) : nullptr;
  rows = static_cast<std::uint32_t>(grid->rows());
  columns = static_cast<std::uint32_t>(grid->columns());
  fontWidth = static_cast<std::int16_t>(grid->fontWidth);
  fontHeight = static_cast<std::int16_t>(grid->fontHeight);
}

void TsBaseWidget::recomputeSize() {
  withBase(this, [](TsCellBase& g) { g.recomputeSize(); });
}
void TsBaseWidget::redrawCells(int r0, int r1, int c0, int c1) {
  withBase(this, [&](TsCellBase& g) { g.redrawCells(r0, r1, c0, c1); });
}
bool TsBaseWidget::refreshStacking() {
  // Without a grid the step is not run and the answer is false.
  bool whole = false;
  withBase(this, [&](TsCellBase& g) { whole = g.refreshStacking(); });
  return whole;
}
void TsBaseWidget::updateCaret() {
  withBase(this, [](TsCellBase& g) { g.updateCaret(); });
}
void TsBaseWidget::pushWindowOnTop(TsCWinView* v) {
  if (TsCellWin* w = tsCellWinOf(v)) withBase(this, [&](TsCellBase& g) { g.pushWindowOnTop(w); });
}
void TsBaseWidget::appendWindowAtBottom(TsCWinView* v) {
  if (TsCellWin* w = tsCellWinOf(v))
    withBase(this, [&](TsCellBase& g) { g.appendWindowAtBottom(w); });
}
void TsBaseWidget::unlinkWindow(TsCWinView* v) {
  if (TsCellWin* w = tsCellWinOf(v)) withBase(this, [&](TsCellBase& g) { g.unlinkWindow(w); });
}
void TsBaseWidget::raiseWindow(TsCWinView* v) {
  if (TsCellWin* w = tsCellWinOf(v)) withBase(this, [&](TsCellBase& g) { g.raiseWindow(w); });
}
void TsBaseWidget::redrawMovedWindow(TsCWinView* v, int oldRow, int oldColumn) {
  if (TsCellWin* w = tsCellWinOf(v))
    withBase(this, [&](TsCellBase& g) { g.redrawMovedWindow(w, oldRow, oldColumn); });
}
void TsBaseWidget::redrawAll(int mode) {
  withBase(this, [&](TsCellBase& g) { g.redrawAll(mode); });
}
void TsBaseWidget::serializeGrid(char* buffer, int size) {
  if (!grid || !buffer || size <= 0) return;
  grid->dumpCells(nullptr, buffer, static_cast<std::size_t>(size), nullptr, nullptr);
}

void TsBaseWidget::pointer(TsCellWin* window, const TsCellPointerData& d) {
  auto* widget = static_cast<TsCWinWidget*>(window->owner);
  // The event is there just while pointerEvent is running; a call from the model at another time
  // reaches no callback.
  if (!widget || !currentEvent) return;
  // This data lives on the stack, so a callback must copy what it wants to keep.
  TsCharPointerData data{currentEvent, d.windowColumn, d.windowRow, d.column, d.row};
  tsCallAll(widget->callback, &data);
}
void TsBaseWidget::setFocus() {
  // The call data is the number 1 dressed as a pointer; callbacks must not dereference it.
  if (TsCallbackList* list = getCallbackList(tsQuark("setFocusCallback")))
    tsCallAll(*list, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(1)));
}

void TsBaseWidget::pointerEvent(TsEventRec* event, int kind, int button, unsigned state, int x,
                                int y) {
  if (!grid) return;
  // Set before the grid sees the input, because the grid answers through pointer(), whose
  // arguments carry no event. It is cleared at the end so that no pointer to a finished event
  // remains.
  currentEvent = event;
  pullWindows();
  // Kind 4 is the value motionEvent passes; other kinds go on as button input, which takes the
  // kind but not the modifier state.
  if (kind == 4)
    grid->motionEvent(state, x, y);
  else
    grid->buttonEvent(kind, button, x, y);
  pushWindows();
  currentEvent = nullptr;
}

// ---- Class operations ----
TsObjectRec* TsCWinWidgetClassRec::createInstance(const char* name, TsObjectRec* parent) {
  return new TsCWinWidget(name, this, parent);
}

void TsCWinWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsCWinWidgetClassRec))) return;
  auto* w = dynamic_cast<TsCWinWidget*>(newObject);
  if (!w) return;
  // A window has cells only on a base; elsewhere its record stays plain.
  auto* base = dynamic_cast<TsBaseWidget*>(w->parent);
  // Leaving here keeps cells null, which turns the window's later drawing calls into no-ops.
  if (!base || !base->grid) return;
  auto* context = dynamic_cast<TsCWinWidget*>(w->context);
  // A context counts just when it has cells and shares this window's parent; otherwise the model
  // window is created without one.
  if (context && (!context->cells || context->parent != w->parent)) context = nullptr;
  w->base = base;
  // Saves the sibling windows' pending record values before the push at the end overwrites them.
  // Sizes are capped while still unsigned, so 4294967295 rows become 1000 and not -1.
  base->pullWindows();
  // The cursor cell and size are taken as requested; the model clamps.
  w->cells = new TsCellWin(base->grid, context ? context->cells : nullptr, w->row, w->column,
                           static_cast<int>(std::min<std::uint32_t>(w->rows, 1000)),
                           static_cast<int>(std::min<std::uint32_t>(w->columns, 1000)), w->curRow,
                           w->curColumn, w->attr);
  // The link back from model to record: the base's walks and pointer() find the widget through it.
  w->cells->owner = w;
  w->cells->objectId = w->object;
  // Brings back the place and size the model accepted, which may differ from those requested.
  w->push();
  base->pushWindows();
}

void TsCWinWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsCWinWidgetClassRec))) return;
  auto* w = dynamic_cast<TsCWinWidget*>(object);
  if (!w || !w->cells) return;
  // Kept in a local because the widget's own base is cleared before the final push. It is null
  // when the base was destroyed first, and both exchanges are then skipped.
  TsBaseWidget* base = dynamic_cast<TsBaseWidget*>(w->base);
  if (base) base->pullWindows();
  delete w->cells;
  w->cells = nullptr;
  w->base = nullptr;
  if (base) base->pushWindows();
}

Boolean TsCWinWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsCWinWidgetClassRec))) return 0;
  auto* cur = static_cast<TsCWinWidgetRec*>(current);
  auto* w = dynamic_cast<TsCWinWidget*>(newObject);
  if (!w || !w->cells) return 0;
  // A snapshot is needed because each operation below pushes the model's values over this record.
  // If rows go from 5 to 8 and row from 2 to 4, the resize puts row 2 back into the record, and
  // the 4 survives just in the snapshot.
  const TsCWinWidgetRec wanted = *w;
  // The model's place and size stand until its own operations change them.
  w->row = cur->row;
  w->column = cur->column;
  w->rows = cur->rows;
  w->columns = cur->columns;
  w->curRow = cur->curRow;
  w->curColumn = cur->curColumn;
  if (wanted.rows != cur->rows || wanted.columns != cur->columns)
    w->resizeWindow(static_cast<int>(std::min<std::uint32_t>(wanted.rows, 1000)),
                    static_cast<int>(std::min<std::uint32_t>(wanted.columns, 1000)));
  if (wanted.row != cur->row || wanted.column != cur->column) {
    // Read after any resize and before moveTo, whose push replaces them; the redraw needs the
    // place the window is leaving.
    const int oldRow = w->row, oldColumn = w->column;
    if (w->moveTo(wanted.row, wanted.column) && w->base)
      w->base->redrawMovedWindow(w, oldRow, oldColumn);
  }
  if (wanted.curRow != cur->curRow || wanted.curColumn != cur->curColumn)
    w->setCursorPosition(wanted.curRow, wanted.curColumn);
  // Set again because the pushes above may have replaced it. The pull inside writeText then
  // carries it to the model before the text is written; without text it waits for the next pull.
  w->attr = wanted.attr;
  // Compares addresses, not contents. As the field is cleared afterwards, setting the same buffer
  // again counts as new text and writes it once more.
  if (wanted.string && wanted.string != cur->string)
    w->writeText(wanted.string, static_cast<int>(std::strlen(wanted.string)));
  w->string = nullptr;
  return 0;
}

TsObjectRec* TsBaseWidgetClassRec::createInstance(const char* name, TsObjectRec* parent) {
  return new TsBaseWidget(name, this, parent);
}

void TsBaseWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBaseWidgetClassRec))) return;
  auto* b = dynamic_cast<TsBaseWidget*>(newObject);
  if (!b) return;
  // The widget itself is the grid's host, so the grid's requests for metrics, size and painters
  // come back to the methods below.
  b->grid = new TsCellBase(b);
  // The sixteen colours the cells' nibbles index: the usual eight and their
  // bright forms (0x00BBGGRR), as pixels of the toolkit's colour table (the
  // record's "colorTable" names that table).
  static constexpr std::uint32_t kColors[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAAAA00, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  auto* table = static_cast<TsColorTable*>(b->colorTable);
  if (!table) table = &TsColorTable::instance();
  for (int i = 0; i < 16; ++i) b->grid->colorTable[i] = table->allocPixel(kColors[i]);
  // Caps before the cast to int, so values too large for an int cannot turn negative: 70000
  // becomes 10000.
  auto limit = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 10000)); };
  // Noted before the grid is initialized, so the requested size is at hand afterwards. With 12 by
  // 0 asked, the width becomes 12 and the height stays as the grid set it.
  const int askedWidth = b->fontWidth, askedHeight = b->fontHeight;
  b->grid->initialize(limit(b->rows), limit(b->columns), limit(b->minRows), limit(b->minColumns),
                      limit(b->maxRows), limit(b->maxColumns),
                      static_cast<std::uint32_t>(b->flags));
  // A cell size given at creation stands over the font set's.
  if (askedWidth > 0) b->grid->fontWidth = askedWidth;
  if (askedHeight > 0) b->grid->fontHeight = askedHeight;
  b->pushWindows();
}

void TsBaseWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsBaseWidgetClassRec))) return;
  auto* b = dynamic_cast<TsBaseWidget*>(object);
  if (!b || !b->grid) return;
  // Windows still on it lose their base first.
  for (TsCellWin* w = b->grid->topWindow(); w; w = w->below())
    if (auto* widget = static_cast<TsCWinWidget*>(w->owner)) widget->base = nullptr;
  // By now each owned window has a null base, so its own destroy will not reach for this grid
  // through the widget.
  delete b->grid;
  b->grid = nullptr;
  b->top = b->bottom = nullptr;
}

Boolean TsBaseWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBaseWidgetClassRec))) return 0;
  auto* cur = static_cast<TsBaseWidgetRec*>(current);
  auto* b = dynamic_cast<TsBaseWidget*>(newObject);
  if (!b || !b->grid) return 0;
  auto limit = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 10000)); };
  // A cell size set from outside is the one the grid measures with.
  if (b->fontWidth != cur->fontWidth) b->grid->fontWidth = b->fontWidth;
  if (b->fontHeight != cur->fontHeight) b->grid->fontHeight = b->fontHeight;
  b->pullWindows();
  // The new cell size is already in the grid, so this call works with it. The push that follows
  // replaces the requested rows and columns with those the grid holds.
  b->grid->setValues(limit(b->rows), limit(b->columns), limit(b->minRows), limit(b->minColumns),
                     limit(b->maxRows), limit(b->maxColumns));
  b->pushWindows();
  return 0;
}

// ---- The base's window ----
void TsBaseWidget::fontMetrics(bool wide, int* w, int* h, int* a) {
  const TsFontSetRec* set = wide ? fontSet132 : fontSet80;
  const TsFontDescription* d = set ? &set->description() : nullptr;
  // Without usable metrics the host's default cell size applies. Otherwise the external leading is
  // added to height and ascent alike, which places it above the text: height 16, ascent 13 and
  // leading 1 give a cell of 17 with its baseline at 14, and still 3 pixels below it.
  if (!d || d->aveCharWidth <= 0 || d->height <= 0) {
    TsCellHost::fontMetrics(wide, w, h, a);
    return;
  }
  *w = d->aveCharWidth;
  *h = d->height + d->externalLeading;
  *a = d->ascent + d->externalLeading;
}

bool TsBaseWidget::pixelSize(int* w, int* h) {
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

void TsBaseWidget::requestSize(int w, int h) {
  // The mode marks width and height as the requested fields. The reply is not read, so callers
  // cannot tell from here whether the parent agreed.
  TsWidgetGeometry request;
  request.requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  request.width = static_cast<decltype(request.width)>(w);
  request.height = static_cast<decltype(request.height)>(h);
  TsWidgetGeometry reply;
  makeGeometryRequest(&request, &reply);
}

// Null means there is nothing to paint on, and callers must check for it. A painter obtained here
// has to go to endPaint, which ends it.
TsCellPainter* TsBaseWidget::beginPaint() {
  return nativeWindow ? tsCellPainterFor(this) : nullptr;
}
void TsBaseWidget::endPaint(TsCellPainter* painter) { tsCellPainterDone(painter); }
// Text composed with an input method shows at the top window's cursor.
void TsBaseWidget::placeComposition(int px, int py) {
  if (nativeWindow) TsWindowSystem::instance().placeComposition(nativeWindow, px, py);
}
void TsBaseWidget::resetComposition() {
  if (nativeWindow) TsWindowSystem::instance().resetComposition(nativeWindow);
}

void TsBaseWidget::createWindow(void* parentWindow) {
  nativeWindow = TsWindowSystem::instance().createKindWindow(
      this, TsWindowSystem::Kind::kDrawing, parentWindow, getWideName(),
      kTsWidgetWindowStyle | kTsWsVisible, 0, x, y, tsLayoutClamp(width), tsLayoutClamp(height), 0);
  // After a failure the handle stays null, and painting and composition calls then do nothing.
  if (!nativeWindow) {
    tsReportCreateWindowFailed(this, "TsBaseWidgetRec", "base", __LINE__);
    return;
  }
  setKeyboardFocus(false);
  // The screen and the window that holds it are laid out right to left
  // with "rightToLeft", left to right without it.
  constexpr std::uint32_t kLayoutRtl = 0x00400000;
  TsWindowSystem& ws = TsWindowSystem::instance();
  const std::uint32_t bits = rightToLeft ? kLayoutRtl : 0;
  ws.replaceExStyle(nativeWindow, kLayoutRtl, bits);
  if (parentWindow) ws.replaceExStyle(parentWindow, kLayoutRtl, bits);
}

void TsBaseWidget::expose(int x0, int y0, int w, int h) {
  if (!grid) return;
  // Taken before the exchange with the records, so an exposure without a painter changes nothing.
  // The grid wants inclusive last pixels: x 10 with width 5 ends at 14.
  TsCellPainter* p = beginPaint();
  if (!p) return;
  pullWindows();
  grid->expose(p, x0, y0, x0 + w - 1, y0 + h - 1);
  pushWindows();
  endPaint(p);
}

void TsBaseWidget::buttonEvent(TsEventRec* event) {
  if (!event) return;
  pointerEvent(event, static_cast<int>(event->kind), static_cast<int>(event->button()),
               event->state(), event->x(), event->y());
}

void TsBaseWidget::motionEvent(TsEventRec* event) {
  if (event) pointerEvent(event, 4, 0, event->state(), event->x(), event->y());
}

bool TsBaseWidget::handleKeyEvent(TsEventRec* event) {
  if (event->kind != kTsKeyPressed && event->kind != kTsCharacter) return false;
  if (event->kind == kTsKeyPressed) {
    TsWidgetRec* shell = shellWidget();
    // Has to be a plain function pointer, so the lambda captures nothing and receives the shell as
    // its first argument. Without a shell it stays null.
    bool (*mnemonic)(void*, std::uint32_t) = nullptr;
    if (shell)
      mnemonic = [](void* s, std::uint32_t vk) {
        return static_cast<TsWidgetRec*>(s)->isMnemonic(vk);
      };
    TsKeyClass k = tsClassifyKey(event->keyCode(), event->state(), mnemonic, shell);
    // Stored before the result is tested, so a key refused below also leaves with its code filled
    // in.
    event->setServerKeyCode(k.serverKeyCode);
    if (k.result != kTsKeyKeypress && k.result != kTsKeyTraversal) return false;
  }
  // Character events arrive here without classification. The key counts as consumed even when the
  // list is empty.
  tsCallAll(keypressEvent, event);
  return true;
}
