// The tree widget: the server's items, merged from every "treeData" into
// the item model and shown in a native tree; "commandList" expands,
// collapses and deletes them; the user's activations, expansions,
// collapses and selections run "callback" by "eventReasonMask", and the
// image sets' popup menus run "popupCallback".
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_lists.h"
#include "ts_classes_menus.h"
#include "ts_classes_views.h"
#include "ts_widgets.h"
#include "ts_event.h"
#include "ts_treedata.h"
#include "ts_treewin.h"
#include "xcscstring.h"

namespace {
// Keeps the tree's items in a TsTreeModel and mirrors them into a native tree through a
// WindowSink. New values arrive in setValues, which copies them and passes them to readTreeData,
// applyCommandList and selectItem. Until the window exists only the model is filled; windowCreated
// then replays items, data, commands and selection in that order. Events on items go through
// notifyItemEvent, which updates the widget's state before it runs the callback. Native calls go
// to the installed TsTreeWindows, which by default creates nothing.
constexpr const char kClass[] = "TsTreeWidgetRec";
constexpr const char kSource[] = "tree";
// Child, clip siblings, both scroll bars, buttons, lines, lines at the
// root, no dragging, the selection shown always.
constexpr std::uint32_t kTreeStyle = 0x44300037;

TsTreeWindows& windows() { return TsTreeWindows::instance(); }

std::u16string wideOf(const std::string& xcs) {
  XcsCString s;
  s.SetXcsString(xcs.c_str());
  return s.text();
}

TsCountedData copyData(const TsCountedData& d) {
  // Empty input gives a null pointer with count 0, which freeData accepts like a real copy.
  if (!d.data || d.count == 0) return {};
  auto* copy = new unsigned char[d.count];
  std::memcpy(copy, d.data, d.count);
  return {d.count, copy};
}
void freeData(TsCountedData& d) {
  delete[] static_cast<unsigned char*>(d.data);
  d = {};
}
// The model's native tree: the widget's window through the tree windows.
class WindowSink : public TsTreeSink {
 public:
  // Made afresh for each operation, so it uses the tree windows installed at that moment.
  explicit WindowSink(TsTreeWidgetRec* w) : w_(w), d_(windows()) {}
  int addImage(std::uint32_t handle) override { return d_.addImage(&w_->imageList, handle); }
  TsObjectRec* menuOf(std::uint32_t handle) override {
    // The display manager put the menu widget into the field where a
    // pointer fits it; elsewhere the field holds an id and names no menu.
    // The pointer is only looked up among the live records, never used
    // unless it is one.
    if constexpr (sizeof(void*) != sizeof(std::uint32_t)) return nullptr;
    auto* o = reinterpret_cast<TsObjectRec*>(static_cast<std::uintptr_t>(handle));
    if (!tsObjectIsLive(o)) return nullptr;
    // dynamic_cast reads the object, so it must stay behind the live check.
    auto* menu = dynamic_cast<TsBarMenuRec*>(o);
    if (!menu || menu->beingDestroyed) return nullptr;
    if (!menu->isRealized()) menu->realize();
    return menu;
  }
  void imageListChanged() override { d_.setImageList(w_->nativeWindow, w_->imageList); }
  void insertItem(TsTreeItem* item, TsTreeItem* parent, TsTreeItem* before) override {
    // The model has to link the item among its siblings before this call, since the place comes
    // from prevSibling and that sibling's native handle. The last argument is true when no item
    // follows. The handle returned is what the other sink methods use to name the item.
    TsTreeItem* after = item->prevSibling;
    item->native = d_.insertItem(w_->nativeWindow, wideOf(item->text), item,
                                 parent ? parent->native : nullptr, after ? after->native : nullptr,
                                 before == nullptr);
  }
  void setText(TsTreeItem* item) override {
    d_.setItemText(w_->nativeWindow, item->native, wideOf(item->text));
  }
  void setImages(TsTreeItem* item, int normal, int selected) override {
    d_.setItemImages(w_->nativeWindow, item->native, normal, selected);
  }
  void expand(TsTreeItem* item, bool on) override {
    d_.expandItem(w_->nativeWindow, item->native, on);
  }
  void remove(TsTreeItem* item) override { d_.deleteItem(w_->nativeWindow, item->native); }
  void setRedraw(bool on) override { d_.setRedraw(w_->nativeWindow, on); }

