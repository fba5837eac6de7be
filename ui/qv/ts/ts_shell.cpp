// The shells: the widget of a top-level window. The plain shell makes the
// frame window with its style rules, negotiates between the frame and its
// one child, applies the show state, owns the focus list and the keyboard
// type-ahead buffer and turns the frame window's notifications into its
// callbacks; the window-manager shell adds the title, the size limits and
// transient shells with their owner; the top-level shell the icon name.
#include <algorithm>
#include <climits>
#include <cstring>

#include "ts_classes_shells.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_widgets.h"

namespace {
// Runs a top-level window between three parties: the widget's resources, its one managed child and
// the frame window behind TsShellWindows. wantedSize() decides the inner size, geometryManager()
// and changeManaged() bargain over it, and createFrame() adds the insets to get the outer size.
// Show state, position and size flow back through setWindowState(), notifyMove() and
// notifyResize(). The class records' initialize, setValues and destroy look after the owned
// strings and the focus list. A modal shell disables its owner in createFrame() and gives it back
// through reactivateOwner() when it is hidden or goes away.
constexpr const char* kClass = "TsShellWidgetRec";
constexpr const char* kSource = "shell";
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
// The value of "widgetGroup" that means "no owner".
TsObjectRec* const kNoOwner = reinterpret_cast<TsObjectRec*>(static_cast<std::intptr_t>(-1));

// Answers for the frame services until install() is given others, and again after
// install(nullptr), so that frames() always has an object to return.
TsShellWindows g_none;
TsShellWindows* g_windows = &g_none;

TsShellWindows& frames() { return TsShellWindows::instance(); }

// The string resource at FIELD replaced by an owned copy when its pointer
// changed; the previous copy (in CURRENT's field) freed.
void replaceCopy(char*& field, char*& currentField) {
  if (field == currentField) return;
  // Copied before the old string is freed, in case the new pointer leads into it.
  field = field ? tsDupString(field) : nullptr;
  tsFreeString(currentField);
  currentField = nullptr;
}
}  // namespace

// ---- The frame window's services (the portable build has none) ----
void* TsShellWindows::createFrame(TsWidgetRec*, void*, void*, std::uint32_t, std::uint32_t,
                                  const std::u16string&, int, int, int, int) {
  return nullptr;
}
TsInsets TsShellWindows::insetsFor(std::uint32_t, std::uint32_t, bool) { return {}; }
TsInsets TsShellWindows::currentInsets(void*) { return {}; }
TsRectangle TsShellWindows::windowRect(void*) { return {}; }
TsRectangle TsShellWindows::clientRect(void*) { return {}; }
void TsShellWindows::layoutFrame(void*) {}
int TsShellWindows::barsTop(void*) { return 0; }
void TsShellWindows::placeWindow(void*, int, int, int, int) {}
void TsShellWindows::showWindow(void*, Show) {}
void TsShellWindows::hideWindow(void*) {}
bool TsShellWindows::isMinimized(void*) { return false; }
void TsShellWindows::trimDialogMenu(void*, bool, bool) {}
bool TsShellWindows::isEnabled(void*) { return true; }
void TsShellWindows::enable(void*, bool) {}
void TsShellWindows::activate(void*) {}
void TsShellWindows::raise(void*, bool, bool) {}
TsRectangle TsShellWindows::workArea(void*) { return {}; }
void TsShellWindows::setMenu(void*, void*) {}
void TsShellWindows::startHelpMode(void*) {}
void TsShellWindows::sendMessage(void*, const TsQueuedMessage&) {}
TsShellWindows& TsShellWindows::instance() { return *g_windows; }
void TsShellWindows::install(TsShellWindows* windows) { g_windows = windows ? windows : &g_none; }

// ---- Type-ahead ----
bool TsTypeAheadBuffer::queue(const TsQueuedMessage& message) {
  // Answers whether the message was taken. While the buffer is inactive nothing is, and keys go
  // their usual way.
  if (!active) return false;
  if (message.message == kTsMsgKeyDown || message.message == kTsMsgChar) {
    messages.push_back(message);
    return true;
  }
  // A key release is taken but not stored, so the buffer holds presses and characters only.
  return message.message == kTsMsgKeyUp;
}

