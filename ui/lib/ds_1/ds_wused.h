// Where-used table: link records in two ordered trees at once, one ordered
// for the owners, one for the users, with the owner's counting functions.
//
// A link is discarded (taken out of both trees and freed once, through the
// owner tree's free function) when its count drops to 0.
#pragma once

#include "ds_tree.h"

// Counting functions of the links: increment and decrement return the
// link's new count.
using DsUseFunction = int (*)(void* link, int n);
using DsCountFunction = int (*)(void* link);

struct DsWhereUsed {
  DsTree* owners;
  DsTree* users;
  DsUseFunction increment;
  DsUseFunction decrement;
  DsCountFunction count;
};

// The tree links of the owner tree lie at OWNER_BASE inside a link, those
// of the user tree at USER_BASE. Any counting function may be null. Null
// when memory is short.
DsWhereUsed* DsCreateWhereUsed(int owner_base, DsCompareFunction owner_compare, int user_base,
                               DsCompareFunction user_compare, DsUseFunction increment,
                               DsUseFunction decrement, DsCountFunction count,
                               DsFreeFunction link_free);
// Discards every link (each freed once), then the table.
void DsDestroyWhereUsed(DsWhereUsed* table);

// Counts one use (increment by 1) and puts LINK into both trees; 1, or 0
// when the owner tree refused it (it is then in neither).
int DsAddWhereUsed(DsWhereUsed* table, void* link);
// Ends one use (decrement by 1); the link goes when none is left.
void DsDropWhereUsed(DsWhereUsed* table, void* link);
// Ends all uses of LINK (decrement by its count, 1 without a count
// function); the link goes when none is left.
void DsReleaseWhereUsed(DsWhereUsed* table, void* link);
// DsReleaseWhereUsed for every link from LOW to HIGH (exclusive) in the
// owner tree, or in the user tree.
void DsReleaseOwnerRange(DsWhereUsed* table, const void* low, const void* high);
void DsReleaseUserRange(DsWhereUsed* table, const void* low, const void* high);
