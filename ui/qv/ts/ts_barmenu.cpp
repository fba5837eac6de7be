// The bar and popup menus: the widget keeps the server's menu data as its
// one state, builds the native menu from it at realize and after every
// change (deferred while a menu of its frame is open), shows it as the menu
// bar of its main frame or (bar mode) in a menu bar window placed by its
// pseudo window, and reports the chosen command.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_calldata.h"
#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_error.h"
#include "ts_menu.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Keeps three things in step for each menu: the blob that holds the menu data, the menuData
// resource that points into it, and the native menu built from it. A change edits the blob, calls
// syncResource and then requestRefresh, which rebuilds the whole native menu through realize,
// buildInto and tsBuildNativeMenu, or leaves a mark on the frame. Native work goes through the
// TsMenuWindows object that menus() returns, so the same logic runs over a replaced
// implementation. Bar mode, fixed at creation by the parent's class, decides whether the widget
// has its own window or lends its menu to the owner frame.
constexpr const char kBarClass[] = "TsBarMenuRec";
constexpr const char kBarSource[] = "barmenu";
constexpr const char kPopupClass[] = "TsPopupMenuRec";
constexpr const char kPopupSource[] = "pumenu";
constexpr const char kRealize[] = "Realize()";

TsMenuWindows* g_windows = nullptr;
TsMenuWindows& menus() { return TsMenuWindows::instance(); }

std::u16string fromXcs(const std::string& xcs) {
  if (xcs.empty()) return {};
  XcsCString s;
  s.SetXcsString(xcs.c_str());
  return s.text();
}

// The object name of the nearest main widget above OBJECT, as wide text.
std::u16string objectNameAbove(TsObjectRec* object) {
  // The search starts at the parent, so the object's own name is not considered; without a main
  // widget above, the name is empty.
  for (TsObjectRec* o = object ? object->parent : nullptr; o; o = o->parent) {
    if (o->isSubclassOf(&tsMainWidgetClassRec))
      return static_cast<TsMainWidgetRec*>(o)->getObjectName();
  }
  return {};
}

void report(const char* cls, const char* source, int line, const std::string& text) {
  tsReport(0, cls, kRealize, source, line, text.c_str());
}

// Builds the native menu of W from its blob into a new menu handle.
void buildInto(TsBarMenuRec* w, bool popup, const char* cls, const char* source) {
  TsMenuWindows& m = menus();
  w->menuHandle = m.createMenu(popup);
  // Without a native menu the blob is still parsed, so its problems are reported and its radio
  // marks are recorded.
  if (!w->menuHandle) report(cls, source, __LINE__, "Failed to create a menu bar");
  if (!w->blob) return;
  std::vector<TsMenuProblem> problems;
  std::vector<TsMenuEntry> entries = tsMenuBuild(*w->blob, objectNameAbove(w), fromXcs, &problems);
  // The radio marks found are written into the blob.
  w->syncResource();
  for (const TsMenuProblem& p : problems) report(cls, source, __LINE__, p.text);
  if (w->menuHandle) tsBuildNativeMenu(m, w->menuHandle, entries, cls, source);
}

TsShellWidgetRec* shellOf(TsObjectRec* o) {
  while (o && !o->isShell()) o = o->parent;
  return o ? static_cast<TsShellWidgetRec*>(o) : nullptr;
}
}  // namespace