// ---- Styles ----
TsShellFrameStyle tsShellFrameStyle(bool parent, bool modal, bool dialog, bool helpButton,
                                    bool resizeable, bool rightToLeft) {
  using namespace tsstyle;
  TsShellFrameStyle s{parent ? kShellWithParent : kShellWithoutParent,
                      rightToLeft ? kExLayoutRtl : 0u};
  if (dialog) {
    s.exStyle |= kExDlgModalFrame;
    s.style |= kBorder | kModalFrame;
    // Help button and minimize box are never added together: Windows does not show the help button
    // on a window with a minimize box.
    if (parent || modal) {
      if (helpButton) s.exStyle |= kExContextHelp;
    } else {
      s.style |= kMinimizeBox;
    }
  } else {
    s.style |= (resizeable ? kThickFrame : kBorder) | kMinimizeBox | kMaximizeBox;
  }
  return s;
}

// ---- TsShellClassRec ----
void TsShellClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsShellClassRec))) return;
  auto* s = static_cast<TsShellWidgetRec*>(newObject);
  // Keeps the sizes as asked for, because width and height are overwritten below with the computed
  // ones. 0 means the axis follows the child: width 0 and height 300 give autoWidth and a fixed
  // height of 300.
  s->requestedWidth = s->width;
  s->requestedHeight = s->height;
  s->autoWidth = s->width == 0;
  s->autoHeight = s->height == 0;
  std::uint32_t w, h;
  s->wantedSize(&w, &h);
  s->width = w;
  s->height = h;
  s->table = s->table ? tsDupString(s->table) : nullptr;
  s->shellName = s->shellName ? tsDupString(s->shellName) : nullptr;
  s->borderWidth = 0;
  // Owned by the shell and deleted in destroy(); it is also the active list until another one is
  // set.
  auto* list = new TsFocusList(s, s->pageMode != 0);
  s->setFocusList(list);
  s->setActiveFocusList(list);
}

void TsShellClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsShellClassRec))) return;
  auto* s = static_cast<TsShellWidgetRec*>(object);
  // Comes first, while the shell still knows its owner: a disabled owner would otherwise stay so.
  s->reactivateOwner();
  tsFreeString(s->table);
  tsFreeString(s->shellName);
  s->table = s->shellName = nullptr;
  s->typeAhead.discard();
  if (TsFocusList* own = s->focusList()) {
    s->setFocusList(nullptr);
    // Removes the active pointer too if it leads to this list, so the shell does not refer to it
    // once deleted.
    s->forgetFocusList(own);
    delete own;
  }
}

Boolean TsShellClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                   ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsShellClassRec))) return 0;
  auto* cur = static_cast<TsShellWidgetRec*>(current);
  auto* s = static_cast<TsShellWidgetRec*>(newObject);
  bool sized = false;
  if (s->width != cur->width) {
    // Going from 400 to 0 switches to following the child and leaves requestedWidth at 400; any
    // other new value fixes the width again.
    s->autoWidth = s->width == 0;
    if (s->width != 0) s->requestedWidth = s->width;
    sized = true;
  }
  if (s->height != cur->height) {
    s->autoHeight = s->height == 0;
    if (s->height != 0) s->requestedHeight = s->height;
    sized = true;
  }
  if (sized) {
    std::uint32_t w, h;
    s->wantedSize(&w, &h);
    s->width = w;
    s->height = h;
  }
  s->borderWidth = 0;
  replaceCopy(s->table, cur->table);
  replaceCopy(s->shellName, cur->shellName);
  if (s->iconic != cur->iconic || s->showState != cur->showState) s->applyShowState();
  // Acts on the change from off to on, and the flag is cleared below so that the next request
  // counts as a change again.
  if (s->startHelpMode && !cur->startHelpMode) {
    if (s->isRealized()) frames().startHelpMode(s->nativeWindow);
  }
  s->startHelpMode = 0;
  return 0;
}

// ---- TsShellWidgetRec ----
void TsShellWidgetRec::insertIntoParent() {
  if (!parent) return;
  // Goes in at the head of the parent's popup list, so the newest popup is found first.
  nextPopupField = parent->firstPopup;
  parent->firstPopup = this;
  ++parent->popupCount;
}

void TsShellWidgetRec::removeFromParent() {
  if (parent) parent->deletePopup(this);
}

TsRectObjRec* TsShellWidgetRec::firstManagedChild() const {
  for (Cardinal i = 0; i < numChildren; ++i) {
    auto* r = dynamic_cast<TsRectObjRec*>(children[i]);
    if (r && r->isManaged() && !r->beingDestroyed) return r;
  }
  return nullptr;
}

