// The widget record: resources, class operations, realize, map, stacking,
// sensitivity, cursors, keyboard focus and key events.
#include "ts_widget.h"

#include <cstring>
#include <vector>

#include "ts_calldata.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_gc.h"

namespace {
const char kClass[] = "TsWidgetRec";
const char kSource[] = "widget";

// ---- The window system ----
TsWindowSystem g_noWindows;
// This pointer stays non-null, because install() puts g_noWindows back when it is given null. That
// is why instance() can dereference it without a test.
TsWindowSystem* g_system = &g_noWindows;

// ---- Windows destroyed after the records (the after-destroy hook) ----
std::vector<void*>& pendingWindows() {
  // The list is a function-local static, so it is built on first use and does not depend on the
  // order in which other static objects are initialized.
  static std::vector<void*> pending;
  return pending;
}

// The shared list is emptied by the swap before the first destroyWindow() call. A window queued
// while the loop runs therefore lands in the fresh list and waits for the next run, instead of
// growing the vector being iterated.
void destroyPendingWindows(void*) {
  std::vector<void*> windows;
  windows.swap(pendingWindows());
  for (void* w : windows) TsWindowSystem::instance().destroyWindow(w);
}

// The caller owns the result and must release it with delete[]. Null becomes an empty string, so a
// tooltip copied through here is never null.
char* copyText(const char* text) {
  if (!text) text = "";
  std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Shape 0 means no cursor and gives null, which the apply functions pass on as a null handle.
TsCursorRec* makeCursor(std::int32_t shape) { return shape ? new TsCursorRec(shape) : nullptr; }

// The error of a widget: MESSAGE, the widget's name and class in quotes.
void widgetError(int kind, const char* method, int line, const char* message, const TsWidgetRec* w,
                 const char* tail) {
  // For a widget "ok" of class "Push", the message "parent of widget " with the tail " is not
  // realized" reads: parent of widget "ok" of widget class "Push" is not realized. The spaces
  // around the quotes have to come from the arguments.
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(kind, kClass, method, kSource, line);
  e << message << "\"" << w->name << "\" of widget class \"" << w->objectClass->className() << "\""
    << tail;
  e.flush();
}

// Adapts isMnemonic() to the plain function pointer that tsClassifyKey takes. The context must
// have been passed as a TsWidgetRec pointer, since the cast back from void* is unchecked.
bool shellMnemonic(void* context, std::uint32_t vk) {
  return static_cast<TsWidgetRec*>(context)->isMnemonic(vk);
}
}  // namespace

// ---- The window system that has no windows ----
void* TsWindowSystem::createWidgetWindow(TsWidgetRec*, void*, const std::u16string&, std::uint32_t,
                                         int, int, int, int, int) {
  // Returning null makes createWindow() report a failure, so with this default system installed a
  // widget gets no window.
  return nullptr;
}
void TsWindowSystem::destroyWindow(void*) {}
void TsWindowSystem::clearWidget(void*) {}
void TsWindowSystem::setDefaultCursor(void*, void*) {}
void TsWindowSystem::setOverrideCursor(void*, void*) {}
void TsWindowSystem::show(void*, bool) {}
bool TsWindowSystem::isVisible(void*) { return false; }
void TsWindowSystem::invalidate(void*) {}
void TsWindowSystem::redrawFrame(void*) {}
void TsWindowSystem::setGeometry(void*, int, int, int, int) {}
void TsWindowSystem::enable(void*, bool) {}
void TsWindowSystem::stack(void*, Stack, void*) {}
void TsWindowSystem::circulateChildren(void*, bool) {}
// False means the window was not placed above the other one; reconfigureWithStacking() answers it
// with a plain raise().
bool TsWindowSystem::stackAbove(void*, void*) { return false; }
void* TsWindowSystem::parentWindow(void*) { return nullptr; }
void TsWindowSystem::setUserData(void*, const char*) {}
bool TsWindowSystem::isActive(void*) { return false; }
void TsWindowSystem::setFocus(void*) {}
void* TsWindowSystem::createKindWindow(TsWidgetRec*, Kind, void*, const std::u16string&,
                                       std::uint32_t, std::uint32_t, int, int, int, int, int) {
  return nullptr;
}
void TsWindowSystem::setText(void*, const std::u16string&) {}
void TsWindowSystem::setFont(void*, void*) {}
void TsWindowSystem::replaceStyle(void*, std::uint32_t, std::uint32_t) {}
void TsWindowSystem::replaceExStyle(void*, std::uint32_t, std::uint32_t) {}
void TsWindowSystem::placeComposition(void*, int, int) {}
void TsWindowSystem::resetComposition(void*) {}
void TsWindowSystem::setTextColor(void*, std::uint32_t) {}
bool TsWindowSystem::nonPaletteDisplay(void*) { return true; }
int TsWindowSystem::screenHeight() { return 768; }
void TsWindowSystem::beep() {}
void* TsWindowSystem::handle(void*) { return nullptr; }

TsWindowSystem& TsWindowSystem::instance() { return *g_system; }
// Ownership is not taken: nothing here deletes the installed system, so it must stay alive until
// another one is installed.
void TsWindowSystem::install(TsWindowSystem* system) { g_system = system ? system : &g_noWindows; }

std::size_t tsPendingWindowDestroys() { return pendingWindows().size(); }

// ---- Key classification ----
namespace {
// A row maps a virtual key to the code stored in the event and to the way handleKeyEvent() treats
// the key.
struct KeyRow {
  std::uint32_t vk, code;
  int result;
};
// The arrow keys (0x25 to 0x28) are traversal and the other rows are key presses. The 0x09 row
// only takes effect with Ctrl held, because tsClassifyKey() replaces it otherwise.
constexpr KeyRow kKeyTable[] = {
    {0x26, 0x201, kTsKeyTraversal}, {0x28, 0x200, kTsKeyTraversal}, {0x25, 0x202, kTsKeyTraversal},
    {0x27, 0x203, kTsKeyTraversal}, {0x09, 0x009, kTsKeyKeypress},  {0x2E, 0x07F, kTsKeyKeypress},
    {0x23, 0x205, kTsKeyKeypress},  {0x2F, 0x226, kTsKeyKeypress},  {0x24, 0x204, kTsKeyKeypress},
    {0x2D, 0x22A, kTsKeyKeypress},  {0x22, 0x22D, kTsKeyKeypress},  {0x2A, 0x20A, kTsKeyKeypress},
    {0x21, 0x22C, kTsKeyKeypress},
};
}  // namespace

// Decides in a fixed order: the table, then Tab, then function keys and digits for keys the table
// lacks, and last the mnemonic test, which can overrule them all. A key that matches nothing stays
// ignored with code 0.
TsKeyClass tsClassifyKey(std::uint32_t vk, std::uint32_t mask,
                         bool (*mnemonic)(void*, std::uint32_t), void* context) {
  const bool shift = mask & kTsShiftMask, ctrl = mask & kTsControlMask, alt = mask & kTsAltMask;
  TsKeyClass k{kTsKeyIgnored, 0};
  bool found = false;
  for (const KeyRow& row : kKeyTable)
    if (row.vk == vk) {
      k = {row.result, row.code};
      found = true;
      break;
    }
  // Tab without Ctrl overrides its table row and becomes traversal, with 0x009 when plain and
  // 0x20C with Shift. Ctrl+Tab keeps the row and is a key press.
  if (vk == 0x09 && !ctrl) {
    k = {kTsKeyTraversal, shift ? 0x20Cu : 0x009u};
  } else if (!found) {
    // The code is the virtual key plus an offset chosen by Shift and Ctrl. F2 is 0x71, or 113, so
    // it gives 1025 plain, 1045 with Shift, 1065 with Ctrl and 1085 with both.
    if (vk >= 0x70 && vk <= 0x87) {
      // F1 without Ctrl is help, which the native window handles: ignored
      // whatever Alt says.
      if (vk == 0x70 && !ctrl)
        k = {kTsKeyIgnored, 0};
      else
        k = {kTsKeyKeypress, vk + (shift ? (ctrl ? 972u : 932u) : (ctrl ? 952u : 912u))};
    } else if (vk >= 0x30 && vk <= 0x39 &&
               (mask == kTsControlMask || mask == (kTsControlMask | kTsShiftMask))) {
      // A digit counts only when the mask equals Ctrl or Ctrl+Shift exactly; any further bit, such
      // as Alt, leaves it ignored. Ctrl+5 reports 0x35, the virtual key itself.
      k = {kTsKeyKeypress, vk};
    }
  }
  // This has to come last, since it cancels whatever was chosen above. With Alt and no Ctrl, a key
  // the shell knows as a mnemonic is ignored, so handleKeyEvent() returns false for it.
  if (alt && !ctrl && mnemonic && mnemonic(context, vk)) k = {kTsKeyIgnored, 0};
  return k;
}

TsWidgetClassRec::TsWidgetClassRec(TsObjectClassRec* superclass, const char* name,
                                   const TsResource* resources, Cardinal resourceCount,
                                   const TsResource* constraints, Cardinal constraintCount)
    : TsRectObjClassRec(superclass, name, resources, resourceCount, constraints, constraintCount) {
  // One hook for the whole layer, however many widget classes are built.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    tsAddAfterDestroyHook(destroyPendingWindows, nullptr);
  }
}

void TsWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsWidgetClassRec))) return;
  auto* w = static_cast<TsWidgetRec*>(newObject);
  // The resource value may be memory the record does not own, while setValues() and destroy()
  // release the field with delete[]. It is therefore replaced by a heap copy.
  w->toolTip = copyText(w->toolTip);
  // Both pointers must be null before the two cursor calls at the end, because those delete
  // whatever the field held before.
  w->defaultCursor = nullptr;
  w->overrideCursor = nullptr;
  TsObjectRec* p = w->parent;
  if (p && p->isComposite() && p->isWidget()) {
    auto* pw = static_cast<TsWidgetRec*>(p);
    // Insensitivity passes down the tree: a parent with sensitive 1 but ancestorSensitive 0 still
    // gives 0 here. A parent that is not a composite widget does not restrict the child.
    w->ancestorSensitive = (pw->sensitive && pw->ancestorSensitive) ? 1 : 0;
  } else {
    w->ancestorSensitive = 1;
  }
  w->updateDefaultCursor();
  w->setCursorShape(w->superCursorShape);
}

Boolean TsWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                    ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsWidgetClassRec))) return 0;
  auto* cur = static_cast<TsWidgetRec*>(current);
  auto* w = static_cast<TsWidgetRec*>(newObject);
  if (w->superCursorShape != cur->superCursorShape) w->setCursorShape(w->superCursorShape);
  if (w->cursorShape != cur->cursorShape) w->updateDefaultCursor();
  // The window gets the combined state, so setting sensitive under an insensitive ancestor still
  // disables it. On a realized widget this also writes w->enabled, which the later test on enabled
  // then sees.
  if (w->sensitive != cur->sensitive) w->setEnabled(w->sensitive && w->ancestorSensitive);
  // Pointers are compared, not texts, so an equal string at another address is copied again. The
  // old copy is freed through the current record and its field nulled, so that record keeps no
  // dangling pointer.
  if (w->toolTip != cur->toolTip) {
    delete[] cur->toolTip;
    cur->toolTip = nullptr;
    w->toolTip = copyText(w->toolTip);
  }
  if (w->enabled != cur->enabled) w->setEnabled(w->enabled);
  // Without a window there is nothing to show, so a request made before realization is reset to 0;
  // map() sets the field once the window exists.
  if (w->visible != cur->visible) {
    if (w->isRealized())
      TsWindowSystem::instance().show(w->nativeWindow, w->visible != 0);
    else
      w->visible = 0;
  }
  // Only a changed background asks for a redraw; the other changes have already been applied
  // above.
  return w->background != cur->background;
}

void TsWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsWidgetClassRec))) return;
  auto* w = static_cast<TsWidgetRec*>(object);
  // The window outlives the record, as destroySubtreeParts() only queues it. The window system is
  // therefore told here, while the record is still intact.
  if (w->isRealized()) TsWindowSystem::instance().clearWidget(w->nativeWindow);
  delete[] w->toolTip;
  w->toolTip = nullptr;
  // Without this the shell would keep a focusWidget pointer to a destroyed record.
  if (TsWidgetRec* shell = w->shellWidget(); shell && shell->focusWidget == w)
    shell->setFocusWidget(nullptr);
  delete w->defaultCursor;
  delete w->overrideCursor;
  w->defaultCursor = nullptr;
  w->overrideCursor = nullptr;
  if (TsFocusList* list = w->focusList()) {
    // The record lets go of the list before the list is asked to drop the record; the local
    // pointer keeps the list reachable for that second call.
    w->setFocusList(nullptr);
    list->removeWidget(w);
  }
}

// ---- Object operations ----
void TsWidgetRec::destroySubtreeParts() {
  // The handle is read before the base class tears down its parts and queued afterwards. The
  // window itself goes only when destroyPendingWindows() runs.
  void* w = nativeWindow;
  TsRectObjRec::destroySubtreeParts();
  queueWindowDestroy(w);
}

