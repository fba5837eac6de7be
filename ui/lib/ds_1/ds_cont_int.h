// Links at byte positions inside elements, and the removal-safe walker.
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "ds_cont.h"

inline void* ds_link(const void* element, int position) {
  void* p;
  std::memcpy(&p, static_cast<const char*>(element) + position, sizeof p);
  return p;
}
inline void ds_set_link(void* element, int position, void* value) {
  std::memcpy(static_cast<char*>(element) + position, &value, sizeof value);
}
inline std::uint32_t ds_key(const void* element, int position) {
  std::uint32_t k;
  std::memcpy(&k, static_cast<const char*>(element) + position, sizeof k);
  return k;
}

// One walk in progress. It takes the elements to visit first and visits
// those that are still in the container when their turn comes: every
// removal is noted in every walk in progress on that container.
struct DsWalk {
  DsWalk** head;
  DsWalk* outer;
  std::vector<void*> elements;
  std::vector<int> depths;  // tree walks: the depth of each element, root 1
  std::unordered_set<const void*> removed;
  bool ended = false;  // the container was destroyed: touch it no more
  DsWalk* detached = nullptr;

  explicit DsWalk(DsWalk** walks) : head(walks), outer(*walks) { *walks = this; }
  ~DsWalk() { *head = outer; }
  DsWalk(const DsWalk&) = delete;
  DsWalk& operator=(const DsWalk&) = delete;
  bool gone(const void* element) const { return ended || removed.count(element) != 0; }
};

inline void ds_note_removed(DsWalk* walks, const void* element) {
  for (DsWalk* w = walks; w; w = w->outer) w->removed.insert(element);
}

// The container goes while walks are in progress: they end, and unhook
// themselves from each other instead of from the container.
inline void ds_end_walks(DsWalk* walks) {
  for (DsWalk* w = walks; w; w = w->outer) {
    w->ended = true;
    w->head = &w->detached;
  }
}

// Bytes at POSITION of ELEMENT (or behind the pointer stored there) equal
// BYTES.
inline bool ds_bytes_match(const void* element, int position, bool by_pointer, const void* bytes,
                           int length) {
  if (length < 0) return false;
  const void* at = static_cast<const char*>(element) + position;
  if (by_pointer) {
    at = ds_link(element, position);
    if (!at) return false;
  }
  return std::memcmp(at, bytes, static_cast<std::size_t>(length)) == 0;
}
