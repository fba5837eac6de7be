// The main frame: the shell of a server main window. Bars stack from the
// top of its client area; the one drawing area takes the room the frame
// window's own layout leaves and keeps its size while bars come and go;
// the server's size limits (of the drawing area) become frame limits; the
// window stays on its monitor's work area; a focus move ordered by the
// server buffers the keys the user types meanwhile.
#include <algorithm>

#include "ts_classes_boxes.h"
#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_widgets.h"

namespace {
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
constexpr std::uint32_t kSize = kBoth | TsWidgetGeometry::kBorderWidth;

TsShellWindows& frames() { return TsShellWindows::instance(); }

bool isBar(const TsObjectRec* child) {
  return child->isSubclassOf(&tsToolBarClassRec) || child->isSubclassOf(&tsStatusBarClassRec) ||
         child->isSubclassOf(&tsHeaderBarClassRec);
}
// MENU when it is a live bar menu: the resource may hold anything.
TsBarMenuRec* frameMenu(TsObjectRec* menu) {
  if (!menu || !tsObjectIsLive(menu) || menu->beingDestroyed) return nullptr;
  return dynamic_cast<TsBarMenuRec*>(menu);
}
}  // namespace

// ---- TsMFrameClassRec ----
void TsMFrameClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMFrameClassRec))) return;
  auto* f = static_cast<TsMFrameWidgetRec*>(newObject);
  f->menuLoopDepth = 0;
  f->menuUpdatePending = 0;
  if (f->width < 1) f->width = 1;
  if (f->height < 1) f->height = 1;
  f->frameMaxWidth = f->frameMinWidth = f->frameMaxHeight = f->frameMinHeight = -1;
  f->drawingArea.reset();
  f->geometrySaved = 0;
  f->updateLimits();
  f->adoptMenu(nullptr);
}

void TsMFrameClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsMFrameClassRec))) return;
  auto* f = static_cast<TsMFrameWidgetRec*>(object);
  if (auto* m = frameMenu(f->menu)) m->clearOwner();
  f->menu = nullptr;
  f->drawingArea.reset();
  f->activePseudoWindow.reset();
}

Boolean TsMFrameClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                    ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMFrameClassRec))) return 0;
  auto* cur = static_cast<TsMFrameWidgetRec*>(current);
  auto* f = static_cast<TsMFrameWidgetRec*>(newObject);
  if (f->width < 1) f->width = 1;
  if (f->height < 1) f->height = 1;
  if (f->minWidth != cur->minWidth || f->minHeight != cur->minHeight ||
      f->maxWidth != cur->maxWidth || f->maxHeight != cur->maxHeight)
    f->updateLimits();
  if (f->menu != cur->menu) {
    f->adoptMenu(cur->menu);
    f->installMenu();
  }
  return 0;
}

// ---- Children ----
void TsMFrameWidgetRec::insertChild(TsObjectRec* child) {
  TsTopLevelShellWidgetRec::insertChild(child);
  if (child->isSubclassOf(&tsDAreaClassRec)) {
    if (area()) {
      TsErrorStream& e = TsErrorStream::instance();
      e.setContext(0, "TsMFrameWidgetRec", "insertChild (TsObjectRec & child)", "mframe", __LINE__);
      e << "TsMFrameWidget already has a TsDAreaWidgetRec child";
      e.flush();
    } else {
      drawingArea.reset(child);
    }
  } else if (isBar(child) && isRealized()) {
    saveGeometry();
  }
}

void TsMFrameWidgetRec::deleteChild(TsObjectRec* child) {
  if (child == menu) {
    if (auto* m = frameMenu(menu)) m->clearOwner();
    menu = nullptr;
    installMenu();
  }
  if (drawingArea.refersTo(child)) drawingArea.reset();
  TsTopLevelShellWidgetRec::deleteChild(child);
}