void TsWidgetRec::topRealize() {
  if (isRealized()) return;
  // Layout comes before realization, because createWindow() passes on the position and size the
  // record holds at that moment.
  composeManaged();
  realizeTree();
}

void TsWidgetRec::realizeTree() {
  realize();
  if (isManaged() && mappedWhenManaged) map();
}

// Destroys the window at once instead of queueing it, since the record lives on. Unmanaging and
// unrealize() need the handle, so they run first; the field is then cleared before
// destroyWindow(), so code running during that call does not find the dying window in the record.
void TsWidgetRec::topUnrealize() {
  if (!isRealized()) return;
  if (isManaged()) unmanageChild();
  void* w = nativeWindow;
  unrealize();
  nativeWindow = nullptr;
  visible = 0;
  TsWindowSystem::instance().destroyWindow(w);
}

// Leaves nativeWindow set; topUnrealize() clears it and destroys the window afterwards. The
// resource type is checked because the field is cast to a callback list.
void TsWidgetRec::unrealize() {
  if (!isRealized()) return;
  // No class declares an unrealize callback list; one is run when a class
  // has it, and its absence is no error.
  if (TsrmResource* r = objectClass->resourceMap().lookup(TsN_unrealizeCallback);
      r && r->type == TsN_Callback)
    tsCallAll(*static_cast<TsCallbackList*>(r->field(this)), nullptr);
  TsWindowSystem::instance().clearWidget(nativeWindow);
}

void TsWidgetRec::map() {
  if (isRealized()) {
    TsWindowSystem::instance().show(nativeWindow, true);
    visible = 1;
  } else {
    visible = 0;
  }
}

void TsWidgetRec::unmap() {
  if (isRealized()) TsWindowSystem::instance().show(nativeWindow, false);
  visible = 0;
}

void TsWidgetRec::redraw() {
  if (isRealized()) TsWindowSystem::instance().invalidate(nativeWindow);
}

// Visibility counts too, so a widget that is not mapped reports insensitive even when its own and
// its ancestors' flags are set.
bool TsWidgetRec::isSensitive() const { return sensitive && ancestorSensitive && visible; }

// The shell's focusWidget is recorded first, even when the native focus cannot move yet. The
// window receives the focus only if the shell's window is active and this one is visible.
void TsWidgetRec::setKeyboardFocus(bool showFocus) {
  claimShellFocus(this);
  TsWidgetRec* shell = shellWidget();
  TsWindowSystem& ws = TsWindowSystem::instance();
  if (!shell || !shell->isRealized() || !ws.isActive(shell->nativeWindow)) return;
  if (!isRealized() || !ws.isVisible(nativeWindow)) return;
  ws.setFocus(nativeWindow);
  if (showFocus && shell->asksFocusNotifications()) shell->focusNotification(false);
}

// The geometry is applied whatever happens to the stacking. Mode 0 raises and 1 lowers, neither
// looking at the sibling; 2 places the window above the sibling, and other values place it after.
// A missing or non-widget sibling in those last cases is reported as an error.
void TsWidgetRec::reconfigureWithStacking(int nx, int ny, unsigned w, unsigned h, unsigned bw,
                                          int stackMode, TsObjectRec* sibling) {
  configure(nx, ny, w, h, bw);
  if (stackMode == 0) {
    raise();
    return;
  }
  if (stackMode == 1) {
    lower();
    return;
  }
  if (!sibling || !sibling->isWidget()) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(1, kClass, "reconfigureWithStacking", kSource, __LINE__);
    e << "Specified non-widget reference widget for stacking";
    e.flush();
    return;
  }
  if (!isRealized()) return;
  void* other = sibling->window();
  if (!other || other == nativeWindow) return;
  TsWindowSystem& ws = TsWindowSystem::instance();
  if (stackMode == 2) {
    if (!ws.stackAbove(nativeWindow, other)) raise();
  } else {
    ws.stack(nativeWindow, TsWindowSystem::Stack::kAfter, other);
  }
}

