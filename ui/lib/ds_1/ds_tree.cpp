// Ordered binary tree over the caller's records, walked without recursion
// along the parent links.
#include "ds_tree.h"

#include "al_alloc.h"
#include "ds_cont_int.h"
#include "ds_error.h"

namespace {

constexpr const char* kTag = "ui/lib/ds_1/ds_tree";
constexpr const char* kSource = "ui/lib/ds_1/ds_tree";

// The links lie inside the caller's records at byte offsets kept in the tree, so one record can be
// in several trees if each has its own base position.
void* parent_of(const DsTree* t, const void* e) { return ds_link(e, t->parent_position); }
void* left_of(const DsTree* t, const void* e) { return ds_link(e, t->left_position); }
void* right_of(const DsTree* t, const void* e) { return ds_link(e, t->right_position); }
void set_parent(const DsTree* t, void* e, void* v) { ds_set_link(e, t->parent_position, v); }
void set_left(const DsTree* t, void* e, void* v) { ds_set_link(e, t->left_position, v); }
void set_right(const DsTree* t, void* e, void* v) { ds_set_link(e, t->right_position, v); }
// The compare result, or 2 after reporting a value out of range.
int compare(DsTree* t, const char* function, const void* key, const void* e) {
  int c = t->compare(key, e);
  // The 2 lets callers tell a bad result from the three valid ones; each must stop on it, as it
  // gives no direction to descend.
  if (c < -1 || c > 1) {
    DsError(kSource, __LINE__, function, "illegal value of compare()\n");
    return 2;
  }
  return c;
}

void* leftmost(const DsTree* t, void* e, int* depth = nullptr) {
  while (void* l = left_of(t, e)) {
    e = l;
    if (depth) ++*depth;
  }
  return e;
}
void* rightmost(const DsTree* t, void* e) {
  while (void* r = right_of(t, e)) e = r;
  return e;
}

// With a right subtree the successor is its leftmost element. Otherwise it is the first ancestor
// reached from a left child, and null after the last element. DEPTH follows each link taken, up or
// down.
void* next_in_order(const DsTree* t, void* e, int* depth) {
  if (void* r = right_of(t, e)) {
    ++*depth;
    return leftmost(t, r, depth);
  }
  void* p = parent_of(t, e);
  while (p && right_of(t, p) == e) {
    e = p;
    p = parent_of(t, p);
    --*depth;
  }
  --*depth;
  return p;
}

void* next_pre_order(const DsTree* t, void* e, int* depth) {
  if (void* l = left_of(t, e)) {
    ++*depth;
    return l;
  }
  if (void* r = right_of(t, e)) {
    ++*depth;
    return r;
  }
  // Climbs from a leaf until some ancestor has a right child not yet visited. Coming up from a
  // right child means that both subtrees of that ancestor are done.
  for (void* p = parent_of(t, e); p; e = p, p = parent_of(t, p), --*depth) {
    void* r = right_of(t, p);
    if (left_of(t, p) == e && r) return r;  // the sibling is as deep as E
  }
  return nullptr;
}

// The first element in post-order of the subtree at E: down, left where
// possible, to a leaf.
void* first_post_order(const DsTree* t, void* e, int* depth) {
  for (;;) {
    void* down = left_of(t, e);
    if (!down) down = right_of(t, e);
    if (!down) return e;
    e = down;
    ++*depth;
  }
}

void* next_post_order(const DsTree* t, void* e, int* depth) {
  void* p = parent_of(t, e);
  if (!p) return nullptr;
  void* r = right_of(t, p);
  // After a left child comes the right sibling's subtree, beginning with its first leaf; after a
  // right or only child comes the parent itself.
  if (left_of(t, p) == e && r) return first_post_order(t, r, depth);
  --*depth;
  return p;
}

// The root has no parent, hence the second test. An element that was never inserted counts as
// unlinked only while its parent link is null.
bool is_linked(const DsTree* t, const void* e) { return parent_of(t, e) || t->root == e; }

using Step = void* (*)(const DsTree*, void*, int*);

// Visits the elements from FIRST (at depth DEPTH) on, by STEP, up to the
// first one that is not below HIGH (none: all).
void walk(DsTree* t, void* first, int depth, Step step, const void* high,
          DsElementFunction function, void* argument) {
  if (!t || !function) return;
  // The elements are collected before the first call, so FUNCTION may insert or remove without
  // disturbing the steps. Elements inserted meanwhile are not visited, and removed ones are
  // skipped because each removal is noted in the walks of the tree.
  DsWalk w(&t->walks);
  for (void* e = first; e; e = step(t, e, &depth)) {
    // An invalid compare result gives 2 here and ends the collecting as well.
    if (high && compare(t, "DsWalkTreeRange", high, e) != 1) break;
    w.elements.push_back(e);
    w.depths.push_back(depth);
  }
  // Kept and restored because FUNCTION may start another walk on the same tree.
  int outer_depth = t->depth;
  for (std::size_t i = 0; i < w.elements.size() && !w.ended; ++i) {
    if (w.gone(w.elements[i])) continue;
    t->depth = w.depths[i];
    function(w.elements[i], argument);
  }
  // Destroying the tree ends its walks and frees it, so an ended walk must not touch the tree any
  // more.
  if (!w.ended) t->depth = outer_depth;
}

void remove_element(void* e, void* tree) { DsRemoveTreeElement(static_cast<DsTree*>(tree), e); }
void remove_and_free_element(void* e, void* tree) {
  DsRemoveAndFreeTreeElement(static_cast<DsTree*>(tree), e);
}

}  // namespace