// ---- The menus that create nothing ----
void* TsMenuWindows::createMenu(bool) { return nullptr; }
bool TsMenuWindows::append(void*, const TsMenuEntry&, void*) { return false; }
bool TsMenuWindows::checkRadio(void*, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
void TsMenuWindows::checkItem(void*, std::uint32_t) {}
void TsMenuWindows::destroyMenu(void*) {}
void* TsMenuWindows::createBar(TsWidgetRec*, void*, void*) { return nullptr; }
void TsMenuWindows::setBarMenu(void*, void*) {}
bool TsMenuWindows::openByMnemonic(void*, char16_t) { return false; }
void TsMenuWindows::moveBar(void*, int, int) {}
void* TsMenuWindows::createMenuButton(TsWidgetRec*, void*, std::uint32_t, int, int, int, int) {
  return nullptr;
}
void TsMenuWindows::setMenuButtonDefault(void*, bool) {}
void TsMenuWindows::trackMenuButton(void*) {}

TsMenuWindows& TsMenuWindows::instance() {
  // Looked up on each call, so install takes effect at once and null brings back the platform's
  // menus. Handles already held belong to the implementation that made them, so switch only while
  // no menu is realized.
  return g_windows ? *g_windows : tsPlatformMenuWindows();
}
void TsMenuWindows::install(TsMenuWindows* windows) { g_windows = windows; }

void tsBuildNativeMenu(TsMenuWindows& m, void* native, const std::vector<TsMenuEntry>& menu,
                       const char* cls, const char* source) {
  for (const TsMenuEntry& e : menu) {
    void* sub = nullptr;
    if (e.kind == TsMenuEntry::kSubmenu) {
      sub = m.createMenu(true);
      if (!sub) {
        report(cls, source, __LINE__, "Failed to create a submenu");
        // A failed submenu costs only its own entry; the rest of the menu is still built.
        continue;
      }
      tsBuildNativeMenu(m, sub, e.children, cls, source);
    }
    if (!m.append(native, e, sub)) {
      report(cls, source, __LINE__, "Failed to append a menu item");
      // A submenu that was not appended belongs to no parent menu, so it has to be destroyed here.
      if (sub) m.destroyMenu(sub);
      continue;
    }
    // A radioCheck of 0 means no mark. When checkRadio answers false, as the base class does, the
    // item gets a plain check mark instead.
    if (e.radioCheck && !m.checkRadio(native, e.radioFirst, e.radioLast, e.radioCheck))
      m.checkItem(native, e.radioCheck);
  }
}

// ---- The bar menu ----
void TsBarMenuRec::syncResource() {
  if (blob && !blob->empty()) {
    // menuData borrows the blob's bytes and owns nothing. Call this after every change of the
    // blob, as the bytes may have moved.
    menuData.count = static_cast<std::uint32_t>(blob->bytes().size());
    menuData.data = const_cast<std::uint8_t*>(blob->bytes().data());
  } else {
    menuData = {};
  }
}

bool TsBarMenuRec::isRealized() const {
  // In bar mode the window counts, not the menu: realize can have built the menu while creating
  // the window failed.
  if (barMode) return nativeWindow != nullptr;
  return menuHandle != nullptr;
}

void TsBarMenuRec::realize() {
  if (menuHandle) {
    menus().destroyMenu(menuHandle);
    menuHandle = nullptr;
  }
  buildInto(this, false, kBarClass, kBarSource);
  if (!barMode) return;  // the owner installs the menu
  // An existing bar window is kept and only given the new menu; the base class realize is for the
  // first time.
  if (nativeWindow)
    menus().setBarMenu(nativeWindow, menuHandle);
  else
    TsWidgetRec::realize();
}

void TsBarMenuRec::createWindow(void* parentWindow) {
  nativeWindow = menus().createBar(this, parentWindow, menuHandle);
  if (!nativeWindow) tsReportCreateWindowFailed(this, kBarClass, kBarSource, __LINE__);
}

void TsBarMenuRec::map() {
  if (!barMode || !nativeWindow) return;
  menus().moveBar(nativeWindow, x, y);
  visible = 1;
}

TsMFrameWidgetRec* TsBarMenuRec::ownerFrame() const {
  return static_cast<TsMFrameWidgetRec*>(owner.get());
}

void TsBarMenuRec::setOwner(TsMFrameWidgetRec* frame) { owner.reset(frame); }
void TsBarMenuRec::clearOwner() { owner.reset(); }

void TsBarMenuRec::refresh() {
  if (!isRealized()) return;
  // The frame shows the new menu before the old one goes.
  void* old = barMode ? nullptr : menuHandle;
  // Clearing the handle keeps realize from destroying the old menu, which the frame still shows
  // until installMenu has run.
  if (old) menuHandle = nullptr;
  realize();
  if (TsMFrameWidgetRec* f = ownerFrame(); f && !barMode) f->installMenu();
  if (old) menus().destroyMenu(old);
}

void TsBarMenuRec::requestRefresh() {
  TsMFrameWidgetRec* f = ownerFrame();
  if (f && f->menuLoopDepth != 0) {
    // One flag is enough for any number of changes made while a menu is open: the blob already
    // holds them all, and a single rebuild shows them.
    f->menuUpdatePending = 1;
    return;
  }
  refresh();
}

void TsBarMenuRec::callCallback(int value) {
  // Pending edits are committed before the command is reported, by this widget in bar mode and by
  // the owner frame otherwise. Without an owner the cast gives null and nothing is flushed.
  TsObjectRec* committer = barMode ? static_cast<TsObjectRec*>(this) : owner.get();
  if (auto* w = dynamic_cast<TsWidgetRec*>(committer)) w->flushChanges(false);
  // Flushing can run code that destroys this menu, so no member may be touched before this check.
  if (!tsObjectIsLive(this)) return;
  if (TsShellWidgetRec* s = shellOf(this)) s->discardTypeAhead();
  // The value itself travels in the pointer argument: command 5 arrives as the pointer value 5,
  // not as an address to read from.
  tsCallAll(callback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(value)));
}

