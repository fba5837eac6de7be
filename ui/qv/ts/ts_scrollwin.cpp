// The scrolled window: one child shown through a viewport, with a
// horizontal and a vertical scroll bar that appear when the child does not
// fit (or always, when asked).
#include <algorithm>
#include <typeinfo>

#include "ts_classes_boxes.h"
#include "ts_error.h"
#include "ts_scrollctl.h"
#include "ts_scrolldecide.h"
#include "ts_widgets.h"

// Shows one child through a viewport and keeps its position, the two bars and the native window in
// step. layout() and changeManaged() measure with readViewport(), and updateScrollBars() lets
// tsDecideScrollBars choose the bars, carries the result to the window and moves the child through
// scrollChildTo(). Child positions are 0 or negative; setNativePositions() turns them into bar
// positions. The measured visible size must be current before the child is placed, since it limits
// how far the child can go.
void TsScrollWinWidgetRec::scrollChildTo(int x, int y) {
  auto* child = numChildren > 0 ? dynamic_cast<TsRectObjRec*>(children[0]) : nullptr;
  if (!child) return;
  long long border = 2LL * child->borderWidth;
  int nx = tsScrollChildPosition(x, visibleWidth, child->width + border);
  int ny = tsScrollChildPosition(y, visibleHeight, child->height + border);
  childXPos = nx;
  childYPos = ny;
  child->configure(nx, ny, child->width, child->height, child->borderWidth);
}

// ---- The scrolled window ----

namespace {
TsScrollControls& controls() { return TsScrollControls::instance(); }
TsWindowSystem& ws() { return TsWindowSystem::instance(); }
constexpr std::uint32_t kScrollWindowStyle = 0x46000000;  // child, clip siblings and children
constexpr int kHorizontal = 0, kVertical = 1;
bool active(const TsWidgetRec* w) { return w->sensitive && w->ancestorSensitive; }
}  // namespace

void TsScrollWinWidgetRec::insertChild(TsObjectRec* c) {
  // A further child is reported and left out, so children[0] in scrollChildTo is the only one.
  if (numChildren == 0) {
    TsCompositeRec::insertChild(c);
    return;
  }
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsScrollWinWidgetRec", "insertChild(TsObjectRec & )", "scrollwn", __LINE__);
  e << "Widget of class " << objectClass->className() << " does not support more than 1 child";
  e.flush();
}

void TsScrollWinWidgetRec::readViewport() {
  // The old visible size stays when there is nothing to measure; while it is 0, tsDecideScrollBars
  // works with the widget's own size.
  if (!child || !isRealized()) return;
  int w = 0, h = 0;
  controls().clientSize(nativeWindow, &w, &h);
  visibleWidth = w;
  visibleHeight = h;
}

void TsScrollWinWidgetRec::setNativePositions() {
  if (!isRealized()) return;
  // A child moved to -50 has been scrolled by 50, hence the sign change.
  if (horizontalShown) controls().setWindowBarPosition(nativeWindow, kHorizontal, -childXPos);
  if (verticalShown) controls().setWindowBarPosition(nativeWindow, kVertical, -childYPos);
}

void TsScrollWinWidgetRec::updateScrollBars() {
  if (!child) return;
  TsScrollBarsInput in;
  in.alwaysHorizontal = hasHorizontalScrollbar != 0;
  in.alwaysVertical = hasVerticalScrollbar != 0;
  // The sizes are unsigned: cut off at INT32_MAX they cannot turn negative in the signed fields.
  in.widgetWidth = static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX));
  in.widgetHeight = static_cast<std::int32_t>(std::min<std::uint32_t>(height, INT32_MAX));
  auto outer = [](std::uint32_t size, std::uint32_t border) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(size + 2LL * border, INT32_MAX));
  };
  in.childWidth = outer(child->width, child->borderWidth);
  in.childHeight = outer(child->height, child->borderWidth);
  TsScrollBarsState s{horizontalShown != 0, verticalShown != 0, childXPos, childYPos,
                      visibleWidth,         visibleHeight};
  // Kept aside because the decision below overwrites s.
  const bool wasH = s.horizontalShown, wasV = s.verticalShown;
  bool changed = tsDecideScrollBars(in, &s, [&](TsScrollBarsState* v) {
    // The vertical bar came or went: the window shows it, then measures.
    if (isRealized()) controls().showWindowBar(nativeWindow, kVertical, v->verticalShown);
    verticalShown = v->verticalShown;
    readViewport();
    v->viewWidth = visibleWidth;
    v->viewHeight = visibleHeight;
  });
  horizontalShown = s.horizontalShown;
  verticalShown = s.verticalShown;
  childXPos = s.childXPos;
  childYPos = s.childYPos;
  if (isRealized()) {
    if (s.horizontalShown != wasH)
      controls().showWindowBar(nativeWindow, kHorizontal, s.horizontalShown);
    if (s.verticalShown != wasV) controls().showWindowBar(nativeWindow, kVertical, s.verticalShown);
    // The horizontal bar takes height just as the vertical one takes width, so the ranges below
    // need a new measurement.
    if (s.horizontalShown != wasH || s.verticalShown != wasV) readViewport();
    // The range is the hidden part: a child of 150 in a view of 100 scrolls by 0 to 50.
    if (horizontalShown)
      controls().setWindowBarRange(nativeWindow, kHorizontal, in.childWidth - visibleWidth);
    if (verticalShown)
      controls().setWindowBarRange(nativeWindow, kVertical, in.childHeight - visibleHeight);
  }
  if (changed) {
    // Limits the position again, now against the newly measured view.
    scrollChildTo(childXPos, childYPos);
    setNativePositions();
  }
}

