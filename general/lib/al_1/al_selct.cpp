// The select registry's sets and limits.
#include <cstring>

#include "al_selct_int.h"

namespace {

// Holds the process's one registry and edits its sets through helpers that search linearly and
// keep a socket at most once. Registering and removing go through add and remove, which keep the
// limits in step with the sets. Marking and clearing results use put and take directly and leave
// the limits alone.
AlSelectRegistry g_registry;

int find(const AlSocketSet* set, std::uintptr_t socket) {
  for (std::uint32_t i = 0; i < set->count; ++i)
    if (set->sockets[i] == socket) return static_cast<int>(i);
  return -1;
}

void put(AlSocketSet* set, std::uintptr_t socket) {
  if (find(set, socket) >= 0 || set->count >= AL_SELECT_SET_SIZE) return;
  set->sockets[set->count++] = socket;
}

void take(AlSocketSet* set, std::uintptr_t socket) {
  int at = find(set, socket);
  if (at < 0) return;
  // With 5 sockets and the one at index 1 leaving, the 3 behind it move down one place.
  std::memmove(&set->sockets[at], &set->sockets[at + 1],
               (set->count - at - 1) * sizeof set->sockets[0]);
  --set->count;
}

void add(AlSocketSet* set, int* limit, std::uintptr_t socket) {
  std::uint32_t before = set->count;
  put(set, socket);
  // An unchanged count means a duplicate or a full set. Only the full set must leave the limit
  // alone, or it would cover a socket that is not registered.
  if (set->count == before && find(set, socket) < 0) return;  // the set is full
  if (static_cast<std::intptr_t>(socket) + 1 > *limit) *limit = static_cast<int>(socket + 1);
}

void remove(AlSocketSet* set, int* limit, std::uintptr_t socket) {
  if (find(set, socket) < 0) return;
  take(set, socket);
  // Only the highest socket sets the limit. With 3, 9 and 5 it is 10; taking out 9 leads to a new
  // scan that gives 6, while taking out 3 leaves it at 10.
  if (static_cast<int>(socket + 1) != *limit) return;
  *limit = 0;
  for (std::uint32_t i = 0; i < set->count; ++i)
    if (static_cast<int>(set->sockets[i] + 1) > *limit)
      *limit = static_cast<int>(set->sockets[i] + 1);
}

}  // namespace

AlSelectRegistry* sel_registry_mut() { return &g_registry; }
const AlSelectRegistry* sel_registry() { return &g_registry; }

void sel_copy_set(AlSocketSet* to, const AlSocketSet* from) { std::memcpy(to, from, sizeof *to); }

void sel_init() { std::memset(&g_registry, 0, sizeof g_registry); }

void sel_add_read_fd(std::uintptr_t s) {
  add(&g_registry.read_registered, &g_registry.read_limit, s);
}
void sel_add_write_fd(std::uintptr_t s) {
  add(&g_registry.write_registered, &g_registry.write_limit, s);
}
void sel_add_except_fd(std::uintptr_t s) {
  add(&g_registry.except_registered, &g_registry.except_limit, s);
}
void sel_remove_read_fd(std::uintptr_t s) {
  remove(&g_registry.read_registered, &g_registry.read_limit, s);
}
void sel_remove_write_fd(std::uintptr_t s) {
  remove(&g_registry.write_registered, &g_registry.write_limit, s);
}
void sel_remove_except_fd(std::uintptr_t s) {
  remove(&g_registry.except_registered, &g_registry.except_limit, s);
}

bool sel_is_readable(std::uintptr_t s) { return find(&g_registry.read_result, s) >= 0; }
bool sel_is_writable(std::uintptr_t s) { return find(&g_registry.write_result, s) >= 0; }
bool sel_is_except(std::uintptr_t s) { return find(&g_registry.except_result, s) >= 0; }
void sel_set_read_result(std::uintptr_t s) { put(&g_registry.read_result, s); }
// al_select refreshes the write and except results only while their limits are not 0; otherwise a
// mark set by hand stays until it is cleared.
void sel_set_write_result(std::uintptr_t s) { put(&g_registry.write_result, s); }
void sel_set_except_result(std::uintptr_t s) { put(&g_registry.except_result, s); }
void sel_clear_read_result(std::uintptr_t s) { take(&g_registry.read_result, s); }
void sel_clear_write_result(std::uintptr_t s) { take(&g_registry.write_result, s); }
// The old sockets stay in the array, but find reads only the first count places.
void sel_zero_read_result() { g_registry.read_result.count = 0; }
void sel_zero_write_result() { g_registry.write_result.count = 0; }
void sel_zero_except_result() { g_registry.except_result.count = 0; }
