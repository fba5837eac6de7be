// The graphics window: part lists, grouping, hit searches and the drawing
// pass.
#include "ts_gwin.h"

#include <algorithm>
#include <cstring>

#include "ts_callback.h"
#include "ts_event.h"
#include "ts_layout.h"
#include "ts_widgets.h"

// Keeps a window's graphic parts in one list whose first entry is the top of the stack, so hit
// searches walk it forwards and drawing walks it backwards. Changed parts leave snapshots in
// eraseList, and addToUpdateRect grows one bounding rectangle; drawContents consumes both, then
// draws the grid and lets the parts redraw over it. Grouping moves parts between the window's list
// and a composite's member list, with the parent pointer telling which list holds a part. Grid
// changes and geometry changes only set flags, which the next drawing pass or expose acts on and
// clears.
void tsPaintGraphicsWindow(TsObjectRec* object, TsGWinView* view, bool full);

namespace {
enum : int { kFirst = 0, kLast = 1, kBelow = 2, kAbove = 3 };
// WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
constexpr std::uint32_t kTsGWinWindowStyle = 0x46000000;

// Whether PART is COMPOSITE or holds it, at any depth.
bool holdsOrIs(const TsGPartRec* part, const TsGPartRec* composite) {
  // Climbs from the composite through its parents. Making one of these a member would close a
  // loop: with G inside H, putting H into G would leave each as the other's parent.
  for (const TsGPartRec* p = composite; p; p = p->parent)
    if (p == part) return true;
  return false;
}
}  // namespace

TsGWinWidget::~TsGWinWidget() {
  // Every part is released first, as a deletion does, so that an embedded
  // document is saved and closed when the whole window goes.
  while (TsGPartRec* p = parts.first) {
    parts.unlink(p);
    p->release();
    delete p;
  }
  // Snapshots still waiting for a full pass belong to this list; drawContents deletes those it has
  // erased.
  eraseList.deleteAll();
}

TsGPartRec* TsGWinWidget::createPart(int id, int type, int position, TsGPartRec* reference) {
  TsGPartRec* part = tsNewGPart(type, id, this);
  if (!part) return nullptr;
  // Placing next to a reference needs one of this window's top-level parts.
  if ((position == kBelow || position == kAbove) && (!reference || !parts.holds(reference)))
    position = kFirst;
  switch (position) {
    case kLast:
      parts.append(part);
      break;
    case kBelow:
      parts.insertAfter(part, reference);
      break;
    case kAbove:
      parts.insertBefore(part, reference);
      break;
    // kFirst and unknown position codes both end here, so a part that was made always gets into
    // the list.
    default:
      parts.prepend(part);
  }
  return part;
}
void TsGWinWidget::detach(TsGPartRec* part) {
  // A part with a parent sits in that parent's member list, not in the window's. Clearing the
  // pointer along with the unlink keeps the two in step.
  if (part->parent) {
    if (TsGPartList* m = part->parent->members()) m->unlink(part);
    part->parent = nullptr;
  } else if (parts.holds(part)) {
    parts.unlink(part);
  }
}

void TsGWinWidget::deletePart(TsGPartRec* part) {
  if (!part) return;
  part->release();
  part->setSensitive(true);
  // Hiding gets eraseList while the part still exists and is still linked; detaching and deleting
  // must come after it.
  part->setShown(false, true, &eraseList);
  detach(part);
  delete part;
}

// Unlike the destructor this goes through deletePart, which hides each part with eraseList. The
// loop ends because detach takes the head off the list.
void TsGWinWidget::deleteAllParts() {
  while (parts.first) deletePart(parts.first);
}

void TsGWinWidget::freeMembers(TsGPartRec* composite) {
  TsGPartList* members = composite->members();
  if (!members) return;
  // Collected first, then put above the previous first part in their order.
  TsGPartList freed;
  while (TsGPartRec* m = members->first) {
    members->unlink(m);
    // The parent is cleared before the hide and show calls, so these already treat the member as a
    // part of its own.
    m->parent = nullptr;
    m->setShown(false, false, &eraseList);
    m->setShown(true, false, &eraseList);
    freed.append(m);
  }
  // The old first part stays the fixed anchor. With parts A, B and members M1, M2 the list becomes
  // M1, A, B and then M1, M2, A, B; inserting before the current first part each time would
  // reverse the members.
  TsGPartRec* top = parts.first;
  while (TsGPartRec* m = freed.first) {
    freed.unlink(m);
    parts.insertBefore(m, top);
  }
}