TsRectObjRec* TsMFrameWidgetRec::area() const {
  return static_cast<TsRectObjRec*>(drawingArea.get());
}

// ---- Realize and map ----
void TsMFrameWidgetRec::realizeTree() {
  if (!isRealized()) {
    // Children managed before the realize are laid out first.
    composeManaged();
    realize();
  }
  if (!isRealized()) return;
  // The menu bar first, so that the bars and the area are laid out below it.
  if (TsBarMenuRec* m = frameMenu(menu)) {
    if (!m->isRealized()) m->realize();
    installMenu();
  }
  TsRectObjRec* a = area();
  if (a && a->isManaged() && !a->isRealized()) a->realizeTree();
  saveGeometry();
  std::vector<TsObjectRec*> kids(children, children + numChildren);
  for (TsObjectRec* c : kids)
    if (tsObjectIsLive(c) && c->isSubclassOf(&tsStatusBarClassRec) && c->isManaged() &&
        !c->isRealized())
      c->realizeTree();
  for (TsObjectRec* c : kids)
    if (tsObjectIsLive(c) && c->isManaged() && !c->isRealized()) c->realizeTree();
  if (geometrySaved) restoreGeometry();
  if (mappedWhenManaged) map();
}

void TsMFrameWidgetRec::map() {
  applyShowState();
  if (!isRealized()) return;
  TsShellWindows& f = frames();
  TsRectangle r = f.windowRect(nativeWindow);
  TsRectangle work = f.workArea(nativeWindow);
  if (work.width() <= 0 || work.height() <= 0) return;
  int nx = r.left, ny = r.top;
  if (r.right > work.right) nx = work.right - r.width();
  nx = std::max(nx, work.left);
  if (r.bottom > work.bottom) ny = work.bottom - r.height();
  ny = std::max(ny, work.top);
  if (nx != r.left || ny != r.top) {
    x = nx;
    y = ny;
    applyWindowGeometry();
  }
}

// ---- The saved geometry ----
bool TsMFrameWidgetRec::displayedAreaSize(int* w, int* h) const {
  TsRectObjRec* a = area();
  if (!a || !a->isRealized()) return false;
  TsRectangle r = frames().clientRect(a->window());
  *w = r.width();
  *h = r.height();
  return true;
}

void TsMFrameWidgetRec::saveGeometry() {
  if (!isRealized()) return;
  savedFrame[0] = x;
  savedFrame[1] = y;
  savedFrame[2] = tsShellDimension(width);
  savedFrame[3] = tsShellDimension(height);
  if (TsRectObjRec* a = area()) {
    savedArea[0] = a->x;
    savedArea[1] = a->y;
    savedArea[2] = tsShellDimension(a->width);
    savedArea[3] = tsShellDimension(a->height);
  }
  geometrySaved = 1;
}

void TsMFrameWidgetRec::restoreGeometry() {
  if (!isRealized()) return;
  geometrySaved = 0;
  if (area()) {
    // The frame window's layout gives the drawing area its displayed size
    // with the bars as they are now; the frame grows or shrinks by the
    // difference, so that the drawing area gets its saved size back.
    frames().layoutFrame(nativeWindow);
    int dw, dh;
    if (displayedAreaSize(&dw, &dh)) {
      width = static_cast<std::uint32_t>(std::max(1, savedArea[2] + savedFrame[2] - dw));
      height = static_cast<std::uint32_t>(std::max(1, savedArea[3] + savedFrame[3] - dh));
    }
  }
  applyWindowGeometry();
  updateLimits();
}

