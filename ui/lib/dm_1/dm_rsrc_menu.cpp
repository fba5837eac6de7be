// The attribute handlers of popup and bar menus, the item tables that
// link a popup menu to the objects that carry it, and popup positions.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

namespace dm_rsrc {

// ---- Menus ----

DsHashTable* items_of(DmObjectEntry* menu) {
  // The class word is read as an item table only for popup menus; any other type gives null. W is
  // tested before MENU is read because callers pass the result of a lookup or an empty popup_menu
  // field.
  DmWindowEntry* w = DmWindow(menu);
  return w && menu->type == DsCpopupMenu ? static_cast<DsHashTable*>(w->class_word) : nullptr;
}

// The record of ENTRY in the item table ITEMS. Records are keyed by
// object id, but ids are each process's own: a menu linked into another
// process may be carried by two objects of one id, so the record is found
// by its entry (the tables have a fixed handful of buckets, so this walk
// costs what a lookup by key does).
void* item_of(DsHashTable* items, const DmObjectEntry* entry) {
  // The search compares the bytes of the record's entry field, hence the address of the pointer
  // and its size rather than the pointer itself.
  return items ? DsFindHashElementByData(items, offsetof(PopupItem, entry), &entry, sizeof entry)
               : nullptr;
}

// Undoes both halves of the tie: the record in the menu's table and the window's pointer to the
// menu. Without a menu the table is null, item_of answers null and nothing is removed.
void drop_popup(DmWindowEntry* w) {
  DsHashTable* items = items_of(w->popup_menu);
  if (void* r = item_of(items, w)) DsRemoveAndFreeHashElement(items, r);
  w->popup_menu = nullptr;
}

// Trees are left out because they keep a table of their own, reached through tree_items, instead
// of the single popup_menu field.
bool carries_popup(const DmObjectEntry* e) {
  const DmObjectClassRec* c = class_of(e);
  return c && (c->flags & DM_CLASS_POPUP) && e->type != DsCtree;
}

void h_popup_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                  int index, TsArg* args, int* count, DmReleaseSlot*) {
  DmWindowEntry* w = DmWindow(e);
  if (mode == DM_MODE_COLLECT) return;
  if (!w || !carries_popup(e)) {
    if (mode == DM_MODE_ANSWER)
      DmReportMessage(kSource, __LINE__, "DmGetpopupMenu", 4, DM_NOMWIN, e->id, pid(p));
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, w->popup_menu ? w->popup_menu->id : 0);
    return;
  }
  // The old menu is dropped before the new id is looked at, so each early return below leaves the
  // object without a menu and absent from the old menu's table.
  drop_popup(w);
  const auto id = static_cast<std::int32_t>(request_value(index));
  if (id == 0) return;
  DmObjectEntry* menu = DmFindObject(p, id);
  DsHashTable* items = items_of(menu);
  // A null item table means the entry is not a popup menu. A menu without a widget is refused too,
  // as its widget is the value handed to the toolkit.
  if (!menu || !items || !widget_of(menu)) {
    if (!menu)
      DmReportMessage(kSource, __LINE__, "DmSetPopupMenu", 4, DM_NOOBJ, id, pid(p));
    else
      DmReportMessage(kSource, __LINE__, "DmSetPopupMenu", 3, DM_WRONGOBJTYPE, id,
                      DsObjectTypeName(menu->type));
    append(args, count, row->resource, 0);
    return;
  }
  auto* r = static_cast<PopupItem*>(new_block(sizeof(PopupItem)));
  // Leaving here keeps both sides consistent, as popup_menu is still null from drop_popup.
  if (!r) return;
  // The key only fills the hash link and may repeat between processes; item_of finds the record by
  // the entry set next.
  r->links.key = static_cast<std::uint32_t>(e->id);
  r->entry = e;
  DsInsertHashElement(items, r);
  // Set only once the record is in the table, so a non-null popup_menu has a matching record for
  // drop_popup to remove.
  w->popup_menu = menu;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(widget_of(menu)));
}

// Keeps the bar menu as a remembered id, not a pointer, and answers a get from that id without
// looking the menu up again.
void h_bar_menu(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_ANSWER) {
    if (main)
      DsSetAttribute(row->id, static_cast<std::int32_t>(recall(e, DsNbarMenu, 0)));
    else
      DmReportMessage(kSource, __LINE__, "DmGetBarMenu", 4, DM_NOMWIN, e->id, pid(p));
    return;
  }
  if (!main) return;
  const auto id = static_cast<std::int32_t>(request_value(index));
  // Cleared first, so that id 0, an unknown id and a wrong type all answer 0 on a later get; the
  // id is remembered only after the checks pass.
  remember(e, DsNbarMenu, 0);
  if (id == 0) {
    append(args, count, "menu", 0);
    return;
  }
  DmObjectEntry* menu = DmFindObject(p, id);
  if (!menu || menu->type != DsCbarMenu || !widget_of(menu)) {
    if (!menu)
      DmReportMessage(kSource, __LINE__, "DmSetBarMenu", 4, DM_NOOBJ, id, pid(p));
    else
      DmReportMessage(kSource, __LINE__, "DmSetBarMenu", 3, DM_WRONGOBJTYPE, id,
                      DsObjectTypeName(menu->type));
    append(args, count, "menu", 0);
    return;
  }
  remember(e, DsNbarMenu, id);
  append(args, count, "menu", reinterpret_cast<std::intptr_t>(widget_of(menu)));
}