 private:
  TsTreeWidgetRec* w_;
  TsTreeWindows& d_;
};
}  // namespace

// ---- Class operations ----

void TsTreeClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTreeClassRec))) return;
  auto* w = static_cast<TsTreeWidgetRec*>(newObject);
  // The pointer that came in is not the widget's and is replaced without being freed; from here on
  // the record owns its copy, which destroy or a later setValues frees.
  w->treeData = copyData(w->treeData);
  w->commandList = tsCopyLongArray(w->commandList);
  w->items = new TsTreeModel();
  w->imageList = nullptr;
}

void TsTreeClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsTreeClassRec))) return;
  auto* w = static_cast<TsTreeWidgetRec*>(object);
  delete w->items;
  // The item methods test items for null, so they do nothing once the model is gone.
  w->items = nullptr;
  freeData(w->treeData);
  tsFreeLongArray(w->commandList);
  if (w->imageList) windows().destroyImageList(w->imageList);
  w->imageList = nullptr;
}

Boolean TsTreeClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                  ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTreeClassRec))) return 0;
  auto* cur = static_cast<TsTreeWidgetRec*>(current);
  auto* w = static_cast<TsTreeWidgetRec*>(newObject);
  // Only address and count are compared, not the bytes. The current record holds the widget's own
  // copy, so an array kept by the caller has another address and counts as new even with equal
  // contents.
  if (w->treeData.data != cur->treeData.data || w->treeData.count != cur->treeData.count) {
    freeData(cur->treeData);
    w->treeData = copyData(w->treeData);
    w->readTreeData();
  }
  if (w->commandList.values != cur->commandList.values ||
      w->commandList.count != cur->commandList.count) {
    tsFreeLongArray(cur->commandList);
    w->commandList = tsCopyLongArray(w->commandList);
    w->applyCommandList();
  }
  // Comes after the data and the commands, so the id may name an item that arrived in the same
  // call.
  if (w->selectedId != cur->selectedId) w->selectItem();
  // The menu the server names goes: no image set shows it any more.
  if (w->menu && w->items) w->items->forgetMenu(w->menu);
  return 0;
}

// ---- The items ----

void TsTreeWidgetRec::readTreeData() {
  if (!items || !treeData.data) return;
  WindowSink sink(this);
  // Without a window the merge still fills the model; the null sink only leaves out the native
  // side.
  items->merge(treeData.data, treeData.count, isRealized() ? &sink : nullptr);
}

void TsTreeWidgetRec::applyCommandList() {
  // Before the window exists nothing is applied and commandList alone holds the commands, so a
  // newer list replaces an older one that never ran. windowCreated applies the last.
  if (!items || !isRealized() || !commandList.values || commandList.count < 2) return;
  WindowSink sink(this);
  items->applyCommands(commandList.values, commandList.count, mode, &sink);
}

void TsTreeWidgetRec::selectItem() {
  if (!items || !isRealized()) return;
  // An id without an item leaves the native selection as it is.
  if (TsTreeItem* item = items->find(selectedId))
    windows().selectItem(nativeWindow, item->native);
}

TsTreeItem* TsTreeWidgetRec::findItem(std::uint32_t id) const {
  return items ? items->find(id) : nullptr;
}

void TsTreeWidgetRec::notifyItemEvent(TsTreeItem* item, int reason) {
  if (!item || !items) return;
  switch (reason) {
    case tstree::kActivated:
      break;
    case tstree::kExpanded:
      // Only noted here; this method does not refresh the item itself.
      items->pendingRefresh = item;
      break;
    case tstree::kCollapsed:
      // In mode 1 collapsing an item collapses everything below it too.
      if (mode == 1 && isRealized()) {
        WindowSink sink(this);
        items->expandDescendants(item, false, &sink);
      }
      break;
    case tstree::kSelected:
      // Written straight into the record, so setValues does not run and the native tree is not
      // told to select again.
      selectedId = static_cast<std::uint32_t>(tstree::widenId(item->id));
      break;
    default:
      return;
  }
  // Tested after the switch, so the state above is kept up to date even for reasons the mask
  // leaves out. An unknown reason has already returned.
  if (!(eventReasonMask & tstree::reasonBit(reason))) return;
  TsListSelectionData record{tstree::widenId(item->id), 1, reason, 0};
  tsCallAll(callback, &record);
}

