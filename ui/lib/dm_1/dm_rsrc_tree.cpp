// The tree data attribute: the items the server sends, with their image
// and popup-menu ids turned into the toolkit objects.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

namespace dm_rsrc {

// ---- Tree data ----

std::uint32_t be32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// An item's 32-bit field takes the toolkit object in the widget's copy.
// The field is as wide as a pointer on the 32-bit target only; where
// pointers are wider (the native test build, which has no tree widget
// reading the items) the field keeps the id.
void put_handle(unsigned char* at, const void* object) {
  if constexpr (sizeof(void*) == sizeof(std::uint32_t)) {
    std::memcpy(at, &object, sizeof(std::uint32_t));
  } else if (!object) {
    std::memset(at, 0, sizeof(std::uint32_t));
  }
}

// The record of OTHER in the item table ITEMS, made when missing.
void add_item(DsHashTable* items, DmObjectEntry* other) {
  if (!items || item_of(items, other)) return;
  auto* r = static_cast<PopupItem*>(new_block(sizeof(PopupItem)));
  if (!r) return;
  r->links.key = static_cast<std::uint32_t>(other->id);
  r->entry = other;
  DsInsertHashElement(items, r);
}

DsHashTable* tree_items(DmObjectEntry* tree) {
  DmWindowEntry* w = DmWindow(tree);
  return w && tree->type == DsCtree ? reinterpret_cast<DsHashTable*>(w->process_word) : nullptr;
}

// DsNtreeData: a header of version, item count and four bytes, then the
// items back to back; each image id becomes the pixmap's toolkit image and
// (version 2) the popup-menu id the menu's widget. The widget gets its own
// copy: the request's value is never rewritten, and an item is read only
// while it lies wholly inside the data, whatever count the header gives.
void h_tree_data(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                 TsArg* args, int* count, DmReleaseSlot* slot) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || DsDataTypeOfAttribute(row->id) != DS_DATA || a->length < 0) return;
  if (a->length > 0 && !a->value) return;
  const long n = a->length;
  auto* data = static_cast<unsigned char*>(keep_block(e, "treeData@items", n, slot));
  auto* record = static_cast<TsCountedData*>(
      keep_block(e, row->resource, static_cast<long>(sizeof(TsCountedData)), nullptr));
  if (!data || !record) return;
  if (n > 0)
    std::memcpy(data, reinterpret_cast<const void*>(a->value), static_cast<std::size_t>(n));
  if (n >= 12) {
    const std::uint32_t version = be32(data), items = be32(data + 4);
    const long size = version == 1 ? 18 : version == 2 ? 22 : 0;
    // One report per kind and attribute: a hostile item count cannot turn
    // one attribute into a flood of fatal reports.
    bool pixmap_reported = false, menu_reported = false;
    for (std::uint32_t k = 0; size && k < items && 12 + (static_cast<long>(k) + 1) * size <= n;
         ++k) {
      unsigned char* item = data + 12 + static_cast<long>(k) * size;
      for (int i = 0; i < 4; ++i) {
        unsigned char* field = item + 2 + 4 * i;
        const auto id = static_cast<std::int32_t>(be32(field));
        if (id == 0) continue;
        DmObjectEntry* pixmap = DmFindObjectOfType(p, id, DsCpixmap);
        if (!pixmap && !pixmap_reported) {
          pixmap_reported = true;
          DmReportMessage(kSource, __LINE__, "DmSetTreeData", 4, DM_NOPIXMAP, id, pid(p));
        }
        put_handle(field, pixmap ? image_of(pixmap) : nullptr);
      }
      if (version != 2) continue;
      unsigned char* field = item + 18;
      const auto id = static_cast<std::int32_t>(be32(field));
      if (id == 0) continue;
      DmObjectEntry* menu = DmFindObject(p, id);
      if (!items_of(menu) || !widget_of(menu)) {
        if (!menu_reported) {
          menu_reported = true;
          DmReportMessage(kSource, __LINE__, "DmSetTreeData", 4, DM_NOPOPUPMENU, id, pid(p));
        }
        put_handle(field, nullptr);
        continue;
      }
      put_handle(field, widget_of(menu));
      // The menu knows the tree and the tree the menu, once each.
      add_item(items_of(menu), e);
      add_item(tree_items(e), menu);
    }
  }
  record->count = static_cast<std::uint32_t>(n);
  record->data = data;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(record));
}

}  // namespace dm_rsrc