void TsMFrameWidgetRec::updateLimits() {
  int fw = tsShellDimension(width), fh = tsShellDimension(height);
  int w = fw, h = fh;
  if (TsRectObjRec* a = area()) {
    w = tsShellDimension(a->width);
    h = tsShellDimension(a->height);
  }
  // The server's limit may be as large as 32 bits go: the sum stays in
  // the shells' range.
  auto limit = [](std::uint32_t wm, int extra) {
    auto v = static_cast<std::int32_t>(wm);
    return v == -1 ? -1
                   : static_cast<int>(
                         std::min<std::int64_t>(std::int64_t{v} + extra, kTsShellDimensionMax));
  };
  frameMaxWidth = limit(maxWidth, fw - w);
  frameMinWidth = limit(minWidth, fw - w);
  frameMaxHeight = limit(maxHeight, fh - h);
  frameMinHeight = limit(minHeight, fh - h);
}

void TsMFrameWidgetRec::beginBarChange() {
  if (!geometrySaved) saveGeometry();
}

void TsMFrameWidgetRec::endBarChange() {
  if (geometrySaved) restoreGeometry();
  if (showState == 2) resize();
}

TsMFrameWidgetRec* TsMFrameWidgetRec::owning(TsObjectRec* bar) {
  TsObjectRec* o = bar ? bar->parent : nullptr;
  while (o && !o->isShell()) o = o->parent;
  return o && o->isSubclassOf(&tsMFrameClassRec) ? static_cast<TsMFrameWidgetRec*>(o) : nullptr;
}

void TsMFrameWidgetRec::exitMenuLoop() {
  if (menuLoopDepth > 0) --menuLoopDepth;
  if (menuLoopDepth != 0 || !menuUpdatePending) return;
  menuUpdatePending = 0;
  // The changes made while a menu was open are built once, now.
  if (TsBarMenuRec* m = frameMenu(menu)) m->refresh();
}

void TsMFrameWidgetRec::callMenuCallback(int value) {
  // 0x2FFF (the about window's id) never reaches the menu.
  if (value < 1 || value >= 0x2FFF) return;
  if (TsBarMenuRec* m = frameMenu(menu)) m->callCallback(value);
}

void TsMFrameWidgetRec::callMenuHelp(int value) {
  if (TsBarMenuRec* m = frameMenu(menu)) m->runHelpCallbacks(value);
}

void TsMFrameWidgetRec::adoptMenu(TsObjectRec* oldMenu) {
  if (auto* old = frameMenu(oldMenu)) old->clearOwner();
  if (auto* m = frameMenu(menu)) m->setOwner(this);
}

void TsMFrameWidgetRec::installMenu() {
  if (!isRealized()) return;
  TsBarMenuRec* m = frameMenu(menu);
  // A menu given to a shown frame is built now.
  if (m && !m->barMode && !m->isRealized()) m->realize();
  void* native = m && !m->barMode ? m->nativeMenu() : nullptr;
  TsShellWindows& f = frames();
  TsRectangle client = f.clientRect(nativeWindow);
  TsRectangle outer = f.windowRect(nativeWindow);
  f.setMenu(nativeWindow, native);
  // The client area keeps its size: the insets are measured with the menu,
  // so a menu bar wrapped over several lines counts each line.
  TsInsets in = f.currentInsets(nativeWindow);
  f.placeWindow(nativeWindow, outer.left, outer.top, client.width() + in.left + in.right,
                client.height() + in.top + in.bottom);
}

// ---- Layout ----
void TsMFrameWidgetRec::resize() {
  if (geometrySaved) return;
  TsRectObjRec* a = area();
  int dw, dh;
  if (a && a->isManaged() && displayedAreaSize(&dw, &dh))
    a->configure(a->x, a->y, static_cast<std::uint32_t>(std::max(1, dw)),
                 static_cast<std::uint32_t>(std::max(1, dh)), a->borderWidth);
  layoutBars(nullptr);
}

