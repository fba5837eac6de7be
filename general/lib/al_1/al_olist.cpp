// Ordered doubly linked list on the current list record.
#include "al_olist.h"

#include "al_alloc.h"

namespace {

// Keeps one selected list for the whole process and runs every operation on it. Insertion and
// resorting share link_ordered, while deletion and resorting share unlink; the moves and the
// search go through set_current, so the cursor in the list record and the returned data agree. A
// list must be selected first, otherwise the calls do nothing or report failure.
OList* g_current;

// Elements that the predicate ranks equal keep insertion order, since the new one passes them.
// Without a predicate everything goes to the tail.
void link_ordered(OList* l, OListElement* e) {
  OListElement* at = l->head;
  while (at && !(l->order && l->order(e->data, at->data))) at = at->next;
  e->next = at;
  e->prev = at ? at->prev : l->tail;
  if (e->prev)
    e->prev->next = e;
  else
    l->head = e;
  if (at)
    at->prev = e;
  else
    l->tail = e;
}

// Leaves the count and the cursor alone: resorting needs both unchanged, and deletion adjusts them
// itself.
void unlink(OList* l, OListElement* e) {
  if (e->prev)
    e->prev->next = e->next;
  else
    l->head = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    l->tail = e->prev;
  e->prev = e->next = nullptr;
}

void* current_data() {
  return g_current && g_current->current ? g_current->current->data : nullptr;
}

void* set_current(OListElement* e) {
  if (!g_current) return nullptr;
  g_current->current = e;
  return current_data();
}

}  // namespace

// The cursor lives in the record, so a caller can select another list, then reselect the returned
// one and continue where it stood.
OList* olist_select(OList* list) {
  OList* old = g_current;
  g_current = list;
  return old;
}

int olist_insert(void* data) {
  if (!g_current) return -1;
  auto* e =
      static_cast<OListElement*>(mal_malloc(sizeof(OListElement), "general/lib/al_1/al_olist@78",
                                            MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!e) return -1;
  e->data = data;
  link_ordered(g_current, e);
  ++g_current->count;
  g_current->current = e;
  return 0;
}

void* olist_find(const void* key) {
  if (!g_current) return nullptr;
  OListElement* e = g_current->head;
  while (e && !(g_current->match && g_current->match(key, e->data))) e = e->next;
  return set_current(e);
}

void* olist_first() { return g_current ? set_current(g_current->head) : nullptr; }
void* olist_last() { return g_current ? set_current(g_current->tail) : nullptr; }

void* olist_next() {
  if (!g_current || !g_current->current) return nullptr;
  // Stepping past the end clears the cursor, so further steps in either direction return null
  // until a first, last, find or insert sets it.
  return set_current(g_current->current->next);
}

void* olist_prev() {
  if (!g_current || !g_current->current) return nullptr;
  return set_current(g_current->current->prev);
}

bool olist_valid() { return g_current && g_current->current; }

void* olist_data() { return current_data(); }

void olist_resort() {
  if (!g_current || !g_current->current || g_current->count < 2) return;
  OListElement* e = g_current->current;
  unlink(g_current, e);
  link_ordered(g_current, e);
}

void olist_delete() {
  if (!g_current || !g_current->current) return;
  OListElement* e = g_current->current;
  // Read before unlinking, which clears the element's links.
  OListElement* next = e->next;
  unlink(g_current, e);
  --g_current->count;
  if (g_current->destroy) g_current->destroy(e->data);
  mal_free(e, "general/lib/al_1/al_olist@182");
  g_current->current = next;
}

long olist_count() { return g_current ? g_current->count : 0; }

void olist_destroy() {
  if (!g_current) return;
  OListElement* e = g_current->head;
  while (e) {
    OListElement* next = e->next;
    if (g_current->destroy) g_current->destroy(e->data);
    mal_free(e, "general/lib/al_1/al_olist@182");
    e = next;
  }
  // The record goes too, so pointers to it kept from olist_select must not be used again.
  mal_free(g_current, "general/lib/al_1/al_olist@69");
  g_current = nullptr;
}
