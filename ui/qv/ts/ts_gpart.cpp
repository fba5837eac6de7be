// The graphic part base, the part list, the group part and the shapes.
#include "ts_gpart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ts_display.h"
#include "ts_object.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr int kTolerance = 5;  // pixels around a part that still hit it

// Clamps a 64-bit result into 32 bits, so coordinates pushed past the range stick at its edge
// instead of wrapping to the other side.
std::int32_t saturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
// B is 64 bits wide, so the sum itself is formed in 64 bits and cannot overflow for 32-bit
// operands. For example 2147483647 + 1 stays at 2147483647.
std::int32_t add(std::int32_t a, std::int64_t b) { return saturate(a + b); }

// (V - ORIGIN) * FACTOR + ORIGIN, truncated.
std::int32_t scaled(std::int32_t v, int origin, double factor) {
  // The subtraction runs in double because V - ORIGIN may not fit in 32 bits. With V 10, ORIGIN 4
  // and FACTOR 1.5 the result is 6 * 1.5 + 4 = 13.
  return tsGPartCoordinate((static_cast<double>(v) - origin) * factor + origin);
}
std::int32_t scaledExtent(std::int32_t v, double factor) {
  // An extent is a distance, so the origin of the scaling plays no part in it.
  return tsGPartCoordinate(static_cast<double>(v) * factor);
}

// Inside L..L+W, T..T+H widened by the tolerance, strictly.
bool insideWidened(std::int64_t l, std::int64_t t, std::int64_t w, std::int64_t h, int x, int y) {
  // With L 10 and W 20 the x values 6 to 34 pass, while 5 and 35 do not. The 64-bit parameters
  // keep L + W from overflowing.
  return l - kTolerance < x && x < l + w + kTolerance && t - kTolerance < y &&
         y < t + h + kTolerance;
}

TsPixel blackPixel() { return TsColorTable::instance().allocPixel(0); }

}  // namespace

