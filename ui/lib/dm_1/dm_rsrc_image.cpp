// The attribute handlers of font sets, images and image lists, and the
// resolvers that give the toolkit objects behind those entries.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

namespace dm_rsrc {

// Both resolvers start null, and font_set_of and image_of test them before calling, so objects can
// be made before a resolver is set.
DmEntryResolver g_font_sets = nullptr;
DmEntryResolver g_images = nullptr;

// A null entry, an unset resolver and a resolver that answers null all end in the toolkit's
// default font set, so callers pass the result of a failed lookup straight in.
void* font_set_of(DmObjectEntry* e) {
  void* f = e && g_font_sets ? g_font_sets(e) : nullptr;
  return f ? f : TsFontSetRec::defaultVariable();
}
// Null here means no image: unlike font_set_of there is no default to fall back on.
void* image_of(DmObjectEntry* e) { return e && g_images ? g_images(e) : nullptr; }

// ---- Font sets and images ----

void h_font_set(int mode, const DmResourceRow*, DmProcessEntry* p, DmObjectEntry* e, int index,
                TsArg* args, int* count, DmReleaseSlot*) {
  const DmObjectClassRec* c = class_of(e);
  const bool holds = c && (c->flags & DM_CLASS_FONTSET);
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (!holds) {
      const char* text = DsFormatMessage("object %d of type %s doesn't contain a fontset\n", e->id,
                                         DsObjectTypeName(e->type));
      DsReportError(kSource, __LINE__, "DmGetFontSet", 3, nullptr, text);
      return;
    }
    // The answer comes from the where-used link kept under resource 0, not from the widget, so an
    // object on the default font set has no owner entry to name.
    DsSetAttribute(DsNfontSet, DmWhereUsedOwnerId(e, 0));
    return;
  }
  if (!holds) return;
  // In default mode the request lacks the attribute and INDEX is -1, so request_value must not be
  // reached; the null entry then selects the default font set.
  DmObjectEntry* font_set =
      mode == DM_MODE_DEFAULT
          ? nullptr
          : DmFindObjectOfType(p, static_cast<std::int32_t>(request_value(index)), DsCfontSet);
  // The old link goes before the new one is made, since both use resource 0. An id that finds no
  // font set leaves the object unlinked and on the default.
  if (DmWhereUsedOwner(e, 0)) DmUnlinkWhereUsed(e, 0);
  if (font_set) DmLinkWhereUsed(font_set, e, 0);
  append(args, count, "fontSet", reinterpret_cast<std::intptr_t>(font_set_of(font_set)));
}

void h_image(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot*) {
  const bool button = e->type == DsCdrawnButton;
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (button) DsSetAttribute(row->id, DmWhereUsedOwnerId(e, row->id));
    return;
  }
  if (!button && e->type != DsCmessageBox) return;
  const auto id = static_cast<std::int32_t>(request_value(index));
  const char* resource = row->id == DsNinsensitiveImage ? "insensitiveImage"
                         : row->id == DsNinvertImage    ? "invertImage"
                                                        : "image";
  // For a message box an id below 1 is passed on as a plain number, with no pixmap lookup; a drawn
  // button takes the lookup path for every id.
  if (!button && id < 1) {
    append(args, count, resource, id);
    return;
  }
  DmObjectEntry* pixmap = DmFindObjectOfType(p, id, DsCpixmap);
  append(args, count, resource, reinterpret_cast<std::intptr_t>(image_of(pixmap)));
  // The link of this kind, so that changes of the pixmap reach the object.
  if (DmWhereUsedOwner(e, row->id)) DmUnlinkWhereUsed(e, row->id);
  // Each image kind has its own link, keyed by the attribute id. DmSetUserImage tests for the same
  // ids to find the toolkit resource to set.
  if (pixmap) DmLinkWhereUsed(pixmap, e, row->id);
}

// Image-list links are kept under resources from this base up, one per
// position, clear of the font set's 0 and the image kinds.
constexpr std::int32_t kImageListLinks = 1000;

