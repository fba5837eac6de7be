// Doubly linked list over the caller's records.
#include "ds_llist.h"

#include "al_alloc.h"
#include "ds_cont_int.h"

namespace {

constexpr const char* kTag = "ui/lib/ds_1/ds_llist";

void* next_of(const DsList* l, const void* e) { return ds_link(e, l->next_position); }
void* previous_of(const DsList* l, const void* e) { return ds_link(e, l->previous_position); }

// Links E between PREVIOUS and NEXT (either may be null: an end).
void link_between(DsList* l, void* previous, void* next, void* e) {
  ds_set_link(e, l->previous_position, previous);
  ds_set_link(e, l->next_position, next);
  // A missing neighbour makes E that end of the list; in an empty list both are missing, so E
  // becomes head and tail at once.
  if (previous)
    ds_set_link(previous, l->next_position, e);
  else
    l->head = e;
  if (next)
    ds_set_link(next, l->previous_position, e);
  else
    l->tail = e;
  l->current = e;
  ++l->count;
}

// Only the head has no previous link, so a null link elsewhere means the element is not in the
// list. A record that was never inserted must have that link null to be recognised.
bool is_linked(const DsList* l, const void* e) { return previous_of(l, e) || l->head == e; }

// Lists the elements first and calls afterwards, so FUNCTION may change the list: elements
// inserted meanwhile are not visited, removed ones are skipped through the registered walk.
void walk(DsList* l, bool forward, DsElementFunction function, void* argument) {
  if (!l || !function) return;
  DsWalk w(&l->walks);
  w.elements.reserve(static_cast<std::size_t>(l->count));
  for (void* e = forward ? l->head : l->tail; e; e = forward ? next_of(l, e) : previous_of(l, e))
    w.elements.push_back(e);
  for (void* e : w.elements)
    if (!w.gone(e)) function(e, argument);
}

void* find_by_bytes(DsList* l, int position, bool by_pointer, const void* bytes, int length) {
  if (!l) return nullptr;
  for (void* e = l->head; e; e = next_of(l, e))
    if (ds_bytes_match(e, position, by_pointer, bytes, length)) return e;
  return nullptr;
}

}  // namespace

DsList* DsCreateList(DsFreeFunction free_function, int next_position, int previous_position) {
  auto* l = static_cast<DsList*>(
      mal_malloc(sizeof(DsList), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!l) return nullptr;
  l->free_function = free_function;
  l->next_position = next_position;
  l->previous_position = previous_position;
  return l;
}

// Starts from the head again after each removal instead of keeping a successor, which the free
// function may have removed too.
void DsClearList(DsList* list) {
  if (!list) return;
  while (list->head) DsRemoveAndFreeListElement(list, list->head);
}

void DsDestroyList(DsList* list) {
  if (!list) return;
  // Elements first, while walks in progress can still be told of each removal; then the walks are
  // ended and the list itself is freed.
  DsClearList(list);
  ds_end_walks(list->walks);
  mal_free(list, kTag);
}

void DsInsertListAfter(DsList* l, void* after, void* e) {
  if (!l || !e) return;
  if (after)
    link_between(l, after, next_of(l, after), e);
  else
    link_between(l, nullptr, l->head, e);
}

void DsInsertListBefore(DsList* l, void* before, void* e) {
  if (!l || !e) return;
  if (before)
    link_between(l, previous_of(l, before), before, e);
  else
    link_between(l, l->tail, nullptr, e);
}

void DsInsertListHead(DsList* l, void* e) { DsInsertListAfter(l, nullptr, e); }
void DsInsertListTail(DsList* l, void* e) { DsInsertListBefore(l, nullptr, e); }

void DsRemoveListElement(DsList* l, void* e) {
  if (!l || !e || !is_linked(l, e)) return;
  void* next = next_of(l, e);
  void* previous = previous_of(l, e);
  if (previous)
    ds_set_link(previous, l->next_position, next);
  else
    l->head = next;
  if (next)
    ds_set_link(next, l->previous_position, previous);
  else
    l->tail = previous;
  // Null links let is_linked recognise the element as gone, so a second removal changes neither
  // links nor count.
  ds_set_link(e, l->next_position, nullptr);
  ds_set_link(e, l->previous_position, nullptr);
  // Removing the current element leaves none current until the next insertion; no neighbour takes
  // its place.
  if (l->current == e) l->current = nullptr;
  ds_note_removed(l->walks, e);
  --l->count;
}

void DsRemoveAndFreeListElement(DsList* l, void* e) {
  // The test is repeated here because DsRemoveListElement returns nothing: without it the free
  // function would run on an element that was not in the list.
  if (!l || !e || !is_linked(l, e)) return;
  DsRemoveListElement(l, e);
  if (l->free_function) l->free_function(e);
}

void DsForEachListElement(DsList* l, DsElementFunction function, void* argument) {
  walk(l, true, function, argument);
}
void DsForEachListElementReverse(DsList* l, DsElementFunction function, void* argument) {
  walk(l, false, function, argument);
}

void* DsFindListElementByData(DsList* l, int position, const void* bytes, int length) {
  return find_by_bytes(l, position, false, bytes, length);
}
void* DsFindListElementByPointer(DsList* l, int position, const void* bytes, int length) {
  return find_by_bytes(l, position, true, bytes, length);
}