// Gives the requested size on fixed axes and the child's on automatic ones. With requestedWidth
// 400 and an automatic height, a child preferring 250 x 120 gives 400 x 120; with no managed child
// the automatic height is 0.
void TsShellWidgetRec::wantedSize(std::uint32_t* w, std::uint32_t* h, TsRectObjRec* child,
                                  std::uint32_t childWidth, std::uint32_t childHeight) {
  *w = requestedWidth;
  *h = requestedHeight;
  if (!autoWidth && !autoHeight) return;
  std::uint32_t pw = 0, ph = 0;
  if (child) {
    pw = childWidth;
    ph = childHeight;
  } else if (TsRectObjRec* c = firstManagedChild()) {
    TsWidgetGeometry preferred;
    c->topQueryGeometry(nullptr, &preferred);
    pw = preferred.width;
    ph = preferred.height;
  }
  if (autoWidth) *w = pw;
  if (autoHeight) *h = ph;
}

void TsShellWidgetRec::layoutChild() {
  TsRectObjRec* c = firstManagedChild();
  if (!c) return;
  // The border is pushed outside the shell: with a border of 2 the child sits at -2, -2 and its
  // inside covers the shell exactly.
  int b = tsShellDimension(c->borderWidth);
  if (c->x != -b || c->y != -b || c->width != width || c->height != height)
    c->configure(-b, -b, width, height, c->borderWidth);
}

void TsShellWidgetRec::changeManaged() {
  TsWidgetGeometry ask, answer;
  ask.requestMode = kBoth;
  wantedSize(&ask.width, &ask.height);
  // The compromise goes back while the answer is Almost, a bounded number
  // of times.
  int result = makeGeometryRequest(&ask, &answer);
  // Counts the request above as the first round, so at most kTsGeometryMaxRounds requests go out.
  for (int round = 1; result == kTsGeometryAlmost && round < kTsGeometryMaxRounds; ++round) {
    ask.width = answer.width;
    ask.height = answer.height;
    result = makeGeometryRequest(&ask, &answer);
  }
  // Whatever the outcome, the child is fitted to the size the shell really has.
  layoutChild();
}

int TsShellWidgetRec::queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  wantedSize(&preferred->width, &preferred->height);
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// Settles a child's request in two passes: a query finds the size the shell could have, offer()
// compares that with the request, and only a request that holds is then made for real. With a
// fixed width of 200 and an automatic height, a child asking for 300 x 150 gets Almost with 200 x
// 150 if the query agrees, and can then ask for exactly that.
int TsShellWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                      TsWidgetGeometry* reply) {
  if (!allowShellResize) return kTsGeometryNo;
  const std::uint32_t m = request->requestMode;
  const bool query = (m & TsWidgetGeometry::kQueryOnly) != 0;
  std::uint32_t cw = (m & TsWidgetGeometry::kWidth) ? request->width : child->width;
  std::uint32_t ch = (m & TsWidgetGeometry::kHeight) ? request->height : child->height;
  std::uint32_t cb =
      (m & TsWidgetGeometry::kBorderWidth) ? request->borderWidth : child->borderWidth;
  std::uint32_t useW, useH;
  wantedSize(&useW, &useH, child, cw, ch);
  bool realDue = false;
  {
    TsWidgetGeometry ask, answer;
    ask.requestMode = kBoth | TsWidgetGeometry::kQueryOnly;
    ask.width = useW;
    ask.height = useH;
    answer = ask;
    int r = makeGeometryRequest(&ask, &answer);
    if (r == kTsGeometryNo) {
      useW = width;
      useH = height;
    } else {
      if (r == kTsGeometryAlmost) {
        useW = answer.width;
        useH = answer.height;
      }
      realDue = true;
    }
  }
  const int border = tsShellDimension(cb);
  // The offered geometry against the request: answers No, Almost or goes on.
  auto offer = [&](int* answer) {
    bool same = child->x == -border && child->y == -border && child->width == useW &&
                child->height == useH && child->borderWidth == cb;
    // No tells the child that nothing would change; a stacking request is let through because this
    // comparison does not cover it.
    if (same && !(m & TsWidgetGeometry::kStackMode)) {
      *answer = kTsGeometryNo;
      return false;
    }
    bool disagrees = ((m & TsWidgetGeometry::kX) && request->x != -border) ||
                     ((m & TsWidgetGeometry::kY) && request->y != -border) ||
                     ((m & TsWidgetGeometry::kWidth) && request->width != useW) ||
                     ((m & TsWidgetGeometry::kHeight) && request->height != useH);
    if (disagrees) {
      if (reply) {
        *reply = *request;
        // The reply states position, size and border in full, so the child can send it back
        // unchanged and agree with the tests above.
        reply->requestMode = m | TsWidgetGeometry::kX | TsWidgetGeometry::kY | kBoth |
                             TsWidgetGeometry::kBorderWidth;
        reply->x = reply->y = -border;
        reply->width = useW;
        reply->height = useH;
        reply->borderWidth = cb;
      }
      *answer = kTsGeometryAlmost;
      return false;
    }
    return true;
  };
  int answer = kTsGeometryYes;
  if (!offer(&answer)) return answer;
  // A query ends before anything is written to the child.
  if (query) return kTsGeometryYes;
  if (realDue) {
    TsWidgetGeometry ask, got;
    ask.requestMode = kBoth;
    ask.width = useW;
    ask.height = useH;
    int r = makeGeometryRequest(&ask, &got);
    // The real answer may differ from the query's. Almost is tried again with the new size; a
    // refusal or the last round falls back to the present size. Each new size goes past offer()
    // first, as the child's request may no longer agree with it.
    for (int round = 1; r != kTsGeometryYes && round <= kTsGeometryMaxRounds; ++round) {
      if (r == kTsGeometryAlmost && round < kTsGeometryMaxRounds) {
        useW = got.width;
        useH = got.height;
      } else {
        useW = width;
        useH = height;
      }
      if (!offer(&answer)) return answer;
      if (r != kTsGeometryAlmost || round >= kTsGeometryMaxRounds) break;
      ask.width = useW;
      ask.height = useH;
      r = makeGeometryRequest(&ask, &got);
    }
  }
  // The child's fields are set directly, without a configure call; the Yes tells the child that
  // its new geometry holds.
  child->x = child->y = -border;
  child->width = useW;
  child->height = useH;
  child->borderWidth = cb;
  return kTsGeometryYes;
}

