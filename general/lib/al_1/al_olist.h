// Ordered doubly linked list, acting on the current list.
//
// The owner allocates the list record (a freeable block of the allocator),
// fills in its predicates and makes it current with olist_select; every
// operation then works on the current list and its current element.
#pragma once

// True when NEW_DATA goes before EXISTING.
using OListOrder = bool (*)(const void* new_data, const void* existing);
// True when DATA matches KEY.
using OListMatch = bool (*)(const void* key, const void* data);
using OListDestroy = void (*)(void* data);

struct OListElement {
  void* data;
  OListElement* prev;
  OListElement* next;
};

struct OList {
  long count;
  OListOrder order;
  OListMatch match;
  OListDestroy destroy;
  OListElement* head;
  OListElement* tail;
  OListElement* current;
};

// Makes LIST the current list; returns the previous one.
OList* olist_select(OList* list);
// Inserts DATA before the first element for which the order predicate
// holds, else at the tail; the new element becomes current. 0, or -1 when
// memory is short or there is no current list.
int olist_insert(void* data);
// Makes current the first element that matches KEY; its data, or NULL
// (then there is no current element).
void* olist_find(const void* key);
// Moves the current element; the data of the new current element or NULL.
void* olist_first();
void* olist_last();
void* olist_next();
void* olist_prev();
// True when there is a current element.
bool olist_valid();
// The current element's data, or NULL.
void* olist_data();
// Takes the current element out and inserts it again by the order
// predicate (after its data changed); it stays current.
void olist_resort();
// Unlinks the current element, calls the destroy callback with its data,
// frees it; its successor becomes current.
void olist_delete();
long olist_count();
// Destroys every element (callback and free) and frees the list record;
// there is no current list afterwards.
void olist_destroy();