DsTree* DsCreateTree(int base_position, DsFreeFunction free_function, DsCompareFunction compare) {
  auto* t = static_cast<DsTree*>(
      mal_malloc(sizeof(DsTree), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!t) return nullptr;
  // With 8-byte pointers and base 16 the parent link is at 16, left at 24, right at 32 and the key
  // position at 40.
  t->parent_position = base_position + static_cast<int>(offsetof(DsTreeLinks, parent));
  t->left_position = base_position + static_cast<int>(offsetof(DsTreeLinks, left));
  t->right_position = base_position + static_cast<int>(offsetof(DsTreeLinks, right));
  t->key_position = base_position + static_cast<int>(sizeof(DsTreeLinks));
  t->free_function = free_function;
  t->compare = compare;
  return t;
}

void DsDestroyTree(DsTree* tree) {
  if (!tree) return;
  // Leaf after leaf in post-order. After each free the walk goes on from
  // the leaf's parent, unless the free function changed the tree: then it
  // starts from the root again.
  int depth = 1;
  void* e = tree->root ? first_post_order(tree, tree->root, &depth) : nullptr;
  while (e) {
    // The parent has to be read first, since removing the element clears its links.
    void* p = parent_of(tree, e);
    DsRemoveTreeElement(tree, e);
    // Read after our own removal, so that a difference later can only come from the free function.
    unsigned changes = tree->changes;
    if (tree->free_function) tree->free_function(e);
    if (tree->changes != changes || !p) {
      e = tree->root ? first_post_order(tree, tree->root, &depth) : nullptr;
    } else {
      // If the leaf was the left child, the right subtree of the parent is next. If it was the
      // right child, that link is now null and the parent has become a leaf itself.
      void* r = right_of(tree, p);
      e = r ? first_post_order(tree, r, &depth) : p;
    }
  }
  // Must come before the free, so that a walk whose callback destroyed the tree learns that it has
  // to stop.
  ds_end_walks(tree->walks);
  mal_free(tree, kTag);
}

int DsInsertTreeElement(DsTree* t, void* e) {
  if (!t || !e) return 0;
  const void* key = e;
  void* parent = nullptr;
  int side = 0;
  // Descends to an empty place and remembers the last element and the side taken. With 10 and 5 in
  // the tree, 7 goes left at 10 and right at 5, and becomes the right child of 5. No link is
  // written until the search has succeeded, so a refused element leaves everything unchanged.
  for (void* at = t->root; at;) {
    int c = compare(t, "DsInsertTreeElement", key, at);
    if (c == 0) DsError(kSource, __LINE__, "DsInsertTreeElement", "duplicate key\n");
    if (c != -1 && c != 1) return 0;
    parent = at;
    side = c;
    at = c < 0 ? left_of(t, at) : right_of(t, at);
  }
  set_parent(t, e, parent);
  set_left(t, e, nullptr);
  set_right(t, e, nullptr);
  if (!parent)
    t->root = e;
  else if (side < 0)
    set_left(t, parent, e);
  else
    set_right(t, parent, e);
  ++t->count;
  ++t->changes;
  return 1;
}

void DsRemoveTreeElement(DsTree* t, void* e) {
  if (!t || !e || !is_linked(t, e)) return;
  void* parent = parent_of(t, e);
  void* left = left_of(t, e);
  void* right = right_of(t, e);
  void* replacement = left;
  if (right) {
    replacement = right;
    // Everything on the left is smaller than everything on the right, so the left subtree fits
    // below the smallest element there. Removing 10 with left child 5 and right child 20, which
    // has 15 on its left, puts 20 in its place and hangs 5 under 15.
    if (left) {
      void* m = leftmost(t, right);
      set_left(t, m, left);
      set_parent(t, left, m);
    }
  }
  if (replacement) set_parent(t, replacement, parent);
  if (!parent)
    t->root = replacement;
  else if (left_of(t, parent) == e)
    set_left(t, parent, replacement);
  else
    set_right(t, parent, replacement);
  // Cleared links make a second removal of the same element a no-op and allow it to be inserted
  // again.
  set_parent(t, e, nullptr);
  set_left(t, e, nullptr);
  set_right(t, e, nullptr);
  ds_note_removed(t->walks, e);
  --t->count;
  ++t->changes;
}

void DsRemoveAndFreeTreeElement(DsTree* t, void* e) {
  // Tested here too, because the removal does not tell whether it did anything, and an element
  // outside the tree must not be freed.
  if (!t || !e || !is_linked(t, e)) return;
  DsRemoveTreeElement(t, e);
  if (t->free_function) t->free_function(e);
}

void* DsFindTreeElement(DsTree* t, const void* key) {
  if (!t) return nullptr;
  for (void* at = t->root; at;) {
    int c = compare(t, "DsFindTreeElement", key, at);
    if (c == 0) return at;
    if (c == 2) return nullptr;
    at = c < 0 ? left_of(t, at) : right_of(t, at);
  }
  return nullptr;
}

void* DsSearchTreeElement(DsTree* t, const void* key) {
  if (!t) return nullptr;
  void* greater = nullptr;
  for (void* at = t->root; at;) {
    int c = compare(t, "DsSearchTreeElement", key, at);
    if (c == 0) return at;
    if (c == 2) return nullptr;
    if (c < 0) {
      // Each step to the left finds a smaller candidate than the one before, so the last one kept
      // is the closest. With 20 above 10 and 30, a search for 15 notes 20, goes to 10, finds
      // nothing on its right and returns 20.
      greater = at;
      at = left_of(t, at);
    } else {
      at = right_of(t, at);
    }
  }
  return greater;
}

void* DsFirstTreeElement(DsTree* t) { return t && t->root ? leftmost(t, t->root) : nullptr; }
void* DsLastTreeElement(DsTree* t) { return t && t->root ? rightmost(t, t->root) : nullptr; }

void* DsNextTreeElement(DsTree* t, void* e) {
  // The step function needs a counter, but its value is of no use here.
  int depth = 0;
  return t && e ? next_in_order(t, e, &depth) : nullptr;
}

void* DsPreviousTreeElement(DsTree* t, void* e) {
  if (!t || !e) return nullptr;
  // Mirror image of the successor: the largest element on the left, or else the first ancestor
  // reached from a right child.
  if (void* l = left_of(t, e)) return rightmost(t, l);
  void* p = parent_of(t, e);
  while (p && left_of(t, p) == e) {
    e = p;
    p = parent_of(t, p);
  }
  return p;
}

void DsPreOrderTree(DsTree* t, DsElementFunction function, void* argument) {
  if (t) walk(t, t->root, 1, next_pre_order, nullptr, function, argument);
}

void DsInOrderTree(DsTree* t, DsElementFunction function, void* argument) {
  if (!t || !t->root) return;
  int depth = 1;
  void* first = leftmost(t, t->root, &depth);
  walk(t, first, depth, next_in_order, nullptr, function, argument);
}

void DsPostOrderTree(DsTree* t, DsElementFunction function, void* argument) {
  if (!t || !t->root) return;
  int depth = 1;
  void* first = first_post_order(t, t->root, &depth);
  walk(t, first, depth, next_post_order, nullptr, function, argument);
}

void DsWalkTreeRange(DsTree* t, const void* low, const void* high, DsElementFunction function,
                     void* argument) {
  void* first = DsSearchTreeElement(t, low);
  if (!first) return;
  int depth = 1;
  // The search does not report a depth, so it is counted along the parent links, with the root as
  // 1.
  for (void* p = parent_of(t, first); p; p = parent_of(t, p)) ++depth;
  walk(t, first, depth, next_in_order, high, function, argument);
}

void DsRemoveTreeRange(DsTree* t, const void* low, const void* high, int free) {
  // Removing during the walk works because the walk has already collected its elements; the tree
  // itself travels as the argument of the callback.
  DsWalkTreeRange(t, low, high, free ? remove_and_free_element : remove_element, t);
}