int TsShellWidgetRec::parentGeometryManager(TsRectObjRec*, const TsWidgetGeometry* request,
                                            TsWidgetGeometry*) {
  // The shell refuses nothing here: position and size are taken as asked and the reply stays
  // unused, while a query leaves the fields alone.
  if (request->requestMode & TsWidgetGeometry::kQueryOnly) return kTsGeometryYes;
  const std::uint32_t m = request->requestMode;
  if (m & TsWidgetGeometry::kX) x = request->x;
  if (m & TsWidgetGeometry::kY) y = request->y;
  if (m & TsWidgetGeometry::kWidth) width = request->width;
  if (m & TsWidgetGeometry::kHeight) height = request->height;
  return kTsGeometryYes;
}

TsShellWidgetRec* TsShellWidgetRec::ownerShellForWindow() {
  TsObjectRec* s = parent ? parent->getShell() : nullptr;
  return dynamic_cast<TsShellWidgetRec*>(s);
}

void TsShellWidgetRec::createWindow(void* parentWindow) {
  createFrame(parentWindow, parentWindow ? ownerShellForWindow() : nullptr);
}

void TsShellWidgetRec::createFrame(void* parentWindow, TsShellWidgetRec* owner) {
  TsShellWindows& f = frames();
  ownerShell.reset(owner);
  // A modal shell is owned by its parent's window; a non-modal one has no
  // owner and goes with its parent's frame as one of its dependents.
  void* ownerWindow = modal ? parentWindow : nullptr;
  void* dependentOf = modal ? nullptr : parentWindow;
  TsShellFrameStyle st = tsShellFrameStyle(parentWindow != nullptr, modal != 0, dialog != 0,
                                           helpButton != 0, resizeable != 0, f.rightToLeft);
  // An owner window that is already disabled, by another modal shell for example, is left alone;
  // ownerDisabled then stays as it was and this shell will not enable it too early.
  if (modal && parentWindow && f.isEnabled(parentWindow) && owner && owner->isRealized()) {
    f.enable(owner->nativeWindow, false);
    ownerDisabled = 1;
  }
  insets = f.insetsFor(st.style, st.exStyle, false);
  XcsCString text;
  text.SetXcsString(title().c_str());
  // The frame takes outer sizes: an inner width of 300 with insets of 8 on both sides makes 316.
  int w = tsShellDimension(width), h = tsShellDimension(height);
  nativeWindow = f.createFrame(this, ownerWindow, dependentOf, st.exStyle, st.style, text.text(), x,
                               y, w + insets.left + insets.right, h + insets.top + insets.bottom);
  if (!nativeWindow) {
    // Undoes the disabling, or the owner would stay locked with no modal shell to release it.
    if (ownerDisabled && owner && owner->isRealized()) f.enable(owner->nativeWindow, true);
    ownerDisabled = 0;
    tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
    return;
  }
  TsRectangle r = f.windowRect(nativeWindow);
  x = r.left;
  y = r.top;
  if (dialog) f.trimDialogMenu(nativeWindow, (st.style & tsstyle::kMinimizeBox) != 0, close != 0);
}

