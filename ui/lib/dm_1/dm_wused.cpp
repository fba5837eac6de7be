// Where-used links over the protocol's where-used table.
#include "dm_wused.h"

#include <cstddef>

#include "al_alloc.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "ds_error.h"
#include "ds_vocab.h"
#include "ds_wused.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_wused";
constexpr const char* kTag = "ui/lib/dm_1/dm_wused@link";

// Null before DmInitWhereUsedTable and after DmCloseWhereUsedTable, when the functions below link,
// find and release nothing. One link record sits in both trees of the table, owners and users, so
// it can be reached from either end.
DsWhereUsed* g_table = nullptr;

DmWhereUsedLink* link_of(void* p) { return static_cast<DmWhereUsedLink*>(p); }
const DmWhereUsedLink* link_of(const void* p) { return static_cast<const DmWhereUsedLink*>(p); }

// Compares instead of subtracting, because an unsigned difference need not fit an int: 0xFFFFFFFF
// against 1 would come out negative. Ids count as unsigned, so an id of -1 sorts last, and the
// range ends below depend on that.
int order(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
std::uint32_t id_of(const DmObjectEntry* e) { return static_cast<std::uint32_t>(e->id); }

// A probe shaped like a link, for lookups and range bounds: ids only.
struct Probe {
  DmObjectEntry owner_entry{};
  DmObjectEntry user_entry{};
  // The two compare functions read the ids and the resource and nothing else, so the other fields
  // can stay zero. A probe lives on its caller's stack and must not be added to a tree.
  DmWhereUsedLink link{};
  Probe(std::uint32_t owner, std::uint32_t user, std::int32_t resource) {
    owner_entry.id = static_cast<std::int32_t>(owner);
    user_entry.id = static_cast<std::int32_t>(user);
    link.owner = &owner_entry;
    link.user = &user_entry;
    link.resource = resource;
  }
  // The link points at this probe's own entries; a copy would still point at those of the probe it
  // came from.
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
};

// True tells the caller to return before it changes a count; FUNCTION is the name the report
// carries.
bool refuses(const DmWhereUsedLink* l, const char* function) {
  if (l->owner->flags & DM_OBJ_SHAREABLE) return false;
  DmReportMessage(kSource, __LINE__, function, 3, DM_INTERR);
  return true;
}

// Carries the caller's typed function and its argument through the single void pointer of the tree
// walk.
struct Visit {
  DmLinkFunction function;
  void* argument;
};
void visit(void* link, void* argument) {
  auto* v = static_cast<Visit*>(argument);
  v->function(link_of(link), v->argument);
}

// The first link of USER at or after RESOURCE, when it is for RESOURCE.
DmWhereUsedLink* user_link(DmObjectEntry* user, std::int32_t resource) {
  if (!g_table || !user) return nullptr;
  // Owner is the last key of the user order, so owner 0 lands on the first link of this user and
  // resource, whichever owner it has. If user 5 has one link, for resource 2, a probe for resource
  // 1 lands on it too, and the check below turns that into null.
  Probe key(0, id_of(user), resource);
  auto* l = link_of(DsSearchTreeElement(g_table->users, &key.link));
  return l && l->user->id == user->id && l->resource == resource ? l : nullptr;
}

void dump_owner_line(void* p, void*) {
  const DmWhereUsedLink* l = link_of(p);
  // The number after links= is this link's count; the one in brackets is the owner's total over
  // its links.
  DsTrace("node=%x owner=[object=%3d type=%s links=%d(%d)] user=[object=%d type=%s,resource=%d]\n",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(l)), l->owner->id,
          DsObjectTypeName(l->owner->type), l->count, l->owner->use_count, l->user->id,
          DsObjectTypeName(l->user->type), l->resource);
}

void dump_user_line(void* p, void*) {
  const DmWhereUsedLink* l = link_of(p);
  DsTrace("node=%x user=[object=%d type=%s,resource=%d] owner=[object=%3d type=%s links=%d(%d)]\n",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(l)), l->user->id,
          DsObjectTypeName(l->user->type), l->resource, l->owner->id,
          DsObjectTypeName(l->owner->type), l->count, l->owner->use_count);
}

void free_link(void* link) { mal_free(link, kTag); }

}  // namespace

int DmCompareOwnerLinks(const void* key, const void* element) {
  const DmWhereUsedLink* k = link_of(key);
  const DmWhereUsedLink* e = link_of(element);
  if (int c = order(id_of(k->owner), id_of(e->owner))) return c;
  if (int c = order(id_of(k->user), id_of(e->user))) return c;
  return order(static_cast<std::uint32_t>(k->resource), static_cast<std::uint32_t>(e->resource));
}

// Resource comes before owner here so that user_link can search without knowing the owner.
int DmCompareUserLinks(const void* key, const void* element) {
  const DmWhereUsedLink* k = link_of(key);
  const DmWhereUsedLink* e = link_of(element);
  if (int c = order(id_of(k->user), id_of(e->user))) return c;
  if (int c =
          order(static_cast<std::uint32_t>(k->resource), static_cast<std::uint32_t>(e->resource)))
    return c;
  return order(id_of(k->owner), id_of(e->owner));
}

int DmIncrement(void* p, int n) {
  DmWhereUsedLink* l = link_of(p);
  if (refuses(l, "DmIncrement")) return 0;
  // The owner's total and the link's own count move by the same n. An owner with links of 2 and 1
  // has a total of 3; taking 2 away leaves 1 and the in-use flag set, and taking the last 1 clears
  // it.
  l->owner->use_count += n;
  if (l->owner->use_count != 0) l->owner->flags |= DM_OBJ_IN_USE;
  l->count += n;
  return l->count;
}