void TsGWinWidget::setGroupMembers(TsGPartRec* composite, int count, const int* ids) {
  if (!composite || !composite->isComposite() || composite->owner != this) return;
  // Earlier members return to the window's list before the ids are looked up, so an id may name
  // one of them again. Those not named stay top-level parts, and null ids or a count of 0 just
  // empty the composite.
  freeMembers(composite);
  TsGPartList collected;
  for (int i = 0; ids && i < count; ++i) {
    TsGPartRec* p = parts.findPart(ids[i]);
    if (!p || holdsOrIs(p, composite)) continue;
    // Detaching at once takes the part out of the searched list, so an id given twice does not
    // collect the same part twice.
    detach(p);
    collected.append(p);
  }
  TsGPartList* members = composite->members();
  while (TsGPartRec* p = collected.first) {
    collected.unlink(p);
    members->append(p);
    p->parent = composite;
    p->setShown(false, false, &eraseList);
    // Members of an unmapped composite stay hidden.
    if (composite->flags & kTsPartMapped) p->setShown(true, false, &eraseList);
  }
  // Runs once the member list is complete, and also when no id was accepted. The cast relies on
  // the isComposite check at the top.
  static_cast<TsCompositeGPartRec*>(composite)->boundMembers();
}

void TsGWinWidget::ungroupPart(TsGPartRec* composite) {
  if (!composite || !composite->isComposite() || composite->owner != this) return;
  // Members must leave first: deletePart then meets an empty composite, and no parent pointer is
  // left aimed at the deleted one.
  freeMembers(composite);
  deletePart(composite);
}

TsGPartRec* TsGWinWidget::findPartAt(int x, int y) {
  // The coordinates come from 16-bit message fields.
  if (x < 0) x &= 0xFFFF;
  // A coordinate of -10 becomes 65526.
  if (y < 0) y &= 0xFFFF;
  for (TsGPartRec* p = parts.first; p; p = p->next)
    if (p->hitTest(x, y)) return p;
  return nullptr;
}

int TsGWinWidget::findPartsInRect(int x, int y, int width, int height, int maximum, int* ids) {
  int count = 0;
  if (!ids) maximum = 0;
  for (TsGPartRec* p = parts.first; p; p = p->next) {
    if (!p->intersectsRect(x, y, width, height)) continue;
    // MAXIMUM limits the ids written, not the count. With five matches and a maximum of 2, ids[0]
    // and ids[1] are filled and 5 is returned, so a caller must not read ids up to the returned
    // count. Null ids give a pure count.
    if (maximum > 0) {
      ids[count] = p->id;
      --maximum;
    }
    ++count;
  }
  return count;
}
void TsGWinWidget::findPartsInRect(int x, int y, int width, int height, int maximum, int* ids,
                                   int* count) {
  const int n = findPartsInRect(x, y, width, height, maximum, ids);
  if (count) *count = n;
}

void TsGWinWidget::addToUpdateRect(int x, int y, int width, int height) {
  const TsGRect r = tsGRectOf(x, y, width, height);
  // The first rectangle is copied, not merged: the reset edges are all 0, and a minimum with them
  // would stretch a rectangle at 50,50 back to the origin.
  if (updateEmpty) {
    updateLeft = r.left;
    updateTop = r.top;
    updateRight = r.right;
    updateBottom = r.bottom;
    updateEmpty = false;
    return;
  }
  updateLeft = std::min(updateLeft, r.left);
  updateTop = std::min(updateTop, r.top);
  updateRight = std::max(updateRight, r.right);
  updateBottom = std::max(updateBottom, r.bottom);
}

// Reading also resets, so callers use it to discard what has accumulated. With nothing recorded
// the result is all zeros.
TsGRect TsGWinWidget::takeUpdateRect() {
  TsGRect r{};
  if (!updateEmpty) r = TsGRect{updateLeft, updateTop, updateRight, updateBottom};
  updateEmpty = true;
  updateLeft = updateTop = updateRight = updateBottom = 0;
  return r;
}