void TsShellWidgetRec::applyWindowGeometry() {
  if (!isRealized()) return;
  TsShellWindows& f = frames();
  insets = f.currentInsets(nativeWindow);
  // A state arriving through setWindowState while the window is placed would overwrite showState,
  // so the wanted one is put back afterwards.
  std::uint32_t kept = showState;
  f.placeWindow(nativeWindow, x, y, tsShellDimension(width) + insets.left + insets.right,
                tsShellDimension(height) + insets.top + insets.bottom);
  showState = kept;
}

void TsShellWidgetRec::applyShowState() {
  if (!isRealized()) return;
  TsShellWindows::Show how = TsShellWindows::Show::kRestore;
  // iconic wins over showState, so a shell with both iconic and state 2 is minimized.
  if (iconic || showState == 1)
    how = TsShellWindows::Show::kMinimize;
  else if (showState == 2)
    how = TsShellWindows::Show::kMaximize;
  frames().showWindow(nativeWindow, how);
  visible = 1;
}

void TsShellWidgetRec::map() { applyShowState(); }

void TsShellWidgetRec::unmap() {
  // Comes before hiding: Windows would otherwise look for another window to activate while the
  // owner is still disabled, and might pick a different program's.
  reactivateOwner();
  if (isRealized()) frames().hideWindow(nativeWindow);
  visible = 0;
}

void TsShellWidgetRec::reactivateOwner() {
  // Called from unmap, windowDestroyed and the class's destroy; clearing the flag first makes the
  // later calls do nothing.
  if (!modal || !ownerDisabled) return;
  ownerDisabled = 0;
  auto* owner = static_cast<TsShellWidgetRec*>(ownerShell.get());
  if (!owner || !owner->isRealized()) return;
  frames().enable(owner->nativeWindow, true);
  frames().activate(owner->nativeWindow);
}

void TsShellWidgetRec::raise() {
  if (!isRealized()) return;
  frames().raise(nativeWindow, iconic != 0, frames().foregroundAllowed);
}

void TsShellWidgetRec::setKeyboardFocus(bool showFocus) {
  setFocusWidget(this);
  if (showFocus) endTypeAhead(true);
  if (!isRealized()) return;
  TsWindowSystem& ws = TsWindowSystem::instance();
  // An inactive window takes the focus only when the server asked for it, so the user is not
  // pulled away from another window.
  if (ws.isActive(nativeWindow) || serverFocusRequest) ws.setFocus(nativeWindow);
}

void TsShellWidgetRec::focusChanged(int kind) {
  if (kind != 8 || beingDestroyed) return;
  TsWidgetRec* f = focusWidget;
  // The focus widget may be gone, so it is checked as live before its fields are read.
  if (f && f != this && tsObjectIsLive(f) && !f->beingDestroyed && f->takesTabFocus())
    f->setKeyboardFocus(false);
}

void TsShellWidgetRec::commitPendingChanges() {
  TsFocusList* list = activeFocusList;
  if (!list) return;
  // Flushing can run callbacks that destroy this shell; the reference tells, before any member is
  // touched again.
  TsObjectRef self(this);
  list->flushChanged(false);
  if (!self.get()) return;
  TsCharEventRec done(this, 0, 1);
  tsCallAll(keypressEvent, &done);
}

void TsShellWidgetRec::setActiveFocusList(TsFocusList* list) {
  TsFocusList* was = activeFocusList;
  if (was && was != list) {
    was->restoreDefaultButtons();
    was->flushChanged(true);
  }
  activeFocusList = list;
}

