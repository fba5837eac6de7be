// Bar and popup menus and their menu items: the class procedures of the
// DsCbarMenu and DsCpopupMenu rows (add-arguments, post-create, change,
// destroy) and the sub-object procedures that serve a menu's items. A menu
// keeps its items in a list; a bar menu of a main window is in the window's
// menu list, whose last bar menu is the window's current one.
#pragma once

#include <cstdint>

#include "dm_class.h"

void DmMenuAddArgsProc(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args, int* count,
                       int capacity);
void DmMenuPostCreateProc(DmProcessEntry* process, DmObjectEntry* entry,
                          const DmObjectClassRec* row);
// DsNcommandList replaces the commands' states and nothing else is done;
// else DsNmenuData with DsNfunction and DsNrefCommand inserts data; else
// the generic change. DsNindexBased (default 1) chooses indices or values.
int DmChangeMenuObjectProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyMenuObjectProc(DmObjectEntry* entry);

// A menu item's post-create: an item made under a menu joins its list.
void DmMenuItemPostCreateProc(DmProcessEntry* process, DmObjectEntry* entry,
                              const DmObjectClassRec* row);
// A menu item's destroy: it leaves its menu's list.
void DmDestroyMenuItemProc(DmObjectEntry* entry);

// The sub-object procedures of menus.
int DmCreateMenuItem(DmProcessEntry* process, DmObjectEntry* menu, std::int32_t item);
int DmChangeMenuItem(DmProcessEntry* process, DmObjectEntry* menu, std::int32_t item);
int DmGetMenuItem(DmProcessEntry* process, DmObjectEntry* menu, std::int32_t item);
int DmQueryMenuItem(DmProcessEntry* process, DmObjectEntry* menu, std::int32_t item);
int DmDestroyMenuItem(DmProcessEntry* process, DmObjectEntry* menu, std::int32_t item);
extern const DmSubObjectProcs DmMenuSubObjectProcs;

// The items of MENU (a bar or popup menu), in the order they came.
int DmMenuItemCount(DmObjectEntry* menu);
DmObjectEntry* DmMenuItemAt(DmObjectEntry* menu, int index);

// Puts the procedures into the two menu rows and the menu button's row.
void DmInstallMenuProcs();