void TsGWinWidget::drawGrid(TsGCanvas* canvas, const TsGRect& update, const TsGRect& client) {
  if (!canvas || (gridWidth == 0 && gridHeight == 0)) return;
  TsGCValues v{};
  v.foreground = gridColor;
  v.background = background;
  v.lineWidth = 1;
  v.lineStyle = static_cast<std::int32_t>(gridStyle);
  TsGCRec gc(kTsGCForeground | kTsGCBackground | kTsGCLineWidth | kTsGCLineStyle, &v);
  // Lines outside the client area cannot show: the walk stays inside it, so
  // a huge update rectangle with a grid step of 1 stays bounded by the
  // window's size.
  const TsGRect walk = tsGRectIntersect(update, client);
  // Finds the first grid line at or after the edge, on either side of the origin. Origin 3, step
  // 10, edge 25: the remainder 2 gives 23, which is before the edge, so 33. Origin 33, edge 5: the
  // remainder 8 gives 13. The step must not be 0, which the checks before each loop ensure.
  auto first = [](std::int64_t edge, std::int64_t origin, std::int64_t step) {
    if (origin < edge) {
      std::int64_t x = edge - ((edge - origin) % step);
      return x < edge ? x + step : x;
    }
    return edge + ((origin - edge) % step);
  };
  if (gridWidth > 0 && !walk.empty())
    for (std::int64_t x = first(walk.left, gridX, gridWidth); x <= walk.right; x += gridWidth)
      canvas->drawLine(gc, nullptr, static_cast<int>(x), update.top, static_cast<int>(x),
                       update.bottom);
  if (gridHeight > 0 && !walk.empty())
    for (std::int64_t y = first(walk.top, gridY, gridHeight); y <= walk.bottom; y += gridHeight)
      canvas->drawLine(gc, nullptr, update.left, static_cast<int>(y), update.right,
                       static_cast<int>(y));
}

void TsGWinWidget::drawContents(TsGCanvas* canvas, bool full) {
  const TsGRect client = tsGRectOf(0, 0, width, height);
  if (eraseAllPending) {
    if (canvas) canvas->eraseBackground();
    // Dropping the old rectangle first makes the update exactly the window's area, not a union
    // with older changes.
    takeUpdateRect();
    addToUpdateRect(0, 0, static_cast<int>(std::min<std::uint32_t>(width, 0x7FFFFFFF)),
                    static_cast<int>(std::min<std::uint32_t>(height, 0x7FFFFFFF)));
    eraseAllPending = false;
  }
  // Taken before anything is drawn, so changes recorded during the pass count for the next one.
  TsGRect update = takeUpdateRect();
  // A partial pass leaves the snapshots queued. Each erasure receives the update rectangle by
  // address, so it has to run before the grid and the parts use that rectangle.
  if (full) {
    while (TsGPartRec* s = eraseList.first) {
      eraseList.unlink(s);
      s->eraseSnapshot(canvas, client, &update, background);
      delete s;
    }
  }
  drawGrid(canvas, update, client);
  // Bottom to top, so that upper parts cover lower ones.
  for (TsGPartRec* p = parts.last; p; p = p->previous)
    p->redraw(canvas, client, &update, full, background);
}

void TsGWinWidget::callPopupCallback(int command) {
  flushChanges(false);
  // The command travels in the pointer value itself; callbacks must convert it back, not
  // dereference it.
  tsCallAll(popupCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(command)));
}

void TsGWinWidget::paint(void* dc, bool full) {
  TsGCanvas* canvas = tsNewWindowCanvas(this, dc);
  drawContents(canvas, full);
  delete canvas;
}

void TsGWinWidget::expose(int x, int y, int w, int h) {
  // The exposed rectangle replaces the accumulated one.
  takeUpdateRect();
  addToUpdateRect(x, y, w, h);
  tsPaintGraphicsWindow(this, this, resizePending);
  resizePending = false;
}

void TsGWinWidget::createWindow(void* parentWindow) {
  // The native window includes the border on both sides: width 100 with border 2 makes 104.
  // applyWindowGeometry must use the same sum, or the window would change size on its first move.
  const int b = tsLayoutClamp(borderWidth);
  nativeWindow = TsWindowSystem::instance().createKindWindow(
      this, TsWindowSystem::Kind::kGraphics, parentWindow, getWideName(), kTsGWinWindowStyle, 0, x,
      y, tsLayoutClamp(width) + 2 * b, tsLayoutClamp(height) + 2 * b, 0);
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsGWinWidgetRec", "gwin", __LINE__);
}

