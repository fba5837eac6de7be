// Bar and popup menus and their items.
#include "dm_mnobj.h"

#include <iterator>

#include "al_mem.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_server.h"
#include "dm_winobj.h"
#include "ds_llist.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_display.h"
#include "ts_toolkit.h"
#include "ts_widget.h"

namespace {
constexpr const char* kSource = "ui/lib/dm_1/dm_mnobj";
constexpr const char* kItemTag = "ui/lib/dm_1/dm_mnobj@items";
// The release slots of one item request.
constexpr int kSlots = 4;
constexpr int kItemArgs = 24;

// One link in a menu's item list. The node refers to the item's entry but does not own it:
// free_item_node releases the node alone.
struct ItemNode {
  ItemNode* next;
  ItemNode* previous;
  DmObjectEntry* item;
};
void free_item_node(void* node) { mal_free(node, kItemTag); }

bool is_menu(const DmObjectEntry* e) {
  return e && (e->type == DsCbarMenu || e->type == DsCpopupMenu);
}
// The item kinds (of which only menu buttons exist as objects).
bool is_item_kind(std::int32_t type) {
  return type == DsCcascadeButton || type == DsCseparator || type == DsCmenuButton ||
         type == DsCmenuCheckBox;
}

// A menu's item list lives in its first class word (menus use it for
// nothing else).
DsList* items_of(DmObjectEntry* menu) {
  // Gives null for an entry that is no menu and for a menu whose list has not been created yet, so
  // callers test the result before using it.
  DmWindowEntry* w = DmWindow(menu);
  return w && is_menu(menu) ? reinterpret_cast<DsList*>(w->process_word) : nullptr;
}

ItemNode* node_of(DsList* items, std::int32_t id) {
  if (!items) return nullptr;
  for (auto* n = static_cast<ItemNode*>(items->head); n; n = n->next)
    if (n->item && n->item->id == id) return n;
  return nullptr;
}

std::int32_t pid(const DmProcessEntry* p) {
  return p ? static_cast<std::int32_t>(p->links.key) : 0;
}

TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

DmObjectEntry* owner_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->owner : nullptr;
}

// The item ITEM of MENU when the menu serves it: an item kind in its list.
DmObjectEntry* served_item(DmObjectEntry* menu, std::int32_t item) {
  ItemNode* n = node_of(items_of(menu), item);
  return n && is_item_kind(n->item->type) ? n->item : nullptr;
}

// The count is capped at the array's size, so a larger number in used cannot lead past the last
// slot.
void release(DmReleaseSlot* slots, int used) {
  DmFreeReleaseSlots(slots, used < kSlots ? used : kSlots);
}

// A record of a popup menu's table of users (as the attribute handlers
// keep it): the links, then the user's entry.
struct UserRecord {
  // Must stay the first member: the destroy procedure casts the hash element it is handed straight
  // to a UserRecord.
  DsHashLinks links;
  DmObjectEntry* entry;
};

bool in_main_window_list(DmObjectEntry* menu) {
  DmObjectEntry* owner = owner_of(menu);
  return menu->type == DsCbarMenu && owner && owner->type == DsCmwindow;
}
}  // namespace

void DmMenuAddArgsProc(DmProcessEntry*, DmObjectEntry*, TsArg* args, int* count, int capacity) {
  auto append = [&](const char* name, std::intptr_t value) {
    // A full argument array drops the value silently, and count stays as it was.
    if (*count >= capacity) return;
    args[*count] = TsArg{name, value};
    ++*count;
  };
  TsDisplay& d = TsDisplay::instance();
  // The background colour is read from the display's values just below, so the display has to be
  // initialised by then.
  if (!d.initialized()) d.initialize();
  append("background", static_cast<std::intptr_t>(d.values().background));
  append("borderWidth", 0);
  append("arrowCursor", 0);
}