void TsTreeWidgetRec::itemToggled(TsTreeItem* item, bool expanded) {
  if (!item || !items) return;
  WindowSink sink(this);
  items->setExpanded(item, expanded, isRealized() ? &sink : nullptr);
}

TsObjectRec* TsTreeWidgetRec::popupMenuOf(const TsTreeItem* item) const {
  if (!item || !item->imageSet) return nullptr;
  TsObjectRec* menu = item->imageSet->menu.get();
  // A menu on its way out counts as none.
  return menu && !menu->beingDestroyed ? menu : nullptr;
}

void TsTreeWidgetRec::callPopupCallback(std::int32_t value) {
  flushChanges(false);
  // The flush can end with this widget destroyed, so the live records are asked before
  // popupCallback is read.
  if (!tsObjectIsLive(this)) return;
  // The number itself travels in the pointer argument; a callback must cast it back and not
  // dereference it.
  tsCallAll(popupCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(value)));
}

// ---- The window ----

void TsTreeWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = windows().createTree(this, parentWindow, kTreeStyle, x, y,
                                      static_cast<int>(width), static_cast<int>(height), 0);
  // The default tree windows return null as well, so realizing a tree with none installed ends in
  // this report.
  if (!nativeWindow) tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
}

void TsTreeWidgetRec::windowCreated() {
  if (isRealized() && items) {
    // What arrived before the window exists is shown first.
    WindowSink sink(this);
    // Builds the native items for what the model already holds, before the merge and the commands
    // act on them.
    items->realize(&sink);
    // initialize only copies treeData, so data given at creation is merged here for the first
    // time.
    readTreeData();
    applyCommandList();
    selectItem();
  }
  TsWidgetRec::windowCreated();
}

// ---- Keys ----

bool TsTreeWidgetRec::acceptsKeypress(TsEventRec* event) {
  // Plain characters search the tree's items; Escape stays the toolkit's.
  if (event->kind != kTsCharacter) return true;
  // A plain "a" gives false, while Ctrl or Alt with it gives true, as does Escape (0x1B) alone.
  std::uint32_t mods = event->state() & (kTsControlMask | kTsAltMask);
  return mods != 0 || event->character() == 0x1B;
}

bool TsTreeWidgetRec::acceptsTraversal(std::uint32_t serverKeyCode) {
  return serverKeyCode == 9 || serverKeyCode == 0x20C;
}

bool TsTreeWidgetRec::handleKeyEvent(TsEventRec* event) {
  if (event->kind == kTsCharacter && event->character() == u'\r') {
    TsTreeItem* item = findItem(selectedId);
    // Only an item without node is activated. Return is consumed either way, so the base class
    // does not see it.
    if (item && !item->node) notifyItemEvent(item, tstree::kActivated);
    return true;
  }
  return TsWidgetRec::handleKeyEvent(event);
}

// ---- The tree windows that create nothing ----

void* TsTreeWindows::createTree(TsTreeWidgetRec*, void*, std::uint32_t, int, int, int, int, int) {
  return nullptr;
}
int TsTreeWindows::addImage(void**, std::uint32_t) { return -1; }
void TsTreeWindows::destroyImageList(void*) {}
void TsTreeWindows::setImageList(void*, void*) {}
void* TsTreeWindows::insertItem(void*, const std::u16string&, TsTreeItem*, void*, void*, bool) {
  return nullptr;
}
void TsTreeWindows::setItemText(void*, void*, const std::u16string&) {}
void TsTreeWindows::setItemImages(void*, void*, int, int) {}
void TsTreeWindows::expandItem(void*, void*, bool) {}
void TsTreeWindows::deleteItem(void*, void*) {}
void TsTreeWindows::selectItem(void*, void*) {}
void TsTreeWindows::setRedraw(void*, bool) {}

namespace {
TsTreeWindows g_noTrees;
// Never null, so instance() can dereference it unchecked. The address is a constant, set before
// any constructor runs, so an early install is not overwritten.
TsTreeWindows* g_trees = &g_noTrees;
}  // namespace

TsTreeWindows& TsTreeWindows::instance() { return *g_trees; }
// Null brings back the default. Nothing is deleted: the installed object stays the caller's and
// must live until another replaces it.
void TsTreeWindows::install(TsTreeWindows* w) { g_trees = w ? w : &g_noTrees; }