void TsBarMenuRec::runHelpCallbacks(int value) {
  TsHelpCallData data{};
  // Values from 0x3000 up are reported as 0: 0x2FFF passes unchanged, 0x3000 becomes 0.
  data.returnValue = value >= 0x3000 ? 0 : value;
  tsCallAll(helpEvent, &data);
}

bool TsBarMenuRec::openByMnemonic(char16_t key) {
  return barMode && nativeWindow && menus().openByMnemonic(nativeWindow, key);
}

void TsBarMenuRec::applyItemStates(const std::int32_t* pairs, int pairCount, Boolean byIndex) {
  if (!blob || !pairs || pairCount <= 0) return;
  blob->applyItemStates(pairs, static_cast<std::size_t>(pairCount), byIndex != 0);
  syncResource();
  requestRefresh();
}

void TsBarMenuRec::insertMenuData(const void* data, int length, int position, int where,
                                  int byIndex) {
  if (!blob || !data || length <= 0) return;
  // A refused insert returns before the refresh, so the native menu is not rebuilt for nothing.
  if (!blob->insert(data, static_cast<std::size_t>(length), position, where, byIndex != 0)) return;
  // Synchronised first, because requestRefresh may return without building anything when the menu
  // is unrealized or its frame has a menu open.
  syncResource();
  requestRefresh();
}

void TsBarMenuClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBarMenuClassRec))) return;
  auto* w = static_cast<TsBarMenuRec*>(newObject);
  // The blob takes a copy of the given data, and syncResource then turns menuData to that copy, so
  // the creator's memory is no longer referred to.
  w->blob = new TsMenuData(w->menuData.data, w->menuData.count);
  w->syncResource();
  // A state list given at creation is kept, not applied.
  w->cmdStateList = tsCopyLongArray(w->cmdStateList);
  w->menuHandle = nullptr;
  w->barMode = w->parent && w->parent->isSubclassOf(&tsPseudoWindowClassRec);
}

void TsBarMenuClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsBarMenuClassRec))) return;
  auto* w = static_cast<TsBarMenuRec*>(object);
  // The frame stops showing the menu before its native menu goes.
  if (TsMFrameWidgetRec* f = w->ownerFrame(); f && f->menu == w) {
    // The frame's pointer is cleared first so that installMenu no longer finds this menu.
    f->menu = nullptr;
    f->installMenu();
  }
  if (w->menuHandle) menus().destroyMenu(w->menuHandle);
  w->menuHandle = nullptr;
  delete w->blob;
  w->blob = nullptr;
  // Reset because it pointed into the blob just deleted.
  w->menuData = {};
  delete[] w->cmdStateList.values;
  w->cmdStateList = {};
  w->owner.reset();
}

Boolean TsBarMenuClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                     ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsBarMenuClassRec))) return 0;
  auto* cur = static_cast<TsBarMenuRec*>(current);
  auto* w = static_cast<TsBarMenuRec*>(newObject);
  bool changed = false;
  // Pointer and count are compared, not the bytes, so data rewritten in place at the same address
  // and length does not count as a change.
  if (w->menuData.data != cur->menuData.data || w->menuData.count != cur->menuData.count) {
    // The new blob is copied before the old one goes: it may point into it.
    TsMenuData fresh(w->menuData.data, w->menuData.count);
    *w->blob = std::move(fresh);
    w->syncResource();
    changed = true;
  }
  if (w->cmdStateList.values != cur->cmdStateList.values) {
    TsLongArray copy = tsCopyLongArray(w->cmdStateList);
    delete[] cur->cmdStateList.values;
    cur->cmdStateList = {};
    w->cmdStateList = copy;
    // Applied after a new blob has been taken, so when one request brings both, the states land on
    // the new menu.
    w->blob->applyCommandStates(copy.values, copy.count);
    w->syncResource();
    changed = true;
  }
  // Both changes share this one rebuild.
  if (changed) w->requestRefresh();
  return 0;
}

// ---- The popup menu ----
void TsPopupMenuRec::realize() {
  // No frame shows a popup as its bar, so the old menu can go before the new one is built.
  if (menuHandle) {
    menus().destroyMenu(menuHandle);
    menuHandle = nullptr;
  }
  buildInto(this, true, kPopupClass, kPopupSource);
}

void TsPopupMenuRec::refresh() {
  // An unrealized popup needs nothing here: its blob holds the change, and realize builds from it
  // later.
  if (isRealized()) realize();
}
