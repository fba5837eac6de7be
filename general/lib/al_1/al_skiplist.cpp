// Skip list: levels drawn from a reservoir of random bits, nodes with a
// reference count for cursors, and deferred freeing of deleted nodes.
#include "ds_sl.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "al_alloc.h"

// A node: the cursors' references, the deleted mark, its level, the data
// and level + 1 forward pointers. A deleted node still referenced keeps its
// level-0 successor and holds a reference on it, so that a chain of deleted
// nodes stays readable until the last cursor has left it.
struct DS_sl_Node {
  uint16_t refs;
  uint8_t deleted;
  uint8_t level;
  void* data;
  DS_sl_Node* forward[];  // level + 1 pointers follow the header
};

namespace {

constexpr const char* kTagList = "general/lib/al_1/al_skiplist@41";
constexpr const char* kTagNode = "general/lib/al_1/al_skiplist@57";
constexpr const char* kTagCursor = "general/lib/al_1/al_skiplist@66";
constexpr const char* kTagFree = "general/lib/al_1/al_skiplist@75";

void* sl_alloc(long mem_id, size_t size, const char* tag) {
  return mal_malloc(static_cast<long>(size), tag, MAL_FREEABLE | MAL_ZERO | MAL_BY_ID, mem_id,
                    nullptr);
}

DS_sl_Node* new_node(const DS_sl* list, int level, void* data) {
  size_t size =
      offsetof(DS_sl_Node, forward) + sizeof(DS_sl_Node*) * static_cast<size_t>(level + 1);
  auto* n = static_cast<DS_sl_Node*>(sl_alloc(list->mem_id, size, kTagNode));
  if (!n) return nullptr;
  n->level = static_cast<uint8_t>(level);
  n->data = data;
  return n;
}

int random_level(DS_sl* list) {
  int level = 0;
  while (level < list->max_level - 1) {
    if (list->rand_left < list->level_bits) {
      list->rand_bits |= static_cast<uint32_t>(std::rand() & 0x7FFF) << list->rand_left;
      list->rand_left += 15;
    }
    auto step = static_cast<int>(list->rand_bits) & list->level_mask;
    list->rand_bits >>= list->level_bits;
    list->rand_left -= list->level_bits;
    if (step < list->level_threshold) break;
    ++level;
  }
  return level;
}

// Walks from the top level down, moving on while compare(KEY, data) is at
// least MOVE_WHILE_AT_LEAST (1: past smaller keys; 0: past equal ones too);
// the node reached at each level goes to UPDATE. Returns the level-0 node.
DS_sl_Node* search(const DS_sl* list, const void* key, int move_while_at_least,
                   DS_sl_Node** update) {
  DS_sl_Node* x = list->head;
  for (int i = list->max_level - 1; i >= 0; --i) {
    while (x->forward[i] && list->compare(key, x->forward[i]->data) >= move_while_at_least)
      x = x->forward[i];
    if (update) update[i] = x;
  }
  return x;
}

// Drops one reference; a deleted node whose last reference goes is freed
// and gives up the reference it held on its successor.
void unref(DS_sl_Node* n) {
  while (n) {
    --n->refs;
    if (!n->deleted || n->refs > 0) return;
    DS_sl_Node* next = n->forward[0];
    mal_free(n, kTagFree);
    n = next;
  }
}

bool ref(DS_sl* list, DS_sl_Node* n) {
  if (n->refs == UINT16_MAX) {
    list->error = DS_SL_MEMORY;
    return false;
  }
  ++n->refs;
  return true;
}

// Moves CURSOR to N (may be NULL); the old node's reference goes.
int move_to(DS_sl_Cursor* cursor, DS_sl_Node* n, void** data) {
  DS_sl_Node* old = cursor->node;
  cursor->node = nullptr;
  if (n && !ref(cursor->list, n)) n = nullptr;
  cursor->node = n;
  unref(old);
  if (!n) return 0;
  if (data) *data = n->data;
  return 1;
}

// The first live node after N's place in the order.
DS_sl_Node* successor(const DS_sl* list, const DS_sl_Node* n) {
  if (!n->deleted) return n->forward[0];
  // With duplicates an equal node after N cannot be told apart by its key:
  // the successor N had when it was deleted decides.
  const DS_sl_Node* held = n->forward[0];
  while (held && held->deleted) held = held->forward[0];
  if (held && list->compare(n->data, held->data) == 0) return const_cast<DS_sl_Node*>(held);
  return search(list, n->data, 0, nullptr)->forward[0];
}

}  // namespace

DS_sl* DS_sl_Create(long mem_id) {
  auto* list = static_cast<DS_sl*>(sl_alloc(mem_id, sizeof(DS_sl), kTagList));
  if (!list) return nullptr;
  list->mem_id = mem_id;
  list->max_level = DS_SL_MAX_LEVEL;
  DS_sl_SetLevels(list, 2, 3);
  return list;
}

int DS_sl_Init(DS_sl* list, DS_sl_Compare compare) {
  list->compare = compare;
  if (!list->head) list->head = new_node(list, list->max_level - 1, nullptr);
  if (!list->head) {
    list->error = DS_SL_MEMORY;
    return 0;
  }
  return 1;
}