void TsWidgetRec::lower() {
  if (isRealized())
    TsWindowSystem::instance().stack(nativeWindow, TsWindowSystem::Stack::kBottom, nullptr);
}

void TsWidgetRec::raise() {
  if (isRealized())
    TsWindowSystem::instance().stack(nativeWindow, TsWindowSystem::Stack::kTop, nullptr);
}

void TsWidgetRec::circulateChildren(bool up) {
  if (isRealized()) TsWindowSystem::instance().circulateChildren(nativeWindow, up);
}

void TsWidgetRec::restackChildren(TsObjectRec** list, Cardinal count) {
  if (!isRealized() || !list) return;
  std::vector<void*> windows;
  for (Cardinal i = 0; i < count; ++i)
    if (list[i] && list[i]->isWidget() && list[i]->window()) windows.push_back(list[i]->window());
  TsWindowSystem& ws = TsWindowSystem::instance();
  for (std::size_t i = windows.size(); i-- > 1;)
    if (ws.parentWindow(windows[i]) == nativeWindow)
      ws.stack(windows[i], TsWindowSystem::Stack::kTop, nullptr);
}

void TsWidgetRec::setTopmost(bool on) {
  if (isRealized())
    TsWindowSystem::instance().stack(
        nativeWindow, on ? TsWindowSystem::Stack::kTopmost : TsWindowSystem::Stack::kNotTopmost,
        nullptr);
}

// Adds to the point rather than assigning it, so calls on successive ancestors sum up. With x 10
// and borderWidth 2, an incoming *px of 5 becomes 17.
void TsWidgetRec::addChildOffset(int* px, int* py) const {
  *px += x + static_cast<int>(borderWidth);
  *py += y + static_cast<int>(borderWidth);
}

void TsWidgetRec::afterSetValues(TsObjectRec* current, Boolean redisplay) {
  TsRectObjRec::afterSetValues(current, redisplay);
  if (isRealized() && redisplay) TsWindowSystem::instance().invalidate(nativeWindow);
}

void TsWidgetRec::updateWindowGeometry() {
  if (isRealized()) applyWindowGeometry();
}

void TsWidgetRec::realizeIfParentRealized() {
  if (parent && parent->isRealized()) topRealize();
}

void TsWidgetRec::mapIfParentRealized() {
  if (parent && parent->isRealized() && mappedWhenManaged) map();
}

void TsWidgetRec::unmapIfRealized() {
  if (isRealized()) unmap();
}

// ---- Added operations ----
std::string TsWidgetRec::title() { return name ? name : ""; }
std::string TsWidgetRec::iconName() { return name ? name : ""; }

std::u16string TsWidgetRec::toolTipText() {
  XcsCString text;
  text.SetXcsString(toolTip);
  return text.text();
}

void TsWidgetRec::reportChange(bool) {}

void TsWidgetRec::flushChanges(bool flag) {
  if (TsFocusList* list = shellFocusList()) list->flushChanged(flag);
}

// The test against this stops a shell that is its own shell from calling itself without end. Such
// a shell gets null here, and callers must be ready for that.
TsFocusList* TsWidgetRec::shellFocusList() {
  TsWidgetRec* shell = shellWidget();
  return shell && shell != this ? shell->shellFocusList() : nullptr;
}

void TsWidgetRec::realize() {
  void* parentWindow = nullptr;
  if (parent) {
    // Parents that are not widgets have no window of their own to offer, so the nearest widget
    // ancestor is used. If it has no window, the error is reported and nothing is created; a
    // widget with no parent at all passes a null parent window.
    TsObjectRec* p = parent;
    while (p && !p->isWidget()) p = p->parent;
    if (!p || !p->window()) {
      widgetError(0, "realize()", __LINE__, "parent of widget ", this, " is not realized");
      return;
    }
    parentWindow = p->window();
  }
  createWindow(parentWindow);
  if (!isRealized()) return;
  // A new window goes to the top, so among siblings realized in turn the latest ends up highest.
  raise();
  windowCreated();
  applyDefaultCursor();
  applyOverrideCursor();
}

