// The shared directory service: one directory node per package prefix and
// device, each with a chain of pages whose entries are sorted by inode, so
// that a lookup is a walk to the page and a binary search in it.
#include <algorithm>
#include <cstring>

#include "al_log.h"
#include "al_shm.h"
#include "al_shmobj.h"
#include "al_shmobj_int.h"

namespace {

// Keeps objects findable by file: a name and a stat record lead to a directory node, then to a
// page and an entry, and at last to a context that holds the object. Adding, changing and
// searching share split, inode_of and page_for, so they reach the same place for the same file.
// g_head caches the head of the sorted node list; head_usable fetches it from the host on first
// need, so it runs before the list is walked.
SdsDir* g_head = nullptr;

// The package prefix (before "!", at most 31 characters) and the base name
// (after the last separator, at most 31) of NAME.
struct NameParts {
  char prefix[32];
  char base[32];
};
// NameParts{} zeroes both fields, so a prefix cut at 31 characters still ends in a null. "!" also
// counts as a separator: "lib!src/a.r" gives "lib" and "a.r", while "src/a.r" gives an empty
// prefix and "a.r".
NameParts split(const char* name) {
  NameParts parts{};
  const char* bang = std::strchr(name, '!');
  if (bang) {
    size_t n = std::min<size_t>(static_cast<size_t>(bang - name), sizeof parts.prefix - 1);
    std::memcpy(parts.prefix, name, n);
  }
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == '!') base = p + 1;
  shmobj::put_text(parts.base, sizeof parts.base, base);
  return parts;
}

// Only the low 16 bits are kept, so different files can share a number: 0x10005 and 5 both give 5.
// That is why find_entry compares the base name as well.
uint16_t inode_of(const al_stat_t* st) { return static_cast<uint16_t>(st->st_ino & 0xFFFF); }
uint32_t device_of(const al_stat_t* st) { return static_cast<uint32_t>(st->st_dev); }

bool head_usable() {
  if (!g_head) g_head = static_cast<SdsDir*>(shmobj::host().get_objects());
  return !g_head || g_head->version == SHM_FLAGS_VERSION;
}

int dir_order(const SdsDir* d, const char* prefix, uint32_t device) {
  int c = std::strcmp(d->prefix, prefix);
  if (c != 0) return c;
  return d->device < device ? -1 : (d->device > device ? 1 : 0);
}

SdsDir* find_dir(const char* prefix, uint32_t device) {
  for (SdsDir* d = g_head; d; d = d->next) {
    int c = dir_order(d, prefix, device);
    if (c == 0) return d;
    // The list is sorted by prefix and then device, so a node past the wanted one ends the search.
    if (c > 0) break;
  }
  return nullptr;
}

SdsPage* new_page(SdsDir* dir, SdsPage* prev, SdsPage* next) {
  auto* page = static_cast<SdsPage*>(shmobj::alloc_fn()(sizeof(SdsPage), "sds_add"));
  if (!page) return nullptr;
  std::memset(page, 0, sizeof *page);
  page->prev = prev;
  page->next = next;
  if (prev)
    prev->next = page;
  else
    dir->first = page;
  if (next) next->prev = page;
  return page;
}

SdsDir* find_or_add_dir(const char* prefix, uint32_t device) {
  SdsDir** link = &g_head;
  while (*link && dir_order(*link, prefix, device) < 0) link = &(*link)->next;
  if (*link && dir_order(*link, prefix, device) == 0) return *link;
  auto* dir = static_cast<SdsDir*>(shmobj::alloc_fn()(sizeof(SdsDir), "sds_add"));
  if (!dir) return nullptr;
  std::memset(dir, 0, sizeof *dir);
  dir->version = SHM_FLAGS_VERSION;
  dir->device = device;
  shmobj::put_text(dir->prefix, sizeof dir->prefix, prefix);
  // The first page is made before the node is linked, so a failure here leaves the list unchanged.
  if (!new_page(dir, nullptr, nullptr)) return nullptr;
  dir->next = *link;
  // A node put in front changes the head, which the host has to be told; an insertion further down
  // does not.
  bool new_head = link == &g_head;
  *link = dir;
  if (new_head) shmobj::host().set_objects(g_head);
  return dir;
}