// ---- Rectangles ----
TsGRect tsGRectOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  // The far edges are summed in 64 bits and clamped afterwards. A rectangle at x 2147483640 with
  // width 100 ends at 2147483647 rather than wrapping to a negative right edge.
  return TsGRect{saturate(x), saturate(y), saturate(x + width), saturate(y + height)};
}
TsGRect tsGRectIntersect(const TsGRect& a, const TsGRect& b) {
  TsGRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  // Disjoint inputs give crossed edges here; they are replaced by the zero rectangle so that those
  // edges do not leak into later unions.
  if (r.empty()) return TsGRect{};
  return r;
}
TsGRect tsGRectUnion(const TsGRect& a, const TsGRect& b) {
  // An empty operand is left out altogether. Taking the minimum and maximum with a zero rectangle
  // would stretch the result to the origin.
  if (a.empty()) return b.empty() ? TsGRect{} : b;
  if (b.empty()) return a;
  return TsGRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

std::int32_t tsGPartCoordinate(double value) {
  // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases
  // are settled before the cast. In range, 2.9 becomes 2 and -2.9 becomes -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);  // truncates towards zero
}

// ---- The part list ----
void TsGPartList::append(TsGPartRec* part) { insertBefore(part, nullptr); }
void TsGPartList::prepend(TsGPartRec* part) { insertBefore(part, first); }
// A null reference means the end of the list. The part must not be linked anywhere at this point,
// because its old links are overwritten without being followed.
void TsGPartList::insertBefore(TsGPartRec* part, TsGPartRec* reference) {
  part->next = reference;
  // The new part's own links are set first. The two assignments below then redirect the
  // neighbours, or the list's first and last pointers where there is no neighbour.
  part->previous = reference ? reference->previous : last;
  (part->previous ? part->previous->next : first) = part;
  (reference ? reference->previous : last) = part;
}
// A null reference puts the part at the front. If the reference is the last part, its null next
// pointer makes insertBefore append.
void TsGPartList::insertAfter(TsGPartRec* part, TsGPartRec* reference) {
  insertBefore(part, reference ? reference->next : first);
}
// Takes the part out without freeing it. The part must belong to this list: a part with no
// neighbours is taken to be its sole entry, and both first and last would be cleared.
void TsGPartList::unlink(TsGPartRec* part) {
  (part->previous ? part->previous->next : first) = part->next;
  (part->next ? part->next->previous : last) = part->previous;
  // Cleared links let the part be inserted into another list.
  part->next = part->previous = nullptr;
}
void TsGPartList::deleteAll() {
  // The loop rereads first on each pass, and each part is unlinked before its deletion, so the
  // list stays consistent while destructors run.
  while (TsGPartRec* p = first) {
    unlink(p);
    delete p;
  }
}
// Searches depth first: a part is compared before its members, and the members before the next
// sibling. With duplicate ids the first one met in this order wins.
TsGPartRec* TsGPartList::findPart(int id) const {
  for (TsGPartRec* p = first; p; p = p->next) {
    if (p->id == id) return p;
    if (TsGPartList* m = p->members())
      if (TsGPartRec* found = m->findPart(id)) return found;
  }
  return nullptr;
}
// Looks at this list's direct entries and not inside groups. The argument is compared by address
// and not dereferenced.
bool TsGPartList::holds(const TsGPartRec* part) const {
  for (const TsGPartRec* p = first; p; p = p->next)
    if (p == part) return true;
  return false;
}
int TsGPartList::count() const {
  int n = 0;
  for (const TsGPartRec* p = first; p; p = p->next) ++n;
  return n;
}

// ---- The base ----
TsGPartRec::TsGPartRec(int id, int type, TsObjectRec* owner) : id(id), type(type), owner(owner) {}
// The copy gets id 0 and shares the owner pointer. The list links, the parent and the popup menu
// are not taken over; the destructor deletes the menu, so sharing it would free it twice.
TsGPartRec::TsGPartRec(const TsGPartRec& other)
    : id(0), type(other.type), flags(other.flags), owner(other.owner) {}
TsGPartRec::~TsGPartRec() { delete popupMenu; }

TsGPartRec* TsGPartRec::clone() const { return new TsGPartRec(*this); }

// Saves a copy of the part as it now looks, so it has to be called before any change to geometry,
// colours or flags. The queued flag limits this to one copy until the next redraw, since the first
// copy is the one that matches the screen.
void TsGPartRec::queueErase(TsGPartList* erase) {
  // Without an erase list (a part outside any window) there is nothing to
  // queue into.
  if (!erase || !(flags & kTsPartMapped) || (flags & kTsPartEraseQueued)) return;
  // The copy is made before the flags below are set, so it does not carry the queued mark itself.
  erase->prepend(clone());
  flags |= kTsPartRedraw | kTsPartEraseQueued;
}

// The visible flag holds the part's own setting and the mapped flag whether it is really on
// display. An explicit call changes the setting; an implicit one, coming from the parent, changes
// just the mapping and skips parts whose own setting is hidden.
void TsGPartRec::setShown(bool show, bool explicitly, TsGPartList* erase) {
  if (show && explicitly) {
    if (flags & kTsPartVisible) return;
    flags |= kTsPartVisible;
    // Under an unmapped parent just the wish is recorded; the part is mapped when the parent is
    // shown and passes that on.
    if (parent && !(parent->flags & kTsPartMapped)) return;
    flags |= kTsPartMapped | kTsPartRedraw;
  } else if (show) {
    if (!(flags & kTsPartVisible)) return;
    flags |= kTsPartMapped | kTsPartRedraw;
  } else if (explicitly) {
    if (!(flags & kTsPartVisible)) return;
    if (flags & kTsPartMapped) {
      // Must come before the mapped flag is cleared, because queueErase ignores unmapped parts.
      // The redraw flag it sets is dropped again on the next line.
      queueErase(erase);
      flags &= ~(kTsPartMapped | kTsPartRedraw);
    }
    flags &= ~kTsPartVisible;
  } else {
    if (!(flags & kTsPartVisible)) return;
    queueErase(erase);
    flags &= ~(kTsPartMapped | kTsPartRedraw);
  }
}

// The part is first unmapped, which queues its old image for erasing, and then mapped again if it
// has no parent or the parent is mapped. Its own visible setting survives both steps.
void TsGPartRec::setParent(TsGPartRec* composite, TsGPartList* erase) {
  parent = composite;
  setShown(false, false, erase);
  if (!parent || (parent->flags & kTsPartMapped)) setShown(true, false, erase);
}
// Bit 1 means hidden and bit 2 insensitive: state 0 is shown and sensitive, 3 is neither.
void TsGPartRec::setState(int state, TsGPartList* erase) {
  setSensitive(!(state & 2));
  setShown(!(state & 1), true, erase);
}
// Reports the part's own visible setting rather than the mapping, so a shown part inside a hidden
// group still gives 0 in bit 1.
int TsGPartRec::getState() const {
  return ((flags & kTsPartVisible) ? 0 : 1) | ((flags & kTsPartSensitive) ? 0 : 2);
}
void TsGPartRec::setSensitive(bool sensitive) {
  if (sensitive)
    flags |= kTsPartSensitive;
  else
    flags &= ~kTsPartSensitive;
}

// The base versions from here on do nothing or report empty values, so callers can use the whole
// interface on a kind that lacks a property.
void TsGPartRec::setGCValues(const TsGCRec*, TsGPartList*) {}
void TsGPartRec::getGCValues(TsGCRec*) {}
void TsGPartRec::setPoints(int, const TsPoint*, TsGPartList*) {}
void TsGPartRec::getPoints(int* count, const TsPoint** points) {
  if (count) *count = 0;
  if (points) *points = nullptr;
}
void TsGPartRec::setText(const char*, TsGPartList*) {}
void TsGPartRec::getText(const char** text) {
  if (text) *text = nullptr;
}
void TsGPartRec::setAlignment(int, TsGPartList*) {}
void TsGPartRec::getAlignment(int* value) {
  if (value) *value = 0;
}
void TsGPartRec::setImage(int, int, TsImageRec*, TsGPartList*) {}

// Turns an absolute target into an offset, so a kind needs to implement just getPosition and
// moveBy. A part at x 10 sent to 25 is moved by 15.
void TsGPartRec::moveToPosition(int x, int y, TsGPartList* erase) {
  int px = 0, py = 0;
  getPosition(&px, &py);
  moveBy(saturate(static_cast<std::int64_t>(x) - px), saturate(static_cast<std::int64_t>(y) - py),
         erase);
}
// Works like moveToPosition but from the bounding box. The two differ for a line from x 30 to x
// 10, whose position is 30 while its bounds start at 10.
void TsGPartRec::moveBoundsTo(int x, int y, TsGPartList* erase) {
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  getBounds(&l, &t, &w, &h);
  moveBy(saturate(static_cast<std::int64_t>(x) - l), saturate(static_cast<std::int64_t>(y) - t),
         erase);
}
// Expressed as a scaling about the top left corner, which therefore stays put. Going from width 40
// to 60 gives a factor of 1.5.
void TsGPartRec::resizeTo(int width, int height, TsGPartList* erase) {
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  getBounds(&l, &t, &w, &h);
  // A width below 1 cannot serve as divisor, so the factor falls back to 1 and this dimension
  // keeps its size. Such a part cannot be widened this way.
  double fx = w < 1 ? 1.0 : static_cast<double>(width) / w;
  double fy = h < 1 ? 1.0 : static_cast<double>(height) / h;
  scaleAbout(l, t, fx, fy, erase);
}
void TsGPartRec::moveBy(int, int, TsGPartList*) {}
void TsGPartRec::scaleAbout(int, int, double, double, TsGPartList*) {}
void TsGPartRec::getPosition(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
}
// All four pointers must be valid here and in the overrides; unlike in getPosition they are not
// checked.
void TsGPartRec::getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                           std::int32_t* height) {
  *x = *y = *width = *height = 0;
}
void TsGPartRec::getDrawnBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                                std::int32_t* height) {
  getBounds(x, y, width, height);
}
bool TsGPartRec::hitTest(int, int) { return false; }
// Both limits are inclusive here, unlike in insideWidened: a part from x 10 to 30 is near from 5
// up to and including 35. The sensitive flag is not consulted.
bool TsGPartRec::isNear(int x, int y) {
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  getBounds(&l, &t, &w, &h);
  return l - 5LL <= x && x <= l + static_cast<std::int64_t>(w) + 5 && t - 5LL <= y &&
         y <= t + static_cast<std::int64_t>(h) + 5;
}
// Insensitive parts do not count. The comparisons are strict, so rectangles that merely touch do
// not meet, yet a part of zero width still passes when it lies strictly between the edges.
bool TsGPartRec::intersectsRect(int x, int y, int width, int height) {
  if (!(flags & kTsPartSensitive)) return false;
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  getBounds(&l, &t, &w, &h);
  return x < static_cast<std::int64_t>(l) + w && y < static_cast<std::int64_t>(t) + h &&
         l < static_cast<std::int64_t>(x) + width && t < static_cast<std::int64_t>(y) + height;
}