void TsGWinWidget::applyWindowGeometry() {
  const int b = tsLayoutClamp(borderWidth);
  TsWindowSystem::instance().setGeometry(nativeWindow, x, y, tsLayoutClamp(width) + 2 * b,
                                         tsLayoutClamp(height) + 2 * b);
  resizePending = true;
}

int TsGWinWidget::queryGeometry(const TsWidgetGeometry*, TsWidgetGeometry* preferred) {
  if (!preferred) return kTsGeometryYes;
  preferred->requestMode =
      TsWidgetGeometry::kX | TsWidgetGeometry::kY | TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->x = x;
  preferred->y = y;
  preferred->width = width;
  preferred->height = height;
  return kTsGeometryYes;
}

int TsGWinWidget::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                  TsWidgetGeometry*) {
  if (!child || !request || (request->requestMode & TsWidgetGeometry::kQueryOnly))
    return kTsGeometryYes;
  // Fields whose bit is not set in requestMode are not read; the child keeps its current value for
  // them.
  const std::uint32_t m = request->requestMode;
  child->configure(m & TsWidgetGeometry::kX ? request->x : child->x,
                   m & TsWidgetGeometry::kY ? request->y : child->y,
                   m & TsWidgetGeometry::kWidth ? request->width : child->width,
                   m & TsWidgetGeometry::kHeight ? request->height : child->height,
                   m & TsWidgetGeometry::kBorderWidth ? request->borderWidth : child->borderWidth);
  return kTsGeometryYes;
}

void TsGWinWidget::runCallback(TsEventRec* event) {
  flushChanges(false);
  // The call data lives on the stack, so callbacks may use its address only until tsCallAll
  // returns.
  TsGWinCallData data{event, event->x(), event->y(), event->rootX(), event->rootY()};
  tsCallAll(callback, &data);
}
void TsGWinWidget::buttonEvent(TsEventRec* event) {
  if (event && (event->kind == kTsButtonPressed || event->kind == kTsButtonReleased ||
                event->kind == kTsButtonDblClk))
    runCallback(event);
}
void TsGWinWidget::motionEvent(TsEventRec* event) {
  // Motion is reported only when at least one of bits 8 to 10 of the state is set: 0x100 passes,
  // 0x0FF does not.
  if (event && event->kind == kTsMotion && (event->state() & 0x700)) runCallback(event);
}

// ---- The class ----
TsObjectRec* TsGWinWidgetClassRec::createInstance(const char* name, TsObjectRec* parent) {
  return new TsGWinWidget(name, this, parent);
}
void TsGWinWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList args,
                                      Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsGWinWidgetClassRec))) return;
  auto* g = dynamic_cast<TsGWinWidget*>(newObject);
  if (!g) return;
  // The argument list is searched because the value alone cannot show whether a background was
  // given: it may equal the default.
  for (Cardinal i = 0; args && i < count; ++i)
    if (args[i].name && std::strcmp(args[i].name, "background") == 0)
      g->backgroundStillDefault = false;
}
Boolean TsGWinWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsGWinWidgetClassRec))) return 0;
  auto* cur = static_cast<TsGWinWidgetRec*>(current);
  auto* g = dynamic_cast<TsGWinWidget*>(newObject);
  if (!g || !cur) return 0;
  // Grid lines leave no snapshots, so old lines can only be removed by erasing the whole window.
  if (g->gridX != cur->gridX || g->gridY != cur->gridY || g->gridWidth != cur->gridWidth ||
      g->gridHeight != cur->gridHeight || g->gridColor != cur->gridColor ||
      g->gridStyle != cur->gridStyle)
    g->eraseAllPending = true;
  if (g->background != cur->background) g->backgroundStillDefault = false;
  // The border is the window's frame, painted in "borderColor".
  if (g->borderColor != cur->borderColor && g->nativeWindow)
    TsWindowSystem::instance().redrawFrame(g->nativeWindow);
  // The flag stays set until drawContents clears it, so a further call before that pass returns 1
  // even if it changes nothing.
  return g->eraseAllPending ? 1 : 0;
}