int DmDecrement(void* p, int n) {
  DmWhereUsedLink* l = link_of(p);
  if (refuses(l, "DmDecrement")) return 0;
  DmObjectEntry* owner = l->owner;
  owner->use_count -= n;
  if (owner->use_count == 0) owner->flags &= static_cast<std::uint8_t>(~DM_OBJ_IN_USE);
  l->count -= n;
  // Read before the destroy below, so the result does not depend on the link still being there
  // afterwards.
  const int count = l->count;
  if (!(owner->flags & DM_OBJ_IN_USE) && (owner->flags & DM_OBJ_PENDING)) DmDestroyObject(owner);
  return count;
}

int DmLinkCount(void* p) { return link_of(p)->count; }

int DmInitWhereUsedTable() {
  if (!g_table)
    g_table = DsCreateWhereUsed(offsetof(DmWhereUsedLink, owner_links), DmCompareOwnerLinks,
                                offsetof(DmWhereUsedLink, user_links), DmCompareUserLinks,
                                DmIncrement, DmDecrement, DmLinkCount, free_link);
  return 1;
}

void DmCloseWhereUsedTable() {
  DsWhereUsed* t = g_table;
  // Cleared first, so a call that comes back here while the links are being torn down finds no
  // table.
  g_table = nullptr;
  DsDestroyWhereUsed(t);
}

void DmLinkWhereUsed(DmObjectEntry* owner, DmObjectEntry* user, std::int32_t resource) {
  if (!g_table || !owner || !user) return;
  Probe key(id_of(owner), id_of(user), resource);
  // The same owner, user and resource linked twice give one link with a count of 2, not two links.
  if (void* found = DsFindTreeElement(g_table->owners, &key.link)) {
    DmIncrement(found, 1);
    return;
  }
  // An owner that cannot be counted gets no link: one with no use in it
  // would only wait for its user to go.
  if (!(owner->flags & DM_OBJ_SHAREABLE)) {
    DmReportMessage(kSource, __LINE__, "DmIncrement", 3, DM_INTERR);
    return;
  }
  auto* link = static_cast<DmWhereUsedLink*>(
      mal_malloc(sizeof(DmWhereUsedLink), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!link) return;
  link->owner = owner;
  link->user = user;
  link->resource = resource;
  // A link the table does not take still belongs to this function and is freed here.
  if (!DsAddWhereUsed(g_table, link)) free_link(link);
}

void DmUnlinkWhereUsed(DmObjectEntry* user, std::int32_t resource) {
  DmWhereUsedLink* l = user_link(user, resource);
  if (!l) return;
  if (l->owner->type == DsCfontSet)
    DsDropWhereUsed(g_table, l);
  else
    DsReleaseWhereUsed(g_table, l);
}

void DmUnlinkAllWhereUsed(DmObjectEntry* user) {
  if (!g_table || !user) return;
  // The bounds are the lowest key of this user and the lowest of the next id: for user 5, (5, 0,
  // 0) and (6, 0, 0). For 0xFFFFFFFF the next id wraps to 0, so the range is left open at the top
  // instead.
  Probe low(0, id_of(user), 0), high(0, id_of(user) + 1, 0);
  DsReleaseUserRange(g_table, &low.link, id_of(user) == 0xFFFFFFFF ? nullptr : &high.link);
}

void DmForEachUserOfOwner(DmObjectEntry* owner, DmLinkFunction function, void* argument) {
  if (!g_table || !owner || !function) return;
  Probe low(id_of(owner), 0, 0), high(id_of(owner) + 1, 0, 0);
  Visit v{function, argument};
  DsWalkTreeRange(g_table->owners, &low.link, id_of(owner) == 0xFFFFFFFF ? nullptr : &high.link,
                  visit, &v);
}

void DmReleaseOwnerLinks(DmObjectEntry* owner, DmLinkFunction function, void* argument) {
  if (!g_table || !owner) return;
  // The function runs over the links before the release, while they are still in the table and can
  // be read.
  if (function) DmForEachUserOfOwner(owner, function, argument);
  Probe low(id_of(owner), 0, 0), high(id_of(owner) + 1, 0, 0);
  DsReleaseOwnerRange(g_table, &low.link, id_of(owner) == 0xFFFFFFFF ? nullptr : &high.link);
}

DmObjectEntry* DmWhereUsedOwner(DmObjectEntry* user, std::int32_t resource) {
  DmWhereUsedLink* l = user_link(user, resource);
  return l ? l->owner : nullptr;
}

std::int32_t DmWhereUsedOwnerId(DmObjectEntry* user, std::int32_t resource) {
  DmObjectEntry* owner = DmWhereUsedOwner(user, resource);
  return owner ? owner->id : 0;
}

void DmDumpWhereUsed() {
  DsTrace("owner table\n");
  if (g_table) DsInOrderTree(g_table->owners, dump_owner_line, nullptr);
  DsTrace("\n\n");
  DsTrace("user tree\n");
  if (g_table) DsInOrderTree(g_table->users, dump_user_line, nullptr);
  DsTrace("\n\n");
}

// Counts links, not uses: a link with a count of 3 adds one. Each link is in both trees, so one
// tree is enough.
int DmWhereUsedCount() { return g_table ? g_table->owners->count : 0; }
