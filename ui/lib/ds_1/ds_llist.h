// Doubly linked list over the caller's records.
//
// The list knows where its two links lie inside the elements. The element
// inserted last is the current one.
#pragma once

#include "ds_cont.h"

struct DsList {
  void* head;
  void* tail;
  void* current;
  DsFreeFunction free_function;
  int count;
  int next_position;
  int previous_position;
  DsWalk* walks;  // walks in progress
};

// Null when memory is short.
DsList* DsCreateList(DsFreeFunction free_function, int next_position, int previous_position);
// Discards every element from the head (the free function may remove
// others); DsDestroyList then releases the list, DsClearList keeps it.
void DsDestroyList(DsList* list);
void DsClearList(DsList* list);

// Links ELEMENT after AFTER (at the head when AFTER is null), or before
// BEFORE (at the tail when BEFORE is null), or at either end.
void DsInsertListAfter(DsList* list, void* after, void* element);
void DsInsertListBefore(DsList* list, void* before, void* element);
void DsInsertListHead(DsList* list, void* element);
void DsInsertListTail(DsList* list, void* element);
// Unlinks ELEMENT; an element not in the list is left alone.
void DsRemoveListElement(DsList* list, void* element);
void DsRemoveAndFreeListElement(DsList* list, void* element);

// Calls FUNCTION (element, ARGUMENT) from the head, or from the tail.
void DsForEachListElement(DsList* list, DsElementFunction function, void* argument);
void DsForEachListElementReverse(DsList* list, DsElementFunction function, void* argument);
// The first element from the head whose LENGTH bytes at POSITION (or
// behind the pointer stored there) equal BYTES, or null.
void* DsFindListElementByData(DsList* list, int position, const void* bytes, int length);
void* DsFindListElementByPointer(DsList* list, int position, const void* bytes, int length);