// The page whose range holds INODE: the first whose highest inode is at
// least INODE, else the last.
SdsPage* page_for(SdsDir* dir, uint16_t inode) {
  SdsPage* page = dir->first;
  while (page && page->next && page->count && page->high_inode < inode) page = page->next;
  return page;
}

void renew_high(SdsPage* page) {
  page->high_inode = page->count ? page->entries[page->count - 1].inode : 0;
}

// The first entry of PAGE with an inode not below INODE.
uint32_t lower_bound(const SdsPage* page, uint16_t inode) {
  // Searches the half-open range from lo to hi. For inodes 3, 7, 7, 9 and INODE 7, mid goes 2, 1,
  // 0 and the result is 1, the first 7; for INODE 10 it is 4, the count, which is no entry.
  uint32_t lo = 0, hi = page->count;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (page->entries[mid].inode < inode)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

SdsEntry* find_entry(SdsPage* page, uint16_t inode, const char* base) {
  for (uint32_t i = lower_bound(page, inode); i < page->count && page->entries[i].inode == inode;
       ++i)
    if (std::strcmp(page->entries[i].base, base) == 0) return &page->entries[i];
  return nullptr;
}

// Moves entries between the neighbours A (before) and B (after) so that
// each holds half of them, keeping the order.
void balance(SdsPage* a, SdsPage* b) {
  uint32_t total = a->count + b->count, want_a = total / 2;
  if (a->count > want_a) {
    // With 10 entries in A and 3 in B, want_a is 6: B's entries shift up by 4, A's last 4 fill the
    // gap, and the pages end with 6 and 7. B must shift first, or the copy would overwrite its
    // entries.
    uint32_t move = a->count - want_a;
    std::memmove(b->entries + move, b->entries, b->count * sizeof(SdsEntry));
    std::memcpy(b->entries, a->entries + want_a, move * sizeof(SdsEntry));
  } else {
    uint32_t move = want_a - a->count;
    std::memcpy(a->entries + a->count, b->entries, move * sizeof(SdsEntry));
    std::memmove(b->entries, b->entries + move, (b->count - move) * sizeof(SdsEntry));
  }
  a->count = want_a;
  b->count = total - want_a;
  renew_high(a);
  renew_high(b);
}

// Makes room in the full PAGE for INODE: balance with the neighbour on the
// new inode's side when it has room, else a new page there.
bool make_room(SdsDir* dir, SdsPage* page, uint16_t inode) {
  bool after = inode > page->high_inode;
  SdsPage* neighbour = after ? page->next : page->prev;
  // A neighbour needs two free places, so that both pages have one after balancing. With a
  // capacity of 10, a neighbour of 8 gives 9 and 9, but one of 9 would give 9 and 10, leaving the
  // second page full.
  if (!neighbour || neighbour->count >= kSdsPageEntries - 1) {
    neighbour = after ? new_page(dir, page, page->next) : new_page(dir, page->prev, page);
    if (!neighbour) return false;
  }
  if (after)
    balance(page, neighbour);
  else
    balance(neighbour, page);
  return true;
}

// RESULT becomes 3 when the context already exists, whose object then stays as it was, and 0 when
// it was added. It is not set when the allocation fails and the function returns false.
bool add_context(SdsEntry* e, const char* context, void* object, int* result) {
  const char* name = context ? context : "";
  for (SdsContext* c = e->contexts; c; c = c->next)
    if (std::strncmp(c->name, name, sizeof c->name) == 0) {
      *result = 3;
      return true;
    }
  auto* c = static_cast<SdsContext*>(shmobj::alloc_fn()(sizeof(SdsContext), "sds_add"));
  if (!c) return false;
  std::memset(c, 0, sizeof *c);
  // A name that fills the field is stored without a terminator, hence the bounded strncmp here and
  // the null that sds_walk adds.
  std::strncpy(c->name, name, sizeof c->name);
  c->object = object;
  // Appended: a lookup without context takes the first context added.
  SdsContext** link = &e->contexts;
  while (*link) link = &(*link)->next;
  *link = c;
  *result = 0;
  return true;
}

SdsEntry* lookup(const al_stat_t* st, const char* name) {
  if (!head_usable() || !name || !st) return nullptr;
  NameParts parts = split(name);
  SdsDir* dir = find_dir(parts.prefix, device_of(st));
  if (!dir) return nullptr;
  SdsPage* page = page_for(dir, inode_of(st));
  return page ? find_entry(page, inode_of(st), parts.base) : nullptr;
}

}  // namespace