// Update is the area painted so far in this pass. A part marked for redraw enlarges it; an
// unmarked part is painted again when it overlaps that area, because something may have been
// painted over or under it. This makes the result depend on the order in which parts are visited.
void TsGPartRec::redraw(TsGCanvas* canvas, const TsGRect& client, TsGRect* update, bool full,
                        TsPixel background) {
  if (flags & kTsPartMapped) {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    getDrawnBounds(&x, &y, &w, &h);
    TsGRect drawn = tsGRectOf(x, y, w, h);
    TsGRect visible = tsGRectIntersect(drawn, client);
    if (!visible.empty()) {
      if (flags & kTsPartRedraw) {
        *update = tsGRectUnion(*update, visible);
        draw(canvas, *update, background, 1);
      } else if (!tsGRectIntersect(drawn, *update).empty()) {
        draw(canvas, *update, background, 1);
      }
    }
  }
  // From here the screen matches the part, so its next change has to queue a new snapshot.
  flags &= ~kTsPartEraseQueued;
  // In a pass that is not full the redraw mark stays set, so that a later pass paints the part
  // again.
  if (full) flags &= ~kTsPartRedraw;
}

// Paints the snapshot over in the background colour and adds its area to update. A redraw that is
// then given the same update rectangle repaints the parts overlapping that area.
void TsGPartRec::eraseSnapshot(TsGCanvas* canvas, const TsGRect& client, TsGRect* update,
                               TsPixel background) {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  getDrawnBounds(&x, &y, &w, &h);
  TsGRect visible = tsGRectIntersect(tsGRectOf(x, y, w, h), client);
  if (visible.empty()) return;
  *update = tsGRectUnion(*update, visible);
  draw(canvas, *update, background, 2);
}

// Mode 1 paints the part and mode 2 erases it in the background colour.
void TsGPartRec::draw(TsGCanvas*, const TsGRect&, TsPixel, int) {}

// ---- The group part ----
TsCompositeGPartRec::TsCompositeGPartRec(const TsCompositeGPartRec& other)
    : TsGPartRec(other), x(other.x), y(other.y), width(other.width), height(other.height) {}
// The group owns its members, and nested groups free theirs in the same way.
TsCompositeGPartRec::~TsCompositeGPartRec() { memberList.deleteAll(); }
// The copy carries the bounds but no members, since the copy constructor leaves memberList out.
// Otherwise two groups would own and delete the same parts.
TsGPartRec* TsCompositeGPartRec::clone() const { return new TsCompositeGPartRec(*this); }

// Follows the four cases of the base but queues no erase and sets no redraw mark, because a group
// paints nothing itself; its members do that on their own.
void TsCompositeGPartRec::setShown(bool show, bool explicitly, TsGPartList* erase) {
  if (show && explicitly) {
    if (flags & kTsPartVisible) return;
    flags |= kTsPartVisible;
    if (parent && !(parent->flags & kTsPartMapped)) return;
    flags |= kTsPartMapped;
  } else if (show) {
    if (!(flags & kTsPartVisible)) return;
    flags |= kTsPartMapped;
  } else if (explicitly) {
    if (!(flags & kTsPartVisible)) return;
    flags &= ~kTsPartVisible;
    // If the group was not mapped, its members are not on display either and need not be told.
    if (!(flags & kTsPartMapped)) return;
    flags &= ~kTsPartMapped;
  } else {
    if (!(flags & kTsPartVisible)) return;
    flags &= ~kTsPartMapped;
  }
  // Members are told implicitly, which leaves their own visible setting alone. A member that was
  // hidden by itself stays hidden when the group reappears.
  for (TsGPartRec* m = memberList.first; m; m = m->next) m->setShown(show, false, erase);
}

