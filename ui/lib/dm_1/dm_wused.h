// Where-used links: the uses of shareable objects (pixmaps, font sets) by
// other objects, one link per (owner, user, resource) with its count, in
// the protocol's where-used table. An owner in use survives a destroy until
// its last use ends; a user releases its links when it goes. GUI thread
// only.
#pragma once

#include <cstdint>

#include "ds_tree.h"

struct DmObjectEntry;

struct DmWhereUsedLink {
  DmObjectEntry* owner;
  DmObjectEntry* user;
  std::int32_t resource;  // which use within the user (an image slot, 0 for a font set)
  std::int32_t count;
  DsTreeLinks owner_links;
  DsTreeLinks user_links;
};

using DmLinkFunction = void (*)(DmWhereUsedLink* link, void* argument);

// Creates the table (once); 1.
int DmInitWhereUsedTable();
// Destroys the table and every link.
void DmCloseWhereUsedTable();

// One more use of OWNER by USER for RESOURCE.
void DmLinkWhereUsed(DmObjectEntry* owner, DmObjectEntry* user, std::int32_t resource);
// Releases USER's link for RESOURCE: one use when the owner is a font set,
// else the whole link.
void DmUnlinkWhereUsed(DmObjectEntry* user, std::int32_t resource);
// Releases every link of USER whole.
void DmUnlinkAllWhereUsed(DmObjectEntry* user);
// Calls FUNCTION for every link of OWNER (owner order), then releases them.
void DmReleaseOwnerLinks(DmObjectEntry* owner, DmLinkFunction function, void* argument);
// Calls FUNCTION for every link of OWNER in owner order.
void DmForEachUserOfOwner(DmObjectEntry* owner, DmLinkFunction function, void* argument);
DmObjectEntry* DmWhereUsedOwner(DmObjectEntry* user, std::int32_t resource);
std::int32_t DmWhereUsedOwnerId(DmObjectEntry* user, std::int32_t resource);

// The table's counting functions: the owner's use count and in-use flag
// follow every change; a decrement that ends the last use of an owner whose
// destroy is pending destroys it. Both refuse owners that are not shareable.
int DmIncrement(void* link, int n);
int DmDecrement(void* link, int n);
int DmLinkCount(void* link);
int DmCompareOwnerLinks(const void* key, const void* element);
int DmCompareUserLinks(const void* key, const void* element);

// The links in both orders, through the trace output.
void DmDumpWhereUsed();
// Links in the table.
int DmWhereUsedCount();