namespace shmobj {

SdsDir* sds_head() {
  head_usable();
  return g_head;
}
void set_sds_head(SdsDir* head) { g_head = head; }

void sds_walk(ShmWalkFn fn, void* user) {
  if (!head_usable()) return;
  for (SdsDir* d = g_head; d; d = d->next)
    for (SdsPage* p = d->first; p; p = p->next)
      for (uint32_t i = 0; i < p->count; ++i)
        for (SdsContext* c = p->entries[i].contexts; c; c = c->next) {
          char context[9];
          std::memcpy(context, c->name, 8);
          context[8] = '\0';
          fn(user, p->entries[i].base, context, c->object, 0);
        }
}

}  // namespace shmobj

int sds_add(const char* name, const al_stat_t* st, void* object, const char* context) {
  if (!shmobj::alloc_fn() || !name || !st) return -1;
  if (inode_of(st) == 0) {
    log_mesg(__FILE__, __LINE__, "shm", 0, "can't determine inode of %s", name);
    return -1;
  }
  if (!head_usable() || !shmobj::host().linked()) return -1;
  NameParts parts = split(name);
  SdsDir* dir = find_or_add_dir(parts.prefix, device_of(st));
  if (!dir) return -1;
  uint16_t inode = inode_of(st);
  SdsPage* page = page_for(dir, inode);
  int result = 0;
  if (SdsEntry* e = find_entry(page, inode, parts.base))
    return add_context(e, context, object, &result) ? result : -1;
  if (page->count >= kSdsPageEntries) {
    if (!make_room(dir, page, inode)) return -1;
    // After balancing, INODE may belong on either of the two pages, so the page is looked up
    // again.
    page = page_for(dir, inode);
  }
  uint32_t at = lower_bound(page, inode);
  // Entries of one inode keep their order of arrival.
  while (at < page->count && page->entries[at].inode == inode) ++at;
  std::memmove(page->entries + at + 1, page->entries + at, (page->count - at) * sizeof(SdsEntry));
  SdsEntry* e = &page->entries[at];
  // The slot may still hold the entry that was just moved up; without clearing, the new entry
  // would share its context chain.
  std::memset(e, 0, sizeof *e);
  std::memcpy(e->base, parts.base, sizeof e->base);
  e->inode = inode;
  e->mtime_low = shmobj::mtime_low(st);
  e->mtime_high = shmobj::mtime_high(st);
  ++page->count;
  renew_high(page);
  if (!add_context(e, context, object, &result)) return -1;
  return 0;
}

int sds_change(const char* name, const al_stat_t* st, void* object, const char* context) {
  SdsEntry* e = lookup(st, name);
  if (!e) return -1;
  // The file time belongs to the entry, so a change made for one context renews it for all
  // contexts of the file.
  e->mtime_low = shmobj::mtime_low(st);
  e->mtime_high = shmobj::mtime_high(st);
  const char* want = context ? context : "";
  for (SdsContext* c = e->contexts; c; c = c->next)
    if (!context || std::strncmp(c->name, want, sizeof c->name) == 0) {
      c->object = object;
      return 0;
    }
  int result = 0;
  return add_context(e, context, object, &result) ? 0 : -1;
}

void* sds_search(const al_stat_t* st, const char* name, const char* context) {
  SdsEntry* e = lookup(st, name);
  // An entry counts only for exactly the file time stored in it; once the file has another time,
  // the search gives null until sds_change renews the entry.
  if (!e || e->mtime_low != shmobj::mtime_low(st) || e->mtime_high != shmobj::mtime_high(st))
    return nullptr;
  for (SdsContext* c = e->contexts; c; c = c->next)
    if (!context || std::strncmp(c->name, context, sizeof c->name) == 0) return c->object;
  return nullptr;
}