void TsCompositeGPartRec::setPoints(int count, const TsPoint* points, TsGPartList* erase) {
  if (count < 1 || !points) return;
  // The first point is the new top left corner and the second a width and height. Moving comes
  // first so that the resize scales about the new corner, and both carry the members along.
  moveBoundsTo(points[0].x, points[0].y, erase);
  if (count >= 2) resizeTo(points[1].x, points[1].y, erase);
}
void TsCompositeGPartRec::getPoints(int* count, const TsPoint** points) {
  // The result points into the group itself, so it lasts no longer than the group and is
  // overwritten by the next call.
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
void TsCompositeGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  x = add(x, dx);
  y = add(y, dy);
  for (TsGPartRec* m = memberList.first; m; m = m->next) m->moveBy(dx, dy, erase);
}
// Members are scaled about the same origin, which keeps the layout. Each value is truncated
// separately, so the stored box may end up slightly off the members' real extent.
void TsCompositeGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  width = scaledExtent(width, fx);
  height = scaledExtent(height, fy);
  for (TsGPartRec* m = memberList.first; m; m = m->next) m->scaleAbout(ox, oy, fx, fy, erase);
}
void TsCompositeGPartRec::getPosition(int* px, int* py) {
  if (px) *px = x;
  if (py) *py = y;
}
void TsCompositeGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                                    std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
// A gap between members does not hit, even inside the group's box. An insensitive group hides all
// its members from the test.
bool TsCompositeGPartRec::hitTest(int px, int py) {
  if (!(flags & kTsPartSensitive)) return false;
  for (TsGPartRec* m = memberList.first; m; m = m->next)
    if (m->hitTest(px, py)) return true;
  return false;
}
bool TsCompositeGPartRec::intersectsRect(int rx, int ry, int rw, int rh) {
  // The group's box serves as a quick rejection and also checks the sensitive flag; the members
  // then decide.
  if (!TsGPartRec::intersectsRect(rx, ry, rw, rh)) return false;
  for (TsGPartRec* m = memberList.first; m; m = m->next)
    if (m->intersectsRect(rx, ry, rw, rh)) return true;
  return false;
}
// Members are painted from last to first, so the first one ends on top. This agrees with hitTest,
// which asks the first one first.
void TsCompositeGPartRec::redraw(TsGCanvas* canvas, const TsGRect& client, TsGRect* update,
                                 bool full, TsPixel background) {
  if (flags & kTsPartMapped)
    for (TsGPartRec* m = memberList.last; m; m = m->previous)
      m->redraw(canvas, client, update, full, background);
  flags &= ~kTsPartEraseQueued;
  if (full) flags &= ~kTsPartRedraw;
}
void TsCompositeGPartRec::eraseSnapshot(TsGCanvas* canvas, const TsGRect& client, TsGRect* update,
                                        TsPixel background) {
  for (TsGPartRec* m = memberList.last; m; m = m->previous)
    m->eraseSnapshot(canvas, client, update, background);
}
// Recomputes the group's box from its direct members, using their plain bounds without line
// widths. Members spanning x 10 to 30 and 25 to 60 give x 10 and width 50. An empty group gets a
// zero box.
void TsCompositeGPartRec::boundMembers() {
  TsGPartRec* m = memberList.first;
  if (!m) {
    x = y = width = height = 0;
    return;
  }
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  m->getBounds(&l, &t, &w, &h);
  // The extremes start from the first member rather than from zero, which would pull the origin
  // into the box. They are kept in 64 bits until the end so that far edges do not wrap.
  std::int64_t left = l, top = t, right = static_cast<std::int64_t>(l) + w,
               bottom = static_cast<std::int64_t>(t) + h;
  for (m = m->next; m; m = m->next) {
    m->getBounds(&l, &t, &w, &h);
    left = std::min<std::int64_t>(left, l);
    top = std::min<std::int64_t>(top, t);
    right = std::max<std::int64_t>(right, static_cast<std::int64_t>(l) + w);
    bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(t) + h);
  }
  x = saturate(left);
  y = saturate(top);
  width = saturate(right - left);
  height = saturate(bottom - top);
}

// ---- Shapes ----
TsShapeGPartRec::TsShapeGPartRec(int id, int type, TsObjectRec* owner, bool filled)
    : TsGPartRec(id, type, owner), filled(filled) {
  foreground = background = fillColor = blackPixel();
}

// The snapshot is queued while the old colours and line width are still in place, as these decide
// what has to be erased. It is queued even when gc is null, which also marks the part for redraw.
void TsShapeGPartRec::setGCValues(const TsGCRec* gc, TsGPartList* erase) {
  queueErase(erase);
  if (!gc) return;
  const TsGCValues& v = gc->values();
  foreground = v.foreground;
  background = v.background;
  lineWidth = v.lineWidth;
  lineStyle = v.lineStyle;
  capStyle = v.capStyle;
  joinStyle = v.joinStyle;
  // Kinds that are not filled ignore the fill values; getGCValues likewise leaves those of the
  // caller untouched.
  if (!filled) return;
  fillColor = v.fillColor;
  fillStyle = v.fillStyle;
  value800 = v.pattern2;
}
void TsShapeGPartRec::getGCValues(TsGCRec* gc) {
  if (!gc) return;
  gc->edit(kTsGCForeground).foreground = foreground;
  gc->edit(kTsGCBackground).background = background;
  gc->setLineAttributes(lineWidth, lineStyle, capStyle, joinStyle);
  if (!filled) return;
  gc->edit(kTsGCFillColor).fillColor = fillColor;
  gc->edit(kTsGCFillStyle).fillStyle = fillStyle;
  gc->edit(kTsGCPattern2).pattern2 = value800;
}
void TsShapeGPartRec::getDrawnBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                                     std::int32_t* height) {
  getBounds(x, y, width, height);
  // The stroke lies half outside the geometry. Line width 3 gives t = -1 and widen = 4, so x 10
  // with width 20 becomes 9 to 33. With line width 0 the extra 1 still covers the last pixel, as a
  // width here is a distance between coordinates.
  std::int32_t t = lineWidth / -2;
  std::int64_t widen = static_cast<std::int64_t>(lineWidth) + 1;
  *x = add(*x, t);
  *y = add(*y, t);
  *width = add(*width, widen);
  *height = add(*height, widen);
}
// Builds a temporary graphics context from the stored attributes and leaves the actual figure to
// drawShape of the kind.
void TsShapeGPartRec::draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel back, int mode) {
  if (!canvas) return;
  TsGCValues v{};
  std::uint32_t mask = kTsGCForeground | kTsGCBackground | kTsGCLineAttributes | kTsGCPattern2;
  v.lineWidth = lineWidth;
  v.lineStyle = lineStyle;
  v.capStyle = capStyle;
  v.joinStyle = joinStyle;
  v.pattern2 = value800;
  if (mode == 2) {
    // For erasing, every colour becomes the background and the fill style 0, while line width and
    // styles stay, so that the same pixels are covered. The part's own fillStyle member is
    // unchanged, so drawShape picks the same call as when painting.
    v.foreground = v.background = v.fillColor = back;
    v.fillStyle = 0;
    mask |= kTsGCFillColor | kTsGCFillStyle;
  } else {
    v.foreground = foreground;
    v.background = background;
    if (filled) {
      v.fillColor = fillColor;
      v.fillStyle = fillStyle;
      mask |= kTsGCFillColor | kTsGCFillStyle;
    }
  }
  TsGCRec gc(mask, &v);
  drawShape(canvas, gc, clip);
}