void TsScrollWinWidgetRec::layout() {
  readViewport();
  scrollChildTo(childXPos, childYPos);
  updateScrollBars();
  // Needed even when the bars stay as they are: scrollChildTo above may have moved the child,
  // which updateScrollBars does not notice.
  setNativePositions();
}

void TsScrollWinWidgetRec::changeManaged() {
  TsRectObjRec* first = nullptr;
  // Stops at the first managed child; without one, child becomes null and the calls below do
  // nothing.
  for (Cardinal i = 0; i < numChildren && !first; ++i)
    if (children[i]->isManaged()) first = dynamic_cast<TsRectObjRec*>(children[i]);
  bool changed = first != child;
  child = first;
  if (changed && child && isRealized()) {
    // A new child takes over the present scroll position and gets no border. It is realized before
    // it is mapped. An unrealized widget leaves the placing to the layout in realize().
    child->configure(childXPos, childYPos, child->width, child->height, 0);
    child->realizeIfParentRealized();
    child->mapIfParentRealized();
  }
  readViewport();
  updateScrollBars();
}

// Lets the child choose its size but not its place, which belongs to the scroll position. A
// request for x 0 and width 300 while the child sits at -50 is answered Almost with x -50 and
// width 300; sent again like that, it is granted.
int TsScrollWinWidgetRec::geometryManager(TsRectObjRec* c, const TsWidgetGeometry* request,
                                          TsWidgetGeometry* reply) {
  if (c != child) return kTsGeometryNo;
  std::uint32_t m = request->requestMode;
  if (m & TsWidgetGeometry::kQueryOnly) return kTsGeometryYes;
  bool keepsPlace = (!(m & TsWidgetGeometry::kX) || request->x == childXPos) &&
                    (!(m & TsWidgetGeometry::kY) || request->y == childYPos) &&
                    (!(m & TsWidgetGeometry::kBorderWidth) || request->borderWidth == 0);
  if (keepsPlace) {
    // Written straight into the child; updateScrollBars then fits bars and ranges to the new size.
    if (m & TsWidgetGeometry::kWidth) child->width = request->width;
    if (m & TsWidgetGeometry::kHeight) child->height = request->height;
    readViewport();
    updateScrollBars();
    return kTsGeometryYes;
  }
  if (reply) {
    reply->requestMode = TsWidgetGeometry::kX | TsWidgetGeometry::kY |
                         TsWidgetGeometry::kBorderWidth |
                         (m & (TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight));
    reply->x = childXPos;
    reply->y = childYPos;
    reply->borderWidth = 0;
    reply->width = (m & TsWidgetGeometry::kWidth) ? request->width : child->width;
    reply->height = (m & TsWidgetGeometry::kHeight) ? request->height : child->height;
  }
  return kTsGeometryAlmost;
}

// Prefers the size it has; the child's size does not matter, as the bars make up the difference.
int TsScrollWinWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                        TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = width;
  preferred->height = height;
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  if ((intended->requestMode & both) == both && intended->width == width &&
      intended->height == height)
    return kTsGeometryYes;
  return kTsGeometryNo;
}

void TsScrollWinWidgetRec::realize() {
  TsCompositeRec::realize();
  // Only reported: the layout below still runs.
  if (child && child->parent != this) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "TsScrollWinWidgetRec", "realize()", "scrollwn", __LINE__);
    e << "parent of widget to be scrolled is "
      << "not this TsScrollWin widget";
    e.flush();
  }
  if (isRealized()) layout();
}

void TsScrollWinWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = ws().createKindWindow(this, TsWindowSystem::Kind::kScrolled, parentWindow,
                                       getWideName(), kScrollWindowStyle, 0, x, y,
                                       static_cast<int>(width), static_cast<int>(height), 0);
  if (!nativeWindow) {
    tsReportCreateWindowFailed(this, "TsScrollWinWidgetRec", "scrollwn", __LINE__);
    return;
  }
  // The bars take room from the client area, so their state has to be set before layout() measures
  // it.
  controls().showWindowBar(nativeWindow, kHorizontal, horizontalShown != 0);
  controls().showWindowBar(nativeWindow, kVertical, verticalShown != 0);
  layout();
}

void TsScrollWinClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsScrollWinClassRec))) return;
  auto* w = static_cast<TsScrollWinWidgetRec*>(newObject);
  // Only the permanent bars start out shown; updateScrollBars adds the others when the child does
  // not fit.
  w->verticalShown = w->hasVerticalScrollbar;
  w->horizontalShown = w->hasHorizontalScrollbar;
  w->child = nullptr;
}

Boolean TsScrollWinClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsScrollWinClassRec))) return 0;
  auto* cur = static_cast<TsScrollWinWidgetRec*>(current);
  auto* w = static_cast<TsScrollWinWidgetRec*>(newObject);
  if (w->space > cur->space) w->space = cur->space;  // a larger space is not taken
  if ((w->hasHorizontalScrollbar != 0) != (cur->hasHorizontalScrollbar != 0) ||
      (w->hasVerticalScrollbar != 0) != (cur->hasVerticalScrollbar != 0) ||
      w->space != cur->space) {
    w->readViewport();
    w->updateScrollBars();
  }
  // Comes after the bars, since their decision can move the child as well and change the visible
  // size used as the limit.
  if (w->childXPos != cur->childXPos || w->childYPos != cur->childYPos) {
    w->scrollChildTo(w->childXPos, w->childYPos);
    w->setNativePositions();
  }
  // True asks for a redraw, which only a change of effective sensitivity calls for.
  return active(cur) != active(w);
}
