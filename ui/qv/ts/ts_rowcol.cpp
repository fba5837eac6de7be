// The row/column: its children in rows and columns by one of four
// packings (ts_layout.cpp does the arithmetic), sized to them while a
// dimension is automatic.
#include <algorithm>
#include <cstring>

#include "ts_classes_boxes.h"
#include "ts_widgets.h"

namespace {
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;

// A child's geometry before a request, so that geometryManager can try new values on the child and
// put the old ones back.
struct Kept {
  std::int32_t x, y;
  std::uint32_t width, height, borderWidth;
};
Kept keep(const TsRectObjRec* c) { return {c->x, c->y, c->width, c->height, c->borderWidth}; }
void restore(TsRectObjRec* c, const Kept& k) {
  c->x = k.x;
  c->y = k.y;
  c->width = k.width;
  c->height = k.height;
  c->borderWidth = k.borderWidth;
}

// Only the count that fixedDimension selects is raised: rows when it is nonzero, columns when it
// is 0. With fixedDimension 0 and numColumns 0, numColumns becomes 1 and numRows stays as it is.
void raiseActiveCount(TsRowColWidgetRec* r) {
  std::int16_t& active = r->fixedDimension ? r->numRows : r->numColumns;
  if (active < 1) active = 1;
}
}  // namespace

void TsRowColClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsRowColClassRec))) return;
  auto* r = static_cast<TsRowColWidgetRec*>(newObject);
  r->justification = tsRowColJustification(r->justification);
  // Zero means automatic, so both flags have to be taken before the lines below raise the size to
  // 1.
  r->autoWidth = r->width == 0;
  r->autoHeight = r->height == 0;
  if (r->width < 1) r->width = 1;
  if (r->height < 1) r->height = 1;
  raiseActiveCount(r);
  r->preferredWidth = static_cast<std::int32_t>(r->width);
  r->preferredHeight = static_cast<std::int32_t>(r->height);
}

void TsRowColClassRec::destroy(TsObjectRec*) {}

// A changed packing, count, spacing or justification lays the children out again through
// changeManaged. A new width, height or background alone only asks for a redisplay.
Boolean TsRowColClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                    ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsRowColClassRec))) return 0;
  auto* cur = static_cast<TsRowColWidgetRec*>(current);
  auto* r = static_cast<TsRowColWidgetRec*>(newObject);
  bool redisplay = false;
  if (cur->fixedDimension != r->fixedDimension || cur->numRows != r->numRows ||
      cur->numColumns != r->numColumns)
    raiseActiveCount(r);
  if (cur->background != r->background) redisplay = true;
  // The argument names are searched because comparing the two records would miss a size that was
  // set to the value it already had. Setting width to 0 turns autoWidth on and leaves
  // preferredWidth alone; setting 80 turns it off and makes 80 the preferred width.
  for (Cardinal i = 0; i < count; ++i) {
    if (std::strcmp(args[i].name, "width") == 0) {
      r->autoWidth = r->width == 0;
      if (r->width != 0) r->preferredWidth = static_cast<std::int32_t>(r->width);
      redisplay = true;
    } else if (std::strcmp(args[i].name, "height") == 0) {
      r->autoHeight = r->height == 0;
      if (r->height != 0) r->preferredHeight = static_cast<std::int32_t>(r->height);
      redisplay = true;
    }
  }
  if (cur->packing != r->packing || cur->fixedDimension != r->fixedDimension ||
      cur->numRows != r->numRows || cur->numColumns != r->numColumns || cur->hspace != r->hspace ||
      cur->vspace != r->vspace || cur->justification != r->justification) {
    r->changeManaged();
    return 1;
  }
  return redisplay;
}

TsRowColParams TsRowColWidgetRec::params() const {
  TsRowColParams p;
  p.packing = packing;
  p.hspace = tsLayoutClamp(hspace);
  p.vspace = tsLayoutClamp(vspace);
  p.fixedRows = fixedDimension != 0;
  p.numRows = numRows;
  p.numColumns = numColumns;
  p.justification = justification;
  return p;
}

// Gives one entry for each child, in the same order, so that layout can match a place to its child
// by index. Unmanaged children therefore keep an entry, marked as not managed.
std::vector<TsLayoutChild> TsRowColWidgetRec::layoutChildren(TsRectObjRec* deciding) {
  std::vector<TsLayoutChild> out;
  out.reserve(numChildren);
  for (Cardinal i = 0; i < numChildren; ++i) {
    TsLayoutChild c;
    auto* r = dynamic_cast<TsRectObjRec*>(children[i]);
    if (!r || !r->isManaged()) {
      c.managed = false;
      // Only the grid gives a cell to an object that is not a rectangle.
      c.counts = r != nullptr || packing == kTsPackingGrid;
      if (r) {
        c.x = r->x;
        c.y = r->y;
      }
      out.push_back(c);
      continue;
    }
    c.x = tsLayoutClamp(r->x);
    c.y = tsLayoutClamp(r->y);
    c.width = tsLayoutClamp(r->width);
    c.height = tsLayoutClamp(r->height);
    c.border = tsLayoutClamp(r->borderWidth);
    // The deciding child already carries the values it asks for, so these are taken as its
    // preferred size and it is not queried. The other managed children are asked, and their
    // preferred border replaces the current one.
    if (r == deciding) {
      c.preferredWidth = c.width;
      c.preferredHeight = c.height;
    } else {
      TsWidgetGeometry pref;
      r->topQueryGeometry(nullptr, &pref);
      c.preferredWidth = tsLayoutClamp(pref.width);
      c.preferredHeight = tsLayoutClamp(pref.height);
      c.border = tsLayoutClamp(pref.borderWidth);
    }
    out.push_back(c);
  }
  return out;
}