bool TsWidgetRec::acceptsKeypress(TsEventRec*) { return true; }
bool TsWidgetRec::acceptsTraversal(std::uint32_t) { return true; }

void TsWidgetRec::queueWindowDestroy(void* w) {
  if (isRealized() && w) pendingWindows().push_back(w);
}

void TsWidgetRec::setFocusWidget(TsWidgetRec* w) { focusWidget = w; }

// Returns the widget that held the shell's focus before, which may be w itself. Null means there
// was no shell or no earlier focus widget.
TsWidgetRec* TsWidgetRec::claimShellFocus(TsWidgetRec* w) {
  TsWidgetRec* shell = shellWidget();
  if (!shell) return nullptr;
  TsWidgetRec* previous = shell->focusWidget;
  shell->setFocusWidget(w);
  return previous;
}

void TsWidgetRec::expose(int, int, int, int) {}

// Kinds other than 8 are ignored, as is a widget being destroyed. The previous holder is taken
// while claiming the focus, because afterwards the shell already names this widget.
void TsWidgetRec::focusChanged(int kind) {
  if (kind != 8 || beingDestroyed) return;
  TsWidgetRec* previous = claimShellFocus(this);
  TsWidgetRec* shell = shellWidget();
  if (TsFocusList* list = focusList()) list->setFocus(this, true);
  bool forced = shell && shell->focusCallbacksForced();
  // In an active focus list the callbacks are skipped. Outside one they run when the focus came
  // from another widget or the shell forces them; the forced flag is cleared only when they have
  // run, so otherwise it stays pending.
  if (!inActiveFocusList() && ((previous && previous != this) || forced)) {
    tsCallAll(setFocusCallback, reinterpret_cast<TsPointer>(1));
    if (shell) shell->clearFocusCallbacksForced();
  }
  if (previous && previous != this && shell && shell->asksFocusNotifications())
    shell->focusNotification(true);
}

void TsWidgetRec::callHelpCallbacks(int a, int b, int c, int d) {
  // The call data lives on the stack, so a callback must not keep the pointer after it returns.
  TsHelpCallData values{a, b, c, d};
  tsCallAll(helpEvent, &values);
}

void TsWidgetRec::motionEvent(TsEventRec*) {}
void TsWidgetRec::buttonEvent(TsEventRec*) {}

// Returns true when the event was used up and false when it is left to the caller. Pressed keys
// are classified first, characters are always treated as key presses, and other event kinds are
// refused.
bool TsWidgetRec::handleKeyEvent(TsEventRec* event) {
  int result;
  if (event->kind == kTsKeyPressed) {
    TsWidgetRec* shell = shellWidget();
    TsKeyClass k =
        tsClassifyKey(event->keyCode(), event->state(), shell ? shellMnemonic : nullptr, shell);
    // Stored before any hook or callback runs, so they can read the code from the event; the
    // traversal branch below reads it back too.
    event->setServerKeyCode(k.serverKeyCode);
    result = k.result;
  } else if (event->kind == kTsCharacter) {
    char16_t c = event->character();
    // Plain Tab was already handled as traversal when the key went down, so its character is
    // swallowed here without callbacks. Ctrl+Tab goes on as a key press.
    if (c == 0 || (c == 9 && !(event->state() & kTsControlMask))) return true;
    result = kTsKeyKeypress;
  } else {
    return false;
  }
  if (result == kTsKeyKeypress) {
    if (!acceptsKeypress(event)) return false;
    // Return is offered to the default button first. If one is activated, neither the flush nor
    // the keypress callbacks happen.
    if (event->character() == 13 && inActiveFocusList())
      if (TsFocusList* list = shellFocusList(); list && list->activateDefaultButton()) return true;
    // Pending changes are flushed first, so the keypress callbacks run after them.
    flushChanges(false);
    tsCallAll(keypressEvent, event);
    return true;
  }
  if (result == kTsKeyTraversal) {
    std::uint32_t code = event->serverKeyCode();
    if (!acceptsTraversal(code)) return false;
    // An active focus list moves the focus itself. Otherwise the callbacks decide, and their call
    // data is the key code packed into a pointer, 0x009 for Tab, which must not be dereferenced.
    if (inActiveFocusList()) {
      if (TsFocusList* list = shellFocusList()) list->traverse(code);
    } else {
      if (TsWidgetRec* shell = shellWidget()) shell->beforeTraversal();
      tsCallAll(changeFocusCallback,
                reinterpret_cast<TsPointer>(static_cast<std::uintptr_t>(code)));
    }
    return true;
  }
  return false;
}