// ---- Line ----
void TsLineGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x1 = p[0].x;
  y1 = p[0].y;
  // A single point moves just the first end; the second stays where it was.
  if (count < 2) return;
  x2 = p[1].x;
  y2 = p[1].y;
}
void TsLineGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x1, y1};
  points_[1] = TsPoint{x2, y2};
  if (count) *count = 2;
  if (points) *points = points_;
}
// Each end is clamped on its own, so a line pushed against the coordinate limit becomes shorter
// instead of wrapping.
void TsLineGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  x1 = add(x1, dx);
  x2 = add(x2, dx);
  y1 = add(y1, dy);
  y2 = add(y2, dy);
}
void TsLineGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x1 = scaled(x1, ox, fx);
  x2 = scaled(x2, ox, fx);
  y1 = scaled(y1, oy, fy);
  y2 = scaled(y2, oy, fy);
}
void TsLineGPartRec::getPosition(int* x, int* y) {
  if (x) *x = x1;
  if (y) *y = y1;
}
// The ends may come in any order. Their difference can reach 4294967295, so it is taken in 64 bits
// and clamped.
void TsLineGPartRec::getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                               std::int32_t* height) {
  *x = std::min(x1, x2);
  *y = std::min(y1, y2);
  *width = saturate(std::llabs(static_cast<std::int64_t>(x2) - x1));
  *height = saturate(std::llabs(static_cast<std::int64_t>(y2) - y1));
}
bool TsLineGPartRec::hitTest(int x, int y) {
  return (flags & kTsPartSensitive) && tsGPartLineHit(x1, y1, x2, y2, x, y);
}
bool TsLineGPartRec::intersectsRect(int x, int y, int width, int height) {
  return TsGPartRec::intersectsRect(x, y, width, height) &&
         tsGPartSegmentMeetsRect(x1, y1, x2, y2, x, y, width, height);
}
void TsLineGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  canvas->drawLine(gc, &clip, x1, y1, x2, y2);
}

// First rejects points outside the widened box of the segment, then measures the distance along
// one axis, not at a right angle. For the line (0,0) to (10,4) and the point (5,4), n is 20 and d
// is 10, so the reference y is 2; the gap of 2 is below 5 and hits.
bool tsGPartLineHit(int x1, int y1, int x2, int y2, int x, int y) {
  const std::int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X = x, Y = y;
  if (!(std::min(X1, X2) - kTolerance < X && X < std::max(X1, X2) + kTolerance &&
        std::min(Y1, Y2) - kTolerance < Y && Y < std::max(Y1, Y2) + kTolerance))
    return false;
  // The vertical and horizontal cases also catch a segment of a single point. After them neither
  // difference is zero, so the divisor d cannot be zero.
  if (X1 == X2) return std::llabs(X - X1) < kTolerance;
  if (Y1 == Y2) return std::llabs(Y - Y1) < kTolerance;
  // The reference point on the line for the point's y (steep lines) or x,
  // in 64 bits; coordinates so far apart that a sum leaves 64 bits take the
  // extended floating-point form of the same formula.
  const bool steep = std::llabs(X2 - X1) < std::llabs(Y2 - Y1);
  std::int64_t a = 0, b = 0, c = 0, n = 0;
  bool overflow =
      steep ? __builtin_mul_overflow(Y1, X2, &a) || __builtin_mul_overflow(X2 - X1, Y, &b) ||
                  __builtin_mul_overflow(X1, Y2, &c)
            : __builtin_mul_overflow(Y1, X2, &a) || __builtin_mul_overflow(X, Y1 - Y2, &b) ||
                  __builtin_mul_overflow(X1, Y2, &c);
  // The subtractions can overflow as well as the products. Once one step has overflowed the rest
  // are skipped, and a, b, c and n are not used.
  overflow = overflow || __builtin_sub_overflow(a, b, &n) || __builtin_sub_overflow(n, c, &n);
  const std::int64_t d = steep ? Y1 - Y2 : X2 - X1;
  std::int64_t reference = 0;
  if (!overflow) {
    reference = n / d;
  } else {
    long double ln =
        steep ? static_cast<long double>(Y1) * X2 - static_cast<long double>(X2 - X1) * Y -
                    static_cast<long double>(X1) * Y2
              : static_cast<long double>(Y1) * X2 - static_cast<long double>(X) * (Y1 - Y2) -
                    static_cast<long double>(X1) * Y2;
    // The cast stays in range: the point has passed the box test and the slope along the chosen
    // axis is at most 1, so the reference lies close to the segment.
    reference = static_cast<std::int64_t>(std::trunc(ln / d));
  }
  return std::llabs((steep ? X : Y) - reference) < kTolerance;
}