// Only an automatic dimension takes the computed size and records it as preferred. With autoWidth
// alone, a current size of 100 by 60 and a computed one of 120 by 40, the result is 120 by 60 and
// preferredHeight is unchanged.
TsLayoutSize TsRowColWidgetRec::preferredSize() {
  TsLayoutSize current{tsLayoutClamp(width), tsLayoutClamp(height)};
  TsLayoutSize s = tsRowColPreferred(params(), layoutChildren(nullptr), current);
  if (autoWidth)
    preferredWidth = s.width;
  else
    s.width = current.width;
  if (autoHeight)
    preferredHeight = s.height;
  else
    s.height = current.height;
  return s;
}

// Fits the children into the present width and height. The deciding child, if there is one, is the
// one whose request geometryManager is granting.
void TsRowColWidgetRec::layout(TsRectObjRec* deciding) {
  std::vector<TsLayoutChild> kids = layoutChildren(deciding);
  std::vector<TsLayoutPlace> places =
      tsRowColLayout(params(), kids, {tsLayoutClamp(width), tsLayoutClamp(height)});
  for (Cardinal i = 0; i < numChildren && i < places.size(); ++i) {
    const TsLayoutPlace& p = places[i];
    if (!p.place) continue;
    auto* r = static_cast<TsRectObjRec*>(children[i]);
    auto w = static_cast<unsigned>(p.width), h = static_cast<unsigned>(p.height);
    // The deciding child gets its place written straight into its fields, without a configure
    // call. Its border width is already the requested one.
    if (r == deciding) {
      r->x = p.x;
      r->y = p.y;
      r->width = w;
      r->height = h;
    } else if (r->x != p.x || r->y != p.y || r->width != w || r->height != h) {
      // Only children whose place or size differs are configured. Each keeps its own border width,
      // even where the layout was computed with a preferred one.
      r->configure(p.x, p.y, w, h, r->borderWidth);
    }
  }
}

// The answer to the request is not looked at: layout works with whatever width and height the
// widget has afterwards, so the children are placed even if the parent refuses.
void TsRowColWidgetRec::changeManaged() {
  if (autoWidth || autoHeight) {
    TsLayoutSize s = preferredSize();
    if (s.width != static_cast<int>(width) || s.height != static_cast<int>(height)) {
      TsWidgetGeometry request;
      request.requestMode = kBoth;
      request.width = static_cast<std::uint32_t>(s.width);
      request.height = static_cast<std::uint32_t>(s.height);
      makeGeometryRequest(&request, nullptr);
    }
  }
  layout(nullptr);
}

// The size given is taken as it is; neither the preferred size nor the parent is consulted.
void TsRowColWidgetRec::resize() { layout(nullptr); }

// Answers from the stored preferred size without computing a layout. With 120 by 40 preferred and
// 100 by 40 current, an intended geometry that names only width 120 fails the first test, since
// both bits are needed, and gets kTsGeometryAlmost.
int TsRowColWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                     TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// Tries the request by writing it into the child, computes the size this widget would need, and
// asks its own parent only if that size differs from the present one. A refusal or a query
// restores the child; otherwise the layout is done with the child as the deciding one.
int TsRowColWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                       TsWidgetGeometry*) {
  Kept kept = keep(child);
  std::uint32_t m = request->requestMode;
  bool queryOnly = (m & TsWidgetGeometry::kQueryOnly) != 0;
  // In the grid packing a requested position is ignored; the size and border still count.
  if (packing != kTsPackingGrid) {
    if (m & TsWidgetGeometry::kX) child->x = request->x;
    if (m & TsWidgetGeometry::kY) child->y = request->y;
  }
  if (m & TsWidgetGeometry::kWidth) child->width = request->width;
  if (m & TsWidgetGeometry::kHeight) child->height = request->height;
  if (m & TsWidgetGeometry::kBorderWidth) child->borderWidth = request->borderWidth;
  // The child's new values count as its preferred ones.
  std::vector<TsLayoutChild> kids = layoutChildren(child);
  TsLayoutSize s = tsRowColPreferred(params(), kids, {tsLayoutClamp(width), tsLayoutClamp(height)});
  if (autoWidth)
    preferredWidth = s.width;
  else
    s.width = static_cast<int>(width);
  if (autoHeight)
    preferredHeight = s.height;
  else
    s.height = static_cast<int>(height);
  if (s.width != static_cast<int>(width) || s.height != static_cast<int>(height)) {
    TsWidgetGeometry ask;
    // The query flag is passed up so that a mere question does not resize this widget either.
    ask.requestMode = kBoth | (queryOnly ? TsWidgetGeometry::kQueryOnly : 0u);
    ask.width = static_cast<std::uint32_t>(s.width);
    ask.height = static_cast<std::uint32_t>(s.height);
    int answer = makeGeometryRequest(&ask, nullptr);
    if (answer != kTsGeometryYes || queryOnly) {
      restore(child, kept);
      // An "almost" from the parent becomes a plain no, because no compromise geometry is filled
      // in for the child.
      if (answer != kTsGeometryYes) return answer == kTsGeometryAlmost ? kTsGeometryNo : answer;
      return kTsGeometryYes;
    }
    layout(child);
    return kTsGeometryYes;
  }
  // The widget's own size already fits, so the request is granted without asking the parent.
  if (queryOnly) {
    restore(child, kept);
    return kTsGeometryYes;
  }
  layout(child);
  return kTsGeometryYes;
}