// Accepts a tool bar or a bar menu that has a widget. Anything else, a wrong type included, is
// reported as DM_NOOBJ and appends no argument.
void h_in_line_with(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry*, int index,
                    TsArg* args, int* count, DmReleaseSlot*) {
  const auto id = static_cast<std::int32_t>(request_value(index));
  DmObjectEntry* bar = DmFindObject(p, id);
  if (!bar || (bar->type != DsCtoolBar && bar->type != DsCbarMenu) || !widget_of(bar)) {
    DmReportMessage(kSource, __LINE__, "DmSetBar", 4, DM_NOOBJ, id, pid(p));
    return;
  }
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(widget_of(bar)));
}

// Bit 1 of the value makes the object insensitive and bit 2 checks an item's box. The last value
// is remembered with the entry, both to answer a get and to tell which bits a new value changes.
void h_attribute(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot*) {
  const std::int32_t t = e->type;
  const bool menu = is_one_of(t, {DsCbarMenu, DsCpopupMenu, DsCspeedBar});
  const bool item = is_one_of(t, {DsCcascadeButton, DsCseparator, DsCmenuButton, DsCmenuCheckBox});
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    const bool kept =
        menu || is_one_of(t, {DsCcascadeButton, DsCmenuButton, DsCspeedBarButton, DsCmenuCheckBox});
    DsSetAttribute(row->id, kept ? static_cast<std::int32_t>(recall(e, DsNattribute, 0)) : 0);
    return;
  }
  const std::intptr_t v = request_value(index);
  const std::intptr_t old = recall(e, DsNattribute, 0);
  if (menu) {
    if (v == old) return;
    remember(e, DsNattribute, v);
    // A create passes the state as an argument; a change appends nothing and acts on the widget
    // directly.
    if (mode == DM_MODE_CREATE)
      append(args, count, "sensitive", (v & 1) ? 0 : 1);
    else if (TsObjectRec* w = widget_of(e))
      w->setSensitive((v & 1) ? 0 : 1);
    return;
  }
  if (!item && t != DsCspeedBarButton) return;
  // The exclusive or leaves just the changed bits. Going from 1 to 3 gives 2, so "sensitive" is
  // not sent again and only the check box arguments follow.
  if ((v ^ old) & 1) append(args, count, "sensitive", (v & 1) ? 0 : 1);
  DmWindowEntry* w = DmWindow(e);
  // An item whose owner is a bar menu gets no check box arguments; an item with no owner does.
  if (item && (!w || !w->owner || w->owner->type != DsCbarMenu) && ((v ^ old) & 2)) {
    append(args, count, "leftBitmap", 0);
    append(args, count, "boxIsChecked", (v & 2) ? 1 : 0);
  }
  remember(e, DsNattribute, v);
}

std::map<DmObjectEntry*, DmPopupPosition>& popup_positions() {
  static std::map<DmObjectEntry*, DmPopupPosition> m;
  return m;
}

}  // namespace dm_rsrc

using namespace dm_rsrc;

// Looks up with find, so asking adds no row to the map; an entry without a stored position gets 0,
// 0.
DmPopupPosition DmGetPopupPosition(DmObjectEntry* entry) {
  auto& m = popup_positions();
  auto it = m.find(entry);
  return it == m.end() ? DmPopupPosition{} : it->second;
}

// Handles an entry in its three roles in turn: as carrier of a menu, as a popup menu carried by
// others, and as a tree whose items use menus. Each tie is recorded on both sides, so both are
// cleared.
void DmReleasePopupMenu(DmObjectEntry* entry) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w) return;
  if (w->popup_menu) drop_popup(w);
  if (DsHashTable* items = items_of(entry)) {
    // The objects that carry this menu forget it; a tree drops its record
    // of the menu.
    while (void* r = DsFirstHashElement(items)) {
      // Read before the record is freed at the end of the turn.
      DmObjectEntry* user = static_cast<PopupItem*>(r)->entry;
      if (DsHashTable* own = tree_items(user)) {
        if (void* back = item_of(own, entry)) DsRemoveAndFreeHashElement(own, back);
      } else if (DmWindowEntry* u = DmWindow(user)) {
        // The field is cleared directly, not through drop_popup, which would free the record R
        // that this loop still holds.
        u->popup_menu = nullptr;
      }
      // Each turn must remove its record, since the loop takes the first element again until the
      // table is empty.
      DsRemoveAndFreeHashElement(items, r);
    }
  }
  if (DsHashTable* own = tree_items(entry)) {
    // A tree that goes leaves the item tables of the menus its items use.
    while (void* r = DsFirstHashElement(own)) {
      // In a tree's table the record's entry is the menu, while in a menu's table it is the user,
      // so the search back is made with the tree itself.
      DsHashTable* menu_items = items_of(static_cast<PopupItem*>(r)->entry);
      if (void* back = item_of(menu_items, entry)) DsRemoveAndFreeHashElement(menu_items, back);
      DsRemoveAndFreeHashElement(own, r);
    }
  }
}