bool tsGPartSegmentMeetsRect(int x1, int y1, int x2, int y2, int rx, int ry, int rw, int rh) {
  const std::int64_t right = static_cast<std::int64_t>(rx) + rw,
                     bottom = static_cast<std::int64_t>(ry) + rh;
  // Rejects segments whose box does not overlap the rectangle; merely touching an edge is not
  // enough. This also keeps the line's extension beyond its ends from counting in the corner test
  // below.
  if (std::max(x1, x2) <= rx || std::max(y1, y2) <= ry || std::min(x1, x2) >= right ||
      std::min(y1, y2) >= bottom)
    return false;
  // A vertical segment has no finite slope, so it must be handled before the division.
  if (x1 == x2) return rx < x1 && x1 < right;
  if (y1 == y2) return ry < y1 && y1 < bottom;
  double m = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
  double c = y1 - x1 * m;
  // The segment meets the rectangle when the corners are not all on one side of its line. For
  // (0,0) to (10,10) and a 4 by 4 rectangle at (2,4), the corner (2,4) is below the line and (6,4)
  // above it, so they meet.
  bool s = ry > m * rx + c;
  return (bottom > m * rx + c) != s || (ry > m * right + c) != s || (bottom > m * right + c) != s;
}

// ---- Box kinds ----
void TsBoxGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  x = add(x, dx);
  y = add(y, dy);
}
void TsBoxGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  width = scaledExtent(width, fx);
  height = scaledExtent(height, fy);
}
void TsBoxGPartRec::getPosition(int* px, int* py) {
  if (px) *px = x;
  if (py) *py = y;
}
void TsBoxGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                              std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
bool TsBoxGPartRec::insideBox(int px, int py) const {
  return insideWidened(x, y, width, height, px, py);
}

void TsRectangleGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
  // The second point is a width and height, not a corner. With one point the box moves and keeps
  // its size.
  if (count < 2) return;
  width = p[1].x;
  height = p[1].y;
}
void TsRectangleGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
bool TsRectangleGPartRec::hitTest(int px, int py) {
  return (flags & kTsPartSensitive) && insideBox(px, py);
}
void TsRectangleGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  // Fill style 11 takes the draw call, any other value the fill call.
  if (fillStyle == 11)
    canvas->drawRectangle(gc, &clip, x, y, width, height);
  else
    canvas->fillRectangle(gc, &clip, x, y, width, height);
}

// ---- Point kinds ----
void TsPointsGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  // No points empties the shape, whereas the line and box kinds keep their geometry in that case.
  if (count <= 0 || !p) {
    points.clear();
    x = y = width = height = 0;
    return;
  }
  // Copies the caller's points. The bounds are stored beside them, so the box tests need not walk
  // the whole vector.
  points.assign(p, p + count);
  std::int32_t minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const TsPoint& q : points) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  x = minX;
  y = minY;
  width = saturate(static_cast<std::int64_t>(maxX) - minX);
  height = saturate(static_cast<std::int64_t>(maxY) - minY);
}
void TsPointsGPartRec::getPoints(int* count, const TsPoint** out) {
  if (count) *count = static_cast<int>(points.size());
  // The pointer leads into the part's own vector, so a later setPoints may invalidate it.
  if (out) *out = points.empty() ? nullptr : points.data();
}
void TsPointsGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  for (TsPoint& q : points) {
    q.x = add(q.x, dx);
    q.y = add(q.y, dy);
  }
  x = add(x, dx);
  y = add(y, dy);
}
void TsPointsGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  for (TsPoint& q : points) {
    q.x = scaled(q.x, ox, fx);
    q.y = scaled(q.y, oy, fy);
  }
  // The stored box is scaled rather than recomputed, and each value is truncated by itself. Points
  // at x 1 and 4 halved about 0 become 0 and 2, a span of 2, while the width goes from 3 to 1.
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  width = scaledExtent(width, fx);
  height = scaledExtent(height, fy);
}
void TsPointsGPartRec::getPosition(int* px, int* py) {
  // The position is the first point, which need not be the top left corner of the bounds.
  TsPoint p = points.empty() ? TsPoint{0, 0} : points.front();
  if (px) *px = p.x;
  if (py) *py = p.y;
}
void TsPointsGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                                 std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
bool TsPointsGPartRec::insideBounds(int px, int py) const {
  return insideWidened(x, y, width, height, px, py);
}

bool TsPolylineGPartRec::hitTest(int px, int py) {
  // The widened bounds spare the walk over the segments for distant points. Fewer than two points
  // form no segment.
  if (!(flags & kTsPartSensitive) || !insideBounds(px, py) || points.size() < 2) return false;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (tsGPartLineHit(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, px, py))
      return true;
  return false;
}
bool TsPolylineGPartRec::intersectsRect(int rx, int ry, int rw, int rh) {
  if (!TsGPartRec::intersectsRect(rx, ry, rw, rh) || points.size() < 2) return false;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (tsGPartSegmentMeetsRect(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, rx, ry,
                                rw, rh))
      return true;
  return false;
}
void TsPolylineGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  if (points.empty()) return;
  canvas->drawLines(gc, &clip, points.data(), static_cast<int>(points.size()));
}