void DmMenuPostCreateProc(DmProcessEntry*, DmObjectEntry* e, const DmObjectClassRec*) {
  DmWindowEntry* w = DmWindow(e);
  if (!w || !is_menu(e)) return;
  // An existing list is kept, so a second call does not lose the items. The two offsets tell the
  // list code where a node keeps its links.
  if (!w->process_word)
    w->process_word = reinterpret_cast<std::intptr_t>(
        DsCreateList(free_item_node, static_cast<int>(offsetof(ItemNode, next)),
                     static_cast<int>(offsetof(ItemNode, previous))));
  if (in_main_window_list(e)) DmMWinAddMenu(w->owner, e);
}

// Tries three forms of request in turn: a command list sets item states, a complete set of menu
// data, function and reference command inserts data, and everything else goes to
// DmChangeWidgetProc. The first two return without calling the general procedure. Without a widget
// or toolkit, only the general one is used.
int DmChangeMenuObjectProc(DmProcessEntry* p, DmObjectEntry* e) {
  TsObjectRec* widget = widget_of(e);
  if (!widget || !tsToolkit) return DmChangeWidgetProc(p, e);
  // Ends up as exactly 0 or 1: an absent attribute gives 1, a value of 5 gives 1, and 0 gives 0.
  std::intptr_t indexBased = 1;
  if (DsGetAttribute(DsNindexBased, &indexBased))
    indexBased = indexBased ? 1 : 0;
  else
    indexBased = 1;
  // The presence of the attribute decides, not its value: a null list still takes this branch,
  // with length 0.
  if (int row = DsFindRequestAttribute(DsNcommandList); row >= 0) {
    std::intptr_t list = 0;
    DsGetAttribute(DsNcommandList, &list);
    const std::int32_t length = DsRequestAttributeLength(DsNcommandList);
    tsToolkit->menuApplyItemStates(widget, -1, reinterpret_cast<const std::int32_t*>(list),
                                   list ? length : 0, static_cast<Boolean>(indexBased));
    return 1;
  }
  std::intptr_t data = 0, function = 0, ref = 0;
  // All three attributes are needed; if one is absent, the request falls through to the general
  // change.
  if (DsGetAttribute(DsNmenuData, &data) && DsGetAttribute(DsNfunction, &function) &&
      DsGetAttribute(DsNrefCommand, &ref)) {
    const std::int32_t length = DsRequestAttributeLength(DsNmenuData);
    tsToolkit->menuInsertData(widget, reinterpret_cast<const void*>(data), data ? length : 0,
                              static_cast<int>(ref), static_cast<int>(function),
                              static_cast<int>(indexBased));
    return 1;
  }
  return DmChangeWidgetProc(p, e);
}

// The order matters: the main window and the users of a popup are dealt with while the menu still
// has its widget, then the widget procedure runs, and the items go last.
void DmDestroyMenuObjectProc(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (w && in_main_window_list(e)) {
    DmObjectEntry* window = w->owner;
    // Has to be asked before the removal, since afterwards the window's last bar menu is a
    // different one. With bar menus A and B, destroying B makes A the window's menu, while
    // destroying A leaves the shell's setting alone.
    const bool current = DmMWinLastMenu(window, DsCbarMenu) == e;
    DmMWinRemoveMenu(window, e);
    if (current) {
      // The last remaining bar menu (or none) becomes the window's menu.
      DmObjectEntry* next = DmMWinLastMenu(window, DsCbarMenu);
      DmWindowEntry* mw = DmWindow(window);
      if (TsObjectRec* shell = mw ? mw->root_widget.get() : nullptr) {
        TsArg arg{"menu", reinterpret_cast<std::intptr_t>(next ? widget_of(next) : nullptr)};
        shell->setValues(&arg, 1);
      }
    }
  }
  if (e->type == DsCpopupMenu && w && w->class_word) {
    // The objects that show this menu let go of it first: a tree is told
    // that the menu goes, every other user shows no menu any more.
    auto* users = static_cast<DsHashTable*>(w->class_word);
    // For a popup menu the class word holds the hash table of its users. Users without a widget
    // are skipped.
    for (void* r = DsFirstHashElement(users); r; r = DsNextHashElement(users, r)) {
      DmObjectEntry* user = static_cast<UserRecord*>(r)->entry;
      TsObjectRec* uw = widget_of(user);
      if (!uw) continue;
      // A tree gets this menu's own widget as the value, the others get 0, so widget_of(e) must
      // still be valid here.
      TsArg arg{"menu", user->type == DsCtree ? reinterpret_cast<std::intptr_t>(widget_of(e)) : 0};
      uw->setValues(&arg, 1);
    }
  }
  DmDestroyWidgetProc(e);
  if (DsList* items = items_of(e)) {
    // The items go with the menu.
    while (auto* n = static_cast<ItemNode*>(items->head)) {
      // The item is saved before its node is freed. Because the node is already gone,
      // DmDestroyMenuItemProc finds nothing to unlink when the class's destroy runs for the item,
      // and each round starts again from the new head.
      DmObjectEntry* item = n->item;
      DsRemoveAndFreeListElement(items, n);
      if (item && (item->flags & DM_OBJ_IN_USE)) {
        // An item in use is only flagged here; its destroy procedure is not called in this loop.
        item->flags |= DM_OBJ_PENDING;
      } else if (item) {
        const DmObjectClassRec* row = DmClassOf(item->type);
        if (row && row->destroy) row->destroy(item);
      }
    }
    DsDestroyList(items);
    // Clears the word so that items_of no longer returns the destroyed list.
    w->process_word = 0;
  }
}