void TsMFrameWidgetRec::layoutBars(TsRectObjRec* child) {
  // Many tall children cannot overflow the running offset. The bars start
  // below the bars the frame window docks at its top, which its own layout
  // puts first: else the top dock row would cover the first bar.
  std::int64_t offset = isRealized() ? std::max(0, frames().barsTop(nativeWindow)) : 0;
  std::vector<TsObjectRec*> kids(children, children + numChildren);
  for (TsObjectRec* o : kids) {
    auto* c = dynamic_cast<TsRectObjRec*>(o);
    if (!c || !c->isManaged() || c->beingDestroyed) continue;
    int b = tsShellDimension(c->borderWidth);
    if (!drawingArea.refersTo(c)) {
      auto w = static_cast<std::uint32_t>(std::max(1, tsShellDimension(width) - 2 * b));
      int at = static_cast<int>(std::min<std::int64_t>(offset, kTsShellDimensionMax));
      if (c != child && c->isRealized()) {
        c->configure(0, at, w, c->height, c->borderWidth);
      } else {
        c->x = 0;
        c->y = at;
        c->width = w;
      }
    }
    offset += tsShellDimension(c->height) + 2 * b;
  }
}

TsLayoutSize TsMFrameWidgetRec::neededSize(TsRectObjRec* child) {
  struct Entry {
    TsRectObjRec* child;
    int width, height, border;
  };
  std::vector<Entry> entries;
  int widest = 0;
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* c = dynamic_cast<TsRectObjRec*>(children[i]);
    if (!c || !c->isManaged() || c->beingDestroyed) continue;
    Entry e{c, tsShellDimension(c->width), tsShellDimension(c->height),
            tsShellDimension(c->borderWidth)};
    if (c != child && !c->isComposite()) {
      TsWidgetGeometry preferred;
      c->topQueryGeometry(nullptr, &preferred);
      e.width = tsShellDimension(preferred.width);
      e.height = tsShellDimension(preferred.height);
    }
    widest = std::max(widest, e.width + 2 * e.border);
    entries.push_back(e);
  }
  std::int64_t total = 0;
  TsLayoutSize s{1, 0};
  for (Entry& e : entries) {
    if (e.child != child && e.child->isComposite()) {
      TsWidgetGeometry intended, preferred;
      intended.requestMode = TsWidgetGeometry::kWidth;
      intended.width = static_cast<std::uint32_t>(std::max(0, widest - 2 * e.border));
      e.child->topQueryGeometry(&intended, &preferred);
      e.width = tsShellDimension(preferred.width);
      e.height = tsShellDimension(preferred.height);
    }
    s.width = std::max(s.width, e.width + 2 * e.border);
    total += e.height + 2 * e.border;
  }
  s.height = static_cast<int>(std::clamp<std::int64_t>(total, 1, kTsShellDimensionMax));
  return s;
}

void TsMFrameWidgetRec::changeManaged() {
  TsRectObjRec* a = area();
  if (geometrySaved) {
    restoreGeometry();
  } else if (isRealized() && a && a->isRealized()) {
    // A bar managed or unmanaged on a shown frame: the drawing area keeps
    // the size the frame window's layout gave it, as around a bar's own
    // showing or hiding. The children's needed size would count the area
    // by its toolkit border, which the window draws thinner, and the frame
    // would creep at each change.
    saveGeometry();
    restoreGeometry();
  } else {
    TsLayoutSize s = neededSize(nullptr);
    if (s.width != tsShellDimension(width) || s.height != tsShellDimension(height)) {
      TsWidgetGeometry ask, answer;
      ask.requestMode = kBoth;
      ask.width = static_cast<std::uint32_t>(s.width);
      ask.height = static_cast<std::uint32_t>(s.height);
      int result = makeGeometryRequest(&ask, &answer);
      for (int round = 1; result == kTsGeometryAlmost && round < kTsGeometryMaxRounds; ++round) {
        ask.width = answer.width;
        ask.height = answer.height;
        result = makeGeometryRequest(&ask, &answer);
      }
    }
  }
  layoutBars(nullptr);
}

int TsMFrameWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                       TsWidgetGeometry* reply) {
  const std::uint32_t m = request->requestMode;
  if (m & (TsWidgetGeometry::kX | TsWidgetGeometry::kY)) return kTsGeometryNo;
  if (!(m & kSize)) return kTsGeometryYes;
  const bool query = (m & TsWidgetGeometry::kQueryOnly) != 0;
  if (reply) *reply = *request;
  const std::uint32_t keptW = child->width, keptH = child->height, keptB = child->borderWidth;
  auto putBack = [&] {
    child->width = keptW;
    child->height = keptH;
    child->borderWidth = keptB;
  };
  if (m & TsWidgetGeometry::kWidth) child->width = request->width;
  if (m & TsWidgetGeometry::kHeight) child->height = request->height;
  if (m & TsWidgetGeometry::kBorderWidth) child->borderWidth = request->borderWidth;
  int fw = tsShellDimension(width), fh = tsShellDimension(height);
  int nw, nh;
  if (drawingArea.refersTo(child)) {
    nw = fw + (tsShellDimension(child->width) + 2 * tsShellDimension(child->borderWidth)) -
         (tsShellDimension(keptW) + 2 * tsShellDimension(keptB));
    nh = fh + (tsShellDimension(child->height) + 2 * tsShellDimension(child->borderWidth)) -
         (tsShellDimension(keptH) + 2 * tsShellDimension(keptB));
  } else {
    TsLayoutSize s = neededSize(child);
    nw = s.width;
    nh = s.height;
  }
  nw = std::max(1, nw);
  nh = std::max(1, nh);
  if (nw != fw || nh != fh) {
    TsWidgetGeometry ask, answer;
    ask.requestMode = kBoth | (query ? TsWidgetGeometry::kQueryOnly : 0u);
    ask.width = static_cast<std::uint32_t>(nw);
    ask.height = static_cast<std::uint32_t>(nh);
    int result = makeGeometryRequest(&ask, &answer);
    if (result == kTsGeometryAlmost) {
      putBack();
      return kTsGeometryNo;
    }
    if (result != kTsGeometryYes || query) {
      putBack();
      return result;
    }
  } else if (query) {
    putBack();
    return kTsGeometryYes;
  }
  layoutBars(child);
  return kTsGeometryYes;
}

// ---- Type-ahead ----
void TsMFrameWidgetRec::startTypeAhead() {
  if (!area()) return;
  setKeyboardFocus(false);
  typeAhead.active = true;
}

void TsMFrameWidgetRec::endTypeAhead(bool discard) {
  TsWidgetRec* target = focusWidget;
  if (discard || !target || !tsObjectIsLive(target)) {
    typeAhead.discard();
    return;
  }
  // A replayed key may destroy the field or this frame: the replay stops
  // then, and what was queued for a dead field is dropped.
  TsObjectRef self(this), field(target);
  typeAhead.replay(target->nearestWindow(), [&](void* window, const TsQueuedMessage& m) {
    frames().sendMessage(window, m);
    return self.get() && field.get();
  });
  if (self.get() && !field.get()) typeAhead.discard();
}

// ---- The active pseudo window ----
bool TsMFrameWidgetRec::handleAltKey(char16_t character) {
  auto* p = dynamic_cast<TsPseudoWindowWidgetRec*>(activePseudoWindow.get());
  return p && p->handleAltKey(character);
}

bool TsMFrameWidgetRec::isMnemonic(std::uint32_t vk) {
  // Letters and digits have their character as key code, letters in upper
  // case: the menu bar compares the upper-case form of an item's access key
  // with the character as given.
  if (!((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))) return false;
  return handleAltKey(static_cast<char16_t>(vk));
}

void TsMFrameWidgetRec::setCursorShape(std::int32_t shape) {
  auto* p = dynamic_cast<TsWidgetRec*>(activePseudoWindow.get());
  TsTopLevelShellWidgetRec::setCursorShape(
      std::max({shape, superCursorShape, p ? p->superCursorShape : 0}));
}