bool TsPolygonGPartRec::hitTest(int px, int py) {
  // The box test merely rejects early; whether the point hits is decided by tsPolygonContains.
  return (flags & kTsPartSensitive) && insideBounds(px, py) &&
         tsPolygonContains(points.data(), static_cast<int>(points.size()), px, py);
}
bool TsPolygonGPartRec::intersectsRect(int rx, int ry, int rw, int rh) {
  return TsGPartRec::intersectsRect(rx, ry, rw, rh) &&
         tsPolygonMeetsRect(points.data(), static_cast<int>(points.size()), rx, ry, rw, rh);
}
void TsPolygonGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  if (points.empty()) return;
  const int n = static_cast<int>(points.size());
  if (fillStyle == 11)
    canvas->drawPolygon(gc, &clip, points.data(), n);
  else
    canvas->fillPolygon(gc, &clip, points.data(), n);
}

// ---- Arc and pie ----
double tsGPartAngle(double dx, double dy) {
  // Points on the axes get their angles exactly: the rounded pi below would
  // put a point straight under the centre just past 270.
  double d = dx == 0 ? 90 : dy == 0 ? 0 : std::atan2(std::fabs(dy), std::fabs(dx)) * 180 / kPi;
  // Angles run counterclockwise from the right, while y grows downwards, so a negative dy lies
  // above the centre. The offset (-1,-1) has d 45 and gives 135; (1,1) gives 315.
  if (dx >= 0 && dy <= 0) return d;
  if (dx < 0 && dy <= 0) return 180 - d;
  if (dx < 0) return 180 + d;
  return 360 - d;
}

// Expects start <= end, as range supplies them. Start 350, end 370 and angle 5 lift the angle by
// one turn to 365, which is inside; start -30, end 30 and angle 340 lower it to -20.
bool tsGPartAngleInRange(double start, double end, double angle) {
  if (end - start == 360) return true;
  // The turns added and taken away at once: a start from the server may be
  // any 32-bit number of degrees.
  if (angle < start) angle += 360 * std::ceil((start - angle) / 360);
  if (angle > end) angle -= 360 * std::ceil((angle - end) / 360);
  return start <= angle && angle <= end;
}

void TsArcGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
  if (count < 2) return;
  width = p[1].x;
  height = p[1].y;
  if (count < 3) return;
  // The third point holds the start angle and the extent in degrees. The extent is limited to one
  // full turn either way, which the full-circle tests rely on.
  start = p[2].x;
  extent = std::clamp(p[2].y, -360, 360);
}
void TsArcGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  points_[2] = TsPoint{start, extent};
  if (count) *count = 3;
  if (points) *points = points_;
}
// Gives the swept angles in ascending order whatever the direction: start 90 with extent -60
// yields 30 and 90. The sum is made in double, so a large start does not overflow.
void TsArcGPartRec::range(double* s, double* e) const {
  *s = extent < 0 ? static_cast<double>(start) + extent : start;
  *e = *s + std::abs(extent);
}
// Follows the ray from the centre through the point. K is the ellipse's radius along that ray
// divided by the point's distance: above 1 the point is inside, below 1 outside. K and distance2
// are set only when the result is true and centre is false.
bool TsArcGPartRec::rayTest(int px, int py, double* k, double* distance2, bool* centre) const {
  *centre = false;
  if (!(flags & kTsPartSensitive) || !insideBox(px, py)) return false;
  // A box without width or height has no ellipse to be near.
  if (width == 0 || height == 0) return false;
  const std::int64_t dx = px - (static_cast<std::int64_t>(x) + width / 2),
                     dy = py - (static_cast<std::int64_t>(y) + height / 2);
  // The centre has no direction, and K would divide by zero there, so it is reported separately
  // and the caller decides what it means.
  if (dx == 0 && dy == 0) {
    *centre = true;
    return true;
  }
  double s = 0, e = 0;
  range(&s, &e);
  if (!tsGPartAngleInRange(s, e, tsGPartAngle(static_cast<double>(dx), static_cast<double>(dy))))
    return false;
  // For a circle of width 20 and a point 8 to the right, the sum is 64 * 4 / 400 = 0.64 and K is
  // 1.25, which puts the edge at 8 * 1.25 = 10.
  const double fdx = static_cast<double>(dx), fdy = static_cast<double>(dy),
               w2 = static_cast<double>(width) * width, h2 = static_cast<double>(height) * height;
  *k = std::sqrt(1 / (fdx * fdx * 4 / w2 + fdy * fdy * 4 / h2));
  *distance2 = fdx * fdx + fdy * fdy;
  return true;
}
bool TsArcGPartRec::hitTest(int px, int py) {
  double k = 0, d2 = 0;
  bool centre = false;
  if (!rayTest(px, py, &k, &d2, &centre) || centre) return false;
  // Distance times (K - 1) is the gap to the curve along the ray, compared in squared form with 5
  // pixels. In the example for rayTest, 64 * 0.0625 = 4 hits. The centre is excluded above because
  // the arc is just the curve.
  return d2 * (k - 1) * (k - 1) < 25;
}
// Reports whether the swept curve cuts one of the four edges. A curve lying wholly inside or
// outside the rectangle gives false, so callers need a further test.
bool TsArcGPartRec::edgeCrosses(int rx, int ry, int rw, int rh) const {
  const double cx = x + width / 2.0, cy = y + height / 2.0, a = width / 2.0, b = height / 2.0;
  if (a == 0 || b == 0) return false;
  double s = 0, e = 0;
  range(&s, &e);
  // A horizontal edge at Y from X1 to X2 (or, with the axes exchanged, a
  // vertical one).
  auto crosses = [&](double along, double from, double to, bool vertical) {
    double m = along - (vertical ? cx : cy);
    double r = vertical ? a : b, other = vertical ? b : a;
    // M is the edge's offset from the centre and r the radius on the same axis. A negative q means
    // the edge's line misses the ellipse.
    double q = r * r - m * m;
    if (q < 0) return false;
    // Half the chord cut from the ellipse. With radii 10 and 5 and a horizontal edge 3 below the
    // centre, q is 16 and h is 4 * 10 / 5 = 8.
    double h = std::sqrt(q) * other / r;
    double base = vertical ? cy : cx;
    for (double hh : {h, -h}) {
      // The crossing must fall between the ends of this edge, and its angle within the swept
      // range, or it belongs to a part of the ellipse that is not there.
      if (!(from - base <= hh && hh <= to - base)) continue;
      double angle = vertical ? tsGPartAngle(m, hh) : tsGPartAngle(hh, m);
      if (tsGPartAngleInRange(s, e, angle)) return true;
    }
    return false;
  };
  const double left = rx, top = ry, right = static_cast<double>(rx) + rw,
               bottom = static_cast<double>(ry) + rh;
  return crosses(top, left, right, false) || crosses(bottom, left, right, false) ||
         crosses(left, top, bottom, true) || crosses(right, top, bottom, true);
}
void TsArcGPartRec::endPoint(bool end, double* px, double* py) const {
  const double cx = x + width / 2.0, cy = y + height / 2.0;
  double degrees = end ? static_cast<double>(start) + extent : start;
  double g = degrees * kPi / 180;
  if (width == 0 || height == 0) {
    *px = cx;
    *py = cy;
    return;
  }
  // V is the ellipse's diameter in direction g, hence the halving below. With width 20 and g 0, cw
  // is 1/20 and v is 20, so the point lies 10 right of the centre. The sine is subtracted because
  // y grows downwards.
  double sh = std::sin(g) / height, cw = std::cos(g) / width;
  double v = std::sqrt(1 / (sh * sh + cw * cw));
  *px = cx + (v / 2) * std::cos(g);
  *py = cy - (v / 2) * std::sin(g);
}
bool TsArcGPartRec::intersectsRect(int rx, int ry, int rw, int rh) {
  if (!TsGPartRec::intersectsRect(rx, ry, rw, rh)) return false;
  if (edgeCrosses(rx, ry, rw, rh)) return true;
  double sx = 0, sy = 0;
  // With no edge crossed the arc is wholly inside or wholly outside, so one of its ends settles
  // the question.
  endPoint(false, &sx, &sy);
  return rx < sx && sx < static_cast<double>(rx) + rw && ry < sy &&
         sy < static_cast<double>(ry) + rh;
}
void TsArcGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  if (extent == 0) return;
  // The canvas takes an end angle instead of an extent. For a negative extent it lies before the
  // start.
  canvas->drawArc(gc, &clip, x, y, width, height, start, add(start, extent));
}