void DmMenuItemPostCreateProc(DmProcessEntry*, DmObjectEntry* e, const DmObjectClassRec*) {
  DmObjectEntry* menu = owner_of(e);
  DsList* items = items_of(menu);
  // Does nothing when the owner is no menu with a list, or when the list already has an item with
  // this id.
  if (!items || node_of(items, e->id)) return;
  auto* n = static_cast<ItemNode*>(
      mal_malloc(sizeof(ItemNode), kItemTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!n) return;
  *n = ItemNode{nullptr, nullptr, e};
  // Adding at the tail keeps the items in order of creation, which is the order DmMenuItemAt
  // counts in.
  DsInsertListTail(items, n);
}

void DmDestroyMenuItemProc(DmObjectEntry* e) {
  DsList* items = items_of(owner_of(e));
  // The entry is compared as well as the id, because an item whose id was already listed never got
  // a node; destroying it must not unlink the other one. The node is also absent when the menu or
  // DmDestroyMenuItem removed it first.
  if (ItemNode* n = node_of(items, e->id); n && n->item == e) DsRemoveAndFreeListElement(items, n);
  DmDestroyWidgetProc(e);
}

int DmMenuItemCount(DmObjectEntry* menu) {
  DsList* items = items_of(menu);
  return items ? items->count : 0;
}

// Counts from 0: with three items, index 2 gives the last, while 3 or -1 gives null.
DmObjectEntry* DmMenuItemAt(DmObjectEntry* menu, int index) {
  DsList* items = items_of(menu);
  int k = 0;
  for (auto* n = items ? static_cast<ItemNode*>(items->head) : nullptr; n; n = n->next, ++k)
    if (k == index) return n->item;
  return nullptr;
}

// ---- The items as sub-objects ----
int DmCreateMenuItem(DmProcessEntry*, DmObjectEntry*, std::int32_t item) {
  std::intptr_t type = 0;
  if (DsGetAttribute(DsNobjectType, &type))
    DmReportMessage(kSource, __LINE__, "DmCreateMenuItem", 3, DM_WRONGOBJTYPE, item,
                    DsObjectTypeName(static_cast<int>(type)));
  else
    DmReportMessage(kSource, __LINE__, "DmCreateMenuItem", 4, DM_NOOBJTYPE, item, 0);
  return 0;
}

namespace {
// The resources of a served item's request, read into widget arguments.
struct ItemArgs {
  DmObjectEntry* item = nullptr;
  TsObjectRec* widget = nullptr;
  const DmObjectClassRec* row = nullptr;
  TsArg args[kItemArgs];
  int count = 0;
  DmReleaseSlot slots[kSlots] = {};
  int used = 0;
};

// Reads the request's arguments for item ID of MENU in MODE (1: change,
// 2: get); false when the menu serves no such item with a widget.
bool read_item_args(ItemArgs& a, int mode, DmProcessEntry* p, DmObjectEntry* menu,
                    std::int32_t id) {
  // A false return comes before the slots are filled, so the caller has something to release only
  // after true.
  a.item = served_item(menu, id);
  a.widget = widget_of(a.item);
  a.row = a.item ? DmClassOf(a.item->type) : nullptr;
  if (!a.widget || !a.row) return false;
  a.used = DmProcessSubObjectArgs(mode, p, a.item, a.row->resources, a.row->resource_count, a.args,
                                  &a.count, kItemArgs, a.slots, kSlots);
  return true;
}
}  // namespace

int DmChangeMenuItem(DmProcessEntry* p, DmObjectEntry* menu, std::int32_t id) {
  ItemArgs a;
  if (!read_item_args(a, 1, p, menu, id)) return 0;
  // The values are set before the slots are released, since the arguments may refer to what the
  // slots hold.
  if (a.count > 0) a.widget->setValues(a.args, static_cast<Cardinal>(a.count));
  release(a.slots, a.used);
  return 1;
}

// Works in two passes over the same resources: mode 2 builds the argument list that getValues
// fills, and mode 3 puts the results into the reply. An item that is not served returns 0 before a
// reply is begun.
int DmGetMenuItem(DmProcessEntry* p, DmObjectEntry* menu, std::int32_t id) {
  ItemArgs a;
  if (!read_item_args(a, 2, p, menu, id)) return 0;
  if (a.count > 0) a.widget->getValues(a.args, static_cast<Cardinal>(a.count));
  DsBeginReply(30, pid(p), id);
  // A separate count starting at 0, so the reply pass does not continue from the a.count entries
  // of the first pass.
  int answered = 0;
  DmProcessSubObjectArgs(3, p, a.item, a.row->resources, a.row->resource_count, a.args, &answered,
                         kItemArgs, a.slots, kSlots);
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  release(a.slots, a.used);
  return 1;
}

int DmQueryMenuItem(DmProcessEntry* p, DmObjectEntry*, std::int32_t id) {
  // Items have no query of their own, so each such request is answered with an error reply for
  // request type 31.
  DsSendReplyError(31, pid(p), id);
  return 0;
}

int DmDestroyMenuItem(DmProcessEntry*, DmObjectEntry* menu, std::int32_t id) {
  DsList* items = items_of(menu);
  ItemNode* n = node_of(items, id);
  if (!n || !is_item_kind(n->item->type)) return 0;
  DmObjectEntry* item = n->item;
  // Unlinking comes first, so DmDestroyMenuItemProc finds no node left when it runs for this item.
  // The node is invalid from here on, hence the saved item pointer.
  DsRemoveAndFreeListElement(items, n);
  // The entry goes through the widget's destroy callback.
  if (TsObjectRec* widget = widget_of(item)) widget->destroy();
  return 1;
}

// The entries are positional: create, change, get, query, destroy.
const DmSubObjectProcs DmMenuSubObjectProcs = {DmCreateMenuItem, DmChangeMenuItem, DmGetMenuItem,
                                               DmQueryMenuItem, DmDestroyMenuItem};

void DmInstallMenuProcs() {
  for (std::int32_t t : {DsCbarMenu, DsCpopupMenu}) {
    DmObjectClassRec& r = DmObjectClassTable[t];
    r.add_args = DmMenuAddArgsProc;
    r.post_create = DmMenuPostCreateProc;
    r.change = DmChangeMenuObjectProc;
    r.destroy = DmDestroyMenuObjectProc;
    // Only a class row that has an extension can carry the item procedures.
    if (r.extension) r.extension->sub_objects = &DmMenuSubObjectProcs;
  }
  DmObjectClassRec& button = DmObjectClassTable[DsCmenuButton];
  // A post-create procedure already in the button's row is kept, whereas destroy is replaced
  // regardless. With another post-create in place, buttons enter the menu's list only if that
  // procedure adds them.
  if (!button.post_create) button.post_create = DmMenuItemPostCreateProc;
  button.destroy = DmDestroyMenuItemProc;
}