void TsShellWidgetRec::forgetFocusList(TsFocusList* list) {
  if (!list) return;
  if (activeFocusList == list) activeFocusList = nullptr;
  list->clear();
}

void TsShellWidgetRec::beginServerFocus() {
  // Lets setKeyboardFocus take the focus for an inactive window; type-ahead starts here and ends
  // there when the focus is shown.
  serverFocusRequest = 1;
  startTypeAhead();
}

void TsShellWidgetRec::notifyMove(int nx, int ny) {
  // Windows moves a minimized window far off the screen; that place must not replace the real
  // position.
  if (isRealized() && frames().isMinimized(nativeWindow)) return;
  x = nx;
  y = ny;
  tsCallAll(positionCallback, nullptr);
}

void TsShellWidgetRec::notifyResize(int w, int h) {
  auto nw = static_cast<std::uint32_t>(std::max(0, w));
  auto nh = static_cast<std::uint32_t>(std::max(0, h));
  if (nw != width || nh != height) {
    width = nw;
    height = nh;
    resize();
  }
  if (isRealized()) {
    TsRectangle r = frames().windowRect(nativeWindow);
    boxWidth = static_cast<std::uint32_t>(std::max(0, r.width()));
    boxHeight = static_cast<std::uint32_t>(std::max(0, r.height()));
  }
  tsCallAll(positionCallback, nullptr);
}

void TsShellWidgetRec::setWindowState(int state) {
  // Only records what the window did; states other than 1 and 2 count as normal.
  showState = static_cast<std::uint32_t>(state == 1 ? 1 : state == 2 ? 2 : 0);
  iconic = state == 1;
}

void TsShellWidgetRec::requestClose() {
  if (dialog && !close) return;
  TsObjectRef self(this);
  // Pending changes go out before the close callbacks, and may already destroy the shell. Closing
  // itself is left to the callbacks.
  flushChanges(false);
  if (!self.get()) return;
  endTypeAhead(true);
  tsCallAll(closeCallback, nullptr);
}

void TsShellWidgetRec::trackLimits(int* minW, int* minH, int* maxW, int* maxH) {
  // The frame window adds its borders to these: a negative limit is none,
  // a huge one is capped.
  auto limit = [](int v) { return v < 0 ? -1 : std::min(v, kTsShellDimensionMax); };
  *minW = limit(getMinWidth());
  *minH = limit(getMinHeight());
  *maxW = limit(getMaxWidth());
  *maxH = limit(getMaxHeight());
}

void TsShellWidgetRec::windowDestroyed() {
  reactivateOwner();
  // When a running destroy is what removed the window, it must not start again. Otherwise the
  // handle is cleared first, so that destroy() does not use a window that is gone.
  if (beingDestroyed) return;
  nativeWindow = nullptr;
  destroy();
}

// ---- TsWMShellClassRec ----
void TsWMShellClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsWMShellClassRec))) return;
  auto* s = static_cast<TsWMShellWidgetRec*>(newObject);
  // title() falls back to iconName(), so there is a text to copy even when no title was given.
  s->titleText = tsDupString(s->title().c_str());
  s->transients.clear();
  s->transients.reserve(2);
}

void TsWMShellClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsWMShellClassRec))) return;
  auto* s = static_cast<TsWMShellWidgetRec*>(object);
  if (auto* owner = dynamic_cast<TsWMShellWidgetRec*>(s->transientOwner.record()))
    owner->removeTransient(s);
  s->transientOwner.reset();
  tsFreeString(s->titleText);
  s->titleText = nullptr;
  s->transients.clear();
}

Boolean TsWMShellClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                     ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsWMShellClassRec))) return 0;
  auto* cur = static_cast<TsWMShellWidgetRec*>(current);
  auto* s = static_cast<TsWMShellWidgetRec*>(newObject);
  if (s->titleText != cur->titleText) {
    s->titleText = tsDupString(s->title().c_str());
    tsFreeString(cur->titleText);
    cur->titleText = nullptr;
  }
  return 0;
}

// ---- TsWMShellWidgetRec ----
std::string TsWMShellWidgetRec::title() { return titleText ? titleText : iconName(); }