// Builds a pointer array and a counted record around it, both held with the entry, and hands the
// toolkit the record. Unknown pixmaps are reported and left out, so later images move down: for
// ids 5, 99, 7 with 99 unknown, 7 lands at position 1 and is linked under 1001.
void h_image_list(int, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e, int index,
                  TsArg* args, int* count, DmReleaseSlot* slot) {
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || !a->value || DsDataTypeOfAttribute(row->id) != DS_LONGARRAY || a->length <= 0) return;
  const auto* ids = reinterpret_cast<const std::int32_t*>(a->value);
  const int n = a->length;
  // The list the toolkit gets lives with the entry.
  auto* images = static_cast<void**>(
      keep_block(e, "imageList@pointers", static_cast<long>(sizeof(void*)) * n, nullptr));
  auto* record = static_cast<TsPointerArray*>(
      keep_block(e, row->resource, static_cast<long>(sizeof(TsPointerArray)), slot));
  if (!images || !record) return;
  for (int k = 0; k < n + 64 && DmWhereUsedOwner(e, kImageListLinks + k); ++k)
    DmUnlinkWhereUsed(e, kImageListLinks + k);
  std::uint32_t used = 0;
  for (int k = 0; k < n; ++k) {
    // A negative id takes up a position with no image, whereas an unknown id takes up none.
    if (ids[k] < 0) {
      images[used++] = nullptr;
      continue;
    }
    DmObjectEntry* pixmap = DmFindObjectOfType(p, ids[k], DsCpixmap);
    if (!pixmap) {
      DmReportMessage(kSource, __LINE__, "DmSetImageList", 4, DM_NOPIXMAP, ids[k], pid(p));
      continue;
    }
    // Linked before USED is incremented, so that the link number minus kImageListLinks is the
    // image's index in the array. DmSetUserImage depends on this.
    DmLinkWhereUsed(pixmap, e, kImageListLinks + static_cast<std::int32_t>(used));
    images[used++] = image_of(pixmap);
  }
  if (!used) return;
  record->count = used;
  record->pointers = images;
  append(args, count, row->resource, reinterpret_cast<std::intptr_t>(record));
}

}  // namespace dm_rsrc

using namespace dm_rsrc;

bool DmSetUserImage(DmObjectEntry* user, std::int32_t resource, void* image) {
  TsObjectRec* widget = widget_of(user);
  if (!widget) return false;
  if (resource >= kImageListLinks) {
    // The list the toolkit holds lives with the entry: the one position
    // changes in place and the list is given again.
    auto& m = texts();
    // These keys must match the names h_image_list passes to keep_block, or the stored list is not
    // found and the call answers false.
    auto pointers = m.find(TextKey{user, "imageList@pointers"});
    auto record = m.find(TextKey{user, "imageList"});
    if (pointers == m.end() || record == m.end() || !pointers->second || !record->second)
      return false;
    auto* r = reinterpret_cast<TsPointerArray*>(record->second);
    const auto position = static_cast<std::uint32_t>(resource - kImageListLinks);
    // The record's count, not the length of the original request, is the limit, because skipped
    // ids make the list shorter. With a count of 2, resources 1000 and 1001 are accepted and 1002
    // is refused.
    if (position >= r->count) return false;
    // The record already points at this array, so writing the slot is enough to update the list
    // before the same record is given again.
    reinterpret_cast<void**>(pointers->second)[position] = image;
    TsArg arg{"imageList", reinterpret_cast<std::intptr_t>(r)};
    widget->setValues(&arg, 1);
    return true;
  }
  const char* name = resource == DsNinsensitiveImage ? "insensitiveImage"
                     : resource == DsNinvertImage    ? "invertImage"
                     : resource == DsNpixmap         ? "image"
                                                     : nullptr;
  // Unlike h_image, which treats any other row as "image", this refuses resources it does not
  // know, among them the font set's 0.
  if (!name) return false;
  TsArg arg{name, reinterpret_cast<std::intptr_t>(image)};
  widget->setValues(&arg, 1);
  return true;
}

// Only later lookups use the new resolver; font sets already given to widgets stay as they are.
// The returned one lets a caller put it back.
DmEntryResolver DmSetFontSetResolver(DmEntryResolver resolver) {
  DmEntryResolver old = g_font_sets;
  g_font_sets = resolver;
  return old;
}

DmEntryResolver DmSetImageResolver(DmEntryResolver resolver) {
  DmEntryResolver old = g_images;
  g_images = resolver;
  return old;
}
