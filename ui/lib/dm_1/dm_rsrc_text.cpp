// The text, data and block copies that the attribute handlers keep for
// an entry, and the values they remember for it: all live with the entry
// and go when it goes.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

namespace dm_rsrc {

// ---- Text copies owned by entries ----

std::map<TextKey, char*>& texts() {
  static std::map<TextKey, char*> m;
  return m;
}

// Keeps COPY as ENTRY's text of RESOURCE; the text it replaces goes into
// SLOT, to be freed once the toolkit call has taken the new one.
void keep_text(DmObjectEntry* entry, const char* resource, char* copy, DmReleaseSlot* slot) {
  char*& held = texts()[TextKey{entry, resource}];
  if (held && slot) {
    slot->flags |= DM_RELEASE_FREE;
    slot->value = reinterpret_cast<std::intptr_t>(held);
  } else if (held) {
    mal_free(held, kTag);
  }
  held = copy;
}

std::map<TextKey, DataCopies>& data_copies() {
  static std::map<TextKey, DataCopies> m;
  return m;
}

// A copy of the request row A's value (COUNT elements, with a NUL after
// data) kept as ENTRY's value of RESOURCE; null when memory is short.
void* keep_data(DmObjectEntry* entry, const char* resource, const DsAttributeEntry* a,
                std::uint32_t count) {
  if (!entry) return nullptr;
  const DsDataType type = DsDataTypeOfAttribute(a->id);
  const long element = type == DS_SHORTARRAY                           ? 2
                       : type == DS_LONGARRAY || type == DS_POINTARRAY ? 4
                                                                       : 1;
  const long long bytes = static_cast<long long>(count) * element;
  if (bytes + 1 > 0x40000000LL) return nullptr;
  auto* copy = static_cast<char*>(new_block(static_cast<long>(bytes + 1)));
  if (!copy) return nullptr;
  std::memcpy(copy, reinterpret_cast<const void*>(a->value), static_cast<std::size_t>(bytes));
  DataCopies& held = data_copies()[TextKey{entry, resource}];
  if (held.previous) mal_free(held.previous, kTag);
  held.previous = held.current;
  held.current = copy;
  return copy;
}

// ---- Values remembered for an entry ----

// Per entry and attribute: flags words, mode bytes, current menus, menu
// item attributes, toggle behaviour.
std::map<std::pair<DmObjectEntry*, int>, std::intptr_t>& remembered() {
  static std::map<std::pair<DmObjectEntry*, int>, std::intptr_t> m;
  return m;
}
std::intptr_t recall(DmObjectEntry* e, int id, std::intptr_t otherwise) {
  auto it = remembered().find({e, id});
  return it == remembered().end() ? otherwise : it->second;
}
void remember(DmObjectEntry* e, int id, std::intptr_t v) { remembered()[{e, id}] = v; }

// Blocks handed to the toolkit that live with the entry (keyed like the
// texts, under their resource name).
void* keep_block(DmObjectEntry* e, const char* resource, long size, DmReleaseSlot* slot) {
  auto* b = static_cast<char*>(new_block(size > 0 ? size : 1));
  if (b) keep_text(e, resource, b, slot);
  return b;
}

}  // namespace dm_rsrc

using namespace dm_rsrc;

void DmFreeEntryTexts(DmObjectEntry* entry) {
  popup_positions().erase(entry);
  for (auto it = remembered().lower_bound({entry, -1});
       it != remembered().end() && it->first.first == entry;)
    it = remembered().erase(it);
  auto& m = texts();
  for (auto it = m.lower_bound(TextKey{entry, ""}); it != m.end() && it->first.entry == entry;) {
    mal_free(it->second, kTag);
    it = m.erase(it);
  }
  auto& d = data_copies();
  for (auto it = d.lower_bound(TextKey{entry, ""}); it != d.end() && it->first.entry == entry;) {
    if (it->second.current) mal_free(it->second.current, kTag);
    if (it->second.previous) mal_free(it->second.previous, kTag);
    it = d.erase(it);
  }
}

int DmEntryTextCount() { return static_cast<int>(texts().size() + data_copies().size()); }