void DS_sl_SetLevels(DS_sl* list, int bits, int threshold) {
  if (bits < 1) bits = 1;
  if (bits > 15) bits = 15;
  list->level_bits = bits;
  list->level_mask = (1 << bits) - 1;
  list->level_threshold = threshold;
}

void DS_sl_AllowDuplicates(DS_sl* list) { list->flags |= DS_SL_DUPLICATES; }

void DS_sl_SetAppData(DS_sl* list, void* data) { list->app_data = data; }

int DS_sl_Insert(DS_sl* list, void* data) {
  DS_sl_Node* update[DS_SL_MAX_LEVEL];
  DS_sl_Node* x = search(list, data, 0, update);
  if (!(list->flags & DS_SL_DUPLICATES) && x != list->head && list->compare(data, x->data) == 0) {
    list->error = DS_SL_DUPLICATE;
    return 0;
  }
  int level = random_level(list);
  DS_sl_Node* n = new_node(list, level, data);
  if (!n) {
    list->error = DS_SL_MEMORY;
    return 0;
  }
  for (int i = 0; i <= level; ++i) {
    n->forward[i] = update[i]->forward[i];
    update[i]->forward[i] = n;
  }
  if (level + 1 > list->level) list->level = level + 1;
  return 1;
}

int DS_sl_Delete(DS_sl* list, const void* key) {
  DS_sl_Node* update[DS_SL_MAX_LEVEL];
  DS_sl_Node* n = search(list, key, 1, update)->forward[0];
  if (!n || list->compare(key, n->data) != 0) {
    list->error = DS_SL_NOT_EXISTS;
    return 0;
  }
  for (int i = 0; i <= n->level; ++i)
    if (update[i]->forward[i] == n) update[i]->forward[i] = n->forward[i];
  while (list->level > 0 && !list->head->forward[list->level - 1]) --list->level;
  if (n->refs == 0) {
    mal_free(n, kTagFree);
    return 1;
  }
  n->deleted = 1;
  if (n->forward[0]) ++n->forward[0]->refs;
  return 1;
}

int DS_sl_Find(DS_sl* list, const void* key, void** data) {
  DS_sl_Node* n = search(list, key, 1, nullptr)->forward[0];
  if (!n || list->compare(key, n->data) != 0) {
    list->error = DS_SL_NOT_EXISTS;
    return 0;
  }
  if (data) *data = n->data;
  return 1;
}

int DS_sl_Error(const DS_sl* list) { return list->error; }

const char* DS_sl_ErrorText(int code) {
  switch (code) {
    case DS_SL_NOT_EXISTS:
      return "DS_SL_NOT_EXISTS";
    case DS_SL_DUPLICATE:
      return "DS_SL_DUPLICATE";
    case DS_SL_MEMORY:
      return "DS_SL_MEMORY";
    default:
      return "Invalid DS_sl_ErrorCode";
  }
}

void DS_sl_Destroy(DS_sl* list) {
  if (!list) return;
  if (list->head) {
    DS_sl_Node* n = list->head->forward[0];
    while (n) {
      DS_sl_Node* next = n->forward[0];
      mal_free(n, kTagFree);
      n = next;
    }
    mal_free(list->head, kTagFree);
  }
  mal_free(list, kTagFree);
}

void DS_sl_Dump(const DS_sl* list, DS_sl_PrintData print) {
  std::printf("HEAD : Max level = %d\n", list->level);
  for (const DS_sl_Node* n = list->head ? list->head->forward[0] : nullptr; n; n = n->forward[0]) {
    std::printf("%p:%2d:", static_cast<const void*>(n), n->level);
    if (print) print(n->data);
    for (int i = 0; i <= n->level; ++i) {
      if (n->forward[i])
        std::printf("%p  ", static_cast<const void*>(n->forward[i]));
      else
        std::printf("NULL      ");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

DS_sl_Cursor* DS_sl_CursorCreate(DS_sl* list) {
  auto* c = static_cast<DS_sl_Cursor*>(sl_alloc(list->mem_id, sizeof(DS_sl_Cursor), kTagCursor));
  if (!c) {
    list->error = DS_SL_MEMORY;
    return nullptr;
  }
  c->list = list;
  return c;
}

int DS_sl_CursorFirst(DS_sl_Cursor* cursor, void** data) {
  return move_to(cursor, cursor->list->head->forward[0], data);
}

int DS_sl_CursorNext(DS_sl_Cursor* cursor, void** data) {
  if (!cursor->node) return 0;
  return move_to(cursor, successor(cursor->list, cursor->node), data);
}

int DS_sl_CursorSeek(DS_sl_Cursor* cursor, const void* key, void** data) {
  return move_to(cursor, search(cursor->list, key, 1, nullptr)->forward[0], data);
}

int DS_sl_CursorSkipEqual(DS_sl_Cursor* cursor, void** data) {
  if (!cursor->node) return 0;
  return move_to(cursor, search(cursor->list, cursor->node->data, 0, nullptr)->forward[0], data);
}

void DS_sl_CursorRelease(DS_sl_Cursor* cursor) { move_to(cursor, nullptr, nullptr); }

void DS_sl_CursorFree(DS_sl_Cursor* cursor) {
  if (!cursor) return;
  DS_sl_CursorRelease(cursor);
  mal_free(cursor, kTagFree);
}