// Valid only if the handle was stored from a QvCCore pointer, as a cast from void* neither checks
// nor adjusts it.
QvCCore* TsWidgetRec::windowCore() const { return static_cast<QvCCore*>(nativeWindow); }

bool TsWidgetRec::extendedEvents() {
  TsWidgetRec* shell = shellWidget();
  return shell && shell->shellExtendedEvents();
}

bool TsWidgetRec::inActiveFocusList() const { return focusList_ && focusList_->isActive(); }

void TsWidgetRec::createWindow(void* parentWindow) {
  std::u16string wide = getWideName();
  nativeWindow = TsWindowSystem::instance().createWidgetWindow(
      this, parentWindow, wide, kTsWidgetWindowStyle, x, y, static_cast<int>(width),
      static_cast<int>(height), kTsWidgetWindowId);
  // On failure the field stays null and realize() stops before windowCreated().
  if (!nativeWindow)
    widgetError(0, "createWindow()", __LINE__, "Create window failed for widget ", this, "");
}

void TsWidgetRec::windowCreated() {
  if (isRealized()) {
    TsWindowSystem& ws = TsWindowSystem::instance();
    ws.invalidate(nativeWindow);
    ws.setUserData(nativeWindow, name);
  }
  // Brings the new window, and the enabled field with it, in line with the sensitivity set while
  // there was no window.
  setEnabled(sensitive && ancestorSensitive);
  applyDefaultCursor();
  applyOverrideCursor();
}

// Does not test for a window; updateWindowGeometry() does that before calling.
void TsWidgetRec::applyWindowGeometry() {
  TsWindowSystem::instance().setGeometry(nativeWindow, x, y, static_cast<int>(width),
                                         static_cast<int>(height));
}

// The new cursor is applied before the old one is deleted, so the window is not left using the
// handle of a deleted cursor.
void TsWidgetRec::setCursorShape(std::int32_t shape) {
  TsCursorRec* previous = overrideCursor;
  overrideCursor = makeCursor(shape);
  applyOverrideCursor();
  delete previous;
}

std::u16string TsWidgetRec::getLinkText(int) { return {}; }

void TsWidgetRec::setEnabled(bool on) {
  // Without a window the enabled field keeps its value; windowCreated() sets it later from the
  // sensitivity flags.
  if (!isRealized()) return;
  TsWindowSystem::instance().enable(nativeWindow, on);
  enabled = on ? 1 : 0;
}

bool TsWidgetRec::isMnemonic(std::uint32_t) { return false; }

// Builds from the cursorShape field, which must therefore be set before the call. The old cursor
// is deleted last, as in setCursorShape().
void TsWidgetRec::updateDefaultCursor() {
  TsCursorRec* previous = defaultCursor;
  defaultCursor = makeCursor(cursorShape);
  applyDefaultCursor();
  delete previous;
}

void TsWidgetRec::applyDefaultCursor() {
  if (isRealized())
    TsWindowSystem::instance().setDefaultCursor(nativeWindow,
                                                defaultCursor ? defaultCursor->handle() : nullptr);
}

void TsWidgetRec::applyOverrideCursor() {
  if (isRealized())
    TsWindowSystem::instance().setOverrideCursor(
        nativeWindow, overrideCursor ? overrideCursor->handle() : nullptr);
}

// Gives null when there is no shell or the shell is not a widget, so callers have to test the
// result.
TsWidgetRec* TsWidgetRec::shellWidget() {
  TsObjectRec* s = getShell();
  return s && s->isWidget() ? static_cast<TsWidgetRec*>(s) : nullptr;
}