bool TsPieGPartRec::hitTest(int px, int py) {
  double k = 0, d2 = 0;
  bool centre = false;
  if (!rayTest(px, py, &k, &d2, &centre)) return false;
  // The centre and everything inside the ellipse count here, plus 5 pixels beyond the curve. The
  // tolerance does not extend sideways past the two straight sides, as rayTest has already checked
  // the angle.
  return centre || k > 1 || d2 * (k - 1) * (k - 1) < 25;
}
bool TsPieGPartRec::intersectsRect(int rx, int ry, int rw, int rh) {
  if (!TsGPartRec::intersectsRect(rx, ry, rw, rh)) return false;
  if (edgeCrosses(rx, ry, rw, rh)) return true;
  const int cx = tsGPartCoordinate(x + width / 2.0), cy = tsGPartCoordinate(y + height / 2.0);
  // The straight sides run from the centre to both ends of the arc. Testing them also finds a pie
  // that lies completely inside the rectangle.
  for (bool end : {false, true}) {
    double px = 0, py = 0;
    endPoint(end, &px, &py);
    if (tsGPartSegmentMeetsRect(cx, cy, tsGPartCoordinate(px), tsGPartCoordinate(py), rx, ry, rw,
                                rh))
      return true;
  }
  // If no outline meets the rectangle, it lies wholly inside or outside the pie, so its middle can
  // stand for all of it.
  return hitTest(tsGPartCoordinate(rx + rw / 2.0), tsGPartCoordinate(ry + rh / 2.0));
}
void TsPieGPartRec::drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) {
  if (extent == 0) return;
  if (fillStyle == 11)
    canvas->drawPie(gc, &clip, x, y, width, height, start, add(start, extent));
  else if (extent == 360 || extent == -360)
    canvas->fillEllipse(gc, &clip, x, y, width, height);
  else
    canvas->fillPie(gc, &clip, x, y, width, height, start, add(start, extent));
}

// Allocates the part with new and links it into no list, so the caller takes charge of it. An
// unknown type gives null, which callers have to check.
TsGPartRec* tsNewGPart(int type, int id, TsObjectRec* owner) {
  switch (type) {
    case kTsGPartLine:
      return new TsLineGPartRec(id, owner);
    case kTsGPartPolyline:
      return new TsPolylineGPartRec(id, owner);
    case kTsGPartPolygon:
      return new TsPolygonGPartRec(id, owner);
    case kTsGPartRectangle:
      return new TsRectangleGPartRec(id, owner);
    case kTsGPartArc:
      return new TsArcGPartRec(id, owner);
    case kTsGPartPie:
      return new TsPieGPartRec(id, owner);
    case kTsGPartComposite:
      return new TsCompositeGPartRec(id, kTsGPartComposite, owner);
    case kTsGPartText:
      return new TsTextGPartRec(id, owner);
    case kTsGPartImage:
      return new TsImageGPartRec(id, owner);
    case kTsGPartGroupBox:
      return new TsGroupBoxGPartRec(id, owner);
    case kTsGPartHeader:
      return new TsHeaderGPartRec(id, owner);
    case kTsGPartOleSite:
      return new TsOleSiteGPartRec(id, owner);
    default:
      return nullptr;
  }
}