void TsWMShellWidgetRec::addChildOffset(int* px, int* py) const {
  auto add = [](int* to, std::int64_t by) {
    std::int64_t v = *to + by;
    *to = static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // Steps from the frame's corner over its border and bars: 5 in a shell at 100 with a left inset
  // of 8 becomes 113.
  add(px, static_cast<std::int64_t>(x) + insets.left);
  add(py, static_cast<std::int64_t>(y) + insets.top);
}

Boolean TsWMShellWidgetRec::applyToSubtree(TsSubtreeFunction& function) {
  // A copy, because the function may destroy shells and so change transients during the walk.
  std::vector<TsObjectRef> owned = transients;
  for (const TsObjectRef& ref : owned) {
    TsObjectRec* t = ref.record();
    if (!t) continue;
    bool inside = false;
    // A transient that also hangs below this shell is reached by the walk at the end; applying the
    // function here too would do it twice.
    for (TsObjectRec* p = t->parent; p && !inside; p = p->parent) inside = p == this;
    if (!inside) t->applyToSubtree(function);
  }
  return TsShellWidgetRec::applyToSubtree(function);
}

TsObjectRec* TsWMShellWidgetRec::getOwnerShell() {
  if (!transient) return nullptr;
  // Tested before widgetGroup is used as an object, which this marker is not.
  if (widgetGroup == kNoOwner) return nullptr;
  if (widgetGroup)
    return tsObjectIsLive(widgetGroup) && !widgetGroup->beingDestroyed ? widgetGroup : nullptr;
  TsObjectRec* root = this;
  while (root->parent) root = root->parent;
  return root == this ? nullptr : root;
}

TsShellWidgetRec* TsWMShellWidgetRec::ownerShellForWindow() {
  return dynamic_cast<TsWMShellWidgetRec*>(getOwnerShell());
}

void TsWMShellWidgetRec::createWindow(void*) {
  // The window handed in is not used: the owner decides, and only once it has a window.
  auto* owner = dynamic_cast<TsWMShellWidgetRec*>(getOwnerShell());
  void* parentWindow = owner && owner->isRealized() ? owner->nativeWindow : nullptr;
  createFrame(parentWindow, parentWindow ? owner : nullptr);
  if (isRealized() && parentWindow) owner->addTransient(this);
}

void TsWMShellWidgetRec::addTransient(TsWMShellWidgetRec* shell) {
  for (const TsObjectRef& r : transients)
    if (r.refersTo(shell)) return;
  // A shell that owns this one, directly or further up, is not made its
  // transient: the owners' walks (a destroy) would never end.
  for (auto* o = this; o; o = dynamic_cast<TsWMShellWidgetRec*>(o->transientOwner.record()))
    if (o == shell) return;
  if (transients.size() == transients.capacity())
    transients.reserve(std::max<std::size_t>(2, transients.capacity() * 2));
  transients.emplace_back(shell);
  shell->transientOwner.reset(this);
}

void TsWMShellWidgetRec::removeTransient(TsWMShellWidgetRec* shell) {
  // Clears out references to dead shells on the same pass.
  transients.erase(
      std::remove_if(transients.begin(), transients.end(),
                     [&](const TsObjectRef& r) { return r.refersTo(shell) || !r.record(); }),
      transients.end());
}

// ---- TsTopLevelShellClassRec ----
void TsTopLevelShellClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTopLevelShellClassRec))) return;
  auto* s = static_cast<TsTopLevelShellWidgetRec*>(newObject);
  // With neither an icon name nor a name this is a copy of the empty string.
  s->iconNameText = tsDupString(s->iconName().c_str());
}

void TsTopLevelShellClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsTopLevelShellClassRec))) return;
  auto* s = static_cast<TsTopLevelShellWidgetRec*>(object);
  tsFreeString(s->iconNameText);
  s->iconNameText = nullptr;
}

Boolean TsTopLevelShellClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                           TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTopLevelShellClassRec))) return 0;
  auto* cur = static_cast<TsTopLevelShellWidgetRec*>(current);
  auto* s = static_cast<TsTopLevelShellWidgetRec*>(newObject);
  if (s->iconNameText != cur->iconNameText) {
    replaceCopy(s->iconNameText, cur->iconNameText);
    if (s->isRealized()) {
      XcsCString text;
      text.SetXcsString(s->iconNameText ? s->iconNameText : "");
      TsWindowSystem::instance().setText(s->nativeWindow, text.text());
    }
  }
  return 0;
}

std::string TsTopLevelShellWidgetRec::iconName() {
  return iconNameText ? iconNameText : (name ? name : "");
}
