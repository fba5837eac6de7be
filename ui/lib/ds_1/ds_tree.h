// Ordered binary tree over the caller's records.
//
// Each element holds three links (parent, left, right) at the tree's base
// position. The tree is ordered by the caller's compare
// function and keeps the shape its insertions and removals give it; every
// walk runs without recursion, so a tree that degenerated into a list
// (sequential ids) costs time but never the stack.
#pragma once

#include "ds_cont.h"

// The links at the base position.
struct DsTreeLinks {
  void* parent;
  void* left;
  void* right;
};

// Compares KEY with ELEMENT: -1 less, 0 equal, 1 greater. The tree passes
// the element it inserts as KEY, and the caller's key for lookups, so keys
// are laid out as the compare function reads them (usually a probe record
// shaped like an element).
using DsCompareFunction = int (*)(const void* key, const void* element);

struct DsTree {
  void* root;
  int count;
  int left_position;
  int right_position;
  int parent_position;
  int key_position;  // base position + sizeof(DsTreeLinks): where a key after the links lies
  DsFreeFunction free_function;
  DsCompareFunction compare;
  int depth;         // depth of the element a walk visits (root 1), 0 outside walks
  unsigned changes;  // counts insertions and removals
  DsWalk* walks;     // walks in progress
};

// Null when memory is short.
DsTree* DsCreateTree(int base_position, DsFreeFunction free_function, DsCompareFunction compare);
// Discards every element in post-order (the free function may remove
// others), then the tree.
void DsDestroyTree(DsTree* tree);

// 1 when inserted; an equal key reports "duplicate key\n" and a compare
// result other than -1, 0 and 1 "illegal value of compare()\n", and both
// leave the tree as it was (0).
int DsInsertTreeElement(DsTree* tree, void* element);
// Unlinks ELEMENT: its right subtree takes its place and its left subtree
// hangs under the leftmost element of that right subtree (without a right
// subtree the left one takes the place). An element not in the tree is
// left alone.
void DsRemoveTreeElement(DsTree* tree, void* element);
void DsRemoveAndFreeTreeElement(DsTree* tree, void* element);

// The element equal to KEY, or null.
void* DsFindTreeElement(DsTree* tree, const void* key);
// The element equal to KEY, else the smallest one greater, else null.
void* DsSearchTreeElement(DsTree* tree, const void* key);

void* DsFirstTreeElement(DsTree* tree);
void* DsLastTreeElement(DsTree* tree);
void* DsNextTreeElement(DsTree* tree, void* element);
void* DsPreviousTreeElement(DsTree* tree, void* element);

// Calls FUNCTION (element, ARGUMENT) for every element in that order.
void DsPreOrderTree(DsTree* tree, DsElementFunction function, void* argument);
void DsInOrderTree(DsTree* tree, DsElementFunction function, void* argument);
void DsPostOrderTree(DsTree* tree, DsElementFunction function, void* argument);
// Calls FUNCTION in key order for the elements from LOW (inclusive) to HIGH
// (exclusive).
void DsWalkTreeRange(DsTree* tree, const void* low, const void* high, DsElementFunction function,
                     void* argument);
// Removes the elements from LOW to HIGH (exclusive), freeing each when FREE
// is non-zero.
void DsRemoveTreeRange(DsTree* tree, const void* low, const void* high, int free);
