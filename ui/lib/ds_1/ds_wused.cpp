// Where-used table over two ordered trees.
#include "ds_wused.h"

#include "al_alloc.h"

namespace {

constexpr const char* kTag = "ui/lib/ds_1/ds_wused";

// Takes LINK out of both trees and frees it once.
void discard(DsWhereUsed* t, void* link) {
  DsRemoveAndFreeTreeElement(t->users, link);
  DsRemoveAndFreeTreeElement(t->owners, link);
}

void release_one(void* link, void* table) {
  DsReleaseWhereUsed(static_cast<DsWhereUsed*>(table), link);
}

}  // namespace

DsWhereUsed* DsCreateWhereUsed(int owner_base, DsCompareFunction owner_compare, int user_base,
                               DsCompareFunction user_compare, DsUseFunction increment,
                               DsUseFunction decrement, DsCountFunction count,
                               DsFreeFunction link_free) {
  auto* t = static_cast<DsWhereUsed*>(
      mal_malloc(sizeof(DsWhereUsed), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!t) return nullptr;
  // Only the owner tree frees, so that a link is freed once.
  t->owners = DsCreateTree(owner_base, link_free, owner_compare);
  t->users = DsCreateTree(user_base, DS_FREE_NONE, user_compare);
  if (!t->owners || !t->users) {
    DsDestroyTree(t->owners);
    DsDestroyTree(t->users);
    mal_free(t, kTag);
    return nullptr;
  }
  t->increment = increment;
  t->decrement = decrement;
  t->count = count;
  return t;
}

void DsDestroyWhereUsed(DsWhereUsed* t) {
  if (!t) return;
  while (void* link = DsFirstTreeElement(t->owners)) discard(t, link);
  DsDestroyTree(t->users);  // links only the user tree held are not freed: it has none
  DsDestroyTree(t->owners);
  mal_free(t, kTag);
}

int DsAddWhereUsed(DsWhereUsed* t, void* link) {
  if (!t || !link) return 0;
  if (t->increment) t->increment(link, 1);
  bool in_owners = DsInsertTreeElement(t->owners, link) != 0;
  if (in_owners && DsInsertTreeElement(t->users, link)) return 1;
  // Refused: the use was not recorded, so it is not counted either.
  if (in_owners) DsRemoveTreeElement(t->owners, link);
  if (t->decrement) t->decrement(link, 1);
  return 0;
}

void DsDropWhereUsed(DsWhereUsed* t, void* link) {
  if (!t || !link) return;
  if (t->decrement && t->decrement(link, 1) != 0) return;
  discard(t, link);
}

void DsReleaseWhereUsed(DsWhereUsed* t, void* link) {
  if (!t || !link) return;
  int n = t->count ? t->count(link) : 1;
  if (t->decrement && t->decrement(link, n) != 0) return;
  discard(t, link);
}

void DsReleaseOwnerRange(DsWhereUsed* t, const void* low, const void* high) {
  if (t) DsWalkTreeRange(t->owners, low, high, release_one, t);
}
void DsReleaseUserRange(DsWhereUsed* t, const void* low, const void* high) {
  if (t) DsWalkTreeRange(t->users, low, high, release_one, t);
}
